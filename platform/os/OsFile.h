// Files over POSIX descriptors: open, positioned and sequential transfers,
// size, truncation, and the operations on named files. Every function
// reports failure by its result and leaves errno set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace os {

struct OpenMode
{
    bool write = false;    // read-write; read-only otherwise
    bool create = false;   // a missing file is created (write only)
    bool truncate = false; // an existing file is emptied (write only)
    bool append = false;   // every write goes to the end (write only)
    bool fresh = false;    // with create: refused (EEXIST) when the file is there
};

// What went wrong with the last call, as the library tells its users.
enum class ErrorKind { Missing, TooManyOpenFiles, NoPermission, Other };

ErrorKind LastErrorKind();

// A descriptor, or -1. Created files are readable, and writable when opened
// for writing.
int OpenFile(const std::string &path, const OpenMode &mode);
bool CloseFile(int fd);

// Positioned transfers; they leave the descriptor's position alone. Reads
// return the count read (short only at the end of the file), writes the
// count written (short only when the device refuses more); -1 on failure.
int64_t ReadAt(int fd, void *buffer, size_t length, int64_t offset);
int64_t WriteAt(int fd, const void *buffer, size_t length, int64_t offset);

// Notes kept on an open file itself, beside its bytes (extended attributes
// of the user namespace): a few bytes under a name, which stay with the file
// when it is renamed and go with it. File systems that keep none fail the
// calls (errno ENOTSUP). The fault seam asks the setting and the removal of
// a note as kFaultNote.
bool SetFileNote(int fd, const std::string &name, const void *bytes, size_t length);
// The note's length, or -1 (errno ENODATA when the file holds none by that
// name).
int64_t GetFileNote(int fd, const std::string &name, void *buffer, size_t length);
bool RemoveFileNote(int fd, const std::string &name);

// Transfers at the descriptor's position, which they advance.
int64_t ReadFile(int fd, void *buffer, size_t length);
int64_t WriteFile(int fd, const void *buffer, size_t length);

enum class SeekFrom { Start, Current, End };

// The new position, or -1.
int64_t SeekFile(int fd, int64_t distance, SeekFrom from);
// The size in bytes, or -1.
int64_t FileSize(int fd);
bool SetFileSize(int fd, int64_t size);
// The size no file this process writes may grow past (the system stops a
// write there), or -1 when there is none.
int64_t FileSizeLimit();
// Grows the file to offset + length with its disk blocks allocated, so that
// a full disk shows here rather than when a mapped page is first written.
bool ReserveFileSpace(int fd, int64_t offset, int64_t length);
bool SyncFile(int fd);

bool PathExists(const std::string &path);
// The size from the directory entry, or -1.
int64_t PathFileSize(const std::string &path);
// The last modification time in nanoseconds since the epoch, -1 when the
// path does not exist.
int64_t PathModificationTime(const std::string &path);
bool RemoveFile(const std::string &path);
// Sets the file's modification time to now.
bool TouchFile(const std::string &path);
// Replaces an existing target; fails across file systems.
bool RenameFile(const std::string &newPath, const std::string &oldPath);
// Renames only where no file has the new name: false with errno EEXIST
// when one has, the file keeping its old name. Counted as a rename by the
// fault seam.
bool RenameToNewName(const std::string &newPath, const std::string &oldPath);
// Gives an existing file a second name (a hard link) that must not exist
// yet. Counted as a rename by the fault seam. File systems without links
// answer false with errno EPERM, ENOTSUP or the like.
bool LinkFile(const std::string &newPath, const std::string &existingPath);
// What tells one state of a file from another: which file the name leads
// to, its size and its last modification. A file saved by writing beside it
// and renaming is another file; the zero stamp stands for no file.
struct FileStamp
{
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t modified = -1;
    bool operator==(const FileStamp &) const = default;
};
FileStamp PathStamp(const std::string &path);
// The stamp of the file an open handle leads to, whatever name it has now.
FileStamp HandleStamp(int fd);
// A new handle, for reading, of the file an open handle leads to, whatever
// name it has now, with a position of its own at the file's start: for a
// library that reads a file through a handle of its own and closes it
// (zlib). -1, with errno set, when none can be made.
int ReopenHandleForReading(int fd);
// What tells one state of a folder's names from another: a name made,
// removed or renamed in it moves its modification and change times. The
// zero stamp stands for no folder.
struct FolderStamp
{
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t modified = -1;
    int64_t changed = -1;
    bool operator==(const FolderStamp &) const = default;
};
FolderStamp PathFolderStamp(const std::string &folder);
// Whether a change made now could leave the folder's times as the stamp
// has them: a file system's clock ticks coarsely, by whole seconds on some,
// and a stamp that recent may be given again to the next change.
bool FolderStampMayRecur(const FolderStamp &stamp);
// True when both names lead to one file (same device and inode).
bool SameFile(const std::string &a, const std::string &b);

} // namespace os
