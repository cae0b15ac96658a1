// Cell buttons and headings under the mouse. A button is hit only where a
// cell shows one the user may use; it turns raised while the mouse hovers
// over it (the button timer notices the mouse leaving), pressed while held,
// and reports down, click and up. A held spin button steps once at the
// press and again under the spin timer, first after the start delay, then
// at the repeat delay, while the mouse stays on the pressed half. A heading
// may be a button as a whole or carry a small one; held, it shows pressed
// while the mouse stays on it and reports a click only when released there.
//
// Buttons are drawn by the cell painting from the hot and pressed cells
// kept here, so a change of state asks for the cell to be painted again.
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsBaseGrid_p.h"
#include "grid/control/TtsCurrentCell.h"
#include "grid/control/TtsDropDownForm.h"
#include "grid/parts/TtsCol.h"
#include "grid/parts/TtsCustomButton.h"
#include "grid/parts/TtsCustomGridControl.h"
#include "grid/support/TSCommon.h"
#include "grid/support/TSMask.h"
#include "grid/support/TtsImageList.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/TMouse.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr TGridCoord NoCell = TtsGridButtonPress::NoCell;

// The types whose button reports click and up even when released elsewhere.
bool ListButton(TtsButtonType T)
{
    return T == btCombo || T == btNormal || T == btDateTimeDropDown || T == btDateTimePopup;
}

bool DropDownButton(TtsButtonType T)
{
    return T == btCombo || T == btDateTimeDropDown || T == btDateTimePopup;
}

// The spin half under the point, spbNone off the spin buttons.
TtsSpinButton SpinHalf(TtsBaseGrid &G, int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    int32_t Half = G.GetSpinButtonXY(X, Y, ACol, ARow);
    return Half == 1 ? spbIncrement : Half == 2 ? spbDecrement : spbNone;
}

} // namespace

// ---- The open drop-down ----

bool TtsBaseGrid::MouseOverCombo(int32_t X, int32_t Y)
{
    // The window of whichever drop-down is open, in screen coordinates.
    TtsDropDownForm *Form = nullptr;
    if (ComboVisible())
        Form = FTopics->ComboDropDown.Form();
    else if (FTopics->DateTimeDropDown.FormVisible())
        Form = FTopics->DateTimeDropDown.Form();
    if (!Form)
        return false;
    const TPoint At = ClientToScreen(TPoint{X, Y});
    const TRect R = Form->BoundsRect();
    return At.X >= R.Left && At.X <= R.Right && At.Y > R.Top && At.Y <= R.Bottom;
}

void TtsBaseGrid::DateTimePopupButton(int32_t ACol, int32_t ARow)
{
    // The pop-up opens on the release of its button, where a drop-down
    // opens on the press.
    DateTimeButtonDown(GetDataCol(ACol), GetDataRow(ARow));
}

// ---- Hit tests ----

bool TtsBaseGrid::ValidButton(int32_t X, int32_t Y, int32_t ACol, int32_t ARow, TtsButtonType Type)
{
    if (MouseOverCombo(X, Y))
        return false;
    if (ACol < 1 || ARow < 1 || ACol >= ColCount() || ARow >= RowCount())
        return false;
    if (X > ClientWidth() || Y > ClientHeight() || Type == btNone)
        return false;
    if (AlwaysDetectButton)
        return true;
    return (FGridMode == gmEdit || FGridMode == gmEditInsert) &&
           !CellIsReadOnly(GetDataCol(ACol), GetDataRow(ARow));
}

bool TtsBaseGrid::MouseOverButton(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    if (ACol < 1 || ARow < 1 || ACol >= ColCount() || ARow >= RowCount())
        return false;
    TtsButtonType Type = GiveCellButtonType(GetDataCol(ACol), GetDataRow(ARow));
    if (!ValidButton(X, Y, ACol, ARow, Type))
        return false;
    TtsCustomButton *Button = GridCellButton(ACol, Type);
    if (!Button)
        return false;
    FTopics->Press.SetCurrentButton(Button);
    TRect R = CellRect(ACol, ARow);
    if (R.Right <= R.Left || R.Bottom <= R.Top)
        return false;
    R.Right = R.Left + GetColWidths(ACol) - VertLineWidth();
    R.Bottom = R.Top + GetRowHeights(ARow) - HorzLineWidth();
    int32_t Left = std::max(R.Left + 3, R.Right - Button->FullWidth());
    return X > Left && X <= R.Right && Y >= R.Top &&
           Y <= std::min(R.Bottom, R.Top + Button->FullHeight());
}

