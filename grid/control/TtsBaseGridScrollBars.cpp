// The grid's own scroll bars: which bar shows, its range, page and position
// in visible scrolling rows and columns (hidden ones do not count), and the
// scroll actions turned into a new top row or left column. More than 32767
// visible scrolling rows or columns are mapped in proportion, so that every
// position fits the 16 bits of a scroll message.
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsGridAxis.h"

#include <algorithm>
#include <cmath>

namespace {

// Also the threshold in AxisRange: a range of 32767 still maps one position to one row, and 32768
// is the first that becomes proportional.
constexpr int32_t MaxScrollPos = 32767;

// x rounded to the nearest integer, halves to even.
int32_t Nearest(double X) { return static_cast<int32_t>(std::nearbyint(X)); }

bool Names(TScrollStyle Style, bool Vertical)
{
    // ssBoth matches either direction; a style that names neither, such as ssNone, gives false for
    // both.
    return Style == ssBoth || Style == (Vertical ? ssVertical : ssHorizontal);
}

// The range of one axis over its visible list; the largest first
// scrolling position is worked out only for a proportional bar.
template <class MaxScrollOf>
void AxisRange(const TtsVisibleItems &Items, int32_t Fixed, MaxScrollOf MaxScroll, int32_t &Range,
               int32_t &Max, int32_t &First, int32_t &Last, bool &Proportional)
{
    bool Found = false;
    // Locate gives a 1-based place in the visible list, so hidden fixed lines do not shift First.
    // With First 2 and Last 101 the range is 100, and Max is 100 too.
    First = Items.Locate(Fixed, Found);
    Last = Items.VisibleCount();
    Range = Last - First + 1;
    Max = std::min(MaxScrollPos, Range);
    Proportional = Range > MaxScrollPos;
    // The range now runs only to the largest first scrolling position, so the end of the bar means
    // the last full page. First 2, Last 100001 and MaxScroll 99982 give Range 99980 and Max 32767.
    if (Proportional) {
        Range = MaxScroll() - First;
        Max = std::min(MaxScrollPos, Range);
    }
}

} // namespace

// ---- Ranges and positions ----

int32_t TtsBaseGrid::GetMaxScrollRow()
{
    if (!HandleAllocated() || FVisibleRows.VisibleCount() == 0)
        return 0;
    int32_t N = FVisibleRows.VisibleCount();
    // The last row is counted without a test, so a row taller than the window still gives a valid
    // position. The sum is 64 bits wide so that large heights cannot overflow it.
    int64_t H =
        CalcVertFixedHeight() + static_cast<int64_t>(GetRowHeights(FVisibleRows.GetItem(N)));
    while (N > 1 && FVisibleRows.GetItem(N) >= FixedRows()) {
        int32_t Prev = FVisibleRows.GetItem(N - 1);
        if (Prev < FixedRows() || H + GetRowHeights(Prev) > ClientHeight())
            break;
        H += GetRowHeights(Prev);
        --N;
    }
    bool Found = false;
    // The lower bound keeps the result out of the fixed rows. The upper bound keeps it inside the
    // list when that lower bound lies past the end, as when no scrolling row is visible.
    return std::min(std::max(N, FVisibleRows.Locate(FixedRows(), Found)),
                    FVisibleRows.VisibleCount());
}

// Works as GetMaxScrollRow does, over column widths: the result is a position in FVisibleCols,
// with 0 for no window or no visible columns.
int32_t TtsBaseGrid::GetMaxScrollCol()
{
    if (!HandleAllocated() || FVisibleCols.VisibleCount() == 0)
        return 0;
    int32_t N = FVisibleCols.VisibleCount();
    int64_t W = CalcHorzFixedWidth() + static_cast<int64_t>(GetColWidths(FVisibleCols.GetItem(N)));
    while (N > 1 && FVisibleCols.GetItem(N) >= FixedCols()) {
        int32_t Prev = FVisibleCols.GetItem(N - 1);
        if (Prev < FixedCols() || W + GetColWidths(Prev) > ClientWidth())
            break;
        W += GetColWidths(Prev);
        --N;
    }
    bool Found = false;
    return std::min(std::max(N, FVisibleCols.Locate(FixedCols(), Found)),
                    FVisibleCols.VisibleCount());
}

