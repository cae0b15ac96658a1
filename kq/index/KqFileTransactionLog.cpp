#include "kq/index/KqFileTransactionLog.h"

#include "kq/core/KqFileName.h"
#include "kq/core/KqIOProxy.h"
#include "kq/core/KqNullProgress.h"
#include "kq/file/KqBlob.h"
#include "kq/file/KqBlobFile.h"
#include "kq/file/KqFile.h"
#include "kq/index/KqFileTransactionCommitter.h"
#include "kq/index/KqFileTransactionInserter.h"
#include "kq/index/KqFileTransactionStatus.h"
#include "kq/index/KqRecordActionListWrapper.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/os/OsFile.h"

namespace {
constexpr const char *kClassName = "KqFileTransactionLog";
// The head of the transaction list.
constexpr nativeint kTransactions = KqIOListBase::ListHead(0);

uint64_t ReadWord(KqIOInterface &io, nativeint offset)
{
    KqIOProxy at(io, offset);
    return at.ReadUnsignedNative();
}

void WriteWord(KqIOInterface &io, nativeint offset, uint64_t value)
{
    KqIOProxy at(io, offset);
    at.WriteUnsignedNative(value);
}

// The bytes of an object block: its size word, then the record.
void ReadObject(KqIOInterface &io, nativeint offset, KqBlob &record)
{
    KqIOProxy at(io, offset);
    uint32_t size = at.ReadUnsignedLong();
    if (size < 4 || offset + static_cast<nativeint>(size) > io.GetFileSize64())
        KqThrowException("Transaction log \"%s\" has a damaged record at %lld", kClassName,
                         io.GetFileName(), static_cast<long long>(offset));
    std::vector<unsigned char> bytes(size - 4);
    at.Read(bytes.data(), size - 4, true);
    record.SetBlob(bytes.data(), static_cast<uint32_t>(bytes.size()));
}
} // namespace

template <class Body> auto KqFileTransactionLog::Locked(Body &&body)
{
    m_io.Lock(KQLOCK_WRITE, 0, 0);
    try {
        // What this process holds of the log is read again.
        m_io.Flush();
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            m_io.Flush();
            m_io.UnLock(KQLOCK_WRITE, 0, 0);
        } else {
            auto result = body();
            m_io.Flush();
            m_io.UnLock(KQLOCK_WRITE, 0, 0);
            return result;
        }
    } catch (...) {
        try {
            m_io.UnLock(KQLOCK_WRITE, 0, 0);
        } catch (...) {
        }
        throw;
    }
}

KqFileTransactionLog::KqFileTransactionLog(KqFile &file) : m_file(file)
{
    KqWithCallpath("KqFileTransactionLog()", kClassName, [&] {
        KqFileName name(file.GetFileName());
        name.SetExtension(kExtension);
        m_io.Open(name.GetFullPath(), kOpenFlags);
        // Under the log's lock: a log found empty may be one another process
        // has just made, and its header and first transaction are being
        // written; the size is read only once that writer has let go.
        Locked([&] {
            MakeIfShort();
            m_list = std::make_unique<KqIOListBase>(m_io);
        });
    });
}

void KqFileTransactionLog::MakeIfShort()
{
    // A log shorter than its header holds no transaction: one whose making
    // was cut short (a full disk, a crash) is made again.
    if (m_io.GetFileSize64() >=
        KqIOListBase::ListHead(kNumLists - 1) + KqIOListBase::kLinkOffset + KqIOListBase::kWordSize)
        return;
    try {
        m_io.Truncate64(0);
        KqIOListBase::PrepareFile(m_io, kNumLists);
    } catch (...) {
        try {
            m_io.Truncate64(0);
        } catch (...) {
        }
        throw;
    }
}

KqFileTransactionLog::~KqFileTransactionLog()
{
    m_list.reset();
    try {
        m_io.Close();
    } catch (...) {
    }
}

