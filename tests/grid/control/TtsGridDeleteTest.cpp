// Deleting columns and rows against a model of the grid: values, widths,
// visibility, display order, selections and cell colours stay with their
// columns and rows, and the current cell follows.
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "grid/support/TtsSelection.h"

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// What the grid holds per data column, in data order.
struct ColModel
{
    std::string Tag; // the value of its row-1 cell
    int32_t Width;
    bool Visible;
};

// The test keeps its own lists of columns and rows beside the grid, applies each deletion to both,
// and calls Check to compare them. A test that calls Check must first bring Cols and Rows up to
// date.
class GridDelete : public ::testing::Test
{
protected:
    GridDelete()
    {
        Grid.SetBorderStyle(bsNone);
        Grid.SetBounds(0, 0, 400, 200);
        Grid.SetStoreData(true);
        Grid.SetCols(8);
        Grid.SetRows(12);
        for (int32_t C = 1; C <= 8; ++C) {
            // Every column gets a width of its own, 21 to 28, so a width that ended up with the
            // wrong column is noticed.
            Grid.Col(C)->SetWidth(20 + C);
            Cols.push_back({"c" + std::to_string(C), 20 + C, true});
            for (int32_t R = 1; R <= 12; ++R)
                Grid.SetCellValue(
                    C, R,
                    Variant(
                        AnsiString(("v" + std::to_string(C) + "," + std::to_string(R)).c_str())));
        }
        for (int32_t R = 1; R <= 12; ++R)
            Rows.push_back(R);
        Grid.OnDeleteCol = [this](TObject *, int32_t C, bool ByUser) {
            Events.push_back("col " + std::to_string(C) + (ByUser ? " user" : ""));
        };
        Grid.OnDeleteRow = [this](TObject *, int32_t R, bool ByUser) {
            Events.push_back("row " + std::to_string(R) + (ByUser ? " user" : ""));
        };
    }

    // The grid's data columns and rows against the model: each cell's value
    // names the column and row it started in.
    void Check(const std::string &Where)
    {
        // The sizes come first because the loops index the model with the grid's counts. A failed
        // ASSERT leaves only this function, so the calling test goes on after it.
        ASSERT_EQ(Grid.Cols(), static_cast<int32_t>(Cols.size())) << Where;
        ASSERT_EQ(Grid.Rows(), static_cast<int32_t>(Rows.size())) << Where;
        for (int32_t C = 1; C <= Grid.Cols(); ++C) {
            const ColModel &M = Cols[static_cast<size_t>(C - 1)];
            ASSERT_EQ(Grid.Col(C)->Width(), M.Width) << Where << " col " << C;
            ASSERT_EQ(Grid.Col(C)->Visible(), M.Visible) << Where << " col " << C;
            for (int32_t R = 1; R <= Grid.Rows(); ++R) {
                // The tag without its first letter is the column's starting number: tag "c3" and a
                // model row of 7 give "v3,7", the value written when the grid was filled.
                std::string Want =
                    "v" + M.Tag.substr(1) + "," + std::to_string(Rows[static_cast<size_t>(R - 1)]);
                ASSERT_EQ(std::string(VarToStr(Grid.GetCellValue(C, R)).c_str()), Want)
                    << Where << " cell " << C << "," << R;
            }
        }
    }

    TtsGrid Grid{nullptr};
    std::vector<ColModel> Cols;
    std::vector<int32_t> Rows;
    std::vector<std::string> Events;
};

} // namespace

// The cases build on each other, starting from 8 columns. The reversed range 5 to 3 does nothing,
// 0 to 1 is limited to column 1 and leaves 7, 2 to 3 leaves 5, and 4 to 99 is limited to 4 to 5
// and leaves 3. Reporting from the highest keeps each reported number valid as the column's number
// before the deletion.
TEST_F(GridDelete, ColumnRangesAreLimitedAndReportedFromTheHighest)
{
    struct Case
    {
        int32_t From, To;
        std::vector<std::string> Events;
    };
    for (const Case &K : std::vector<Case>{{5, 3, {}},
                                           {0, 1, {"col 1"}},
                                           {2, 3, {"col 3", "col 2"}},
                                           {4, 99, {"col 5", "col 4"}}}) {
        Events.clear();
        Grid.DeleteCols(K.From, K.To);
        // The model limits the range just as the grid is expected to, since erasing beyond the
        // vector's ends would be undefined.
        int32_t From = std::max(K.From, 1);
        int32_t To = std::min<int32_t>(K.To, static_cast<int32_t>(Cols.size()));
        if (From <= To)
            Cols.erase(Cols.begin() + From - 1, Cols.begin() + To);
        EXPECT_EQ(Events, K.Events);
        Check("delete " + std::to_string(K.From) + ".." + std::to_string(K.To));
    }
}

// The yellow cell starts at (3, 7). Deleting column 1 brings it to (2, 7), deleting rows 2 to 3
// brings it to (2, 5), and deleting column 2 removes it, after which no column may show it in row
// 5.
TEST_F(GridDelete, CellColoursMoveWithTheirColumnsAndRows)
{
    Grid.SetCellColor(3, 7, clYellow);
    Grid.DeleteCols(1, 1);
    EXPECT_EQ(Grid.GetCellColor(2, 7), clYellow);
    EXPECT_EQ(Grid.GetCellColor(3, 7), clNone);
    Grid.DeleteRows(2, 3);
    EXPECT_EQ(Grid.GetCellColor(2, 5), clYellow);
    Grid.DeleteCols(2, 2);
    for (int32_t C = 1; C <= Grid.Cols(); ++C)
        EXPECT_EQ(Grid.GetCellColor(C, 5), clNone);
}

