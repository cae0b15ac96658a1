// How a move of the top-left cell reaches the screen: the scrolling area's
// pixels are blitted and only what they uncover is repainted, unless the
// shift takes more than four fifths of the area, which is repainted whole.
// While a key moves the current cell, the in-cell control or the current
// row is left out of the blit and repainted instead. Also the wait between
// two automatic scroll steps while the mouse is held beyond an edge.
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsGridAxis.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/TScreen.h"

#include <algorithm>
#include <cstdlib>

// ---- Choosing the blit ----

void TtsBaseGrid::ScrollDataInfo(int32_t DX, int32_t DY, const TGridDrawInfo &DrawInfo)
{
    if (!CanPaint()) {
        Invalidate();
        return;
    }
    switch (FScrollMode) {
    case smGridControl:
        ScrollControl(DX, DY, DrawInfo);
        break;
    case smRowSelect:
        ScrollRowSelect(DY);
        break;
    default:
        ScrollWindowArea(DX, DY, DrawInfo);
        break;
    }
}

void TtsBaseGrid::ScrollWindowArea(int32_t DX, int32_t DY, const TGridDrawInfo &DrawInfo)
{
    if (DX == 0 && DY != 0)
        RowAxis().ScrollBy(DY);
    else if (DY == 0 && DX != 0)
        ColAxis().ScrollBy(DX);
    else if (DX != 0 || DY != 0)
        TCustomGrid_ts::ScrollDataInfo(DX, DY, DrawInfo);
}

void TtsBaseGrid::ScrollControl(int32_t DX, int32_t DY, const TGridDrawInfo &DrawInfo)
{
    if (DY == 0)
        ScrollControlHorizontal(DX);
    else if (DX != 0)
        TCustomGrid_ts::ScrollDataInfo(DX, DY, DrawInfo);
    else if ((FControlRect.Right <= FControlRect.Left || FControlRect.Bottom <= FControlRect.Top))
        ScrollRowSelect(DY);
    else
        ScrollControlVertical(DY);
}

void TtsBaseGrid::ScrollRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                             int32_t Amount, bool Horizontal)
{
    TRect R{Left, Top, Right, Bottom};
    ScrollWindowEx(Horizontal ? Amount : 0, Horizontal ? 0 : Amount, &R, &R, SW_INVALIDATE);
}

namespace {

// Repaints R after everything else the blit left to paint.
void RepaintLast(TtsBaseGrid &G, const TRect &R)
{
    G.ValidateRect(&R);
    G.Update();
    G.InvalidateRect(&R, false);
}

} // namespace

// ---- Vertical and horizontal blits ----

int32_t TtsGridAxis::ScrollExtent(int32_t Shift) const
{
    if (!G.HandleAllocated())
        return 0;
    int64_t Sum = static_cast<int64_t>(std::abs(Shift)) + FixedExtent();
    for (int32_t I = First(); I < Count(); ++I) {
        int32_t Next = Extent(I);
        if (Sum + Next > Client())
            break;
        Sum += Next;
    }
    return static_cast<int32_t>(std::min<int64_t>(Sum, Client()));
}

int32_t TtsBaseGrid::GetMaxScrollHeight()
{
    int64_t Bottom =
        static_cast<int64_t>(TCustomGrid_ts::CellRect(0, MaxVisibleRow()).Bottom) + HorzLineWidth();
    return static_cast<int32_t>(std::min<int64_t>(Bottom, ClientHeight()));
}

namespace {

// A blit pays off while at least a fifth of the scrolling extent stays.
bool WorthBlitting(int32_t Extent, int32_t Shift)
{
    return static_cast<double>(Extent) - std::abs(Shift) >= static_cast<double>(Extent) / 5;
}

} // namespace

