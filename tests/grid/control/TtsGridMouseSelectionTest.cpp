// Selections and mouse states as a user meets them, through presses and
// releases into the grid's window and keys into the focused one: deleting
// selected rows or columns leaves no selection behind, a cell range never
// names rows or columns that are gone, every release ends what its press
// started, single-row list-box mode keeps the current row selected, and
// sizing all rows or columns by mouse sets the size new ones get.
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "grid/support/TSMask.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/VirtualKeys.h"
#include "tests/grid/control/GridFixture.h"
#include "grid/support/TtsSelection.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using GridFixture::ColW;
using GridFixture::HeadH;
using GridFixture::RowBarW;
using GridFixture::RowH;

using GridFixture::CtrlKey;
using GridFixture::NoKeys;
// TShiftState is a set, so adding the two one-key sets gives a set holding both, as when Shift and
// Ctrl are down together.
const TShiftState ShiftCtrl = TShiftState(ssShift) + TShiftState(ssCtrl);

// A focused grid of 4 columns and 8 rows that keeps its values, on a form.
class MouseSelection : public ::testing::Test
{
protected:
    // The order matters: keys left down by an earlier test are cleared before the grid takes
    // input, and the grid is shown and focused last, because the tests send their keys to the form
    // and rely on the focused grid getting them.
    MouseSelection()
    {
        KeyStates::Reset();
        Form.SetBounds(0, 0, 420, 260);
        GridFixture::Place(Grid, Form, {4, 8, 4, 8, RowH, 10, 7});
        Grid.SetStoreData(true);
        GridFixture::ShowFocused(Form, Grid);
    }
    // The key states belong to no object of the fixture and would outlast it, so they are cleared
    // again for the next test.
    ~MouseSelection() override { KeyStates::Reset(); }

    // Middle of a column, counted from 1 right after the row bar: column 3 gives RowBarW + 2 *
    // ColW + ColW / 2. This fits an unscrolled grid whose columns still have the width ColW, so a
    // test must not use it for columns that moved because one before them was sized.
    static int32_t ColX(int32_t Col) { return RowBarW + (Col - 1) * ColW + ColW / 2; }
    // The same for rows below the heading: row 2 gives HeadH + RowH + RowH / 2, as long as the
    // rows above it keep the height RowH.
    static int32_t RowY(int32_t Row) { return HeadH + (Row - 1) * RowH + RowH / 2; }

    void Click(int32_t X, int32_t Y, TShiftState Shift = {}, bool Right = false)
    {
        GridFixture::Click(Grid, X, Y, Shift, Right);
    }
    // Five pixels from the left edge is inside the row bar, so the press picks a whole row and not
    // a cell.
    void ClickRowBar(int32_t Row, TShiftState Shift = {}) { Click(5, RowY(Row), Shift); }

    // Collects display rows in rising order. Row 0 is the heading and RowCount() counts it, so
    // with 8 data rows the loop runs from 1 to 8.
    std::vector<int32_t> SelectedRows()
    {
        std::vector<int32_t> V;
        for (int32_t P = 1; P < Grid.RowCount(); ++P)
            if (Grid.RowSelection().GetSelected(P))
                V.push_back(P);
        return V;
    }

    // The form stands before the grid because members are destroyed in reverse order: the grid
    // goes first, while the form it was placed on still exists.
    TForm Form{nullptr};
    TtsGrid Grid{nullptr};
};

} // namespace

