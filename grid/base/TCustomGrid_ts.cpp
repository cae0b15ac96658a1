/*
 * Runs a scrolling grid of cells: geometry, current cell and selection, view position, scroll
 * bars, keys, mouse drags and the in-place editor. Pixel positions are worked out afresh in a
 * TGridDrawInfo from the counts, extents, FTopLeft and client size. Key and mouse handlers lead to
 * MoveCurrent, MoveAnchor or MoveTopLeft, which change the shared FCurrent, FAnchor and FTopLeft
 * and repaint what that touches. FGridState carries a drag from the button press to its release or
 * cancellation. The editor follows through UpdateEdit, which has to run after the current cell has
 * moved.
 */
#include "grid/base/TCustomGrid_ts.h"
#include "grid/base/TInplaceEdit.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/TForm.h"

#include "platform/vcl/VirtualKeys.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TMouse.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The auto-scroll timer while selecting or moving with the mouse.
constexpr uint32_t ScrollTimerId = 1;
constexpr uint32_t ScrollTimerInterval = 60;
// The scroll bars' fixed range.
constexpr int32_t ScrollRangeMax = 127;
// A border is grabbed this many pixels wide when its line is thinner.
constexpr int32_t SizingGrab = 7;

// When Hi is below Lo the answer is Lo, so the lower bound wins.
int32_t Clamp(int32_t V, int32_t Lo, int32_t Hi) { return std::max(Lo, std::min(V, Hi)); }

} // namespace

// ---- Construction ----

TCustomGrid_ts::TCustomGrid_ts(TComponent *AOwner) : TCustomControl(AOwner)
{
    SetOpaque(true);
    SetClickEvents(false);
    SetColor(clWindow);
    SetParentColor(false);
    SetTabStop(true);
    // The first size comes from the counts and default extents alone, with no allowance for grid
    // lines or a border.
    SetBounds(Left(), Top(), FColCount * FDefaultColWidth, FRowCount * FDefaultRowHeight);
    Initialize();
}

TCustomGrid_ts::~TCustomGrid_ts()
{
    // The editor goes before the grid it points at, forgotten first so that
    // nothing its going sets off reaches it.
    TInplaceEdit *Editor = FInplaceEdit;
    FInplaceEdit = nullptr;
    delete Editor;
}

// Puts the current cell, the view and the anchor on the first scrolling cell, which drops any
// selection and scroll position. With row selection the anchor goes to the last column instead, so
// that the range between current cell and anchor spans the row.
void TCustomGrid_ts::Initialize()
{
    FCurrent = TGridCoord{FFixedCols, FFixedRows};
    FTopLeft = FCurrent;
    FAnchor = FCurrent;
    if (FOptions & goRowSelect)
        FAnchor.X = FColCount - 1;
}

