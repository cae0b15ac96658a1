// The grid's reactions to a rescaled form, and the size a cell's or a
// heading's text needs.
#include "grid/control/TtsBaseGrid.h"
#include "grid/support/Tsglib.h"
#include "platform/vcl/FlagScope.h"
#include "platform/vcl/SysUtils.h"
#include "grid/parts/TtsCellPropSet.h"
#include "grid/parts/TtsCol.h"
#include "grid/parts/TtsGridCols.h"
#include "grid/parts/TtsGridRows.h"
#include "grid/parts/TtsRow.h"

namespace {

// A null font is skipped, so callers can pass what they find. MulDiv rounds to the nearest whole
// size: size 9 scaled by 120/96 is 11.25 and becomes 11, so scaling back and forth need not return
// every size exactly.
void ScaleFont(TFont *Font, int32_t M, int32_t D)
{
    if (Font)
        Font->SetSize(MulDiv(Font->Size(), M, D));
}

} // namespace

// ---- Rescaling ----

void TtsBaseGrid::ChangeScale(int32_t M, int32_t D)
{
    // Equal M and D would leave each size as it is, so the whole pass and its redisplay are
    // skipped, as they are with FAutoScale off.
    if (M == D || !FAutoScale)
        return;
    if (!FHeadingParentFont)
        ScaleFont(FHeadingFont.get(), M, D);
    SetHeadingHeight(MulDiv(GetHeadingHeight(), M, D));
    SetRowBarWidth(MulDiv(GetRowBarWidth(), M, D));
    ScaleCols(M, D);
    ScaleRows(M, D);
    ScaleCells(M, D);
    RedisplayControl(true);
}

void TtsBaseGrid::ScaleRows(int32_t M, int32_t D)
{
    if (M == D)
        return;
    // The destructor reports the new heights once, after the whole loop and also when a step
    // throws. The FlagScope blocks below have ended by then, so RowHeightsChanged never runs
    // inside one of them.
    struct Changed
    {
        TtsBaseGrid *G;
        ~Changed() { G->RowHeightsChanged(); }
    } Finally{this};
    {
        FlagScope Resizing(FRowResizing);
        SetDefaultRowHeight(MulDiv(DefaultRowHeight(), M, D));
    }
    // Only rows that have a TtsRow carry a height or font to scale here; the others are passed
    // over.
    for (int32_t R = 1; R <= Rows(); ++R) {
        TtsRow *Row = FGridRows->GetRow(R);
        if (!Row)
            continue;
        {
            FlagScope Resizing(FRowResizing);
            SetRowHeight(R, MulDiv(Row->Height(), M, D));
        }
        if (!Row->ParentFont())
            ScaleFont(Row->OwnFont(), M, D);
    }
}

void TtsBaseGrid::ScaleCols(int32_t M, int32_t D)
{
    if (M == D)
        return;
    // As in ScaleRows, the widths are reported once on leaving, outside the FColResizing scopes.
    struct Changed
    {
        TtsBaseGrid *G;
        ~Changed() { G->ColWidthsChanged(); }
    } Finally{this};
    {
        FlagScope Resizing(FColResizing);
        SetDefaultColWidth(MulDiv(DefaultColWidth(), M, D));
    }
    for (int32_t C = 1; C <= Cols(); ++C) {
        TtsCol *Col = FGridCols->Col(C);
        if (!Col)
            continue;
        {
            FlagScope Resizing(FColResizing);
            Col->SetWidth(MulDiv(Col->Width(), M, D));
        }
        // Only a column's own font is scaled; one that follows its parent has no size of its own
        // to change.
        if (!Col->ParentFont())
            ScaleFont(Col->OwnFont(), M, D);
    }
}

void TtsBaseGrid::ScaleCells(int32_t M, int32_t D)
{
    if (M == D)
        return;
    // The cells with fonts of their own are listed by column and row.
    int32_t Index = 0, Col = 0, Row = 0;
    // NextCoord carries its place in Index and hands back the next cell in Col and Row, so the
    // three must not be changed inside the loop.
    while (FCellFonts.NextCoord(Index, Col, Row)) {
        TtsCellElement *E = GetCellElement(Col, Row, false);
        if (E && !E->ParentFont())
            ScaleFont(E->Font(), M, D);
    }
}

// ---- The view moved ----

void TtsBaseGrid::TopLeftChanged()
{
    // During a fast assignment the move is only noted in FPendingActions; neither the limit check
    // nor the announcement below happens now.
    if (GetFastAssign()) {
        FPendingActions |= gacTopLeftChanged;
        return;
    }
    // The count tells the outer call from the one its own MoveTopLeft causes. With TopRow 50 and a
    // maximum of 40, the outer call moves to 40, the inner one runs at count 2 and announces
    // nothing, and the outer one then announces 40 once.
    ++FTopLeftNesting;
    struct Nesting
    {
        int32_t &N;
        ~Nesting() { --N; }
    } Guard{FTopLeftNesting};
    TGridCoord Max = GetMaxTopLeft();
    if (HandleAllocated() && (LeftCol() > Max.X || TopRow() > Max.Y)) {
        // Snap back without painting in between; the move comes back here.
        SetEnablePaint(false);
        // Painting is switched on again at the end of this block, before the move is announced,
        // even if the move throws.
        struct Enable
        {
            TtsBaseGrid *G;
            ~Enable() { G->SetEnablePaint(true); }
        } Paint{this};
        TCustomGrid_ts::MoveTopLeft(std::min(LeftCol(), Max.X), std::min(TopRow(), Max.Y));
    }
    FScrolled = true;
    if (FTopLeftNesting == 1)
        CheckTopLeftChanged(true);
}

