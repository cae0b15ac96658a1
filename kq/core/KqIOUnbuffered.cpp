/*
 * Implements a file stream directly on system calls through one descriptor, which is -1 while the
 * file is closed. Open records the flags and name, closes whatever was open, obtains the
 * descriptor and then sets up the base lock; Close undoes this by releasing the region locks
 * before the descriptor. Read and Write use the descriptor's own position, while ReadFrom and
 * WriteTo are given an offset. Failures are reported as exceptions, and a short read counts as one
 * only when the caller passes mustRead.
 */
#include "kq/core/KqIOUnbuffered.h"

#include <cerrno>

#include "kq/core/KqException.h"
#include "kq/core/KqOSLock.h"
#include "platform/os/OsFile.h"

namespace {
const char *const kClass = "KqIOUnbuffered";

long long L(nativeint value) { return static_cast<long long>(value); }
} // namespace

KqIOUnbuffered::KqIOUnbuffered() = default;

// Delegates, so that the destructor closes a descriptor that an open which
// failed half-way left behind.
KqIOUnbuffered::KqIOUnbuffered(const char *name, int flags) : KqIOUnbuffered()
{
    KqWithCallpath("Constructor(char * sFile...)", kClass, [&] { Open(name, flags); });
}

// The copy opens the file again by name, which gives it a descriptor and a position of its own.
// The delegated default constructor means that none of the other object's lock state is copied.
KqIOUnbuffered::KqIOUnbuffered(const KqIOUnbuffered &other) : KqIOUnbuffered()
{
    KqWithCallpath("Copy constructor()", kClass, [&] {
        KqWithCallpath("Copy()", kClass, [&] {
            Close();
            if (!other.m_name.empty()) {
                nativeint position = 0;
                // A closed source has no descriptor to ask, so its copy starts at 0.
                if (other.m_handle != -1)
                    position = os::SeekFile(other.m_handle, 0, os::SeekFrom::Current);
                Open(other.m_name.c_str(), other.m_flags);
                // Has to follow Open, which may have moved to the end under KQIO_APPEND. A
                // position query that failed gave a negative value and becomes 0.
                Seek64Absolute(position < 0 ? 0 : position);
            }
        });
    });
}

KqIOUnbuffered::~KqIOUnbuffered()
{
    try {
        Close();
    } catch (...) {
        // A destructor cannot report; the descriptor is closed below.
    }
    // A descriptor is left here only when Close threw before it could reset m_handle, for example
    // while releasing locks.
    if (m_handle != -1)
        os::CloseFile(m_handle);
}

KqIOInterface *KqIOUnbuffered::Clone() { return new KqIOUnbuffered(*this); }

KqIOInterface *KqIOUnbuffered::Clone(const char *name, int flags)
{
    return new KqIOUnbuffered(name, flags);
}

// The lock is given the descriptor of this moment, so it must not be used after Close or a new
// Open has replaced that descriptor.
KqOSLock *KqIOUnbuffered::CreateOSLock(int mode, nativeint offset, nativeint length)
{
    return new KqOSLock(m_handle, this, mode, offset, length);
}

void KqIOUnbuffered::Open(const char *name, int flags)
{
    KqWithCallpath("Open", kClass, [&] {
        // A null name is refused before anything changes, so a file that is already open stays
        // open.
        if (!name)
            KqThrowException("Null pointer to filename", kClass);
        m_flags = flags;
        Close();
        // Stored before the open is tried: after a failure the object is closed but already
        // carries the new name and flags.
        m_name = name;
        int descriptor = OpenDescriptor(name, flags);
        if (descriptor < 0)
            KqThrowFileOpenFailed(name, "opening");
        // Stored before the steps that can still throw, so that Close or the destructor finds the
        // descriptor.
        m_handle = descriptor;
        if (flags & KQIO_APPEND)
            SysFileSeek(0, 2);
        SetupBaseLock();
    });
}

