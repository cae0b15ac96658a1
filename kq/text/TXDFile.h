// The fixed-column text data file (".txd"): lines of one fixed length L, one
// record per line, no header and no trailer. Record n (1-based) begins at
// byte (n - 1) * L; its fields stand at fixed columns (TXDRec). The end of
// line, the same in every line, is CR, LF or CR LF; L and the end of line
// are found in the first line of the data when the file is opened. The
// bytes before the end of line are the structure file's RecordLength: a
// plain file whose first line, second line or any line read differs is
// refused, naming both files and both lengths, as every field after the
// place where they differ would be read from the wrong columns; so is a
// CR LF file with a line ending in LF alone. After the last whole line a
// plain file may hold a rest that holds no data, ignored: blanks, NUL
// bytes, ^Z and line ends, in any mix. The last line may end in a ^Z in
// place of its end of line, and is read with its end of line. Anything
// else there (a last line cut short, one without its end, text after
// empty lines) is refused at the open, naming that line: the open reads
// the file's tail for it, from the last line that holds data. A read that
// finds a line out of place, or past the end of a file that shrank beneath
// its count, names the line and the record length, whichever call reads.
//
// Part of a line at the end that a writer of this library left when it
// was killed in the middle of a write is no line cut short: the note of
// the write on the file names it (KqGrowthNote), and it ends at a page end,
// where the system can stop a write. Every open reads the lines before it,
// and the next open for writing cuts it, under its write lock. A part that
// ends anywhere else is refused as a line cut short, note or not.
// A copy of the family (KqFile::Copy, CopyFamily, a rename) holds the lines
// an open of the source reads, without the part it leaves out.
//
// A count made again under a lock, or by Refresh, never refuses: a line
// that differs is counted, and its read names it. The data's last line
// without its end, where no open is writing it and no note names it (a
// writer killed where notes cannot be kept), is counted as the open would
// leave it: part of a record is not counted, and the next line written
// after the lines covers it; a record's whole text (a CR LF's CR at most)
// is, for a writer, a record whose end goes in place before its next
// write, as a ^Z's does. No line is written after a line without its end.
//
// The structure file (".kqs") adds to [FileInfo]:
//   NumberOfFields  the field count
//   RecordLength    bytes of field text per line, 1..32767
//   StartingCol     written 0; when read not 0, taken from every byte offset
//   Use CR, Use LF  "Y" or "N": the end of line
//
// A file with a password holds every line scrambled, end of line included;
// its layout comes from RecordLength and the end of line of its structure
// file, since the scrambled bytes show neither.
//
// A file with memo fields has one writer at a time, in all processes and
// objects together: a second open for writing is refused at once (the memo
// store's lock, KqBlobFile). Readers take the writer's changes at their
// first lock, the memo store's table only when its file changed (a new
// reader's first lock reads it). The writer writes the table under its
// write lock when it changes under it, and its close writes the last lines
// and table under that lock too. No lock is waited for that another object
// of this process holds: it is refused with the file named (a close then
// writes without it).
#pragma once

#include "kq/core/KqIO.h"
#include "kq/core/KqVector.h"
#include "kq/file/KqBlobFieldMap.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqFileType.h"
#include "kq/file/KqRecordSlots.h"
#include "kq/text/TextLineLayout.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TXDRec;

class TXDFile : public KqFile
{
public:
    static constexpr int32_t kBufferSize = 131072;
    static constexpr int32_t kMaxRecordLength = 32767;
    static constexpr int16_t kTypeNumber = 30;
    static constexpr const char *kExtension = ".txd";
    static constexpr const char *kStructureExtension = ".kqs";

    // Opens the named file when a name is given; without one the object
    // stays closed.
    TXDFile(const char *name = nullptr, int openFlags = KQIO_READ, const char *password = nullptr,
            const char *alternateStructure = nullptr);
    ~TXDFile() override;

