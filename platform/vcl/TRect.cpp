/*
 * Rectangle helpers in which Right and Bottom lie just outside the area, so a rectangle with no
 * positive width or height is empty.
 */
#include "platform/vcl/TRect.h"

#include <algorithm>

bool IsRectEmpty(const TRect &R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

bool EqualRect(const TRect &A, const TRect &B) { return A == B; }

bool PtInRect(const TRect &R, const TPoint &P)
{
    // From 0 to 10, 9 is inside and 10 is not.
    return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

bool IntersectRect(TRect &Dest, const TRect &A, const TRect &B)
{
    // Worked out before Dest is written, so Dest may be A or B. Spans 0 to 10 and 10 to 20 only
    // touch, which counts as empty.
    const TRect R{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
                  std::min(A.Bottom, B.Bottom)};
    if (IsRectEmpty(R)) {
        Dest = TRect{};
        return false;
    }
    Dest = R;
    return true;
}

bool UnionRect(TRect &Dest, const TRect &A, const TRect &B)
{
    // An empty rectangle adds nothing, wherever it lies.
    if (IsRectEmpty(A)) {
        Dest = IsRectEmpty(B) ? TRect{} : B;
        return !IsRectEmpty(Dest);
    }
    if (IsRectEmpty(B)) {
        Dest = A;
        return true;
    }
    Dest = TRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
                 std::max(A.Bottom, B.Bottom)};
    return true;
}

void OffsetRect(TRect &R, int32_t DX, int32_t DY)
{
    R.Left += DX;
    R.Right += DX;
    R.Top += DY;
    R.Bottom += DY;
}

// Each side moves, so the width grows by twice DX; negative values shrink.
void InflateRect(TRect &R, int32_t DX, int32_t DY)
{
    R.Left -= DX;
    R.Right += DX;
    R.Top -= DY;
    R.Bottom += DY;
}
