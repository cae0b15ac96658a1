/*
 * Turns one "%" item of a timestamp format into text and back. SetConversion comes first and
 * parses the item into a letter, a width and a zero-fill flag; Apply then writes the part the
 * letter stands for, and Unapply reads it. A table of letters supplies the room each part needs
 * and the limits for reading numbers. Writing and reading both return the number of characters
 * used, by which the filter steps from piece to piece. UnapplyUnchecked differs in handing numeric
 * years, months and days back without the timestamp's setters.
 */
#include "kq/file/KqTimestampFilterConversion.h"

#include "kq/core/KqException.h"
#include "kq/core/KqTimestamp.h"
#include "kq/file/KqFilterUninterpretableStringException.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

const char *const kClassName = "KqTimestampFilterConversion";

// The letters: whether the part is a number, the least room it takes, and
// for numbers the largest value read back digit by digit.
struct Letter
{
    // Case matters: "m" and "M", or "h" and "H", are different parts.
    char letter;
    bool isNumber;
    // Becomes the display length unless the format gives a larger width. The whole names need 9,
    // for "September" and "Wednesday".
    int16_t minimumLength;
    // Applies to numbers read without a width. The smallest limit is 12, so a single digit always
    // fits.
    int16_t maximum;
};

const Letter kLetters[] = {
    {'y', true, 4, 9999}, // year
    {'Y', true, 2, 9999}, // year modulo 100, read back as a year from 2000
    {'m', true, 2, 12},   // month
    {'M', false, 3, 0},   // month, short name
    {'L', false, 9, 0},   // month, whole name
    {'d', true, 2, 31},   // day of the month
    {'w', false, 3, 0},   // weekday, short name
    {'W', false, 9, 0},   // weekday, whole name
    {'H', true, 2, 23},   // hour 0-23
    {'h', true, 2, 12},   // hour 1-12
    {'p', false, 2, 0},   // "am" or "pm"
    {'P', false, 2, 0},   // "AM" or "PM"
    {'n', true, 2, 59},   // minute
    {'s', true, 2, 59},   // second
    {'u', true, 3, 999},  // millisecond
    {'%', false, 1, 0},   // a "%" sign
};

// Null means an unknown letter, which includes the NUL at the end of a format and the '*' of a
// conversion not yet set.
const Letter *FindLetter(char letter)
{
    for (const Letter &entry : kLetters) {
        if (entry.letter == letter)
            return &entry;
    }
    return nullptr;
}

// Same order as the short names, so one index serves either table.
const char *const kMonthNames[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
const char *const kMonthShortNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Starts with Sunday because GetDayOfWeek is used directly as the index.
const char *const kWeekdayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
const char *const kWeekdayShortNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// A date of month 0 (or any stored month outside 1-12) has no month name,
// and a date without a day number has no weekday: both show as blanks.
const char *MonthName(const KqTimestamp &timestamp, const char *const *names)
{
    int16_t month = timestamp.GetMonth();
    // Months count from 1 and the table from 0, so July, month 7, is entry 6.
    return month >= 1 && month <= 12 ? names[month - 1] : "";
}

const char *WeekdayName(const KqTimestamp &timestamp, const char *const *names)
{
    int16_t month = timestamp.GetMonth();
    // Must come before GetDayOfWeek, so that no weekday is asked of a date with a missing part.
    if (timestamp.GetYear() < 1 || month < 1 || month > 12 || timestamp.GetDay() < 1)
        return "";
    return names[timestamp.GetDayOfWeek()];
}

// The cast is needed because isdigit is undefined for negative values other than EOF, and a plain
// char may be negative.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

} // namespace

// '*' is not in the table, so Apply, Unapply and GetDisplayLength raise until SetConversion has
// set a known letter.
KqTimestampFilterConversion::KqTimestampFilterConversion()
    : m_letter('*'), m_width(0), m_zeroFill(false)
{
}

