#include "kq/text/GZipFile.h"

#include "kq/core/KqException.h"
#include "kq/core/KqFileName.h"
#include "kq/core/KqIOInterface.h"
#include "kq/core/KqIOUnbuffered.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniSection.h"
#include "kq/file/KqField.h"
#include "kq/file/KqFileRecord.h"
#include "kq/text/GZipFileType.h"
#include "kq/text/GZipRec.h"
#include "kq/text/TXDRec.h"
#include "kq/text/TextLineLayout.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>

namespace {
constexpr const char *kClassName = "GZipFile";
constexpr const char *kFileInfo = "[FileInfo]";
constexpr int kIniFlags = 0x301;
// The gzip format's identification bytes and the width of its ISIZE field.
constexpr unsigned char kId1 = 0x1F;
constexpr unsigned char kId2 = 0x8B;
constexpr int kSizeBytes = 4;
// Data up to this size is read whole at the open, which costs little
// beside the open itself: its lines are counted as read and any line of
// another length refused there.
constexpr uint32_t kWalkedAtOpen = 65536;

// Reads up to count bytes from the start of a stream.
std::string ReadBytes(gzFile stream, int64_t count)
{
    std::string bytes;
    for (int64_t i = 0; i < count; ++i) {
        int c = gzgetc(stream);
        if (c == -1)
            break;
        bytes.push_back(static_cast<char>(c));
    }
    return bytes;
}
// The record as the file's own line record: its exact type is a comparison,
// where a cast searches the class tree for every line.
GZipRec *AsLine(KqFileRecord *record)
{
    if (record != nullptr && typeid(*record) == typeid(GZipRec))
        return static_cast<GZipRec *>(record);
    return dynamic_cast<GZipRec *>(record);
}
} // namespace

GZipFile::GZipFile(const char *name, int openFlags, const char *password,
                   const char *alternateStructure)
{
    KqWithCallpath("Constructor", kClassName, [&] {
        if (name == nullptr || *name == '\0')
            return;
        try {
            Open(name, openFlags, password, alternateStructure, nullptr);
        } catch (...) {
            // No destructor runs for an object whose constructor failed.
            if (m_stream != nullptr)
                gzclose(m_stream);
            m_stream = nullptr;
            throw;
        }
    });
}

GZipFile::~GZipFile()
{
    try {
        Close();
    } catch (KqException &) {
        // A destructor cannot report; Close is where a caller learns of it.
    }
}

void GZipFile::Close()
{
    KqWithCallpath("Close()", kClassName, [&] {
        ForgetAhead();
        m_data.Close();
        if (m_stream == nullptr)
            return;
        gzFile stream = m_stream;
        m_stream = nullptr;
        // Closing a stream being written writes its last block and trailer.
        if (gzclose(stream) != Z_OK)
            KqThrowFileException("Unable to finish writing \"%s\"", kClassName, GetFileName(),
                                 GetFileName());
    });
}

uint32_t GZipFile::GetUncompressedSize(const char *path)
{
    return KqWithCallpath("GetUncompressedSize()", kClassName, [&] {
        KqIOUnbuffered io(path, KQIO_READ);
        const uint32_t size = GetUncompressedSize(io);
        io.Close();
        return size;
    });
}

uint32_t GZipFile::GetUncompressedSize(KqIOInterface &io)
{
    return KqWithCallpath("GetUncompressedSize()", kClassName, [&] {
        unsigned char id[2] = {0, 0};
        io.ReadFrom(0, id, 2, false);
        if (id[0] != kId1 || id[1] != kId2)
            KqThrowException("Expected ID characters 0x1F and 0x8B at start of file, but found "
                             "0x%02X and 0x%02X",
                             kClassName, id[0], id[1]);
        if (io.Seek64FromEnd(-kSizeBytes) <= 0)
            KqThrowException("Error finding end of gzip file", kClassName);
        unsigned char size[kSizeBytes];
        if (io.Read(size, kSizeBytes, false) < static_cast<uint32_t>(kSizeBytes))
            KqThrowException("Error reading size of gzip file", kClassName);
        return static_cast<uint32_t>(size[0]) | static_cast<uint32_t>(size[1]) << 8 |
               static_cast<uint32_t>(size[2]) << 16 | static_cast<uint32_t>(size[3]) << 24;
    });
}

