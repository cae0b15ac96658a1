// The base grid: axis geometry, counts and extents, keys, scroll messages,
// mouse sizing and selecting, and scrolling by moving pixels.
#include "ColourGrid.h"

#include "platform/vcl/Clock.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/testing/DialogScript.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TMouse.h"
#include "platform/vcl/VirtualKeys.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// A grid whose client area is exactly W x H: no border, no scroll bars.
void Bare(ColourGrid &G, int32_t ColCount, int32_t RowCount, int32_t W, int32_t H)
{
    G.SetBorderStyle(bsNone);
    G.SetScrollBars(ssNone);
    G.SetColCount(ColCount);
    G.SetRowCount(RowCount);
    G.SetBounds(0, 0, W, H);
}

// ClientWidth and LeftCol set up the grid; the last three fields are what CalcDrawInfo has to
// report for it.
struct AxisCase
{
    const char *Name;
    int32_t ClientWidth;
    int32_t LeftCol;
    int32_t LastWholeCell;
    int32_t ScrollEdge;
    int32_t WholeCellsEdge;
};

// Columns are 64 wide with a 1-pixel line: fixed column 0 ends at 65, and
// scrolling columns end at 130, 195, 260...
TEST(BaseGridGeometry, LastWholeCellAndEdgesFollowTheClientWidth)
{
    // A cell counts as whole when its own pixels fit, with or without its line: column 2 covers
    // 130 to 193, so a width of 194 is enough and 193 is not. At 194 the whole-cells edge, 195,
    // even lies past the client. At 100 not even column 1 fits; LastWholeCell still says 1, and
    // only the edge falling back to 65 tells that nothing scrolling is whole. At 400 the columns
    // run out first, so both edges stop at 195.
    const AxisCase Cases[] = {
        {"third column cut off", 200, 1, 2, 200, 195},
        {"line of the last whole cell inside", 196, 1, 2, 196, 195},
        {"line of the last whole cell outside", 194, 1, 2, 194, 195},
        {"cell itself one pixel short", 193, 1, 1, 193, 130},
        {"first scrolling cell only partly shown", 100, 1, 1, 100, 65},
        {"grid narrower than the client", 400, 8, 9, 195, 195},
    };
    for (const AxisCase &K : Cases) {
        ColourGrid G;
        Bare(G, 10, 3, K.ClientWidth, 100);
        G.SetLeftCol(K.LeftCol);
        TGridDrawInfo Info;
        G.CalcDrawInfo(Info);
        // Column 0 and its line, 64 + 1, wherever the view is scrolled to.
        EXPECT_EQ(Info.Horz.FixedEdge, 65) << K.Name;
        EXPECT_EQ(Info.Horz.LastWholeCell, K.LastWholeCell) << K.Name;
        EXPECT_EQ(Info.Horz.ScrollEdge, K.ScrollEdge) << K.Name;
        EXPECT_EQ(Info.Horz.WholeCellsEdge, K.WholeCellsEdge) << K.Name;
    }
}

TEST(BaseGridGeometry, LineOptionsDecideTheLineExtent)
{
    struct Case
    {
        TGridOptions Options;
        int32_t Horz;
        int32_t Vert;
    };
    // Vertical lines take room on the horizontal axis and horizontal lines on the vertical one.
    // The options replace the defaults here, so goRangeSelect alone leaves no line on either axis.
    const Case Cases[] = {
        {DefaultGridOptions, 3, 3},
        {goFixedVertLine, 3, 0}, // only the fixed lines on still leaves room
        {goHorzLine, 0, 3},
        {goRangeSelect, 0, 0},
    };
    for (const Case &K : Cases) {
        ColourGrid G;
        Bare(G, 5, 5, 300, 200);
        G.SetGridLineWidth(3);
        G.SetOptions(K.Options);
        TGridDrawInfo Info;
        G.CalcDrawInfo(Info);
        EXPECT_EQ(Info.Horz.LineExtent, K.Horz) << K.Options;
        EXPECT_EQ(Info.Vert.LineExtent, K.Vert) << K.Options;
    }
}

TEST(BaseGridGeometry, LargestTopLeftPassesOverHiddenColumns)
{
    struct Case
    {
        const char *Name;
        std::vector<std::pair<int32_t, int32_t>> Widths; // column, width
        int32_t Target;
        int32_t Expect;
    };
    // Behind the fixed column 200 - 65 = 135 pixels are left. Columns 8 and 9 need 64 + 1 + 64 =
    // 129, so 8 is the furthest start that still shows 9 whole. With 8 hidden, 7 takes its place;
    // with 8 and 9 hidden, 7 and 6 fill the room. A column 150 wide does not fit at all, yet the
    // answer stays on it. A target in the fixed column is returned as it is.
    const Case Cases[] = {
        {"all visible", {}, 9, 8},
        {"hidden column does not use room", {{8, 0}}, 9, 7},
        {"hidden target behind a wide column", {{9, 0}, {8, 150}}, 9, 8},
        {"hidden tail", {{8, 0}, {9, 0}}, 9, 6},
        {"target among the fixed cells", {}, 0, 0},
    };
    for (const Case &K : Cases) {
        ColourGrid G;
        Bare(G, 10, 3, 200, 100);
        for (auto [Col, W] : K.Widths)
            G.SetColWidths(Col, W);
        // Taken after the widths are set, since CalcMaxTopLeft is handed this snapshot of the
        // layout.
        TGridDrawInfo Info;
        G.CalcDrawInfo(Info);
        EXPECT_EQ(G.CalcMaxTopLeft(TGridCoord{K.Target, 0}, Info).X, K.Expect) << K.Name;
    }
}