TEST_F(MouseSelection, DeletingTheSelectedRowsOrColumnsEndsTheSelectionAndTypingWorks)
{
    struct Case
    {
        const char *Name;
        bool Rows;
    };
    for (const Case &C : {Case{"rows", true}, Case{"columns", false}}) {
        // The pass for rows leaves 5 of them, so each pass restores the full size before it counts
        // what a deletion left.
        Grid.SetCols(4);
        Grid.SetRows(8);
        std::vector<std::string> Statuses;
        Grid.OnGridStatusChanged = [&](TObject *, TtsGridStatus, TtsGridStatus New) {
            Statuses.push_back(std::to_string(New));
        };
        if (C.Rows) {
            // Shift extends the selection from row 3 to row 5, so three rows go and 8 - 3 = 5
            // stay.
            ClickRowBar(3);
            ClickRowBar(5, TShiftState(ssShift));
            ASSERT_EQ(Grid.GridStatus(), grRowSelect) << C.Name;
            Grid.DeleteSelectedRows();
            EXPECT_EQ(Grid.Rows(), 5) << C.Name;
        } else {
            // A click at half the heading's height selects column 2 alone, which leaves 4 - 1 = 3
            // columns.
            Click(ColX(2), HeadH / 2);
            ASSERT_EQ(Grid.GridStatus(), grColSelect) << C.Name;
            Grid.DeleteSelectedCols();
            EXPECT_EQ(Grid.Cols(), 3) << C.Name;
        }
        EXPECT_EQ(Grid.GridStatus(), grNormal) << C.Name;
        // Both selections are counted in either pass, so a row left selected by deleting columns,
        // or a column by deleting rows, would show as well.
        EXPECT_EQ(Grid.RowSelection().Count() + Grid.ColSelection().Count(), 0) << C.Name;
        // The change was reported, and typing goes into the current cell
        // without a click first.
        ASSERT_FALSE(Statuses.empty()) << C.Name;
        EXPECT_EQ(Statuses.back(), std::to_string(grNormal)) << C.Name;
        // The current cell is asked for after the deletion, since its position may have changed
        // with the rows or columns that went.
        const int32_t Col = Grid.GetCurrentDataCol();
        const int32_t Row = Grid.GetCurrentDataRow();
        Grid.Update();
        SimulatedInput::Text(&Form, "xy");
        SimulatedInput::Key(&Form, VK_RETURN);
        EXPECT_EQ(VarToStr(Grid.GetCellValue(Col, Row)), AnsiString("xy")) << C.Name;
        // The handler refers to Statuses, which ends with this pass, so it must be gone before the
        // next pass changes the grid again.
        Grid.OnGridStatusChanged = nullptr;
    }
}

// The press lands one pixel inside the left edge of column 2, because a cell range starts at a
// cell's edge; a press in the middle of a cell would only make that cell current.
TEST_F(MouseSelection, ACellRangeShrinksWithTheGridAndGoesWithItsLastColumn)
{
    // A range dragged from cell (2, 2) to (3, 6).
    SimulatedInput::MouseDown(&Grid, RowBarW + ColW + 1, RowY(2));
    SimulatedInput::MouseMove(&Grid, ColX(3), RowY(6), true);
    SimulatedInput::MouseUp(&Grid, ColX(3), RowY(6));
    ASSERT_EQ(Grid.GridStatus(), grCellSelect);
    ASSERT_EQ(Grid.CellRange().Bottom, 6);
    // The range covers rows 2 to 6. With 4 rows left its bottom is cut from 6 to 4 and the range
    // itself stays selected.
    Grid.SetRows(4);
    EXPECT_EQ(Grid.CellRange().Bottom, 4);
    EXPECT_EQ(Grid.GridStatus(), grCellSelect);
    // Columns 2 to 3 become 2 to 2: the range may shrink to one column and still be a range.
    Grid.SetCols(2);
    EXPECT_EQ(Grid.CellRange().Right, 2);
    // The range starts in row 2, so with a single row nothing of it remains and the status has to
    // go back to normal.
    Grid.SetRows(1);
    EXPECT_EQ(Grid.GridStatus(), grNormal);
    // Cell (2, 1) still exists but was never in the range; cutting the range must not push it up
    // into row 1.
    EXPECT_FALSE(Grid.IsCellSelected(2, 1));
}

