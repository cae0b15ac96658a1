/*
 * Keeps one line of a fixed-column text file in m_line, its data bytes followed by its end of
 * line, and reads and writes typed values as text at the columns the layout gives. A field number
 * is first turned into a Span, which says where the field starts, how long it is and how much of
 * it the line really holds. Number getters try the digits in place and fall back to GetAlpha and
 * the C library; number setters format a text and end in PutAlpha, which checks it and stores it.
 * Times and timestamps go through PutDigits and GetDigits instead. ReadRecord and WriteRecord move
 * the whole line, end of line included, and encrypt it when a password is given.
 */
#include "kq/text/TXDRec.h"

#include "kq/core/KqDate.h"
#include "kq/core/KqException.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/core/KqString.h"
#include "kq/core/KqTime.h"
#include "kq/core/KqTimestamp.h"
#include "kq/file/KqBlob.h"
#include "kq/file/KqBlobFile.h"
#include "kq/text/TXDNumberText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr const char *kClassName = "TXDRec";
// Range refusals in GetAllFields and PutAllFields are reported under this name, other refusals
// here under kClassName.
constexpr const char *kRecordClassName = "KqFileRecord";

// Digits of a timestamp: YYYYMMDD, then hhmmssttt.
constexpr int kDateDigits = 8;
// The two parts must add up to kTimestampDigits: the getters build a full timestamp by joining a
// stored part to the other part of kBlankTimestamp.
constexpr int kTimeDigits = 9;
constexpr int kTimestampDigits = 17;

// Read buffers of the typed getters. Their sizes limit the widths of the
// fields those getters read: a wider field is refused by GetAlpha.
constexpr uint32_t kNumberBuffer = txd::kNumberBuffer;
// One character and its NUL, so a boolean field wider than 1 is refused.
constexpr uint32_t kBooleanBuffer = 2;
constexpr uint32_t kDateBuffer = kDateDigits + 1;
// GetBLOB reads the field through GetBLOBIndex first, so this size, not the next one, sets the
// widest blob field: 253 bytes.
constexpr uint32_t kBlobIndexBuffer = 254;
constexpr uint32_t kBlobValueBuffer = 255;

constexpr char kBlank = ' ';

