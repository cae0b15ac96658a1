#include "kq/text/TextLineLayout.h"

#include "kq/core/KqException.h"
#include "kq/core/KqIniSection.h"
#include "kq/core/KqLRECLException.h"
#include "kq/core/KqString.h"
#include "kq/file/KqField.h"
#include "kq/text/TXDRec.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

bool FlagIsYes(KqIniSection &section, const char *key)
{
    return section.GetString(key, "")[0] == 'Y';
}

} // namespace

TextLineLayout ReadTextLineLayout(KqIniSection &info, KqPointerVector<KqField> &fields,
                                  int32_t maxRecordLength, const char *className)
{
    TextLineLayout layout;
    layout.fieldCount = static_cast<int16_t>(info.GetInt("NumberOfFields", 0));
    int32_t recordLength = info.GetInt("RecordLength", 0);
    if (recordLength < 1 || recordLength > maxRecordLength)
        KqThrowException("Record length (value=%d) is out of range [1..%d]", className,
                         static_cast<int>(recordLength), static_cast<int>(maxRecordLength));
    layout.recordLength = static_cast<int16_t>(recordLength);
    if (FlagIsYes(info, "Use CR"))
        layout.eolKind = static_cast<int16_t>(layout.eolKind + TXDRec::kEolCR);
    if (FlagIsYes(info, "Use LF"))
        layout.eolKind = static_cast<int16_t>(layout.eolKind + TXDRec::kEolLF);
    int32_t startingColumn = info.GetInt("StartingCol", 0);
    if (startingColumn != 0) {
        for (KqField *field : fields)
            field->SetByteOffset(field->GetByteOffset() - startingColumn);
    }
    // A field starts inside the line and has a length: its columns are cut
    // from each line read, and its index is sized by its length. (Where the
    // last field may end is the file's own rule: the fixed-column file
    // refuses one past its record length as it opens.)
    for (size_t n = 0; n < fields.size(); ++n) {
        const KqField &field = *fields[static_cast<int32_t>(n)];
        const int32_t offset = field.GetByteOffset(), length = field.GetLength();
        if (offset < 0 || length < 0)
            KqThrowException("Field %d (\"%s\") starts at %d and is %d long: it lies outside "
                             "every record",
                             className, static_cast<int>(n), field.GetName(),
                             static_cast<int>(offset), static_cast<int>(length));
    }
    return layout;
}

void WriteTextLineLayout(KqIniSection &info, const TextLineLayout &layout,
                         const int32_t *numberOfRecords)
{
    info.SetInt("NumberOfFields", layout.fieldCount);
    if (numberOfRecords != nullptr)
        info.SetInt("NumberOfRecords", *numberOfRecords);
    info.SetInt("StartingCol", 0);
    info.SetInt("RecordLength", layout.recordLength);
    if (TXDRec::EolBytes(layout.eolKind) != 0) {
        info.SetString("Use CR", layout.eolKind != TXDRec::kEolLF ? "Y" : "N");
        info.SetString("Use LF", layout.eolKind != TXDRec::kEolCR ? "Y" : "N");
    }
}

int32_t TextLineLength(const char *text, size_t size, int16_t eolKind)
{
    // The line ends at its last end-of-line byte: LF, or CR where CR alone
    // ends lines; a CR LF line is one byte shorter than the place of its LF,
    // and one whose LF has no CR before it ends in LF alone.
    const char last = eolKind == TXDRec::kEolCR ? '\r' : '\n';
    const void *hit = std::memchr(text, last, size);
    if (hit == nullptr)
        return -1;
    const auto end = static_cast<int32_t>(static_cast<const char *>(hit) - text);
    if (eolKind != TXDRec::kEolCRLF)
        return end;
    return end > 0 && text[end - 1] == '\r' ? end - 1 : kTextLoneLf;
}

bool TextHoldsNoData(const char *text, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c != ' ' && c != '\0' && c != kTextEofByte && c != '\r' && c != '\n')
            return false;
    }
    return true;
}

bool TextLineEndsInPlace(const char *line, int32_t lineLength, int16_t eolKind)
{
    const int32_t L = lineLength;
    switch (eolKind) {
    case TXDRec::kEolCR:
        return L >= 1 && line[L - 1] == '\r';
    case TXDRec::kEolLF:
        return L >= 1 && line[L - 1] == '\n';
    default:
        return L >= 2 && line[L - 1] == '\n' && line[L - 2] == '\r';
    }
}

bool FindMisfitLine(const std::function<size_t(char *, size_t)> &read, int16_t eolKind,
                    int32_t recordLength, int32_t &number, int32_t &length)
{
    const char last = eolKind == TXDRec::kEolCR ? '\r' : '\n';
    std::vector<char> block(65536);
    std::string carried;
    int32_t line = 0;
    bool found = false;
    // Lines that hold no data since the last line that does: the rest
    // after the whole lines, unless a line with data follows them.
    int32_t restLine = 0, restLength = 0;
    for (size_t got; (got = read(block.data(), block.size())) > 0;) {
        carried.append(block.data(), got);
        size_t from = 0;
        for (const void *end;
             (end = std::memchr(carried.data() + from, last, carried.size() - from)) != nullptr;) {
            const size_t next =
                static_cast<size_t>(static_cast<const char *>(end) - carried.data()) + 1;
            const int32_t bytes =
                TextLineLength(carried.data() + from, carried.size() - from, eolKind);
            const bool noData = TextHoldsNoData(carried.data() + from, next - from);
            from = next;
            ++line;
            if (!found && noData && (bytes != recordLength || restLine != 0)) {
                if (restLine == 0) {
                    restLine = line;
                    restLength = bytes;
                }
                continue;
            }
            if (!found && restLine != 0) {
                number = restLine;
                length = restLength;
                return true;
            }
            if (!found && bytes != recordLength) {
                found = true;
                number = line;
                length = bytes;
            } else if (found) {
                // The first line alone differs, or all of them.
                if (number == 1 && bytes == length)
                    number = 0;
                return true;
            }
        }
        carried.erase(0, from);
    }
    // The only line, or the last one.
    if (found && number == 1)
        number = 0;
    return found;
}