TEST(BaseGridGeometry, PointsOnGridLinesBelongToTheCellBeforeThem)
{
    struct Case
    {
        int32_t X;
        int32_t FixedCols;
        int32_t LeftCol;
        int32_t Expect;
    };
    // The line at 64 belongs to column 0 and the one at 129 to column 1. With LeftCol 3 the point
    // 65 hits column 3. Left of the grid the first fixed column answers, or -1 when there is none.
    // Five columns end at 5 * 65 = 325, so 390 hits nothing.
    const Case Cases[] = {
        {63, 1, 1, 0}, {64, 1, 1, 0}, {65, 1, 1, 1},  {129, 1, 1, 1},  {130, 1, 1, 2},
        {65, 1, 3, 3}, {-5, 1, 1, 0}, {-5, 0, 0, -1}, {390, 1, 1, -1}, // past the last column
    };
    for (const Case &K : Cases) {
        ColourGrid G;
        Bare(G, 5, 3, 400, 100);
        G.SetFixedCols(K.FixedCols);
        G.SetLeftCol(K.LeftCol);
        TGridDrawInfo Info;
        G.CalcDrawInfo(Info);
        EXPECT_EQ(G.CalcCoordFromPoint(K.X, 30, Info).X, K.Expect) << K.X << " left " << K.LeftCol;
    }
    ColourGrid G;
    Bare(G, 5, 3, 400, 100);
    // Row 1 does lie at y = 30, but a miss on one axis makes MouseCoord answer -1 for both.
    EXPECT_EQ(G.MouseCoord(390, 30), (TGridCoord{-1, -1}));
}

TEST(BaseGridGeometry, CellRectangles)
{
    ColourGrid G;
    Bare(G, 10, 3, 200, 100);
    // A column cut off at the right edge shows its visible part.
    EXPECT_EQ(G.CellRect(3, 1), Rect(195, 25, 200, 49));
    // Rectangles leave out the line behind the cell: 64 x 24, not 65 x 25.
    EXPECT_EQ(G.CellRect(0, 0), Rect(0, 0, 64, 24));
    // Lines between the cells are inside the box and the last ones are not: column 2 ends at 130 +
    // 64 = 194, row 2 at 50 + 24 = 74.
    EXPECT_EQ(G.BoxRect(1, 1, 2, 2), Rect(65, 25, 194, 74));
    // Nothing of columns scrolled out of view is on screen.
    G.SetLeftCol(5);
    EXPECT_EQ(G.CellRect(2, 1), TRect{});
    EXPECT_EQ(G.BoxRect(2, 1, 3, 1), TRect{});
    // A range reaching into view is cut at the first scrolling column.
    EXPECT_EQ(G.BoxRect(2, 1, 5, 1), Rect(65, 25, 129, 49));
    // Row 9 is beyond the three rows. Asking for its rectangle gives an empty one instead of an
    // error.
    EXPECT_EQ(G.CellRect(9, 9), TRect{});
}

// ---- Counts, extents and their errors ----

void ExpectGridError(const std::function<void()> &Op, const std::string &Message)
{
    // Only EInvalidGridOperation is caught; an error of another type leaves the helper and fails
    // the test by itself. The text has to match exactly.
    try {
        Op();
        ADD_FAILURE() << "no error, expected " << Message;
    } catch (const EInvalidGridOperation &E) {
        EXPECT_EQ(E.Message(), Message);
    }
}

TEST(BaseGridModel, SettersRefuseWhatBreaksTheGrid)
{
    // A new grid has five columns and five rows with one of each fixed, so 5 is the first index
    // out of range.
    ColourGrid G;
    ExpectGridError([&] { G.SetFixedCols(5); },
                    "Fixed column count must be less than column count");
    ExpectGridError([&] { G.SetFixedRows(5); }, "Fixed row count must be less than row count");
    ExpectGridError([&] { G.SetFixedCols(-1); }, "Grid index out of range");
    ExpectGridError([&] { G.SetColWidths(5, 10); }, "Grid index out of range");
    ExpectGridError([&] { G.SetColWidths(-1, 10); }, "Grid index out of range");
    // Reading is more lenient than writing: a width outside the grid reads as the default, where
    // the setter throws.
    EXPECT_EQ(G.GetColWidths(-1), 64);
    ExpectGridError([&] { G.SetRowHeights(5, 10); }, "Grid index out of range");
    ExpectGridError([&] { G.SetTabStops(5, false); }, "Grid index out of range");
    ExpectGridError([&] { G.MoveCurrent(5, 1, true, true); }, "Grid index out of range");
    // The refused calls must have left the grid as it was.
    EXPECT_EQ(G.FixedCols(), 1);
    EXPECT_EQ(G.Col(), 1);
}

