// The buffered file that the whole system reads and writes through. One
// buffer holds a window of the file: sequential reads and writes inside it
// are memory copies, and the bytes of a window changed by writes ("dirty")
// are written back when the position leaves it, on Flush and Close, and by
// the operations that need the file itself up to date. Positioned reads and
// writes go to the file for the parts of their range outside the window and
// to the buffer for the part inside it, and leave the position alone.
//
// A move out of the window reads nothing: the window starts empty at the new
// position and is filled by the first read. That first fill is small, and
// each fill that follows it in sequence is twice the one before, up to the
// buffer's size, so that a record read at a random place costs about one
// small system call while a long sequential pass still moves whole buffers.
// Only the changed range of a dirty window is written back.
#pragma once

#include <string>

#include "kq/core/KqGrowthNote.h"
#include "kq/core/KqIOInterfaceWithLocking.h"

class KqIO : public KqIOInterfaceWithLocking
{
public:
    // For a file whose bytes must not reach the disk before something else
    // does: told before this object writes bytes to the file (a refusal
    // there keeps them unwritten, as a refused write does), and after every
    // byte it was given is on disk.
    class WriteOrder
    {
    public:
        virtual ~WriteOrder() = default;
        virtual void BeforeWrite() = 0;
        virtual void AfterWriteBack() = 0;
    };

    static constexpr int32_t kDefaultBufferSize = 8000;
    static constexpr int32_t kMaximumBufferSize = 1024000;

    KqIO();
    KqIO(const char *name, int flags);
    KqIO(const KqIO &other);
    KqIO &operator=(const KqIO &) = delete;
    ~KqIO() override;

    uint32_t Read(void *buffer, uint32_t length, bool mustRead) override;
    void Write(const void *buffer, uint32_t length) override;
    KqIOInterface *Clone() override;
    KqIOInterface *Clone(const char *name, int flags) override;
    void Close() override;
    void Flush() override;
    const char *GetFileName() override;
    using KqIOInterface::GetFileName;
    // The size on disk: bytes of a dirty window past the end are not counted
    // until they are written back.
    nativeint GetFileSize64() override;
    using KqIOInterface::GetFileSize;
    bool GetIsEOF() override;
    bool GetIsOpen() override;
    int GetOpenFlags() override;
    void Open(const char *name, int flags) override;
    // Makes a new file named directory (the system's temporary directory
    // when none is given) + prefix + a unique part, opens it for reading and
    // writing and write locks it whole at once, so that no clean-up of
    // abandoned work files takes it while this object holds it: one that
    // took it before the lock is noticed, and another file is made. The
    // file is then this object's until it is closed (or removed first).
    void CreateHeld(const char *directory, const char *prefix);
    // Whether the file's name still leads to the file open here: another
    // process may have removed it, or put another file in its place.
    bool IsStillNamed();
    // A new handle, for reading, of the file open here, with a position of
    // its own at the file's start, for a library that reads through a
    // handle of its own and closes it; the file named when none can be made.
    int ReopenHandleForReading();
    // Closes a handle ReopenHandleForReading made that its taker never took.
    static void CloseReopenedHandle(int handle);
    // Whether another open of the file, in this process or another, has it
    // open for writing now: each such open holds a mark (a shared lock on
    // os::kWriterMarkByte) that goes when it closes or its process ends.
    // One look, no lock taken or waited for.
    bool IsWrittenElsewhere();
    // Locks the whole file, waiting for other processes; refused at once,
    // with the file named, when another open of it in this process holds a
    // lock in the way, which would be waited for without end.
    void LockUnlessHeldHere(int mode);
    // The same, but false, taking nothing, where it would be refused.
    bool LockIfNotHeldHere(int mode);
    uint32_t ReadFrom(nativeint offset, void *buffer, uint32_t length, bool mustRead) override;
    // Reads from the file itself, whatever the buffer holds: what another
    // process wrote since the buffer was filled. The bytes read; fewer at
    // the file's end.
    uint32_t ReadFromFile(nativeint offset, void *buffer, uint32_t length);
    void Seek64Absolute(nativeint position) override;
    nativeint Seek64FromCurrent(nativeint distance) override;
    nativeint Seek64FromEnd(nativeint distance) override;
    nativeint Tell64() override;
    void Truncate64(nativeint count) override;
    void WriteTo(nativeint offset, const void *buffer, uint32_t length) override;
    KqOSLock *CreateOSLock(int mode, nativeint offset, nativeint length) override;

