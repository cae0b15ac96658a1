// Following the mouse while the left button is held after a press that
// started a selection or a move, and scrolling by itself while the mouse is
// held beyond an edge of the scrolling area. Each automatic step is a tick
// of the grid's auto-scroll timer, taken once the scroll delay has passed
// by the layer's clock; the next mouse or key message stops the timer, so
// nothing waits in a loop.
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsBaseGrid_p.h"
#include "grid/control/TtsGridAxis.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/TMouse.h"

#include <algorithm>

namespace {

// The grid's own timer for automatic scrolling (1 and 2 are the button and
// spin timers).
constexpr uint32_t AutoScrollTimerId = 3;

// The block from Anchor to OldEnd becomes the one from Anchor to NewEnd.
// Only the positions whose state changes are touched, so that only they
// are drawn: Drop takes those that leave the block, then Add those that
// join it.
template <typename DropFn, typename AddFn>
void MoveBlockEnd(const TtsSelection &Selected, int32_t Anchor, int32_t OldEnd, int32_t NewEnd,
                  DropFn &&Drop, AddFn &&Add)
{
    int32_t OldLo = std::min(Anchor, OldEnd);
    int32_t OldHi = std::max(Anchor, OldEnd);
    int32_t NewLo = std::min(Anchor, NewEnd);
    int32_t NewHi = std::max(Anchor, NewEnd);
    for (int32_t P = OldLo; P <= OldHi; ++P)
        if ((P < NewLo || P > NewHi) && Selected.GetSelected(P))
            Drop(P);
    for (int32_t P = NewLo; P <= NewHi; ++P)
        if (!Selected.GetSelected(P))
            Add(P);
}

} // namespace

// ---- Extending a selection to the mouse ----

void TtsGridAxis::SelectTo(int32_t Pos) const
{
    Pos = std::clamp(Pos, std::max(Fixed(), 1), std::max(LastMovable(), 1));
    int32_t End = G.FTopics->Selection.DragEnd(Kind());
    if (!G.CanSelect(IsCols() ? Pos : -1, IsCols() ? -1 : Pos) || End == 0 || Pos == End)
        return;
    int32_t Cur = Current();
    if (!IsCols() && G.RowSelectMode() != rsMulti) {
        // One selected row, the current one, follows the mouse.
        if (Selection().GetSelected(Cur))
            SelectOne(Cur, false);
        G.SetCurrentCell(G.FCurDisplayCol, Pos);
        SelectOne(Pos, true);
    } else {
        MoveBlockEnd(
            Selection(), Cur, End, Pos, [this](int32_t P) { SelectOne(P, false); },
            [this](int32_t P) { SelectOne(P, true); });
    }
    G.FTopics->Selection.SetDragEnd(Kind(), Pos);
    G.ReportSelections(true);
}

void TtsBaseGrid::MouseMoveColSelecting(int32_t X, int32_t, int32_t ACol, int32_t)
{
    if (ColAxis().AutoScroll(X))
        return;
    ColAxis().SelectTo(ACol);
}

void TtsBaseGrid::MouseMoveRowSelecting(int32_t, int32_t Y, int32_t, int32_t ARow)
{
    ARow = std::min(ARow, Rows());
    if (RowAxis().AutoScroll(Y))
        return;
    RowAxis().SelectTo(ARow);
}

void TtsBaseGrid::MouseMoveSetPosition(int32_t &X, int32_t &Y, int32_t &ACol, int32_t &ARow)
{
    TRect Last = TCustomGrid_ts::CellRect(MaxVisibleCol(), MaxVisibleRow());
    bool Right = Last.Right > 0 && X > Last.Right;
    bool Below = Last.Bottom > 0 && Y > Last.Bottom;
    if (Right) {
        ACol = MaxVisibleCol();
        if (!Below)
            X = Last.Right + VertLineWidth();
    }
    if (Below) {
        ARow = MaxVisibleRow();
        Y = Last.Bottom + HorzLineWidth();
    }
}

void TtsBaseGrid::MouseMoveRangeSelecting(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    bool Scrolled = ColAxis().AutoScroll(X);
    if (!Scrolled)
        Scrolled = RowAxis().AutoScroll(Y);
    if (!Scrolled)
        ChangeCellSelection(ACol, ARow);
}

// ---- Auto-scroll triggers ----