void TCustomGrid_ts::CreateParams(TCreateParams &Params)
{
    TCustomControl::CreateParams(Params);
    Params.Style |= WS_TABSTOP;
    if (FScrollBars == ssVertical || FScrollBars == ssBoth)
        Params.Style |= WS_VSCROLL;
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
        Params.Style |= WS_HSCROLL;
    // Assigned, not added, so the class style set by the base is dropped. Without CS_DBLCLKS the
    // window would get no double-click messages, and MouseDown would not see ssDouble from them.
    Params.WindowClassStyle = CS_DBLCLKS;
    // A single border is sunken in the 3D look, a plain line without it.
    if (FBorderStyle == bsSingle) {
        if (Ctl3D())
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
}

// ---- Properties ----

void TCustomGrid_ts::SetColCount(int32_t Value)
{
    if (Value == FColCount)
        return;
    if (Value < 1)
        Value = 1;
    // The fixed count is cut while the old column count is still in force, so SetFixedCols accepts
    // it and one scrolling column remains. Going from 5 columns with 3 fixed to 2 leaves 1 fixed,
    // and sends the current cell and the view back to the first scrolling cell.
    if (FFixedCols >= Value)
        SetFixedCols(Value - 1);
    ChangeSize(Value, FRowCount);
    // With row selection the anchor marks the last column, so it has to follow the new count, and
    // a wider or narrower row needs a full repaint.
    if (FOptions & goRowSelect) {
        FAnchor.X = FColCount - 1;
        Invalidate();
    }
}

void TCustomGrid_ts::SetRowCount(int32_t Value)
{
    if (Value == FRowCount)
        return;
    if (Value < 1)
        Value = 1;
    // As with columns, the fixed rows are cut first; a count below 1 was already raised to 1, so
    // the new fixed count cannot be negative.
    if (FFixedRows >= Value)
        SetFixedRows(Value - 1);
    ChangeSize(FColCount, Value);
}

void TCustomGrid_ts::SetFixedCols(int32_t Value)
{
    if (Value == FFixedCols)
        return;
    if (Value < 0)
        throw EInvalidGridOperation(SIndexOutOfRange);
    // At least one column has to scroll, so with 5 columns the highest fixed count accepted is 4.
    if (Value >= FColCount)
        throw EInvalidGridOperation(SFixedColTooBig);
    FFixedCols = Value;
    // The old current cell and first column may now lie in the fixed area, so the positions start
    // over.
    Initialize();
    InvalidateGrid();
}

void TCustomGrid_ts::SetFixedRows(int32_t Value)
{
    if (Value == FFixedRows)
        return;
    if (Value < 0)
        throw EInvalidGridOperation(SIndexOutOfRange);
    if (Value >= FRowCount)
        throw EInvalidGridOperation(SFixedRowTooBig);
    FFixedRows = Value;
    Initialize();
    InvalidateGrid();
}

void TCustomGrid_ts::SetDefaultColWidth(int32_t Value)
{
    // Dropping the table discards widths set one by one; from here on GetColWidths gives the
    // default for every column until SetColWidths builds a new table.
    FColWidths.Free();
    FDefaultColWidth = Value;
    ColWidthsChanged();
    InvalidateGrid();
}

void TCustomGrid_ts::SetDefaultRowHeight(int32_t Value)
{
    // Heights set row by row are lost here, in the same way as the widths.
    FRowHeights.Free();
    FDefaultRowHeight = Value;
    RowHeightsChanged();
    InvalidateGrid();
}

int32_t TCustomGrid_ts::GetColWidths(int32_t Index) const
{
    // An index outside the grid gets the default instead of an error, and so does any index while
    // no table exists.
    if (FColWidths.Exists() && Index >= 0 && Index < FColCount)
        return FColWidths.Value(Index);
    return FDefaultColWidth;
}

int32_t TCustomGrid_ts::GetRowHeights(int32_t Index) const
{
    if (FRowHeights.Exists() && Index >= 0 && Index < FRowCount)
        return FRowHeights.Value(Index);
    return FDefaultRowHeight;
}

void TCustomGrid_ts::SetColWidths(int32_t Index, int32_t Value)
{
    // The table is made at the first width that is set, filled with the default. Until then all
    // columns share FDefaultColWidth and cost no storage of their own.
    if (!FColWidths.Exists())
        FColWidths.SetCount(FColCount, FDefaultColWidth);
    if (Index < 0 || Index >= FColCount)
        throw EInvalidGridOperation(SIndexOutOfRange);
    int32_t Old = FColWidths.Value(Index);
    if (Value == Old)
        return;
    // ResizeCol is told both widths while the old one is still stored; ColWidthsChanged comes
    // after the store because it recomputes the geometry from the new one.
    ResizeCol(Index, Old, Value);
    FColWidths.SetValue(Index, Value);
    ColWidthsChanged();
}

void TCustomGrid_ts::SetRowHeights(int32_t Index, int32_t Value)
{
    if (!FRowHeights.Exists())
        FRowHeights.SetCount(FRowCount, FDefaultRowHeight);
    if (Index < 0 || Index >= FRowCount)
        throw EInvalidGridOperation(SIndexOutOfRange);
    int32_t Old = FRowHeights.Value(Index);
    if (Value == Old)
        return;
    // Same order as for columns: ResizeRow before the store, RowHeightsChanged after it.
    ResizeRow(Index, Old, Value);
    FRowHeights.SetValue(Index, Value);
    RowHeightsChanged();
}

bool TCustomGrid_ts::GetTabStops(int32_t Index) const
{
    // Without a table, or outside it, a column counts as a tab stop. That keeps the Tab key
    // working in a grid where no stop was ever set.
    if (!FTabStops.Exists() || Index < 0 || Index >= FTabStops.Count())
        return true;
    return FTabStops.Value(Index) != 0;
}

void TCustomGrid_ts::SetTabStops(int32_t Index, bool Value)
{
    // The new table is filled with 1, so the columns not named here stay tab stops.
    if (!FTabStops.Exists())
        FTabStops.SetCount(FColCount, 1);
    if (Index < 0 || Index >= FColCount)
        throw EInvalidGridOperation(SIndexOutOfRange);
    FTabStops.SetValue(Index, Value ? 1 : 0);
}

void TCustomGrid_ts::SetGridLineWidth(int32_t Value)
{
    if (Value == FGridLineWidth)
        return;
    FGridLineWidth = Value;
    InvalidateGrid();
}

void TCustomGrid_ts::SetFixedColor(TColor Value)
{
    if (Value == FFixedColor)
        return;
    FFixedColor = Value;
    InvalidateGrid();
}

void TCustomGrid_ts::SetBorderStyle(TGridBorderStyle Value)
{
    if (Value == FBorderStyle)
        return;
    // The border style takes effect in CreateParams, so the window has to be made again.
    FBorderStyle = Value;
    RecreateWnd();
}

void TCustomGrid_ts::SetScrollBars(TScrollStyle Value)
{
    if (Value == FScrollBars)
        return;
    // CreateParams turns this into the window's scroll bar styles, hence the new window.
    FScrollBars = Value;
    RecreateWnd();
}

void TCustomGrid_ts::SetOptions(TGridOptions Value)
{
    if (Value == FOptions)
        return;
    // Row selection and a permanent editor exclude each other; when both are asked for, row
    // selection wins.
    if (Value & goRowSelect)
        Value &= static_cast<TGridOptions>(~goAlwaysShowEditor);
    FOptions = Value;
    // An editor that is already wanted is left alone here. MoveCurrent below may still hide it
    // when row selection is turned on.
    if (!FEditorWanted) {
        if (Value & goAlwaysShowEditor)
            ShowEditor();
        else
            HideEditor();
    }
    // Moving to the same cell is not idle: it takes the current cell to the first scrolling column
    // and the anchor to the last one, which row selection relies on.
    if (Value & goRowSelect)
        MoveCurrent(Col(), Row(), true, false);
    InvalidateGrid();
}

void TCustomGrid_ts::SetCol(int32_t Value)
{
    // Goes through FocusCell, so a column outside the grid ends in MoveCurrent's exception and a
    // veto by SelectCell leaves the cell where it was.
    if (Value != Col())
        FocusCell(Value, Row(), true);
}

void TCustomGrid_ts::SetRow(int32_t Value)
{
    if (Value != Row())
        FocusCell(Col(), Value, true);
}

void TCustomGrid_ts::SetLeftCol(int32_t Value)
{
    // Hands the new column to the view as it stands, with no clamping to the last useful position.
    if (Value != FTopLeft.X)
        MoveTopLeft(Value, FTopLeft.Y);
}

void TCustomGrid_ts::SetTopRow(int32_t Value)
{
    if (Value != FTopLeft.Y)
        MoveTopLeft(FTopLeft.X, Value);
}

void TCustomGrid_ts::SetSelection(const TGridRect &Value)
{
    // The old selection has to be read before the two corners change, since SelectionMoved
    // repaints the difference. The range's first cell becomes the anchor and its last cell the
    // current one; the view does not scroll.
    TGridRect OldSel = Selection();
    FAnchor = TGridCoord{Value.Left, Value.Top};
    FCurrent = TGridCoord{Value.Right, Value.Bottom};
    SelectionMoved(OldSel);
}

int32_t TCustomGrid_ts::VisibleColCount() const
{
    TGridDrawInfo Info;
    CalcDrawInfo(Info);
    // Counts scrolling columns shown whole: first column 3 and last whole column 7 give 5. When
    // not even one fits, LastWholeCell equals the first column and the count is 1.
    return Info.Horz.LastWholeCell - LeftCol() + 1;
}

int32_t TCustomGrid_ts::VisibleRowCount() const
{
    TGridDrawInfo Info;
    CalcDrawInfo(Info);
    return Info.Vert.LastWholeCell - TopRow() + 1;
}

int32_t TCustomGrid_ts::GridWidth() const
{
    TGridDrawInfo Info;
    CalcDrawInfo(Info);
    // This is where the drawn cells end, so it is capped by the client width and is not the sum of
    // all columns.
    return Info.Horz.ScrollEdge;
}

int32_t TCustomGrid_ts::GridHeight() const
{
    TGridDrawInfo Info;
    CalcDrawInfo(Info);
    return Info.Vert.ScrollEdge;
}

void TCustomGrid_ts::SetEditorMode(bool Value)
{
    if (Value) {
        // Loading a cell into the editor selects its whole text; Deselect undoes that, so that
        // typing in this mode does not replace the contents.
        ShowEditor();
        if (FInplaceEdit)
            FInplaceEdit->Deselect();
    } else {
        HideEditor();
    }
}

// ---- Geometry ----

void TCustomGrid_ts::CalcFixedInfo(TGridDrawInfo &Info) const
{
    auto Fixed = [this](TGridAxisDrawInfo &Axis, TGridOptions Lines, int32_t FixedCount,
                        int32_t First, int32_t Count,
                        int32_t (TCustomGrid_ts::*Extent)(int32_t) const) {
        // Lines of fixed and scrolling cells share one width, so turning off
        // only one kind still leaves room for it.
        Axis.LineExtent = (FOptions & Lines) ? FGridLineWidth : 0;
        Axis.FixedCount = FixedCount;
        Axis.FirstScrollCell = First;
        Axis.CellCount = Count;
        Axis.ExtentOf = TGetExtentsFunc{this, Extent};
        // Each fixed cell brings its line with it: two columns of 64 with a line of 1 give an edge
        // of 130. The sum is taken in 64 bits and capped so that huge extents cannot wrap.
        int64_t Edge = 0;
        for (int32_t I = 0; I < FixedCount; ++I)
            Edge += static_cast<int64_t>(Axis.ExtentOf(I)) + Axis.LineExtent;
        Axis.FixedEdge = static_cast<int32_t>(std::min<int64_t>(Edge, INT32_MAX));
    };
    Fixed(Info.Horz, goFixedVertLine | goVertLine, FFixedCols, FTopLeft.X, FColCount,
          &TCustomGrid_ts::GetColWidths);
    Fixed(Info.Vert, goFixedHorzLine | goHorzLine, FFixedRows, FTopLeft.Y, FRowCount,
          &TCustomGrid_ts::GetRowHeights);
}

void TCustomGrid_ts::CalcDrawInfoXY(TGridDrawInfo &Info, int32_t Width, int32_t Height) const
{
    CalcFixedInfo(Info);
    auto Scrolling = [](TGridAxisDrawInfo &Axis, int32_t Extent) {
        // Walks from the first scrolling cell until one does not fit. With a client width of 200,
        // a fixed edge of 65 and cells of 64 plus a line of 1, the edges are 130 and 195; 260
        // exceeds 201, so ScrollEdge becomes 200 and WholeCellsEdge stays 195. If no cell fits,
        // LastWholeCell still names the first one while WholeCellsEdge stays at FixedEdge.
        Axis.ClientExtent = Extent;
        Axis.ScrollEdge = Axis.FixedEdge;
        Axis.WholeCellsEdge = Axis.FixedEdge;
        Axis.LastWholeCell = Axis.FirstScrollCell;
        // Summed in 64 bits: two extents near 2^31 must not wrap round to
        // an edge that seems to fit.
        int64_t Edge = Axis.FixedEdge;
        for (int32_t I = Axis.FirstScrollCell; I < Axis.CellCount; ++I) {
            Edge += static_cast<int64_t>(Axis.ExtentOf(I)) + Axis.LineExtent;
            // The cell does not fit even with its trailing line outside.
            if (Edge > static_cast<int64_t>(Extent) + Axis.LineExtent) {
                Axis.ScrollEdge = Extent;
                break;
            }
            Axis.ScrollEdge = static_cast<int32_t>(Edge);
            Axis.LastWholeCell = I;
            Axis.WholeCellsEdge = Axis.ScrollEdge;
        }
    };
    Scrolling(Info.Horz, Width);
    Scrolling(Info.Vert, Height);
}

void TCustomGrid_ts::CalcDrawInfo(TGridDrawInfo &Info) const
{
    CalcDrawInfoXY(Info, ClientWidth(), ClientHeight());
}

TGridCoord TCustomGrid_ts::CalcCoordFromPoint(int32_t X, int32_t Y, const TGridDrawInfo &Info) const
{
    // A cell owns the line after it. With a fixed edge of 65 and cells of 64 plus 1, points 65 to
    // 129 hit the first scrolling cell and 130 the next. Fixed cells are searched from 0, the
    // others from the first one in view; a point past the last cell gives -1.
    auto Calc = [](const TGridAxisDrawInfo &Axis, int32_t N) -> int32_t {
        int32_t Pos;
        int32_t I;
        int32_t Stop;
        if (N < Axis.FixedEdge) {
            Pos = 0;
            I = 0;
            Stop = Axis.FixedCount;
        } else {
            Pos = Axis.FixedEdge;
            I = Axis.FirstScrollCell;
            Stop = Axis.CellCount;
        }
        for (; I < Stop; ++I) {
            Pos += Axis.ExtentOf(I) + Axis.LineExtent;
            if (N < Pos)
                return I;
        }
        return -1;
    };
    // In a right-to-left grid the columns run from the right edge, so the point is mirrored before
    // the search.
    int32_t XPos = UseRightToLeftAlignment() ? ClientWidth() - X : X;
    return TGridCoord{Calc(Info.Horz, XPos), Calc(Info.Vert, Y)};
}

TGridCoord TCustomGrid_ts::MouseCoord(int32_t X, int32_t Y) const
{
    TGridDrawInfo Info;
    CalcDrawInfo(Info);
    TGridCoord C = CalcCoordFromPoint(X, Y, Info);
    // CalcCoordFromPoint can miss on one axis alone; here a miss on either one makes both -1.
    if (C.X < 0 || C.Y < 0)
        return TGridCoord{-1, -1};
    return C;
}

TGridCoord TCustomGrid_ts::CalcMaxTopLeft(TGridCoord Coord, const TGridDrawInfo &Info) const
{
    // Finds the lowest first cell that still shows Start whole, by walking back from Start while
    // there is room. With a client extent of 200, a fixed edge of 65 and cells of 64 plus 1, the
    // room goes 201, 136, 71, 6; the third cell falls below 65, so the answer is Start - 1.
    auto Calc = [](const TGridAxisDrawInfo &Axis, int32_t Start) -> int32_t {
        int32_t Result = Start;
        // A fixed cell needs no scrolling and comes back unchanged, so callers have to keep it out
        // of FTopLeft, as ClampInView and KeyDown do.
        if (Start < Axis.FixedCount)
            return Result;
        int32_t Room = Axis.ClientExtent + Axis.LineExtent;
        for (int32_t I = Start; I >= Axis.FixedCount; --I) {
            int32_t Extent = Axis.ExtentOf(I);
            // Hidden cells are passed over without using room.
            if (Extent <= 0)
                continue;
            Room -= Extent + Axis.LineExtent;
            if (Room < Axis.FixedEdge) {
                // Start is hidden and the nearest shown cell is too large to fit: that cell is
                // taken anyway, so that the view begins with something visible.
                if (Result == Start && Axis.ExtentOf(Start) <= 0)
                    Result = I;
                break;
            }
            Result = I;
        }
        return Result;
    };
    return TGridCoord{Calc(Info.Horz, Coord.X), Calc(Info.Vert, Coord.Y)};
}

// Returns 0 both for a cell that is not in view and for cell 0 when it starts at the edge. Callers
// that test for 0 have to allow for both meanings.
int32_t TCustomGrid_ts::AxisStart(const TGridAxisDrawInfo &Axis, int32_t Index) const
{
    int32_t Pos = 0;
    int32_t First;
    if (Index < Axis.FixedCount) {
        First = 0;
    } else {
        // A scrolling cell scrolled out of view starts nowhere.
        if (Index < Axis.FirstScrollCell)
            return 0;
        Pos = Axis.FixedEdge;
        First = Axis.FirstScrollCell;
    }
    for (int32_t I = First; I < Index; ++I) {
        Pos += Axis.ExtentOf(I) + Axis.LineExtent;
        // The cell would start beyond the client area, so it counts as not shown.
        if (Pos > Axis.ClientExtent)
            return 0;
    }
    return Pos;
}

bool TCustomGrid_ts::AxisSpan(const TGridAxisDrawInfo &Axis, int32_t A, int32_t B, int32_t &Min,
                              int32_t &Max, bool IncludeLine) const
{
    // Cells between the fixed ones and the first in view are scrolled away. A range wholly among
    // them has no span; one that reaches into the view is cut to start at its first scrolling
    // cell.
    if (A >= Axis.FixedCount && A < Axis.FirstScrollCell) {
        if (B < Axis.FirstScrollCell)
            return false;
        A = Axis.FirstScrollCell;
    }
    // An end beyond the view is drawn back to the partly shown cell after the last whole one, or
    // to the last whole one when nothing of the next is visible.
    if (B > Axis.LastWholeCell) {
        B = Axis.LastWholeCell;
        if (B < Axis.CellCount - 1)
            ++B; // the partly shown cell
        if (AxisStart(Axis, B) == 0)
            --B;
    }
    Min = AxisStart(Axis, A);
    int32_t EndStart = AxisStart(Axis, B);
    // A start of 0 means that B is out of view or is cell 0 itself; in both cases the span covers
    // A alone. For A = B = 0 with an extent of 64 that gives 0 to 64.
    Max = EndStart == 0 ? Min + Axis.ExtentOf(A) : EndStart + Axis.ExtentOf(B);
    if (Max > Axis.ClientExtent)
        Max = Axis.ClientExtent;
    // Added after the cut to the client extent, so the span may end one line width beyond it.
    if (IncludeLine)
        Max += Axis.LineExtent;
    return true;
}

void TCustomGrid_ts::GridRectToScreenRect(const TGridRect &GridRect, TRect &ScreenRect,
                                          bool IncludeLine) const
{
    // Cleared first, so that each early return leaves an empty rectangle, which callers take as
    // nothing to draw or repaint.
    ScreenRect = TRect{};
    if (GridRect.Right < GridRect.Left || GridRect.Bottom < GridRect.Top)
        return;
    TGridDrawInfo Info;
    CalcDrawInfo(Info);
    // The cell after the last whole one may be partly visible and is let through; a range that
    // starts later has no pixels.
    if (GridRect.Left > Info.Horz.LastWholeCell + 1 || GridRect.Top > Info.Vert.LastWholeCell + 1)
        return;
    TRect R;
    if (!AxisSpan(Info.Horz, GridRect.Left, GridRect.Right, R.Left, R.Right, IncludeLine))
        return;
    if (!AxisSpan(Info.Vert, GridRect.Top, GridRect.Bottom, R.Top, R.Bottom, IncludeLine))
        return;
    // Mirroring swaps the sides: with a client width of 200, 65 to 129 becomes 71 to 135. It is
    // left out while the canvas itself is mirrored, or the two would cancel out.
    if (UseRightToLeftAlignment() && !FCanvasMirrored) {
        int32_t L = ClientWidth() - R.Right;
        R.Right = ClientWidth() - R.Left;
        R.Left = L;
    }
    ScreenRect = R;
}

TRect TCustomGrid_ts::BoxRect(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom) const
{
    TRect R;
    GridRectToScreenRect(TGridRect{ALeft, ATop, ARight, ABottom}, R, false);
    return R;
}

TRect TCustomGrid_ts::CellRect(int32_t ACol, int32_t ARow) const
{
    return BoxRect(ACol, ARow, ACol, ARow);
}

// ---- Invalidation ----

void TCustomGrid_ts::InvalidateRect(const TGridRect &ARect)
{
    // Without a window there is nothing to repaint, and asking for the client size would be
    // pointless.
    if (!HandleAllocated())
        return;
    TRect R;
    // The trailing grid lines are included, so that they are redrawn with the cells.
    GridRectToScreenRect(ARect, R, true);
    TCustomControl::InvalidateRect(&R, false);
}

void TCustomGrid_ts::InvalidateCell(int32_t ACol, int32_t ARow)
{
    InvalidateRect(TGridRect{ACol, ARow, ACol, ARow});
}

void TCustomGrid_ts::InvalidateCol(int32_t ACol)
{
    if (HandleAllocated())
        InvalidateRect(TGridRect{ACol, 0, ACol, VisibleRowCount() + 1});
}

void TCustomGrid_ts::InvalidateRow(int32_t ARow)
{
    if (HandleAllocated())
        InvalidateRect(TGridRect{0, ARow, VisibleColCount() + 1, ARow});
}

void TCustomGrid_ts::InvalidateGrid() { Invalidate(); }

void TCustomGrid_ts::SelectionMoved(const TGridRect &OldSel)
{
    if (!HandleAllocated())
        return;
    TRect OldRect;
    TRect NewRect;
    // Both ranges are measured in the view as it is now, so MoveCurrent and MoveAnchor scroll
    // first and call this afterwards. The pieces cover cells that entered or left the selection;
    // the rest of the window is not repainted.
    GridRectToScreenRect(OldSel, OldRect, true);
    GridRectToScreenRect(Selection(), NewRect, true);
    for (const TRect &R : SelectionDifferenceRects(OldRect, NewRect))
        if (R.Right > R.Left && R.Bottom > R.Top)
            TCustomControl::InvalidateRect(&R, false);
}

// ---- Changes of size and order ----

void TCustomGrid_ts::ChangeSize(int32_t NewColCount, int32_t NewRowCount)
{
    TGridDrawInfo OldInfo;
    bool HadHandle = HandleAllocated();
    // The old geometry has to be taken before the counts change, since it tells how much of the
    // picture stays valid.
    if (HadHandle)
        CalcDrawInfo(OldInfo);
    int32_t OldColCount = FColCount;
    int32_t OldRowCount = FRowCount;

    // Brings everything that depends on the counts into line with them. It is kept apart because
    // it runs a second time, with the old counts, if the first run throws.
    auto Apply = [&] {
        if (FColWidths.Exists())
            FColWidths.SetCount(FColCount, FDefaultColWidth);
        if (FTabStops.Exists())
            FTabStops.SetCount(FColCount, 1);
        if (FRowHeights.Exists())
            FRowHeights.SetCount(FRowCount, FDefaultRowHeight);
        // A current cell beyond the new end is pulled to the last column or row; with 5 rows left,
        // row 8 becomes row 4. MoveCurrent does the move so that the view and the editor follow.
        TGridCoord NewCur = FCurrent;
        NewCur.X = std::min(NewCur.X, FColCount - 1);
        NewCur.Y = std::min(NewCur.Y, FRowCount - 1);
        if (NewCur != FCurrent)
            MoveCurrent(NewCur.X, NewCur.Y, true, true);
        if (NewCur != FAnchor)
            MoveAnchor(NewCur);
        if (HadHandle && HandleAllocated()) {
            // If the view has moved, the old picture is of no use. Otherwise the cells before the
            // last one shown whole both before and after are still right, and repainting starts at
            // that column and that row.
            if (FTopLeft.X != OldInfo.Horz.FirstScrollCell ||
                FTopLeft.Y != OldInfo.Vert.FirstScrollCell) {
                InvalidateGrid();
            } else {
                TGridDrawInfo NewInfo;
                CalcDrawInfo(NewInfo);
                int32_t F = std::min(OldInfo.Horz.LastWholeCell, NewInfo.Horz.LastWholeCell);
                TRect R = CellRect(F, 0);
                R.Right = Width();
                R.Bottom = Height();
                TCustomControl::InvalidateRect(&R, false);
                F = std::min(OldInfo.Vert.LastWholeCell, NewInfo.Vert.LastWholeCell);
                R = CellRect(0, F);
                R.Right = Width();
                R.Bottom = Height();
                TCustomControl::InvalidateRect(&R, false);
            }
        }
        UpdateScrollRange();
        SizeChanged(OldColCount, OldRowCount);
    };

    FColCount = NewColCount;
    FRowCount = NewRowCount;
    if (FFixedCols > NewColCount)
        FFixedCols = NewColCount - 1;
    if (FFixedRows > NewRowCount)
        FFixedRows = NewRowCount - 1;
    // After a failure Apply brings the tables, the current cell and the scroll range back into
    // step with the restored counts, and the exception then goes on to the caller.
    try {
        Apply();
    } catch (...) {
        // The old counts stay in force.
        FColCount = OldColCount;
        FRowCount = OldRowCount;
        Apply();
        InvalidateGrid();
        throw;
    }
}

void TCustomGrid_ts::AdjustSize(int32_t Index, int32_t Amount, bool Rows)
{
    if (Amount == 0)
        return;
    TGridCoord NewCur = FCurrent;
    int32_t OldCols = FColCount;
    int32_t OldRows = FRowCount;
    TGridRect Moving{FFixedCols, FFixedRows, FColCount - 1, FRowCount - 1};

    auto Adjust = [&](int32_t &Count, TGridExtentTable &Table, TGridExtentTable *Tabs,
                      int32_t Default, int32_t &Current,
                      int32_t (TCustomGrid_ts::*Extent)(int32_t) const) -> int32_t {
        // A negative amount removes cells starting at Index, so at least the Index cells before
        // them must remain: 10 rows, index 7 and -4 would leave 6 and is refused. The sum is 64
        // bits wide so that a large insertion does not wrap before the test.
        int64_t NewCount = static_cast<int64_t>(Count) + Amount;
        if (NewCount < Index)
            throw EInvalidGridOperation(STooManyDeleted);
        int32_t Pixels = Amount * Default;
        // The removed extents are added up before Resize discards them. The total is negative,
        // which makes the later scroll pull the following cells up or to the left.
        if (Amount < 0 && Table.Exists()) {
            Pixels = 0;
            for (int32_t I = Index; I <= Index - Amount - 1; ++I)
                Pixels -= (this->*Extent)(I);
        }
        // An absent table stays absent: every cell keeps the default.
        if (Table.Exists())
            Table.Resize(Index, Amount, Default);
        if (Tabs && Tabs->Exists())
            Tabs->Resize(Index, Amount, 1);
        Count = static_cast<int32_t>(NewCount);
        // With 2 cells deleted at index 3, a current cell at 4 becomes 3 and one at 6 becomes 4;
        // with 2 inserted there, 3 becomes 5. Cells before the index keep their number.
        if (Current >= Index)
            Current = (Amount < 0 && Current < Index - Amount) ? Index : Current + Amount;
        // A current cell among the removed last cells goes to the new last.
        Current = std::max(0, std::min(Current, Count - 1));
        return Pixels;
    };

    int32_t Pixels;
    if (Rows) {
        Pixels = Adjust(FRowCount, FRowHeights, nullptr, FDefaultRowHeight, NewCur.Y,
                        &TCustomGrid_ts::GetRowHeights);
        Moving.Top = Index;
        // When the change lies entirely before the first row in view, the moved range ends there,
        // so the scrolling rows on screen keep their place.
        if (Index + std::abs(Amount) <= FTopLeft.Y)
            Moving.Bottom = FTopLeft.Y - 1;
    } else {
        Pixels = Adjust(FColCount, FColWidths, &FTabStops, FDefaultColWidth, NewCur.X,
                        &TCustomGrid_ts::GetColWidths);
        Moving.Left = Index;
        if (Index + std::abs(Amount) <= FTopLeft.X)
            Moving.Right = FTopLeft.X - 1;
    }
    TRect R;
    GridRectToScreenRect(Moving, R, true);
    if (HandleAllocated() && R.Right > R.Left && R.Bottom > R.Top) {
        // The existing pixels are shifted instead of redrawn, and UpdateWindow paints the
        // uncovered part at once.
        ScrollWindow(Rows ? 0 : Pixels, Rows ? Pixels : 0, &R, &R);
        UpdateWindow();
    }
    // The counts are new by now while FCurrent is still old. MoveCurrent comes last because it
    // checks its cell against the new counts.
    SizeChanged(OldCols, OldRows);
    if (NewCur != FCurrent)
        MoveCurrent(NewCur.X, NewCur.Y, true, true);
}

namespace {
// An index that follows a moved cell: the moved one goes to its new place,
// those between shift by one towards where it came from.
void MoveAdjust(int32_t &Pos, int32_t From, int32_t To)
{
    if (Pos == From) {
        Pos = To;
        return;
    }
    int32_t Lo = std::min(From, To);
    int32_t Hi = std::max(From, To);
    // Moving 2 to 5 turns position 4 into 3; moving 5 to 2 turns position 3 into 4. Positions
    // outside the span keep their value.
    if (Pos >= Lo && Pos <= Hi)
        Pos += From > To ? 1 : -1;
}
} // namespace

void TCustomGrid_ts::MoveColumn(int32_t FromIndex, int32_t ToIndex)
{
    if (FromIndex == ToIndex)
        return;
    // Each table moves its own entry, so a column keeps its tab stop even
    // when no width was ever set.
    FColWidths.MoveEntry(FromIndex + 1, ToIndex + 1);
    FTabStops.MoveEntry(FromIndex + 1, ToIndex + 1);
    // The positions are set directly, not through MoveCurrent: the same data stays current, so
    // there is nothing for SelectCell to decide. Moving FEditorCell as well lets pending editor
    // text still reach its own column. It is done before ColumnMoved, so that hook sees the final
    // positions.
    MoveAdjust(FCurrent.X, FromIndex, ToIndex);
    MoveAdjust(FAnchor.X, FromIndex, ToIndex);
    MoveAdjust(FEditorCell.X, FromIndex, ToIndex);
    if (HandleAllocated())
        InvalidateRect(TGridRect{std::min(FromIndex, ToIndex), 0, std::max(FromIndex, ToIndex),
                                 VisibleRowCount()});
    ColumnMoved(FromIndex, ToIndex);
    if (FColWidths.Exists())
        ColWidthsChanged();
    UpdateEdit();
}

void TCustomGrid_ts::MoveRow(int32_t FromIndex, int32_t ToIndex)
{
    FRowHeights.MoveEntry(FromIndex + 1, ToIndex + 1);
    // The three row positions follow the moved row before RowMoved is called.
    MoveAdjust(FCurrent.Y, FromIndex, ToIndex);
    MoveAdjust(FAnchor.Y, FromIndex, ToIndex);
    MoveAdjust(FEditorCell.Y, FromIndex, ToIndex);
    RowMoved(FromIndex, ToIndex);
    if (FRowHeights.Exists())
        RowHeightsChanged();
    UpdateEdit();
}

void TCustomGrid_ts::DeleteColumn(int32_t ACol)
{
    // Carries the column to the end, then cuts the count, so the later columns close up in order.
    // In a grid of one column SetColCount raises 0 to 1, and the column stays.
    MoveColumn(ACol, FColCount - 1);
    SetColCount(FColCount - 1);
}

void TCustomGrid_ts::DeleteRow(int32_t ARow)
{
    // Works like DeleteColumn, with the row taken to the end before the last one is cut off.
    MoveRow(ARow, FRowCount - 1);
    SetRowCount(FRowCount - 1);
}

// Ignores which column changed and by how much: every later column shifts, so the whole grid is
// repainted.
void TCustomGrid_ts::ResizeCol(int32_t, int32_t, int32_t) { InvalidateGrid(); }
void TCustomGrid_ts::ResizeRow(int32_t, int32_t, int32_t) { InvalidateGrid(); }
void TCustomGrid_ts::SizeChanged(int32_t, int32_t) {}
void TCustomGrid_ts::ColumnMoved(int32_t, int32_t) {}
void TCustomGrid_ts::RowMoved(int32_t, int32_t) {}

void TCustomGrid_ts::ColWidthsChanged()
{
    // The scroll range goes first, as it may move the view; the editor is then placed by the final
    // geometry.
    UpdateScrollRange();
    UpdateEdit();
}

void TCustomGrid_ts::RowHeightsChanged()
{
    UpdateScrollRange();
    UpdateEdit();
}

bool TCustomGrid_ts::SelectCell(int32_t, int32_t) { return true; }
bool TCustomGrid_ts::CanGridAcceptKey(uint16_t, TShiftState) { return true; }

bool TCustomGrid_ts::CanEditShow()
{
    // The editor needs its option, no row selection, a standing request, a real window and a
    // running program. It also needs the grid to be the active control, unless the editor is to
    // show at all times.
    return (FOptions & goEditing) && !(FOptions & goRowSelect) && FEditorWanted &&
           !InState(csDesigning) && HandleAllocated() &&
           ((FOptions & goAlwaysShowEditor) || IsActiveControl());
}

bool TCustomGrid_ts::IsActiveControl()
{
    // On a form the editor reports the grid as the form's focused control;
    // without one the grid counts as active while any window inside it has
    // the focus.
    if (TForm *Form = GetParentForm(this))
        return Form->ActiveControl() == this;
    for (TControl *C = TWinControl::FocusedControl(); C; C = C->Parent())
        if (C == this)
            return true;
    return false;
}

// Reports what UpdateEdit last stored, so the answer belongs to the text loaded at that time.
bool TCustomGrid_ts::CanEditModify() { return FCanEditModify; }
bool TCustomGrid_ts::CanEditAcceptKey(char) { return true; }
AnsiString TCustomGrid_ts::GetEditMask(int32_t, int32_t) { return AnsiString(); }
AnsiString TCustomGrid_ts::GetEditText(int32_t, int32_t) { return AnsiString(); }
int32_t TCustomGrid_ts::GetEditLimit() { return 0; }
void TCustomGrid_ts::SetEditText(int32_t, int32_t, const AnsiString &) {}

TInplaceEdit *TCustomGrid_ts::CreateEditor() { return new TInplaceEdit(this); }

bool TCustomGrid_ts::IsEditorWindow(const void *Wnd) const
{
    // The editor is turned into a TWinControl pointer before it becomes an untyped one, so that
    // the address compared is that of the window part and not of some other base.
    return FInplaceEdit &&
           Wnd == static_cast<const void *>(static_cast<TWinControl *>(FInplaceEdit));
}

void TCustomGrid_ts::ShowEditor()
{
    // The wish is stored before UpdateEdit, because CanEditShow tests it. If another condition
    // fails the wish remains, and a later UpdateEdit, for instance on gaining the focus, shows the
    // editor.
    FEditorWanted = true;
    UpdateEdit();
}

void TCustomGrid_ts::HideEditor()
{
    // Withdraws the wish as well. HideEdit alone takes the editor off the screen but lets the next
    // UpdateEdit bring it back.
    FEditorWanted = false;
    HideEdit();
}

void TCustomGrid_ts::ShowEditorChar(char Ch)
{
    // The character goes through uint8_t when posted, so that one above 127 is not extended to a
    // negative number.
    ShowEditor();
    // Posted, so that it arrives once the editor has taken the focus.
    if (FInplaceEdit)
        FInplaceEdit->PostMessage(WM_CHAR, static_cast<uint8_t>(Ch));
}

void TCustomGrid_ts::HideEdit()
{
    if (!FInplaceEdit)
        return;
    // Runs when the method is left, also when SetEditText throws in UpdateText. The editor is
    // therefore hidden and tied to no cell even if the grid refuses its text.
    struct Hidden
    {
        TCustomGrid_ts *Grid;
        ~Hidden()
        {
            Grid->FEditorCell = TGridCoord{-1, -1};
            Grid->FInplaceEdit->Hide();
        }
    } Guard{this};
    UpdateText();
}

void TCustomGrid_ts::UpdateEdit()
{
    if (!CanEditShow())
        return;
    auto Load = [this] {
        // FEditorCell is set first, so that from here on the editor's text belongs to the current
        // cell. A MaxLength of -1 after loading marks the text as not changeable.
        FEditorCell = FCurrent;
        FInplaceEdit->UpdateContents();
        FCanEditModify = FInplaceEdit->MaxLength() != -1;
        FInplaceEdit->SelectAll();
    };
    if (!FInplaceEdit) {
        FInplaceEdit = CreateEditor();
        FInplaceEdit->SetGrid(this);
        FInplaceEdit->SetParent(this);
        Load();
    } else if (FEditorCell != FCurrent) {
        // HideEdit writes the text to the old FEditorCell, so it has to run before Load puts the
        // new cell there; the other way round the text would land in the wrong cell.
        HideEdit();
        Load();
    }
    // Asked again, because storing and loading text can run code that ends one of the conditions.
    if (CanEditShow())
        FInplaceEdit->Move(CellRect(FCurrent.X, FCurrent.Y));
}

void TCustomGrid_ts::UpdateText()
{
    // A position of -1 means that the editor holds no cell's text, so nothing is written.
    if (FInplaceEdit && FEditorCell.X != -1 && FEditorCell.Y != -1)
        SetEditText(FEditorCell.X, FEditorCell.Y, FInplaceEdit->Text());
}

void TCustomGrid_ts::InvalidateEditor()
{
    // With the cell forgotten, UpdateEdit takes the editor for out of date and loads it again. The
    // text in it is not stored, since UpdateText skips a cell of -1.
    FEditorCell = TGridCoord{-1, -1};
    UpdateEdit();
}

bool TCustomGrid_ts::BeginColumnDrag(int32_t &, int32_t &, TPoint) { return true; }
bool TCustomGrid_ts::BeginRowDrag(int32_t &, int32_t &, TPoint) { return true; }
bool TCustomGrid_ts::CheckColumnDrag(int32_t &, int32_t &, TPoint) { return true; }
bool TCustomGrid_ts::CheckRowDrag(int32_t &, int32_t &, TPoint) { return true; }
bool TCustomGrid_ts::EndColumnDrag(int32_t &, int32_t &, TPoint) { return true; }
bool TCustomGrid_ts::EndRowDrag(int32_t &, int32_t &, TPoint) { return true; }

void TCustomGrid_ts::UpdateDesigner() {}

// ---- Moving the view ----

void TCustomGrid_ts::MoveTopLeft(int32_t ALeft, int32_t ATop)
{
    if (ALeft == FTopLeft.X && ATop == FTopLeft.Y)
        return;
    // Pending repaints are finished with the old view, because the scroll that follows shifts the
    // pixels already on the screen.
    Update();
    TGridCoord Old = FTopLeft;
    FTopLeft = TGridCoord{ALeft, ATop};
    TopLeftMoved(Old);
}

void TCustomGrid_ts::TopLeftMoved(TGridCoord OldTopLeft)
{
    UpdateScrollPos();
    TGridDrawInfo Info;
    CalcDrawInfo(Info);
    // The pixels between the old and the new first scrolling cell, or no
    // scroll when that is more than the scrolling area.
    // Summed in 64 bits: stored extents near 2^31 must not wrap.
    auto Distance = [](const TGridAxisDrawInfo &Axis, int32_t OldPos, int32_t NewPos,
                       int32_t &Amount) {
        int64_t Sum = 0;
        // Example: the top row goes from 3 to 5 with rows of 24 and lines of 1, which gives a sum
        // of 50 and an amount of -50. The picture moves against the view.
        for (int32_t I = std::min(OldPos, NewPos); I < std::max(OldPos, NewPos); ++I)
            Sum += static_cast<int64_t>(Axis.ExtentOf(I)) + Axis.LineExtent;
        bool Fits = Sum <= static_cast<int64_t>(Axis.ScrollEdge) - Axis.FixedEdge;
        Amount = Fits ? static_cast<int32_t>(NewPos > OldPos ? -Sum : Sum) : 0;
        return Fits;
    };
    int32_t DX = 0;
    int32_t DY = 0;
    // Scrolling pays only when both distances are smaller than the area shown or equal to it. If
    // either is larger, none of the old picture remains useful and the whole grid is repainted.
    if (Distance(Info.Horz, OldTopLeft.X, FTopLeft.X, DX) &&
        Distance(Info.Vert, OldTopLeft.Y, FTopLeft.Y, DY))
        ScrollDataInfo(DX, DY, Info);
    else
        InvalidateGrid();
    TopLeftChanged();
}

void TCustomGrid_ts::TopLeftChanged()
{
    // A visible editor is a window of its own and has to be put back over its cell after a scroll.
    if (FEditorWanted && FInplaceEdit)
        FInplaceEdit->UpdateLoc(CellRect(FCurrent.X, FCurrent.Y));
}

void TCustomGrid_ts::ScrollData(int32_t DX, int32_t DY)
{
    TGridDrawInfo Info;
    CalcDrawInfo(Info);
    ScrollDataInfo(DX, DY, Info);
}

void TCustomGrid_ts::ScrollDataInfo(int32_t DX, int32_t DY, const TGridDrawInfo &Info)
{
    uint32_t Flags = SW_INVALIDATE | (FDefaultDrawing ? 0 : SW_ERASE);
    const TGridAxisDrawInfo &H = Info.Horz;
    const TGridAxisDrawInfo &V = Info.Vert;
    bool Mirror = UseRightToLeftAlignment();
    int32_t W = ClientWidth();
    // Shifts one area and clips the result to it, so that moved pixels do not spill into the fixed
    // cells. In a right-to-left grid both the area and the horizontal direction are mirrored.
    auto Move = [&](TRect R, int32_t X, int32_t Y) {
        if (Mirror) {
            R = Rect(W - R.Right, R.Top, W - R.Left, R.Bottom);
            X = -X;
        }
        ScrollWindowEx(X, Y, &R, &R, Flags);
    };
    // With one direction the fixed cells of the other axis move along: a horizontal scroll takes
    // the column headings with it. With both, the headings, the fixed columns and the body need
    // separate moves, and the corner stays still.
    if (DY == 0) {
        Move(Rect(H.FixedEdge, 0, H.ClientExtent, V.ClientExtent), DX, 0);
    } else if (DX == 0) {
        Move(Rect(0, V.FixedEdge, H.ClientExtent, V.ClientExtent), 0, DY);
    } else {
        Move(Rect(H.FixedEdge, 0, H.ClientExtent, V.FixedEdge), DX, 0);
        Move(Rect(0, V.FixedEdge, H.FixedEdge, V.ClientExtent), 0, DY);
        Move(Rect(H.FixedEdge, V.FixedEdge, H.ClientExtent, V.ClientExtent), DX, DY);
    }
    if (FOptions & goRowSelect)
        InvalidateRect(Selection());
}

void TCustomGrid_ts::ClampInView(TGridCoord Coord)
{
    if (!HandleAllocated())
        return;
    TGridDrawInfo Info;
    CalcDrawInfo(Info);
    // A cell already shown whole needs no scroll; one that is only partly visible counts as
    // outside.
    if (Coord.X >= LeftCol() && Coord.X <= Info.Horz.LastWholeCell && Coord.Y >= TopRow() &&
        Coord.Y <= Info.Vert.LastWholeCell)
        return;
    TGridCoord Old = FTopLeft;
    // Gives the view in which the cell is the last one shown whole. It is used for a cell beyond
    // the far edge, so the view moves no further than needed.
    TGridCoord MaxTopLeft = CalcMaxTopLeft(Coord, Info);
    Update();
    // A fixed cell is always in view: the view never scrolls into the
    // fixed area for it.
    if (Coord.X < LeftCol())
        FTopLeft.X = std::max(Coord.X, FFixedCols);
    else if (Coord.X > Info.Horz.LastWholeCell)
        FTopLeft.X = MaxTopLeft.X;
    if (Coord.Y < TopRow())
        FTopLeft.Y = std::max(Coord.Y, FFixedRows);
    else if (Coord.Y > Info.Vert.LastWholeCell)
        FTopLeft.Y = MaxTopLeft.Y;
    TopLeftMoved(Old);
}

// ---- The current cell and the anchor ----

void TCustomGrid_ts::MoveCurrent(int32_t ACol, int32_t ARow, bool MoveAnchor, bool Show)
{
    // The range check comes before SelectCell, so a derived grid is not asked about a cell that
    // does not exist.
    if (ACol < 0 || ARow < 0 || ACol >= FColCount || ARow >= FRowCount)
        throw EInvalidGridOperation(SIndexOutOfRange);
    // A refusal leaves the current cell, the anchor, the view and the editor as they were.
    if (!SelectCell(ACol, ARow))
        return;
    TGridRect OldSel = Selection();
    TGridCoord OldCurrent = FCurrent;
    FCurrent = TGridCoord{ACol, ARow};
    // Hiding the editor also stores its text, which still goes to the old cell because FEditorCell
    // has not changed yet.
    if (!(FOptions & goAlwaysShowEditor))
        HideEditor();
    // Without range selection the anchor has to go along, or the selection would stretch between
    // the two cells.
    if (MoveAnchor || !(FOptions & goRangeSelect)) {
        FAnchor = FCurrent;
        if (FOptions & goRowSelect)
            FAnchor.X = FColCount - 1;
    }
    // With row selection the current cell stays in the first scrolling column and the anchor in
    // the last, whatever column was asked for.
    if (FOptions & goRowSelect)
        FCurrent.X = FFixedCols;
    if (Show)
        ClampInView(FCurrent);
    SelectionMoved(OldSel);
    // The old and the new cell are repainted even if the selected area did not change, for they
    // carry the focus look.
    InvalidateCell(OldCurrent.X, OldCurrent.Y);
    InvalidateCell(ACol, ARow);
}

void TCustomGrid_ts::MoveAnchor(TGridCoord NewAnchor)
{
    // A grid that edits cells, or has no range selection, cannot stretch a selection, so the
    // request becomes an ordinary move of the current cell.
    if (!(FOptions & goRangeSelect) || (FOptions & goEditing)) {
        MoveCurrent(NewAnchor.X, NewAnchor.Y, true, true);
        return;
    }
    TGridRect OldSel = Selection();
    FAnchor = NewAnchor;
    if (FOptions & goRowSelect)
        FAnchor.X = FColCount - 1;
    // The view follows the anchor, not the current cell: during a drag the anchor is the end under
    // the mouse. That is also what makes TimedScroll scroll.
    ClampInView(NewAnchor);
    SelectionMoved(OldSel);
}

void TCustomGrid_ts::FocusCell(int32_t ACol, int32_t ARow, bool MoveAnchor)
{
    MoveCurrent(ACol, ARow, MoveAnchor, true);
    // UpdateEdit comes after the move, so it loads the new cell, or the old one again if
    // SelectCell refused.
    UpdateEdit();
    Click();
}

// ---- Scroll bars ----

void TCustomGrid_ts::ModifyScrollBar(int32_t ScrollBar, int32_t ScrollCode, int32_t Pos,
                                     bool UseRightToLeft)
{
    int32_t Direction = (UseRightToLeftAlignment() && UseRightToLeft) ? -1 : 1;
    if (Visible() && CanFocus() && TabStop() && !InState(csDesigning))
        SetFocus();
    TGridDrawInfo Info;
    CalcDrawInfo(Info);
    // A single column cannot be scrolled cell by cell, so it is scrolled by pixels.
    if (ScrollBar == SB_HORZ && FColCount == 1) {
        PixelScroll(ScrollCode, Pos, Direction);
        return;
    }
    TGridCoord MaxTopLeft = CalcMaxTopLeft(TGridCoord{FColCount - 1, FRowCount - 1}, Info);
    bool Horz = ScrollBar == SB_HORZ;
    const TGridAxisDrawInfo &Axis = Horz ? Info.Horz : Info.Vert;
    int32_t Factor = Horz ? Direction : 1;
    int32_t Min = Horz ? FFixedCols : FFixedRows;
    int32_t Max = Horz ? MaxTopLeft.X : MaxTopLeft.Y;
    int32_t Current = Horz ? FTopLeft.X : FTopLeft.Y;

    auto PageUp = [&] {
        // Measures how far back the view goes when the present first cell becomes the last whole
        // one. With ten rows to a page and first row 21 that is row 12, a step of 9, so one row of
        // the old page stays in view. The floor of 1 keeps a tall row from blocking the scroll.
        TGridCoord M = CalcMaxTopLeft(FTopLeft, Info);
        return std::max(1, Current - (Horz ? M.X : M.Y));
    };
    auto PageDown = [&] { return std::max(1, Axis.LastWholeCell - Current); };
    auto Step = [&](int32_t Value) -> int32_t {
        switch (ScrollCode) {
        case SB_LINEUP:
            return Value - Factor;
        case SB_LINEDOWN:
            return Value + Factor;
        case SB_PAGEUP:
            return Value - Factor * PageUp();
        case SB_PAGEDOWN:
            return Value + Factor * PageDown();
        case SB_THUMBTRACK:
            if (!(FOptions & goThumbTracking))
                return Value;
            [[fallthrough]];
        case SB_THUMBPOSITION:
            // The bar runs from 0 to 127 and is spread over the possible first cells. With Min 1,
            // Max 255 and Pos 64 the result is 1 + 64 * 254 / 127 = 129; in a right-to-left grid
            // it is counted down from Max.
            if (Factor == -1)
                return Max - MulDiv(Pos, Max - Min, ScrollRangeMax);
            return Min + MulDiv(Pos, Max - Min, ScrollRangeMax);
        case SB_TOP:
            return Min;
        case SB_BOTTOM:
            return Max;
        default:
            return Value;
        }
    };
    // Hidden cells are stepped over.
    int32_t New = Current;
    int32_t Previous;
    // Repeats the step while it lands on a cell of no extent. It ends at either limit, or when a
    // step changes nothing, as with a thumb position, so it cannot run forever.
    do {
        Previous = New;
        New = Step(New);
    } while (!(New <= Min || New >= Max || Axis.ExtentOf(New) > 0 || New == Previous));

    TGridCoord NewTopLeft = FTopLeft;
    (Horz ? NewTopLeft.X : NewTopLeft.Y) = New;
    // A page step may overshoot. The upper bound is raised to the fixed count, because
    // CalcMaxTopLeft can return less when the last cell is hidden.
    NewTopLeft.X = Clamp(NewTopLeft.X, FFixedCols, std::max(FFixedCols, MaxTopLeft.X));
    NewTopLeft.Y = Clamp(NewTopLeft.Y, FFixedRows, std::max(FFixedRows, MaxTopLeft.Y));
    if (NewTopLeft != FTopLeft)
        MoveTopLeft(NewTopLeft.X, NewTopLeft.Y);
}

void TCustomGrid_ts::PixelScroll(int32_t Code, int32_t Pos, int32_t Direction)
{
    TGridDrawInfo Info;
    CalcDrawInfo(Info);
    int32_t W = GetColWidths(0);
    int32_t Space = ClientWidth() - Info.Horz.FixedEdge;
    // The offset runs from 0 to this limit: a column 300 wide in 200 pixels can move by 100. A
    // column that fits gives a limit of 0 or less, and the clamp below then holds the offset at 0.
    int32_t Limit = W - Space;
    int32_t Old = FPixelColOffset;
    int32_t New = Old;
    switch (Code) {
    case SB_LINEUP:
        New -= Direction * Font()->TextWidth("0", 1);
        break;
    case SB_LINEDOWN:
        New += Direction * Font()->TextWidth("0", 1);
        break;
    case SB_PAGEUP:
        New -= Direction * Space;
        break;
    case SB_PAGEDOWN:
        New += Direction * Space;
        break;
    case SB_THUMBTRACK:
        if (!(FOptions & goThumbTracking))
            break;
        [[fallthrough]];
    case SB_THUMBPOSITION:
        // Mirrored grids count the bar from the other end, so with a limit of 100 a position of 30
        // means an offset of 70.
        New = Direction == -1 ? Limit - Pos : Pos;
        break;
    case SB_TOP:
        New = 0;
        break;
    case SB_BOTTOM:
        New = Limit;
        break;
    default:
        break;
    }
    New = std::max(0, std::min(New, Limit));
    if (New == Old)
        return;
    FPixelColOffset = New;
    // A growing offset moves the picture to the left: from 20 to 50 scrolls by -30.
    ScrollData(Old - New, 0);
    InvalidateRect(TGridRect{0, 0, 0, FFixedRows});
    Update();
    UpdateScrollPos();
}

int32_t TCustomGrid_ts::ScrollBarPosition(int32_t Bar, const TGridCoord &MaxTopLeft) const
{
    // The reverse of the thumb position in ModifyScrollBar: top row 129 with 1 fixed row and a
    // last top row of 255 gives 128 * 127 / 254 = 64.
    if (Bar == SB_VERT)
        return MulDiv(FTopLeft.Y - FFixedRows, ScrollRangeMax, MaxTopLeft.Y - FFixedRows);
    return MulDiv(FTopLeft.X - FFixedCols, ScrollRangeMax, MaxTopLeft.X - FFixedCols);
}

void TCustomGrid_ts::UpdateScrollPos()
{
    if (!HandleAllocated() || FScrollBars == ssNone)
        return;
    TGridDrawInfo Info;
    CalcDrawInfo(Info);
    TGridCoord MaxTopLeft = CalcMaxTopLeft(TGridCoord{FColCount - 1, FRowCount - 1}, Info);
    // Sets the bar only when its value differs, which spares a redraw of the bar on each call.
    auto SetPosition = [this](int32_t Bar, int32_t Value) {
        if (GetScrollPos(Bar) != Value)
            SetScrollPos(Bar, Value, true);
    };
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) {
        if (FColCount == 1) {
            int32_t W = GetColWidths(0);
            int32_t Space = ClientWidth() - Info.Horz.FixedEdge;
            // The client area has grown past the rest of the column, so the offset is taken back.
            // Width 300, offset 100 and a space of 250 leave 200 to show, and the offset becomes
            // 50.
            if (FPixelColOffset > 0 && Space > W - FPixelColOffset)
                ModifyScrollBar(SB_HORZ, SB_THUMBPOSITION, W - Space, true);
            else
                SetPosition(SB_HORZ, UseRightToLeftAlignment() ? W - Space - FPixelColOffset
                                                               : FPixelColOffset);
        } else {
            int32_t P = ScrollBarPosition(SB_HORZ, MaxTopLeft);
            SetPosition(SB_HORZ, UseRightToLeftAlignment() ? ScrollRangeMax - P : P);
        }
    }
    if (FScrollBars == ssVertical || FScrollBars == ssBoth)
        SetPosition(SB_VERT, ScrollBarPosition(SB_VERT, MaxTopLeft));
}

