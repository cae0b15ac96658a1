/*
 * Turns numbers into display text and back, and stores the settings that govern this in ini
 * sections and streams. Each FilterValue overload splits a value into the digits of its magnitude
 * and a sign flag; Filter then picks the missing text or the number and fits it to the buffer.
 * FilterNumber does the formatting on the decimal text itself, in a fixed order: rounding, cutting
 * or padding decimals, zero handling, separators, fill, sign, and last the prefix and suffix.
 * Later steps rely on the shape left by earlier ones, so the order matters.
 */
#include "kq/file/KqNumberFilter.h"

#include "kq/core/KqException.h"
#include "kq/core/KqHeader.h"
#include "kq/core/KqIniSection.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char *const kClassName = "KqNumberFilter";

// The stream form's version.
constexpr int16_t kStreamVersion = 400;

// Ini keys. The decimal places are read under one spelling and written
// under another; keys are matched without regard to case.
const char *const kMissingKey = "Missing String";
const char *const kDecimalsReadKey = "Number of Decimal Places";
const char *const kDecimalsWriteKey = "Number Of Decimal Places";
const char *const kNegativeSignKey = "Negative Sign Placement";
const char *const kFixWidthKey = "Fix Width";
const char *const kFixWidthLengthKey = "Fix Width Length";
const char *const kFillCharKey = "Fill Char";
const char *const kFillSideKey = "Fill Side";
const char *const kRoundingPlaceKey = "Rounding Place";
const char *const kSuppressZeroKey = "Suppress Zero";
const char *const kLeadingZeroKey = "Leading Zero";
const char *const kThousandSeparatorKey = "Thousand Separator";
const char *const kPrefixKey = "Prefix";
const char *const kSuffixKey = "Suffix";

// The value of a text the filter has built (digits and at most one point).
double ValueOf(const std::string &text) { return std::strtod(text.c_str(), nullptr); }

// The cast is needed because isdigit is undefined for a negative char. The position must lie
// inside the text.
bool IsDigitAt(const std::string &text, size_t position)
{
    return std::isdigit(static_cast<unsigned char>(text[position])) != 0;
}

// A double in fixed notation with ten decimals, whatever its magnitude.
std::string FixedDigits(double value)
{
    // The largest double has 309 integer digits; with a sign, the point and
    // ten decimals its text takes 321 bytes and the NUL.
    char text[330];
    // This already rounds to the tenth decimal, so rounding places beyond that find no further
    // digits to work on.
    std::snprintf(text, sizeof text, "%.10f", value);
    return text;
}

} // namespace

// With these defaults 12.5 shows as 13.00: the rounding place 1 rounds to units before the two
// decimals are laid out.
KqNumberFilter::KqNumberFilter()
    : m_decimalPlaces(2), m_negativeSign(kSignBefore), m_fixedWidth(false), m_fixedWidthLength(10),
      m_fillChar(' '), m_fillSide(kFillRight), m_roundingPlace(1), m_suppressZero(false),
      m_leadingZero(false), m_thousandSeparator(false)
{
}

// Starting from the defaults gives the width settings defined values, since CopyFilter leaves them
// alone when the source has no fixed width. A copy of such a filter therefore has length 10 and
// blanks on the right, whatever the source held. A source with a fixed width outside 1 to 32 makes
// the copy raise.
KqNumberFilter::KqNumberFilter(const KqNumberFilter &other) : KqNumberFilter()
{
    KqWithCallpath("KqNumberFilter()", kClassName, [&] { CopyFilter(other); });
}

KqNumberFilter::~KqNumberFilter() = default;

std::unique_ptr<KqFilter> KqNumberFilter::Clone() const
{
    return KqWithCallpath("Clone()", kClassName, [&]() -> std::unique_ptr<KqFilter> {
        return std::make_unique<KqNumberFilter>(*this);
    });
}

const char *KqNumberFilter::GetClassnameCString() const { return kClassName; }

int8_t KqNumberFilter::GetFilterType() const { return kNumberFilter; }