namespace {

// The whole cells that fit from a position of the visible list, forward
// or backward (stopping at the fixed area).
template <class Extent>
int32_t CountFitting(const TtsVisibleItems &Items, int32_t Start, int32_t Step, int64_t Room,
                     int32_t Fixed, Extent ExtentOf)
{
    int32_t N = 0;
    int64_t Sum = 0;
    // A start of 0, which is what lies before the first position, or one past the end skips the
    // loop and gives 0.
    for (int32_t P = Start; P >= 1 && P <= Items.VisibleCount(); P += Step) {
        int32_t Item = Items.GetItem(P);
        if (Item < Fixed)
            break;
        Sum += ExtentOf(Item);
        // A cell that fits only in part is not counted: with room for 50 and cells of 20 the
        // result is 2.
        if (Sum > Room)
            break;
        ++N;
    }
    return N;
}

} // namespace

// Gives the step of a page down. The top row moves on by the rows shown whole, so the first row
// that was cut off or out of view becomes the new top.
int32_t TtsBaseGrid::VisibleScrollRows()
{
    bool Found = false;
    return CountFitting(FVisibleRows, FVisibleRows.Locate(TopRow(), Found), 1,
                        static_cast<int64_t>(ClientHeight()) - CalcVertFixedHeight(), FixedRows(),
                        [this](int32_t R) { return GetRowHeights(R); });
}

// Gives the step of a page up. Counting starts one position before the top row, so after the step
// the rows that were just above fill the page. It can differ from VisibleScrollRows when heights
// vary.
int32_t TtsBaseGrid::PrevScrollRows()
{
    bool Found = false;
    return CountFitting(FVisibleRows, FVisibleRows.Locate(TopRow(), Found) - 1, -1,
                        static_cast<int64_t>(ClientHeight()) - CalcVertFixedHeight(), FixedRows(),
                        [this](int32_t R) { return GetRowHeights(R); });
}

int32_t TtsBaseGrid::VisibleScrollCols()
{
    bool Found = false;
    return CountFitting(FVisibleCols, FVisibleCols.Locate(LeftCol(), Found), 1,
                        static_cast<int64_t>(ClientWidth()) - CalcHorzFixedWidth(), FixedCols(),
                        [this](int32_t C) { return GetColWidths(C); });
}

int32_t TtsBaseGrid::PrevScrollCols()
{
    bool Found = false;
    return CountFitting(FVisibleCols, FVisibleCols.Locate(LeftCol(), Found) - 1, -1,
                        static_cast<int64_t>(ClientWidth()) - CalcHorzFixedWidth(), FixedCols(),
                        [this](int32_t C) { return GetColWidths(C); });
}

void TtsBaseGrid::GetVertScrollRange(int32_t &Range, int32_t &Max, int32_t &First, int32_t &Last,
                                     bool &Proportional)
{
    AxisRange(
        FVisibleRows, FixedRows(), [this] { return GetMaxScrollRow(); }, Range, Max, First, Last,
        Proportional);
}

void TtsBaseGrid::GetHorzScrollRange(int32_t &Range, int32_t &Max, int32_t &First, int32_t &Last,
                                     bool &Proportional)
{
    AxisRange(
        FVisibleCols, FixedCols(), [this] { return GetMaxScrollCol(); }, Range, Max, First, Last,
        Proportional);
}

// Turns the top row into a bar position. One to one, the first scrolling row is 1; in proportion
// it is 0, matching the nMin that GetScrollBarInfo sets. CalcAxis does the reverse, so the two
// formulas must change together.
int32_t TtsBaseGrid::GetVertScrollPos()
{
    int32_t Range, Max, First, Last;
    bool Proportional;
    GetVertScrollRange(Range, Max, First, Last, Proportional);
    // With nothing to scroll there is no ratio to work out; this also keeps the division below
    // from a zero Range.
    if (Range < 1)
        return 1;
    bool Found = false;
    int32_t P = FVisibleRows.Locate(TopRow(), Found);
    if (Proportional) {
        // With Max 32767 and Range 65534, a row 1000 places after First gives position 500. The
        // largest first scrolling position gives exactly Max.
        int32_t Result = Nearest(static_cast<double>(Max) / Range * (P - First));
        return Result > FVisibleRows.VisibleCount() ? Last : Result;
    }
    int32_t Result = P - First + 1;
    return Result > FVisibleRows.VisibleCount() ? GetMaxScrollRow() : Result;
}

