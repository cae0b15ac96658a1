// What a grid has selected: whole display columns, whole display rows or one
// range of cells, at most one kind at a time. The status says which kind
// exists; each change is marked per kind until the grid reports it. The
// grid owns one; it keeps the state and its rules, makes the changes the
// application and the grid ask for, drawing what changes where it is in
// view, and reports them, reaching the grid through the grid's selection
// host.
#pragma once

#include "grid/base/Grids_ts.h"
#include "grid/parts/TtsGridTypes.h"
#include "grid/support/TtsSelection.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

class TtsGridSelectionHost;

// Which kind of selection changed: the kind of an axis's lines or the cell
// range.
enum TtsSelectType : uint8_t { stRowSelect, stColSelect, stCellSelect };

class TtsGridSelection
{
public:
    explicit TtsGridSelection(TtsGridSelectionHost &Grid) : FGrid(Grid) {}
    TtsGridSelection(const TtsGridSelection &) = delete;
    TtsGridSelection &operator=(const TtsGridSelection &) = delete;

    // ---- Selecting, for the application and the grid ----
    // Columns (rows) StartCol..EndCol are selected or deselected beside
    // those already selected; any other kind of selection goes first. An
    // edit that refuses to end leaves everything as it was.
    void SelectCols(int32_t StartCol, int32_t EndCol, bool Select);
    void SelectRows(int32_t StartRow, int32_t EndRow, bool Select);
    void DoRowSelection(int32_t StartRow, int32_t EndRow, bool Select, bool ByUser);
    // The range becomes the cells between the corners, given in any order,
    // anchored at the upper left one.
    void SelectCells(int32_t StartCol, int32_t StartRow, int32_t EndCol, int32_t EndRow);
    // Removes the selection when the status is one of Kinds (any when
    // empty), drawing the change when Repaint.
    void DeleteSelections(std::initializer_list<TtsGridStatus> Kinds, bool Repaint);
    // Removes any selection and reports it.
    void ResetSelection();

    // ---- Keeping the sets, without drawing ----
    // Limited to the grid's lines; hidden lines are not added or toggled.
    void AddColSelection(int32_t From, int32_t To);
    void DeleteColSelection(int32_t From, int32_t To);
    void ChangeColSelection(int32_t From, int32_t To);
    void DeleteAllColSelection();
    void AddRowSelection(int32_t From, int32_t To);
    void DeleteRowSelection(int32_t From, int32_t To);
    void ChangeRowSelection(int32_t From, int32_t To);
    void DeleteAllRowSelection();

    // ---- Drawing ----
    // Draws the selected columns (rows) of From..To that are in view, or
    // the range, selected (On) or not.
    void InvertSelectedCols(int32_t From, int32_t To, bool On);
    void InvertSelectedRows(int32_t From, int32_t To, bool On);
    void InvertSelectedRange(bool On);

    // ---- Membership ----
    // Whether a data cell shows selected; for one that does not exist,
    // false or the grid's index error.
    bool CellSelected(int32_t DataCol, int32_t DataRow);
    // Whether every shown row (column) of From..To is selected.
    bool RowRangeSelected(int32_t From, int32_t To);
    bool ColRangeSelected(int32_t From, int32_t To);

    // ---- Reporting ----
    // Fires the event of a kind that changed since it was last reported.
    void SelectChanged(TtsSelectType Kind, bool ByUser);
    // Every kind that changed, then a change of the status.
    void ReportSelections(bool ByUser);
    void SelectionsChanged();
    // A status that changed since it was last reported ends what the
    // in-cell control showed and fires the event.
    void GridStatusChanged();

    // ---- The status --------------------------------------------------------
    TtsGridStatus Status() const { return FStatus; }
    void SetStatus(TtsGridStatus Value) { FStatus = Value; }
    // The status of what is held: columns before rows before a range.
    void CheckGridStatus();
    // Ends the status of a kind that deletions emptied.
    void CheckEmptySelection();
    // True once per change of the status since it was last taken, with the
    // status reported before in Old.
    bool TakeStatusChange(TtsGridStatus &Old);

