// The grid's events as the application hears them in browse use: keys typed
// into the grid on a form and clicks on its cells report the key, the moves
// of the current cell (column, row, then cell) and the view's moves in
// order with their arguments; nothing of what is reported as moves fires
// while the grid is read from a form; answers are preset before a handler
// runs.
#include "grid/control/TtsGrid.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/VirtualKeys.h"
#include "tests/platform/vcl/WindowTestSupport.h"
#include "tests/support/EventLog.h"
#include "tests/grid/control/GridFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using GridFixture::ColW;
using GridFixture::HeadH;
using GridFixture::RowBarW;
using GridFixture::RowH;

// A grid of 6 columns and 40 rows, 4 columns and 10 rows in view, on a
// form, with every browse event logged.
class GridEvents : public ::testing::Test
{
protected:
    GridEvents()
    {
        KeyStates::Reset();
        Form.SetBounds(0, 0, 400, 300);
        // The cases count on ten whole rows under the heading.
        GridFixture::Place(Grid, Form, {6, 40, 4, 10});
        GridFixture::ShowFocused(Form, Grid);
        Grid.OnKeyDown = [this](TObject *, uint16_t &Key, TShiftState) {
            Log.push_back(Str("KeyDown", {Key}));
        };
        Grid.OnKeyPress = [this](TObject *, char &Key) { Log.push_back(Str("KeyPress", {Key})); };
        Grid.OnKeyUp = [this](TObject *, uint16_t &Key, TShiftState) {
            Log.push_back(Str("KeyUp", {Key}));
        };
        Grid.OnColChanged = [this](TObject *, int32_t Old, int32_t New) {
            Log.push_back(Str("ColChanged", {Old, New}));
        };
        Grid.OnRowChanged = [this](TObject *, int32_t Old, int32_t New) {
            Log.push_back(Str("RowChanged", {Old, New}));
        };
        Grid.OnCellChanged = [this](TObject *, int32_t OC, int32_t NC, int32_t OR, int32_t NR) {
            Log.push_back(Str("CellChanged", {OC, NC, OR, NR}));
        };
        Grid.OnTopLeftChanged = [this](TObject *, int32_t OC, int32_t OR, int32_t NC, int32_t NR,
                                       bool ByUser) {
            Log.push_back(Str("TopLeftChanged", {OC, OR, NC, NR, ByUser}));
        };
        Grid.OnClickCell = [this](TObject *, int32_t DC, int32_t DR, int32_t UC, int32_t UR,
                                  TtsClickPosition DP, TtsClickPosition UP) {
            Log.push_back(Str("ClickCell", {DC, DR, UC, UR, DP, UP}));
        };
        Grid.OnMouseStatusChanged = [this](TObject *, TtsMouseStatus Old, TtsMouseStatus New) {
            Log.push_back(Str("MouseStatusChanged", {Old, New}));
        };
    }
    ~GridEvents() override { KeyStates::Reset(); }

    static TPoint At(int32_t Col, int32_t Row)
    {
        return TPoint{Col == 0 ? 3 : RowBarW + (Col - 1) * ColW + 5,
                      Row == 0 ? 3 : HeadH + (Row - 1) * RowH + 5};
    }

    TForm Form{nullptr};
    TtsGrid Grid{nullptr};
    std::vector<std::string> Log;
};

} // namespace

TEST_F(GridEvents, KeysAndClicksReportTheMovesInOrder)
{
    struct Step
    {
        enum { Key, Click } Kind;
        uint16_t VirtualKey; // or the column clicked
        int32_t Row;         // the row clicked
    };
    struct Case
    {
        const char *Name;
        std::vector<Step> Steps;
        std::vector<std::string> Want;
    };
    const int32_t Cell = cpCell;
    const std::vector<Case> Cases{
        {"down",
         {{Step::Key, VK_DOWN, 0}},
         {"KeyDown 40", "RowChanged 1 2", "CellChanged 1 1 1 2", "KeyUp 40"}},
        {"right",
         {{Step::Key, VK_RIGHT, 0}},
         {"KeyDown 39", "ColChanged 1 2", "CellChanged 1 2 1 1", "KeyUp 39"}},
        {"up on the first row moves nothing", {{Step::Key, VK_UP, 0}}, {"KeyDown 38", "KeyUp 38"}},
        {"a character is offered to the application",
         {{Step::Key, 'A', 0}},
         {"KeyDown 65", "KeyPress 97", "KeyUp 65"}},
        {"a click on another cell",
         {{Step::Click, 3, 4}},
         {"ColChanged 1 3", "RowChanged 1 4", "CellChanged 1 3 1 4",
          Str("ClickCell", {3, 4, 3, 4, Cell, Cell})}},
        {"a click on the current cell",
         {{Step::Click, 1, 1}},
         {Str("ClickCell", {1, 1, 1, 1, Cell, Cell})}},
        {"down past the view moves it",
         {{Step::Click, 1, 10}, {Step::Key, VK_DOWN, 0}},
         {"RowChanged 1 10", "CellChanged 1 1 1 10", Str("ClickCell", {1, 10, 1, 10, Cell, Cell}),
          "KeyDown 40", "TopLeftChanged 1 1 1 2 1", "RowChanged 10 11", "CellChanged 1 1 10 11",
          "KeyUp 40"}},
    };
    for (const Case &C : Cases) {
        Grid.SetTopLeft(1, 1);
        Grid.SetCurrentCell(1, 1);
        Log.clear();
        for (const Step &S : C.Steps) {
            if (S.Kind == Step::Key) {
                SimulatedInput::Key(&Form, S.VirtualKey, S.VirtualKey == 'A' ? 'a' : '\0');
            } else {
                const TPoint P = At(S.VirtualKey, S.Row);
                SimulatedInput::MouseDown(&Grid, P.X, P.Y);
                SimulatedInput::MouseUp(&Grid, P.X, P.Y);
            }
        }
        EXPECT_EQ(Log, C.Want) << C.Name;
    }
    // The view after the last case: row 11 current, the view moved down one.
    Grid.Update();
    Screenshot(&Grid, "grid_events_moved");
}