void GZipFile::CalculateEOLAndLineLengthFromData()
{
    KqWithCallpath("CalculateEOLAndLineLengthFromData()", kClassName, [&] {
        gzFile stream = OpenHeldStream();
        if (stream == nullptr)
            KqThrowFileException("Unable to open \"%s\" for reading", kClassName, GetFileName(),
                                 GetFileName());
        try {
            m_uncompressedSize = GetUncompressedSize(m_data);
            std::string text;
            size_t cr = std::string::npos, lf = std::string::npos;
            auto find = [&](int64_t most) {
                int64_t count = std::min<int64_t>(most, m_uncompressedSize);
                text += ReadBytes(stream, count - static_cast<int64_t>(text.size()));
                // The data ends before the size its trailer gives: the
                // trailer, or the data, is damaged.
                if (static_cast<int64_t>(text.size()) < count)
                    KqThrowFileException("The gzip file \"%s\" is damaged: its data ends before "
                                         "the %u bytes its trailer gives.",
                                         kClassName, GetFileName(), GetFileName(),
                                         static_cast<unsigned>(m_uncompressedSize));
                cr = text.find('\r');
                lf = text.find('\n');
            };
            // Data no longer than the record length holds no whole line,
            // unless a line shorter than the record length ends in it.
            if (m_uncompressedSize > 0)
                find(m_recordLength + 2);
            const bool lineEnds = cr != std::string::npos || lf != std::string::npos;
            if (static_cast<uint32_t>(m_recordLength) < m_uncompressedSize || lineEnds) {
                // A first line longer than the record length ends further
                // on, or with an LF after the CR read last: its end is
                // looked for as far as a line may reach.
                if (lf == std::string::npos && (!lineEnds || cr == text.size() - 1))
                    find(kMaxRecordLength + 3);
                if (cr == std::string::npos && lf == std::string::npos)
                    KqThrowLRECLException("EOL indicator (CR or LF) not found at end of first "
                                          "record.",
                                          kClassName, GetFileName(), m_recordLength);
                if (cr == std::string::npos) {
                    m_eolKind = TXDRec::kEolLF;
                    m_lineLength = static_cast<int32_t>(lf) + 1;
                } else if (lf == cr + 1) {
                    m_eolKind = TXDRec::kEolCRLF;
                    m_lineLength = static_cast<int32_t>(lf) + 1;
                } else {
                    m_eolKind = TXDRec::kEolCR;
                    m_lineLength = static_cast<int32_t>(cr) + 1;
                }
            } else {
                m_eolKind = TXDRec::kEolCRLF;
                m_lineLength = m_recordLength + 2;
            }
        } catch (...) {
            gzclose(stream);
            throw;
        }
        gzclose(stream);
    });
}

void GZipFile::ReadNumberOfRecords()
{
    KqWithCallpath("ReadNumberOfRecords()", kClassName, [&] {
        // ISIZE is unsigned and the sum is wider than it.
        int64_t count = (static_cast<int64_t>(m_uncompressedSize) + 2) / m_lineLength;
        m_numRecords = KqIOInterface::GetLongRepresentationOfNativeint(count);
    });
}

void GZipFile::Reopen()
{
    ForgetAhead();
    if (m_stream != nullptr) {
        gzFile stream = m_stream;
        m_stream = nullptr;
        gzclose(stream);
    }
    m_stream = GetIsWriting() ? gzopen(GetFileName(), m_mode.c_str()) : OpenHeldStream();
}

gzFile GZipFile::OpenHeldStream()
{
    const int handle = m_data.ReopenHandleForReading();
    gzFile stream = gzdopen(handle, "rb");
    if (stream == nullptr)
        KqIO::CloseReopenedHandle(handle);
    return stream;
}

