// The variable-line text file (".txv"): a read-only fixed-column text file
// whose lines have varying lengths, after k leading lines that are not data
// (titles, headings). Every line after them, an empty one too, is a record;
// a short line reads as if padded with blanks, a long one is cut to the
// record length. Records are found by reading lines forward from the
// position of the current one. The structure file and the record are the
// fixed-column file's.
#pragma once

#include "kq/core/KqException.h"
#include "kq/text/TXDFile.h"

#include <cstdint>
#include <vector>

class TXVFile : public TXDFile
{
public:
    static constexpr const char *kExtension = ".txv";

    // The file named k lines too few to skip: what was asked and what the
    // file holds.
    class InitialNondataLineCountInvalidForData_Exception : public virtual KqException
    {
    public:
        InitialNondataLineCountInvalidForData_Exception(int32_t requested, int32_t lines);
        int32_t GetRequested() const { return m_requested; }
        int32_t GetLines() const { return m_lines; }

    private:
        int32_t m_requested;
        int32_t m_lines;
    };

    // A file with leading non-data lines is made without a name, given its
    // count, then opened.
    TXVFile(const char *name = nullptr, int openFlags = KQIO_READ, const char *password = nullptr,
            const char *alternateStructure = nullptr);
    ~TXVFile() override;

    int32_t DataAppend(KqFileRecord &record) override;
    void DataDelete(int32_t position, KqFileRecord *oldImage) override;
    int32_t DataInsert(int32_t position, KqFileRecord &record) override;
    int32_t DataModify(int32_t position, KqFileRecord &record, KqFileRecord *oldImage) override;
    void Close() override;
    void KqDecrypt(const char *password) override;
    void KqEncrypt(const char *password) override;
    void Read(KqInputStreamInterface &stream) override;
    void Refresh() override;
    int32_t GetNumRecords() override;
    void GotoRecord(int32_t recordNumber, KqFileRecord *target) override;
    void Open(const char *name, int openFlags, const char *password, const char *alternateStructure,
              KqIniFile *ini) override;
    KqFileType &GetFileType() override;

protected:
    int32_t RecountRecords() override;
    // Its lines are found reading forward from the current one, which a
    // pass over them would move; and it writes no memo of its own, so a
    // store without a table is trusted only beside no records.
    bool RecordsNameMemos() override;

public:
    int64_t GetInitialDataByteOffset();
    void SetInitialDataByteOffset(int64_t offset) { m_initialDataOffset = offset; }
    int64_t GetCurrentRecordByteOffset() const { return m_currentRecordOffset; }
    void SetCurrentRecordByteOffset(int64_t offset) { m_currentRecordOffset = offset; }
    // Leave the first piece of line n in the buffer; return n.
    int32_t SeekToRecord_FromBeginning(int32_t n, std::vector<char> &buffer);
    int32_t SeekToRecord_FromCurrent(int32_t n, std::vector<char> &buffer);
    bool GetIsOpen() const { return m_isOpen; }
    int32_t GetInitialNondataLineCount() const { return m_nondataLines; }
    void SetInitialNondataLineCount(int32_t count);

private:
    void CalculateInitialDataByteOffset(const char *name);
    void CalculateEOLAndLineLengthFromData();
    // Complete lines read and the offset after the last of them, reading at
    // most n - 1 lines.
    std::pair<int32_t, int64_t> ByteOffsetOfNthLineOrLastLine(const char *name, int32_t n);
    // Reads one piece of the current line, at most size - 1 bytes; ended
    // tells whether the line's end was reached. Returns the bytes consumed.
    uint32_t ReadPiece(std::vector<char> &buffer, uint32_t size, bool &ended);
    // Reads the rest of a line whose first piece did not end it.
    void SkipRestOfLine(std::vector<char> &buffer, bool ended);
    void CheckRecordNumber(int32_t n, const char *format, int32_t low);

    bool m_isOpen = false;
    int64_t m_initialDataOffset = -1;
    int32_t m_nondataLines = 0;
    bool m_countKnown = false;
    int64_t m_currentRecordOffset = 0;
};
