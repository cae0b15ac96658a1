// A logged transaction: its record actions are written to the file's
// transaction log, to be committed or rolled back later.
#pragma once

#include "kq/index/KqTransaction.h"

#include <cstdint>

class KqTransactionNew : public KqTransaction
{
public:
    KqTransactionNew(KqFile &file, int32_t number, const char *text);
    ~KqTransactionNew() override;

    void AddAction(KqFile &file, KqRecordAction &action) override;
    void Commit() override;
    using KqTransaction::Commit;
    void Rollback() override;
};