void GZipFile::CheckFirstLine()
{
    const int32_t length = m_lineLength - TXDRec::EolBytes(m_eolKind);
    if (length == m_recordLength)
        return;
    // The first line alone differs, or the second as well.
    std::string text =
        ReadBytes(m_stream, std::min<int64_t>(2 * int64_t{m_lineLength}, m_uncompressedSize));
    int32_t second =
        text.size() > static_cast<size_t>(m_lineLength)
            ? TextLineLength(text.data() + m_lineLength,
                             text.size() - static_cast<size_t>(m_lineLength), m_eolKind)
            : -1;
    RefuseLineLength(kClassName, GetFileName(), m_structureName.c_str(), m_recordLength,
                     second != -1 && second != length ? 1 : 0, length);
}

void GZipFile::CountLinesWalked()
{
    const TextLinesTail tail = WalkTextLines(
        [&](char *into, size_t room) {
            const int got = gzread(m_stream, into, static_cast<unsigned>(room));
            return got > 0 ? static_cast<size_t>(got) : size_t{0};
        },
        m_eolKind, m_recordLength);
    if (tail.fault == TextLinesTail::kNoEnd)
        KqThrowException("The end-of-line indicator is missing from the last record.", kClassName);
    if (tail.fault == TextLinesTail::kMisfit)
        RefuseLineLength(kClassName, GetFileName(), m_structureName.c_str(), m_recordLength,
                         tail.line, tail.length);
    m_numRecords = tail.lines;
    Reopen();
}

void GZipFile::CheckSecondLine()
{
    const int32_t L = m_lineLength;
    int64_t want =
        std::min<int64_t>(static_cast<int64_t>(m_recordLength + 2) * 2, m_uncompressedSize);
    std::string text = ReadBytes(m_stream, want);
    std::string second = text.size() > static_cast<size_t>(L) ? text.substr(L) : "";
    // A rest that holds no data after the first line is no second line: the
    // walk over the lines, or the reads, find what follows it.
    if (TextHoldsNoData(second.data(), second.size()))
        return;
    int32_t length = TextLineLength(second.data(), second.size(), m_eolKind);
    // A second line longer than the first ends further on.
    if (length < 0 && static_cast<int64_t>(text.size()) == want && want < m_uncompressedSize) {
        second += ReadBytes(m_stream,
                            std::min<int64_t>(L + kMaxRecordLength + 3, m_uncompressedSize) - want);
        length = TextLineLength(second.data(), second.size(), m_eolKind);
    }
    if (length != -1 && length != m_recordLength)
        RefuseLineLength(kClassName, GetFileName(), m_structureName.c_str(), m_recordLength, 2,
                         length);
    if (L > 2 &&
        second.substr(0, static_cast<size_t>(L - 2)).find_first_of("\r\n") != std::string::npos)
        KqThrowLRECLException(
            ("CR or LF found in first " + std::to_string(L - 2) + " characters of second record.")
                .c_str(),
            kClassName, GetFileName(), L);
    bool ends = text.size() >= 2 * static_cast<size_t>(L);
    if (ends) {
        char last = text[2 * static_cast<size_t>(L) - 1];
        switch (m_eolKind) {
        case TXDRec::kEolCR:
            ends = last == '\r';
            break;
        case TXDRec::kEolLF:
            ends = last == '\n';
            break;
        default:
            ends = L >= 2 && last == '\n' && text[2 * static_cast<size_t>(L) - 2] == '\r';
            break;
        }
    }
    if (!ends)
        KqThrowLRECLException("Invalid line length in second record.", kClassName, GetFileName(),
                              L);
}

