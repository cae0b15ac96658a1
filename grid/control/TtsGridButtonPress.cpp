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
#include "grid/control/TtsGridButtonPress.h"

#include "grid/control/TtsCurrentCell.h"
#include "grid/control/TtsDropDownForm.h"
#include "grid/control/TtsGridPressHost.h"
#include "grid/parts/TtsCustomButton.h"
#include "grid/parts/TtsGridEditBox.h"
#include "grid/support/TSCommon.h"
#include "grid/support/TSMask.h"
#include "grid/support/TtsImageList.h"

#include <algorithm>

namespace {

// The types whose button reports click and up even when released elsewhere.
bool ListButton(TtsButtonType T)
{
    return T == btCombo || T == btNormal || T == btDateTimeDropDown || T == btDateTimePopup;
}

// Unlike ListButton this leaves out btNormal: MUButtonUp reports a click for these types even when
// the mouse is released off the button, while a plain button must be released on itself.
bool DropDownButton(TtsButtonType T)
{
    return T == btCombo || T == btDateTimeDropDown || T == btDateTimePopup;
}

bool Editable(TtsGridMode Mode) { return Mode == gmEdit || Mode == gmEditInsert; }

bool IsSpin(TtsButtonType T) { return T == btVertSpin || T == btHorzSpin; }

} // namespace

// Maps the grid's answer to a half: 1 steps up, 2 steps down, and any other result means the point
// is on no spin button.
TtsSpinButton TtsGridButtonPress::SpinHalf(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    int32_t Half = FGrid.SpinHalfAt(X, Y, ACol, ARow);
    return Half == 1 ? spbIncrement : Half == 2 ? spbDecrement : spbNone;
}

// ---- The open drop-down ----

bool TtsGridButtonPress::MouseOverCombo(int32_t X, int32_t Y)
{
    // The window of whichever drop-down is open, in screen coordinates.
    TtsDropDownForm *Form = FGrid.OpenDropDownForm();
    if (!Form)
        return false;
    // BoundsRect is in screen coordinates, so the point is converted before comparing. The left,
    // right and bottom edges count as inside, the top edge does not.
    const TPoint At = FGrid.ScreenPoint(TPoint{X, Y});
    const TRect R = Form->BoundsRect();
    return At.X >= R.Left && At.X <= R.Right && At.Y > R.Top && At.Y <= R.Bottom;
}

void TtsGridButtonPress::DateTimePopupButton(int32_t ACol, int32_t ARow)
{
    // The pop-up opens on the release of its button, where a drop-down
    // opens on the press.
    FGrid.OpenDateTimePopup(FGrid.DataColOf(ACol), FGrid.DataRowOf(ARow));
}

// ---- Hit tests ----

bool TtsGridButtonPress::ValidButton(int32_t X, int32_t Y, int32_t ACol, int32_t ARow,
                                     TtsButtonType Type)
{
    // An open drop-down covers the cells beneath it, so a point over its window must not hit their
    // buttons.
    if (FGrid.MouseOverCombo(X, Y))
        return false;
    // Position 0 is the row bar or heading, and the counts are one past the last position. The
    // test also keeps positions outside the grid away from the data lookups below.
    if (ACol < 1 || ARow < 1 || ACol >= FGrid.DisplayColCount() || ARow >= FGrid.DisplayRowCount())
        return false;
    if (!FGrid.InClientArea(X, Y) || Type == btNone)
        return false;
    const TtsPressSettings S = FGrid.PressSettings();
    // This setting waives the edit mode and read-only tests, but not the position, client area and
    // type tests above.
    if (S.AlwaysDetectButton)
        return true;
    return Editable(S.GridMode) &&
           !FGrid.CellReadOnly(FGrid.DataColOf(ACol), FGrid.DataRowOf(ARow));
}

