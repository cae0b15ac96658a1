// The grid's three kinds of selection: selected columns, selected rows and
// one range of cells, at most one kind at a time. The grid status says which
// kind exists; each change is marked per kind and reported once.
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsGridAxis.h"

#include <algorithm>

namespace {

// Orders a pair of bounds and keeps them within 1..Last; false when nothing
// of the range is left.
bool LimitRange(int32_t &From, int32_t &To, int32_t Last)
{
    if (From > To)
        std::swap(From, To);
    To = std::min(To, Last);
    From = std::max(From, 1);
    return From <= To;
}

bool InKinds(std::initializer_list<TtsGridStatus> Kinds, TtsGridStatus Status)
{
    return Kinds.size() == 0 || std::find(Kinds.begin(), Kinds.end(), Status) != Kinds.end();
}

// The selected display columns or rows: each change is marked with the
// axis's kind of selection, and the grid status becomes the axis's while the
// set has members and the grid was normal, and normal again once it has
// none.
struct LineSelection
{
    TtsBaseGrid &Grid;
    TtsSelection &Set;
    TtsGridStatus &Status;
    TtsSelectType Kind;
    TtsGridStatus Selecting;

    void Select(int32_t Line, bool Value)
    {
        Grid.SetSelectChanged(Kind);
        Set.SetSelected(Line, Value);
    }
    void Began()
    {
        if (Set.Count() > 0 && Status == grNormal)
            Status = Selecting;
    }
    void Ended()
    {
        if (Set.Count() == 0 && Status == Selecting)
            Status = grNormal;
    }
    // Adds the shown lines of From..To.
    template <class Shown> void Add(int32_t From, int32_t To, Shown IsShown)
    {
        for (int32_t L = From; L <= To; ++L)
            if (!Set.GetSelected(L) && IsShown(L))
                Select(L, true);
        Began();
    }
    void Remove(int32_t From, int32_t To)
    {
        for (int32_t L = Set.GetSelected(From) ? From : Set.Next(From); L != -1 && L <= To;
             L = Set.Next(L))
            Select(L, false);
        Ended();
    }
    // Turns the shown lines of From..To over.
    template <class Shown> void Toggle(int32_t From, int32_t To, Shown IsShown)
    {
        for (int32_t L = From; L <= To; ++L)
            if (IsShown(L))
                Select(L, !Set.GetSelected(L));
        if (Set.Count() > 0)
            Began();
        else
            Ended();
    }
};

LineSelection ColLines(TtsBaseGrid &Grid, TtsSelection &Set, TtsGridStatus &Status)
{
    return {Grid, Set, Status, stColSelect, grColSelect};
}

LineSelection RowLines(TtsBaseGrid &Grid, TtsSelection &Set, TtsGridStatus &Status)
{
    return {Grid, Set, Status, stRowSelect, grRowSelect};
}

// A display column without a column object, or with a visible one.
auto ColShown(TtsBaseGrid &Grid)
{
    return [&Grid](int32_t C) {
        TtsCol *Col = Grid.GridCols()->Col(Grid.GetDataCol(C));
        return !Col || Col->Visible();
    };
}

auto RowShown(TtsBaseGrid &Grid)
{
    return [&Grid](int32_t R) { return Grid.IsRowVisible(Grid.GetDataRow(R)); };
}

} // namespace

// ---- Set upkeep ----

void TtsBaseGrid::AddColSelection(int32_t From, int32_t To)
{
    if (LimitRange(From, To, ColCount() - 1))
        ColLines(*this, FColSelection, FGridStatus).Add(From, To, ColShown(*this));
}

void TtsBaseGrid::DeleteColSelection(int32_t From, int32_t To)
{
    if (FColSelection.Count() != 0 && LimitRange(From, To, ColCount() - 1))
        ColLines(*this, FColSelection, FGridStatus).Remove(From, To);
}

void TtsBaseGrid::ChangeColSelection(int32_t From, int32_t To)
{
    if (LimitRange(From, To, ColCount() - 1))
        ColLines(*this, FColSelection, FGridStatus).Toggle(From, To, ColShown(*this));
}

void TtsBaseGrid::DeleteAllColSelection() { DeleteColSelection(1, ColCount() - 1); }

