// The editing life cycle: a cell edit nested in a row edit, each opened and
// ended with events that may refuse; the value while it is typed; the mask
// check when a cell edit ends; undo of the cell and of the row; opening
// and closing the editor; the grid's own editing keys. Every busy flag is
// put back in a final step, so that a handler that raises never leaves the
// grid refusing edits or keys for good.
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsBaseGrid_p.h"
#include "grid/control/TtsCurrentCell.h"
#include "grid/control/TtsGridEditHost.h"
#include "grid/parts/TtsCustomGridControl.h"
#include "grid/parts/TSGridHelpers.h"
#include "grid/support/TSMask.h"
#include "platform/vcl/ColorToString.h"
#include "platform/vcl/TFont.h"
#include "platform/vcl/VirtualKeys.h"

TtsCurrentCell *TtsBaseGrid::CurrentCell()
{
    if (!FCurrentCell)
        FCurrentCell = std::make_unique<TtsCurrentCell>(this);
    return FCurrentCell.get();
}

void TtsBaseGrid::SetEnableStartEdit(bool Value)
{
    if (!Value)
        ++FStartEditLock;
    else if (FStartEditLock > 0)
        --FStartEditLock;
}

void TtsBaseGrid::ClearControlBuffer()
{
    if (FCurrentCell)
        FCurrentCell->ClearBuffer();
}

void TtsBaseGrid::ClearCellBuffer()
{
    ClearControlBuffer();
    FTextSelectMode = tsAll;
}

void TtsBaseGrid::MoveCellBuffer(int32_t DataCol, int32_t DataRow)
{
    CurrentCell()->MoveBuffer(DataCol, DataRow);
}

void TtsBaseGrid::SetControlValue(const Variant &Value, bool AsEdit, bool ByKey)
{
    // The value goes to the adapter of the cell's control type, also while
    // no editor is shown, so that the buffer and the selection are its.
    InitGridControls();
    SetGridControl(CurCellControlType());
    TtsCustomGridControl *A = ActiveControl();
    Variant Shown = CheckStrValue(CurCellControlType(), Value);
    if (AsEdit)
        A->SetEditValue(Shown, ByKey);
    else
        A->SetValue(Shown);
    if (FTextSelectMode == tsAll)
        A->SelectAll();
    else if (FTextSelectMode == tsNone)
        A->SetSelLength(0);
    if (FTextSelectMode != tsCurrent && A->IsEditControl()) {
        // The selection just made is the cell's own.
        CurrentCell()->SetSelection(A->GetSelStart(), A->GetSelLength());
    }
    FTextSelectMode = tsCurrent;
}

// A move of the current cell to another cell drops the buffer and closes
// the editor back to its resting state, then brings the control along.
void TtsBaseGrid::CurrentCellMoved()
{
    ClearControlBuffer();
    FTextSelectMode = tsAll;
    FTopics->Editing.SetEditorEnabled(AlwaysShowEditor());
    CheckInsertionRow(true);
    if (!FEditControl && !HandleAllocated())
        return;
    ShowGridControl();
    TtsCustomGridControl *A = FTopics->Editing.ActiveControl();
    if (FTopics->Editing.ControlShown() && A && A->IsEditControl())
        CurrentCell()->FetchCellValue();
}

// ---- Starting ----