// Besides answering, this leaves the button object of the tested cell in FCurrentButton, even when
// the point then misses it. MDButtonDown uses that object to work out the part of a selected cell
// to redraw.
bool TtsGridButtonPress::MouseOverButton(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    if (ACol < 1 || ARow < 1 || ACol >= FGrid.DisplayColCount() || ARow >= FGrid.DisplayRowCount())
        return false;
    TtsButtonType Type = FGrid.CellButtonType(FGrid.DataColOf(ACol), FGrid.DataRowOf(ARow));
    if (!ValidButton(X, Y, ACol, ARow, Type))
        return false;
    TtsCustomButton *Button = FGrid.CellButtonObject(ACol, Type);
    if (!Button)
        return false;
    FCurrentButton = Button;
    TRect R;
    if (!FGrid.CellBox(ACol, ARow, R))
        return false;
    // The button sits at the top right and leaves at least 3 pixels of the cell free. With a width
    // of 16, a cell from 100 to 200 is hit at X 185 to 200; a narrow one from 100 to 110 is hit at
    // 104 to 110.
    int32_t Left = std::max(R.Left + 3, R.Right - Button->FullWidth());
    return X > Left && X <= R.Right && Y >= R.Top &&
           Y <= std::min(R.Bottom, R.Top + Button->FullHeight());
}

// Widens the hit test for cells that can only be picked from a list: in ddDropDownList style a
// combo or date drop-down counts as hit anywhere in the cell, not just on its button.
bool TtsGridButtonPress::DrawButtonDown(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    if (ACol < 1 || ARow < 1 || ACol >= FGrid.DisplayColCount() || ARow >= FGrid.DisplayRowCount())
        return false;
    if (MouseOverButton(X, Y, ACol, ARow))
        return true;
    const int32_t DataCol = FGrid.DataColOf(ACol);
    const int32_t DataRow = FGrid.DataRowOf(ARow);
    TtsButtonType Type = FGrid.CellButtonType(DataCol, DataRow);
    return (Type == btCombo || Type == btDateTimeDropDown) && ValidButton(X, Y, ACol, ARow, Type) &&
           FGrid.CellDropDownStyle(DataCol, DataRow) == ddDropDownList;
}

// ---- Hot and pressed buttons ----

void TtsGridButtonPress::InvalidateButton(TGridCoord Cell)
{
    // Callers pass remembered cells without checking them: NoCell, or a cell that a smaller grid
    // no longer has, is skipped here.
    if (Cell.X >= 1 && Cell.Y >= 1 && Cell.X < FGrid.DisplayColCount() &&
        Cell.Y < FGrid.DisplayRowCount())
        FGrid.RedrawCell(Cell.X, Cell.Y);
}

// Makes Cell the hot cell and repaints both the one losing the raised look and the one gaining it.
// Passing NoCell leaves no cell hot.
void TtsGridButtonPress::SetButtonUp(TGridCoord Cell)
{
    if (FUpCell != Cell)
        InvalidateButton(FUpCell);
    FUpCell = Cell;
    InvalidateButton(Cell);
}

// Ends the hold: the spin timer stops first, and FDownCell is read for the repaint before LetGo
// gives the hold up. Callers that still need the pressed cell or half copy it beforehand.
void TtsGridButtonPress::ClearButtonDown()
{
    FGrid.StopSpinSteps();
    InvalidateButton(FDownCell);
    LetGo();
}

void TtsGridButtonPress::ResetButtonUp() { SetButtonUp(NoCell); }

void TtsGridButtonPress::ResetButtonDown()
{
    if (Held())
        ClearButtonDown();
}

void TtsGridButtonPress::ResetButton()
{
    FGrid.StopHoverTimer();
    ResetButtonUp();
    ResetButtonDown();
}

void TtsGridButtonPress::CheckResetButtons()
{
    // The counts are one past the last position, so with 5 display columns a remembered cell in
    // column 5 is already beyond the grid.
    auto Beyond = [this](TGridCoord C) {
        return C.X >= FGrid.DisplayColCount() || C.Y >= FGrid.DisplayRowCount();
    };
    if (DropCellsBeyond(Beyond))
        FGrid.StopSpinSteps();
}

void TtsGridButtonPress::MouseMoveDrawButton(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    if (!FGrid.ButtonsReact())
        return;
    if (!MouseOverButton(X, Y, ACol, ARow)) {
        if (HasUpCell())
            ResetButtonUp();
        return;
    }
    const TtsPressSettings S = FGrid.PressSettings();
    // The timer is started before the tests below, so for flat buttons it runs over any button
    // hit, whether or not that button turns hot.
    if (S.FlatButtons)
        FGrid.StartHoverTimer();
    TGridCoord Cell{ACol, ARow};
    // The previous hot cell is reset before the early returns below; otherwise it would stay
    // raised when the new cell turns out not to qualify.
    if (HasUpCell() && FUpCell != Cell)
        ResetButtonUp();
    if (FUpCell == Cell || S.GridMode == gmListBox)
        return;
    int32_t DataCol = FGrid.DataColOf(ACol);
    int32_t DataRow = FGrid.DataRowOf(ARow);
    // A read-only cell gets this far only under AlwaysDetectButton, and turns hot only when
    // ReadOnlyButton is set too.
    if (FGrid.CellReadOnly(DataCol, DataRow) && !S.ReadOnlyButton)
        return;
    bool Current = ACol == FGrid.CurrentDisplayCol() && ARow == FGrid.CurrentDisplayRow();
    // Flat buttons other than spin buttons may turn hot in any cell. The rest do so only outside
    // the current cell, and not when inactive buttons are drawn as background.
    if ((!S.FlatButtons || IsSpin(FGrid.CellButtonType(DataCol, DataRow))) &&
        (Current || S.InactiveButtonState == ibsBackGround))
        return;
    SetButtonUp(Cell);
}

