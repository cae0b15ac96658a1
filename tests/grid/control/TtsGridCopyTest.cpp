// Copying one grid into another, in whole or by kinds of properties, and
// returning kinds to the defaults of a fresh grid.
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCellPropSet.h"
#include "grid/parts/TtsCol.h"
#include "grid/support/Tts2DStorage.h"

#include <gtest/gtest.h>

namespace {

// The source is given one change of each sort, in column order, heading, row, cell, value and
// mode, so that a kind left out of Assign fails its own check.
TEST(GridCopy, AssignGivesEqualCountsOrderPropertiesAndValues)
{
    TtsGrid Source(nullptr);
    Source.SetStoreData(true);
    Source.SetCols(6);
    Source.SetRows(9);
    // Column 2 goes to place 5 and the display order becomes 1, 3, 4, 5, 2, 6, so columns 3, 4 and
    // 5 each move one place left. Taken in data order, the new places are 5, 2, 3, 4, the list
    // expected of OnColMoved.
    Source.Col(2)->SetDisplayCol(5);
    Source.Col(3)->SetColor(clRed);
    Source.Col(4)->SetHeading("Age");
    Source.SetRowColor(7, clBlue);
    Source.SetCellColor(1, 2, clGreen);
    Source.SetCellValue(6, 9, Variant("last"));
    Source.SetGridMode(gmBrowse);
    Source.SetDefaultRowHeight(20);

    TtsGrid Dest(nullptr);
    std::vector<int32_t> Moves;
    // The handler must be in place before Assign, because the moves are reported while it runs.
    Dest.OnColMoved = [&](TObject *, int32_t To, int32_t, bool) { Moves.push_back(To); };
    Dest.Assign(&Source);

    EXPECT_EQ(Dest.Cols(), 6);
    EXPECT_EQ(Dest.Rows(), 9);
    for (int32_t D = 0; D < Dest.ColCount(); ++D)
        EXPECT_EQ(Dest.GetDataCol(D), Source.GetDataCol(D)) << D;
    EXPECT_EQ(Dest.Col(3)->Color(), clRed);
    EXPECT_EQ(Dest.Col(4)->GetHeading(), "Age");
    EXPECT_EQ(Dest.GetRowColor(7), clBlue);
    EXPECT_EQ(Dest.GetCellColor(1, 2), clGreen);
    // The two grids must hold separate cell elements; with a shared one, a later colour change in
    // one grid would show in the other.
    EXPECT_NE(Dest.GetCellElement(1, 2, true), Source.GetCellElement(1, 2, true));
    EXPECT_EQ(VarToStr(Dest.GetCellValue(6, 9)), "last");
    EXPECT_EQ(Dest.GridMode(), gmBrowse);
    EXPECT_EQ(Dest.DefaultRowHeight(), 20);
    // Every column whose place changed is reported once, at its new place.
    EXPECT_EQ(Moves, (std::vector<int32_t>{5, 2, 3, 4}));
    EXPECT_EQ(Dest.GetColWidths(Dest.GetDisplayCol(2)), Source.GetColWidths(5));
}

// Both defaults differ in the source, but only the rows bit is passed: the height of 30 arrives
// while the column width stays at 64 instead of becoming 90.
TEST(GridCopy, OnlyRowsStillCopiesTheDefaultRowHeight)
{
    TtsGrid Source(nullptr);
    TtsGrid Dest(nullptr);
    Source.SetDefaultRowHeight(30);
    Source.SetDefaultColWidth(90);
    Dest.AssignPropKinds(&Source, PropKindBit(pkRows), false);
    EXPECT_EQ(Dest.DefaultRowHeight(), 30);
    EXPECT_EQ(Dest.DefaultColWidth(), 64);
}

TEST(GridCopy, CopyDataDropsColumnsBeyondThisGrid)
{
    TtsGrid Source(nullptr);
    Source.SetStoreData(true);
    Source.SetCols(6);
    Source.SetCellValue(2, 1, Variant("kept"));
    Source.SetCellValue(6, 1, Variant("dropped"));
    TtsGrid Dest(nullptr);
    // Dest sets neither its column count nor StoreData, so the copy itself must turn the store on.
    Dest.CopyData(&Source);
    EXPECT_TRUE(Dest.StoreData());
    EXPECT_EQ(VarToStr(Dest.GetCellValue(2, 1)), "kept");
    // The store is asked directly, since the value in question lies in a column outside the grid.
    EXPECT_EQ(Dest.Store()->GetValueType(6, 1), vtpNone);
}

TEST(GridCopy, ResetCellsDropsCellPropertiesAndTheStore)
{
    TtsGrid Grid(nullptr);
    Grid.SetStoreData(true);
    Grid.SetCellColor(1, 1, clRed);
    Grid.SetCellValue(1, 1, Variant("x"));
    Grid.Col(1)->SetColor(clBlue);
    Grid.ResetPropKinds(PropKindBit(pkCells));
    EXPECT_EQ(Grid.GetCellPropSet()->Count(), 0);
    EXPECT_FALSE(Grid.StoreData());
    // The column colour belongs to another kind than pkCells, so it must outlive the reset.
    EXPECT_EQ(Grid.Col(1)->Color(), clBlue);
}

} // namespace