    int32_t DataAppend(KqFileRecord &record) override;
    void DataDelete(int32_t position, KqFileRecord *oldImage) override;
    int32_t DataInsert(int32_t position, KqFileRecord &record) override;
    int32_t DataModify(int32_t position, KqFileRecord &record, KqFileRecord *oldImage) override;
    void Close() override;
    void Create(const char *name, KqPointerVector<KqField> &fields, uint16_t primaryKeyFields,
                bool buildIndexes) override;
    void KqDecrypt(const char *password) override;
    void Empty() override;
    void KqEncrypt(const char *password) override;
    void Lock(int mode) override;
    // The lines an open of the source reads: without part of a line at its
    // end being written, or one a killed writer left.
    int64_t CopiedDataSize(KqIO &in) override;
    // Keeps the whole data file in memory while it is open for reading
    // only and no larger than the limit: for a file read many times over.
    void HoldWholeFile(int32_t limit);
    // For a file open for reading only whose lines are read in runs at a
    // few places at once, each place moving forward (a file's cohorts taken
    // in another order than its lines'): up to `windows` windows of the
    // file's bytes, each reloaded from where a run carries on past it, twice
    // as large each time up to `most` bytes, so that such runs cost a read a
    // window, not a read each. Writes that others make to the file later are
    // not seen, as with a file held whole.
    void ReadAhead(int32_t windows, int32_t most);
    // Reads lines from the caller's copy of the file's first bytes instead
    // of the file: for a caller that has read the file whole, holds it
    // locked and searches it, so that the search reads nothing again. The
    // bytes must stay as the file holds them until the next call (null
    // ends it) or Close. Lines past them are read from the file.
    void ReadLinesFrom(const char *bytes, size_t size);
    // Reads the lines of count records, in the order given, one after the
    // other into lines (count times L bytes), unscrambled: a run of
    // consecutive records is one read. The current record stays as it was.
    void ReadLines(const int32_t *records, size_t count, char *lines);
    // Copies count whole lines, from the line of record first on, into lines
    // (count times the line length), plain, in one read; the current record
    // stays as it was. False, reading nothing, for a file of a type built on
    // this one: such a file finds its records its own way (GotoRecord).
    bool ReadLines(int32_t first, int32_t count, char *lines);
    void Read(KqInputStreamInterface &stream) override;
    void ReadStructure(KqIniFile *ini) override;
    void Refresh() override;
    void Rename(const char *newName, const char *oldName, const char *password) override;
    bool Unlock(int mode) override;
    void Write(KqOutputStreamInterface &stream) override;
    void WriteStructure(KqIniFile *ini, KqPointerVector<KqField> *fields) override;
    void Flush() override;
    void AfterChangesUndone() override;
    int32_t GetCurrentRecordNumber() override { return m_currentRecordNumber; }
    KqFileRecord *GetNewRecord() override;
    int32_t GetNumRecords() override { return m_numRecords; }
    void GotoRecord(int32_t recordNumber, KqFileRecord *target) override;
    // Reads the lines a buffer at a time.
    void VisitRecords(int32_t first, int32_t last, KqFileRecord &record,
                      const std::function<void(int32_t)> &visit) override;
    void Open(const char *name, int openFlags, const char *password, const char *alternateStructure,
              KqIniFile *ini) override;
    void PackFields(KqPointerVector<KqField> &fields) override;
    bool TryLock(int mode) override;
    bool ReadsTheNamedDataFile() override { return !m_io.GetIsOpen() || m_io.IsStillNamed(); }
    KqFileType &GetFileType() override;
    // Writes the sorted lines to a new file beside the data file and puts
    // it in the data file's place once every line is there.
    void Sort(KqVector<uint16_t> &keyFields, KqProgressInterface &progress,
              const char *temporaryDirectory, uint32_t recordsInMemory, uint32_t cacheBytes,
              bool rebuildIndexes) override;
    // The beginning of the names of the files a sort of this file writes
    // beside it.
    KqString SortFilePrefix() const;

    // NumberOfFields as the structure file gave it.
    int16_t GetStructureFieldCount() const { return m_structureFieldCount; }
    int16_t GetTypeNumber() const { return kTypeNumber; }
    int16_t GetEOLKind() const { return m_eolKind; }
    int16_t GetRecordLength() const { return m_recordLength; }
    // L, end of line included.
    int32_t GetLineLength() const { return m_lineLength; }

    // The end of the field that ends last, 0 for none.
    static uint16_t CalculateRecordLength(KqPointerVector<KqField> &fields);

    // Steps of Open and Decrypt.
    void CalculateEOLAndLineLengthFromData();
    void SetRecordLengthToOriginal();

protected:
    // Reads every line, a block at a time with positioned reads.
    bool RecordsNameMemos() override;
    // The blob numbers of the BLOB fields of the record last loaded, whose
    // references the file keeps in step with its lines.
    void LoadBlobMap(KqFileRecord &record);
    // The record count as the file on disk now holds it.
    virtual int32_t RecountRecords();

