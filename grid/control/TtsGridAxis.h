// One axis of the grid, columns or rows, seen through its orientation, so
// that sizing, moving, dragging and scrolling are written once for both.
// "Along" is the axis's own direction (x for columns, y for rows), "across"
// the other one. An axis is a view: the grid holds the state, and each axis
// keeps what the mouse leaves behind on it in a TtsAxisState of the grid's
// mouse.
#pragma once

#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsBaseGrid_p.h"

#include <cstdint>

enum class TtsOrientation : uint8_t { Cols, Rows };

class TtsGridAxis
{
public:
    TtsGridAxis(TtsBaseGrid &Grid, TtsOrientation Orientation) : G(Grid), FOrientation(Orientation)
    {
    }

    bool IsCols() const { return FOrientation == TtsOrientation::Cols; }
    TtsGridAxis Across() const
    {
        return TtsGridAxis{G, IsCols() ? TtsOrientation::Rows : TtsOrientation::Cols};
    }

    // ---- Display positions ----
    int32_t Count() const { return IsCols() ? G.ColCount() : G.RowCount(); }
    int32_t Fixed() const { return IsCols() ? G.FixedCols() : G.FixedRows(); }
    // The left column or the top row.
    int32_t First() const { return IsCols() ? G.LeftCol() : G.TopRow(); }
    int32_t MinFirst() const { return IsCols() ? G.MinLeftCol() : G.MinTopRow(); }
    int32_t MaxFirst() const { return IsCols() ? G.GetMaxLeftCol() : G.GetMaxTopRow(); }
    int32_t MaxVisible() const { return IsCols() ? G.MaxVisibleCol() : G.MaxVisibleRow(); }
    // The last position a move may take: the insertion row stays last.
    int32_t LastMovable() const { return IsCols() ? G.ColCount() - 1 : G.Rows(); }
    // The current column or row.
    int32_t Current() const { return IsCols() ? G.FCurDisplayCol : G.FCurDisplayRow; }
    TtsVisibleItems &Visible() const { return IsCols() ? G.FVisibleCols : G.FVisibleRows; }
    // The kind of selection whole positions of this axis make.
    TtsSelectType Kind() const { return IsCols() ? stColSelect : stRowSelect; }
    TtsSelection &Selection() const { return G.FTopics->Selection.Lines(Kind()); }
    bool RangeSelected(int32_t From, int32_t To) const
    {
        return IsCols() ? G.ColRangeSelected(From, To) : G.RowRangeSelected(From, To);
    }
    TtsAxisState &State() const
    {
        return IsCols() ? G.FTopics->Mouse.ColState() : G.FTopics->Mouse.RowState();
    }

    // ---- Extents in pixels ----
    int32_t Extent(int32_t Index) const
    {
        return IsCols() ? G.GetColWidths(Index) : G.GetRowHeights(Index);
    }
    int32_t Client() const { return IsCols() ? G.ClientWidth() : G.ClientHeight(); }
    int32_t FixedExtent() const
    {
        return IsCols() ? G.CalcHorzFixedWidth() : G.CalcVertFixedHeight();
    }
    // The grid line after each position: a vertical one between columns.
    int32_t LineWidth() const { return IsCols() ? G.VertLineWidth() : G.HorzLineWidth(); }
    // The row bar or the heading, position 0.
    bool LeadOn() const { return IsCols() ? G.GetRowBarOn() : G.GetHeadingOn(); }
    int32_t LeadExtent() const { return IsCols() ? G.GetRowBarWidth() : G.GetHeadingHeight(); }
    int32_t DefaultExtent() const { return IsCols() ? G.DefaultColWidth() : G.DefaultRowHeight(); }

    // ---- Points and rectangles ----
    int32_t Along(int32_t X, int32_t Y) const { return IsCols() ? X : Y; }
    int32_t Start(const TRect &R) const { return IsCols() ? R.Left : R.Top; }
    int32_t End(const TRect &R) const { return IsCols() ? R.Right : R.Bottom; }
    // The rectangle from Lo to Hi along and from AcrossLo to AcrossHi across.
    TRect Rect(int32_t Lo, int32_t AcrossLo, int32_t Hi, int32_t AcrossHi) const
    {
        return IsCols() ? TRect{Lo, AcrossLo, Hi, AcrossHi} : TRect{AcrossLo, Lo, AcrossHi, Hi};
    }
    // The base grid's rectangle of position Index along and Other across.
    TRect CellRect(int32_t Index, int32_t Other) const
    {
        return IsCols() ? G.TCustomGrid_ts::CellRect(Index, Other)
                        : G.TCustomGrid_ts::CellRect(Other, Index);
    }
    // How far a line drawn across the other axis reaches: the client edge,
    // or just past position Last of this axis while every position is in
    // view.
    int32_t LineReach(int32_t Last) const;
    // The position under a point at Pos along, or -1
    // (TtsBaseGridGeometry.cpp).
    int32_t Hit(int32_t Pos) const;
    // Shows the top-left cell with position NewFirst first on this axis.
    void MoveFirst(int32_t NewFirst) const;

