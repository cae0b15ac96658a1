// The base grid's own painting, seen through a string grid's pixels: lines
// per area and option, the selection colour, the window's colour beyond the
// last cell, and the draw and string grids' events and cells.
#include "grid/base/TDrawGrid_ts.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TStringList.h"
#include "platform/vcl/VirtualKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Four columns 30 wide and four rows 20 high with one-pixel lines: the
// lines lie at x = 30, 61, 92, 123 and y = 20, 41, 62, 83.
void Layout(TCustomGrid_ts &G, TGridOptions Options)
{
    G.SetBorderStyle(bsNone);
    G.SetScrollBars(ssNone);
    G.SetColCount(4);
    G.SetRowCount(4);
    G.SetDefaultColWidth(30);
    G.SetDefaultRowHeight(20);
    G.SetColor(clWhite);
    G.SetOptions(Options);
    G.SetBounds(0, 0, 200, 150);
    G.Show();
    G.Invalidate();
    G.Update();
}

uint32_t Rgb(TColor C)
{
    TColor V = ColorToRGB(C);
    return ((V & 0xFF) << 16) | (V & 0xFF00) | ((V >> 16) & 0xFF);
}

uint32_t Rgb(const TCustomGrid_ts &G, int32_t X, int32_t Y)
{
    return Rgb(G.CopyWindowImage()->Pixel(X, Y));
}

} // namespace

TEST(BaseGridPaint, LinesByAreaAndOption)
{
    struct Case
    {
        const char *Name;
        TGridOptions Options;
        int32_t X, Y;
        TColor Want;
    };
    const TGridOptions All = DefaultGridOptions;
    const std::vector<Case> Cases{
        {"fixed corner line", All, 30, 5, clBlack},
        {"fixed row line between scrolling columns", All, 61, 5, clBlack},
        {"fixed column line between scrolling rows", All, 5, 41, clBlack},
        {"scrolling vertical line", All, 61, 30, clSilver},
        {"scrolling horizontal line", All, 75, 62, clSilver},
        {"inside a scrolling cell", All, 75, 50, clWhite},
        {"right of the last column", All, 150, 30, clWhite},
        {"below the last row", All, 50, 120, clWhite},
        // A disabled kind keeps its width and is drawn in the window's or
        // the fixed colour.
        {"no vertical lines: the window's colour", TGridOptions(All & ~goVertLine), 61, 30,
         clWhite},
        {"no vertical lines: the fixed ones stay", TGridOptions(All & ~goVertLine), 30, 5, clBlack},
        {"no fixed vertical lines", TGridOptions(All & ~goFixedVertLine), 61, 5, clBtnFace},
        // With no line option at all there is no line width: cells touch.
        {"no lines", goRangeSelect, 30, 5, clBtnFace},
        {"no lines: the grid ends at 120", goRangeSelect, 121, 30, clWhite},
    };
    for (const Case &K : Cases) {
        TStringGrid_ts G(nullptr);
        Layout(G, K.Options);
        EXPECT_EQ(Rgb(G, K.X, K.Y), Rgb(K.Want)) << K.Name;
    }
}

TEST(BaseGridPaint, SelectionCellsAndText)
{
    TStringGrid_ts G(nullptr);
    G.SetCells(2, 2, "XX");
    Layout(G, DefaultGridOptions);
    // The current cell is selected and, without the focus, highlighted.
    EXPECT_EQ(Rgb(G, 33, 23), Rgb(clHighlight));
    EXPECT_EQ(Rgb(G, 64, 23), Rgb(clWhite));
    // The text is drawn two pixels in from the cell's corner.
    bool Dark = false;
    for (int32_t Y = 44; Y < 62; ++Y)
        for (int32_t X = 64; X < 92; ++X)
            Dark = Dark || Rgb(G, X, Y) < 0x808080u;
    EXPECT_TRUE(Dark);
    SimulatedInput::SaveScreenshot(&G, "base_string_grid.png");
}

TEST(DrawGrid, EventsForEveryCellAndTheSelectVeto)
{
    TDrawGrid_ts G(nullptr);
    int32_t Cells = 0;
    int32_t Fixed = 0;
    G.OnDrawCell = [&](TObject *, int32_t, int32_t, const TRect &, TGridDrawState State) {
        ++Cells;
        if (State & gdFixed)
            ++Fixed;
    };
    Layout(G, DefaultGridOptions);
    EXPECT_EQ(Cells, 16);
    EXPECT_EQ(Fixed, 7);
    G.OnSelectCell = [](TObject *, int32_t ACol, int32_t, bool &CanSelect) {
        CanSelect = ACol != 2;
    };
    G.SetCol(2);
    EXPECT_EQ(G.Col(), 1);
    G.SetCol(3);
    EXPECT_EQ(G.Col(), 3);
}

