#include "grid/parts/TtsDesignRow.h"

#include "grid/parts/TtsGridPartsLink.h"
#include "grid/parts/TtsGridRows.h"
#include "grid/parts/TtsRow.h"

#define ROW RowNumber()

TtsGridPartsLink &TtsDesignRow::Link() const { return PartsLinkOf(*FGrid); }

void TtsDesignRow::Assign(const TPersistent *Source)
{
    auto Other = dynamic_cast<const TtsDesignRow *>(Source);
    if (!Other || typeid(*Other) != typeid(*this)) {
        TPersistent::Assign(Source);
        return;
    }
    TtsRow *From = Other->Link().GridRows()->GetRow(Other->ROW);
    TtsRow *To = Link().GridRows()->GetRow(ROW);
    if (!From && !To)
        return;
    if (From) {
        if (!Link().CheckIndex(itRow, ROW, Link().DisplayRowCount() - 1, 0))
            return;
        Link().GridRows()->CreateDataRow(ROW)->Assign(From);
        return;
    }
    To->Reset(TtsProperties::All());
    // A reset gives back the height last set, which a copied row took from
    // its source; a row copied from one without properties has the default.
    To->SetHeight(Link().GridDefaultRowHeight());
    Link().GridRows()->CheckRemoveDataRow(ROW);
}

