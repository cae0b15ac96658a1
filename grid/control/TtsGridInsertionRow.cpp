// The insertion row of a gmEditInsert grid, and the current cell's moves
// that scroll: to the insertion row, into view, back to the start after
// the data was refreshed.
//
// The empty row below the data rows is for appending. As soon as the
// current cell enters it, it counts as a data row (the row count grows and
// the application hears of the insertion); left untouched, it is taken
// back (the count shrinks and the application hears of the deletion). A
// change typed into it keeps it: a fresh insertion row shows below, so
// that leaving the row no longer takes it back.
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsBaseGrid_p.h"
#include "grid/control/TtsCurrentCell.h"
#include "grid/parts/TtsCustomGridControl.h"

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

void TtsBaseGrid::InsertRowEdited()
{
    if (!IsInsertRow(FCurDisplayRow) || FInsertionRows != 0)
        return;
    FInsertionRows = 1;
    FTopics->Editing.SetInsertRowAdded(true);
    SetNewRowCount(Rows());
}

void TtsBaseGrid::TakeBackAddedInsertRow()
{
    int32_t DataRow = GetCurrentDataRow();
    bool Marked = DataRow >= 0 && DataRow < ChangedRows().Size() && ChangedRows().Bits(DataRow);
    if (!FTopics->Editing.InsertRowAdded() || !IsInsertRow(FCurDisplayRow + 1) || Marked)
        return;
    FInsertionRows = 0;
    SetNewRowCount(Rows());
    FTopics->Editing.SetInsertRowAdded(false);
}

bool TtsBaseGrid::EscapeInsertRow()
{
    if (!IsInsertRow(FCurDisplayRow))
        return false;
    // A grid whose only row is the new one has no row to go back to.
    int32_t Above = FCurDisplayRow - 1;
    if (Above >= 1) {
        CheckHideControl(true);
        SetCurrentCell(FCurDisplayCol, Above);
        ShowGridControl();
        DrawCurrentFocusRect();
    }
    CheckRowColChanged();
    return true;
}

// ---- Moves that scroll ----

TGridCoord TtsBaseGrid::ViewShowing(int32_t ACol, int32_t ARow)
{
    return ViewShowing(ACol, ARow, TGridCoord{LeftCol(), TopRow()});
}

TGridCoord TtsBaseGrid::ViewShowing(int32_t ACol, int32_t ARow, TGridCoord From)
{
    int32_t Left = From.X;
    int32_t Top = From.Y;
    // A partly shown column or row is not in view: the view moves on until
    // the cell shows whole.
    if (ACol >= FixedCols()) {
        if (ACol < Left)
            Left = ACol;
        else
            while (Left < ACol && ACol > LastWholeCol(Left))
                ++Left;
    }
    if (ARow >= FixedRows()) {
        if (ARow < Top)
            Top = ARow;
        else
            while (Top < ARow && ARow > LastWholeRow(Top))
                ++Top;
    }
    return TGridCoord{Left, Top};
}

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

void TtsBaseGrid::PutCurrentCellInView()
{
    if (FCurDisplayCol < 1 || FCurDisplayCol > ColCount() - 1 || FCurDisplayRow < 1 ||
        FCurDisplayRow > RowCount() - 1 || !CurrentCell()->GridState())
        return;
    TGridCoord View = ViewShowing(FCurDisplayCol, FCurDisplayRow);
    CheckHideControl(true);
    if (View.X != LeftCol() || View.Y != TopRow())
        MoveTopLeft(View.X, View.Y);
    CheckInvalidateCell(0, FCurDisplayRow);
    FTextSelectMode = tsAll;
    ShowGridControl();
    DrawCurrentFocusRect();
    Update();
}

void TtsBaseGrid::RefreshData(TtsResetOrder Order, TtsResetPosition Position)
{
    ClearControlBuffer();
    FTextSelectMode = tsAll;
    if (Order == roCols || Order == roBoth)
        ResetColProperties(TtsProperties{prDisplayNumber});
    if (Order == roRows || Order == roBoth)
        ResetRowProperties(TtsProperties{prDisplayNumber});
    if (Position != rpNone) {
        // One repaint for the whole move, also when a step fails.
        struct NoPaint
        {
            TtsBaseGrid *G;
            explicit NoPaint(TtsBaseGrid *AG) : G(AG) { G->SetEnablePaint(false); }
            ~NoPaint() { G->SetEnablePaint(true); }
        } Guard(this);
        int32_t Left = Position == rpTop ? LeftCol() : FixedCols();
        int32_t Top = Position == rpLeft ? TopRow() : FixedRows();
        Left = std::min(Left, std::max(ColCount() - 1, FixedCols()));
        Top = std::min(Top, std::max(RowCount() - 1, FixedRows()));
        if (Left != LeftCol() || Top != TopRow())
            MoveTopLeft(Left, Top);
    }
    RedisplayControl(false);
    Invalidate();
    Update();
}
