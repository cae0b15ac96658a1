// The grid follows a rescaled form and measures the texts of its cells and
// headings.
#include "grid/control/TtsGrid.h"
#include "platform/vcl/Exception.h"
#include "tests/grid/control/TtsBaseGridTestAccess.h"

#include <gtest/gtest.h>

// Each check builds a grid without a form, changes it through its setters and reads the outcome
// back. Scaling multiplies sizes by the fraction given to ChangeScale, while text measuring and
// view moves first get a window through HandleNeeded. WatchingGrid collects the announcements of a
// moved view in order of arrival, and TtsBaseGridTestAccess shows inner state such as the pending
// actions.
TEST(GridScaling, AutoScaleMultipliesSizesAndOwnFonts)
{
    TtsGrid G(nullptr);
    G.SetCols(2);
    G.SetRows(3);
    G.Col(1)->SetWidth(40);
    TFont Big;
    Big.SetSize(10);
    G.Col(2)->SetFont(&Big);
    G.SetRowHeight(2, 20);
    G.SetAutoScale(true);
    // The starting sizes are pinned because the table below derives its results from them: 15 * 3
    // / 2 is 22.5 and becomes 23, 14 * 3 / 2 is 21.
    ASSERT_EQ(G.GetHeadingHeight(), 15);
    ASSERT_EQ(G.GetRowBarWidth(), 14);
    G.ChangeScale(3, 2); // 150 %
    struct Case
    {
        const char *Name;
        int32_t Got;
        int32_t Want;
    };
    // The getters run while this array is filled, so it has to stand after ChangeScale.
    const Case Cases[] = {
        {"heading height 15 to 22.5, rounded", G.GetHeadingHeight(), 23},
        {"row bar width 14", G.GetRowBarWidth(), 21},
        {"default row height 14", G.DefaultRowHeight(), 21},
        {"default column width 64", G.DefaultColWidth(), 96},
        {"column width 40", G.Col(1)->Width(), 60},
        {"own row height 20", G.GetRowHeight(2), 30},
        {"own column font 10", G.Col(2)->OwnFont()->Size(), 15},
    };
    for (const Case &K : Cases)
        EXPECT_EQ(K.Got, K.Want) << K.Name;
    EXPECT_FALSE(TtsBaseGridTestAccess::ColResizing(G));
    EXPECT_FALSE(TtsBaseGridTestAccess::RowResizing(G));
}

TEST(GridScaling, NothingChangesWhenEqualOrWithoutAutoScale)
{
    TtsGrid G(nullptr);
    G.SetAutoScale(true);
    // A ratio of 2 to 2 is one, so even with auto scale on the sizes stay.
    G.ChangeScale(2, 2);
    EXPECT_EQ(G.GetHeadingHeight(), 15);
    G.SetAutoScale(false);
    G.ChangeScale(3, 2);
    EXPECT_EQ(G.GetHeadingHeight(), 15);
    EXPECT_EQ(G.DefaultColWidth(), 64);
}

TEST(GridTextSize, LinesAndHeightsOfCellsAndHeadings)
{
    TtsGrid G(nullptr);
    G.SetBorderStyle(bsNone);
    G.SetBounds(0, 0, 300, 200);
    G.HandleNeeded();
    G.SetStoreData(true);
    G.SetCols(2);
    G.SetRows(2);
    G.Col(1)->SetWidth(60);
    G.SetWordWrap(wwOn);
    G.SetCellValue(1, 1, Variant("one two three four five six seven"));
    G.SetCellValue(2, 1, Variant("x"));
    // One line of text is the unit: a cell adds 1 to it, so the single-line cell measures One + 1
    // and the wrapped one must exceed that.
    int32_t One = G.CalcTextHeight();
    ASSERT_GT(One, 0);
    EXPECT_GT(G.GetCellTextLines(1, 1), 1) << "wrapped in a narrow column";
    EXPECT_EQ(G.GetCellTextLines(2, 1), 1);
    EXPECT_EQ(G.GetCellTextHeight(2, 1), One + 1);
    EXPECT_GT(G.GetCellTextHeight(1, 1), One + 1);

    G.Col(2)->SetControlType(ctCheck);
    EXPECT_EQ(G.GetCellTextLines(2, 1), 0) << "only text cells are measured";

    // The heading is measured as stored, with its "&".
    G.Col(1)->SetHeading("&Name");
    G.Col(2)->SetHeading("Name");
    TCanvas *C = G.Canvas();
    C->SetFont(G.HeadingFont());
    EXPECT_EQ(G.GetHeadingTextLines(1), 1);
    EXPECT_GT(C->TextWidth("&Name"), C->TextWidth("Name"));

    // Two columns and two rows exist, so 3 is just past the end in either direction and raises
    // instead of measuring as 0.
    EXPECT_THROW(G.GetCellTextLines(3, 1), EInvalidGridOperation);
    EXPECT_THROW(G.GetCellTextLines(1, 3), EInvalidGridOperation);
}

namespace {

struct Move
{
    int32_t OldCol, OldRow, NewCol, NewRow;
};

class WatchingGrid : public TtsGrid
{
public:
    WatchingGrid() : TtsGrid(nullptr) {}
    std::vector<Move> Moves;
    void TopLeftChangedEvent(int32_t OldCol, int32_t OldRow, int32_t NewCol, int32_t NewRow,
                             bool) override
    {
        Moves.push_back(Move{OldCol, OldRow, NewCol, NewRow});
    }
};

} // namespace

TEST(GridTopLeft, AMoveIsAnnouncedOnceAndWaitsDuringFastAssign)
{
    WatchingGrid G;
    G.SetBorderStyle(bsNone);
    // Room for the heading of 15 and five rows of 14, far fewer than the 30 rows, so the view can
    // scroll.
    G.SetBounds(0, 0, 200, 15 + 5 * 14);
    G.SetRows(30);
    G.HandleNeeded();
    G.SetTopRow(5);
    ASSERT_EQ(G.Moves.size(), 1u);
    EXPECT_EQ(G.Moves[0].OldRow, 1);
    EXPECT_EQ(G.Moves[0].NewRow, 5);
    EXPECT_TRUE(G.Scrolled());

    // Beyond the largest top row the view snaps back, announced once from
    // where it was.
    G.SetTopRow(40 > G.RowCount() - 1 ? G.RowCount() - 1 : 40);
    ASSERT_EQ(G.Moves.size(), 2u);
    EXPECT_EQ(G.Moves[1].OldRow, 5);
    EXPECT_EQ(G.Moves[1].NewRow, G.GetMaxTopRow());
    EXPECT_EQ(G.TopRow(), G.GetMaxTopRow());

    G.SetFastAssign(true);
    G.SetTopRow(3);
    EXPECT_EQ(G.Moves.size(), 2u) << "waits while fast assign is on";
    EXPECT_NE(TtsBaseGridTestAccess::PendingActions(G) & gacTopLeftChanged, 0);
    // Turning fast assign off delivers the held-back move at once, clears the pending flag and
    // leaves painting enabled.
    G.SetFastAssign(false);
    ASSERT_EQ(G.Moves.size(), 3u);
    EXPECT_EQ(G.Moves[2].NewRow, 3);
    EXPECT_EQ(TtsBaseGridTestAccess::PendingActions(G), 0);
    EXPECT_TRUE(G.GetEnablePaint());
}
