// Keys typed into the focused window of a grid on a form (the grid, or the
// in-cell editor once it is open) move the current cell by the grid mode
// and its settings, and leave the target wholly in a window that is not a
// whole number of rows high or columns wide.
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "grid/control/TtsComboGrid.h"
#include "grid/parts/TtsCustomGridControl.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/VirtualKeys.h"
#include "tests/support/EventLog.h"
#include "tests/grid/control/GridFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using GridFixture::ColW;
using GridFixture::HeadH;
using GridFixture::RowBarW;
using GridFixture::RowH;

// What a case changes from the grid's defaults.
struct Setting
{
    TtsGridMode Mode = gmEdit;
    bool SkipReadOnly = true;
    bool TabRowWrap = true;
    TtsFocusBorder FocusBorder = fbNone;
    int32_t FixedCols = 0, FixedRows = 0;
    std::vector<int32_t> ReadOnlyCols = {}, ReadOnlyRows = {};
};

// 8 columns and 20 rows in a window that shows 3 whole columns and 20
// pixels of the fourth, 5 whole rows and 6 pixels of the sixth.
class GridKeyMoves : public ::testing::Test
{
protected:
    GridKeyMoves()
    {
        KeyStates::Reset();
        Form.SetBounds(0, 0, 400, 300);
        Form.Show();
        SimulatedInput::ActivateAndWait(&Form);
    }
    ~GridKeyMoves() override { KeyStates::Reset(); }

    TtsGrid &Make(const Setting &S, int32_t Col, int32_t Row, TGridCoord TopLeft,
                  const GridFixture::Layout &L = {8, 20, 3, 5, RowH, 20, 6, true})
    {
        Grid = std::make_unique<TtsGrid>(nullptr);
        TtsGrid &G = *Grid;
        GridFixture::Place(G, Form, L);
        G.SetGridMode(S.Mode);
        G.SetSkipReadOnly(S.SkipReadOnly);
        G.TabRowWrap = S.TabRowWrap;
        G.SetFocusBorder(S.FocusBorder);
        G.SetFixedColCount(S.FixedCols);
        G.SetFixedRowCount(S.FixedRows);
        for (int32_t C : S.ReadOnlyCols)
            G.Col(C)->SetReadOnly(true);
        for (int32_t R : S.ReadOnlyRows)
            G.SetRowReadOnly(R, true);
        G.Show();
        G.SetFocus();
        SimulatedInput::Settle();
        G.SetCurrentCell(Col, Row);
        G.SetTopLeft(TopLeft.X, TopLeft.Y);
        G.Update();
        return G;
    }

    // Whether the cell lies wholly inside the window (its grid line may
    // fall just outside).
    bool WhollyShown(int32_t Col, int32_t Row)
    {
        TRect R = Grid->CalcCellRect(Col, Row);
        return R.Right - R.Left >= Grid->GetColWidths(Col) - Grid->VertLineWidth() &&
               R.Bottom - R.Top >= Grid->GetRowHeights(Row) - Grid->HorzLineWidth() &&
               R.Right > R.Left;
    }

    TForm Form{nullptr};
    std::unique_ptr<TtsGrid> Grid;
};

const TShiftState None{}, Shift{ssShift}, Ctrl{ssCtrl}, Alt{ssAlt};
const TShiftState CtrlShift = ssCtrl + ssShift;

} // namespace

