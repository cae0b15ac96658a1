// An old-style transaction on one data file: every record action added to it
// is applied at once.
#pragma once

class KqFile;
class KqRecordAction;

class KqTransactionOld
{
public:
    explicit KqTransactionOld(KqFile &file);
    KqTransactionOld(const KqTransactionOld &) = delete;
    KqTransactionOld &operator=(const KqTransactionOld &) = delete;
    virtual ~KqTransactionOld();

    // Refuses a file other than the transaction's.
    virtual void AddAction(KqFile &file, KqRecordAction &action);

protected:
    KqTransactionOld();
};