TextLinesTail WalkTextLines(const std::function<size_t(char *, size_t)> &read, int16_t eolKind,
                            int32_t recordLength, int32_t firstLine)
{
    const char last = eolKind == TXDRec::kEolCR ? '\r' : '\n';
    TextLinesTail tail;
    tail.lines = firstLine;
    int32_t seen = firstLine;
    // The first line of the rest: lines that hold nothing but blanks, NUL
    // bytes, ^Z and line ends since the last whole line. The end of the
    // data, or lines of another length if data follows them.
    int32_t restLine = 0, restLength = 0;
    auto misfit = [&](int32_t line, int32_t length) {
        tail.fault = TextLinesTail::kMisfit;
        tail.line = line;
        tail.length = length;
        return tail;
    };
    std::vector<char> block(65536);
    std::string carried;
    // The line carried on holds nothing but what a rest may hold, and its
    // start was let go as it grew past a block.
    bool cut = false;
    for (size_t got; (got = read(block.data(), block.size())) > 0;) {
        carried.append(block.data(), got);
        size_t from = 0;
        for (const void *end;
             (end = std::memchr(carried.data() + from, last, carried.size() - from)) != nullptr;) {
            const size_t next =
                static_cast<size_t>(static_cast<const char *>(end) - carried.data()) + 1;
            const int32_t bytes =
                cut ? -1 : TextLineLength(carried.data() + from, carried.size() - from, eolKind);
            const bool noData = TextHoldsNoData(carried.data() + from, next - from);
            from = next;
            cut = false;
            ++seen;
            // A whole line is a record, blank or not, unless the rest began.
            if (noData && (bytes != recordLength || restLine != 0)) {
                if (restLine == 0) {
                    restLine = seen;
                    restLength = bytes;
                }
                continue;
            }
            if (restLine != 0)
                return misfit(restLine, restLength);
            if (bytes != recordLength)
                return misfit(seen, bytes);
            ++tail.lines;
        }
        carried.erase(0, from);
        // A line with no end in a block's reach is longer than any line may
        // be: it is not carried on to the end of the data, unless it holds
        // no data.
        if (carried.size() > block.size()) {
            if (!TextHoldsNoData(carried.data(), carried.size()))
                return restLine != 0 ? misfit(restLine, restLength) : misfit(seen + 1, -1);
            carried.clear();
            cut = true;
        }
    }
    // The rest without an end of line: nothing, or nothing but blanks, NUL
    // bytes, ^Z and CRs; or a last line, which may end in a ^Z in place of
    // its end of line.
    if (TextHoldsNoData(carried.data(), carried.size()))
        return tail;
    if (restLine != 0)
        return misfit(restLine, restLength);
    if (cut)
        return misfit(seen + 1, -1);
    const size_t eof = carried.find(kTextEofByte);
    const bool eofEnds =
        eof != std::string::npos && TextHoldsNoData(carried.data() + eof, carried.size() - eof);
    if (eofEnds)
        carried.erase(eof);
    // Half a CR LF: the line's end is missing, not a character.
    const bool halfEnd = eolKind == TXDRec::kEolCRLF && !carried.empty() && carried.back() == '\r';
    const auto bytes = static_cast<int32_t>(carried.size()) - (halfEnd ? 1 : 0);
    if (bytes != recordLength)
        return misfit(seen + 1, bytes);
    if (!eofEnds || halfEnd) {
        tail.fault = TextLinesTail::kNoEnd;
        tail.line = seen + 1;
        tail.length = bytes;
        return tail;
    }
    ++tail.lines;
    tail.endsInEof = true;
    return tail;
}

void RefuseLineLength(const char *className, const char *dataFile, const char *structureFile,
                      int32_t recordLength, int32_t line, int32_t lineLength)
{
    KqString message;
    if (line > 0 && lineLength == kTextLoneLf) {
        message << "Line " << line << " of the data file \"" << dataFile
                << "\" ends in LF alone, where its lines end in CR LF after the " << recordLength
                << " characters of the record length of \"" << structureFile << "\".";
    } else if (line > 0) {
        // One line of another length: a line cut short or changed by hand,
        // not a structure file of another data file.
        message << "Line " << line << " of the data file \"" << dataFile << "\" is "
                << (lineLength >= 0 && lineLength < recordLength ? "shorter" : "longer")
                << " than its structure file's record length: it holds ";
        if (lineLength < 0)
            message << "more than " << recordLength;
        else
            message << lineLength;
        message << " characters before the end of line, where the record length of \""
                << structureFile << "\" is " << recordLength << ".";
    } else {
        message << "The data file \"" << dataFile << "\" does not match its structure file \""
                << structureFile << "\": its lines hold ";
        if (lineLength < 0)
            message << "more than " << recordLength;
        else
            message << lineLength;
        message << " characters before the end of line, where the structure file's record "
                   "length is "
                << recordLength
                << ". The files may not belong together, or one of them was changed without the "
                   "other.";
    }
    KqThrowLRECLException(message.GetCString(), className, dataFile, recordLength);
}
