/*
 * Shows dates and times as text and reads them back, by a format string that SetFormat cuts into
 * literals and conversions. FilterTimestamp walks those pieces to write; UnfilterTimestamp and
 * UnfilterDateDigits walk them to read, checking the literal before each conversion and letting
 * the conversion say how far it read. Settings of the older ini and stream forms become a format
 * string in V400SetFormat, so both forms end in SetFormat. Writing stores just the format string,
 * as the pieces are rebuilt from it. Two shared default filters serve dates and times that come
 * without a filter.
 */
#include "kq/file/KqTimestampFilter.h"

#include "kq/core/KqDate.h"
#include "kq/core/KqException.h"
#include "kq/core/KqHeader.h"
#include "kq/core/KqIniSection.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/core/KqTime.h"
#include "kq/core/KqTimestamp.h"
#include "kq/file/KqFilterUninterpretableStringException.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

const char *const kClassName = "KqTimestampFilter";

const char *const kFormatKey = "Date Format String";
// The keys of the older form.
const char *const kZeroFillKey = "Zero Fill";
const char *const kFourDigitYearKey = "Four Digit Year";
const char *const kDateFormatKey = "Date Format";
const char *const kFirstSeparatorKey = "First Separator";
const char *const kSecondSeparatorKey = "Second Separator";
const char *const kMonthFormatKey = "Month Format";

// The older form's date format codes 1-6, by the order of their parts
// (y year, m month, d day).
const char *const kDateFormatNames[] = {"YMD", "DMY", "MDY", "MY", "YM", "Y"};
// Runs parallel to kDateFormatNames, so the two must stay in step: code 3 is "MDY" there and "mdy"
// here. V400SetFormat reads the letters one by one.
const char *const kDatePartOrders[] = {"ymd", "dmy", "mdy", "my", "ym", "y"};
// The older form's month format codes 1-4 and their conversions.
const char *const kMonthFormatNames[] = {"1-Digit", "2-Digit", "3-Letter", "Whole Name"};
// Runs parallel to kMonthFormatNames. For July the four give "7", "07", "Jul" and "July".
const char *const kMonthConversions[] = {"%m", "%02m", "%M", "%L"};

// The 1-based code of a name in a table, ignoring case, or 0.
int32_t CodeOf(const char *name, const char *const *names, int32_t count)
{
    // The table has no end mark, so count must match its length. Codes start at 1 to leave 0 for
    // an unknown name: "mdy" gives 3.
    for (int32_t i = 0; i < count; ++i) {
        if (strcasecmp(name, names[i]) == 0)
            return i + 1;
    }
    return 0;
}

// A separator of the older form is literal text: at most two characters,
// with a "%" kept as a "%" sign.
void AppendSeparator(KqString &format, const char *separator)
{
    for (int i = 0; i < 2 && separator[i] != '\0'; ++i) {
        // Doubled because SetFormat would otherwise take the sign for the start of a conversion.
        if (separator[i] == '%')
            format.Append("%%");
        else
            format.Append(separator[i]);
    }
}

} // namespace

KqTimestampFilter::KqTimestampFilter(const char *format, int8_t type) : m_type(type)
{
    KqWithStdCallpath("KqTimestampFilter()", kClassName, [&] {
        // Needed even without a format: it gives m_displayLength its first value and m_literals
        // the one piece that FilterTimestamp expects.
        Clear();
        if (format != nullptr)
            SetFormat(format);
    });
}

KqTimestampFilter::KqTimestampFilter(const KqTimestampFilter &other) : KqFilter(other)
{
    KqWithStdCallpath("Copy()", kClassName, [&] { Copy(other); });
}

KqTimestampFilter &KqTimestampFilter::operator=(const KqTimestampFilter &other)
{
    KqWithStdCallpath("Copy()", kClassName, [&] {
        if (this != &other)
            Copy(other);
    });
    return *this;
}

KqTimestampFilter::~KqTimestampFilter() = default;

// The display length, conversions and literals describe m_format and must travel with it; copying
// them spares a new parse.
void KqTimestampFilter::Copy(const KqTimestampFilter &other)
{
    m_type = other.m_type;
    m_format = other.m_format;
    m_displayLength = other.m_displayLength;
    m_conversions = other.m_conversions;
    m_literals = other.m_literals;
}

std::unique_ptr<KqFilter> KqTimestampFilter::Clone() const
{
    return KqWithStdCallpath("Clone()", kClassName, [&]() -> std::unique_ptr<KqFilter> {
        return std::make_unique<KqTimestampFilter>(*this);
    });
}

const char *KqTimestampFilter::GetClassnameCString() const { return kClassName; }