TEST_F(MouseSelection, NoMouseStatusOutlivesTheRelease)
{
    struct Case
    {
        const char *Name;
        TtsGridMode Mode;
        bool Right;
        int32_t X, Y;
    };
    // The points cover cells, the row bar and the corner, since a press in each of these zones
    // starts something different that its release has to end.
    const std::vector<Case> Cases{
        {"right click in list-box mode", gmListBox, true, ColX(2), RowY(3)},
        {"right click on the row bar", gmListBox, true, 5, RowY(4)},
        {"right click in edit mode", gmEdit, true, ColX(2), RowY(3)},
        {"left click in list-box mode", gmListBox, false, ColX(3), RowY(2)},
        {"left click on the corner", gmEdit, false, 5, 5},
    };
    for (const Case &C : Cases) {
        Grid.SetGridMode(C.Mode);
        // Click is a press and its release at the same point, so a status or capture still there
        // afterwards was left behind by the release.
        Click(C.X, C.Y, NoKeys, C.Right);
        EXPECT_EQ(Grid.MouseStatus(), msNormal) << C.Name;
        EXPECT_FALSE(Grid.MouseCapture()) << C.Name;
        // Every key works again at once: Down moves the current row.
        const int32_t Row = Grid.CurDisplayRow();
        // The rows clicked are row 4 at most, so with 8 rows there is a row below for Down to move
        // to.
        SimulatedInput::Key(&Form, VK_DOWN);
        EXPECT_EQ(Grid.CurDisplayRow(), Row + 1) << C.Name;
    }
    // A double click that the grid takes as a press ends with its release.
    Grid.SetGridMode(gmListBox);
    // Two clicks at the same point: the second press may arrive as a double click, and its release
    // must end it like an ordinary one.
    Click(ColX(2), RowY(5));
    Click(ColX(2), RowY(5));
    EXPECT_EQ(Grid.MouseStatus(), msNormal);
}

TEST_F(MouseSelection, SingleRowListBoxModeKeepsTheCurrentRowSelected)
{
    // Entering single-row list-box mode selects the current row by itself, before a key or the
    // mouse has touched the grid.
    Grid.SetGridMode(gmListBox);
    Grid.SetRowSelectMode(rsSingle);
    EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{Grid.CurDisplayRow()}));
    // Two steps down from row 1 make row 3 current. Rows 1 and 2 must each have been given up on
    // the way, so the list holds 3 alone.
    SimulatedInput::Key(&Form, VK_DOWN);
    SimulatedInput::Key(&Form, VK_DOWN);
    EXPECT_EQ(Grid.CurDisplayRow(), 3);
    EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{3}));
    EXPECT_EQ(Grid.GridStatus(), grRowSelect);
    // A right click makes its row current, and so selected.
    Click(ColX(2), RowY(6), NoKeys, true);
    EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{6}));
    // Ctrl on the selected current row keeps it.
    Click(ColX(1), RowY(6), CtrlKey);
    EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{6}));
    // The program moving the rows away keeps a row selected.
    Grid.SetRows(4);
    // Row 6 was current and is gone with only 4 rows left. The test doesn't fix which row takes
    // over, just that the selected row is the current one.
    EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{Grid.CurDisplayRow()}));
}

