#include "kq/text/TXDFile.h"

#include "platform/os/OsFile.h"

#include "kq/core/KqException.h"
#include "kq/core/KqFileException.h"
#include "kq/core/KqFileName.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniSection.h"
#include "kq/core/KqLRECLException.h"
#include "kq/core/KqNotImplementedError.h"
#include "kq/core/KqWriteBeside.h"
#include "kq/core/KqTailJournal.h"
#include "kq/file/KqBlobFile.h"
#include "kq/file/KqRecordSlots.h"
#include "kq/text/TXDFileType.h"
#include "kq/text/TXDRec.h"
#include "kq/text/TextLineLayout.h"
#include "kq/core/KqProgressInterface.h"
#include "kq/index/KqSort.h"
#include "kq/index/KqSortCKey.h"
#include "kq/index/KqSortFileWrapper.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {
constexpr const char *kClassName = "TXDFile";
constexpr const char *kFileInfo = "[FileInfo]";
// Structure files are opened with every section loaded and these flags.
constexpr int kIniFlags = KQIO_READ_SHARED;
// Encrypt and Decrypt open the rewritten file for reading and writing.
constexpr int kReopenFlags = KQIO_READ | KQIO_WRITE;
constexpr uint32_t kSortRunFiles = 8;

// Position of the first c among the first length bytes, -1 when absent.
int32_t FindByte(const char *text, int32_t length, char c)
{
    const void *hit = std::memchr(text, c, static_cast<size_t>(length));
    return hit != nullptr ? static_cast<int32_t>(static_cast<const char *>(hit) - text) : -1;
}

// The file's bytes from at up to size, a block at a time, as the walks over
// its lines take them.
auto BytesOf(KqIO &io, nativeint at, nativeint size)
{
    return [&io, at, size](char *into, size_t room) mutable -> size_t {
        const auto want =
            static_cast<uint32_t>(std::min<nativeint>(static_cast<nativeint>(room), size - at));
        const uint32_t got = want > 0 ? io.ReadFrom(at, into, want, false) : 0;
        at += got;
        return got;
    };
}
} // namespace

TXDFile::TXDFile(const char *name, int openFlags, const char *password,
                 const char *alternateStructure)
{
    m_io.SetWriteOrder(&m_blobTableFirst);
    KqWithCallpath("Constructor", kClassName, [&] {
        if (password != nullptr && *password != '\0')
            SetPassword("", password);
        if (name != nullptr && *name != '\0')
            Open(name, openFlags, password, alternateStructure, nullptr);
    });
}

TXDFile::~TXDFile()
{
    // The base's destructor tells the listeners and closes the rest. The
    // lines and the blob store reach the disk in the order Close keeps;
    // lines whose blobs the store could not record are not written, and
    // blobs are freed only once the lines that let them go are written.
    KqBlobFile *store = GetBlobFile();
    bool linesWritten = false;
    try {
        ForgetIndexesOfOtherData();
    } catch (...) {
    }
    try {
        if (m_io.GetIsOpen()) {
            // Under the write lock, as Close writes them; closing the file
            // lets it go.
            try {
                (void)TakeCloseLock();
            } catch (...) {
            }
            bool stored = store == nullptr;
            for (int attempt = 0; attempt < 2 && !stored; ++attempt) {
                try {
                    store->WriteDescriptors(false);
                    stored = true;
                } catch (...) {
                }
            }
            if (!stored)
                m_io.DropChanges();
            // The lines of every change made since the last write wait in
            // the buffer: a write refused once is tried again.
            bool flushed = false;
            for (int attempt = 0; attempt < 2 && stored && !flushed; ++attempt) {
                try {
                    m_io.Flush();
                    flushed = true;
                } catch (...) {
                }
            }
            // Refused twice, the lines are given up whole.
            if (stored && !flushed) {
                DropUnwrittenLines();
                CutUnfinishedLine();
            }
            // The store's last table, which gives up what no line names,
            // while the lock still stands; closed, the store is not closed
            // again when it goes.
            if (flushed && store != nullptr) {
                try {
                    store->Close();
                } catch (...) {
                }
            }
            m_io.Close();
            linesWritten = stored;
        }
    } catch (...) {
    }
    try {
        if (store != nullptr && !linesWritten)
            store->CloseKeepingAbandoned();
    } catch (...) {
    }
    m_io.SetWriteOrder(nullptr);
    // The base writes the indexes next, when these records cannot be
    // counted any more.
    try {
        ForgetIndexesOfOtherRecords();
    } catch (...) {
    }
}

uint16_t TXDFile::CalculateRecordLength(KqPointerVector<KqField> &fields)
{
    return KqFileRecord::CalculateRecordLength(fields);
}

// ---- Opening and closing ----------------------------------------------------------

void TXDFile::Open(const char *name, int openFlags, const char *password,
                   const char *alternateStructure, KqIniFile *ini)
{
    KqWithCallpath("Open()", kClassName, [&] {
        openFlags &= ~KQIO_TEXT;
        // Lines a writer that died was moving are put back first; its
        // unfinished journals go with the other work files below.
        try {
            KqTailJournal::Recover(name, false);
        } catch (KqException &) {
            if ((openFlags & KQIO_WRITE) != 0)
                throw;
        }
        StorePassword(password);
        OpenSetup(name, openFlags, alternateStructure, ini);
        KqPointerVector<KqField> &fields = GetFields();
        if (std::any_of(fields.begin(), fields.end(),
                        [](KqField *field) { return field->GetType() == 'B'; }))
            OpenBlobFile(GetFileName(), openFlags);
        int32_t end = 0;
        for (const KqField *field : fields)
            end = std::max<int32_t>(end, field->GetByteOffset() + field->GetLength());
        if (end > m_recordLength)
            KqThrowFileException("TXD record length is %d, but last field ends on %d", kClassName,
                                 GetFileName(), static_cast<int>(m_recordLength),
                                 static_cast<int>(end));
        if (m_io.GetIsOpen())
            m_io.Close();
        m_io.SetBufferSize(kBufferSize);
        m_io.Open(GetFileName(), openFlags);
        // The work files a sort or an index build that died left are cleared
        // through the family's mark (KqFamilyWork) as the open began: the
        // open lists no folder.
        KqFileName opened(GetFileName());
        m_fileNameOnly = opened.GetFileName();
        m_fileNameOnly << opened.GetExtension();

        bool scrambled = GetPassword()[0] != '\0';
        if (scrambled) {
            if (TXDRec::EolBytes(m_eolKind) == 0)
                m_eolKind = TXDRec::kEolCRLF;
            m_lineLength = m_recordLength + TXDRec::EolBytes(m_eolKind);
        } else {
            CalculateEOLAndLineLengthFromData();
        }
        AlignBufferToLines();
        // The records are counted from the size noted as seen: a change
        // another process makes from here on differs from it, and the first
        // lock counts them again.
        m_seen.Note(m_io, GetFileName());
        nativeint size = m_seen.GetSize();
        m_numRecords = 0;
        m_deadWritersPart = -1;
        if (size > 0) {
            if (!scrambled)
                CheckLayout(size);
            m_numRecords = CountRecords(size, true);
            m_io.Seek64Absolute(0);
        }
        CutDeadWritersPart();
        m_currentRecordNumber = 0;
        m_eofEndedSize = -1;
        m_blobMap.Clear();
        if (GetBlobFile() != nullptr)
            m_blobMap.RebindMap(fields);
        OpenFinish();
    });
}

void TXDFile::CalculateEOLAndLineLengthFromData()
{
    KqWithCallpath("CalculateEOLAndLineLengthFromData()", kClassName, [&] {
        nativeint size = m_io.GetFileSize64();
        if (size == 0) {
            m_eolKind = TXDRec::kEolCRLF;
            m_lineLength = m_recordLength + 2;
            return;
        }
        std::vector<char> text;
        int32_t length = 0, cr = -1, lf = -1;
        auto find = [&](nativeint most) {
            length = static_cast<int32_t>(std::min(most, size));
            text.assign(static_cast<size_t>(length) + 1, '\0');
            m_io.ReadFrom(0, text.data(), static_cast<uint32_t>(length), false);
            // A NUL byte ends the text.
            length = static_cast<int32_t>(strnlen(text.data(), static_cast<size_t>(length)));
            cr = FindByte(text.data(), length, '\r');
            lf = FindByte(text.data(), length, '\n');
        };
        find(m_recordLength + 2);
        // A first line longer than the record length ends further on, or
        // with an LF after the CR read last: its end is looked for as far
        // as a line may reach, so that the open names its true length.
        if ((cr < 0 && lf < 0) || (lf < 0 && cr == length - 1))
            find(kMaxRecordLength + 3);
        if (cr >= 0) {
            if (lf == cr + 1) {
                m_eolKind = TXDRec::kEolCRLF;
                m_lineLength = lf + 1;
            } else {
                m_eolKind = TXDRec::kEolCR;
                m_lineLength = cr + 1;
            }
        } else if (lf >= 0) {
            m_eolKind = TXDRec::kEolLF;
            m_lineLength = lf + 1;
        } else {
            KqThrowLRECLException("EOL indicator (CR or LF) not found at end of first record.",
                                  kClassName, GetFileName(), m_recordLength);
        }
    });
}

