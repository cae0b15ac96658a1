/*
 * Passes each property of one data row to the grid's row accessors, with the stored row number as
 * the key. The grid pointer and that number are the only state, so two objects with the same
 * number show the same row, and SetRowNumber turns an object to another row at once. The grid
 * isn't owned and must outlive the object's use. Assign instead works on the row objects behind
 * the numbers: it looks both up, then copies, resets or leaves the target.
 */
#include "grid/parts/TtsDesignRow.h"

#include "grid/control/TtsBaseGrid.h"
#include "grid/parts/TtsGridRows.h"
#include "grid/parts/TtsRow.h"

// Reads the number afresh at each use. As it expands to a call, it also works on another object,
// as in Other->ROW, which becomes Other->RowNumber().
#define ROW RowNumber()

void TtsDesignRow::Assign(const TPersistent *Source)
{
    auto Other = dynamic_cast<const TtsDesignRow *>(Source);
    // The types must match exactly: a null source, another class or even a class derived from this
    // one goes to the base Assign.
    if (!Other || typeid(*Other) != typeid(*this)) {
        TPersistent::Assign(Source);
        return;
    }
    // A null result means that the row has no object of its own and shows the defaults. The four
    // combinations of From and To decide what follows.
    TtsRow *From = Other->FGrid->GridRows()->GetRow(Other->ROW);
    TtsRow *To = FGrid->GridRows()->GetRow(ROW);
    // Both rows are on their defaults, so they already agree and no object needs to be made.
    if (!From && !To)
        return;
    if (From) {
        // Checked before CreateDataRow, so a row number the grid refuses gets no object. The reset
        // further down needs no check, because its row object already exists.
        if (!FGrid->CheckIndex(itRow, ROW, FGrid->RowCount() - 1, 0))
            return;
        // To may be null here, so the target is taken from CreateDataRow and not from the lookup
        // above.
        FGrid->GridRows()->CreateDataRow(ROW)->Assign(From);
        return;
    }
    // Reached only with To set and From null, as the earlier returns took the other cases. The
    // order matters: reset, then height, then the check for removal, which must see the row in its
    // final state.
    To->Reset(TtsProperties::All());
    // A reset gives back the height last set, which a copied row took from
    // its source; a row copied from one without properties has the default.
    To->SetHeight(FGrid->DefaultRowHeight());
    // To may be gone after this call, so it must not be used again.
    FGrid->GridRows()->CheckRemoveDataRow(ROW);
}

