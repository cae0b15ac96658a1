// Combo settings and date-time definitions at the column, row and cell
// levels: which of them apply to a cell, the row and cell accessors, and
// the marks of what the grid last applied, which go whenever the settings
// they point at change or go.
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsBaseGrid_p.h"

#include "grid/parts/TtsCombo.h"

namespace {

// Finding the settings for a cell starts at the cell's own element and goes on to its column and
// row, with DrawOverlap deciding which of those two is asked first. Combos end in null when no
// level supplies one, while date-time definitions fall back to the grid's FDateTimeDef. The plain
// getters report what one level itself holds, so drawing or dropping down needs the Give methods
// instead. The combo and date-time drop-downs each remember the settings they last used, and the
// reset methods compare against that memory before clearing it.
bool IsDateTimeButton(TtsButtonType T) { return T == btDateTimeDropDown || T == btDateTimePopup; }

} // namespace

TtsCombo *TtsBaseGrid::CreateCombo() { return new TtsCombo(this); }

TtsCombo *TtsBaseGrid::GiveCellCombo(int32_t DataCol, int32_t DataRow)
{
    // The upper row limit is exclusive: with a RowCount of 10, row 9 is the last one accepted.
    if (DataCol < 1 || DataCol > Cols() || DataRow < 1 || DataRow >= RowCount())
        return nullptr;
    bool Design = GetInDesignMode();
    TtsCellElement *Cell = GetCellElement(DataCol, DataRow, false);
    // The cell's combo wins only with a btCombo button and ParentCombo off. In design mode the
    // flag is ignored, so a combo that would otherwise be passed over is still returned.
    if (Cell && Cell->ButtonType == btCombo && (!Cell->ParentCombo || Design))
        return Cell->Combo();
    TtsCol *Col = GridCols()->Col(DataCol);
    TtsRow *Row = GridRows()->GetRow(DataRow);
    bool ColCombo = Col && Col->ButtonType() == btCombo;
    bool RowCombo = Row && Row->ButtonType() == btCombo;
    if (DrawOverlap() == doDrawRowOnTop) {
        if (RowCombo && (!Row->ParentCombo() || Design))
            return Row->Combo();
        // The level underneath is not asked for its ParentCombo. With rows on top, a row combo
        // marked ParentCombo and a column without a btCombo button give null at run time, not the
        // row's combo.
        return ColCombo ? Col->Combo() : nullptr;
    }
    if (ColCombo && (!Col->ParentCombo() || Design))
        return Col->Combo();
    return RowCombo ? Row->Combo() : nullptr;
}

TtsCombo *TtsBaseGrid::ActiveCombo(int32_t DataCol, const Variant &DataRow)
{
    int32_t Row = DataRow.AsInteger();
    // These are the bounds GiveCellCombo tests again, written inclusively: a RowCount of 10 allows
    // rows 1 to 9.
    if (!CheckIndex(itCol, DataCol, Cols(), 1) || !CheckIndex(itRow, Row, RowCount() - 1, 1))
        return nullptr;
    return GiveCellCombo(DataCol, Row);
}

TComponent *TtsBaseGrid::GiveCellDateTime(int32_t DataCol, int32_t DataRow)
{
    if (DataCol < 1 || DataCol > Cols() || DataRow < 1 || DataRow > Rows())
        return nullptr;
    TComponent *Result = nullptr;
    TtsCellElement *Cell = GetCellElement(DataCol, DataRow, false);
    // A date-time button on the cell settles the matter at this level. If its DateTimeDef is null,
    // the grid's definition serves, never the column's or the row's.
    if (Cell && IsDateTimeButton(Cell->ButtonType)) {
        Result = Cell->DateTimeDef;
    } else {
        TtsCol *Col = GridCols()->Col(DataCol);
        TtsRow *Row = GridRows()->GetRow(DataRow);
        TComponent *ColDef = Col ? Col->DateTimeDef() : nullptr;
        TComponent *RowDef = Row ? Row->DateTimeDef() : nullptr;
        // Only the level on top must have a date-time button. With rows on top and a btCombo
        // button on the row, the column's definition is taken whatever the column's own button is.
        if (DrawOverlap() == doDrawRowOnTop)
            Result = Row && IsDateTimeButton(Row->ButtonType()) ? RowDef : ColDef;
        else
            Result = Col && IsDateTimeButton(Col->ButtonType()) ? ColDef : RowDef;
    }
    return Result ? Result : FDateTimeDef;
}

// ---- What was last applied ----