// The counterpart of GetVertScrollPos for the left column, with the same bases of 1 and 0.
int32_t TtsBaseGrid::GetHorzScrollPos()
{
    int32_t Range, Max, First, Last;
    bool Proportional;
    GetHorzScrollRange(Range, Max, First, Last, Proportional);
    if (Range < 1)
        return 1;
    bool Found = false;
    int32_t P = FVisibleCols.Locate(LeftCol(), Found);
    if (Proportional) {
        int32_t Result = Nearest(static_cast<double>(Max) / Range * (P - First));
        return Result > FVisibleCols.VisibleCount() ? Last : Result;
    }
    int32_t Result = P - First + 1;
    return Result > FVisibleCols.VisibleCount() ? GetMaxScrollCol() : Result;
}

// Scales the number of rows on the last page to the bar. Last 101, a largest first position of 92,
// Range 100 and Max 100 give 10. A bar with nMax 100 and page 10 stops its thumb at 91, which is
// just the position GetVertScrollPos gives for place 92 when First is 2. Range must not be 0.
int32_t TtsBaseGrid::VertScrollPageSize(int32_t Max, int32_t Range, int32_t Last)
{
    return std::max(1, Nearest(static_cast<double>(Last - GetMaxScrollRow() + 1) / Range * Max));
}

int32_t TtsBaseGrid::HorzScrollPageSize(int32_t Max, int32_t Range, int32_t Last)
{
    return std::max(1, Nearest(static_cast<double>(Last - GetMaxScrollCol() + 1) / Range * Max));
}

// Reads what the bar holds into Current and puts the wanted range and page into New. New.nPos is
// still the old position; SetBarVisible fills it in before comparing the two.
void TtsBaseGrid::GetScrollBarInfo(int32_t Bar, TScrollInfo &Current, TScrollInfo &New)
{
    Current = TScrollInfo{};
    Current.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
    GetScrollInfo(Bar, Current);
    New = Current;
    int32_t Range, Max, First, Last;
    bool Proportional;
    if (Bar == SB_VERT)
        GetVertScrollRange(Range, Max, First, Last, Proportional);
    else
        GetHorzScrollRange(Range, Max, First, Last, Proportional);
    New.nMin = Proportional ? 0 : 1;
    New.nMax = Max;
    // An empty range must not reach the page size functions, which divide by it. In proportion a
    // page of 1 lets the thumb reach nMax itself, where GetVertScrollPos places the last full
    // page.
    if (Range == 0)
        New.nPage = 0;
    else if (Proportional)
        New.nPage = 1;
    else
        New.nPage = static_cast<uint32_t>(Bar == SB_VERT ? VertScrollPageSize(Max, Range, Last)
                                                         : HorzScrollPageSize(Max, Range, Last));
}

// ---- Which bars show ----

bool TtsBaseGrid::AlwaysShowHorzScrollBar() const
{
    // A bar is held in view only if the grid's scroll bar style allows that bar as well.
    return Names(FAlwaysShowScrollBar, false) && Names(FScrollBarsValue, false);
}

bool TtsBaseGrid::AlwaysShowVertScrollBar() const
{
    return Names(FAlwaysShowScrollBar, true) && Names(FScrollBarsValue, true);
}

int32_t TtsBaseGrid::GetHorzScrollBarHeight() const { return GetSystemMetrics(SM_CYHSCROLL); }
int32_t TtsBaseGrid::GetVertScrollBarWidth() const { return GetSystemMetrics(SM_CXVSCROLL); }

// Tells whether the rows overflow Height and there is more than one to scroll through. The sum
// stops at the first row that passes Height, so a long grid is not walked to its end.
bool TtsBaseGrid::ShowVertScrollBar(int32_t Height)
{
    if (!HandleAllocated() || !Names(FScrollBarsValue, true))
        return false;
    int64_t Sum = CalcVertFixedHeight();
    int32_t Counted = 0;
    for (int32_t R = FixedRows(); R < RowCount() && Sum <= Height; ++R) {
        int32_t H = GetRowHeights(R);
        Sum += H;
        if (H != 0)
            ++Counted;
    }
    bool Found = false;
    // Overflow alone is not enough: a single scrolling row of 300 in a height of 200 has no other
    // row to go to, so no bar shows. If a second visible row follows it, Counted is still 1
    // because the loop stopped early, and the visible list supplies the answer.
    return Sum > Height &&
           (Counted > 1 ||
            FVisibleRows.VisibleCount() - FVisibleRows.Locate(FixedRows(), Found) > 0);
}