void KqNumberFilter::CopyFilter(const KqNumberFilter &source)
{
    KqWithCallpath("CopyFilter()", kClassName, [&] {
        m_missing = source.m_missing;
        m_decimalPlaces = source.m_decimalPlaces;
        m_negativeSign = source.m_negativeSign;
        // The width settings of a filter without a fixed width are not used,
        // and one read from a section may hold none at all: only those in
        // use are checked and taken.
        if (source.m_fixedWidth)
            SetFixWidthVars(true, source.m_fixedWidthLength, source.m_fillSide, source.m_fillChar);
        else
            m_fixedWidth = false;
        m_roundingPlace = source.m_roundingPlace;
        m_suppressZero = source.m_suppressZero;
        m_leadingZero = source.m_leadingZero;
        m_thousandSeparator = source.m_thousandSeparator;
        m_prefix = source.m_prefix;
        m_suffix = source.m_suffix;
    });
}

void KqNumberFilter::SetMissingString(const char *text)
{
    KqWithCallpath("SetMissingString()", kClassName, [&] { m_missing = text ? text : ""; });
}

void KqNumberFilter::SetPrefixVars(const char *text)
{
    KqWithCallpath("SetPrefixVars()", kClassName, [&] { m_prefix = text ? text : ""; });
}

void KqNumberFilter::SetSuffixVars(const char *text)
{
    KqWithCallpath("SetSuffixVars()", kClassName, [&] { m_suffix = text ? text : ""; });
}

void KqNumberFilter::SetFixWidthVars(bool fixed, int16_t length, uint8_t side, char fill)
{
    KqWithCallpath("SetFixWidthVars()", kClassName, [&] {
        // Both checks come before the first assignment, so a refused call leaves the filter as it
        // was.
        if (length < 1 || length > 32)
            KqGenerateException("Fix width length out of the range", kClassName);
        if (side != kFillRight && side != kFillLeft)
            KqGenerateException("Invalid fill side", kClassName);
        m_fixedWidth = fixed;
        if (fixed) {
            m_fixedWidthLength = length;
            m_fillSide = side;
            m_fillChar = fill;
        }
    });
}

// The sign is split off here, so the later steps see digits and a point alone. The missing value
// is matched exactly; a number merely close to it is formatted like any other.
char *KqNumberFilter::FilterValue(char *buffer, int16_t length, double value) const
{
    return KqWithStdCallpath("FilterValue()", kClassName, [&] {
        if (value == kMissingDouble)
            return Filter(buffer, length, std::string(), false);
        return Filter(buffer, length, FixedDigits(std::fabs(value)), value < 0);
    });
}

// The overload must match the type of the field, since each type has its own missing value: the
// smallest int16_t passed as an int32_t would be shown as -32768.
char *KqNumberFilter::FilterValue(char *buffer, int16_t length, int32_t value) const
{
    return KqWithStdCallpath("FilterValue()", kClassName, [&] {
        if (value == kMissingLong)
            return Filter(buffer, length, std::string(), false);
        // Widened before abs, so the magnitude fits the type for any input.
        return Filter(buffer, length, std::to_string(std::abs(int64_t{value})), value < 0);
    });
}

char *KqNumberFilter::FilterValue(char *buffer, int16_t length, int16_t value) const
{
    return KqWithStdCallpath("FilterValue()", kClassName, [&] {
        if (value == kMissingShort)
            return Filter(buffer, length, std::string(), false);
        return Filter(buffer, length, std::to_string(std::abs(int32_t{value})), value < 0);
    });
}