TEST(BaseGridModel, ExtentTableResizeChecksItsBounds)
{
    struct Case
    {
        int32_t Index;
        int32_t Amount;
        const char *Error;
    };
    // The table holds three entries. Index 4 lies beyond the end, while 3, the end itself, is
    // accepted. Taking away four is one too many, but taking away all three is allowed. Adding
    // MaxEntries to the three already there passes the limit.
    const Case Cases[] = {
        {4, 1, "Grid index out of range"},
        {-1, 1, "Grid index out of range"},
        {0, -4, "Too many rows or columns deleted"},
        {0, TGridExtentTable::MaxEntries, "Grid too large for operation"},
        {3, -3, nullptr},
    };
    for (const Case &K : Cases) {
        // A fresh table for each case, so that one resize cannot influence the next.
        TGridExtentTable T;
        T.SetCount(3, 10);
        if (K.Error)
            ExpectGridError([&] { T.Resize(K.Index, K.Amount, 5); }, K.Error);
        else
            T.Resize(K.Index, K.Amount, 5);
    }
    TGridExtentTable T;
    T.SetCount(3, 10);
    T.SetValue(0, 1);
    T.SetValue(2, 3);
    T.Resize(1, 1, 7); // cells from the index take the default, not shifted
    EXPECT_EQ(T.Count(), 4);
    EXPECT_EQ(T.Value(0), 1);
    // Had the entries been shifted, the 3 stored at index 2 would now be found here.
    EXPECT_EQ(T.Value(3), 7);
    // A count of zero drops the table altogether, which is different from a table of defaults.
    T.SetCount(0, 0);
    EXPECT_FALSE(T.Exists());
}

TEST(BaseGridModel, CountsAndExtents)
{
    ColourGrid G;
    G.SetColCount(0); // one column, and the fixed one goes first
    EXPECT_EQ(G.ColCount(), 1);
    EXPECT_EQ(G.FixedCols(), 0);

    ColourGrid W;
    W.SetColWidths(2, 10);
    // A new default overrides single widths: column 2 loses its 10, and the table goes away until
    // a width is set again.
    W.SetDefaultColWidth(30);
    EXPECT_EQ(W.GetColWidths(2), 30);
    EXPECT_FALSE(W.ColWidthTable().Exists());
    // Builds the table anew, with the current default of 30 in the columns not named.
    W.SetColWidths(1, 5);
    EXPECT_EQ(W.GetColWidths(3), 30);
    EXPECT_EQ(W.GetColWidths(1), 5);

    ColourGrid R;
    R.SetRowCount(10);
    R.SetRow(8);
    // The current row 8 no longer exists, so the current cell and the selection anchor both fall
    // back to the last row, 3.
    R.SetRowCount(4);
    EXPECT_EQ(R.Row(), 3);
    EXPECT_EQ(R.SelectionAnchor(), (TGridCoord{1, 3}));
}

// Shrinking an axis whose extents are kept, by its count or by deleting a
// cell, keeps the extents of the cells that stay and nothing beyond them.
TEST(BaseGridModel, ShrinkingAnAxisWithExtentsSetKeepsTheCellsThatStay)
{
    // Set makes the grid keep extents or tab stops, Shrink takes cells away, and Check looks at
    // what is left.
    struct Case
    {
        const char *Name;
        std::function<void(ColourGrid &)> Set;
        std::function<void(ColourGrid &)> Shrink;
        std::function<void(ColourGrid &)> Check;
    };
    const Case Cases[] = {
        {"column count after a width", [](ColourGrid &G) { G.SetColWidths(1, 20); },
         [](ColourGrid &G) { G.SetColCount(3); },
         [](ColourGrid &G) {
             // The table has to shrink along with the grid; the width of a column that stays is
             // untouched.
             EXPECT_EQ(G.ColWidthTable().Count(), 3);
             EXPECT_EQ(G.GetColWidths(1), 20);
         }},
        {"row count after a height", [](ColourGrid &G) { G.SetRowHeights(2, 9); },
         [](ColourGrid &G) { G.SetRowCount(2); },
         [](ColourGrid &G) { EXPECT_EQ(G.GetRowHeights(1), G.DefaultRowHeight()); }},
        {"column count after a tab stop", [](ColourGrid &G) { G.SetTabStops(4, false); },
         [](ColourGrid &G) { G.SetColCount(2); },
         [](ColourGrid &G) { EXPECT_TRUE(G.GetTabStops(1)); }},
        {"deleting a row with a height", [](ColourGrid &G) { G.SetRowHeights(3, 9); },
         [](ColourGrid &G) { G.DeleteRow(1); },
         [](ColourGrid &G) {
             EXPECT_EQ(G.RowCount(), 4);
             // Row 3 has become row 2 and has brought its height along.
             EXPECT_EQ(G.GetRowHeights(2), 9);
         }},
        {"deleting a column with a width", [](ColourGrid &G) { G.SetColWidths(2, 7); },
         [](ColourGrid &G) { G.DeleteColumn(1); },
         [](ColourGrid &G) {
             EXPECT_EQ(G.ColCount(), 4);
             // Column 2 has become column 1, still 7 wide.
             EXPECT_EQ(G.GetColWidths(1), 7);
         }},
    };
    for (const Case &K : Cases) {
        // The checks run inside lambdas that do not know the case, so the trace adds its name to a
        // failure.
        SCOPED_TRACE(K.Name);
        ColourGrid G;
        G.SetColCount(5);
        G.SetRowCount(5);
        K.Set(G);
        K.Shrink(G);
        K.Check(G);
    }
}

