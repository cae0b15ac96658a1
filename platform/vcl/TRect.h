#pragma once
// A rectangle of pixels: Left and Top inside, Right and Bottom just outside,
// as the platform counts them. A rectangle whose Right <= Left or
// Bottom <= Top is empty.
#include <cstdint>

#include "platform/vcl/TPoint.h"

struct TRect
{
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    TPoint TopLeft() const { return TPoint{Left, Top}; }

    friend bool operator==(const TRect &, const TRect &) = default;
};

inline TRect Rect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom)
{
    return TRect{Left, Top, Right, Bottom};
}

inline TRect Bounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height)
{
    return TRect{Left, Top, Left + Width, Top + Height};
}

// The platform's rectangle calls, with its results.
bool IsRectEmpty(const TRect &R);
bool EqualRect(const TRect &A, const TRect &B);
// Left and Top inside, Right and Bottom outside.
bool PtInRect(const TRect &R, const TPoint &P);
// The common part; false and an all-zero Dest when there is none.
bool IntersectRect(TRect &Dest, const TRect &A, const TRect &B);
// The smallest rectangle holding both (an empty one counts for nothing);
// false and all zero when both are empty.
bool UnionRect(TRect &Dest, const TRect &A, const TRect &B);
void OffsetRect(TRect &R, int32_t DX, int32_t DY);
void InflateRect(TRect &R, int32_t DX, int32_t DY);
