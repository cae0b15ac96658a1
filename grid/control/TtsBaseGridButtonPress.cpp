// The grid's side of its cell and heading buttons: the published button
// operations forward to the held-button topic (TtsGridButtonPress.cpp),
// which reaches the grid through the press host answered here; the button
// and spin events are relayed to the grid's events with the data row as a
// variant.
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsBaseGrid_p.h"
#include "grid/control/TtsCurrentCell.h"
#include "grid/control/TtsDrawData.h"
#include "grid/parts/TtsCol.h"
#include "grid/parts/TtsCustomGridControl.h"
#include "grid/support/TSMask.h"
#include "grid/support/TtsImageList.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/TMouse.h"

#include <algorithm>
#include <cstdlib>

// ---- The published button operations ----

bool TtsBaseGrid::MouseOverCombo(int32_t X, int32_t Y)
{
    return FTopics->Press.MouseOverCombo(X, Y);
}

void TtsBaseGrid::DateTimePopupButton(int32_t ACol, int32_t ARow)
{
    FTopics->Press.DateTimePopupButton(ACol, ARow);
}

bool TtsBaseGrid::ValidButton(int32_t X, int32_t Y, int32_t ACol, int32_t ARow, TtsButtonType Type)
{
    return FTopics->Press.ValidButton(X, Y, ACol, ARow, Type);
}

bool TtsBaseGrid::MouseOverButton(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    return FTopics->Press.MouseOverButton(X, Y, ACol, ARow);
}

bool TtsBaseGrid::DrawButtonDown(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    return FTopics->Press.DrawButtonDown(X, Y, ACol, ARow);
}

void TtsBaseGrid::ResetButtonUp() { FTopics->Press.ResetButtonUp(); }
void TtsBaseGrid::ResetButtonDown() { FTopics->Press.ResetButtonDown(); }
void TtsBaseGrid::ResetButton() { FTopics->Press.ResetButton(); }
void TtsBaseGrid::CheckResetButtons() { FTopics->Press.CheckResetButtons(); }

void TtsBaseGrid::MouseMoveDrawButton(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    FTopics->Press.MouseMoveDrawButton(X, Y, ACol, ARow);
}

void TtsBaseGrid::CheckMousePosition() { FTopics->Press.CheckMousePosition(); }

bool TtsBaseGrid::CanMoveToPos(int32_t ACol, int32_t ARow)
{
    return FTopics->Press.CanMoveToPos(ACol, ARow);
}

// The shift state stops here: the topic is given only the point and the cell, so a press cannot
// act differently for Ctrl or Shift unless this signature and the topic's are both extended.
void TtsBaseGrid::MDButtonDown(TShiftState, int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    FTopics->Press.MDButtonDown(X, Y, ACol, ARow);
}

void TtsBaseGrid::MouseMoveButtonDown(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    FTopics->Press.MouseMoveButtonDown(X, Y, ACol, ARow);
}

bool TtsBaseGrid::SpinTimerActive() { return FTopics->Press.SpinTimerActive(); }
void TtsBaseGrid::ResetSpinTimer() { FTopics->Press.ResetSpinTimer(); }
void TtsBaseGrid::SpinTimerEvent() { FTopics->Press.SpinTimerEvent(); }
// Only the release point is passed, not a cell. The topic has to settle which button is being
// released from its own state or by asking the host, for example through CellAt.
void TtsBaseGrid::MUButtonUp(int32_t X, int32_t Y) { FTopics->Press.MUButtonUp(X, Y); }

void TtsBaseGrid::CheckSpinIncrement(int32_t DataCol, int32_t DataRow, TtsSpinButton Button)
{
    FTopics->Press.CheckSpinIncrement(DataCol, DataRow, Button);
}

// Len and Pos are references handed straight to the topic, so the caller's variables can change
// along with the returned value. Note the order, Len before Pos; FireSpinIncrement takes Pos
// before Len, and as both are int32_t a swap would compile silently.
Variant TtsBaseGrid::IncrementTextValue(int32_t DataCol, int32_t DataRow, TtsSpinButton Button,
                                        int32_t &Len, int32_t &Pos)
{
    return FTopics->Press.IncrementTextValue(DataCol, DataRow, Button, Len, Pos);
}

// Value, Len and Pos are all in-out: whatever the topic writes to them is what the caller goes on
// with.
void TtsBaseGrid::CheckIncrementValue(int32_t DataCol, int32_t DataRow, Variant &Value,
                                      int32_t &Len, int32_t &Pos)
{
    FTopics->Press.CheckIncrementValue(DataCol, DataRow, Value, Len, Pos);
}