void KqIOUnbuffered::Close()
{
    KqWithCallpath("Close()", kClass, [&] {
        // The locks were created on this descriptor, so they are released while it is still open.
        // If that throws, m_handle keeps its value and the file stays open.
        ReleaseLocks();
        if (m_handle != -1)
            os::CloseFile(m_handle);
        m_handle = -1;
    });
}

uint32_t KqIOUnbuffered::Read(void *buffer, uint32_t length, bool mustRead)
{
    return KqWithCallpath("Read()", kClass, [&] {
        if (!(m_flags & KQIO_READ))
            KqThrowException("Attempt to read from a write-only file", kClass);
        int64_t count = os::ReadFile(m_handle, buffer, length);
        // With 10 bytes left, a request for 16 returns 10, or throws when mustRead is set.
        if (count < 0 || (mustRead && count < length))
            KqThrowException("Unable to read %lu bytes from \"%s\"", kClass,
                             static_cast<unsigned long>(length), m_name.c_str());
        return static_cast<uint32_t>(count);
    });
}

void KqIOUnbuffered::Write(const void *buffer, uint32_t length)
{
    KqWithCallpath("Write()", kClass, [&] {
        if (!(m_flags & KQIO_WRITE))
            KqThrowException("Attempt to write to a read-only file", kClass);
        // The system may take fewer bytes than asked; the rest are written
        // until none are left, and a write that stops short is reported.
        int64_t count = os::WriteFile(m_handle, buffer, length);
        if (count < 0)
            KqThrowSystemException("Could not write %lu bytes to \"%s\" -- ", false, kClass,
                                   static_cast<unsigned long>(length), m_name.c_str());
        // The bytes that did get written stay in the file; nothing is rolled back.
        if (count != length)
            KqThrowSystemException("Only wrote %lld bytes out of %lu to file \"%s\" -- ", false,
                                   kClass, L(count), static_cast<unsigned long>(length),
                                   m_name.c_str());
    });
}

uint32_t KqIOUnbuffered::ReadFrom(nativeint offset, void *buffer, uint32_t length, bool mustRead)
{
    return KqWithCallpath("ReadFrom()", kClass, [&] {
        // For a negative offset the comma expression sets errno and yields -1, so it takes the
        // same error path as a failed system read.
        int64_t count =
            offset < 0 ? (errno = EINVAL, -1) : os::ReadAt(m_handle, buffer, length, offset);
        if (count < 0)
            KqThrowSystemException("Could not read %lu bytes at %lld in file \"%s\"", false, "KqIO",
                                   static_cast<unsigned long>(length), L(offset), m_name.c_str());
        // The size is queried only for the message; if that query fails, its own exception is
        // thrown instead.
        if (mustRead && count < length)
            KqThrowException(
                "Unable to read %lu bytes from position %lld of file \"%s\"; file length is %lld",
                kClass, static_cast<unsigned long>(length), L(offset), m_name.c_str(),
                L(GetFileSize64()));
        return static_cast<uint32_t>(count);
    });
}

void KqIOUnbuffered::WriteTo(nativeint offset, const void *buffer, uint32_t length)
{
    KqWithCallpath("WriteTo()", kClass, [&] {
        // Unlike Write, this does not look at m_flags, so refusing a write on a read-only
        // descriptor is left to the system.
        if (offset < 0)
            KqThrowException("Cannot write to a negative offset, %lld", kClass, L(offset));
        int64_t count = os::WriteAt(m_handle, buffer, length, offset);
        if (count < 0)
            KqThrowSystemException("Could not write %lu bytes to %lld in file \"%s\"", false,
                                   kClass, static_cast<unsigned long>(length), L(offset),
                                   m_name.c_str());
        if (count != length)
            KqThrowSystemException("Only wrote %lld bytes out of %lu to file \"%s\" -- ", false,
                                   kClass, L(count), static_cast<unsigned long>(length),
                                   m_name.c_str());
    });
}

