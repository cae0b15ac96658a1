// The grid's three kinds of selection: selected columns, selected rows and
// one range of cells, at most one kind at a time. The status says which
// kind exists; each change is marked per kind and reported once. Only what
// is in view is drawn; the painter shows the rest when it comes into view.
#include "grid/control/TtsGridSelection.h"
#include "grid/control/TtsGridSelectionHost.h"

#include <algorithm>

// ---- The state and its rules ----

bool TtsGridSelection::LimitRange(int32_t &From, int32_t &To, int32_t Last)
{
    if (From > To)
        std::swap(From, To);
    To = std::min(To, Last);
    From = std::max(From, 1);
    return From <= To;
}

// The status moves from normal and from no other value. Lines added while another kind holds the
// status leave it alone, so SelectCols and DoRowSelection remove the other kinds first.
void TtsGridSelection::LinesBegan(TtsSelectType Kind)
{
    if (Lines(Kind).Count() > 0 && FStatus == grNormal)
        FStatus = StatusOf(Kind);
}

// The test on the kind's own status matters: emptying the rows while columns are selected must
// leave grColSelect standing.
void TtsGridSelection::LinesEnded(TtsSelectType Kind)
{
    if (Lines(Kind).Count() == 0 && FStatus == StatusOf(Kind))
        FStatus = grNormal;
}

// Resizing touches the two sets and neither the status nor the range; CheckEmptySelection or
// CheckGridStatus brings the status back in line.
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
    // The walk jumps from one selected line to the next and ends at -1 or past To. There is no
    // test for shown lines, so hidden ones lose their mark too.
    for (int32_t L = Set.GetSelected(From) ? From : Set.Next(From); L != -1 && L <= To;
         L = Set.Next(L))
        Select(Kind, L, false);
    LinesEnded(Kind);
}

// Unlike Remove, this leaves the status as it is even when the last line goes; CheckEmptySelection
// ends it afterwards.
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
    // Moving 2 to 5 copies the marks of 3, 4 and 5 to 2, 3 and 4, then puts the old mark of 2 on
    // 5. That mark is saved first because the first copy overwrites it. Moving back, the step is
    // -1 and the copies run the other way. No change is marked for reporting.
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

// The anchor counts by its upper left corner alone, and the cell may lie on either side of it.
// Nothing is stored here; the result takes effect through SetRange.
TGridRect TtsGridSelection::RangeTo(int32_t ACol, int32_t ARow) const
{
    return NormalizedGridRect(TGridCoord{FAnchor.Left, FAnchor.Top}, TGridCoord{ACol, ARow});
}

// The status becomes grCellSelect whatever it was, and the column and row sets are not cleared. A
// caller must remove those kinds first, as SelectCells does, to keep one kind at a time.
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
    // Right and Bottom lie before Left and Top, so the shown range covers no cell, not even cell
    // (0, 0).
    FShown = TGridRect{-1, -1, -2, -2};
    if (FStatus == grCellSelect)
        FStatus = grNormal;
}

bool TtsGridSelection::CellInGridSelection(int32_t ACol, int32_t ARow) const
{
    // All four edges belong to the range. The status is tested too, so a range left in FRange
    // under another status selects nothing.
    return FStatus == grCellSelect && ACol >= FRange.Left && ACol <= FRange.Right &&
           ARow >= FRange.Top && ARow <= FRange.Bottom;
}

namespace {

// A position At deleted at or before the range's far edge Hi: the edges
// from At on move back one. False when the range lies before At.
bool CloseOver(int32_t &Lo, int32_t &Hi, int32_t At)
{
    // For a range 3..5, deleting 2 gives 2..4, deleting 3 or 4 gives 3..4, and deleting 6 changes
    // nothing. A range 4..4 that loses 4 becomes 4..3, and the callers read that crossing as an
    // emptied range.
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
    // The edges cross when the range's last column was deleted; the range then goes as a whole and
    // the status returns to normal.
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
    // Row 0 is tested before column 0, so the corner cell (0, 0) is never selected, and a heading
    // cell follows its column alone.
    if (ARow == 0)
        return ACol > 0 && FCols.GetSelected(ACol);
    if (ACol == 0)
        return FRows.GetSelected(ARow);
    return FCols.GetSelected(ACol) || FRows.GetSelected(ARow) || CellInGridSelection(ACol, ARow);
}

// This can end a status but never starts one, unlike CheckGridStatus, which works the status out
// afresh from what is held. A range counts as held when it reaches at least column 1, since column
// 0 is the row bar.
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
    // The mark is cleared before SelectChanged fires the event, so a change made by the handler
    // sets it again and is not lost.
    FChanged[Kind] = false;
    return true;
}