TEST(BaseGridModel, MovingAColumnCarriesTheCurrentCellAndItsTabStop)
{
    struct Case
    {
        int32_t Current;
        int32_t Expect;
    };
    // Moving column 1 to 3 shifts 2 to 1 and 3 to 2 and leaves 4 alone. The current cell follows
    // its column, so a current 1 ends at 3.
    for (Case K : {Case{2, 1}, Case{1, 3}, Case{4, 4}, Case{3, 2}}) {
        ColourGrid G;
        G.SetCol(K.Current);
        G.MoveColumn(1, 3);
        EXPECT_EQ(G.Col(), K.Expect) << K.Current;
    }
    // Without any width set, the tab stop still moves with its column.
    ColourGrid G;
    G.SetTabStops(1, false);
    G.MoveColumn(1, 3);
    // Column 1 now holds the former column 2, which was a tab stop all along.
    EXPECT_TRUE(G.GetTabStops(1));
    EXPECT_FALSE(G.GetTabStops(3));
}

TEST(BaseGridModel, InsertingColumnsWithoutAWidthTableKeepsEveryDefault)
{
    ColourGrid G;
    G.SetCol(4);
    // Two columns go in at index 2, so the current column 4 becomes 6.
    G.AdjustSize(2, 2, false);
    EXPECT_EQ(G.ColCount(), 7);
    EXPECT_EQ(G.Col(), 6);
    EXPECT_FALSE(G.ColWidthTable().Exists());
    // Removing the last columns with the current one among them leaves it
    // on the new last column.
    G.AdjustSize(5, -2, false);
    EXPECT_EQ(G.ColCount(), 5);
    EXPECT_EQ(G.Col(), 4);
}

// ---- Keys ----

struct KeyCase
{
    const char *Name;
    TGridCoord Start;
    uint16_t Key;
    TShiftState Shift;
    TGridCoord Current;
    TGridCoord TopLeft;
};

// 6 columns by 8 rows in 300 x 150: columns 1..3 and rows 1..5 are whole.
TEST(BaseGridKeys, KeyTable)
{
    const TShiftState None;
    // The fixed column and columns 1 to 3 need 4 * 65 = 260 of the 300 pixels; six rows of 25 fill
    // the 150 exactly. The largest top left cell is therefore (3, 3). A page is the whole cells
    // less one: page down goes from row 1 to 5, and the top row, which would follow to 5, stops at
    // 3. With Ctrl, page down goes to the last whole row without scrolling, and Ctrl with down
    // scrolls without moving the current cell.
    const KeyCase Cases[] = {
        {"down", {1, 1}, VK_DOWN, None, {1, 2}, {1, 1}},
        {"up at the top", {1, 1}, VK_UP, None, {1, 1}, {1, 1}},
        {"right at the last column", {5, 1}, VK_RIGHT, None, {5, 1}, {3, 1}},
        {"end scrolls the last column into view", {2, 3}, VK_END, None, {5, 3}, {3, 1}},
        {"home", {4, 3}, VK_HOME, None, {1, 3}, {1, 1}},
        {"ctrl end", {2, 2}, VK_END, TShiftState(ssCtrl), {5, 7}, {3, 3}},
        {"ctrl home", {5, 7}, VK_HOME, TShiftState(ssCtrl), {1, 1}, {1, 1}},
        {"page down", {1, 1}, VK_NEXT, None, {1, 5}, {1, 3}},
        {"ctrl page down", {1, 1}, VK_NEXT, TShiftState(ssCtrl), {1, 5}, {1, 1}},
        {"ctrl down scrolls only", {1, 2}, VK_DOWN, TShiftState(ssCtrl), {1, 2}, {1, 2}},
        {"ctrl right pages", {1, 1}, VK_RIGHT, TShiftState(ssCtrl), {3, 1}, {3, 1}},
        {"tab", {2, 1}, VK_TAB, None, {3, 1}, {1, 1}},
        {"tab wraps to the next row", {5, 1}, VK_TAB, None, {1, 2}, {1, 1}},
        {"tab wraps from the last cell to the first", {5, 7}, VK_TAB, None, {1, 1}, {1, 1}},
        {"shift tab wraps back", {1, 1}, VK_TAB, TShiftState(ssShift), {5, 7}, {3, 3}},
        {"alt tab is not the grid's", {2, 1}, VK_TAB, TShiftState(ssAlt), {2, 1}, {1, 1}},
    };
    for (const KeyCase &K : Cases) {
        ColourGrid G;
        Bare(G, 6, 8, 300, 150);
        G.Show();
        G.MoveCurrent(K.Start.X, K.Start.Y, true, true);
        // VCL key handlers take the key by reference and may clear it, so the constant case is
        // copied first.
        uint16_t Key = K.Key;
        G.KeyDown(Key, K.Shift);
        EXPECT_EQ((TGridCoord{G.Col(), G.Row()}), K.Current) << K.Name;
        EXPECT_EQ((TGridCoord{G.LeftCol(), G.TopRow()}), K.TopLeft) << K.Name;
    }
}

