// Keys through the window's message handlers and clicks through the mouse:
// the application hears keys first, the key map moves the current cell by
// exact shift state, clicks report the cells under the press and the release
// (or the editor's own click on the current cell), and the view is placed
// inside its limits. A grid whose edit refuses to end keeps its rows.
#include "grid/control/TtsGrid.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/VirtualKeys.h"
#include "tests/grid/control/GridFixture.h"
#include "grid/support/TtsSelection.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using GridFixture::ColW;
using GridFixture::HeadH;
using GridFixture::RowBarW;
using GridFixture::RowH;

// A grid with 6 columns and 40 rows, row 5 hidden and data row 1 fixed.
class GridKeys : public ::testing::Test
{
protected:
    GridKeys()
    {
        KeyStates::Reset();
        Clock::Set(10000);
        Form.SetBounds(0, 0, 400, 300);
        // Without scroll bars, ten rows and four columns fill the window.
        GridFixture::Place(Grid, Form, {6, 40, 4, 10});
        Grid.SetRowVisible(5, false);
        GridFixture::ShowFocused(Form, Grid);
    }
    ~GridKeys() override
    {
        Clock::Release();
        KeyStates::Reset();
    }

    // Sends the key's message with the shift state held; answers whether it
    // was taken, which the keyboard's own path does not give back.
    bool Press(uint16_t Key, TShiftState Shift)
    {
        KeyStates::SetDown(VK_SHIFT, Shift.Contains(ssShift));
        KeyStates::SetDown(VK_CONTROL, Shift.Contains(ssCtrl));
        intptr_t Taken = Grid.Perform(WM_KEYDOWN, Key, Shift.Contains(ssAlt) ? KF_ALTDOWN_DATA : 0);
        KeyStates::Reset();
        return Taken != 0;
    }

    // The key typed with the shift state held, as the keyboard gives it.
    void Type(uint16_t Key, TShiftState Shift) { GridFixture::Key(Form, Key, '\0', Shift); }

    TForm Form{nullptr};
    TtsGrid Grid{nullptr};
};

} // namespace

TEST_F(GridKeys, TheKeyMapMovesTheCurrentCellByExactShiftState)
{
    struct Case
    {
        const char *Name;
        int32_t Col, Row; // the current cell before
        uint16_t Key;
        TShiftState Shift;
        int32_t WantCol, WantRow;
        bool Taken;
    };
    const TShiftState None{}, Shift{ssShift}, Ctrl{ssCtrl},
        CtrlShift = TShiftState(ssCtrl) + TShiftState(ssShift);
    const std::vector<Case> Cases{
        {"down", 2, 2, VK_DOWN, None, 2, 3, true},
        {"down over the hidden row", 2, 4, VK_DOWN, None, 2, 6, true},
        {"up over the hidden row", 2, 6, VK_UP, None, 2, 4, true},
        {"down on the last row", 2, 40, VK_DOWN, None, 2, 40, true},
        {"right", 2, 2, VK_RIGHT, None, 3, 2, true},
        {"left on the first column wraps back", 1, 2, VK_LEFT, None, 6, 1, true},
        {"right on the last column wraps over the hidden row", 6, 4, VK_RIGHT, None, 1, 6, true},
        {"left on the first cell", 1, 1, VK_LEFT, None, 1, 1, true},
        {"tab", 3, 3, VK_TAB, None, 4, 3, true},
        {"tab wraps to the next row", 6, 3, VK_TAB, None, 1, 4, true},
        {"shift tab wraps back", 1, 6, VK_TAB, Shift, 6, 4, true},
        {"tab on the last cell", 6, 40, VK_TAB, None, 6, 40, true},
        {"ctrl home", 4, 20, VK_HOME, Ctrl, 1, 1, true},
        {"ctrl end", 1, 1, VK_END, Ctrl, 6, 40, true},
        {"ctrl shift end is not the grid's", 1, 1, VK_END, CtrlShift, 1, 1, false},
        {"home alone is not the grid's", 3, 3, VK_HOME, None, 3, 3, false},
        // Ten rows fit; the hidden row takes no room, so a page is eleven.
        {"page down", 2, 2, VK_NEXT, None, 2, 13, true},
        {"page down at the end", 2, 38, VK_NEXT, None, 2, 40, true},
        {"page up at the top", 2, 2, VK_PRIOR, None, 2, 1, true},
    };
    // As the keyboard gives the keys, and as their messages, whose answer
    // (whether the grid used the key) decides whether it goes on to the form.
    for (const bool ByMessages : {false, true})
        for (const Case &K : Cases) {
            const std::string Name = std::string(K.Name) + (ByMessages ? ", by messages" : "");
            Grid.SetCurrentCell(K.Col, K.Row);
            if (ByMessages) {
                EXPECT_EQ(Press(K.Key, K.Shift), K.Taken) << Name;
            } else {
                Type(K.Key, K.Shift);
            }
            EXPECT_EQ(Grid.CurDisplayCol(), K.WantCol) << Name;
            EXPECT_EQ(Grid.CurDisplayRow(), K.WantRow) << Name;
            // The current cell is in view after every move.
            EXPECT_TRUE(Grid.RowInView(Grid.CurDisplayRow()) ||
                        Grid.CurDisplayRow() < Grid.TopRow())
                << Name;
            EXPECT_GE(Grid.CurDisplayRow(), Grid.TopRow()) << Name;
        }
    Grid.TabRowWrap = false;
    Grid.SetCurrentCell(6, 3);
    EXPECT_TRUE(Press(VK_TAB, None));
    EXPECT_EQ(Grid.CurDisplayRow(), 3);
}