bool TtsGridSelection::TakeStatusChange(TtsGridStatus &Old)
{
    // The comparison is with the status last reported, not the last one set: going from normal to
    // grRowSelect and back between two reports counts as no change.
    if (FStatus == FReportedStatus)
        return false;
    Old = FReportedStatus;
    FReportedStatus = FStatus;
    return true;
}

// ---- Keeping the sets ----

void TtsGridSelection::AddColSelection(int32_t From, int32_t To)
{
    Add(stColSelect, From, To, FGrid.LineCount(stColSelect) - 1,
        [this](int32_t C) { return FGrid.LineShown(stColSelect, C); });
}

void TtsGridSelection::DeleteColSelection(int32_t From, int32_t To)
{
    Remove(stColSelect, From, To, FGrid.LineCount(stColSelect) - 1);
}

void TtsGridSelection::ChangeColSelection(int32_t From, int32_t To)
{
    Toggle(stColSelect, From, To, FGrid.LineCount(stColSelect) - 1,
           [this](int32_t C) { return FGrid.LineShown(stColSelect, C); });
}

void TtsGridSelection::DeleteAllColSelection()
{
    DeleteColSelection(1, FGrid.LineCount(stColSelect) - 1);
}

void TtsGridSelection::AddRowSelection(int32_t From, int32_t To)
{
    Add(stRowSelect, From, To, FGrid.LineCount(stRowSelect) - 1,
        [this](int32_t R) { return FGrid.LineShown(stRowSelect, R); });
}

void TtsGridSelection::DeleteRowSelection(int32_t From, int32_t To)
{
    Remove(stRowSelect, From, To, FGrid.LineCount(stRowSelect) - 1);
}

void TtsGridSelection::ChangeRowSelection(int32_t From, int32_t To)
{
    // The limit is the data row count, where AddRowSelection uses the line count less one, so
    // display rows after the data rows are not toggled.
    Toggle(stRowSelect, From, To, FGrid.DataRowCount(),
           [this](int32_t R) { return FGrid.LineShown(stRowSelect, R); });
}

void TtsGridSelection::DeleteAllRowSelection()
{
    // The call goes through the grid rather than straight to DeleteRowSelection here, so the
    // grid's own step for removing rows takes part.
    FGrid.DeleteRowSelection(1, FGrid.LineCount(stRowSelect) - 1);
}

// ---- Showing a change ----

void TtsGridSelection::InvertSelectedCols(int32_t From, int32_t To, bool On)
{
    const TtsGridSelectionHost::LinesInView View = FGrid.ViewOf(stColSelect);
    for (int32_t C = std::max(From, 1); C <= std::min(To, View.Last); ++C)
        if (FCols.GetSelected(C) && View.Shows(C))
            FGrid.ShowLineSelected(stColSelect, C, On);
}

void TtsGridSelection::InvertSelectedRows(int32_t From, int32_t To, bool On)
{
    const TtsGridSelectionHost::LinesInView View = FGrid.ViewOf(stRowSelect);
    for (int32_t R = std::max(From, 1); R <= std::min(To, View.Last); ++R)
        if (FRows.GetSelected(R) && View.Shows(R))
            FGrid.ShowLineSelected(stRowSelect, R, On);
}

void TtsGridSelection::InvertSelectedRange(bool On)
{
    if (FStatus != grCellSelect)
        return;
    // The copy is cut to the view and FRange stays whole. Columns 8..10 with column 6 last in view
    // become 8..6, which is empty, and nothing is drawn.
    TGridRect R = FRange;
    R.Right = std::min(R.Right, FGrid.ViewOf(stColSelect).Last);
    R.Bottom = std::min(R.Bottom, FGrid.ViewOf(stRowSelect).Last);
    if (!R.IsEmpty())
        FGrid.ShowRangeSelected(R, On);
}

// ---- Selecting ----

void TtsGridSelection::SelectCols(int32_t StartCol, int32_t EndCol, bool Select)
{
    const int32_t LastCol = FGrid.LineCount(stColSelect) - 1;
    if (FGrid.SelectModes().Cols == csNone || StartCol > LastCol || EndCol < 1)
        return;
    // Deselecting columns when none are selected must stop here, or the removal of the other kinds
    // below would drop a row or cell selection.
    if (!Select && FStatus != grColSelect)
        return;
    StartCol = std::max(StartCol, 1);
    EndCol = std::min(EndCol, LastCol);
    // The grid is asked before any state changes, so a refusal leaves the selection untouched. An
    // empty range returns first and does not disturb an open edit.
    if (EndCol < StartCol || !FGrid.StartSelectionChange())
        return;
    DeleteSelections({grRowSelect, grCellSelect}, true);
    // The removal of the other kind is reported on its own, before the columns change, so handlers
    // see the two steps in order.
    ReportSelections(false);
    // Only the columns whose state changes are drawn.
    for (int32_t C = StartCol; C <= EndCol; ++C) {
        if (FCols.GetSelected(C) == Select)
            continue;
        if (Select) {
            AddColSelection(C, C);
            InvertSelectedCols(C, C, true);
        } else {
            // The order is the reverse of selecting: once the column has left the set,
            // InvertSelectedCols would skip it and it would stay drawn as selected.
            InvertSelectedCols(C, C, false);
            DeleteColSelection(C, C);
        }
    }
    FGrid.RedisplayControl(false);
    // This runs before the last report, so a selection change it makes is covered by that report.
    FGrid.KeepCurrentRowSelected();
    ReportSelections(false);
}

