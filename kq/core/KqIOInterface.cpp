#include "kq/core/KqIOInterface.h"

#include <filesystem>
#include <string>
#include <system_error>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kq/core/KqAlloc.h"
#include "kq/core/KqException.h"
#include "kq/core/KqFileOpenFailedException.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqIOCanceledException.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqProgressInterface.h"
#include "kq/core/KqString.h"
#include "kq/core/KqWriteBeside.h"
#include "platform/os/Os.h"
#include "platform/os/OsFile.h"
#include "platform/os/OsTempFile.h"

namespace {

const char *const kClass = "KqIOInterface";
constexpr nativeint kCopyBlockSize = 8192;

long long L(nativeint value) { return static_cast<long long>(value); }

bool FitsIn32(nativeint value)
{
    return value >= std::numeric_limits<int32_t>::min() &&
           value <= std::numeric_limits<int32_t>::max();
}

// A block from the library allocator, given back however the copy ends.
struct CopyBuffer
{
    char *bytes = static_cast<char *>(KqAllocate(static_cast<int32_t>(kCopyBlockSize)));
    ~CopyBuffer() { KqFree(bytes); }
};

} // namespace

KqString &KqIOInterface::GetFileName(KqString &name)
{
    name = GetFileName();
    return name;
}

int32_t KqIOInterface::GetFileSize()
{
    return KqWithCallpath("GetFileSize()", kClass, [&] {
        nativeint size = GetFileSize64();
        if (!FitsIn32(size))
            KqThrowException("File size, %lld, is not representable in 32 bits (signed long).",
                             kClass, L(size));
        return static_cast<int32_t>(size);
    });
}

int32_t KqIOInterface::Seek(int32_t distance, int whence)
{
    return KqWithCallpath("Seek(long,int)", kClass, [&] {
        nativeint position;
        switch (whence) {
        case 0:
            Seek64Absolute(distance);
            position = distance;
            break;
        case 1:
            position = Seek64FromCurrent(distance);
            break;
        case 2:
            position = Seek64FromEnd(distance);
            break;
        default:
            KqThrowException("Invalid value for 'iWhence': %d", kClass, whence);
        }
        if (!FitsIn32(position))
            KqThrowException(
                "The resulting position (%lld) is not representable in a long int (32 bits, "
                "signed).  Use \"Seek64\"().",
                kClass, L(position));
        return static_cast<int32_t>(position);
    });
}

int32_t KqIOInterface::Tell()
{
    return KqWithCallpath("Tell()", kClass, [&] {
        nativeint position = Tell64();
        if (!FitsIn32(position))
            KqThrowException(
                "The file position is not representable in a long int (32 bits, signed).  "
                "Use \"Tell64()\".",
                "KqIO");
        return static_cast<int32_t>(position);
    });
}

void KqIOInterface::Truncate(int32_t count)
{
    KqWithCallpath("Truncate()", kClass, [&] { Truncate64(count); });
}

int32_t KqIOInterface::GetLongRepresentationOfNativeint(nativeint value)
{
    return KqWithCallpath("GetLongRepresentationOfNativeint(nativeint)", kClass, [&] {
        if (!FitsIn32(value))
            KqThrowException("64-bit value %lld is not representable in 32 bits (signed long).",
                             kClass, L(value));
        return static_cast<int32_t>(value);
    });
}

int KqIOInterface::OpenDescriptor(const char *name, int flags)
{
    os::OpenMode mode;
    if (flags & KQIO_WRITE) {
        mode.write = true;
        mode.create = (flags & KQIO_CREATE) != 0;
        mode.truncate = (flags & KQIO_TRUNCATE) != 0;
        mode.append = (flags & KQIO_APPEND) != 0;
    } else if (!(flags & KQIO_READ)) {
        KqThrowException("Invalid file flags", "KqIO");
    }
    // Text mode needs no translation here; the share bits concern only
    // memory-mapped files.
    return os::OpenFile(name, mode);
}

void KqThrowFileOpenFailed(const char *name, const char *operation)
{
    const int error = errno;
    std::string reason;
    switch (os::LastErrorKind()) {
    case os::ErrorKind::Missing:
        reason = "No such file or directory.";
        break;
    case os::ErrorKind::TooManyOpenFiles:
        reason = "Too many open files.";
        break;
    case os::ErrorKind::NoPermission:
        reason = "Permission denied.";
        break;
    default:
        // The system's own words for the others (a busy file, a read-only
        // device, an input or output error).
        reason = error != 0 ? os::SystemErrorText(error) + "." : "Unknown error.";
        break;
    }
    KqFileOpenFailedException failure;
    failure.SetMessage("Error in %s file '%s'.  %s", operation, name ? name : "", reason.c_str());
    throw failure;
}

