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
void TtsBaseGrid::MUButtonUp(int32_t X, int32_t Y) { FTopics->Press.MUButtonUp(X, Y); }

void TtsBaseGrid::CheckSpinIncrement(int32_t DataCol, int32_t DataRow, TtsSpinButton Button)
{
    FTopics->Press.CheckSpinIncrement(DataCol, DataRow, Button);
}

Variant TtsBaseGrid::IncrementTextValue(int32_t DataCol, int32_t DataRow, TtsSpinButton Button,
                                        int32_t &Len, int32_t &Pos)
{
    return FTopics->Press.IncrementTextValue(DataCol, DataRow, Button, Len, Pos);
}

void TtsBaseGrid::CheckIncrementValue(int32_t DataCol, int32_t DataRow, Variant &Value,
                                      int32_t &Len, int32_t &Pos)
{
    FTopics->Press.CheckIncrementValue(DataCol, DataRow, Value, Len, Pos);
}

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

void TtsBaseGrid::SpinRepeat(int32_t DataCol, int32_t DataRow, int32_t Count, TtsSpinButton Button)
{
    DoSpinRepeat(DataCol, Variant(DataRow), Count, Button);
    CheckSpinIncrement(DataCol, DataRow, Button);
}

void TtsBaseGrid::FireSpinIncrement(int32_t DataCol, int32_t DataRow, TtsSpinButton Button,
                                    Variant &Value, int32_t &Pos, int32_t &Len, bool &Accept)
{
    DoSpinIncrement(DataCol, Variant(DataRow), Button, Value, Pos, Len, Accept);
}

void TtsBaseGrid::FireHeadingDown(int32_t DataCol, TMouseButton Button)
{
    DoHeadingDown(DataCol, Button);
}

void TtsBaseGrid::FireHeadingUp(int32_t DataCol, TMouseButton Button)
{
    DoHeadingUp(DataCol, Button);
}

// ---- What the held buttons ask of the grid ----

TGridCoord TtsBaseGrid::CellAt(int32_t X, int32_t Y)
{
    TGridCoord Cell{-1, -1};
    CellFromXY(X, Y, Cell.X, Cell.Y);
    return Cell;
}

bool TtsBaseGrid::InClientArea(int32_t X, int32_t Y)
{
    return X <= ClientWidth() && Y <= ClientHeight();
}

bool TtsBaseGrid::CellBox(int32_t ACol, int32_t ARow, TRect &Box)
{
    Box = CellRect(ACol, ARow);
    if (Box.Right <= Box.Left || Box.Bottom <= Box.Top)
        return false;
    Box.Right = Box.Left + GetColWidths(ACol) - VertLineWidth();
    Box.Bottom = Box.Top + GetRowHeights(ARow) - HorzLineWidth();
    return true;
}

TtsPressSettings TtsBaseGrid::PressSettings() const
{
    TtsPressSettings S;
    S.GridMode = FGridMode;
    S.AlwaysDetectButton = AlwaysDetectButton;
    S.FlatButtons = FlatButtons;
    S.ReadOnlyButton = ReadOnlyButton();
    S.InactiveButtonState = InactiveButtonState;
    S.HeadingButton = FHeadingButton;
    S.RowSelectMode = FRowSelectMode;
    return S;
}

bool TtsBaseGrid::ColumnReadOnly(int32_t DataCol)
{
    TtsCol *Column = FGridCols->Col(DataCol);
    return Column && Column->GetReadOnly();
}

TtsSpinOptions TtsBaseGrid::CellSpinOptions(int32_t DataCol, int32_t DataRow)
{
    return GiveCellSpinOptions(DataCol, DataRow);
}

double TtsBaseGrid::CellSpinIncrement(int32_t DataCol, int32_t DataRow)
{
    return GiveCellSpinIncrement(DataCol, DataRow);
}

TtsControlType TtsBaseGrid::CellControlType(int32_t DataCol, int32_t DataRow)
{
    return GiveCellControlType(DataCol, DataRow);
}