TEST_F(GridKeyMoves, EachKeyMovesByModeAndSettingAndShowsItsTargetWhole)
{
    struct Case
    {
        const char *Name;
        Setting S;
        bool Editing; // F2 opens the editor first: the keys go to it
        int32_t Col, Row;
        TGridCoord TopLeft;
        uint16_t Key;
        TShiftState Mods;
        int32_t WantCol, WantRow;
        TGridCoord WantTopLeft;
    };
    const Setting Edit{}, Insert{.Mode = gmEditInsert}, Browse{.Mode = gmBrowse},
        ListBox{.Mode = gmListBox};
    // Browsing with a focus frame goes from cell to cell as editing does.
    const Setting Framed{.Mode = gmBrowse, .FocusBorder = fbDot};
    const Setting NoWrap{.TabRowWrap = false};
    // Column 3 and row 4 read-only; then also the first and last ones.
    const Setting ReadOnly{.ReadOnlyCols = {3}, .ReadOnlyRows = {4}};
    const Setting ReadOnlyShown{.SkipReadOnly = false, .ReadOnlyCols = {3}, .ReadOnlyRows = {4}};
    const Setting ReadOnlyList{.Mode = gmListBox, .ReadOnlyCols = {3}, .ReadOnlyRows = {4}};
    const Setting ReadOnlyEnds{.ReadOnlyCols = {1, 8}, .ReadOnlyRows = {1, 20}};
    const Setting Fixed{.FixedCols = 1, .FixedRows = 1};
    const std::vector<Case> Cases{
        // Moves into the partly shown row or column scroll it into view.
        {"down onto the cut row", Edit, false, 2, 5, {1, 1}, VK_DOWN, None, 2, 6, {1, 2}},
        {"down while editing", Edit, true, 2, 5, {1, 1}, VK_DOWN, None, 2, 6, {1, 2}},
        {"down in browse", Browse, false, 2, 5, {1, 1}, VK_DOWN, None, 2, 6, {1, 2}},
        {"down in a list box", ListBox, false, 2, 5, {1, 1}, VK_DOWN, None, 2, 6, {1, 2}},
        {"up above the view", Edit, false, 2, 6, {1, 6}, VK_UP, None, 2, 5, {1, 5}},
        {"tab onto the cut column", Edit, false, 3, 2, {1, 1}, VK_TAB, None, 4, 2, {2, 1}},
        {"tab while editing", Edit, true, 3, 2, {1, 1}, VK_TAB, None, 4, 2, {2, 1}},
        {"tab wraps to the next row", Edit, false, 8, 2, {6, 1}, VK_TAB, None, 1, 3, {1, 1}},
        {"shift tab wraps back", Edit, false, 1, 3, {1, 1}, VK_TAB, Shift, 8, 2, {6, 1}},
        {"tab without row wrap", NoWrap, false, 8, 2, {6, 1}, VK_TAB, None, 8, 2, {6, 1}},
        {"tab in browse with a frame", Framed, false, 3, 2, {1, 1}, VK_TAB, None, 4, 2, {2, 1}},
        {"tab in browse is the dialog's", Browse, false, 3, 2, {1, 1}, VK_TAB, None, 3, 2, {1, 1}},
        {"tab is not a list box's", ListBox, false, 3, 2, {1, 1}, VK_TAB, None, 3, 2, {1, 1}},
        {"enter while editing", Edit, true, 3, 2, {1, 1}, VK_RETURN, None, 4, 2, {2, 1}},
        {"enter in append mode", Insert, false, 2, 2, {1, 1}, VK_RETURN, None, 3, 2, {1, 1}},
        {"page down keeps the row's place", Edit, false, 2, 2, {1, 1}, VK_NEXT, None, 2, 7, {1, 6}},
        {"page down from a cut row", Edit, false, 2, 6, {1, 1}, VK_NEXT, None, 2, 11, {1, 7}},
        {"page down near the end", Edit, false, 2, 18, {1, 14}, VK_NEXT, None, 2, 20, {1, 16}},
        {"page up", Edit, false, 2, 12, {1, 10}, VK_PRIOR, None, 2, 7, {1, 5}},
        {"page down while editing", Edit, true, 2, 2, {1, 1}, VK_NEXT, None, 2, 7, {1, 6}},
        {"ctrl end", Edit, false, 1, 1, {1, 1}, VK_END, Ctrl, 8, 20, {6, 16}},
        {"ctrl end while editing", Edit, true, 1, 1, {1, 1}, VK_END, Ctrl, 8, 20, {6, 16}},
        {"down into the row for appending",
         Insert,
         false,
         2,
         20,
         {1, 16},
         VK_DOWN,
         None,
         2,
         21,
         {1, 17}},
        {"ctrl end in append mode", Insert, false, 1, 1, {1, 1}, VK_END, Ctrl, 8, 20, {6, 16}},
        {"ctrl home", Edit, false, 5, 15, {4, 12}, VK_HOME, Ctrl, 1, 1, {1, 1}},
        {"ctrl right", Edit, false, 2, 2, {1, 1}, VK_RIGHT, Ctrl, 8, 2, {6, 1}},
        {"ctrl left", Edit, false, 8, 2, {6, 1}, VK_LEFT, Ctrl, 1, 2, {1, 1}},
        {"ctrl down", Edit, false, 2, 2, {1, 1}, VK_DOWN, Ctrl, 2, 20, {1, 16}},
        {"ctrl up", Edit, false, 2, 20, {1, 16}, VK_UP, Ctrl, 2, 1, {1, 1}},
        {"ctrl shift end is not the grid's",
         Edit,
         false,
         1,
         1,
         {1, 1},
         VK_END,
         CtrlShift,
         1,
         1,
         {1, 1}},
        {"alt down without a list", Edit, false, 2, 2, {1, 1}, VK_DOWN, Alt, 2, 2, {1, 1}},
        // Left and Right go from cell to cell as Shift+Tab and Tab do, on
        // to the next or previous row when the row wrap is on.
        {"right", Edit, false, 3, 2, {1, 1}, VK_RIGHT, None, 4, 2, {2, 1}},
        {"right while editing", Edit, true, 3, 2, {1, 1}, VK_RIGHT, None, 4, 2, {2, 1}},
        {"right on the last column", Edit, false, 8, 2, {6, 1}, VK_RIGHT, None, 1, 3, {1, 1}},
        {"right editing the last column", Edit, true, 8, 2, {6, 1}, VK_RIGHT, None, 1, 3, {1, 1}},
        {"left on the first column", Edit, false, 1, 3, {1, 1}, VK_LEFT, None, 8, 2, {6, 1}},
        {"left while editing", Edit, true, 2, 3, {1, 1}, VK_LEFT, None, 1, 3, {1, 1}},
        {"right on the last column, no wrap",
         NoWrap,
         false,
         8,
         2,
         {6, 1},
         VK_RIGHT,
         None,
         8,
         2,
         {6, 1}},
        {"left on the first column, no wrap",
         NoWrap,
         false,
         1,
         3,
         {1, 1},
         VK_LEFT,
         None,
         1,
         3,
         {1, 1}},
        {"right in browse with a frame", Framed, false, 3, 2, {1, 1}, VK_RIGHT, None, 4, 2, {2, 1}},
        {"right at a framed row's end", Framed, false, 8, 2, {6, 1}, VK_RIGHT, None, 1, 3, {1, 1}},
        {"left at the first row's start", Edit, false, 1, 1, {1, 1}, VK_LEFT, None, 1, 1, {1, 1}},
        {"right in browse scrolls", Browse, false, 2, 2, {1, 1}, VK_RIGHT, None, 3, 2, {2, 1}},
        {"left in browse scrolls", Browse, false, 3, 2, {2, 1}, VK_LEFT, None, 2, 2, {1, 1}},
        // In a list box they scroll a column, the current column in step.
        {"right in a list box", ListBox, false, 2, 2, {1, 1}, VK_RIGHT, None, 3, 2, {2, 1}},
        {"left in a list box", ListBox, false, 3, 2, {2, 1}, VK_LEFT, None, 2, 2, {1, 1}},
        {"left in a list box at the start",
         ListBox,
         false,
         2,
         2,
         {1, 1},
         VK_LEFT,
         None,
         2,
         2,
         {1, 1}},
        {"right in a list box at the end",
         ListBox,
         false,
         7,
         2,
         {6, 1},
         VK_RIGHT,
         None,
         7,
         2,
         {6, 1}},
        // Read-only columns and rows are passed over.
        {"down over a read-only row", ReadOnly, false, 2, 3, {1, 1}, VK_DOWN, None, 2, 5, {1, 1}},
        {"up over a read-only row", ReadOnly, false, 2, 5, {1, 1}, VK_UP, None, 2, 3, {1, 1}},
        {"tab over a read-only column", ReadOnly, false, 2, 2, {1, 1}, VK_TAB, None, 4, 2, {2, 1}},
        {"shift tab over it", ReadOnly, false, 4, 2, {2, 1}, VK_TAB, Shift, 2, 2, {2, 1}},
        {"enter over it while editing",
         ReadOnly,
         true,
         2,
         2,
         {1, 1},
         VK_RETURN,
         None,
         4,
         2,
         {2, 1}},
        {"right over it", ReadOnly, false, 2, 2, {1, 1}, VK_RIGHT, None, 4, 2, {2, 1}},
        {"tab wraps past a read-only row",
         ReadOnly,
         false,
         8,
         3,
         {6, 1},
         VK_TAB,
         None,
         1,
         5,
         {1, 1}},
        {"ctrl home to the first writable cell",
         ReadOnlyEnds,
         false,
         5,
         15,
         {4, 12},
         VK_HOME,
         Ctrl,
         2,
         2,
         {2, 2}},
        {"ctrl end to the last writable cell",
         ReadOnlyEnds,
         false,
         2,
         2,
         {1, 1},
         VK_END,
         Ctrl,
         7,
         19,
         {5, 15}},
        {"ctrl up", ReadOnlyEnds, false, 3, 10, {1, 8}, VK_UP, Ctrl, 3, 2, {1, 2}},
        {"ctrl down", ReadOnlyEnds, false, 3, 10, {1, 8}, VK_DOWN, Ctrl, 3, 19, {1, 15}},
        {"ctrl left", ReadOnlyEnds, false, 5, 10, {4, 8}, VK_LEFT, Ctrl, 2, 10, {2, 8}},
        {"ctrl right", ReadOnlyEnds, false, 2, 10, {1, 8}, VK_RIGHT, Ctrl, 7, 10, {5, 8}},
        {"page down onto a read-only row",
         ReadOnlyEnds,
         false,
         2,
         15,
         {1, 15},
         VK_NEXT,
         None,
         2,
         19,
         {1, 16}},
        {"down without skipping", ReadOnlyShown, false, 2, 3, {1, 1}, VK_DOWN, None, 2, 4, {1, 1}},
        {"tab without skipping", ReadOnlyShown, false, 2, 2, {1, 1}, VK_TAB, None, 3, 2, {1, 1}},
        {"a list box skips nothing",
         ReadOnlyList,
         false,
         2,
         3,
         {1, 1},
         VK_DOWN,
         None,
         2,
         4,
         {1, 1}},
        // A fixed target scrolls its axis back to the start.
        {"ctrl home to a fixed cell", Fixed, false, 5, 15, {4, 12}, VK_HOME, Ctrl, 1, 1, {2, 2}},
        {"ctrl up to a fixed row", Fixed, false, 5, 15, {4, 12}, VK_UP, Ctrl, 5, 1, {4, 2}},
        {"ctrl left to a fixed column",
         Fixed,
         false,
         5,
         15,
         {4, 12},
         VK_LEFT,
         Ctrl,
         1,
         15,
         {2, 12}},
        {"up above the view under a fixed row",
         Fixed,
         false,
         3,
         8,
         {2, 8},
         VK_UP,
         None,
         3,
         7,
         {2, 7}},
        {"up from the first scrolling row", Fixed, false, 3, 2, {2, 2}, VK_UP, None, 3, 1, {2, 2}},
        {"shift tab into the fixed column",
         Fixed,
         false,
         2,
         9,
         {4, 8},
         VK_TAB,
         Shift,
         1,
         9,
         {2, 8}},
        // Four whole rows under the fixed one: a page from it lands one
        // page below the fixed area.
        {"page down from the fixed row", Fixed, false, 2, 1, {2, 2}, VK_NEXT, None, 2, 6, {2, 6}},
        {"ctrl end beside fixed ones", Fixed, false, 1, 1, {2, 2}, VK_END, Ctrl, 8, 20, {7, 17}},
    };
    std::filesystem::create_directories("screenshots");
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        TtsGrid &G = Make(C.S, C.Col, C.Row, C.TopLeft);
        ASSERT_EQ(G.CurDisplayCol(), C.Col);
        ASSERT_EQ(G.CurDisplayRow(), C.Row);
        ASSERT_EQ(G.LeftCol(), C.TopLeft.X);
        ASSERT_EQ(G.TopRow(), C.TopLeft.Y);
        if (C.Editing) {
            SimulatedInput::Key(&Form, VK_F2);
            ASSERT_TRUE(SimulatedInput::HasFocus(G.ActiveControl()->ControlWindow()));
        }
        SimulatedInput::KeyWith(&Form, C.Mods, C.Key);
        SimulatedInput::Settle();
        EXPECT_EQ(G.CurDisplayCol(), C.WantCol);
        EXPECT_EQ(G.CurDisplayRow(), C.WantRow);
        EXPECT_EQ(G.LeftCol(), C.WantTopLeft.X);
        EXPECT_EQ(G.TopRow(), C.WantTopLeft.Y);
        // Left and Right that scroll by a column show whatever that leaves
        // of the current one.
        const bool Scrolls =
            C.S.Mode == gmListBox || (C.S.Mode == gmBrowse && C.S.FocusBorder == fbNone);
        if (!Scrolls || (C.Key != VK_LEFT && C.Key != VK_RIGHT)) {
            EXPECT_TRUE(WhollyShown(G.CurDisplayCol(), G.CurDisplayRow()));
        }
    }
}