void TtsBaseGrid::ResetComboInit(bool ResetSettings)
{
    if (IsComboGrid())
        return;
    FTopics->ComboDropDown.SetInitDone(false);
    // LastUsed is read here, so this must run before the mark is cleared below; otherwise FCombo
    // would never be reset.
    if (ResetSettings && FTopics->ComboDropDown.LastUsed() && FCombo)
        FCombo->Reset();
    FTopics->ComboDropDown.SetLastUsed(nullptr);
}

void TtsBaseGrid::CheckResetComboInit(TtsCombo *Combo, bool ResetSettings)
{
    // Changing a combo other than the last used one leaves the applied state alone.
    if (FTopics->ComboDropDown.IsLastUsed(Combo))
        ResetComboInit(ResetSettings);
}

void TtsBaseGrid::CheckLastUsedCombo(TtsCombo *Combo)
{
    // Goes straight to the drop-down's memory, so unlike ResetComboInit it is not stopped by
    // IsComboGrid.
    FTopics->ComboDropDown.ForgetLastUsed(Combo);
}

void TtsBaseGrid::ResetDateTimeInit() { FTopics->DateTimeDropDown.Forget(); }

void TtsBaseGrid::CheckResetDateTimeInit(TComponent *Def)
{
    if (FTopics->DateTimeDropDown.IsLastUsed(Def))
        ResetDateTimeInit();
}

void TtsBaseGrid::CheckLastUsedDateTime(TComponent *Def)
{
    FTopics->DateTimeDropDown.ForgetLastUsed(Def);
}

// ---- Rows ----

TtsCombo *TtsBaseGrid::GetRowCombo(int32_t DataRow)
{
    if (!CheckIndex(itRow, DataRow, RowCount() - 1, 1))
        return nullptr;
    TtsRow *Row = GridRows()->GetRow(DataRow);
    return Row ? Row->Combo() : nullptr;
}

void TtsBaseGrid::SetRowCombo(int32_t DataRow, TtsCombo *Value)
{
    // The second argument tells RowForSet that the value is the default one. A null result means
    // there is no row to write to.
    if (TtsRow *Row = RowForSet(DataRow, Value == nullptr)) {
        Row->SetCombo(Value);
        // Comes after the write so that the check sees the row's new state. Row is not used again
        // afterwards.
        GridRows()->CheckRemoveDataRow(DataRow);
    }
}

void TtsBaseGrid::AssignRowCombo(int32_t DataRow)
{
    if (TtsRow *Row = RowForSet(DataRow, false))
        Row->AssignCombo();
}

// Default has three uses: the answer for a row out of range, the answer for a row without a
// settings object, and the test that tells RowForSet a write restores the default.
// SetRowParentCombo(5, true) therefore passes true to RowForSet, and with false it passes false. A
// Default unlike the value a new TtsRow holds would make reads depend on whether the object
// exists.
#define TS_ROW_PART(Type, Name, Getter, Setter, Default)                                           \
    Type TtsBaseGrid::GetRow##Name(int32_t DataRow)                                                \
    {                                                                                              \
        if (!CheckIndex(itRow, DataRow, RowCount() - 1, 1))                                        \
            return Default;                                                                        \
        TtsRow *Row = GridRows()->GetRow(DataRow);                                                 \
        return Row ? Row->Getter() : Default;                                                      \
    }                                                                                              \
    void TtsBaseGrid::SetRow##Name(int32_t DataRow, Type Value)                                    \
    {                                                                                              \
        if (TtsRow *Row = RowForSet(DataRow, Value == (Default))) {                                \
            Row->Setter(Value);                                                                    \
            GridRows()->CheckRemoveDataRow(DataRow);                                               \
        }                                                                                          \
    }
TS_ROW_PART(bool, ParentCombo, ParentCombo, SetParentCombo, true)
TS_ROW_PART(TComponent *, DateTimeDef, DateTimeDef, SetDateTimeDef, nullptr)
TS_ROW_PART(TtsDrawOption, ShrinkPicture, ShrinkPicture, SetShrinkPicture, dopDefault)
TS_ROW_PART(TtsDrawOption, CenterPicture, CenterPicture, SetCenterPicture, dopDefault)
TS_ROW_PART(TtsDrawOption, KeepAspectRatio, KeepAspectRatio, SetKeepAspectRatio, dopDefault)
TS_ROW_PART(bool, AutoCreateFont, AutoCreateFont, SetAutoCreateFont, false)
#undef TS_ROW_PART

