// Where display cells lie in the client area, which cell lies under a
// point, how much of the grid is in view, and how far the top-left cell may
// move. Pixel sums run in 64 bits and are cut back to the 32-bit range, so
// that a stored width or height near 2^31 cannot wrap a position.
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsGridAxis.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace {

int32_t Saturate(int64_t V)
{
    return static_cast<int32_t>(std::clamp<int64_t>(V, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The extent of the fixed positions, row bar or heading included.
int64_t FixedExtent(int32_t Fixed, const std::function<int32_t(int32_t)> &Extent)
{
    int64_t Sum = 0;
    for (int32_t I = 0; I < Fixed; ++I)
        Sum += Extent(I);
    return Sum;
}

int32_t LastVisible(const TtsVisibleItems &Items)
{
    return Items.VisibleCount() > 0 ? Items.GetItem(Items.VisibleCount()) : 0;
}

// The walk of one axis, shared by columns and rows.
struct AxisWalk
{
    TtsVisibleItems &Items;
    int32_t Lead;       // the row bar's width or the heading's height, 0 when off
    int32_t LastFixed;  // the last fixed display position
    int32_t FirstShown; // the left column or the top row
    int32_t Client;     // the client width or height
    int32_t Count;      // the display positions 0..Count-1
    int32_t LineWidth;
    std::function<int32_t(int32_t)> Extent;
};

// How a walk treats the fixed positions: it steps through them after the
// row bar or heading, or the caller sums them itself (FixedExtent) and the
// walk starts at the left or top edge.
enum class FixedPart { Walked, Summed };

AxisWalk Walk(const TtsGridAxis &A, FixedPart Fixed)
{
    bool Walked = Fixed == FixedPart::Walked;
    return AxisWalk{A.Visible(),
                    Walked && A.LeadOn() ? A.LeadExtent() : 0,
                    Walked ? std::max(A.Fixed() - 1, 0) : 0,
                    A.First(),
                    A.Client(),
                    A.Count(),
                    A.LineWidth(),
                    [A](int32_t I) { return A.Extent(I); }};
}

int32_t AxisOffset(const AxisWalk &A, int32_t Index)
{
    if (Index == 0)
        return 0;
    int64_t X = A.Lead;
    int32_t N = A.Items.VisibleCount();
    int32_t P = 1;
    while (P <= N && A.Items.GetItem(P) <= A.LastFixed && A.Items.GetItem(P) < Index) {
        X += A.Extent(A.Items.GetItem(P));
        if (X > A.Client)
            return -1;
        ++P;
    }
    if (Index > A.LastFixed && P <= N) {
        bool Found = false;
        P = std::max(P, A.Items.Locate(A.FirstShown, Found));
        while (P <= N && A.Items.GetItem(P) < Index) {
            X += A.Extent(A.Items.GetItem(P));
            if (X > A.Client)
                return -1;
            ++P;
        }
    }
    if (P <= N && A.Items.GetItem(P) > Index)
        return -1;
    return X <= A.Client ? static_cast<int32_t>(X) : -1;
}

// The display position under a point of the axis, or -1: the same walk as
// AxisOffset, so that a press lands on the cell drawn there.
int32_t AxisHit(const AxisWalk &A, int32_t Pos)
{
    if (Pos < 0 || Pos > A.Client)
        return -1;
    if (Pos < A.Lead)
        return 0;
    int64_t X = A.Lead;
    int32_t N = A.Items.VisibleCount();
    int32_t P = 1;
    while (P <= N && A.Items.GetItem(P) <= A.LastFixed) {
        int32_t I = A.Items.GetItem(P);
        X += A.Extent(I);
        if (Pos < X)
            return I;
        ++P;
    }
    bool Found = false;
    P = std::max(P, A.Items.Locate(A.FirstShown, Found));
    while (P <= N && X <= A.Client) {
        int32_t I = A.Items.GetItem(P);
        X += A.Extent(I);
        if (Pos < X)
            return I;
        ++P;
    }
    return -1;
}

// Whole cells from the first shown one that fit after the fixed extent.
int32_t AxisWholeCount(const AxisWalk &A, int64_t Fixed)
{
    int64_t Sum = Fixed;
    int32_t Count = 0;
    for (int32_t I = A.FirstShown; I < A.Count && Sum < A.Client; ++I) {
        int32_t E = A.Extent(I);
        Sum += E;
        if (A.Client >= Sum - (E > 0 ? A.LineWidth : 0))
            ++Count;
    }
    return Count;
}

// Cells in view with the shown part of the next one. The fraction is taken
// only while the fixed part leaves room, so it is never negative.
double AxisFraction(const AxisWalk &A)
{
    int64_t X = A.Lead;
    double Count = 0;
    auto Fraction = [&](int32_t From) {
        int32_t Next = A.Items.NextShown(From);
        if (Next < 0 || Next >= A.Count || X >= A.Client)
            return 0.0;
        int32_t E = A.Extent(Next);
        return E > 0 ? static_cast<double>(A.Client - X) / E : 0.0;
    };
    for (int32_t I = 1; I <= A.LastFixed && I < A.Count; ++I) {
        int32_t E = A.Extent(I);
        if (X + E > A.Client)
            return Count + Fraction(I);
        X += E;
        if (A.Items.Shown(I))
            ++Count;
    }
    for (int32_t I = std::max(A.FirstShown, A.LastFixed + 1); I < A.Count; ++I) {
        int32_t E = A.Extent(I);
        if (X + E > A.Client)
            return Count + Fraction(I);
        X += E;
        if (A.Items.Shown(I))
            ++Count;
    }
    return Count;
}

// The largest first shown cell that still shows the last one; Low and
// High bound it.
int32_t AxisMaxFirst(const AxisWalk &A, int64_t Fixed, int32_t FixedCount, int32_t Low,
                     int32_t High)
{
    int32_t R = A.Count - 1;
    if (R < 0)
        return FixedCount;
    int64_t H = static_cast<int64_t>(A.Extent(R)) + Fixed;
    while (R > FixedCount && H + A.Extent(R - 1) <= A.Client) {
        --R;
        H += A.Extent(R);
    }
    if (R > 0 && !A.Items.Shown(R)) {
        int32_t Next = A.Items.NextShown(R);
        if (Next >= 0)
            R = Next;
    }
    if (High < Low)
        return FixedCount;
    return std::max({std::min(R, High), Low, FixedCount});
}

} // namespace

// ---- Offsets and rectangles ----

int32_t TtsBaseGrid::CalcColOffset(int32_t ACol)
{
    AxisWalk A = Walk(ColAxis(), FixedPart::Walked);
    return AxisOffset(A, ACol);
}

int32_t TtsBaseGrid::CalcRowOffset(int32_t ARow)
{
    AxisWalk A = Walk(RowAxis(), FixedPart::Walked);
    return AxisOffset(A, ARow);
}

TRect TtsBaseGrid::CalcCellRect(int32_t ACol, int32_t ARow)
{
    if (!HandleAllocated())
        return TRect{};
    int32_t X = CalcColOffset(ACol);
    int32_t Y = CalcRowOffset(ARow);
    if (X < 0 || Y < 0)
        return TRect{};
    int32_t W = ACol >= 0 && ACol < ColCount() ? GetColWidths(ACol) : 0;
    int32_t H = ARow >= 0 && ARow < RowCount() ? GetRowHeights(ARow) : 0;
    return TRect{X, Y, Saturate(std::min<int64_t>(int64_t(X) + W, ClientWidth())),
                 Saturate(std::min<int64_t>(int64_t(Y) + H, ClientHeight()))};
}

TRect TtsBaseGrid::CellRect(int32_t ACol, int32_t ARow)
{
    if (!HandleAllocated())
        return TRect{};
    TRect R = CalcCellRect(ACol, ARow);
    if (R == TRect{} || R.Left >= ClientWidth() || R.Top >= ClientHeight())
        return TRect{};
    int32_t W = ACol >= 0 && ACol < ColCount() ? GetColWidths(ACol) : 0;
    int32_t H = ARow >= 0 && ARow < RowCount() ? GetRowHeights(ARow) : 0;
    if (R.Right < ClientWidth() || R.Width() == W)
        R.Right -= VertLineWidth();
    if (R.Bottom < ClientHeight() || R.Height() == H)
        R.Bottom -= HorzLineWidth();
    return R;
}

TRect TtsBaseGrid::BoxRect(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom)
{
    if (ALeft > MaxVisibleCol() || ARight < 0 || ATop > MaxVisibleRow() || ABottom < 0)
        return TRect{};
    if ((GetRowBarOn() && GetHeadingOn()) || (ALeft >= FixedCols() && ATop >= FixedRows()))
        return TCustomGrid_ts::BoxRect(ALeft, ATop, ARight, ABottom);
    TRect R = TCustomGrid_ts::BoxRect(ALeft, ATop, ALeft, ATop);
    if (ARight != ALeft || ABottom != ATop) {
        TRect Last = TCustomGrid_ts::BoxRect(ARight, ABottom, ARight, ABottom);
        R.Right = Last.Right;
        R.Bottom = Last.Bottom;
    }
    return R;
}

bool TtsBaseGrid::InClipRect(const TRect &R)
{
    TRect Clip = DrawCanvas()->ClipRect();
    return !(Clip.Right < R.Left || Clip.Left + VertLineWidth() - 1 >= R.Right ||
             Clip.Bottom < R.Top || Clip.Top + HorzLineWidth() - 1 >= R.Bottom);
}

// ---- Hit testing ----

int32_t TtsGridAxis::Hit(int32_t Pos) const
{
    if (!G.HandleAllocated())
        return -1;
    if (!LeadOn()) {
        // Without a row bar or heading the first position starts at the
        // edge.
        AxisWalk A = Walk(*this, FixedPart::Walked);
        return AxisHit(A, Pos);
    }
    if (Pos < 0 || Pos > Client())
        return -1;
    // One axis alone: a row bar or heading switched off must not make the
    // other coordinate miss.
    TGridDrawInfo Info;
    G.CalcDrawInfo(Info);
    TGridCoord Cell = G.CalcCoordFromPoint(IsCols() ? Pos : 0, IsCols() ? 0 : Pos, Info);
    return IsCols() ? Cell.X : Cell.Y;
}

void TtsBaseGrid::ColFromX(int32_t X, int32_t &ACol) { ACol = ColAxis().Hit(X); }

void TtsBaseGrid::RowFromY(int32_t Y, int32_t &ARow) { ARow = RowAxis().Hit(Y); }

void TtsBaseGrid::CellFromXY(int32_t X, int32_t Y, int32_t &ACol, int32_t &ARow)
{
    ColFromX(X, ACol);
    RowFromY(Y, ARow);
}

void TtsBaseGrid::ColRowFromXY(int32_t X, int32_t Y, int32_t &ACol, int32_t &ARow)
{
    CellFromXY(X, Y, ACol, ARow);
    if (ACol == -1)
        ACol = X > 0 ? ColCount() - 1 : 0;
    if (ARow == -1)
        ARow = Y > 0 ? RowCount() - 1 : 0;
}

// ---- What is in view ----

int32_t TtsBaseGrid::GetVisibleColCount()
{
    if (!HandleAllocated())
        return 0;
    AxisWalk A = Walk(ColAxis(), FixedPart::Summed);
    return AxisWholeCount(A, FixedExtent(FixedCols(), A.Extent));
}

int32_t TtsBaseGrid::GetVisibleRowCount()
{
    if (!HandleAllocated())
        return 0;
    AxisWalk A = Walk(RowAxis(), FixedPart::Summed);
    return AxisWholeCount(A, FixedExtent(FixedRows(), A.Extent));
}

double TtsBaseGrid::GetVisibleCols()
{
    if (!HandleAllocated())
        return 0;
    AxisWalk A = Walk(ColAxis(), FixedPart::Walked);
    return AxisFraction(A);
}

double TtsBaseGrid::GetVisibleRows()
{
    if (!HandleAllocated())
        return 0;
    AxisWalk A = Walk(RowAxis(), FixedPart::Walked);
    return AxisFraction(A);
}

namespace {

// The last position from Index on that is at least partly in view.
int32_t LastInView(const TtsGridAxis &A, int32_t Index)
{
    int64_t Sum = FixedExtent(A.Fixed(), [&A](int32_t I) { return A.Extent(I); });
    int32_t N = 0;
    for (int32_t I = Index; I < A.Count() && Sum < A.Client(); ++I, ++N)
        Sum += A.Extent(I);
    return Index + std::max(N, 1) - 1;
}

// The last position from Index on that is wholly in view; the grid line
// after the last one may lie outside the window.
int32_t LastWhole(const TtsGridAxis &A, int32_t Index)
{
    int64_t Sum = FixedExtent(A.Fixed(), [&A](int32_t I) { return A.Extent(I); }) - A.LineWidth();
    int32_t Last = Index;
    for (int32_t I = Index; I < A.Count(); ++I) {
        Sum += A.Extent(I);
        if (Sum > A.Client())
            break;
        Last = I;
    }
    return Last;
}

// The first scrolling position that is visible, or the first scrolling
// one when none is.
int32_t FirstScrolling(const TtsVisibleItems &Items, int32_t Fixed)
{
    if (Items.Shown(Fixed))
        return Fixed;
    int32_t Next = Items.NextShown(Fixed);
    return Next >= 0 ? Next : Fixed;
}

} // namespace

int32_t TtsBaseGrid::LastVisibleCol(int32_t ACol)
{
    return HandleAllocated() ? LastInView(ColAxis(), ACol) : 0;
}

int32_t TtsBaseGrid::LastVisibleRow(int32_t ARow)
{
    return HandleAllocated() ? LastInView(RowAxis(), ARow) : 0;
}

int32_t TtsBaseGrid::LastWholeCol(int32_t ACol)
{
    return HandleAllocated() ? LastWhole(ColAxis(), ACol) : ACol;
}

int32_t TtsBaseGrid::LastWholeRow(int32_t ARow)
{
    return HandleAllocated() ? LastWhole(RowAxis(), ARow) : ARow;
}

int32_t TtsBaseGrid::MaxVisibleCol()
{
    if (!HandleAllocated())
        return 0;
    if (GetVisibleColCount() + LeftCol() == ColCount())
        return LastVisible(FVisibleCols);
    int32_t C = -1;
    ColFromX(ClientWidth() - 1, C);
    return C;
}

int32_t TtsBaseGrid::MaxVisibleRow()
{
    if (!HandleAllocated())
        return 0;
    if (GetVisibleRowCount() + TopRow() < RowCount()) {
        int32_t R = -1;
        RowFromY(ClientHeight() - 1, R);
        return R;
    }
    if (GridMode() == gmEditInsert)
        return RowCount() - 1;
    return LastVisible(FVisibleRows);
}

// ---- Limits of the top-left cell ----

int32_t TtsBaseGrid::GetMaxTopRow()
{
    if (!HandleAllocated())
        return 0;
    AxisWalk A = Walk(RowAxis(), FixedPart::Summed);
    int32_t Low = FVisibleRows.NextShown(FixedRows());
    int32_t High = GridMode() == gmEditInsert && InsertionRows() > 0 ? RowCount() - 1
                                                                     : LastVisible(FVisibleRows);
    if (Low < 0)
        return FixedRows();
    return AxisMaxFirst(A, FixedExtent(FixedRows(), A.Extent), FixedRows(), Low, High);
}

int32_t TtsBaseGrid::GetMaxLeftCol()
{
    if (!HandleAllocated())
        return 0;
    AxisWalk A = Walk(ColAxis(), FixedPart::Summed);
    int32_t Low = FVisibleCols.NextShown(FixedCols());
    if (Low < 0)
        return FixedCols();
    return AxisMaxFirst(A, FixedExtent(FixedCols(), A.Extent), FixedCols(), Low,
                        LastVisible(FVisibleCols));
}

TGridCoord TtsBaseGrid::GetMaxTopLeft() { return TGridCoord{GetMaxLeftCol(), GetMaxTopRow()}; }

int32_t TtsBaseGrid::MinLeftCol() { return FirstScrolling(FVisibleCols, FixedCols()); }

int32_t TtsBaseGrid::MinTopRow() { return FirstScrolling(FVisibleRows, FixedRows()); }

namespace {

// The visible position nearest to Index, searching first towards the side
// the view came from.
bool NearestVisible(const TtsVisibleItems &Items, int32_t Index, int32_t Current, int32_t Fixed,
                    int32_t &New)
{
    New = std::max(Index, Fixed);
    if (Items.Shown(New))
        return true;
    auto Left = [&](int32_t From) {
        int32_t P = Items.PrevShown(From);
        return P >= Fixed ? P : -1;
    };
    auto Right = [&](int32_t From) { return Items.NextShown(From); };
    int32_t Found = Index < Current ? Left(New) : Right(New);
    if (Found < 0)
        Found = Index < Current ? Right(New) : Left(New);
    if (Found < 0)
        return false;
    New = Found;
    return true;
}

} // namespace

bool TtsBaseGrid::GetVisibleLeftCol(int32_t ACol, int32_t &NewCol)
{
    return NearestVisible(FVisibleCols, ACol, LeftCol(), FixedCols(), NewCol);
}

bool TtsBaseGrid::GetVisibleTopRow(int32_t ARow, int32_t &NewRow)
{
    return NearestVisible(FVisibleRows, ARow, TopRow(), FixedRows(), NewRow);
}

void TtsBaseGrid::MoveTopLeft(int32_t ALeft, int32_t ATop)
{
    if (GetFastAssign()) {
        TCustomGrid_ts::MoveTopLeft(ALeft, ATop);
        return;
    }
    int32_t NewLeft = 0;
    // Limited from both sides: a column or row before the first scrolling
    // one would reach the geometry as a negative offset.
    // Without a visible scrolling column the left column stays where it
    // is, but never inside the fixed area.
    if (!GetVisibleLeftCol(std::max(std::min(ALeft, GetMaxLeftCol()), MinLeftCol()), NewLeft))
        NewLeft = std::max(LeftCol(), FixedCols());
    int32_t NewTop = 0;
    if (!GetVisibleTopRow(std::max(std::min(ATop, GetMaxTopRow()), MinTopRow()), NewTop))
        NewTop = std::max(TopRow(), FixedRows());
    if (NewLeft == LeftCol() && NewTop == TopRow())
        return;
    TCustomGrid_ts::MoveTopLeft(NewLeft, NewTop);
}

void TtsBaseGrid::CheckTopLeft() { CheckTopLeft(false); }

void TtsBaseGrid::CheckTopLeft(bool NoPaintLock)
{
    if (GetFastAssign()) {
        FPendingActions |= gacCheckTopLeft;
        return;
    }
    if (!HandleAllocated())
        return;
    if (NoPaintLock) {
        MoveTopLeft(LeftCol(), TopRow());
        return;
    }
    SetEnablePaint(false);
    struct Enable
    {
        TtsBaseGrid *G;
        ~Enable() { G->SetEnablePaint(true); }
    } Guard{this};
    MoveTopLeft(LeftCol(), TopRow());
}

int32_t TtsBaseGrid::GetGridRowHeights(int32_t ARow)
{
    return ARow >= 0 && ARow < RowCount() ? GetRowHeights(ARow) : 0;
}

bool TtsBaseGrid::ColInView(int32_t ACol)
{
    return ACol > 0 && !(ACol < LeftCol() && ACol >= FixedCols()) && ACol <= MaxVisibleCol();
}

bool TtsBaseGrid::RowInView(int32_t ARow)
{
    return ARow > 0 && !(ARow < TopRow() && ARow >= FixedRows()) && ARow <= MaxVisibleRow();
}

bool TtsBaseGrid::CellVisible(int32_t ACol, int32_t ARow)
{
    return HandleAllocated() && CellRect(ACol, ARow).Right > 0;
}