// The text for the digits of a value's magnitude; empty digits stand for a
// missing value. The buffer receives at most length characters.
char *KqNumberFilter::Filter(char *buffer, int16_t length, std::string digits, bool negative) const
{
    return KqWithCallpath("Filter()", kClassName, [&] {
        size_t room = length > 0 ? static_cast<size_t>(length) : 0;
        std::string text;
        if (digits.empty()) {
            // The missing text goes out without prefix, suffix or fill. It is cut to one character
            // less than length: with length 5, "unknown" becomes "unkn".
            text = m_missing.GetCString();
            text.resize(std::min(text.size(), room > 0 ? room - 1 : 0));
        } else {
            text = FilterNumber(digits, negative);
            if (text.size() > room) {
                // A number is not cut, because the digits left would read as a different number.
                // The run of stars has the fixed width's length even when no fixed width is in
                // use, but at most length characters: with the default 10 and a length of 6 it is
                // six stars. A length of zero or less, which a section may supply, gives none, and
                // must not reach the unsigned cast.
                size_t stars = m_fixedWidthLength > 0 ? static_cast<size_t>(m_fixedWidthLength) : 0;
                text.assign(std::min(stars, room), '*');
            }
        }
        // The NUL is copied too, so the buffer needs length + 1 bytes. Even a length of 0 writes
        // that one byte.
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return buffer;
    });
}

std::string KqNumberFilter::FilterNumber(std::string text, bool negative) const
{
    return KqWithCallpath("FilterNumber()", kClassName, [&] {
        // Leading zeros go, except one that stands before the point.
        if (!text.empty() && text[0] == '0') {
            size_t first = text.find_first_not_of('0');
            if (first == std::string::npos)
                text.clear();
            else
                text.erase(0, text[first] == '.' ? first - 1 : first);
        }

        // Must come before the decimals are cut, as the cut drops digits without looking at them.
        // With two decimals, 1.999 gives 1.99 at place 0 but 2.00 at place -2.
        if (m_roundingPlace != 0)
            RoundTo(text);

        // Decimals: cut without rounding, or padded with zeros.
        const int decimals = m_decimalPlaces;
        // A whole number gets a point first, so that one rule serves both forms: "42" becomes
        // "42." and then "42.00" with two decimals.
        size_t point = text.find('.');
        if (point == std::string::npos) {
            point = text.size();
            text += '.';
        }
        if (decimals <= 0) {
            text.erase(point);
        } else {
            size_t held = text.size() - point - 1;
            // The cut starts behind the last decimal wanted: for 3.1415926536 and two decimals the
            // point is at 1, so the text is erased from position 4, leaving 3.14.
            if (held > static_cast<size_t>(decimals))
                text.erase(point + 1 + static_cast<size_t>(decimals));
            else
                text.append(static_cast<size_t>(decimals) - held, '0');
        }

        // Taken from the digits that will be shown, not from the original value, so -0.001 with
        // two decimals gets no sign.
        bool nonZero = ValueOf(text) != 0;
        // Turns 0.50 into .50. With no decimals the zero is kept, as it may be the whole text.
        if (!m_leadingZero && !text.empty() && text[0] == '0' && decimals != 0)
            text.erase(0, 1);
        // A suppressed zero is empty text, but it still passes through the fill and gets the
        // prefix and suffix. With a fixed width it becomes a full run of fill characters.
        if (m_suppressZero && ValueOf(text) == 0)
            text.clear();
        // The width counts digits: neither the point nor the separators.
        int32_t count = static_cast<int32_t>(text.size());
        if (decimals > 0 && !text.empty())
            --count;

        // Done after the digits are counted, so the commas use up no width, and before the fill,
        // so none are put between fill characters.
        if (m_thousandSeparator) {
            size_t position = text.find('.');
            if (position == std::string::npos)
                position = text.size();
            // Works leftwards from the point, so an inserted comma does not shift the positions
            // still to come: 1234567.00 gets one at 4, then at 1, giving 1,234,567.00. Stopping at
            // 3 avoids a leading comma and keeps position - 1 inside the text.
            while (position > 3) {
                position -= 3;
                if (IsDigitAt(text, position) && IsDigitAt(text, position - 1))
                    text.insert(position, 1, ',');
            }
        }

        if (m_fixedWidth && count > m_fixedWidthLength) {
            // Too many digits for the width: stars take the place of the number and its sign,
            // while the prefix and suffix still go around them. The lower bound of 0 covers a
            // negative length read from a section or stream.
            text.assign(static_cast<size_t>(std::max<int16_t>(m_fixedWidthLength, 0)), '*');
        } else {
            if (m_fixedWidth) {
                // Cannot be negative, since the larger counts were dealt with above. For 1,234.50
                // the count is 6, so a width of 10 adds four fill characters, and the text ends up
                // longer than 10 by its comma and point.
                size_t fill = static_cast<size_t>(m_fixedWidthLength - count);
                if (m_fillSide == kFillLeft)
                    text.insert(0, fill, m_fillChar);
                else
                    text.append(fill, m_fillChar);
            }
            // The sign goes on after the fill and lies outside the width: -5 without decimals,
            // filled on the left with zeros to width 3, gives -005.
            if (negative && nonZero)
                AddNegSign(text);
        }
        return std::string(m_prefix.GetCString()) + text + m_suffix.GetCString();
    });
}