bool TtsBaseGrid::DrawButtonDown(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    if (ACol < 1 || ARow < 1 || ACol >= ColCount() || ARow >= RowCount())
        return false;
    if (MouseOverButton(X, Y, ACol, ARow))
        return true;
    TtsDropDownStyle Style = ddDropDown;
    TtsButtonType Type = GiveCellButton(GetDataCol(ACol), GetDataRow(ARow), Style);
    return (Type == btCombo || Type == btDateTimeDropDown) && ValidButton(X, Y, ACol, ARow, Type) &&
           Style == ddDropDownList;
}

// ---- Hot and pressed buttons ----

void TtsBaseGrid::InvalidateButton(TGridCoord Cell)
{
    if (Cell.X >= 1 && Cell.Y >= 1 && Cell.X < ColCount() && Cell.Y < RowCount())
        InvalidateCell(Cell.X, Cell.Y);
}

void TtsBaseGrid::SetButtonUp(TGridCoord Cell)
{
    if (FTopics->Press.UpCell() != Cell)
        InvalidateButton(FTopics->Press.UpCell());
    FTopics->Press.SetUpCell(Cell);
    InvalidateButton(Cell);
}

void TtsBaseGrid::ClearButtonDown()
{
    StopTimer(FSpinTimer);
    InvalidateButton(FTopics->Press.DownCell());
    FTopics->Press.LetGo();
}

void TtsBaseGrid::ResetButtonUp() { SetButtonUp(NoCell); }

void TtsBaseGrid::ResetButtonDown()
{
    if (FTopics->Press.Held())
        ClearButtonDown();
}

void TtsBaseGrid::ResetButton()
{
    StopTimer(FButtonTimer);
    ResetButtonUp();
    ResetButtonDown();
}

void TtsBaseGrid::CheckResetButtons()
{
    auto Beyond = [this](TGridCoord C) { return C.X >= ColCount() || C.Y >= RowCount(); };
    if (FTopics->Press.DropCellsBeyond(Beyond))
        StopTimer(FSpinTimer);
}

void TtsBaseGrid::MouseMoveDrawButton(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    if (!ButtonsActive())
        return;
    if (!MouseOverButton(X, Y, ACol, ARow)) {
        if (FTopics->Press.HasUpCell())
            ResetButtonUp();
        return;
    }
    if (FlatButtons)
        StartButtonTimer();
    TGridCoord Cell{ACol, ARow};
    if (FTopics->Press.HasUpCell() && FTopics->Press.UpCell() != Cell)
        ResetButtonUp();
    if (FTopics->Press.UpCell() == Cell || FGridMode == gmListBox)
        return;
    int32_t DataCol = GetDataCol(ACol);
    int32_t DataRow = GetDataRow(ARow);
    if (CellIsReadOnly(DataCol, DataRow) && !ReadOnlyButton())
        return;
    bool Current = ACol == FCurDisplayCol && ARow == FCurDisplayRow;
    if ((!FlatButtons || IsSpinButton(GiveCellButtonType(DataCol, DataRow))) &&
        (Current || InactiveButtonState == ibsBackGround))
        return;
    SetButtonUp(Cell);
}

void TtsBaseGrid::CheckMousePosition()
{
    TPoint P = ScreenToClient(TMouse::CursorPos());
    int32_t Col = -1;
    int32_t Row = -1;
    CellFromXY(P.X, P.Y, Col, Row);
    if (MouseOverButton(P.X, P.Y, Col, Row))
        return;
    ResetButton();
}

// ---- The press ----

bool TtsBaseGrid::CanMoveToPos(int32_t ACol, int32_t ARow)
{
    bool Ok = true;
    int32_t MaxRow = MaxVisibleRow();
    if (ARow > MaxRow)
        Ok = MaxRow >= FixedRows();
    int32_t MaxCol = MaxVisibleCol();
    if (FGridMode != gmListBox && ACol > MaxCol)
        Ok = Ok && MaxCol >= FixedCols();
    return Ok;
}

