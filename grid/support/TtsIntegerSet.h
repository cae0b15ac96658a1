// A set of signed 32-bit integers.
#pragma once

#include "grid/support/TtsTypedSet.h"

#include <cstdint>

inline TtsSetOrder TtsIntegerOrder(const int32_t &key, const int32_t &item)
{
    // Compares instead of subtracting, which could overflow for distant values; key 3 against item
    // 5 gives ordSmaller.
    return key == item ? ordEqual : key < item ? ordSmaller : ordLarger;
}

using TtsIntegerSetNode = TtsTypedSetNode<int32_t, TtsIntegerOrder>;

class TtsIntegerSet : public TtsTypedSet<TtsIntegerSetNode, int32_t>
{};
