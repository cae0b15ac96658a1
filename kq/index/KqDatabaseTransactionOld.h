// An old-style transaction over several data files: every record action is
// applied at once to whatever file it is given. A file that ends its own
// transactions leaves one of these alone: it belongs to whoever began it.
#pragma once

#include "kq/index/KqTransaction.h"

class KqDatabaseTransactionOld : public KqTransaction
{
public:
    KqDatabaseTransactionOld() = default;
    ~KqDatabaseTransactionOld() override;

    void AddAction(KqFile &file, KqRecordAction &action) override;
    void Commit() override {}
    using KqTransaction::Commit;
    void Rollback() override;
};
