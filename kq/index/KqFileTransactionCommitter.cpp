/*
 * Applies the actions of a transaction log to its file as a unit. Commit runs them in log order,
 * and after each one AddInverse appends the action that reverses it to a temporary rollback file.
 * When an action, the rollback file or the progress object fails, or the user cancels, Undo reads
 * that file from its end to its start and applies the inverses, newest first. Fail then raises a
 * commit failure or a rollback failure, depending on whether the undo was complete. The position
 * in the rollback file is shared state: it must stand at the end of the last whole entry whenever
 * Undo starts.
 */
#include "kq/index/KqFileTransactionCommitter.h"

#include "kq/core/KqException.h"
#include "kq/core/KqFileName.h"
#include "kq/core/KqProgressInterface.h"
#include "kq/core/KqString.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqRecordAction.h"
#include "kq/index/KqCommissionCanceled.h"
#include "kq/index/KqCommitFailure.h"
#include "kq/index/KqFileTransactionLog.h"
#include "kq/index/KqRecordActionListWrapper.h"
#include "kq/index/KqRollbackFailure.h"

#include <map>
#include <vector>

namespace {
constexpr const char *kClassName = "KqFileTransactionCommitter";
// Read, write, create, truncate.
constexpr int kRollbackFlags = 0x1B;
constexpr const char *kUnknownReason = "The commit failed for an unknown reason";
constexpr const char *kSuspect = "\n\nYou should consider the data in table \"%s\" suspect and "
                                 "should probably restore from a backup.";

[[noreturn]] void ThrowCanceled(const char *table)
{
    KqCommissionCanceled error;
    error.SetMessage("The commit to table \"%s\" was canceled by the user", table);
    error.SetClassName(kClassName);
    error.SetLevel(3);
    throw error;
}
} // namespace

KqFileTransactionCommitter::KqFileTransactionCommitter(KqFileTransactionLog &log, nativeint head)
    : m_log(log), m_head(head)
{
}

KqFileTransactionCommitter::~KqFileTransactionCommitter()
{
    // A destructor must not let an exception out, or the program ends, so a file that cannot be
    // closed or deleted is left behind.
    try {
        if (m_rollback.GetIsOpen()) {
            // The name is copied first because the delete needs it after the file is closed.
            KqString name(m_rollback.GetFileName());
            m_rollback.Close();
            KqIOInterface::Delete(name);
        }
    } catch (...) {
    }
}

void KqFileTransactionCommitter::OpenInverseFile()
{
    KqWithCallpath("OpenInverseFile()", kClassName, [&] {
        // The rollback file stays open until the destructor, so an open one shows that this object
        // was already used. A committer serves for one commit.
        if (m_rollback.GetIsOpen())
            ThrowKqCommitFailure("The commit failed because the transaction has already been "
                                 "committed.",
                                 "KqFileTransactionCommiter", nullptr);
        // Beside the data file, write locked while the commit runs, so
        // that one left by a writer that died is known and removed.
        KqString data(m_log.GetFile().GetFileName());
        KqString name;
        KqFileTransactionLog::OpenWorkFile(
            m_rollback, data, KqFileTransactionLog::InverseFilePrefix(data), kRollbackFlags, name);
    });
}

void KqFileTransactionCommitter::AddInverse(KqRecordActionListWrapper &inverse)
{
    KqWithCallpath("AddInverse()", kClassName, [&] {
        // An entry is the inverse followed by the offset where the entry began, which lets Undo
        // step backwards without knowing any entry's length.
        nativeint start = m_rollback.Tell64();
        try {
            inverse.Write(m_rollback);
            m_rollback.WriteUnsignedNative(static_cast<uint64_t>(start));
        } catch (KqException &) {
            try {
                // Going back to the start of a half-written entry keeps Undo from taking its bytes
                // for a whole one.
                m_rollback.Seek64Absolute(start);
            } catch (...) {
            }
            throw;
        } catch (...) {
            try {
                m_rollback.Seek64Absolute(start);
            } catch (...) {
            }
            KqThrowException("An unkown error occurred while adding an inverse action to the "
                             "rollback file",
                             kClassName);
        }
    });
}