    // ---- Changes not yet reported -------------------------------------------
    void SetSelectChanged(TtsSelectType Kind) { FChanged[Kind] = true; }
    // Whether the kind changed since it was last taken; clears the mark.
    bool TakeChanged(TtsSelectType Kind);

    // ---- Whole columns and rows -----------------------------------------------
    // Kind stColSelect names the columns, stRowSelect the rows.
    TtsSelection &Lines(TtsSelectType Kind) { return Kind == stColSelect ? FCols : FRows; }
    const TtsSelection &Lines(TtsSelectType Kind) const
    {
        return Kind == stColSelect ? FCols : FRows;
    }
    TtsSelection &Cols() { return FCols; }
    TtsSelection &Rows() { return FRows; }
    const TtsSelection &Cols() const { return FCols; }
    const TtsSelection &Rows() const { return FRows; }
    void SetSize(int32_t ColCount, int32_t RowCount);
    // Adds the shown lines of From..To (within 1..Last, in either order).
    template <class ShownFn>
    void Add(TtsSelectType Kind, int32_t From, int32_t To, int32_t Last, ShownFn IsShown);
    void Remove(TtsSelectType Kind, int32_t From, int32_t To, int32_t Last);
    // Turns the shown lines of From..To over.
    template <class ShownFn>
    void Toggle(TtsSelectType Kind, int32_t From, int32_t To, int32_t Last, ShownFn IsShown);
    // Takes one line out; false when it was not selected.
    bool Unselect(TtsSelectType Kind, int32_t Line);
    // A column or row moved from display position From to To takes its
    // mark along; the marks between shift one place toward From.
    void ChangeSelectedCols(int32_t From, int32_t To) { MoveMark(FCols, From, To); }
    void ChangeSelectedRows(int32_t From, int32_t To) { MoveMark(FRows, From, To); }
    // Whether every shown line of From..To (within 1..Last) is selected.
    template <class ShownFn>
    bool AllSelected(TtsSelectType Kind, int32_t From, int32_t To, int32_t Last,
                     ShownFn IsShown) const;
    // Whether no column (row) of From..To is selected, hidden ones included.
    bool ColRangeUnselected(int32_t From, int32_t To) const { return NoneIn(FCols, From, To); }
    bool RowRangeUnselected(int32_t From, int32_t To) const { return NoneIn(FRows, From, To); }
    // The far end of the lines a drag of the mouse selects, 0 outside one.
    int32_t DragEnd(TtsSelectType Kind) const { return Kind == stColSelect ? FColEnd : FRowEnd; }
    void SetDragEnd(TtsSelectType Kind, int32_t Line)
    {
        (Kind == stColSelect ? FColEnd : FRowEnd) = Line;
    }

    // ---- The cell range --------------------------------------------------------
    const TGridRect &Range() const { return FRange; }
    // The corner a range grows from.
    const TGridRect &Anchor() const { return FAnchor; }
    // The range as it was last shown on the window.
    const TGridRect &Shown() const { return FShown; }
    void SetShown(const TGridRect &Value) { FShown = Value; }
    // A range of one cell, anchored there.
    void StartRange(int32_t ACol, int32_t ARow);
    // The range from the anchor to a cell.
    TGridRect RangeTo(int32_t ACol, int32_t ARow) const;
    // The range becomes Value, shown as it stands, anchored at Anchor.
    void SetRange(const TGridRect &Value, const TGridRect &NewAnchor);
    void SetRange(const TGridRect &Value) { SetRange(Value, FAnchor); }
    void DeleteRangeSelection();
    bool CellInGridSelection(int32_t ACol, int32_t ARow) const;
    // A display column or row was deleted: the range closes over it.
    void DeleteSelectedCellsCol(int32_t ACol);
    void DeleteSelectedCellsRow(int32_t ARow);

