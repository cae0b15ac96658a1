// A set of doubles. A key that is not a number compares equal to any node it
// meets, so it finds (or replaces nothing in) whatever node the search is at.
#pragma once

#include "grid/support/TtsTypedSet.h"

inline TtsSetOrder TtsRealOrder(const double &key, const double &item)
{
    if (key < item)
        return ordSmaller;
    if (key > item)
        return ordLarger;
    return ordEqual;
}

using TtsRealSetNode = TtsTypedSetNode<double, TtsRealOrder>;

class TtsRealSet : public TtsTypedSet<TtsRealSetNode, double>
{};
