// The grid's side of the mouse: its published mouse operations hand over
// to the mouse topic (TtsGridMouse), which acts on a press by where it
// lands; and the grid answers what the mouse asks of it through its host
// (TtsGridMouseHost).
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsBaseGrid_p.h"
#include "grid/control/TtsGridAxis.h"
#include "grid/parts/TtsCustomGridControl.h"
#include "platform/vcl/VirtualKeys.h"

TtsClickPosition TtsBaseGrid::ClickPos(int32_t DataCol, int32_t DataRow)
{
    // Called on the class and not through FTopics, unlike the forwards below, and it takes data
    // coordinates, not display ones.
    return TtsGridMouse::ClickPos(DataCol, DataRow);
}

// ---- What may be selected ----

bool TtsBaseGrid::CanSelect(int32_t ACol, int32_t ARow) const
{
    return FTopics->Mouse.CanSelect(ACol, ARow);
}

bool TtsBaseGrid::FixedColsSelected() const { return FTopics->Mouse.FixedColsSelected(); }
bool TtsBaseGrid::FixedRowsSelected() const { return FTopics->Mouse.FixedRowsSelected(); }

bool TtsBaseGrid::InDragArea(int32_t ACol, int32_t ARow) const
{
    return FTopics->Mouse.InDragArea(ACol, ARow);
}

bool TtsBaseGrid::InRowSelectModeSingle() const { return FTopics->Mouse.InRowSelectModeSingle(); }

// ---- Presses by zone ----

void TtsBaseGrid::MDSelectNone(TShiftState Shift, int32_t, int32_t Y, int32_t ACol, int32_t ARow)
{
    // The horizontal position is dropped here: the mouse topic gets Y and the cell alone. The
    // other press methods likewise pass on just the arguments the topic takes.
    FTopics->Mouse.MDSelectNone(Shift, Y, ACol, ARow);
}

void TtsBaseGrid::StartCellSelection(int32_t ACol, int32_t ARow)
{
    FTopics->Mouse.StartCellSelection(ACol, ARow);
}

void TtsBaseGrid::ChangeCellSelection(int32_t ACol, int32_t ARow)
{
    FTopics->Mouse.ChangeCellSelection(ACol, ARow);
}

void TtsBaseGrid::MDRangeSelecting(TShiftState Shift, int32_t, int32_t, int32_t ACol, int32_t ARow)
{
    FTopics->Mouse.MDRangeSelecting(Shift, ACol, ARow);
}

void TtsBaseGrid::MouseSelectRows(TShiftState Shift, int32_t ARow, bool &Handled)
{
    // Handled is overwritten on each call, so a value the caller set beforehand does not survive.
    Handled = FTopics->Mouse.MouseSelectRows(Shift, ARow);
}

void TtsBaseGrid::CheckRowSelection(bool NoDraw) { FTopics->Mouse.CheckRowSelection(NoDraw); }

void TtsBaseGrid::MDRowSelect(TShiftState Shift, int32_t, int32_t, int32_t, int32_t ARow)
{
    FTopics->Mouse.MDRowSelect(Shift, ARow);
}

void TtsBaseGrid::MouseSelectCols(TShiftState Shift, int32_t ACol)
{
    FTopics->Mouse.MouseSelectCols(Shift, ACol);
}

void TtsBaseGrid::MDColSelect(TShiftState Shift, int32_t, int32_t Y, int32_t ACol, int32_t)
{
    FTopics->Mouse.MDColSelect(Shift, Y, ACol);
}

void TtsBaseGrid::MDSelectAll(bool ByMouse) { FTopics->Mouse.MDSelectAll(ByMouse); }

// ---- The handlers ----

void TtsBaseGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    FTopics->Mouse.MouseDown(Button, Shift, X, Y);
}

void TtsBaseGrid::MouseMove(TShiftState Shift, int X, int Y)
{
    FTopics->Mouse.MouseMove(Shift, X, Y);
}

void TtsBaseGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    FTopics->Mouse.MouseUp(Button, Shift, X, Y);
}