void TtsBaseGrid::AddRowSelection(int32_t From, int32_t To)
{
    if (LimitRange(From, To, RowCount() - 1))
        RowLines(*this, FRowSelection, FGridStatus).Add(From, To, RowShown(*this));
}

void TtsBaseGrid::DeleteRowSelection(int32_t From, int32_t To)
{
    if (FRowSelection.Count() != 0 && LimitRange(From, To, RowCount() - 1))
        RowLines(*this, FRowSelection, FGridStatus).Remove(From, To);
}

void TtsBaseGrid::ChangeRowSelection(int32_t From, int32_t To)
{
    if (LimitRange(From, To, Rows()))
        RowLines(*this, FRowSelection, FGridStatus).Toggle(From, To, RowShown(*this));
}

void TtsBaseGrid::DeleteAllRowSelection() { DeleteRowSelection(1, RowCount() - 1); }

void TtsBaseGrid::DeleteRangeSelection()
{
    SetSelectChanged(stCellSelect);
    FSelRange = TGridRect{};
    FSelAnchor = TGridRect{};
    FShownRange = TGridRect{-1, -1, -2, -2};
    if (FGridStatus == grCellSelect)
        FGridStatus = grNormal;
}

// ---- Showing a change ----
// Only what is in view is drawn; the painter shows the rest when it comes
// into view.

void TtsBaseGrid::InvertSelectedCols(int32_t From, int32_t To, bool On)
{
    if (!HandleAllocated())
        return;
    for (int32_t C = std::max(From, 1); C <= std::min(To, MaxVisibleCol()); ++C)
        if (FColSelection.GetSelected(C) && (C < FixedCols() || C >= LeftCol()))
            InvertCol(C, ivBoth, On, nullptr);
}

void TtsBaseGrid::InvertSelectedRows(int32_t From, int32_t To, bool On)
{
    if (!HandleAllocated())
        return;
    for (int32_t R = std::max(From, 1); R <= std::min(To, MaxVisibleRow()); ++R)
        if (FRowSelection.GetSelected(R) && (R < FixedRows() || R >= TopRow()))
            InvertRow(R, On, nullptr);
}

void TtsBaseGrid::InvertSelectedRange(bool On)
{
    if (!HandleAllocated() || FGridStatus != grCellSelect)
        return;
    TGridRect R = FSelRange;
    R.Right = std::min(R.Right, MaxVisibleCol());
    R.Bottom = std::min(R.Bottom, MaxVisibleRow());
    if (!R.IsEmpty())
        InvertRange(R.Left, R.Top, R.Right, R.Bottom, TRect{}, On, nullptr);
}

// ---- The application's operations ----

void TtsBaseGrid::SelectCols(int32_t StartCol, int32_t EndCol, bool Select)
{
    if (FColSelectMode == csNone || StartCol > ColCount() - 1 || EndCol < 1)
        return;
    if (!Select && FGridStatus != grColSelect)
        return;
    StartCol = std::max(StartCol, 1);
    EndCol = std::min(EndCol, ColCount() - 1);
    if (EndCol < StartCol || !CheckEndEdit(-1, -1))
        return;
    ClearCurrentFocusRect();
    DeleteSelections({grRowSelect, grCellSelect}, true);
    ReportSelections(false);
    // Only the columns whose state changes are drawn.
    for (int32_t C = StartCol; C <= EndCol; ++C)
        if (FColSelection.GetSelected(C) != Select)
            ColAxis().SelectOne(C, Select);
    RedisplayControl(false);
    CheckRowSelection(false);
    ReportSelections(false);
}

void TtsBaseGrid::SelectRows(int32_t StartRow, int32_t EndRow, bool Select)
{
    DoRowSelection(StartRow, EndRow, Select, false);
}

