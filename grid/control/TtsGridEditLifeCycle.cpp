// The editing life cycle: a cell edit nested in a row edit, each opened and
// ended with events that may refuse; the value while it is typed; the mask
// check when a cell edit ends; undo of the cell and of the row; opening
// and closing the editor; the grid's own editing keys. Every busy flag is
// put back in a final step, so that a handler that raises never leaves the
// grid refusing edits or keys for good.
#include "grid/control/TtsGridEditLifeCycle.h"

#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsCurrentCell.h"
#include "grid/control/TtsDrawData.h"
#include "grid/control/TtsGridEditHost.h"
#include "grid/parts/TtsCustomGridControl.h"
#include "grid/support/TSMask.h"
#include "platform/vcl/VirtualKeys.h"

// ---- Starting ----

bool TtsGridEditLifeCycle::StartCellEdit()
{
    if (FCellEditing)
        return true;
    bool Cancel = false;
    FGrid.DoStartCellEdit(FGrid.CurrentDataCol(), Variant(FGrid.CurrentDataRow()), Cancel);
    if (!Cancel)
        KeepCellBefore();
    return !Cancel;
}

void TtsGridEditLifeCycle::KeepCellBefore()
{
    FCellBeforeKept = FGrid.CurCellControlType() == ctText &&
                      FGrid.StoredText(FGrid.CurrentDataCol(), FGrid.CurrentDataRow(), FCellBefore);
}

bool TtsGridEditLifeCycle::StartRowEdit()
{
    if (FRowEditing)
        return true;
    bool Cancel = false;
    FGrid.DoStartRowEdit(Variant(FGrid.CurrentDataRow()), Cancel);
    if (!Cancel)
        FGrid.BackupEditedRow(FGrid.CurrentDataRow());
    return !Cancel;
}

bool TtsGridEditLifeCycle::StartEdit()
{
    if (!FGrid.CurrentCellEditable())
        return false;
    if (!FGrid.StartCellEdit() || !FGrid.StartRowEdit())
        return false;
    CellAndRowOpened();
    FGrid.RedrawRowIndicator();
    return true;
}

bool TtsGridEditLifeCycle::EditRow()
{
    if (FRowEditing)
        return true;
    if (!FGrid.StartRowEdit())
        return false;
    RowOpened();
    return true;
}

void TtsGridEditLifeCycle::ControlEdit(bool &Cancel)
{
    // The control may keep the focus where it can edit nothing: parked over
    // a read-only cell, or left over a grid that lost its last data column
    // or row. A key there opens no edit that nothing could end; the
    // insertion row of a grid without data rows is entered by it.
    Cancel = true;
    FGrid.EnterStandingInsertRow();
    if (!FGrid.CurrentCellEditable() || !FGrid.CellControlActive())
        return;
    Cancel = !FGrid.StartCellEdit();
    if (!Cancel)
        Cancel = !FGrid.StartRowEdit();
}

void TtsGridEditLifeCycle::ControlCanChange(bool ByUser, bool &Cancel)
{
    Cancel = false;
    if (FInCellLoaded)
        return;
    if (FStartEditLock == 0 && ByUser)
        Cancel = !FGrid.StartCellChange(FGrid.CurrentDataCol(), true);
}

void TtsGridEditLifeCycle::SetEnableStartEdit(bool Value)
{
    if (!Value)
        ++FStartEditLock;
    else if (FStartEditLock > 0)
        --FStartEditLock;
}

// ---- The value while it is typed ----

namespace {

// Whether a control's value is one a cell of the type holds: the edit box
// gives texts, the check box check states, and the plain control nothing.
// A check state taken for a picture would be read as a bitmap's address.
bool GivesValuesFor(const TtsCustomGridControl *A, TtsControlType Type)
{
    if (A->IsEditControl())
        return Type == ctText;
    if (dynamic_cast<const TtsCheckGridControl *>(A))
        return Type == ctCheck;
    return false;
}

} // namespace

