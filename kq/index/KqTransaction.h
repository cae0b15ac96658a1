// The transaction interface: record actions are added to a transaction,
// which applies them at once (the old-style transactions) or logs them to
// commit or roll back later (the logged transaction).
#pragma once

class KqFile;
class KqProgressInterface;
class KqRecordAction;

class KqTransaction
{
public:
    KqTransaction() = default;
    KqTransaction(const KqTransaction &) = delete;
    KqTransaction &operator=(const KqTransaction &) = delete;
    virtual ~KqTransaction();

    virtual void AddAction(KqFile &file, KqRecordAction &action) = 0;
    virtual void Commit() = 0;
    // Moves the progress from 0 to 1 around the plain commit.
    virtual void Commit(KqProgressInterface &progress);
    virtual void Rollback() = 0;
};