void TtsBaseGrid::MDButtonDown(TShiftState, int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    if (!CanMoveToPos(ACol, ARow))
        return;
    if (FGridMode == gmListBox) {
        if (FRowSelectMode != rsNone) {
            MDRowSelect(TShiftState(ssLeft), X, Y, ACol, ARow);
        } else if (CanSelect(-1, ARow) && CheckEndEdit(GetDataCol(ACol), GetDataRow(ARow))) {
            ResetSelection();
            SetCurrentCell(ACol, ARow);
            DrawCurrentFocusRect();
        }
        ReportSelections(true);
        return;
    }
    int32_t DataCol = GetDataCol(ACol);
    int32_t DataRow = GetDataRow(ARow);
    if (CellIsReadOnly(DataCol, DataRow) && !CanSelect(-1, ARow))
        return;
    if (!CheckEndEdit(DataCol, DataRow))
        return;
    // The end of the edit may have moved the rows.
    int32_t Col = -1;
    int32_t Row = -1;
    CellFromXY(X, Y, Col, Row);
    bool OnRow = Row >= 1 && Row < RowCount();
    ARow = OnRow ? Row : FCurDisplayRow;
    TtsCol *Column = FGridCols->Col(GetDataCol(ACol));
    if (Column && Column->GetReadOnly())
        ACol = FCurDisplayCol;
    bool Moves = GridStatus() != grNormal || ACol != FCurDisplayCol || ARow != FCurDisplayRow;
    if (Moves) {
        RedisplayControl(false);
        ClearCurrentFocusRect();
    }
    if (TtsCustomButton *Button = FTopics->Press.CurrentButton();
        IsCellSelected(ACol, ARow) && Button) {
        // The inverted button part is put back before the selection goes,
        // so that the button shows in its own colours at once.
        TRect R = CellRect(ACol, ARow);
        int32_t Left = std::max(R.Left + 3, R.Right - Button->FullWidth());
        TRect B{Left, R.Top, R.Right, std::min(R.Bottom, R.Top + Button->FullHeight())};
        InvalidateRect(&B, false);
    }
    ResetSelection();
    if (ACol != FCurDisplayCol || ARow != FCurDisplayRow)
        SetCurrentCell(ACol, ARow);
    if (Moves)
        RedisplayControl(true);
    DrawCurrentFocusRect();
    FTopics->Press.BeginPress();
    if (OnRow && ACol == FCurDisplayCol && ARow == FCurDisplayRow) {
        SetMouseStatus(msButtonDown);
        SetMouseCapture(true);
        DataCol = GetDataCol(ACol);
        DataRow = GetDataRow(ARow);
        if (MouseOverButton(X, Y, ACol, ARow)) {
            FTopics->Press.PressOn(TGridCoord{ACol, ARow}, SpinHalf(*this, X, Y, ACol, ARow));
            InvalidateButton(FTopics->Press.DownCell());
        }
        TtsButtonType Type = GiveCellButtonType(DataCol, DataRow);
        try {
            switch (Type) {
            case btCombo:
                ComboButtonDown(ACol, ARow);
                break;
            case btDateTimeDropDown:
                DateTimeDropDownButton(ACol, ARow);
                break;
            case btNormal:
            case btDateTimePopup:
                ButtonDown(DataCol, DataRow);
                break;
            case btVertSpin:
            case btHorzSpin:
                if (const TtsSpinButton Spin = FTopics->Press.DownSpin();
                    FTopics->Press.IsDown() && Spin != spbNone) {
                    SpinButtonDown(DataCol, DataRow, Spin);
                    SpinRepeat(DataCol, DataRow, FTopics->Press.FirstSpinStep(), Spin);
                    if (GiveCellSpinOptions(DataCol, DataRow) & SpinOptionBit(spoAutoRepeat))
                        StartSpinTimer(true);
                }
                break;
            default:
                break;
            }
            if (!MouseCapture())
                ClearButtonDown();
        } catch (...) {
            // The press is over: nothing stays pressed or captured.
            ClearButtonDown();
            SetMouseCapture(false);
            throw;
        }
    }
    CheckRowColChanged();
    ReportSelections(true);
}