// Asks for the pointer's position at this moment rather than relying on a mouse message, and drops
// the hot and pressed states when no button is under it.
void TtsGridButtonPress::CheckMousePosition()
{
    TPoint P = FGrid.PointerPos();
    TGridCoord Cell = FGrid.CellAt(P.X, P.Y);
    if (MouseOverButton(P.X, P.Y, Cell.X, Cell.Y))
        return;
    ResetButton();
}

// ---- The press ----

bool TtsGridButtonPress::CanMoveToPos(int32_t ACol, int32_t ARow)
{
    // A cell beyond the last one in view may be moved to only if the view reaches past the fixed
    // part. With FixedDisplayRows 1, a last row in view of 0 refuses the move and 1 allows it. In
    // list box mode only rows are tested.
    bool Ok = true;
    int32_t MaxRow = FGrid.LastRowInView();
    if (ARow > MaxRow)
        Ok = MaxRow >= FGrid.FixedDisplayRows();
    int32_t MaxCol = FGrid.LastColInView();
    if (FGrid.PressSettings().GridMode != gmListBox && ACol > MaxCol)
        Ok = Ok && MaxCol >= FGrid.FixedDisplayCols();
    return Ok;
}

// Runs a press in a fixed order: end the edit, drop the selection, move the current cell, take the
// mouse, press the button, call the handler for its type, and report the moves last. An edit that
// refuses to end stops it before anything is moved or pressed.
void TtsGridButtonPress::MDButtonDown(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    if (!FGrid.CanMoveToPos(ACol, ARow))
        return;
    const TtsPressSettings S = FGrid.PressSettings();
    // In list box mode a press selects or moves to the row and goes no further: no button is held
    // and the mouse is not captured here.
    if (S.GridMode == gmListBox) {
        if (S.RowSelectMode != rsNone) {
            FGrid.SelectRowsByMouse(X, Y, ACol, ARow);
        } else if (FGrid.RowSelectable(ARow) &&
                   FGrid.EndEditFor(FGrid.DataColOf(ACol), FGrid.DataRowOf(ARow))) {
            FGrid.DropSelection();
            FGrid.MoveCurrentTo(ACol, ARow);
            FGrid.DrawCurrentFocusRect();
        }
        FGrid.ReportSelectionChange();
        return;
    }
    int32_t DataCol = FGrid.DataColOf(ACol);
    int32_t DataRow = FGrid.DataRowOf(ARow);
    if (FGrid.CellReadOnly(DataCol, DataRow) && !FGrid.RowSelectable(ARow))
        return;
    if (!FGrid.EndEditFor(DataCol, DataRow))
        return;
    // The end of the edit may have moved the rows.
    const TGridCoord Under = FGrid.CellAt(X, Y);
    // When the point no longer lies on a row, the current row is kept and OnRow stays false. The
    // selection is still dropped and reported, but no button is pressed.
    bool OnRow = Under.Y >= 1 && Under.Y < FGrid.DisplayRowCount();
    ARow = OnRow ? Under.Y : FGrid.CurrentDisplayRow();
    // A read-only column cannot become current, so the press stays in the current column. The hit
    // test further down then decides whether the point is on that column's button.
    if (FGrid.ColumnReadOnly(FGrid.DataColOf(ACol)))
        ACol = FGrid.CurrentDisplayCol();
    auto IsCurrent = [&] {
        return ACol == FGrid.CurrentDisplayCol() && ARow == FGrid.CurrentDisplayRow();
    };
    // Worked out before the selection is dropped and the current cell moved, since both change the
    // answer. The same value must pair RedisplayControl(false) with RedisplayControl(true).
    bool Moves = FGrid.AnySelected() || !IsCurrent();
    if (Moves) {
        FGrid.RedisplayControl(false);
        FGrid.ClearCurrentFocusRect();
    }
    if (FGrid.CellShownSelected(ACol, ARow) && FCurrentButton) {
        // The inverted button part is put back before the selection goes,
        // so that the button shows in its own colours at once.
        TRect R = FGrid.DisplayCellRect(ACol, ARow);
        int32_t Left = std::max(R.Left + 3, R.Right - FCurrentButton->FullWidth());
        TRect B{Left, R.Top, R.Right, std::min(R.Bottom, R.Top + FCurrentButton->FullHeight())};
        FGrid.RedrawRect(B);
    }
    FGrid.DropSelection();
    if (!IsCurrent())
        FGrid.MoveCurrentTo(ACol, ARow);
    if (Moves)
        FGrid.RedisplayControl(true);
    FGrid.DrawCurrentFocusRect();
    BeginPress();
    // Tested again because the current cell may not have ended up at the target; no button is
    // pressed in a cell that is not current.
    if (OnRow && IsCurrent()) {
        // Status and capture are set before any handler runs, because SpinTimerActive requires
        // both for the repeated steps to go on.
        FGrid.ChangeMouseStatus(msButtonDown);
        FGrid.Capture(true);
        DataCol = FGrid.DataColOf(ACol);
        DataRow = FGrid.DataRowOf(ARow);
        // A point beside the button leaves nothing pressed, yet the switch below still runs. That
        // is how a click on the text of a drop-down list cell opens it without a pressed button.
        if (MouseOverButton(X, Y, ACol, ARow)) {
            PressOn(TGridCoord{ACol, ARow}, SpinHalf(X, Y, ACol, ARow));
            InvalidateButton(FDownCell);
        }
        TtsButtonType Type = FGrid.CellButtonType(DataCol, DataRow);
        try {
            switch (Type) {
            case btCombo:
                FGrid.ComboButtonDown(ACol, ARow);
                break;
            case btDateTimeDropDown:
                FGrid.DateTimeDropDownButton(ACol, ARow);
                break;
            case btNormal:
            case btDateTimePopup:
                FGrid.ButtonDown(DataCol, DataRow);
                break;
            case btVertSpin:
            case btHorzSpin:
                // The half is copied so that both calls below get the same one, even if the first
                // handler ends the press.
                if (const TtsSpinButton Spin = FDownSpin; FIsDown && Spin != spbNone) {
                    FGrid.SpinButtonDown(DataCol, DataRow, Spin);
                    FGrid.SpinRepeat(DataCol, DataRow, FirstSpinStep(), Spin);
                    if (FGrid.CellSpinOptions(DataCol, DataRow) & SpinOptionBit(spoAutoRepeat))
                        FGrid.StartSpinSteps(true);
                }
                break;
            default:
                break;
            }
            // A handler may have lost the capture, for example by opening a window. The release
            // may then not arrive here, so the button is let go at once.
            if (!FGrid.Captured())
                ClearButtonDown();
        } catch (...) {
            // The press is over: nothing stays pressed or captured.
            ClearButtonDown();
            FGrid.Capture(false);
            throw;
        }
    }
    // Reported after the whole press, so that handlers see the final current cell and selection.
    FGrid.ReportCurrentCellMoves();
    FGrid.ReportSelectionChange();
}