TEST(BaseGridKeys, TabPassesOverColumnsThatAreNoTabStopsAndShiftTabMovesTheAnchor)
{
    ColourGrid G;
    Bare(G, 6, 8, 300, 150);
    G.Show();
    G.SetTabStops(2, false);
    G.SetTabStops(3, false);
    uint16_t Key = VK_TAB;
    G.KeyDown(Key, TShiftState());
    // Columns 2 and 3 are no tab stops, so Tab goes from 1 straight to 4.
    EXPECT_EQ(G.Col(), 4);
    Key = VK_TAB;
    G.KeyDown(Key, TShiftState(ssShift));
    EXPECT_EQ(G.Col(), 1);
    // Shift goes backwards here and does not extend: the anchor has moved to the new cell along
    // with the current one.
    EXPECT_EQ(G.SelectionAnchor(), (TGridCoord{1, 1}));
    // Only tab stops off everywhere else: the search ends where it began.
    for (int32_t C = 1; C < 6; ++C)
        G.SetTabStops(C, C == 1);
    Key = VK_TAB;
    G.KeyDown(Key, TShiftState());
    // With column 1 as the only tab stop, the next one is found in the same column a row further
    // down.
    EXPECT_EQ((TGridCoord{G.Col(), G.Row()}), (TGridCoord{1, 2}));
    // Shift with an arrow extends the selection.
    Key = VK_DOWN;
    G.KeyDown(Key, TShiftState(ssShift));
    // The rectangle reads left, top, right, bottom: rows 2 and 3 of column 1.
    EXPECT_EQ(G.Selection(), (TGridRect{1, 2, 1, 3}));
}

TEST(BaseGridKeys, RowSelectMovesBetweenRowsWithLeftAndRight)
{
    ColourGrid G;
    Bare(G, 6, 8, 300, 150);
    G.Show();
    G.SetOptions(DefaultGridOptions | goRowSelect);
    // Row selection stretches the anchor to the last column, 5, while the current column stays at
    // 1.
    EXPECT_EQ(G.SelectionAnchor().X, 5);
    uint16_t Key = VK_RIGHT;
    G.KeyDown(Key, TShiftState());
    // A whole row is selected, so Right has no column to go to and steps down a row instead.
    EXPECT_EQ((TGridCoord{G.Col(), G.Row()}), (TGridCoord{1, 2}));
    EXPECT_EQ(G.Selection(), (TGridRect{1, 2, 5, 2}));
}

// ---- Scroll messages ----

TEST(BaseGridScrolling, ScrollMessagesMoveTheTopLeftCell)
{
    struct Case
    {
        const char *Name;
        int32_t Code;
        int32_t Pos;
        int32_t StartTop;
        int32_t ExpectTop;
        bool ThumbTracking;
    };
    // 40 rows in a 150-pixel client: 5 whole rows; the largest top row is 35.
    const Case Cases[] = {
        {"line down", SB_LINEDOWN, 0, 1, 2, false},
        {"line up at the top", SB_LINEUP, 0, 1, 1, false},
        {"page down", SB_PAGEDOWN, 0, 1, 5, false},
        {"page up", SB_PAGEUP, 0, 20, 16, false},
        {"bottom", SB_BOTTOM, 0, 1, 35, false},
        {"top", SB_TOP, 0, 20, 1, false},
        {"thumb position", SB_THUMBPOSITION, 127, 1, 35, false},
        {"thumb half way", SB_THUMBPOSITION, 64, 1, 18, false},
        {"thumb track without tracking", SB_THUMBTRACK, 127, 1, 1, false},
        {"thumb track with tracking", SB_THUMBTRACK, 127, 1, 35, true},
        {"end scroll", SB_ENDSCROLL, 0, 7, 7, false},
    };
    for (const Case &K : Cases) {
        ColourGrid G;
        Bare(G, 4, 40, 300, 150);
        if (K.ThumbTracking)
            G.SetOptions(DefaultGridOptions | goThumbTracking);
        G.Show();
        G.SetTopRow(K.StartTop);
        // The handler of the scroll message itself, each code as it comes,
        // the end of a gesture and a thumb without its release among them.
        G.Perform(WM_VSCROLL, (K.Code & 0xFFFF) | (K.Pos << 16));
        EXPECT_EQ(G.TopRow(), K.ExpectTop) << K.Name;
    }
}