TEST_F(MouseSelection, ListBoxRowsGiveWayToTheRowAKeyOrTheProgramMovesTo)
{
    struct Case
    {
        const char *Name;
        TtsRowSelectMode Mode;
        std::function<void()> Move;
        // 0 stands for the row below the one current before the move.
        int32_t WantRow;
        // Empty stands for the wanted row alone, as in the case "down".
        std::vector<int32_t> WantSelected;
    };
    const std::vector<Case> Cases{
        {"ctrl home", rsMulti, [&] { SimulatedInput::KeyWith(&Form, CtrlKey, VK_HOME); }, 1, {1}},
        {"ctrl end", rsMulti, [&] { SimulatedInput::KeyWith(&Form, CtrlKey, VK_END); }, 8, {8}},
        {"ctrl up", rsMulti, [&] { SimulatedInput::KeyWith(&Form, CtrlKey, VK_UP); }, 1, {1}},
        {"down", rsMulti, [&] { SimulatedInput::Key(&Form, VK_DOWN); }, 0, {}},
        {"single, ctrl home",
         rsSingle,
         [&] { SimulatedInput::KeyWith(&Form, CtrlKey, VK_HOME); },
         1,
         {1}},
        {"single, set by the program", rsSingle, [&] { Grid.SetCurrentCell(2, 7); }, 7, {7}},
        {"single, set in the same row", rsSingle, [&] { Grid.SetCurrentCell(1, 5); }, 5, {5}},
    };
    for (const Case &K : Cases) {
        // Leaving list-box mode first lets each case enter it anew with its row select mode
        // already set.
        Grid.SetGridMode(gmEdit);
        Grid.SetRowSelectMode(K.Mode);
        Grid.SetGridMode(gmListBox);
        // Rows 3 to 5 selected (in single-row mode 5 alone).
        ClickRowBar(3);
        // With several rows allowed, Shift extends from row 3 to row 5; in single-row mode a plain
        // click on 5 replaces row 3.
        if (K.Mode == rsMulti)
            ClickRowBar(5, TShiftState(ssShift));
        else
            ClickRowBar(5);
        const std::vector<int32_t> Start =
            K.Mode == rsMulti ? std::vector<int32_t>{3, 4, 5} : std::vector<int32_t>{5};
        ASSERT_EQ(SelectedRows(), Start) << K.Name;
        // A case without a row of its own wants the row below the current one.
        const int32_t Want = K.WantRow ? K.WantRow : Grid.CurDisplayRow() + 1;
        // The wanted row was worked out before this call, because the move changes
        // CurDisplayRow(), on which a case with WantRow 0 depends.
        K.Move();
        SimulatedInput::Settle();
        EXPECT_EQ(Grid.CurDisplayRow(), Want) << K.Name;
        const std::vector<int32_t> WantSelected =
            K.WantSelected.empty() ? std::vector<int32_t>{Want} : K.WantSelected;
        EXPECT_EQ(SelectedRows(), WantSelected) << K.Name;
        // The test asks for no repaint itself, so this fails if a row that lost its selection is
        // still drawn as selected.
        EXPECT_TRUE(SimulatedInput::ScreenShowsCurrentState(&Grid)) << K.Name;
    }
}

TEST_F(MouseSelection, ShiftCtrlOnTheRowBarAddsFromASelectedRowAndTakesOutFromAnOther)
{
    // Rows 2 to 6 selected, then row 4 made current and unselected.
    ClickRowBar(2);
    ClickRowBar(6, TShiftState(ssShift));
    // Ctrl on a selected row takes it out and still makes it current, which leaves a gap at 4 and
    // an unselected row to start from.
    ClickRowBar(4, CtrlKey);
    ASSERT_EQ(SelectedRows(), (std::vector<int32_t>{2, 3, 5, 6}));
    ASSERT_EQ(Grid.CurDisplayRow(), 4);
    // The state of the current row decides for the whole stretch: row 4 is unselected, so rows 4
    // to 6 are taken out and 2 and 3 remain.
    ClickRowBar(6, ShiftCtrl);
    EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(Grid.CurDisplayRow(), 6);
    // From a selected current row 4 the rows down to 7 are added.
    ClickRowBar(4, CtrlKey);
    // Ctrl turned row 4 from unselected to selected, so the same keys now add: 4 to 7 join 2 and
    // 3.
    ASSERT_TRUE(Grid.RowSelection().GetSelected(4));
    ClickRowBar(7, ShiftCtrl);
    EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{2, 3, 4, 5, 6, 7}));
}