void TCustomGrid_ts::UpdateScrollRange()
{
    // A hidden grid is left alone here; CMShowingChanged calls this again once it shows.
    if (FScrollBars == ssNone || !HandleAllocated() || !Showing())
        return;
    auto BarShown = [this](int32_t Bar) {
        int32_t Min = 0;
        int32_t Max = 0;
        GetScrollRange(Bar, &Min, &Max);
        return ScrollBarVisible(Bar) && Min != Max;
    };
    // The client size the grid would have without bars.
    int32_t SpaceX = ClientWidth();
    int32_t SpaceY = ClientHeight();
    if ((FScrollBars == ssVertical || FScrollBars == ssBoth) && BarShown(SB_VERT))
        SpaceX += GetSystemMetrics(SM_CXVSCROLL);
    if ((FScrollBars == ssHorizontal || FScrollBars == ssBoth) && BarShown(SB_HORZ))
        SpaceY += GetSystemMetrics(SM_CYHSCROLL);

    TGridCoord OldTopLeft = FTopLeft;
    TScrollStyle OldScrollBars = FScrollBars;
    bool Updated = false;
    TGridDrawInfo Info;
    TGridCoord MaxTopLeft;
    auto CalcSizeInfo = [&] {
        CalcDrawInfoXY(Info, SpaceX, SpaceY);
        MaxTopLeft = CalcMaxTopLeft(TGridCoord{FColCount - 1, FRowCount - 1}, Info);
    };
    auto SetAxisRange = [&](int32_t Max, int32_t Old, int32_t &Current, int32_t Bar,
                            int32_t Fixed) {
        // A range of 0 to 0 makes Windows hide the bar, which is wanted when all scrolling cells
        // fit.
        SetScrollRange(Bar, 0, Max > Fixed ? ScrollRangeMax : 0, true);
        // After the grid has grown or the cells shrunk, the view may begin later than it needs to.
        // It is drawn back to the last useful start, after pending repaints are done once with the
        // old position.
        if (Old > Max) {
            if (!Updated) {
                Update();
                Updated = true;
            }
            Current = Max;
        }
    };
    auto Horizontal = [&] {
        if (FColCount == 1)
            SetScrollRange(SB_HORZ, 0, std::max(0, GetColWidths(0) - ClientWidth()), true);
        else
            SetAxisRange(MaxTopLeft.X, OldTopLeft.X, FTopLeft.X, SB_HORZ, FFixedCols);
    };

    // Showing or hiding a bar resizes the client area; the size messages
    // that causes must not come back here.
    FScrollBars = ssNone;
    try {
        bool HasHorz = OldScrollBars == ssHorizontal || OldScrollBars == ssBoth;
        bool HasVert = OldScrollBars == ssVertical || OldScrollBars == ssBoth;
        CalcSizeInfo();
        if (HasHorz)
            Horizontal();
        // Setting the horizontal range may have shown or hidden its bar, so the rows are measured
        // against the height that is really left.
        SpaceY = ClientHeight();
        CalcSizeInfo();
        if (HasVert)
            SetAxisRange(MaxTopLeft.Y, OldTopLeft.Y, FTopLeft.Y, SB_VERT, FFixedRows);
        // The vertical bar in turn may have changed the width. In that case the columns are
        // measured and the horizontal range set once more.
        if (SpaceX != ClientWidth()) {
            SpaceX = ClientWidth();
            CalcSizeInfo();
            if (HasHorz)
                Horizontal();
        }
    } catch (...) {
        FScrollBars = OldScrollBars;
        throw;
    }
    // Has to be restored before UpdateScrollPos, which does nothing while the style is ssNone.
    FScrollBars = OldScrollBars;
    UpdateScrollPos();
    if (FTopLeft != OldTopLeft)
        TopLeftMoved(OldTopLeft);
}