    // The open data file, the record counts and the line layout; the
    // variable-line file reads the same file differently.
    KqIO m_io;
    int32_t m_currentRecordNumber = 0;
    int32_t m_numRecords = 0;
    int16_t m_eolKind = 3;
    int16_t m_structureFieldCount = 0;
    int16_t m_recordLength = 0;
    // The structure file the layout was read from, for the messages that
    // tell the data file does not match it.
    KqString m_structureName;
    // Wider than the record length: 32767 bytes and two of end of line.
    int32_t m_lineLength = 0;
    // The last line ends in a ^Z in place of its end of line, or (counted
    // so by a writer) without it: its record's bytes are read, the end of
    // line put back, and written in place before the next write.
    bool m_lastEndsInEof = false;
    // What stands where the last line's end of line goes meanwhile: the ^Z,
    // a CR LF's CR alone, or nothing ('\0').
    char m_lastEndStandIn = 0;
    // The file's size when this object last wrote the end of line in place
    // of what stood there (m_lastEndStandIn); -1 when it has not since it
    // opened.
    nativeint m_eofEndedSize = -1;
    // Whether a write has looked at the bytes after the lines counted last,
    // and cut a rest that holds no data among them (CutRestAfterLines).
    bool m_restLooked = false;
    // Where the part of a line a killed writer left begins, as the last
    // count found it; -1 for none.
    nativeint m_deadWritersPart = -1;
    // Where the part of a line that the last count left out (being written,
    // or a killed writer's) begins; -1 for none.
    nativeint m_partLineAt = -1;
    KqBlobFieldMap m_blobMap;

private:
    // The blob store's table reaches the disk before any line that names a
    // blob it counts, whichever way the lines go (a flush, a move of the
    // buffer's window, a close); once the lines are written the store may
    // let go of the blobs they dropped.
    class BlobTableFirst final : public KqIO::WriteOrder
    {
    public:
        explicit BlobTableFirst(KqFile &file) : m_file(file) {}
        void BeforeWrite() override;
        void AfterWriteBack() override;

    private:
        KqFile &m_file;
    };
    BlobTableFirst m_blobTableFirst{*this};

    // The caller's copy of the file's first bytes (ReadLinesFrom).
    const char *m_lentBytes = nullptr;
    size_t m_lentSize = 0;

    // The windows of ReadAhead: where each begins, the bytes it holds and
    // when it was last used, most bytes each.
    struct AheadWindow
    {
        nativeint begin = 0;
        int32_t size = 0;
        uint64_t used = 0;
        std::unique_ptr<char[]> bytes;
    };
    std::vector<AheadWindow> m_ahead;
    int32_t m_aheadMost = 0;
    uint64_t m_aheadTurn = 0;
    // Copies size bytes at the offset from a window, loading one as
    // ReadAhead says; false, having copied nothing, without windows, for a
    // run larger than a window, or past the end of what the file holds.
    bool ReadFromWindows(nativeint at, char *into, nativeint size);

    void Init();
    // The record as a record of this file's layout, refused otherwise.
    TXDRec &LineOf(KqFileRecord &record);
    // Tests the first line's bytes, its length against the structure
    // file's record length and the second line's end, of a plain file.
    void CheckLayout(nativeint size);
    // Whether a plain line read at its record's place ends where the layout
    // says: a line of another length before it moves every line after.
    bool EndsInPlace(const char *line) const;
    // The first line of the file that is not the record length long
    // (::FindMisfitLine).
    bool FindMisfitLine(int32_t &number, int32_t &length);
    // Refuses the file at the first line whose length is not the record
    // length; names the record read out of place when the walk finds none.
    [[noreturn]] void RefuseMisfitLines(int32_t recordRead);
    // The record count a file of that size holds, noting whether its last
    // line ends in a ^Z in place of its end of line. With refuse, at the
    // open, a plain file whose rest after the last whole line holds data
    // is refused, naming the line that differs: it would be read without
    // it, or with its fields from the wrong columns. A file another process
    // shortened since its size was taken is counted as far as it reaches.
    int32_t CountRecords(nativeint size, bool refuse);
    // Whether the fault the walk over the last lines found is part of a
    // line at the file's end that another open is writing now, or that a
    // write of a writer killed part way left (noting where it begins).
    bool PartLineBeingWritten(const TextLinesTail &tail, nativeint size);
    // For a count made again (CountRecords without refuse): when the data
    // ends in a line without its end that no open is writing, the lines
    // before it, and for a writer the line itself when it holds its
    // record's whole text, its end to be put in place before the next
    // write; -1 when the data does not end so.
    int32_t CountBeforeLineWithoutEnd(const TextLinesTail &tail, nativeint size);
    // An open for writing cuts the part of a line a killed writer left, so
    // that it leaves only whole lines; only under the write lock, and only
    // while no other open writes the file. The note of the write goes then,
    // or when the writer that left it left no part line.
    void CutDeadWritersPart();
    // Has the buffer write whole lines back.
    void AlignBufferToLines();
    // Where the line holding the file's last data begins; -1 when the line
    // before it does not end there (a line of another length before it),
    // or the file is shorter than the size now.
    nativeint LastLineStart(nativeint size);
    // The lines from a line's start to the end of the file (::WalkTextLines).
    TextLinesTail WalkLinesFrom(nativeint start, nativeint size);
    // Reads the last line, which ends in a ^Z or without its end, with its
    // end of line.
    void ReadLastLine(char *line);
    // Gives a last line that ends in a ^Z, or without its end, its end of
    // line, before a write; true when it did so now.
    bool EndLastLineInPlace();
    // After a refused write: a file that holds the lines it held when this
    // object ended its last line in place, that line's end part written or
    // whole, gets the ^Z back (or loses the end again) at the size it had,
    // so that a write refused part way through (a device that takes the CR
    // of a CR LF and refuses the LF) leaves the file as this object counted
    // it.
    void PutEofBack();
    // Puts the ^Z back when the write it guards raises after ending the
    // last line in place.
    class EofEndGuard
    {
    public:
        explicit EofEndGuard(TXDFile &file);
        ~EofEndGuard();
        EofEndGuard(const EofEndGuard &) = delete;
        EofEndGuard &operator=(const EofEndGuard &) = delete;