// The cell arguments are unnamed and dropped; the topic gets the direction alone and must take the
// picture's cell from what it already holds.
Variant TtsBaseGrid::IncrementPictureValue(int32_t, int32_t, TtsSpinButton Button)
{
    return FTopics->Press.IncrementPictureValue(Button);
}

bool TtsBaseGrid::ButtonInColHeading(int32_t ACol)
{
    return FTopics->Press.ButtonInColHeading(ACol);
}
bool TtsBaseGrid::IsColHeadingButton(int32_t ACol)
{
    return FTopics->Press.IsColHeadingButton(ACol);
}

bool TtsBaseGrid::MouseOverHeadingButton(int32_t X, int32_t Y, int32_t ACol)
{
    return FTopics->Press.MouseOverHeadingButton(X, Y, ACol);
}

bool TtsBaseGrid::CanClickHeading(int32_t X, int32_t Y, int32_t ACol)
{
    return FTopics->Press.CanClickHeading(X, Y, ACol);
}

bool TtsBaseGrid::HeadingHeldAsCell(int32_t ACol) const
{
    return FTopics->Press.HeadingHeldAsCell(ACol);
}

// Only the mouse button is passed, so which heading is being released has to come from what the
// topic kept of the press.
void TtsBaseGrid::MUHeadingUp(TMouseButton Button) { FTopics->Press.MUHeadingUp(Button); }

// ---- Event relays ----

void TtsBaseGrid::ButtonClick(int32_t DataCol, int32_t DataRow)
{
    DoButtonClick(DataCol, Variant(DataRow));
}

void TtsBaseGrid::ButtonDown(int32_t DataCol, int32_t DataRow)
{
    DoButtonDown(DataCol, Variant(DataRow));
}

void TtsBaseGrid::ButtonUp(int32_t DataCol, int32_t DataRow)
{
    DoButtonUp(DataCol, Variant(DataRow));
}

void TtsBaseGrid::SpinButtonClick(int32_t DataCol, int32_t DataRow, TtsSpinButton Button)
{
    DoSpinButtonClick(DataCol, Variant(DataRow), Button);
}

void TtsBaseGrid::SpinButtonDown(int32_t DataCol, int32_t DataRow, TtsSpinButton Button)
{
    DoSpinButtonDown(DataCol, Variant(DataRow), Button);
}

void TtsBaseGrid::SpinButtonUp(int32_t DataCol, int32_t DataRow, TtsSpinButton Button)
{
    DoSpinButtonUp(DataCol, Variant(DataRow), Button);
}

// Relays one repeat of a held spin button and then steps the value. The order matters to handlers:
// the repeat event runs before the step, so it still sees the cell as it was. Count is only
// reported to the event; one call asks for one CheckSpinIncrement, whether Count is 1 or 50.
void TtsBaseGrid::SpinRepeat(int32_t DataCol, int32_t DataRow, int32_t Count, TtsSpinButton Button)
{
    DoSpinRepeat(DataCol, Variant(DataRow), Count, Button);
    CheckSpinIncrement(DataCol, DataRow, Button);
}

void TtsBaseGridHosts::FireSpinIncrement(int32_t DataCol, int32_t DataRow, TtsSpinButton Button,
                                         Variant &Value, int32_t &Pos, int32_t &Len, bool &Accept)
{
    // Value, Pos, Len and Accept go through by reference, so changes made by the event's handler
    // reach the topic that asked. The row is wrapped in a temporary variant and cannot be changed
    // this way.
    grid.DoSpinIncrement(DataCol, Variant(DataRow), Button, Value, Pos, Len, Accept);
}

void TtsBaseGridHosts::FireHeadingDown(int32_t DataCol, TMouseButton Button)
{
    grid.DoHeadingDown(DataCol, Button);
}

void TtsBaseGridHosts::FireHeadingUp(int32_t DataCol, TMouseButton Button)
{
    grid.DoHeadingUp(DataCol, Button);
}

// ---- What the held buttons ask of the grid ----

TGridCoord TtsBaseGridHosts::CellAt(int32_t X, int32_t Y)
{
    // Starting from -1, -1 means that a coordinate CellFromXY leaves untouched reads as no cell
    // instead of an arbitrary number.
    TGridCoord Cell{-1, -1};
    grid.CellFromXY(X, Y, Cell.X, Cell.Y);
    return Cell;
}

bool TtsBaseGridHosts::InClientArea(int32_t X, int32_t Y)
{
    return X <= grid.ClientWidth() && Y <= grid.ClientHeight();
}