void KqNumberFilter::AddNegSign(std::string &text) const
{
    KqWithCallpath("AddNegSign()", kClassName, [&] {
        // The setter and the stream form store the placement unchecked, so an unknown one raises
        // here, and only when a sign is due.
        switch (m_negativeSign) {
        case kSignBefore:
            text.insert(0, 1, '-');
            break;
        case kSignAfter:
            text += '-';
            break;
        case kSignParenthesis:
            text = "(" + text + ")";
            break;
        default:
            KqGenerateException("Invalid negative sign placement", kClassName);
        }
    });
}

// Rounds the text to the rounding place: the digit after the last one kept
// decides, and every digit from it on becomes zero.
void KqNumberFilter::RoundTo(std::string &text) const
{
    KqWithCallpath("RoundTo()", kClassName, [&] {
        const int64_t place = m_roundingPlace;
        size_t pointAt = text.find('.');
        const int64_t point =
            static_cast<int64_t>(pointAt == std::string::npos ? text.size() : pointAt);
        const int64_t size = static_cast<int64_t>(text.size());
        // Index of the digit that decides. For 1234.5 and place 2 (tens) it is 4 + 1 - 2 = 3, the
        // digit 4, so the result is 1230.0. For place 1 it falls on the point itself and moves on
        // to the first decimal.
        int64_t examined = point + 1 - place;
        if (examined == point && pointAt != std::string::npos)
            ++examined;
        // Below zero, the text must hold the point and all the decimals to be kept; a shorter one
        // is already exact enough and stays unchanged. Above zero, it may have one integer digit
        // fewer than the place, because 7 rounded to tens still has to become 10.
        bool exists = place < 0 ? size - point >= 1 - place : point >= place - 1;
        if (exists) {
            RoundingDigit(text, static_cast<size_t>(examined));
        } else if (place > 0) {
            // The number is below a tenth of the rounding unit.
            text = "0";
        }
    });
}

void KqNumberFilter::RoundingDigit(std::string &text, size_t examined) const
{
    KqWithCallpath("RoundingDigit()", kClassName, [&] {
        // A digit beyond the text counts as zero: nothing to carry, nothing
        // to clear.
        if (examined >= text.size())
            return;
        bool carry = text[examined] >= '5';
        // The deciding digit is the first one, so there is no kept digit to carry into yet. For 7
        // at place 2 the text becomes 07, the loop below clears it to 00, and the carry makes it
        // 10.
        if (carry && examined == 0)
            text.insert(0, 1, '0');
        for (size_t i = examined; i < text.size(); ++i) {
            if (text[i] != '.')
                text[i] = '0';
        }
        if (!carry)
            return;
        // Looked up afresh, because the zero inserted above moves the point by one.
        size_t pointAt = text.find('.');
        int64_t point = static_cast<int64_t>(pointAt == std::string::npos ? text.size() : pointAt);
        int64_t last = point - m_roundingPlace; // the last digit kept
        // Carries leftwards through nines and over the point. 99.95 at place -1 is first cleared
        // to 99.90, then its three nines turn to zeros, a new leading zero is inserted, and that
        // becomes 1, giving 100.00. The loop ends at the first digit that is not a nine.
        while (last >= 0) {
            char &digit = text[static_cast<size_t>(last)];
            if (digit == '.') {
                --last;
            } else if (digit == '9') {
                // The digit is a reference into the text, so it must be written before the insert,
                // which may move the characters.
                digit = '0';
                if (last == 0)
                    text.insert(0, 1, '0'); // the carry goes on into it
                else
                    --last;
            } else {
                ++digit;
                break;
            }
        }
    });
}