// The same test as ShowVertScrollBar over column widths: overflow, and more than one visible
// scrolling column.
bool TtsBaseGrid::ShowHorzScrollBar(int32_t Width)
{
    if (!HandleAllocated() || !Names(FScrollBarsValue, false))
        return false;
    int64_t Sum = CalcHorzFixedWidth();
    int32_t Counted = 0;
    for (int32_t C = FixedCols(); C < ColCount() && Sum <= Width; ++C) {
        int32_t W = GetColWidths(C);
        Sum += W;
        if (W != 0)
            ++Counted;
    }
    bool Found = false;
    return Sum > Width &&
           (Counted > 1 ||
            FVisibleCols.VisibleCount() - FVisibleCols.Locate(FixedCols(), Found) > 0);
}

bool TtsBaseGrid::CanShowVertScrollBar()
{
    int32_t H = ClientHeight();
    // The client height already leaves out a bar that is on screen. A horizontal bar that is bound
    // to show but does not yet has to be taken off here, or rows it will cover would count as
    // fitting.
    if (!FHorzShown && AlwaysShowHorzScrollBar())
        H -= GetHorzScrollBarHeight();
    return ShowVertScrollBar(H);
}

bool TtsBaseGrid::CanShowHorzScrollBar()
{
    int32_t W = ClientWidth();
    // Room for a vertical bar that will show but is not there yet, as in CanShowVertScrollBar.
    if (!FVertShown && AlwaysShowVertScrollBar())
        W -= GetVertScrollBarWidth();
    return ShowHorzScrollBar(W);
}

bool TtsBaseGrid::GetHorzScrollBarVisible()
{
    return CanShowHorzScrollBar() || AlwaysShowHorzScrollBar();
}

bool TtsBaseGrid::GetVertScrollBarVisible()
{
    return CanShowVertScrollBar() || AlwaysShowVertScrollBar();
}

namespace {

bool InfoDiffers(const TScrollInfo &A, const TScrollInfo &B)
{
    return A.nMin != B.nMin || A.nMax != B.nMax || A.nPage != B.nPage || A.nPos != B.nPos;
}

} // namespace

// Leaves the bar in one of three states: shown and enabled when there is something to scroll,
// shown but disabled when it must always show, or hidden. The FHorzShown or FVertShown flag is
// kept in step, and the CanShow tests and UpdateBarPos rely on it.
void TtsGridAxis::SetBarVisible(bool Show) const
{
    const int32_t Bar = IsCols() ? SB_HORZ : SB_VERT;
    bool &Shown = IsCols() ? G.FHorzShown : G.FVertShown;
    const bool Always = IsCols() ? G.AlwaysShowHorzScrollBar() : G.AlwaysShowVertScrollBar();
    if (Show) {
        TScrollInfo Current, New;
        G.GetScrollBarInfo(Bar, Current, New);
        New.nPos = IsCols() ? G.GetHorzScrollPos() : G.GetVertScrollPos();
        New.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        Shown = true;
        // Unchanged values are not sent again, which spares the bar a redraw.
        if (InfoDiffers(Current, New))
            G.SetScrollInfo(Bar, New, true);
        // Undoes the disabling that an always shown bar gets below while there is nothing to
        // scroll.
        G.EnableScrollBar(Bar, ESB_ENABLE_BOTH);
        G.ShowScrollBar(Bar, true);
        return;
    }
    if (!Shown && !Always)
        return;
    Shown = Always;
    if (Shown) {
        G.ShowScrollBar(Bar, true);
        G.EnableScrollBar(Bar, ESB_DISABLE_BOTH);
    } else {
        G.ShowScrollBar(Bar, false);
    }
}

void TtsGridAxis::UpdateBarPos() const
{
    // Rows go with the vertical bar, hence the negated IsCols. A bar that is not shown is left
    // alone; SetBarVisible sets its position when it appears.
    if (!Names(G.FScrollBarsValue, !IsCols()) || !(IsCols() ? G.FHorzShown : G.FVertShown))
        return;
    const int32_t Bar = IsCols() ? SB_HORZ : SB_VERT;
    int32_t P = IsCols() ? G.GetHorzScrollPos() : G.GetVertScrollPos();
    if (G.GetScrollPos(Bar) != P)
        G.SetScrollPos(Bar, P, true);
}

