// The display order of columns and rows checked against a plain model: a
// list of data numbers in display order, changed by count changes,
// insertions, deletions and moves in every grid mode. The grid's two maps
// (display to data, data to display) must stay inverse permutations that
// agree with the model, and the visible lists must name the visible ones.
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "grid/parts/TtsVisibleItems.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// One axis as a user sees it: data numbers in display order (index 0 is
// the heading or the row bar) and which data numbers are shown.
struct AxisModel
{
    // Order always begins with the 0 entry, and each rebuild puts it back first, so display
    // position P is simply index P.
    std::vector<int32_t> Order{0};
    // Indexed by data number, not by display position, so a flag stays with its column or row when
    // that one moves.
    std::vector<bool> Shown{true};

    // The entry for the heading or bar is not counted: an empty axis holds just the 0 and gives 0.
    int32_t Count() const { return static_cast<int32_t>(Order.size()) - 1; }

    // Shrinking drops the data numbers above N wherever they are displayed and keeps the others in
    // their relative order; growing appends the new numbers at the end. From 0 3 1 2, SetCount(2)
    // gives 0 1 2, and SetCount(4) after that gives 0 1 2 3 4.
    void SetCount(int32_t N)
    {
        std::vector<int32_t> Kept{0};
        for (size_t P = 1; P < Order.size(); ++P)
            if (Order[P] <= N)
                Kept.push_back(Order[P]);
        // Count() still reads the old Order here, since Kept replaces it only after the loop; when
        // N is not above the old count nothing is appended.
        for (int32_t D = Count() + 1; D <= N; ++D)
            Kept.push_back(D);
        Order = Kept;
        // Surviving numbers keep their flags and new ones start shown, so a hidden number that is
        // dropped and later grown again comes back visible.
        Shown.resize(static_cast<size_t>(N) + 1, true);
    }
    // The new item takes the next free data number and is then moved into place, so no existing
    // data number changes. Insert(1) on 0 1 2 first gives 0 1 2 3, then 0 3 1 2.
    void Insert(int32_t Display)
    {
        SetCount(Count() + 1);
        Move(Count(), Display);
    }
    // From and To are data numbers, both included, and need not be neighbours on display. Numbers
    // above To close the gap: deleting 2 to 3 from 0 4 2 1 3 5 leaves 0 2 1 3, as 4 becomes 2 and
    // 5 becomes 3.
    void Delete(int32_t From, int32_t To)
    {
        std::vector<int32_t> Kept{0};
        for (size_t P = 1; P < Order.size(); ++P) {
            int32_t D = Order[P];
            if (D < From)
                Kept.push_back(D);
            else if (D > To)
                Kept.push_back(D - (To - From + 1));
        }
        // The flags shift down exactly as the data numbers are renumbered; the + 1 is there
        // because erase excludes its end.
        Shown.erase(Shown.begin() + From, Shown.begin() + To + 1);
        Order = Kept;
    }
    // Data number Data goes to display position Display.
    void Move(int32_t Data, int32_t Display)
    {
        for (size_t P = 1; P < Order.size(); ++P)
            if (Order[P] == Data) {
                Order.erase(Order.begin() + static_cast<std::ptrdiff_t>(P));
                break;
            }
        // Inserting after the removal makes Data land exactly at Display in either direction:
        // Move(1, 3) on 0 1 2 3 goes through 0 2 3 to 0 2 3 1.
        Order.insert(Order.begin() + Display, Data);
    }
    int32_t DisplayOf(int32_t Data) const
    {
        for (size_t P = 0; P < Order.size(); ++P)
            if (Order[P] == Data)
                return static_cast<int32_t>(P);
        return -1;
    }
};

// Every number is followed by a space, the last one too, so expected strings must end in one; an
// empty list gives an empty string.
std::string Show(const std::vector<int32_t> &V)
{
    std::string S;
    for (int32_t X : V)
        S += std::to_string(X) + " ";
    return S;
}

class DisplayMaps : public ::testing::Test
{
protected:
    DisplayMaps()
    {
        Grid.SetBounds(0, 0, 300, 200);
        Grid.SetStoreData(true);
    }

    // The data rows the grid shows from display row 1 down, the insertion
    // row left out.
    std::vector<int32_t> ShownRows()
    {
        std::vector<int32_t> V;
        for (int32_t P = 1; P <= Grid.Rows(); ++P)
            V.push_back(Grid.GetDataRownr(P));
        return V;
    }