void TXDFile::CheckLayout(nativeint size)
{
    const int32_t L = m_lineLength;
    int32_t length = static_cast<int32_t>(std::min<nativeint>(3 * static_cast<nativeint>(L), size));
    std::vector<char> text(3 * static_cast<size_t>(L) + 1, '\0');
    m_io.ReadFrom(0, text.data(), static_cast<uint32_t>(length), false);
    length = static_cast<int32_t>(std::strlen(text.data()));
    int32_t cr = FindByte(text.data(), length, '\r');
    int32_t lf = FindByte(text.data(), length, '\n');
    if ((cr >= 1 && cr <= L - 3) || (lf >= 1 && lf <= L - 3))
        KqThrowLRECLException("CR or LF found embedded in record.", kClassName, GetFileName(), L);
    // The first line, as long as the structure file says, before any field
    // is read from it; then the second line's end.
    if (L - TXDRec::EolBytes(m_eolKind) != m_recordLength)
        RefuseMisfitLines(1);
    // A rest after the first line that holds no data is no second line.
    if (length > L && !TextHoldsNoData(text.data() + L, static_cast<size_t>(length - L))) {
        bool ends;
        switch (m_eolKind) {
        case TXDRec::kEolCR:
            ends = text[2 * L - 1] == '\r';
            break;
        case TXDRec::kEolLF:
            ends = text[2 * L - 1] == '\n';
            break;
        case TXDRec::kEolCRLF:
            ends = text[2 * L - 1] == '\n' && text[2 * L - 2] == '\r';
            break;
        default:
            KqThrowFileException("Unknown EOL type", kClassName, GetFileName());
        }
        if (!ends)
            RefuseMisfitLines(2);
    }
}

bool TXDFile::EndsInPlace(const char *line) const
{
    return TextLineEndsInPlace(line, m_lineLength, m_eolKind);
}

bool TXDFile::FindMisfitLine(int32_t &number, int32_t &length)
{
    return ::FindMisfitLine(BytesOf(m_io, 0, m_io.GetFileSize64()), m_eolKind, m_recordLength,
                            number, length);
}

void TXDFile::RefuseMisfitLines(int32_t recordRead)
{
    int32_t line = 0, length = 0;
    if (FindMisfitLine(line, length))
        RefuseLineLength(kClassName, GetFileName(), m_structureName, m_recordLength, line, length);
    // Every whole line fits: the file changed under the read. The record
    // read is named, with the record length that places it.
    const nativeint size = m_io.GetFileSize64();
    const std::string record = std::to_string(recordRead), name = GetFileName(),
                      structure = m_structureName.GetCString(),
                      recordLength = std::to_string(m_recordLength);
    if (static_cast<nativeint>(recordRead) * m_lineLength > size + (m_lastEndsInEof ? 1 : 0))
        KqThrowLRECLException(("Record " + record + " of \"" + name +
                               "\" lies past the end of the file, which now holds " +
                               std::to_string(size / m_lineLength) +
                               " lines of the record length " + recordLength +
                               " of its structure file \"" + structure +
                               "\": the file was changed since its lines were counted.")
                                  .c_str(),
                              kClassName, GetFileName(), m_recordLength);
    KqThrowLRECLException(("The line of record " + record + " of \"" + name +
                           "\" does not end where the record length " + recordLength +
                           " of its structure file \"" + structure + "\" says.")
                              .c_str(),
                          kClassName, GetFileName(), m_recordLength);
}

int32_t TXDFile::CountRecords(nativeint size, bool refuse)
{
    m_lastEndsInEof = false;
    m_restLooked = false;
    m_deadWritersPart = -1;
    m_partLineAt = -1;
    if (GetPassword()[0] != '\0') {
        // A scrambled file's line ends cannot be told from its text: from
        // five bytes a line on, a rest of up to L - 3 bytes after the last
        // whole line is not a line; a longer rest is a line without its end.
        nativeint count = m_lineLength >= 5 ? (size + 2) / m_lineLength : size / m_lineLength;
        if (refuse && count * m_lineLength > size)
            KqThrowException("The end-of-line indicator is missing from the last record.",
                             kClassName);
        return KqIOInterface::GetLongRepresentationOfNativeint(count);
    }
    // The lines are walked from the start of the last one that holds text,
    // found from the end: the empty lines and the ^Z that may follow it are
    // all the walk reads of a sound file besides that line.
    const nativeint start = LastLineStart(size);
    TextLinesTail tail;
    if (start >= 0)
        tail = WalkLinesFrom(start, size);
    // Part of a line another open is writing: the lines before it.
    if (start >= 0 && tail.fault != TextLinesTail::kNone && PartLineBeingWritten(tail, size)) {
        m_partLineAt = static_cast<nativeint>(tail.lines) * m_lineLength;
        return tail.lines;
    }
    // A line of another length before the last one moves it off its place:
    // the walk from the first line names the first that differs.
    if ((start < 0 || tail.fault != TextLinesTail::kNone) && refuse)
        tail = WalkLinesFrom(0, size);
    if (tail.fault != TextLinesTail::kNone && refuse) {
        if (tail.fault == TextLinesTail::kNoEnd)
            KqThrowException("The end-of-line indicator is missing from the last record.",
                             kClassName);
        RefuseLineLength(kClassName, GetFileName(), m_structureName, m_recordLength, tail.line,
                         tail.length);
    }
    // A count made again as others change the file counts a line that
    // differs as before: its read refuses it, naming it. A last line
    // without its end is no line that differs: the next write would go
    // after it.
    if ((start < 0 || tail.fault != TextLinesTail::kNone) && !refuse) {
        if (const int32_t lines = start >= 0 ? CountBeforeLineWithoutEnd(tail, size) : -1;
            lines >= 0)
            return lines;
        nativeint count = m_lineLength >= 5 ? (size + 2) / m_lineLength : size / m_lineLength;
        return KqIOInterface::GetLongRepresentationOfNativeint(count);
    }
    m_lastEndsInEof = tail.endsInEof;
    m_lastEndStandIn = kTextEofByte;
    return tail.lines;
}

int32_t TXDFile::CountBeforeLineWithoutEnd(const TextLinesTail &tail, nativeint size)
{
    // Lines are written from their first byte on: fewer bytes than a line
    // after the whole ones, with no end of line among them, are a line that
    // its writer did not end, or the start of one.
    const nativeint at = static_cast<nativeint>(tail.lines) * m_lineLength;
    const nativeint rest = size - at;
    if (tail.line != tail.lines + 1 || rest <= 0 || rest >= m_lineLength)
        return -1;
    std::vector<char> bytes(static_cast<size_t>(rest));
    if (m_io.ReadFrom(at, bytes.data(), static_cast<uint32_t>(rest), false) !=
        static_cast<uint32_t>(rest))
        return -1;
    const char last = m_eolKind == TXDRec::kEolCR ? '\r' : '\n';
    if (std::memchr(bytes.data(), last, bytes.size()) != nullptr)
        return -1;
    // A reader reads the lines before it, as its open would beside the
    // writer of that line; so does a writer, whose next line covers it,
    // unless it holds its record's whole text (a CR LF's CR at most, no
    // ^Z): a record only its end is missing from.
    if (tail.fault != TextLinesTail::kNoEnd || (m_io.GetOpenFlags() & KQIO_WRITE) == 0 ||
        std::memchr(bytes.data(), kTextEofByte, bytes.size()) != nullptr)
        return tail.lines;
    m_lastEndsInEof = true;
    m_lastEndStandIn = rest > m_recordLength ? '\r' : '\0';
    return tail.lines + 1;
}

