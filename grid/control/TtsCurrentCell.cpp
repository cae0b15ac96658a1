// The current cell's value buffer and the application's operations on it.
#include "grid/control/TtsCurrentCell.h"
#include "grid/control/TtsBaseGrid.h"
#include "grid/parts/TtsCustomGridControl.h"
#include "grid/support/TSCommon.h"
#include "grid/support/Tsglib.h"
#include "platform/vcl/TClipboard.h"
#include "grid/parts/TtsCol.h"

// The gate for most operations below. Browse mode passes here but not in EditState, so a browsed
// cell can be read, selected and copied but not changed. A grid with columns but no rows fails.
bool TtsCurrentCell::GridState() const
{
    TtsGridMode Mode = Grid->GridMode();
    return !Grid->GetInDesignMode() &&
           (Mode == gmEdit || Mode == gmEditInsert || Mode == gmBrowse) &&
           Grid->GridStatus() == grNormal && Grid->Rows() >= 1 && Grid->Cols() >= 1;
}

bool TtsCurrentCell::EditState() const
{
    return GridState() && (Grid->GridMode() == gmEdit || Grid->GridMode() == gmEditInsert);
}

int32_t TtsCurrentCell::GetDataCol() const { return GridState() ? Grid->GetCurrentDataCol() : -1; }
int32_t TtsCurrentCell::GetDataRow() const { return GridState() ? Grid->GetCurrentDataRow() : -1; }

// Outside the grid state the answer is ctNone, which also fails the ctText tests of copy, cut and
// paste.
TtsControlType TtsCurrentCell::GetControlType() const
{
    return GridState() ? Grid->CurCellControlType() : ctNone;
}

void TtsCurrentCell::SetBuffer(const Variant &Value, bool Owned)
{
    // A picture handed over is the buffer's to free, kept or not; handing
    // the buffer its own picture again keeps it alive.
    const bool Same = OwnsObject && Value.IsNumeric() && Buffer.IsNumeric() &&
                      VariantToBitmap(Value) == VariantToBitmap(Buffer);
    if (!GridState()) {
        if (Owned && !Same && Value.IsNumeric())
            delete VariantToBitmap(Value);
        return;
    }
    // Ownership is dropped first so that ClearBuffer does not delete the picture about to be
    // stored again. The Owned argument then decides afresh who frees it.
    if (Same)
        OwnsObject = false;
    ClearBuffer();
    // The key is written after ClearBuffer, which resets it to -1.
    BufferCol = Grid->GetCurrentDataCol();
    BufferRow = Grid->GetCurrentDataRow();
    Buffer = Value;
    OwnsObject = Owned;
}

// The key -1, -1 matches no cell. The selection fields are left as they were.
void TtsCurrentCell::ClearBuffer()
{
    BufferCol = -1;
    BufferRow = -1;
    // A picture the buffer owns goes with it; any other stays its owner's.
    if (OwnsObject)
        delete VariantToBitmap(Buffer);
    Buffer = Variant();
    OwnsObject = false;
}

void TtsCurrentCell::FetchCellValue()
{
    int32_t Col = Grid->GetCurrentDataCol();
    int32_t Row = Grid->GetCurrentDataRow();
    // A filled buffer keyed to this cell is kept, so text being edited is not overwritten by the
    // stored value. Positions outside 1 to Cols and 1 to Rows have nothing to load.
    if (ValueSet(Col, Row) || Col < 1 || Col > Grid->Cols() || Row < 1 || Row > Grid->Rows())
        return;
    // Loading the value must not start an edit; the lock comes off also
    // when a handler of the load raises.
    TtsBaseGrid::StartEditOff Guard(Grid);
    Variant Value = Grid->GetCellValue(Col, Row);
    Grid->SetControlValue(Value, false, false);
    // An empty value leaves nothing in the buffer; the cell is read again.
}

