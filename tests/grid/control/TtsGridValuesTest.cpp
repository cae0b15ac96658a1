// A grid's counts, cell values and the cell-loaded event.
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCellPropSet.h"
#include "grid/parts/TtsCol.h"
#include "grid/support/Tts2DStorage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reads and writes cells of a small TtsGrid and changes its counts, checking what is kept, what is
// dropped and what is refused. A read takes the stored value, if storing is on, and passes it
// through the cell-loaded event before the caller gets it. The fixture's handler notes the value
// in Calls and then, if Replace is set, puts another in its place, so a test can tell what the
// grid offered from what the reader received. Storing is off in a new grid, so tests that need
// kept values switch it on first.
struct Loaded
{
    int32_t Col;
    int32_t Row;
    AnsiString Value;
};

class GridValues : public ::testing::Test
{
protected:
    GridValues()
    {
        Grid.SetName("tsGrid1");
        Grid.OnCellLoaded = [this](TObject *, int32_t C, int32_t R, Variant &V) {
            // Recorded before the replacement, so Calls holds the value as it reached the event.
            Calls.push_back({C, R, VarToStr(V)});
            if (Replace)
                V = Variant(*Replace);
        };
    }

    TtsGrid Grid{nullptr};
    std::vector<Loaded> Calls;
    // Null leaves loaded values as they are. Otherwise it points to a string pointer that must
    // outlive the reads; the tests use static ones.
    const char *const *Replace = nullptr;
};

TEST_F(GridValues, NewGridHasItsDefaults)
{
    EXPECT_EQ(Grid.Cols(), 4);
    EXPECT_EQ(Grid.Rows(), 4);
    EXPECT_EQ(Grid.ColCount(), 5);
    EXPECT_EQ(Grid.RowCount(), 5);
    EXPECT_EQ(Grid.GetRowBarWidth(), 14);
    EXPECT_EQ(Grid.GetHeadingHeight(), 15);
    EXPECT_EQ(Grid.GetColWidths(0), 14);
    EXPECT_EQ(Grid.GetRowHeights(0), 15);
    EXPECT_EQ(Grid.GetRowHeights(1), 14);
    EXPECT_EQ(Grid.GridMode(), gmEdit);
    EXPECT_FALSE(Grid.StoreData());
    EXPECT_EQ(Grid.GetCurrentDataCol(), 1);
    EXPECT_EQ(Grid.GetCurrentDataRow(), 1);
    EXPECT_EQ(Grid.GetVersion(), "2.20.26");
    // The version cannot be changed: setting it is accepted and has no effect.
    Grid.SetVersion("9.9");
    EXPECT_EQ(Grid.GetVersion(), "2.20.26");
    EXPECT_EQ(Grid.FixedWidth(), 14);
    EXPECT_EQ(Grid.FixedHeight(), 15);
}

TEST_F(GridValues, StoredValueIsLoadedOnceAndMayBeReplacedInTheEvent)
{
    Grid.SetStoreData(true);
    Grid.SetCellValue(2, 3, Variant("abc"));
    EXPECT_EQ(VarToStr(Grid.GetCellValue(2, 3)), "abc");
    // One call after a write and a read: writing the value does not fire the event.
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Col, 2);
    EXPECT_EQ(Calls[0].Row, 3);
    EXPECT_EQ(Calls[0].Value, "abc");

    static const char *const Other = "xyz";
    Replace = &Other;
    EXPECT_EQ(VarToStr(Grid.GetCellValue(2, 3)), "xyz");
    // The handler's replacement reaches the reader only; the store keeps "abc".
    EXPECT_EQ(VarToStr(Grid.Store()->GetValue(2, 3)), "abc");
}

TEST_F(GridValues, WithoutStoreOnlyTheEventGivesValues)
{
    Grid.SetCellValue(1, 1, Variant("kept nowhere"));
    EXPECT_TRUE(Grid.GetCellValue(1, 1).IsEmpty());
    static const char *const Given = "from the event";
    Replace = &Given;
    EXPECT_EQ(VarToStr(Grid.GetCellValue(1, 1)), "from the event");
    // The first read also fired the event, though it had no value to offer.
    EXPECT_EQ(Calls.size(), 2u);
}

TEST_F(GridValues, TextCellStoresNumbersAsText)
{
    Grid.SetStoreData(true);
    Grid.SetCellValue(1, 1, Variant(int32_t{5}));
    EXPECT_EQ(Grid.Store()->GetValueType(1, 1), vtpString);
    EXPECT_TRUE(Grid.GetCellValue(1, 1).IsString());
    EXPECT_EQ(VarToStr(Grid.GetCellValue(1, 1)), "5");
}

TEST_F(GridValues, NoneCellGivesNothingAndFiresNoEvent)
{
    Grid.Col(2)->SetControlType(ctNone);
    EXPECT_TRUE(Grid.GetCellValue(2, 1).IsEmpty());
    EXPECT_TRUE(Calls.empty());
}

TEST_F(GridValues, ReadingInsideTheEventIsRefused)
{
    // Takes the place of the fixture's handler. Reading 2,2 fires it, and its own read of 1,1
    // throws out through the outer read.
    Grid.OnCellLoaded = [this](TObject *, int32_t, int32_t, Variant &) { Grid.GetCellValue(1, 1); };
    try {
        Grid.GetCellValue(2, 2);
        FAIL();
    } catch (const EInvalidGridOperation &E) {
        EXPECT_EQ(E.Message(),
                  "tsGrid1: Cannot get Cell property value while in OnCellLoaded event");
    }
    // The exception passed through the outer read, and the grid must still have left its in-event
    // state, or later reads would be refused too.
    EXPECT_FALSE(Grid.InCellLoaded());
}

