// An old-style transaction on one data file: every record action added to it
// is applied at once and stays applied; there is nothing to commit and it
// cannot be rolled back.
#pragma once

#include "kq/index/KqTransaction.h"

class KqTransactionOld : public KqTransaction
{
public:
    explicit KqTransactionOld(KqFile &file);
    ~KqTransactionOld() override;

    // Refuses a file other than the transaction's.
    void AddAction(KqFile &file, KqRecordAction &action) override;
    void Commit() override {}
    using KqTransaction::Commit;
    void Rollback() override;

    KqFile &GetFile() { return *m_file; }

private:
    KqFile *m_file;
};