// Leaves the type alone. The single empty literal keeps the rule of one more literal than
// conversions, so an empty filter shows a timestamp as an empty text.
void KqTimestampFilter::Clear()
{
    m_format.Clear();
    m_displayLength = 0;
    m_conversions.clear();
    m_literals.clear();
    m_literals.push_back(KqString());
}

// Cuts the format at each "%". "%M %d, %y" gives the conversions M, d and y, the literals "", " ",
// ", " and "", and a display length of 3 + 1 + 2 + 2 + 4 = 12. The old format is cleared first, so
// it does not come back when the new one raises.
void KqTimestampFilter::SetFormat(const char *format)
{
    KqWithStdCallpath("SetFormat()", kClassName, [&] {
        Clear();
        if (format == nullptr || *format == '\0')
            return;
        size_t length = std::strlen(format);
        // Just the last character is looked at, so a format that ends in "%%" is refused too. The
        // filter is already empty at this point.
        if (format[length - 1] == '%')
            KqGenerateException("Date filter format string cannot end with '%%'", kClassName);
        m_format = format;
        // Drops the empty piece that Clear put in; with it, each literal would sit one place off
        // its conversion.
        m_literals.clear();
        int32_t displayLength = 0;
        // Kept up to date piece by piece: a failed conversion leaves the
        // filter with the pieces before it, the last literal as its end.
        auto add = [&](int32_t count) {
            // Summed in 32 bits and checked before it is narrowed, so that the 16-bit display
            // length, at most 65535, cannot wrap.
            displayLength += count;
            if (displayLength > UINT16_MAX)
                KqGenerateException("Date filter format string too long", kClassName);
            m_displayLength = static_cast<uint16_t>(displayLength);
        };
        const char *position = format;
        // The search goes on behind the whole conversion, not just behind its "%", so the second
        // sign of "%%" does not start a new one.
        for (const char *percent; (percent = std::strchr(position, '%')) != nullptr;) {
            KqString literal;
            literal.Append(
                KqString(position).GetSubstring(0, static_cast<int32_t>(percent - position)));
            m_literals.push_back(literal);
            add(literal.GetLength());
            KqTimestampFilterConversion conversion;
            position = percent + conversion.SetConversion(percent);
            add(conversion.GetDisplayLength());
            m_conversions.push_back(conversion);
        }
        m_literals.push_back(KqString(position));
        add(m_literals.back().GetLength());
    });
}

void KqTimestampFilter::FilterTimestamp(char *buffer, uint16_t length,
                                        const KqTimestamp &timestamp) const
{
    KqWithCallpath("FilterTimestamp()", kClassName, [&] {
        // Compared with the longest possible text, not the actual one, so whether a buffer is
        // accepted does not depend on the timestamp.
        if (length < m_displayLength)
            KqGenerateException("Buffer of %d too small; needs at least %d", kClassName,
                                static_cast<int>(length), static_cast<int>(m_displayLength));
        // Each piece writes at most its share of the display length.
        char *out = buffer;
        for (size_t i = 0; i < m_conversions.size(); ++i) {
            const KqString &literal = m_literals[static_cast<int32_t>(i)];
            std::memcpy(out, literal.GetCString(), static_cast<size_t>(literal.GetLength()));
            out += literal.GetLength();
            // Apply ends its text with a NUL that its result does not count, so the next piece
            // starts on that NUL and overwrites it.
            out += m_conversions[static_cast<int32_t>(i)].Apply(timestamp, out);
        }
        const KqString &last = m_literals.back();
        // The extra character is the NUL, which ends the whole text even when the last literal is
        // empty.
        std::memcpy(out, last.GetCString(), static_cast<size_t>(last.GetLength()) + 1);
    });
}

void KqTimestampFilter::UnfilterTimestamp(KqTimestamp &timestamp, const char *text) const
{
    KqWithCallpath("UnfilterTimestamp()", kClassName, [&] {
        if (text == nullptr || *text == '\0')
            return;
        // Parts are gathered here and handed over at the end, so a failure halfway does not reach
        // the caller's timestamp. The fresh value also starts at midnight, which the conversions
        // that add hours rely on.
        KqTimestamp work;
        const char *position = text;
        for (size_t i = 0; i < m_conversions.size(); ++i) {
            const KqString &literal = m_literals[static_cast<int32_t>(i)];
            size_t length = static_cast<size_t>(literal.GetLength());
            // A text that ends inside the literal differs here as well, because its NUL meets a
            // literal character, so position stays within the text.
            if (std::strncmp(position, literal.GetCString(), length) != 0)
                KqThrowFilterUninterpretableStringException(
                    "String \"%s\" was not produced by filter \"%s\"", kClassName, text,
                    GetFormat());
            position += length;
            position += m_conversions[static_cast<int32_t>(i)].Unapply(position, work);
        }
        timestamp = work;
    });
}

