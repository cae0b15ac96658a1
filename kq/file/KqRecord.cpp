/*
 * Converts and moves field values on top of the typed reads and writes that a derived record
 * supplies. The numeric GetFieldAs methods share one path: a blank test, a look at the field's
 * type letter, a read into a Source, then, for integer targets, a range test before narrowing.
 * GetFieldAsBoolean() picks its read by type itself. RetrieveFieldValue() and PutFieldValue()
 * convert nothing: they check that field and value have the same type, then call the typed method
 * for it. Failures are raised as exceptions.
 */
#include "kq/file/KqRecord.h"

#include "kq/core/KqDate.h"
#include "kq/core/KqException.h"
#include "kq/core/KqString.h"
#include "kq/core/KqTime.h"
#include "kq/core/KqTimestamp.h"
#include "kq/file/KqField.h"
#include "kq/file/KqFieldValue.h"

#include <cstdlib>
#include <strings.h>

namespace {
constexpr const char *kClassName = "KqRecord";
// Alpha fields are converted through a buffer of this size.
constexpr uint32_t kAlphaBufferSize = 1024;

// The trimmed text of an alpha field and the number of its leading part.
struct AlphaValue
{
    char text[kAlphaBufferSize];
    // strtod stops at the first character that cannot belong to a number, so "12abc" gives 12 and
    // "abc" gives 0 without an error.
    double number() const { return std::strtod(text, nullptr); }
};

void ReadAlpha(KqRecord &record, uint16_t fieldNumber, AlphaValue &value)
{
    // Trimming matters to GetFieldAsBoolean(), which compares the whole text, and keeps trailing
    // blanks out of the range messages.
    record.GetAlpha(fieldNumber, value.text, kAlphaBufferSize, true);
}

// A value read from a field, in the widest form of its type, for the range
// tests of the conversions.
struct Source
{
    // The type has to be known at construction because ReadSource() chooses the read by it.
    explicit Source(char t) : type(t) {}
    char type;
    double number = 0;   // N, $ and the number of an A text
    // 64 signed bits hold both a negative LONG and the largest UNSIGNED LONG, 4294967295, without
    // a change of sign.
    int64_t integer = 0; // I, S, U, W
    AlphaValue alpha{};
};

void ReadSource(KqRecord &record, uint16_t n, Source &source)
{
    // Fills just the member that belongs to the type. An 'A' field fills two: the number for the
    // range test and the text for the message.
    switch (source.type) {
    case 'N':
    case '$':
        source.number = record.GetNumber(n);
        break;
    case 'A':
        ReadAlpha(record, n, source.alpha);
        source.number = source.alpha.number();
        break;
    case 'I':
        source.integer = record.GetLong(n);
        break;
    case 'S':
        source.integer = record.GetShort(n);
        break;
    case 'U':
        source.integer = record.GetUnsignedShort(n);
        break;
    case 'W':
        source.integer = record.GetUnsignedLong(n);
        break;
    // Convert() has already turned away the other letters, so this leaves the zero defaults in
    // place.
    default:
        break;
    }
}

// The messages of a range test by source type for one target; null where
// the source always fits.
struct RangeMessages
{
    // The format of each message must agree with the argument that ConvertInRange() passes for it:
    // %e takes the double, %s the text, and the integer formats take the value cast back to the
    // field's own type.
    const char *number;
    const char *alpha;
    const char *longSource;
    const char *shortSource;
    const char *unsignedShort;
    const char *unsignedLong;
};

// Entries are matched to the members by position. SHORT and UNSIGNED SHORT sources have no message
// here because each of their values lies within a LONG.
constexpr RangeMessages kLongMessages = {
    "Number field has value of %e; does not fit in a LONG",
    "Alpha field has value of \"%s\"; does not fit in a LONG",
    nullptr,
    nullptr,
    nullptr,
    "Unsigned Long field has value of %lu; too large for a LONG"};
constexpr RangeMessages kShortMessages = {
    "Number field has value of %e; does not fit in a SHORT",
    "Alpha field has value of \"%s\"; does not fit in a SHORT",
    "Long field has value of %ld; does not fit in a SHORT",
    nullptr,
    "Unsigned Short field has value of %hu; too large for a SHORT",
    "Unsigned Long field has value of %lu; too large for a SHORT"};
// Signed sources can fail only by being negative, while both unsigned types fit whole.
constexpr RangeMessages kUnsignedLongMessages = {
    "Number field has value of %e; does not fit in an UNSIGNED LONG",
    "Alpha field has value of \"%s\"; does not fit in an UNSIGNED LONG",
    "Long field has value of %ld; does not fit in an UNSIGNED LONG",
    "Short field has value of %hd; does not fit in an UNSIGNED LONG",
    nullptr,
    nullptr};
// Of the two 16-bit sources only SHORT needs a message: -1 does not fit, but no SHORT is too
// large.
constexpr RangeMessages kUnsignedShortMessages = {
    "Number field has value of %e; does not fit in an UNSIGNED SHORT",
    "Alpha field has value of \"%s\"; does not fit in an UNSIGNED SHORT",
    "Long field has value of %ld; does not fit in an UNSIGNED SHORT",
    "Short field has value of %hd; does not fit in an UNSIGNED SHORT",
    nullptr,
    "Unsigned Long field has value of %lu; too large for an UNSIGNED SHORT"};

// Converts a source to an integer target of range [low, high], raising the
// target's message for the source's type when it does not fit. Doubles are
// truncated toward zero.
int64_t ConvertInRange(const Source &source, double low, double high, const RangeMessages &messages)
{
    bool fromNumber = source.type == 'N' || source.type == '$' || source.type == 'A';
    // The comparison in double is exact for the integer types, since a 32-bit value fits in a
    // double's 53-bit significand.
    double value = fromNumber ? source.number : static_cast<double>(source.integer);
    // The test comes before the truncation. For a SHORT, 12.9 gives 12, but 32767.5 is refused
    // although its whole part would fit. A NaN fails both comparisons and is raised too, so the
    // cast to int64_t, which is undefined for values it cannot hold, sees only numbers within the
    // target's range.
    if (value >= low && value <= high)
        return fromNumber ? static_cast<int64_t>(source.number) : source.integer;
    // The cases have no break and rely on KqThrowException() not returning; otherwise control
    // would run on into the next case with the wrong message.
    switch (source.type) {
    case 'N':
    case '$':
        KqThrowException(messages.number, kClassName, source.number);
    case 'A':
        KqThrowException(messages.alpha, kClassName, source.alpha.text);
    case 'I':
        KqThrowException(messages.longSource, kClassName, static_cast<long>(source.integer));
    case 'S':
        KqThrowException(messages.shortSource, kClassName, static_cast<short>(source.integer));
    case 'U':
        KqThrowException(messages.unsignedShort, kClassName,
                         static_cast<unsigned short>(source.integer));
    // With the letters that Convert() lets through, this is the case of 'W'.
    default:
        KqThrowException(messages.unsignedLong, kClassName,
                         static_cast<unsigned long>(source.integer));
    }
}

bool IsIntegerOrNumberType(char type)
{
    // This list must match the cases of ReadSource(). A letter accepted here but not read there
    // would quietly convert to 0.
    switch (type) {
    case 'N':
    case '$':
    case 'A':
    case 'I':
    case 'S':
    case 'U':
    case 'W':
        return true;
    default:
        return false;
    }
}

// A blank field gives the blank value of the target without looking at the
// field's type.
template <class T, class Body>
T Convert(KqRecord &record, uint16_t n, const char *method, const char *cannot, T blank,
          Body &&body)
{
    return KqWithCallpath(method, kClassName, [&]() -> T {
        // Because this test comes first, a blank date field asked for as a number gives the blank
        // value, while a filled one raises the message in cannot.
        if (record.GetIsBlank(n))
            return blank;
        Source source(record.GetFieldType(n));
        if (!IsIntegerOrNumberType(source.type))
            KqThrowException(cannot, kClassName, source.type);
        ReadSource(record, n, source);
        return body(source);
    });
}
} // namespace