// ---- Keys ----

void TCustomGrid_ts::KeyDown(uint16_t &Key, TShiftState Shift)
{
    TCustomControl::KeyDown(Key, Shift);
    // A refused key becomes 0, which matches no case below, and the caller sees it as used up.
    if (!CanGridAcceptKey(Key, Shift))
        Key = 0;
    bool NeedsInvalidating = false;
    int32_t Factor = UseRightToLeftAlignment() ? -1 : 1;
    TGridCoord NewTopLeft = FTopLeft;
    TGridCoord NewCurrent = FCurrent;
    TGridDrawInfo Info;
    CalcDrawInfo(Info);
    // One less than the cells shown, so a page keeps one cell of the last one in view: first row 3
    // and last whole row 7 give a step of 4. The minimum of 1 lets paging go on when a single cell
    // fills the view.
    int32_t PageWidth = std::max(1, Info.Horz.LastWholeCell - LeftCol());
    int32_t PageHeight = std::max(1, Info.Vert.LastWholeCell - TopRow());
    bool RowSelect = (FOptions & goRowSelect) != 0;

    // With Ctrl the up and down arrows move the view and leave the current cell alone; the other
    // keys here jump by a page or to an end.
    if (Shift.Contains(ssCtrl)) {
        switch (Key) {
        case VK_UP:
            --NewTopLeft.Y;
            break;
        case VK_DOWN:
            ++NewTopLeft.Y;
            break;
        case VK_LEFT:
            if (!RowSelect) {
                NewCurrent.X -= Factor * PageWidth;
                NewTopLeft.X -= Factor * PageWidth;
            }
            break;
        case VK_RIGHT:
            if (!RowSelect) {
                NewCurrent.X += Factor * PageWidth;
                NewTopLeft.X += Factor * PageWidth;
            }
            break;
        case VK_PRIOR:
            NewCurrent.Y = TopRow();
            break;
        case VK_NEXT:
            NewCurrent.Y = Info.Vert.LastWholeCell;
            break;
        case VK_HOME:
            NewCurrent = TGridCoord{FFixedCols, FFixedRows};
            NeedsInvalidating = UseRightToLeftAlignment();
            break;
        case VK_END:
            NewCurrent = TGridCoord{FColCount - 1, FRowCount - 1};
            NeedsInvalidating = UseRightToLeftAlignment();
            break;
        default:
            break;
        }
    } else {
        // With row selection the column means nothing, so left, right, Home and End act on the
        // row.
        switch (Key) {
        case VK_UP:
            --NewCurrent.Y;
            break;
        case VK_DOWN:
            ++NewCurrent.Y;
            break;
        case VK_LEFT:
            (RowSelect ? NewCurrent.Y : NewCurrent.X) -= Factor;
            break;
        case VK_RIGHT:
            (RowSelect ? NewCurrent.Y : NewCurrent.X) += Factor;
            break;
        case VK_NEXT:
            NewCurrent.Y += PageHeight;
            NewTopLeft.Y += PageHeight;
            break;
        case VK_PRIOR:
            NewCurrent.Y -= PageHeight;
            NewTopLeft.Y -= PageHeight;
            break;
        case VK_HOME:
            (RowSelect ? NewCurrent.Y : NewCurrent.X) = RowSelect ? FFixedRows : FFixedCols;
            break;
        case VK_END:
            (RowSelect ? NewCurrent.Y : NewCurrent.X) = RowSelect ? FRowCount - 1 : FColCount - 1;
            break;
        case VK_TAB:
            if (!Shift.Contains(ssAlt)) {
                bool Back = Shift.Contains(ssShift);
                // Steps to the next tab stop, going on to the next or previous row at the end of
                // one and round from the last cell to the first. Coming back to the starting
                // column ends the search, so a grid without any tab stop does not loop forever.
                do {
                    if (Back) {
                        if (--NewCurrent.X < FFixedCols) {
                            NewCurrent.X = FColCount - 1;
                            if (--NewCurrent.Y < FFixedRows)
                                NewCurrent.Y = FRowCount - 1;
                        }
                    } else {
                        if (++NewCurrent.X >= FColCount) {
                            NewCurrent.X = FFixedCols;
                            if (++NewCurrent.Y >= FRowCount)
                                NewCurrent.Y = FFixedRows;
                        }
                    }
                } while (!GetTabStops(NewCurrent.X) && NewCurrent.X != FCurrent.X);
                // A Shift+Tab moves the anchor with the current cell.
                Shift -= ssShift;
            }
            break;
        case VK_F2:
            SetEditorMode(true);
            break;
        default:
            break;
        }
    }

    // The view is moved first and the current cell after it, both clamped. After a page key the
    // view thus moves by a page together with the cell, and FocusCell scrolls further only if the
    // cell is still out of view.
    TGridCoord MaxTopLeft = CalcMaxTopLeft(TGridCoord{FColCount - 1, FRowCount - 1}, Info);
    NewTopLeft.X = Clamp(NewTopLeft.X, FFixedCols, std::max(FFixedCols, MaxTopLeft.X));
    NewTopLeft.Y = Clamp(NewTopLeft.Y, FFixedRows, std::max(FFixedRows, MaxTopLeft.Y));
    if (NewTopLeft != FTopLeft)
        MoveTopLeft(NewTopLeft.X, NewTopLeft.Y);
    NewCurrent.X = Clamp(NewCurrent.X, FFixedCols, FColCount - 1);
    NewCurrent.Y = Clamp(NewCurrent.Y, FFixedRows, FRowCount - 1);
    if (NewCurrent != FCurrent)
        FocusCell(NewCurrent.X, NewCurrent.Y, !Shift.Contains(ssShift));
    if (NeedsInvalidating)
        Invalidate();
}