bool TtsGridAxis::AutoScroll(int32_t Pos) const
{
    if (!G.HandleAllocated())
        return false;
    using Dir = TtsGridMouse::TAutoScroll;
    if (Pos >= Client() && Visible().NextShown(Fixed()) >= 0) {
        if (First() >= MaxFirst())
            return false;
        G.FTopics->Mouse.StartAutoScroll(IsCols() ? Dir::Left : Dir::Up);
    } else if (Pos < FixedExtent() && First() > MinFirst()) {
        // A cell selection inside the fixed part does not pull the view.
        TGridRect Sel = G.FTopics->Selection.Range();
        if (G.GridStatus() == grCellSelect && (IsCols() ? Sel.Right : Sel.Bottom) < Fixed())
            return false;
        G.FTopics->Mouse.StartAutoScroll(IsCols() ? Dir::Right : Dir::Down);
    } else {
        return false;
    }
    G.FScrollWaitStart = 0;
    G.AutoScrollTick();
    return true;
}

void TtsBaseGrid::StopAutoScroll()
{
    if (!FTopics->Mouse.StopAutoScroll())
        return;
    FScrollWaitStart = 0;
    KillTimer(AutoScrollTimerId);
}

// ---- One pass ----

void TtsBaseGrid::AutoScrollTick()
{
    using TAutoScroll = TtsGridMouse::TAutoScroll;
    if (!FTopics->Mouse.AutoScrolling())
        return;
    // The direction as it stands at each use.
    auto Dir = [this] { return FTopics->Mouse.AutoScrollDir(); };
    bool Horizontal = FTopics->Mouse.AutoScrollsHorizontally();
    TPoint Screen = TMouse::CursorPos();
    TPoint P = ScreenToClient(Screen);
    int32_t MouseCol = 0;
    int32_t MouseRow = 0;
    ColRowFromXY(P.X, P.Y, MouseCol, MouseRow);
    // The selection or mark follows the view before each step.
    auto Follow = [&] {
        int32_t Col = Dir() == TAutoScroll::Left    ? MaxVisibleCol()
                      : Dir() == TAutoScroll::Right ? LeftCol()
                                                    : MouseCol;
        int32_t Row = Dir() == TAutoScroll::Up     ? MaxVisibleRow()
                      : Dir() == TAutoScroll::Down ? TopRow()
                                                   : MouseRow;
        switch (FTopics->Mouse.Status()) {
        case msColSelect:
            ColAxis().SelectTo(Col);
            break;
        case msRowSelect:
            RowAxis().SelectTo(Row);
            break;
        case msCellSelect:
            ChangeCellSelection(Col, std::min(Row, Rows()));
            break;
        case msColMove:
            ColAxis().ChangeMovePos(std::min(Col, ColCount() - 1));
            break;
        case msRowMove:
            RowAxis().ChangeMovePos(std::min(Row, Rows()));
            break;
        default:
            break;
        }
    };
    Follow();
    bool More = Dir() == TAutoScroll::Left    ? LeftCol() < GetMaxLeftCol()
                : Dir() == TAutoScroll::Right ? LeftCol() > MinLeftCol()
                : Dir() == TAutoScroll::Up    ? TopRow() < GetMaxTopRow()
                                              : TopRow() > MinTopRow();
    if (!More) {
        StopAutoScroll();
        return;
    }
    if (ScrollDelay(Screen.X, Screen.Y, Horizontal ? 0 : 1)) {
        int32_t Left = LeftCol();
        int32_t Top = TopRow();
        switch (Dir()) {
        case TAutoScroll::Left:
            Left = FVisibleCols.NextShown(Left + 1);
            break;
        case TAutoScroll::Right:
            Left = FVisibleCols.PrevShown(Left - 1);
            break;
        case TAutoScroll::Up:
            Top = FVisibleRows.NextShown(Top + 1);
            break;
        default:
            Top = FVisibleRows.PrevShown(Top - 1);
            break;
        }
        if (Left >= 0 && Top >= 0)
            ScrollGrid(Left, Top, smWindow);
        Follow();
        Update();
        // The next wait starts with this step.
        FScrollWaitStart = std::max<uint32_t>(GetTickCount(), 1);
    }
    // The next pass waits for the delay by the clock; a mouse or key
    // message to the grid stops the timer first.
    uint32_t Wait = ScrollSpeed == spHigh  ? FastScrollDelay()
                    : ScrollSpeed == spLow ? SlowScrollDelay()
                                           : WaitingTime(Screen.X, Screen.Y, Horizontal ? 0 : 1);
    SetTimer(AutoScrollTimerId, std::max<uint32_t>(Wait, 1));
}
