// Deleting data columns and rows. Each deleted one first moves to the last
// display and data position, every later data number shifting down by one,
// and is then dropped by lowering the count: display order, column and row
// objects, selections, cell properties, changed-row marks and values stay in
// step.
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsBaseGrid_p.h"
#include "grid/control/TtsCurrentCell.h"
#include "grid/control/TtsGridAxis.h"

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
    return FTopics->Selection.Cols().RangeCount(From, To);
}

int32_t TtsBaseGrid::NumberOfRowsSelected(int32_t From, int32_t To) const
{
    return FTopics->Selection.Rows().RangeCount(From, To);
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

// The current cell's value buffer on a deleted column or row is dropped, so
// that the cell now current is read anew instead of showing, and taking
// typed text over, the deleted value; one on a later line follows its
// cell one number down.
void TtsBaseGrid::RekeyCurrentBuffer(bool Cols, int32_t Index)
{
    if (!FCurrentCell || FCurrentCell->IsClear())
        return;
    int32_t Col = FCurrentCell->BufferDataCol();
    int32_t Row = FCurrentCell->BufferDataRow();
    int32_t &Key = Cols ? Col : Row;
    if (Key == Index)
        FCurrentCell->ClearBuffer();
    else if (Key > Index)
        FCurrentCell->MoveBuffer(Cols ? Col - 1 : Col, Cols ? Row : Row - 1);
}

void TtsBaseGrid::RemoveDataCol(int32_t DataCol)
{
    int32_t Last = Cols();
    int32_t P = GetDisplayCol(DataCol);
    FTopics->Selection.Unselect(stColSelect, P);
    FTopics->Selection.DeleteSelectedCellsCol(P);
    RekeyCellElements(true, DataCol);
    RekeyCurrentBuffer(true, DataCol);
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
    FTopics->Selection.Unselect(stRowSelect, P);
    FTopics->Selection.DeleteSelectedCellsRow(P);
    RekeyCellElements(false, DataRow);
    RekeyCurrentBuffer(false, DataRow);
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
    FTopics->Selection.CheckEmptySelection();
    ReportSelections(false);
}

bool TtsGridAxis::DeleteData(int32_t From, int32_t To) const
{
    int32_t DataCount = IsCols() ? G.Cols() : G.Rows();
    if (From > DataCount || To < 1)
        return false;
    From = std::max(From, 1);
    To = std::min(To, DataCount);
    if (To < From)
        return false;
    int32_t CurData = IsCols() ? G.GetCurrentDataCol() : G.GetCurrentDataRow();
    int32_t CurDisplay = IsCols() ? G.FCurDisplayCol : G.FCurDisplayRow;
    bool CurDeleted = CurData >= From && CurData <= To;
    // Deleting the current column ends the edit of its cell (and the row's
    // with the last column); deleting the current row, any edit.
    const int32_t Left = DataCount - (To - From + 1);
    if (CurDeleted && !(IsCols() ? G.EndEditAsColGoes(Left) : G.CheckEndEdit(-1, -1)))
        return false;
    int32_t Before = 0;
    WhileDeleting(G, G.FDeleting, [&] {
        for (int32_t D = To; D >= From; --D) {
            if (DisplayOf(D) < CurDisplay)
                ++Before;
            RemoveData(D);
        }
    });
    G.InvalidateGrid();
    G.CheckTopLeft(false);
    PlaceCurrent(CurDeleted, CurDisplay - Before,
                 CurData > To ? CurData - (To - From + 1) : CurData);
    return true;
}

void TtsGridAxis::DeleteSelected(int32_t LastSelected) const
{
    int32_t CurData = IsCols() ? G.GetCurrentDataCol() : G.GetCurrentDataRow();
    int32_t CurDisplay = IsCols() ? G.FCurDisplayCol : G.FCurDisplayRow;
    TtsSelection &Selected = Selection();
    bool CurDeleted = Selected.GetSelected(CurDisplay);
    int32_t Before = 0;
    WhileDeleting(G, G.FDeleting, [&] {
        for (int32_t P = LastSelected; P >= 1; P = Selected.Previous(P)) {
            int32_t D = IsCols() ? G.GetDataCol(P) : G.GetDataRow(P);
            if (P < CurDisplay)
                ++Before;
            if (D < CurData)
                --CurData;
            RemoveData(D);
        }
    });
    G.InvalidateGrid();
    G.CheckTopLeft(!IsCols());
    PlaceCurrent(CurDeleted, CurDisplay - Before, CurData);
    G.UpdateScrollRange();
    G.RedisplayControl(false);
    G.CheckRowSelection(true);
    G.FTopics->Selection.CheckEmptySelection();
    G.ReportSelections(false);
}

int32_t TtsGridAxis::DisplayOf(int32_t Data) const
{
    return IsCols() ? G.GetDisplayCol(Data) : G.GetDisplayRow(Data);
}

void TtsGridAxis::RemoveData(int32_t Data) const
{
    if (IsCols()) {
        G.RemoveDataCol(Data);
        G.DoDeleteCol(Data, false);
    } else {
        G.RemoveDataRow(Data);
        G.DoDeleteRow(Data, false);
    }
}

void TtsGridAxis::PlaceCurrent(bool CurDeleted, int32_t NearDisplay, int32_t CurData) const
{
    int32_t &Cur = IsCols() ? G.FCurDisplayCol : G.FCurDisplayRow;
    if (CurDeleted) {
        // The position now at (or next before) the old place.
        Cur = std::max(NearDisplay, 1);
        if (IsCols())
            G.MoveToNewCol();
        else
            G.MoveToNewRow();
    } else if (CurData >= 1) {
        Cur = DisplayOf(CurData);
    }
    // The insertion row, last of all, stays current; never past the end.
    if (!IsCols())
        Cur = std::min(Cur, G.RowCount() - 1);
}

void TtsBaseGrid::DoDeleteCols(int32_t FromCol, int32_t ToCol)
{
    if (!ColAxis().DeleteData(FromCol, ToCol))
        return;
    UpdateScrollRange();
    RedisplayControl(false);
}

void TtsBaseGrid::DeleteRows(int32_t FromRow, int32_t ToRow)
{
    if (!RowAxis().DeleteData(FromRow, ToRow))
        return;
    UpdateScrollRange();
    RedisplayControl(false);
    CheckRowSelection(true);
    FTopics->Selection.CheckEmptySelection();
    ReportSelections(false);
}

void TtsBaseGrid::DeleteSelectedCols()
{
    if (FTopics->Selection.Cols().Count() == 0)
        return;
    // The current column goes only when the edit on it may end.
    if (!EndEditAsColGoes(Cols() - FTopics->Selection.Cols().RangeCount(1, Cols())))
        return;
    ColAxis().DeleteSelected(FTopics->Selection.Cols().Last());
}

void TtsBaseGrid::DeleteSelectedRows()
{
    int32_t LastSelected = FTopics->Selection.Rows().Last();
    // A selected insertion row is not a data row; alone it deletes nothing.
    while (LastSelected > Rows())
        LastSelected = FTopics->Selection.Rows().Previous(LastSelected);
    if (LastSelected < 1)
        return;
    // A selected current row may be in edit: the edit ends first, or
    // nothing is deleted.
    if (!CheckEndEdit(-1, -1))
        return;
    RowAxis().DeleteSelected(LastSelected);
}