// ---- Holding and sliding ----

void TtsGridButtonPress::MouseMoveButtonDown(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    TGridCoord Current{FGrid.CurrentDisplayCol(), FGrid.CurrentDisplayRow()};
    // Turns the pressed button back into a raised one. The cell is copied first because
    // ClearButtonDown gives it up.
    auto LetGoHere = [&] {
        TGridCoord Was = FDownCell;
        ClearButtonDown();
        SetButtonUp(Was);
    };
    if (FGrid.MouseOverCombo(X, Y)) {
        if (FIsDown)
            LetGoHere();
        // Letting the capture go hands the mouse to the drop-down window, so a drag from the
        // button can continue in its list.
        FGrid.Capture(false);
        return;
    }
    bool OnCurrent = ACol == Current.X && ARow == Current.Y;
    if (OnCurrent && MouseOverButton(X, Y, ACol, ARow)) {
        TtsSpinButton Over = SpinHalf(X, Y, ACol, ARow);
        TtsSpinButton Down = FDownSpin;
        // Sliding back presses the button again only if the press began on it and, for a spin
        // button, on the same half. FDownSpin keeps the half where the press began, while
        // FPressedSpin is the half held now.
        if (!FIsDown && FPressOnButton && (Down == spbNone || Over == Down)) {
            Hold(Current);
            InvalidateButton(Current);
            if (Down != spbNone &&
                FGrid.CellSpinOptions(FGrid.DataColOf(ACol), FGrid.DataRowOf(ARow)) &
                    SpinOptionBit(spoAutoRepeat))
                FGrid.StartSpinSteps(FFirstSpin);
        } else if (FIsDown && FPressedSpin != spbNone && Over != FPressedSpin) {
            // Sliding from one half to the other releases the button and does not press the new
            // half. A press begun on the upper half resumes only when the mouse returns there.
            LetGoHere();
        }
        return;
    }
    if (FIsDown)
        LetGoHere();
}