// The text starts at the "%", and the result counts the characters used, that sign included.
// "%02n" sets zero fill, width 2 and the letter n, and returns 4.
int32_t KqTimestampFilterConversion::SetConversion(const char *text)
{
    return KqWithCallpath("SetConversion()", kClassName, [&] {
        int32_t position = 1; // past the "%"
        // The first 0 is the flag and later ones are digits of the width, so "%010d" has zero fill
        // and width 10.
        m_zeroFill = text[position] == '0';
        if (m_zeroFill)
            ++position;
        int32_t width = 0;
        for (; IsDigit(text[position]); ++position) {
            // The limit is tested after each digit, so a long run of digits raises before the
            // 32-bit value can overflow.
            width = width * 10 + (text[position] - '0');
            if (width > INT16_MAX)
                KqGenerateException("Conversion width too large", kClassName);
        }
        m_width = static_cast<int16_t>(width);
        char letter = text[position];
        // "%lh" and "%zh" mean the same as "%h". An "l" or "z" without the "h" goes the other way
        // and is refused as unknown.
        if ((letter == 'l' || letter == 'z') && text[position + 1] == 'h') {
            m_letter = 'h';
            position += 2;
        } else {
            m_letter = letter;
            // The NUL is not stepped over. A format that breaks off after the width, such as "%5",
            // reaches this and is then refused by the table check.
            if (letter != '\0')
                ++position;
        }
        (void)GetDisplayLength(); // refuses a letter outside the table
        return position;
    });
}

// The larger of the width and the letter's own minimum: "%d" takes 2, "%5d" takes 5 and "%1y"
// still takes 4.
uint16_t KqTimestampFilterConversion::GetDisplayLength() const
{
    return KqWithCallpath("GetDisplayLength()", kClassName, [&] {
        const Letter *letter = FindLetter(m_letter);
        if (letter == nullptr)
            KqGenerateException("Unknown conversion type '%c'", kClassName, m_letter);
        return static_cast<uint16_t>(std::max(m_width, letter->minimumLength));
    });
}

// Out must have room for the display length and a NUL. The value 7 becomes "7" by "%m", " 7" by
// "%2m" and "07" by "%02m".
int32_t KqTimestampFilterConversion::ShortToASCII(int32_t value, char *out) const
{
    int room = GetDisplayLength() + 1;
    int written = m_zeroFill ? std::snprintf(out, static_cast<size_t>(room), "%0*d", m_width, value)
                             : std::snprintf(out, static_cast<size_t>(room), "%*d", m_width, value);
    // snprintf returns the length of the uncut text, so the result is held to what was really
    // written; otherwise the caller would step too far.
    return std::min(written, room - 1);
}

int32_t KqTimestampFilterConversion::ApplyName(const char *name, char *out) const
{
    int room = GetDisplayLength() + 1;
    // The blanks go behind the name, so "%5M" writes "Jul" and two blanks. UnapplyName skips them
    // again by the width.
    int written = std::snprintf(out, static_cast<size_t>(room), "%-*s", m_width, name);
    return std::min(written, room - 1);
}

