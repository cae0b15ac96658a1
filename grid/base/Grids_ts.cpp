/*
 * Does stateless arithmetic on cell ranges and pixel rectangles for the grid: ordering corners,
 * hit tests and finding what to repaint when a selection changes.
 */
#include "grid/base/Grids_ts.h"

#include <algorithm>

TGridRect NormalizedGridRect(TGridCoord Corner1, TGridCoord Corner2)
{
    return TGridRect{std::min(Corner1.X, Corner2.X), std::min(Corner1.Y, Corner2.Y),
                     std::max(Corner1.X, Corner2.X), std::max(Corner1.Y, Corner2.Y)};
}

bool CellInGridRect(int32_t Col, int32_t Row, const TGridRect &Rect)
{
    return Col >= Rect.Left && Col <= Rect.Right && Row >= Rect.Top && Row <= Rect.Bottom;
}

bool PointInScreenRect(int32_t X, int32_t Y, const TRect &Rect)
{
    return X >= Rect.Left && X <= Rect.Right && Y >= Rect.Top && Y <= Rect.Bottom;
}

std::array<TRect, 4> SelectionDifferenceRects(const TRect &R1, const TRect &R2)
{
    std::array<TRect, 4> Result{};
    TRect I = Rect(std::max(R1.Left, R2.Left), std::max(R1.Top, R2.Top),
                   std::min(R1.Right, R2.Right), std::min(R1.Bottom, R2.Bottom));
    if (I.Right <= I.Left || I.Bottom <= I.Top) {
        Result[0] = R1;
        Result[1] = R2;
        return Result;
    }
    // With an overlap, the common bounds without it are cut into a left and a right strip and the
    // parts above and below. For 0,0,10,10 against 0,0,20,20 the left and top pieces are empty,
    // leaving 10,0,20,20 and 0,10,10,20.
    TRect U = Rect(std::min(R1.Left, R2.Left), std::min(R1.Top, R2.Top),
                   std::max(R1.Right, R2.Right), std::max(R1.Bottom, R2.Bottom));
    auto Piece = [](TRect R) { return (R.Right <= R.Left || R.Bottom <= R.Top) ? TRect{} : R; };
    Result[0] = Piece(Rect(U.Left, U.Top, I.Left, U.Bottom));
    Result[1] = Piece(Rect(I.Left, U.Top, I.Right, I.Top));
    Result[2] = Piece(Rect(I.Right, U.Top, U.Right, U.Bottom));
    Result[3] = Piece(Rect(I.Left, I.Bottom, I.Right, U.Bottom));
    return Result;
}
