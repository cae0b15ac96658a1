// The grid's side of editing: the current cell's buffer, the published
// edit operations, which hand over to the editing life cycle, and what the
// life cycle asks of the grid.
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsBaseGrid_p.h"
#include "grid/control/TtsCurrentCell.h"
#include "grid/control/TtsGridEditHost.h"
#include "grid/parts/TtsCustomGridControl.h"
#include "grid/support/TSMask.h"

// ---- The current cell's buffer ----

TtsCurrentCell *TtsBaseGrid::CurrentCell()
{
    // The buffer is made on the first call and owned by the grid through the unique_ptr, so
    // callers get a pointer that is never null and that they must not delete.
    if (!FCurrentCell)
        FCurrentCell = std::make_unique<TtsCurrentCell>(this);
    return FCurrentCell.get();
}

// The switch is kept by the editing life cycle, not in a field of the grid; setter and getter both
// go there.
void TtsBaseGrid::SetEnableStartEdit(bool Value) { FTopics->Editing.SetEnableStartEdit(Value); }
bool TtsBaseGrid::GetEnableStartEdit() const { return FTopics->Editing.StartEditEnabled(); }

void TtsBaseGrid::ClearControlBuffer()
{
    // Tests the field instead of calling CurrentCell(), which would create a buffer only to empty
    // it.
    if (FCurrentCell)
        FCurrentCell->ClearBuffer();
}

// Goes further than ClearControlBuffer: the text selection mode returns to tsAll too, so a mode
// set for the previous text does not carry over.
void TtsBaseGrid::ClearCellBuffer()
{
    ClearControlBuffer();
    FTextSelectMode = tsAll;
}

void TtsBaseGrid::MoveCellBuffer(int32_t DataCol, int32_t DataRow)
{
    // Goes through CurrentCell(), so a move before the first use of the buffer creates it.
    CurrentCell()->MoveBuffer(DataCol, DataRow);
}

void TtsBaseGrid::SetControlValue(const Variant &Value, bool AsEdit, bool ByKey)
{
    FTopics->Editing.SetControlValue(Value, AsEdit, ByKey);
}

// ---- The edit operations ----

bool TtsBaseGrid::StartCellEdit() { return FTopics->Editing.StartCellEdit(); }
bool TtsBaseGrid::StartRowEdit() { return FTopics->Editing.StartRowEdit(); }
bool TtsBaseGrid::StartEdit() { return FTopics->Editing.StartEdit(); }
bool TtsBaseGrid::EditRow() { return FTopics->Editing.EditRow(); }

void TtsBaseGrid::CellEdit(int32_t DataCol, int32_t DataRow, bool ByUser)
{
    FTopics->Editing.CellEdit(DataCol, DataRow, ByUser);
}

// Without a ByUser argument the check counts as one made by the user.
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
bool TtsBaseGrid::CheckMaskValue() { return FTopics->Editing.CheckMaskValue(); }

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

// ---- The editor ----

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
    // Setting the same value again ends here, so the life cycle hears of real changes only.
    if (Value == FAlwaysShowEditor)
        return;
    // Written before the life cycle is told, so whatever reads the field during that call finds
    // the new value.
    FAlwaysShowEditor = Value;
    FTopics->Editing.AlwaysShowEditorChanged(Value);
}

// ---- What the life cycle asks of the grid ----

bool TtsBaseGridHosts::CurrentCellEditable() { return grid.CurrentCell()->EditState(); }
bool TtsBaseGridHosts::EditsCells() const
{
    return grid.FGridMode == gmEdit || grid.FGridMode == gmEditInsert;
}

void TtsBaseGridHosts::StoreTypedValue(int32_t DataCol, int32_t DataRow, const Variant &Value)
{
    // The value is written under the control type of the current cell, whatever DataCol and
    // DataRow say, so the caller should pass the current cell's position. Without StoreData()
    // nothing is written here.
    if (grid.StoreData())
        grid.SetDataValue(DataCol, DataRow, grid.CurCellControlType(), Value);
}

// False means that the grid does not store the data itself, and Value is then left as it was.
// Otherwise the cell is read as ctText, even if its control is of another type.
bool TtsBaseGridHosts::StoredText(int32_t DataCol, int32_t DataRow, Variant &Value)
{
    if (!grid.StoreData())
        return false;
    Value = grid.GetDataValue(DataCol, DataRow, ctText);
    return true;
}

// Null means that no mask applies: the cell's control is not a text one, the grid has no mask
// definitions of the expected class, or the cell names no mask. The cast also yields null when
// GetMaskDefs() does.
TtsMaskItem *TtsBaseGridHosts::CurrentCellMask()
{
    if (grid.CurCellControlType() != ctText)
        return nullptr;
    auto *Defs = dynamic_cast<TtsMaskDefsComponent *>(grid.GetMaskDefs());
    AnsiString Name = grid.CurCellMaskName();
    return Defs && !Name.empty() ? Defs->GetMask(Name) : nullptr;
}