TEST(BaseGridScrolling, LineStepPassesOverHiddenRows)
{
    ColourGrid G;
    Bare(G, 4, 40, 300, 150);
    G.SetScrollBars(ssVertical);
    G.Show();
    G.SetRowHeights(2, 0);
    G.SetRowHeights(3, 0);
    SimulatedInput::ScrollBarClick(&G, SB_VERT, SB_LINEDOWN);
    // Rows 2 and 3 have no height. Stopping on one of them would look as if nothing had scrolled,
    // so the step goes from 1 to 4, and back to 1 below.
    EXPECT_EQ(G.TopRow(), 4);
    SimulatedInput::ScrollBarClick(&G, SB_VERT, SB_LINEUP);
    EXPECT_EQ(G.TopRow(), 1);
}

TEST(BaseGridScrolling, ScrollBarFollowsTheViewAndItsGesturesScroll)
{
    ColourGrid G;
    G.SetRowCount(40);
    G.SetBounds(0, 0, 400, 200);
    G.Show();
    // Forty rows of 25 need 1000 pixels and the window is 200 high; five columns of 65 need 325
    // and have 400.
    EXPECT_TRUE(G.ScrollBarVisible(SB_VERT));
    EXPECT_FALSE(G.ScrollBarVisible(SB_HORZ)); // every column fits
    int32_t Min = -1;
    int32_t Max = -1;
    G.GetScrollRange(SB_VERT, &Min, &Max);
    // The range is 127 whatever the number of rows; a position is a share of the way and not a row
    // index.
    EXPECT_EQ(Max, 127);
    SimulatedInput::ScrollBarClick(&G, SB_VERT, SB_LINEDOWN);
    EXPECT_EQ(G.TopRow(), 2);
    SimulatedInput::ScrollBarClick(&G, SB_VERT, SB_BOTTOM);
    EXPECT_EQ(G.GetScrollPos(SB_VERT), 127);
    // Compares the position the bar displays with the one the grid has stored.
    EXPECT_EQ(SimulatedInput::ShownScrollPos(&G, SB_VERT), 127);

    // Once the whole grid fits, the bar goes and the view returns home.
    G.SetBounds(0, 0, 400, 2000);
    EXPECT_FALSE(G.ScrollBarVisible(SB_VERT));
    EXPECT_EQ(G.TopRow(), 1);
}

TEST(BaseGridScrolling, OneColumnGridScrollsByPixels)
{
    ColourGrid G;
    Bare(G, 1, 5, 100, 100);
    // Has to come after Bare, which turns the scroll bars off.
    G.SetScrollBars(ssHorizontal);
    G.SetFixedCols(0);
    G.SetColWidths(0, 300);
    G.Show();
    SimulatedInput::ScrollBarClick(&G, SB_HORZ, SB_PAGEDOWN);
    // With a single column there is no other left column to go to, so the view moves by a pixel
    // offset. A page is the client's width, 100.
    EXPECT_EQ(G.PixelColOffset(), 100);
    EXPECT_EQ(G.LeftCol(), 0);
    SimulatedInput::ScrollBarClick(&G, SB_HORZ, SB_BOTTOM);
    // The end of the column meets the right edge of the client: 300 - 100 = 200.
    EXPECT_EQ(G.PixelColOffset(), 300 - G.ClientWidth());
    SimulatedInput::ScrollBarClick(&G, SB_HORZ, SB_LINEUP);
    // How far a line step goes is left open; it has to move back, but not all the way to the
    // start.
    EXPECT_LT(G.PixelColOffset(), 300 - G.ClientWidth());
    EXPECT_GT(G.PixelColOffset(), 0);
}

// A view moved by blitting and painting what it uncovers shows exactly what
// a full repaint of the new view shows.
TEST(BaseGridScrolling, ScrollByMovingPixelsEqualsAFullRepaint)
{
    struct Case
    {
        const char *Name;
        int32_t Msg;
        int32_t Code;
        TGridCoord Move; // used when Msg is 0
    };
    const Case Cases[] = {
        {"one row", WM_VSCROLL, SB_LINEDOWN, {}},
        {"one page", WM_VSCROLL, SB_PAGEDOWN, {}},
        {"one column", WM_HSCROLL, SB_LINEDOWN, {}},
        {"both axes", 0, 0, {3, 4}},
    };
    // Grid A scrolls the way a user would make it, grid B is painted from scratch at the place A
    // has reached, and their pixels are compared.
    for (const Case &K : Cases) {
        ColourGrid A;
        A.SetColCount(20);
        A.SetRowCount(60);
        A.SetBounds(0, 0, 330, 240);
        A.Show();
        // The first picture has to be painted before the scroll. Otherwise the whole client would
        // still be invalid, and the check of the update region below would say nothing about the
        // scroll.
        A.Update();
        if (K.Msg)
            SimulatedInput::ScrollBarClick(&A, K.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ, K.Code);
        else
            A.MoveTopLeft(K.Move.X, K.Move.Y);
        TRegion Full(TRect{0, 0, A.ClientWidth(), A.ClientHeight()});
        // Moving pixels leaves only the uncovered part to paint. A region as large as the client
        // would mean the grid had given up on blitting, and the comparison below would then prove
        // nothing.
        EXPECT_FALSE(A.UpdateRegion() == Full) << K.Name << ": moved by a full repaint";
        A.Update();

        ColourGrid B;
        B.SetColCount(20);
        B.SetRowCount(60);
        B.SetBounds(0, 0, 330, 240);
        B.Show();
        B.MoveTopLeft(A.LeftCol(), A.TopRow());
        // Makes sure that none of B's pixels come from a blit.
        B.Invalidate();
        B.Update();
        EXPECT_TRUE(A.CopyWindowImage()->SamePixels(*B.CopyWindowImage())) << K.Name;
    }
}

