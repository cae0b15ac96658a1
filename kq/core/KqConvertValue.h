// Strict conversion of a text to a number or a boolean. A text that is not
// entirely of the wanted form, or whose value does not fit the type, raises
// KqMalformedDataException naming the type by its field-type letter; the
// output is then left as it was.
#pragma once

#include <cstdint>

void KqConvertValue(double &out, const char *text, bool allowLeadingWhitespace);
void KqConvertValue(uint32_t &out, const char *text, bool allowLeadingWhitespace);
void KqConvertValue(int32_t &out, const char *text, bool allowLeadingWhitespace);
void KqConvertValue(uint16_t &out, const char *text, bool allowLeadingWhitespace);
void KqConvertValue(int16_t &out, const char *text, bool allowLeadingWhitespace);
// True for "1", "Y", "YES", "T" and "TRUE" in any case, false for any other
// text.
void KqConvertValue(bool &out, const char *text, bool allowLeadingWhitespace);

// Raises KqMalformedDataException with the formatted message, the type letter
// and the offending text, level 0.
[[noreturn]] void KqThrowMalformedDataException(const char *format, char typeLetter,
                                                const char *text, const char *className, ...)
    __attribute__((format(printf, 1, 5)));

// True exactly for '0' to '9'.
bool KqIsDigit(char c);
// Optional leading blanks, tabs, CR and LF (only when allowed), an optional
// '+' or '-', then decimal digits only. The empty text passes.
bool KqIsIntegerText(const char *text, bool allowLeadingWhitespace);
// The same with an optional '+' only.
bool KqIsUnsignedIntegerText(const char *text, bool allowLeadingWhitespace);
