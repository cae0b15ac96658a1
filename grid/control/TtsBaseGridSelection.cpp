// The grid's three kinds of selection: selected columns, selected rows and
// one range of cells, at most one kind at a time. The grid status says which
// kind exists; each change is marked per kind and reported once.
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsBaseGrid_p.h"
#include "grid/control/TtsGridAxis.h"
#include "grid/control/TtsGridSelection.h"

#include <algorithm>

// ---- The selection's own state ----

bool TtsGridSelection::LimitRange(int32_t &From, int32_t &To, int32_t Last)
{
    if (From > To)
        std::swap(From, To);
    To = std::min(To, Last);
    From = std::max(From, 1);
    return From <= To;
}

void TtsGridSelection::LinesBegan(TtsSelectType Kind)
{
    if (Lines(Kind).Count() > 0 && FStatus == grNormal)
        FStatus = StatusOf(Kind);
}

void TtsGridSelection::LinesEnded(TtsSelectType Kind)
{
    if (Lines(Kind).Count() == 0 && FStatus == StatusOf(Kind))
        FStatus = grNormal;
}

void TtsGridSelection::SetSize(int32_t ColCount, int32_t RowCount)
{
    FCols.SetSize(ColCount);
    FRows.SetSize(RowCount);
}

void TtsGridSelection::Remove(TtsSelectType Kind, int32_t From, int32_t To, int32_t Last)
{
    TtsSelection &Set = Lines(Kind);
    if (Set.Count() == 0 || !LimitRange(From, To, Last))
        return;
    for (int32_t L = Set.GetSelected(From) ? From : Set.Next(From); L != -1 && L <= To;
         L = Set.Next(L))
        Select(Kind, L, false);
    LinesEnded(Kind);
}

bool TtsGridSelection::Unselect(TtsSelectType Kind, int32_t Line)
{
    if (!Lines(Kind).GetSelected(Line))
        return false;
    Lines(Kind).SetSelected(Line, false);
    SetSelectChanged(Kind);
    return true;
}

void TtsGridSelection::MoveMark(TtsSelection &Set, int32_t From, int32_t To)
{
    int32_t Step = From < To ? 1 : -1;
    bool WasSelected = Set.GetSelected(From);
    for (int32_t P = From; P != To; P += Step)
        Set.SetSelected(P, Set.GetSelected(P + Step));
    Set.SetSelected(To, WasSelected);
}

bool TtsGridSelection::NoneIn(const TtsSelection &Set, int32_t From, int32_t To)
{
    return Set.RangeCount(std::max(From, 1), std::min(To, Set.GetSize() - 1)) == 0;
}

void TtsGridSelection::StartRange(int32_t ACol, int32_t ARow)
{
    SetRange(TGridRect{ACol, ARow, ACol, ARow}, TGridRect{ACol, ARow, ACol, ARow});
}

TGridRect TtsGridSelection::RangeTo(int32_t ACol, int32_t ARow) const
{
    return NormalizedGridRect(TGridCoord{FAnchor.Left, FAnchor.Top}, TGridCoord{ACol, ARow});
}

void TtsGridSelection::SetRange(const TGridRect &Value, const TGridRect &NewAnchor)
{
    FRange = Value;
    FAnchor = NewAnchor;
    FShown = Value;
    FStatus = grCellSelect;
    SetSelectChanged(stCellSelect);
}

void TtsGridSelection::DeleteRangeSelection()
{
    SetSelectChanged(stCellSelect);
    FRange = TGridRect{};
    FAnchor = TGridRect{};
    FShown = TGridRect{-1, -1, -2, -2};
    if (FStatus == grCellSelect)
        FStatus = grNormal;
}

bool TtsGridSelection::CellInGridSelection(int32_t ACol, int32_t ARow) const
{
    return FStatus == grCellSelect && ACol >= FRange.Left && ACol <= FRange.Right &&
           ARow >= FRange.Top && ARow <= FRange.Bottom;
}

namespace {

// A position At deleted at or before the range's far edge Hi: the edges
// from At on move back one. False when the range lies before At.
bool CloseOver(int32_t &Lo, int32_t &Hi, int32_t At)
{
    if (Hi < At)
        return false;
    if (At < Lo)
        --Lo;
    --Hi;
    return true;
}

} // namespace

