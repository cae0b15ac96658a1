// Applies the actions of one logged transaction to its data file, all or
// nothing: the inverse of each applied action goes to a rollback file
// before the next action is applied, and when anything fails, or the user
// cancels, the applied actions are undone from it, newest first.
//
// Rollback file ("BC_" in the system's temporary directory): for every
// applied action, an action record (state 'K', the inverse action, an empty
// text) followed by the uint64 offset at which that record begins, so that
// the file reads backwards from its end.
#pragma once

#include "kq/core/KqIOInterface.h"
#include "kq/core/KqIOUnbuffered.h"

class KqFileTransactionLog;
class KqProgressInterface;
class KqRecordActionListWrapper;

class KqFileTransactionCommitter
{
public:
    KqFileTransactionCommitter(KqFileTransactionLog &log, nativeint head);
    KqFileTransactionCommitter(const KqFileTransactionCommitter &) = delete;
    KqFileTransactionCommitter &operator=(const KqFileTransactionCommitter &) = delete;
    // Closes and deletes the rollback file.
    virtual ~KqFileTransactionCommitter();

    virtual void Commit(KqProgressInterface &progress);
    // Undoes every applied action; false when an undo failed.
    virtual bool Undo(KqProgressInterface &progress);
    void AddInverse(KqRecordActionListWrapper &inverse);
    void OpenInverseFile();

private:
    [[noreturn]] void Fail(KqProgressInterface &progress, const char *message, const char *callpath,
                           bool rollbackFailure);

    KqFileTransactionLog &m_log;
    nativeint m_head;
    KqIOUnbuffered m_rollback;
};
