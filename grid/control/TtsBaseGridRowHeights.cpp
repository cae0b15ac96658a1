// The screen heights of the rows the grid keeps at 0 or at its own height:
// the heading row (its height while shown, 0 while hidden) and hidden rows.
// A new default row height gives every row of the base grid the default,
// these too; put back, the rows the grid paints and the rows its geometry
// measures stay the same, and no row of an earlier table is left showing
// below the last one.
#include "grid/control/TtsBaseGrid.h"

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