void TtsBaseGrid::DoRowSelection(int32_t StartRow, int32_t EndRow, bool Select, bool ByUser)
{
    if (FRowSelectMode == rsNone || StartRow > RowCount() - 1 || EndRow < 1)
        return;
    // A single-row list box keeps its current row selected.
    if (!Select && (FGridStatus != grRowSelect || InRowSelectModeSingle()))
        return;
    StartRow = std::max(StartRow, 1);
    EndRow = std::min(EndRow, Rows());
    if (EndRow < StartRow || (FRowSelectMode == rsSingle && Select && EndRow > StartRow))
        return;
    if (!CheckEndEdit(-1, -1))
        return;
    ClearCurrentFocusRect();
    DeleteSelections({grColSelect, grCellSelect}, true);
    ReportSelections(ByUser);
    if (FRowSelectMode == rsSingle && Select && FRowSelection.Count() > 0) {
        InvertSelectedRows(1, RowCount() - 1, false);
        DeleteAllRowSelection();
    }
    for (int32_t R = StartRow; R <= EndRow; ++R) {
        if (FRowSelection.GetSelected(R) == Select)
            continue;
        if (Select) {
            AddRowSelection(R, R);
            InvertSelectedRows(R, R, true);
        } else {
            InvertSelectedRows(R, R, false);
            DeleteRowSelection(R, R);
        }
    }
    if (FRowSelectMode == rsSingle && Select && StartRow != FCurDisplayRow) {
        int32_t Old = FCurDisplayRow;
        FCurDisplayRow = StartRow;
        CheckInvalidateCell(0, Old);
        CheckInvalidateCell(0, StartRow);
    }
    RedisplayControl(false);
    CheckRowSelection(false);
    ReportSelections(ByUser);
}

void TtsBaseGrid::SelectCells(int32_t StartCol, int32_t StartRow, int32_t EndCol, int32_t EndRow)
{
    if (StartCol > EndCol)
        std::swap(StartCol, EndCol);
    if (StartRow > EndRow)
        std::swap(StartRow, EndRow);
    if (EndCol < 1 || StartCol >= ColCount() || EndRow < 1 || StartRow >= RowCount())
        return;
    // Corners outside the grid would have the range's readers walk cells
    // that do not exist.
    StartCol = std::max(StartCol, 1);
    StartRow = std::max(StartRow, 1);
    EndCol = std::min(EndCol, ColCount() - 1);
    EndRow = std::min(EndRow, RowCount() - 1);
    if (!CheckEndEdit(-1, -1))
        return;
    ClearCurrentFocusRect();
    DeleteSelections({grColSelect, grRowSelect}, true);
    ReportSelections(false);
    InvertSelectedRange(false);
    FSelRange = TGridRect{StartCol, StartRow, EndCol, EndRow};
    FSelAnchor = TGridRect{StartCol, StartRow, StartCol, StartRow};
    FShownRange = FSelRange;
    FGridStatus = grCellSelect;
    InvertSelectedRange(true);
    SetSelectChanged(stCellSelect);
    ReportSelections(false);
}

void TtsBaseGrid::DeleteSelections(std::initializer_list<TtsGridStatus> Kinds, bool Repaint)
{
    if (FGridStatus == grNormal || !InKinds(Kinds, FGridStatus))
        return;
    bool Suspend = SelectionColorEnabled();
    if (Suspend)
        SetEnablePaint(false);
    struct Resume
    {
        TtsBaseGrid *G;
        bool On;
        ~Resume()
        {
            if (On)
                G->SetEnablePaint(true);
        }
    } Guard{this, Suspend};
    switch (FGridStatus) {
    case grRowSelect:
        if (Repaint)
            InvertSelectedRows(1, RowCount() - 1, false);
        DeleteAllRowSelection();
        break;
    case grColSelect:
        if (Repaint)
            InvertSelectedCols(1, ColCount() - 1, false);
        DeleteAllColSelection();
        break;
    case grCellSelect:
        if (Repaint)
            InvertSelectedRange(false);
        DeleteRangeSelection();
        break;
    default:
        break;
    }
    FGridStatus = grNormal;
}

void TtsBaseGrid::ResetSelection()
{
    if (FGridStatus == grNormal)
        return;
    DeleteSelections({}, true);
    CheckRowSelection(false);
    RedisplayControl(false);
    DrawCurrentFocusRect();
    ReportSelections(false);
}

// ---- Membership ----

bool TtsBaseGrid::CellInGridSelection(int32_t ACol, int32_t ARow) const
{
    return FGridStatus == grCellSelect && ACol >= FSelRange.Left && ACol <= FSelRange.Right &&
           ARow >= FSelRange.Top && ARow <= FSelRange.Bottom;
}

