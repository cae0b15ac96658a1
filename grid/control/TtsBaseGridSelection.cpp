// The grid's selection operations hand over to its selection
// (TtsGridSelection.cpp), and what the selection asks of the grid.
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsBaseGrid_p.h"
#include "grid/control/TtsGridSelection.h"

// ---- The grid's operations ----

void TtsBaseGrid::AddColSelection(int32_t From, int32_t To)
{
    // FTopics is used without a test here and in the operations below, so it must exist before any
    // of them is called.
    FTopics->Selection.AddColSelection(From, To);
}

void TtsBaseGrid::DeleteColSelection(int32_t From, int32_t To)
{
    FTopics->Selection.DeleteColSelection(From, To);
}

void TtsBaseGrid::ChangeColSelection(int32_t From, int32_t To)
{
    FTopics->Selection.ChangeColSelection(From, To);
}

void TtsBaseGrid::DeleteAllColSelection() { FTopics->Selection.DeleteAllColSelection(); }

void TtsBaseGrid::AddRowSelection(int32_t From, int32_t To)
{
    FTopics->Selection.AddRowSelection(From, To);
}

void TtsBaseGrid::DeleteRowSelection(int32_t From, int32_t To)
{
    FTopics->Selection.DeleteRowSelection(From, To);
}

void TtsBaseGrid::ChangeRowSelection(int32_t From, int32_t To)
{
    FTopics->Selection.ChangeRowSelection(From, To);
}

void TtsBaseGrid::DeleteAllRowSelection() { FTopics->Selection.DeleteAllRowSelection(); }

void TtsBaseGrid::InvertSelectedCols(int32_t From, int32_t To, bool On)
{
    FTopics->Selection.InvertSelectedCols(From, To, On);
}

void TtsBaseGrid::InvertSelectedRows(int32_t From, int32_t To, bool On)
{
    FTopics->Selection.InvertSelectedRows(From, To, On);
}

void TtsBaseGrid::InvertSelectedRange(bool On) { FTopics->Selection.InvertSelectedRange(On); }

void TtsBaseGrid::SelectCols(int32_t StartCol, int32_t EndCol, bool Select)
{
    FTopics->Selection.SelectCols(StartCol, EndCol, Select);
}

void TtsBaseGrid::SelectRows(int32_t StartRow, int32_t EndRow, bool Select)
{
    FTopics->Selection.SelectRows(StartRow, EndRow, Select);
}

void TtsBaseGrid::DoRowSelection(int32_t StartRow, int32_t EndRow, bool Select, bool ByUser)
{
    FTopics->Selection.DoRowSelection(StartRow, EndRow, Select, ByUser);
}

void TtsBaseGrid::SelectCells(int32_t StartCol, int32_t StartRow, int32_t EndCol, int32_t EndRow)
{
    FTopics->Selection.SelectCells(StartCol, StartRow, EndCol, EndRow);
}

void TtsBaseGrid::DeleteSelections(std::initializer_list<TtsGridStatus> Kinds, bool Repaint)
{
    FTopics->Selection.DeleteSelections(Kinds, Repaint);
}

void TtsBaseGrid::ResetSelection() { FTopics->Selection.ResetSelection(); }

bool TtsBaseGrid::SelectionHolds(int32_t ACol, int32_t ARow) const
{
    // The limits are passed in from the grid's present size. The row limit is an index, not a
    // count: with 11 display rows it is 10.
    return FTopics->Selection.Holds(ACol, ARow, Cols(), RowCount() - 1);
}

bool TtsBaseGrid::CellSelected(int32_t DataCol, int32_t DataRow)
{
    return FTopics->Selection.CellSelected(DataCol, DataRow);
}

bool TtsBaseGrid::RowRangeSelected(int32_t From, int32_t To)
{
    return FTopics->Selection.RowRangeSelected(From, To);
}

bool TtsBaseGrid::ColRangeSelected(int32_t From, int32_t To)
{
    return FTopics->Selection.ColRangeSelected(From, To);
}

void TtsBaseGrid::SelectChanged(TtsSelectType Kind, bool ByUser)
{
    FTopics->Selection.SelectChanged(Kind, ByUser);
}

void TtsBaseGrid::ReportSelections(bool ByUser) { FTopics->Selection.ReportSelections(ByUser); }

void TtsBaseGrid::SelectionsChanged() { FTopics->Selection.SelectionsChanged(); }

void TtsBaseGrid::GridStatusChanged() { FTopics->Selection.GridStatusChanged(); }

// The events; the grid control fires them.
void TtsBaseGrid::DoSelectChanged(TtsSelectType, bool) {}
void TtsBaseGrid::DoGridStatusChanged(TtsGridStatus, TtsGridStatus) {}