    private:
        TXDFile &m_file;
        bool m_ended;
        int m_raised;
    };
    // Before the first write after the lines were counted: cuts the rest
    // after the last line when it holds no data (blanks, NUL bytes, ^Z and
    // line ends, which the count ignores): a line written over part of it
    // would leave the part after it where a later count takes it for a
    // line of its own (a whole line of blanks after the new line). Bytes
    // that hold data there (a line another open is writing) are left
    // alone.
    void CutRestAfterLines();
    // Cuts part of a line a refused write left at the file's end, once the
    // lines not written are given up.
    void CutUnfinishedLine();
    // Refuses a position outside first..last.
    void CheckPosition(int32_t position, int32_t last) const;
    void SeekRecord(int32_t position);
    // Reads the plain lines of count records from first on with one
    // positioned read, refusing records outside the file.
    void ReadRun(int32_t first, int32_t count, char *lines);
    // The end of the last field as the structure file gives it.
    int16_t OriginalRecordLength();
    // Writes every line to out with that many bytes of field text,
    // scrambled with the password when one is given.
    void RewriteLines(KqIO &out, const char *password, int32_t dataLength);
    // Rewrites the lines, lets the body set the new password and write the
    // structure file, then closes the file and puts the new lines in place.
    // Returns the data file's name.
    template <class Body>
    KqString ReplaceLines(const char *password, int32_t dataLength, Body &&newStructure);

    // Writes and counts the blobs of a record about to be written, all or
    // none.
    void AddBlobReferencesOf(KqFileRecord &record);
    // Refuses a line read from the file whose memos the store does not
    // hold, before the change that would let them go.
    void CheckMemosHeld(KqFileRecord &record);
    void ReleaseBlobReferences();
    void WriteBlobTableFirst();
    // Runs a change that moves the lines from that byte on (when `moves`),
    // with those lines saved beside first: a refused or cut-short change
    // puts them back, and the buffer forgets what it did not write.
    void MoveLinesJournaled(nativeint from, bool moves, const std::function<void()> &change);
    // With blobs: writes back the lines before a line is counted.
    void WriteLinesBeforeBlobs();
    // Runs the write of a line whose blobs were counted; when it is refused,
    // the line's bytes are forgotten and its blobs' counts taken back.
    void WithBlobReferencesTakenBackOnFailure(KqFileRecord &record,
                                              const std::function<void()> &write);

    // Removes the sorted, run, index and unfinished journal files beside the
    // data file that a writer which died left behind.
    void RemoveAbandonedSortFiles();
    KqString m_fileNameOnly;
    // After a write the device refused: the buffer forgets what it held
    // unwritten, so that the lines shown are the lines on disk.
    void DropUnwrittenLines();
    // Takes the data file's write lock for the last writes of a close,
    // where this object needs and can have it; true when it took it.
    bool TakeCloseLock();
    // On the first lock: takes the records another process wrote meanwhile.
    void TakeChangesOfOthers();
    // On the first lock: the memo store as its writer left it, read again
    // only when it changed.
    void TakeMemoChangesOfWriter(int mode);
    // On the first lock: when another file has taken the data file's name
    // since it was opened, opens that one instead, holding no lock; true
    // when it did. Notes whether the name still leads to the file held.
    bool OpenAgainIfReplaced(bool &named);
    // Takes the file's lock when this object holds none: opens the file
    // again when another has taken its name, and undoes the work a writer
    // that died left on it. Without waiting, false when another holds it.
    bool TakeFileLockFirst(int mode, bool wait);
    // Sort's work, under the lock Sort takes.
    void SortLocked(KqVector<uint16_t> &keyFields, KqProgressInterface &progress,
                    const char *temporaryDirectory, uint32_t recordsInMemory, uint32_t cacheBytes,
                    bool rebuildIndexes);
    KqSeenFileState m_seen;
};
