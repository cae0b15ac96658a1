// The home slot of a field's bytes (up to 8, packed one a byte, the first
// lowest) in an open-addressed table of a power of two slots, as an index
// build groups a field's records by the bytes they hold.
#pragma once

#include <cstddef>
#include <cstdint>

// Every byte of the string reaches the slot's bits (the mix that ends
// splitmix64): the upper half of one product alone never sees its key's
// top bytes, the last two of an 8-byte field, where the digits of numbers
// written right-aligned differ.
inline size_t KqByteStringSlot(uint64_t packed, int32_t length, size_t mask)
{
    uint64_t mixed = packed ^ static_cast<uint64_t>(length) << 59;
    mixed = (mixed ^ mixed >> 30) * 0xBF58476D1CE4E5B9ull;
    mixed = (mixed ^ mixed >> 27) * 0x94D049BB133111EBull;
    mixed ^= mixed >> 31;
    return static_cast<size_t>(mixed) & mask;
}