void TtsGridAxis::ScrollBy(int32_t Shift) const
{
    int32_t Fixed = FixedExtent();
    int32_t Size = Client();
    int32_t Breadth = Across().Client();
    auto Invalidate = [this](const TRect &R) { G.InvalidateRect(&R, false); };
    if (!WorthBlitting(Size - Fixed, Shift)) {
        Invalidate(Rect(Fixed, 0, Size, Breadth));
        return;
    }
    // Back, the blit ends after the last whole position that stays; on,
    // rows end below the last one and columns at the window's edge.
    int32_t BlitEnd = Shift < 0 ? std::min(ScrollExtent(Shift), Size) : 0;
    // A focus frame touching the fixed edge is drawn again first.
    if (IsCols() ? G.FFocusLeftFlag : G.FFocusTopFlag) {
        Invalidate(Rect(Fixed - 1, 0, Fixed, Breadth));
        G.Update();
    }
    if (Shift > 0)
        BlitEnd = IsCols() ? Size : G.GetMaxScrollHeight();
    TRect Blit = Rect(Fixed, 0, BlitEnd, Breadth);
    G.ScrollRect(Blit.Left, Blit.Top, Blit.Right, Blit.Bottom, Shift, IsCols());
    if (Shift < 0)
        RepaintLast(G, Rect(Shift + BlitEnd, 0, Size, Breadth));
    else
        RepaintLast(G, Rect(Fixed - 1, 0, Shift + Fixed, Breadth));
}

// ---- Leaving out the in-cell control or the current row ----

void TtsBaseGrid::ScrollControlHorizontal(int32_t DX)
{
    int32_t Fixed = CalcHorzFixedWidth();
    int32_t W = ClientWidth();
    int32_t H = ClientHeight();
    if (DX < 0) {
        ScrollRect(Fixed, 0, FControlRect.Left - 3, H, DX, true);
        RepaintLast(*this, TRect{FControlRect.Left + DX - 3, 0, W, H});
    } else if (DX > 0) {
        ScrollRect(FControlRect.Right, 0, W, H, DX, true);
        RepaintLast(*this, TRect{Fixed, 0, DX + FControlRect.Right, H});
    }
}

void TtsBaseGrid::ScrollControlVertical(int32_t DY)
{
    int32_t Fixed = CalcVertFixedHeight();
    int32_t W = ClientWidth();
    int32_t H = ClientHeight();
    if (DY < 0) {
        if (Fixed < DY + FControlRect.Bottom) {
            ScrollRect(0, Fixed, W, FControlRect.Top, DY, false);
            RepaintLast(*this, TRect{0, DY + FControlRect.Top, W, H});
        } else {
            RowAxis().ScrollBy(DY);
        }
    } else if (DY > 0) {
        if (DY + FControlRect.Top < H) {
            ScrollRect(0, FControlRect.Bottom, W, GetMaxScrollHeight(), DY, false);
            TRect R{0, Fixed, W, DY + FControlRect.Bottom};
            ValidateRect(&R);
            InvalidateRect(&R, false);
        } else {
            RowAxis().ScrollBy(DY);
        }
    }
    Update();
}

void TtsBaseGrid::ScrollRowSelect(int32_t DY)
{
    int32_t Fixed = CalcVertFixedHeight();
    int32_t W = ClientWidth();
    int32_t H = ClientHeight();
    if (DY < 0) {
        int32_t T = FRowSelectRect.Top;
        ScrollRect(0, Fixed, W, T, DY, false);
        RepaintLast(*this, TRect{0, DY + T, W, H});
    } else if (DY > 0) {
        int32_t T = std::max(FRowSelectRect.Bottom + HorzLineWidth(), Fixed);
        ScrollRect(0, T, W, GetMaxScrollHeight(), DY, false);
        RepaintLast(*this, TRect{0, Fixed, W, DY + T});
    }
    Update();
}

// ---- Scroll modes ----

void TtsBaseGrid::SetControlRect(int32_t ACol, int32_t ARow)
{
    FControlRect = BoxRect(ACol, ARow, ACol, ARow);
    if ((FControlRect.Right <= FControlRect.Left || FControlRect.Bottom <= FControlRect.Top))
        return;
    FControlRect.Left += 3;
    if (CheckCellFocusRect(ACol, ARow, true) &&
        (FocusBorder() == fbSingle || FocusBorder() == fbDouble)) {
        FControlRect.Left -= 1;
        FControlRect.Top -= 1;
    }
}

void TtsBaseGrid::SetRowSelectRect(int32_t ARow) { FRowSelectRect = CellRect(0, ARow); }

