// The events a user's moves, wheel turns and drags fire: moved rows and
// columns report how many moved and whether the user moved them, inserted
// columns whether the program did, the wheel is heard before the grid
// scrolls, and a selection dragged from one grid is offered to and dropped
// on another.
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TForm.h"
#include "tests/grid/control/GridFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using GridFixture::ColW;
using GridFixture::HeadH;
using GridFixture::RowBarW;
using GridFixture::RowH;

std::string Str(const std::string &Name, std::initializer_list<int32_t> Args)
{
    std::string S = Name;
    for (int32_t A : Args)
        S += " " + std::to_string(A);
    return S;
}

// Two grids side by side on a form: the first focused, of 4 columns and
// 20 rows, 8 of them in view.
class UserEvents : public ::testing::Test
{
protected:
    UserEvents()
    {
        KeyStates::Reset();
        Form.SetBounds(0, 0, 640, 300);
        for (TtsGrid *G : {&Grid, &Other})
            GridFixture::Place(*G, Form, {4, 20, 4, 8});
        Other.SetLeft(320);
        GridFixture::ShowFocused(Form, Grid);
        Grid.OnRowMoved = [this](TObject *, int32_t To, int32_t Count, bool ByUser) {
            Log.push_back(Str("RowMoved", {To, Count, ByUser}));
        };
        Grid.OnColMoved = [this](TObject *, int32_t To, int32_t Count, bool ByUser) {
            Log.push_back(Str("ColMoved", {To, Count, ByUser}));
        };
        Grid.OnInsertCol = [this](TObject *, int32_t DataCol, bool ByUser) {
            Log.push_back(Str("InsertCol", {DataCol, ByUser}));
        };
    }
    ~UserEvents() override { KeyStates::Reset(); }

    static int32_t ColX(int32_t Col) { return RowBarW + (Col - 1) * ColW + ColW / 2; }
    static int32_t RowY(int32_t Row) { return HeadH + (Row - 1) * RowH + RowH / 2; }

    void Click(TtsGrid &G, int32_t X, int32_t Y, TShiftState Shift = {})
    {
        GridFixture::Click(G, X, Y, Shift);
    }

    TForm Form{nullptr};
    TtsGrid Grid{nullptr};
    TtsGrid Other{nullptr};
    std::vector<std::string> Log;
};

} // namespace

TEST_F(UserEvents, MovesAndInsertionsSayHowManyAndWhoMadeThem)
{
    Grid.SetRowMoving(true);
    // Rows 2 and 3 selected and dragged below row 6.
    Click(Grid, 5, RowY(2));
    Click(Grid, 5, RowY(3), TShiftState(ssShift));
    SimulatedInput::MouseDown(&Grid, 5, RowY(2));
    ASSERT_EQ(Grid.MouseStatus(), msRowMove);
    SimulatedInput::MouseMove(&Grid, 5, RowY(4), true);
    SimulatedInput::MouseMove(&Grid, 5, RowY(6), true);
    SimulatedInput::MouseUp(&Grid, 5, RowY(6));
    // A column selected by a click on its heading and dragged by it (the
    // second press away from the first, so that it is no double click).
    Click(Grid, ColX(1) - 10, HeadH / 2);
    SimulatedInput::MouseDown(&Grid, ColX(1) + 10, HeadH / 2);
    ASSERT_EQ(Grid.MouseStatus(), msColMove);
    SimulatedInput::MouseMove(&Grid, ColX(3), HeadH / 2, true);
    SimulatedInput::MouseUp(&Grid, ColX(3), HeadH / 2);
    // The program's own moves and insertions.
    Grid.SetDisplayRownr(10, 1);
    Grid.Col(4)->SetDisplayCol(1);
    Grid.InsertCol(2);
    // The inserted column is moved to its place, then reported.
    EXPECT_EQ(Log, (std::vector<std::string>{"RowMoved 5 2 1", "ColMoved 3 1 1", "RowMoved 1 1 0",
                                             "ColMoved 1 1 0", "ColMoved 2 1 0", "InsertCol 5 0"}));
}

TEST_F(UserEvents, TheWheelIsHeardFirstAndMayKeepTheGridStill)
{
    std::vector<std::string> Heard;
    bool Keep = true;
    Grid.OnMouseWheel = [&](TObject *, TShiftState, int Delta, TPoint, bool &Handled) {
        Heard.push_back(Str("wheel", {Delta}));
        Handled = Keep;
    };
    Grid.OnMouseWheelDown = [&](TObject *, TShiftState, TPoint, bool &) {
        Heard.push_back("down");
    };
    SimulatedInput::Wheel(&Grid, ColX(2), RowY(2), -120);
    EXPECT_EQ(Grid.TopRow(), 1);
    Keep = false;
    SimulatedInput::Wheel(&Grid, ColX(2), RowY(2), -120);
    EXPECT_GT(Grid.TopRow(), 1);
    EXPECT_EQ(Heard, (std::vector<std::string>{"wheel -120", "wheel -120", "down"}));
}

TEST_F(UserEvents, ASelectionDraggedToAnotherGridIsOfferedAndDropped)
{
    Grid.OnCanStartDrag = [this](TObject *) { Grid.BeginDrag(true); };
    Grid.OnStartDrag = [this](TObject *) { Log.push_back("start"); };
    Grid.OnEndDrag = [this](TObject *, bool Dropped) { Log.push_back(Str("end", {Dropped})); };
    bool Accept = false;
    Other.OnDragOver = [&](TObject *Sender, TObject *Source, int X, int Y, TDragState State,
                           bool &Accepted) {
        Log.push_back(Str("over", {Sender == &Other, Source == &Grid, X, Y, State}));
        Accepted = Accept;
    };
    Other.OnDragDrop = [this](TObject *, TObject *Source, int X, int Y) {
        Log.push_back(Str("drop", {Source == &Grid, X, Y}));
    };
    // Rows 2 and 3 selected; a press on them starts the drag.
    Click(Grid, 5, RowY(2));
    Click(Grid, 5, RowY(3), TShiftState(ssShift));
    for (bool Accepting : {false, true}) {
        Accept = Accepting;
        // Each press on another selected row, so that the second is no
        // double click.
        SimulatedInput::MouseDown(&Grid, ColX(2), RowY(Accepting ? 3 : 2));
        ASSERT_TRUE(Grid.Dragging());
        // Over the other grid, 320 pixels to the right.
        SimulatedInput::MouseMove(&Grid, 330, 40, true);
        SimulatedInput::MouseMove(&Grid, 340, 50, true);
        SimulatedInput::MouseUp(&Grid, 340, 50);
        EXPECT_FALSE(Grid.Dragging());
        EXPECT_EQ(Grid.MouseStatus(), msNormal);
    }
    EXPECT_EQ(Log, (std::vector<std::string>{"start", "over 1 1 10 40 0", "over 1 1 20 50 2",
                                             "over 1 1 20 50 2", "over 1 1 20 50 1", "end 1",
                                             "start", "over 1 1 10 40 0", "over 1 1 20 50 2",
                                             "over 1 1 20 50 2", "drop 1 20 50", "end 1"}));
}