TEST_F(GridKeys, TheApplicationHearsTheKeyFirstAndMayTakeIt)
{
    std::vector<uint16_t> Heard;
    Grid.OnKeyDown = [&](TObject *, uint16_t &Key, TShiftState) {
        Heard.push_back(Key);
        if (Key == VK_DOWN)
            Key = 0;
    };
    Grid.SetCurrentCell(2, 2);
    EXPECT_TRUE(Press(VK_DOWN, {}));
    EXPECT_EQ(Grid.CurDisplayRow(), 2);
    EXPECT_TRUE(Press(VK_RIGHT, {}));
    EXPECT_EQ(Grid.CurDisplayCol(), 3);
    EXPECT_EQ(Heard, (std::vector<uint16_t>{VK_DOWN, VK_RIGHT}));
}

TEST_F(GridKeys, ASelectedRowMovesWithTheCurrentRow)
{
    Grid.SetCurrentCell(2, 3);
    Grid.SelectRows(3, 3, true);
    EXPECT_TRUE(Press(VK_DOWN, {}));
    EXPECT_EQ(Grid.RowSelection().Count(), 1);
    EXPECT_TRUE(Grid.RowSelection().GetSelected(4));
}

TEST_F(GridKeys, ClicksReportTheCellsUnderPressAndRelease)
{
    struct Click
    {
        int32_t DownCol, DownRow, UpCol, UpRow;
        TtsClickPosition DownPos, UpPos;
    };
    std::vector<Click> Clicks;
    Grid.OnClickCell = [&](TObject *, int32_t DC, int32_t DR, int32_t UC, int32_t UR,
                           TtsClickPosition DP, TtsClickPosition UP) {
        Clicks.push_back({DC, DR, UC, UR, DP, UP});
    };
    auto X = [](int32_t Col) { return Col == 0 ? 3 : RowBarW + (Col - 1) * ColW + 5; };
    auto Y = [](int32_t Row) { return Row == 0 ? 3 : HeadH + (Row - 1) * RowH + 5; };
    struct Case
    {
        TtsGridMode Mode;
        int32_t C1, R1, C2, R2;
        Click Want;
        int32_t CurCol, CurRow;
    };
    const std::vector<Case> Cases{
        {gmEdit, 3, 4, 3, 4, {3, 4, 3, 4, cpCell, cpCell}, 3, 4},
        // In edit mode the press on a cell goes on to the editor shown
        // there, which keeps the mouse: its click is on the current cell,
        // wherever the button goes up.
        {gmEdit, 2, 2, 4, 6, {2, 2, 2, 2, cpCell, cpCell}, 2, 2},
        // Without an editor the grid hears the release: row 5 is hidden.
        {gmBrowse, 2, 2, 4, 6, {2, 2, 4, 7, cpCell, cpCell}, 2, 2},
        {gmEdit, 2, 0, 2, 0, {2, 0, 2, 0, cpHeading, cpHeading}, 2, 2},
        // A press on the row bar selects that row and makes it current.
        {gmEdit, 0, 3, 0, 3, {0, 3, 0, 3, cpRowBar, cpRowBar}, 2, 3},
        {gmEdit, 0, 0, 1, 1, {0, 0, 1, 1, cpUpperLeft, cpCell}, 2, 3},
    };
    for (const Case &K : Cases) {
        Grid.SetGridMode(K.Mode);
        Clicks.clear();
        Clock::Advance(Clock::DoubleClickTime() + 1);
        SimulatedInput::MouseDown(&Grid, X(K.C1), Y(K.R1));
        if (K.C2 != K.C1 || K.R2 != K.R1)
            SimulatedInput::MouseMove(&Grid, X(K.C2), Y(K.R2), true);
        SimulatedInput::MouseUp(&Grid, X(K.C2), Y(K.R2));
        const std::string Name = std::to_string(K.C1) + "," + std::to_string(K.R1) + " to " +
                                 std::to_string(K.C2) + "," + std::to_string(K.R2);
        ASSERT_EQ(Clicks.size(), 1u) << Name;
        const Click &C = Clicks[0];
        EXPECT_EQ(C.DownCol, K.Want.DownCol) << Name;
        EXPECT_EQ(C.DownRow, K.Want.DownRow) << Name;
        EXPECT_EQ(C.UpCol, K.Want.UpCol) << Name;
        EXPECT_EQ(C.UpRow, K.Want.UpRow) << Name;
        EXPECT_EQ(C.DownPos, K.Want.DownPos) << Name;
        EXPECT_EQ(C.UpPos, K.Want.UpPos) << Name;
        EXPECT_EQ(Grid.CurDisplayCol(), K.CurCol) << Name;
        EXPECT_EQ(Grid.CurDisplayRow(), K.CurRow) << Name;
    }
    // Outside every cell the click has no position.
    Clicks.clear();
    Grid.SetCols(2);
    Clock::Advance(Clock::DoubleClickTime() + 1);
    SimulatedInput::MouseDown(&Grid, 250, 20);
    SimulatedInput::MouseUp(&Grid, 250, 20);
    ASSERT_EQ(Clicks.size(), 1u);
    EXPECT_EQ(Clicks[0].DownPos, cpNone);
}