// Walks the pieces as UnfilterTimestamp does, but numeric years, months and days go into date
// instead of through the timestamp's setters. With "%02m/%02d/%y" the text "13/05/2001" gives
// "20011305".
std::string KqTimestampFilter::UnfilterDateDigits(const char *text) const
{
    return KqWithCallpath("UnfilterDateDigits()", kClassName, [&] {
        KqTimestamp work;
        // Year, month and day, at the places UnapplyUnchecked writes to. -1 marks a part that no
        // numeric conversion has given.
        int32_t date[3] = {-1, -1, -1};
        const char *position = text != nullptr ? text : "";
        for (size_t i = 0; i < m_conversions.size(); ++i) {
            const KqString &literal = m_literals[static_cast<int32_t>(i)];
            size_t length = static_cast<size_t>(literal.GetLength());
            if (std::strncmp(position, literal.GetCString(), length) != 0)
                KqThrowFilterUninterpretableStringException(
                    "String \"%s\" was not produced by filter \"%s\"", kClassName, text,
                    GetFormat());
            position += length;
            position +=
                m_conversions[static_cast<int32_t>(i)].UnapplyUnchecked(position, work, date);
        }
        // Parts the format does not name, or gives by name, come from the
        // timestamp read.
        const int32_t given[3] = {work.GetYear(), work.GetMonth(), work.GetDay()};
        // Holds the parts to four, two and two digits, so the result stays eight characters long:
        // a year read as 12345 through "%5y" comes out as 9999.
        const int32_t widest[3] = {9999, 99, 99};
        char digits[16];
        for (int i = 0; i < 3; ++i)
            date[i] = std::clamp(date[i] < 0 ? given[i] : date[i], 0, widest[i]);
        std::snprintf(digits, sizeof digits, "%04d%02d%02d", static_cast<int>(date[0]),
                      static_cast<int>(date[1]), static_cast<int>(date[2]));
        return std::string(digits);
    });
}

// Lays the parts out in the order of the code. Zero fill, a four-digit year, date code 3, "/"
// twice and month code 2 give "%02m/%02d/%y". Separators stand between parts, so the format ends
// in a conversion letter and passes SetFormat's test for a last "%".
void KqTimestampFilter::V400SetFormat(bool zeroFill, bool fourDigitYear, int32_t dateFormat,
                                      const char *firstSeparator, const char *secondSeparator,
                                      int32_t monthFormat)
{
    KqWithStdCallpath("V400SetFormat()", kClassName, [&] {
        if (dateFormat < 1 || dateFormat > 6)
            KqGenerateException("Unknown date format", kClassName);
        // Checked whatever the date format, so a bad month code raises even for code 6, whose
        // order "y" shows no month.
        const char *month = KqWithCallpath("V400Month()", kClassName, [&] {
            if (monthFormat < 1 || monthFormat > 4)
                KqGenerateException("Illegal month format", kClassName);
            return kMonthConversions[monthFormat - 1];
        });
        KqString format;
        const char *order = kDatePartOrders[dateFormat - 1];
        for (int i = 0; order[i] != '\0'; ++i) {
            // Orders of two parts use just the first separator, and "y" uses neither.
            if (i > 0)
                AppendSeparator(format, i == 1 ? firstSeparator : secondSeparator);
            switch (order[i]) {
            case 'y':
                format.Append(fourDigitYear ? "%y" : "%Y");
                break;
            case 'm':
                format.Append(month);
                break;
            default:
                format.Append(zeroFill ? "%02d" : "%d");
                break;
            }
        }
        SetFormat(format);
    });
}

void KqTimestampFilter::Read(KqIniSection &section, KqProgressInterface &progress)
{
    KqWithStdCallpath("Read()", kClassName, [&] {
        WithProgress(progress, [&] {
            // The presence of the newer key decides, even with an empty value, which leaves the
            // filter empty; the older keys are then not looked at.
            if (section.FindKey(kFormatKey) >= 0) {
                SetFormat(KqString(section.GetString(kFormatKey, "")));
                return;
            }
            // Each older key has a default, so a section with none of these keys gives "%Y/%m/%d".
            bool zeroFill = section.GetBool(kZeroFillKey, false);
            bool fourDigitYear = section.GetBool(kFourDigitYearKey, false);
            KqString dateName(section.GetString(kDateFormatKey, "YMD"));
            int32_t dateFormat = CodeOf(dateName, kDateFormatNames, 6);
            // Raised here because V400SetFormat sees just the code and could not put the unknown
            // name in its message.
            if (dateFormat == 0)
                KqGenerateException("Unknown date format \"%s\"", kClassName,
                                    dateName.GetCString());
            KqString first(section.GetString(kFirstSeparatorKey, "/"));
            KqString second(section.GetString(kSecondSeparatorKey, "/"));
            KqString monthName(section.GetString(kMonthFormatKey, "1-Digit"));
            int32_t monthFormat = CodeOf(monthName, kMonthFormatNames, 4);
            if (monthFormat == 0)
                KqGenerateException("Unknown month format \"%s\"", kClassName,
                                    monthName.GetCString());
            V400SetFormat(zeroFill, fourDigitYear, dateFormat, first, second, monthFormat);
        });
    });
}