    // The first way the grid's maps, visible lists or current cell differ
    // from the model; empty when they agree.
    std::string Difference(const AxisModel &Cols, const AxisModel &Rows)
    {
        auto Differ = [](const std::string &What, const std::string &Have,
                         const std::string &Want) {
            return What + ": have " + Have + ", want " + Want;
        };
        // The insertion row counts in RowCount() but not in Rows(), and the model does not know
        // it. With 5 rows RowCount() is 7 in insert mode and 6 otherwise.
        const int32_t Extra = Grid.GridMode() == gmEditInsert ? 1 : 0;
        // The counts are compared first because the loops below run to the model's counts and ask
        // the grid for each of those positions.
        if (Grid.Cols() != Cols.Count() || Grid.ColCount() != Cols.Count() + 1)
            return Differ("columns", std::to_string(Grid.ColCount()), std::to_string(Cols.Count()));
        if (Grid.Rows() != Rows.Count() || Grid.RowCount() != Rows.Count() + 1 + Extra)
            return Differ("rows", std::to_string(Grid.RowCount()), std::to_string(Rows.Count()));
        std::vector<int32_t> GridCols{0}, GridRows{0};
        for (int32_t P = 1; P <= Cols.Count(); ++P) {
            const int32_t D = Grid.GetDataCol(P);
            GridCols.push_back(D);
            // The range is tested before D is used for the way back. If every position comes back
            // to itself, no two positions share a data number, so the map is a permutation.
            if (D < 1 || D > Cols.Count() || Grid.GetDisplayCol(D) != P)
                return Differ("column maps at " + std::to_string(P), std::to_string(D),
                              "an inverse");
        }
        for (int32_t P = 1; P <= Rows.Count(); ++P) {
            const int32_t D = Grid.GetDataRow(P);
            GridRows.push_back(D);
            if (D < 1 || D > Rows.Count() || Grid.GetDisplayRow(D) != P)
                return Differ("row maps at " + std::to_string(P), std::to_string(D), "an inverse");
        }
        // The round trips prove only that the maps are inverse to each other; this comparison
        // proves that the order is the expected one.
        if (GridCols != Cols.Order)
            return Differ("column order", Show(GridCols), Show(Cols.Order));
        if (GridRows != Rows.Order)
            return Differ("row order", Show(GridRows), Show(Rows.Order));
        const int32_t Last = Grid.RowCount() - 1;
        if (Extra && (Grid.GetDataRow(Last) != Last || Grid.GetDisplayRow(Last) != Last))
            return "the insertion row is not last";
        std::vector<int32_t> WantCols, WantRows, HaveCols, HaveRows;
        // The walk is in display order but the flag is looked up by data number, and the position
        // is what gets listed: order 0 3 1 2 with data column 1 hidden gives 1 3.
        for (int32_t P = 1; P <= Cols.Count(); ++P)
            if (Cols.Shown[static_cast<size_t>(Cols.Order[static_cast<size_t>(P)])])
                WantCols.push_back(P);
        for (int32_t P = 1; P <= Rows.Count(); ++P)
            if (Rows.Shown[static_cast<size_t>(Rows.Order[static_cast<size_t>(P)])])
                WantRows.push_back(P);
        // The insertion row has no flag in the model and is expected to be visible, after all data
        // rows.
        if (Extra)
            WantRows.push_back(Rows.Count() + 1);
        for (int32_t I = 1; I <= Grid.VisibleCols().VisibleCount(); ++I)
            HaveCols.push_back(Grid.VisibleCols().GetItem(I));
        for (int32_t I = 1; I <= Grid.VisibleRows().VisibleCount(); ++I)
            HaveRows.push_back(Grid.VisibleRows().GetItem(I));
        if (HaveCols != WantCols)
            return Differ("visible columns", Show(HaveCols), Show(WantCols));
        if (HaveRows != WantRows)
            return Differ("visible rows", Show(HaveRows), Show(WantRows));
        // Column 0 is accepted as current only when there are no columns; the row below is checked
        // against its upper bound alone, which in insert mode includes the insertion row.
        if (Grid.CurDisplayCol() < (Cols.Count() > 0 ? 1 : 0) ||
            Grid.CurDisplayCol() > Cols.Count())
            return Differ("current column", std::to_string(Grid.CurDisplayCol()), "inside");
        if (Grid.CurDisplayRow() > Rows.Count() + Extra)
            return Differ("current row", std::to_string(Grid.CurDisplayRow()), "inside");
        return "";
    }

    TtsGrid Grid{nullptr};
};

} // namespace

TEST_F(DisplayMaps, GrowingAGridInAppendModeShowsEveryRowOnce)
{
    Grid.SetCols(2);
    Grid.SetRows(6);
    Grid.SetGridMode(gmEditInsert);
    // Shrinking and growing again while the insertion row exists moves that row from display row 7
    // to 5 and then to 9, and the regrown rows 5 to 8 must come in before it.
    Grid.SetRows(4);
    Grid.SetRows(8);
    EXPECT_EQ(Show(ShownRows()), "1 2 3 4 5 6 7 8 ");
    EXPECT_NE(Grid.GetDisplayRow(5), Grid.GetDisplayRow(6));
    // What each display row paints is its own row's value.
    for (int32_t R = 1; R <= 8; ++R)
        Grid.SetCellValue(1, R, Variant(R));
    for (int32_t P = 1; P <= 8; ++P)
        EXPECT_EQ(VarToStr(Grid.GetCellValue(1, Grid.GetDataRownr(P))), std::to_string(P));
}