TEST_F(GridKeys, TheTopLeftCellStaysInsideTheScrollingArea)
{
    Grid.SetFixedRowCount(1);
    struct Case
    {
        int32_t Col, Row, WantLeft, WantTop;
    };
    for (const Case &K : std::vector<Case>{{3, 10, 3, 10},
                                           {-1, -1, 1, 2},
                                           {0, 0, 1, 2},
                                           {99, 99, Grid.GetMaxLeftCol(), Grid.GetMaxTopRow()}}) {
        Grid.SetTopLeft(K.Col, K.Row);
        EXPECT_EQ(Grid.LeftCol(), K.WantLeft) << K.Col << "," << K.Row;
        EXPECT_EQ(Grid.TopRow(), K.WantTop) << K.Col << "," << K.Row;
    }
}

namespace {

// A grid whose pending edit never ends.
class RefusingGrid : public TtsGrid
{
public:
    using TtsGrid::TtsGrid;
    bool CheckEndEdit(int32_t, int32_t) override { return false; }
};

} // namespace

// Deleting selected rows or columns asks the edit to end first; a refusal
// deletes nothing, so a value being typed in a selected row is not lost.
TEST(GridDeleteEdit, ARefusedEndOfEditDeletesNothing)
{
    RefusingGrid G(nullptr);
    G.SetCols(4);
    G.SetRows(6);
    G.SetCurrentCell(2, 3);
    G.SelectRows(3, 4, true); // selected before the refusal matters
    EXPECT_EQ(G.RowSelection().Count(), 0);
    G.RowSelection().SetSelected(3, true);
    G.DeleteSelectedRows();
    EXPECT_EQ(G.Rows(), 6);
    G.DeleteRows(3, 3);
    EXPECT_EQ(G.Rows(), 6);
    G.DeleteCols(2, 2);
    EXPECT_EQ(G.Cols(), 4);
    G.DeleteCols(3, 4); // not the current column: no edit to end
    EXPECT_EQ(G.Cols(), 2);
}