// ---- Ending a drag ----

void TtsBaseGrid::EndCellSelecting(bool Apply) { FTopics->Mouse.EndCellSelecting(Apply); }

void TtsBaseGrid::CancelMouseAction() { FTopics->Mouse.CancelMouseAction(); }

void TtsBaseGrid::WMCancelMode(TWMCancelMode &Message)
{
    // The grid's own drag is ended before the base class sees the message. CMCancelMode keeps the
    // same order.
    CancelMouseAction();
    TCustomGrid_ts::WMCancelMode(Message);
}

void TtsBaseGrid::CMCancelMode(TCMCancelMode &Message)
{
    CancelMouseAction();
    TCustomGrid_ts::CMCancelMode(Message);
}

// ---- The cursor ----

void TtsBaseGrid::WMSetCursor(TWMSetCursor &Message)
{
    // The grid chooses a cursor only over its client area and outside the designer. Borders and
    // scroll bars go to the base class.
    if (Message.HitTest == HTCLIENT && !InState(csDesigning)) {
        const TCursor Shape = FTopics->Mouse.CursorShape(FHitTest.X, FHitTest.Y);
        // A shape of 1 means that the mouse topic has no cursor of its own for this point, and the
        // message falls through to the base class.
        if (Shape != 1) {
            SetWindowCursor(Shape);
            // A result of 1 tells Windows that the cursor is set; otherwise further handling could
            // replace it.
            Message.Result = 1;
            return;
        }
    }
    TCustomGrid_ts::WMSetCursor(Message);
}

// ---- What the mouse asks of the grid ----

TtsGridSelection &TtsBaseGridHosts::SelectionTopic() { return grid.FTopics->Selection; }

TGridCoord TtsBaseGridHosts::LineAt(int32_t X, int32_t Y)
{
    TGridCoord Line{0, 0};
    grid.ColRowFromXY(X, Y, Line.X, Line.Y);
    return Line;
}

TtsMouseSettings TtsBaseGridHosts::MouseSettings() const
{
    // The settings are a copy taken at the moment of the call. A mode changed afterwards shows up
    // only when they are asked for again.
    TtsMouseSettings S;
    S.GridMode = grid.FGridMode;
    S.CellSelectMode = grid.GetCellSelectMode();
    S.CheckMouseFocus = grid.CheckMouseFocus;
    S.SelectFixed = grid.SelectFixed();
    S.ColSelectMode = grid.FColSelectMode;
    S.RowSelectMode = grid.FRowSelectMode;
    S.ColMoving = grid.ColMoving;
    S.RowMoving = grid.FRowMoving;
    S.SkipReadOnly = grid.SkipReadOnly();
    return S;
}

bool TtsBaseGridHosts::RowSelected(int32_t ARow) const
{
    return grid.FTopics->Selection.Rows().GetSelected(ARow);
}

int32_t TtsBaseGridHosts::FirstSelected(bool Cols) const
{
    const TtsSelection &Lines =
        Cols ? grid.FTopics->Selection.Cols() : grid.FTopics->Selection.Rows();
    // The count is tested first because an empty selection has no first line; -1 stands for none,
    // as no line has that number.
    return Lines.Count() > 0 ? Lines.First() : -1;
}

void TtsBaseGridHosts::TakeFocus()
{
    // A grid that already has the focus is left alone, so a second press does not run the focus
    // handling again.
    if (grid.CanFocus() && !grid.Focused())
        grid.SetFocus();
}

uint32_t TtsBaseGridHosts::EndsRefused() const { return grid.FTopics->Editing.EndsRefused(); }

void TtsBaseGridHosts::BaseMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    // Naming the base class avoids the virtual call, which would come back through
    // TtsBaseGrid::MouseDown to the mouse topic without end. A press goes straight to
    // TCustomControl, past the press handling of TCustomGrid_ts, while moves and releases below do
    // go to TCustomGrid_ts.
    grid.TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TtsBaseGridHosts::BaseMouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    grid.TCustomGrid_ts::MouseMove(Shift, X, Y);
}