int32_t KqTimestampFilterConversion::Apply(const KqTimestamp &timestamp, char *out) const
{
    return KqWithCallpath("Apply()", kClassName, [&]() -> int32_t {
        switch (m_letter) {
        case 'y':
            return ShortToASCII(timestamp.GetYear(), out);
        case 'Y':
            return ShortToASCII(timestamp.GetYear() % 100, out);
        case 'm':
            return ShortToASCII(timestamp.GetMonth(), out);
        case 'd':
            return ShortToASCII(timestamp.GetDay(), out);
        case 'H':
            return ShortToASCII(timestamp.GetHour(), out);
        case 'h':
            // Maps 0-23 to a 12-hour clock: 0 gives 11 % 12 + 1 = 12, 12 gives 23 % 12 + 1 = 12
            // and 13 gives 24 % 12 + 1 = 1.
            return ShortToASCII((timestamp.GetHour() + 11) % 12 + 1, out);
        case 'n':
            return ShortToASCII(timestamp.GetMinute(), out);
        case 's':
            return ShortToASCII(timestamp.GetSecond(), out);
        case 'u':
            return ShortToASCII(timestamp.GetMilliseconds(), out);
        case 'M':
            return ApplyName(MonthName(timestamp, kMonthShortNames), out);
        case 'L':
            return ApplyName(MonthName(timestamp, kMonthNames), out);
        case 'w':
            return ApplyName(WeekdayName(timestamp, kWeekdayShortNames), out);
        case 'W':
            return ApplyName(WeekdayName(timestamp, kWeekdayNames), out);
        case 'p':
            return ApplyName(timestamp.GetHour() < 12 ? "am" : "pm", out);
        case 'P':
            return ApplyName(timestamp.GetHour() < 12 ? "AM" : "PM", out);
        case '%': {
            // Padded on the left, unlike a name: "%3%" writes two blanks and then the sign.
            int room = GetDisplayLength() + 1;
            return std::min(std::snprintf(out, static_cast<size_t>(room), "%*c", m_width, '%'),
                            room - 1);
        }
        default:
            KqGenerateException("Illegal conversion '%c'", kClassName, m_letter);
        }
    });
}

int16_t KqTimestampFilterConversion::ASCIIToShort(const char *text, int16_t maximum,
                                                  int32_t &consumed) const
{
    return KqWithCallpath("ASCIIToShort()", kClassName, [&] {
        int32_t position = 0;
        // Blanks are the padding ShortToASCII writes without zero fill. With zero fill the first
        // character must already be a digit.
        if (!m_zeroFill) {
            while (text[position] == ' ')
                ++position;
        }
        if (!IsDigit(text[position]))
            KqThrowFilterUninterpretableStringException("\"%s\" must start with a digit",
                                                        kClassName, text);
        int32_t value = text[position++] - '0';
        // The width counts from the start of the text, skipped blanks included, so "%2d" has read
        // all of " 5" after its one digit.
        if (m_width > 0) {
            // Exactly the width, whatever the value; kept within a short so
            // that the setters refuse it rather than see it wrap.
            for (; position < m_width; ++position) {
                // The NUL is no digit either, so a text shorter than the width raises here instead
                // of being read past its end.
                if (!IsDigit(text[position]))
                    KqThrowFilterUninterpretableStringException(
                        "'%c' found at offset %d of \"%s\"; need digit", kClassName, text[position],
                        position, text);
                value = std::min<int32_t>(value * 10 + (text[position] - '0'), INT16_MAX);
            }
        } else {
            // As many digits as keep the value within the maximum, so that
            // "%m%d" reads "1225" as 12 and 25.
            while (IsDigit(text[position])) {
                int32_t next = value * 10 + (text[position] - '0');
                // Tested before the digit is taken: "%m" on "13" reads 1 and leaves the 3 to the
                // next piece.
                if (next > maximum)
                    break;
                value = next;
                ++position;
            }
        }
        consumed = position;
        return static_cast<int16_t>(value);
    });
}

void KqTimestampFilterConversion::SetNumber(KqTimestamp &timestamp, int16_t value) const
{
    switch (m_letter) {
    case 'y':
        timestamp.SetYear(value);
        break;
    case 'Y': // kept within a short, so that the setter refuses it rather than see it wrap
        timestamp.SetYear(static_cast<int16_t>(std::min<int32_t>(value + 2000, INT16_MAX)));
        break;
    case 'm':
        timestamp.SetMonth(value);
        break;
    case 'd':
        timestamp.SetDay(value);
        break;
    case 'H':
        timestamp.SetHour(value);
        break;
    case 'h':
        // Added rather than set, so that "%h" and "%p" work in either order from midnight. 12
        // counts as 0, so "12 am" gives hour 0 and "12 pm" gives 12.
        timestamp.AddHours(value % 12);
        break;
    case 'n':
        timestamp.SetMinute(value);
        break;
    case 's':
        timestamp.SetSecond(value);
        break;
    case 'u':
        timestamp.SetMilliseconds(value);
        break;
    default:
        break;
    }
}

