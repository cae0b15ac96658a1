// The transaction log beside a data file (its name with the extension
// ".klg"), open while the data file is open for writing. It is a list file
// with one list, the transactions, newest first; each transaction is a
// 16-byte head block (the offset of its status record's block, then the
// link to its first action node) whose action list holds its logged record
// actions in the order they were added.
//
// Header, 32 bytes: "ListFile", uint16 540, six zero bytes, the free-block
// link, the link to the first transaction node.
#pragma once

#include "kq/core/KqIO.h"
#include "kq/core/KqIOListBase.h"
#include "kq/core/KqIOUnbuffered.h"
#include "kq/core/KqString.h"
#include "kq/core/KqTimestamp.h"

#include <memory>
#include <vector>

class KqFile;
class KqFileTransactionCommitter;
class KqFileTransactionInserter;
class KqFileTransactionStatus;
class KqRecordActionListWrapper;

class KqFileTransactionLog
{
public:
    static constexpr const char *kExtension = ".klg";
    static constexpr int kOpenFlags =
        KQIO_READ | KQIO_WRITE | KQIO_CREATE | KQIO_SHARE_READ | KQIO_SHARE_WRITE;
    static constexpr int32_t kNumLists = 1;

    explicit KqFileTransactionLog(KqFile &file);
    KqFileTransactionLog(const KqFileTransactionLog &) = delete;
    KqFileTransactionLog &operator=(const KqFileTransactionLog &) = delete;
    virtual ~KqFileTransactionLog();

    KqFile &GetFile() { return m_file; }

    // A new transaction in state Ready; answers its id, unique in the log.
    KqTimestamp CreateTransaction(uint32_t number, const char *description);
    // The offset of the transaction's head block; "Transaction not found"
    // when the log has no such transaction.
    nativeint FindTransaction(const KqTimestamp &id);
    KqFileTransactionStatus GetStatus(const KqTimestamp &id);

    std::unique_ptr<KqFileTransactionInserter> BeginInsertion(const KqTimestamp &id);
    std::unique_ptr<KqFileTransactionCommitter> BeginCommission(const KqTimestamp &id);
    void Stabilize(const KqTimestamp &id);
    void Rollback(const KqTimestamp &id);
    void UncommittedRollback(const KqTimestamp &id);
    // Marks a committing transaction Committed, or Failed.
    void EndCommission(const KqTimestamp &id, bool committed);

    // A commit is made safe from a crash by a copy of the data file beside
    // it (the data file's name + "~commit"), taken before the transaction
    // is marked Committing and removed once it is Committed or undone. The
    // copy is write locked while its commit runs; a copy found in place is
    // another commit's, never replaced.
    static KqString ImageName(const char *dataFileName);
    // A data file with a blob store has the store copied beside it too (the
    // store's name + "~commit"), before the data file's copy, and put back
    // with it.
    static KqString BlobImageName(const char *dataFileName);
    // The beginning of the names of the rollback files beside the data file.
    static KqString InverseFilePrefix(const char *dataFileName);
    // The beginning of the names of the copies being made, until whole.
    static KqString CopyingPrefix(const char *dataFileName);
    // Makes a work file beside the data file, named from the prefix, open
    // with the flags and write locked at once, so that no clean-up takes it
    // while its maker lives; answers its name.
    static void OpenWorkFile(KqIOInterface &io, const char *dataFileName, const char *prefix,
                             int flags, KqString &name);
    // Removes the copies and rollback files not yet whole that writers that
    // died left beside the data file.
    static void RemoveAbandonedWorkFiles(const char *dataFileName);
    void SaveImage();
    // Removes the copy: the commit ended whole.
    void DropImage();
    // Lets go of the copy but keeps it: the commit may have left the data
    // file half changed, and the next open puts the copy back.
    void KeepImage();
    // For a commit whose actions were all undone in place: the blob store
    // is put back from its copy, byte for byte, and read again.
    void PutBackBlobStore();
    // For an open, and a first lock that finds a copy no commit holds: a
    // transaction left Committing by a writer that died is
    // rolled back by putting the copy back in the data file's place (the
    // data file then counts as changed now, so that index files are built
    // again); without the copy the open is refused, naming the log.
    void RecoverUnfinishedCommit();
    // Whether a copy of a commit lies beside the data file that no commit
    // at work holds: its writer died or gave the undo up to the next open.
    static bool ShowsAbandonedCommit(const char *dataFileName);
    // The same, for a process that holds a lock of the data file: no commit
    // is then at work, so a copy there was left by a writer gone, even while
    // another process's look holds it.
    static bool ShowsCommitLeftUnderLock(const char *dataFileName);

    // The action list of a transaction, by the offset of its head block.
    void AppendAction(nativeint head, KqRecordActionListWrapper &action);
    std::vector<nativeint> GetActionNodes(nativeint head);
    void ReadAction(nativeint node, KqRecordActionListWrapper &action);
    void RewriteAction(nativeint node, KqRecordActionListWrapper &action);

private:
    // Makes the log's header when the log is shorter than it; with the log
    // locked.
    void MakeIfShort();
    // CreateTransaction's work once the log is locked.
    KqTimestamp CreateTransactionLocked(uint32_t number, const char *description);
    // The nodes of a list, walked no further than the file has blocks, so
    // that a damaged link that closes a cycle cannot hold the walk.
    std::vector<nativeint> Walk(nativeint head);
    void ReadStatus(nativeint head, KqFileTransactionStatus &status);
    void WriteStatus(nativeint head, const KqFileTransactionStatus &status);
    template <class Change> void ChangeStatus(const KqTimestamp &id, Change &&change);
    // Runs the body with the log write locked, so that no other process
    // reads or changes it meanwhile.
    template <class Body> auto Locked(Body &&body);
    // Whether the log or the copies beside the data file show a commit that
    // may not have ended; read with the log locked.
    bool ShowsUnfinishedCommit();
    // RecoverUnfinishedCommit's work, with the log locked and the data file
    // open and write locked in `data` (not open when there is no data file).
    void RecoverLocked(KqIO &data);

    KqFile &m_file;
    KqIOUnbuffered m_io;
    KqIO m_image;
    KqIO m_blobImage;
    std::unique_ptr<KqIOListBase> m_list;
};