void TtsBaseGridHosts::BaseMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    grid.TCustomGrid_ts::MouseUp(Button, Shift, X, Y);
}

bool TtsBaseGridHosts::BaseMouseWheel(bool Down, TShiftState Shift, TPoint MousePos)
{
    return Down ? grid.TCustomGrid_ts::DoMouseWheelDown(Shift, MousePos)
                : grid.TCustomGrid_ts::DoMouseWheelUp(Shift, MousePos);
}

void TtsBaseGridHosts::ScrollLine(bool Down)
{
    // Sent as a scroll bar message, so a line scrolled for the mouse takes the same path as a
    // click on the bar's arrow. EndScroll sends the closing message that a released scroll bar
    // would.
    grid.Perform(WM_VSCROLL, Down ? SB_LINEDOWN : SB_LINEUP, 0);
}

void TtsBaseGridHosts::EndScroll() { grid.Perform(WM_VSCROLL, SB_ENDSCROLL, 0); }

void TtsBaseGridHosts::DragSelecting(TtsMouseStatus Status, int32_t X, int32_t Y, int32_t &ACol,
                                     int32_t &ARow)
{
    // Row and column drags each have one handler; a status other than the three named here leaves
    // ACol and ARow as they came.
    switch (Status) {
    case msRowSelect:
        grid.MouseMoveRowSelecting(X, Y, ACol, ARow);
        break;
    case msColSelect:
        grid.MouseMoveColSelecting(X, Y, ACol, ARow);
        break;
    case msCellSelect: {
        int32_t PX = X;
        int32_t PY = Y;
        // The position is settled before the range is extended. Both calls share the copies PX and
        // PY, so the second works with whatever the first leaves in them, and X and Y stay
        // unchanged.
        grid.MouseMoveSetPosition(PX, PY, ACol, ARow);
        grid.MouseMoveRangeSelecting(PX, PY, ACol, ARow);
        break;
    }
    default:
        break;
    }
}

int32_t TtsBaseGridHosts::SizingAlong(bool Rows, int32_t X, int32_t Y)
{
    // The flag here and in EndSizing is true for rows, while SelectLine, StartMovingLines,
    // DragMoving, EndLineSelecting and EndMoving take true for columns. Check which one is meant
    // before passing it on.
    return (Rows ? grid.RowAxis() : grid.ColAxis()).Along(X, Y);
}

void TtsBaseGridHosts::SelectLine(bool Cols, int32_t Line, bool Select)
{
    (Cols ? grid.ColAxis() : grid.RowAxis()).SelectOne(Line, Select);
}

void TtsBaseGridHosts::StartMovingLines(bool Cols, int32_t Index)
{
    (Cols ? grid.ColAxis() : grid.RowAxis()).StartMoving(Index);
}

void TtsBaseGridHosts::DragMoving(bool Cols, int32_t Along, int32_t Index)
{
    (Cols ? grid.ColAxis() : grid.RowAxis()).MouseMoveMoving(Along, Index);
}

void TtsBaseGridHosts::EndLineSelecting(bool Cols, bool Apply)
{
    (Cols ? grid.ColAxis() : grid.RowAxis()).EndSelecting(Apply);
}

void TtsBaseGridHosts::EndSizing(bool Rows, int32_t X, int32_t Y, bool Apply)
{
    // The axis is kept in a local because it is needed twice: to pick the coordinate that runs
    // along it and to end the sizing there.
    TtsGridAxis Sized = Rows ? grid.RowAxis() : grid.ColAxis();
    Sized.EndSizing(Sized.Along(X, Y), Apply);
}

void TtsBaseGridHosts::EndMoving(bool Cols, bool Apply)
{
    (Cols ? grid.ColAxis() : grid.RowAxis()).EndMoving(Apply);
}

bool TtsBaseGridHosts::PassPressToControl(int32_t X, int32_t Y, uint32_t Keys, uint32_t Msg)
{
    return grid.HandPressToControl(X, Y, Keys, Msg);
}