// A NUL is no digit, so a text shorter than count gives false at its end. GetDate still checks the
// length, since a longer text could begin with count digits.
bool IsAllDigits(const char *text, int count)
{
    for (int i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// Printable ASCII, whatever the locale says of other bytes.
bool IsPrintable(unsigned char c) { return c >= 32 && c < 127; }

using txd::LeadingInteger;

// Copies the few bytes of a field's text as two moves of a fixed width that
// overlap, where a call to the library's copy, which first works out which
// copy suits the size, costs more than the copy.
inline void CopyFew(char *to, const char *from, size_t count)
{
    // Both words are loaded before either is stored. For a count of 11 the first move covers bytes
    // 0 to 7 and the last covers bytes 3 to 10; the shared bytes 3 to 7 are written twice with the
    // same values.
    auto twoMoves = [&](auto word) {
        constexpr size_t kWidth = sizeof word;
        decltype(word) last;
        std::memcpy(&word, from, kWidth);
        std::memcpy(&last, from + count - kWidth, kWidth);
        std::memcpy(to, &word, kWidth);
        std::memcpy(to + count - kWidth, &last, kWidth);
    };
    // The word must not be wider than count, or the last move would start before the text: 3 bytes
    // moved as a 4-byte word would begin at from - 1. Above 16 bytes two 8-byte words would leave
    // a gap in the middle.
    if (count >= 8 && count <= 16)
        twoMoves(uint64_t{});
    else if (count >= 4 && count < 8)
        twoMoves(uint32_t{});
    else
        std::memcpy(to, from, count);
}
} // namespace

// The bytes that the end of line takes; 0 marks an unknown kind, which the constructor refuses.
int TXDRec::EolBytes(int16_t eolKind)
{
    switch (eolKind) {
    case kEolCR:
    case kEolLF:
        return 1;
    case kEolCRLF:
        return 2;
    default:
        return 0;
    }
}

// lineLength counts the end of line too: 80 columns of data ended by CR LF need 82. A line that
// holds its end of line and no data is accepted.
TXDRec::TXDRec(KqPointerVector<KqField> &fields, KqBlobFile *blobFile, int32_t lineLength,
               int16_t eolKind)
    : KqFileRecord(fields, blobFile), m_eolKind(eolKind)
{
    KqWithCallpath("Constructor", kClassName, [&] {
        int eolBytes = EolBytes(eolKind);
        if (eolBytes == 0)
            KqThrowException("Invalid EOL flag", kClassName);
        if (lineLength < eolBytes)
            KqThrowException("Line length %d cannot hold its end of line", kClassName,
                             static_cast<int>(lineLength));
        m_line.ResizeChunk(lineLength, true, static_cast<uint8_t>(kBlank));
        // Clear chooses the end of line by m_eolKind, so that member must be set and the line must
        // have its full size before this call.
        Clear();
    });
}

// The line's bytes and end-of-line kind are copied along with the base, so the copy starts with
// the same field values.
TXDRec::TXDRec(const TXDRec &other)
    : KqFileRecord(other), m_line(other.m_line), m_eolKind(other.m_eolKind)
{
}

TXDRec::~TXDRec() = default;

// The new record belongs to the caller.
KqRecord *TXDRec::Clone() const
{
    return KqWithCallpath("Clone()", kClassName, [&] { return new TXDRec(*this); });
}

// Blanks the data and writes the end of line afresh, so it also restores a line whose last bytes
// were overwritten by ReadRecord.
void TXDRec::Clear()
{
    char *line = GetLine();
    int32_t data = GetDataLength();
    std::memset(line, kBlank, static_cast<size_t>(data));
    if (m_eolKind == kEolCRLF) {
        line[data] = '\r';
        line[data + 1] = '\n';
    } else {
        line[data] = m_eolKind == kEolCR ? '\r' : '\n';
    }
}

// Works out how much of a field lies within the data. With 80 data bytes, a field of length 10 at
// offset 76 has avail 4, and one at offset 90 has avail 0. The bytes beyond avail belong to the
// end of line or to nothing, so readers treat them as blanks and writers must not touch them.
inline TXDRec::Span TXDRec::SpanOf(const KqField &field, int32_t dataLength)
{
    // A length below 0, from a damaged structure file, must not take the
    // field outside its line: such a field holds nothing.
    const int32_t length = std::max<int32_t>(field.GetLength(), 0);
    const int32_t offset = std::max<int32_t>(field.GetByteOffset(), 0);
    // The clamp needs an upper bound of at least 0, which the length raised to 0 above guarantees.
    return Span{offset, std::clamp(dataLength - offset, 0, length), length};
}

inline void TXDRec::CopyText(const char *from, const Span &span, char *buffer, bool trim)
{
    CopyFew(buffer, from, static_cast<size_t>(span.avail));
    if (span.avail < span.length)
        std::memset(buffer + span.avail, kBlank, static_cast<size_t>(span.length - span.avail));
    int32_t end = span.length;
    if (trim) {
        // The blanks are found in the line, not in the copy just made.
        end = span.avail;
        while (end > 0 && from[end - 1] == kBlank)
            --end;
    }
    buffer[end] = '\0';
}

// Inline: a span returned from a call was filled member by member on the
// stack and read back whole, and every field read waited for the stores.
inline TXDRec::Span TXDRec::FieldSpan(uint16_t fieldNumber)
{
    return SpanOf(*GetFields()[fieldNumber], GetDataLength());
}

// Tells by its result that a number is outside the layout, so the fast readers can try it without
// a refusal. The subtraction is done in 64 bits: with a lower bound of 1, field 0 gives -1 and not
// a huge position.
inline bool TXDRec::FindSpan(uint16_t fieldNumber, Span &span)
{
    KqPointerVector<KqField> &fields = GetFields();
    const int64_t position = static_cast<int64_t>(fieldNumber) - fields.GetLowerBound();
    if (position < 0 || static_cast<uint64_t>(position) >= fields.size())
        return false;
    span = SpanOf(**(fields.begin() + position), GetDataLength());
    return true;
}

// The shortcut shared by the number getters. False means only that the field is not 1 to 15 digits
// with blanks around them: it may be blank, signed, fractional, too wide or outside the layout,
// and the caller's full read sorts those out.
inline bool TXDRec::PlainNumber(uint16_t fieldNumber, long long &value)
{
    Span span;
    // A field too wide for the buffer is refused by the full read.
    return FindSpan(fieldNumber, span) && static_cast<uint32_t>(span.length) + 1 <= kNumberBuffer &&
           txd::PlainDigitsInPlace(GetLine() + span.offset, span.avail, value);
}

// ---- Text --------------------------------------------------------------------------

void TXDRec::GetAlpha(uint16_t fieldNumber, char *buffer, uint32_t length, bool trim)
{
    // A field of the layout into a buffer that holds it cannot fail, and
    // is read without the handler that a refusal needs.
    Span span;
    if (FindSpan(fieldNumber, span) && length >= static_cast<uint32_t>(span.length) + 1) {
        CopyText(GetLine() + span.offset, span, buffer, trim);
        return;
    }
    // Reached when the number is outside the layout or the buffer is too small. The span is looked
    // up again inside the wrapper, so that a failure of the lookup is raised there as well.
    KqWithCallpath("GetAlpha()", kClassName, [&] {
        span = FieldSpan(fieldNumber);
        if (length < static_cast<uint32_t>(span.length) + 1)
            KqThrowException(
                "Buffer %d too small in GetAlpha() of TXDRec; need buffer length of %d", kClassName,
                static_cast<int>(length), span.length + 1);
        CopyText(GetLine() + span.offset, span, buffer, trim);
    });
}

// Gives a pointer into the line itself, with no NUL at the end and trailing blanks still counted
// in length. The bytes change with the next put, Clear or ReadRecord. For a field that runs past
// the data, length is the part the line holds, not the field's full width.
bool TXDRec::PeekAlpha(uint16_t fieldNumber, const char *&bytes, int32_t &length)
{
    Span span = FieldSpan(fieldNumber);
    bytes = GetLine() + span.offset;
    length = span.avail;
    return true;
}

bool TXDRec::PeekPlainNumber(uint16_t fieldNumber, long long &value)
{
    return PlainNumber(fieldNumber, value);
}

// Stores text left-aligned and blank-filled; a null text blanks the field. A text with a line
// break is refused before the field is touched, since the break would split the line for a reader
// that goes by line ends. One refused for its length leaves the field blank, not with its former
// value.
void TXDRec::PutAlpha(uint16_t fieldNumber, const char *text)
{
    KqWithCallpath("PutAlpha()", kClassName, [&] {
        if (text == nullptr)
            text = "";
        if (std::strpbrk(text, "\r\n") != nullptr)
            KqThrowException("TXD files do not support embedded returns in ALPHA fields",
                             kClassName);
        // Blanking first clears what a longer value left behind: "67" written over "12345" would
        // otherwise read as "67345".
        PutBlank(fieldNumber);
        Span span = FieldSpan(fieldNumber);
        size_t size = std::strlen(text);
        if (size > static_cast<size_t>(span.length))
            KqThrowException(
                "String \"%s\" of length %d too large in PutAlpha() of TXDRec; max length %d",
                kClassName, text, static_cast<int>(size), span.length);
        // A field that reaches past the line holds only what the line holds.
        if (size > static_cast<size_t>(span.avail))
            KqThrowException("String \"%s\" of length %d too large in PutAlpha() of TXDRec; "
                             "the line holds %d bytes of the field",
                             kClassName, text, static_cast<int>(size), span.avail);
        std::memcpy(GetLine() + span.offset, text, size);
    });
}

void TXDRec::PutBlank(uint16_t fieldNumber)
{
    KqWithCallpath("PutBlank()", kClassName, [&] {
        Span span = FieldSpan(fieldNumber);
        std::memset(GetLine() + span.offset, kBlank, static_cast<size_t>(span.avail));
    });
}

// A field that lies wholly outside the data has no bytes to test and counts as blank.
bool TXDRec::GetIsBlank(uint16_t fieldNumber)
{
    return KqWithCallpath("GetIsBlank()", kClassName, [&] {
        Span span = FieldSpan(fieldNumber);
        const char *bytes = GetLine() + span.offset;
        return std::all_of(bytes, bytes + span.avail, [](char c) { return c == kBlank; });
    });
}

const char *TXDRec::ReadText(uint16_t fieldNumber, char *buffer, uint32_t size)
{
    // The record's own text, without a call through the class's table.
    TXDRec::GetAlpha(fieldNumber, buffer, size, true);
    return buffer;
}

// ---- Numbers and booleans ------------------------------------------------------

void TXDRec::PutNumberText(uint16_t fieldNumber, const char *text)
{
    // PutAlpha measures the whole text against the field, so padding from the formats must go
    // first: the short 7 is formatted as a 7 and five blanks, which a field of length 1 would
    // refuse.
    std::vector<char> copy(text, text + std::strlen(text) + 1);
    KqDeblank(copy.data(), true, true);
    PutAlpha(fieldNumber, copy.data());
}

// A blank field gives kBlankLong, while a text with no leading number, such as "abc", gives 0. The
// fast and the full read narrow the same 64-bit value, so both give the same result for one that
// does not fit: "4294967296" comes out as 0.
int32_t TXDRec::GetLong(uint16_t fieldNumber)
{
    long long value = 0;
    if (PlainNumber(fieldNumber, value))
        return static_cast<int32_t>(value);
    return KqWithCallpath("GetLong()", kClassName, [&] {
        char text[kNumberBuffer];
        if (*ReadText(fieldNumber, text, sizeof text) == '\0')
            return kBlankLong;
        return static_cast<int32_t>(LeadingInteger(text));
    });
}

// Works as GetLong does, with kBlankShort for a blank field.
int16_t TXDRec::GetShort(uint16_t fieldNumber)
{
    long long value = 0;
    if (PlainNumber(fieldNumber, value))
        return static_cast<int16_t>(value);
    return KqWithCallpath("GetShort()", kClassName, [&] {
        char text[kNumberBuffer];
        if (*ReadText(fieldNumber, text, sizeof text) == '\0')
            return kBlankShort;
        return static_cast<int16_t>(LeadingInteger(text));
    });
}

// A blank field gives 0, so it cannot be told from a stored 0; callers that need the difference
// ask GetIsBlank.
uint32_t TXDRec::GetUnsignedLong(uint16_t fieldNumber)
{
    long long value = 0;
    if (PlainNumber(fieldNumber, value))
        return static_cast<uint32_t>(value);
    return KqWithCallpath("GetUnsignedLong()", kClassName, [&] {
        char text[kNumberBuffer];
        if (*ReadText(fieldNumber, text, sizeof text) == '\0')
            return uint32_t{0};
        // Text with a minus sign fails the digit shortcut and arrives here: "-1" is read as -1 and
        // becomes 4294967295, the value PutUnsignedLong had written that way.
        return static_cast<uint32_t>(LeadingInteger(text));
    });
}

// Blank gives 0 here too.
uint16_t TXDRec::GetUnsignedShort(uint16_t fieldNumber)
{
    long long value = 0;
    if (PlainNumber(fieldNumber, value))
        return static_cast<uint16_t>(value);
    return KqWithCallpath("GetUnsignedShort()", kClassName, [&] {
        char text[kNumberBuffer];
        if (*ReadText(fieldNumber, text, sizeof text) == '\0')
            return uint16_t{0};
        return static_cast<uint16_t>(LeadingInteger(text));
    });
}

// Up to 15 digits convert to a double exactly, so the shortcut loses nothing against strtod.
// Fractions, signs and exponents take the full read, and a blank field gives kBlankNumber.
double TXDRec::GetNumber(uint16_t fieldNumber)
{
    long long value = 0;
    if (PlainNumber(fieldNumber, value))
        return static_cast<double>(value);
    return KqWithCallpath("GetNumber()", kClassName, [&] {
        char text[kNumberBuffer];
        if (*ReadText(fieldNumber, text, sizeof text) == '\0')
            return kBlankNumber;
        return txd::NumberOf(text);
    });
}

void TXDRec::PutLong(uint16_t fieldNumber, int32_t value)
{
    KqWithCallpath("PutLong()", kClassName, [&] {
        // Room for the longest case: -2147483648 is 11 characters, one more than the format's
        // minimum width.
        char text[16];
        std::snprintf(text, sizeof text, "%-10d", value);
        PutNumberText(fieldNumber, text);
    });
}

void TXDRec::PutShort(uint16_t fieldNumber, int16_t value)
{
    KqWithCallpath("PutShort()", kClassName, [&] {
        char text[16];
        std::snprintf(text, sizeof text, "%-6d", static_cast<int>(value));
        PutNumberText(fieldNumber, text);
    });
}

void TXDRec::PutUnsignedShort(uint16_t fieldNumber, uint16_t value)
{
    KqWithCallpath("PutUnsignedShort()", kClassName, [&] {
        char text[16];
        std::snprintf(text, sizeof text, "%-6d", static_cast<int>(value));
        PutNumberText(fieldNumber, text);
    });
}

void TXDRec::PutUnsignedLong(uint16_t fieldNumber, uint32_t value)
{
    KqWithCallpath("PutUnsignedLong()", kClassName, [&] {
        // Stored as the signed text of the same 32 bits, which the reader
        // takes back as unsigned.
        char text[16];
        std::snprintf(text, sizeof text, "%-10d", static_cast<int32_t>(value));
        PutNumberText(fieldNumber, text);
    });
}

// The field's precision fixes the decimals, and digits are not dropped to make a value fit. With
// length 8 and precision 2, 12345.678 becomes "12345.68" and fits, while 123456.78 needs 9
// characters and is refused by PutAlpha.
void TXDRec::PutNumber(uint16_t fieldNumber, double value)
{
    KqWithCallpath("PutNumber()", kClassName, [&] {
        KqField &field = *GetFields()[fieldNumber];
        int precision = field.GetPrecision();
        int width = field.GetLength() - precision;
        // Sized from the value: a large number in fixed point is long.
        int size = std::snprintf(nullptr, 0, "%-*.*f", width, precision, value);
        // The measured size leaves out the NUL, hence one more.
        std::vector<char> text(static_cast<size_t>(size) + 1);
        std::snprintf(text.data(), text.size(), "%-*.*f", width, precision, value);
        PutNumberText(fieldNumber, text.data());
    });
}

bool TXDRec::GetBoolean(uint16_t fieldNumber)
{
    return KqWithCallpath("GetBoolean()", kClassName, [&] {
        char text[kBooleanBuffer];
        ReadText(fieldNumber, text, sizeof text);
        // Blank and '0' are false; any other character is true, letters included.
        return text[0] != '\0' && text[0] != '0';
    });
}

void TXDRec::PutBoolean(uint16_t fieldNumber, bool value)
{
    KqWithCallpath("PutBoolean()", kClassName, [&] { PutAlpha(fieldNumber, value ? "1" : "0"); });
}

// ---- Dates and times ------------------------------------------------------------

void TXDRec::PutDigits(uint16_t fieldNumber, const char *digits, int count, const char *what)
{
    // Writes count characters at the start of the field without blanking the rest. GetDigits looks
    // at the same first count bytes, so what stands after them in a wider field does not affect
    // the value read back.
    Span span = FieldSpan(fieldNumber);
    // The test is against avail, not the field's length, so the copy cannot run over the end of
    // line.
    if (span.avail < count)
        KqThrowException("Field %hu holds %d bytes, too few for a %s of %d digits", kClassName,
                         fieldNumber, span.avail, what, count);
    std::memcpy(GetLine() + span.offset, digits, static_cast<size_t>(count));
}

// Returns false for blanks, leaving digits untouched, so the caller can give an empty value.
// Otherwise digits receives count characters and a NUL and must have room for count + 1.
bool TXDRec::GetDigits(uint16_t fieldNumber, char *digits, int count, const char *what)
{
    Span span = FieldSpan(fieldNumber);
    if (span.avail < count)
        KqThrowException("Field %hu holds %d bytes, too few for a %s of %d digits", kClassName,
                         fieldNumber, span.avail, what, count);
    const char *bytes = GetLine() + span.offset;
    if (std::all_of(bytes, bytes + count, [](char c) { return c == kBlank; }))
        return false;
    // The stored characters are taken as they are: one odd field must not
    // keep the rest of its record from being read.
    std::memcpy(digits, bytes, static_cast<size_t>(count));
    digits[count] = '\0';
    return true;
}

// Keeps the first 8 characters of the timestamp text, YYYYMMDD, and goes through PutAlpha, so a
// wider field is blank after them.
void TXDRec::PutDate(uint16_t fieldNumber, const KqDate &date)
{
    KqWithCallpath("PutDate()", kClassName, [&] {
        char text[kDateDigits + 1];
        std::memcpy(text, date.GetTimestamp().GetString(), kDateDigits);
        text[kDateDigits] = '\0';
        PutAlpha(fieldNumber, text);
    });
}

// Stricter than GetTime and GetTimestamp: a value that is neither blank nor exactly 8 digits is
// refused. The buffer also refuses a field wider than 8.
void TXDRec::GetDate(uint16_t fieldNumber, KqDate &date)
{
    KqWithCallpath("GetDate()", kClassName, [&] {
        char text[kDateBuffer];
        ReadText(fieldNumber, text, sizeof text);
        if (text[0] == '\0') {
            date = KqDate();
            return;
        }
        if (std::strlen(text) != kDateDigits || !IsAllDigits(text, kDateDigits))
            KqThrowException("Field %hu holds \"%s\", which is not a date of %d digits", kClassName,
                             fieldNumber, text, kDateDigits);
        char digits[kTimestampDigits + 1];
        std::memcpy(digits, text, kDateDigits);
        // Completes the date with the time part of the blank timestamp; the extra byte copied is
        // its NUL.
        std::memcpy(digits + kDateDigits, KqRecord::kBlankTimestamp + kDateDigits, kTimeDigits + 1);
        KqTimestamp timestamp;
        timestamp.SetString(digits);
        date.SetTimestamp(timestamp);
    });
}

void TXDRec::PutTime(uint16_t fieldNumber, const KqTime &time)
{
    KqWithCallpath("PutTime()", kClassName, [&] {
        // Skips the date part of the timestamp text, so hhmmssttt is what gets stored.
        PutDigits(fieldNumber, time.GetTimestamp().GetString() + kDateDigits, kTimeDigits, "time");
    });
}

void TXDRec::GetTime(uint16_t fieldNumber, KqTime &time)
{
    KqWithCallpath("GetTime()", kClassName, [&] {
        char digits[kTimestampDigits + 1];
        // The date part comes from the blank timestamp, and GetDigits then adds the 9 stored time
        // characters and the NUL behind it.
        std::memcpy(digits, KqRecord::kBlankTimestamp, kDateDigits);
        if (!GetDigits(fieldNumber, digits + kDateDigits, kTimeDigits, "time")) {
            time = KqTime();
            return;
        }
        KqTimestamp timestamp;
        timestamp.SetStoredCharacters(digits);
        time.SetTimestamp(timestamp);
    });
}

void TXDRec::PutTimestamp(uint16_t fieldNumber, const KqTimestamp &timestamp)
{
    KqWithCallpath("PutTimestamp()", kClassName, [&] {
        PutDigits(fieldNumber, timestamp.GetString(), kTimestampDigits, "timestamp");
    });
}

void TXDRec::GetTimestamp(uint16_t fieldNumber, KqTimestamp &timestamp)
{
    KqWithCallpath("GetTimestamp()", kClassName, [&] {
        char digits[kTimestampDigits + 1];
        if (!GetDigits(fieldNumber, digits, kTimestampDigits, "timestamp")) {
            timestamp = KqTimestamp();
            return;
        }
        timestamp.SetStoredCharacters(digits);
    });
}

// ---- Binary and blobs ------------------------------------------------------------

void TXDRec::GetBinary(uint16_t, void *)
{
    KqWithCallpath("GetBinary()", kClassName,
                   [] { KqThrowException("TXDFiles do not support BINARY fields", kClassName); });
}

void TXDRec::PutBinary(uint16_t, const void *)
{
    KqWithCallpath("PutBinary()", kClassName,
                   [] { KqThrowException("TXDFiles do not support BINARY fields", kClassName); });
}

// A blob field begins with a number kBlobNumberWidth wide, followed by a preview or the value
// itself. Returns that number, or 0 when the field is blank or its value is held in the line.
int32_t TXDRec::GetBLOBIndex(uint16_t fieldNumber)
{
    return KqWithCallpath("GetBLOBIndex()", kClassName, [&] {
        char text[kBlobIndexBuffer];
        ReadText(fieldNumber, text, sizeof text);
        // Cuts off what follows the number. A number that fills its width would otherwise run on
        // into a preview that begins with digits.
        text[kBlobNumberWidth] = '\0';
        if (text[0] == '\0')
            return int32_t{0};
        return static_cast<int32_t>(LeadingInteger(text));
    });
}

// A number of 1 or more names an entry in the blob file; otherwise the value is whatever the line
// holds after the number.
void TXDRec::GetBLOB(uint16_t fieldNumber, KqBlob &blob)
{
    KqWithCallpath("GetBLOB()", kClassName, [&] {
        if (GetBlobFile() == nullptr)
            KqThrowException("No BLOB file pointer available.", kClassName);
        int32_t blobNumber = GetBLOBIndex(fieldNumber);
        if (blobNumber >= 1) {
            GetBlobFile()->GetBlob(blobNumber, blob);
            return;
        }
        char text[kBlobValueBuffer] = {};
        ReadText(fieldNumber, text, sizeof text);
        // Nothing stands after the number, as in the blank field PutBLOB leaves for an empty blob,
        // so the result is an empty blob.
        if (std::strlen(text) <= static_cast<size_t>(kBlobNumberWidth)) {
            blob.SetBlob(nullptr, 0);
            return;
        }
        // The value held in the line, with its NUL.
        const char *value = text + kBlobNumberWidth;
        blob.SetBlob(value, static_cast<uint32_t>(std::strlen(value) + 1));
    });
}

// Decides between the line and the blob file. With a room of 20, 19 printable bytes stay in the
// line under number 0. Twenty go to the file with a preview of 20, five with a line break in third
// place go there with a preview of 2, and "abc" followed by a blank goes there with all 4 bytes as
// preview.
void TXDRec::PutBLOB(uint16_t fieldNumber, KqBlob &blob)
{
    KqWithCallpath("PutBLOB()", kClassName, [&] {
        if (GetBlobFile() == nullptr)
            KqThrowException("No BLOB file pointer available.", kClassName);
        uint32_t size = blob.GetLength();
        if (size == 0) {
            PutBlank(fieldNumber);
            return;
        }
        // What the field has left after the number. When that is 0, scan is 0 as well and any blob
        // that is not empty goes to the file without a preview.
        uint32_t room = static_cast<uint32_t>(
            std::max<int32_t>(GetFields()[fieldNumber]->GetLength() - kBlobNumberWidth, 0));
        const unsigned char *bytes = blob.GetBytes();
        // Bytes beyond the room could not be shown in the line, so they are not examined.
        uint32_t scan = std::min(room, size);
        uint32_t printable = 0;
        while (printable < scan && IsPrintable(bytes[printable]))
            ++printable;
        int32_t blobNumber = 0;
        uint32_t preview = size;
        // Printable text shorter than the room, not ending in a blank, stays
        // in the line; anything else goes to the blob file and the line
        // keeps a preview.
        if (printable == scan && size >= room) {
            blobNumber = GetBlobFile()->AddBlob(new KqBlob(blob));
            preview = scan;
        } else if (printable < scan) {
            blobNumber = GetBlobFile()->AddBlob(new KqBlob(blob));
            preview = printable;
        } else if (bytes[size - 1] == kBlank) {
            // The line is read back without its trailing blanks, so text
            // that ends in one would come back shorter, or as no value.
            blobNumber = GetBlobFile()->AddBlob(new KqBlob(blob));
        }
        // The 16 spare bytes cover a number longer than kBlobNumberWidth; prefix then holds the
        // length really written.
        std::vector<char> text(kBlobNumberWidth + 16 + preview + 1);
        int prefix = std::snprintf(text.data(), text.size(), "%-*d", kBlobNumberWidth,
                                   static_cast<int>(blobNumber));
        std::memcpy(text.data() + prefix, bytes, preview);
        text[static_cast<size_t>(prefix) + preview] = '\0';
        // The preview holds only printable bytes, so PutAlpha's refusal of line breaks cannot
        // strike here.
        PutAlpha(fieldNumber, text.data());
    });
}

// ---- Several fields ---------------------------------------------------------------

void TXDRec::GetAllFields(char **values, uint16_t count, uint16_t start, uint32_t length)
{
    KqWithCallpath("GetAllFields()", kClassName, [&] {
        // A count of 0 means up to the last field. The sum is made in 32 bits, so start 65000 with
        // count 1000 gives 66000 and is refused instead of wrapping round to a small number.
        uint32_t end = count != 0 ? static_cast<uint32_t>(start) + count : GetFieldCount();
        if (end > GetFieldCount())
            KqThrowException("Attempt to GetFields past end of record", kRecordClassName);
        // The field number also indexes values: with start 3 and count 2, entries 3 and 4 are
        // used, not 0 and 1.
        for (uint32_t i = start; i < end; ++i)
            GetAlpha(static_cast<uint16_t>(i), values[i], length, true);
    });
}

// Takes count, start and values as GetAllFields does. The range is checked before the first write,
// but a text refused midway leaves the earlier fields already changed.
void TXDRec::PutAllFields(const char *const *values, uint16_t count, uint16_t start)
{
    KqWithCallpath("PutAllFields()", kClassName, [&] {
        uint32_t end = count != 0 ? static_cast<uint32_t>(start) + count : GetFieldCount();
        if (end > GetFieldCount())
            KqThrowException("Attempt to PutFields past end of record", kRecordClassName);
        for (uint32_t i = start; i < end; ++i)
            PutAlpha(static_cast<uint16_t>(i), values[i]);
    });
}

// ---- The whole line -------------------------------------------------------------------

uint32_t TXDRec::GetRecordLength() { return m_line.GetSize(); }

// Replaces the data and leaves the end of line alone; data must supply GetDataLength() bytes.
void TXDRec::SetRecordData(const void *data)
{
    std::memcpy(GetLine(), data, static_cast<size_t>(GetDataLength()));
}

// Copies the data without the end of line and adds no NUL.
void TXDRec::GetRecordData(void *data)
{
    std::memcpy(data, GetLine(), static_cast<size_t>(GetDataLength()));
}

void TXDRec::ReadRecord(KqInputStreamInterface &stream) { ReadRecord(stream, nullptr); }

void TXDRec::WriteRecord(KqOutputStreamInterface &stream) { WriteRecord(stream, nullptr); }

void TXDRec::ReadRecord(KqInputStreamInterface &stream, const char *password)
{
    KqWithCallpath("ReadRecord()", kClassName, [&] {
        uint32_t length = m_line.GetSize();
        // Reads over the end of line too, which is not compared with m_eolKind afterwards.
        stream.Read(GetLine(), length, true);
        if (password != nullptr && *password != '\0')
            Decrypt(GetLine(), static_cast<uint16_t>(length), password);
    });
}

void TXDRec::WriteRecord(KqOutputStreamInterface &stream, const char *password)
{
    KqWithCallpath("WriteRecord()", kClassName, [&] {
        uint32_t length = m_line.GetSize();
        if (password == nullptr || *password == '\0') {
            stream.Write(GetLine(), length);
            return;
        }
        // Encrypts a copy, so the record in memory stays readable after the write. The end of line
        // is encrypted with the data, and ReadRecord accordingly decrypts the whole line.
        KqResizableChunk copy(m_line);
        Encrypt(copy.AsPtr<char>(), static_cast<uint16_t>(length), password);
        stream.Write(copy.AsPtr<char>(), length);
    });
}
