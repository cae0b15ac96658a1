#include "kq/core/KqIO.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>
#include <utility>

#include "kq/core/KqAlloc.h"
#include "kq/core/KqException.h"
#include "kq/core/KqOSLock.h"
#include "platform/os/OsFile.h"
#include "platform/os/OsRangeLock.h"
#include "platform/os/OsTempFile.h"

namespace {
const char *const kClass = "KqIO";

long long L(nativeint value) { return static_cast<long long>(value); }

// The first fill after a move: about a page, enough for the records read
// around one place without copying a whole large buffer for each of them.
constexpr int32_t kFirstFill = 4096;

// A positioned transfer starts in the file and ends at a position that can
// be counted.
bool ValidRange(nativeint offset, uint32_t length)
{
    return offset >= 0 && offset <= std::numeric_limits<nativeint>::max() - length;
}
} // namespace

KqIO::KqIO() { SetBufferSize(kDefaultBufferSize); }

KqIO::KqIO(const char *name, int flags) : KqIO()
{
    KqWithCallpath("Constructor(char * sFile...)", kClass, [&] { Open(name, flags); });
}

KqIO::KqIO(const KqIO &other) : KqIO()
{
    KqWithCallpath("Copy constructor()", kClass, [&] { CopyFrom(other); });
}

KqIO::~KqIO()
{
    try {
        Close();
    } catch (...) {
        // A destructor cannot report; the descriptor is closed below.
    }
    if (m_handle != -1)
        os::CloseFile(m_handle);
    KqFree(m_buffer);
}

void KqIO::CopyFrom(const KqIO &other)
{
    KqWithCallpath("Copy()", kClass, [&] {
        Close();
        SetBufferSize(other.m_capacity);
        if (!other.m_name.empty()) {
            Open(other.m_name.c_str(), other.m_flags);
            Seek64Absolute(other.m_windowOffset + other.m_position);
        }
    });
}

KqIOInterface *KqIO::Clone() { return new KqIO(*this); }

KqIOInterface *KqIO::Clone(const char *name, int flags) { return new KqIO(name, flags); }

KqOSLock *KqIO::CreateOSLock(int mode, nativeint offset, nativeint length)
{
    return new KqOSLock(m_handle, this, mode, offset, length);
}

// The window: the buffered bytes [window offset, window offset + fill]. Its
// end is included, so that a position just past the buffered bytes (after a
// read or write that reached it) needs no reload until more bytes are wanted.
bool KqIO::InWindow(nativeint position) const
{
    return position >= m_windowOffset && position - m_windowOffset <= m_fill;
}

bool KqIO::WritesInBuffer(nativeint position, uint32_t length) const
{
    // A write that fills the buffer to its end writes it back at once.
    return m_handle != -1 && InWindow(position) &&
           position - m_windowOffset + static_cast<nativeint>(length) <
               WriteEnd(static_cast<int32_t>(position - m_windowOffset));
}

int32_t KqIO::WriteEnd(int32_t at) const
{
    if (m_writeUnit > 1) {
        const nativeint end =
            (m_windowOffset + m_capacity) / m_writeUnit * m_writeUnit - m_windowOffset;
        if (end > at)
            return static_cast<int32_t>(end);
    }
    return m_capacity;
}

void KqIO::MarkDirty(int32_t begin, int32_t end)
{
    if (IsClean()) {
        m_dirtyBegin = begin;
        m_dirtyEnd = end;
    } else {
        m_dirtyBegin = std::min(m_dirtyBegin, begin);
        m_dirtyEnd = std::max(m_dirtyEnd, end);
    }
}