TEST_F(MouseSelection, SizingAllRowsOrColumnsByMouseSetsTheSizeOfNewOnes)
{
    // With these settings the size dragged for one row or column goes to all of them and becomes
    // the default.
    Grid.ResizeRows = rrAll;
    Grid.ResizeCols = rcAll;
    // The lower edge of row 2 dragged down by 6 pixels.
    const int32_t Edge = HeadH + 2 * RowH - 1;
    SimulatedInput::MouseDown(&Grid, 5, Edge);
    // A press on the last pixel line of row 2, within the row bar, has to start sizing and not a
    // row selection.
    ASSERT_EQ(Grid.MouseStatus(), msRowResize);
    SimulatedInput::MouseMove(&Grid, 5, Edge + 6, true);
    SimulatedInput::MouseUp(&Grid, 5, Edge + 6);
    // Row 2 was dragged but row 1 is measured, which shows that the other rows followed.
    EXPECT_EQ(Grid.GetRowHeight(1), RowH + 6);
    EXPECT_EQ(Grid.DefaultRowHeight(), RowH + 6);
    // The right edge of column 1 dragged right by 10 pixels.
    const int32_t ColEdge = RowBarW + ColW - 1;
    SimulatedInput::MouseDown(&Grid, ColEdge, HeadH / 2);
    ASSERT_EQ(Grid.MouseStatus(), msColResize);
    SimulatedInput::MouseMove(&Grid, ColEdge + 10, HeadH / 2, true);
    SimulatedInput::MouseUp(&Grid, ColEdge + 10, HeadH / 2);
    EXPECT_EQ(Grid.Col(3)->Width(), ColW + 10);
    EXPECT_EQ(Grid.DefaultColWidth(), ColW + 10);
    // Rows 9 and 10 and columns 5 and 6 are new here, so their sizes can only come from the
    // defaults.
    Grid.SetRows(10);
    Grid.SetCols(6);
    EXPECT_EQ(Grid.GetRowHeight(10), RowH + 6);
    EXPECT_EQ(Grid.GetRowHeights(10), RowH + 6);
    EXPECT_EQ(Grid.Col(6)->Width(), ColW + 10);
    EXPECT_EQ(Grid.GetColWidths(6), ColW + 10);
}

TEST_F(MouseSelection, TextWrittenIntoACellTheUserChangedReplacesItsValue)
{
    // The user's Space leaves a number in the current check cell's edit;
    // the program then writes a text there.
    Grid.Col(1)->SetControlType(ctCheck);
    Grid.SetCurrentCell(1, 2);
    Grid.Update();
    // The value read next comes from the open edit, as nothing has ended it yet.
    SimulatedInput::Key(&Form, VK_SPACE, ' ');
    const Variant Toggled = Grid.GetCellValue(1, 2);
    // The test needs a value that is not text here; otherwise writing "abc" would not have to
    // change the value's type.
    ASSERT_TRUE(!Toggled.IsEmpty() && !Toggled.IsString());
    EXPECT_NO_THROW(Grid.SetCellValue(1, 2, Variant(AnsiString("abc"))));
    EXPECT_EQ(VarToStr(Grid.GetCellValue(1, 2)), AnsiString("abc"));
}

TEST_F(MouseSelection, AMaskGivenToTheCurrentCellAppliesAtOnce)
{
    // The definitions live in this test body while the grid belongs to the fixture and outlives
    // them, so the grid has to let go of them before the test ends.
    TtsMaskDefs Defs{nullptr};
    TtsMask *Digits = Defs.Masks().Add();
    Digits->SetName("Digits");
    // Three places for digits: of the typed "1x2" the x is refused and 12 remains.
    Digits->SetPicture("###");
    Grid.SetMaskDefs(&Defs);
    Grid.SetCurrentCell(1, 2);
    Grid.Update();
    // The cell's own mask, set while it is current, checks what is typed.
    Grid.SetCellMaskName(1, 2, "Digits");
    SimulatedInput::Text(&Form, "1x2");
    SimulatedInput::Key(&Form, VK_RETURN);
    EXPECT_EQ(VarToStr(Grid.GetCellValue(1, 2)), AnsiString("12"));
    Grid.SetMaskDefs(nullptr);
}

