// The screen heights of the rows the grid keeps at 0 or at its own height:
// the heading row (its height while shown, 0 while hidden) and hidden rows.
// A new default row height gives every row of the base grid the default,
// these too; put back, the rows the grid paints and the rows its geometry
// measures stay the same, and no row of an earlier table is left showing
// below the last one. Columns likewise: the row bar keeps its width (0
// while it is off), hidden columns stay at 0, and the column objects take
// the new default, so that the widths the grid measures and paints agree.
#include "grid/control/TtsBaseGrid.h"
#include "grid/parts/TtsCol.h"
#include "grid/parts/TtsGridCols.h"

void TtsBaseGrid::RowHeightsChanged()
{
    TCustomGrid_ts::RowHeightsChanged();
    if (FKeepingRowHeights || !FGridRows || RowCount() < 1 || RowHeightsSet())
        return;
    struct Guard
    {
        bool &Flag;
        explicit Guard(bool &F) : Flag(F) { Flag = true; }
        ~Guard() { Flag = false; }
    } Keep{FKeepingRowHeights};
    int32_t Heading = GetHeadingOn() ? GetHeadingHeight() : 0;
    SetRowHeights(0, Heading);
    if (FVisibleRows.VisibleCount() >= RowCount() - 1)
        return;
    for (int32_t Row = 1; Row < RowCount(); ++Row)
        if (!IsRowVisible(GetDataRow(Row)) && GetRowHeights(Row) != 0)
            SetRowHeights(Row, 0);
}

void TtsBaseGrid::ColWidthsChanged()
{
    TCustomGrid_ts::ColWidthsChanged();
    if (FKeepingColWidths || !FGridCols || ColCount() < 1 || ColWidthsSet())
        return;
    struct Guard
    {
        bool &Flag;
        explicit Guard(bool &F) : Flag(F) { Flag = true; }
        ~Guard() { Flag = false; }
    } Keep{FKeepingColWidths};
    SetColWidths(0, GetRowBarOn() ? GetRowBarWidth() : 0);
    for (int32_t Display = 1; Display < ColCount(); ++Display) {
        TtsCol *Col = FGridCols->Col(GetDataCol(Display));
        if (!Col)
            continue;
        if (!Col->Visible()) {
            if (GetColWidths(Display) != 0)
                SetColWidths(Display, 0);
            continue;
        }
        const int32_t Width = GetColWidths(Display);
        if (Col->Width() == Width)
            continue;
        // While every column is being resized (rescaling), each column is
        // given its own width next.
        if (FColResizing) {
            SetColWidths(Display, Col->Width());
            continue;
        }
        // A drop-down list's columns keep the width as their own, so that a
        // reset does not take them back.
        if (IsComboGrid())
            Col->SetWidth(Width);
        else
            Col->CopyWidth(Width);
    }
}