std::vector<nativeint> KqFileTransactionLog::Walk(nativeint head)
{
    return KqWithStdCallpath("Walk()", kClassName, [&] {
        std::vector<nativeint> nodes;
        nativeint limit = m_io.GetFileSize64() / KqIOListBase::kBlockSize;
        KqIOListBase::void_iterator it(m_io, head, KQLOCK_READ);
        for (; !it.GetIsEnd(); ++it) {
            if (static_cast<nativeint>(nodes.size()) > limit)
                KqThrowException("Transaction log \"%s\" has a list that does not end", kClassName,
                                 m_io.GetFileName());
            nodes.push_back(it.GetPosition());
        }
        return nodes;
    });
}

void KqFileTransactionLog::ReadStatus(nativeint head, KqFileTransactionStatus &status)
{
    KqBlob record;
    ReadObject(m_io, static_cast<nativeint>(ReadWord(m_io, head)), record);
    status.Read(record);
}

void KqFileTransactionLog::WriteStatus(nativeint head, const KqFileTransactionStatus &status)
{
    KqBlob record;
    status.Write(record);
    nativeint before = static_cast<nativeint>(ReadWord(m_io, head));
    nativeint offset =
        m_list->RewriteSerializedObject(before, record.GetBytes(), record.GetLength());
    // A status rewritten in place is written once: a refused second write of
    // a word that did not change would report a failure of a status that
    // is already on disk.
    if (offset != before)
        WriteWord(m_io, head, static_cast<uint64_t>(offset));
}

nativeint KqFileTransactionLog::FindTransaction(const KqTimestamp &id)
{
    return KqWithCallpath("FindTransaction()", kClassName, [&] {
        for (nativeint node : Walk(kTransactions)) {
            nativeint head = static_cast<nativeint>(ReadWord(m_io, node));
            KqFileTransactionStatus status;
            ReadStatus(head, status);
            if (std::strcmp(status.GetStartTime().GetString(), id.GetString()) == 0)
                return head;
        }
        KqThrowException("Transaction not found", kClassName);
    });
}

KqFileTransactionStatus KqFileTransactionLog::GetStatus(const KqTimestamp &id)
{
    return KqWithCallpath("GetStatus()", kClassName, [&] {
        KqFileTransactionStatus status;
        ReadStatus(FindTransaction(id), status);
        return status;
    });
}

KqTimestamp KqFileTransactionLog::CreateTransaction(uint32_t number, const char *description)
{
    return KqWithCallpath("CreateTransaction()", kClassName, [&] {
        // The log stays locked from reading the list to inserting the new
        // transaction, so that a writer in another process can neither take
        // the same id nor insert between the two.
        return Locked([&] { return CreateTransactionLocked(number, description); });
    });
}

KqTimestamp KqFileTransactionLog::CreateTransactionLocked(uint32_t number, const char *description)
{
    KqTimestamp id;
    id.Now(false);
    // Ids are unique and the list runs newest first: the new one goes
    // before the first older transaction. An id already taken moves on
    // by a millisecond, and the search starts again, since the later id
    // may be taken too by a transaction made a moment before.
    std::vector<nativeint> nodes = Walk(kTransactions);
    std::vector<KqString> ids;
    for (nativeint node : nodes) {
        KqFileTransactionStatus status;
        ReadStatus(static_cast<nativeint>(ReadWord(m_io, node)), status);
        ids.emplace_back(status.GetStartTime().GetString());
    }
    size_t place = 0;
    for (;;) {
        place = 0;
        while (place < ids.size() && std::strcmp(ids[place].GetCString(), id.GetString()) > 0)
            ++place;
        if (place == ids.size() || std::strcmp(ids[place].GetCString(), id.GetString()) != 0)
            break;
        id.AddMilliseconds(1);
    }
    KqFileTransactionStatus status(number, description, &id);
    KqBlob record;
    status.Write(record);
    nativeint head = m_list->Allocate(KqIOListBase::kBlockSize);
    WriteWord(m_io, head,
              static_cast<uint64_t>(
                  m_list->AppendSerializedObject(record.GetBytes(), record.GetLength())));
    WriteWord(m_io, head + KqIOListBase::kLinkOffset, 0);
    nativeint node = m_list->Allocate(KqIOListBase::kBlockSize);
    WriteWord(m_io, node, static_cast<uint64_t>(head));
    KqIOListBase::void_iterator it(m_io, kTransactions, KQLOCK_WRITE);
    for (size_t i = 0; i < place; ++i)
        ++it;
    KqIOListBase::accessor_base element(m_io, node);
    it.Insert(element);
    return id;
}

