// The one letter-case fold of the library: a-z become A-Z, every other byte
// stays as it is, whatever the locale. Texts compared without case compare
// their folded bytes as unsigned values; the search and an index's
// case-insensitive order both use it, so they agree on every text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline unsigned char KqFoldByte(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

// Folds a NUL-terminated text in place.
inline void KqFoldText(char *text)
{
    for (; *text != '\0'; ++text)
        *text = static_cast<char>(KqFoldByte(static_cast<unsigned char>(*text)));
}

inline void KqFoldText(std::string &text)
{
    for (char &c : text)
        c = static_cast<char>(KqFoldByte(static_cast<unsigned char>(c)));
}

// Compares at most limit bytes of two NUL-terminated texts without case: a
// text that is a proper prefix of the other sorts first.
inline int KqCompareNoCase(const char *a, const char *b, size_t limit = SIZE_MAX)
{
    for (size_t i = 0; i < limit; ++i) {
        unsigned char x = KqFoldByte(static_cast<unsigned char>(a[i]));
        unsigned char y = KqFoldByte(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
        if (x == '\0')
            return 0;
    }
    return 0;
}
