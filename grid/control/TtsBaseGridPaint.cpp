// The grid's paint cycle above the single cell: grid lines, the cells in
// view and the empty area behind them, drawn into the shared off-screen
// canvas and copied to the window in one step; the switches that suspend
// painting; the invalidation of rows, columns and cells; selections shown
// by inverting pixels or by redrawing cells in the selection colours; and
// the row bar's marks.
#include "grid/parts/TSGridUnit.h"
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsBaseGrid_p.h"
#include "grid/control/TtsGridAxis.h"
#include "grid/parts/TtsCustomGridControl.h"
#include "grid/support/TtsMemoryCanvas.h"
#include "platform/vcl/TBitmap.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace {

// Holds a 64-bit position at the 32-bit limits: 3000000000 becomes 2147483647. A plain cast would
// turn it negative and put the edge on the wrong side of the window.
int32_t Clamp32(int64_t V)
{
    return static_cast<int32_t>(std::clamp<int64_t>(V, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Callers add up extents in 64 bits, so the sums cannot overflow, and narrow them only here, when
// a rectangle is needed.
TRect Rect64(int64_t L, int64_t T, int64_t R, int64_t B)
{
    return TRect{Clamp32(L), Clamp32(T), Clamp32(R), Clamp32(B)};
}

constexpr TColor Gray3D = 0x808080;

} // namespace

// ---- The window paint ----

void TtsBaseGrid::WMPaint(TWMPaint &Message)
{
    // A paint the grid cannot do now stays asked for.
    if (!CanPaint())
        return;
    TCustomGrid_ts::WMPaint(Message);
    // Scroll-bar updates asked for while the grid could not paint.
    if (FRangePending || FRangeAgain) {
        // Cleared before the update, so a request raised while UpdateScrollRange runs is kept for
        // the next paint.
        FRangeAgain = false;
        UpdateScrollRange();
    }
    if (FPosPending)
        UpdateScrollPos();
    MakeGridControlVisible();
}

void TtsBaseGrid::Paint()
{
    struct Scope
    {
        TtsBaseGrid *G;
        // Runs on an exception too. DrawCanvas prefers FPaintTarget, so a pointer left behind
        // would send drawing between paints to the wrong canvas.
        ~Scope()
        {
            G->FPaintingGrid = false;
            G->FPaintTarget = nullptr;
        }
    } Guard{this};
    FPaintingGrid = true;
    TCanvas *Target = Canvas();
    if (!FFirstPaintDone) {
        // The first paint goes straight to the window.
        FPaintTarget = Target;
        PaintGrid();
        DoPaint();
        // Set after both drawing steps, so if one of them throws, the next paint goes straight to
        // the window again.
        FFirstPaintDone = true;
        return;
    }
    TtsMemoryCanvas &Shared = TtsMemoryCanvas::GridCanvas();
    // The canvas is shared between grids, so the lock covers both the drawing and the copy to the
    // window. Unlocker is declared after Guard and therefore releases it first.
    Shared.Lock(this);
    struct Unlock
    {
        TtsMemoryCanvas &S;
        ~Unlock() { S.Unlock(); }
    } Unlocker{Shared};
    // The surface has to be made or resized before its memory context is taken below, and the clip
    // box is read from the window because that is where the result goes.
    SetGridDc(Target);
    TRect Clip;
    GetClipBox(Target, &Clip);
    Shared.SetObjects(Clip);
    FPaintTarget = Shared.MemoryContext();
    PaintGrid();
    DoPaint();
    // The surface is as large as the client area, so the copy is held to that size. A clip that
    // ends up empty copies nothing.
    Clip.Right = std::min(Clip.Right, ClientWidth());
    Clip.Bottom = std::min(Clip.Bottom, ClientHeight());
    if (Clip.Right > Clip.Left && Clip.Bottom > Clip.Top)
        BitBlt(Target, Clip.Left, Clip.Top, Clip.Width(), Clip.Height(), FPaintTarget, Clip.Left,
               Clip.Top, SRCCOPY);
}

void TtsBaseGrid::SetGridDc(HDC DC)
{
    TtsMemoryCanvas &Shared = TtsMemoryCanvas::GridCanvas();
    // At least 1 each way, so a grid without client area still asks for a valid surface.
    int32_t W = std::max(ClientWidth(), 1);
    int32_t H = std::max(ClientHeight(), 1);
    // The first call prepares the surface for this grid and later calls only resize it, until
    // ResetGridDc clears the flag.
    if (FSurfacePrepared) {
        Shared.Resize(DC, W, H);
    } else {
        Shared.Prepare(DC, W, H);
        FSurfacePrepared = true;
    }
}

void TtsBaseGrid::ResetGridDc()
{
    if (!FSurfacePrepared)
        return;
    TtsMemoryCanvas &Shared = TtsMemoryCanvas::GridCanvas();
    // The release is done under the lock because the canvas is shared. A grid that prepared
    // nothing has returned already, so a second call does nothing.
    Shared.Lock(this);
    Shared.Release();
    Shared.Unlock();
    FSurfacePrepared = false;
}

TCanvas *TtsBaseGrid::DrawCanvas()
{
    // The order matters: the target of a running paint comes first, then the shared memory context
    // if this grid has it prepared, and the window canvas last.
    if (FPaintTarget)
        return FPaintTarget;
    if (FCanvasPrepared && TtsMemoryCanvas::GridCanvas().MemoryContext())
        return TtsMemoryCanvas::GridCanvas().MemoryContext();
    return Canvas();
}

void TtsBaseGrid::PaintGrid()
{
    TRect Clip = DrawCanvas()->ClipRect();
    Clip.Left = std::max(Clip.Left, 0);
    Clip.Top = std::max(Clip.Top, 0);
    Clip.Right = std::min(Clip.Right, ClientWidth());
    Clip.Bottom = std::min(Clip.Bottom, ClientHeight());
    bool Found = false;
    // Locate turns a display number into a position in the list of visible lines, which starts at
    // 1 and leaves out hidden ones. With column 2 hidden the list is 1, 3, 4, so a LeftCol of 3 is
    // at position 2.
    int32_t FirstColPos = FVisibleCols.Locate(LeftCol(), Found);
    int32_t FirstRowPos = FVisibleRows.Locate(TopRow(), Found);
    DrawGridLines(Clip, FirstColPos, FirstRowPos);
    // Filled in by DrawCells with the edges where the cells end, which DrawEmptyArea then uses;
    // the two calls cannot change places.
    int64_t Right = 0;
    int64_t Bottom = 0;
    DrawCells(Clip, FirstColPos, FirstRowPos, Right, Bottom);
    DrawEmptyArea(Right, Bottom);
}

void TtsBaseGrid::DrawCells(const TRect &Clip, int32_t FirstColPos, int32_t FirstRowPos,
                            int64_t &RightExtent, int64_t &BottomExtent)
{
    // One past the client size means no empty area. The value is lowered only when the columns or
    // rows run out before the clip does.
    RightExtent = int64_t(ClientWidth()) + 1;
    BottomExtent = int64_t(ClientHeight()) + 1;
    int64_t Y = 0;
    for (int32_t Row = 0; Row < FixedRows() && Y < Clip.Bottom; ++Row) {
        int32_t H = GetRowHeights(Row);
        // Rows wholly above the clip are not drawn, but their height still counts towards Y.
        // Hidden fixed rows have no height and are skipped.
        if (Clip.Top < Y + H && H > 0)
            DrawRowCells(Row, Y, Clip, FirstColPos, RightExtent);
        Y += H;
    }
    int32_t N = FVisibleRows.VisibleCount();
    int32_t Pos = FirstRowPos;
    for (; Pos <= N && Y < Clip.Bottom; ++Pos) {
        int32_t Row = FVisibleRows.GetItem(Pos);
        int32_t H = GetRowHeights(Row);
        if (Clip.Top < Y + H)
            DrawRowCells(Row, Y, Clip, FirstColPos, RightExtent);
        Y += H;
    }
    // Pos beyond N means the last visible row was passed, so Y is where the rows really end. If
    // the clip stopped the loop instead, more rows follow and Y says nothing about the end.
    if (Pos > N)
        BottomExtent = std::min(BottomExtent, Y);
}

void TtsBaseGrid::DrawRowCells(int32_t ARow, int64_t Top, const TRect &Clip, int32_t FirstColPos,
                               int64_t &RightExtent)
{
    int64_t Bottom = Top + GetRowHeights(ARow);
    int64_t X = 0;
    for (int32_t Col = 0; Col < FixedCols(); ++Col) {
        int64_t Right = X + GetColWidths(Col);
        // Stops at the first column beyond the clip; X is then already past Clip.Right, so the
        // loop over the scrolling columns does not start either.
        if (X >= Clip.Right)
            break;
        if (Clip.Left < Right && X < Right)
            DrawCell(Col, ARow, Rect64(X, Top, Right, Bottom), 0);
        X = Right;
    }
    int32_t N = FVisibleCols.VisibleCount();
    int32_t Pos = FirstColPos;
    for (; Pos <= N && X < Clip.Right; ++Pos) {
        int32_t Col = FVisibleCols.GetItem(Pos);
        int64_t Right = X + GetColWidths(Col);
        if (Clip.Left < Right)
            DrawCell(Col, ARow, Rect64(X, Top, Right, Bottom), 0);
        X = Right;
    }
    // As for the rows in DrawCells: the right edge is known only when the visible columns were
    // used up.
    if (Pos > N)
        RightExtent = std::min(RightExtent, X);
}

void TtsBaseGrid::DrawEmptyArea(int64_t X, int64_t Y)
{
    TCanvas *C = DrawCanvas();
    C->Brush()->SetColor(Color());
    // Two strips that do not overlap. With cells ending at 200, 120 in a client area of 300 by
    // 300, this fills 200 to 300 across and 0 to 120 down, and the next one fills the full width
    // from 120 to 300.
    if (X < ClientWidth())
        C->FillRect(Rect64(X, 0, ClientWidth(), std::min<int64_t>(Y, ClientHeight())));
    if (Y < ClientHeight())
        C->FillRect(Rect64(0, Y, ClientWidth(), ClientHeight()));
}

// ---- Grid lines ----

void TtsBaseGrid::DrawGridLines(const TRect &Clip, int32_t FirstColPos, int32_t FirstRowPos)
{
    // Style, mode and width are set once here for both directions; the segment drawing further
    // down changes the pen's colour alone.
    TPen *Pen = DrawCanvas()->Pen();
    Pen->SetStyle(psSolid);
    Pen->SetMode(pmCopy);
    Pen->SetWidth(1);
    Pen->SetColor(FLineColor);
    DrawHorzLines(Clip, FirstColPos, FirstRowPos);
    DrawVertLines(Clip, FirstColPos, FirstRowPos);
}

namespace {

// The last visible fixed position of an axis whose fixed count is Fixed,
// 0 when none.
int32_t LastVisibleFixed(const TtsVisibleItems &Items, int32_t Fixed)
{
    // Fixed counts position 0, so a count of 1 leaves no other fixed position to look for.
    if (Fixed <= 1)
        return 0;
    bool Found = false;
    int32_t Pos = Items.Locate(Fixed - 1, Found);
    if (Found)
        return Fixed - 1;
    // When the last fixed position is hidden, Pos is where it would stand, and the item before it
    // is the nearest visible one. With Fixed 4 and a list of 1, 2, 4, Locate(3) gives 3, and item
    // 2 is position 2.
    return Pos - 1 > 0 ? Items.GetItem(Pos - 1) : 0;
}

} // namespace

void TtsGridAxis::DrawLines(TRect Clip, int32_t FirstColPos, int32_t FirstRowPos) const
{
    // The lines start beyond column 0 and row 0, so the row bar and the heading get none from
    // here.
    Clip.Left = std::max(Clip.Left, G.GetColWidths(0));
    Clip.Top = std::max(Clip.Top, G.GetRowHeights(0));
    int32_t Lo = Start(Clip);
    int32_t Hi = End(Clip);
    int32_t LastFixed = LastVisibleFixed(Visible(), Fixed());
    // The special colour is for the one line after the last visible fixed position, and only while
    // it is set and lines in this direction are switched on.
    bool FixedColour = G.FFixedLineColor != clNone && (IsCols() ? G.FVertLines : G.FHorzLines);
    auto Draw = [&](int32_t Index, int64_t At, bool FixedLine) {
        if (IsCols())
            G.DrawVertLine(Index, Clamp32(At), Clip, FixedLine, FirstRowPos);
        else
            G.DrawHorzLine(Index, Clamp32(At), Clip, FixedLine, FirstColPos);
    };
    // P is the far edge of the position just passed, and its line lies on the last pixel before
    // that edge. Extents of 20 and 64 make P 84 and put the line of position 1 at 83.
    int64_t P = Extent(0);
    for (int32_t I = 1; I < Fixed() && P <= Hi; ++I) {
        int32_t E = Extent(I);
        P += E;
        // A line past the clip (after a position near the largest extent)
        // is not drawn: its place does not fit the canvas's coordinates.
        if (P >= Lo && P - 1 < Hi && E > 0)
            Draw(I, P - 1, FixedColour && I == LastFixed);
    }
    int32_t N = Visible().VisibleCount();
    // Goes on from the first position in view with P still at the end of the fixed part, since the
    // scrolled-out positions take no room.
    for (int32_t Pos = IsCols() ? FirstColPos : FirstRowPos; Pos <= N && P <= Hi; ++Pos) {
        int32_t I = Visible().GetItem(Pos);
        P += Extent(I);
        if (P >= Lo && P - 1 < Hi)
            Draw(I, P - 1, false);
    }
}

void TtsBaseGrid::DrawHorzLines(TRect Clip, int32_t FirstColPos, int32_t FirstRowPos)
{
    RowAxis().DrawLines(Clip, FirstColPos, FirstRowPos);
}

void TtsBaseGrid::DrawVertLines(TRect Clip, int32_t FirstColPos, int32_t FirstRowPos)
{
    ColAxis().DrawLines(Clip, FirstColPos, FirstRowPos);
}

namespace {

// One grid line drawn as segments that change with the colour and the 3D
// state of the cells it passes. Extent and CellState give, per display
// position across the line, its extent and its colour and 3D state.
struct LineWalk
{
    TCanvas *Canvas;
    bool LinesOn;
    TColor LineColor;
    int64_t Start = 0;
    TColor Colour = 0;
    bool Is3D = false;

    void Flush(int64_t End, const std::function<void(int64_t, int64_t, TColor)> &Draw)
    {
        // Edges of 3D cells are drawn even with grid lines switched off. A run of no length, as at
        // the very first change, draws nothing.
        if (Start < End && (Is3D || LinesOn))
            Draw(Start, End, Colour);
    }
};

} // namespace

void TtsBaseGrid::DrawHorzLine(int32_t ARow, int32_t Y, const TRect &Clip, bool Fixed,
                               int32_t FirstColPos)
{
    TCanvas *C = DrawCanvas();
    auto Draw = [&](int64_t From, int64_t To, TColor Colour) {
        C->Pen()->SetColor(Colour);
        // LineTo leaves out its end point, so a segment ending at X and the next one starting at X
        // do not overlap.
        C->MoveTo(Clamp32(From), Y);
        C->LineTo(Clamp32(To), Y);
    };
    int64_t X = GetColWidths(0);
    LineWalk W{C, FHorzLines, FLineColor, X, FLineColor, false};
    int32_t DataRow = GetDataRow(ARow);
    int32_t N = FVisibleCols.VisibleCount();
    // The fixed columns first, then the scrolling ones from the first in
    // view; every position is passed once, so the walk ends whatever the
    // widths.
    bool InFixed = FixedCols() >= 2;
    int32_t Pos = InFixed ? 1 : FirstColPos;
    while (X < Clip.Right && Pos <= N) {
        int32_t Col = FVisibleCols.GetItem(Pos);
        // Leaving the fixed part jumps to the first column in view without moving X. With
        // FixedCols 3 and FirstColPos 10 the walk takes positions 1 and 2, meets column 3 and goes
        // on at 10. The max keeps it from stepping back over columns already passed.
        if (InFixed && Col >= FixedCols()) {
            InFixed = false;
            Pos = std::max(Pos, FirstColPos);
            continue;
        }
        // A line in the fixed colour never asks for the 3D state, so it keeps one colour along its
        // whole length.
        bool Is3D = !Fixed && GiveCell3D(GetDataCol(Col), DataRow);
        TColor Colour = Fixed ? FFixedLineColor : Is3D ? Gray3D : FLineColor;
        // The run so far is drawn in its old colour before the new state is taken over.
        // Neighbouring cells that look alike share one segment.
        if (Is3D != W.Is3D || Colour != W.Colour) {
            W.Flush(X, Draw);
            W.Start = X;
            W.Is3D = Is3D;
            W.Colour = Colour;
        }
        X = std::min<int64_t>(X + GetColWidths(Col), Clip.Right);
        ++Pos;
    }
    // Draws the last run, which no change of colour has ended.
    W.Flush(X, Draw);
}

void TtsBaseGrid::DrawVertLine(int32_t ACol, int32_t X, const TRect &Clip, bool Fixed,
                               int32_t FirstRowPos)
{
    TCanvas *C = DrawCanvas();
    auto Draw = [&](int64_t From, int64_t To, TColor Colour) {
        C->Pen()->SetColor(Colour);
        C->MoveTo(X, Clamp32(From));
        C->LineTo(X, Clamp32(To));
    };
    int64_t Y = GetRowHeights(0);
    LineWalk W{C, FVertLines, FLineColor, Y, FLineColor, false};
    // The column stays the same along the line, so it is translated once; the row is translated
    // for each cell passed.
    int32_t DataCol = GetDataCol(ACol);
    int32_t N = FVisibleRows.VisibleCount();
    // As for the horizontal lines: fixed rows, then the rows in view.
    bool InFixed = FixedRows() >= 2;
    int32_t Pos = InFixed ? 1 : FirstRowPos;
    while (Y < Clip.Bottom && Pos <= N) {
        int32_t Row = FVisibleRows.GetItem(Pos);
        // The same jump as in DrawHorzLine: Y stays where it is, because the first row in view
        // follows directly below the fixed rows.
        if (InFixed && Row >= FixedRows()) {
            InFixed = false;
            Pos = std::max(Pos, FirstRowPos);
            continue;
        }
        bool Is3D = !Fixed && GiveCell3D(DataCol, GetDataRow(Row));
        TColor Colour = Fixed ? FFixedLineColor : Is3D ? Gray3D : FLineColor;
        if (Is3D != W.Is3D || Colour != W.Colour) {
            W.Flush(Y, Draw);
            W.Start = Y;
            W.Is3D = Is3D;
            W.Colour = Colour;
        }
        // Held to the clip, so the last segment ends at Clip.Bottom and a huge row height cannot
        // push Y out of range.
        Y = std::min<int64_t>(Y + GetRowHeights(Row), Clip.Bottom);
        ++Pos;
    }
    W.Flush(Y, Draw);
}

// ---- Switches ----

bool TtsBaseGrid::CanPaint()
{
    // Both counts must be back at zero, so one forgotten re-enable keeps the grid from painting at
    // all.
    return FPaintDisabled == 0 && FRedrawDisabled == 0 &&
           !TtsMemoryCanvas::GridCanvas().Locked(this);
}

bool TtsBaseGrid::CanDrawCell(int32_t ACol, int32_t ARow)
{
    if (CanPaint())
        return true;
    // A refused cell is marked for a later paint, so callers can simply return on false. During
    // fast assign the mark is skipped, as the end of fast assign invalidates the whole grid.
    InvalidateCell(ACol, ARow);
    return false;
}

void TtsBaseGrid::SetEnablePaint(bool Value)
{
    // Calls nest, and an extra true is ignored. Reaching zero does not repaint by itself; the
    // caller has to invalidate, as SetFastAssign does.
    if (!Value)
        ++FPaintDisabled;
    else if (FPaintDisabled > 0)
        --FPaintDisabled;
}

void TtsBaseGrid::SetEnableRedraw(bool Value)
{
    if (!Value)
        ++FRedrawDisabled;
    else if (FRedrawDisabled > 0)
        --FRedrawDisabled;
    // Windows keeps this switch for an existing window only, so a grid without a handle just
    // counts.
    if (HandleAllocated())
        Perform(WM_SETREDRAW, FRedrawDisabled == 0 ? 1 : 0);
    // Windows does not repaint when redrawing is switched on again, so the grid asks for it and
    // paints at once.
    if (FRedrawDisabled == 0) {
        Invalidate();
        Update();
    }
}

void TtsBaseGrid::SetFastAssign(bool Value)
{
    if (Value) {
        // Only the outermost call stops painting and clears the postponed actions; inner calls
        // must not lose what was collected so far.
        if (FFastAssign == 0) {
            SetEnablePaint(false);
            FPendingActions = 0;
        }
        ++FFastAssign;
        return;
    }
    if (FFastAssign == 0)
        return;
    if (--FFastAssign > 0)
        return;
    struct Enable
    {
        TtsBaseGrid *G;
        // Painting comes back at the very end, after the postponed work and even if that throws.
        // The Invalidate below may run before it, as it merely queues a paint.
        ~Enable() { G->SetEnablePaint(true); }
    } Guard{this};
    // Taken and cleared before the work starts, so the calls below do not find the old requests
    // still pending.
    TtsGridActions Pending = FPendingActions;
    FPendingActions = 0;
    if (Pending & gacCheckTopLeft)
        CheckTopLeft(true);
    if (Pending & gacTopLeftChanged)
        TopLeftChanged();
    // A mode without editing, set meanwhile (a loaded layout), hides the
    // control it could not hide then.
    if (FGridMode != gmEdit && FGridMode != gmEditInsert && FTopics->Editing.ActiveControl() &&
        FTopics->Editing.ActiveControl()->GetVisible())
        CheckHideControl(true);
    Invalidate();
}

void TtsBaseGrid::SetFocusRectDisabled(bool Value)
{
    if (Value)
        ++FFocusRectDisabled;
    else if (FFocusRectDisabled > 0)
        --FFocusRectDisabled;
}

// ---- Invalidation ----

void TtsBaseGrid::InvalidateRow(int32_t ARow)
{
    // Nothing is lost during fast assign, whose end invalidates the whole grid.
    if (!HandleAllocated() || GetFastAssign())
        return;
    TRect R = BoxRect(LeftCol(), ARow, MaxVisibleCol(), ARow);
    InvalidateRect(&R, false);
    // The fixed columns need a rectangle of their own, because they do not adjoin the scrolled
    // ones. With FixedCols 2 and LeftCol 10 the first covers columns 10 and on, the second 0 and
    // 1.
    if (GetRowBarOn() || FixedCols() > 1) {
        R = BoxRect(0, ARow, std::min(MaxVisibleCol(), FixedCols() - 1), ARow);
        InvalidateRect(&R, false);
    }
}

void TtsBaseGrid::InvalidateCol(int32_t ACol)
{
    if (!HandleAllocated() || GetFastAssign())
        return;
    TRect R = BoxRect(ACol, TopRow(), ACol, MaxVisibleRow());
    InvalidateRect(&R, false);
    // Like InvalidateRow turned on its side: the heading and fixed rows are marked apart from the
    // rows in view.
    if (GetHeadingOn() || FixedRows() > 1) {
        R = BoxRect(ACol, 0, ACol, std::min(MaxVisibleRow(), FixedRows() - 1));
        InvalidateRect(&R, false);
    }
}

void TtsBaseGrid::InvalidateCell(int32_t ACol, int32_t ARow)
{
    if (!GetFastAssign())
        TCustomGrid_ts::InvalidateCell(ACol, ARow);
}

// ---- Inversion ----

bool TtsBaseGrid::SelectionColorEnabled() const
{
    // Without a selection colour the grid falls back to inverting pixels, even when the type asks
    // for colour.
    return FSelectionType == sltColor && FSelectionColor != clNone;
}

bool TtsBaseGrid::IsCellSelected(int32_t ACol, int32_t ARow)
{
    // The selection code answers for the cells it keeps; a cell redrawn for
    // a change of what is shown takes the state being shown.
    bool Shown = false;
    if (FTopics->Selection.ShowingCell(ACol, ARow, Shown))
        return Shown;
    return SelectionHolds(ACol, ARow);
}

void TtsBaseGrid::RectInvert(HDC DC, const TRect &R, bool)
{
    if (CanPaint() && DC)
        PatBlt(DC, R.Left, R.Top, R.Width(), R.Height(), DSTINVERT);
    else
        InvalidateRect(&R, false);
}

void TtsBaseGrid::GridRectInvert(HDC DC, const TGridRect &GridRect, bool Selected,
                                 const TRect &Clip)
{
    // An empty Clip asks for the rectangle to be worked out from the cells. If that is empty too,
    // there is nothing in view to change.
    TRect R = Clip == TRect{}
                  ? BoxRect(GridRect.Left, GridRect.Top, GridRect.Right, GridRect.Bottom)
                  : Clip;
    if (R == TRect{})
        return;
    if (!CanPaint()) {
        InvalidateRect(&R, false);
        return;
    }
    if (!SelectionColorEnabled()) {
        RectInvert(DC, R, Selected);
        return;
    }
    SetFocusRectDisabled(true);
    struct Reset
    {
        TtsBaseGrid *G;
        ~Reset()
        {
            // Both settings are undone together even if drawing throws; otherwise later redraws
            // would still take the state being shown for a cell.
            G->FTopics->Selection.EndShowCell();
            G->SetFocusRectDisabled(false);
        }
    } Guard{this};
    for (int32_t Row = GridRect.Top; Row <= GridRect.Bottom; ++Row)
        for (int32_t Col = GridRect.Left; Col <= GridRect.Right; ++Col) {
            bool Fixed = Row == 0 || Col == 0;
            // Tells IsCellSelected what to answer for this cell while it is redrawn, since the
            // stored selection may not match what is to be shown. Cells in row 0 or column 0 count
            // as unselected and are inverted by pixels instead.
            FTopics->Selection.ShowCellAs(TGridCoord{Col, Row}, Fixed ? false : Selected);
            TRect CR = CalcCellRect(Col, Row);
            if (CR == TRect{})
                continue;
            if (Fixed)
                RectInvert(DC, CR, Selected);
            else
                DoDrawCell(Col, Row, Selected, CR);
        }
}

void TtsBaseGrid::InvertRange(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom,
                              const TRect &Clip, bool Selected, HDC DC)
{
    if (!HandleAllocated())
        return;
    int32_t LastFixedRow = FixedRows() - 1;
    // A bottom edge among the rows scrolled out of view is pulled back to the last fixed row. With
    // FixedRows 2, TopRow 10 and ABottom 6, it becomes 1. The right edge is treated alike.
    if (LastFixedRow < ABottom && ABottom < TopRow())
        ABottom = LastFixedRow;
    int32_t LastFixedCol = FixedCols() - 1;
    if (LastFixedCol < ARight && ARight < LeftCol())
        ARight = LastFixedCol;
    bool Own = false;
    // When painting is off, DC stays null and GridRectInvert only invalidates. A context passed in
    // belongs to the caller, so just the one fetched here is released.
    if (!DC && CanPaint()) {
        DC = GetDC();
        Own = true;
    }
    GridRectInvert(DC, TGridRect{ALeft, ATop, ARight, ABottom}, Selected, Clip);
    if (Own)
        ReleaseDC(DC);
}

void TtsBaseGrid::InvertCell(int32_t ACol, int32_t ARow, const TRect &Clip, bool Selected, HDC DC)
{
    InvertRange(ACol, ARow, ACol, ARow, Clip, Selected, DC);
}

void TtsBaseGrid::InvertRow(int32_t ARow, bool Selected, HDC DC)
{
    bool HasFixed = GetRowBarOn() || FixedCols() > 1;
    TGridRect Fixed{0, ARow, std::min(FixedCols() - 1, MaxVisibleCol()), ARow};
    TGridRect R = Fixed;
    if (ColCount() - 1 >= FixedCols() && ColCount() >= 2) {
        // The right end is held to the last column: LeftCol 5, a visible count of 4 and ColCount 8
        // give min(9, 7), which is 7.
        R = TGridRect{LeftCol(), ARow, std::min(LeftCol() + GetVisibleColCount(), ColCount() - 1),
                      ARow};
        // Joins the fixed and the scrolling part into one range, so the row is inverted in a
        // single step and no cell twice.
        if (HasFixed) {
            R.Left = std::min(R.Left, Fixed.Left);
            R.Right = std::max(R.Right, Fixed.Right);
        }
    } else if (!HasFixed) {
        return;
    }
    InvertRange(R.Left, R.Top, R.Right, R.Bottom, TRect{}, Selected, DC);
}

void TtsBaseGrid::InvertCol(int32_t ACol, TtsInvert Kind, bool Selected, HDC DC)
{
    int32_t LastFixedRow = std::min(FixedRows() - 1, MaxVisibleRow());
    // ivHead takes row 0 alone and ivBoth all fixed rows, while for ivData the fixed rows below
    // the heading count as data, from row 1 on.
    if ((GetHeadingOn() && (Kind == ivHead || Kind == ivBoth)) || FixedRows() > 1) {
        if (Kind == ivHead)
            InvertRange(ACol, 0, ACol, 0, TRect{}, Selected, DC);
        else if (Kind == ivBoth)
            InvertRange(ACol, 0, ACol, LastFixedRow, TRect{}, Selected, DC);
        else if (LastFixedRow >= 1)
            InvertRange(ACol, 1, ACol, LastFixedRow, TRect{}, Selected, DC);
    }
    // The scrolling rows go in a second call, as they need not adjoin the fixed ones. A grid with
    // fixed rows only skips it.
    if ((Kind == ivData || Kind == ivBoth) && RowCount() - 1 >= FixedRows() && RowCount() > 0)
        InvertRange(ACol, TopRow(), ACol, std::min(TopRow() + GetVisibleRowCount(), RowCount() - 1),
                    TRect{}, Selected, DC);
}

void TtsBaseGrid::InvertHeading(bool Selected)
{
    if (!GetHeadingOn())
        return;
    // Starts at column 1, which leaves the corner cell alone. Fixed and scrolling columns are
    // separate ranges, as columns between them may be scrolled away.
    if (FixedCols() > 1)
        InvertRange(1, 0, FixedCols() - 1, 0, TRect{}, Selected, nullptr);
    if (ColCount() - 1 >= FixedCols() && ColCount() > 1)
        InvertRange(LeftCol(), 0, MaxVisibleCol(), 0, TRect{}, Selected, nullptr);
}

void TtsBaseGrid::InvertLabel(bool Selected)
{
    if (!GetRowBarOn())
        return;
    // The row bar's counterpart to InvertHeading, starting at row 1 and again leaving the corner
    // out.
    if (FixedRows() > 1)
        InvertRange(0, 1, 0, FixedRows() - 1, TRect{}, Selected, nullptr);
    if (RowCount() - 1 >= FixedRows() && RowCount() > 1)
        InvertRange(0, TopRow(), 0, MaxVisibleRow(), TRect{}, Selected, nullptr);
}

void TtsBaseGrid::InvertGrid(bool Selected)
{
    // InvertLabel covers column 0 and the range below starts at 1, 1, so the two do not overlap
    // and row 0 stays as it is.
    InvertLabel(Selected);
    InvertRange(1, 1, MaxVisibleCol(), MaxVisibleRow(), TRect{}, Selected, nullptr);
}

void TtsBaseGrid::InvertNew(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom)
{
    // During a drag only the difference between the shown and the new block is inverted. Other
    // states have no block to follow.
    switch (GridStatus()) {
    case grCellSelect:
        InvertNewRangeSelecting(ALeft, ATop, ARight, ABottom);
        break;
    case grColSelect:
        ColAxis().InvertNewSelecting(ALeft, ATop, ARight, ABottom);
        break;
    case grRowSelect:
        RowAxis().InvertNewSelecting(ALeft, ATop, ARight, ABottom);
        break;
    default:
        break;
    }
}

void TtsBaseGrid::InvertNewRangeSelecting(int32_t ALeft, int32_t ATop, int32_t ARight,
                                          int32_t ABottom)
{
    // The new block is cut to what is in view and never includes row 0 or column 0; the old one is
    // what the selection reports as shown.
    TGridRect N{std::max(ALeft, 1), std::max(ATop, 1), std::min(ARight, MaxVisibleCol()),
                std::min(ABottom, MaxVisibleRow())};
    TGridRect O = FTopics->Selection.Shown();
    auto Show = [this](int32_t L, int32_t T, int32_t R, int32_t B, bool Selected) {
        if (L <= R && T <= B)
            InvertRange(L, T, R, B, TRect{}, Selected, nullptr);
    };
    bool NEmpty = N.Right < N.Left || N.Bottom < N.Top;
    bool OEmpty = O.Right < O.Left || O.Bottom < O.Top;
    // An empty new block changes nothing on screen.
    if (NEmpty)
        return;
    bool Overlap =
        !OEmpty && N.Right >= O.Left && N.Bottom >= O.Top && O.Right >= N.Left && O.Bottom >= N.Top;
    if (!Overlap) {
        if (!OEmpty)
            Show(O.Left, O.Top, O.Right, O.Bottom, false);
        Show(N.Left, N.Top, N.Right, N.Bottom, true);
        return;
    }
    // The side strips use only the rows common to both blocks, and the strips above and below take
    // the full width, so no corner is inverted twice. Growing columns 2 to 4, rows 2 to 4 into
    // columns 2 to 5, rows 2 to 6 shows column 5 in rows 2 to 4, then columns 2 to 5 in rows 5 and
    // 6.
    int32_t BandTop = std::max(O.Top, N.Top);
    int32_t BandBottom = std::min(O.Bottom, N.Bottom);
    if (N.Top < O.Top)
        Show(N.Left, N.Top, N.Right, std::min(O.Top - 1, MaxVisibleRow()), true);
    else if (O.Top < N.Top)
        Show(O.Left, O.Top, O.Right, N.Top - 1, false);
    if (N.Left < O.Left)
        Show(N.Left, BandTop, O.Left - 1, BandBottom, true);
    else if (O.Left < N.Left)
        Show(O.Left, BandTop, N.Left - 1, BandBottom, false);
    if (O.Right < N.Right)
        Show(O.Right + 1, BandTop, N.Right, BandBottom, true);
    else if (N.Right < O.Right && N.Right >= O.Left)
        Show(N.Right + 1, BandTop, O.Right, BandBottom, false);
    if (O.Bottom < N.Bottom)
        Show(N.Left, O.Bottom + 1, N.Right, N.Bottom, true);
    else if (N.Bottom < O.Bottom && N.Bottom >= O.Top)
        Show(O.Left, N.Bottom + 1, O.Right, O.Bottom, false);
}

void TtsGridAxis::InvertNewSelecting(int32_t ALeft, int32_t ATop, int32_t ARight,
                                     int32_t ABottom) const
{
    // Cut to the scrolling area in view, so fixed lines are not part of the new block.
    TGridRect N{std::max(ALeft, G.LeftCol()), std::max(ATop, G.TopRow()),
                std::min(ARight, G.MaxVisibleCol()), std::min(ABottom, G.MaxVisibleRow())};
    TtsGridAxis Other = Across();
    int32_t Max = MaxVisible();
    int32_t OtherMax = Other.MaxVisible();
    // From here on the code speaks of along and across, which lets one body serve columns and
    // rows. Rect turns such a range back into grid coordinates.
    int32_t Lo = IsCols() ? N.Left : N.Top;
    int32_t Hi = IsCols() ? N.Right : N.Bottom;
    int32_t AcrossLo = IsCols() ? N.Top : N.Left;
    int32_t AcrossHi = IsCols() ? N.Bottom : N.Right;
    TtsSelection &Selected = Selection();
    // The count is tested first, as an empty selection has no first or last line. Lines selected
    // outside the view need no change on screen.
    bool AnyShown = Selected.Count() > 0 && Selected.Last() >= First() && Selected.First() <= Max &&
                    Selected.RangeCount(First(), Max) > 0;
    // Inverts positions From..To along and AcrossFrom..AcrossTo across.
    auto Show = [this](int32_t From, int32_t AcrossFrom, int32_t To, int32_t AcrossTo, bool Sel) {
        if (From <= To && AcrossFrom <= AcrossTo) {
            TRect R = Rect(From, AcrossFrom, To, AcrossTo);
            G.InvertRange(R.Left, R.Top, R.Right, R.Bottom, TRect{}, Sel, nullptr);
        }
    };
    // A selected position outside the new block is shown unselected.
    auto Unshow = [this](int32_t P) {
        if (IsCols())
            G.InvertCol(P, ivBoth, false, nullptr);
        else
            G.InvertRow(P, false, nullptr);
    };
    if (!AnyShown) {
        Show(Lo, AcrossLo, Hi, AcrossHi, true);
        return;
    }
    for (int32_t P = First(); P < Lo && P <= Max; ++P)
        if (Selected.GetSelected(P))
            Unshow(P);
    // Unselected lines are gathered into runs and shown in one call each. A line already selected
    // ends the run, as it is shown selected within the block and must not be inverted again. For a
    // block 3 to 6 with 5 selected, this shows 3 to 4, trims 5, and shows 6 after the loop.
    int32_t RunStart = -1;
    for (int32_t P = Lo; P <= Hi; ++P) {
        if (!Selected.GetSelected(P)) {
            if (RunStart < 0)
                RunStart = P;
            continue;
        }
        if (RunStart >= 0)
            Show(RunStart, AcrossLo, P - 1, AcrossHi, true);
        RunStart = -1;
        // A line shown selected as a whole shrinks to the block: its head cell and the parts
        // before and after the block are taken back.
        TRect Head = Rect(P, 0, P, 0);
        G.InvertCell(Head.Left, Head.Top, TRect{}, false, nullptr);
        Show(P, Other.First(), P, AcrossLo - 1, false);
        Show(P, AcrossHi + 1, P, OtherMax, false);
    }
    if (RunStart >= 0)
        Show(RunStart, AcrossLo, Hi, AcrossHi, true);
    // Starts no earlier than First(), since a block cut to the view can end before it.
    for (int32_t P = std::max(Hi + 1, First()); P <= Max; ++P)
        if (Selected.GetSelected(P))
            Unshow(P);
}

void TtsGridAxis::SelectOne(int32_t P, bool Select) const
{
    if (Select) {
        if (IsCols()) {
            // Selecting records the line and then shows it; unselecting takes the display back
            // first and then removes the line.
            G.AddColSelection(P, P);
            G.InvertSelectedCols(P, P, true);
        } else {
            G.AddRowSelection(P, P);
            G.InvertRow(P, true, nullptr);
        }
    } else if (IsCols()) {
        G.InvertSelectedCols(P, P, false);
        G.DeleteColSelection(P, P);
    } else {
        G.InvertRow(P, false, nullptr);
        G.DeleteRowSelection(P, P);
    }
}

// ---- The row bar ----

bool TtsBaseGrid::DrawRowChangedIndicator(int32_t DataRow)
{
    return FRowChangedIndicator == riOn && IsRowChanged(DataRow);
}

void TtsBaseGrid::DrawCurrent(int32_t ARow)
{
    if (!RowBarIndicator)
        return;
    // The changed mark wins over the insert mark, and the arrow is the fallback. MERGECOPY
    // combines the bitmap with the brush, so its white parts take on the heading colour.
    if (DrawRowChangedIndicator(GetDataRow(ARow)))
        DrawBmpRowBar(ARow, TSGridUnit::Bitmap(ubChangedRow), true, MERGECOPY);
    else if (CanDrawInsert())
        DrawInsert();
    else
        DrawBmpRowBar(ARow, TSGridUnit::Bitmap(ubDotArrowRight), true, MERGECOPY);
}

void TtsBaseGrid::DrawCurrentSelected(int32_t ARow)
{
    if (!RowBarIndicator)
        return;
    if (DrawRowChangedIndicator(GetDataRow(ARow)))
        DrawBmpRowBar(ARow, TSGridUnit::Bitmap(ubChangedRow), true, MERGEPAINT);
    else if (CanDrawInsert())
        DrawInsert();
    else
        DrawBmpRowBar(ARow, TSGridUnit::Bitmap(ubDotArrowRight), true, MERGEPAINT);
}

void TtsBaseGrid::DrawInsert()
{
    int32_t Last = RowCount() - 1;
    // The mark belongs to the last row, whichever row is current. During a grid paint the bar is
    // drawn unselected, as in ClearRowBarCell, so the mark uses the unselected form too.
    uint32_t Op = IsRowSelected(GetDataRow(Last)) && !FPaintingGrid ? MERGEPAINT : MERGECOPY;
    DrawBmpRowBar(Last, TSGridUnit::Bitmap(ubInsertRow), false, Op);
}

void TtsBaseGrid::ClearCurrent(int32_t ARow)
{
    // CanDrawCell stands last because it invalidates the cell when it refuses; rows out of view
    // must not get that far.
    if (GetRowBarOn() && RowInView(ARow) && CanDrawCell(0, ARow)) {
        ClearRowBarCell(ARow);
        // Clearing also wiped the insert mark of the insertion row, so it is put back.
        if (InsertionRows() > 0 && ARow == RowCount() - 1)
            DrawInsert();
    }
}

void TtsBaseGrid::ClearRowBarCell(int32_t ARow)
{
    TRect R = CellRect(0, ARow);
    // Grown by the line widths, so that the lines to the right of and below the cell are covered
    // as well.
    R.Right += VertLineWidth();
    R.Bottom += HorzLineWidth();
    if (IsRowSelected(GetDataRow(ARow)) && !FPaintingGrid)
        DrawFixedCellSelected(R);
    else
        DrawFixedCellUnselected(R, 0);
}

void TtsBaseGrid::DrawBmpRowBar(int32_t ARow, TBitmap *Bitmap, bool ClearInsertRow, uint32_t Rop)
{
    if (!Bitmap || !GetRowBarOn() || !RowInView(ARow) || !CanDrawCell(0, ARow))
        return;
    // The insertion row may already carry the insert mark, and a second mark drawn over it would
    // mix with it. DrawInsert passes false, as it draws that mark itself.
    if (ClearInsertRow && InsertionRows() > 0 && ARow == RowCount() - 1)
        ClearRowBarCell(ARow);
    TRect Target = CellRect(0, ARow);
    if (HorzLineWidth() == 0)
        Target.Right -= 1;
    if (VertLineWidth() == 0)
        Target.Bottom -= 1;
    if (IsRectEmpty(Target))
        return;
    TCanvas *C = DrawCanvas();
    // This brush is the pattern that MERGECOPY combines with the bitmap.
    C->Brush()->SetColor(FHeadingColor);
    int32_t BW = Bitmap->Width();
    int32_t BH = Bitmap->Height();
    // Centres the mark but keeps it off the left edge: a width of 21 and a bitmap of 9 give 10 - 4
    // + 1, which is 7.
    int32_t Left = std::max(1, (Target.Width() - 1) / 2 - BW / 2 + 1);
    int32_t RowHeight = GetRowHeights(ARow);
    TtsVertAlignment Align = FRowBarAlignment == vtaDefault ? FVertAlignment : FRowBarAlignment;
    int32_t Offset = 0;
    if (Align == vtaCenter) {
        // A row height of 20 and a bitmap of 9 give 10 - 4, so the mark starts 6 below the cell's
        // top.
        Offset = std::max(1, RowHeight / 2 - BH / 2);
    } else {
        C->SetFont(Font());
        // For top and bottom the mark is centred on a line of text, not on the cell edge. With a
        // text height of 13, a bitmap of 9 and a row of 40, the offset is 28 at the bottom and 2
        // at the top.
        int32_t TH = C->TextHeight("X");
        if (Align == vtaBottom)
            Offset = TH / 2 - BH / 2 + RowHeight - TH - 1;
        else
            Offset = std::max(1, TH / 2 - BH / 2);
    }
    int32_t OldTop = Target.Top;
    int32_t NewTop = Target.Top + Offset;
    Target.Left = Left;
    Target.Right = std::min(Left + BW, Target.Right);
    Target.Bottom = std::min(NewTop + BH, Target.Bottom);
    // A mark taller than the row can start above the cell; it is cut to leave the cell's first
    // pixel row free.
    Target.Top = std::max(NewTop, OldTop + 1);
    // Source is cut to the size of the target, so the bitmap is copied one to one and not
    // stretched.
    TRect Source{0, 0, std::min(BW, Target.Width()), Target.Height()};
    if (BH > Target.Height() && FVertAlignment == vtaBottom)
        OffsetRect(Source, 0, BH - Target.Height());
    if (IsRectEmpty(Target))
        return;
    if (!FDrawBitmap)
        FDrawBitmap = std::make_unique<TBitmap>();
    // The scratch bitmap only grows, so switching between marks of different sizes does not create
    // it anew each time.
    if (FDrawBitmap->Width() < BW || FDrawBitmap->Height() < BH)
        FDrawBitmap->SetSize(std::max(FDrawBitmap->Width(), BW),
                             std::max(FDrawBitmap->Height(), BH));
    FDrawBitmap->Canvas()->CopyMode = SRCCOPY;
    FDrawBitmap->Canvas()->Draw(0, 0, Bitmap);
    C->CopyMode = Rop;
    C->CopyRect(Target, FDrawBitmap->Canvas(), Source);
    // Set back to plain copying, because later drawing uses the same canvas.
    C->CopyMode = SRCCOPY;
}

void TtsBaseGrid::PositionCell(int32_t ACol, int32_t ARow)
{
    // Only the current display position is recorded here; nothing is scrolled or redrawn.
    if (ACol != FCurDisplayCol)
        FCurDisplayCol = ACol;
    if (ARow != FCurDisplayRow)
        FCurDisplayRow = ARow;
}