bool TtsDesignRow::GetAlign() const { return FGrid->GetRowAlign(ROW); }
void TtsDesignRow::SetAlign(bool Value) { FGrid->SetRowAlign(ROW, Value); }
TAlignment TtsDesignRow::GetAlignment() const { return FGrid->GetRowAlignment(ROW); }
void TtsDesignRow::SetAlignment(TAlignment Value) { FGrid->SetRowAlignment(ROW, Value); }
TtsHorzAlignment TtsDesignRow::GetHorzAlignment() const { return FGrid->GetRowHorzAlignment(ROW); }
void TtsDesignRow::SetHorzAlignment(TtsHorzAlignment Value)
{
    FGrid->SetRowHorzAlignment(ROW, Value);
}
TtsVertAlignment TtsDesignRow::GetVertAlignment() const { return FGrid->GetRowVertAlignment(ROW); }
void TtsDesignRow::SetVertAlignment(TtsVertAlignment Value)
{
    FGrid->SetRowVertAlignment(ROW, Value);
}
bool TtsDesignRow::GetChanged() const { return FGrid->GetRowChanged(ROW); }
void TtsDesignRow::SetChanged(bool Value) { FGrid->SetRowChanged(ROW, Value); }
TColor TtsDesignRow::GetColor() const { return FGrid->GetRowColor(ROW); }
void TtsDesignRow::SetColor(TColor Value) { FGrid->SetRowColor(ROW, Value); }
// Two numberings meet here: ROW is the data row, the value is its display position. Setting it
// changes the position and leaves the number held here alone.
int32_t TtsDesignRow::GetDisplayRow() const { return FGrid->GetDisplayRow(ROW); }
void TtsDesignRow::SetDisplayRow(int32_t Value) { FGrid->SetDisplayRownr(ROW, Value); }
// The pointer comes from the grid on each call; nothing is kept here, so ask again after the row
// changes.
TFont *TtsDesignRow::GetFont() const { return FGrid->GetRowFont(ROW); }
void TtsDesignRow::SetFont(const TFont *Value) { FGrid->SetRowFont(ROW, Value); }
TtsCombo *TtsDesignRow::GetCombo() const { return FGrid->GetRowCombo(ROW); }
void TtsDesignRow::SetCombo(TtsCombo *Value) { FGrid->SetRowCombo(ROW, Value); }
bool TtsDesignRow::GetParentCombo() const { return FGrid->GetRowParentCombo(ROW); }
void TtsDesignRow::SetParentCombo(bool Value) { FGrid->SetRowParentCombo(ROW, Value); }
// Takes no combo: the grid is given only the row number, whereas SetCombo hands over a given one.
void TtsDesignRow::AssignCombo() { FGrid->AssignRowCombo(ROW); }
int32_t TtsDesignRow::GetHeight() const { return FGrid->GetRowHeight(ROW); }
// Goes through the grid by number, while Assign sets the height on the row object itself.
void TtsDesignRow::SetHeight(int32_t Value) { FGrid->SetRowHeight(ROW, Value); }
bool TtsDesignRow::GetIs3D() const { return FGrid->GetRowIs3D(ROW); }
void TtsDesignRow::SetIs3D(bool Value) { FGrid->SetRowIs3D(ROW, Value); }
AnsiString TtsDesignRow::GetMaskName() const { return FGrid->GetRowMaskName(ROW); }
void TtsDesignRow::SetMaskName(const AnsiString &Value) { FGrid->SetRowMaskName(ROW, Value); }
bool TtsDesignRow::GetParentFont() const { return FGrid->GetRowParentFont(ROW); }
void TtsDesignRow::SetParentFont(bool Value) { FGrid->SetRowParentFont(ROW, Value); }
bool TtsDesignRow::GetReadOnly() const { return FGrid->IsRowReadOnly(ROW); }
void TtsDesignRow::SetReadOnly(bool Value) { FGrid->SetRowReadOnly(ROW, Value); }
bool TtsDesignRow::GetSelected() const { return FGrid->GetRowSelected(ROW); }
void TtsDesignRow::SetSelected(bool Value) { FGrid->SetRowSelected(ROW, Value); }
bool TtsDesignRow::GetVisible() const { return FGrid->IsRowVisible(ROW); }
void TtsDesignRow::SetVisible(bool Value) { FGrid->SetRowVisible(ROW, Value); }
TtsWordWrap TtsDesignRow::GetWordWrap() const { return FGrid->GetRowWordWrap(ROW); }
void TtsDesignRow::SetWordWrap(TtsWordWrap Value) { FGrid->SetRowWordWrap(ROW, Value); }
TtsButtonType TtsDesignRow::GetButtonType() const { return FGrid->GetRowButtonType(ROW); }
void TtsDesignRow::SetButtonType(TtsButtonType Value) { FGrid->SetRowButtonType(ROW, Value); }
bool TtsDesignRow::GetAutoCreateFont() const { return FGrid->GetRowAutoCreateFont(ROW); }
void TtsDesignRow::SetAutoCreateFont(bool Value) { FGrid->SetRowAutoCreateFont(ROW, Value); }
// Read only: the id is the grid's to give, so there is no setter.
int32_t TtsDesignRow::GetId() const { return FGrid->GetRowId(ROW); }
TtsDrawOption TtsDesignRow::GetStretchPicture() const { return FGrid->GetRowStretchPicture(ROW); }
void TtsDesignRow::SetStretchPicture(TtsDrawOption Value)
{
    FGrid->SetRowStretchPicture(ROW, Value);
}
TtsDrawOption TtsDesignRow::GetShrinkPicture() const { return FGrid->GetRowShrinkPicture(ROW); }
void TtsDesignRow::SetShrinkPicture(TtsDrawOption Value) { FGrid->SetRowShrinkPicture(ROW, Value); }
TtsDrawOption TtsDesignRow::GetCenterPicture() const { return FGrid->GetRowCenterPicture(ROW); }
void TtsDesignRow::SetCenterPicture(TtsDrawOption Value) { FGrid->SetRowCenterPicture(ROW, Value); }
TtsDrawOption TtsDesignRow::GetKeepAspectRatio() const { return FGrid->GetRowKeepAspectRatio(ROW); }
void TtsDesignRow::SetKeepAspectRatio(TtsDrawOption Value)
{
    FGrid->SetRowKeepAspectRatio(ROW, Value);
}
TtsControlType TtsDesignRow::GetControlType() const { return FGrid->GetRowControlType(ROW); }
void TtsDesignRow::SetControlType(TtsControlType Value) { FGrid->SetRowControlType(ROW, Value); }
TtsSpinOptions TtsDesignRow::GetSpinOptions() const { return FGrid->GetRowSpinOptions(ROW); }
void TtsDesignRow::SetSpinOptions(TtsSpinOptions Value) { FGrid->SetRowSpinOptions(ROW, Value); }
double TtsDesignRow::GetSpinIncrement() const { return FGrid->GetRowSpinIncrement(ROW); }
void TtsDesignRow::SetSpinIncrement(double Value) { FGrid->SetRowSpinIncrement(ROW, Value); }
TComponent *TtsDesignRow::GetDateTimeDef() const { return FGrid->GetRowDateTimeDef(ROW); }
// Only the pointer is passed on; this object neither keeps nor frees the component.
void TtsDesignRow::SetDateTimeDef(TComponent *Value) { FGrid->SetRowDateTimeDef(ROW, Value); }
TtsDropDownStyle TtsDesignRow::GetDropDownStyle() const { return FGrid->GetRowDropDownStyle(ROW); }
void TtsDesignRow::SetDropDownStyle(TtsDropDownStyle Value)
{
    FGrid->SetRowDropDownStyle(ROW, Value);
}
#undef ROW