bool TtsGridEditLifeCycle::StartCellEdit()
{
    if (FCellEditing)
        return true;
    bool Cancel = false;
    FGrid.DoStartCellEdit(FGrid.CurrentDataCol(), Variant(FGrid.CurrentDataRow()), Cancel);
    return !Cancel;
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

bool TtsBaseGrid::StartCellEdit() { return FTopics->Editing.StartCellEdit(); }
bool TtsBaseGrid::StartRowEdit() { return FTopics->Editing.StartRowEdit(); }
bool TtsBaseGrid::StartEdit() { return FTopics->Editing.StartEdit(); }
bool TtsBaseGrid::EditRow() { return FTopics->Editing.EditRow(); }

void TtsBaseGrid::CtrlOnEdit(TObject *, bool &Cancel)
{
    Cancel = !StartCellEdit();
    if (!Cancel)
        Cancel = !StartRowEdit();
}

void TtsBaseGrid::CtrlOnCanChange(TObject *, bool ByUser, bool &Cancel)
{
    Cancel = false;
    if (InCellLoaded())
        return;
    if (FStartEditLock == 0 && ByUser)
        Cancel = !StartCellChange(GetCurrentDataCol(), true);
}

// ---- The value while it is typed ----

void TtsBaseGrid::CtrlOnNotifyChanged(TObject *, bool ValueChanged)
{
    TtsCustomGridControl *A = FTopics->Editing.ActiveControl();
    if (InCellLoaded() || !A)
        return;
    TtsCurrentCell *Cell = CurrentCell();
    Cell->SetSelection(A->GetSelStart(), A->GetSelLength());
    if (!ValueChanged)
        return;
    Variant Value = A->GetValue();
    Cell->SetBuffer(Value, false);
    int32_t Col = GetCurrentDataCol();
    int32_t Row = GetCurrentDataRow();
    if (StoreData() && FStartEditLock == 0 && Col >= 1 && Row >= 1)
        SetDataValue(Col, Row, CurCellControlType(), Value);
}

void TtsBaseGrid::CtrlOnChanged(TObject *, bool Edited, bool ByKey, bool Position)
{
    if (!Edited || InCellLoaded())
        return;
    FTopics->Editing.CellChanged();
    if (RowBarIndicator)
        CheckInvalidateCell(0, FCurDisplayRow);
    InsertRowEdited();
    // A value put into the insertion row other than by a key is no edit of
    // the application's to hear about.
    if (!ByKey && IsInsertRow(FCurDisplayRow))
        return;
    CellEdit(GetCurrentDataCol(), GetCurrentDataRow(), ByKey);
    FTopics->Editing.RowFollowsCell();
    ComboFollowsText(Position);
}

void TtsBaseGrid::CellEdit(int32_t DataCol, int32_t DataRow, bool ByUser)
{
    if (StoreData() && FCurrentCell && FCurrentCell->ValueSet(DataCol, DataRow))
        SetDataValue(DataCol, DataRow, CurCellControlType(), FCurrentCell->BufferValue());
    DoCellEdit(DataCol, Variant(DataRow), ByUser);
}

void TtsBaseGrid::CtrlOnInvalidMaskEdit(TObject *, const AnsiString &Keys, bool &Accept)
{
    ActivateInvalidMaskEdit(Keys, Accept);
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
    if (!FGrid.CheckMaskValue() || !FGrid.EndCellEdit())
        return false;
    ResetCellEdit();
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
    if (!FGrid.EndRowEdit())
        return false;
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

bool TtsBaseGrid::CheckEndEdit(int32_t DataCol, int32_t DataRow)
{
    return CheckEndEdit(DataCol, DataRow, true);
}

bool TtsBaseGrid::CheckEndEdit(int32_t DataCol, int32_t DataRow, bool ByUser)
{
    return FTopics->Editing.CheckEndEdit(DataCol, DataRow, ByUser);
}

bool TtsBaseGrid::CanEndEdit(bool ByUser) { return FTopics->Editing.CanEndEdit(ByUser); }
bool TtsBaseGrid::CanEndCellEdit(bool ByUser) { return FTopics->Editing.CanEndCellEdit(ByUser); }
bool TtsBaseGrid::EndCellEdit() { return FTopics->Editing.EndCellEdit(); }
bool TtsBaseGrid::CanEndRowEdit(bool ByUser) { return FTopics->Editing.CanEndRowEdit(ByUser); }
bool TtsBaseGrid::EndRowEdit() { return FTopics->Editing.EndRowEdit(); }
void TtsBaseGrid::ResetCellEdit() { FTopics->Editing.ResetCellEdit(); }
void TtsBaseGrid::ResetEdit(int32_t DataRow) { FTopics->Editing.ResetEdit(DataRow); }
bool TtsBaseGrid::EndEdit(bool Cancel) { return FTopics->Editing.EndEdit(Cancel); }

bool TtsBaseGrid::CheckMaskValue()
{
    if (CurCellControlType() != ctText)
        return true;
    auto *Defs = dynamic_cast<TtsMaskDefsComponent *>(GetMaskDefs());
    AnsiString Name = CurCellMaskName();
    TtsMaskItem *Mask = Defs && !Name.empty() ? Defs->GetMask(Name) : nullptr;
    if (!Mask || !(Mask->GetEvaluate() & MaskCheckBit(mcOnExit)))
        return true;
    AnsiString Text = VarToStr(CurrentCell()->GetValue());
    AnsiString Fill;
    bool AutoFill = (Mask->GetAutoFill() & MaskCheckBit(mcOnExit)) != 0;
    if (!Mask->ValidInput(Text, Fill, static_cast<int32_t>(Text.size()) + 1, true, AutoFill)) {
        bool Accept = false;
        ActivateInvalidMaskValue(Accept);
        return Accept;
    }
    if (!Fill.empty()) {
        // The completed text becomes the value, the caret after it.
        AnsiString Whole = Text + Fill;
        SetControlValue(Variant(Whole), true, false);
        FTopics->Editing.ActiveControl()->SetSelStart(static_cast<int32_t>(Whole.size()));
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

void TtsBaseGrid::CheckUndoRowEdit(bool EndAll, bool &Undo)
{
    FTopics->Editing.CheckUndoRowEdit(EndAll, Undo);
}

bool TtsBaseGrid::UndoCellEdit(bool ByUser) { return FTopics->Editing.UndoCellEdit(ByUser); }

bool TtsBaseGrid::UndoRowEdit(bool ByUser, bool Undo)
{
    return FTopics->Editing.UndoRowEdit(ByUser, Undo);
}

bool TtsBaseGrid::UndoEdit(bool EndAll, bool ByUser, bool &WasEditing, bool &RestoreText)
{
    return FTopics->Editing.UndoEdit(EndAll, ByUser, WasEditing, RestoreText);
}

// ---- What the life cycle asks of the grid ----

bool TtsBaseGrid::CurrentCellEditable() { return CurrentCell()->EditState(); }

void TtsBaseGrid::BackupEditedRow(int32_t DataRow)
{
    if (StoreData())
        Store()->BackupRow(DataRow);
}

void TtsBaseGrid::DropEditedRowBackup()
{
    if (StoreData())
        Store()->ClearBackupRow();
}

void TtsBaseGrid::RestoreEditedRow(int32_t DataRow)
{
    if (!StoreData())
        return;
    if (DataRow <= Rows())
        Store()->RestoreBackupRow(DataRow);
    else
        Store()->ClearBackupRow();
}

void TtsBaseGrid::MarkRowChanged(int32_t DataRow, bool Changed)
{
    if (DataRow >= 1 && DataRow <= Rows() && RowChangedIndicator() == riOn &&
        DataRow < ChangedRows().Size())
        ChangedRows().SetBits(DataRow, ChangedRows().Bits(DataRow) || Changed);
}

void TtsBaseGrid::CompleteFromCombo() { CheckSetAutoFillValue(); }
void TtsBaseGrid::DropTypedValue() { ClearControlBuffer(); }
void TtsBaseGrid::TakeBackInsertRow() { TakeBackAddedInsertRow(); }
void TtsBaseGrid::RedrawRowIndicator() { CheckInvalidateCell(0, FCurDisplayRow); }
void TtsBaseGrid::RedrawCurrentRow() { InvalidateRow(FCurDisplayRow); }
void TtsBaseGrid::RedrawCurrentCell() { CheckInvalidateCell(FCurDisplayCol, FCurDisplayRow); }

void TtsBaseGrid::ReloadCellText()
{
    FTextSelectMode = tsAll;
    CurrentCell()->FetchCellValue();
}

void TtsBaseGrid::CtrlOnUndoChanged(TObject *, bool ByUser, bool &Cancel)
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

bool TtsBaseGrid::EditorActive() { return FTopics->Editing.EditorActive(); }

void TtsBaseGrid::CheckEnableControl(bool Enable, bool Redisplay, TtsTextSelectMode SelectMode)
{
    FTopics->Editing.CheckEnableControl(Enable, Redisplay, SelectMode);
}

bool TtsBaseGrid::InternalShowEditor(TtsTextSelectMode SelectMode, bool UpdateNow)
{
    return FTopics->Editing.InternalShowEditor(SelectMode, UpdateNow);
}

bool TtsBaseGrid::ShowEditor() { return InternalShowEditor(tsAll, true); }

bool TtsBaseGrid::StartShowEditor(bool UpdateNow)
{
    return FTopics->Editing.StartShowEditor(UpdateNow);
}

bool TtsBaseGrid::HideEditor() { return FTopics->Editing.HideEditor(); }

void TtsBaseGrid::SetAlwaysShowEditor(bool Value)
{
    if (Value == FAlwaysShowEditor)
        return;
    FAlwaysShowEditor = Value;
    if (!FEditControl)
        return;
    if (Value) {
        if (!FTopics->Editing.CellEditing())
            CheckEnableControl(true, true, tsAll);
        return;
    }
    CheckEnableControl(false, true, tsAll);
    CurrentCell()->SelectAll();
    DrawCurrentFocusRect();
}

bool TtsBaseGrid::CellControlActive() { return GridControlActive(); }
bool TtsBaseGrid::EditorAlwaysShown() const { return AlwaysShowEditor(); }
TtsTextSelectMode TtsBaseGrid::CellTextSelectMode() const { return FTextSelectMode; }

void TtsBaseGrid::SelectEditorText(TtsTextSelectMode Mode)
{
    FTextSelectMode = Mode;
    if (Mode == tsAll)
        ActiveControl()->SelectAll();
    else if (Mode == tsNone)
        ActiveControl()->SetSelLength(0);
}

void TtsBaseGrid::RedrawGrid() { Invalidate(); }

// ---- The grid's own editing keys ----

bool TtsBaseGrid::EditKeyDown(uint16_t &Key, TShiftState Shift)
{
    if (FGridMode != gmEdit && FGridMode != gmEditInsert)
        return false;
    const TShiftState None{};
    const TShiftState CtrlOnly(ssCtrl);
    const TShiftState ShiftOnly(ssShift);
    if ((Key == VK_ESCAPE && Shift == None) || (Key == 'Z' && Shift == CtrlOnly)) {
        bool WasEditing = false;
        bool RestoreText = false;
        if (UndoEdit(false, true, WasEditing, RestoreText) && !EscapeInsertRow() &&
            !AlwaysShowEditor()) {
            HideEditor();
            CurrentCell()->SelectAll();
        }
        if (WasEditing)
            Key = 0;
        return true;
    }
    if (Key == VK_F2 && Shift == None && !FTopics->Editing.EditorEnabled()) {
        InternalShowEditor(tsNone, false);
        ActiveControl()->SetSelLength(0);
        Update();
        Key = 0;
        return true;
    }
    bool Copy = Shift == CtrlOnly && (Key == 'C' || Key == VK_INSERT);
    bool Cut = (Shift == CtrlOnly && Key == 'X') || (Shift == ShiftOnly && Key == VK_DELETE);
    bool Paste = (Shift == CtrlOnly && Key == 'V') || (Shift == ShiftOnly && Key == VK_INSERT);
    if (Copy || Cut || Paste) {
        bool Done = false;
        if (Copy) {
            Done = CurrentCell()->CopyToClipboard();
        } else if (CurCellControlType() == ctText && CurrentCell()->EditState() &&
                   ActiveControl()->GetKeyEdit() && StartShowEditor(false)) {
            Done = Cut ? CurrentCell()->InternalCutToClipboard(true)
                       : CurrentCell()->InternalPasteFromClipboard(true);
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

void TtsBaseGrid::HTMLFont(AnsiString &Style)
{
    AnsiString Text = "font-family: 'FONTNAME'; font-size: FNSIZE; background: BGCOLOR; "
                      "color: FNCOLOR; font-weight: FNBOLD; height: HDHEIGHTpx;";
    const TFont *F = Font();
    auto Put = [&Text](const AnsiString &Mark, const AnsiString &Value) {
        Text.replace(Text.find(Mark), Mark.size(), Value);
    };
    Put("FONTNAME", F->Name());
    Put("FNSIZE", std::to_string(F->Size()));
    Put("BGCOLOR", ColorToString(TranslateColor(HeadingColor())));
    Put("FNCOLOR", ColorToString(TranslateColor(F->Color())));
    Put("FNBOLD", F->Style().Contains(fsBold) ? "BOLD" : "NORMAL");
    Put("HDHEIGHT", std::to_string(GetHeadingHeight()));
    Style = " style=\"" + Text + "\"";
}