// ---- What the selection asks of the grid ----

int32_t TtsBaseGridHosts::LineCount(TtsSelectType Kind) const
{
    // These are display counts with the fixed lines included, so valid lines run from 0 to one
    // less than the result.
    return Kind == stColSelect ? grid.ColCount() : grid.RowCount();
}

// Line is a display position; it is translated to a data row or column first, because visibility
// is kept by data index.
bool TtsBaseGridHosts::LineShown(TtsSelectType Kind, int32_t Line)
{
    if (Kind != stColSelect)
        return grid.IsRowVisible(grid.GetDataRow(Line));
    TtsCol *Col = grid.GridCols()->Col(grid.GetDataCol(Line));
    // A position without a column object counts as shown, so only a column that says it is hidden
    // gives false.
    return !Col || Col->Visible();
}

TtsGridSelectionHost::Modes TtsBaseGridHosts::SelectModes() const
{
    // The modes are gathered afresh at each call, so a change in the grid's settings is seen at
    // the next request.
    return TtsGridSelectionHost::Modes{grid.FColSelectMode, grid.FRowSelectMode,
                                       grid.InRowSelectModeSingle()};
}

bool TtsBaseGridHosts::CheckDataCell(int32_t DataCol, int32_t DataRow)
{
    // The column is checked first, and the row check is not made at all if it fails.
    return grid.CheckIndex(itCol, DataCol, grid.Cols(), 0) &&
           grid.CheckIndex(itRow, DataRow, grid.Rows(), 0);
}

TGridCoord TtsBaseGridHosts::DisplayCellOf(int32_t DataCol, int32_t DataRow)
{
    // Data row 0 is always display row 0 and is not looked up; any other row, and every column,
    // goes through the grid's mapping.
    return TGridCoord{grid.GetDisplayCol(DataCol), DataRow == 0 ? 0 : grid.GetDisplayRow(DataRow)};
}

void TtsBaseGridHosts::PutCurrentRowOn(int32_t ARow)
{
    // The old row is kept before it is overwritten, because both rows need their cell in column 0
    // repainted: the one that loses the current mark and the one that gains it. The new row is
    // stored before either cell is invalidated, so a repaint finds the new state. This sets the
    // field directly and does not go through SetCurrentCell.
    const int32_t Old = grid.FCurDisplayRow;
    grid.FCurDisplayRow = ARow;
    grid.CheckInvalidateCell(0, Old);
    grid.CheckInvalidateCell(0, ARow);
}

bool TtsBaseGridHosts::StartSelectionChange()
{
    // An edit that cannot be ended refuses the selection change. The focus rectangle is cleared
    // only after that, so a refusal leaves it as it was; callers must stop when they get false.
    if (!grid.CheckEndEdit(-1, -1))
        return false;
    grid.ClearCurrentFocusRect();
    return true;
}

void TtsBaseGridHosts::CloseEditorForSelection()
{
    grid.ClearControlBuffer();
    // The editor stays enabled during a selection only in a grid that always shows it. This is set
    // before ControlShown is asked, so the question is put to the new state, and the control is
    // redisplayed only if it is still there.
    grid.FTopics->Editing.SetEditorEnabled(grid.AlwaysShowEditor());
    grid.FTextSelectMode = tsAll;
    if (grid.FTopics->Editing.ControlShown())
        grid.RedisplayControl(false);
}

TtsGridSelectionHost::LinesInView TtsBaseGridHosts::ViewOf(TtsSelectType Kind)
{
    if (Kind == stColSelect)
        return TtsGridSelectionHost::LinesInView{grid.FixedCols(), grid.LeftCol(),
                                                 grid.MaxVisibleCol()};
    return TtsGridSelectionHost::LinesInView{grid.FixedRows(), grid.TopRow(), grid.MaxVisibleRow()};
}

void TtsBaseGridHosts::ShowLineSelected(TtsSelectType Kind, int32_t Line, bool On)
{
    // Any kind other than stColSelect is treated as rows, as in LineCount, LineShown and ViewOf; a
    // new kind would need a branch in each of them.
    if (Kind == stColSelect)
        grid.InvertCol(Line, ivBoth, On, nullptr);
    else
        grid.InvertRow(Line, On, nullptr);
}

void TtsBaseGridHosts::ShowRangeSelected(const TGridRect &Range, bool On)
{
    // The range's four sides are passed on as cell indexes, left and top before right and bottom,
    // not as pixels.
    grid.InvertRange(Range.Left, Range.Top, Range.Right, Range.Bottom, TRect{}, On, nullptr);
}