void TtsGridEditLifeCycle::ControlNotifyChanged(bool ValueChanged)
{
    TtsCustomGridControl *A = FActiveControl;
    if (FInCellLoaded || !A)
        return;
    TtsCurrentCell *Cell = FGrid.CurrentCellBuffer();
    Cell->SetSelection(A->GetSelStart(), A->GetSelLength());
    if (!ValueChanged || !GivesValuesFor(A, FGrid.CurCellControlType()))
        return;
    Variant Value = A->GetValue();
    Cell->SetBuffer(Value, false);
    int32_t Col = FGrid.CurrentDataCol();
    int32_t Row = FGrid.CurrentDataRow();
    if (FStartEditLock == 0 && Col >= 1 && Row >= 1)
        FGrid.StoreTypedValue(Col, Row, Value);
}

void TtsGridEditLifeCycle::ControlChanged(bool Edited, bool ByKey, bool Position)
{
    if (!Edited || FInCellLoaded || !FActiveControl ||
        !GivesValuesFor(FActiveControl, FGrid.CurCellControlType()))
        return;
    CellChanged();
    if (FGrid.RowIndicatorShown())
        FGrid.RedrawRowIndicator();
    FGrid.InsertRowTyped();
    // A value put into the insertion row other than by a key is no edit of
    // the application's to hear about.
    if (!ByKey && FGrid.OnInsertRow())
        return;
    FGrid.CellEdit(FGrid.CurrentDataCol(), FGrid.CurrentDataRow(), ByKey);
    RowFollowsCell();
    FGrid.ComboFollowsEdit(Position);
}

void TtsGridEditLifeCycle::CellEdit(int32_t DataCol, int32_t DataRow, bool ByUser)
{
    TtsCurrentCell *Cell = FGrid.CurrentCellBuffer();
    if (Cell->ValueSet(DataCol, DataRow))
        FGrid.StoreTypedValue(DataCol, DataRow, Cell->BufferValue());
    FGrid.DoCellEdit(DataCol, Variant(DataRow), ByUser);
}

void TtsGridEditLifeCycle::SetControlValue(const Variant &Value, bool AsEdit, bool ByKey)
{
    // The value goes to the adapter of the cell's control type, also while
    // no editor is shown, so that the buffer and the selection are its.
    const TtsControlType ControlType = FGrid.CurCellControlType();
    TtsCustomGridControl *A = FGrid.ServeWithControl(ControlType);
    Variant Shown = CheckStrValue(ControlType, Value);
    if (AsEdit)
        A->SetEditValue(Shown, ByKey);
    else
        A->SetValue(Shown);
    const TtsTextSelectMode Mode = FGrid.CellTextSelectMode();
    if (Mode == tsAll)
        A->SelectAll();
    else if (Mode == tsNone)
        A->SetSelLength(0);
    if (Mode != tsCurrent && A->IsEditControl()) {
        // The selection just made is the cell's own.
        FGrid.CurrentCellBuffer()->SetSelection(A->GetSelStart(), A->GetSelLength());
    }
    FGrid.SetCellTextSelectMode(tsCurrent);
}

void TtsGridEditLifeCycle::ControlWantsKey(uint16_t Key, bool &Want)
{
    Want = true;
    if (Key == VK_ESCAPE && !FCellEditing && !FRowEditing && !FGrid.MouseDragging() &&
        !FGrid.OnInsertRow())
        Want = false;
}

void TtsGridEditLifeCycle::ControlCellLoaded(const TtsDrawData &DD)
{
    // The current cell painted from its stored value hands that value to
    // the control standing over it, so that both show the same.
    if (!FControlShown || !FActiveControl || DD.DisplayCol != FGrid.CurrentDisplayCol() ||
        DD.DisplayRow != FGrid.CurrentDisplayRow() ||
        FGrid.CurrentCellBuffer()->ValueSet(DD.DataCol, DD.DataRow))
        return;
    // Giving the control the stored value is no edit.
    struct StartEditOff
    {
        TtsGridEditLifeCycle &Editing;
        explicit StartEditOff(TtsGridEditLifeCycle &E) : Editing(E)
        {
            Editing.SetEnableStartEdit(false);
        }
        ~StartEditOff() { Editing.SetEnableStartEdit(true); }
    } Guard(*this);
    SetControlValue(FLoadedValue, false, false);
}