void KqIO::WriteBack()
{
    if (IsClean()) {
        if (m_order != nullptr)
            m_order->AfterWriteBack();
        return;
    }
    if (m_order != nullptr)
        m_order->BeforeWrite();
    const int32_t size = m_dirtyEnd - m_dirtyBegin;
    const nativeint at = m_windowOffset + m_dirtyBegin;
    int64_t written = WriteToFile(m_buffer + m_dirtyBegin, size, at);
    // The system's reason (a full disk, a read-only file system) follows.
    if (written < 0)
        KqThrowSystemException("Unable to write %lld bytes at offset %lld of file \"%s\" -- ",
                               false, kClass, L(size), L(at), m_name.c_str());
    if (written != size)
        KqThrowSystemException(
            "Only able to write %lld bytes of %lld bytes at offset %lld of file \"%s\" -- ", false,
            kClass, L(written), L(size), L(at), m_name.c_str());
    m_dirtyBegin = m_dirtyEnd = 0;
    if (m_order != nullptr)
        m_order->AfterWriteBack();
}

void KqIO::DropWindow(nativeint position, bool move)
{
    WriteBack();
    if (position < 0) {
        errno = EINVAL;
        KqThrowSystemException("Unable to position file pointer of \"%s\" to byte %lld", false,
                               kClass, m_name.c_str(), L(position));
    }
    m_windowOffset = position;
    m_position = 0;
    m_fill = 0;
    if (move)
        m_nextFill = std::min(kFirstFill, m_capacity);
}

void KqIO::LoadWindow(nativeint offset, int32_t count)
{
    // An empty window until the read succeeds, so a failed refill leaves
    // nothing stale behind.
    DropWindow(offset, false);
    count = std::clamp(count, 0, m_capacity);
    int64_t got = os::ReadAt(m_handle, m_buffer, static_cast<size_t>(count), offset);
    if (got < 0)
        KqThrowException("Unable to read %lld bytes at offset %lld of file \"%s\"", kClass,
                         L(count), L(offset), m_name.c_str());
    m_fill = static_cast<int32_t>(got);
}

void KqIO::LoadNextWindow(uint32_t wanted)
{
    // At least what the caller still wants, up to a whole buffer; the fills
    // of a sequential pass grow to the buffer's size.
    int32_t count = std::max<int32_t>(m_nextFill, static_cast<int32_t>(std::min<uint32_t>(
                                                      wanted, static_cast<uint32_t>(m_capacity))));
    m_nextFill = std::min(m_capacity, count * 2);
    LoadWindow(m_windowOffset + m_fill, count);
}

void KqIO::Open(const char *name, int flags)
{
    KqWithCallpath("Open", kClass, [&] {
        if (!name)
            KqThrowException("Null pointer to filename", kClass);
        m_flags = flags;
        Close();
        m_name = name;
        int descriptor = OpenDescriptor(name, flags);
        if (descriptor < 0)
            KqThrowFileOpenFailed(name, "opening");
        Adopt(descriptor, name, flags);
    });
}

void KqIO::Adopt(int descriptor, const char *name, int flags)
{
    m_flags = flags;
    m_name = name;
    m_handle = descriptor;
    nativeint start = 0;
    if (flags & KQIO_APPEND) {
        start = os::SeekFile(m_handle, 0, os::SeekFrom::End);
        if (start < 0)
            KqThrowSystemException("Unable to position file pointer of \"%s\" to byte %lld", false,
                                   kClass, name, 0LL);
    }
    m_dirtyBegin = m_dirtyEnd = 0;
    m_windowOffset = start;
    m_position = 0;
    m_fill = 0;
    m_nextFill = m_capacity;
    SetupBaseLock();
    // A writer's mark, for readers that find part of a line at the end to
    // tell a line being written from one cut short. Not had, readers take
    // the file as no one's.
    if ((flags & KQIO_WRITE) != 0)
        (void)os::SetRangeLock(m_handle, os::RangeLockMode::Shared, os::kWriterMarkByte, 1, false);
    LoadWindow(start, m_capacity);
}