// Does not undo the formatting: separators, parentheses, a prefix or a suffix make the text
// invalid, so 1,234 raises. Leading white space is accepted, trailing white space is not.
double KqNumberFilter::UnfilterValue(const char *text) const
{
    return KqWithCallpath("UnfilterValue()", kClassName, [&] {
        if (text == nullptr)
            KqGenerateException("Null pointer to the number", kClassName);
        if (*text == '\0')
            return kMissingDouble;
        char *end = nullptr;
        double value = std::strtod(text, &end);
        // strtod also reads hexadecimal numbers, "nan" and "inf"; only a
        // decimal number is a value a user can have typed for a field.
        bool decimal = std::all_of(text, static_cast<const char *>(end), [](char c) {
            unsigned char byte = static_cast<unsigned char>(c);
            return std::isspace(byte) || std::isdigit(byte) || std::strchr(".+-eE", c) != nullptr;
        });
        if (end == text || *end != '\0' || !decimal)
            KqGenerateException("Invalid number", kClassName);
        // The word "inf" was refused above, so infinity here means a decimal number too large for
        // a double, such as 1e400.
        if (std::isinf(value))
            KqGenerateException("Number is larger then a double", kClassName);
        return value;
    });
}

// Absent keys do not give the constructor's defaults: decimal places, width length and rounding
// place fall back to 0, so an empty section means no decimals and no rounding.
void KqNumberFilter::Read(KqIniSection &section, KqProgressInterface &progress)
{
    KqWithCallpath("Read()", kClassName, [&] {
        WithProgress(progress, [&] {
            SetMissingString(section.GetString(kMissingKey, ""));
            m_decimalPlaces = static_cast<int16_t>(section.GetInt(kDecimalsReadKey, 0));
            // Held as a std::string so that == compares characters, not pointers. The words are
            // case-sensitive, and any other word means a sign in front.
            std::string sign = section.GetString(kNegativeSignKey, "");
            m_negativeSign = sign == "After"         ? kSignAfter
                             : sign == "Parenthesis" ? kSignParenthesis
                                                     : kSignBefore;
            m_fixedWidth = section.GetBool(kFixWidthKey, false);
            // Stored without the range check of SetFixWidthVars, which is why the formatting code
            // guards against lengths below 1.
            m_fixedWidthLength = static_cast<int16_t>(section.GetInt(kFixWidthLengthKey, 0));
            // A fill character stored as an empty value would put NUL bytes
            // into the text; it stands for the blank like an absent key.
            const char *fill = section.GetString(kFillCharKey, " ");
            m_fillChar = *fill != '\0' ? *fill : ' ';
            std::string side = section.GetString(kFillSideKey, "");
            m_fillSide = side == "Left" ? kFillLeft : kFillRight;
            m_roundingPlace = static_cast<int16_t>(section.GetInt(kRoundingPlaceKey, 0));
            m_suppressZero = section.GetBool(kSuppressZeroKey, false);
            m_leadingZero = section.GetBool(kLeadingZeroKey, false);
            m_thousandSeparator = section.GetBool(kThousandSeparatorKey, false);
            SetPrefixVars(section.GetString(kPrefixKey, ""));
            SetSuffixVars(section.GetString(kSuffixKey, ""));
        });
    });
}