bool KqIOInterface::CanOpen(const char *name, int flags)
{
    int descriptor = OpenDescriptor(name, flags);
    if (descriptor < 0)
        return false;
    os::CloseFile(descriptor);
    return true;
}

bool KqIOInterface::Exists(const char *name) { return name && os::PathExists(name); }

uint32_t KqIOInterface::GetFileSize(const char *name)
{
    int64_t size = name ? os::PathFileSize(name) : -1;
    if (size < 0)
        return 0;
    return static_cast<uint32_t>(std::min<int64_t>(size, std::numeric_limits<uint32_t>::max()));
}

void KqIOInterface::Create(const char *name)
{
    KqWithCallpath("Create()", kClass, [&] {
        KqIO file(name, KQIO_WRITE | KQIO_CREATE | KQIO_TRUNCATE);
        file.Close();
    });
}

void KqIOInterface::Delete(const char *name)
{
    KqWithCallpath("Delete()", kClass, [&] {
        os::RemoveFile(name);
        int error = errno;
        if (os::PathExists(name)) {
            errno = error;
            KqThrowFileOpenFailed(name, "deleting");
        }
    });
}

void KqIOInterface::Rename(const char *newName, const char *oldName)
{
    KqWithCallpath("Rename()", kClass, [&] {
        if (os::RenameFile(newName, oldName))
            return;
        // Only another file system calls for a copy: any other refusal (a
        // full disk, a read-only folder) must not write the target in place.
        if (errno != EXDEV)
            KqThrowSystemException("Cannot rename \"%s\" to \"%s\": ", false, kClass, oldName,
                                   newName);
        // Another file system: copy, then remove the old name.
        Copy(newName, oldName, KqGlobalNullProgress);
        Delete(oldName);
    });
}

void KqIOInterface::PutInPlace(const char *target, const char *written)
{
    KqWithCallpath("PutInPlace()", kClass, [&] {
        // Where permissions cannot be set (some shared file systems), the
        // file keeps what it has: it is saved all the same.
        os::GiveReplacementMode(written, target);
        // Beside its target, the file is on the same file system: the rename
        // replaces the target in one step or not at all. Copying instead
        // would rewrite the target in place, which a failure could leave
        // half new.
        if (!os::RenameFile(target, written)) {
            int error = errno;
            os::RemoveFile(written);
            errno = error;
            KqThrowSystemException("Unable to replace \"%s\" -- ", false, kClass, target);
        }
    });
}

void KqIOInterface::RemoveAbandonedFiles(const char *directory, const char *prefix)
{
    RemoveAbandonedFiles(directory, {prefix});
}

void KqIOInterface::RemoveAbandonedFiles(const char *directory,
                                         std::initializer_list<const char *> prefixes)
{
    std::vector<std::string> starts;
    for (const char *prefix : prefixes)
        if (prefix != nullptr && *prefix != '\0')
            starts.emplace_back(prefix);
    if (starts.empty())
        return;
    std::error_code error;
    std::filesystem::directory_iterator entries(
        directory && *directory ? directory : os::TempDirectory(), error);
    if (error)
        return;
    for (const std::filesystem::directory_entry &entry : entries) {
        const std::string name = entry.path().filename().string();
        const bool named = std::any_of(starts.begin(), starts.end(), [&](const std::string &start) {
            return name.rfind(start, 0) == 0;
        });
        if (!named || !entry.is_regular_file(error))
            continue;
        const std::string path = entry.path().string();
        try {
            // Whoever made the file holds a write lock on it while in use:
            // a lock that can be had means its maker is gone, unless the
            // name no longer leads to it. A maker that held it when it was
            // found may have put it in place since, let it go, and made
            // its next one under the same name: that one is not this one.
            KqIO file(path.c_str(), KQIO_READ | KQIO_WRITE);
            if (!file.TryLock(KQLOCK_WRITE, 0, 0) || !file.IsStillNamed())
                continue;
            // Removed under the lock: a maker that locks the file after this
            // finds its name gone and makes another. No one else removes or
            // renames a file of that name without its lock, so the name
            // still leads to it here.
            os::RemoveFile(path);
            file.Close();
        } catch (KqException &) {
        }
    }
}

