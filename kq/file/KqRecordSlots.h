// What the files that keep their records in numbered slots of one data file
// (a compressed binary file, a fixed-column text file) do alike in their
// steps on records. What differs stays with each format: how a slot is laid
// out and found, blobs, the journal of moved lines, and flushing before a
// lock is released.
#pragma once

#include <cstdint>
#include <functional>

class KqFile;
class KqIO;

// Refuses a record position outside 1 .. last.
void KqCheckRecordSlot(int32_t position, int32_t last, const char *className);

// Leaves the file object as one without records, once its data file was
// cut to nothing: no index entries or record sets, the counts that
// resetCounts zeroes, and empty (not missing) indexes.
void KqForgetAllRecords(KqFile &file, const std::function<void()> &resetCounts);

// Before the last write level of a lock goes, writes every byte the data
// file's window holds, so that the next holder reads them and a write error
// is reported to this caller; the lock goes when that fails, and the error
// follows. True when the bytes were written.
bool KqWriteBeforeLastWriteUnlock(KqIO &io, KqFile &file, int mode);

// Releases one lock of the mode on the data file and in the file object;
// true when the last lock of the mode went. The two keep count apart, so a
// difference between them is an error.
bool KqReleaseSlotFileLock(KqIO &io, KqFile &file, int mode, const char *className);

// A slot file is opened by name, never streamed whole: Read() and Write()
// (method) refuse with this.
void KqRefuseStreaming(const char *method, const char *className);

// Once a write lock on the data file is taken: refuses the change, the lock
// let go, when the file's name no longer names the file held open (another
// process renamed, deleted or replaced the family since the open), for
// what was written to it would be lost with the unnamed file.
void KqRefuseWritesToUnnamedFile(KqIO &io, int mode, const char *className);
// The same, for a caller that has just looked whether the name still leads
// to the file held.
void KqRefuseWritesToUnnamedFile(KqIO &io, int mode, const char *className, bool named);

// The size and modification time a data file had when its object last
// wrote it under its lock or looked at it: a change another process made
// since moves one of them (a sort or a change in place keeps the size, not
// the time), and the object's record count, record sets and loaded indexes
// no longer describe the file.
class KqSeenFileState
{
public:
    // Notes the file as it is now.
    void Note(KqIO &io, const char *path);
    // Whether the file moved since it was noted; notes it as it is now.
    bool Moved(KqIO &io, const char *path);
    // The next look counts as a move: another file took the name.
    void Forget() { m_size = -1; }
    int64_t GetSize() const { return m_size; }

private:
    int64_t m_size = -1;
    int64_t m_time = -1;
};