// Repeating needs focus, status, capture, a held half and a running timer all at once; losing any
// of them ends the steps at the next timer event.
bool TtsGridButtonPress::SpinTimerActive()
{
    return FGrid.GridFocused() && FGrid.CurrentMouseStatus() == msButtonDown && FGrid.Captured() &&
           FIsDown && FPressedSpin != spbNone && FGrid.SpinStepsRunning();
}

void TtsGridButtonPress::ResetSpinTimer() { FGrid.StopSpinSteps(); }

void TtsGridButtonPress::SpinTimerEvent()
{
    if (!SpinTimerActive()) {
        FGrid.StopSpinSteps();
        ResetButton();
        return;
    }
    // The timer can fire before a step is due, as the start and repeat delays differ; such an
    // event changes nothing.
    if (!FGrid.SpinStepDue())
        return;
    const int32_t Count = RepeatSpinStep();
    try {
        FGrid.SpinRepeat(FGrid.CurrentDataCol(), FGrid.CurrentDataRow(), Count, FPressedSpin);
    } catch (...) {
        // The press ends before the exception goes on, since a timer left running would call the
        // failing handler again.
        ClearButtonDown();
        FGrid.RedrawCell(FGrid.CurrentDisplayCol(), FGrid.CurrentDisplayRow());
        throw;
    }
}

// ---- The release ----

void TtsGridButtonPress::MUButtonUp(int32_t X, int32_t Y)
{
    // If the mouse slid off before the release no cell is held any more, and the current cell
    // stands in, as a press is made there.
    TGridCoord Down = FDownCell.X >= 0
                          ? FDownCell
                          : TGridCoord{FGrid.CurrentDisplayCol(), FGrid.CurrentDisplayRow()};
    // Spin and WasDown are copied before ClearButtonDown resets the hold; the reports below depend
    // on them.
    TtsSpinButton Spin = FPressedSpin;
    bool WasDown = FIsDown;
    if (Held())
        ClearButtonDown();
    const TGridCoord Under = FGrid.CellAt(X, Y);
    const int32_t Col = Under.X;
    const int32_t Row = Under.Y;
    if (HasUpCell() && FUpCell != Under)
        ResetButtonUp();
    bool OverUnder = MouseOverButton(X, Y, Col, Row);
    if (OverUnder && Editable(FGrid.PressSettings().GridMode) &&
        !FGrid.CellReadOnly(FGrid.DataColOf(Col), FGrid.DataRowOf(Row)))
        SetButtonUp(Under);
    // Past this point there are only reports. The pressed and hot looks are already put right, so
    // a consumed press leaves nothing drawn wrongly.
    if (FGrid.PressConsumed())
        return;
    // This is the type under the release point, while clicks are reported for the pressed cell.
    // Outside the data cells it is btNone, which leaves at most a spin up to report.
    TtsButtonType Type =
        Col >= 1 && Row >= 1 && Col < FGrid.DisplayColCount() && Row < FGrid.DisplayRowCount()
            ? FGrid.CellButtonType(FGrid.DataColOf(Col), FGrid.DataRowOf(Row))
            : btNone;
    bool OverDown = MouseOverButton(X, Y, Down.X, Down.Y);
    int32_t DownCol = FGrid.DataColOf(Down.X);
    int32_t DownRow = FGrid.DataRowOf(Down.Y);
    // Released on the text of its own cell, a btNormal button gets no click but still an up; a
    // btCombo button gets both.
    if (OverDown || DropDownButton(Type)) {
        if (ListButton(Type)) {
            FGrid.ButtonClick(DownCol, DownRow);
            if (Type == btDateTimePopup) {
                // The button is reset before the pop-up opens, so that it does not stay raised or
                // pressed beneath it.
                ResetButton();
                FGrid.DateTimePopupButton(Down.X, Down.Y);
            }
        } else if (WasDown && Spin != spbNone) {
            // A spin click needs the half to be still held at the release; sliding off it first
            // leaves just the up report or none.
            FGrid.SpinButtonClick(DownCol, DownRow, Spin);
        }
    }
    if (ListButton(Type))
        FGrid.ButtonUp(FGrid.CurrentDataCol(), FGrid.CurrentDataRow());
    else if (Spin != spbNone)
        FGrid.SpinButtonUp(FGrid.CurrentDataCol(), FGrid.CurrentDataRow(), Spin);
}