// After every key that moves the current cell it is wholly in view, and
// the view comes back to it first where the user scrolled away (a key the
// grid leaves to the dialog or the in-cell editor excepted): each key
// pressed again and again until it reaches an end, from a corner, the
// middle and a view scrolled away from the current cell, in every mode and as
// the report grid is set up (browsing, a fixed row and column, no heading
// and no row bar).
TEST_F(GridKeyMoves, EveryKeyThatMovesTheCurrentCellLeavesItInView)
{
    struct Mode
    {
        const char *Name;
        Setting S;
        bool ReportLike = false;
    };
    const std::vector<Mode> Modes{
        {"edit", Setting{}},
        {"browse", Setting{.Mode = gmBrowse}},
        {"browse with a frame", Setting{.Mode = gmBrowse, .FocusBorder = fbDot}},
        {"list box", Setting{.Mode = gmListBox}},
        {"fixed row and column", Setting{.FixedCols = 1, .FixedRows = 1}},
        {"the report grid", Setting{.Mode = gmBrowse, .FixedCols = 1, .FixedRows = 1}, true},
    };
    struct Start
    {
        const char *Name;
        int32_t Col, Row;
        TGridCoord TopLeft;
    };
    const std::vector<Start> Starts{
        {"top left", 2, 2, {2, 2}},
        {"middle", 4, 10, {3, 8}},
        {"bottom right", 8, 20, {99, 99}},
        {"scrolled away", 2, 3, {5, 14}},
    };
    struct Press
    {
        const char *Name;
        uint16_t Key;
        TShiftState Mods;
    };
    const std::vector<Press> Keys{
        {"up", VK_UP, None},          {"down", VK_DOWN, None},        {"left", VK_LEFT, None},
        {"right", VK_RIGHT, None},    {"page up", VK_PRIOR, None},    {"page down", VK_NEXT, None},
        {"home", VK_HOME, None},      {"end", VK_END, None},          {"ctrl home", VK_HOME, Ctrl},
        {"ctrl end", VK_END, Ctrl},   {"ctrl up", VK_UP, Ctrl},       {"ctrl down", VK_DOWN, Ctrl},
        {"ctrl left", VK_LEFT, Ctrl}, {"ctrl right", VK_RIGHT, Ctrl}, {"tab", VK_TAB, None},
        {"shift tab", VK_TAB, Shift},
    };
    // Keys the grid leaves to others when they move nothing: Tab where it
    // has no cells to move between (the dialog's), Home and End without
    // Ctrl where it edits (the in-cell editor's).
    auto Others = [&](const Mode &M, const Press &P) {
        const bool Editing = M.S.Mode == gmEdit || M.S.Mode == gmEditInsert;
        if (P.Key == VK_TAB)
            return !Editing && M.S.FocusBorder == fbNone;
        return (P.Key == VK_HOME || P.Key == VK_END) && P.Mods == None && Editing;
    };
    int Presses = 0, Moves = 0;
    for (const Mode &M : Modes)
        for (const Start &From : Starts) {
            TtsGrid &G = Make(M.S, From.Col, From.Row, From.TopLeft);
            if (M.ReportLike) {
                G.SetHeadingOn(false);
                G.SetRowBarOn(false);
            }
            for (const Press &P : Keys) {
                G.SetCurrentCell(From.Col, From.Row);
                G.SetTopLeft(From.TopLeft.X, From.TopLeft.Y);
                SimulatedInput::Settle();
                for (int I = 1; I <= 6; ++I) {
                    const int32_t Col = G.CurDisplayCol(), Row = G.CurDisplayRow();
                    SimulatedInput::KeyWith(&Form, P.Mods, P.Key);
                    SimulatedInput::Settle();
                    ++Presses;
                    const bool Moved = G.CurDisplayCol() != Col || G.CurDisplayRow() != Row;
                    Moves += Moved;
                    if (!Moved && Others(M, P))
                        continue;
                    // A list box shows its current row; its columns only
                    // scroll.
                    const int32_t ShownCol =
                        M.S.Mode == gmListBox ? G.LeftCol() : G.CurDisplayCol();
                    EXPECT_TRUE(WhollyShown(ShownCol, G.CurDisplayRow()))
                        << M.Name << ", from " << From.Name << ", " << P.Name << " pressed " << I
                        << " times: the current cell (" << G.CurDisplayCol() << ", "
                        << G.CurDisplayRow() << ") is out of the view from (" << G.LeftCol() << ", "
                        << G.TopRow() << ")";
                }
            }
        }
    EXPECT_EQ(Presses, 6 * 4 * 16 * 6);
    EXPECT_GT(Moves, 0);
}