void TCustomGrid_ts::KeyPress(char &Key)
{
    TCustomControl::KeyPress(Key);
    // Enter switches the editor on and off, and the key is used up so that it does not reach the
    // editor as text.
    if (!(FOptions & goAlwaysShowEditor) && Key == '\r') {
        if (FEditorWanted)
            HideEditor();
        else
            ShowEditor();
        Key = 0;
    }
}

void TCustomGrid_ts::DoExit()
{
    TCustomControl::DoExit();
    // Leaving the grid stores the text and withdraws the wish for the editor, so it does not
    // reappear by itself on return, unless it is set to show at all times.
    if (!(FOptions & goAlwaysShowEditor))
        HideEditor();
}

// ---- Mouse ----

void TCustomGrid_ts::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Stores the text of the cell being edited before the press can change the current cell.
    HideEdit();
    if (!InState(csDesigning) && CanFocus()) {
        SetFocus();
        // The focus was not granted, for example because another control kept it, so the press
        // must not change the grid.
        if (!Focused())
            return;
    }
    bool MoveDrawn = false;
    if (Button == mbLeft && Shift.Contains(ssDouble)) {
        DblClick();
    } else if (Button == mbLeft) {
        TGridDrawInfo Info;
        CalcDrawInfo(Info);
        // Borders are tried before cells, since the strip that grabs a border lies over the cells
        // beside it. A press on one starts the sizing drag and goes no further.
        CalcSizingState(X, Y, FGridState, FSizingIndex, FSizingPos, FSizingOfs, Info);
        if (FGridState != gsNormal) {
            if (UseRightToLeftAlignment() && FGridState == gsColSizing)
                FSizingPos = ClientWidth() - FSizingPos;
            DrawSizingLine(Info);
            return;
        }
        TGridCoord Cell = CalcCoordFromPoint(X, Y, Info);
        TPoint Pt{X, Y};
        if (Cell.X >= FFixedCols && Cell.Y >= FFixedRows) {
            // A grid with editing uses a press to open or move the editor; otherwise the press
            // begins a selection, and with Shift it stretches the existing one from the current
            // cell.
            if (FOptions & goEditing) {
                if (Cell == FCurrent) {
                    ShowEditor();
                } else {
                    MoveCurrent(Cell.X, Cell.Y, true, true);
                    UpdateEdit();
                }
                Click();
            } else {
                FGridState = gsSelecting;
                SetTimer(ScrollTimerId, ScrollTimerInterval);
                if (Shift.Contains(ssShift))
                    MoveAnchor(Cell);
                else
                    MoveCurrent(Cell.X, Cell.Y, true, true);
            }
        } else if ((FOptions & goRowMoving) && Cell.X >= 0 && Cell.X < FFixedCols &&
                   Cell.Y >= FFixedRows) {
            // A drag starts with source and target equal. The hook may change either one, or
            // return false to forbid the drag.
            FMoveFromIndex = FMoveToIndex = Cell.Y;
            if (BeginRowDrag(FMoveFromIndex, FMoveToIndex, Pt)) {
                FGridState = gsRowMoving;
                Update();
                // Drawn after Update, because the mark inverts what is on the screen; a pending
                // repaint afterwards would wipe it and the next DrawMove would leave a stray line.
                DrawMove();
                MoveDrawn = true;
                SetTimer(ScrollTimerId, ScrollTimerInterval);
            }
        } else if ((FOptions & goColMoving) && Cell.Y >= 0 && Cell.Y < FFixedRows &&
                   Cell.X >= FFixedCols) {
            FMoveFromIndex = FMoveToIndex = Cell.X;
            if (BeginColumnDrag(FMoveFromIndex, FMoveToIndex, Pt)) {
                FGridState = gsColMoving;
                Update();
                DrawMove();
                MoveDrawn = true;
                SetTimer(ScrollTimerId, ScrollTimerInterval);
            }
        }
    }
    try {
        TCustomControl::MouseDown(Button, Shift, X, Y);
    } catch (...) {
        // The handler's failure is absorbed once the move mark is gone.
        if (MoveDrawn)
            DrawMove();
    }
}