// ---- Holding and sliding ----

void TtsBaseGrid::MouseMoveButtonDown(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    TGridCoord Current{FCurDisplayCol, FCurDisplayRow};
    auto LetGo = [&] {
        TGridCoord Was = FTopics->Press.DownCell();
        ClearButtonDown();
        SetButtonUp(Was);
    };
    if (MouseOverCombo(X, Y)) {
        if (FTopics->Press.IsDown())
            LetGo();
        SetMouseCapture(false);
        return;
    }
    bool OnCurrent = ACol == Current.X && ARow == Current.Y;
    if (OnCurrent && MouseOverButton(X, Y, ACol, ARow)) {
        TtsSpinButton Over = SpinHalf(*this, X, Y, ACol, ARow);
        TtsSpinButton Down = FTopics->Press.DownSpin();
        if (!FTopics->Press.IsDown() && FTopics->Press.PressOnButton() &&
            (Down == spbNone || Over == Down)) {
            FTopics->Press.Hold(Current);
            InvalidateButton(Current);
            if (Down != spbNone && GiveCellSpinOptions(GetDataCol(ACol), GetDataRow(ARow)) &
                                       SpinOptionBit(spoAutoRepeat))
                StartSpinTimer(FTopics->Press.FirstSpin());
        } else if (FTopics->Press.IsDown() && FTopics->Press.PressedSpin() != spbNone &&
                   Over != FTopics->Press.PressedSpin()) {
            LetGo();
        }
        return;
    }
    if (FTopics->Press.IsDown())
        LetGo();
}

bool TtsBaseGrid::SpinTimerActive()
{
    return (Focused() || IsFocused()) && FTopics->Mouse.Status() == msButtonDown &&
           MouseCapture() && FTopics->Press.IsDown() && FTopics->Press.PressedSpin() != spbNone &&
           FSpinTimer != 0;
}

void TtsBaseGrid::ResetSpinTimer() { StopTimer(FSpinTimer); }

void TtsBaseGrid::SpinTimerEvent()
{
    if (!SpinTimerActive()) {
        StopTimer(FSpinTimer);
        ResetButton();
        return;
    }
    uint32_t Now = GetTickCount();
    if (Now - FSpinStartTick < FSpinInterval)
        return;
    CheckRestartSpinTimer();
    FSpinStartTick = Now;
    const int32_t Count = FTopics->Press.RepeatSpinStep();
    try {
        SpinRepeat(GetCurrentDataCol(), GetCurrentDataRow(), Count, FTopics->Press.PressedSpin());
    } catch (...) {
        ClearButtonDown();
        InvalidateCell(FCurDisplayCol, FCurDisplayRow);
        throw;
    }
}

// ---- The release ----

void TtsBaseGrid::MUButtonUp(int32_t X, int32_t Y)
{
    TGridCoord Down = FTopics->Press.DownCell().X >= 0 ? FTopics->Press.DownCell()
                                                       : TGridCoord{FCurDisplayCol, FCurDisplayRow};
    TtsSpinButton Spin = FTopics->Press.PressedSpin();
    bool WasDown = FTopics->Press.IsDown();
    if (FTopics->Press.Held())
        ClearButtonDown();
    int32_t Col = -1;
    int32_t Row = -1;
    CellFromXY(X, Y, Col, Row);
    TGridCoord Under{Col, Row};
    if (FTopics->Press.HasUpCell() && FTopics->Press.UpCell() != Under)
        ResetButtonUp();
    bool OverUnder = MouseOverButton(X, Y, Col, Row);
    if (OverUnder && (FGridMode == gmEdit || FGridMode == gmEditInsert) &&
        !CellIsReadOnly(GetDataCol(Col), GetDataRow(Row)))
        SetButtonUp(Under);
    if (FTopics->Mouse.Consumed())
        return;
    TtsButtonType Type = Col >= 1 && Row >= 1 && Col < ColCount() && Row < RowCount()
                             ? GiveCellButtonType(GetDataCol(Col), GetDataRow(Row))
                             : btNone;
    bool OverDown = MouseOverButton(X, Y, Down.X, Down.Y);
    int32_t DownCol = GetDataCol(Down.X);
    int32_t DownRow = GetDataRow(Down.Y);
    if (OverDown || DropDownButton(Type)) {
        if (ListButton(Type)) {
            ButtonClick(DownCol, DownRow);
            if (Type == btDateTimePopup) {
                ResetButton();
                DateTimePopupButton(Down.X, Down.Y);
            }
        } else if (WasDown && Spin != spbNone) {
            SpinButtonClick(DownCol, DownRow, Spin);
        }
    }
    if (ListButton(Type))
        ButtonUp(GetCurrentDataCol(), GetCurrentDataRow());
    else if (Spin != spbNone)
        SpinButtonUp(GetCurrentDataCol(), GetCurrentDataRow(), Spin);
}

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

