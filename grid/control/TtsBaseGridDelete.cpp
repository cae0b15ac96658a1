// Deleting data columns and rows. Each deleted one first moves to the last
// display and data position, every later data number shifting down by one,
// and is then dropped by lowering the count: display order, column and row
// objects, selections, cell properties, changed-row marks and values stay in
// step.
#include "grid/control/TtsBaseGrid.h"

#include <algorithm>

namespace {

// Runs Body with painting off and the deletion flag raised, restoring both
// when an exception passes.
template <typename Body> void WhileDeleting(TtsBaseGrid &Grid, int32_t &Flag, Body &&Run)
{
    Grid.SetEnablePaint(false);
    ++Flag;
    struct Restore
    {
        TtsBaseGrid &G;
        int32_t &F;
        ~Restore()
        {
            --F;
            G.SetEnablePaint(true);
        }
    } Guard{Grid, Flag};
    Run();
}

} // namespace

int32_t TtsBaseGrid::NumberOfColsSelected(int32_t From, int32_t To) const
{
    return FColSelection.RangeCount(From, To);
}

int32_t TtsBaseGrid::NumberOfRowsSelected(int32_t From, int32_t To) const
{
    return FRowSelection.RangeCount(From, To);
}

void TtsBaseGrid::DoDeleteCol(int32_t, bool) {}
void TtsBaseGrid::DoDeleteRow(int32_t, bool) {}

// Moves the cell properties of one data column or row away: those on it go,
// those after it move one number down. Elements are re-made under their new
// key, in ascending order so that no key is taken twice.
void TtsBaseGrid::RekeyCellElements(bool Cols, int32_t Index)
{
    for (TtsCellElement *Element : FCellPropSet->Elements()) {
        int32_t Key = Cols ? Element->DataCol : Element->DataRow;
        if (Key < Index)
            continue;
        if (Key > Index) {
            TtsCellElement *Moved = FCellPropSet->CreateElement(Cols ? Key - 1 : Element->DataCol,
                                                                Cols ? Element->DataRow : Key - 1);
            Moved->AssignProperties(*Element);
            FCellPropSet->AddElement(Moved);
        }
        FCellPropSet->DeleteElement(Element);
    }
}

void TtsBaseGrid::RemoveDataCol(int32_t DataCol)
{
    int32_t Last = Cols();
    int32_t P = GetDisplayCol(DataCol);
    UnselectCol(P);
    DeleteSelectedCellsCol(P);
    RekeyCellElements(true, DataCol);
    MoveDisplayCol(P, ColCount() - 1);
    TtsCol *Deleted = FGridCols->Col(DataCol);
    FGridCols->CntMoveProperties(DataCol + 1, DataCol, Last - DataCol);
    FGridCols->SetCol(Last, Deleted);
    for (int32_t &Data : FDataColMap)
        if (Data > DataCol)
            --Data;
    FDataColMap[static_cast<size_t>(ColCount() - 1)] = Last;
    DeleteColData(DataCol, DataCol);
    SetNewColCount(Last - 1);
    ResetLastCell();
}

void TtsBaseGrid::RemoveDataRow(int32_t DataRow)
{
    int32_t Last = Rows();
    int32_t P = GetDisplayRow(DataRow);
    UnselectRow(P);
    DeleteSelectedCellsRow(P);
    RekeyCellElements(false, DataRow);
    SetDisplayRownr(DataRow, Last);
    FGridRows->RemoveDataRow(DataRow);
    FGridRows->CntMoveProperties(DataRow + 1, DataRow, Last - DataRow);
    for (int32_t R = DataRow; R < Last; ++R)
        if (TtsRow *Row = FGridRows->GetRow(R))
            Row->SetDataRow(R);
    if (FGridRows->HasDisplayNumbers())
        FGridRows->SetDisplayRowNumber(Last, Last);
    for (int32_t &Data : FDataRowMap)
        if (Data > DataRow && Data <= Last)
            --Data;
    FDataRowMap[static_cast<size_t>(Last)] = Last;
    for (int32_t R = DataRow; R < Last && R + 1 < FChangedRows.Size(); ++R)
        FChangedRows.SetBits(R, FChangedRows.Bits(R + 1));
    if (Last < FChangedRows.Size())
        FChangedRows.SetBits(Last, false);
    DeleteRowData(DataRow, DataRow);
    SetNewRowCount(Last - 1);
    ResetLastCell();
}

void TtsBaseGrid::DeleteCols(int32_t FromCol, int32_t ToCol)
{
    DoDeleteCols(FromCol, ToCol);
    CheckRowSelection(true);
    CheckEmptySelection();
    ReportSelections(false);
}

