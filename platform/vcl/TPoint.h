#pragma once
// A pixel position and a width-height pair, 32-bit signed as the platform
// keeps them.
#include <cstdint>

struct TPoint
{
    int32_t X = 0;
    int32_t Y = 0;

    friend bool operator==(const TPoint &, const TPoint &) = default;
};

struct TSize
{
    int32_t cx = 0;
    int32_t cy = 0;

    friend bool operator==(const TSize &, const TSize &) = default;
};

inline TPoint Point(int32_t X, int32_t Y) { return TPoint{X, Y}; }