Variant TtsCurrentCell::GetValue()
{
    if (!GridState())
        return Variant();
    FetchCellValue();
    return Buffer;
}

bool TtsCurrentCell::SetEditValue(const Variant &Value, bool ShowEditor, bool Invalidate)
{
    if (!EditState())
        return false;
    TtsControlType Type = GetControlType();
    // The type is checked before the edit starts, so a value refused by an exception leaves the
    // cell and buffer as they were.
    Grid->CheckVarType(Type, Value);
    // Either step can turn the change down, and the old buffer is still intact then.
    if (!Grid->StartEdit() || !Grid->StartCellChange(Grid->GetCurrentDataCol(), true))
        return false;
    if (ShowEditor)
        Grid->InternalShowEditor(tsAll, false);
    ClearBuffer();
    Grid->SetTextSelectMode(tsCurrent);
    Grid->SetControlValue(CheckStrValue(Type, Value), true, ShowEditor);
    if (Invalidate)
        Grid->InvalidateCell(Grid->CurDisplayCol(), Grid->CurDisplayRow());
    return true;
}

// The value is fetched first because loading a cell into the control can change the selection, and
// SelStart is only the copy taken from its notifications.
int32_t TtsCurrentCell::GetSelStart()
{
    if (!GridState())
        return 0;
    FetchCellValue();
    return SelStart;
}

int32_t TtsCurrentCell::GetSelLength()
{
    if (!GridState())
        return 0;
    FetchCellValue();
    return SelLength;
}

void TtsCurrentCell::SetSelStart(int32_t Value)
{
    if (!GridState())
        return;
    FetchCellValue();
    // The control is set, not SelStart; the copy follows when the control reports the change.
    Grid->ActiveControl()->SetSelStart(Value);
}

void TtsCurrentCell::SetSelLength(int32_t Value)
{
    if (!GridState())
        return;
    FetchCellValue();
    Grid->ActiveControl()->SetSelLength(Value);
}

AnsiString TtsCurrentCell::GetSelText()
{
    if (!GridState())
        return AnsiString();
    FetchCellValue();
    return Grid->ActiveControl()->GetSelText();
}

void TtsCurrentCell::SetSelText(const AnsiString &Text)
{
    if (!Grid->HandleAllocated() || !EditState())
        return;
    FetchCellValue();
    Grid->ActiveControl()->SetSelText(Text);
}

void TtsCurrentCell::SelectAll()
{
    if (!Grid->HandleAllocated() || !GridState())
        return;
    FetchCellValue();
    Grid->ActiveControl()->SelectAll();
}

// Cells that are not text count as fully selected. For text the selection must start at 0 and span
// the character count, so "abc" needs length 3 and an empty text length 0. The buffer is read as
// it is, without a fetch.
bool TtsCurrentCell::AllSelected()
{
    if (GetControlType() != ctText)
        return true;
    AnsiString Text = VarToStr(Buffer);
    int32_t Chars = PByteToCharLen(Text.c_str(), static_cast<int32_t>(Text.size()),
                                   static_cast<int32_t>(Text.size()));
    return SelStart == 0 && SelLength == Chars;
}

bool TtsCurrentCell::CopyToClipboard()
{
    if (!Grid->HandleAllocated() || !GridState() || GetControlType() != ctText)
        return false;
    FetchCellValue();
    Grid->ActiveControl()->CopyToClipboard();
    return true;
}

bool TtsCurrentCell::InternalCutToClipboard(bool ByUser)
{
    if (!Grid->HandleAllocated() || !EditState() || GetControlType() != ctText)
        return false;
    FetchCellValue();
    Grid->ActiveControl()->CutToClipboard(ByUser);
    // With no editor enabled the cell itself shows the text, so it has to be repainted.
    if (!Grid->EditorEnabled())
        Grid->InvalidateCell(Grid->CurDisplayCol(), Grid->CurDisplayRow());
    return true;
}