// ---- Mouse ----

TEST(BaseGridMouse, BorderGrabIsSevenPixelsAroundAThinLine)
{
    struct Case
    {
        int32_t X;
        int32_t Y;
        TGridState State;
        int32_t Index;
    };
    // The border of column 1 lies at 129 (65 + 64).
    const Case Cases[] = {
        {125, 5, gsNormal, -1},  {126, 5, gsColSizing, 1}, {133, 5, gsColSizing, 1},
        {134, 5, gsNormal, -1},  {129, 30, gsNormal, -1}, // below the fixed rows
        {5, 48, gsRowSizing, 1}, // row 1's border at 49 in the fixed column
    };
    for (const Case &K : Cases) {
        ColourGrid G;
        Bare(G, 6, 8, 300, 150);
        G.SetOptions(DefaultGridOptions | goColSizing | goRowSizing);
        TGridDrawInfo Info;
        G.CalcDrawInfo(Info);
        TGridState State = gsNormal;
        // Starts at 0, which no case expects, so an index left unwritten shows up.
        int32_t Index = 0;
        int32_t Pos = 0;
        int32_t Ofs = 0;
        G.CalcSizingState(K.X, K.Y, State, Index, Pos, Ofs, Info);
        EXPECT_EQ(State, K.State) << K.X << "," << K.Y;
        EXPECT_EQ(Index, K.Index) << K.X << "," << K.Y;
    }
}

// The clock stopped for a test's span.
struct StoppedClock
{
    StoppedClock() { Clock::Set(1000); }
    ~StoppedClock() { Clock::Release(); }
};

// The left button's press, move (held when Keys has MK_LBUTTON) or release
// at a point of the grid, as the mouse gives it; with the clock stopped,
// presses come further apart than a double click.
void Mouse(ColourGrid &G, uint32_t Msg, int X, int Y, uint32_t Keys = 0)
{
    switch (Msg) {
    case WM_LBUTTONDOWN:
        // Only a stopped clock can be moved on. Without this step two presses at the same frozen
        // time could count as a double click and change what the second one does.
        if (Clock::IsSet())
            Clock::Advance(GetDoubleClickTime() + 1);
        SimulatedInput::MouseDown(&G, X, Y);
        break;
    case WM_MOUSEMOVE:
        // Keys matters for moves alone; presses and releases imply the button's state.
        SimulatedInput::MouseMove(&G, X, Y, (Keys & MK_LBUTTON) != 0);
        break;
    case WM_LBUTTONUP:
        SimulatedInput::MouseUp(&G, X, Y);
        break;
    default:
        FAIL() << "not a mouse message of the left button: " << Msg;
    }
}

TEST(BaseGridMouse, SizingSetsTheWidthUnlessItWouldBeOneOrLess)
{
    ColourGrid G;
    Bare(G, 6, 8, 300, 150);
    G.SetOptions(DefaultGridOptions | goColSizing);
    G.Show();
    StoppedClock Stopped;
    int MouseDowns = 0;
    G.OnMouseDown = [&](TObject *, TMouseButton, TShiftState, int, int) { ++MouseDowns; };
    // Over a border the cursor says so, and a press starts sizing without
    // a mouse-down event.
    SimulatedInput::MouseMove(&G, 129, 5, false);
    EXPECT_TRUE(SimulatedInput::ShowsCursor(&G, crHSplit));
    Mouse(G, WM_LBUTTONDOWN, 129, 5, MK_LBUTTON);
    // The border of column 1 lies at 65 + 64 = 129, and y = 5 is inside the fixed row.
    EXPECT_EQ(G.GridState(), gsColSizing);
    EXPECT_EQ(MouseDowns, 0);
    Mouse(G, WM_MOUSEMOVE, 66, 5, MK_LBUTTON);
    Mouse(G, WM_LBUTTONUP, 66, 5);
    // Dragging to 66 asks for a width of 66 - 65 = 1, which is refused: the old width stays, and
    // the sizing still ends.
    EXPECT_EQ(G.GetColWidths(1), 64);
    EXPECT_EQ(G.GridState(), gsNormal);
    Mouse(G, WM_LBUTTONDOWN, 129, 5, MK_LBUTTON);
    Mouse(G, WM_MOUSEMOVE, 100, 5, MK_LBUTTON);
    Mouse(G, WM_LBUTTONUP, 100, 5);
    // The column starts at 65, so a release at 100 gives 35.
    EXPECT_EQ(G.GetColWidths(1), 35);
}

