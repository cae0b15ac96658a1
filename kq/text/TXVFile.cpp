/*
 * Gives read-only access, record by record, to a text file whose lines differ in length. Open
 * finds where the data starts, takes the end-of-line kind from the file's first line and derives
 * the line length that sizes the reads. Counting and seeking both go through ReadPiece, with
 * SkipRestOfLine after it for a line longer than one piece. GotoRecord seeks from the start or
 * from the current record and hands the record a blank-padded copy of the line.
 * m_currentRecordNumber and m_currentRecordOffset belong together: the offset is where that
 * record's line starts, and forward seeks resume there.
 */
#include "kq/text/TXVFile.h"

#include "kq/core/KqIO.h"
#include "kq/core/KqString.h"
#include "kq/file/KqField.h"
#include "kq/text/TXDRec.h"
#include "kq/text/TXVFileType.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr const char *kClassName = "TXVFile";
} // namespace

// Keeps both numbers beside the message, so a handler can read them without parsing text.
TXVFile::InitialNondataLineCountInvalidForData_Exception::
    InitialNondataLineCountInvalidForData_Exception(int32_t requested, int32_t lines)
    : m_requested(requested), m_lines(lines)
{
    SetMessage("%d lines should be skipped, but data file contains only %d lines",
               static_cast<int>(requested), static_cast<int>(lines));
    SetClassName("CSVFile");
    SetLevel(0);
}

// The base gets no name, and the opening is done in the body, where the virtual call reaches this
// class's Open. A file opened here has no leading lines to skip, as m_nondataLines is still 0;
// without a name the object stays closed and the count can be set first.
TXVFile::TXVFile(const char *name, int openFlags, const char *password,
                 const char *alternateStructure)
    : TXDFile(nullptr, openFlags, password, alternateStructure)
{
    KqWithCallpath("Constructor", kClassName, [&] {
        if (name != nullptr && *name != '\0')
            Open(name, openFlags, password, alternateStructure, nullptr);
    });
}

TXVFile::~TXVFile() = default;

void TXVFile::SetInitialNondataLineCount(int32_t count)
{
    KqWithCallpath("SetInitialNondataLineCount()", kClassName, [&] {
        if (count < 0)
            KqThrowException("'count' (value = %d) must be non-negative.", kClassName,
                             static_cast<int>(count));
        // Open turns the count into a byte offset, so a change after it would leave
        // m_initialDataOffset and the record count out of step.
        if (m_isOpen)
            KqThrowException("Cannot modify non-data line count of an open file", kClassName);
        m_nondataLines = count;
    });
}

int64_t TXVFile::GetInitialDataByteOffset()
{
    return KqWithCallpath("GetInitialDataByteOffset()", kClassName, [&] {
        // Negative means not yet calculated. Open leaves a real offset here, so the work is
        // repeated only after a negative one was set.
        if (m_initialDataOffset < 0)
            CalculateInitialDataByteOffset(GetFileName());
        return m_initialDataOffset;
    });
}

void TXVFile::Open(const char *name, int openFlags, const char *password,
                   const char *alternateStructure, KqIniFile *ini)
{
    KqWithCallpath("Open()", kClassName, [&] {
        // Record positions are byte offsets, so the file must be read without text translation.
        openFlags &= ~KQIO_TEXT;
        StorePassword(password);
        OpenSetup(name, openFlags, alternateStructure, ini);
        KqPointerVector<KqField> &fields = GetFields();
        if (std::any_of(fields.begin(), fields.end(),
                        [](KqField *field) { return field->GetType() == 'B'; }))
            OpenBlobFile(GetFileName(), openFlags);
        if (m_io.GetIsOpen())
            m_io.Close();
        m_io.SetBufferSize(kBufferSize);
        m_io.Open(GetFileName(), openFlags);
        // Forgets the offset of a file opened before, so that it does not survive if the
        // calculation throws.
        m_initialDataOffset = -1;
        CalculateInitialDataByteOffset(GetFileName());
        CalculateEOLAndLineLengthFromData();
        // Counting takes a pass over all the data, so it waits until GetNumRecords is first asked.
        // Record number 0 means that no record is current yet.
        m_countKnown = false;
        m_numRecords = 0;
        m_currentRecordNumber = 0;
        m_currentRecordOffset = m_initialDataOffset;
        m_blobMap.Clear();
        if (GetBlobFile() != nullptr)
            m_blobMap.RebindMap(fields);
        OpenFinish();
        // Set last: if a step of a first Open throws, the flag stays false.
        m_isOpen = true;
    });
}