void KqIOInterface::Copy(const char *destination, const char *source, KqProgressInterface &progress)
{
    KqWithCallpath("Copy()", kClass, [&] {
        // Emptying the destination would destroy the source, and its write
        // lock would wait for ever on the source's read lock.
        if (os::SameFile(destination, source))
            KqThrowException("Cannot copy file \"%s\" onto itself (\"%s\")", kClass, source,
                             destination);
        KqIO from(source, KQIO_READ | KQIO_SHARE_READ | KQIO_SHARE_WRITE);
        from.Lock(KQLOCK_READ, 0, 0);
        // The copy is written beside the destination, held locked until it
        // has taken its name: an open of the destination meanwhile finds
        // the old file or the new one whole, never one half written, and no
        // clean-up of abandoned saves takes the copy while it is made.
        KqWriteBesideHeld(destination, kSavingPrefix, true, [&](KqOutputStreamInterface &to) {
            CopyBlocks(from, 0, from.GetFileSize64(), destination, progress,
                       [&](const void *bytes, uint32_t length) { to.Write(bytes, length); });
        });
        from.UnLock(KQLOCK_READ, 0, 0);
        from.Close();
    });
}

void KqIOInterface::CopyBlock(KqIOInterface &stream, nativeint destinationOffset,
                              nativeint sourceOffset, nativeint count)
{
    KqWithCallpath("CopyBlock()", kClass, [&] {
        if (destinationOffset == sourceOffset || count <= 0)
            return;
        stream.Flush();
        CopyBuffer buffer;
        // Overlapping ranges stay intact when the copy runs away from the
        // destination: backwards when the source lies before it.
        const bool backwards = sourceOffset < destinationOffset;
        nativeint source = backwards ? sourceOffset + count : sourceOffset;
        nativeint target = backwards ? destinationOffset + count : destinationOffset;
        nativeint remaining = count;
        while (remaining > 0) {
            nativeint n = std::min(remaining, kCopyBlockSize);
            remaining -= n;
            if (backwards) {
                source -= n;
                target -= n;
            }
            stream.Seek64Absolute(source);
            uint32_t got = stream.Read(buffer.bytes, static_cast<uint32_t>(n), false);
            // Only what was read is written: a source that ends early must
            // not spread stale bytes over the destination.
            if (got > 0) {
                stream.Seek64Absolute(target);
                stream.Write(buffer.bytes, got);
            }
            if (!backwards) {
                source += n;
                target += n;
            }
        }
    });
}

void KqIOInterface::CopyBlockToFile(KqIOInterface &source, KqIOInterface &destination,
                                    nativeint destinationOffset, nativeint sourceOffset,
                                    nativeint count, KqProgressInterface &progress)
{
    KqWithCallpath("CopyBlockToFile()", kClass, [&] {
        destination.Seek64Absolute(destinationOffset);
        CopyBlocks(source, sourceOffset, count, destination.GetFileName(), progress,
                   [&](const void *bytes, uint32_t length) { destination.Write(bytes, length); });
    });
}

void KqIOInterface::CopyBlocks(KqIOInterface &source, nativeint sourceOffset, nativeint count,
                               const char *destinationName, KqProgressInterface &progress,
                               const std::function<void(const void *, uint32_t)> &put)
{
    source.Flush();
    CopyBuffer buffer;
    const nativeint passes = count / kCopyBlockSize + 1;
    source.Seek64Absolute(sourceOffset);
    KqSetProgressCaption(progress, 256, "Copying files...");
    KqSetProgressDetail(progress, 256, "\"%s\" --> \"%s\"", source.GetFileName(), destinationName);
    progress.SetRange(0, 100000);
    nativeint remaining = count;
    for (nativeint pass = 0; pass < passes; ++pass) {
        nativeint n = std::min(remaining, kCopyBlockSize);
        remaining -= n;
        uint32_t got = n > 0 ? source.Read(buffer.bytes, static_cast<uint32_t>(n), false) : 0;
        if (got > 0)
            put(buffer.bytes, got);
        progress.SetPosition(static_cast<int32_t>(static_cast<double>(pass) *
                                                  (100000.0 / static_cast<double>(passes))));
        if (!progress.GetContinue()) {
            KqIOCanceledException error;
            error.SetMessage("Block copy canceled; %lld bytes remained to be copied", L(remaining));
            error.SetClassName(kClass);
            throw error;
        }
    }
    progress.SetPosition(progress.GetMaximum());
}

const char *KqIOInterface::GetTempFileName(KqString &result, const char *directory,
                                           const char *prefix)
{
    return KqWithCallpath("GetTempFileName", kClass, [&] {
        std::string dir = directory && *directory ? directory : os::TempDirectory();
        std::string name;
        if (!os::CreateTempFile(dir, prefix ? prefix : "", name))
            KqThrowSystemException("Could not create a temporary file in \"%s\" -- ", false, "KqIO",
                                   dir.c_str());
        result = name.c_str();
        return result.GetCString();
    });
}