// A move of the current cell to another cell drops the buffer and closes
// the editor back to its resting state, then brings the control along.
void TtsGridEditLifeCycle::CurrentCellMoved()
{
    FGrid.DropTypedValue();
    FGrid.SetCellTextSelectMode(tsAll);
    FEditorEnabled = FGrid.EditorAlwaysShown();
    FGrid.FollowInsertRow();
    if (!FGrid.CellControlsMade() && !FGrid.WindowMade())
        return;
    FGrid.PlaceCellControl();
    if (FControlShown && FActiveControl && FActiveControl->IsEditControl())
        FGrid.CurrentCellBuffer()->FetchCellValue();
}

// ---- Ending ----

bool TtsGridEditLifeCycle::CheckEndEdit(int32_t DataCol, int32_t DataRow, bool ByUser)
{
    if (FEndEditBusy)
        return true;
    if (!FCellEditing && !FRowEditing)
        return true;
    auto Busy = WhileEndingEdit();
    if (DataRow != FGrid.CurrentDataRow())
        return FGrid.CanEndEdit(ByUser);
    if (DataCol == FGrid.CurrentDataCol())
        return true;
    return FGrid.CanEndCellEdit(ByUser);
}

bool TtsGridEditLifeCycle::CanEndEdit(bool ByUser)
{
    return FGrid.CanEndCellEdit(ByUser) && FGrid.CanEndRowEdit(ByUser);
}

bool TtsGridEditLifeCycle::CanEndCellEdit(bool)
{
    if (!FCellEditing)
        return true;
    FGrid.CompleteFromCombo();
    if (!FGrid.CheckMaskValue() || !FGrid.EndCellEdit()) {
        ++FEndsRefused;
        return false;
    }
    ResetCellEdit();
    FCellBeforeKept = false;
    // The value kept is what the control's next undo goes back to, not the
    // one from before the edit just ended.
    if (FActiveControl)
        FActiveControl->KeepValue();
    return true;
}

bool TtsGridEditLifeCycle::EndCellEdit()
{
    bool Cancel = false;
    try {
        FGrid.DoEndCellEdit(FGrid.CurrentDataCol(), Variant(FGrid.CurrentDataRow()), Cancel);
    } catch (...) {
        // A handler that fails keeps the cell edit open, as a refusal does.
        return false;
    }
    return !Cancel;
}

bool TtsGridEditLifeCycle::CanEndRowEdit(bool)
{
    if (!FRowEditing)
        return true;
    if (!FGrid.EndRowEdit()) {
        ++FEndsRefused;
        return false;
    }
    ResetEdit(FGrid.CurrentDataRow());
    return true;
}

bool TtsGridEditLifeCycle::EndRowEdit()
{
    bool Cancel = false;
    FGrid.DoEndRowEdit(Variant(FGrid.CurrentDataRow()), Cancel);
    if (!Cancel)
        FGrid.DropEditedRowBackup();
    return !Cancel;
}

void TtsGridEditLifeCycle::ResetEdit(int32_t DataRow)
{
    if (!FRowEditing)
        return;
    FGrid.MarkRowChanged(DataRow, FCurrentRowChanged);
    RowEnded();
}

bool TtsGridEditLifeCycle::EndEdit(bool Cancel)
{
    if (Cancel) {
        bool WasEditing = false;
        bool RestoreText = false;
        return UndoEdit(true, false, WasEditing, RestoreText);
    }
    return CheckEndEdit(-1, -1, false);
}

bool TtsGridEditLifeCycle::CheckMaskValue()
{
    TtsMaskItem *Mask = FGrid.CurrentCellMask();
    if (!Mask || !(Mask->GetEvaluate() & MaskCheckBit(mcOnExit)))
        return true;
    AnsiString Text = VarToStr(FGrid.CurrentCellBuffer()->GetValue());
    AnsiString Fill;
    bool AutoFill = (Mask->GetAutoFill() & MaskCheckBit(mcOnExit)) != 0;
    if (!Mask->ValidInput(Text, Fill, static_cast<int32_t>(Text.size()) + 1, true, AutoFill)) {
        bool Accept = false;
        FGrid.AskInvalidMaskValue(Accept);
        return Accept;
    }
    if (!Fill.empty()) {
        // The completed text becomes the value, the caret after it.
        AnsiString Whole = Text + Fill;
        SetControlValue(Variant(Whole), true, false);
        FActiveControl->SetSelStart(static_cast<int32_t>(Whole.size()));
    }
    return true;
}