// Enter goes on cell by cell while the editor is open; on the last cell it
// ends the cell's edit and the row's, and the current cell stays.
TEST_F(GridKeyMoves, EnterOnTheLastCellEndsTheEdit)
{
    TtsGrid &G = Make(Setting{}, 7, 20, {6, 16});
    G.SetStoreData(true);
    std::vector<std::string> Log;
    G.OnEndCellEdit = [&](TObject *, int32_t C, int32_t R, bool &) {
        Log.push_back(Str("EndCellEdit", {C, R}));
    };
    G.OnEndRowEdit = [&](TObject *, int32_t R, bool &) { Log.push_back(Str("EndRowEdit", {R})); };
    SimulatedInput::Text(&Form, "x");
    SimulatedInput::Key(&Form, VK_RETURN);
    // The editor stands over the next cell once the grid has painted.
    SimulatedInput::Settle();
    EXPECT_EQ(Log, std::vector<std::string>{"EndCellEdit 7 20"});
    EXPECT_EQ(G.CurDisplayCol(), 8);
    Log.clear();
    SimulatedInput::Text(&Form, "y");
    SimulatedInput::Key(&Form, VK_RETURN);
    SimulatedInput::Settle();
    EXPECT_EQ(Log, (std::vector<std::string>{"EndCellEdit 8 20", "EndRowEdit 20"}));
    EXPECT_EQ(G.CurDisplayCol(), 8);
    EXPECT_EQ(G.CurDisplayRow(), 20);
    EXPECT_EQ(VarToStr(G.GetCellValue(7, 20)), AnsiString("x"));
    EXPECT_EQ(VarToStr(G.GetCellValue(8, 20)), AnsiString("y"));
    EXPECT_FALSE(G.CellEditing());
    EXPECT_FALSE(G.RowEditing());
    // A second Enter has nothing left to end.
    Log.clear();
    SimulatedInput::Key(&Form, VK_RETURN);
    EXPECT_TRUE(Log.empty());
}