nativeint TXDFile::LastLineStart(nativeint size)
{
    const nativeint L = m_lineLength;
    const char last = m_eolKind == TXDRec::kEolCR ? '\r' : '\n';
    std::vector<char> block(static_cast<size_t>(std::max<nativeint>(2 * L, 4096)));
    for (nativeint end = size; end > 0;) {
        const nativeint from = std::max<nativeint>(0, end - static_cast<nativeint>(block.size()));
        // A file another process shortened since its size was taken is
        // walked from its start, as far as it reaches now.
        if (m_io.ReadFrom(from, block.data(), static_cast<uint32_t>(end - from), false) !=
            static_cast<uint32_t>(end - from))
            return -1;
        for (nativeint at = end - from; at-- > 0;) {
            if (TextHoldsNoData(&block[static_cast<size_t>(at)], 1))
                continue;
            // The line that holds the last text begins a line's length
            // before, at a multiple of it, after the line before it ends.
            const nativeint start = (from + at) / L * L;
            if (start == 0)
                return 0;
            char before = 0;
            if (start - 1 >= from)
                before = block[static_cast<size_t>(start - 1 - from)];
            else
                m_io.ReadFrom(start - 1, &before, 1, false);
            return before == last ? start : -1;
        }
        end = from;
    }
    return 0;
}

TextLinesTail TXDFile::WalkLinesFrom(nativeint start, nativeint size)
{
    return WalkTextLines(BytesOf(m_io, start, size), m_eolKind, m_recordLength,
                         static_cast<int32_t>(start / m_lineLength));
}

void TXDFile::ReadLastLine(char *line)
{
    // Its record's bytes, then the end of line the ^Z stands for.
    m_io.ReadFrom(static_cast<nativeint>(m_numRecords - 1) * m_lineLength, line,
                  static_cast<uint32_t>(m_recordLength), true);
    char *end = line + m_recordLength;
    if (m_eolKind == TXDRec::kEolCRLF)
        *end++ = '\r';
    *end = m_eolKind == TXDRec::kEolCR ? '\r' : '\n';
}

bool TXDFile::EndLastLineInPlace()
{
    // A line written after it, or moved over it, would leave the ^Z inside
    // the file, or glue itself to the line: the line gets its end of line
    // first.
    if (!m_lastEndsInEof)
        return false;
    std::vector<char> line(static_cast<size_t>(m_lineLength));
    ReadLastLine(line.data());
    const int32_t eol = TXDRec::EolBytes(m_eolKind);
    // The end of line goes where the ^Z or a CR LF's CR stands, or after
    // the record's text.
    const int32_t held = m_lastEndStandIn != '\0' ? 1 : 0;
    const nativeint at = static_cast<nativeint>(m_numRecords) * m_lineLength - eol;
    m_eofEndedSize = at + held;
    // The bytes that make the file longer (a CR LF's LF) go to the disk
    // first, on their own: a device that refuses them has changed nothing.
    // The end of line then goes through the window, which reaches on to
    // the lines that follow, so that they are written with it as they
    // would be after a line that ends in place.
    try {
        if (eol > held)
            m_io.WriteTo(m_eofEndedSize, line.data() + m_recordLength + held,
                         static_cast<uint32_t>(eol - held));
        m_io.Seek64Absolute(at);
        m_io.Write(line.data() + m_recordLength, static_cast<uint32_t>(eol));
    } catch (KqException &) {
        PutEofBack();
        throw;
    }
    m_lastEndsInEof = false;
    return true;
}

void TXDFile::Close()
{
    KqWithCallpath("Close()", kClassName, [&] {
        // Written here, where a refusal reaches the caller (the store's own
        // close cannot report), the file then staying open for another try.
        // The lines and the store's last table, which gives up the memos no
        // line names, are written under the data file's write lock, which
        // a reader's lock excludes: no reader reads the table part way.
        if (m_io.GetIsOpen() && GetBlobFile() != nullptr) {
            const bool locked = TakeCloseLock();
            try {
                Flush();
                GetBlobFile()->Close();
            } catch (...) {
                GetBlobFile()->SetReadersMayLook(false);
                if (locked)
                    m_io.UnLock(KQLOCK_WRITE, 0, 0);
                throw;
            }
            if (locked)
                m_io.UnLock(KQLOCK_WRITE, 0, 0);
        }
        KqFile::Close();
        m_lentBytes = nullptr;
        m_lentSize = 0;
        m_ahead.clear();
        if (m_io.GetIsOpen()) {
            // Lines the device refuses at the last write are given up whole.
            try {
                m_io.Flush();
            } catch (KqException &) {
                DropUnwrittenLines();
                CutUnfinishedLine();
                m_io.Close();
                throw;
            }
            m_io.Close();
        }
    });
}

bool TXDFile::TakeCloseLock()
{
    // Only a writer of a file with memos writes a table; one that holds the
    // write lock already writes under it, and one that holds its own read
    // lock keeps it. A lock another object of this process holds in the way
    // is not waited for, which would be without end: the writes then go
    // under that read lock, and readers of other processes may read the
    // store meanwhile, so the store writes its tables where they read none.
    if (GetBlobFile() == nullptr || (m_io.GetOpenFlags() & KQIO_WRITE) == 0 ||
        GetWriteLockCount() > 0)
        return false;
    GetBlobFile()->SetReadersMayLook(true);
    const bool locked = GetSharedLockCount() == 0 && m_io.LockIfNotHeldHere(KQLOCK_WRITE);
    GetBlobFile()->SetReadersMayLook(!locked);
    return locked;
}

void TXDFile::Flush()
{
    KqWithCallpath("Flush()", kClassName, [&] {
        if (!m_io.GetIsOpen())
            return;
        WriteBlobTableFirst();
        m_io.Flush();
    });
}

void TXDFile::CutUnfinishedLine()
{
    // A write the device refused part way (a full disk) can leave part of a
    // line at the file's end: no line the caller was told was written, and
    // one the next open would refuse as too short. With the lines that were
    // not written given up, the file goes back to its whole lines; a line
    // ending in a ^Z is one of them.
    PutEofBack();
    try {
        const nativeint size = m_io.GetFileSize64();
        const nativeint rest = m_lastEndsInEof ? 0 : size % m_lineLength;
        if (rest > 0 && (m_io.GetOpenFlags() & KQIO_WRITE) != 0)
            m_io.Truncate64(rest);
        // The refused write's note names no part any more.
        m_io.ClearGrowthNote();
    } catch (KqException &) {
    }
    PutEofBack();
}

void TXDFile::WriteBlobTableFirst()
{
    // A line reaches the disk only after the store's table holds the blobs
    // it names; blobs that lines let go keep their areas until those lines
    // are written too.
    if (GetBlobFile() != nullptr)
        GetBlobFile()->WriteDescriptors(false);
}

void TXDFile::Refresh()
{
    KqWithCallpath("Refresh()", kClassName, [&] {
        Flush();
        // Lines others wrote since are read as they are now.
        for (AheadWindow &window : m_ahead)
            window.size = 0;
        m_numRecords = CountRecords(m_io.GetFileSize64(), false);
        KqFile::Refresh();
    });
}

// ---- Records ----------------------------------------------------------------------------

KqFileRecord *TXDFile::GetNewRecord()
{
    return KqWithCallpath("GetNewRecord()", kClassName, [&] {
        return new TXDRec(GetFields(), GetBlobFile(), m_lineLength, m_eolKind);
    });
}

TXDRec &TXDFile::LineOf(KqFileRecord &record)
{
    // Asked for every record read: the common exact type is a comparison,
    // where a cast searches the class tree.
    auto *line = typeid(record) == typeid(TXDRec) ? static_cast<TXDRec *>(&record)
                                                  : dynamic_cast<TXDRec *>(&record);
    // A line of another length or end would shift every line after it.
    if (line == nullptr || line->GetLineLength() != m_lineLength || line->GetEOLKind() != m_eolKind)
        KqThrowException(
            "Record does not have the line layout of \"%s\" (%d bytes, end of line %d)", kClassName,
            GetFileName(), static_cast<int>(m_lineLength), static_cast<int>(m_eolKind));
    return *line;
}

void TXDFile::CheckPosition(int32_t position, int32_t last) const
{
    KqCheckRecordSlot(position, last, kClassName);
}

void TXDFile::SeekRecord(int32_t position)
{
    m_io.Seek64Absolute(static_cast<nativeint>(position - 1) * m_lineLength);
}

void TXDFile::HoldWholeFile(int32_t limit)
{
    KqWithCallpath("HoldWholeFile()", kClassName, [&] { m_io.HoldWholeFile(limit); });
}