void KqNumberFilter::Write(KqIniSection &section, KqProgressInterface &progress) const
{
    KqWithCallpath("Write()", kClassName, [&] {
        WithProgress(progress, [&] {
            section.SetString(kMissingKey, m_missing.GetCString());
            section.SetInt(kDecimalsWriteKey, m_decimalPlaces);
            // These words, and those for the fill side, must match the ones Read compares with, or
            // the setting falls back to its default when read.
            section.SetString(kNegativeSignKey, m_negativeSign == kSignAfter         ? "After"
                                                : m_negativeSign == kSignParenthesis ? "Parenthesis"
                                                                                     : "Before");
            section.SetBool(kFixWidthKey, m_fixedWidth);
            section.SetInt(kFixWidthLengthKey, m_fixedWidthLength);
            // The section takes a C string, so the single character needs its own terminator.
            const char fill[2] = {m_fillChar, '\0'};
            section.SetString(kFillCharKey, fill);
            section.SetString(kFillSideKey, m_fillSide == kFillLeft ? "Left" : "Right");
            section.SetInt(kRoundingPlaceKey, m_roundingPlace);
            section.SetBool(kSuppressZeroKey, m_suppressZero);
            section.SetBool(kLeadingZeroKey, m_leadingZero);
            section.SetBool(kThousandSeparatorKey, m_thousandSeparator);
            section.SetString(kPrefixKey, m_prefix.GetCString());
            section.SetString(kSuffixKey, m_suffix.GetCString());
        });
    });
}

// Stream form, after the library header of the filter tag and version 400:
//   counted string  missing text
//   int16           decimal places
//   int32           negative sign placement
//   bool            fixed width
//   int16           fixed width length
//   1 byte          fill character
//   int32           fill side
//   int16           rounding place (0 is read as 1)
//   bool            suppress zero, leading zero, thousand separator
//   counted string  prefix, suffix
void KqNumberFilter::Read(KqInputStreamInterface &stream, KqProgressInterface &progress)
{
    KqWithCallpath("Read()", kClassName, [&] {
        WithProgress(progress, [&] {
            // Checked before any field is touched, so a wrong header leaves the filter unchanged.
            // The fields carry no tags, so they must be read in exactly the order and widths that
            // Write uses.
            if (stream.ReadKqHeader(KqHeader::kFilter) != kStreamVersion)
                KqGenerateException("Invalid kqfilter header information", kClassName);
            m_missing.Read(stream);
            m_decimalPlaces = stream.ReadShort();
            m_negativeSign = static_cast<uint8_t>(stream.ReadLong());
            m_fixedWidth = stream.ReadBool();
            m_fixedWidthLength = stream.ReadShort();
            stream.Read(&m_fillChar, 1, true);
            m_fillSide = static_cast<uint8_t>(stream.ReadLong());
            m_roundingPlace = stream.ReadShort();
            // No rounding exists only in memory and in the ini form: a place of 0 written to a
            // stream comes back as rounding to units.
            if (m_roundingPlace == 0)
                m_roundingPlace = 1;
            m_suppressZero = stream.ReadBool();
            m_leadingZero = stream.ReadBool();
            m_thousandSeparator = stream.ReadBool();
            m_prefix.Read(stream);
            m_suffix.Read(stream);
        });
    });
}

void KqNumberFilter::Write(KqOutputStreamInterface &stream, KqProgressInterface &progress) const
{
    KqWithCallpath("Write()", kClassName, [&] {
        WithProgress(progress, [&] {
            stream.WriteKqHeader(KqHeader::kFilter, kStreamVersion);
            m_missing.Write(stream);
            stream.WriteShort(m_decimalPlaces);
            // Kept in one byte in memory but written as 32 bits, as is the fill side; a narrower
            // write would shift every later field for the reader.
            stream.WriteLong(m_negativeSign);
            stream.WriteBool(m_fixedWidth);
            stream.WriteShort(m_fixedWidthLength);
            stream.Write(&m_fillChar, 1);
            stream.WriteLong(m_fillSide);
            stream.WriteShort(m_roundingPlace);
            stream.WriteBool(m_suppressZero);
            stream.WriteBool(m_leadingZero);
            stream.WriteBool(m_thousandSeparator);
            m_prefix.Write(stream);
            m_suffix.Write(stream);
        });
    });
}
