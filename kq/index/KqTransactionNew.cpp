#include "kq/index/KqTransactionNew.h"

#include "kq/core/KqException.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqProgressInterface.h"
#include "kq/core/KqString.h"
#include "kq/file/KqBlobFile.h"
#include "kq/file/KqFile.h"
#include "kq/index/KqFileTransactionCommitter.h"
#include "kq/index/KqFileTransactionInserter.h"
#include "kq/index/KqFileTransactionLog.h"
#include "kq/index/KqCommissionCanceled.h"
#include "kq/index/KqCommitFailure.h"
#include "kq/index/KqMultiTransactionListener.h"
#include "kq/index/KqRollbackFailure.h"

namespace {
constexpr const char *kClassName = "KqTransactionNew";
} // namespace

KqTransactionNew::KqTransactionNew(KqFile &file, int32_t number, const char *text)
    : m_file(&file), m_committed(false), m_count(0)
{
    m_id.SetString("00010101000000000");
    KqWithCallpath("KqTransactionNew()", kClassName, [&] {
        m_id = file.GetTransactionLog()->CreateTransaction(static_cast<uint32_t>(number), text);
        KqMultiTransactionListener::GetGlobal().TLTransactionBegun(*this);
        KqMultiTransactionListener::GetGlobal().TLFileEntered(*this, file);
    });
}

KqTransactionNew::~KqTransactionNew()
{
    try {
        if (!m_recoveryPending)
            m_file->GetTransactionLog()->UncommittedRollback(m_id);
        KqMultiTransactionListener::GetGlobal().TLFileLeft(*this, *m_file, m_committed);
        KqMultiTransactionListener::GetGlobal().TLTransactionEnded(*this);
    } catch (...) {
    }
}

void KqTransactionNew::AddAction(KqFile &, KqRecordAction &action)
{
    KqWithCallpath("AddAction()", kClassName, [&] {
        KqFileTransactionLog &log = *m_file->GetTransactionLog();
        log.BeginInsertion(m_id)->Add(action);
        log.Stabilize(m_id);
        ++m_count;
    });
}

void KqTransactionNew::Commit() { Commit(KqGlobalNullProgress); }

void KqTransactionNew::Commit(KqProgressInterface &progress)
{
    KqWithCallpath("Commit()", kClassName, [&] {
        KqFileTransactionLog &log = *m_file->GetTransactionLog();
        // The commit holds the file's write lock, so that no other writer
        // comes between its actions.
        bool locked = m_file->GetSharedLockCount() == 0;
        if (locked)
            m_file->Lock(KQLOCK_WRITE);
        auto unlock = [&] {
            if (locked) {
                locked = false;
                m_file->Unlock(KQLOCK_WRITE);
            }
        };
        try {
            progress.SetRange(0, m_count);
            // A copy of the data as it stands is taken before anything
            // changes; a crash from here on leaves the commit to be undone
            // from it by the next open.
            m_file->Flush();
            log.SaveImage();
        } catch (...) {
            m_count = 0;
            try {
                unlock();
            } catch (...) {
            }
            throw;
        }
        try {
            log.BeginCommission(m_id)->Commit(progress);
            // Every byte of the commit is written before it counts as done:
            // a full disk is reported here.
            m_file->Flush();
            if (KqBlobFile *store = m_file->GetBlobFile())
                store->WriteDescriptors();
        } catch (...) {
            m_count = 0;
            // Undone in place when the committer undid every action and
            // the data it gave back could be written; otherwise (a rollback
            // failure, or a failure that is not the library's and reached
            // here past the committer) the copy stays for the next open to
            // put back.
            bool undone = false;
            // A commit failure says that nothing remains applied: that holds
            // only once the undo is written too.
            KqString reason;
            KqString callpath;
            try {
                throw;
            } catch (KqCommitFailure &error) {
                undone = true;
                reason = error.GetMessage();
                callpath = error.GetCallpath();
            } catch (KqCommissionCanceled &error) {
                undone = true;
                reason = error.GetMessage();
                callpath = error.GetCallpath();
            } catch (...) {
            }
            const bool toldUndone = undone;
            if (undone) {
                try {
                    m_file->Flush();
                    m_file->AfterChangesUndone();
                } catch (...) {
                    undone = false;
                }
            }
            if (undone) {
                try {
                    // Once the store and the data are put back, the copy
                    // goes; until then it stays for the next open.
                    log.PutBackBlobStore();
                    log.EndCommission(m_id, false);
                    log.DropImage();
                } catch (...) {
                    undone = false;
                }
                try {
                    // The current record is read again from the files.
                    int32_t current = m_file->GetCurrentRecordNumber();
                    if (current > 0 && current <= m_file->GetNumRecords())
                        m_file->GotoRecord(current, nullptr);
                } catch (...) {
                }
            }
            if (!undone) {
                m_recoveryPending = true;
                log.KeepImage();
            }
            try {
                unlock();
            } catch (...) {
            }
            if (toldUndone && !undone) {
                const char *table = m_file->GetTableName();
                ThrowKqRollbackFailure(
                    "%s and a rollback could not be performed.\n\nYou should consider the data "
                    "in table \"%s\" suspect and should probably restore from a backup.",
                    "KqFileTransactionCommitter", callpath.GetCString(), reason.GetCString(),
                    table);
            }
            throw;
        }
        try {
            log.EndCommission(m_id, true);
        } catch (...) {
            m_count = 0;
            // Not recorded as done, the commit counts as one that died
            // here: its copy stays, and the status is left for the next
            // open to put the old files back, not marked rolled back over
            // data that still holds the commit.
            m_recoveryPending = true;
            log.KeepImage();
            try {
                unlock();
            } catch (...) {
            }
            throw;
        }
        // Recorded as done, the commit stands: a copy that cannot be removed
        // now is removed by the next open.
        try {
            log.DropImage();
        } catch (...) {
            log.KeepImage();
        }
        m_committed = true;
        m_count = 0;
        unlock();
    });
}

void KqTransactionNew::Rollback()
{
    KqWithCallpath("Rollback()", kClassName, [&] {
        m_count = 0;
        m_file->GetTransactionLog()->Rollback(m_id);
    });
}