void TCustomGrid_ts::MouseMove(TShiftState Shift, int X, int Y)
{
    TGridDrawInfo Info;
    CalcDrawInfo(Info);
    switch (FGridState) {
    case gsSelecting: {
        TGridCoord Cell = CalcCoordFromPoint(X, Y, Info);
        // The partly shown cell after the last whole one may be selected too. A point that hits no
        // cell gives -1 and fails the test, and skipping the present anchor spares repaints while
        // the mouse stays in one cell.
        if (Cell.X >= FFixedCols && Cell.Y >= FFixedRows && Cell.X <= Info.Horz.LastWholeCell + 1 &&
            Cell.Y <= Info.Vert.LastWholeCell + 1 && Cell != FAnchor)
            MoveAnchor(Cell);
        break;
    }
    case gsRowMoving:
        MoveAndScroll(Y, CalcCoordFromPoint(X, Y, Info).Y, Info, Info.Vert, SB_VERT, TPoint{X, Y});
        break;
    case gsColMoving:
        MoveAndScroll(X, CalcCoordFromPoint(X, Y, Info).X, Info, Info.Horz, SB_HORZ, TPoint{X, Y});
        break;
    case gsRowSizing:
    case gsColSizing:
        // Rubs out the line at its old place and draws it at the new one. The first call has to
        // come before FSizingPos changes.
        DrawSizingLine(Info);
        // The offset caught at the press keeps the line at the same distance from the pointer, so
        // it does not jump when the border is grabbed a few pixels off.
        FSizingPos = (FGridState == gsRowSizing ? Y : X) + FSizingOfs;
        DrawSizingLine(Info);
        break;
    default:
        break;
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomGrid_ts::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The state returns to gsNormal when the method is left, even through an exception. It must
    // not be cleared sooner, because MouseMove, DrawMove and DrawSizingLine below still depend on
    // it.
    struct Reset
    {
        TGridState &State;
        ~Reset() { State = gsNormal; }
    } ResetState{FGridState};
    TPoint Pt{X, Y};
    switch (FGridState) {
    case gsSelecting:
        // Takes in the last position, as the button may come up in a cell for which no move was
        // reported.
        MouseMove(Shift, X, Y);
        KillTimer(ScrollTimerId);
        UpdateEdit();
        Click();
        break;
    case gsRowSizing:
    case gsColSizing: {
        TGridDrawInfo Info;
        CalcDrawInfo(Info);
        // Erases the line before the new size causes a repaint.
        DrawSizingLine(Info);
        if (UseRightToLeftAlignment() && FGridState == gsColSizing)
            FSizingPos = ClientWidth() - FSizingPos;
        const TGridAxisDrawInfo &Axis = FGridState == gsColSizing ? Info.Horz : Info.Vert;
        // Finds where the sized cell starts; the distance to the line is its new size. With a
        // fixed edge of 65, one cell of 64 plus 1 before it and the line at 230, that is 230 - 130
        // = 100.
        int32_t Start = Axis.FixedEdge;
        for (int32_t I = Axis.FirstScrollCell; I < FSizingIndex; ++I)
            Start += Axis.ExtentOf(I) + Axis.LineExtent;
        int32_t NewSize = FSizingPos - Start;
        // A size of 1 or less is ignored, so a drag cannot make a cell vanish where its border
        // could no longer be grabbed.
        if (NewSize > 1) {
            if (FGridState == gsColSizing)
                SetColWidths(FSizingIndex, NewSize);
            else
                SetRowHeights(FSizingIndex, NewSize);
            UpdateDesigner();
        }
        break;
    }
    case gsColMoving:
    case gsRowMoving: {
        // Takes the mark away while FGridState and FMoveToIndex still say where it was drawn.
        DrawMove();
        KillTimer(ScrollTimerId);
        bool Cols = FGridState == gsColMoving;
        bool Agreed = Cols ? EndColumnDrag(FMoveFromIndex, FMoveToIndex, Pt)
                           : EndRowDrag(FMoveFromIndex, FMoveToIndex, Pt);
        // The move happens only if the end hook agrees and the cell really changed place; the hook
        // may still alter both positions.
        if (Agreed && FMoveFromIndex != FMoveToIndex) {
            if (Cols)
                MoveColumn(FMoveFromIndex, FMoveToIndex);
            else
                MoveRow(FMoveFromIndex, FMoveToIndex);
            UpdateDesigner();
        }
        UpdateEdit();
        break;
    }
    default:
        UpdateEdit();
        break;
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCustomGrid_ts::CalcSizingState(int32_t X, int32_t Y, TGridState &State, int32_t &Index,
                                     int32_t &SizingPos, int32_t &SizingOfs,
                                     TGridDrawInfo &FixedInfo)
{
    State = gsNormal;
    Index = -1;
    TGridOptions Effective = FOptions;
    // At design time further options can allow sizing that the running program does not.
    if (InState(csDesigning))
        Effective |= FDesignOptions;
    if (!(Effective & (goRowSizing | goColSizing)))
        return;
    FixedInfo.Horz.ClientExtent = ClientWidth();
    FixedInfo.Vert.ClientExtent = ClientHeight();
    bool Mirror = UseRightToLeftAlignment();

    auto Search = [&](const TGridAxisDrawInfo &Axis, int32_t Pos, TGridState NewState) {
        if (NewState == gsColSizing && Mirror)
            Pos = ClientWidth() - Pos;
        // A thin line gets a wider strip with the line in its middle. With a line of 1 the range
        // is 7 and the part before it (7 - 1) / 2 = 3, so a border at 64 is caught from 61 to 68.
        // A line of 7 or more is caught over its own width alone.
        int32_t Range = Axis.LineExtent;
        int32_t Back = 0;
        if (Range < SizingGrab) {
            Range = SizingGrab;
            Back = (Range - Axis.LineExtent) / 2;
        }
        int32_t Line = Axis.FixedEdge;
        for (int32_t I = Axis.FirstScrollCell; I < Axis.CellCount; ++I) {
            Line += Axis.ExtentOf(I);
            if (Line > Axis.ScrollEdge)
                break;
            if (Pos >= Line - Back && Pos <= Line - Back + Range) {
                State = NewState;
                SizingPos = Line;
                // The distance from pointer to border, added back on each mouse move while sizing.
                SizingOfs = Line - Pos;
                Index = I;
                return;
            }
            Line += Axis.LineExtent;
        }
        // The border at the client edge of a cell that reaches it.
        if (Axis.ScrollEdge == Axis.ClientExtent && Pos >= Axis.ClientExtent - Back &&
            Pos <= Axis.ClientExtent) {
            // The partly shown cell has its real border out of reach, so the client edge stands in
            // for it. Its index is the one after the last whole cell.
            State = NewState;
            SizingPos = Axis.ClientExtent;
            SizingOfs = Axis.ClientExtent - Pos;
            Index = Axis.LastWholeCell + 1;
        }
    };

    bool RightOfFixed =
        Mirror ? X < ClientWidth() - FixedInfo.Horz.FixedEdge : X > FixedInfo.Horz.FixedEdge;
    // Columns are sized in the fixed rows and rows in the fixed columns. Elsewhere the state stays
    // gsNormal, so a press in the body selects cells.
    if (RightOfFixed && (Effective & goColSizing)) {
        if (Y >= FixedInfo.Vert.FixedEdge)
            return;
        Search(FixedInfo.Horz, X, gsColSizing);
    } else if (Y > FixedInfo.Vert.FixedEdge && (Effective & goRowSizing)) {
        bool InFixedCols =
            Mirror ? X > ClientWidth() - FixedInfo.Horz.FixedEdge : X < FixedInfo.Horz.FixedEdge;
        if (!InFixedCols)
            return;
        Search(FixedInfo.Vert, Y, gsRowSizing);
    }
}

bool TCustomGrid_ts::Sizing(int32_t X, int32_t Y)
{
    TGridDrawInfo Info;
    CalcDrawInfo(Info);
    // During a drag the present state answers by itself; the point is tested only while nothing is
    // going on.
    TGridState State = FGridState;
    int32_t Index = 0;
    int32_t Pos = 0;
    int32_t Ofs = 0;
    if (State == gsNormal)
        CalcSizingState(X, Y, State, Index, Pos, Ofs, Info);
    return State != gsNormal;
}

void TCustomGrid_ts::XorLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Width)
{
    // An inverting pen: a dotted line one pixel wide, a solid band when
    // wider. Drawing the same line twice leaves the pixels as they were.
    InvertLine(X1, Y1, X2, Y2, Width);
    FlushImage();
}

void TCustomGrid_ts::DrawSizingLine(const TGridDrawInfo &DrawInfo)
{
    // Does nothing outside the two sizing states, so a caller has to draw and erase under the same
    // FGridState and with the same FSizingPos.
    if (FGridState == gsRowSizing)
        XorLine(0, FSizingPos, DrawInfo.Horz.ScrollEdge, FSizingPos, 1);
    else if (FGridState == gsColSizing)
        XorLine(FSizingPos, 0, FSizingPos, DrawInfo.Vert.ScrollEdge, 1);
}

void TCustomGrid_ts::DrawMove()
{
    // Marks the side of the target on which the moved cell will land: after it when moving
    // forward, before it when moving back. As with the sizing line, a second call with unchanged
    // positions erases the mark.
    if (FGridState == gsRowMoving) {
        TRect R = CellRect(0, FMoveToIndex);
        int32_t Y = FMoveFromIndex < FMoveToIndex ? R.Bottom : R.Top;
        XorLine(0, Y, ClientWidth(), Y, 5);
    } else if (FGridState == gsColMoving) {
        TRect R = CellRect(FMoveToIndex, 0);
        bool AtRight = FMoveFromIndex < FMoveToIndex;
        if (UseRightToLeftAlignment())
            AtRight = !AtRight;
        int32_t X = AtRight ? R.Right : R.Left;
        XorLine(X, 0, X, ClientHeight(), 5);
    }
}

// Axis has to be a part of DrawInfo: the geometry is recomputed into DrawInfo after a scroll, and
// the new edges are then read through Axis.
void TCustomGrid_ts::MoveAndScroll(int32_t Mouse, int32_t CellHit, TGridDrawInfo &DrawInfo,
                                   TGridAxisDrawInfo &Axis, int32_t ScrollBar, TPoint MousePt)
{
    if (UseRightToLeftAlignment() && ScrollBar == SB_HORZ)
        Mouse = ClientWidth() - Mouse;
    // Without a new target there is nothing to draw, and the mark would flicker on each mouse
    // move. The next two tests do the same for a pointer held past an end that is already reached.
    if (CellHit == FMoveToIndex)
        return;
    if (FMoveToIndex == Axis.FixedCount && Mouse < Axis.FixedEdge)
        return;
    if (FMoveToIndex == Axis.CellCount - 1 && Mouse > Axis.ScrollEdge)
        return;
    // The mark is erased before any scrolling, which would otherwise carry its inverted pixels
    // along.
    DrawMove();
    // Held over the fixed cells, the view goes back by one cell per call and the target becomes
    // the first one in view. The timer repeats this while the mouse is still.
    if (Mouse < Axis.FixedEdge) {
        if (FMoveToIndex > Axis.FixedCount) {
            ModifyScrollBar(ScrollBar, SB_LINEUP, 0, false);
            Update();
            CalcDrawInfo(DrawInfo);
        }
        CellHit = Axis.FirstScrollCell;
    } else if (Mouse >= Axis.WholeCellsEdge) {
        // Scrolls on only when the target is already the last whole cell, so the first call beyond
        // the edge moves the mark there and the later ones scroll.
        if (FMoveToIndex == Axis.LastWholeCell && FMoveToIndex < Axis.CellCount - 1) {
            ModifyScrollBar(ScrollBar, SB_LINEDOWN, 0, false);
            Update();
            CalcDrawInfo(DrawInfo);
        }
        CellHit = Axis.LastWholeCell;
    } else if (CellHit < 0) {
        CellHit = FMoveToIndex;
    }
    // The hook may change the proposed place or refuse it; after a refusal the mark is drawn again
    // where it was.
    bool Agreed = FGridState == gsColMoving ? CheckColumnDrag(FMoveFromIndex, CellHit, MousePt)
                                            : CheckRowDrag(FMoveFromIndex, CellHit, MousePt);
    if (Agreed)
        FMoveToIndex = CellHit;
    DrawMove();
}

void TCustomGrid_ts::TimedScroll(TGridScrollDirection Direction)
{
    // Moves the anchor by at most one cell in each direction and never into the fixed cells or
    // past the last one. MoveAnchor then scrolls it into view.
    TGridCoord NewAnchor = FAnchor;
    if ((Direction & sdLeft) && FAnchor.X > FFixedCols)
        --NewAnchor.X;
    if ((Direction & sdRight) && FAnchor.X < FColCount - 1)
        ++NewAnchor.X;
    if ((Direction & sdUp) && FAnchor.Y > FFixedRows)
        --NewAnchor.Y;
    if ((Direction & sdDown) && FAnchor.Y < FRowCount - 1)
        ++NewAnchor.Y;
    if (NewAnchor != FAnchor)
        MoveAnchor(NewAnchor);
}

void TCustomGrid_ts::CancelMode()
{
    // The reset comes last, also after an exception, since DrawSizingLine and DrawMove need the
    // drag's state to erase their marks.
    struct Reset
    {
        TGridState &State;
        ~Reset() { State = gsNormal; }
    } ResetState{FGridState};
    switch (FGridState) {
    case gsSelecting:
        KillTimer(ScrollTimerId);
        break;
    case gsRowSizing:
    case gsColSizing: {
        TGridDrawInfo Info;
        CalcDrawInfo(Info);
        DrawSizingLine(Info);
        break;
    }
    case gsRowMoving:
    case gsColMoving:
        // The drag is dropped without calling an end hook, and no cell is moved.
        DrawMove();
        KillTimer(ScrollTimerId);
        break;
    default:
        break;
    }
}

// ---- Messages ----

void TCustomGrid_ts::WMTimer(TWMTimer &)
{
    // A timer message that arrives after the drag has ended is ignored.
    if (FGridState != gsSelecting && FGridState != gsRowMoving && FGridState != gsColMoving)
        return;
    // The timer message brings no mouse position, so the pointer is looked up. That keeps the
    // scroll going while it rests outside the grid.
    TPoint Pt = ScreenToClient(TMouse::CursorPos());
    TGridDrawInfo Info;
    CalcDrawInfo(Info);
    TGridCoord Cell = CalcCoordFromPoint(Pt.X, Pt.Y, Info);
    switch (FGridState) {
    case gsSelecting: {
        TGridScrollDirection Dir = 0;
        // In a right-to-left grid later columns lie to the left, so a pointer beyond the left end
        // asks for sdRight.
        if (UseRightToLeftAlignment()) {
            if (Pt.X < ClientWidth() - Info.Horz.WholeCellsEdge)
                Dir |= sdRight;
            else if (Pt.X > ClientWidth() - Info.Horz.FixedEdge)
                Dir |= sdLeft;
        } else {
            if (Pt.X < Info.Horz.FixedEdge)
                Dir |= sdLeft;
            else if (Pt.X > Info.Horz.WholeCellsEdge)
                Dir |= sdRight;
        }
        if (Pt.Y < Info.Vert.FixedEdge)
            Dir |= sdUp;
        else if (Pt.Y > Info.Vert.WholeCellsEdge)
            Dir |= sdDown;
        if (Dir != 0)
            TimedScroll(Dir);
        break;
    }
    case gsRowMoving:
        MoveAndScroll(Pt.Y, Cell.Y, Info, Info.Vert, SB_VERT, Pt);
        break;
    default:
        MoveAndScroll(Pt.X, Cell.X, Info, Info.Horz, SB_HORZ, Pt);
        break;
    }
}

void TCustomGrid_ts::WMNCHitTest(TWMNCHitTest &Message)
{
    TCustomControl::WMNCHitTest(Message);
    // Kept for WMSetCursor, whose message carries no position.
    FHitTest = ScreenToClient(TPoint{Message.XPos, Message.YPos});
}

void TCustomGrid_ts::WMSetCursor(TWMSetCursor &Message)
{
    if (Message.HitTest == HTCLIENT) {
        TGridState State = FGridState;
        // In the middle of a drag the state is known. Otherwise the last hit point is tested as a
        // press would be, so the cursor changes just where a drag could start.
        if (State == gsNormal) {
            TGridDrawInfo Info;
            CalcDrawInfo(Info);
            int32_t Index = 0;
            int32_t Pos = 0;
            int32_t Ofs = 0;
            CalcSizingState(FHitTest.X, FHitTest.Y, State, Index, Pos, Ofs, Info);
        }
        if (State == gsRowSizing || State == gsColSizing) {
            SetWindowCursor(State == gsRowSizing ? crVSplit : crHSplit);
            // A result of 1 tells Windows that the cursor has been set; without it the default
            // handling would replace it.
            Message.Result = 1;
            return;
        }
    }
    TCustomControl::WMSetCursor(Message);
}

void TCustomGrid_ts::CMDesignHitTest(TCMDesignHitTest &Message)
{
    Message.Result = Sizing(Message.XPos, Message.YPos) ? 1 : 0;
}

void TCustomGrid_ts::WMGetDlgCode(TWMGetDlgCode &Message)
{
    Message.Result = DLGC_WANTARROWS;
    // Row selection allows no editing, so tab and character keys are not claimed and Tab goes on
    // to the next control.
    if (!(FOptions & goRowSelect)) {
        if (FOptions & goTabs)
            Message.Result |= DLGC_WANTTAB;
        if (FOptions & goEditing)
            Message.Result |= DLGC_WANTCHARS;
    }
}

void TCustomGrid_ts::WMChar(TWMChar &Message)
{
    // A typed character opens the editor and is passed on to it, so typing into a cell starts
    // editing. Control codes other than 8 go to the base.
    if ((FOptions & goEditing) && (Message.CharCode == 8 || Message.CharCode >= 32))
        ShowEditorChar(static_cast<char>(Message.CharCode));
    else
        TCustomControl::WMChar(Message);
}

void TCustomGrid_ts::CMWantSpecialKey(TCMWantSpecialKey &Message)
{
    TCustomControl::CMWantSpecialKey(Message);
    // Claims Enter while editing is possible, so that the form's default button does not take it
    // before KeyPress can toggle the editor.
    if ((FOptions & goEditing) && Message.CharCode == VK_RETURN)
        Message.Result = 1;
}

void TCustomGrid_ts::WMCommand(TWMCommand &Message)
{
    // Every change the user makes in the editor goes to the cell at once.
    if (IsEditorWindow(Message.Ctl) && Message.NotifyCode == EN_CHANGE)
        UpdateText();
}

// The editor holds the focus for the grid: passing it between them is
// neither an exit from the grid nor an entry into it.
void TCustomGrid_ts::WMKillFocus(TWMKillFocus &Message)
{
    // Stored first, since both the base call and the hiding depend on it. When the focus goes to
    // the editor, hiding it would end the editing that has just begun.
    const bool ToEditor = IsEditorWindow(Message.FocusedWnd);
    if (!ToEditor)
        TCustomControl::WMKillFocus(Message);
    InvalidateRect(Selection());
    if (!ToEditor)
        HideEdit();
}

void TCustomGrid_ts::WMSetFocus(TWMSetFocus &Message)
{
    if (IsEditorWindow(Message.FocusedWnd))
        return;
    TCustomControl::WMSetFocus(Message);
    // The selection looks different with the focus, so it is repainted before the editor is
    // brought back.
    InvalidateRect(Selection());
    UpdateEdit();
}

void TCustomGrid_ts::WMLButtonDown(TWMMouse &Message)
{
    // The base handles the press first, because that can create the editor; the time is then given
    // to the editor in place.
    TCustomControl::WMLButtonDown(Message);
    if (FInplaceEdit)
        FInplaceEdit->SetClickTime(GetMessageTime());
}

void TCustomGrid_ts::CMFontChanged(TMessage &Message)
{
    // The editor shows cell text in its own window, so it has to be given the new font as well.
    if (FInplaceEdit)
        FInplaceEdit->SetFont(Font());
    TCustomControl::CMFontChanged(Message);
}

void TCustomGrid_ts::CMCtl3DChanged(TMessage &Message)
{
    TCustomControl::CMCtl3DChanged(Message);
    // CreateParams picks the sunken edge or the plain border from this setting, so the window is
    // made again.
    RecreateWnd();
}

void TCustomGrid_ts::WMSize(TWMSize &Message)
{
    TCustomControl::WMSize(Message);
    // A new client size changes how many cells fit. In a right-to-left grid the cells are placed
    // from the right edge, so all of them shift and the whole window is repainted.
    UpdateScrollRange();
    if (UseRightToLeftAlignment())
        Invalidate();
}

void TCustomGrid_ts::WMHScroll(TWMScroll &Message)
{
    ModifyScrollBar(SB_HORZ, Message.ScrollCode, Message.Pos, true);
}
void TCustomGrid_ts::WMVScroll(TWMScroll &Message)
{
    ModifyScrollBar(SB_VERT, Message.ScrollCode, Message.Pos, true);
}

void TCustomGrid_ts::WMCancelMode(TWMCancelMode &Message)
{
    TCustomControl::WMCancelMode(Message);
    // Windows may send this when a dialog opens during a drag; the drag's mark and timer then have
    // to go. With no drag going on CancelMode changes nothing.
    CancelMode();
}

void TCustomGrid_ts::CMCancelMode(TCMCancelMode &Message)
{
    // The editor is told first, so that it can end what it has open, then the grid ends its own
    // drag.
    if (FInplaceEdit)
        FInplaceEdit->Perform(CM_CANCELMODE);
    TCustomControl::CMCancelMode(Message);
    CancelMode();
}

void TCustomGrid_ts::CMShowingChanged(TMessage &Message)
{
    TCustomControl::CMShowingChanged(Message);
    // UpdateScrollRange does nothing while the grid is hidden, so changes made in that time are
    // caught up here.
    if (Showing())
        UpdateScrollRange();
}