// Random counts, insertions, deletions, moves and hiding in each grid mode,
// against the model after every step.
TEST_F(DisplayMaps, RandomChangesKeepTheMapsInversePermutations)
{
    const TtsGridMode Modes[] = {gmEdit, gmEditInsert, gmBrowse, gmListBox};
    for (TtsGridMode Mode : Modes) {
        // A fixed seed for each mode repeats the same steps on each run, so a reported step number
        // can be reached again.
        std::mt19937 Random(27u + Mode);
        auto Pick = [&](int32_t Low, int32_t High) {
            return std::uniform_int_distribution<int32_t>(Low, High)(Random);
        };
        // One grid serves all the modes, so it is emptied first to match the fresh models, which
        // expect columns and rows in plain order and all shown.
        Grid.SetGridMode(gmEdit);
        Grid.SetCols(0);
        Grid.SetRows(0);
        Grid.SetGridMode(Mode);
        AxisModel Cols, Rows;
        Grid.SetCols(3);
        Cols.SetCount(3);
        Grid.SetRows(5);
        Rows.SetCount(5);
        ASSERT_EQ(Difference(Cols, Rows), "");
        for (int Step = 0; Step < 300; ++Step) {
            std::string Did;
            // Both bounds are included; 9 has no case of its own and goes to the default branch.
            switch (Pick(0, 9)) {
            case 0: {
                int32_t N = Pick(0, 12);
                Grid.SetRows(N);
                Rows.SetCount(N);
                Did = "SetRows " + std::to_string(N);
                break;
            }
            case 1: {
                int32_t N = Pick(0, 7);
                Grid.SetCols(N);
                Cols.SetCount(N);
                Did = "SetCols " + std::to_string(N);
                break;
            }
            case 2: {
                // The extra position allows an insertion after the last row, and keeps the range
                // valid at 1 to 1 when there are no rows.
                int32_t P = Pick(1, Rows.Count() + 1);
                Grid.InsertRow(P);
                Rows.Insert(P);
                Did = "InsertRow " + std::to_string(P);
                break;
            }
            case 3: {
                int32_t P = Pick(1, Cols.Count() + 1);
                Grid.InsertCol(P);
                Cols.Insert(P);
                Did = "InsertCol " + std::to_string(P);
                break;
            }
            case 4: {
                // Pick(1, 0) would be an invalid range for the distribution. The continue goes to
                // the next step of the loop, so a skipped step still counts among the 300 and is
                // not compared.
                if (Rows.Count() == 0)
                    continue;
                int32_t From = Pick(1, Rows.Count());
                // Up to three rows go at once, cut off at the last: From 5 of 5 rows gives To 5
                // whatever was picked.
                int32_t To = std::min(Rows.Count(), From + Pick(0, 2));
                Grid.DeleteRows(From, To);
                Rows.Delete(From, To);
                Did = "DeleteRows " + std::to_string(From) + " " + std::to_string(To);
                break;
            }
            case 5: {
                if (Cols.Count() == 0)
                    continue;
                int32_t From = Pick(1, Cols.Count());
                int32_t To = std::min(Cols.Count(), From + Pick(0, 1));
                Grid.DeleteCols(From, To);
                Cols.Delete(From, To);
                Did = "DeleteCols " + std::to_string(From) + " " + std::to_string(To);
                break;
            }
            case 6: {
                if (Rows.Count() == 0)
                    continue;
                // Data is a data number and To a display position, in the order both
                // SetDisplayRownr and the model's Move take them.
                int32_t Data = Pick(1, Rows.Count());
                int32_t To = Pick(1, Rows.Count());
                Grid.SetDisplayRownr(Data, To);
                Rows.Move(Data, To);
                Did = "move row " + std::to_string(Data) + " to " + std::to_string(To);
                break;
            }
            case 7: {
                if (Cols.Count() == 0)
                    continue;
                int32_t Data = Pick(1, Cols.Count());
                int32_t To = Pick(1, Cols.Count());
                Grid.Col(Data)->SetDisplayCol(To);
                Cols.Move(Data, To);
                Did = "move column " + std::to_string(Data) + " to " + std::to_string(To);
                break;
            }
            case 8: {
                if (Rows.Count() == 0)
                    continue;
                int32_t Data = Pick(1, Rows.Count());
                bool Shown = Pick(0, 1) == 1;
                Grid.SetRowVisible(Data, Shown);
                Rows.Shown[static_cast<size_t>(Data)] = Shown;
                Did = "row " + std::to_string(Data) + (Shown ? " shown" : " hidden");
                break;
            }
            default: {
                if (Cols.Count() == 0)
                    continue;
                int32_t Data = Pick(1, Cols.Count());
                bool Shown = Pick(0, 1) == 1;
                Grid.Col(Data)->SetVisible(Shown);
                Cols.Shown[static_cast<size_t>(Data)] = Shown;
                Did = "column " + std::to_string(Data) + (Shown ? " shown" : " hidden");
                break;
            }
            }
            // The first difference in each mode is reported, the rest
            // would follow from it.
            const std::string Diff = Difference(Cols, Rows);
            if (!Diff.empty()) {
                ADD_FAILURE() << "mode " << int(Mode) << " step " << Step << ": " << Did << ": "
                              << Diff;
                // Being outside the switch, this break ends the step loop, and the next mode still
                // runs.
                break;
            }
        }
    }
}