bool TtsBaseGrid::SelectionHolds(int32_t ACol, int32_t ARow) const
{
    if (ACol < 0 || ACol > Cols() || ARow < 0 || ARow > RowCount() - 1)
        return false;
    if (ARow == 0)
        return ACol > 0 && FColSelection.GetSelected(ACol);
    if (ACol == 0)
        return FRowSelection.GetSelected(ARow);
    return FColSelection.GetSelected(ACol) || FRowSelection.GetSelected(ARow) ||
           CellInGridSelection(ACol, ARow);
}

bool TtsBaseGrid::CellSelected(int32_t DataCol, int32_t DataRow)
{
    if (!CheckIndex(itCol, DataCol, Cols(), 0) || !CheckIndex(itRow, DataRow, Rows(), 0))
        return false;
    return IsCellSelected(GetDisplayCol(DataCol), DataRow == 0 ? 0 : GetDisplayRow(DataRow));
}

bool TtsBaseGrid::RowRangeSelected(int32_t From, int32_t To)
{
    for (int32_t R = std::max(From, 1); R <= std::min(To, RowCount() - 1); ++R)
        if (IsRowVisible(GetDataRow(R)) && !FRowSelection.GetSelected(R))
            return false;
    return true;
}

bool TtsBaseGrid::ColRangeSelected(int32_t From, int32_t To)
{
    for (int32_t C = std::max(From, 1); C <= std::min(To, ColCount() - 1); ++C) {
        TtsCol *Col = FGridCols->Col(GetDataCol(C));
        if ((!Col || Col->Visible()) && !FColSelection.GetSelected(C))
            return false;
    }
    return true;
}

bool TtsBaseGrid::RowRangeUnselected(int32_t From, int32_t To) const
{
    return FRowSelection.RangeCount(std::max(From, 1), std::min(To, RowCount() - 1)) == 0;
}

bool TtsBaseGrid::ColRangeUnselected(int32_t From, int32_t To) const
{
    return FColSelection.RangeCount(std::max(From, 1), std::min(To, ColCount() - 1)) == 0;
}

// ---- After deletions ----

void TtsBaseGrid::DeleteSelectedCellsCol(int32_t ACol)
{
    if (FGridStatus != grCellSelect || FSelRange.Right < ACol)
        return;
    SetSelectChanged(stCellSelect);
    if (ACol < FSelRange.Left)
        --FSelRange.Left;
    --FSelRange.Right;
    FShownRange = FSelRange;
    if (FSelRange.Right < FSelRange.Left)
        DeleteRangeSelection();
}

void TtsBaseGrid::DeleteSelectedCellsRow(int32_t ARow)
{
    if (FGridStatus != grCellSelect || FSelRange.Bottom < ARow)
        return;
    SetSelectChanged(stCellSelect);
    if (ARow < FSelRange.Top)
        --FSelRange.Top;
    --FSelRange.Bottom;
    FShownRange = FSelRange;
    if (FSelRange.Bottom < FSelRange.Top)
        DeleteRangeSelection();
}

// ---- Notices ----

void TtsBaseGrid::SelectChanged(TtsSelectType Kind, bool ByUser)
{
    if (!FSelectChanged[Kind])
        return;
    FSelectChanged[Kind] = false;
    DoSelectChanged(Kind, ByUser);
}

void TtsBaseGrid::ReportSelections(bool ByUser)
{
    SelectChanged(stRowSelect, ByUser);
    SelectChanged(stColSelect, ByUser);
    SelectChanged(stCellSelect, ByUser);
    GridStatusChanged();
}

void TtsBaseGrid::SelectionsChanged()
{
    SelectChanged(stRowSelect, false);
    SelectChanged(stColSelect, false);
    SelectChanged(stCellSelect, false);
}

void TtsBaseGrid::GridStatusChanged()
{
    if (FGridStatus == FReportedStatus)
        return;
    TtsGridStatus Old = FReportedStatus;
    FReportedStatus = FGridStatus;
    if (FGridStatus != grNormal) {
        // A selection ends what the control showed: no control stands over
        // a selected cell.
        ClearControlBuffer();
        FEditing.SetEditorEnabled(AlwaysShowEditor());
        FTextSelectMode = tsAll;
        if (FEditing.ControlShown())
            RedisplayControl(false);
    }
    DoGridStatusChanged(Old, FGridStatus);
}

void TtsBaseGrid::DoSelectChanged(TtsSelectType, bool) {}
void TtsBaseGrid::DoGridStatusChanged(TtsGridStatus, TtsGridStatus) {}