bool TtsBaseGrid::GetRowSelected(int32_t DataRow)
{
    if (!CheckIndex(itRow, DataRow, Rows(), 1))
        return false;
    return IsRowSelected(DataRow);
}

void TtsBaseGrid::SetRowSelected(int32_t DataRow, bool Value)
{
    if (!CheckIndex(itRow, DataRow, Rows(), 1) || IsRowSelected(DataRow) == Value)
        return;
    // Selection works on display rows: data row 7 shown at display row 3 becomes the one-row range
    // 3 to 3.
    int32_t Display = GetDisplayRow(DataRow);
    SelectRows(Display, Display, Value);
}

void TtsBaseGrid::RemoveRowDateTimeDef(TComponent *Def)
{
    // Rows are fetched by number on each pass, so the loop holds no row object across
    // CheckRemoveDataRow.
    for (int32_t DataRow = 1; DataRow <= Rows(); ++DataRow) {
        TtsRow *Row = GridRows()->GetRow(DataRow);
        if (Row && Row->DateTimeDef() == Def) {
            Row->ClearDateTimeDef();
            GridRows()->CheckRemoveDataRow(DataRow);
        }
    }
}

// ---- Cells ----

TtsCombo *TtsBaseGrid::GetCellCombo(int32_t DataCol, int32_t DataRow)
{
    // Returns the element's combo even when its button type or ParentCombo keeps GiveCellCombo
    // from using it.
    TtsCellElement *Element = GetCellElement(DataCol, DataRow, false);
    return Element ? Element->Combo() : nullptr;
}

void TtsBaseGrid::SetCellCombo(int32_t DataCol, int32_t DataRow, TtsCombo *Value)
{
    if (IsComboGrid())
        return;
    SetCellProp(DataCol, DataRow, ObjectToVariant(Value), prCombo);
}

void TtsBaseGrid::AssignCellCombo(int32_t DataCol, int32_t DataRow)
{
    if (!CheckIndex(itCol, DataCol, Cols(), 1) || !CheckIndex(itRow, DataRow, RowCount() - 1, 1))
        return;
    TtsCellElement *Element = GetCellElement(DataCol, DataRow, true);
    if (!Element)
        Element = CreateCellElement(DataCol, DataRow);
    Element->AssignCombo();
    // Only the current cell drops the applied state, so that its combo is set up afresh. Passing
    // false leaves FCombo without a Reset.
    if (DataCol == GetCurrentDataCol() && DataRow == GetCurrentDataRow())
        ResetComboInit(false);
}

void TtsBaseGrid::SetCellParentCombo(int32_t DataCol, int32_t DataRow, bool Value)
{
    SetCellProp(DataCol, DataRow, Variant(Value), prParentCombo);
}

TComponent *TtsBaseGrid::GetCellDateTimeDef(int32_t DataCol, int32_t DataRow)
{
    TtsCellElement *Element = GetCellElement(DataCol, DataRow, false);
    return Element ? Element->DateTimeDef : nullptr;
}

void TtsBaseGrid::SetCellDateTimeDef(int32_t DataCol, int32_t DataRow, TComponent *Value)
{
    SetCellProp(DataCol, DataRow, ObjectToVariant(Value), prDateTime);
}

bool TtsBaseGrid::GetCellAutoCreateFont(int32_t DataCol, int32_t DataRow)
{
    // Without any cell properties the answer is false, and the element lookup is spared.
    if (!GetCellPropSet() || GetCellPropSet()->Count() == 0)
        return false;
    TtsCellElement *Element = GetCellElement(DataCol, DataRow, false);
    return Element && Element->AutoCreateFont;
}

void TtsBaseGrid::SetCellAutoCreateFont(int32_t DataCol, int32_t DataRow, bool Value)
{
    if (!CheckIndex(itCol, DataCol, Cols(), 1) || !CheckIndex(itRow, DataRow, RowCount() - 1, 1))
        return;
    TtsCellElement *Element = GetCellElement(DataCol, DataRow, true);
    GetCellPropSet()->SetAutoCreateFont(DataCol, DataRow, Element, Value);
}

void TtsBaseGrid::RemoveCellDateTimeDef(TComponent *Def)
{
    if (!GetCellPropSet())
        return;
    for (TtsCellElement *Element : GetCellPropSet()->Elements()) {
        if (Element->DateTimeDef != Def)
            continue;
        // The definition is gone, and so is the link to it.
        Element->DateTimeDef = nullptr;
        GetCellPropSet()->CheckDelete(Element);
    }
}