void TXDFile::ReadAhead(int32_t windows, int32_t most)
{
    m_ahead.clear();
    if ((m_io.GetOpenFlags() & KQIO_WRITE) != 0 || windows < 1 || most < 1)
        return;
    m_ahead.resize(static_cast<size_t>(windows));
    m_aheadMost = most;
}

bool TXDFile::ReadFromWindows(nativeint at, char *into, nativeint size)
{
    if (m_ahead.empty() || size > m_aheadMost)
        return false;
    const nativeint end = at + size;
    AheadWindow *load = nullptr;
    for (AheadWindow &window : m_ahead) {
        if (window.size == 0)
            continue;
        const nativeint windowEnd = window.begin + window.size;
        if (window.begin <= at && end <= windowEnd) {
            std::memcpy(into, window.bytes.get() + (at - window.begin), static_cast<size_t>(size));
            window.used = ++m_aheadTurn;
            return true;
        }
        // The run carries on from this window's bytes: the place it reads
        // moves forward.
        if (window.begin <= at && at <= windowEnd)
            load = &window;
    }
    nativeint want = size;
    if (load != nullptr) {
        want =
            std::max<nativeint>(size, std::min<nativeint>(2 * nativeint{load->size}, m_aheadMost));
    } else {
        // A new place: the window least recently used, first as large as
        // the run, as a read at a random place costs no more than before.
        load = &*std::min_element(
            m_ahead.begin(), m_ahead.end(),
            [](const AheadWindow &a, const AheadWindow &b) { return a.used < b.used; });
    }
    want = std::min(want, static_cast<nativeint>(m_numRecords) * m_lineLength - at);
    if (want < size)
        return false;
    if (load->bytes == nullptr)
        load->bytes = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(m_aheadMost));
    load->size = 0;
    uint32_t got = 0;
    try {
        got = m_io.ReadFrom(at, load->bytes.get(), static_cast<uint32_t>(want), false);
    } catch (KqException &) {
        // Refused as the plain read of the run refuses it.
        return false;
    }
    // Lines the file no longer holds: the plain read refuses them.
    if (got < size)
        return false;
    load->begin = at;
    load->size = static_cast<int32_t>(got);
    load->used = ++m_aheadTurn;
    std::memcpy(into, load->bytes.get(), static_cast<size_t>(size));
    return true;
}

void TXDFile::ReadLinesFrom(const char *bytes, size_t size)
{
    m_lentBytes = bytes;
    m_lentSize = bytes != nullptr ? size : 0;
}