void GZipFile::Open(const char *name, int openFlags, const char *, const char *alternateStructure,
                    KqIniFile *ini)
{
    KqWithCallpath("Open()", kClassName, [&] {
        Close();
        OpenSetup(name, openFlags, alternateStructure, ini);
        KqPointerVector<KqField> &fields = GetFields();
        if (std::any_of(fields.begin(), fields.end(),
                        [](KqField *field) { return field->GetType() == 'B'; }))
            OpenBlobFile(GetFileName(), openFlags);
        m_lastRead = 0;
        m_currentRecordNumber = 0;
        if ((openFlags & KQIO_WRITE) != 0) {
            m_mode = "wb";
            m_stream = gzopen(GetFileName(), "wb");
            if (m_stream == nullptr)
                KqThrowFileException("Unable to open \"%s\" for writing", kClassName, GetFileName(),
                                     GetFileName());
            m_numRecords = 0;
            if (TXDRec::EolBytes(m_eolKind) == 0)
                m_eolKind = TXDRec::kEolCRLF;
            m_lineLength = m_recordLength + TXDRec::EolBytes(m_eolKind);
        } else {
            m_mode = "rb";
            m_data.Open(GetFileName(), KQIO_READ);
            m_stream = OpenHeldStream();
            if (m_stream == nullptr)
                KqThrowFileException("Unable to open \"%s\" for reading", kClassName, GetFileName(),
                                     GetFileName());
            CalculateEOLAndLineLengthFromData();
            ReadNumberOfRecords();
            if (m_uncompressedSize > 0)
                CheckFirstLine();
            int32_t m = std::min(m_numRecords, 2);
            if (m < 1)
                m_numRecords = 0;
            else if (m == 2)
                CheckSecondLine();
            Reopen();
            if (m_stream != nullptr) {
                // Data that is not whole lines holds a line of another
                // length, a rest after the last line, or a last line without
                // its end: the lines are walked, the stream read to its end,
                // as they are for small data. Larger data of whole lines is
                // counted from its size, which reads none of it; each line is
                // checked as it is read.
                const auto L = static_cast<uint32_t>(m_lineLength);
                if (m_uncompressedSize % L != 0 || m_uncompressedSize <= kWalkedAtOpen)
                    CountLinesWalked();
                else
                    m_numRecords = static_cast<int32_t>(m_uncompressedSize / L);
            }
        }
        if (m_stream == nullptr)
            KqThrowFileException("Unknown failure in opening \"%s\"", kClassName, GetFileName(),
                                 GetFileName());
        OpenFinish();
    });
}

KqFileRecord *GZipFile::GetNewRecord()
{
    return KqWithCallpath("GetNewRecord()", kClassName, [&]() -> KqFileRecord * {
        return new GZipRec(GetFields(), m_lineLength, m_eolKind);
    });
}

void GZipFile::GotoRecord(int32_t recordNumber, KqFileRecord *target)
{
    KqWithCallpath("GotoRecord()", kClassName, [&] {
        KqFileRecord *record = target != nullptr ? target : GetCurrentRecord();
        auto *line = AsLine(record);
        if (line == nullptr)
            KqThrowException("'pRecordBuffer' doesn't point to a record of type GZipRec.",
                             kClassName);
        // Going back to record 1 would reopen a stream being written and
        // lose what it holds.
        if (GetIsWriting())
            KqThrowException("Cannot read records of \"%s\": it is open for writing", kClassName,
                             GetFileName());
        if (recordNumber != 1 && recordNumber != m_lastRead + 1)
            KqThrowException("Non-sequential access attempted in gZip file", kClassName);
        if (recordNumber == 1) {
            Reopen();
            if (m_stream == nullptr)
                KqThrowFileException("Unable to open \"%s\" for reading", kClassName, GetFileName(),
                                     GetFileName());
        }
        ReadLine(*line, recordNumber == m_numRecords);
        // The lines before it were read and fit: one of another length is
        // this one, its end measured in what was read beyond it, or at the
        // end of the data. A short line that the lines after it make up to
        // a line's length ends before its place.
        if (TextLineLength(line->GetLine(), static_cast<size_t>(line->GetLineLength()),
                           line->GetEOLKind()) != m_recordLength) {
            const size_t start = m_aheadAt - static_cast<size_t>(line->GetLineLength());
            int32_t length =
                TextLineLength(m_ahead.data() + start, m_aheadEnd - start, line->GetEOLKind());
            if (length == -1 && gzeof(m_stream))
                length = static_cast<int32_t>(m_aheadEnd - start);
            RefuseLineLength(kClassName, GetFileName(), m_structureName.c_str(), m_recordLength,
                             recordNumber, length);
        }
        m_lastRead = recordNumber;
        m_currentRecordNumber = recordNumber;
    });
}