    // Whether a display cell (columns 0..LastCol, rows 0..LastRow) is
    // selected: a heading with its column, a row-bar cell with its row.
    bool Holds(int32_t ACol, int32_t ARow, int32_t LastCol, int32_t LastRow) const;

    // ---- A cell redrawn for a change of what is shown ---------------------------
    // While a cell is drawn in the selection colours for a change, it shows
    // the state being shown rather than the one held.
    void ShowCellAs(TGridCoord Cell, bool Selected)
    {
        FShowingCell = Cell;
        FShowingSelected = Selected;
    }
    void EndShowCell() { FShowingCell = TGridCoord{-1, -1}; }
    // True with the state shown when the cell is the one being redrawn.
    bool ShowingCell(int32_t ACol, int32_t ARow, bool &Selected) const
    {
        if (ACol != FShowingCell.X || ARow != FShowingCell.Y)
            return false;
        Selected = FShowingSelected;
        return true;
    }

private:
    // The status a kind of lines gives the grid.
    static TtsGridStatus StatusOf(TtsSelectType Kind)
    {
        return Kind == stColSelect ? grColSelect : grRowSelect;
    }
    static bool LimitRange(int32_t &From, int32_t &To, int32_t Last);
    void Select(TtsSelectType Kind, int32_t Line, bool Value)
    {
        SetSelectChanged(Kind);
        Lines(Kind).SetSelected(Line, Value);
    }
    // The status becomes the kind's while it has lines and nothing else was
    // selected, and normal again once it has none.
    void LinesBegan(TtsSelectType Kind);
    void LinesEnded(TtsSelectType Kind);
    static void MoveMark(TtsSelection &Set, int32_t From, int32_t To);
    // No position of From..To, kept within the set, is selected.
    static bool NoneIn(const TtsSelection &Set, int32_t From, int32_t To);

    TtsGridSelectionHost &FGrid;
    TtsGridStatus FStatus = grNormal;
    TtsGridStatus FReportedStatus = grNormal;
    bool FChanged[3] = {false, false, false};
    TtsSelection FCols;
    TtsSelection FRows;
    int32_t FColEnd = 0;
    int32_t FRowEnd = 0;
    TGridRect FRange{};
    TGridRect FAnchor{};
    TGridRect FShown{-1, -1, -2, -2};
    TGridCoord FShowingCell{-1, -1};
    bool FShowingSelected = false;
};

template <class ShownFn>
void TtsGridSelection::Add(TtsSelectType Kind, int32_t From, int32_t To, int32_t Last,
                           ShownFn IsShown)
{
    if (!LimitRange(From, To, Last))
        return;
    TtsSelection &Set = Lines(Kind);
    for (int32_t L = From; L <= To; ++L)
        if (!Set.GetSelected(L) && IsShown(L))
            Select(Kind, L, true);
    LinesBegan(Kind);
}

template <class ShownFn>
void TtsGridSelection::Toggle(TtsSelectType Kind, int32_t From, int32_t To, int32_t Last,
                              ShownFn IsShown)
{
    if (!LimitRange(From, To, Last))
        return;
    TtsSelection &Set = Lines(Kind);
    for (int32_t L = From; L <= To; ++L)
        if (IsShown(L))
            Select(Kind, L, !Set.GetSelected(L));
    if (Set.Count() > 0)
        LinesBegan(Kind);
    else
        LinesEnded(Kind);
}

template <class ShownFn>
bool TtsGridSelection::AllSelected(TtsSelectType Kind, int32_t From, int32_t To, int32_t Last,
                                   ShownFn IsShown) const
{
    const TtsSelection &Set = Lines(Kind);
    for (int32_t L = std::max(From, 1); L <= std::min(To, Last); ++L)
        if (IsShown(L) && !Set.GetSelected(L))
            return false;
    return true;
}