void TXDFile::ReadRun(int32_t first, int32_t count, char *lines)
{
    CheckPosition(first, m_numRecords);
    CheckPosition(first + (count - 1), m_numRecords);
    if (m_lastEndsInEof && first + (count - 1) == m_numRecords) {
        if (count > 1)
            ReadRun(first, count - 1, lines);
        ReadLastLine(lines + static_cast<nativeint>(count - 1) * m_lineLength);
        return;
    }
    nativeint size = static_cast<nativeint>(count) * m_lineLength;
    if (size > static_cast<nativeint>(UINT32_MAX))
        KqThrowException("%d lines are too many to read at once", kClassName,
                         static_cast<int>(count));
    const nativeint at = static_cast<nativeint>(first - 1) * m_lineLength;
    // The lent part of the run is copied, the rest read from the file.
    nativeint lent = 0;
    if (m_lentBytes != nullptr && static_cast<size_t>(at) < m_lentSize) {
        lent = std::min<nativeint>(size, static_cast<nativeint>(m_lentSize) - at);
        std::memcpy(lines, m_lentBytes + at, static_cast<size_t>(lent));
    }
    if (lent < size && !ReadFromWindows(at + lent, lines + lent, size - lent)) {
        const nativeint got =
            m_io.ReadFrom(at + lent, lines + lent, static_cast<uint32_t>(size - lent), false);
        // Lines the file no longer holds: the first of them is named.
        if (got < size - lent)
            RefuseMisfitLines(first + static_cast<int32_t>((lent + got) / m_lineLength));
    }
    const char *password = GetPassword();
    if (password != nullptr && *password != '\0') {
        for (int32_t i = 0; i < count; ++i)
            KqFileRecord::Decrypt(lines + static_cast<nativeint>(i) * m_lineLength,
                                  static_cast<uint16_t>(m_lineLength), password);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        if (!EndsInPlace(lines + static_cast<nativeint>(i) * m_lineLength))
            RefuseMisfitLines(first + i);
}

void TXDFile::ReadLines(const int32_t *records, size_t count, char *lines)
{
    KqWithCallpath("ReadLines()", kClassName, [&] {
        const auto length = static_cast<size_t>(m_lineLength);
        for (size_t at = 0; at < count;) {
            size_t run = 1;
            while (at + run < count && records[at + run] == records[at] + static_cast<int32_t>(run))
                ++run;
            ReadRun(records[at], static_cast<int32_t>(run), lines + at * length);
            at += run;
        }
    });
}

bool TXDFile::ReadLines(int32_t first, int32_t count, char *lines)
{
    return KqWithCallpath("ReadLines()", kClassName, [&] {
        if (typeid(*this) != typeid(TXDFile))
            return false;
        if (count > 0)
            ReadRun(first, count, lines);
        return true;
    });
}

void TXDFile::GotoRecord(int32_t recordNumber, KqFileRecord *target)
{
    KqWithCallpath("GotoRecord()", kClassName, [&] {
        if (recordNumber < 1)
            CheckPosition(recordNumber, m_numRecords);
        TXDRec &line = LineOf(target != nullptr ? *target : *GetCurrentRecord());
        SeekRecord(recordNumber);
        if (m_lastEndsInEof && recordNumber == m_numRecords) {
            ReadLastLine(line.GetLine());
        } else {
            try {
                line.ReadRecord(m_io, GetPassword());
            } catch (KqException &) {
                // A line the file no longer holds is named, as a line out
                // of place is.
                if (GetPassword()[0] != '\0' ||
                    static_cast<nativeint>(recordNumber) * m_lineLength <= m_io.GetFileSize64())
                    throw;
                RefuseMisfitLines(recordNumber);
            }
        }
        if (GetPassword()[0] == '\0' && !EndsInPlace(line.GetLine()))
            RefuseMisfitLines(recordNumber);
        LoadBlobMap(line);
        m_currentRecordNumber = recordNumber;
    });
}

void TXDFile::VisitRecords(int32_t first, int32_t last, KqFileRecord &record,
                           const std::function<void(int32_t)> &visit)
{
    // A type built on this one finds its records its own way; a record of
    // another layout, or a first record out of range, is refused as going
    // to it refuses it.
    auto *line = typeid(record) == typeid(TXDRec) ? static_cast<TXDRec *>(&record) : nullptr;
    if (typeid(*this) != typeid(TXDFile) || line == nullptr || first < 1 ||
        line->GetLineLength() != m_lineLength || line->GetEOLKind() != m_eolKind) {
        KqFile::VisitRecords(first, last, record, visit);
        return;
    }
    const auto length = static_cast<size_t>(m_lineLength);
    const int32_t perBlock = std::max<int32_t>(1, kBufferSize / m_lineLength);
    std::vector<char> block(static_cast<size_t>(std::min(perBlock, std::max(last - first + 1, 1))) *
                            length);
    for (int32_t at = first; at <= last;) {
        const int32_t count = std::min(perBlock, last - at + 1);
        bool read = true;
        try {
            ReadRun(at, count, block.data());
        } catch (KqException &) {
            read = false;
        }
        if (!read) {
            // Lines the file no longer holds (it shrank beneath its count):
            // read one by one, the records before them are visited and the
            // refusal is the one going to the missing record gives.
            KqFile::VisitRecords(at, at + count - 1, record, visit);
        } else {
            for (int32_t i = 0; i < count; ++i) {
                std::memcpy(line->GetLine(), block.data() + static_cast<size_t>(i) * length,
                            length);
                LoadBlobMap(*line);
                m_currentRecordNumber = at + i;
                visit(at + i);
            }
        }
        at += count;
    }
}

bool TXDFile::RecordsNameMemos()
{
    return KqWithCallpath("RecordsNameMemos()", kClassName, [&] {
        if (m_numRecords == 0)
            return false;
        KqBlobFieldMap map;
        map.RebindMap(GetFields());
        TXDRec line(GetFields(), nullptr, m_lineLength, m_eolKind);
        const auto length = static_cast<size_t>(m_lineLength);
        const int32_t perBlock = std::max<int32_t>(1, kBufferSize / m_lineLength);
        std::vector<char> block(static_cast<size_t>(std::min(perBlock, m_numRecords)) * length);
        for (int32_t at = 1; at <= m_numRecords;) {
            const int32_t count = std::min(perBlock, m_numRecords - at + 1);
            ReadRun(at, count, block.data());
            for (int32_t i = 0; i < count; ++i) {
                std::memcpy(line.GetLine(), block.data() + static_cast<size_t>(i) * length, length);
                map.SetBlobIDs(line);
                for (int32_t number : map.GetBlobNumbers()) {
                    if (number >= 1)
                        return true;
                }
            }
            at += count;
        }
        return false;
    });
}

int32_t TXDFile::DataAppend(KqFileRecord &record)
{
    return KqWithCallpath("DataAppend()", kClassName, [&] {
        RecordsWriting();
        TXDRec &line = LineOf(record);
        if (!m_restLooked)
            CutRestAfterLines();
        const EofEndGuard eofEnd(*this);
        // The record's blobs are written and counted before the line that
        // names them: a refusal leaves no line naming a blob the store
        // lacks, and takes the counts back. A line that goes into the
        // buffer beside the lines before it cannot be refused, and leaves
        // them there: appends then write their lines, and the store's table
        // before them, a buffer at a time.
        if (!m_io.WritesInBuffer(static_cast<nativeint>(m_numRecords) * m_lineLength,
                                 static_cast<uint32_t>(m_lineLength)))
            WriteLinesBeforeBlobs();
        AddBlobReferencesOf(line);
        WithBlobReferencesTakenBackOnFailure(line, [&] {
            SeekRecord(m_numRecords + 1);
            line.WriteRecord(m_io, GetPassword());
            SeekRecord(m_numRecords + 1);
        });
        ++m_numRecords;
        m_currentRecordNumber = m_numRecords;
        LoadBlobMap(line);
        return m_numRecords;
    });
}

void TXDFile::CutRestAfterLines()
{
    m_restLooked = true;
    // A scrambled file's rest cannot be told from its lines; it is shorter
    // than a line, which the next line written covers.
    if ((m_io.GetOpenFlags() & KQIO_WRITE) == 0 || GetPassword()[0] != '\0')
        return;
    // The lines end at the last one's end of line, or at the ^Z or a CR
    // LF's CR in its place, or at its text.
    const nativeint end =
        static_cast<nativeint>(m_numRecords) * m_lineLength -
        (m_lastEndsInEof ? TXDRec::EolBytes(m_eolKind) - (m_lastEndStandIn != '\0' ? 1 : 0) : 0);
    // Nothing was written since the count: the file's size is the disk's,
    // and the window stays as it is for the write that follows.
    const nativeint size = m_io.GetFileSize64();
    if (size <= end)
        return;
    auto read = BytesOf(m_io, end, size);
    std::vector<char> block(65536);
    for (size_t got; (got = read(block.data(), block.size())) > 0;)
        if (!TextHoldsNoData(block.data(), got))
            return;
    m_io.Truncate64(size - end);
}

void TXDFile::MoveLinesJournaled(nativeint from, bool moves, const std::function<void()> &change)
{
    if (moves)
        WriteBlobTableFirst();
    KqTailJournal::Guard(m_io, from, moves, change, [this] { DropUnwrittenLines(); });
}

int32_t TXDFile::DataInsert(int32_t position, KqFileRecord &record)
{
    return KqWithCallpath("DataInsert()", kClassName, [&] {
        RecordsWriting();
        CheckPosition(position, m_numRecords + 1);
        TXDRec &line = LineOf(record);
        if (!m_restLooked)
            CutRestAfterLines();
        const EofEndGuard eofEnd(*this);
        nativeint from = static_cast<nativeint>(position - 1) * m_lineLength;
        nativeint count = static_cast<nativeint>(m_numRecords - position + 1) * m_lineLength;
        // The lines move in the buffer after it was written back (CopyBlock
        // flushes first): when the device refuses them, the buffer forgets
        // them, and the file and this object keep the lines as they were.
        // Lines that move are saved beside first, so that a failure or a
        // crash part way puts them back.
        WriteLinesBeforeBlobs();
        AddBlobReferencesOf(line);
        WithBlobReferencesTakenBackOnFailure(line, [&] {
            MoveLinesJournaled(from, count > 0, [&] {
                if (count > 0)
                    KqIOInterface::CopyBlock(m_io, from + m_lineLength, from, count);
                SeekRecord(position);
                line.WriteRecord(m_io, GetPassword());
            });
        });
        ++m_numRecords;
        LoadBlobMap(line);
        return position;
    });
}

void TXDFile::DataDelete(int32_t position, KqFileRecord *oldImage)
{
    KqWithCallpath("DataDelete()", kClassName, [&] {
        RecordsWriting();
        CheckPosition(position, m_numRecords);
        TXDRec &line = LineOf(oldImage != nullptr ? *oldImage : *GetCurrentRecord());
        const EofEndGuard eofEnd(*this);
        WriteLinesBeforeBlobs();
        SeekRecord(position);
        line.ReadRecord(m_io, GetPassword());
        // The line goes only if its memos can be let go.
        CheckMemosHeld(line);
        nativeint to = static_cast<nativeint>(position - 1) * m_lineLength;
        nativeint count = static_cast<nativeint>(m_numRecords - position) * m_lineLength;
        // Empty lines or a ^Z after the last line go with the line cut off
        // the end, which would otherwise leave part of a line behind them.
        const nativeint after = std::max<nativeint>(
            0, m_io.GetFileSize64() - static_cast<nativeint>(m_numRecords) * m_lineLength);
        MoveLinesJournaled(to, count > 0, [&] {
            if (count > 0)
                KqIOInterface::CopyBlock(m_io, to, to + m_lineLength, count);
            m_io.Truncate64(m_lineLength + after);
        });
        if (GetBlobFile() != nullptr) {
            LoadBlobMap(line);
            ReleaseBlobReferences();
            LoadBlobMap(*GetCurrentRecord());
        }
        --m_numRecords;
    });
}

int32_t TXDFile::DataModify(int32_t position, KqFileRecord &record, KqFileRecord *oldImage)
{
    return KqWithCallpath("DataModify()", kClassName, [&] {
        RecordsWriting();
        CheckPosition(position, m_numRecords);
        TXDRec &line = LineOf(record);
        if (!m_restLooked)
            CutRestAfterLines();
        const EofEndGuard eofEnd(*this);
        WriteLinesBeforeBlobs();
        SeekRecord(position);
        // The blobs the line on disk names are the ones it lets go, whichever
        // record is current.
        if (oldImage == nullptr && GetBlobFile() != nullptr)
            oldImage = GetScratchRecord();
        if (oldImage != nullptr) {
            TXDRec &old = LineOf(*oldImage);
            old.ReadRecord(m_io, GetPassword());
            LoadBlobMap(old);
            SeekRecord(position);
        }
        // A line that names the very memos the line on disk names (a memo
        // kept as read) changes no count: the line takes the old one's place
        // in one write, and no table need go before it.
        bool sameMemos = false;
        if (GetBlobFile() != nullptr) {
            line.CheckMemosBelongTo(GetBlobFile());
            KqBlobFieldMap map = m_blobMap;
            map.SetBlobIDs(line);
            sameMemos = map.GetBlobNumbers() == m_blobMap.GetBlobNumbers();
        }
        if (sameMemos) {
            try {
                line.WriteRecord(m_io, GetPassword());
            } catch (KqException &) {
                DropUnwrittenLines();
                throw;
            }
            return position;
        }
        // The new line's blobs are counted before the old line's are let go:
        // a blob both name is never freed on the way, and a refused blob
        // write leaves the old line and its blobs. The old line's memos are
        // known to be held first, so that their release cannot be refused
        // once the new line is written.
        if (GetBlobFile() != nullptr)
            GetBlobFile()->CheckHeld(m_blobMap);
        AddBlobReferencesOf(line);
        WithBlobReferencesTakenBackOnFailure(line, [&] { line.WriteRecord(m_io, GetPassword()); });
        if (GetBlobFile() != nullptr) {
            ReleaseBlobReferences();
            LoadBlobMap(line);
        }
        return position;
    });
}

void TXDFile::Empty()
{
    KqWithCallpath("Empty()", kClassName, [&] {
        // The lines go before the memos: a process stopped between the two
        // leaves memos that no line names, never a line that names a memo
        // the emptied store gave up, whose number a new memo would take.
        m_io.Truncate64(0);
        // No ^Z goes back after a refused write on the lines written since.
        m_lastEndsInEof = false;
        m_eofEndedSize = -1;
        m_restLooked = true;
        if (GetBlobFile() != nullptr)
            GetBlobFile()->Empty();
        KqForgetAllRecords(*this, [&] {
            m_currentRecordNumber = 0;
            m_numRecords = 0;
        });
    });
}

// ---- Blob references ------------------------------------------------------------------

void TXDFile::LoadBlobMap(KqFileRecord &record)
{
    if (GetBlobFile() != nullptr)
        m_blobMap.SetBlobIDs(record);
}

void TXDFile::AddBlobReferencesOf(KqFileRecord &record)
{
    if (GetBlobFile() == nullptr)
        return;
    record.CheckMemosBelongTo(GetBlobFile());
    // The map of the line on disk stays as it is until the new line is
    // written.
    KqBlobFieldMap map = m_blobMap;
    map.SetBlobIDs(record);
    GetBlobFile()->IncrementReferenceCounts(map);
}

void TXDFile::CheckMemosHeld(KqFileRecord &record)
{
    if (GetBlobFile() == nullptr)
        return;
    KqBlobFieldMap map = m_blobMap;
    map.SetBlobIDs(record);
    GetBlobFile()->CheckHeld(map);
}

void TXDFile::ReleaseBlobReferences()
{
    if (GetBlobFile() != nullptr)
        GetBlobFile()->DecrementReferenceCounts(m_blobMap);
}

void TXDFile::WriteLinesBeforeBlobs()
{
    // With blobs, the lines written before are on the disk before a line
    // is counted: a refusal of the write that follows is that line's alone,
    // and forgetting its bytes forgets nothing else. The store's table that
    // holds their blobs goes first (BlobTableFirst).
    if (GetBlobFile() != nullptr)
        m_io.Flush();
}

void TXDFile::BlobTableFirst::BeforeWrite()
{
    if (KqBlobFile *store = m_file.GetBlobFile())
        store->WriteTableBeforeRecords();
}

void TXDFile::BlobTableFirst::AfterWriteBack()
{
    if (KqBlobFile *store = m_file.GetBlobFile())
        store->RecordsWritten();
}

void TXDFile::WithBlobReferencesTakenBackOnFailure(KqFileRecord &record,
                                                   const std::function<void()> &write)
{
    try {
        write();
    } catch (KqException &) {
        if (GetBlobFile() != nullptr) {
            // The line is not written: its bytes are forgotten, and the
            // blobs it would have named are counted as before, freed when no
            // other line names them.
            DropUnwrittenLines();
            KqBlobFieldMap map = m_blobMap;
            map.SetBlobIDs(record);
            try {
                GetBlobFile()->RefuseReferences(map);
            } catch (KqException &) {
            }
        }
        throw;
    }
}

// ---- Structure file -----------------------------------------------------------------------

void TXDFile::ReadStructure(KqIniFile *ini)
{
    KqWithCallpath("ReadStructure", kClassName, [&] {
        std::unique_ptr<KqIniFile> own;
        if (ini == nullptr) {
            own.reset(GetIniFile(GetFileName()));
            ini = own.get();
        }
        KqFile::ReadStructure(ini);
        m_structureName = ini->GetName() != nullptr && ini->GetName()[0] != '\0'
                              ? KqString(ini->GetName())
                              : CompanionName(GetFileName(), kStructureExtension);
        KqIniSection &info = *ini->GetSection(kFileInfo);
        TextLineLayout layout = ReadTextLineLayout(info, GetFields(), kMaxRecordLength, kClassName);
        m_structureFieldCount = layout.fieldCount;
        m_recordLength = layout.recordLength;
        m_eolKind = layout.eolKind;
    });
}

void TXDFile::WriteStructure(KqIniFile *ini, KqPointerVector<KqField> *fields)
{
    KqWithCallpath("WriteStructure", kClassName, [&] {
        // The file's own structure file is built anew; writing it replaces
        // the old one only once the new one is whole.
        std::unique_ptr<KqIniFile> own;
        if (ini == nullptr) {
            own.reset(CreateIniFile(GetFileName()));
            ini = own.get();
        }
        // The common keys, then the layout keys, and the file is written
        // once, whole.
        WriteStructureKeys(*ini, fields);
        KqIniSection &info = *ini->GetSection(kFileInfo);
        WriteTextLineLayout(info, {m_structureFieldCount, m_recordLength, m_eolKind});
        if (ini->GetName() != nullptr)
            ini->Write(true, kIniFlags);
    });
}

void TXDFile::Create(const char *name, KqPointerVector<KqField> &fields, uint16_t primaryKeyFields,
                     bool buildIndexes)
{
    KqWithCallpath("Create()", kClassName, [&] {
        KqString structure = CompanionName(name, kStructureExtension);
        KqString data = CompanionName(name, kExtension);
        // The structure file names the new data file and its key; this
        // object keeps its own name and key.
        KqString keptName(GetFileName());
        uint16_t keptKey = GetPrimaryKeyFields();
        auto restore = [&] {
            SetFileName(keptName);
            SetPrimaryKeyFields(keptKey);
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
                WriteStructure(&ini, &fields);
                KqIniSection &info = *ini.GetSection(kFileInfo);
                info.SetInt("NumberOfFields", static_cast<int32_t>(fields.size()));
                info.SetInt("RecordLength", CalculateRecordLength(fields));
                ini.Write(true, kIniFlags);
            }
            if (KqIOInterface::Exists(data))
                KqThrowFileException("Data file \"%s\" already exists", kClassName, data,
                                     data.GetCString());
            KqIO created(data, KQIO_WRITE | KQIO_CREATE);
            created.Close();
        } catch (...) {
            restore();
            throw;
        }
        restore();
    });
}