bool TtsDesignRow::GetAlign() const { return Link().GetRowAlign(ROW); }
void TtsDesignRow::SetAlign(bool Value) { Link().SetRowAlign(ROW, Value); }
TAlignment TtsDesignRow::GetAlignment() const { return Link().GetRowAlignment(ROW); }
void TtsDesignRow::SetAlignment(TAlignment Value) { Link().SetRowAlignment(ROW, Value); }
TtsHorzAlignment TtsDesignRow::GetHorzAlignment() const { return Link().GetRowHorzAlignment(ROW); }
void TtsDesignRow::SetHorzAlignment(TtsHorzAlignment Value)
{
    Link().SetRowHorzAlignment(ROW, Value);
}
TtsVertAlignment TtsDesignRow::GetVertAlignment() const { return Link().GetRowVertAlignment(ROW); }
void TtsDesignRow::SetVertAlignment(TtsVertAlignment Value)
{
    Link().SetRowVertAlignment(ROW, Value);
}
bool TtsDesignRow::GetChanged() const { return Link().GetRowChanged(ROW); }
void TtsDesignRow::SetChanged(bool Value) { Link().SetRowChanged(ROW, Value); }
TColor TtsDesignRow::GetColor() const { return Link().GetRowColor(ROW); }
void TtsDesignRow::SetColor(TColor Value) { Link().SetRowColor(ROW, Value); }
int32_t TtsDesignRow::GetDisplayRow() const { return Link().GetDisplayRow(ROW); }
void TtsDesignRow::SetDisplayRow(int32_t Value) { Link().SetDisplayRownr(ROW, Value); }
TFont *TtsDesignRow::GetFont() const { return Link().GetRowFont(ROW); }
void TtsDesignRow::SetFont(const TFont *Value) { Link().SetRowFont(ROW, Value); }
TtsCombo *TtsDesignRow::GetCombo() const { return Link().GetRowCombo(ROW); }
void TtsDesignRow::SetCombo(TtsCombo *Value) { Link().SetRowCombo(ROW, Value); }
bool TtsDesignRow::GetParentCombo() const { return Link().GetRowParentCombo(ROW); }
void TtsDesignRow::SetParentCombo(bool Value) { Link().SetRowParentCombo(ROW, Value); }
void TtsDesignRow::AssignCombo() { Link().AssignRowCombo(ROW); }
int32_t TtsDesignRow::GetHeight() const { return Link().GetRowHeight(ROW); }
void TtsDesignRow::SetHeight(int32_t Value) { Link().SetRowHeight(ROW, Value); }
bool TtsDesignRow::GetIs3D() const { return Link().GetRowIs3D(ROW); }
void TtsDesignRow::SetIs3D(bool Value) { Link().SetRowIs3D(ROW, Value); }
AnsiString TtsDesignRow::GetMaskName() const { return Link().GetRowMaskName(ROW); }
void TtsDesignRow::SetMaskName(const AnsiString &Value) { Link().SetRowMaskName(ROW, Value); }
bool TtsDesignRow::GetParentFont() const { return Link().GetRowParentFont(ROW); }
void TtsDesignRow::SetParentFont(bool Value) { Link().SetRowParentFont(ROW, Value); }
bool TtsDesignRow::GetReadOnly() const { return Link().IsRowReadOnly(ROW); }
void TtsDesignRow::SetReadOnly(bool Value) { Link().SetRowReadOnly(ROW, Value); }
bool TtsDesignRow::GetSelected() const { return Link().GetRowSelected(ROW); }
void TtsDesignRow::SetSelected(bool Value) { Link().SetRowSelected(ROW, Value); }
bool TtsDesignRow::GetVisible() const { return Link().IsRowVisible(ROW); }
void TtsDesignRow::SetVisible(bool Value) { Link().SetRowVisible(ROW, Value); }
TtsWordWrap TtsDesignRow::GetWordWrap() const { return Link().GetRowWordWrap(ROW); }
void TtsDesignRow::SetWordWrap(TtsWordWrap Value) { Link().SetRowWordWrap(ROW, Value); }
TtsButtonType TtsDesignRow::GetButtonType() const { return Link().GetRowButtonType(ROW); }
void TtsDesignRow::SetButtonType(TtsButtonType Value) { Link().SetRowButtonType(ROW, Value); }
bool TtsDesignRow::GetAutoCreateFont() const { return Link().GetRowAutoCreateFont(ROW); }
void TtsDesignRow::SetAutoCreateFont(bool Value) { Link().SetRowAutoCreateFont(ROW, Value); }
int32_t TtsDesignRow::GetId() const { return Link().GetRowId(ROW); }
TtsDrawOption TtsDesignRow::GetStretchPicture() const { return Link().GetRowStretchPicture(ROW); }
void TtsDesignRow::SetStretchPicture(TtsDrawOption Value)
{
    Link().SetRowStretchPicture(ROW, Value);
}
TtsDrawOption TtsDesignRow::GetShrinkPicture() const { return Link().GetRowShrinkPicture(ROW); }
void TtsDesignRow::SetShrinkPicture(TtsDrawOption Value) { Link().SetRowShrinkPicture(ROW, Value); }
TtsDrawOption TtsDesignRow::GetCenterPicture() const { return Link().GetRowCenterPicture(ROW); }
void TtsDesignRow::SetCenterPicture(TtsDrawOption Value) { Link().SetRowCenterPicture(ROW, Value); }
TtsDrawOption TtsDesignRow::GetKeepAspectRatio() const { return Link().GetRowKeepAspectRatio(ROW); }
void TtsDesignRow::SetKeepAspectRatio(TtsDrawOption Value)
{
    Link().SetRowKeepAspectRatio(ROW, Value);
}
TtsControlType TtsDesignRow::GetControlType() const { return Link().GetRowControlType(ROW); }
void TtsDesignRow::SetControlType(TtsControlType Value) { Link().SetRowControlType(ROW, Value); }
TtsSpinOptions TtsDesignRow::GetSpinOptions() const { return Link().GetRowSpinOptions(ROW); }
void TtsDesignRow::SetSpinOptions(TtsSpinOptions Value) { Link().SetRowSpinOptions(ROW, Value); }
double TtsDesignRow::GetSpinIncrement() const { return Link().GetRowSpinIncrement(ROW); }
void TtsDesignRow::SetSpinIncrement(double Value) { Link().SetRowSpinIncrement(ROW, Value); }
TComponent *TtsDesignRow::GetDateTimeDef() const { return Link().GetRowDateTimeDef(ROW); }
void TtsDesignRow::SetDateTimeDef(TComponent *Value) { Link().SetRowDateTimeDef(ROW, Value); }
TtsDropDownStyle TtsDesignRow::GetDropDownStyle() const { return Link().GetRowDropDownStyle(ROW); }
void TtsDesignRow::SetDropDownStyle(TtsDropDownStyle Value)
{
    Link().SetRowDropDownStyle(ROW, Value);
}
#undef ROW