TEST(StringGrid, CellsFollowMovedColumnsAndRows)
{
    TStringGrid_ts G(nullptr);
    G.SetColCount(5);
    G.SetRowCount(5);
    for (int32_t C = 0; C < 5; ++C)
        for (int32_t R = 0; R < 5; ++R)
            G.SetCells(C, R, std::to_string(C) + "," + std::to_string(R));
    std::vector<std::pair<int32_t, int32_t>> Moves;
    G.OnColumnMoved = [&](TObject *, int32_t From, int32_t To) { Moves.push_back({From, To}); };
    G.MoveColumn(1, 3);
    EXPECT_EQ(G.GetCells(3, 2), "1,2");
    EXPECT_EQ(G.GetCells(1, 2), "2,2");
    EXPECT_EQ(G.GetCells(2, 4), "3,4");
    EXPECT_EQ(G.GetCells(4, 0), "4,0");
    G.MoveRow(4, 1);
    EXPECT_EQ(G.GetCells(0, 1), "0,4");
    EXPECT_EQ(G.GetCells(0, 2), "0,1");
    ASSERT_EQ(Moves.size(), 1u);
    EXPECT_EQ(Moves[0], (std::pair<int32_t, int32_t>{1, 3}));
    // Edited text is stored only when it differs, and reported.
    int32_t Sets = 0;
    G.OnSetEditText = [&](TObject *, int32_t, int32_t, const AnsiString &) { ++Sets; };
    G.SetEditText(2, 2, "new");
    EXPECT_EQ(G.GetEditText(2, 2), "new");
    EXPECT_EQ(Sets, 1);
}

// Extents near 2^31 are summed in 64 bits: two of them must not wrap round
// to an edge that seems to fit in the window.
TEST(BaseGridGeometry, HugeExtentsDoNotWrapTheDrawInfo)
{
    TDrawGrid_ts G(nullptr);
    G.SetBorderStyle(bsNone);
    G.SetScrollBars(ssNone);
    G.SetColCount(5);
    G.SetBounds(0, 0, 200, 100);
    G.SetColWidths(1, 2147483600);
    G.SetColWidths(2, 2147483600);
    G.Show();
    TGridDrawInfo Info;
    G.CalcDrawInfo(Info);
    EXPECT_EQ(Info.Horz.ScrollEdge, 200);
    EXPECT_EQ(Info.Horz.LastWholeCell, 1);
    EXPECT_EQ(Info.Horz.WholeCellsEdge, Info.Horz.FixedEdge);
    // A huge fixed column saturates the fixed edge instead of wrapping.
    G.SetColWidths(0, 2147483600);
    G.SetFixedCols(2);
    G.CalcDrawInfo(Info);
    EXPECT_EQ(Info.Horz.FixedEdge, 2147483647);
    EXPECT_GE(Info.Horz.ScrollEdge, 0);
}

// Rows[i] and Cols[j] are lists over the cells themselves: writing through
// a view writes the cell, and a cell set directly shows in both views.
TEST(StringGridViews, ReadWriteAndCount)
{
    TStringGrid_ts G(nullptr);
    G.SetColCount(4);
    G.SetRowCount(3);
    G.SetCells(2, 1, "b");
    TStrings *Row = G.GetRows(1);
    TStrings *Col = G.GetCols(2);
    EXPECT_EQ(Row->Count(), 4);
    EXPECT_EQ(Col->Count(), 3);
    EXPECT_EQ(Row->Get(2), "b");
    EXPECT_EQ(Col->Get(1), "b");
    EXPECT_EQ(Row->Get(0), "");
    Row->Put(3, "c");
    EXPECT_EQ(G.GetCells(3, 1), "c");
    TObject Marker;
    Col->PutObject(0, &Marker);
    EXPECT_EQ(G.GetObjects(2, 0), &Marker);
    EXPECT_EQ(G.GetRows(0)->GetObject(2), &Marker);
    // The same view comes back for the same row; counts follow the grid.
    EXPECT_EQ(G.GetRows(1), Row);
    G.SetColCount(6);
    EXPECT_EQ(Row->Count(), 6);
    // Items cannot be inserted or deleted.
    EXPECT_THROW(Row->Insert(0, "x"), EInvalidGridOperation);
    try {
        Col->Delete(0);
        FAIL();
    } catch (const EInvalidGridOperation &E) {
        EXPECT_STREQ(E.what(), "Cannot insert or delete rows from grid");
    }
}