TtsMaskItem *TtsBaseGrid::CellMask(int32_t DataCol, int32_t DataRow)
{
    auto *Defs = dynamic_cast<TtsMaskDefsComponent *>(GetMaskDefs());
    AnsiString Name = GiveCellMaskName(DataCol, DataRow);
    return Defs && !Name.empty() ? Defs->GetMask(Name) : nullptr;
}

TtsCustomButton *TtsBaseGrid::CellButtonObject(int32_t ACol, TtsButtonType Type)
{
    return GridCellButton(ACol, Type);
}

int32_t TtsBaseGrid::SpinHalfAt(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    return GetSpinButtonXY(X, Y, ACol, ARow);
}

TtsColHeadingButton TtsBaseGrid::ColHeadingButton(int32_t ACol)
{
    TtsCol *Col = ACol >= 1 && ACol < ColCount() ? FGridCols->Col(GetDataCol(ACol)) : nullptr;
    return Col ? Col->HeadingButton() : cbNone;
}

TRect TtsBaseGrid::HeadingButtonRect(int32_t ACol)
{
    TtsDrawData DD;
    GetDrawData(ACol, 0, false, DD);
    return DD.ButtonRect;
}

bool TtsBaseGrid::ColSelected(int32_t ACol) { return FTopics->Selection.Cols().GetSelected(ACol); }

TtsImageList *TtsBaseGrid::PictureList() { return dynamic_cast<TtsImageList *>(FImageList); }

TtsDropDownForm *TtsBaseGrid::OpenDropDownForm()
{
    if (ComboVisible())
        return FTopics->ComboDropDown.Form();
    if (FTopics->DateTimeDropDown.FormVisible())
        return FTopics->DateTimeDropDown.Form();
    return nullptr;
}

TPoint TtsBaseGrid::PointerPos() { return ScreenToClient(TMouse::CursorPos()); }

bool TtsBaseGrid::PressConsumed() const { return FTopics->Mouse.Consumed(); }

void TtsBaseGrid::RedrawRect(const TRect &R) { InvalidateRect(&R, false); }

bool TtsBaseGrid::SpinStepDue()
{
    uint32_t Now = GetTickCount();
    if (Now - FSpinStartTick < FSpinInterval)
        return false;
    CheckRestartSpinTimer();
    FSpinStartTick = Now;
    return true;
}

void TtsBaseGrid::OpenDateTimePopup(int32_t DataCol, int32_t DataRow)
{
    DateTimeButtonDown(DataCol, DataRow);
}

void TtsBaseGrid::SelectRowsByMouse(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    MDRowSelect(TShiftState(ssLeft), X, Y, ACol, ARow);
}

bool TtsBaseGrid::EndEditFor(int32_t DataCol, int32_t DataRow)
{
    return CheckEndEdit(DataCol, DataRow);
}

bool TtsBaseGrid::EditorOpen() { return FTopics->Editing.EditorEnabled(); }
bool TtsBaseGrid::CellEditOpen() { return FTopics->Editing.CellEditing(); }

bool TtsBaseGrid::EditBoxActive()
{
    return FTopics->Editing.ActiveControl() && FTopics->Editing.ActiveControl()->IsEditControl();
}

TtsGridEditBox *TtsBaseGrid::CellEditBox() { return EditControl()->EditBox(); }

Variant TtsBaseGrid::TypeValue(TtsControlType Type, const Variant &Value)
{
    Variant Fitted = CheckStrValue(Type, Value);
    SetControlValue(Fitted, true, true);
    return Fitted;
}

bool TtsBaseGrid::OpenEditor(TtsTextSelectMode SelectMode, bool UpdateNow)
{
    return InternalShowEditor(SelectMode, UpdateNow);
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
    return FTopics->Mouse.DblClickSelectNone(Shift, Y, ACol, ARow);
}

bool TtsBaseGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    return FTopics->Mouse.MouseWheel(true, Shift, MousePos);
}

bool TtsBaseGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    return FTopics->Mouse.MouseWheel(false, Shift, MousePos);
}