// ---- Undo ----

bool TtsGridEditLifeCycle::UndoCellEdit(bool ByUser)
{
    bool Cancel = false;
    FGrid.DoUndoCellEdit(FGrid.CurrentDataCol(), Variant(FGrid.CurrentDataRow()), ByUser, Cancel);
    return !Cancel;
}

bool TtsGridEditLifeCycle::UndoRowEdit(bool ByUser, bool Undo)
{
    if (!Undo)
        return true;
    // The handler may move the current row or remove rows: the backup
    // belongs to the row being undone, and goes nowhere once that is gone.
    const int32_t DataRow = FGrid.CurrentDataRow();
    bool Cancel = false;
    FGrid.DoUndoRowEdit(Variant(DataRow), ByUser, Cancel);
    if (!Cancel)
        FGrid.RestoreEditedRow(DataRow);
    return !Cancel;
}

bool TtsGridEditLifeCycle::UndoEdit(bool EndAll, bool ByUser, bool &WasEditing, bool &RestoreText)
{
    auto Busy = WhileUndoing();
    const int32_t DataCol = FGrid.CurrentDataCol();
    const int32_t DataRow = FGrid.CurrentDataRow();
    bool RowUndo = false;
    FGrid.CheckUndoRowEdit(EndAll, RowUndo);
    bool Cell = FCellEditing;
    WasEditing = RowUndo || Cell;
    RestoreText = false;
    bool Ok = true;
    if (Cell)
        Ok = FGrid.UndoCellEdit(ByUser);
    if (RowUndo && Ok)
        Ok = FGrid.UndoRowEdit(ByUser, RowUndo);
    if (!Ok)
        return false;
    RestoreText = true;
    // A handler that moved the current cell leaves the editor over another
    // cell: it shows that cell's stored value, not the undone text.
    const bool Moved = FGrid.CurrentDataCol() != DataCol || FGrid.CurrentDataRow() != DataRow;
    bool Reload = Moved || (Cell && !ByUser) || (RowUndo && !Cell);
    // Where the grid stores the values, the store is put back (the row from
    // its copy, the cell to what it held as its edit began) and the cell
    // shows it again. The edit box's own memory of its text before is not
    // relied on: a box shown anew over the cell during the edit has none,
    // and one whose last edit ended under another control an older one.
    Variant Stored;
    if (!Moved && FGrid.StoredText(DataCol, DataRow, Stored)) {
        if (!RowUndo && FCellBeforeKept && FGrid.CurCellControlType() == ctText) {
            FGrid.StoreTypedValue(DataCol, DataRow, FCellBefore);
            Reload = true;
        }
        Reload = Reload || RowUndo;
    }
    FCellBeforeKept = false;
    if (Reload) {
        // The cell shows the stored value again.
        FGrid.DropTypedValue();
        RestoreText = false;
    }
    if (RowUndo) {
        RowUndone();
        FGrid.TakeBackInsertRow();
        FGrid.RedrawRowIndicator();
        FGrid.RedrawCurrentRow();
    } else if (Cell) {
        CellUndone();
        FGrid.RedrawCurrentCell();
    }
    if (Reload && FControlShown && FActiveControl)
        FGrid.ReloadCellText();
    return true;
}

void TtsGridEditLifeCycle::ControlUndoChanged(bool ByUser, bool &Cancel)
{
    bool WasEditing = false;
    bool RestoreText = false;
    Cancel = !(UndoEdit(false, ByUser, WasEditing, RestoreText) && RestoreText);
}

// ---- The editor ----

bool TtsGridEditLifeCycle::EditorActive()
{
    return FGrid.CellControlActive() && FEditorEnabled && FGrid.CurrentCellEditable();
}

void TtsGridEditLifeCycle::CheckEnableControl(bool Enable, bool Redisplay,
                                              TtsTextSelectMode SelectMode)
{
    if (FEditorEnabled == Enable)
        return;
    FEditorEnabled = Enable;
    if (EditorActive())
        FGrid.SelectEditorText(SelectMode);
    if (Redisplay)
        FGrid.RedisplayControl(true);
}