namespace {
// The system stops a write() that a signal kills only between the pages it
// copies: from the file's pages into which it writes, and at a fault on a
// page of the memory it copies from. A write that lies inside one page of
// each is made whole or not at all (pages are never smaller than this),
// unless the writer's file size limit lies inside it.
constexpr nativeint kLeastPage = 4096;

bool InOnePage(nativeint begin, nativeint count)
{
    return begin / kLeastPage == (begin + count - 1) / kLeastPage;
}
} // namespace

int64_t KqIO::WriteToFile(const char *bytes, nativeint count, nativeint at)
{
    bool noted = false;
    if (m_growthNoted && count > 1 &&
        (!(InOnePage(at, count) &&
           InOnePage(static_cast<nativeint>(reinterpret_cast<uintptr_t>(bytes)), count)) ||
         m_growth.LimitStops(at, count))) {
        const int64_t size = os::FileSize(m_handle);
        noted = size >= 0 && at + count > size;
        if (noted)
            m_growth.Before(m_handle, size, bytes, at, count);
    }
    const int64_t written = os::WriteAt(m_handle, bytes, static_cast<size_t>(count), at);
    // A write the device refused part way stays noted: what it left is
    // given up as a dead writer's would be. One refused whole left nothing.
    if (noted && (written == count || written <= 0))
        m_growth.After(m_handle);
    return written;
}

bool KqIO::GrowthCutShort(nativeint start, nativeint size)
{
    return m_handle != -1 && KqGrowthNote::CutShort(m_handle, start, size);
}

void KqIO::RemoveAbandonedGrowthNote()
{
    // Another writer's note may name a write of its own under way.
    if (m_handle != -1 && KqGrowthNote::IsOn(m_handle) && !IsWrittenElsewhere())
        KqGrowthNote::Remove(m_handle);
}

void KqIO::ClearGrowthNote()
{
    if (m_handle != -1)
        m_growth.Clear(m_handle);
}

bool KqIO::IsWrittenElsewhere()
{
    return m_handle != -1 && os::RangeLockedElsewhere(m_handle, os::kWriterMarkByte, 1);
}

void KqIO::CreateHeld(const char *directory, const char *prefix)
{
    KqWithCallpath("CreateHeld()", kClass, [&] {
        Close();
        const std::string folder = directory && *directory ? directory : os::TempDirectory();
        // As many tries as a crowded folder of clean-ups could need.
        constexpr int kAttempts = 5;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            std::string name;
            int descriptor = os::CreateTempFileOpen(folder, prefix ? prefix : "", 0600u, name);
            if (descriptor < 0)
                KqThrowSystemException("Could not create a temporary file in \"%s\" -- ", false,
                                       kClass, folder.c_str());
            Adopt(descriptor, name.c_str(), KQIO_READ | KQIO_WRITE);
            // A clean-up that opened the file before this lock holds it now
            // and will remove it, or has removed it already.
            if (TryLock(KQLOCK_WRITE, 0, 0) && IsStillNamed())
                return;
            Close();
        }
        errno = ENOENT;
        KqThrowSystemException("Could not create a temporary file in \"%s\" -- ", false, kClass,
                               folder.c_str());
    });
}

bool KqIO::IsStillNamed()
{
    if (m_handle == -1)
        return false;
    const os::FileStamp held = os::HandleStamp(m_handle);
    const os::FileStamp named = os::PathStamp(m_name);
    return held.inode == named.inode && held.device == named.device && named.size >= 0;
}

int KqIO::ReopenHandleForReading()
{
    return KqWithCallpath("ReopenHandleForReading()", kClass, [&] {
        if (m_handle == -1)
            errno = EBADF;
        const int copy = m_handle == -1 ? -1 : os::ReopenHandleForReading(m_handle);
        if (copy == -1)
            KqThrowSystemException("Unable to open \"%s\" again for reading -- ", false, kClass,
                                   m_name.c_str());
        return copy;
    });
}

void KqIO::CloseReopenedHandle(int handle) { os::CloseFile(handle); }

