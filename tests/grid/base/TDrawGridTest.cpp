// The base grid's own painting, seen through a string grid's pixels: lines
// per area and option, the selection colour, the window's colour beyond the
// last cell, and the draw and string grids' events and cells.
#include "grid/base/TDrawGrid_ts.h"
#include "platform/vcl/SimulatedInput.h"
#include "platform/vcl/TBitmap.h"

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