void TtsGridSelection::SelectRows(int32_t StartRow, int32_t EndRow, bool Select)
{
    // The request goes through the grid's DoRowSelection, marked as not made by the user.
    FGrid.DoRowSelection(StartRow, EndRow, Select, false);
}

void TtsGridSelection::DoRowSelection(int32_t StartRow, int32_t EndRow, bool Select, bool ByUser)
{
    const TtsGridSelectionHost::Modes Modes = FGrid.SelectModes();
    if (Modes.Rows == rsNone || StartRow > FGrid.LineCount(stRowSelect) - 1 || EndRow < 1)
        return;
    // A single-row list box keeps its current row selected.
    if (!Select && (FStatus != grRowSelect || Modes.SingleListRow))
        return;
    StartRow = std::max(StartRow, 1);
    EndRow = std::min(EndRow, FGrid.DataRowCount());
    // The check follows the limits. In single-row mode with 10 data rows, 10..20 is cut to 10..10
    // and accepted, while selecting 3..4 is refused outright rather than shortened.
    if (EndRow < StartRow || (Modes.Rows == rsSingle && Select && EndRow > StartRow))
        return;
    if (!FGrid.StartSelectionChange())
        return;
    DeleteSelections({grColSelect, grCellSelect}, true);
    ReportSelections(ByUser);
    // The report's handlers may have changed the mode.
    const bool OneRow = FGrid.SelectModes().Rows == rsSingle && Select;
    // A single-row selection replaces the old one, since rows are otherwise added beside those
    // held. The old row is drawn as unselected while the set still has it.
    if (OneRow && FRows.Count() > 0) {
        InvertSelectedRows(1, FGrid.LineCount(stRowSelect) - 1, false);
        FGrid.DeleteAllRowSelection();
    }
    for (int32_t R = StartRow; R <= EndRow; ++R) {
        // Rows already in the wanted state are skipped, which spares their drawing and leaves no
        // change marked for them.
        if (FRows.GetSelected(R) == Select)
            continue;
        if (Select) {
            FGrid.AddRowSelection(R, R);
            InvertSelectedRows(R, R, true);
        } else {
            InvertSelectedRows(R, R, false);
            FGrid.DeleteRowSelection(R, R);
        }
    }
    // In single-row mode the current row follows the selected one.
    if (OneRow && StartRow != FGrid.CurrentDisplayRow())
        FGrid.PutCurrentRowOn(StartRow);
    FGrid.RedisplayControl(false);
    FGrid.KeepCurrentRowSelected();
    ReportSelections(ByUser);
}

void TtsGridSelection::SelectCells(int32_t StartCol, int32_t StartRow, int32_t EndCol,
                                   int32_t EndRow)
{
    const int32_t ColCount = FGrid.LineCount(stColSelect);
    const int32_t RowCount = FGrid.LineCount(stRowSelect);
    // The corners are sorted before they are tested. Columns 5 and 2 in a grid with a column count
    // of 4 become 2..5, overlap the grid, and are then cut to 2..3.
    if (StartCol > EndCol)
        std::swap(StartCol, EndCol);
    if (StartRow > EndRow)
        std::swap(StartRow, EndRow);
    if (EndCol < 1 || StartCol >= ColCount || EndRow < 1 || StartRow >= RowCount)
        return;
    // Corners outside the grid would have the range's readers walk cells
    // that do not exist.
    StartCol = std::max(StartCol, 1);
    StartRow = std::max(StartRow, 1);
    EndCol = std::min(EndCol, ColCount - 1);
    EndRow = std::min(EndRow, RowCount - 1);
    // A grid without data columns or rows has no cell to select.
    if (StartCol > EndCol || StartRow > EndRow)
        return;
    if (!FGrid.StartSelectionChange())
        return;
    DeleteSelections({grColSelect, grRowSelect}, true);
    ReportSelections(false);
    // An old range is not among the kinds removed above, because it is replaced here. It must be
    // drawn as unselected before SetRange overwrites FRange, and the new one drawn after.
    InvertSelectedRange(false);
    SetRange(TGridRect{StartCol, StartRow, EndCol, EndRow},
             TGridRect{StartCol, StartRow, StartCol, StartRow});
    InvertSelectedRange(true);
    ReportSelections(false);
}