void TtsBaseGrid::DoDeleteCols(int32_t FromCol, int32_t ToCol)
{
    if (FromCol > Cols() || ToCol < 1)
        return;
    FromCol = std::max(FromCol, 1);
    ToCol = std::min(ToCol, Cols());
    if (ToCol < FromCol)
        return;
    int32_t CurCol = GetCurrentDataCol();
    int32_t CurDisplay = FCurDisplayCol;
    bool CurDeleted = CurCol >= FromCol && CurCol <= ToCol;
    if (CurDeleted && !CheckEndEdit(-1, GetCurrentDataRow()))
        return;
    int32_t Left = 0;
    WhileDeleting(*this, FDeleting, [&] {
        for (int32_t C = ToCol; C >= FromCol; --C) {
            if (GetDisplayCol(C) < CurDisplay)
                ++Left;
            RemoveDataCol(C);
            DoDeleteCol(C, false);
        }
    });
    InvalidateGrid();
    CheckTopLeft(false);
    if (CurDeleted) {
        FCurDisplayCol = std::max(CurDisplay - Left, 1);
        MoveToNewCol();
    } else if (CurCol >= 1) {
        FCurDisplayCol = GetDisplayCol(CurCol > ToCol ? CurCol - (ToCol - FromCol + 1) : CurCol);
    }
    UpdateScrollRange();
    RedisplayControl(false);
}

void TtsBaseGrid::DeleteRows(int32_t FromRow, int32_t ToRow)
{
    if (FromRow > Rows() || ToRow < 1)
        return;
    FromRow = std::max(FromRow, 1);
    ToRow = std::min(ToRow, Rows());
    if (ToRow < FromRow)
        return;
    int32_t CurRow = GetCurrentDataRow();
    int32_t CurDisplay = FCurDisplayRow;
    bool CurDeleted = CurRow >= FromRow && CurRow <= ToRow;
    if (CurDeleted && !CheckEndEdit(-1, -1))
        return;
    int32_t Above = 0;
    WhileDeleting(*this, FDeleting, [&] {
        for (int32_t R = ToRow; R >= FromRow; --R) {
            if (GetDisplayRow(R) < CurDisplay)
                ++Above;
            RemoveDataRow(R);
            DoDeleteRow(R, false);
        }
    });
    InvalidateGrid();
    CheckTopLeft(false);
    if (CurDeleted) {
        FCurDisplayRow = std::max(CurDisplay - Above, 1);
        MoveToNewRow();
    } else if (CurRow >= 1) {
        FCurDisplayRow = GetDisplayRow(CurRow > ToRow ? CurRow - (ToRow - FromRow + 1) : CurRow);
    }
    // The insertion row, last of all, stays current.
    FCurDisplayRow = std::min(FCurDisplayRow, RowCount() - 1);
    UpdateScrollRange();
    RedisplayControl(false);
    CheckRowSelection(true);
    CheckEmptySelection();
    ReportSelections(false);
}

void TtsBaseGrid::DeleteSelectedCols()
{
    if (FColSelection.Count() == 0)
        return;
    // The current column goes only when the edit on it may end.
    if (!CheckEndEdit(-1, GetCurrentDataRow()))
        return;
    int32_t CurCol = GetCurrentDataCol();
    int32_t CurDisplay = FCurDisplayCol;
    bool CurDeleted = FColSelection.GetSelected(CurDisplay);
    int32_t Left = 0;
    WhileDeleting(*this, FDeleting, [&] {
        for (int32_t P = FColSelection.Last(); P >= 1; P = FColSelection.Previous(P)) {
            int32_t C = GetDataCol(P);
            if (P < CurDisplay)
                ++Left;
            if (C < CurCol)
                --CurCol;
            RemoveDataCol(C);
            DoDeleteCol(C, false);
        }
    });
    InvalidateGrid();
    CheckTopLeft(false);
    if (CurDeleted) {
        FCurDisplayCol = std::max(CurDisplay - Left, 1);
        MoveToNewCol();
    } else if (CurCol >= 1) {
        FCurDisplayCol = GetDisplayCol(CurCol);
    }
    UpdateScrollRange();
    RedisplayControl(false);
    CheckRowSelection(true);
    CheckEmptySelection();
    ReportSelections(false);
}

void TtsBaseGrid::DeleteSelectedRows()
{
    int32_t LastSelected = FRowSelection.Last();
    // A selected insertion row is not a data row; alone it deletes nothing.
    while (LastSelected > Rows())
        LastSelected = FRowSelection.Previous(LastSelected);
    if (LastSelected < 1)
        return;
    // A selected current row may be in edit: the edit ends first, or
    // nothing is deleted.
    if (!CheckEndEdit(-1, -1))
        return;
    int32_t CurRow = GetCurrentDataRow();
    int32_t CurDisplay = FCurDisplayRow;
    bool CurDeleted = FRowSelection.GetSelected(CurDisplay);
    int32_t Above = 0;
    WhileDeleting(*this, FDeleting, [&] {
        for (int32_t P = LastSelected; P >= 1; P = FRowSelection.Previous(P)) {
            int32_t R = GetDataRow(P);
            if (P < CurDisplay)
                ++Above;
            if (R < CurRow)
                --CurRow;
            RemoveDataRow(R);
            DoDeleteRow(R, false);
        }
    });
    InvalidateGrid();
    CheckTopLeft(true);
    if (CurDeleted) {
        // The row now at (or next before) the old place; never past the end.
        FCurDisplayRow = std::max(CurDisplay - Above, 1);
        MoveToNewRow();
    } else if (CurRow >= 1) {
        FCurDisplayRow = GetDisplayRow(CurRow);
    }
    FCurDisplayRow = std::min(FCurDisplayRow, RowCount() - 1);
    UpdateScrollRange();
    RedisplayControl(false);
    CheckRowSelection(true);
    CheckEmptySelection();
    ReportSelections(false);
}
