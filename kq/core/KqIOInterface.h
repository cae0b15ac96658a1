// The random-access byte stream under every file and memory stream of the
// data library: a current position, 64-bit positions and sizes, positioned
// reads and writes that leave the position alone, and region locks. Also the
// open flags shared by all file code and the operations on named files.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "kq/core/KqStreamInterface.h"

class KqProgressInterface;

// File positions, offsets, lengths and sizes. Single reads and writes count
// their bytes in 32 bits.
using nativeint = int64_t;

// Open flags, combined in one int.
constexpr int KQIO_READ = 0x01;         // Read is allowed
constexpr int KQIO_WRITE = 0x02;        // Write and Truncate64 are allowed; opened read-write
constexpr int KQIO_TEXT = 0x04;         // text mode (no translation on this platform)
constexpr int KQIO_CREATE = 0x08;       // a missing file is created (with KQIO_WRITE)
constexpr int KQIO_TRUNCATE = 0x10;     // an existing file is emptied (with KQIO_WRITE)
constexpr int KQIO_APPEND = 0x20;       // opened at the end, writes go to the end (with KQIO_WRITE)
constexpr int KQIO_SHARE_READ = 0x100;  // others may read (memory-mapped files only)
constexpr int KQIO_SHARE_WRITE = 0x200; // others may write (memory-mapped files only)
// Ini and structure files are read with others free to read and write them.
constexpr int KQIO_READ_SHARED = KQIO_READ | KQIO_SHARE_READ | KQIO_SHARE_WRITE;

// Region lock modes. A lock length of 0 reaches from the offset to the end
// of the addressable range, so (0, 0) is the whole file.
constexpr int KQLOCK_READ = 256;  // shared
constexpr int KQLOCK_WRITE = 512; // exclusive

class KqIOInterface : public KqStreamInterface
{
public:
    ~KqIOInterface() override = default;

    // Assigns GetFileName() to the string and returns it.
    KqString &GetFileName(KqString &name) override;

    uint32_t Read(void *buffer, uint32_t length, bool mustRead) override = 0;
    void Write(const void *buffer, uint32_t length) override = 0;

    // A new stream of the same class on the same file at the same position;
    // the caller owns it.
    virtual KqIOInterface *Clone() = 0;
    // A new stream of the same class opened on another file; the caller owns it.
    virtual KqIOInterface *Clone(const char *name, int flags) = 0;
    virtual void Close() = 0;
    // Makes written bytes reach the file.
    virtual void Flush() = 0;
    virtual const char *GetFileName() = 0;
    virtual nativeint GetFileSize64() = 0;
    // True when the current position is at or past the size.
    virtual bool GetIsEOF() = 0;
    virtual bool GetIsOpen() = 0;
    virtual int GetOpenFlags() = 0;
    // Takes one level of a region lock, waiting until it is granted.
    virtual void Lock(int mode, nativeint offset, nativeint length) = 0;
    virtual void Open(const char *name, int flags) = 0;
    // Positioned read; the current position is unchanged.
    virtual uint32_t ReadFrom(nativeint offset, void *buffer, uint32_t length, bool mustRead) = 0;
    virtual void Seek64Absolute(nativeint position) = 0;
    virtual nativeint Seek64FromCurrent(nativeint distance) = 0;
    virtual nativeint Seek64FromEnd(nativeint distance) = 0;
    virtual nativeint Tell64() = 0;
    // Removes count bytes from the end; 0 empties the file. The position
    // goes to 0.
    virtual void Truncate64(nativeint count) = 0;
    // As Lock, but false instead of waiting when another holder has the region.
    virtual bool TryLock(int mode, nativeint offset, nativeint length) = 0;
    // Releases one level; true when the region is no longer held.
    virtual bool UnLock(int mode, nativeint offset, nativeint length) = 0;
    // Positioned write; the current position is unchanged.
    virtual void WriteTo(nativeint offset, const void *buffer, uint32_t length) = 0;

    // The 32-bit forms, for callers that keep positions in 32 bits. Each
    // raises when its value does not fit.
    virtual int32_t GetFileSize();
    // whence: 0 from the start, 1 from the current position, 2 from the end.
    virtual int32_t Seek(int32_t distance, int whence);
    virtual int32_t Tell();
    virtual void Truncate(int32_t count);

    // Operations on named files. Where two names are taken, the destination
    // comes first.

    // Opens the file as Open would with the flags and closes it again.
    static bool CanOpen(const char *name, int flags);
    static bool Exists(const char *name);
    // The size from the directory entry; 0 when it cannot be read.
    static uint32_t GetFileSize(const char *name);
    // Leaves an empty file of that name.
    static void Create(const char *name);
    // Removes the file; a file that does not exist is no error.
    static void Delete(const char *name);
    // Replaces an existing target; across file systems copies and deletes.
    static void Rename(const char *newName, const char *oldName);
    // Puts a file written beside target in its place: it takes the
    // permissions of the file it replaces, or those of any new file, and is
    // renamed over target. When the rename fails, target is left as it was,
    // the written file is removed, and the error names target.
    static void PutInPlace(const char *target, const char *written);
    // Removes the files of a directory (the system's temporary directory
    // when none is given) whose names begin with the prefix and that no
    // living process uses: the maker of such a file keeps a write lock on
    // it for as long as it works with it. A file goes only while its name
    // still leads to the one whose lock was had: a maker may reuse a name
    // (a journal's) the moment it has put its last file of that name in
    // place. Errors are ignored.
    static void RemoveAbandonedFiles(const char *directory, const char *prefix);
    // The same for several prefixes, in one reading of the directory.
    static void RemoveAbandonedFiles(const char *directory,
                                     std::initializer_list<const char *> prefixes);
    // Replaces the destination by a copy of the source, whole: the copy is
    // written beside it and takes its name once complete.
    static void Copy(const char *destination, const char *source, KqProgressInterface &progress);
    // Moves count bytes inside one stream; the ranges may overlap.
    static void CopyBlock(KqIOInterface &stream, nativeint destinationOffset,
                          nativeint sourceOffset, nativeint count);
    static void CopyBlockToFile(KqIOInterface &source, KqIOInterface &destination,
                                nativeint destinationOffset, nativeint sourceOffset,
                                nativeint count, KqProgressInterface &progress);
    // Creates a uniquely named empty file in the directory (the system's
    // temporary directory when none is given) and returns its name.
    static const char *GetTempFileName(KqString &result, const char *directory, const char *prefix);
    static int32_t GetLongRepresentationOfNativeint(nativeint value);

protected:
    // Opens a descriptor as the open flags ask, or -1 with the system's
    // error set. Flags with neither read nor write raise "Invalid file flags".
    static int OpenDescriptor(const char *name, int flags);

private:
    // Reads count bytes of the source from the offset on, a block at a time,
    // and gives each block to `put`, telling the progress object.
    static void CopyBlocks(KqIOInterface &source, nativeint sourceOffset, nativeint count,
                           const char *destinationName, KqProgressInterface &progress,
                           const std::function<void(const void *, uint32_t)> &put);
};

// Raises a KqFileOpenFailedException for a file that could not be opened or
// deleted; the reason is chosen by what went wrong.
[[noreturn]] void KqThrowFileOpenFailed(const char *name, const char *operation);