TEST(BaseGridMouse, PressSelectsAndDragExtendsTheSelection)
{
    ColourGrid G;
    Bare(G, 6, 8, 300, 150);
    G.Show();
    StoppedClock Stopped;
    // Column 2 covers 130 to 193 and row 2 covers 50 to 73.
    Mouse(G, WM_LBUTTONDOWN, 140, 60, MK_LBUTTON); // cell (2, 2)
    EXPECT_EQ(G.GridState(), gsSelecting);
    // Timer 1 runs for as long as the selection is being dragged; its ticks scroll when the mouse
    // is outside.
    EXPECT_TRUE(G.TimerRunning(1));
    EXPECT_EQ((TGridCoord{G.Col(), G.Row()}), (TGridCoord{2, 2}));
    Mouse(G, WM_MOUSEMOVE, 210, 110, MK_LBUTTON); // cell (3, 4)
    Mouse(G, WM_LBUTTONUP, 210, 110);
    // The selection spans from the pressed cell to the one under the mouse at the end.
    EXPECT_EQ(G.Selection(), (TGridRect{2, 2, 3, 4}));
    EXPECT_FALSE(G.TimerRunning(1));
    EXPECT_EQ(G.GridState(), gsNormal);
    // Press, drag and release together make one click.
    ASSERT_EQ(G.Clicks.size(), 1u);

    // Cancel mode ends an interaction wherever it stands.
    Mouse(G, WM_LBUTTONDOWN, 140, 60, MK_LBUTTON);
    // A modal window opening (a message box, say) takes the mouse.
    DialogScript::Install();
    {
        TForm Dialog(nullptr);
        DialogScript::QueueModal([](TForm *) {});
        Dialog.ShowModal();
    }
    DialogScript::Remove();
    // No button release was sent: losing the mouse to the dialog has to end the selecting and stop
    // the timer by itself.
    EXPECT_EQ(G.GridState(), gsNormal);
    EXPECT_FALSE(G.TimerRunning(1));
}

TEST(BaseGridMouse, TimerScrollsTheSelectionTowardsTheMouse)
{
    ColourGrid G;
    Bare(G, 6, 20, 300, 150);
    G.Show();
    Mouse(G, WM_LBUTTONDOWN, 140, 60, MK_LBUTTON); // cell (2, 2)
    // The mouse below the last whole row: each tick moves the anchor one
    // row on, scrolling it into view.
    TMouse::SetCursorPos(G.ClientToScreen(TPoint{140, 160}));
    // The selection timer's ticks, each when the test says: no input stands
    // for them.
    for (int I = 0; I < 5; ++I)
        G.Perform(WM_TIMER, 1);
    // Five ticks take the anchor from row 2 to row 7. Five whole rows fit, so showing row 7 needs
    // top row 3.
    EXPECT_EQ(G.SelectionAnchor(), (TGridCoord{2, 7}));
    EXPECT_EQ(G.TopRow(), 3);
    Mouse(G, WM_LBUTTONUP, 140, 160);
}

TEST(BaseGridMouse, DoubleClickIsReportedOnce)
{
    ColourGrid G;
    Bare(G, 6, 8, 300, 150);
    G.Show();
    int DblClicks = 0;
    G.OnDblClick = [&](TObject *) { ++DblClicks; };
    // The clock is driven by hand here: the Mouse helper would put the presses too far apart for a
    // double click. The two clicks are 100 ms apart.
    Clock::Set(1000);
    for (int I = 0; I < 2; ++I) {
        SimulatedInput::ClickAt(&G, 140, 60);
        Clock::Advance(100);
    }
    Clock::Release();
    EXPECT_EQ(DblClicks, 1);
}

TEST(BaseGridMouse, MovingAColumnByItsHeading)
{
    ColourGrid G;
    // At 400 pixels all six columns fit, 6 * 65 = 390, so the drag needs no scrolling.
    Bare(G, 6, 8, 400, 150);
    G.SetOptions(DefaultGridOptions | goColMoving);
    G.Show();
    // The missing tab stop marks column 1, so that it can be recognised after the move.
    G.SetTabStops(1, false);
    Mouse(G, WM_LBUTTONDOWN, 80, 5, MK_LBUTTON); // heading of column 1
    EXPECT_EQ(G.GridState(), gsColMoving);
    Mouse(G, WM_MOUSEMOVE, 210, 5, MK_LBUTTON); // over column 3
    // Column 3 starts at 195, so 210 lies over it; the target is known before the button is
    // released.
    EXPECT_EQ(G.MoveToIndex(), 3);
    Mouse(G, WM_LBUTTONUP, 210, 5);
    // The mark has gone along to position 3, and the former column 2, a tab stop, has moved up to
    // 1.
    EXPECT_FALSE(G.GetTabStops(3));
    EXPECT_TRUE(G.GetTabStops(1));
    EXPECT_EQ(G.GridState(), gsNormal);
}

} // namespace