void TtsBaseGrid::SetVertVisible(bool Show) { RowAxis().SetBarVisible(Show); }

void TtsBaseGrid::SetHorzVisible(bool Show) { ColAxis().SetBarVisible(Show); }

// ---- Updates ----

void TtsBaseGrid::UpdateScrollRange()
{
    if (!HandleAllocated())
        return;
    // While painting is off the work is only noted in FRangePending.
    if (!CanPaint()) {
        FRangePending = true;
        return;
    }
    if (FUpdatingRange) {
        FRangeAgain = true;
        return;
    }
    FUpdatingRange = true;
    struct Guard
    {
        // Clears the flag on every way out, an exception included; otherwise later updates would
        // all be turned away.
        bool &Flag;
        ~Guard() { Flag = false; }
    } Release{FUpdatingRange};
    // The horizontal bar is settled first, because the vertical test reads both FHorzShown and the
    // client height that this bar changes.
    SetHorzVisible(CanShowHorzScrollBar());
    SetVertVisible(CanShowVertScrollBar());
    FRangePending = false;
}

void TtsBaseGrid::UpdateScrollPos()
{
    if (!HandleAllocated() || FScrollBarsValue == ssNone)
        return;
    if (!CanPaint()) {
        FPosPending = true;
        return;
    }
    struct Guard
    {
        // The guard is set up after the CanPaint test, so a postponed update keeps its pending
        // mark and a completed one drops it.
        bool &Flag;
        ~Guard() { Flag = false; }
    } Clear{FPosPending};
    ColAxis().UpdateBarPos();
    RowAxis().UpdateBarPos();
}

void TtsBaseGrid::SetGridScrollBars(TScrollStyle Value)
{
    if (Value == FScrollBarsValue)
        return;
    FScrollBarsValue = Value;
    // The range comes before the position, since UpdateBarPos skips a bar until its shown flag has
    // been set here.
    UpdateScrollRange();
    UpdateScrollPos();
}

void TtsBaseGrid::SetGridAlwaysShowScrollBar(TScrollStyle Value)
{
    if (Value == FAlwaysShowScrollBar)
        return;
    FAlwaysShowScrollBar = Value;
    UpdateScrollRange();
}

// ---- Scroll actions ----

namespace {

// The display position a scroll action asks for, over one visible list.
// The page before and after and the largest first scrolling position are
// worked out only for the actions that use them: a line scroll needs none.
template <class PrevOf, class NextOf, class MaxScrollOf>
int32_t CalcAxis(const TtsVisibleItems &Items, int32_t Current, int32_t Fixed, int32_t Code,
                 int32_t Pos, PrevOf Prev, NextOf Next, bool Tracking, int32_t Range, int32_t Max,
                 int32_t First, int32_t Last, bool Proportional, MaxScrollOf MaxScroll)
{
    bool Found = false;
    // P is a place in the visible list, so a line step passes over hidden rows or columns. It
    // becomes a display index only at the return.
    int32_t P = Items.Locate(Current, Found);
    int32_t Count = Items.VisibleCount();
    auto FromPos = [&] {
        if (Proportional) {
            // Reverses the scaling of GetVertScrollPos: Range 65534, Max 32767, First 2 and Pos
            // 500 give 1002. One to one, Pos 1 gives First.
            int32_t Q = Nearest(static_cast<double>(Range) / std::max(Max, 1) * Pos) + First;
            return Q > Count ? MaxScroll() : Q;
        }
        int32_t Q = First + Pos - 1;
        return Q > Count ? Last : Q;
    };
    switch (Code) {
    case SB_LINEUP:
        P -= 1;
        break;
    case SB_LINEDOWN:
        P += 1;
        break;
    case SB_PAGEUP:
        // At least one step, so that a row or column larger than the window cannot stop paging.
        P -= std::max(1, Prev());
        break;
    case SB_PAGEDOWN:
        P += std::max(1, Next());
        break;
    case SB_THUMBPOSITION:
        P = FromPos();
        break;
    case SB_THUMBTRACK:
        // Without tracking P stays on the current line during the drag, and the move comes with
        // SB_THUMBPOSITION at release.
        if (Tracking)
            P = FromPos();
        break;
    case SB_TOP:
        P = First;
        break;
    case SB_BOTTOM:
        // This is the last line itself, not the last full page; the callers limit the result
        // afterwards.
        P = Last;
        break;
    default:
        break;
    }
    // Steps off either end are brought back: before the list gives the first non-fixed index, past
    // it the last visible one. An empty list gives Fixed in both cases.
    if (P < 1)
        return Fixed;
    if (P > Count)
        return Count > 0 ? Items.GetItem(Count) : Fixed;
    return Items.GetItem(P);
}

} // namespace

