#include "grid/parts/TtsCell.h"

#include "grid/control/TtsBaseGrid.h"
#include "platform/vcl/TypInfo.h"

void TtsCell::Assign(const TPersistent *Source)
{
    auto Other = dynamic_cast<const TtsCell *>(Source);
    if (!Other) {
        TPersistent::Assign(Source);
        return;
    }
    AssignObject(this, Other, "Font;ParentFont");
    TtsBaseGrid *From = Other->Grid;
    TtsCombo *Combo = From->GetCellCombo(Other->DataCol, Other->DataRow);
    if (Combo || Grid->GetCellCombo(DataCol, DataRow)) {
        Grid->SetCellCombo(DataCol, DataRow, Combo);
        // Dropping a combo puts the cell back on the grid's settings; the
        // source's choice stands.
        Grid->SetCellParentCombo(DataCol, DataRow,
                                 From->GetCellParentCombo(Other->DataCol, Other->DataRow));
    }
    bool ParentFont = From->GetCellParentFont(Other->DataCol, Other->DataRow);
    Grid->SetCellParentFont(DataCol, DataRow, ParentFont);
    if (!ParentFont)
        Grid->SetCellFont(DataCol, DataRow, From->GetCellFont(Other->DataCol, Other->DataRow));
}

bool TtsCell::GetAutoCreateFont() const { return Grid->GetCellAutoCreateFont(DataCol, DataRow); }

void TtsCell::SetAutoCreateFont(bool Value)
{
    Grid->SetCellAutoCreateFont(DataCol, DataRow, Value);
}
