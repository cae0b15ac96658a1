/*
 * Copies one cell's settings onto another through the links of both grids, and passes the
 * automatic font switch on to the cell's own grid.
 */
#include "grid/parts/TtsCell.h"

#include "grid/parts/TtsGridPartsLink.h"
#include "platform/vcl/TypInfo.h"

void TtsCell::Assign(const TPersistent *Source)
{
    auto Other = dynamic_cast<const TtsCell *>(Source);
    if (!Other) {
        TPersistent::Assign(Source);
        return;
    }
    // Both font properties are left out because they are carried over below in a fixed order: the
    // parent flag first, then a font only when the source has its own.
    AssignObject(this, Other, "Font;ParentFont");
    TtsGridPartsLink &From = PartsLinkOf(*Other->Grid);
    TtsGridPartsLink &To = PartsLinkOf(*Grid);
    TtsCombo *Combo = From.GetCellCombo(Other->DataCol, Other->DataRow);
    if (Combo || To.GetCellCombo(DataCol, DataRow)) {
        // Combo may be null here: a target that has a combo loses it when the source has none.
        To.SetCellCombo(DataCol, DataRow, Combo);
        // Dropping a combo puts the cell back on the grid's settings; the
        // source's choice stands.
        To.SetCellParentCombo(DataCol, DataRow,
                              From.GetCellParentCombo(Other->DataCol, Other->DataRow));
    }
    bool ParentFont = From.GetCellParentFont(Other->DataCol, Other->DataRow);
    To.SetCellParentFont(DataCol, DataRow, ParentFont);
    if (!ParentFont)
        To.SetCellFont(DataCol, DataRow, From.GetCellFont(Other->DataCol, Other->DataRow));
}

bool TtsCell::GetAutoCreateFont() const
{
    return PartsLinkOf(*Grid).GetCellAutoCreateFont(DataCol, DataRow);
}

void TtsCell::SetAutoCreateFont(bool Value)
{
    PartsLinkOf(*Grid).SetCellAutoCreateFont(DataCol, DataRow, Value);
}