void TtsBaseGrid::CheckTopLeftChanged(bool ByUser)
{
    if (FAnnouncedTopLeft.X == LeftCol() && FAnnouncedTopLeft.Y == TopRow())
        return;
    TGridCoord Old = FAnnouncedTopLeft;
    // A negative X means that no position has been announced yet; the view then counts as having
    // started at the first cell past the fixed columns and rows.
    if (Old.X < 0)
        Old = TGridCoord{FixedCols(), FixedRows()};
    // The position is recorded on leaving, after the event has run, so during the event
    // FAnnouncedTopLeft still holds the old one.
    struct Announce
    {
        TtsBaseGrid *G;
        ~Announce() { G->FAnnouncedTopLeft = TGridCoord{G->LeftCol(), G->TopRow()}; }
    } Guard{this};
    UpdateScrollPos();
    TopLeftChangedEvent(Old.X, Old.Y, LeftCol(), TopRow(), ByUser);
}

void TtsBaseGrid::TopLeftChangedEvent(int32_t, int32_t, int32_t, int32_t, bool) {}

// ---- Text measurement ----

int32_t TtsBaseGrid::CalcTextHeight()
{
    // Measuring needs the window's canvas, so without a handle the answer is 0.
    if (!HandleAllocated())
        return 0;
    TCanvas *C = Canvas();
    C->SetFont(Font());
    int32_t Height = 0;
    int32_t Lines = 0;
    GetTextHeight(*C, "", 0, taLeftJustify, false, Height, Lines);
    return Height;
}

void TtsBaseGrid::ComputeTextSize(int32_t Width, const AnsiString &Text, TFont *AFont,
                                  TtsHorzAlignment Alignment, TtsWordWrap WordWrap, int32_t &Lines,
                                  int32_t &Height)
{
    TCanvas *C = Canvas();
    // The canvas font is copied, not pointed to, because SetFont below changes it. Kept is
    // declared before Guard and so outlives it, which the restoring needs.
    TFont Kept;
    Kept.Assign(C->Font());
    struct Restore
    {
        TCanvas *C;
        TFont &F;
        ~Restore() { C->SetFont(&F); }
    } Guard{C, Kept};
    C->SetFont(AFont ? AFont : Font());
    GetTextHeight(*C, Text.c_str(), Width, HorzAlignmentToAlignment(Alignment), WordWrap != wwOff,
                  Height, Lines);
    Height += 1;
}

void TtsBaseGrid::GetTextSize(int32_t DataCol, int32_t DataRow, int32_t &Lines, int32_t &Height)
{
    Lines = 0;
    Height = 0;
    if (!CheckIndex(itCol, DataCol, Cols(), 1) || !CheckIndex(itRow, DataRow, Rows(), 1))
        return;
    if (GiveCellControlType(DataCol, DataRow) != ctText)
        return;
    AnsiString Text = VarToStr(GetCellValue(DataCol, DataRow));
    TtsDrawData DD;
    DD.DisplayCol = GetDisplayColnr(DataCol);
    DD.DisplayRow = GetDisplayRownr(DataRow);
    DD.DataCol = DataCol;
    DD.DataRow = DataRow;
    DD.Font = GiveCellFont(DataCol, DataRow);
    DD.HorzAlignment = GiveCellHorzAlignment(DataCol, DataRow);
    DD.WordWrap = GiveCellWordWrap(DataCol, DataRow);
    TtsCol *Col = FGridCols->Col(DataCol);
    // The text gets the column width less the grid line and 3 pixels: a width of 64 with a line of
    // 1 leaves 60.
    int32_t Width = (Col ? Col->Width() : 0) - VertLineWidth() - 3;
    ComputeTextSize(Width, Text, DD.Font, DD.HorzAlignment, DD.WordWrap, Lines, Height);
}

void TtsBaseGrid::GetHeadingTextSize(int32_t DataCol, int32_t &Lines, int32_t &Height)
{
    Lines = 0;
    Height = 0;
    if (!CheckIndex(itCol, DataCol, Cols(), 1))
        return;
    TtsCol *Col = FGridCols->Col(DataCol);
    // The heading is measured as stored: an accelerator's "&" counts.
    AnsiString Text = Col ? Col->GetHeading() : AnsiString();
    // A heading has one pixel less than a cell: a width of 64 with a line of 1 leaves 59, so the
    // same text can wrap earlier here.
    int32_t Width = (Col ? Col->Width() : 0) - VertLineWidth() - 1 - 3;
    ComputeTextSize(Width, Text, GiveHeadingFont(DataCol), GiveHeadingHorzAlignment(DataCol),
                    GiveHeadingWordWrap(DataCol), Lines, Height);
}

// Lines and height come from one measurement, of which this keeps the height; it is 0 for an index
// out of range or a cell that isn't ctText.
int32_t TtsBaseGrid::GetCellTextHeight(int32_t DataCol, int32_t DataRow)
{
    int32_t Lines = 0, Height = 0;
    GetTextSize(DataCol, DataRow, Lines, Height);
    return Height;
}

int32_t TtsBaseGrid::GetCellTextLines(int32_t DataCol, int32_t DataRow)
{
    int32_t Lines = 0, Height = 0;
    GetTextSize(DataCol, DataRow, Lines, Height);
    return Lines;
}

int32_t TtsBaseGrid::GetHeadingTextHeight(int32_t DataCol)
{
    int32_t Lines = 0, Height = 0;
    GetHeadingTextSize(DataCol, Lines, Height);
    return Height;
}

int32_t TtsBaseGrid::GetHeadingTextLines(int32_t DataCol)
{
    int32_t Lines = 0, Height = 0;
    GetHeadingTextSize(DataCol, Lines, Height);
    return Lines;
}