void TtsGridSelection::DeleteSelectedCellsCol(int32_t ACol)
{
    if (FStatus != grCellSelect || !CloseOver(FRange.Left, FRange.Right, ACol))
        return;
    SetSelectChanged(stCellSelect);
    FShown = FRange;
    if (FRange.Right < FRange.Left)
        DeleteRangeSelection();
}

void TtsGridSelection::DeleteSelectedCellsRow(int32_t ARow)
{
    if (FStatus != grCellSelect || !CloseOver(FRange.Top, FRange.Bottom, ARow))
        return;
    SetSelectChanged(stCellSelect);
    FShown = FRange;
    if (FRange.Bottom < FRange.Top)
        DeleteRangeSelection();
}

bool TtsGridSelection::Holds(int32_t ACol, int32_t ARow, int32_t LastCol, int32_t LastRow) const
{
    if (ACol < 0 || ACol > LastCol || ARow < 0 || ARow > LastRow)
        return false;
    if (ARow == 0)
        return ACol > 0 && FCols.GetSelected(ACol);
    if (ACol == 0)
        return FRows.GetSelected(ARow);
    return FCols.GetSelected(ACol) || FRows.GetSelected(ARow) || CellInGridSelection(ACol, ARow);
}

void TtsGridSelection::CheckEmptySelection()
{
    if ((FStatus == grColSelect && FCols.Count() == 0) ||
        (FStatus == grRowSelect && FRows.Count() == 0) ||
        (FStatus == grCellSelect && (FRange.Right < 1 || FRange.IsEmpty())))
        FStatus = grNormal;
}

void TtsGridSelection::CheckGridStatus()
{
    if (FCols.Count() > 0)
        FStatus = grColSelect;
    else if (FRows.Count() > 0)
        FStatus = grRowSelect;
    else if (FRange.Right >= 1 && !FRange.IsEmpty())
        FStatus = grCellSelect;
    else
        FStatus = grNormal;
}

bool TtsGridSelection::TakeChanged(TtsSelectType Kind)
{
    if (!FChanged[Kind])
        return false;
    FChanged[Kind] = false;
    return true;
}

bool TtsGridSelection::TakeStatusChange(TtsGridStatus &Old)
{
    if (FStatus == FReportedStatus)
        return false;
    Old = FReportedStatus;
    FReportedStatus = FStatus;
    return true;
}

// ---- The grid's upkeep of its sets ----