    // Writes the buffered bytes and waits until the device holds them.
    void Sync();
    // Forgets the bytes written since the window was last written back and
    // reads the window again: after a write the device refused, what the
    // file holds and what this object shows are the same again.
    void DropChanges();
    // Sizes the buffer, kept between the default and the maximum size.
    void SetBufferSize(int32_t size);
    // For a file open for reading only and no larger than the limit: one
    // window as large as the file, read at once, so that every later read
    // is a memory copy. Writes that others make to the file later are not
    // seen. A larger file, or one open for writing, keeps its buffer.
    void HoldWholeFile(int32_t limit);
    int32_t GetBufferSize() const { return m_capacity; }
    // Whether a write of that many bytes at the position would only change
    // the buffer, writing nothing back to the file.
    bool WritesInBuffer(nativeint position, uint32_t length) const;
    // Sequential writes that fill the window write it back at the last
    // multiple of the unit in the file that it reaches (its end when it
    // reaches none): records of that length written one after another go
    // to the file whole.
    void SetWriteUnit(int32_t unit) { m_writeUnit = unit > 1 ? unit : 1; }
    // The order kept for this object's writes, none when null; a copy keeps
    // none.
    void SetWriteOrder(WriteOrder *order) { m_order = order; }
    // Has every write that makes the file longer, and that the system could
    // stop part way, noted on the file while it is under way (KqGrowthNote),
    // so that part of it left by a kill can be told from a file cut short
    // otherwise. A copy notes nothing.
    void SetGrowthNoted(bool noted) { m_growthNoted = noted; }
    // Whether a write that made the file longer, from at most `start` to
    // past `size` (the file's size now), was cut short by its writer's
    // death, where the system can stop a write (KqGrowthNote): the bytes
    // from `start` on are then what it left.
    bool GrowthCutShort(nativeint start, nativeint size);
    // What a write of this object's that the device refused part way left
    // at the file's end is cut off: its note goes.
    void ClearGrowthNote();
    // Removes the note a writer that died left, unless another open writes
    // the file now; one look when there is none.
    void RemoveAbandonedGrowthNote();

protected:
    // The unread bytes of the window, for a file open for reading.
    uint32_t PeekHeld(const char *&bytes) override;
    void SkipHeld(uint32_t count) override;

private:
    // Writes the changed bytes of the window back; the buffer stays dirty
    // when that fails.
    void WriteBack();
    // Writes back, then makes the window start at the offset and fills it
    // with up to the given count of the file's bytes.
    void LoadWindow(nativeint offset, int32_t count);
    // Writes back, then loads the window that follows the current one, with
    // at least the wanted count of bytes when the buffer holds them.
    void LoadNextWindow(uint32_t wanted);
    // Writes back, then leaves an empty window at the position; nothing is
    // read until a read needs it. A move starts the fills small again.
    void DropWindow(nativeint position, bool move);
    bool IsClean() const { return m_dirtyBegin >= m_dirtyEnd; }
    void MarkDirty(int32_t begin, int32_t end);
    bool InWindow(nativeint position) const;
    // Where sequential writes from the window's byte at write it back (the
    // write unit's last multiple in it past that byte, or its end).
    int32_t WriteEnd(int32_t at) const;
    // Moves the position, reloading the window when it leaves it.
    void MoveTo(nativeint position);
    void CopyFrom(const KqIO &other);
    // Takes the descriptor of a file just opened as this object's file.
    void Adopt(int descriptor, const char *name, int flags);
    // Writes the bytes at the offset straight to the file, the write noted
    // when it makes the file longer (SetGrowthNoted); as os::WriteAt.
    int64_t WriteToFile(const char *bytes, nativeint count, nativeint at);

    int m_handle = -1;
    int m_flags = 0;
    std::string m_name;
    char *m_buffer = nullptr;
    int32_t m_capacity = 0;
    nativeint m_windowOffset = 0; // file offset of the buffer's first byte
    int32_t m_position = 0;       // current position inside the buffer
    int32_t m_fill = 0;           // valid bytes at the start of the buffer
    int32_t m_nextFill = 0;       // the count of bytes the next fill asks for
    // The bytes of the buffer not yet written back: [begin, end), empty when
    // begin >= end.
    int32_t m_dirtyBegin = 0;
    int32_t m_dirtyEnd = 0;
    WriteOrder *m_order = nullptr;
    int32_t m_writeUnit = 1;
    bool m_growthNoted = false;
    KqGrowthNote m_growth;
};