void KqTimestampFilter::ReadV400(KqInputStreamInterface &stream)
{
    KqWithCallpath("ReadV400()", kClassName, [&] {
        // The fields follow one another without names, so the reads must keep this order and these
        // sizes.
        bool zeroFill = stream.ReadBool();
        bool fourDigitYear = stream.ReadBool();
        int32_t dateFormat = stream.ReadLong();
        char first[3], second[3];
        stream.Read(first, sizeof first, true);
        stream.Read(second, sizeof second, true);
        first[2] = second[2] = '\0'; // a stored separator need not end in a NUL
        int32_t monthFormat = stream.ReadLong();
        V400SetFormat(zeroFill, fourDigitYear, dateFormat, first, second, monthFormat);
    });
}

void KqTimestampFilter::Read(KqInputStreamInterface &stream, KqProgressInterface &progress)
{
    KqWithStdCallpath("Read()", kClassName, [&] {
        WithProgress(progress, [&] {
            int16_t version = stream.ReadKqHeader(KqHeader::kFilter);
            // Write stores this version whatever was read, so an older stream takes the newer form
            // when the filter is saved again.
            if (version == kStreamVersion) {
                KqString format;
                format.Read(stream);
                SetFormat(format);
            } else if (version == kOldStreamVersion) {
                ReadV400(stream);
            } else {
                KqGenerateException("Invalid kqfilter header information", kClassName);
            }
        });
    });
}

void KqTimestampFilter::Write(KqIniSection &section, KqProgressInterface &progress) const
{
    KqWithStdCallpath("Write()", kClassName, [&] {
        // Older keys still in the section no longer count after this, since Read stops at the
        // newer one.
        WithProgress(progress, [&] { section.SetString(kFormatKey, GetFormat()); });
    });
}

void KqTimestampFilter::Write(KqOutputStreamInterface &stream, KqProgressInterface &progress) const
{
    KqWithStdCallpath("Write()", kClassName, [&] {
        WithProgress(progress, [&] {
            stream.WriteKqHeader(KqHeader::kFilter, kStreamVersion);
            m_format.Write(stream);
        });
    });
}

const KqTimestampFilter &KqTimestampFilter::GetDefaultDateFilter()
{
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the reference.
    static const KqTimestampFilter filter("%M %d, %y", kTimestampFilter);
    return filter;
}

const KqTimestampFilter &KqTimestampFilter::GetDefaultTimeFilter()
{
    static const KqTimestampFilter filter("%h:%02n:%02s %p", kTimestampFilter);
    return filter;
}

namespace {

KqString &AppendFiltered(KqString &text, const KqTimestampFilter &filter,
                         const KqTimestamp &timestamp)
{
    // Roomy for the two default filters, whose display lengths are 12 and 11. The length passed on
    // is 63, which keeps one place for the NUL.
    char buffer[64];
    filter.FilterTimestamp(buffer, sizeof buffer - 1, timestamp);
    return text.Append(buffer);
}

} // namespace

KqString &operator<<(KqString &text, const KqDate &date)
{
    return KqWithCallpath("operator<<", "KqDate", [&]() -> KqString & {
        return AppendFiltered(text, KqTimestampFilter::GetDefaultDateFilter(), date.GetTimestamp());
    });
}

KqString &operator<<(KqString &text, const KqTime &time)
{
    return KqWithCallpath("operator<<", "KqTime", [&]() -> KqString & {
        return AppendFiltered(text, KqTimestampFilter::GetDefaultTimeFilter(), time.GetTimestamp());
    });
}

void KqTime::SetTime(const char *text, const KqTimestampFilter *filter)
{
    KqWithCallpath("SetTime", "KqTime", [&] {
        const KqTimestampFilter &reader =
            filter != nullptr ? *filter : KqTimestampFilter::GetDefaultTimeFilter();
        // Starts from the present value, so a null or empty text, which the filter leaves alone,
        // sets the same time again. When reading raises, SetTimestamp is not reached.
        KqTimestamp read(m_timestamp);
        reader.UnfilterTimestamp(read, text);
        SetTimestamp(read);
    });
}