// The application may take a key before the grid moves.
TEST_F(GridEvents, AKeyTakenByTheApplicationMovesNothing)
{
    Grid.OnKeyDown = [this](TObject *, uint16_t &Key, TShiftState) {
        Log.push_back(Str("KeyDown", {Key}));
        Key = 0;
    };
    SimulatedInput::Key(&Form, VK_DOWN);
    EXPECT_EQ(Log, (std::vector<std::string>{"KeyDown 40", "KeyUp 40"}));
    EXPECT_EQ(Grid.CurDisplayRow(), 1);
}

// While the grid is read from a form, the moves are not news; the status
// reports and the keys still are. The column and row last reported follow
// the moves all the same, so the first report after loading is of a move
// made after it.
TEST_F(GridEvents, MovesAreNotReportedWhileTheGridIsRead)
{
    Grid.BeginLoading();
    SimulatedInput::Key(&Form, VK_DOWN);
    Grid.SetMouseStatus(msColResize);
    Grid.SetMouseStatus(msNormal);
    Grid.Loaded();
    EXPECT_EQ(Log, (std::vector<std::string>{"KeyDown 40", "KeyUp 40", "MouseStatusChanged 0 6",
                                             "MouseStatusChanged 6 0"}));
    Log.clear();
    SimulatedInput::Key(&Form, VK_DOWN);
    EXPECT_EQ(Log, (std::vector<std::string>{"KeyDown 40", "RowChanged 2 3", "CellChanged 1 1 2 3",
                                             "KeyUp 40"}));
}

// A status reported once is not reported again.
TEST_F(GridEvents, TheMouseStatusIsReportedWhenItChanges)
{
    Grid.SetMouseStatus(msRowSelect);
    Grid.SetMouseStatus(msRowSelect);
    Grid.SetMouseStatus(msNormal);
    EXPECT_EQ(Log, (std::vector<std::string>{"MouseStatusChanged 0 1", "MouseStatusChanged 1 0"}));
}

// Answers start as "go on": a handler that says nothing neither refuses an
// edit nor accepts a value the mask refused; an unassigned event leaves
// them so too.
TEST_F(GridEvents, AnswersArePresetBeforeTheHandlerRuns)
{
    int32_t Heard = 0;
    Grid.OnStartCellEdit = [&](TObject *Sender, int32_t Col, int32_t Row, bool &Cancel) {
        EXPECT_EQ(Sender, &Grid);
        EXPECT_FALSE(Cancel);
        Heard = Col * 100 + Row;
    };
    Grid.OnInvalidMaskValue = [&](TObject *, int32_t, int32_t, bool &Accept) {
        EXPECT_FALSE(Accept);
    };
    Grid.OnEndRowEdit = [&](TObject *, int32_t Row, bool &) { Heard = Row; };
    bool Cancel = true;
    Grid.DoStartCellEdit(2, Variant(7), Cancel);
    EXPECT_FALSE(Cancel);
    EXPECT_EQ(Heard, 207);
    bool Accept = true;
    Grid.ActivateInvalidMaskValue(Accept);
    EXPECT_FALSE(Accept);
    // The row edit's end always names the current row.
    Grid.SetCurrentCell(2, 5);
    Grid.DoEndRowEdit(Variant(9), Cancel);
    EXPECT_EQ(Heard, 5);
    Grid.OnShowEditor = nullptr;
    Cancel = true;
    Grid.DoShowEditor(1, Variant(1), Cancel);
    EXPECT_FALSE(Cancel);
}
