// Helpers of the I/O tests: scratch files, and byte patterns that show a
// byte in the wrong place.
#pragma once

#include <string>

#include "tests/support/ScratchDir.h"

// n bytes that differ from their neighbours and from another seed's bytes,
// so a byte in the wrong place shows.
inline std::string Pattern(size_t n, unsigned seed)
{
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i * 7 + seed * 31 + i / 251) & 0xFF);
    return bytes;
}