TEST(StringGridViews, AddFillsTheFirstEmptyItem)
{
    TStringGrid_ts G(nullptr);
    G.SetColCount(3);
    G.SetRowCount(2);
    TStrings *Row = G.GetRows(0);
    G.SetCells(0, 0, "a");
    EXPECT_EQ(Row->Add("b"), 1);
    // An empty text takes the item as a blank, so the next Add skips it.
    EXPECT_EQ(Row->Add(""), 2);
    EXPECT_EQ(G.GetCells(2, 0), " ");
    // A full row takes nothing.
    EXPECT_EQ(Row->Add("d"), -1);
    EXPECT_EQ(G.GetCells(0, 0), "a");
    EXPECT_EQ(G.GetCells(1, 0), "b");
}

TEST(StringGridViews, AssignCopiesWhatBothHoldAndKeepsTheRest)
{
    TStringGrid_ts G(nullptr);
    G.SetColCount(4);
    G.SetRowCount(4);
    G.SetCells(3, 2, "kept");
    TObject Marker;
    TStringList Short;
    Short.Add("x");
    Short.AddObject("y", &Marker);
    G.SetRows(2, &Short);
    EXPECT_EQ(G.GetCells(0, 2), "x");
    EXPECT_EQ(G.GetCells(1, 2), "y");
    EXPECT_EQ(G.GetObjects(1, 2), &Marker);
    EXPECT_EQ(G.GetCells(3, 2), "kept");
    // A longer source stops at the grid's edge.
    TStringList Long;
    for (int32_t I = 0; I < 10; ++I)
        Long.Add("r" + std::to_string(I));
    G.SetCols(1, &Long);
    for (int32_t R = 0; R < 4; ++R)
        EXPECT_EQ(G.GetCells(1, R), "r" + std::to_string(R));
    EXPECT_EQ(G.GetCells(1, 4), "");
    // A view assigns into a view of another grid the same way.
    TStringGrid_ts H(nullptr);
    H.SetColCount(4);
    H.GetRows(0)->Assign(G.GetRows(2));
    EXPECT_EQ(H.GetCells(0, 0), "x");
    EXPECT_EQ(H.GetCells(1, 0), "r2");
    EXPECT_EQ(H.GetCells(3, 0), "kept");
}

TEST(StringGridViews, ClearBlanksTheCellsAndViewsFollowPositions)
{
    TStringGrid_ts G(nullptr);
    G.SetColCount(5);
    G.SetRowCount(6);
    for (int32_t C = 0; C < 5; ++C)
        for (int32_t R = 0; R < 6; ++R)
            G.SetCells(C, R, std::to_string(C) + "," + std::to_string(R));
    TObject Marker;
    G.SetObjects(4, 1, &Marker);
    G.GetRows(1)->Clear();
    for (int32_t C = 0; C < 5; ++C) {
        EXPECT_EQ(G.GetCells(C, 1), "");
        EXPECT_EQ(G.GetObjects(C, 1), nullptr);
    }
    G.GetCols(3)->Clear();
    for (int32_t R = 0; R < 6; ++R)
        EXPECT_EQ(G.GetCells(3, R), "");
    EXPECT_EQ(G.GetCells(2, 2), "2,2");
    // A view keeps its position: after row 2 moves to 5, Rows[2] shows what
    // is now at position 2.
    TStrings *Row2 = G.GetRows(2);
    G.MoveRow(2, 5);
    EXPECT_EQ(Row2->Get(0), "0,3");
    EXPECT_EQ(G.GetRows(5)->Get(0), "0,2");
}

// Setting the cells through a view while the grid is updating repaints once
// at the end.
TEST(StringGridViews, UpdatesOfAViewRepaintOnceAtTheEnd)
{
    TStringGrid_ts G(nullptr);
    G.SetBorderStyle(bsNone);
    G.SetScrollBars(ssNone);
    G.SetBounds(0, 0, 200, 150);
    G.Show();
    G.Update();
    TStrings *Row = G.GetRows(1);
    Row->BeginUpdate();
    Row->Put(1, "a");
    Row->Put(2, "b");
    EXPECT_FALSE(G.GetUpdateRect(nullptr));
    Row->EndUpdate();
    TRect R;
    EXPECT_TRUE(G.GetUpdateRect(&R));
    EXPECT_EQ(R, Rect(0, 0, G.ClientWidth(), G.ClientHeight()));
}