// Selected columns 5 and 6 become 4 and 5 when column 2 goes. Of the selected rows 3 and 9, the
// first is deleted with rows 3 to 4 and the other moves up to 7.
TEST_F(GridDelete, SelectionsMoveWithTheirColumnsAndRows)
{
    Grid.SelectCols(5, 6, true);
    Grid.DeleteCols(2, 2);
    EXPECT_TRUE(Grid.ColSelection().GetSelected(4));
    EXPECT_TRUE(Grid.ColSelection().GetSelected(5));
    EXPECT_EQ(Grid.ColSelection().Count(), 2);
    Grid.SelectRows(3, 3, true);
    Grid.SelectRows(9, 9, true);
    Grid.DeleteRows(3, 4);
    EXPECT_EQ(Grid.RowSelection().Count(), 1);
    EXPECT_TRUE(Grid.RowSelection().GetSelected(7));

    // The last column of a one-column range goes with the range.
    Grid.SelectCells(2, 2, 2, 4);
    Grid.DeleteCols(2, 2);
    // Nothing of the cell range is left, so the grid must also leave its selecting state.
    EXPECT_EQ(Grid.GridStatus(), grNormal);
}

// The rows go from 12 to 11, then to 8, then to 6, so the last step deletes the end of the grid,
// and place 7, where the current row would land, no longer exists.
TEST_F(GridDelete, TheCurrentCellFollows)
{
    Grid.SetCurrentCell(4, 6);
    Grid.DeleteCols(1, 1); // left of it: the same cell stays current
    EXPECT_EQ(Grid.GetCurrentDataCol(), 3);
    Grid.DeleteRows(6, 6); // its row: the row now at that place
    EXPECT_EQ(Grid.CurDisplayRow(), 6);
    Grid.DeleteRows(9, 11); // below it: it stays
    EXPECT_EQ(Grid.CurDisplayRow(), 6);
    Grid.SetCurrentCell(2, 8);
    Grid.DeleteRows(7, 8); // it and the row above, at the end: the new last row
    EXPECT_EQ(Grid.CurDisplayRow(), 6);
    EXPECT_EQ(Grid.Rows(), 6);
}

// The current row selected among the last rows: it lands on the new last
// row, never past the end.
TEST_F(GridDelete, DeletingTheSelectedLastRowsKeepsTheCurrentRowInside)
{
    Grid.SetCurrentCell(1, 12);
    Grid.SelectRows(10, 12, true);
    Grid.DeleteSelectedRows();
    EXPECT_EQ(Grid.Rows(), 9);
    EXPECT_EQ(Grid.CurDisplayRow(), 9);
    // The deleted rows are the last three, so cutting the model to nine rows is the same deletion.
    Rows.resize(9);
    Check("after the last rows");
}

TEST_F(GridDelete, SelectedColumnsAndRowsGoAsTheModelSays)
{
    // The fixed seed makes the same picks in every run, so a failure can be repeated. A round may
    // pick nothing, in which case nothing may be deleted or reported.
    std::mt19937 Rng(3);
    for (int Round = 0; Round < 4; ++Round) {
        int32_t N = static_cast<int32_t>(Cols.size());
        // The picks start empty in each round. A selection that outlived its deletion would
        // therefore remove columns the model keeps, and Check would fail.
        std::vector<bool> Pick(static_cast<size_t>(N));
        for (int32_t C = 1; C <= N; ++C)
            if (Rng() % 3 == 0) {
                Grid.SelectCols(C, C, true);
                Pick[static_cast<size_t>(C - 1)] = true;
            }
        // The log is emptied here because it still holds the row events of the round before.
        Events.clear();
        Grid.DeleteSelectedCols();
        std::vector<ColModel> Kept;
        std::vector<std::string> Want;
        // The expected events run from the highest column down, while the kept columns are
        // gathered upwards to stay in data order.
        for (int32_t C = N; C >= 1; --C)
            if (Pick[static_cast<size_t>(C - 1)])
                Want.push_back("col " + std::to_string(C));
        for (int32_t C = 1; C <= N; ++C)
            if (!Pick[static_cast<size_t>(C - 1)])
                Kept.push_back(Cols[static_cast<size_t>(C - 1)]);
        Cols = Kept;
        EXPECT_EQ(Events, Want);
        Check("round " + std::to_string(Round));
        int32_t M = static_cast<int32_t>(Rows.size());
        std::vector<int32_t> KeptRows;
        for (int32_t R = 1; R <= M; ++R)
            if (Rng() % 4 == 0)
                Grid.SelectRows(R, R, true);
            else
                KeptRows.push_back(Rows[static_cast<size_t>(R - 1)]);
        Grid.DeleteSelectedRows();
        Rows = KeptRows;
        Check("rows round " + std::to_string(Round));
    }
}

// Moving column 2 to place 7 gives the display order 1, 3, 4, 5, 6, 7, 2, 8. Without data columns
// 3 and 4 this is 1, 5, 6, 7, 2, 8, so column 2 stands at place 5; the hidden column 6 still takes
// up a place.
TEST_F(GridDelete, HiddenColumnsAndMovedOrderSurvive)
{
    Grid.Col(6)->SetVisible(false);
    Cols[5].Visible = false;
    // The model needs no change for this, because it lists the columns in data order and a move
    // affects only the display order.
    Grid.Col(2)->SetDisplayCol(7);
    Grid.DeleteCols(3, 4);
    Cols.erase(Cols.begin() + 2, Cols.begin() + 4);
    Check("after hiding and moving");
    EXPECT_EQ(Grid.Col(2)->DisplayCol(), 5);
    EXPECT_EQ(Grid.GetDataCol(5), 2);
}
