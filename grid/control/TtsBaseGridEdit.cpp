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
    if (!FCurrentCell)
        FCurrentCell = std::make_unique<TtsCurrentCell>(this);
    return FCurrentCell.get();
}

void TtsBaseGrid::SetEnableStartEdit(bool Value) { FTopics->Editing.SetEnableStartEdit(Value); }
bool TtsBaseGrid::GetEnableStartEdit() const { return FTopics->Editing.StartEditEnabled(); }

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
    if (Value == FAlwaysShowEditor)
        return;
    FAlwaysShowEditor = Value;
    FTopics->Editing.AlwaysShowEditorChanged(Value);
}

// ---- What the life cycle asks of the grid ----

bool TtsBaseGrid::CurrentCellEditable() { return CurrentCell()->EditState(); }
bool TtsBaseGrid::EditsCells() const { return FGridMode == gmEdit || FGridMode == gmEditInsert; }

void TtsBaseGrid::StoreTypedValue(int32_t DataCol, int32_t DataRow, const Variant &Value)
{
    if (StoreData())
        SetDataValue(DataCol, DataRow, CurCellControlType(), Value);
}

TtsMaskItem *TtsBaseGrid::CurrentCellMask()
{
    if (CurCellControlType() != ctText)
        return nullptr;
    auto *Defs = dynamic_cast<TtsMaskDefsComponent *>(GetMaskDefs());
    AnsiString Name = CurCellMaskName();
    return Defs && !Name.empty() ? Defs->GetMask(Name) : nullptr;
}

void TtsBaseGrid::AskInvalidMaskValue(bool &Accept) { ActivateInvalidMaskValue(Accept); }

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
bool TtsBaseGrid::OnInsertRow() { return IsInsertRow(FCurDisplayRow); }
void TtsBaseGrid::FollowInsertRow() { CheckInsertionRow(true); }
void TtsBaseGrid::ComboFollowsEdit(bool Typed) { ComboFollowsText(Typed); }
bool TtsBaseGrid::RowIndicatorShown() const { return RowBarIndicator; }
bool TtsBaseGrid::MouseDragging() const { return FTopics->Mouse.Dragging(); }
void TtsBaseGrid::RedrawRowIndicator() { CheckInvalidateCell(0, FCurDisplayRow); }
void TtsBaseGrid::RedrawCurrentRow() { InvalidateRow(FCurDisplayRow); }
void TtsBaseGrid::RedrawCurrentCell() { CheckInvalidateCell(FCurDisplayCol, FCurDisplayRow); }

void TtsBaseGrid::ReloadCellText()
{
    FTextSelectMode = tsAll;
    CurrentCell()->FetchCellValue();
}

bool TtsBaseGrid::CellControlActive() { return GridControlActive(); }
bool TtsBaseGrid::CellControlsMade() const { return FEditControl != nullptr; }
bool TtsBaseGrid::WindowMade() const { return HandleAllocated(); }

TtsCustomGridControl *TtsBaseGrid::ServeWithControl(TtsControlType ControlType)
{
    InitGridControls();
    SetGridControl(ControlType);
    return FTopics->Editing.ActiveControl();
}

void TtsBaseGrid::PlaceCellControl() { ShowGridControl(); }
bool TtsBaseGrid::EditorAlwaysShown() const { return AlwaysShowEditor(); }
TtsTextSelectMode TtsBaseGrid::CellTextSelectMode() const { return FTextSelectMode; }
void TtsBaseGrid::SetCellTextSelectMode(TtsTextSelectMode Mode) { FTextSelectMode = Mode; }

void TtsBaseGrid::SelectEditorText(TtsTextSelectMode Mode)
{
    FTextSelectMode = Mode;
    if (Mode == tsAll)
        ActiveControl()->SelectAll();
    else if (Mode == tsNone)
        ActiveControl()->SetSelLength(0);
}

void TtsBaseGrid::RedrawGrid() { Invalidate(); }