namespace {

// Two grids alike but for their reading order, painted.
struct MirroredPair
{
    explicit MirroredPair(TGridOptions Options, int32_t Cols = 4)
    {
        for (TDrawGrid_ts *G : {&Ltr, &Rtl}) {
            G->SetBorderStyle(bsNone);
            G->SetScrollBars(ssNone);
            G->SetColCount(Cols);
            G->SetRowCount(4);
            G->SetDefaultColWidth(30);
            G->SetDefaultRowHeight(20);
            G->SetColor(clWhite);
            // Apart from the lines' silver.
            G->SetFixedColor(clYellow);
            G->SetOptions(Options);
            G->SetBounds(0, 0, 200, 150);
        }
        Rtl.SetBiDiMode(bdRightToLeft);
        Paint();
    }
    void Paint()
    {
        for (TDrawGrid_ts *G : {&Ltr, &Rtl}) {
            G->Show();
            G->Invalidate();
            G->Update();
        }
    }
    // The pixels of one that are not where the other's mirror image has
    // them. A horizontal line is drawn between points, and a point of the
    // mirrored mapping lands one column right of the pixel it names: the
    // rows of horizontal lines are compared one column over, away from the
    // ends of their passes.
    int32_t MirrorMismatches() const
    {
        int32_t Bad = 0;
        for (int32_t Y = 0; Y < 150; ++Y) {
            const uint32_t Inside = Rgb(Ltr, 45, Y);
            const bool LineRow = Inside == Rgb(clSilver) || Inside == Rgb(clBlack);
            for (int32_t X = 0; X < 200; ++X) {
                if (!LineRow)
                    Bad += Rgb(Ltr, X, Y) != Rgb(Rtl, 199 - X, Y);
                else if (X > 32 && X < 120)
                    Bad += Rgb(Ltr, X, Y) != Rgb(Rtl, 200 - X, Y);
            }
        }
        return Bad;
    }
    TDrawGrid_ts Ltr{nullptr};
    TDrawGrid_ts Rtl{nullptr};
};

} // namespace

// A grid that reads right to left paints the mirror image of one that
// reads left to right: lines, fixed cells with their raised edges, the
// selection and the window's colour beyond the last cell.
TEST(RightToLeftGrid, PaintsTheMirrorImage)
{
    for (TGridOptions Options : {DefaultGridOptions, TGridOptions(DefaultGridOptions & ~goVertLine),
                                 TGridOptions(goFixedVertLine | goVertLine | goRangeSelect)}) {
        MirroredPair P(Options);
        EXPECT_EQ(P.MirrorMismatches(), 0) << Options;
    }
    // A thick line is mirrored as a whole.
    MirroredPair Thick(DefaultGridOptions);
    for (TDrawGrid_ts *G : {&Thick.Ltr, &Thick.Rtl})
        G->SetGridLineWidth(3);
    Thick.Paint();
    EXPECT_EQ(Thick.MirrorMismatches(), 0);
    // The fixed column stands at the right edge.
    EXPECT_EQ(Rgb(Thick.Rtl, 185, 30), Rgb(clYellow));
    SimulatedInput::SaveScreenshot(&Thick.Rtl, "base_grid_right_to_left.png");
}

// The draw grid's handler draws in plain coordinates on the cell's
// mirrored place, and the string grid's text keeps its direction, set
// against the cell's right side.
TEST(RightToLeftGrid, CellsDrawInPlainCoordinatesOnTheirMirroredPlace)
{
    TDrawGrid_ts G(nullptr);
    TRect Seen;
    G.OnDrawCell = [&](TObject *, int32_t ACol, int32_t ARow, const TRect &R, TGridDrawState) {
        if (ACol == 1 && ARow == 2) {
            Seen = R;
            G.Canvas()->Brush()->SetColor(clRed);
            G.Canvas()->FillRect(Rect(R.Left, R.Top, R.Left + 5, R.Bottom));
        }
    };
    G.SetBiDiMode(bdRightToLeft);
    Layout(G, DefaultGridOptions);
    // Column 1 is 31..61 reading left to right: 139..169 mirrored.
    EXPECT_EQ(Seen, Rect(139, 42, 169, 62));
    EXPECT_EQ(Rgb(G, 141, 50), Rgb(clRed));
    EXPECT_EQ(Rgb(G, 160, 50), Rgb(clWhite));

    TStringGrid_ts L(nullptr);
    TStringGrid_ts R(nullptr);
    R.SetBiDiMode(bdRightToLeft);
    for (TStringGrid_ts *S : {&L, &R}) {
        S->SetCells(2, 2, "Ab");
        Layout(*S, DefaultGridOptions);
    }
    // Column 2 is 62..92 left to right, 108..138 mirrored; the text starts
    // 2 pixels in from its left there, and ends 2 pixels in from its right
    // here, the same way round.
    const int32_t Width = L.Canvas()->TextWidth("Ab");
    const int32_t Shift = (138 - 2 - Width) - (62 + 2);
    int32_t Bad = 0;
    int32_t Ink = 0;
    for (int32_t Y = 42; Y < 62; ++Y)
        for (int32_t X = 62; X < 92; ++X) {
            if (X + Shift < 108 || X + Shift >= 138)
                continue;
            Bad += Rgb(L, X, Y) != Rgb(R, X + Shift, Y);
            Ink += Rgb(L, X, Y) < 0x808080u;
        }
    EXPECT_GT(Ink, 0);
    EXPECT_EQ(Bad, 0);
    SimulatedInput::SaveScreenshot(&R, "string_grid_right_to_left.png");
}

