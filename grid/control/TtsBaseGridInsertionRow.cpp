// The insertion row of a gmEditInsert grid, and the current cell's move
// to it.
//
// The empty row below the data rows is for appending. As soon as the
// current cell enters it, it counts as a data row (the row count grows and
// the application hears of the insertion); left untouched, it is taken
// back (the count shrinks and the application hears of the deletion). A
// change typed into it keeps it: a fresh insertion row shows below, so
// that leaving the row no longer takes it back.
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsBaseGrid_p.h"

#include <algorithm>

bool TtsBaseGrid::IsInsertRow(int32_t DisplayRow) const
{
    return FGridMode == gmEditInsert && DisplayRow == RowCount() - 1;
}

void TtsBaseGrid::CheckInsertionRow(bool Redraw)
{
    if (FGridMode != gmEditInsert)
        return;
    // The row for appending is not yet a data row: its number is read
    // from the display map.
    int32_t Row = GetDataRownr(FCurDisplayRow);
    if (Row + 1 == RowCount()) {
        if (FInsertionRows != 1)
            return;
        // Entered: the row for appending becomes data row Rows.
        SetInsertRowOff();
        if (Redraw)
            InvalidateRow(RowCount() - 1);
        return;
    }
    // Left without a change: only a row the current cell has really left
    // is taken back; moving along it keeps it.
    if (FLastDataRow + 1 == RowCount() && FInsertionRows == 0)
        UndoInsertRow();
}

void TtsBaseGrid::UndoInsertRow()
{
    if (FGridMode != gmEditInsert || FInsertionRows != 0)
        return;
    // When the row is gone already (deleted meanwhile), only the empty row
    // for appending comes back.
    if (Rows() < 1) {
        SetInsertRowOn();
        MoveToNewRow();
        return;
    }
    // The row taken back is the last one again, wherever it was moved
    // while it was a data row.
    if (GetDisplayRow(Rows()) != Rows())
        SetDisplayRownr(Rows(), Rows());
    FInsertionRows = 1;
    int32_t N = Rows() - 1;
    --FWantedRows;
    DoRowCountChanged(N + 1, N);
    DeleteRowData(N + 1, N + 1);
    if (N + 1 < ChangedRows().Size())
        ChangedRows().SetBits(N + 1, false);
    DoDeleteRow(N + 1, true);
    InvalidateRow(RowCount() - 1);
}

// A change typed into the insertion row makes it a row being edited and
// shows the next insertion row below; an undo of that row takes the added
// insertion row away again.
void TtsBaseGridHosts::InsertRowTyped()
{
    if (!grid.IsInsertRow(grid.FCurDisplayRow) || grid.FInsertionRows != 0)
        return;
    grid.FInsertionRows = 1;
    grid.FTopics->Editing.SetInsertRowAdded(true);
    grid.SetNewRowCount(grid.Rows());
}

void TtsBaseGridHosts::TakeBackInsertRow()
{
    int32_t DataRow = grid.GetCurrentDataRow();
    bool Marked =
        DataRow >= 0 && DataRow < grid.ChangedRows().Size() && grid.ChangedRows().Bits(DataRow);
    if (!grid.FTopics->Editing.InsertRowAdded() || !grid.IsInsertRow(grid.FCurDisplayRow + 1) ||
        Marked)
        return;
    grid.FInsertionRows = 0;
    grid.SetNewRowCount(grid.Rows());
    grid.FTopics->Editing.SetInsertRowAdded(false);
}

// Escape on the insertion row: back to the row above, which takes the
// untouched insertion row back.
bool TtsBaseGridHosts::LeaveInsertRow()
{
    if (!grid.IsInsertRow(grid.FCurDisplayRow))
        return false;
    // A grid whose only row is the new one has no row to go back to.
    int32_t Above = grid.FCurDisplayRow - 1;
    if (Above >= 1) {
        grid.CheckHideControl(true);
        grid.SetCurrentCell(grid.FCurDisplayCol, Above);
        grid.ShowGridControl();
        grid.DrawCurrentFocusRect();
    }
    grid.CheckRowColChanged();
    return true;
}

// The grid has no data row to leave for its insertion row, so the current
// cell stands in it from the start; typing there is the entry.
bool TtsBaseGrid::EnterStandingInsertRow()
{
    if (!IsInsertRow(FCurDisplayRow) || FInsertionRows != 1 || GridStatus() != grNormal ||
        GetCurrentDataCol() < 1)
        return false;
    CheckInsertionRow(true);
    if (FInsertionRows != 0)
        return false;
    CheckRowColChanged();
    ShowGridControl();
    MakeGridControlVisible();
    return true;
}

bool TtsBaseGridHosts::EnterStandingInsertRow() { return grid.EnterStandingInsertRow(); }

// ---- Moving to it ----

void TtsBaseGrid::MoveToInsertRow(int32_t DataCol)
{
    if (FGridMode != gmEditInsert || GridStatus() != grNormal || FInsertionRows != 1 ||
        IsInsertRow(FCurDisplayRow) || !CheckIndex(itCol, DataCol, Cols(), 1))
        return;
    if (!CheckEndEdit(0, -1, false))
        return;
    bool Shown = FTopics->Editing.ControlShown();
    CheckInvalidateCell(0, FCurDisplayRow);
    CheckHideControl(true);
    if (Shown)
        Update();
    DeleteSelections({}, true);
    ClearCurrentFocusRect();
    FTextSelectMode = tsAll;
    // Entering the insertion row makes it a data row (CheckInsertionRow).
    SetCurrentCell(GetDisplayCol(DataCol), RowCount() - 1);
    TGridCoord View = ViewShowing(FCurDisplayCol, FCurDisplayRow);
    int32_t Top = std::max(GetMaxTopRow(), FixedRows());
    if (View.X != LeftCol() || Top != TopRow()) {
        CheckHideControl(false);
        MoveTopLeft(View.X, Top);
    }
    ShowGridControl();
    CheckInvalidateCell(0, FCurDisplayRow);
    DrawCurrentFocusRect();
    CheckRowColChanged();
    ReportSelections(true);
    GridStatusChanged();
    Update();
}