// ---- Spin steps ----

void TtsBaseGrid::CheckSpinIncrement(int32_t DataCol, int32_t DataRow, TtsSpinButton Button)
{
    if (!(GiveCellSpinOptions(DataCol, DataRow) & SpinOptionBit(spoAutoIncrement)))
        return;
    TtsControlType Type = GiveCellControlType(DataCol, DataRow);
    if (Type == ctNone || Type == ctCheck)
        return;
    TtsCurrentCell *Cell = CurrentCell();
    if (!FTopics->Editing.EditorEnabled()) {
        if (!InternalShowEditor(tsNone, false))
            return;
        Cell->SetSelLength(0);
        // The buffer only mirrors the stored value while no edit is open;
        // an open edit's value is all there is of it and stays.
        if (!FTopics->Editing.CellEditing())
            Cell->ClearBuffer();
    }
    int32_t Pos = 0;
    int32_t Len = 0;
    Variant Value;
    if (Type == ctText) {
        Value = IncrementTextValue(DataCol, DataRow, Button, Len, Pos);
    } else if (Type == ctPicture) {
        Value = IncrementPictureValue(DataCol, DataRow, Button);
        if (Value.IsString() && !VariantEqual(Value, Cell->GetValue()))
            Len = static_cast<int32_t>(Value.AsString().size());
    }
    auto Changes = [&] { return !Value.IsEmpty() && !VariantEqual(Value, Cell->GetValue()); };
    if (!Changes())
        return;
    bool Accept = true;
    DoSpinIncrement(DataCol, Variant(DataRow), Button, Value, Pos, Len, Accept);
    if (!Accept || !Changes() || !StartShowEditor(false))
        return;
    Value = CheckStrValue(Type, Value);
    SetControlValue(Value, true, true);
    if (Type == ctText && FTopics->Editing.ActiveControl() &&
        FTopics->Editing.ActiveControl()->IsEditControl()) {
        // The caret goes just after the changed number.
        TtsGridEditBox *Box = EditControl()->EditBox();
        int32_t Caret = static_cast<int32_t>(Box->Text().size()) + Pos + Len -
                        static_cast<int32_t>(VarToStr(Value).size());
        Box->SetSelByteStart(std::clamp(Caret, 0, static_cast<int32_t>(Box->Text().size())));
        Box->TextPosToSelStart();
    }
}

Variant TtsBaseGrid::IncrementTextValue(int32_t DataCol, int32_t DataRow, TtsSpinButton Button,
                                        int32_t &Len, int32_t &Pos)
{
    double Step = GiveCellSpinIncrement(DataCol, DataRow);
    if (Button == spbDecrement)
        Step = -Step;
    TtsGridEditBox *Box = EditControl()->EditBox();
    // An empty text steps from 0.
    const bool Empty = Box->Text().empty();
    const AnsiString Text = Empty ? AnsiString(1, '0') : Box->Text();
    const int32_t Caret = Empty ? 0 : Box->CaretPos();
    AnsiString Stepped = IncStrAtPos(Text, Caret, Pos, Len, Step);
    Variant Value(Stepped);
    if (Stepped != Box->Text())
        CheckIncrementValue(DataCol, DataRow, Value, Len, Pos);
    return Value;
}

