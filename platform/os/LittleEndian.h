// Integers in byte buffers, least significant byte first: the order of every
// stored form of the program (typed streams, the grid's "Data" form, BMP
// images), whatever the machine's own order.
#pragma once

#include <cstdint>

namespace os {

// The value of count bytes (1 to 8).
inline uint64_t LoadLittleEndian(const uint8_t *bytes, int count)
{
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// Stores the low count bytes (1 to 8) of value.
inline void StoreLittleEndian(uint8_t *bytes, uint64_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint16_t LoadLittleEndian16(const uint8_t *bytes)
{
    return static_cast<uint16_t>(LoadLittleEndian(bytes, 2));
}

inline uint32_t LoadLittleEndian32(const uint8_t *bytes)
{
    return static_cast<uint32_t>(LoadLittleEndian(bytes, 4));
}

} // namespace os