KqRecord::~KqRecord() = default;

// This default leaves bytes and length untouched, so a caller must look at the result before using
// them.
bool KqRecord::PeekAlpha(uint16_t, const char *&, int32_t &) { return false; }

// A record that does not override this sends its callers to GetLong() and the other typed reads.
bool KqRecord::PeekPlainNumber(uint16_t, long long &) { return false; }

void KqRecord::CheckFieldIndexRange(uint16_t fieldNumber)
{
    // The limits in the message are inclusive: a record of 5 fields reports [0, 4], and one
    // without fields reports [0, -1].
    KqWithCallpath("CheckFieldIndexRange()", kClassName, [&] {
        if (!GetIsFieldIndexValid(fieldNumber))
            KqThrowException("The field index (value=%d) is not in range [%d, %d].", kClassName,
                             fieldNumber, 0, GetFieldCount() - 1);
    });
}

// The number is unsigned, so only the upper limit needs a test. CheckFieldIndexRange() calls this
// virtual method, so an override changes that check as well.
bool KqRecord::GetIsFieldIndexValid(uint16_t fieldNumber) { return fieldNumber < GetFieldCount(); }

bool KqRecord::GetFieldAsBoolean(uint16_t n)
{
    return KqWithCallpath("GetFieldAsBoolean()", kClassName, [&] {
        if (GetIsBlank(n))
            return false;
        switch (char type = GetFieldType(n)) {
        // A BOOLEAN field can be read here but not by the numeric conversions, whose list of types
        // lacks 'L'.
        case 'L':
            return GetBoolean(n);
        case 'N':
        case '$':
            // Any value other than zero counts as true, fractions such as 0.4 and negative numbers
            // included.
            return GetNumber(n) != 0.0;
        case 'I':
            return GetLong(n) != 0;
        case 'S':
            return GetShort(n) != 0;
        case 'U':
            return GetUnsignedShort(n) != 0;
        case 'W':
            return GetUnsignedLong(n) != 0;
        case 'A': {
            // The text is not initialized here, so ReadAlpha() has to fill it before the
            // comparisons. Text other than the three accepted words, in any letter case, gives
            // false and not an error: "YES" is true, "Y" and "2" are false.
            AlphaValue alpha;
            ReadAlpha(*this, n, alpha);
            return strcasecmp(alpha.text, "true") == 0 || strcasecmp(alpha.text, "yes") == 0 ||
                   strcasecmp(alpha.text, "1") == 0;
        }
        default:
            KqThrowException("Cannot convert field of type '%c' to a BOOLEAN", kClassName, type);
        }
    });
}