bool TtsCurrentCell::InternalPasteFromClipboard(bool ByUser)
{
    if (!Grid->HandleAllocated() || !EditState() || GetControlType() != ctText)
        return false;
    FetchCellValue();
    Grid->ActiveControl()->PasteFromClipboard(ByUser);
    if (!Grid->EditorEnabled())
        Grid->InvalidateCell(Grid->CurDisplayCol(), Grid->CurDisplayRow());
    return true;
}

// The editor is started first; the internal cut then tests the edit state and the control type
// itself.
bool TtsCurrentCell::CutToClipboard()
{
    if (!Grid->HandleAllocated() || !Grid->StartShowEditor(false))
        return false;
    return InternalCutToClipboard(false);
}

bool TtsCurrentCell::PasteFromClipboard()
{
    if (!Grid->HandleAllocated() || !EditState() || GetControlType() != ctText)
        return false;
    AnsiString Text = Clipboard()->AsText();
    // The order matters: an empty clipboard or a text that is too long is turned down before the
    // editor opens.
    if (Text.empty() || !NewlengthOk(Text) || !Grid->StartShowEditor(false))
        return false;
    return InternalPasteFromClipboard(false);
}

bool TtsCurrentCell::NewlengthOk(const AnsiString &Text)
{
    TtsCol *Col = Grid->Col(Grid->GetCurrentDataCol());
    // No column object, or a maximum of 0, means no limit.
    int32_t Max = Col ? Col->MaxLength() : 0;
    if (Max <= 0)
        return true;
    // The cell's text is fetched first: an unfetched buffer counts nothing
    // and would let a too long paste through.
    FetchCellValue();
    AnsiString Have = VarToStr(Buffer);
    int32_t Chars = PByteToCharLen(Have.c_str(), static_cast<int32_t>(Have.size()),
                                   static_cast<int32_t>(Have.size()));
    int32_t More = PByteToCharLen(Text.c_str(), static_cast<int32_t>(Text.size()),
                                  static_cast<int32_t>(Text.size()));
    // The selected characters are replaced by the paste, so they do not count. With a maximum of
    // 10, 8 characters present and 3 selected, pasting 5 gives 10 and fits; pasting 6 gives 11 and
    // is refused.
    return Chars + More - SelLength <= Max;
}

void TtsCurrentCell::Refresh()
{
    if (!GridState())
        return;
    // With the buffer empty, the next read loads the cell's value again.
    ClearBuffer();
    Grid->SetTextSelectMode(tsAll);
    if (Grid->CurDisplayRow() > 0)
        Grid->InvalidateCell(Grid->CurDisplayCol(), Grid->CurDisplayRow());
}

void TtsCurrentCell::MoveTo(int32_t DataCol, int32_t DataRow)
{
    // Data positions count from 1, and both are checked before anything is moved.
    if (!Grid->CheckIndex(itCol, DataCol, Grid->Cols(), 1) ||
        !Grid->CheckIndex(itRow, DataRow, Grid->Rows(), 1))
        return;
    if (!GridState())
        return;
    int32_t Col = Grid->GetDisplayCol(DataCol);
    int32_t Row = Grid->GetDisplayRow(DataRow);
    // Only a real change of cell has to end the running edit, and if that is refused the current
    // cell stays. Moving to the same cell keeps the edit going.
    if ((Col != Grid->CurDisplayCol() || Row != Grid->CurDisplayRow()) &&
        !Grid->CheckEndEdit(DataCol, DataRow))
        return;
    Grid->SetCurrentCell(Col, Row);
    Grid->SetTextSelectMode(tsCurrent);
    // Update paints at once instead of waiting for the next paint message.
    Grid->Update();
}

void TtsCurrentCell::MoveToInsertRow(int32_t DataCol) { Grid->MoveToInsertRow(DataCol); }

void TtsCurrentCell::PutInView() { Grid->PutCurrentCellInView(); }