// The text leaves out the end of line, but the bytes consumed include it. With size 13, "abc" and
// CR LF give 3 characters for 5 bytes: ended. The first 12 characters of a longer line give 12 for
// 12: not ended. A last line of exactly 12 characters without an end also counts as not ended, and
// the next read returns 0.
uint32_t TXVFile::ReadPiece(std::vector<char> &buffer, uint32_t size, bool &ended)
{
    if (buffer.size() < size)
        buffer.resize(size);
    uint32_t consumed = m_io.ReadLine(buffer.data(), size);
    // A piece shorter than the bytes it took reached its line's end; so
    // does the end of the file.
    ended = std::strlen(buffer.data()) < consumed || consumed < size - 1;
    return consumed;
}

// The dropped pieces go to a separate vector, so the line's first piece stays in buffer for the
// caller; buffer itself lends only its size.
void TXVFile::SkipRestOfLine(std::vector<char> &buffer, bool ended)
{
    std::vector<char> piece;
    while (!ended) {
        // A piece holds at most size - 1 bytes, so a size of 1 could consume nothing and would
        // stop the loop inside the line.
        if (ReadPiece(piece, static_cast<uint32_t>(std::max<size_t>(buffer.size(), 2)), ended) == 0)
            break;
    }
}

// Reads through a KqIO of its own, which leaves the position of m_io alone.
std::pair<int32_t, int64_t> TXVFile::ByteOffsetOfNthLineOrLastLine(const char *name, int32_t n)
{
    return KqWithCallpath("ByteOffsetOfNthLineOrLastLine()", kClassName, [&] {
        KqIO io(name, KQIO_READ);
        int32_t lines = 0;
        int64_t offset = 0;
        int64_t position = 0;
        KqString line;
        while (lines < n - 1) {
            uint32_t consumed = io.ReadLine(line);
            if (consumed == 0)
                break;
            position += consumed;
            // A last line without its end is not a complete line.
            if (consumed == static_cast<uint32_t>(line.GetLength()))
                break;
            ++lines;
            offset = position;
        }
        return std::pair<int32_t, int64_t>(lines, offset);
    });
}

void TXVFile::CalculateInitialDataByteOffset(const char *name)
{
    KqWithCallpath("CalculateInitialDataByteOffset()", kClassName, [&] {
        if (m_nondataLines == 0) {
            m_initialDataOffset = 0;
            return;
        }
        // The line wanted is the first data line, k + 1, so up to k lines are read. With k = 2 and
        // lines of 5 and 7 bytes, ends included, the result is 2 lines and offset 12.
        auto [lines, offset] = ByteOffsetOfNthLineOrLastLine(name, m_nondataLines + 1);
        if (lines == m_nondataLines) {
            m_initialDataOffset = offset;
            return;
        }
        // Fewer than k complete lines. Bytes left after the last complete one are an unended line,
        // which may still be the k-th.
        int64_t size = m_io.GetFileSize64();
        if (m_nondataLines == lines + 1 && offset < size) {
            // The k-th line is the last and lacks its end: no data lines.
            m_initialDataOffset = size;
            return;
        }
        throw InitialNondataLineCountInvalidForData_Exception(m_nondataLines, lines + 1);
    });
}