template <class Change>
void KqFileTransactionLog::ChangeStatus(const KqTimestamp &id, Change &&change)
{
    // Locked from reading the status to writing it back, so that a look at
    // the log from another process never reads it half written.
    Locked([&] {
        nativeint head = FindTransaction(id);
        KqFileTransactionStatus status;
        ReadStatus(head, status);
        KqTimestamp now;
        now.Now(false);
        change(status, now);
        WriteStatus(head, status);
    });
}

std::unique_ptr<KqFileTransactionInserter>
KqFileTransactionLog::BeginInsertion(const KqTimestamp &id)
{
    return KqWithCallpath("BeginInsertion()", kClassName, [&] {
        ChangeStatus(
            id, [](KqFileTransactionStatus &status, const KqTimestamp &) { status.Building(); });
        return std::make_unique<KqFileTransactionInserter>(*this, FindTransaction(id));
    });
}

std::unique_ptr<KqFileTransactionCommitter>
KqFileTransactionLog::BeginCommission(const KqTimestamp &id)
{
    return KqWithCallpath("BeginCommission()", kClassName, [&] {
        ChangeStatus(
            id, [](KqFileTransactionStatus &status, const KqTimestamp &) { status.Committing(); });
        return std::make_unique<KqFileTransactionCommitter>(*this, FindTransaction(id));
    });
}

void KqFileTransactionLog::Stabilize(const KqTimestamp &id)
{
    KqWithCallpath("Stabilize()", kClassName, [&] {
        ChangeStatus(id, [](KqFileTransactionStatus &status, const KqTimestamp &now) {
            status.Stabilize(now);
        });
    });
}

void KqFileTransactionLog::Rollback(const KqTimestamp &id)
{
    KqWithCallpath("Rollback()", kClassName, [&] {
        ChangeStatus(id, [](KqFileTransactionStatus &status, const KqTimestamp &now) {
            status.Rolledback(now, false);
        });
    });
}

void KqFileTransactionLog::UncommittedRollback(const KqTimestamp &id)
{
    KqWithCallpath("UncommittedRollback()", kClassName, [&] {
        ChangeStatus(id, [](KqFileTransactionStatus &status, const KqTimestamp &now) {
            status.Rolledback(now, true);
        });
    });
}

void KqFileTransactionLog::EndCommission(const KqTimestamp &id, bool committed)
{
    KqWithCallpath("EndCommission()", kClassName, [&] {
        ChangeStatus(id, [&](KqFileTransactionStatus &status, const KqTimestamp &now) {
            if (committed)
                status.Committed(now);
            else
                status.Failing(now);
        });
    });
}