// Gives the cell's box without its grid lines. On false, Box has still been overwritten, with the
// empty rectangle from CellRect, so callers must check the result before using it.
bool TtsBaseGridHosts::CellBox(int32_t ACol, int32_t ARow, TRect &Box)
{
    Box = grid.CellRect(ACol, ARow);
    if (Box.Right <= Box.Left || Box.Bottom <= Box.Top)
        return false;
    // Left and Top stay as CellRect gave them, while the far edges are rebuilt from the full
    // column width and row height less the line. With Left 100, width 64 and a line of 1, Right
    // becomes 163, whatever right edge CellRect returned.
    Box.Right = Box.Left + grid.GetColWidths(ACol) - grid.VertLineWidth();
    Box.Bottom = Box.Top + grid.GetRowHeights(ARow) - grid.HorzLineWidth();
    return true;
}

TtsPressSettings TtsBaseGridHosts::PressSettings() const
{
    // The settings are copied into a fresh structure at each call, so a result that is kept does
    // not follow later changes to the grid's properties.
    TtsPressSettings S;
    S.GridMode = grid.FGridMode;
    S.AlwaysDetectButton = grid.AlwaysDetectButton;
    S.FlatButtons = grid.FlatButtons;
    S.ReadOnlyButton = grid.ReadOnlyButton();
    S.InactiveButtonState = grid.InactiveButtonState;
    S.HeadingButton = grid.FHeadingButton;
    S.RowSelectMode = grid.FRowSelectMode;
    return S;
}

bool TtsBaseGridHosts::ColumnReadOnly(int32_t DataCol)
{
    TtsCol *Column = grid.FGridCols->Col(DataCol);
    // A data column without a column object counts as not read-only.
    return Column && Column->GetReadOnly();
}

TtsSpinOptions TtsBaseGridHosts::CellSpinOptions(int32_t DataCol, int32_t DataRow)
{
    return grid.GiveCellSpinOptions(DataCol, DataRow);
}

double TtsBaseGridHosts::CellSpinIncrement(int32_t DataCol, int32_t DataRow)
{
    return grid.GiveCellSpinIncrement(DataCol, DataRow);
}

TtsControlType TtsBaseGridHosts::CellControlType(int32_t DataCol, int32_t DataRow)
{
    return grid.GiveCellControlType(DataCol, DataRow);
}

TtsMaskItem *TtsBaseGridHosts::CellMask(int32_t DataCol, int32_t DataRow)
{
    // The cast gives null both when no mask component is set and when the component is of another
    // class; either way the cell simply has no mask. GetMask is reached only with a real component
    // and a non-empty name.
    auto *Defs = dynamic_cast<TtsMaskDefsComponent *>(grid.GetMaskDefs());
    AnsiString Name = grid.GiveCellMaskName(DataCol, DataRow);
    return Defs && !Name.empty() ? Defs->GetMask(Name) : nullptr;
}

TtsCustomButton *TtsBaseGridHosts::CellButtonObject(int32_t ACol, TtsButtonType Type)
{
    return grid.GridCellButton(ACol, Type);
}

int32_t TtsBaseGridHosts::SpinHalfAt(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    return grid.GetSpinButtonXY(X, Y, ACol, ARow);
}

TtsColHeadingButton TtsBaseGridHosts::ColHeadingButton(int32_t ACol)
{
    // ACol is a grid column and must be turned into a data column before the lookup. The range
    // test comes first so that GetDataCol is not asked about column 0 or one past the end: with
    // ColCount 5, columns 1 to 4 are looked up and the others give cbNone.
    TtsCol *Col =
        ACol >= 1 && ACol < grid.ColCount() ? grid.FGridCols->Col(grid.GetDataCol(ACol)) : nullptr;
    return Col ? Col->HeadingButton() : cbNone;
}

TRect TtsBaseGridHosts::HeadingButtonRect(int32_t ACol)
{
    // Row 0 is the heading row. Taking the rectangle from the draw data keeps hit testing in step
    // with the layout GetDrawData works out, instead of repeating that calculation here.
    TtsDrawData DD;
    grid.GetDrawData(ACol, 0, false, DD);
    return DD.ButtonRect;
}

bool TtsBaseGridHosts::ColSelected(int32_t ACol)
{
    return grid.FTopics->Selection.Cols().GetSelected(ACol);
}

TtsImageList *TtsBaseGridHosts::PictureList()
{
    return dynamic_cast<TtsImageList *>(grid.FImageList);
}