nativeint KqIOUnbuffered::SysFileSeek(nativeint distance, int origin)
{
    return KqWithCallpath("SysFileSeek(nativeint,int)", kClass, [&] {
        // 0 means the start and 1 the current position; any other origin counts as the end.
        os::SeekFrom from = origin == 0   ? os::SeekFrom::Start
                            : origin == 1 ? os::SeekFrom::Current
                                          : os::SeekFrom::End;
        int64_t position = os::SeekFile(m_handle, distance, from);
        if (position < 0)
            KqThrowSystemException("Unable to position file pointer of \"%s\" to byte %lld", false,
                                   kClass, m_name.c_str(), L(distance));
        return static_cast<nativeint>(position);
    });
}

void KqIOUnbuffered::Seek64Absolute(nativeint position)
{
    KqWithCallpath("Seek64Absolute()", kClass, [&] { SysFileSeek(position, 0); });
}

nativeint KqIOUnbuffered::Seek64FromCurrent(nativeint distance)
{
    return KqWithCallpath("Seek64FromCurrent()", kClass, [&] { return SysFileSeek(distance, 1); });
}

nativeint KqIOUnbuffered::Seek64FromEnd(nativeint distance)
{
    return KqWithCallpath("Seek64FromEnd()", kClass, [&] { return SysFileSeek(distance, 2); });
}

// Moving by zero bytes from the current position reports it without changing it.
nativeint KqIOUnbuffered::Tell64() { return SysFileSeek(0, 1); }

// Written bytes are not held back in this object, so there is nothing to pass on. It does not ask
// the system to force data to disk either.
void KqIOUnbuffered::Flush() {}

nativeint KqIOUnbuffered::GetFileSize64()
{
    // Cleared so that an error number left by an earlier call is not taken for the cause of a
    // failure here. A closed file is given EBADF without calling the system.
    errno = 0;
    int64_t size = m_handle == -1 ? (errno = EBADF, -1) : os::FileSize(m_handle);
    if (size < 0)
        KqThrowSystemException("Unable to get file size of file \"%s\" --", false,
                               "KqIOUnbufferedInterface", m_name.c_str());
    return static_cast<nativeint>(size);
}

bool KqIOUnbuffered::GetIsEOF()
{
    if (m_handle == -1)
        KqThrowException("Cannot check for EOF on unopened file.", kClass);
    // A seek may go beyond the end, so any position at or past the size counts as the end.
    return Tell64() >= GetFileSize64();
}

bool KqIOUnbuffered::GetIsOpen() { return m_handle != -1; }

int KqIOUnbuffered::GetOpenFlags() { return m_flags; }

const char *KqIOUnbuffered::GetFileName() { return m_name.c_str(); }

// The count is the number of bytes to cut from the end, not the new size, and 0 is special: it
// empties the file. With 100 bytes, a count of 30 leaves 70, while 100 and 0 both leave none.
void KqIOUnbuffered::Truncate64(nativeint count)
{
    KqWithCallpath("Truncate64()", kClass, [&] {
        if (count < 0)
            KqThrowException("Cannot truncate %lld bytes from file, %s.", kClass, L(count),
                             m_name.c_str());
        nativeint size = GetFileSize64();
        if (count > size)
            KqThrowException("Attempt to truncate %lld bytes from a file which is %lld bytes long",
                             kClass, L(count), L(size));
        if (!(m_flags & KQIO_WRITE))
            KqThrowException("Attempt to truncate file \"%s\" without write permission.", kClass,
                             m_name.c_str());
        if (!os::SetFileSize(m_handle, count == 0 ? 0 : size - count))
            KqThrowSystemException("Unable to change the size of file \"%s\" -- ", false, kClass,
                                   m_name.c_str());
        // The pointer ends up at the start whatever it was before, so a caller that goes on with
        // Read or Write must seek first.
        SysFileSeek(0, 0);
    });
}