bool TtsGridEditLifeCycle::InternalShowEditor(TtsTextSelectMode SelectMode, bool UpdateNow)
{
    if (!FGrid.CurrentCellEditable() || FEditorEnabled || !FGrid.CellControlActive())
        return false;
    bool Cancel = false;
    FGrid.DoShowEditor(FGrid.CurrentDataCol(), Variant(FGrid.CurrentDataRow()), Cancel);
    if (Cancel)
        return false;
    FGrid.ClearCurrentFocusRect();
    CheckEnableControl(true, true, SelectMode);
    if (UpdateNow)
        FGrid.RepaintGrid(true);
    return FEditorEnabled;
}

bool TtsGridEditLifeCycle::StartShowEditor(bool UpdateNow)
{
    FGrid.EnterStandingInsertRow();
    if (!FGrid.CellControlActive() || !FGrid.CurrentCellEditable())
        return false;
    if (!StartEdit() || !FGrid.StartCellChange(FGrid.CurrentDataCol(), true))
        return false;
    return FEditorEnabled || InternalShowEditor(tsAll, UpdateNow);
}

bool TtsGridEditLifeCycle::HideEditor()
{
    if (!FEditorEnabled || FGrid.EditorAlwaysShown())
        return false;
    if (!CheckEndEdit(FGrid.CurrentDataCol(), FGrid.CurrentDataRow(), true))
        return false;
    CheckEnableControl(false, true, FGrid.CellTextSelectMode());
    FGrid.DrawCurrentFocusRect();
    FGrid.RedrawGrid();
    return !FEditorEnabled;
}

void TtsGridEditLifeCycle::AlwaysShowEditorChanged(bool Value)
{
    if (!FGrid.CellControlsMade())
        return;
    if (Value) {
        if (!FCellEditing)
            CheckEnableControl(true, true, tsAll);
        return;
    }
    CheckEnableControl(false, true, tsAll);
    FGrid.CurrentCellBuffer()->SelectAll();
    FGrid.DrawCurrentFocusRect();
}

// ---- The grid's own editing keys ----

bool TtsGridEditLifeCycle::EditKeyDown(uint16_t &Key, TShiftState Shift)
{
    if (!FGrid.EditsCells())
        return false;
    const TShiftState None{};
    const TShiftState CtrlOnly(ssCtrl);
    const TShiftState ShiftOnly(ssShift);
    if ((Key == VK_ESCAPE && Shift == None) || (Key == 'Z' && Shift == CtrlOnly)) {
        bool WasEditing = false;
        bool RestoreText = false;
        if (UndoEdit(false, true, WasEditing, RestoreText) && !FGrid.LeaveInsertRow() &&
            !FGrid.EditorAlwaysShown()) {
            HideEditor();
            FGrid.CurrentCellBuffer()->SelectAll();
        }
        if (WasEditing)
            Key = 0;
        return true;
    }
    if (Key == VK_F2 && Shift == None && !FEditorEnabled) {
        InternalShowEditor(tsNone, false);
        FGrid.CellControl()->SetSelLength(0);
        FGrid.RepaintGrid(true);
        Key = 0;
        return true;
    }
    bool Copy = Shift == CtrlOnly && (Key == 'C' || Key == VK_INSERT);
    bool Cut = (Shift == CtrlOnly && Key == 'X') || (Shift == ShiftOnly && Key == VK_DELETE);
    bool Paste = (Shift == CtrlOnly && Key == 'V') || (Shift == ShiftOnly && Key == VK_INSERT);
    if (Copy || Cut || Paste) {
        TtsCurrentCell *Cell = FGrid.CurrentCellBuffer();
        bool Done = false;
        if (Copy) {
            Done = Cell->CopyToClipboard();
        } else if (FGrid.CurCellControlType() == ctText && Cell->EditState() &&
                   FGrid.CellControl()->GetKeyEdit() && StartShowEditor(false)) {
            Done =
                Cut ? Cell->InternalCutToClipboard(true) : Cell->InternalPasteFromClipboard(true);
        }
        if (Done)
            Key = 0;
        return true;
    }
    // Enter in edit mode goes on to the next cell as Tab does.
    if (Key == VK_RETURN && Shift == None)
        Key = VK_TAB;
    return false;
}
