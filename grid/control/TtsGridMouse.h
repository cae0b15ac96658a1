// The grid's mouse: which action a press started, the click its release
// may report, the border being sized, automatic scrolling, and what sizing
// and moving leave behind on each axis; and the grid's answer to the
// window's mouse messages: the press by where it lands, the drag it starts,
// the release with its click, a cancel, the cursor and the wheel. The grid
// owns one and forwards the window's messages to it; it reaches the grid
// through the grid's mouse host (TtsGridMouseHost.h) and hands presses on
// buttons to the held-button topic.
//
// The status (TtsMouseStatus) is the machine. Every press starts from
// msNormal and every release, Escape or cancel of the window's mode goes
// back to it; in between a drag continues what the press started:
//
//   press on a border               -> msColResize, msRowResize,
//                                      msRowBarResize, msHeadingResize
//   press on the row bar            -> msRowSelect, or msRowMove on a
//                                      selected row
//   press on a heading              -> msColSelect, or msColMove on a
//                                      selected column
//   press on a cell's left edge     -> msCellSelect
//   press on the corner             -> msAllRowSelect while the press is
//                                      handled, then msNormal
//   press on a cell's button        -> msButtonDown
//   press on a heading button       -> msHeadingDown
//
// The grid reports a change of status to the program once, however often
// the status is set to the same value (Report).
#pragma once

#include "grid/base/Grids_ts.h"
#include "grid/parts/TtsGridTypes.h"
#include "platform/vcl/FlagScope.h"
#include "platform/vcl/TControl.h"
#include "platform/vcl/TCursor.h"
#include "platform/vcl/TPoint.h"

#include <cstdint>

class TtsGridButtonPress;
class TtsGridMouseHost;

// What the mouse leaves behind on one axis, columns or rows.
struct TtsAxisState
{
    // The default width or height last set other than by the mouse, which a
    // double click on a border restores while all are sized together.
    int32_t StoredDefaultExtent = 0;
    // The default the mouse last gave all columns or rows, -1 for none.
    int32_t MouseDefaultExtent = -1;
    // The move mark is on the window's image.
    bool MoveDrawn = false;
    // The move mark stands after the last position rather than before it.
    bool MoveFarEnd = false;
};

// The border under the mouse: the display position whose far border it is,
// where its line stands, and how far the pointer is from the line.
struct TtsSizingEdge
{
    int32_t Index = 0;
    int32_t Line = 0;
    int32_t Offset = 0;
};

class TtsGridMouse
{
public:
    TtsGridMouse(TtsGridMouseHost &Grid, TtsGridButtonPress &Press) : FGrid(Grid), FPress(Press) {}
    TtsGridMouse(const TtsGridMouse &) = delete;
    TtsGridMouse &operator=(const TtsGridMouse &) = delete;

    // ---- The window's mouse messages ----
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    // Ends what the press started without completing it.
    void CancelMouseAction();
    // The cursor over a client point while the grid is not designed: the
    // sizing cursors over a border being sized or one a press would size,
    // 1 where the window's own cursor applies.
    TCursor CursorShape(int32_t X, int32_t Y);
    // A double click on the current cell, with no edit open and the
    // control allowed, makes it current again as a plain press would; false
    // elsewhere.
    bool DblClickSelectNone(TShiftState Shift, int32_t Y, int32_t ACol, int32_t ARow);
    // The wheel: the base control's answer first; without a shift key, the
    // rows scroll by the system's lines.
    bool MouseWheel(bool Down, TShiftState Shift, TPoint MousePos);

    // ---- What may be selected ----
    // Whether a display column (ACol) and row (ARow) may be selected, -1
    // for either asking about the other alone: fixed ones only where the
    // grid selects fixed columns and rows.
    bool CanSelect(int32_t ACol, int32_t ARow) const;
    // Whether the selected columns or rows begin among the fixed ones.
    bool FixedColsSelected() const;
    bool FixedRowsSelected() const;
    // Whether a plain press there may start dragging the selection away:
    // on the selection, unless the press is to move its columns or rows.
    bool InDragArea(int32_t ACol, int32_t ARow) const;
    // The list box with single-row selection, whose selected row is always
    // the current one.
    bool InRowSelectModeSingle() const;

    // ---- Presses on the cells, the row bar, the headings and the corner ----
    // A press that makes a cell current and drops the selection.
    void MDSelectNone(TShiftState Shift, int32_t Y, int32_t ACol, int32_t ARow);
    void MDRowSelect(TShiftState Shift, int32_t ARow);
    void MDColSelect(TShiftState Shift, int32_t Y, int32_t ACol);
    // Selects all rows, or by the mouse takes all of them back when all are
    // selected.
    void MDSelectAll(bool ByMouse);