// Builds the failure of a commit once the applied actions were undone, or
// could not be: a commit failure means nothing remains applied, a rollback
// failure that the table's data is suspect.
void KqFileTransactionCommitter::Fail(KqProgressInterface &progress, const char *message,
                                      const char *callpath, bool rollbackFailure)
{
    const char *table = m_log.GetFile().GetTableName();
    // The undo runs even when the caller already knows of a rollback failure, so that the earlier
    // actions are still reversed.
    bool undone = Undo(progress);
    // The message goes in as an argument, not as the format, since it may contain percent signs of
    // its own.
    if (undone && !rollbackFailure)
        ThrowKqCommitFailure("%s", kClassName, callpath, message);
    KqString text(message);
    text << " and a rollback could not be performed.";
    KqString suspect;
    suspect.printf(kSuspect, table);
    text << suspect;
    ThrowKqRollbackFailure("%s", kClassName, callpath, text.GetCString());
}

void KqFileTransactionCommitter::Commit(KqProgressInterface &progress)
{
    KqFile &file = m_log.GetFile();
    KqWithCallpath("Commit()", kClassName, [&] {
        try {
            OpenInverseFile();
            try {
                // A progress object that fails here is ignored: nothing has been applied yet and
                // the commit does not depend on it.
                progress.SetPosition(0);
            } catch (...) {
            }
            // Every index is loaded before the first change, so that no
            // index is read or built from data already changed.
            file.LoadIndexes();
            file.DelayExternalUpdates();
            std::vector<nativeint> nodes = m_log.GetActionNodes(m_head);
            KqRecordActionListWrapper inverse(file);
            bool cancelled = false;
            for (size_t i = 0; i < nodes.size() && !cancelled; ++i) {
                KqRecordActionListWrapper action(file);
                KqString message;
                try {
                    m_log.ReadAction(nodes[i], action);
                    // The inverse is taken from the commit itself and must reach the rollback file
                    // before the next action runs.
                    inverse.Reset(action.GetAction().Commit(file));
                } catch (KqException &error) {
                    // An action that could not take back its own half-done
                    // change leaves the table suspect whatever the undo does.
                    bool ownRollbackFailed = dynamic_cast<KqRollbackFailure *>(&error) != nullptr;
                    action.SetState('F');
                    action.SetText(error.GetMessage());
                    try {
                        // Failing to note the state in the log must not hide the error that
                        // stopped the commit, nor prevent the undo.
                        m_log.RewriteAction(nodes[i], action);
                    } catch (...) {
                    }
                    message.printf("The commit failed because \"%s\"", error.GetMessage());
                    Fail(progress, message, error.GetCallpath(), ownRollbackFailed);
                } catch (...) {
                    // Whatever else an action raises, what was applied
                    // before it is undone all the same.
                    Fail(progress, kUnknownReason, nullptr, false);
                }
                try {
                    AddInverse(inverse);
                } catch (KqException &error) {
                    // This action is applied but its inverse is not in the rollback file, so Undo
                    // cannot reach it. It is reversed here from memory, before Undo handles the
                    // older ones, which keeps the order newest first.
                    bool immediate = true;
                    try {
                        inverse.GetAction().PermanentCommit(file);
                    } catch (...) {
                        immediate = false;
                    }
                    message.printf("The commit failed because \"%s\"", error.GetMessage());
                    Fail(progress, message, error.GetCallpath(), !immediate);
                }
                try {
                    progress.Increment(1);
                    // The request is read after the action and its inverse are both complete, so a
                    // cancel during the last action still undoes the whole commit.
                    cancelled = progress.GetCanceled();
                } catch (KqException &error) {
                    message.printf("The commit failed because the progress threw \"%s\"",
                                   error.GetMessage());
                    // Unlike the first progress call, a failure here comes after changes were
                    // made, so they are undone.
                    Fail(progress, message, error.GetCallpath(), false);
                } catch (...) {
                    Fail(progress, kUnknownReason, nullptr, false);
                }
            }
            if (cancelled) {
                // A cancellation is reported as such only if the table is back as it was;
                // otherwise the rollback failure takes precedence.
                if (Undo(progress))
                    ThrowCanceled(file.GetTableName());
                ThrowKqRollbackFailure(
                    "The commit to table \"%s\" was cancelled by the user and a rollback could "
                    "not be performed.\n\nYou should consider the data in table \"%s\" suspect "
                    "and should probably restore from a backup.",
                    kClassName, nullptr, file.GetTableName(), file.GetTableName());
            }
            file.PerformExternalUpdates();
        } catch (...) {
            try {
                // Errors are swallowed here so that the original exception is the one rethrown.
                file.PerformExternalUpdates();
            } catch (...) {
            }
            throw;
        }
    });
}