namespace {

KqString BlobStoreName(const char *dataFileName)
{
    KqFileName name(dataFileName);
    name.SetExtension(KqBlobFile::kExtension);
    return KqString(name.GetFullPath());
}

// Copies a file to a temporary file beside the copy's name, flushes it to
// the device and renames it into place; the copy stays open in image, write
// locked, so that an open elsewhere knows a commit is at work.
void CopyBeside(const char *source, const char *dataFileName, const KqString &copy, KqIO &image)
{
    KqString written;
    try {
        KqIO from(source, KQIO_READ | KQIO_SHARE_READ | KQIO_SHARE_WRITE);
        KqFileTransactionLog::OpenWorkFile(image, dataFileName,
                                           KqFileTransactionLog::CopyingPrefix(dataFileName),
                                           KQIO_READ | KQIO_WRITE | KQIO_CREATE, written);
        KqIOInterface::CopyBlockToFile(from, image, 0, 0, from.GetFileSize64(),
                                       KqGlobalNullProgress);
        image.Sync();
        // Another commit's copy is what undoes it: never replaced.
        if (KqIOInterface::Exists(copy))
            KqThrowException("A commit to \"%s\" that did not finish waits to be undone from "
                             "\"%s\"; no other commit is made before.",
                             kClassName, dataFileName, copy.GetCString());
        KqIOInterface::PutInPlace(copy, written);
    } catch (...) {
        try {
            image.Close();
        } catch (...) {
        }
        try {
            if (!written.GetIsEmpty())
                KqIOInterface::Delete(written);
        } catch (...) {
        }
        throw;
    }
}

// Removes the work file of that name when no living writer holds it.
void RemoveAbandonedByName(const KqString &name)
{
    if (!KqIOInterface::Exists(name))
        return;
    KqIO file;
    try {
        file.Open(name, KQIO_READ | KQIO_WRITE);
        if (file.TryLock(KQLOCK_WRITE, 0, 0) && file.IsStillNamed())
            KqIOInterface::Delete(name);
        file.Close();
    } catch (KqException &) {
    }
}

// Whether the copy exists and no commit at work holds it.
bool Unheld(const KqString &name)
{
    if (!KqIOInterface::Exists(name))
        return false;
    KqIO copy;
    try {
        copy.Open(name, KQIO_READ | KQIO_WRITE);
    } catch (KqException &) {
        // Gone meanwhile, or not to be opened here: the undo says which.
        return KqIOInterface::Exists(name);
    }
    // A commit that ended removed its copy before letting it go.
    return copy.TryLock(KQLOCK_WRITE, 0, 0) && copy.IsStillNamed();
}

// A copy is removed while still locked, so that no look at the folder finds
// it named and free.
void CloseAndDelete(KqIO &image, const KqString &name)
{
    if (!image.GetIsOpen())
        return;
    KqIOInterface::Delete(name);
    image.Close();
}

} // namespace

KqString KqFileTransactionLog::ImageName(const char *dataFileName)
{
    KqString name(dataFileName);
    name << "~commit";
    return name;
}

KqString KqFileTransactionLog::BlobImageName(const char *dataFileName)
{
    KqString name(BlobStoreName(dataFileName));
    name << "~commit";
    return name;
}

KqString KqFileTransactionLog::CopyingPrefix(const char *dataFileName)
{
    KqString prefix(KqFileName(dataFileName).GetCompleteFileName());
    prefix << "~copying";
    return prefix;
}

void KqFileTransactionLog::OpenWorkFile(KqIOInterface &io, const char *dataFileName,
                                        const char *prefix, int flags, KqString &name)
{
    KqWithCallpath("OpenWorkFile()", kClassName, [&] {
        KqString location(KqFileName(dataFileName).GetLocation());
        // A clean-up in another process may take the file between its
        // making and its lock, while it is free: its name is then gone, and
        // another is made.
        // The prefix alone names the first choice, which an open looks for
        // by name; one left by a writer that died is taken over.
        name = location;
        name << prefix;
        try {
            io.Open(name, flags | KQIO_CREATE);
            if (io.TryLock(KQLOCK_WRITE, 0, 0) && KqIOInterface::Exists(name)) {
                io.Truncate64(io.GetFileSize64());
                return;
            }
            io.Close();
        } catch (KqException &) {
            try {
                io.Close();
            } catch (KqException &) {
            }
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            KqIOInterface::GetTempFileName(name, location, prefix);
            io.Open(name, flags);
            io.Lock(KQLOCK_WRITE, 0, 0);
            if (KqIOInterface::Exists(name))
                return;
            io.Close();
        }
        KqThrowException("Unable to make a work file beside \"%s\"", kClassName, dataFileName);
    });
}