void KqIO::LockUnlessHeldHere(int mode)
{
    KqWithCallpath("Lock()", kClass, [&] {
        if (TryLock(mode, 0, 0))
            return;
        if (m_handle != -1 && KqOSLock::HeldThroughAnotherDescriptor(m_handle))
            KqThrowFileException("\"%s\" is locked by another open of it in this process; "
                                 "that lock must go before this one can be taken",
                                 kClass, m_name.c_str(), m_name.c_str());
        Lock(mode, 0, 0);
    });
}

bool KqIO::LockIfNotHeldHere(int mode)
{
    return KqWithCallpath("Lock()", kClass, [&] {
        if (TryLock(mode, 0, 0))
            return true;
        if (m_handle != -1 && KqOSLock::HeldThroughAnotherDescriptor(m_handle))
            return false;
        Lock(mode, 0, 0);
        return true;
    });
}

void KqIO::Close()
{
    KqWithCallpath("Close()", kClass, [&] {
        // The last bytes are written while the locks still stand, so that
        // the next holder reads them. The descriptor is closed even when
        // they cannot be written: the caller learns of the failure, and the
        // object is closed all the same, so that it can be opened again.
        std::exception_ptr failure;
        if (m_handle != -1) {
            try {
                WriteBack();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        m_growth.Forget();
        ReleaseLocks();
        if (m_handle != -1)
            os::CloseFile(m_handle);
        m_handle = -1;
        m_dirtyBegin = m_dirtyEnd = 0;
        m_name.clear();
        m_windowOffset = 0;
        m_position = 0;
        m_fill = 0;
        if (failure)
            std::rethrow_exception(failure);
    });
}

void KqIO::DropChanges()
{
    KqWithCallpath("DropChanges()", kClass, [&] {
        if (m_handle == -1)
            return;
        nativeint position = Tell64();
        m_dirtyBegin = m_dirtyEnd = 0;
        // The bytes are forgotten, not written: the order is not told they
        // are on disk.
        WriteOrder *order = std::exchange(m_order, nullptr);
        try {
            DropWindow(position, false);
        } catch (...) {
            m_order = order;
            throw;
        }
        m_order = order;
    });
}

void KqIO::Sync()
{
    KqWithCallpath("Sync()", kClass, [&] {
        if (m_handle == -1)
            return;
        Flush();
        if (!os::SyncFile(m_handle))
            KqThrowSystemException("Unable to write file \"%s\" to its device -- ", false, kClass,
                                   m_name.c_str());
    });
}

uint32_t KqIO::Read(void *buffer, uint32_t length, bool mustRead)
{
    return KqWithCallpath("Read", kClass, [&]() -> uint32_t {
        if (length == 0)
            return 0;
        if (!(m_flags & KQIO_READ))
            KqThrowException("Attempt to read from a write-only file", kClass);
        if (m_handle == -1)
            KqThrowException("Attempt to read from file \"%s\" that is not open", kClass,
                             m_name.c_str());
        char *to = static_cast<char *>(buffer);
        uint32_t copied = 0;
        while (copied < length) {
            uint32_t left = static_cast<uint32_t>(m_fill - m_position);
            if (left == 0) {
                LoadNextWindow(length - copied);
                if (m_fill == 0)
                    break; // the end of the file
                continue;
            }
            uint32_t n = std::min(left, length - copied);
            std::memcpy(to + copied, m_buffer + m_position, n);
            m_position += static_cast<int32_t>(n);
            copied += n;
        }
        if (copied < length && mustRead)
            KqThrowException("Unable to perform a required read at offset %lld of \"%s\"", kClass,
                             L(Tell64()), m_name.c_str());
        return copied;
    });
}

uint32_t KqIO::PeekHeld(const char *&bytes)
{
    bytes = m_buffer + m_position;
    if (!(m_flags & KQIO_READ) || m_handle == -1 || m_position >= m_fill)
        return 0;
    return static_cast<uint32_t>(m_fill - m_position);
}

void KqIO::SkipHeld(uint32_t count) { m_position += static_cast<int32_t>(count); }

void KqIO::Write(const void *buffer, uint32_t length)
{
    KqWithCallpath("Write()", kClass, [&] {
        if (!(m_flags & KQIO_WRITE))
            KqThrowException("Attempt to write to a read-only file", kClass);
        if (m_handle == -1)
            KqThrowException("Attempt to write to file \"%s\" that is not open", kClass,
                             m_name.c_str());
        const char *from = static_cast<const char *>(buffer);
        uint32_t done = 0;
        while (done < length) {
            const int32_t end = WriteEnd(m_position);
            uint32_t room = static_cast<uint32_t>(end - m_position);
            if (room == 0) {
                // The window is full: write it back and go on in the next
                // one. It starts empty: the written bytes are its first,
                // and the file's bytes after them are read when wanted.
                DropWindow(m_windowOffset + m_position, false);
                continue;
            }
            uint32_t n = std::min(room, length - done);
            std::memcpy(m_buffer + m_position, from + done, n);
            MarkDirty(m_position, m_position + static_cast<int32_t>(n));
            m_position += static_cast<int32_t>(n);
            m_fill = std::max(m_fill, m_position);
            done += n;
            // A full window goes to the file at once, as when the write
            // goes on past it.
            if (m_position == end)
                DropWindow(m_windowOffset + m_position, false);
        }
    });
}

void KqIO::MoveTo(nativeint position)
{
    if (InWindow(position))
        m_position = static_cast<int32_t>(position - m_windowOffset);
    else
        // A move a little ahead, where a whole buffer at the window's start
        // would have reached, is a pass that skips records: it keeps its
        // fill size. Any other move starts small again.
        DropWindow(position, position < m_windowOffset || position - m_windowOffset >= m_capacity);
}

void KqIO::Seek64Absolute(nativeint position)
{
    KqWithCallpath("Seek64Absolute(nativeint)", kClass, [&] { MoveTo(position); });
}

nativeint KqIO::Seek64FromCurrent(nativeint distance)
{
    return KqWithCallpath("Seek64FromCurrent(nativeint)", kClass, [&] {
        nativeint current = Tell64();
        // A move may go anywhere from the start of the file on, up to the
        // largest position.
        if (distance < -current || distance > std::numeric_limits<nativeint>::max() - current)
            KqThrowException("Cannot seek %lld bytes from current position, %lld.", "KqIOInterface",
                             L(distance), L(current));
        MoveTo(current + distance);
        return current + distance;
    });
}

nativeint KqIO::Seek64FromEnd(nativeint distance)
{
    return KqWithCallpath("Seek64FromEnd(nativeint)", kClass, [&] {
        // The end includes bytes that were only in the buffer.
        WriteBack();
        nativeint size = GetFileSize64(), target;
        if (__builtin_add_overflow(size, distance, &target)) {
            errno = EINVAL;
            KqThrowSystemException("Unable to position file pointer of \"%s\" to byte %lld", false,
                                   kClass, m_name.c_str(), L(distance));
        }
        DropWindow(target, true);
        return target;
    });
}

nativeint KqIO::Tell64() { return m_windowOffset + m_position; }

void KqIO::Flush()
{
    KqWithCallpath("Flush()", kClass, [&] {
        if (m_handle == -1)
            return;
        // The window is read again when next wanted, so that what others
        // wrote to the file since shows.
        DropWindow(Tell64(), false);
    });
}

nativeint KqIO::GetFileSize64()
{
    return KqWithCallpath("GetFileSize64()", kClass, [&] {
        errno = 0;
        int64_t size = m_handle == -1 ? -1 : os::FileSize(m_handle);
        if (size < 0) {
            if (m_handle == -1)
                errno = EBADF;
            KqThrowSystemException("Unable to get file size of file \"%s\" --", false,
                                   "KqIOInterface", m_name.c_str());
        }
        return static_cast<nativeint>(size);
    });
}

bool KqIO::GetIsEOF() { return Tell64() >= GetFileSize64(); }

bool KqIO::GetIsOpen() { return m_handle != -1; }

int KqIO::GetOpenFlags() { return m_flags; }

const char *KqIO::GetFileName() { return m_name.c_str(); }

void KqIO::Truncate64(nativeint count)
{
    KqWithCallpath("Truncate64(nativeint)", kClass, [&] {
        if (count < 0)
            KqThrowException("Cannot truncate %lld bytes from file, %s.", kClass, L(count),
                             m_name.c_str());
        // Written back first, so that the count is taken from the end of
        // everything written so far.
        WriteBack();
        nativeint size = GetFileSize64();
        if (count > size)
            KqThrowException("Attempt to truncate %lld bytes from a file which is %lld bytes long",
                             kClass, L(count), L(size));
        if (!(m_flags & KQIO_WRITE))
            KqThrowException("Attempt to truncate file \"%s\" without write permission.", kClass,
                             m_name.c_str());
        nativeint end = count == 0 ? 0 : size - count;
        if (!os::SetFileSize(m_handle, end))
            KqThrowSystemException("Unable to change the size of file \"%s\" -- ", false, kClass,
                                   m_name.c_str());
        // The window keeps only the bytes that are still in the file.
        nativeint kept = std::clamp<nativeint>(end - m_windowOffset, 0, m_fill);
        m_fill = static_cast<int32_t>(kept);
        m_position = std::min(m_position, m_fill);
        MoveTo(0);
    });
}

uint32_t KqIO::ReadFromFile(nativeint offset, void *buffer, uint32_t length)
{
    return KqWithCallpath("ReadFromFile()", kClass, [&]() -> uint32_t {
        const int64_t got = m_handle == -1 || offset < 0
                                ? (errno = EBADF, -1)
                                : os::ReadAt(m_handle, buffer, length, offset);
        if (got < 0)
            KqThrowSystemException("Could not read %lld bytes at %lld in file \"%s\"", false,
                                   kClass, L(length), L(offset), m_name.c_str());
        return static_cast<uint32_t>(got);
    });
}

uint32_t KqIO::ReadFrom(nativeint offset, void *buffer, uint32_t length, bool mustRead)
{
    return KqWithCallpath("ReadFrom()", kClass, [&]() -> uint32_t {
        char *to = static_cast<char *>(buffer);
        if (!ValidRange(offset, length)) {
            errno = EINVAL;
            KqThrowSystemException("Could not read %lld bytes at %lld in file \"%s\"", false,
                                   kClass, L(length), L(offset), m_name.c_str());
        }
        const nativeint end = offset + length;
        const nativeint windowEnd = m_windowOffset + m_fill;
        // The range in three parts: before the window, inside it, after it.
        nativeint before = std::clamp<nativeint>(m_windowOffset - offset, 0, length);
        nativeint after =
            std::clamp<nativeint>(end - std::max(windowEnd, offset), 0, length - before);
        nativeint middle = length - before - after;

        auto readPart = [&](nativeint at, char *into, nativeint count) -> nativeint {
            if (count == 0)
                return 0;
            int64_t got = at < 0 ? (errno = EINVAL, -1)
                                 : os::ReadAt(m_handle, into, static_cast<size_t>(count), at);
            if (got < 0)
                KqThrowSystemException("Could not read %lld bytes at %lld in file \"%s\"", false,
                                       kClass, L(count), L(at), m_name.c_str());
            return got;
        };

        nativeint total = readPart(offset, to, before);
        if (total == before) {
            if (middle > 0) {
                std::memcpy(to + before, m_buffer + (offset + before - m_windowOffset),
                            static_cast<size_t>(middle));
                total += middle;
            }
            total += readPart(offset + before + middle, to + before + middle, after);
        }
        if (mustRead && total != length)
            KqThrowException(
                "Unable to read %lld bytes from position %lld of file \"%s\"; file length is %lld",
                kClass, L(length), L(offset), m_name.c_str(), L(GetFileSize64()));
        return static_cast<uint32_t>(total);
    });
}

void KqIO::WriteTo(nativeint offset, const void *buffer, uint32_t length)
{
    KqWithCallpath("WriteTo()", kClass, [&] {
        const char *from = static_cast<const char *>(buffer);
        if (!ValidRange(offset, length)) {
            errno = EINVAL;
            KqThrowSystemException("Unable to write %lld bytes at position %lld of file \"%s\"",
                                   false, kClass, L(length), L(offset), m_name.c_str());
        }
        const nativeint end = offset + length;
        const nativeint windowEnd = m_windowOffset + m_fill;
        nativeint before = std::clamp<nativeint>(m_windowOffset - offset, 0, length);
        nativeint after =
            std::clamp<nativeint>(end - std::max(windowEnd, offset), 0, length - before);
        nativeint middle = length - before - after;
        if (m_order != nullptr && before + after > 0)
            m_order->BeforeWrite();

        auto writePart = [&](nativeint at, const char *bytes, nativeint count) -> nativeint {
            if (count == 0)
                return 0;
            if (at < 0) {
                errno = EINVAL;
                return -1;
            }
            return WriteToFile(bytes, count, at);
        };

        nativeint written = writePart(offset, from, before);
        if (written == before && middle > 0) {
            auto begin = static_cast<int32_t>(offset + before - m_windowOffset);
            std::memcpy(m_buffer + begin, from + before, static_cast<size_t>(middle));
            MarkDirty(begin, begin + static_cast<int32_t>(middle));
        }
        if (written == before) {
            nativeint more = writePart(offset + before + middle, from + before + middle, after);
            written = more < 0 ? -1 : written + more;
        }
        if (written < 0 || written + middle != length)
            KqThrowSystemException("Unable to write %lld bytes at position %lld of file \"%s\"",
                                   false, kClass, L(length), L(offset), m_name.c_str());
    });
}

void KqIO::HoldWholeFile(int32_t limit)
{
    KqWithCallpath("HoldWholeFile()", kClass, [&] {
        if (m_handle == -1 || (m_flags & KQIO_WRITE))
            return;
        nativeint size = GetFileSize64();
        if (size > limit || size <= m_capacity)
            return;
        nativeint position = Tell64();
        char *fresh = static_cast<char *>(KqAllocate(static_cast<int32_t>(size)));
        KqFree(m_buffer);
        m_buffer = fresh;
        m_capacity = static_cast<int32_t>(size);
        m_nextFill = m_capacity;
        LoadWindow(0, m_capacity);
        MoveTo(position);
    });
}

void KqIO::SetBufferSize(int32_t size)
{
    KqWithCallpath("SetBufferSize()", kClass, [&] {
        size = std::clamp(size, kDefaultBufferSize, kMaximumBufferSize);
        if (m_buffer && size == m_capacity)
            return;
        char *fresh = static_cast<char *>(KqAllocate(size));
        try {
            if (m_handle != -1)
                WriteBack();
        } catch (...) {
            KqFree(fresh);
            throw;
        }
        char *old = m_buffer;
        int32_t oldCapacity = m_capacity;
        m_buffer = fresh;
        m_capacity = size;
        // A sequential pass at full stride goes on at the new size.
        m_nextFill = !old || m_nextFill >= oldCapacity ? size : std::min(m_nextFill, size);
        if (old && size > oldCapacity) {
            // Growing keeps the window as it is.
            std::memcpy(m_buffer, old, static_cast<size_t>(m_fill));
        } else if (old) {
            // Shrinking starts a new window at the current position.
            nativeint position = Tell64();
            m_fill = 0;
            m_position = 0;
            m_windowOffset = m_handle != -1 ? position : 0;
            if (m_handle != -1)
                LoadWindow(position, m_nextFill);
        }
        KqFree(old);
    });
}
