// Selections of columns, rows and cell ranges: the examples with the order
// of their notices, membership of every cell against a model under random
// steps, and the picture of a selected range against a fresh paint.
#include "grid/control/TtsGrid.h"
#include "platform/vcl/TBitmap.h"
#include "tests/grid/control/TtsBaseGridTestAccess.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Drives a real TtsGrid of 6 columns and 10 rows through its selection calls and checks what it
// holds, reports and draws. The tests of this fixture start with a fresh grid and an empty log,
// into which both selection events write, so the order between the two kinds of notice can be
// compared. Worked examples come first, then random steps repeated on plain sets and a rectangle,
// then a comparison of window images. The last test uses a derived grid that records its
// overridable row steps before passing them on to the base class.
class GridSelection : public ::testing::Test
{
protected:
    GridSelection()
    {
        Grid.SetName("tsGrid1");
        Grid.SetBorderStyle(bsNone);
        Grid.SetBounds(0, 0, 400, 200);
        Grid.SetCols(6);
        Grid.SetRows(10);
        Grid.OnSelectChanged = [this](TObject *, TtsSelectType Kind, bool ByUser) {
            // Indexed by TtsSelectType, where rows come before columns. The statuses logged below
            // are numbered differently: 0 is normal, 1 columns, 2 rows and 3 a cell range.
            static const char *Names[] = {"rows", "cols", "cells"};
            Log.push_back(std::string(Names[Kind]) + (ByUser ? " by user" : ""));
        };
        Grid.OnGridStatusChanged = [this](TObject *, TtsGridStatus Old, TtsGridStatus New) {
            Log.push_back("status " + std::to_string(Old) + "->" + std::to_string(New));
        };
    }

    TtsGrid Grid{nullptr};
    std::vector<std::string> Log;
};

// Asks GetSelected for each position from 1 to Last instead of walking the selection, so it does
// not depend on First and Next. Position 0, the heading or row bar, is left out.
std::vector<int32_t> Selected(TtsSelection &S, int32_t Last)
{
    std::vector<int32_t> V;
    for (int32_t P = 1; P <= Last; ++P)
        if (S.GetSelected(P))
            V.push_back(P);
    return V;
}

} // namespace