    // ---- The status ----
    TtsMouseStatus Status() const { return FStatus; }
    void SetStatus(TtsMouseStatus Status) { FStatus = Status; }
    // Whether the status differs from the one last reported; if so Old is
    // the one last reported and the current one counts as reported.
    bool Report(TtsMouseStatus &Old)
    {
        if (FStatus == FReported)
            return false;
        Old = FReported;
        FReported = FStatus;
        return true;
    }
    static bool IsSizing(TtsMouseStatus S) { return S >= msRowResize && S <= msRowBarResize; }
    static bool IsSizingOrMoving(TtsMouseStatus S) { return S >= msRowResize && S <= msColMove; }
    // Selecting rows, columns, a cell range or all rows.
    static bool IsSelecting(TtsMouseStatus S) { return S >= msRowSelect && S <= msAllRowSelect; }
    // A drag goes on that Escape cancels and that holds keys back; a held
    // cell button is no drag.
    bool Dragging() const { return FStatus != msNormal && FStatus != msButtonDown; }

    // ---- A press and the click of its release ----
    // A press starts: its release is a click unless something takes it.
    void BeginPress()
    {
        FConsumed = false;
        FClickPending = true;
    }
    // The cell under the press, display numbers, (-1, -1) outside cells.
    TGridCoord DownCell() const { return FDownCell; }
    void SetDownCell(TGridCoord Cell) { FDownCell = Cell; }
    // Something else answered the press (a double click, the in-cell
    // control): a drag does nothing and the release is no click.
    void Consume() { FConsumed = true; }
    bool Consumed() const { return FConsumed; }
    // The click is another window's to report.
    void ForgoClick()
    {
        FClickPending = false;
        FConsumed = false;
    }
    // The release: whether it may report a click, the press being this
    // window's own or the window holding the focus. The press is over.
    bool EndPress(bool Focused)
    {
        bool Click = !FConsumed && (FClickPending || Focused);
        FConsumed = false;
        FClickPending = false;
        return Click;
    }

    // ---- A press handed on to the in-cell control ----
    bool Forwarding() const { return FForwarding; }
    // The grid hands a press to the control for as long as the scope lives.
    [[nodiscard]] FlagScope WhileForwarding() { return FlagScope(FForwarding); }

    // ---- Sizing a border ----
    const TtsSizingEdge &Edge() const { return FEdge; }
    void SetEdge(const TtsSizingEdge &Edge) { FEdge = Edge; }
    // The sizing line follows the pointer at Along on the sized axis.
    void FollowPointer(int32_t Along) { FEdge.Line = Along + FEdge.Offset; }
    // Sizing starts; a double click on a border restores its stored extent.
    void BeginSizing(bool DblClick) { FSizingDblClick = DblClick; }
    bool SizingDblClick() const { return FSizingDblClick; }
    void EndSizing() { FSizingDblClick = false; }
    // The sizing line is inverted on the window's image: drawing it again
    // takes it off.
    bool SizingLineDrawn() const { return FSizingLineDrawn; }
    void SizingLineToggled() { FSizingLineDrawn = !FSizingLineDrawn; }
    void SizingLineGone() { FSizingLineDrawn = false; }

    // ---- Moving columns and rows, and what sizing leaves ----
    // How many columns or rows the last move by the mouse took along.
    int32_t LastMovedCount() const { return FLastMovedCount; }
    void SetLastMovedCount(int32_t Count) { FLastMovedCount = Count; }
    TtsAxisState &ColState() { return FColState; }
    TtsAxisState &RowState() { return FRowState; }
    const TtsAxisState &ColState() const { return FColState; }
    const TtsAxisState &RowState() const { return FRowState; }

    // ---- Scrolling by itself while the pointer is held beyond an edge ----
    // Left and Up bring later columns and rows into view.
    enum class TAutoScroll : uint8_t { None, Left, Right, Up, Down };
    TAutoScroll AutoScrollDir() const { return FAutoScrollDir; }
    bool AutoScrolling() const { return FAutoScrollDir != TAutoScroll::None; }
    bool AutoScrollsHorizontally() const
    {
        return FAutoScrollDir == TAutoScroll::Left || FAutoScrollDir == TAutoScroll::Right;
    }
    void StartAutoScroll(TAutoScroll Dir) { FAutoScrollDir = Dir; }
    // Whether automatic scrolling was running; it is not now.
    bool StopAutoScroll()
    {
        if (FAutoScrollDir == TAutoScroll::None)
            return false;
        FAutoScrollDir = TAutoScroll::None;
        return true;
    }

private:
    void MouseDownRight(int32_t ACol, int32_t ARow);
    void MouseDownLeft(TShiftState Shift, int32_t X, int32_t Y, int32_t ACol, int32_t ARow);
    // Ends what the press that set Status started; Apply false drops it.
    void EndMouseAction(TtsMouseStatus Status, int32_t X, int32_t Y, bool Apply);
    void MouseWheelScroll(bool Down);

    TtsGridMouseHost &FGrid;
    TtsGridButtonPress &FPress;
    TtsMouseStatus FStatus = msNormal;
    TtsMouseStatus FReported = msNormal;

    TGridCoord FDownCell{-1, -1};
    bool FClickPending = false;
    bool FConsumed = false;
    bool FForwarding = false;

    TtsSizingEdge FEdge;
    bool FSizingDblClick = false;
    bool FSizingLineDrawn = false;

    int32_t FLastMovedCount = 0;
    TtsAxisState FColState{64};
    TtsAxisState FRowState{14};

    TAutoScroll FAutoScrollDir = TAutoScroll::None;
};