KqString KqFileTransactionLog::InverseFilePrefix(const char *dataFileName)
{
    KqFileName name(dataFileName);
    KqString prefix(name.GetCompleteFileName());
    prefix << "~undo";
    return prefix;
}

void KqFileTransactionLog::RemoveAbandonedWorkFiles(const char *dataFileName)
{
    // Work files are held locked from their making: those free were left
    // by a writer that died.
    KqIOInterface::RemoveAbandonedFiles(
        KqFileName(dataFileName).GetLocation(),
        {InverseFilePrefix(dataFileName).GetCString(), CopyingPrefix(dataFileName).GetCString()});
}

void KqFileTransactionLog::SaveImage()
{
    KqWithCallpath("SaveImage()", kClassName, [&] {
        KqString data(m_file.GetFileName());
        RemoveAbandonedWorkFiles(data);
        if (KqBlobFile *store = m_file.GetBlobFile()) {
            // What the store holds in memory goes to its file first.
            store->WriteDescriptors();
            CopyBeside(store->GetFileName(), data, BlobImageName(data), m_blobImage);
        }
        try {
            CopyBeside(data, data, ImageName(data), m_image);
        } catch (...) {
            try {
                CloseAndDelete(m_blobImage, BlobImageName(data));
            } catch (...) {
            }
            throw;
        }
    });
}

void KqFileTransactionLog::DropImage()
{
    KqWithCallpath("DropImage()", kClassName, [&] {
        CloseAndDelete(m_image, ImageName(m_file.GetFileName()));
        CloseAndDelete(m_blobImage, BlobImageName(m_file.GetFileName()));
    });
}

void KqFileTransactionLog::KeepImage()
{
    try {
        m_image.Close();
    } catch (...) {
    }
    try {
        m_blobImage.Close();
    } catch (...) {
    }
}

void KqFileTransactionLog::PutBackBlobStore()
{
    KqWithCallpath("PutBackBlobStore()", kClassName, [&] {
        KqBlobFile *store = m_file.GetBlobFile();
        if (store == nullptr || !m_blobImage.GetIsOpen())
            return;
        // The undo in place wrote every record back, but a text it wrote
        // again went to the store as a new blob: the records may name blobs
        // the store's copy does not hold. The data file's bytes are put
        // back from their copy too, in place, so that the file's own handle
        // reads them; the two files are then the old ones together.
        // Data the undo gave back byte for byte is left alone.
        KqString data(m_file.GetFileName());
        m_file.Flush();
        KqIO target(data, KQIO_READ | KQIO_WRITE | KQIO_SHARE_READ | KQIO_SHARE_WRITE);
        nativeint size = m_image.GetFileSize64();
        bool same = target.GetFileSize64() == size;
        std::vector<char> ours(65536), copy(65536);
        for (nativeint at = 0; same && at < size;) {
            uint32_t count = static_cast<uint32_t>(std::min<nativeint>(size - at, 65536));
            target.ReadFrom(at, ours.data(), count, true);
            m_image.ReadFrom(at, copy.data(), count, true);
            same = std::memcmp(ours.data(), copy.data(), count) == 0;
            at += count;
        }
        if (!same) {
            KqIOInterface::CopyBlockToFile(m_image, target, 0, 0, size, KqGlobalNullProgress);
            if (target.GetFileSize64() > size)
                target.Truncate64(target.GetFileSize64() - size);
            target.Sync();
        }
        target.Close();
        m_file.Flush();
        KqString image = BlobImageName(data);
        m_blobImage.Close();
        // The store's own handle then writes only to the file replaced.
        if (!os::RenameFile(store->GetFileName(), image.GetCString()))
            KqThrowSystemException("Unable to put back the blob store \"%s\" -- ", false,
                                   kClassName, store->GetFileName());
        store->Reload();
    });
}