int32_t KqRecord::GetFieldAsLong(uint16_t n)
{
    // The lower limit equals kBlankLong, so a stored -2147483648 passes the range test and looks
    // the same to the caller as a blank field.
    return Convert(*this, n, "GetFieldAsLong()", "Cannot convert field of type '%c' to a LONG",
                   kBlankLong, [](const Source &source) {
                       return static_cast<int32_t>(
                           ConvertInRange(source, INT32_MIN, INT32_MAX, kLongMessages));
                   });
}

double KqRecord::GetFieldAsNumber(uint16_t n)
{
    // No range test is needed, as a double holds each 32-bit integer exactly. Alpha text without a
    // leading number gives 0.
    return Convert(*this, n, "GetFieldAsNumber()", "Cannot convert field of type '%c' to a NUMBER",
                   kBlankNumber, [](const Source &source) {
                       bool fromNumber =
                           source.type == 'N' || source.type == '$' || source.type == 'A';
                       return fromNumber ? source.number : static_cast<double>(source.integer);
                   });
}

int16_t KqRecord::GetFieldAsShort(uint16_t n)
{
    // For example, an UNSIGNED SHORT field holding 40000 exceeds 32767 and raises its message,
    // while a LONG field holding -5 is returned as -5.
    return Convert(*this, n, "GetFieldAsShort()", "Cannot convert field of type '%c' to a SHORT",
                   kBlankShort, [](const Source &source) {
                       return static_cast<int16_t>(
                           ConvertInRange(source, INT16_MIN, INT16_MAX, kShortMessages));
                   });
}

uint32_t KqRecord::GetFieldAsUnsignedLong(uint16_t n)
{
    // The blank value is 0, so a caller that must tell a blank field from a stored zero has to ask
    // GetIsBlank() as well.
    return Convert(*this, n, "GetFieldAsUnsignedLong()",
                   "Cannot convert field of type '%c' to an UNSIGNED LONG", uint32_t{0},
                   [](const Source &source) {
                       return static_cast<uint32_t>(
                           ConvertInRange(source, 0, UINT32_MAX, kUnsignedLongMessages));
                   });
}

uint16_t KqRecord::GetFieldAsUnsignedShort(uint16_t n)
{
    // As for UNSIGNED LONG, blank and zero give the same result. A LONG field holding 65536 is one
    // above the upper limit and is refused.
    return Convert(*this, n, "GetFieldAsUnsignedShort()",
                   "Cannot convert field of type '%c' to an UNSIGNED SHORT", uint16_t{0},
                   [](const Source &source) {
                       return static_cast<uint16_t>(
                           ConvertInRange(source, 0, UINT16_MAX, kUnsignedShortMessages));
                   });
}

void KqRecord::CheckRetrieval(uint16_t n, KqFieldValue &value)
{
    // The index is checked first because the later tests already use it to reach the field.
    CheckFieldIndexRange(n);
    // Unlike the GetFieldAs methods, which answer a blank field with a blank value, retrieval
    // treats it as an error.
    if (GetIsBlank(n))
        KqThrowException("Cannot retrieve a field value from a blank field (uwFieldIndex=%d).",
                         kClassName, n);
    if (value.GetType() != GetFieldType(n))
        KqThrowException("Cannot retrieve a field value of type %s from a field of type %s.",
                         kClassName, KqField::GetTypeCString(value.GetType()),
                         KqField::GetTypeCString(GetFieldType(n)));
}