TEST(RightToLeftGrid, HitTestsKeysAndScrollingRunTheOtherWay)
{
    // The form the mirrored grid takes the keys on, made first so that it
    // outlives the grid.
    TForm Form{nullptr};
    MirroredPair P(DefaultGridOptions, 9);
    struct Case
    {
        int32_t X, Y;
        TGridCoord Want;
    };
    // Column 0 (the fixed one) is at the right edge, 170..199.
    for (const Case &C : {Case{190, 5, {0, 0}}, Case{150, 30, {1, 1}}, Case{120, 50, {2, 2}},
                          Case{5, 70, {6, 3}}}) {
        EXPECT_EQ(P.Rtl.MouseCoord(C.X, C.Y), C.Want) << C.X;
        // The same cell lies at the mirrored point reading left to right.
        EXPECT_EQ(P.Ltr.MouseCoord(199 - C.X, C.Y), C.Want) << C.X;
    }
    // The scroll bar's steps run the other way: a step back shows later
    // columns. Scrolled the same, they show mirror images, the blitted part
    // included. The bars' messages come as the bars send them: the pair
    // has no bars, so that their pictures mirror each other whole.
    P.Ltr.Perform(WM_HSCROLL, SB_LINEDOWN);
    P.Rtl.Perform(WM_HSCROLL, SB_LINEDOWN);
    EXPECT_EQ(P.Ltr.LeftCol(), 2);
    EXPECT_EQ(P.Rtl.LeftCol(), 1);
    P.Rtl.Perform(WM_HSCROLL, SB_LINEUP);
    EXPECT_EQ(P.Rtl.LeftCol(), 2);
    P.Ltr.Update();
    P.Rtl.Update();
    EXPECT_EQ(P.MirrorMismatches(), 0);
    // A press selects the cell under it.
    SimulatedInput::ClickAt(&P.Rtl, 150, 50);
    EXPECT_EQ(P.Rtl.Col(), 2);
    EXPECT_EQ(P.Rtl.Row(), 2);
    // Right moves towards the start of the row.
    Form.SetBounds(0, 0, 300, 200);
    P.Rtl.SetParent(&Form);
    Form.Show();
    P.Rtl.SetFocus();
    SimulatedInput::Settle();
    SimulatedInput::Key(&Form, VK_LEFT);
    EXPECT_EQ(P.Rtl.Col(), 3);
    SimulatedInput::Key(&Form, VK_RIGHT);
    EXPECT_EQ(P.Rtl.Col(), 2);
}

TEST(BaseGridPaint, The3DLookSinksTheFrameAndRaisesTheFixedCells)
{
    TStringGrid_ts G(nullptr);
    Layout(G, DefaultGridOptions);
    ASSERT_TRUE(G.Ctl3D());
    // The fixed corner cell's raised edge: light on its left and top.
    EXPECT_EQ(Rgb(G, 0, 5), Rgb(clBtnHighlight));
    EXPECT_EQ(Rgb(G, 5, 0), Rgb(clBtnHighlight));
    G.SetCtl3D(false);
    G.Invalidate();
    G.Update();
    EXPECT_EQ(Rgb(G, 0, 5), Rgb(clBtnFace)) << "flat without the look";
    EXPECT_EQ(Rgb(G, 5, 0), Rgb(clBtnFace));

    // A single border: sunken, two pixels a side, in the look; a plain line
    // without it. Changing the look makes the window again.
    G.SetBorderStyle(bsSingle);
    EXPECT_EQ(G.ClientWidth(), 200 - 2);
    G.SetCtl3D(true);
    EXPECT_EQ(G.ClientWidth(), 200 - 4);
}