void TtsBaseGrid::SetScrollMode(TtsScrollMode Mode)
{
    FScrollMode = Mode;
    // The cell and row that still show the control and the row mark.
    SetControlRect(FCurDisplayCol, FCurDisplayRow);
    SetRowSelectRect(FCurDisplayRow);
}

void TtsBaseGrid::ScrollGrid(int32_t ALeft, int32_t ATop, TtsScrollMode Mode)
{
    SetScrollMode(Mode);
    struct Reset
    {
        TtsBaseGrid *G;
        ~Reset() { G->ResetScrollMode(); }
    } Guard{this};
    bool NewLeft = ALeft != LeftCol();
    bool NewTop = ATop != TopRow();
    if (NewLeft && NewTop)
        MoveTopLeft(ALeft, ATop);
    else if (NewLeft)
        SetLeftCol(ALeft);
    else if (NewTop)
        SetTopRow(ATop);
}

void TtsBaseGrid::HideControlBeforeScroll(bool InvalidateCurrent)
{
    RedisplayControl(false);
    if (InvalidateCurrent && (GridMode() == gmEdit || GridMode() == gmEditInsert) &&
        GridStatus() == grNormal)
        CheckInvalidateCell(FCurDisplayCol, FCurDisplayRow);
}

void TtsBaseGrid::ShowControlAfterScroll() { RedisplayControl(true); }

// ---- The auto-scroll delay ----

uint32_t TtsBaseGrid::WaitingTime(int32_t X, int32_t Y, int32_t Direction)
{
    TPoint P = ScreenToClient(TPoint{X, Y});
    int32_t Zone = 30;
    int32_t Across = 0;
    int32_t Down = 0;
    TPoint FixedCorner = ClientToScreen(TPoint{CalcHorzFixedWidth(), CalcVertFixedHeight()});
    if (Direction == 0 || Direction == 2) {
        if (P.X >= ClientWidth()) {
            Across = P.X - ClientWidth();
            Zone = std::min(30, Screen->Width() - X);
        } else if (P.X <= CalcHorzFixedWidth()) {
            Across = CalcHorzFixedWidth() - P.X;
            Zone = std::min(30, FixedCorner.X);
        }
    }
    if (Direction == 1 || Direction == 2) {
        int32_t Bottom = GetMaxScrollHeight();
        if (P.Y >= Bottom) {
            Down = P.Y - Bottom;
            Zone = std::min(Zone, Screen->Height() - Y);
        } else if (P.Y <= CalcVertFixedHeight()) {
            Down = CalcVertFixedHeight() - P.Y;
            Zone = std::min(Zone, FixedCorner.Y);
        }
    }
    // A pointer at or past the screen's edge, or a fixed boundary off the
    // screen, leaves no zone to be deep in: the pointer is as far out as
    // it can go.
    if (Zone <= 0)
        return FFastDelay;
    int32_t Distance = Direction == 0 ? Across : Direction == 1 ? Down : std::max(Across, Down);
    Distance = std::min(Distance, Zone);
    int64_t Span = std::llabs(static_cast<int64_t>(FSlowDelay) - FFastDelay);
    int64_t V = Distance * Span / Zone;
    return V < static_cast<int64_t>(FSlowDelay / 2) ? FSlowDelay : FFastDelay;
}

bool TtsBaseGrid::ScrollDelay(int32_t X, int32_t Y, int32_t Direction)
{
    if (ScrollSpeed == spHigh && FFastDelay == 0)
        return true;
    uint32_t Delay = ScrollSpeed == spHigh  ? FFastDelay
                     : ScrollSpeed == spLow ? FSlowDelay
                                            : WaitingTime(X, Y, Direction);
    if (FScrollWaitStart == 0)
        FScrollWaitStart = std::max<uint32_t>(GetTickCount(), 1);
    // The wait is not spent looping: the auto-scroll timer asks again, and
    // the next mouse or key message stops that timer.
    if (GetTickCount() - FScrollWaitStart >= Delay) {
        FScrollWaitStart = 0;
        return true;
    }
    return false;
}

bool TtsBaseGrid::CheckEscape() { return false; }