int32_t KqTimestampFilterConversion::UnapplyName(const char *text, const char *const *names,
                                                 int32_t count, const char *message,
                                                 KqTimestamp *timestamp) const
{
    for (int32_t i = 0; i < count; ++i) {
        size_t length = std::strlen(names[i]);
        // The case must match. No name in a table is the beginning of another, so the first match
        // is the only one.
        if (std::strncmp(text, names[i], length) == 0) {
            // Weekday calls pass null: the name has to be there, but it sets nothing and is not
            // compared with the date.
            if (timestamp != nullptr)
                timestamp->SetMonth(static_cast<int16_t>(i + 1));
            // The larger value takes in the blanks that ApplyName puts behind a name shorter than
            // the width.
            return std::max<int32_t>(m_width, static_cast<int32_t>(length));
        }
    }
    KqThrowFilterUninterpretableStringException(message, kClassName, text);
}

// Reads the part at the start of the text and ignores what follows it, which belongs to later
// pieces. The result is the number of characters to step over.
int32_t KqTimestampFilterConversion::Unapply(const char *text, KqTimestamp &timestamp) const
{
    return KqWithCallpath("Unapply()", kClassName, [&]() -> int32_t {
        const Letter *letter = FindLetter(m_letter);
        if (letter == nullptr)
            KqGenerateException("Illegal conversion '%c'", kClassName, m_letter);
        int32_t consumed = 0;
        if (letter->isNumber) {
            int16_t value = ASCIIToShort(text, letter->maximum, consumed);
            SetNumber(timestamp, value);
            return consumed;
        }
        const char *monthMessage = "\"%s\" does not appear to have a month at the beginning";
        const char *weekdayMessage = "\"%s\" does not appear to have a weekday at the beginning";
        switch (m_letter) {
        case 'M':
            consumed = UnapplyName(text, kMonthShortNames, 12, monthMessage, &timestamp);
            break;
        case 'L':
            consumed = UnapplyName(text, kMonthNames, 12, monthMessage, &timestamp);
            break;
        case 'w':
            consumed = UnapplyName(text, kWeekdayShortNames, 7, weekdayMessage, nullptr);
            break;
        case 'W':
            consumed = UnapplyName(text, kWeekdayNames, 7, weekdayMessage, nullptr);
            break;
        case 'p':
        case 'P':
            // Either case is accepted for both letters. With hour 1 from "%h" this gives 13.
            if (strncasecmp(text, "PM", 2) == 0)
                timestamp.AddHours(12);
            consumed = std::max<int32_t>(m_width, 2);
            break;
        default: // '%'
            consumed = std::max<int32_t>(m_width, 1);
            break;
        }
        // A width wider than what is left must not carry the reader past
        // the end of the text.
        return std::min(consumed, static_cast<int32_t>(std::strlen(text)));
    });
}

int32_t KqTimestampFilterConversion::UnapplyUnchecked(const char *text, KqTimestamp &timestamp,
                                                      int32_t date[3]) const
{
    // The index is the part's place in date. Month names are not among them, so they go through
    // Unapply and land in the timestamp.
    int part = m_letter == 'y' || m_letter == 'Y' ? 0
               : m_letter == 'm'                  ? 1
               : m_letter == 'd'                  ? 2
                                                  : -1;
    if (part < 0)
        return Unapply(text, timestamp);
    return KqWithCallpath("Unapply()", kClassName, [&] {
        int32_t consumed = 0;
        // FindLetter cannot return null here, because the letters y, Y, m and d are all in the
        // table.
        int16_t value = ASCIIToShort(text, FindLetter(m_letter)->maximum, consumed);
        // Adds the same 2000 as SetNumber, so "01" gives 2001. Range limits are left to the
        // caller.
        date[part] = m_letter == 'Y' ? value + 2000 : value;
        return consumed;
    });
}