TEST_F(MouseSelection, SizingByMouseReportsTheColumnOrRow)
{
    Grid.ResizeRows = rrSingle;
    std::vector<std::string> Log;
    Grid.OnColResized = [&](TObject *, int32_t C) { Log.push_back("col " + std::to_string(C)); };
    Grid.OnRowResized = [&](TObject *, int32_t R) { Log.push_back("row " + std::to_string(R)); };
    // The last pixel of column 2, so the column reported must be 2 and not the column to its
    // right.
    const int32_t ColEdge = RowBarW + 2 * ColW - 1;
    SimulatedInput::MouseDown(&Grid, ColEdge, HeadH / 2);
    SimulatedInput::MouseMove(&Grid, ColEdge + 8, HeadH / 2, true);
    SimulatedInput::MouseUp(&Grid, ColEdge + 8, HeadH / 2);
    // The last pixel line of row 3; the column sized before has not moved it.
    const int32_t RowEdge = HeadH + 3 * RowH - 1;
    SimulatedInput::MouseDown(&Grid, 5, RowEdge);
    SimulatedInput::MouseMove(&Grid, 5, RowEdge + 5, true);
    SimulatedInput::MouseUp(&Grid, 5, RowEdge + 5);
    // Comparing the whole log proves the order and that each drag is reported once.
    EXPECT_EQ(Log, (std::vector<std::string>{"col 2", "row 3"}));
    EXPECT_EQ(Grid.Col(2)->Width(), ColW + 8);
    EXPECT_EQ(Grid.GetRowHeight(3), RowH + 5);
}

TEST_F(MouseSelection, ADragOverTheHeadingsOrRowBarSelectsFromThePressToTheMouse)
{
    struct Case
    {
        const char *Name;
        bool Cols;
        TtsRowSelectMode Mode;
        // The press, the farthest point of the drag and the point it comes back to, where the
        // button is released.
        int32_t From, Far, Back;
        std::vector<int32_t> AtFar, AtBack;
    };
    // In the first case the drag from 1 reaches 4 and selects 1 to 4; coming back to 2 must
    // release 3 and 4 again.
    const Case Cases[] = {
        {"columns", true, rsMulti, 1, 4, 2, {1, 2, 3, 4}, {1, 2}},
        {"columns leftwards", true, rsMulti, 4, 2, 3, {2, 3, 4}, {3, 4}},
        {"rows", false, rsMulti, 2, 6, 3, {2, 3, 4, 5, 6}, {2, 3}},
        {"rows upwards", false, rsMulti, 7, 4, 6, {4, 5, 6, 7}, {6, 7}},
        // One selected row, the current one, follows the mouse.
        {"a single row", false, rsSingle, 2, 6, 3, {6}, {3}},
    };
    for (const Case &C : Cases) {
        // Lines selected by the case before must be gone, since a press on a selected line starts
        // moving it instead of selecting.
        Grid.ResetSelection();
        Grid.SetRowSelectMode(C.Mode);
        auto Point = [&](int32_t P) {
            return C.Cols ? TPoint{ColX(P), HeadH / 2} : TPoint{5, RowY(P)};
        };
        // Follows the selection's own chain, where -1 marks the end, and so yields the lines in
        // rising order.
        auto Selected = [&] {
            std::vector<int32_t> V;
            const TtsSelection &S = C.Cols ? Grid.ColSelection() : Grid.RowSelection();
            for (int32_t P = S.First(); P != -1; P = S.Next(P))
                V.push_back(P);
            return V;
        };
        TPoint P = Point(C.From);
        SimulatedInput::MouseDown(&Grid, P.X, P.Y);
        ASSERT_EQ(Grid.MouseStatus(), C.Cols ? msColSelect : msRowSelect) << C.Name;
        P = Point(C.Far);
        SimulatedInput::MouseMove(&Grid, P.X, P.Y, true);
        // Checked while the button is still down: the selection follows the mouse and does not
        // wait for the release.
        EXPECT_EQ(Selected(), C.AtFar) << C.Name;
        P = Point(C.Back);
        SimulatedInput::MouseMove(&Grid, P.X, P.Y, true);
        SimulatedInput::MouseUp(&Grid, P.X, P.Y);
        EXPECT_EQ(Selected(), C.AtBack) << C.Name;
        EXPECT_EQ(Grid.GridStatus(), C.Cols ? grColSelect : grRowSelect) << C.Name;
        // With several lines allowed the current one stays where the press was, as the start of
        // the stretch; in single-row mode it moves along to the row under the mouse.
        if (C.Mode == rsSingle)
            EXPECT_EQ(Grid.CurDisplayRow(), C.Back) << C.Name;
        else
            EXPECT_EQ(C.Cols ? Grid.CurDisplayCol() : Grid.CurDisplayRow(), C.From) << C.Name;
    }
}
