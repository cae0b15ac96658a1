// The gzip-compressed text file (".gz"): a fixed-column text file inside a
// gzip stream, read strictly in sequence (record 1 starts the stream again)
// or written by appending. Besides decompressing through zlib it reads two
// things of the gzip format itself:
//   bytes 0..1      the identification bytes 0x1F 0x8B
//   last 4 bytes    ISIZE, the uncompressed size modulo 2^32, little-endian
// The structure file is the fixed-column file's, with [FileInfo]
// NumberOfRecords besides. The data's end is the fixed-column file's (a
// rest after the last whole line that holds no data is ignored, any other
// rest refused, naming its line). Small data, and data whose ISIZE is not
// whole lines, has its lines walked at the open, which counts what the
// reads read and refuses a line of another length there, naming it.
// Larger data of whole lines is counted from its size, since a deflate
// stream's end is reached only through all of it: each line is checked as
// it is read, a short line that what follows it makes up to a line's
// length among them, and refused there, naming it.
#pragma once

#include "kq/core/KqIO.h"
#include "kq/core/KqIOInterface.h"
#include "kq/file/KqFile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

class GZipRec;

class GZipFile : public KqFile
{
public:
    static constexpr const char *kExtension = ".gz";
    static constexpr const char *kStructureExtension = ".kqs";
    static constexpr int16_t kTypeNumber = 666;
    static constexpr int32_t kMaxRecordLength = 32767;

    GZipFile(const char *name = nullptr, int openFlags = KQIO_READ, const char *password = nullptr,
             const char *alternateStructure = nullptr);
    ~GZipFile() override;

    int32_t DataAppend(KqFileRecord &record) override;
    void DataDelete(int32_t position, KqFileRecord *oldImage) override;
    int32_t DataModify(int32_t position, KqFileRecord &record, KqFileRecord *oldImage) override;
    // Closes the stream; a stream being written that cannot be finished
    // raises.
    void Close() override;
    void Create(const char *name, KqPointerVector<KqField> &fields, uint16_t primaryKeyFields,
                bool buildIndexes) override;
    void Read(KqInputStreamInterface &stream) override;
    void ReadStructure(KqIniFile *ini) override;
    void Rename(const char *newName, const char *oldName, const char *password) override;
    void Write(KqOutputStreamInterface &stream) override;
    void WriteStructure(KqIniFile *ini, KqPointerVector<KqField> *fields) override;
    void Flush() override {}
    int32_t GetCurrentRecordNumber() override { return m_currentRecordNumber; }
    KqFileRecord *GetNewRecord() override;
    int32_t GetNumRecords() override { return m_numRecords; }
    void GotoRecord(int32_t recordNumber, KqFileRecord *target) override;
    void Open(const char *name, int openFlags, const char *password, const char *alternateStructure,
              KqIniFile *ini) override;
    void PackFields(KqPointerVector<KqField> &fields) override;
    bool TryLock(int mode) override;
    KqFileType &GetFileType() override;
    bool ReadsTheNamedDataFile() override { return !m_data.GetIsOpen() || m_data.IsStillNamed(); }

    int16_t GetStructureFieldCount() const { return m_structureFieldCount; }
    int16_t GetTypeNumber() const { return kTypeNumber; }
    int16_t GetEOLKind() const { return m_eolKind; }
    int32_t GetLineLength() const { return m_lineLength; }
    bool GetIsWriting() const { return m_mode == std::string_view("wb"); }

    // ISIZE of a gzip file, after checking its identification bytes.
    static uint32_t GetUncompressedSize(const char *path);
    static uint32_t GetUncompressedSize(KqIOInterface &io);
    void CalculateEOLAndLineLengthFromData();
    void ReadNumberOfRecords();

private:
    // Opens the data file's stream again in the file's mode. Read, it is the
    // file this object opened, whatever its name leads to now: a copy or a
    // rename over the file since shows a reader the records it counted.
    void Reopen();
    // A stream from the start of the data file held open for reading.
    gzFile OpenHeldStream();
    // The next line of the stream into the record: lines are read from the
    // stream a block at a time, and a line the stream cannot complete
    // raises where a read of that line alone would. The last line may end
    // in a ^Z in place of its end of line, which is put back.
    void ReadLine(GZipRec &line, bool last);
    // Up to room bytes of the stream into out, as many as zlib inflates
    // before the stream's end or its damage; returns how many.
    size_t FillAhead(char *out, size_t room);
    // Bytes read from the stream ahead of the lines taken:
    // m_ahead[m_aheadAt .. m_aheadEnd).
    void ForgetAhead() { m_aheadAt = m_aheadEnd = 0; }
    void CheckSecondLine();
    // Counts the whole lines of the data, walked from the stream's start,
    // and goes back to it; refuses data whose rest after the last whole
    // line holds data, naming its line.
    void CountLinesWalked();
    // Refuses a first line that is not the record length long, before any
    // field is read from it.
    void CheckFirstLine();

    gzFile m_stream = nullptr;
    // The data file as it was opened for reading, read again from its start
    // each time the stream goes back to record 1.
    KqIO m_data;
    int16_t m_eolKind = 0;
    int32_t m_currentRecordNumber = 0;
    int32_t m_numRecords = 0;
    int16_t m_structureFieldCount = 0;
    int16_t m_recordLength = 0;
    int32_t m_lineLength = 0;
    // The structure file the layout was read from, named where the lines
    // do not match it.
    std::string m_structureName;
    uint32_t m_uncompressedSize = 0;
    int32_t m_lastRead = 0;
    std::string m_mode = "rb";
    std::vector<char> m_ahead;
    size_t m_aheadAt = 0;
    size_t m_aheadEnd = 0;
};