void KqRecord::CheckPut(uint16_t n, KqFieldValue &value)
{
    // There is no blank test here, since a put may well be what gives a blank field its first
    // value.
    CheckFieldIndexRange(n);
    if (value.GetType() != GetFieldType(n))
        KqThrowException("Cannot put a field value of type %s into a field of type %s.", kClassName,
                         KqField::GetTypeCString(value.GetType()),
                         KqField::GetTypeCString(GetFieldType(n)));
}

void KqRecord::RetrieveFieldValue(uint16_t n, KqFieldValue &value)
{
    KqWithCallpath("RetrieveFieldValue()", kClassName, [&] {
        CheckRetrieval(n, value);
        // After the check the value's type equals the field's, so choosing by the value's type
        // also picks the read that suits the field.
        switch (value.GetType()) {
        case '@':
            GetTimestamp(n, value.GetTimestamp());
            break;
        case 'D':
            GetDate(n, value.GetDate());
            break;
        case 'T':
            GetTime(n, value.GetTime());
            break;
        case 'A': {
            // One byte more than the field holds leaves room for the NUL: a field of length 10
            // needs 11. The buffer follows the field's length, so the fixed size used by the
            // conversions does not limit the text here.
            uint32_t size = static_cast<uint32_t>(GetFieldLength(n)) + 1;
            KqResizableChunk buffer(static_cast<int32_t>(size), 0);
            GetAlpha(n, buffer.AsPtr<char>(), size, true);
            // Guarantees an end to the string even if GetAlpha() filled the whole buffer.
            buffer.AsPtr<char>()[size - 1] = '\0';
            value.GetString() = buffer.AsPtr<char>();
            break;
        }
        case 'I':
            value.m_long = GetLong(n);
            break;
        case 'L':
            value.m_boolean = GetBoolean(n);
            break;
        case 'N':
            value.m_number = GetNumber(n);
            break;
        case 'S':
            value.m_short = GetShort(n);
            break;
        case 'U':
            value.m_unsignedShort = GetUnsignedShort(n);
            break;
        case 'W':
            value.m_unsignedLong = GetUnsignedLong(n);
            break;
        case 'Y':
            // GetBinary() is told no length, so the chunk must have the field's size before it is
            // handed over.
            value.GetBytes().ResizeChunk(GetFieldLength(n), true, 0);
            // A field of length zero has nothing to read, so no pointer into an empty chunk is
            // passed on.
            if (value.GetBytes().GetSize() != 0)
                GetBinary(n, value.GetBytes().AsPtr<unsigned char>());
            break;
        // The method is virtual, so a record class that can handle this type may override it.
        case 'B':
            KqThrowException("RetrieveFieldValue not defined in this class for KqFieldValues of "
                             "type %s.",
                             kClassName, KqField::GetTypeCString(value.GetType()));
        default:
            KqThrowException("This function is not setup to handle type '%c'.", kClassName,
                             value.GetType());
        }
    });
}

void KqRecord::PutFieldValue(uint16_t n, KqFieldValue &value)
{
    KqWithCallpath("PutFieldValue()", kClassName, [&] {
        CheckPut(n, value);
        // CheckPut() has matched the types, so each case writes the value in the field's own type
        // and needs no conversion or range test.
        switch (value.GetType()) {
        case '@':
            PutTimestamp(n, value.GetTimestamp());
            break;
        case 'D':
            PutDate(n, value.GetDate());
            break;
        case 'T':
            PutTime(n, value.GetTime());
            break;
        case 'A':
            PutAlpha(n, value.GetString());
            break;
        case 'I':
            PutLong(n, value.m_long);
            break;
        case 'L':
            PutBoolean(n, value.m_boolean);
            break;
        case 'N':
            PutNumber(n, value.m_number);
            break;
        case 'S':
            PutShort(n, value.m_short);
            break;
        case 'U':
            PutUnsignedShort(n, value.m_unsignedShort);
            break;
        case 'W':
            PutUnsignedLong(n, value.m_unsignedLong);
            break;
        case 'Y': {
            // A value shorter than the field is padded with zero bytes.
            KqResizableChunk bytes(value.GetBytes());
            // PutBinary() receives only a pointer, so the chunk must have at least as many bytes
            // as the field. With a field of 8 bytes and a value of 5, three zero bytes are
            // appended; a longer value is passed on at its own size.
            if (static_cast<int32_t>(bytes.GetSize()) < GetFieldLength(n))
                bytes.ResizeChunk(GetFieldLength(n), false, 0);
            PutBinary(n, bytes.AsPtr<unsigned char>());
            break;
        }
        case 'B':
            KqThrowException("PutFieldValue not defined in this class for KqFieldValues of type "
                             "%s.",
                             kClassName, KqField::GetTypeCString(value.GetType()));
        default:
            KqThrowException("This function is not setup to handle type '%c'.", kClassName,
                             value.GetType());
        }
    });
}