int32_t TtsBaseGrid::CalcVertScrollBar(int32_t ScrollCode, int32_t Pos)
{
    int32_t Range, Max, First, Last;
    bool Proportional;
    GetVertScrollRange(Range, Max, First, Last, Proportional);
    return CalcAxis(
        FVisibleRows, TopRow(), FixedRows(), ScrollCode, Pos, [this] { return PrevScrollRows(); },
        [this] { return VisibleScrollRows(); }, (Options() & goThumbTracking) != 0, Range, Max,
        First, Last, Proportional, [this] { return GetMaxScrollRow(); });
}

int32_t TtsBaseGrid::CalcHorzScrollBar(int32_t ScrollCode, int32_t Pos)
{
    int32_t Range, Max, First, Last;
    bool Proportional;
    GetHorzScrollRange(Range, Max, First, Last, Proportional);
    return CalcAxis(
        FVisibleCols, LeftCol(), FixedCols(), ScrollCode, Pos, [this] { return PrevScrollCols(); },
        [this] { return VisibleScrollCols(); }, (Options() & goThumbTracking) != 0, Range, Max,
        First, Last, Proportional, [this] { return GetMaxScrollCol(); });
}

void TtsBaseGrid::ModifyVertScrollBar(TWMScroll &Message)
{
    if (Visible() && CanFocus() && !InState(csDesigning) && !Focused())
        SetFocus();
    int32_t Row = CalcVertScrollBar(Message.ScrollCode, Message.Pos);
    // CalcAxis may return a fixed row or one near the end, so the result is limited on both sides.
    // The upper limit is applied last and wins if the two cross.
    Row = std::min(std::max(Row, FixedRows()), GetMaxTopRow());
    if (Row != TopRow())
        MoveTopLeft(LeftCol(), Row);
    DrawCurrentFocusRect();
}

void TtsBaseGrid::ModifyHorzScrollBar(TWMScroll &Message)
{
    if (Visible() && CanFocus() && !InState(csDesigning) && !Focused())
        SetFocus();
    int32_t Col = CalcHorzScrollBar(Message.ScrollCode, Message.Pos);
    Col = std::min(std::max(Col, FixedCols()), GetMaxLeftCol());
    if (Col != LeftCol())
        MoveTopLeft(Col, TopRow());
    DrawCurrentFocusRect();
}

void TtsBaseGrid::WMVScroll(TWMScroll &Message)
{
    bool AtTop = TopRow() <= MinTopRow();
    // Nothing lies above, so the message ends here, before any control is hidden for a scroll that
    // would not happen.
    if (AtTop && (Message.ScrollCode == SB_LINEUP || Message.ScrollCode == SB_PAGEUP))
        return;
    // Focused() is read before ModifyVertScrollBar, which may take the focus and change the
    // answer. The control comes back only with SB_ENDSCROLL, so it stays away through a whole
    // drag.
    if (Message.ScrollCode != SB_ENDSCROLL)
        HideControlBeforeScroll(!Focused());
    ModifyVertScrollBar(Message);
    UpdateScrollPos();
    if (Message.ScrollCode == SB_ENDSCROLL)
        ShowControlAfterScroll();
}

void TtsBaseGrid::WMHScroll(TWMScroll &Message)
{
    bool AtLeft = LeftCol() <= MinLeftCol();
    // SB_LINEUP and SB_PAGEUP have the same values as SB_LINELEFT and SB_PAGELEFT, so the vertical
    // names serve here too.
    if (AtLeft && (Message.ScrollCode == SB_LINEUP || Message.ScrollCode == SB_PAGEUP))
        return;
    if (Message.ScrollCode != SB_ENDSCROLL)
        HideControlBeforeScroll(!Focused());
    ModifyHorzScrollBar(Message);
    UpdateScrollPos();
    if (Message.ScrollCode == SB_ENDSCROLL)
        ShowControlAfterScroll();
}
