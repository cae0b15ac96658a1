// The selection, status, click and deletion events of the grid.
#include "grid/control/TtsCustomGrid.h"

void TtsCustomGrid::DoSelectChanged(TtsSelectType Kind, bool ByUser)
{
    if (OnSelectChanged && CanActivateEvent())
        OnSelectChanged(this, Kind, ByUser);
}

// The status is reported even while the grid is read from a form.
void TtsCustomGrid::DoGridStatusChanged(TtsGridStatus OldStatus, TtsGridStatus NewStatus)
{
    if (OnGridStatusChanged)
        OnGridStatusChanged(this, OldStatus, NewStatus);
}

bool TtsCustomGrid::DoClickCell(int32_t DataColDown, int32_t DataRowDown, int32_t DataColUp,
                                int32_t DataRowUp, TtsClickPosition DownPos, TtsClickPosition UpPos)
{
    if (!OnClickCell)
        return false;
    OnClickCell(this, DataColDown, DataRowDown, DataColUp, DataRowUp, DownPos, UpPos);
    return true;
}

void TtsCustomGrid::DoDeleteCol(int32_t DataCol, bool ByUser)
{
    if (OnDeleteCol && CanActivateEvent())
        OnDeleteCol(this, DataCol, ByUser);
}

void TtsCustomGrid::DoDeleteRow(int32_t DataRow, bool ByUser)
{
    if (OnDeleteRow && CanActivateEvent())
        OnDeleteRow(this, DataRow, ByUser);
}