TEST_F(GridSelection, ColumnsAreSelectedInOrderAndHiddenOnesStayOut)
{
    Grid.Col(2)->SetVisible(false);
    Grid.SelectCols(3, 1, true); // bounds are not reordered
    EXPECT_EQ(Grid.GridStatus(), grNormal);
    // Covers hidden column 2, which is passed over, so 1 and 3 are held and the count is 2.
    Grid.SelectCols(1, 3, true);
    EXPECT_EQ(Selected(Grid.ColSelection(), 6), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(Grid.ColSelection().Count(), 2);
    EXPECT_EQ(Grid.GridStatus(), grColSelect);
    // One call over several columns gives one notice for the kind, followed by the status change.
    // The call with reversed bounds left nothing in the log.
    EXPECT_EQ(Log, (std::vector<std::string>{"cols", "status 0->1"}));
    EXPECT_TRUE(Grid.IsCellSelected(1, 0));  // its heading
    EXPECT_FALSE(Grid.IsCellSelected(0, 0)); // the corner never
    EXPECT_TRUE(Grid.IsCellSelected(3, 7));
    EXPECT_FALSE(Grid.IsCellSelected(4, 7));

    // Deselecting may cover more than is held; once the last column goes, the status returns to
    // normal.
    Grid.SelectCols(1, 6, false);
    EXPECT_EQ(Grid.GridStatus(), grNormal);
    Log.clear();
    Grid.SelectCols(1, 1, false); // nothing selected: nothing to report
    EXPECT_TRUE(Log.empty());
    // With this mode set, a selecting call is ignored and the status stays normal.
    Grid.SetColSelectMode(csNone);
    Grid.SelectCols(1, 2, true);
    EXPECT_EQ(Grid.GridStatus(), grNormal);
}

TEST_F(GridSelection, OneKindGivesWayToAnotherWithNoticesForBoth)
{
    Grid.SelectRows(7, 8, true);
    Grid.SelectRows(2, 4, true); // extends, does not replace
    EXPECT_EQ(Selected(Grid.RowSelection(), 10), (std::vector<int32_t>{2, 3, 4, 7, 8}));
    EXPECT_TRUE(Grid.IsCellSelected(0, 3)); // its row-bar cell
    Log.clear();
    Grid.SelectCols(2, 2, true);
    EXPECT_EQ(Grid.RowSelection().Count(), 0);
    // The rows are reported as dropped before the columns are reported as selected, and the status
    // passes through 0 instead of going straight from 2 to 1. A handler therefore sees the old
    // kind end before the new one begins.
    EXPECT_EQ(Log, (std::vector<std::string>{"rows", "status 2->0", "cols", "status 0->1"}));
}

TEST_F(GridSelection, SingleRowModeMovesTheOneSelectedRowAndTheCurrentRow)
{
    Grid.SetRowSelectMode(rsSingle);
    // A span of three rows is refused whole in this mode, not cut down to one of them.
    Grid.SelectRows(2, 4, true);
    EXPECT_EQ(Grid.RowSelection().Count(), 0);
    Grid.SelectRows(3, 3, true);
    // Row 5 replaces row 3 instead of joining it, and the current row follows.
    Grid.SelectRows(5, 5, true);
    EXPECT_EQ(Selected(Grid.RowSelection(), 10), (std::vector<int32_t>{5}));
    EXPECT_EQ(Grid.CurDisplayRow(), 5);
}

TEST_F(GridSelection, CellRangesAreOrderedAndKeptInsideTheGrid)
{
    Grid.SelectCells(5, 8, 2, 3);
    EXPECT_EQ(Grid.CellRange(), (TGridRect{2, 3, 5, 8}));
    // The anchor is the top left cell of the ordered range, 2,3, and not the corner given first,
    // 5,8.
    EXPECT_EQ(TtsBaseGridTestAccess::RangeAnchor(Grid), (TGridRect{2, 3, 2, 3}));
    EXPECT_EQ(Grid.GridStatus(), grCellSelect);
    EXPECT_EQ(Log, (std::vector<std::string>{"cells", "status 0->3"}));

    // Corners past the edges are limited, so no reader walks missing cells.
    Grid.SelectCells(-4, 0, 40, 99);
    EXPECT_EQ(Grid.CellRange(), (TGridRect{1, 1, 6, 10}));
    // The limits apply only to a range that touches the grid. This one starts at column 7 of 6, so
    // the call changes nothing and the earlier range stays.
    Grid.SelectCells(7, 1, 9, 2); // wholly right of the grid
    EXPECT_EQ(Grid.CellRange(), (TGridRect{1, 1, 6, 10}));

    Log.clear();
    Grid.ResetSelection();
    EXPECT_EQ(Grid.GridStatus(), grNormal);
    EXPECT_FALSE(Grid.IsCellSelected(3, 3));
    EXPECT_EQ(Log, (std::vector<std::string>{"cells", "status 3->0"}));
}

TEST_F(GridSelection, CellSelectedChecksItsDataIndices)
{
    Grid.SelectCells(1, 1, 2, 2);
    EXPECT_TRUE(Grid.CellSelected(2, 2));
    EXPECT_FALSE(Grid.CellSelected(3, 2));
    try {
        // Column 9 is beyond the 6 columns, so the call must throw; FAIL is reached only if it
        // returns. The message begins with the name the fixture gave the grid.
        Grid.CellSelected(9, 1);
        FAIL();
    } catch (const EInvalidGridOperation &E) {
        EXPECT_EQ(E.Message(), "tsGrid1: Column index 9 out of range");
    }
}

// Random steps of every kind against sets and a rectangle: the counts, the
// ends, the status and every cell's membership after each step.
TEST_F(GridSelection, RandomStepsFollowTheModel)
{
    // One hidden column and one hidden row stay hidden throughout, so spans across 4 or 6 test the
    // skipping.
    Grid.Col(4)->SetVisible(false);
    Grid.SetRowVisible(6, false);
    std::set<int32_t> Cols, Rows;
    TGridRect Range{};
    bool HasRange = false;
    // The fixed seed makes the steps repeat from run to run, so a reported step number can be
    // reached again.
    std::mt19937 Rng(11);
    // The ranges go past both edges, columns from -1 to 8 on a grid of 1 to 6, and the ends are
    // drawn independently, so reversed and outlying spans turn up too.
    std::uniform_int_distribution<int> Op(0, 5), C(-1, 8), R(-1, 12);
    for (int Step = 0; Step < 300; ++Step) {
        int A = C(Rng), B = C(Rng), P = R(Rng), Q = R(Rng);
        bool On = Rng() % 3 != 0;
        switch (Op(Rng)) {
        case 0:
        case 1: {
            Grid.SelectCols(A, B, On);
            // These calls leave the model as it was: a span wholly outside the grid, or a
            // deselection when no column is held. The latter must not drop selected rows or a
            // range.
            if (A > 6 || B < 1 || (!On && Cols.empty()))
                break;
            int L = std::max(A, 1), H = std::min(B, 6);
            // Column bounds are not put in order, so A=5, B=2 selects nothing, while A=-1, B=3 is
            // limited to 1 to 3.
            if (H < L)
                break;
            // The other kinds go even if no column is then added: selecting only hidden column 4
            // while rows are held leaves nothing selected and the status normal.
            Rows.clear();
            HasRange = false;
            for (int X = L; X <= H; ++X)
                if (X != 4) {
                    if (On)
                        Cols.insert(X);
                    else
                        Cols.erase(X);
                }
            break;
        }
        case 2:
        case 3: {
            Grid.SelectRows(P, Q, On);
            // The same rules as for columns, with 10 as the last row and 6 as the hidden one.
            if (P > 10 || Q < 1 || (!On && Rows.empty()))
                break;
            int L = std::max(P, 1), H = std::min(Q, 10);
            if (H < L)
                break;
            Cols.clear();
            HasRange = false;
            for (int Y = L; Y <= H; ++Y)
                if (Y != 6) {
                    if (On)
                        Rows.insert(Y);
                    else
                        Rows.erase(Y);
                }
            break;
        }
        case 4: {
            Grid.SelectCells(A, P, B, Q);
            // Unlike columns and rows, the corners of a range are put in order first, so only a
            // rectangle wholly outside the grid is ignored.
            int L = std::min(A, B), H = std::max(A, B), T = std::min(P, Q), D = std::max(P, Q);
            if (H < 1 || L > 6 || D < 1 || T > 10)
                break;
            Cols.clear();
            Rows.clear();
            HasRange = true;
            // The rectangle is limited to the grid but does not leave out hidden lines: a range
            // from column 3 to 5 counts column 4 as a member.
            Range = TGridRect{std::max(L, 1), std::max(T, 1), std::min(H, 6), std::min(D, 10)};
            break;
        }
        default:
            Grid.ResetSelection();
            Cols.clear();
            Rows.clear();
            HasRange = false;
        }
        // A step that changes one kind in the model clears the other two, so at most one of these
        // conditions holds and their order decides nothing.
        TtsGridStatus Want = !Cols.empty()   ? grColSelect
                             : !Rows.empty() ? grRowSelect
                             : HasRange      ? grCellSelect
                                             : grNormal;
        ASSERT_EQ(Grid.GridStatus(), Want) << "step " << Step;
        ASSERT_EQ(Grid.ColSelection().Count(), static_cast<int32_t>(Cols.size()));
        ASSERT_EQ(Grid.RowSelection().Count(), static_cast<int32_t>(Rows.size()));
        // A std::set is sorted, so its two ends are the lowest and highest selected positions; -1
        // stands for an empty selection.
        ASSERT_EQ(Grid.ColSelection().First(), Cols.empty() ? -1 : *Cols.begin());
        ASSERT_EQ(Grid.ColSelection().Last(), Cols.empty() ? -1 : *Cols.rbegin());
        ASSERT_EQ(Grid.RowSelection().First(), Rows.empty() ? -1 : *Rows.begin());
        ASSERT_EQ(Grid.RowSelection().Last(), Rows.empty() ? -1 : *Rows.rbegin());
        for (int Y = 0; Y <= 10; ++Y)
            for (int X = 0; X <= 6; ++X) {
                // Hides the status of the same name above. Row 0 follows the columns and column 0
                // follows the rows; a range reaches neither, and the corner is never selected.
                bool Want = false;
                if (Y == 0)
                    Want = X > 0 && Cols.count(X);
                else if (X == 0)
                    Want = Rows.count(Y);
                else
                    Want = Cols.count(X) || Rows.count(Y) ||
                           (HasRange && X >= Range.Left && X <= Range.Right && Y >= Range.Top &&
                            Y <= Range.Bottom);
                ASSERT_EQ(Grid.IsCellSelected(X, Y), Want)
                    << "step " << Step << " cell " << X << "," << Y;
            }
    }
}

// What a selection change draws is what a fresh paint of the selection
// gives, and with inversion it is the plain grid with the block inverted.
TEST_F(GridSelection, ShownSelectionsEqualAFreshPaint)
{
    Grid.SetSelectionType(sltInvert);
    Grid.Show();
    Grid.Update();
    // The plain image must be taken before anything is selected, because the expected picture is
    // built from it.
    const std::unique_ptr<TBitmap> Plain = Grid.CopyWindowImage();
    Grid.SelectCells(5, 8, 2, 3);
    Grid.Update();
    TBitmap Expected;
    Expected.Assign(Plain.get());
    TRect B = Grid.BoxRect(2, 3, 5, 8);
    // Right and Bottom are the first pixels outside the box, so both loops stop before them.
    for (int Y = B.Top; Y < B.Bottom; ++Y)
        for (int X = B.Left; X < B.Right; ++X)
            Expected.Canvas()->SetPixel(X, Y, Expected.Pixel(X, Y) ^ 0x00FFFFFF);
    const std::unique_ptr<TBitmap> Shown = Grid.CopyWindowImage();
    Shown->SaveToPng("grid_selected_range.png");
    EXPECT_TRUE(Shown->SamePixels(Expected));

    // The selections run one after another on the same grid, so each drawing also has to remove
    // what the previous kind left on the window.
    for (auto Select : std::vector<std::function<void()>>{
             [&] { Grid.SelectCols(2, 3, true); }, [&] { Grid.SelectRows(4, 6, true); },
             [&] { Grid.SelectCells(1, 1, 3, 2); }, [&] { Grid.ResetSelection(); }}) {
        Select();
        Grid.Update();
        const std::unique_ptr<TBitmap> Drawn = Grid.CopyWindowImage();
        // Forces a full repaint. If the selection change had left a cell undrawn or a stale
        // inversion behind, the two images would differ.
        Grid.Invalidate();
        Grid.Update();
        EXPECT_TRUE(Drawn->SamePixels(*Grid.CopyWindowImage()));
    }
}

namespace {

// A grid of a program's own that takes part in the row selection's steps.
class StepsGrid : public TtsGrid
{
public:
    using TtsGrid::TtsGrid;
    std::vector<std::string> Steps;

    // The step is recorded before the base class runs, so steps taken inside it come after their
    // caller in the list.
    void DoRowSelection(int32_t StartRow, int32_t EndRow, bool Select, bool ByUser) override
    {
        Steps.push_back("Do " + Span(StartRow, EndRow) + (Select ? " on" : " off"));
        TtsGrid::DoRowSelection(StartRow, EndRow, Select, ByUser);
    }
    void AddRowSelection(int32_t From, int32_t To) override
    {
        Steps.push_back("Add " + Span(From, To));
        TtsGrid::AddRowSelection(From, To);
    }
    void DeleteRowSelection(int32_t From, int32_t To) override
    {
        Steps.push_back("Delete " + Span(From, To));
        TtsGrid::DeleteRowSelection(From, To);
    }
    void DeleteAllRowSelection() override
    {
        Steps.push_back("DeleteAll");
        TtsGrid::DeleteAllRowSelection();
    }

private:
    static std::string Span(int32_t From, int32_t To)
    {
        return std::to_string(From) + "-" + std::to_string(To);
    }
};

} // namespace

// Each operation's steps are the grid's own, so that a program's grid that
// overrides one sees it taken wherever the selection takes it.
TEST(GridSelectionSteps, RowOperationsGoThroughTheGridsOwnSteps)
{
    StepsGrid Grid{nullptr};
    Grid.SetCols(4);
    Grid.SetRows(6);
    struct Case
    {
        const char *Name;
        std::function<void()> Act;
        std::vector<std::string> Steps;
    };
    // The cases share one grid and depend on their order: the range has rows to drop because row 2
    // is still selected from the cases before it. SelectRows adds row by row, whereas
    // DeleteAllRowSelection makes one deletion over rows 1 to 6.
    const Case Cases[] = {
        {"rows selected",
         [&] { Grid.SelectRows(2, 3, true); },
         {"Do 2-3 on", "Add 2-2", "Add 3-3"}},
        {"a row deselected", [&] { Grid.SelectRows(3, 3, false); }, {"Do 3-3 off", "Delete 3-3"}},
        {"rows give way to a range",
         [&] { Grid.SelectCells(1, 1, 2, 2); },
         {"DeleteAll", "Delete 1-6"}},
        {"single-row mode drops the other rows",
         [&] {
             Grid.SetRowSelectMode(rsSingle);
             // Only a range is held at this point, so row 4 is added without a DeleteAll. Row 5
             // then finds row 4 selected and has to drop it first.
             Grid.SelectRows(4, 4, true);
             Grid.SelectRows(5, 5, true);
         },
         {"Do 4-4 on", "Add 4-4", "Do 5-5 on", "DeleteAll", "Delete 1-6", "Add 5-5"}},
        {"the selection reset", [&] { Grid.ResetSelection(); }, {"DeleteAll", "Delete 1-6"}},
    };
    for (const Case &C : Cases) {
        // Clears the record but not the selection, so a case lists only its own steps while
        // starting from what the last one left.
        Grid.Steps.clear();
        C.Act();
        EXPECT_EQ(Grid.Steps, C.Steps) << C.Name;
    }
    EXPECT_EQ(Grid.GridStatus(), grNormal);
}