void TtsBaseGrid::CheckIncrementValue(int32_t DataCol, int32_t DataRow, Variant &Value,
                                      int32_t &Len, int32_t &Pos)
{
    auto *Defs = dynamic_cast<TtsMaskDefsComponent *>(GetMaskDefs());
    AnsiString Name = GiveCellMaskName(DataCol, DataRow);
    TtsMaskItem *Mask = Defs && !Name.empty() ? Defs->GetMask(Name) : nullptr;
    if (!Mask || !(Mask->GetAutoFill() & MaskCheckBit(mcOnEdit)))
        return;
    const AnsiString NewText = VarToStr(Value);
    const AnsiString OldText = EditControl()->EditBox()->Text();
    auto Valid = [&](const AnsiString &T, bool Full) {
        AnsiString Insert;
        return Mask->ValidInput(T, Insert, static_cast<int32_t>(T.size()) + 1, Full, false);
    };
    const int32_t NewSize = static_cast<int32_t>(NewText.size());
    Pos = std::clamp(Pos, 0, NewSize);
    Len = std::clamp(Len, 0, NewSize - Pos);
    AnsiString Number = NewText.substr(static_cast<size_t>(Pos), static_cast<size_t>(Len));
    // The old number stood at the same place, as long as the text then was.
    int32_t OldLen = Len - (NewSize - static_cast<int32_t>(OldText.size()));
    AnsiString Old;
    if (Pos < static_cast<int32_t>(OldText.size()) && OldLen > 0)
        Old = OldText.substr(static_cast<size_t>(Pos), static_cast<size_t>(OldLen));
    AnsiString Padded = PadNumber(Old, Number);
    AnsiString Prefix = NewText.substr(0, static_cast<size_t>(Pos));
    AnsiString Suffix = NewText.substr(static_cast<size_t>(Pos + Len));
    auto UsePadded = [&] {
        AnsiString Whole = Prefix;
        Whole += Padded;
        Whole += Suffix;
        Value = Variant(Whole);
        Len = static_cast<int32_t>(Padded.size());
    };
    if (Len != NewSize && Valid(Prefix + Padded, false)) {
        UsePadded();
        return;
    }
    if (!Valid(NewText, true) && Valid(Prefix + Padded, true)) {
        UsePadded();
        return;
    }
    if (Valid(NewText, true))
        return; // the new text stands as it is
    // Neither passes in full: a valid beginning will do.
    if (Valid(NewText, false))
        return;
    if (Valid(Prefix + Padded, false)) {
        UsePadded();
        return;
    }
    Value = Variant();
}

Variant TtsBaseGrid::IncrementPictureValue(int32_t, int32_t, TtsSpinButton Button)
{
    auto *List = dynamic_cast<TtsImageList *>(FImageList);
    if (!List)
        return Variant();
    Variant Current = CurrentCell()->GetValue();
    if (Current.IsEmpty())
        Current = Variant(AnsiString());
    if (!Current.IsString())
        return Variant();
    Variant Next = Button == spbIncrement ? List->NextIndex(Current) : List->PrevIndex(Current);
    if (Next.IsEmpty())
        return Variant();
    TtsImage *Image = List->GetImage(Next);
    if (!Image)
        return Variant();
    AnsiString SetName = Trim(Image->GetSetName());
    AnsiString Name = Trim(Image->GetName());
    if (SetName.empty())
        return Variant(Name);
    SetName += '.';
    SetName += Name;
    return Variant(SetName);
}

// ---- Heading buttons ----

bool TtsBaseGrid::ButtonInColHeading(int32_t ACol)
{
    TtsCol *Col = ACol >= 1 && ACol < ColCount() ? FGridCols->Col(GetDataCol(ACol)) : nullptr;
    if (!Col)
        return false;
    return (FHeadingButton == hbButton && Col->HeadingButton() == cbGrid) ||
           Col->HeadingButton() == cbButton;
}

bool TtsBaseGrid::IsColHeadingButton(int32_t ACol)
{
    TtsCol *Col = ACol >= 1 && ACol < ColCount() ? FGridCols->Col(GetDataCol(ACol)) : nullptr;
    if (!Col)
        return false;
    return (FHeadingButton == hbCell && Col->HeadingButton() == cbGrid) ||
           Col->HeadingButton() == cbCell;
}