bool KqFileTransactionCommitter::Undo(KqProgressInterface &progress)
{
    KqFile &file = m_log.GetFile();
    // Keyed by the order of undoing: 0 is the inverse applied first, which belongs to the action
    // committed last.
    std::map<int32_t, KqString> failures;
    int32_t undone = 0;
    bool walked = true;
    try {
        nativeint position = m_rollback.Tell64();
        // Bytes past the position are the remains of an entry that AddInverse could not finish.
        // The walk starts at the position, so failing to cut them off does no harm.
        if (position < m_rollback.GetFileSize64()) {
            try {
                m_rollback.Truncate64(m_rollback.GetFileSize64() - position);
                m_rollback.Seek64Absolute(position);
            } catch (...) {
            }
        }
        while (position > 0) {
            // With entries at 0 and 48 and the end at 76, the offset at 68 gives 48, and the one
            // at 40 then gives 0, which ends the walk.
            m_rollback.Seek64Absolute(position - 8);
            nativeint start = static_cast<nativeint>(m_rollback.ReadUnsignedNative());
            // Each start must lie below the current position, so the walk always moves backwards
            // and ends.
            if (start < 0 || start >= position)
                KqThrowException("The rollback file is damaged", kClassName);
            m_rollback.Seek64Absolute(start);
            try {
                KqRecordActionListWrapper inverse(file);
                inverse.Read(m_rollback);
                inverse.GetAction().PermanentCommit(file);
            } catch (KqException &error) {
                // One failed inverse does not stop the walk; the older ones are still applied, and
                // the failure makes the result false.
                failures[undone] = error.GetMessage();
            } catch (...) {
                failures[undone] = "(unknown reason)";
            }
            ++undone;
            try {
                progress.Increment(-1);
            } catch (...) {
            }
            position = start;
        }
    } catch (...) {
        walked = false;
    }
    bool result = walked && failures.empty();
    try {
        std::vector<nativeint> nodes = m_log.GetActionNodes(m_head);
        for (int32_t i = 0; i < undone && static_cast<size_t>(i) < nodes.size(); ++i) {
            KqRecordActionListWrapper action(file);
            m_log.ReadAction(nodes[static_cast<size_t>(i)], action);
            // Log order runs opposite to undo order: with three undone, node 0 looks up key 2 and
            // node 2 looks up key 0.
            auto failure = failures.find(undone - 1 - i);
            if (result || failure == failures.end()) {
                action.SetState('R');
                action.SetText("");
            } else {
                action.SetState('F');
                action.SetText(failure->second);
            }
            m_log.RewriteAction(nodes[static_cast<size_t>(i)], action);
        }
    } catch (...) {
    }
    // The result was settled before the log was marked, so a log that cannot be rewritten does not
    // turn a complete undo into a failed one.
    return result;
}