    // ---- Sizing by the mouse (TtsBaseGridSizing.cpp) ----
    bool Resizable() const { return IsCols() ? G.ResizeCols != rcNone : G.ResizeRows != rrNone; }
    // Sizing one sizes all but the row bar or heading.
    bool AllSizedTogether() const
    {
        return IsCols() ? G.ResizeCols == rcAll : G.ResizeRows == rrAll;
    }
    // The next position whose far border can be dragged after Index.
    int32_t NextSizing(int32_t Index) const;
    // Sets Status and the sizing line when Pos is on a border.
    void SizingState(int32_t Pos, TtsMouseStatus &Status) const;
    TtsMouseStatus SizingStatus(int32_t Index) const;
    // Ends sizing the position under the mouse at Pos; Apply false drops it.
    void EndSizing(int32_t Pos, bool Apply) const;
    // The extent a double click on a border restores: the last one set other
    // than by sizing with the mouse.
    int32_t StoredExtent(int32_t Display) const;
    void ChangeAllExtents(int32_t Size, bool KeepPosition) const;
    // Moves the view so that the sized position stays near OldStart.
    void KeepInView(int32_t Index, int32_t Size, int32_t OldStart) const;
    int32_t InView(int32_t Size, int32_t FixedExtent) const;

    // ---- Moving by the mouse (TtsBaseGridSizing.cpp) ----
    void StartMoving(int32_t Index) const;
    void DrawMove() const;
    void ChangeMovePos(int32_t Index) const;
    void MouseMoveMoving(int32_t Pos, int32_t Index) const;
    void EndMoving(bool Apply) const;
    void MoveRange(int32_t From, int32_t To) const;

    // ---- Scrolling (TtsBaseGridDrag.cpp, TtsBaseGridWindowScroll.cpp) ----
    // Starts scrolling by itself while the mouse at Pos is held beyond an
    // edge of the scrolling area; false when it is not.
    bool AutoScroll(int32_t Pos) const;
    // Blits the scrolling area by Shift pixels along.
    void ScrollBy(int32_t Shift) const;
    // The extent from the fixed edge that a blit by Shift takes along.
    int32_t ScrollExtent(int32_t Shift) const;

    // ---- Selecting whole columns or rows (TtsBaseGridPaint.cpp,
    // TtsBaseGridMouse.cpp) ----
    // Shows the block of positions ALeft..ARight by ATop..ABottom selected,
    // inverting only what changes.
    void InvertNewSelecting(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom) const;
    // Adds position P to the selection and shows it, or hides and drops it.
    void SelectOne(int32_t P, bool Select) const;
    // Moves the far end of the positions a drag of the mouse selects to
    // Pos, from the current position (TtsBaseGridDrag.cpp).
    void SelectTo(int32_t Pos) const;
    // Ends selecting by the mouse; Apply false takes back what the drag
    // added beside the current position.
    void EndSelecting(bool Apply) const;

    // ---- The scroll bar along this axis (TtsBaseGridScrollBars.cpp) ----
    // Shows the bar with its range, page and position, each set only when
    // it changed; or hides it, or leaves it disabled where it always shows.
    void SetBarVisible(bool Show) const;
    // Moves a shown bar's thumb to the view when it stands elsewhere.
    void UpdateBarPos() const;

    // ---- Painting (TtsBaseGridPaint.cpp) ----
    // Draws the grid lines between positions within Clip, from display
    // list positions FirstColPos and FirstRowPos of the scrolling part.
    void DrawLines(TRect Clip, int32_t FirstColPos, int32_t FirstRowPos) const;

    // ---- Deleting data columns or rows (TtsBaseGridDelete.cpp) ----
    // Deletes data positions From..To; false when none was deleted.
    bool DeleteData(int32_t From, int32_t To) const;
    // Deletes the selected positions from LastSelected back to the first.
    void DeleteSelected(int32_t LastSelected) const;

private:
    int32_t DisplayOf(int32_t Data) const;
    void RemoveData(int32_t Data) const;
    // Puts the current position back after a deletion: near NearDisplay
    // when it went, else on data position CurData.
    void PlaceCurrent(bool CurDeleted, int32_t NearDisplay, int32_t CurData) const;
    void SetLeadExtent(int32_t Size) const;
    // Sets the extent of one data column or row.
    void CopyDataExtent(int32_t Data, int32_t Size) const;

    TtsBaseGrid &G;
    TtsOrientation FOrientation;
};