TEST_F(GridValues, CheckGridDataDropsOnlyKindsThatNoLongerFit)
{
    Grid.SetStoreData(true);
    Grid.SetCellValue(1, 1, Variant("text"));
    // Text is kept under a check control, and the number written next is stored as an integer. The
    // change to a picture control then drops both.
    Grid.Col(1)->SetControlType(ctCheck);
    EXPECT_EQ(Grid.Store()->GetValueType(1, 1), vtpString);
    Grid.SetCellValue(1, 2, Variant(uint8_t{1}));
    EXPECT_EQ(Grid.Store()->GetValueType(1, 2), vtpInteger);
    Grid.Col(1)->SetControlType(ctPicture);
    EXPECT_EQ(Grid.Store()->GetValueType(1, 1), vtpNone);
    EXPECT_EQ(Grid.Store()->GetValueType(1, 2), vtpNone);
}

TEST_F(GridValues, ShrinkingColsDropsColumnsWithTheirValuesAndProperties)
{
    Grid.SetStoreData(true);
    Grid.SetCellValue(3, 1, Variant("c3"));
    Grid.SetCellValue(4, 1, Variant("c4"));
    Grid.SetCellColor(4, 2, clRed);
    Grid.SetCols(2);
    EXPECT_EQ(Grid.Cols(), 2);
    EXPECT_EQ(Grid.ColCount(), 3);
    EXPECT_EQ(Grid.GetCellPropSet()->Count(), 0);
    // Growing back to 4 makes new, empty columns: values and colour went with the old ones and do
    // not return.
    Grid.SetCols(4);
    EXPECT_TRUE(Grid.GetCellValue(3, 1).IsEmpty());
    EXPECT_TRUE(Grid.GetCellValue(4, 1).IsEmpty());
    EXPECT_EQ(Grid.GetCellColor(4, 2), clNone);
}

TEST_F(GridValues, CountsZeroAndNegative)
{
    struct Case
    {
        int32_t Given;
        int32_t Expected;
    };
    // Negative counts are taken as 0, and a grid emptied to 0 can grow again to 7.
    for (Case C : {Case{0, 0}, Case{-5, 0}, Case{7, 7}, Case{1, 1}}) {
        Grid.SetCols(C.Given);
        Grid.SetRows(C.Given);
        EXPECT_EQ(Grid.Cols(), C.Expected) << C.Given;
        EXPECT_EQ(Grid.Rows(), C.Expected) << C.Given;
        EXPECT_EQ(Grid.ColCount(), C.Expected + 1);
        EXPECT_EQ(Grid.RowCount(), C.Expected + 1);
    }
}

TEST_F(GridValues, CountsNearTheLimitAreRefused)
{
    // Adding the fixed line to INT32_MAX would overflow, but 1 << 30 is refused as well, so the
    // limit lies below the type's own. A refusal leaves the old counts in place.
    for (int32_t N : {INT32_MAX, INT32_MAX - 1, 1 << 30}) {
        try {
            Grid.SetCols(N);
            FAIL() << N;
        } catch (const EInvalidGridOperation &E) {
            EXPECT_EQ(E.Message(), "tsGrid1: Grid too large for operation");
        }
        EXPECT_THROW(Grid.SetRows(N), EInvalidGridOperation);
    }
    EXPECT_EQ(Grid.Cols(), 4);
    EXPECT_EQ(Grid.Rows(), 4);
}

TEST_F(GridValues, InsertRowShowsTheNewRowFirst)
{
    Grid.SetStoreData(true);
    Grid.SetRows(3);
    for (int32_t R = 1; R <= 3; ++R)
        Grid.SetCellValue(1, R, Variant(AnsiString(1, char('a' + R - 1))));
    std::vector<int32_t> Inserted;
    Grid.OnInsertRow = [&](TObject *, int32_t R, bool) { Inserted.push_back(R); };
    // The new row gets data index 4, after the existing ones, and is only shown first. Data row 3
    // moves to display row 4 and keeps its "c", and the event reports the data index, 4.
    Grid.InsertRow(1);
    EXPECT_EQ(Grid.Rows(), 4);
    EXPECT_EQ(Grid.GetDataRow(1), 4);
    EXPECT_EQ(Grid.GetDataRow(2), 1);
    EXPECT_EQ(Grid.GetDisplayRow(3), 4);
    EXPECT_EQ(VarToStr(Grid.GetCellValue(1, 3)), "c");
    EXPECT_TRUE(Grid.GetCellValue(1, 4).IsEmpty());
    EXPECT_EQ(Inserted, std::vector<int32_t>{4});
}

TEST_F(GridValues, EditInsertAddsOneBaseRowOnly)
{
    Grid.SetGridMode(gmEditInsert);
    EXPECT_EQ(Grid.Rows(), 4);
    // Four rows, the heading and the insert row make 6. Switching the insert row off turns it into
    // an ordinary fifth row, so Rows grows while RowCount stays; switching it on again adds
    // another, giving 7.
    EXPECT_EQ(Grid.RowCount(), 6);
    Grid.SetInsertRowOff();
    EXPECT_EQ(Grid.Rows(), 5);
    EXPECT_EQ(Grid.RowCount(), 6);
    Grid.SetInsertRowOn();
    EXPECT_EQ(Grid.Rows(), 5);
    EXPECT_EQ(Grid.RowCount(), 7);
    Grid.SetGridMode(gmEdit);
    EXPECT_EQ(Grid.RowCount(), 6);
}

} // namespace