// ---- Spin steps ----

void TtsGridButtonPress::CheckSpinIncrement(int32_t DataCol, int32_t DataRow, TtsSpinButton Button)
{
    // Steps the value in the cell's editor by itself, for cells with spoAutoIncrement. The new
    // value is worked out first, offered to the event, and typed only if it is accepted and still
    // differs from the cell's.
    if (!(FGrid.CellSpinOptions(DataCol, DataRow) & SpinOptionBit(spoAutoIncrement)))
        return;
    TtsControlType Type = FGrid.CellControlType(DataCol, DataRow);
    if (Type == ctNone || Type == ctCheck)
        return;
    TtsCurrentCell *Cell = FGrid.CurrentCellBuffer();
    if (!FGrid.EditorOpen()) {
        if (!FGrid.OpenEditor(tsNone, false))
            return;
        Cell->SetSelLength(0);
        // The buffer only mirrors the stored value while no edit is open;
        // an open edit's value is all there is of it and stays.
        if (!FGrid.CellEditOpen())
            Cell->ClearBuffer();
    }
    // Pos and Len mark the changed number as an offset and length within the new text. The event
    // may alter them, and the caret is placed from them.
    int32_t Pos = 0;
    int32_t Len = 0;
    Variant Value;
    if (Type == ctText) {
        Value = IncrementTextValue(DataCol, DataRow, Button, Len, Pos);
    } else if (Type == ctPicture) {
        Value = IncrementPictureValue(Button);
        // A picture name changes as a whole, so the marked part runs from 0 over its full length.
        if (Value.IsString() && !VariantEqual(Value, Cell->GetValue()))
            Len = static_cast<int32_t>(Value.AsString().size());
    }
    // Checked before the event and again after it, because a handler may replace Value or change
    // the cell. An empty Value stands for a refused step.
    auto Changes = [&] { return !Value.IsEmpty() && !VariantEqual(Value, Cell->GetValue()); };
    if (!Changes())
        return;
    bool Accept = true;
    FGrid.FireSpinIncrement(DataCol, DataRow, Button, Value, Pos, Len, Accept);
    if (!Accept || !Changes() || !FGrid.StartEditorEdit(false))
        return;
    Value = FGrid.TypeValue(Type, Value);
    if (Type == ctText && FGrid.EditBoxActive()) {
        // The caret goes just after the changed number.
        TtsGridEditBox *Box = FGrid.CellEditBox();
        // Counted from the end of the text, so a box text longer or shorter than Value still gives
        // the right place. For "a10b" with Pos 1 and Len 2 the caret is 4 + 1 + 2 - 4 = 3, just
        // after the 0.
        int32_t Caret = static_cast<int32_t>(Box->Text().size()) + Pos + Len -
                        static_cast<int32_t>(VarToStr(Value).size());
        Box->SetSelByteStart(std::clamp(Caret, 0, static_cast<int32_t>(Box->Text().size())));
        Box->TextPosToSelStart();
    }
}

Variant TtsGridButtonPress::IncrementTextValue(int32_t DataCol, int32_t DataRow,
                                               TtsSpinButton Button, int32_t &Len, int32_t &Pos)
{
    double Step = FGrid.CellSpinIncrement(DataCol, DataRow);
    if (Button == spbDecrement)
        Step = -Step;
    TtsGridEditBox *Box = FGrid.CellEditBox();
    // An empty text steps from 0.
    const bool Empty = Box->Text().empty();
    const AnsiString Text = Empty ? AnsiString(1, '0') : Box->Text();
    const int32_t Caret = Empty ? 0 : Box->CaretPos();
    AnsiString Stepped = IncStrAtPos(Text, Caret, Pos, Len, Step);
    Variant Value(Stepped);
    // A step that leaves the text as it was needs no mask check.
    if (Stepped != Box->Text())
        CheckIncrementValue(DataCol, DataRow, Value, Len, Pos);
    return Value;
}

