/*
 * Wraps POSIX file calls so that callers get a plain result and find the reason for a failure in
 * errno. Reads and writes go through Repeat, which joins short transfers into one. Writes, syncs,
 * renames, links, removals, note changes and SetFileSize first ask FaultNow; on a yes they report
 * failure without making the system call, leaving errno as the hook set it.
 */
#include "platform/os/OsFile.h"

#include "platform/os/OsFault.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

namespace os {

// Sorts the current errno into the few kinds callers tell apart. It has to be asked straight after
// the failed call, before another call overwrites errno.
ErrorKind LastErrorKind()
{
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
        return ErrorKind::Missing;
    case EMFILE:
    case ENFILE:
        return ErrorKind::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
        return ErrorKind::NoPermission;
    default:
        return ErrorKind::Other;
    }
}

int OpenFile(const std::string &path, const OpenMode &mode)
{
    int flags = O_CLOEXEC;
    // These bits count only when the open creates a file, and the process's umask narrows them
    // further.
    mode_t permission = S_IRUSR | S_IRGRP | S_IROTH;
    // Without write, the create, truncate, append and fresh settings are ignored. Fresh also needs
    // create, as O_EXCL is added only beside O_CREAT.
    if (mode.write) {
        flags |= O_RDWR;
        if (mode.create)
            flags |= O_CREAT;
        if (mode.create && mode.fresh)
            flags |= O_EXCL;
        if (mode.truncate)
            flags |= O_TRUNC;
        if (mode.append)
            flags |= O_APPEND;
        permission |= S_IWUSR | S_IWGRP | S_IWOTH;
    } else {
        flags |= O_RDONLY;
    }
    int fd;
    do
        fd = ::open(path.c_str(), flags, permission);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Not repeated on EINTR, unlike the open: Linux has already released the descriptor by then, and a
// second close could hit one that another thread has just been given.
bool CloseFile(int fd) { return ::close(fd) == 0; }

namespace {

// Repeats a transfer until length bytes have moved, the file ends (a
// transfer of 0) or it fails. transfer(done) moves bytes from position done
// on and answers like read/write. A failure after some bytes moved answers
// those bytes when partialOnFailure is set, so that a writer learns how far
// it got; otherwise it answers -1 with errno kept.
template <class Transfer> int64_t Repeat(size_t length, bool partialOnFailure, Transfer transfer)
{
    size_t done = 0;
    // For a length of 10, transfers of 4 and 6 answer 10. If the second one fails instead, a
    // writer gets 4 and a reader gets -1. An interrupted call is tried again from the same
    // position, with done unchanged.
    while (done < length) {
        ssize_t n = transfer(done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return partialOnFailure && done > 0 ? static_cast<int64_t>(done) : -1;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

off_t At(int64_t offset, size_t done)
{
    return static_cast<off_t>(offset + static_cast<int64_t>(done));
}

} // namespace

int64_t ReadAt(int fd, void *buffer, size_t length, int64_t offset)
{
    char *at = static_cast<char *>(buffer);
    return Repeat(length, false, [&](size_t done) {
        return ::pread(fd, at + done, length - done, At(offset, done));
    });
}

int64_t WriteAt(int fd, const void *buffer, size_t length, int64_t offset)
{
    // A write of no bytes never asks the hook, so it does not disturb a count of faults; Repeat
    // then answers 0 without a system call.
    if (length > 0 && FaultNow(kFaultWrite))
        return -1;
    const char *at = static_cast<const char *>(buffer);
    return Repeat(length, true, [&](size_t done) {
        return ::pwrite(fd, at + done, length - done, At(offset, done));
    });
}

int64_t FileSizeLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    return static_cast<int64_t>(limit.rlim_cur);
}

bool SetFileNote(int fd, const std::string &name, const void *bytes, size_t length)
{
    if (FaultNow(kFaultNote))
        return false;
    return ::fsetxattr(fd, name.c_str(), bytes, length, 0) == 0;
}

// A length of 0 asks only for the note's size. A buffer too small for the note fails with ERANGE
// rather than being filled in part.
int64_t GetFileNote(int fd, const std::string &name, void *buffer, size_t length)
{
    return ::fgetxattr(fd, name.c_str(), buffer, length);
}

bool RemoveFileNote(int fd, const std::string &name)
{
    if (FaultNow(kFaultNote))
        return false;
    return ::fremovexattr(fd, name.c_str()) == 0;
}

int64_t ReadFile(int fd, void *buffer, size_t length)
{
    char *at = static_cast<char *>(buffer);
    return Repeat(length, false, [&](size_t done) { return ::read(fd, at + done, length - done); });
}

int64_t WriteFile(int fd, const void *buffer, size_t length)
{
    if (length > 0 && FaultNow(kFaultWrite))
        return -1;
    const char *at = static_cast<const char *>(buffer);
    return Repeat(length, true, [&](size_t done) { return ::write(fd, at + done, length - done); });
}

int64_t SeekFile(int fd, int64_t distance, SeekFrom from)
{
    int whence = from == SeekFrom::Start     ? SEEK_SET
                 : from == SeekFrom::Current ? SEEK_CUR
                                             : SEEK_END;
    return ::lseek(fd, static_cast<off_t>(distance), whence);
}

int64_t FileSize(int fd)
{
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return -1;
    return status.st_size;
}

bool SetFileSize(int fd, int64_t size)
{
    if (FaultNow(kFaultResize))
        return false;
    int result;
    do
        result = ::ftruncate(fd, static_cast<off_t>(size));
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool ReserveFileSpace(int fd, int64_t offset, int64_t length)
{
    int result;
    // posix_fallocate returns its error number instead of setting errno, so the loop tests the
    // result itself, and a failure is copied into errno for the caller.
    do
        result = ::posix_fallocate(fd, static_cast<off_t>(offset), static_cast<off_t>(length));
    while (result == EINTR);
    if (result != 0)
        errno = result;
    return result == 0;
}

bool SyncFile(int fd) { return !FaultNow(kFaultSync) && ::fsync(fd) == 0; }

bool PathExists(const std::string &path) { return ::access(path.c_str(), F_OK) == 0; }

int64_t PathFileSize(const std::string &path)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return -1;
    return status.st_size;
}

int64_t PathModificationTime(const std::string &path)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return -1;
    return static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

bool RemoveFile(const std::string &path)
{
    if (FaultNow(kFaultRemove))
        return false;
    return ::unlink(path.c_str()) == 0;
}

bool TouchFile(const std::string &path)
{
    // A null times argument sets both the access and the modification time to the present.
    return ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0) == 0;
}

// The new name comes first here, the reverse of rename's own order; swapped arguments would still
// compile.
bool RenameFile(const std::string &newPath, const std::string &oldPath)
{
    if (FaultNow(kFaultRename))
        return false;
    return ::rename(oldPath.c_str(), newPath.c_str()) == 0;
}

bool RenameToNewName(const std::string &newPath, const std::string &oldPath)
{
    if (FaultNow(kFaultRename))
        return false;
    // The kernel checks the new name and renames in one step. Only errors that mean the flag is
    // not supported go on to the fallback; EEXIST, for one, is returned as it is.
    if (::renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // File systems that cannot refuse the name in the rename itself are
    // asked first.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    struct stat status;
    // lstat does not follow links, so a symbolic link that leads nowhere still counts as a name in
    // use.
    if (::lstat(newPath.c_str(), &status) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(oldPath.c_str(), newPath.c_str()) == 0;
}

bool LinkFile(const std::string &newPath, const std::string &existingPath)
{
    // The hook receives both bits in one value, 4 | 16 = 20, so it has to test bits rather than
    // compare for equality.
    if (FaultNow(static_cast<FaultOn>(kFaultRename | kFaultLink)))
        return false;
    return ::link(existingPath.c_str(), newPath.c_str()) == 0;
}

namespace {

// Joins seconds and nanoseconds into one number, so that stamps compare exactly: 2 s and 5 ns
// become 2000000005.
FileStamp StampOf(const struct stat &status)
{
    FileStamp stamp;
    stamp.device = static_cast<uint64_t>(status.st_dev);
    stamp.inode = static_cast<uint64_t>(status.st_ino);
    stamp.size = status.st_size;
    stamp.modified =
        static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return stamp;
}

} // namespace

FileStamp PathStamp(const std::string &path)
{
    struct stat status;
    // A failed stat gives the default stamp, whose size of -1 no existing file has.
    return ::stat(path.c_str(), &status) == 0 ? StampOf(status) : FileStamp();
}

FileStamp HandleStamp(int fd)
{
    struct stat status;
    return ::fstat(fd, &status) == 0 ? StampOf(status) : FileStamp();
}

int ReopenHandleForReading(int fd)
{
    // A duplicate would share the position of the handle it copies, which
    // its owner moves; the process's own link to the open file gives an
    // open of its own, even once the file's name is gone.
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const int copy = ::open(link.c_str(), O_RDONLY | O_CLOEXEC);
    if (copy == -1)
        return -1;
    const FileStamp held = HandleStamp(fd);
    const FileStamp opened = HandleStamp(copy);
    // If neither handle can be examined, both stamps are the zero stamp and would match; the size
    // test catches that case.
    if (held.inode != opened.inode || held.device != opened.device || held.size < 0) {
        ::close(copy);
        // Set after the close, which could itself change errno.
        errno = ESTALE;
        return -1;
    }
    return copy;
}

FolderStamp PathFolderStamp(const std::string &folder)
{
    struct stat status;
    if (::stat(folder.c_str(), &status) != 0)
        return FolderStamp();
    FolderStamp stamp;
    stamp.device = static_cast<uint64_t>(status.st_dev);
    stamp.inode = static_cast<uint64_t>(status.st_ino);
    stamp.modified =
        static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    stamp.changed =
        static_cast<int64_t>(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
    return stamp;
}

bool FolderStampMayRecur(const FolderStamp &stamp)
{
    constexpr int64_t kSecond = 1000000000;
    const int64_t latest = std::max(stamp.modified, stamp.changed);
    // Times of whole seconds come from a file system that keeps no finer
    // ones; a finer clock still ticks by a few milliseconds.
    const bool coarse = stamp.modified % kSecond == 0 && stamp.changed % kSecond == 0;
    // With whole-second times, a stamp 1.5 s old may still recur, the window being 2 s. With finer
    // times the window is 50 ms, so a stamp 200 ms old may not.
    const int64_t window = coarse ? 2 * kSecond : 50000000;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The zero stamp always answers true. So does a time ahead of the clock, because the
    // difference is then negative.
    return stamp.device == 0 ||
           static_cast<int64_t>(now.tv_sec) * kSecond + now.tv_nsec - latest < window;
}

bool SameFile(const std::string &a, const std::string &b)
{
    struct stat first, second;
    // stat follows symbolic links, so a link and its target are the same file. If either name
    // cannot be examined the answer is false, even for two equal names.
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace os
