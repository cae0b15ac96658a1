// The numbers that the text of a fixed-column field holds, as every reader of
// such fields takes them: the field's text, trailing blanks removed, gives a
// number through the C library, except that the common text of 1 to 15
// decimal digits, left- or right-aligned, is taken directly.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace txd {

// The buffer a number field's text is read into: a wider field is refused.
inline constexpr uint32_t kNumberBuffer = 32;

// The value of a text of 1 to 15 decimal digits and nothing else, the
// common content of a number field; false for any other text. Such a value
// is what strtoll and strtod give, and fits a double exactly.
inline bool PlainDigits(const char *text, long long &value)
{
    long long result = 0;
    int n = 0;
    for (; text[n] >= '0' && text[n] <= '9'; ++n) {
        if (n == 15)
            return false;
        result = result * 10 + (text[n] - '0');
    }
    if (n == 0 || text[n] != '\0')
        return false;
    value = result;
    return true;
}

// The same value read in place from a field's bytes, of which the line holds
// avail: 1 to 15 digits, with only blanks before and after them, the text
// PlainDigits takes once the trailing blanks are gone, or that the C
// library reads past its leading blanks (a number written right-aligned);
// false for any other bytes.
inline bool PlainDigitsInPlace(const char *bytes, int32_t avail, long long &value)
{
    int32_t first = 0;
    while (first < avail && bytes[first] == ' ')
        ++first;
    long long result = 0;
    int32_t n = first;
    for (; n < avail && bytes[n] >= '0' && bytes[n] <= '9'; ++n) {
        if (n - first == 15)
            return false;
        result = result * 10 + (bytes[n] - '0');
    }
    if (n == first)
        return false;
    for (int32_t blank = n; blank < avail; ++blank)
        if (bytes[blank] != ' ')
            return false;
    value = result;
    return true;
}

// The text of a field of length bytes of which the line holds the first
// avail, as the record reads it for a number: those bytes, blanks for the
// rest, trailing blanks dropped, NUL-terminated. Length is below
// kNumberBuffer, the size of text.
inline void FieldText(const char *bytes, int32_t avail, int32_t length, char *text)
{
    std::memcpy(text, bytes, static_cast<size_t>(avail));
    std::memset(text + avail, ' ', static_cast<size_t>(length - avail));
    int32_t end = length;
    while (end > 0 && text[end - 1] == ' ')
        --end;
    text[end] = '\0';
}

// The leading decimal integer of a text; a text without one gives 0.
inline long long LeadingInteger(const char *text)
{
    long long value = 0;
    return PlainDigits(text, value) ? value : std::strtoll(text, nullptr, 10);
}

// The number a text gives.
inline double NumberOf(const char *text)
{
    long long whole = 0;
    return PlainDigits(text, whole) ? static_cast<double>(whole) : std::strtod(text, nullptr);
}

} // namespace txd