bool TtsBaseGrid::MouseOverHeadingButton(int32_t X, int32_t Y, int32_t ACol)
{
    if (!ButtonInColHeading(ACol))
        return false;
    TtsDrawData DD;
    GetDrawData(ACol, 0, false, DD);
    const TRect &B = DD.ButtonRect;
    return X >= B.Left && X < B.Right && Y < std::min(B.Bottom, B.Top + 14);
}

bool TtsBaseGrid::CanClickHeading(int32_t X, int32_t Y, int32_t ACol)
{
    if (FTopics->Press.HeadingDownCol() >= 0 || ACol < 1 || ACol >= ColCount())
        return false;
    if (FTopics->Selection.Cols().GetSelected(ACol))
        return false;
    if (MouseOverHeadingButton(X, Y, ACol))
        return true;
    return IsColHeadingButton(ACol) && GetHeadingOn() && Y <= GetHeadingHeight();
}

bool TtsBaseGrid::HeadingHeldAsCell(int32_t ACol) const
{
    return FTopics->Press.HeadingDownCol() >= 0 && ACol >= 1 && ACol < ColCount() &&
           FTopics->Press.HeadingHeld(GetDataCol(ACol)) && !FTopics->Press.HeadingByButton();
}

void TtsBaseGrid::MDHeadingDown(TMouseButton Button)
{
    if (FTopics->Press.HeadingDownCol() < 0 || FTopics->Mouse.Status() == msHeadingDown)
        return;
    SetMouseStatus(msHeadingDown);
    SetMouseCapture(true);
    int32_t ACol = GetDisplayColnr(FTopics->Press.HeadingDownCol());
    FTopics->Press.HoldHeading(ButtonInColHeading(ACol));
    InvalidateCell(ACol, 0);
    struct Release
    {
        TtsBaseGrid *G;
        int32_t Col;
        ~Release()
        {
            if (G->MouseCapture())
                return;
            G->FTopics->Press.UnpressHeading();
            G->InvalidateCell(Col, 0);
        }
    } Guard{this, ACol};
    DoHeadingDown(FTopics->Press.HeadingDownCol(), Button);
}

void TtsBaseGrid::MUHeadingUp(TMouseButton Button)
{
    int32_t DataCol = FTopics->Press.HeadingDownCol();
    bool WasPressed = FTopics->Press.HeadingPressed();
    FTopics->Press.ReleaseHeading();
    if (DataCol < 0)
        return;
    if (WasPressed)
        InvalidateCell(GetDisplayColnr(DataCol), 0);
    DoHeadingUp(DataCol, Button);
    if (WasPressed)
        DoHeadingClick(DataCol);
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

bool TtsBaseGrid::DblClickSelectNone(TShiftState Shift, int32_t X, int32_t Y, int32_t ACol,
                                     int32_t ARow)
{
    if (FTopics->Editing.CellEditing() || !CanSetControl() || ACol != FCurDisplayCol ||
        ARow != FCurDisplayRow)
        return false;
    MDSelectNone(Shift, X, Y, ACol, ARow);
    return true;
}

// ---- The wheel ----

void TtsBaseGrid::MouseWheelScroll(bool Down)
{
    int32_t Lines = std::max(1, TMouse::WheelScrollLines());
    Lines = std::max(1, std::min(Lines, GetVisibleRowCount()));
    for (int32_t I = 0; I < Lines; ++I)
        Perform(WM_VSCROLL, Down ? SB_LINEDOWN : SB_LINEUP, 0);
    if (std::abs(WheelAccumulator()) < 120)
        Perform(WM_VSCROLL, SB_ENDSCROLL, 0);
}

bool TtsBaseGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    if (TCustomGrid_ts::DoMouseWheelDown(Shift, MousePos))
        return true;
    if (Shift.Contains(ssShift) || Shift.Contains(ssCtrl) || Shift.Contains(ssAlt))
        return false;
    MouseWheelScroll(true);
    return true;
}

bool TtsBaseGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    if (TCustomGrid_ts::DoMouseWheelUp(Shift, MousePos))
        return true;
    if (Shift.Contains(ssShift) || Shift.Contains(ssCtrl) || Shift.Contains(ssAlt))
        return false;
    MouseWheelScroll(false);
    return true;
}