// Judges by the first line of the file, even where that is a leading non-data line. A file that is
// empty or has one unended line shows no ending and is taken as CR LF.
void TXVFile::CalculateEOLAndLineLengthFromData()
{
    KqWithCallpath("CalculateEOLAndLineLengthFromData()", kClassName, [&] {
        KqIO io(GetFileName(), KQIO_READ);
        KqString line;
        uint32_t consumed = io.ReadLine(line);
        uint32_t ending = consumed - static_cast<uint32_t>(line.GetLength());
        if (ending == 0) {
            m_eolKind = TXDRec::kEolCRLF;
        } else if (ending == 1) {
            // One byte may be CR or LF, and the text does not tell which, so the last byte
            // consumed is read again.
            io.Seek64Absolute(consumed - 1);
            char last = '\0';
            io.Read(&last, 1, true);
            m_eolKind = last == '\n' ? TXDRec::kEolLF : TXDRec::kEolCR;
        } else if (ending == 2) {
            m_eolKind = TXDRec::kEolCRLF;
        } else {
            KqThrowException("unknown EOL marker encountered", kClassName);
        }
        m_lineLength = m_recordLength + TXDRec::EolBytes(m_eolKind);
    });
}

// Drops the remembered count to force a new pass; while m_io is closed, GetNumRecords returns the
// stored number instead.
int32_t TXVFile::RecountRecords()
{
    m_countKnown = false;
    return GetNumRecords();
}

int32_t TXVFile::GetNumRecords()
{
    return KqWithCallpath("GetNumRecords()", kClassName, [&] {
        if (m_countKnown || !m_io.GetIsOpen())
            return m_numRecords;
        // The pass moves m_io, so its position is put back at the end.
        int64_t remembered = m_io.Tell64();
        m_io.Seek64Absolute(GetInitialDataByteOffset());
        std::vector<char> buffer;
        int32_t count = 0;
        // One byte more for the NUL, so a line of full record length fits in one piece with its
        // end.
        uint32_t size = static_cast<uint32_t>(m_lineLength) + 1;
        for (;;) {
            bool ended = false;
            if (ReadPiece(buffer, size, ended) == 0)
                break;
            if (count == INT32_MAX)
                KqThrowException("The file holds more than %d lines", kClassName, INT32_MAX);
            ++count;
            SkipRestOfLine(buffer, ended);
        }
        m_numRecords = count;
        m_countKnown = true;
        m_io.Seek64Absolute(remembered);
        return count;
    });
}

// The lower limit tested is 1; low only fills the message. With no records, every number is
// refused.
void TXVFile::CheckRecordNumber(int32_t n, const char *format, int32_t low)
{
    int32_t count = GetNumRecords();
    if (n <= 0 || n > count)
        KqThrowException(format, kClassName, static_cast<int>(n), static_cast<int>(low),
                         static_cast<int>(count));
}

int32_t TXVFile::SeekToRecord_FromBeginning(int32_t n, std::vector<char> &buffer)
{
    return KqWithCallpath("SeekToRecord_FromBeginning()", kClassName, [&] {
        CheckRecordNumber(n, "ulNewIndex (value: %d) is out of range, [%d, %d]", 1);
        uint32_t size = static_cast<uint32_t>(m_lineLength) + 1;
        buffer.assign(size, '\0');
        m_io.Seek64Absolute(GetInitialDataByteOffset());
        for (int32_t line = 1;; ++line) {
            // Noted before each line is read, so at line n it holds that line's start. The
            // matching m_currentRecordNumber is left to GotoRecord.
            m_currentRecordOffset = m_io.Tell64();
            bool ended = false;
            ReadPiece(buffer, size, ended);
            if (line == n)
                break;
            SkipRestOfLine(buffer, ended);
        }
        return n;
    });
}