TtsDropDownForm *TtsBaseGridHosts::OpenDropDownForm()
{
    // A visible combo takes precedence over the date-time drop-down; null means neither is
    // showing.
    if (grid.ComboVisible())
        return grid.FTopics->ComboDropDown.Form();
    if (grid.FTopics->DateTimeDropDown.FormVisible())
        return grid.FTopics->DateTimeDropDown.Form();
    return nullptr;
}

// The cursor position is in screen coordinates and is converted so that it can be compared with
// the client coordinates used by the other calls.
TPoint TtsBaseGridHosts::PointerPos() { return grid.ScreenToClient(TMouse::CursorPos()); }

bool TtsBaseGridHosts::PressConsumed() const { return grid.FTopics->Mouse.Consumed(); }

void TtsBaseGridHosts::RedrawRect(const TRect &R) { grid.InvalidateRect(&R, false); }

// Answering true also uses up the step, because the start tick is moved on. A second call straight
// after would normally say false, so ask once per timer event and act on the answer.
bool TtsBaseGridHosts::SpinStepDue()
{
    uint32_t Now = GetTickCount();
    // The unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to
    // 0x00000010 it gives 32 milliseconds.
    if (Now - grid.FSpinStartTick < grid.FSpinInterval)
        return false;
    grid.CheckRestartSpinTimer();
    // The next wait runs from this moment, not from when the step fell due. With an interval of
    // 100 and a start of 1000, a call at 1130 succeeds and the next step is due at 1230.
    grid.FSpinStartTick = Now;
    return true;
}

void TtsBaseGridHosts::OpenDateTimePopup(int32_t DataCol, int32_t DataRow)
{
    grid.DateTimeButtonDown(DataCol, DataRow);
}

void TtsBaseGridHosts::SelectRowsByMouse(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    // The state is built with the left button alone, so Ctrl or Shift held during the press does
    // not reach the row selection.
    grid.MDRowSelect(TShiftState(ssLeft), X, Y, ACol, ARow);
}

bool TtsBaseGridHosts::EndEditFor(int32_t DataCol, int32_t DataRow)
{
    return grid.CheckEndEdit(DataCol, DataRow);
}

bool TtsBaseGridHosts::EditorOpen() { return grid.FTopics->Editing.EditorEnabled(); }
bool TtsBaseGridHosts::CellEditOpen() { return grid.FTopics->Editing.CellEditing(); }

bool TtsBaseGridHosts::EditBoxActive()
{
    // The null test has to come first, as there may be no active control at all.
    return grid.FTopics->Editing.ActiveControl() &&
           grid.FTopics->Editing.ActiveControl()->IsEditControl();
}

TtsGridEditBox *TtsBaseGridHosts::CellEditBox() { return grid.EditControl()->EditBox(); }

Variant TtsBaseGridHosts::TypeValue(TtsControlType Type, const Variant &Value)
{
    // The value is fitted to the control type before it is shown, and the fitted one is returned,
    // so callers should carry on with the result and not with the Value they passed in.
    Variant Fitted = CheckStrValue(Type, Value);
    grid.SetControlValue(Fitted, true, true);
    return Fitted;
}

bool TtsBaseGridHosts::OpenEditor(TtsTextSelectMode SelectMode, bool UpdateNow)
{
    return grid.InternalShowEditor(SelectMode, UpdateNow);
}

// ---- Double clicks ----

void TtsBaseGrid::DblClick()
{
    // The layer's double click comes before the press; the grid reports it
    // itself once the press is known to be no sizing or button press.
    if (FTopics->Press.InDblClickPress())
        TCustomGrid_ts::DblClick();
}

void TtsBaseGrid::DblClickCell(int32_t DataCol, int32_t DataRow)
{
    DoDblClickCell(DataCol, Variant(DataRow), ClickPos(DataCol, DataRow));
}

bool TtsBaseGrid::DblClickSelectNone(TShiftState Shift, int32_t, int32_t Y, int32_t ACol,
                                     int32_t ARow)
{
    // The horizontal position is dropped; the decision rests on the shift state, Y and the cell.
    return FTopics->Mouse.DblClickSelectNone(Shift, Y, ACol, ARow);
}

bool TtsBaseGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    // Both wheel directions share one topic method, told apart by the first argument: true for
    // down, false for up. The result tells the caller whether the wheel was handled.
    return FTopics->Mouse.MouseWheel(true, Shift, MousePos);
}

bool TtsBaseGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    return FTopics->Mouse.MouseWheel(false, Shift, MousePos);
}