void GZipFile::ReadLine(GZipRec &line, bool last)
{
    KqWithCallpath("ReadZipRecord()", "GZipRec", [&] {
        if (line.GetLineLength() <= 0)
            return;
        const auto length = static_cast<size_t>(line.GetLineLength());
        if (m_aheadEnd - m_aheadAt < length) {
            // Whole lines or not: the part of a line left is kept in front
            // of the next block.
            constexpr size_t kAheadBytes = 16000;
            const size_t left = m_aheadEnd - m_aheadAt;
            if (m_ahead.size() < std::max(kAheadBytes, length))
                m_ahead.resize(std::max(kAheadBytes, length));
            std::memmove(m_ahead.data(), m_ahead.data() + m_aheadAt, left);
            m_aheadAt = 0;
            m_aheadEnd = left + FillAhead(m_ahead.data() + left, m_ahead.size() - left);
        }
        // The last line may end in a ^Z in place of its end of line: its
        // record's bytes are read, the end of line put back.
        const auto record = static_cast<size_t>(m_recordLength);
        if (last && record < length && m_aheadEnd - m_aheadAt > record &&
            m_ahead[m_aheadAt + record] == kTextEofByte) {
            std::memcpy(line.GetLine(), m_ahead.data() + m_aheadAt, record);
            char *end = line.GetLine() + record;
            if (m_eolKind == TXDRec::kEolCRLF)
                *end++ = '\r';
            *end = m_eolKind == TXDRec::kEolCR ? '\r' : '\n';
            m_aheadAt += record + 1;
            return;
        }
        if (m_aheadEnd - m_aheadAt < length)
            KqThrowException("GZIPEOF: End of file encountered", "GZipRec");
        std::memcpy(line.GetLine(), m_ahead.data() + m_aheadAt, length);
        m_aheadAt += length;
    });
}

size_t GZipFile::FillAhead(char *out, size_t room)
{
    // zlib drops everything one read has copied when the inflating inside
    // that same read meets damage. So a read never runs past the bytes zlib
    // has already inflated: a single byte asks it for the next piece, and
    // the rest of that piece is copied on its own. A damaged stream then
    // gives every line inflated before its damage.
    size_t got = 0;
    while (got < room) {
        if (m_stream->have == 0) {
            const int c = gzgetc(m_stream);
            if (c == -1)
                break;
            out[got++] = static_cast<char>(c);
            continue;
        }
        const auto ready = static_cast<unsigned>(std::min<size_t>(room - got, m_stream->have));
        const int copied = gzread(m_stream, out + got, ready);
        if (copied <= 0)
            break;
        got += static_cast<size_t>(copied);
    }
    return got;
}

int32_t GZipFile::DataAppend(KqFileRecord &record)
{
    return KqWithCallpath("DataAppend()", kClassName, [&] {
        if (!GetIsWriting() || m_stream == nullptr)
            KqThrowException("Cannot append to \"%s\": it is not open for writing", kClassName,
                             GetFileName());
        auto *line = AsLine(&record);
        if (line == nullptr || line->GetLineLength() != m_lineLength ||
            line->GetEOLKind() != m_eolKind)
            KqThrowException("'pRecordBuffer' doesn't point to a record of type GZipRec.",
                             kClassName);
        RecordsWriting();
        m_currentRecordNumber = m_numRecords + 1;
        line->WriteZipRecord(m_stream);
        return ++m_numRecords;
    });
}

void GZipFile::DataDelete(int32_t, KqFileRecord *)
{
    KqWithCallpath("DataDelete()", kClassName, [] {
        KqThrowException("GZipFiles do not support record deletion", kClassName);
    });
}

int32_t GZipFile::DataModify(int32_t, KqFileRecord &, KqFileRecord *)
{
    return KqWithCallpath("DataModify()", kClassName, []() -> int32_t {
        KqThrowException("GZipFiles do not support record modification", kClassName);
    });
}

bool GZipFile::TryLock(int mode)
{
    KqFile::Lock(mode);
    return true;
}

void GZipFile::Read(KqInputStreamInterface &)
{
    KqThrowNotImplementedError("GZipFile is not streamable", kClassName);
}

void GZipFile::Write(KqOutputStreamInterface &)
{
    KqThrowNotImplementedError("GZipFile is not streamable", kClassName);
}