namespace {

bool InKinds(std::initializer_list<TtsGridStatus> Kinds, TtsGridStatus Status)
{
    return Kinds.size() == 0 || std::find(Kinds.begin(), Kinds.end(), Status) != Kinds.end();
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

void TtsBaseGrid::AddColSelection(int32_t From, int32_t To)
{
    FTopics->Selection.Add(stColSelect, From, To, ColCount() - 1, ColShown(*this));
}

void TtsBaseGrid::DeleteColSelection(int32_t From, int32_t To)
{
    FTopics->Selection.Remove(stColSelect, From, To, ColCount() - 1);
}

void TtsBaseGrid::ChangeColSelection(int32_t From, int32_t To)
{
    FTopics->Selection.Toggle(stColSelect, From, To, ColCount() - 1, ColShown(*this));
}

void TtsBaseGrid::DeleteAllColSelection() { DeleteColSelection(1, ColCount() - 1); }

void TtsBaseGrid::AddRowSelection(int32_t From, int32_t To)
{
    FTopics->Selection.Add(stRowSelect, From, To, RowCount() - 1, RowShown(*this));
}

void TtsBaseGrid::DeleteRowSelection(int32_t From, int32_t To)
{
    FTopics->Selection.Remove(stRowSelect, From, To, RowCount() - 1);
}

void TtsBaseGrid::ChangeRowSelection(int32_t From, int32_t To)
{
    FTopics->Selection.Toggle(stRowSelect, From, To, Rows(), RowShown(*this));
}

void TtsBaseGrid::DeleteAllRowSelection() { DeleteRowSelection(1, RowCount() - 1); }

// ---- Showing a change ----
// Only what is in view is drawn; the painter shows the rest when it comes
// into view.

void TtsBaseGrid::InvertSelectedCols(int32_t From, int32_t To, bool On)
{
    if (!HandleAllocated())
        return;
    for (int32_t C = std::max(From, 1); C <= std::min(To, MaxVisibleCol()); ++C)
        if (FTopics->Selection.Cols().GetSelected(C) && (C < FixedCols() || C >= LeftCol()))
            InvertCol(C, ivBoth, On, nullptr);
}

void TtsBaseGrid::InvertSelectedRows(int32_t From, int32_t To, bool On)
{
    if (!HandleAllocated())
        return;
    for (int32_t R = std::max(From, 1); R <= std::min(To, MaxVisibleRow()); ++R)
        if (FTopics->Selection.Rows().GetSelected(R) && (R < FixedRows() || R >= TopRow()))
            InvertRow(R, On, nullptr);
}

void TtsBaseGrid::InvertSelectedRange(bool On)
{
    if (!HandleAllocated() || GridStatus() != grCellSelect)
        return;
    TGridRect R = FTopics->Selection.Range();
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
    if (!Select && GridStatus() != grColSelect)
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
        if (FTopics->Selection.Cols().GetSelected(C) != Select)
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
    if (!Select && (GridStatus() != grRowSelect || InRowSelectModeSingle()))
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
    if (FRowSelectMode == rsSingle && Select && FTopics->Selection.Rows().Count() > 0) {
        InvertSelectedRows(1, RowCount() - 1, false);
        DeleteAllRowSelection();
    }
    for (int32_t R = StartRow; R <= EndRow; ++R) {
        if (FTopics->Selection.Rows().GetSelected(R) == Select)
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
    // A grid without data columns or rows has no cell to select.
    if (StartCol > EndCol || StartRow > EndRow)
        return;
    if (!CheckEndEdit(-1, -1))
        return;
    ClearCurrentFocusRect();
    DeleteSelections({grColSelect, grRowSelect}, true);
    ReportSelections(false);
    InvertSelectedRange(false);
    FTopics->Selection.SetRange(TGridRect{StartCol, StartRow, EndCol, EndRow},
                                TGridRect{StartCol, StartRow, StartCol, StartRow});
    InvertSelectedRange(true);
    ReportSelections(false);
}

void TtsBaseGrid::DeleteSelections(std::initializer_list<TtsGridStatus> Kinds, bool Repaint)
{
    if (GridStatus() == grNormal || !InKinds(Kinds, GridStatus()))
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
    switch (GridStatus()) {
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
        FTopics->Selection.DeleteRangeSelection();
        break;
    default:
        break;
    }
    FTopics->Selection.SetStatus(grNormal);
}

void TtsBaseGrid::ResetSelection()
{
    if (GridStatus() == grNormal)
        return;
    DeleteSelections({}, true);
    CheckRowSelection(false);
    RedisplayControl(false);
    DrawCurrentFocusRect();
    ReportSelections(false);
}

// ---- Membership ----

bool TtsBaseGrid::SelectionHolds(int32_t ACol, int32_t ARow) const
{
    return FTopics->Selection.Holds(ACol, ARow, Cols(), RowCount() - 1);
}

bool TtsBaseGrid::CellSelected(int32_t DataCol, int32_t DataRow)
{
    if (!CheckIndex(itCol, DataCol, Cols(), 0) || !CheckIndex(itRow, DataRow, Rows(), 0))
        return false;
    return IsCellSelected(GetDisplayCol(DataCol), DataRow == 0 ? 0 : GetDisplayRow(DataRow));
}

bool TtsBaseGrid::RowRangeSelected(int32_t From, int32_t To)
{
    return FTopics->Selection.AllSelected(stRowSelect, From, To, RowCount() - 1, RowShown(*this));
}

bool TtsBaseGrid::ColRangeSelected(int32_t From, int32_t To)
{
    return FTopics->Selection.AllSelected(stColSelect, From, To, ColCount() - 1, ColShown(*this));
}

// ---- Notices ----

void TtsBaseGrid::SelectChanged(TtsSelectType Kind, bool ByUser)
{
    if (FTopics->Selection.TakeChanged(Kind))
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
    TtsGridStatus Old = grNormal;
    if (!FTopics->Selection.TakeStatusChange(Old))
        return;
    if (GridStatus() != grNormal) {
        // A selection ends what the control showed: no control stands over
        // a selected cell.
        ClearControlBuffer();
        FTopics->Editing.SetEditorEnabled(AlwaysShowEditor());
        FTextSelectMode = tsAll;
        if (FTopics->Editing.ControlShown())
            RedisplayControl(false);
    }
    DoGridStatusChanged(Old, GridStatus());
}

void TtsBaseGrid::DoSelectChanged(TtsSelectType, bool) {}
void TtsBaseGrid::DoGridStatusChanged(TtsGridStatus, TtsGridStatus) {}