void TXDFile::Rename(const char *newName, const char *oldName, const char *)
{
    // The structure's FileName names the new data file, as a copy's does.
    KqWithCallpath("RenameFile()", kClassName, [&] { MoveFamily(newName, oldName); });
}

int64_t TXDFile::CopiedDataSize(KqIO &in)
{
    // A type built on this one reads its lines its own way.
    if (typeid(*this) != typeid(TXDFile))
        return KqFile::CopiedDataSize(in);
    // The source's lines are counted as an open for reading counts them,
    // by an object of its own that opens nothing else, so that the copy
    // holds them and not part of a line after them: a writer's, or a
    // killed writer's, whose note the copy does not have. A source that
    // its open refuses, or one only its password reads, is copied whole:
    // the copy is refused as it is.
    const nativeint whole = in.GetFileSize64();
    try {
        TXDFile source;
        source.SetFileName(in.GetFileName());
        source.ReadStructure(nullptr);
        source.m_io.Open(source.GetFileName(), KQIO_READ);
        source.CalculateEOLAndLineLengthFromData();
        const nativeint size = source.m_io.GetFileSize64();
        if (size > 0) {
            source.CheckLayout(size);
            (void)source.CountRecords(size, true);
        }
        return source.m_partLineAt >= 0 ? source.m_partLineAt : size;
    } catch (KqException &) {
        return whole;
    }
}

void TXDFile::PackFields(KqPointerVector<KqField> &fields)
{
    KqWithCallpath("PackFields()", kClassName, [&] {
        int16_t offset = 0;
        for (KqField *field : fields) {
            field->SetByteOffset(offset);
            offset = static_cast<int16_t>(offset + field->GetLength());
        }
    });
}

void TXDFile::SetRecordLengthToOriginal()
{
    KqWithCallpath("SetRecordLengthToOriginal()", kClassName,
                   [&] { m_recordLength = OriginalRecordLength(); });
}

int16_t TXDFile::OriginalRecordLength()
{
    KqIniFile ini(CompanionName(GetFileName(), kStructureExtension), true, false, kIniFlags);
    int32_t count = ini.GetSection(kFileInfo)->GetInt("NumberOfFields", 0);
    KqString name("Field");
    name << count;
    KqIniSection &last = *ini.GetSection(name);
    return static_cast<int16_t>(last.GetInt("ByteOffset", 0) + last.GetInt("Length", 0));
}

// ---- Passwords ------------------------------------------------------------------------------