int32_t TXVFile::SeekToRecord_FromCurrent(int32_t n, std::vector<char> &buffer)
{
    return KqWithCallpath("SeekToRecord_FromCurrent()", kClassName, [&] {
        CheckRecordNumber(n, "ulNewIndex (value: %d) is out of range, [%d, %d]",
                          m_currentRecordNumber);
        uint32_t size = static_cast<uint32_t>(m_lineLength) + 1;
        buffer.assign(size, '\0');
        int32_t line = m_currentRecordNumber;
        // No record is current yet, so the walk starts at record 1.
        if (line == 0) {
            line = 1;
            m_currentRecordOffset = GetInitialDataByteOffset();
        }
        m_io.Seek64Absolute(m_currentRecordOffset);
        bool ended = false;
        ReadPiece(buffer, size, ended);
        for (; line < n; ++line) {
            SkipRestOfLine(buffer, ended);
            m_currentRecordOffset = m_io.Tell64();
            ReadPiece(buffer, size, ended);
        }
        return n;
    });
}

void TXVFile::GotoRecord(int32_t recordNumber, KqFileRecord *target)
{
    KqWithCallpath("GotoRecord()", kClassName, [&] {
        KqFileRecord &record = target != nullptr ? *target : *GetCurrentRecord();
        CheckRecordNumber(recordNumber, "lRecNum (value: %d) is out of range, [%d, %d]", 1);
        std::vector<char> buffer(static_cast<size_t>(m_lineLength) + 1, '\0');
        if (recordNumber < m_currentRecordNumber) {
            SeekToRecord_FromBeginning(recordNumber, buffer);
        } else if (recordNumber == m_currentRecordNumber) {
            m_io.Seek64Absolute(m_currentRecordOffset);
            bool ended = false;
            ReadPiece(buffer, static_cast<uint32_t>(buffer.size()), ended);
        } else {
            SeekToRecord_FromCurrent(recordNumber, buffer);
        }
        // The line padded with blanks; the record takes its field text.
        size_t length = std::strlen(buffer.data());
        // At least one byte, so data() always points at something. With a record length of 10 and
        // CR LF, "abc" becomes 3 characters and 9 blanks, and a 15-character line arrives as 12
        // characters, of which the record takes 10.
        std::vector<char> data(std::max<size_t>(static_cast<size_t>(m_lineLength), 1), ' ');
        std::memcpy(data.data(), buffer.data(), std::min(length, data.size()));
        record.SetRecordData(data.data());
        LoadBlobMap(record);
        m_currentRecordNumber = recordNumber;
    });
}

void TXVFile::Close()
{
    KqWithCallpath("Close()", kClassName, [&] {
        TXDFile::Close();
        // Lets SetInitialNondataLineCount be used again before another Open.
        m_isOpen = false;
    });
}

void TXVFile::Refresh()
{
    // Calls KqFile's Refresh by name, passing over TXDFile.
    KqWithCallpath("Refresh()", kClassName, [&] {
        Flush();
        KqFile::Refresh();
    });
}

bool TXVFile::RecordsNameMemos() { return GetNumRecords() > 0; }

// This method and those down to Read refuse by throwing and leave their arguments unread. Those
// with a result have no return statement, so they rely on the throwing helper never coming back.
int32_t TXVFile::DataAppend(KqFileRecord &)
{
    KqThrowNotImplementedError("cannot append data in TXVFile", kClassName);
}

void TXVFile::DataDelete(int32_t, KqFileRecord *)
{
    KqThrowNotImplementedError("cannot delete data in TXVFile", kClassName);
}

int32_t TXVFile::DataInsert(int32_t, KqFileRecord &)
{
    KqThrowNotImplementedError("cannot insert data in TXVFile", kClassName);
}

int32_t TXVFile::DataModify(int32_t, KqFileRecord &, KqFileRecord *)
{
    KqThrowNotImplementedError("cannot modify data in TXVFile", kClassName);
}

void TXVFile::KqDecrypt(const char *)
{
    KqThrowNotImplementedError("TXVFile::Decrypt is not implemented", kClassName);
}

void TXVFile::KqEncrypt(const char *)
{
    KqThrowNotImplementedError("TXVFile::Encrypt is not implemented", kClassName);
}

void TXVFile::Read(KqInputStreamInterface &)
{
    KqThrowNotImplementedError("TXVFile is not streamable", kClassName);
}

KqFileType &TXVFile::GetFileType() { return TXVFileType::GetInstance(); }