bool KqFileTransactionLog::ShowsUnfinishedCommit()
{
    if (ShowsCommitLeftUnderLock(m_file.GetFileName()))
        return true;
    try {
        for (nativeint node : Walk(kTransactions)) {
            KqFileTransactionStatus status;
            ReadStatus(static_cast<nativeint>(ReadWord(m_io, node)), status);
            if (status.GetState() == '?')
                return true;
        }
    } catch (KqException &) {
        // Without a copy of the data nothing could be undone: a damaged
        // log is reported where its transactions are asked for.
    }
    return false;
}

void KqFileTransactionLog::RecoverUnfinishedCommit()
{
    KqWithCallpath("RecoverUnfinishedCommit()", kClassName, [&] {
        KqString data(m_file.GetFileName());
        // Most opens find no sign of a commit and wait for no one, nor look
        // through the folder: the work files a commit that died left go
        // here, or before the next commit makes its own.
        for (const KqString &prefix : {InverseFilePrefix(data), CopyingPrefix(data)})
            RemoveAbandonedByName(KqString(KqFileName(data).GetLocation()) << prefix);
        if (!Locked([&] { return ShowsUnfinishedCommit(); }))
            return;
        RemoveAbandonedWorkFiles(data);
        // A commit at work holds the data file's write lock from before its
        // copy is made until the copy is gone: once this open holds it, what
        // the log and the copies show was left by a writer that died, or that
        // gave up its commit to the next open. Until then the commit may be
        // at any step, and neither its copy nor its status says more.
        KqIO guard;
        if (KqIOInterface::Exists(data)) {
            guard.Open(data, KQIO_READ | KQIO_WRITE | KQIO_SHARE_READ | KQIO_SHARE_WRITE);
            guard.Lock(KQLOCK_WRITE, 0, 0);
        }
        Locked([&] { RecoverLocked(guard); });
        guard.Close();
    });
}

bool KqFileTransactionLog::ShowsAbandonedCommit(const char *dataFileName)
{
    return KqWithCallpath("ShowsAbandonedCommit()", kClassName, [&] {
        return Unheld(ImageName(dataFileName)) || Unheld(BlobImageName(dataFileName));
    });
}

bool KqFileTransactionLog::ShowsCommitLeftUnderLock(const char *dataFileName)
{
    return KqIOInterface::Exists(ImageName(dataFileName)) ||
           KqIOInterface::Exists(BlobImageName(dataFileName));
}