void TXDFile::RewriteLines(KqIO &out, const char *password, int32_t dataLength)
{
    std::unique_ptr<KqFileRecord> record(GetNewRecord());
    TXDRec &line = LineOf(*record);
    bool scramble = password != nullptr && *password != '\0';
    // Lines shorter than the length are padded with blanks, which read as
    // the blank fields that the short line held.
    int32_t eolBytes = TXDRec::EolBytes(m_eolKind);
    std::vector<char> copy(static_cast<size_t>(dataLength + eolBytes));
    int32_t kept = std::min(dataLength, line.GetDataLength());
    for (int32_t i = 1; i <= m_numRecords; ++i) {
        GotoRecord(i, record.get());
        std::memset(copy.data(), ' ', copy.size());
        std::memcpy(copy.data(), line.GetLine(), static_cast<size_t>(kept));
        std::memcpy(copy.data() + dataLength, line.GetLine() + line.GetDataLength(),
                    static_cast<size_t>(eolBytes));
        if (scramble)
            KqFileRecord::Encrypt(copy.data(), static_cast<uint16_t>(copy.size()), password);
        out.Write(copy.data(), static_cast<uint32_t>(copy.size()));
    }
}

template <class Body>
KqString TXDFile::ReplaceLines(const char *password, int32_t dataLength, Body &&newStructure)
{
    // The new lines go to a file beside the data file, which replaces the
    // data file only once they are all written and the structure file
    // describes them.
    KqString data(GetFileName());
    KqWriteBesideNamed(data, "txd", true, [&](const char *written) {
        KqIO out(written, KQIO_READ | KQIO_WRITE | KQIO_CREATE);
        RewriteLines(out, password, dataLength);
        out.Close();
        newStructure();
        Close();
    });
    return data;
}

void TXDFile::KqEncrypt(const char *password)
{
    KqWithCallpath("KqEncrypt()", kClassName, [&] {
        KqString oldPassword(GetPassword());
        // A scrambled file is opened with the line length of its structure
        // file, since its bytes show no end of line.
        KqString data = ReplaceLines(password, m_recordLength, [&] {
            SetPassword(oldPassword, password);
            WriteStructure(nullptr, nullptr);
        });
        Open(data, kReopenFlags, password, nullptr, nullptr);
    });
}

void TXDFile::KqDecrypt(const char *password)
{
    KqWithCallpath("KqDecrypt()", kClassName, [&] {
        // The plain lines end where the last field ends, as the record
        // length written beside them says: a longer line would put its end
        // of line out of reach of the next Open. What is cut is the padding
        // that scrambling gave lines shorter than the structure file's
        // record length, or bytes that no field covers.
        KqString data = ReplaceLines(nullptr, OriginalRecordLength(), [&] {
            SetPassword(password, "");
            SetRecordLengthToOriginal();
            WriteStructure(nullptr, nullptr);
        });
        Open(data, kReopenFlags, nullptr, nullptr, nullptr);
    });
}

// ---- Sorting ------------------------------------------------------------------------------

namespace {
// The sort's output for a fixed-column file: the sorted lines go to a new
// file beside the data file instead of over its records, so that a sort cut
// short leaves the old file whole. Lines only change places, so every blob
// a line names is named as often as before.
class SortedLines : public KqSortFileWrapper
{
public:
    SortedLines(KqFile &file, KqVector<uint16_t> &keyFields, KqOutputStreamInterface &out,
                const char *password)
        : KqSortFileWrapper(file, keyFields), m_out(out), m_password(password)
    {
    }

    void PutNextRecord(uint32_t, const void *buffer) override
    {
        KqFileRecord &record = GetRecord();
        record.SetRecordData(static_cast<const unsigned char *>(buffer) + GetKeyLength());
        static_cast<TXDRec &>(record).WriteRecord(m_out, m_password);
        ++m_written;
    }

    int32_t GetWritten() const { return m_written; }

private:
    KqOutputStreamInterface &m_out;
    const char *m_password;
    int32_t m_written = 0;
};
} // namespace

KqString TXDFile::SortFilePrefix() const
{
    KqString prefix(m_fileNameOnly);
    prefix << "~sort";
    return prefix;
}

void TXDFile::RemoveAbandonedSortFiles()
{
    KqFileName name(GetFileName());
    KqString directory(name.GetLocation());
    m_fileNameOnly = name.GetFileName();
    m_fileNameOnly << name.GetExtension();
    KqIOInterface::RemoveAbandonedFiles(directory,
                                        {SortFilePrefix(), IndexFilePrefix(), KqSort::kRunPrefix,
                                         KqTailJournal::WritingPrefix(GetFileName())});
}

void TXDFile::Sort(KqVector<uint16_t> &keyFields, KqProgressInterface &progress,
                   const char *temporaryDirectory, uint32_t recordsInMemory, uint32_t cacheBytes,
                   bool rebuildIndexes)
{
    // The family's mark is held throughout: an open waits for the sort,
    // and one after a sort cut short clears what it left.
    KqWithCallpath("Sort()", kClassName, [&] {
        WithFamilyMarked([&] {
            RemoveAbandonedSortFiles();
            // No other process changes the lines while they are read and the
            // sorted file takes their place; one that waited for the lock then
            // finds the file replaced and goes on with the sorted one.
            const int mode = (m_io.GetOpenFlags() & KQIO_WRITE) != 0 ? KQLOCK_WRITE : KQLOCK_READ;
            Lock(mode);
            try {
                SortLocked(keyFields, progress, temporaryDirectory, recordsInMemory, cacheBytes,
                           rebuildIndexes);
            } catch (...) {
                try {
                    Unlock(mode);
                } catch (...) {
                }
                throw;
            }
            Unlock(mode);
        });
    });
}

void TXDFile::SortLocked(KqVector<uint16_t> &keyFields, KqProgressInterface &progress,
                         const char *temporaryDirectory, uint32_t recordsInMemory,
                         uint32_t cacheBytes, bool rebuildIndexes)
{
    KqWithCallpath("Sort()", kClassName, [&] {
        KqString data(GetFileName());
        // The sorted lines name the blobs the lines written so far name:
        // those lines, and the store's table before them, are on disk
        // before the sorted file can take the data file's place.
        Flush();
        // The sorted file is flushed before it takes the old file's place;
        // it is write locked from its making until it has taken it, so that
        // no open's clean-up of abandoned sorts takes it meanwhile.
        KqWriteBesideHeld(data, SortFilePrefix(), true, [&](KqOutputStreamInterface &out) {
            SortedLines lines(*this, keyFields, out, GetPassword());
            KqSortCKey criterion(lines.GetKeyLength());
            KqSort sort(criterion, temporaryDirectory, kSortRunFiles, recordsInMemory, cacheBytes);
            KqSetProgressDetail(progress, 64, "File \"%s\"", GetTableName());
            sort.Sort(lines, lines, progress);
            if (lines.GetWritten() != m_numRecords)
                KqThrowException("The sort of \"%s\" did not give back every record", kClassName,
                                 data.GetCString());
        });
        // The object goes on with the sorted file, under the locks it held
        // on the old one.
        int flags = m_io.GetOpenFlags();
        m_io.Close();
        m_io.SetBufferSize(kBufferSize);
        m_io.Open(data, flags);
        for (int16_t i = 0; i < GetWriteLockCount(); ++i)
            m_io.Lock(KQLOCK_WRITE, 0, 0);
        for (int16_t i = 0; i < GetSharedLockCount(); ++i)
            m_io.Lock(KQLOCK_READ, 0, 0);
        m_currentRecordNumber = 0;
        // Between the old file's locks going and the sorted one's being
        // taken, a process that waited for them may have changed it.
        m_seen.Forget();
        TakeChangesOfOthers();
        if (rebuildIndexes) {
            SetIndexingState(true);
            VerifyIndexExists(true, progress, kIndexVersion);
        }
    });
}

// ---- Locks and streams -------------------------------------------------------------------

void TXDFile::Lock(int mode)
{
    KqWithCallpath("Lock()", kClassName, [&] {
        bool first = GetWriteLockCount() == 0 && GetSharedLockCount() == 0;
        if (first) {
            TakeFileLockFirst(mode, true);
            TakeChangesOfOthers();
            TakeMemoChangesOfWriter(mode);
        } else {
            m_io.LockUnlessHeldHere(mode);
        }
        KqFile::Lock(mode);
    });
}

bool TXDFile::TryLock(int mode)
{
    return KqWithCallpath("TryLock()", kClassName, [&] {
        bool first = GetWriteLockCount() == 0 && GetSharedLockCount() == 0;
        bool locked = !first ? m_io.TryLock(mode, 0, 0) : TakeFileLockFirst(mode, false);
        if (locked && first) {
            TakeChangesOfOthers();
            TakeMemoChangesOfWriter(mode);
        }
        if (locked)
            KqFile::Lock(mode);
        return locked;
    });
}

