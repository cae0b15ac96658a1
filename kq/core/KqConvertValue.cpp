/*
 * Turns texts into numbers and booleans by testing the form first and the value afterwards. The
 * four integer overloads share ConvertInteger, which takes the range, sign rule and message names
 * from an IntegerKind. The double overload uses strtod and then refuses the forms that a stored
 * number may not have. Every refusal goes through KqThrowMalformedDataException, and the output is
 * assigned only after all tests have passed.
 */
#include "kq/core/KqConvertValue.h"

#include "kq/core/KqMalformedDataException.h"

#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

const char *const kClassName = "KqConvertValue()";

bool IsLeadingWhitespace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Byte comparison without regard to letter case.
bool EqualsIgnoringCase(const char *a, const char *b)
{
    for (; *a && *b; ++a, ++b) {
        if (std::toupper(static_cast<unsigned char>(*a)) !=
            std::toupper(static_cast<unsigned char>(*b)))
            return false;
    }
    // The loop stops at the end of the shorter text, so the two are equal only if both have ended:
    // "T" does not match "TRUE".
    return *a == *b;
}

bool IsIntegerText(const char *text, bool allowLeadingWhitespace, bool allowMinus)
{
    const char *p = text;
    if (allowLeadingWhitespace) {
        while (IsLeadingWhitespace(*p))
            ++p;
    }
    // For an unsigned type the minus is left for the digit loop to refuse, so "-1" fails as a
    // syntax error and not as a range error.
    if (*p == '+' || (allowMinus && *p == '-'))
        ++p;
    for (; *p; ++p) {
        if (!KqIsDigit(*p))
            return false;
    }
    return true;
}

// One integer type: its letter, its range and the names its messages use.
struct IntegerKind
{
    char letter;
    double minimum;
    double maximum;
    bool isSigned;
    const char *name;    // "a valid ..."
    const char *fitName; // "does not fit in ..."
};

constexpr IntegerKind kUnsignedLong = {
    'W', 0.0, 4294967295.0, false, "unsigned long", "an unsigned long"};
constexpr IntegerKind kLong = {'I', -2147483648.0, 2147483647.0, true, "long", "a long"};
constexpr IntegerKind kUnsignedShort = {
    'U', 0.0, 65535.0, false, "unsigned short", "an unsigned short"};
constexpr IntegerKind kShort = {'S', -32768.0, 32767.0, true, "short", "a short"};

// The value of an integer text, tested for syntax and range. The text is
// read as a double, which holds every value of the 32-bit types exactly, so
// the range test is exact as well.
double ConvertInteger(const char *text, bool allowLeadingWhitespace, const IntegerKind &kind)
{
    // The syntax test must come before strtod, which would read "12abc" as 12 and "1e3" as 1000.
    // The text is passed twice: once for the exception to carry and once for the %s of the
    // message.
    if (!IsIntegerText(text, allowLeadingWhitespace, kind.isSigned))
        KqThrowMalformedDataException("\"%s\" is not a valid %s", kind.letter, text, kClassName,
                                      text, kind.name);
    double value = std::strtod(text, nullptr);
    // "65535" passes for an unsigned short and "65536" raises. A run of digits too long for a
    // double becomes infinity, which is above every maximum as well.
    if (value < kind.minimum || value > kind.maximum)
        KqThrowMalformedDataException("\"%s\" does not fit in %s", kind.letter, text, kClassName,
                                      text, kind.fitName);
    return value;
}

} // namespace

void KqThrowMalformedDataException(const char *format, char typeLetter, const char *text,
                                   const char *className, ...)
{
    KqMalformedDataException exception(typeLetter, text);
    va_list args;
    // va_start has to name className, the last parameter before the variable ones; the message is
    // formatted before va_end closes the list.
    va_start(args, className);
    exception.SetMessage(args, format);
    va_end(args);
    exception.SetClassName(className);
    throw exception;
}

bool KqIsDigit(char c) { return c >= '0' && c <= '9'; }

bool KqIsIntegerText(const char *text, bool allowLeadingWhitespace)
{
    return IsIntegerText(text, allowLeadingWhitespace, true);
}

bool KqIsUnsignedIntegerText(const char *text, bool allowLeadingWhitespace)
{
    return IsIntegerText(text, allowLeadingWhitespace, false);
}

// The C library's strtod also reads hexadecimal numbers, infinities and
// NaNs; a stored number is decimal only, and a field or range that says
// "nan" is malformed, not a number.
namespace {

bool IsDecimalNumberText(const char *text)
{
    for (const char *p = text; *p != '\0'; ++p) {
        // strchr would also find the terminating NUL of its list, but the loop condition keeps
        // that byte out. The x of "0x10" and the letters of "inf" are refused here.
        if (!KqIsDigit(*p) && std::strchr("+-.eE", *p) == nullptr && !IsLeadingWhitespace(*p))
            return false;
    }
    return true;
}

} // namespace

void KqConvertValue(double &out, const char *text, bool allowLeadingWhitespace)
{
    // strtod skips leading blanks by itself, so they have to be noticed separately.
    bool leadingBlank = text[0] == ' ' || text[0] == '\t';
    char *end = nullptr;
    double value = std::strtod(text, &end);
    // An end that is not the terminator means strtod stopped early, as it does for "1.5 " at the
    // trailing blank or for "1.2.3" at the second point.
    if ((leadingBlank && !allowLeadingWhitespace) || *end != '\0' || !IsDecimalNumberText(text))
        KqThrowMalformedDataException("\"%s\" is not a valid double", 'N', text, kClassName, text);
    out = value;
}

void KqConvertValue(uint32_t &out, const char *text, bool allowLeadingWhitespace)
{
    // The range test has already passed, so the cast from double cannot overflow.
    out = static_cast<uint32_t>(ConvertInteger(text, allowLeadingWhitespace, kUnsignedLong));
}

void KqConvertValue(int32_t &out, const char *text, bool allowLeadingWhitespace)
{
    out = static_cast<int32_t>(ConvertInteger(text, allowLeadingWhitespace, kLong));
}

void KqConvertValue(uint16_t &out, const char *text, bool allowLeadingWhitespace)
{
    out = static_cast<uint16_t>(ConvertInteger(text, allowLeadingWhitespace, kUnsignedShort));
}

void KqConvertValue(int16_t &out, const char *text, bool allowLeadingWhitespace)
{
    out = static_cast<int16_t>(ConvertInteger(text, allowLeadingWhitespace, kShort));
}

void KqConvertValue(bool &out, const char *text, bool allowLeadingWhitespace)
{
    if (!allowLeadingWhitespace && (text[0] == ' ' || text[0] == '\t'))
        KqThrowMalformedDataException("No preceding whitespace permitted in \"%s\"", 'L', text,
                                      "KqConvertValue", text);
    const char *p = text;
    while (IsLeadingWhitespace(*p))
        ++p;
    static const char *const kTrueTexts[] = {"1", "Y", "YES", "T", "TRUE"};
    bool value = false;
    for (const char *trueText : kTrueTexts) {
        // Whitespace is skipped only in front, so " yes" can give true when leading blanks are
        // allowed, but "yes " gives false.
        if (EqualsIgnoringCase(p, trueText))
            value = true;
    }
    out = value;
}