void TtsGridSelection::DeleteSelections(std::initializer_list<TtsGridStatus> Kinds, bool Repaint)
{
    // An empty list of kinds matches any selection. Nothing is reported here; the callers do that
    // once their own changes are made.
    if (FStatus == grNormal ||
        (Kinds.size() != 0 && std::find(Kinds.begin(), Kinds.end(), FStatus) == Kinds.end()))
        return;
    // With the selection shown in colour, painting is held off while the lines are drawn and
    // removed; Guard turns it on again at the end of the method.
    const bool Suspend = FGrid.SelectionInColour();
    if (Suspend)
        FGrid.EnablePainting(false);
    // Painting resumes also when a handler raises.
    struct Resume
    {
        TtsGridSelectionHost &G;
        bool On;
        ~Resume()
        {
            if (On)
                G.EnablePainting(true);
        }
    } Guard{FGrid, Suspend};
    switch (FStatus) {
    case grRowSelect:
        // Drawing comes before removal in each case, because the drawing methods look at what is
        // still held.
        if (Repaint)
            InvertSelectedRows(1, FGrid.LineCount(stRowSelect) - 1, false);
        FGrid.DeleteAllRowSelection();
        break;
    case grColSelect:
        if (Repaint)
            InvertSelectedCols(1, FGrid.LineCount(stColSelect) - 1, false);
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
    // The status is set outright, so it ends normal whatever the grid's row removal left in it.
    FStatus = grNormal;
}

void TtsGridSelection::ResetSelection()
{
    if (FStatus == grNormal)
        return;
    DeleteSelections({}, true);
    FGrid.KeepCurrentRowSelected();
    FGrid.RedisplayControl(false);
    // The focus rectangle is drawn after the control is redisplayed, and the report comes last, so
    // handlers run when the display work is done.
    FGrid.DrawCurrentFocusRect();
    ReportSelections(false);
}

// ---- Membership ----

bool TtsGridSelection::CellSelected(int32_t DataCol, int32_t DataRow)
{
    // The data cell is checked before it is turned into display coordinates, which are then put to
    // the grid.
    if (!FGrid.CheckDataCell(DataCol, DataRow))
        return false;
    const TGridCoord Cell = FGrid.DisplayCellOf(DataCol, DataRow);
    return FGrid.CellShownSelected(Cell.X, Cell.Y);
}

bool TtsGridSelection::RowRangeSelected(int32_t From, int32_t To)
{
    // Hidden rows are passed over, so a range with no shown row gives true. The ends are not
    // swapped either: 5..3 is an empty walk and also gives true.
    return AllSelected(stRowSelect, From, To, FGrid.LineCount(stRowSelect) - 1,
                       [this](int32_t R) { return FGrid.LineShown(stRowSelect, R); });
}

bool TtsGridSelection::ColRangeSelected(int32_t From, int32_t To)
{
    return AllSelected(stColSelect, From, To, FGrid.LineCount(stColSelect) - 1,
                       [this](int32_t C) { return FGrid.LineShown(stColSelect, C); });
}

// ---- Reporting ----

void TtsGridSelection::SelectChanged(TtsSelectType Kind, bool ByUser)
{
    if (TakeChanged(Kind))
        FGrid.DoSelectChanged(Kind, ByUser);
}

void TtsGridSelection::ReportSelections(bool ByUser)
{
    // The kinds are reported before the status, so handlers of the selection events run before the
    // status change is announced.
    SelectChanged(stRowSelect, ByUser);
    SelectChanged(stColSelect, ByUser);
    SelectChanged(stCellSelect, ByUser);
    FGrid.AnnounceGridStatus();
}

// Reports the kinds without announcing the status, for which ReportSelections or GridStatusChanged
// is needed.
void TtsGridSelection::SelectionsChanged()
{
    SelectChanged(stRowSelect, false);
    SelectChanged(stColSelect, false);
    SelectChanged(stCellSelect, false);
}

void TtsGridSelection::GridStatusChanged()
{
    TtsGridStatus Old = grNormal;
    // Taking the change records the status as reported before the editor closes and the event
    // fires, so a nested call does not report the same change again.
    if (!TakeStatusChange(Old))
        return;
    // A selection ends what the control showed: no control stands over a
    // selected cell.
    if (FStatus != grNormal)
        FGrid.CloseEditorForSelection();
    // FStatus is read after the editor has closed, so the event gets the status that holds at that
    // moment.
    FGrid.DoGridStatusChanged(Old, FStatus);
}