bool TXDFile::TakeFileLockFirst(int mode, bool wait)
{
    return TakeFirstLock(
        [&] {
            auto take = [&] {
                if (!wait)
                    return m_io.TryLock(mode, 0, 0);
                m_io.LockUnlessHeldHere(mode);
                return true;
            };
            bool held = take();
            if (held && FamilyUnchangedSinceWhole(mode))
                return true;
            bool named = true;
            while (held && OpenAgainIfReplaced(named))
                held = take();
            if (held)
                KqRefuseWritesToUnnamedFile(m_io, mode, kClassName, named);
            return held;
        },
        [&] { m_io.UnLock(mode, 0, 0); });
}

bool TXDFile::OpenAgainIfReplaced(bool &named)
{
    // Another process sorted or rewrote the file, putting a new file in its
    // place, while this object held no lock: what it holds open is the old
    // file, which nobody reads any more. It goes on with the new one.
    named = m_io.GetIsOpen() && m_io.IsStillNamed();
    if (!m_io.GetIsOpen() || named || !KqIOInterface::Exists(GetFileName()))
        return false;
    const int flags = m_io.GetOpenFlags();
    const int32_t buffer = m_io.GetBufferSize();
    // Whatever its size and time, the new file holds other records.
    m_seen.Forget();
    m_io.Close();
    m_io.SetBufferSize(buffer);
    m_io.Open(GetFileName(), flags);
    return true;
}

void TXDFile::DropUnwrittenLines()
{
    try {
        m_io.DropChanges();
    } catch (KqException &) {
    }
}

void TXDFile::TakeMemoChangesOfWriter(int mode)
{
    if (GetBlobFile() == nullptr)
        return;
    try {
        GetBlobFile()->TakeChangesOfWriter();
    } catch (...) {
        m_io.UnLock(mode, 0, 0);
        throw;
    }
}

int32_t TXDFile::RecountRecords() { return CountRecords(m_io.GetFileSize64(), false); }

void TXDFile::TakeChangesOfOthers()
{
    if (!m_io.GetIsOpen())
        return;
    // Until the lock was granted another process may have written: the
    // window is read again, and a file whose size or time moved since this
    // object last wrote or looked has its records counted again, so that a
    // write under the lock never lands on a record another writer added.
    m_io.Flush();
    if (!m_seen.Moved(m_io, GetFileName()))
        return;
    m_numRecords = RecountRecords();
    if (m_currentRecordNumber > m_numRecords)
        m_currentRecordNumber = 0;
    RecordsChangedElsewhere(m_numRecords);
}

bool TXDFile::Unlock(int mode)
{
    return KqWithCallpath("Unlock()", kClassName, [&] {
        if (KqWriteBeforeLastWriteUnlock(m_io, *this, mode))
            m_seen.Note(m_io, GetFileName());
        return KqReleaseSlotFileLock(m_io, *this, mode, kClassName);
    });
}

void TXDFile::Read(KqInputStreamInterface &) { KqRefuseStreaming("Read()", kClassName); }

void TXDFile::Write(KqOutputStreamInterface &) { KqRefuseStreaming("Write()", kClassName); }

KqFileType &TXDFile::GetFileType() { return TXDFileType::GetInstance(); }

// ---- A last line ended by a ^Z ----------------------------------------------------------

TXDFile::EofEndGuard::EofEndGuard(TXDFile &file)
    : m_file(file), m_ended(file.EndLastLineInPlace()), m_raised(std::uncaught_exceptions())
{
}

TXDFile::EofEndGuard::~EofEndGuard()
{
    if (m_ended && std::uncaught_exceptions() > m_raised)
        m_file.PutEofBack();
}

void TXDFile::AfterChangesUndone() { PutEofBack(); }

void TXDFile::PutEofBack()
{
    // What the file may hold at the end of line's place once the lines a
    // refused write left are given up: the ^Z (or a CR LF's CR) that stood
    // there or the end of line's first byte, then nothing or the rest of
    // the end of line (the two bytes of a CR LF may reach the disk in two
    // writes, either first); anything else (lines written since, another
    // process's change) is left alone.
    const nativeint size = m_eofEndedSize;
    if (size < 1 || !m_io.GetIsOpen() || (m_io.GetOpenFlags() & KQIO_WRITE) == 0)
        return;
    try {
        DropUnwrittenLines();
        const int32_t eol = TXDRec::EolBytes(m_eolKind);
        const int32_t held = m_lastEndStandIn != '\0' ? 1 : 0;
        const nativeint at = size - held;
        const nativeint now = m_io.GetFileSize64();
        if (now < size || now > at + eol)
            return;
        const char *const endOfLine = m_eolKind == TXDRec::kEolLF   ? "\n"
                                      : m_eolKind == TXDRec::kEolCR ? "\r"
                                                                    : "\r\n";
        char end[2] = {};
        m_io.ReadFrom(at, end, static_cast<uint32_t>(now - at), true);
        for (nativeint i = 0; i < now - at; ++i)
            if (end[i] != endOfLine[i] && (i > 0 || held == 0 || end[i] != m_lastEndStandIn))
                return;
        if (held > 0) {
            m_io.WriteTo(at, &m_lastEndStandIn, 1);
            m_io.Flush();
        }
        if (now > size)
            m_io.Truncate64(now - size);
        m_eofEndedSize = -1;
        m_lastEndsInEof = true;
    } catch (KqException &) {
        // The file keeps its end of line: it reads the same lines.
    }
}

// ---- A line another open is writing ------------------------------------------------------

void TXDFile::AlignBufferToLines()
{
    // Lines appended one after another go to the file as whole lines, so
    // that a writer killed between its writes leaves none cut short; one
    // killed in the middle of a write leaves a note of it beside the file.
    m_io.SetWriteUnit(m_lineLength);
    m_io.SetGrowthNoted(true);
}

bool TXDFile::PartLineBeingWritten(const TextLinesTail &tail, nativeint size)
{
    // Lines are written from their first byte on: part of one at the end,
    // with no end of line in it (a CR LF's CR at most), is the line a
    // writer's buffer or the system's page writes reached so far. It is a
    // line being written while another open holds the file for writing, or
    // when the file grew since its size was taken; the lines before it are
    // counted, and a later count finds it whole. A writer killed in the
    // middle of a write left it when the write's note names it (KqGrowthNote):
    // the lines before it are counted, and the next open for writing cuts it.
    // A file no one writes keeps the refusal of a line cut short.
    const nativeint at = static_cast<nativeint>(tail.lines) * m_lineLength;
    const nativeint rest = size - at;
    if (tail.line != tail.lines + 1 || rest <= 0 || rest >= m_lineLength)
        return false;
    std::vector<char> bytes(static_cast<size_t>(rest));
    if (m_io.ReadFrom(at, bytes.data(), static_cast<uint32_t>(rest), false) !=
        static_cast<uint32_t>(rest))
        return true;
    const char last = m_eolKind == TXDRec::kEolCR ? '\r' : '\n';
    if (std::memchr(bytes.data(), last, bytes.size()) != nullptr ||
        std::memchr(bytes.data(), kTextEofByte, bytes.size()) != nullptr)
        return false;
    if (m_io.IsWrittenElsewhere() || m_io.GetFileSize64() != size)
        return true;
    if (!m_io.GrowthCutShort(at, size))
        return false;
    m_deadWritersPart = at;
    return true;
}

void TXDFile::CutDeadWritersPart()
{
    const nativeint at = std::exchange(m_deadWritersPart, -1);
    if ((m_io.GetOpenFlags() & KQIO_WRITE) == 0)
        return;
    bool left = at >= 0;
    // A writer that opened since may be writing that line now; the file
    // then stays as it is, and its count leaves the part out.
    if (left && m_io.TryLock(KQLOCK_WRITE, 0, 0)) {
        try {
            const nativeint size = m_io.GetFileSize64();
            if (size > at && size - at < m_lineLength && !m_io.IsWrittenElsewhere() &&
                m_io.GrowthCutShort(at, size)) {
                m_io.Truncate64(size - at);
                m_seen.Note(m_io, GetFileName());
                left = false;
            }
        } catch (KqException &) {
            // Left for the next writer: its count leaves the part out.
        }
        m_io.UnLock(KQLOCK_WRITE, 0, 0);
    }
    // The note a dead writer left goes, unless it names a part still there.
    if (!left)
        m_io.RemoveAbandonedGrowthNote();
}
