// The numbers that the text of a fixed-column field holds, as every reader of
// such fields takes them: the field's text, trailing blanks removed, gives a
// number through the C library, except that the common text of 1 to 15
// decimal digits, left- or right-aligned, is taken directly.
#pragma once

#include <algorithm>
#include <bit>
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

// The value of 8 bytes read as one little-endian word that hold 1 to 8
// digits with only blanks before and after them; false for any other bytes.
inline bool PlainDigitsOfWord(uint64_t word, long long &value)
{
    constexpr int kWordBytes = 8;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    constexpr uint64_t kBlanks = 0x2020202020202020ULL;
    if ((word & kHigh) != 0)
        return false;
    // With every byte below 0x80 no sum carries from one byte into the
    // next: the high bit of each byte tells the byte's kind.
    const uint64_t digit = (word + 0x5050505050505050ULL) & ~(word + 0x4646464646464646ULL) & kHigh;
    const uint64_t blank = ~((word ^ kBlanks) + 0x7F7F7F7F7F7F7F7FULL) & kHigh;
    if ((digit | blank) != kHigh || digit == 0)
        return false;
    // The blanks before the digits (a number written right-aligned), the
    // digits, and only blanks after them.
    const int lead = std::countr_zero(digit) / 8;
    const uint64_t fromDigits = digit >> (8 * lead);
    const int count =
        std::min(std::countr_zero(~fromDigits & (kHigh >> (8 * lead))) / 8, kWordBytes - lead);
    if (lead + count < kWordBytes && (fromDigits >> (8 * count)) != 0)
        return false;
    // The digits moved to the word's top, zero bytes below them, then
    // summed in pairs, fours and eights.
    uint64_t digits = (word >> (8 * lead)) << (8 * (kWordBytes - count));
    digits = ((digits & 0x0F0F0F0F0F0F0F0FULL) * 2561) >> 8;
    digits = ((digits & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
    value = static_cast<long long>(((digits & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32);
    return true;
}

// The same value read in place from a field's bytes, of which the line holds
// avail: 1 to 15 digits, with only blanks before and after them, the text
// PlainDigits takes once the trailing blanks are gone, or that the C
// library reads past its leading blanks (a number written right-aligned);
// false for any other bytes.
inline bool PlainDigitsInPlace(const char *bytes, int32_t avail, long long &value)
{
    // A count's field of 8 bytes, the commonest, is read as one word.
    if constexpr (std::endian::native == std::endian::little) {
        if (avail == 8) {
            uint64_t word = 0;
            std::memcpy(&word, bytes, sizeof word);
            return PlainDigitsOfWord(word, value);
        }
    }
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