// Fits a stepped text to the cell's mask by trying it with the plain and the padded number. Value
// and Len change when the padded form is chosen, and Value is emptied when neither form fits.
void TtsGridButtonPress::CheckIncrementValue(int32_t DataCol, int32_t DataRow, Variant &Value,
                                             int32_t &Len, int32_t &Pos)
{
    TtsMaskItem *Mask = FGrid.CellMask(DataCol, DataRow);
    if (!Mask || !(Mask->GetAutoFill() & MaskCheckBit(mcOnEdit)))
        return;
    const AnsiString NewText = VarToStr(Value);
    const AnsiString OldText = FGrid.CellEditBox()->Text();
    // The mask works on a scratch string that is thrown away, so this only tests T, with the
    // position set just past its end, and fills nothing into Value.
    auto Valid = [&](const AnsiString &T, bool Full) {
        AnsiString Insert;
        return Mask->ValidInput(T, Insert, static_cast<int32_t>(T.size()) + 1, Full, false);
    };
    const int32_t NewSize = static_cast<int32_t>(NewText.size());
    // Keeps the marked part inside the new text, as the substr calls below need.
    Pos = std::clamp(Pos, 0, NewSize);
    Len = std::clamp(Len, 0, NewSize - Pos);
    AnsiString Number = NewText.substr(static_cast<size_t>(Pos), static_cast<size_t>(Len));
    // The old number stood at the same place, as long as the text then was.
    int32_t OldLen = Len - (NewSize - static_cast<int32_t>(OldText.size()));
    // Stepping "a9b" to "a10b" gives Len 2 and sizes 4 and 3, so OldLen is 2 - (4 - 3) = 1 and Old
    // is "9". From "x10" to "x9" it is 1 - (2 - 3) = 2, giving "10".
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
        // The padded number may have another length, and the caret is placed by it. Pos stays
        // right because the prefix is unchanged.
        Len = static_cast<int32_t>(Padded.size());
    };
    // When the number is only part of the text, the padded form goes first and needs to be just a
    // valid beginning; the suffix is not tested.
    if (Len != NewSize && Valid(Prefix + Padded, false)) {
        UsePadded();
        return;
    }
    // Otherwise the padded form replaces the plain one only where the plain one fails in full and
    // the padded one passes.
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
    // An empty value makes CheckSpinIncrement drop the step, so the cell keeps its text.
    Value = Variant();
}

Variant TtsGridButtonPress::IncrementPictureValue(TtsSpinButton Button)
{
    TtsImageList *List = FGrid.PictureList();
    if (!List)
        return Variant();
    Variant Current = FGrid.CurrentCellBuffer()->GetValue();
    // An empty cell is handed on as an empty string; otherwise it would fail the string test below
    // and could not be stepped.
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
    // The value has the form set.name: set "Flags" and name "Blue" give "Flags.Blue", and without
    // a set just "Blue".
    AnsiString SetName = Trim(Image->GetSetName());
    AnsiString Name = Trim(Image->GetName());
    if (SetName.empty())
        return Variant(Name);
    SetName += '.';
    SetName += Name;
    return Variant(SetName);
}

// ---- Heading buttons ----

bool TtsGridButtonPress::ButtonInColHeading(int32_t ACol)
{
    // A column set to cbGrid follows the grid's HeadingButton; any other setting of the column
    // overrides it. This covers the small button, IsColHeadingButton the whole heading.
    const TtsColHeadingButton Kind = FGrid.ColHeadingButton(ACol);
    return (FGrid.PressSettings().HeadingButton == hbButton && Kind == cbGrid) || Kind == cbButton;
}

bool TtsGridButtonPress::IsColHeadingButton(int32_t ACol)
{
    const TtsColHeadingButton Kind = FGrid.ColHeadingButton(ACol);
    return (FGrid.PressSettings().HeadingButton == hbCell && Kind == cbGrid) || Kind == cbCell;
}