// The grid adds the current data column and row to the question. Unless DoInvalidMaskValue is
// overridden, the answer is Accept = false.
void TtsBaseGridHosts::AskInvalidMaskValue(bool &Accept) { grid.ActivateInvalidMaskValue(Accept); }

void TtsBaseGridHosts::BackupEditedRow(int32_t DataRow)
{
    if (grid.StoreData())
        grid.Store()->BackupRow(DataRow);
}

void TtsBaseGridHosts::DropEditedRowBackup()
{
    if (grid.StoreData())
        grid.Store()->ClearBackupRow();
}

void TtsBaseGridHosts::RestoreEditedRow(int32_t DataRow)
{
    if (!grid.StoreData())
        return;
    // Only a row the grid counts among its data rows can take its backup back. With 10 rows, row
    // 10 is restored, while for row 11 the backup is just dropped.
    if (DataRow <= grid.Rows())
        grid.Store()->RestoreBackupRow(DataRow);
    else
        grid.Store()->ClearBackupRow();
}

// Marks add up: the old bit is or-ed with Changed, so passing false leaves a marked row marked and
// cannot clear it.
void TtsBaseGridHosts::MarkRowChanged(int32_t DataRow, bool Changed)
{
    // The bit set may be shorter than the row count, so the row is checked against its size as
    // well before a bit is touched.
    if (DataRow >= 1 && DataRow <= grid.Rows() && grid.RowChangedIndicator() == riOn &&
        DataRow < grid.ChangedRows().Size())
        grid.ChangedRows().SetBits(DataRow, grid.ChangedRows().Bits(DataRow) || Changed);
}

void TtsBaseGridHosts::CompleteFromCombo() { grid.CheckSetAutoFillValue(); }
// Empties the buffer only; the text selection mode stays, unlike in ClearCellBuffer.
void TtsBaseGridHosts::DropTypedValue() { grid.ClearControlBuffer(); }
bool TtsBaseGridHosts::OnInsertRow() { return grid.IsInsertRow(grid.FCurDisplayRow); }
void TtsBaseGridHosts::FollowInsertRow() { grid.CheckInsertionRow(true); }
void TtsBaseGridHosts::ComboFollowsEdit(bool Typed) { grid.ComboFollowsText(Typed); }
bool TtsBaseGridHosts::RowIndicatorShown() const { return grid.RowBarIndicator; }
bool TtsBaseGridHosts::MouseDragging() const { return grid.FTopics->Mouse.Dragging(); }
// The indicator is drawn in display column 0, so only that cell of the row is redrawn.
void TtsBaseGridHosts::RedrawRowIndicator() { grid.CheckInvalidateCell(0, grid.FCurDisplayRow); }
void TtsBaseGridHosts::RedrawCurrentRow() { grid.InvalidateRow(grid.FCurDisplayRow); }
void TtsBaseGridHosts::RedrawCurrentCell()
{
    grid.CheckInvalidateCell(grid.FCurDisplayCol, grid.FCurDisplayRow);
}

void TtsBaseGridHosts::ReloadCellText()
{
    // Set before the fetch, so the reloaded text starts out with tsAll.
    grid.FTextSelectMode = tsAll;
    grid.CurrentCell()->FetchCellValue();
}

bool TtsBaseGridHosts::CellControlActive() { return grid.GridControlActive(); }
// The edit control's pointer stands for the whole set of cell controls.
bool TtsBaseGridHosts::CellControlsMade() const { return grid.FEditControl != nullptr; }
// HandleAllocated() only asks; reading the window handle itself would create the window.
bool TtsBaseGridHosts::WindowMade() const { return grid.HandleAllocated(); }

TtsCustomGridControl *TtsBaseGridHosts::ServeWithControl(TtsControlType ControlType)
{
    // The controls must be set up before one is chosen by type, and the active control is read
    // last so that the caller gets the one now serving the cell.
    grid.InitGridControls();
    grid.SetGridControl(ControlType);
    return grid.FTopics->Editing.ActiveControl();
}

void TtsBaseGridHosts::PlaceCellControl() { grid.ShowGridControl(); }
bool TtsBaseGridHosts::EditorAlwaysShown() const { return grid.AlwaysShowEditor(); }
TtsTextSelectMode TtsBaseGridHosts::CellTextSelectMode() const { return grid.FTextSelectMode; }
// Only records the mode; SelectEditorText also applies it to the control.
void TtsBaseGridHosts::SetCellTextSelectMode(TtsTextSelectMode Mode)
{
    grid.FTextSelectMode = Mode;
}

void TtsBaseGridHosts::SelectEditorText(TtsTextSelectMode Mode)
{
    // The mode is recorded in every case, but only tsAll and tsNone touch the control, which must
    // exist by then. Any other mode leaves its selection alone.
    grid.FTextSelectMode = Mode;
    if (Mode == tsAll)
        grid.ActiveControl()->SelectAll();
    else if (Mode == tsNone)
        grid.ActiveControl()->SetSelLength(0);
}

void TtsBaseGridHosts::RedrawGrid() { grid.Invalidate(); }