void KqFileTransactionLog::RecoverLocked(KqIO &target)
{
    KqString data(m_file.GetFileName());
    KqString image = ImageName(data);
    KqFileName location(data);
    KqString blobImage = BlobImageName(data);
    bool imageExists = KqIOInterface::Exists(image);
    if (!imageExists && KqIOInterface::Exists(blobImage)) {
        // The store's copy of a commit that died before the data file's
        // copy was whole: nothing was changed yet.
        KqIOInterface::RemoveAbandonedFiles(location.GetLocation(),
                                            KqFileName(blobImage).GetCompleteFileName());
    }
    std::vector<nativeint> unfinished;
    try {
        for (nativeint node : Walk(kTransactions)) {
            nativeint head = static_cast<nativeint>(ReadWord(m_io, node));
            KqFileTransactionStatus status;
            ReadStatus(head, status);
            if (status.GetState() == '?')
                unfinished.push_back(head);
        }
    } catch (KqException &) {
        if (!imageExists)
            return;
        throw;
    }
    KqIO held;
    if (imageExists) {
        // A copy still held is in use by a writer that lives.
        held.Open(image, KQIO_READ | KQIO_WRITE);
        if (!held.TryLock(KQLOCK_WRITE, 0, 0))
            return;
    }
    if (unfinished.empty()) {
        // The commit ended whole; only its copies were left.
        if (imageExists) {
            KqIOInterface::Delete(blobImage);
            KqIOInterface::Delete(image);
        }
        return;
    }
    if (!imageExists)
        KqThrowException("The transaction log \"%s\" holds a commit to \"%s\" that did not "
                         "finish, and the copy needed to undo it is gone; the file is not "
                         "opened for writing.",
                         kClassName, m_io.GetFileName(), data.GetCString());
    // The data is written back in place, so that every open of the file
    // reads it, and the copy stays until the log says the commit was undone:
    // cut short, this is done again by the next open. The store is put back
    // by its copy's name.
    if (target.GetIsOpen()) {
        nativeint size = held.GetFileSize64();
        KqIOInterface::CopyBlockToFile(held, target, 0, 0, size, KqGlobalNullProgress);
        if (target.GetFileSize64() > size)
            target.Truncate64(target.GetFileSize64() - size);
        target.Sync();
    }
    if (KqIOInterface::Exists(blobImage) &&
        !os::RenameFile(BlobStoreName(data).GetCString(), blobImage.GetCString()))
        KqThrowSystemException("Unable to undo the unfinished commit to \"%s\" -- ", false,
                               kClassName, data.GetCString());
    if (!target.GetIsOpen()) {
        held.Close();
        if (!os::RenameFile(data.GetCString(), image.GetCString()))
            KqThrowSystemException("Unable to undo the unfinished commit to \"%s\" -- ", false,
                                   kClassName, data.GetCString());
    }
    os::TouchFile(data.GetCString());
    KqTimestamp now;
    now.Now(false);
    for (nativeint head : unfinished) {
        KqFileTransactionStatus status;
        ReadStatus(head, status);
        status.Rolledback(now, false);
        WriteStatus(head, status);
    }
    if (held.GetIsOpen()) {
        KqIOInterface::Delete(image);
        held.Close();
    }
}

void KqFileTransactionLog::AppendAction(nativeint head, KqRecordActionListWrapper &action)
{
    KqWithCallpath("AppendAction()", kClassName, [&] {
        Locked([&] {
            KqBlob record;
            action.Write(record);
            size_t count = Walk(head).size();
            nativeint node = m_list->Allocate(KqIOListBase::kBlockSize);
            WriteWord(m_io, node,
                      static_cast<uint64_t>(
                          m_list->AppendSerializedObject(record.GetBytes(), record.GetLength())));
            KqIOListBase::void_iterator it(m_io, head, KQLOCK_WRITE);
            for (size_t i = 0; i < count; ++i)
                ++it;
            KqIOListBase::accessor_base element(m_io, node);
            it.Insert(element);
        });
    });
}

std::vector<nativeint> KqFileTransactionLog::GetActionNodes(nativeint head)
{
    return KqWithCallpath("GetActionNodes()", kClassName, [&] { return Walk(head); });
}

void KqFileTransactionLog::ReadAction(nativeint node, KqRecordActionListWrapper &action)
{
    KqWithCallpath("ReadAction()", kClassName, [&] {
        KqBlob record;
        ReadObject(m_io, static_cast<nativeint>(ReadWord(m_io, node)), record);
        action.Read(record);
    });
}

void KqFileTransactionLog::RewriteAction(nativeint node, KqRecordActionListWrapper &action)
{
    KqWithCallpath("RewriteAction()", kClassName, [&] {
        Locked([&] {
            KqBlob record;
            action.Write(record);
            nativeint offset =
                m_list->RewriteSerializedObject(static_cast<nativeint>(ReadWord(m_io, node)),
                                                record.GetBytes(), record.GetLength());
            WriteWord(m_io, node, static_cast<uint64_t>(offset));
        });
    });
}