void GZipFile::ReadStructure(KqIniFile *ini)
{
    KqWithCallpath("ReadStructure()", kClassName, [&] {
        std::unique_ptr<KqIniFile> own;
        if (ini == nullptr) {
            own.reset(GetIniFile(GetFileName()));
            ini = own.get();
        }
        KqFile::ReadStructure(ini);
        m_structureName = ini->GetName() != nullptr && ini->GetName()[0] != '\0'
                              ? std::string(ini->GetName())
                              : std::string(CompanionName(GetFileName(), kStructureExtension));
        KqIniSection &info = *ini->GetSection(kFileInfo);
        // The line length and the record count are sized from the record
        // length.
        TextLineLayout layout = ReadTextLineLayout(info, GetFields(), kMaxRecordLength, kClassName);
        m_structureFieldCount = layout.fieldCount;
        m_numRecords = info.GetInt("NumberOfRecords", 0);
        m_recordLength = layout.recordLength;
        m_eolKind = layout.eolKind;
    });
}

void GZipFile::WriteStructure(KqIniFile *ini, KqPointerVector<KqField> *fields)
{
    KqWithCallpath("WriteStructure()", kClassName, [&] {
        std::unique_ptr<KqIniFile> own;
        if (ini == nullptr) {
            own.reset(CreateIniFile(GetFileName()));
            ini = own.get();
        }
        WriteStructureKeys(*ini, fields);
        KqIniSection &info = *ini->GetSection(kFileInfo);
        WriteTextLineLayout(info, {m_structureFieldCount, m_recordLength, m_eolKind},
                            &m_numRecords);
        if (ini->GetName() != nullptr)
            ini->Write(true, kIniFlags);
    });
}

void GZipFile::Create(const char *name, KqPointerVector<KqField> &fields, uint16_t primaryKeyFields,
                      bool buildIndexes)
{
    KqWithCallpath("Create()", kClassName, [&] {
        KqString structure = CompanionName(name, kStructureExtension);
        KqString data = CompanionName(name, kExtension);
        KqString keptName(GetFileName());
        uint16_t keptKey = GetPrimaryKeyFields();
        int32_t keptRecords = m_numRecords;
        auto restore = [&] {
            SetFileName(keptName);
            SetPrimaryKeyFields(keptKey);
            m_numRecords = keptRecords;
        };
        try {
            SetFileName(data);
            if (KqIOInterface::Exists(structure))
                KqThrowFileException("Header file \"%s\" already exists", kClassName, structure,
                                     structure.GetCString());
            {
                KqIniFile ini(structure, true, true, kIniFlags);
                SetPrimaryKeyFields(primaryKeyFields);
                if (buildIndexes)
                    BuildEmptyIndexes(data);
                m_numRecords = 0;
                WriteStructure(&ini, &fields);
                KqIniSection &info = *ini.GetSection(kFileInfo);
                info.SetInt("NumberOfFields", static_cast<int32_t>(fields.size()));
                info.SetInt("RecordLength", KqFileRecord::CalculateRecordLength(fields));
                info.SetInt("NumberOfRecords", 0);
                ini.Write(true, kIniFlags);
            }
            if (KqIOInterface::Exists(data))
                KqThrowFileException("Data file \"%s\" already exists", kClassName, data,
                                     data.GetCString());
            gzFile created = gzopen(data, "wb");
            if (created == nullptr || gzclose(created) != Z_OK)
                KqThrowFileException("Unable to create \"%s\"", kClassName, data,
                                     data.GetCString());
        } catch (...) {
            restore();
            throw;
        }
        restore();
    });
}

void GZipFile::Rename(const char *newName, const char *oldName, const char *)
{
    // The family goes as one set, as a fixed-column file's does: renamed a
    // file at a time, a kill between them would leave the data under one
    // name and its structure under the other.
    KqWithCallpath("Rename()", kClassName, [&] { MoveFamily(newName, oldName); });
}

void GZipFile::PackFields(KqPointerVector<KqField> &fields)
{
    int16_t offset = 0;
    for (KqField *field : fields) {
        field->SetByteOffset(offset);
        offset = static_cast<int16_t>(offset + field->GetLength());
    }
}

KqFileType &GZipFile::GetFileType() { return GZipFileType::GetInstance(); }