// Characters typed into the editor of a cell whose list takes no free text
// search the list: by prefix in a sorted list, by first letter in turn in
// an unsorted one; its other keys go on to the grid.
TEST_F(GridKeyMoves, TypingInADropDownListCellSearchesTheList)
{
    struct Case
    {
        const char *Name;
        std::vector<std::string> Values;
        bool Sorted;
        std::string Typed;
        std::vector<std::string> Want; // the cell's value after each character
    };
    const std::vector<Case> Cases{
        {"sorted, by prefix",
         {"Apple", "Apricot", "Banana"},
         true,
         "Apr",
         {"Apple", "Apple", "Apricot"}},
        {"unsorted, by first letter",
         {"Apple", "Banana", "Avocado", "Cherry", "Almond"},
         false,
         "aaaa",
         {"Apple", "Avocado", "Almond", "Apple"}},
    };
    Clock::Set(100000);
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        TtsGrid &G = Make(Setting{}, 1, 1, {1, 1});
        G.SetStoreData(true);
        G.Col(1)->SetButtonType(btCombo);
        G.Col(1)->SetDropDownStyle(ddDropDownList);
        G.OnComboInit = [&](TObject *, TtsComboGrid *List, int32_t, int32_t) {
            List->SetStoreData(true);
            List->SetRows(static_cast<int32_t>(C.Values.size()));
            for (size_t R = 0; R < C.Values.size(); ++R)
                List->SetCellValue(1, static_cast<int32_t>(R + 1), Variant(C.Values[R]));
            List->SetValueColSorted(C.Sorted);
            List->SetAutoSearch(asTop);
        };
        // The editor takes the focus; what it types goes to the list.
        G.SetFocus();
        SimulatedInput::Settle();
        SimulatedInput::Key(&Form, VK_F2);
        ASSERT_TRUE(SimulatedInput::HasFocus(G.ActiveControl()->ControlWindow()));
        std::vector<std::string> Seen;
        for (char Ch : C.Typed) {
            SimulatedInput::Text(&Form, AnsiString(1, Ch));
            Seen.push_back(VarToStr(G.GetCellValue(1, 1)));
        }
        EXPECT_EQ(Seen, C.Want);
        // The keys the editor of such a cell does not use move the grid.
        SimulatedInput::Key(&Form, VK_DOWN);
        EXPECT_EQ(G.CurDisplayRow(), 2);
        Clock::Advance(3000);
    }
    Clock::Release();
}