bool TtsGridButtonPress::MouseOverHeadingButton(int32_t X, int32_t Y, int32_t ACol)
{
    if (!ButtonInColHeading(ACol))
        return false;
    const TRect B = FGrid.HeadingButtonRect(ACol);
    // At most the top 14 pixels respond: in a rectangle from 0 to 20 the last Y that hits is 13,
    // in one from 0 to 10 it is 9.
    return X >= B.Left && X < B.Right && Y < std::min(B.Bottom, B.Top + 14);
}

bool TtsGridButtonPress::CanClickHeading(int32_t X, int32_t Y, int32_t ACol)
{
    // FHeadingDownCol is 0 or more while a heading is held, so a second press cannot start before
    // the first is released.
    if (FHeadingDownCol >= 0 || ACol < 1 || ACol >= FGrid.DisplayColCount())
        return false;
    if (FGrid.ColSelected(ACol))
        return false;
    if (MouseOverHeadingButton(X, Y, ACol))
        return true;
    return IsColHeadingButton(ACol) && FGrid.HeadingShown() && Y <= FGrid.HeadingRowHeight();
}

bool TtsGridButtonPress::HeadingHeldAsCell(int32_t ACol) const
{
    // Tells a heading pressed as a whole from one pressed through its small button, which
    // FHeadingByButton marks.
    return FHeadingDownCol >= 0 && ACol >= 1 && ACol < FGrid.DisplayColCount() &&
           HeadingHeld(FGrid.DataColOf(ACol)) && !FHeadingByButton;
}

void TtsGridButtonPress::MDHeadingDown(TMouseButton Button)
{
    // FHeadingDownCol must be set before this call, and it is a data column. The status test keeps
    // a press already under way from being started and reported twice.
    if (FHeadingDownCol < 0 || FGrid.CurrentMouseStatus() == msHeadingDown)
        return;
    FGrid.ChangeMouseStatus(msHeadingDown);
    FGrid.Capture(true);
    int32_t ACol = FGrid.DisplayColOf(FHeadingDownCol);
    HoldHeading(ButtonInColHeading(ACol));
    FGrid.RedrawCell(ACol, 0);
    // Runs when FireHeadingDown returns and also when it throws. If the handler lost the capture,
    // the heading would otherwise stay drawn as pressed.
    struct Release
    {
        TtsGridButtonPress &P;
        int32_t Col;
        ~Release()
        {
            if (P.FGrid.Captured())
                return;
            P.UnpressHeading();
            P.FGrid.RedrawCell(Col, 0);
        }
    } Guard{*this, ACol};
    FGrid.FireHeadingDown(FHeadingDownCol, Button);
}

void TtsGridButtonPress::MUHeadingUp(TMouseButton Button)
{
    // Copied first because LetHeadingGo clears the press. Handlers get the up before the click,
    // and the click only if the heading was still shown pressed.
    const int32_t DataCol = FHeadingDownCol;
    const bool WasPressed = FHeadingPressed;
    LetHeadingGo(Button);
    if (DataCol >= 0 && WasPressed)
        FGrid.FireHeadingClick(DataCol);
}

// Ends the press with an up report, as for the left button, but without a click.
void TtsGridButtonPress::CancelHeadingPress() { LetHeadingGo(mbLeft); }

void TtsGridButtonPress::LetHeadingGo(TMouseButton Button)
{
    const int32_t DataCol = FHeadingDownCol;
    const bool WasPressed = FHeadingPressed;
    // The press is given up before the repaint and the event, so neither still finds the heading
    // held.
    ReleaseHeading();
    if (DataCol < 0)
        return;
    if (WasPressed)
        FGrid.RedrawCell(FGrid.DisplayColOf(DataCol), 0);
    FGrid.FireHeadingUp(DataCol, Button);
}

void TtsGridButtonPress::MouseMoveHeadingDown(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    // The held column is kept as a data column, so its display position is looked up again at
    // every move.
    int32_t Held = FGrid.DisplayColOf(FHeadingDownCol);
    bool OnHeld = ACol == Held && ARow == 0 && Y > 0;
    bool Small = ButtonInColHeading(Held);
    // Starts from the present look: if the heading is neither kind of button, a mouse still on it
    // changes nothing.
    bool Show = FHeadingPressed;
    if (!OnHeld)
        Show = false;
    else if (Small)
        Show = MouseOverHeadingButton(X, Y, Held);
    else if (IsColHeadingButton(Held))
        Show = true;
    if (Show != FHeadingPressed) {
        ShowHeadingPressed(Show);
        FGrid.RedrawCell(Held, 0);
    }
}
