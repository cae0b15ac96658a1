// Check-box cells edited by click and space bar, and the insertion row of
// a gmEditInsert grid, through the keys and mouse presses real input
// sends. Each scenario is an event log of the edit transactions and row
// counts, with the value left in the store and the current cell after it.
#include "grid/control/TtsCurrentCell.h"
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "grid/parts/TtsCustomGridControl.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/VirtualKeys.h"
#include "tests/platform/vcl/WindowTestSupport.h"
#include "tests/support/EventLog.h"
#include "tests/grid/control/GridFixture.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using GridFixture::ColW;
using GridFixture::HeadH;
using GridFixture::RowBarW;
constexpr int32_t InsertRowH = 18;

// A grid that keeps its values, with three columns (text, check box, text)
// and three rows, on an active form, every edit and row event logged.
class GridCheckInsert : public ::testing::Test
{
public:
    GridCheckInsert()
    {
        KeyStates::Reset();
        Form.SetBounds(0, 0, 400, 300);
        GridFixture::Place(Grid, Form, {3, 3, 3, 6, InsertRowH, 4, 4, true});
        Grid.SetStoreData(true);
        Grid.Col(2)->SetControlType(ctCheck);
        Form.Show();
        SimulatedInput::ActivateAndWait(&Form);
        Grid.OnStartCellEdit = [this](TObject *, int32_t C, int32_t R, bool &Cancel) {
            Log.push_back(Str("StartCellEdit", {C, R}));
            Cancel = RefuseStartCell;
        };
        Grid.OnStartRowEdit = [this](TObject *, int32_t R, bool &) {
            Log.push_back(Str("StartRowEdit", {R}));
        };
        Grid.OnCellEdit = [this](TObject *, int32_t C, int32_t R, bool ByUser) {
            // The store already holds what was typed or clicked.
            Log.push_back(Str("CellEdit", {C, R, ByUser}) + " " + Text(C, R));
        };
        Grid.OnEndCellEdit = [this](TObject *, int32_t C, int32_t R, bool &) {
            Log.push_back(Str("EndCellEdit", {C, R}));
        };
        Grid.OnEndRowEdit = [this](TObject *, int32_t R, bool &Cancel) {
            Log.push_back(Str("EndRowEdit", {R}));
            Cancel = RefuseEndRow;
        };
        Grid.OnUndoCellEdit = [this](TObject *, int32_t C, int32_t R, bool ByUser, bool &) {
            Log.push_back(Str("UndoCellEdit", {C, R, ByUser}));
        };
        Grid.OnUndoRowEdit = [this](TObject *, int32_t R, bool ByUser, bool &) {
            Log.push_back(Str("UndoRowEdit", {R, ByUser}));
        };
        Grid.OnColChanged = [this](TObject *, int32_t Old, int32_t New) {
            Log.push_back(Str("ColChanged", {Old, New}));
        };
        Grid.OnRowChanged = [this](TObject *, int32_t Old, int32_t New) {
            Log.push_back(Str("RowChanged", {Old, New}));
        };
        Grid.OnRowCountChanged = [this](TObject *, int32_t Old, int32_t New) {
            Log.push_back(Str("RowCountChanged", {Old, New}));
        };
        Grid.OnInsertRow = [this](TObject *, int32_t R, bool ByUser) {
            Log.push_back(Str("InsertRow", {R, ByUser}));
        };
        Grid.OnDeleteRow = [this](TObject *, int32_t R, bool ByUser) {
            Log.push_back(Str("DeleteRow", {R, ByUser}));
        };
        Grid.OnShowEditor = [this](TObject *, int32_t C, int32_t R, bool &Cancel) {
            Log.push_back(Str("ShowEditor", {C, R}));
            Cancel = RefuseShowEditor;
        };
    }
    ~GridCheckInsert() override { KeyStates::Reset(); }

    std::string Text(int32_t Col, int32_t Row)
    {
        // What the store holds (the current cell's buffer aside); no value
        // and an empty text read alike.
        if (Row > Grid.Rows())
            return "-";
        AnsiString T = VarToStr(Grid.GetDataValue(Col, Row, Grid.GiveCellControlType(Col, Row)));
        return T.empty() ? "-" : T;
    }

    // Puts the grid back: no edit open, the values of a fresh grid, the
    // current cell at (Col, Row), the focus in the grid's control.
    void Start(TtsGridMode Mode, int32_t Col, int32_t Row)
    {
        Grid.EndEdit(true);
        // Through gmEdit, so that a gmEditInsert grid starts with its
        // insertion row shown.
        Grid.SetGridMode(gmEdit);
        Grid.SetRows(3);
        for (int32_t R = 1; R <= 3; ++R) {
            Grid.SetCellValue(1, R, Variant(AnsiString("a") + std::to_string(R).c_str()));
            Grid.SetCellValue(2, R, Variant(int32_t{0}));
            Grid.SetCellValue(3, R, Variant(AnsiString("c") + std::to_string(R).c_str()));
        }
        Grid.Col(2)->SetAllowGrayed(false);
        Grid.SetCheckBoxValues("");
        Grid.SetAlwaysShowEditor(true);
        // Through another row, so that the row last reported is this one.
        Grid.SetCurrentCell(Col, Row == 1 ? 2 : 1);
        Grid.SetCurrentCell(Col, Row);
        Grid.SetGridMode(Mode);
        Grid.CurrentCell()->Refresh();
        RefuseStartCell = RefuseEndRow = RefuseShowEditor = false;
        Grid.SetFocus();
        Grid.Update();
        SimulatedInput::Settle();
        Log.clear();
    }

    void Key(uint16_t Vk, char Ch = '\0') { SimulatedInput::Key(&Form, Vk, Ch); }
    void Type(const std::string &Chars) { SimulatedInput::Text(&Form, Chars.c_str()); }

    // The middle of a display cell in the grid's coordinates.
    int32_t CellX(int32_t Col) { return Grid.CellRect(Col, 1).Left + ColW / 2; }
    int32_t CellY(int32_t Row) { return Grid.CellRect(1, Row).Top + InsertRowH / 2; }

    // A left click where the window system would deliver it: to the
    // in-cell control when it lies under the point, else to the grid.
    void ClickCell(int32_t Col, int32_t Row, int32_t DX = 0, int32_t UpDX = 0)
    {
        int32_t X = CellX(Col) + DX;
        int32_t Y = CellY(Row);
        TtsCustomGridControl *A = Grid.ActiveControl();
        bool OnControl = A->GetVisible() && X >= A->GetLeft() && X < A->GetLeft() + A->GetWidth() &&
                         Y >= A->GetTop() && Y < A->GetTop() + A->GetHeight();
        TControl *Target = OnControl ? static_cast<TControl *>(A->ControlWindow()) : &Grid;
        int32_t OX = OnControl ? A->GetLeft() : 0;
        int32_t OY = OnControl ? A->GetTop() : 0;
        SimulatedInput::MouseDown(Target, X - OX, Y - OY);
        if (UpDX != 0)
            SimulatedInput::MouseMove(Target, X + UpDX - OX, Y - OY, true);
        SimulatedInput::MouseUp(Target, X + UpDX - OX, Y - OY);
        Grid.Update();
    }

    TForm Form{nullptr};
    TtsGrid Grid{nullptr};
    std::vector<std::string> Log;
    bool RefuseStartCell = false;
    bool RefuseEndRow = false;
    bool RefuseShowEditor = false;
};

struct Scenario
{
    const char *Name;
    int32_t StartCol, StartRow;
    std::function<void(GridCheckInsert &)> Act;
    std::vector<std::string> Want;
    std::string WantValue; // the check cell (2, 1) or, for the insertion row, cell (1, 4)
    int32_t WantCol, WantRow;
};

void RunScenarios(GridCheckInsert &G, TtsGridMode Mode, const std::vector<Scenario> &Cases,
                  const std::function<std::string(GridCheckInsert &)> &Value,
                  const std::function<void(GridCheckInsert &, const Scenario &)> &More = nullptr)
{
    for (const Scenario &C : Cases) {
        G.Start(Mode, C.StartCol, C.StartRow);
        C.Act(G);
        G.Grid.Update();
        EXPECT_EQ(G.Log, C.Want) << C.Name;
        EXPECT_EQ(Value(G), C.WantValue) << C.Name;
        EXPECT_EQ(G.Grid.CurDisplayCol(), C.WantCol) << C.Name;
        EXPECT_EQ(G.Grid.CurDisplayRow(), C.WantRow) << C.Name;
        if (More)
            More(G, C);
        G.RefuseEndRow = false;
    }
}

} // namespace

// A check-box cell is edited by a click or the space bar: the first change
// opens the cell and row edits, each toggle is stored and reported, and
// Escape gives back the value before the first toggle.
TEST_F(GridCheckInsert, CheckBoxCellsAsEventLogs)
{
    const std::vector<Scenario> Cases{
        {"a click on a check cell that is not current moves there and toggles it",
         1,
         1,
         [](GridCheckInsert &G) { G.ClickCell(2, 1); },
         {"ColChanged 1 2", "StartCellEdit 2 1", "StartRowEdit 1", "CellEdit 2 1 0 1"},
         "1",
         2,
         1},
        {"a click on the current check cell toggles it",
         2,
         1,
         [](GridCheckInsert &G) { G.ClickCell(2, 1); },
         {"StartCellEdit 2 1", "StartRowEdit 1", "CellEdit 2 1 0 1"},
         "1",
         2,
         1},
        {"space toggles and a second space toggles back",
         2,
         1,
         [](GridCheckInsert &G) {
             G.Key(VK_SPACE, ' ');
             G.Key(VK_SPACE, ' ');
         },
         {"StartCellEdit 2 1", "StartRowEdit 1", "CellEdit 2 1 0 1", "CellEdit 2 1 0 0"},
         "0",
         2,
         1},
        {"Escape gives back the value before the first toggle, with the row",
         2,
         1,
         [](GridCheckInsert &G) {
             G.Key(VK_SPACE, ' ');
             G.Key(VK_SPACE, ' ');
             G.Key(VK_SPACE, ' ');
             G.Key(VK_ESCAPE, '\x1b');
         },
         {"StartCellEdit 2 1", "StartRowEdit 1", "CellEdit 2 1 0 1", "CellEdit 2 1 0 0",
          "CellEdit 2 1 0 1", "UndoCellEdit 2 1 1", "UndoRowEdit 1 1"},
         "0",
         2,
         1},
        {"EndEdit(true) undoes cell and row, not by the user",
         2,
         1,
         [](GridCheckInsert &G) {
             G.Key(VK_SPACE, ' ');
             G.Grid.EndEdit(true);
         },
         {"StartCellEdit 2 1", "StartRowEdit 1", "CellEdit 2 1 0 1", "UndoCellEdit 2 1 0",
          "UndoRowEdit 1 0"},
         "0",
         2,
         1},
        {"a refused start leaves the box as it was",
         2,
         1,
         [](GridCheckInsert &G) {
             G.RefuseStartCell = true;
             G.Key(VK_SPACE, ' ');
             G.ClickCell(2, 1);
         },
         {"StartCellEdit 2 1", "StartCellEdit 2 1"},
         "0",
         2,
         1},
        {"a release away from the box does not toggle",
         2,
         1,
         [](GridCheckInsert &G) { G.ClickCell(2, 1, 0, ColW); },
         {"StartCellEdit 2 1", "StartRowEdit 1"},
         "0",
         2,
         1},
        {"Down ends the cell and the row and keeps the value",
         2,
         1,
         [](GridCheckInsert &G) {
             G.Key(VK_SPACE, ' ');
             G.Key(VK_DOWN);
         },
         {"StartCellEdit 2 1", "StartRowEdit 1", "CellEdit 2 1 0 1", "EndCellEdit 2 1",
          "EndRowEdit 1", "RowChanged 1 2"},
         "1",
         2,
         2},
        {"Tab ends only the cell",
         2,
         1,
         [](GridCheckInsert &G) {
             G.ClickCell(2, 1);
             G.Key(VK_TAB, '\t');
         },
         {"StartCellEdit 2 1", "StartRowEdit 1", "CellEdit 2 1 0 1", "EndCellEdit 2 1",
          "ColChanged 2 3"},
         "1",
         3,
         1},
        {"with grayed allowed three clicks go checked, grayed, unchecked",
         2,
         1,
         [](GridCheckInsert &G) {
             G.Grid.Col(2)->SetAllowGrayed(true);
             G.Grid.CurrentCell()->Refresh();
             G.Grid.Update();
             G.ClickCell(2, 1);
             G.ClickCell(2, 1);
             G.ClickCell(2, 1);
         },
         {"StartCellEdit 2 1", "StartRowEdit 1", "CellEdit 2 1 0 1", "CellEdit 2 1 0 2",
          "CellEdit 2 1 0 0"},
         "0",
         2,
         1},
        {"the grid's check-box texts stand for the states",
         2,
         1,
         [](GridCheckInsert &G) {
             G.Grid.SetCheckBoxValues("Yes|No");
             G.Grid.CurrentCell()->Refresh();
             G.Grid.Update();
             G.Key(VK_SPACE, ' ');
         },
         {"StartCellEdit 2 1", "StartRowEdit 1", "CellEdit 2 1 0 Yes"},
         "Yes",
         2,
         1},
    };
    RunScenarios(
        *this, gmEdit, Cases, [](GridCheckInsert &G) { return G.Text(2, 1); },
        [](GridCheckInsert &G, const Scenario &C) {
            // The box over the cell shows the state of the value the cell
            // holds, with no press left hanging.
            TtsCheckGridControl *Check = G.Grid.CheckControl();
            if (G.Grid.CurDisplayCol() == 2) {
                EXPECT_EQ(G.Grid.ActiveControl(), Check) << C.Name;
                TCheckBoxState Want = VariantToCheckBox(
                    G.Grid.GetCellValue(2, G.Grid.CurDisplayRow()), G.Grid.CheckBoxValues());
                EXPECT_EQ(Check->GetState(), Want) << C.Name;
            }
            EXPECT_FALSE(Check->CheckBox()->PressedInside()) << C.Name;
            EXPECT_FALSE(Check->GetMouseCapture()) << C.Name;
        });
}

// A row edited across its cells: the store follows every key and click,
// the first Escape undoes the open cell, the second the whole row. With
// the editor closed, a refused OnShowEditor keeps it closed while the
// edits it started stay open.
TEST_F(GridCheckInsert, RowEditsAsEventLogs)
{
    auto Row1 = [](GridCheckInsert &G) {
        return G.Text(1, 1) + "," + G.Text(2, 1) + "," + G.Text(3, 1);
    };
    const std::vector<Scenario> Cases{
        {"the store follows each change; two Escapes put the row back",
         1,
         1,
         [](GridCheckInsert &G) {
             G.Type("xy");
             G.Key(VK_TAB, '\t');
             G.Key(VK_SPACE, ' ');
             G.Key(VK_TAB, '\t');
             G.Type("z");
             G.Log.push_back("row " + G.Text(1, 1) + "," + G.Text(2, 1) + "," + G.Text(3, 1));
             G.Key(VK_ESCAPE, '\x1b');
             G.Log.push_back("row " + G.Text(1, 1) + "," + G.Text(2, 1) + "," + G.Text(3, 1));
             G.Key(VK_ESCAPE, '\x1b');
         },
         {"StartCellEdit 1 1", "StartRowEdit 1", "CellEdit 1 1 1 x", "CellEdit 1 1 1 xy",
          "EndCellEdit 1 1", "ColChanged 1 2", "StartCellEdit 2 1", "CellEdit 2 1 0 1",
          "EndCellEdit 2 1", "ColChanged 2 3", "StartCellEdit 3 1", "CellEdit 3 1 1 z",
          "row xy,1,z", "UndoCellEdit 3 1 1", "row xy,1,c1", "UndoRowEdit 1 1"},
         "a1,0,c1",
         3,
         1},
        {"a refused OnShowEditor leaves the editor closed and the edits open",
         1,
         1,
         [](GridCheckInsert &G) {
             G.Grid.SetAlwaysShowEditor(false);
             G.RefuseShowEditor = true;
             G.Grid.SetFocus();
             G.Type("q");
             EXPECT_FALSE(G.Grid.EditorEnabled());
             EXPECT_TRUE(G.Grid.CellEditing());
             EXPECT_TRUE(G.Grid.RowEditing());
             G.Key(VK_DOWN);
         },
         {"StartCellEdit 1 1", "StartRowEdit 1", "ShowEditor 1 1", "EndCellEdit 1 1",
          "EndRowEdit 1", "RowChanged 1 2"},
         "a1,0,c1",
         1,
         2},
    };
    RunScenarios(*this, gmEdit, Cases, Row1);
}

// The box stands over the current check cell, takes its settings from the
// cell and shows the pressed look while the space bar is held.
TEST_F(GridCheckInsert, TheCheckBoxStandsOverTheCurrentCheckCell)
{
    Start(gmEdit, 2, 2);
    auto *Check = dynamic_cast<TtsCheckGridControl *>(Grid.ActiveControl());
    ASSERT_NE(Check, nullptr);
    TRect Cell = Grid.CellRect(2, 2);
    EXPECT_TRUE(Check->GetVisible());
    EXPECT_EQ(Check->GetLeft(), Cell.Left + 3);
    EXPECT_EQ(Check->GetTop(), Cell.Top);
    EXPECT_EQ(Check->GetCheckBoxStyle(), cbWin95) << "the grid's stCheck";
    Grid.SetCheckBoxStyle(stCross);
    EXPECT_EQ(Check->GetCheckBoxStyle(), cbWinNT);
    Grid.Col(2)->SetAllowGrayed(true);
    Grid.SetCurrentCell(2, 1);
    EXPECT_TRUE(Check->GetAllowGrayed()) << "the column's setting";
    EXPECT_TRUE(SimulatedInput::HasFocus(Check->ControlWindow()));

    SimulatedInput::KeyDown(&Form, VK_SPACE);
    EXPECT_TRUE(Check->CheckBox()->CheckBoxMasked()) << "pressed while the key is held";
    Grid.Update();
    Screenshot(&Form, "grid_check_pressed");
    SimulatedInput::KeyUp(&Form, VK_SPACE);
    Grid.Update();
    EXPECT_EQ(Text(2, 1), "1");
    Screenshot(&Form, "grid_check_checked");
    Grid.SetCheckBoxStyle(stCheck);
}

// The insertion row: entering it makes it a data row, leaving it untouched
// takes it back, a typed change keeps it and shows a new one below.
TEST_F(GridCheckInsert, TheInsertionRowAsEventLogs)
{
    const std::vector<Scenario> Cases{
        {"Down enters the insertion row, which becomes row 4",
         1,
         3,
         [](GridCheckInsert &G) { G.Key(VK_DOWN); },
         {"RowCountChanged 3 4", "InsertRow 4 1", "RowChanged 3 4"},
         "-",
         1,
         4},
        {"leaving it untouched takes it back",
         1,
         3,
         [](GridCheckInsert &G) {
             G.Key(VK_DOWN);
             G.Key(VK_UP);
         },
         {"RowCountChanged 3 4", "InsertRow 4 1", "RowChanged 3 4", "RowCountChanged 4 3",
          "DeleteRow 4 1", "RowChanged 4 3"},
         "-",
         1,
         3},
        {"moving along it keeps it",
         1,
         3,
         [](GridCheckInsert &G) {
             G.Key(VK_DOWN);
             G.Key(VK_TAB, '\t');
         },
         {"RowCountChanged 3 4", "InsertRow 4 1", "RowChanged 3 4", "ColChanged 1 2"},
         "-",
         2,
         4},
        {"typing keeps it when it is left",
         1,
         3,
         [](GridCheckInsert &G) {
             G.Key(VK_DOWN);
             G.Type("x");
             G.Key(VK_UP);
         },
         {"RowCountChanged 3 4", "InsertRow 4 1", "RowChanged 3 4", "StartCellEdit 1 4",
          "StartRowEdit 4", "CellEdit 1 4 1 x", "EndCellEdit 1 4", "EndRowEdit 4",
          "RowChanged 4 3"},
         "x",
         1,
         3},
        {"Down from a typed row enters the next insertion row",
         1,
         3,
         [](GridCheckInsert &G) {
             G.Key(VK_DOWN);
             G.Type("x");
             G.Key(VK_DOWN);
         },
         {"RowCountChanged 3 4", "InsertRow 4 1", "RowChanged 3 4", "StartCellEdit 1 4",
          "StartRowEdit 4", "CellEdit 1 4 1 x", "EndCellEdit 1 4", "EndRowEdit 4",
          "RowCountChanged 4 5", "InsertRow 5 1", "RowChanged 4 5"},
         "x",
         1,
         5},
        {"Escape on the untouched row goes back up and takes it away",
         1,
         3,
         [](GridCheckInsert &G) {
             G.Key(VK_DOWN);
             G.Key(VK_ESCAPE, '\x1b');
         },
         {"RowCountChanged 3 4", "InsertRow 4 1", "RowChanged 3 4", "RowCountChanged 4 3",
          "DeleteRow 4 1", "RowChanged 4 3"},
         "-",
         1,
         3},
        {"two Escapes after typing: the row's edits, then the row itself",
         1,
         3,
         [](GridCheckInsert &G) {
             G.Key(VK_DOWN);
             G.Type("xy");
             G.Key(VK_ESCAPE, '\x1b');
             G.Key(VK_ESCAPE, '\x1b');
         },
         {"RowCountChanged 3 4", "InsertRow 4 1", "RowChanged 3 4", "StartCellEdit 1 4",
          "StartRowEdit 4", "CellEdit 1 4 1 x", "CellEdit 1 4 1 xy", "UndoCellEdit 1 4 1",
          "UndoRowEdit 4 1", "RowCountChanged 4 3", "DeleteRow 4 1", "RowChanged 4 3"},
         "-",
         1,
         3},
        {"a refused row end keeps the new row current",
         1,
         3,
         [](GridCheckInsert &G) {
             G.Key(VK_DOWN);
             G.Type("x");
             G.RefuseEndRow = true;
             G.Key(VK_UP);
         },
         {"RowCountChanged 3 4", "InsertRow 4 1", "RowChanged 3 4", "StartCellEdit 1 4",
          "StartRowEdit 4", "CellEdit 1 4 1 x", "EndCellEdit 1 4", "EndRowEdit 4"},
         "x",
         1,
         4},
        {"Tab from the last cell wraps into the insertion row",
         3,
         3,
         [](GridCheckInsert &G) { G.Key(VK_TAB, '\t'); },
         {"RowCountChanged 3 4", "InsertRow 4 1", "ColChanged 3 1", "RowChanged 3 4"},
         "-",
         1,
         4},
        {"a click on the insertion row enters it",
         3,
         1,
         [](GridCheckInsert &G) { G.ClickCell(1, 4); },
         {"RowCountChanged 3 4", "InsertRow 4 1", "ColChanged 3 1", "RowChanged 1 4"},
         "-",
         1,
         4},
        // A new row's check box has no value yet and shows grayed: the
        // click makes it unchecked.
        {"a check box clicked in the insertion row keeps it",
         1,
         3,
         [](GridCheckInsert &G) {
             G.Key(VK_DOWN);
             G.ClickCell(2, 4);
             G.Key(VK_UP);
         },
         {"RowCountChanged 3 4", "InsertRow 4 1", "RowChanged 3 4", "ColChanged 1 2",
          "StartCellEdit 2 4", "StartRowEdit 4", "CellEdit 2 4 0 0", "EndCellEdit 2 4",
          "EndRowEdit 4", "RowChanged 4 3"},
         "-",
         2,
         3},
        {"the application moves the current cell to the insertion row",
         1,
         1,
         [](GridCheckInsert &G) {
             G.Type("z");
             G.Grid.CurrentCell()->MoveToInsertRow(3);
         },
         {"StartCellEdit 1 1", "StartRowEdit 1", "CellEdit 1 1 1 z", "EndCellEdit 1 1",
          "EndRowEdit 1", "RowCountChanged 3 4", "InsertRow 4 1", "ColChanged 1 3",
          "RowChanged 1 4"},
         "-",
         3,
         4},
    };
    RunScenarios(
        *this, gmEditInsert, Cases,
        [](GridCheckInsert &G) { return G.Grid.Rows() >= 4 ? G.Text(1, 4) : std::string("-"); },
        [](GridCheckInsert &G, const Scenario &C) {
            // One row for appending stays below the data rows, except while
            // the current cell stands in a new, untouched one.
            bool OnNew = G.Grid.CurDisplayRow() == G.Grid.Rows() && !G.Grid.RowEditing() &&
                         G.Grid.CurDisplayRow() > 3;
            EXPECT_EQ(G.Grid.RowCount(), G.Grid.Rows() + (OnNew ? 1 : 2)) << C.Name;
        });
}

// The application scrolls the current cell back into view, and refreshed
// data shows from the first row with no stale buffer.
TEST_F(GridCheckInsert, PutInViewAndRefreshData)
{
    Start(gmEdit, 1, 1);
    Grid.SetRows(20);
    Grid.SetCurrentCell(1, 12);
    Grid.Update();
    EXPECT_GT(Grid.TopRow(), 1);
    Grid.SetTopRow(1);
    Grid.Update();
    EXPECT_FALSE(Grid.CurrentCellInView());
    Grid.CurrentCell()->PutInView();
    EXPECT_TRUE(Grid.CurrentCellInView());
    EXPECT_EQ(Grid.CurDisplayRow(), 12) << "the current cell does not move";
    TtsCustomGridControl *A = Grid.ActiveControl();
    EXPECT_EQ(A->GetTop(), Grid.CellRect(1, 12).Top) << "the editor follows";

    // A value changed behind the grid's back shows after RefreshData; until
    // then the current cell keeps what it buffered.
    Grid.SetStoreData(false);
    AnsiString Loaded = "old";
    Grid.OnCellLoaded = [&](TObject *, int32_t, int32_t, Variant &Value) {
        Value = Variant(Loaded);
    };
    Grid.CurrentCell()->Refresh();
    EXPECT_EQ(VarToStr(Grid.CurrentCell()->GetValue()), "old");
    Loaded = "new";
    EXPECT_EQ(VarToStr(Grid.CurrentCell()->GetValue()), "old");
    Grid.Col(1)->SetDisplayCol(2);
    Grid.RefreshData(roCols, rpTop);
    EXPECT_EQ(Grid.TopRow(), 1);
    EXPECT_EQ(Grid.GetDisplayCol(1), 1) << "the column order is put back";
    EXPECT_EQ(VarToStr(Grid.CurrentCell()->GetValue()), "new");
    Grid.OnCellLoaded = nullptr;
    Grid.SetStoreData(true);
}

namespace {

// One way the last data column or row goes, and the way it comes back.
struct Going
{
    const char *Name;
    std::function<void(TtsGrid &)> Go, Back;
    bool Cols;   // the columns go, not the rows
    bool NoCell; // no data cell is left to edit; else they are read-only
};

} // namespace

// However the last data column or row goes and comes back, with a cell or
// a row edit pending or none, in edit and in insert mode: no edit stays
// open without a data cell, a key there opens none, the insertion row
// takes a first row from what is typed into it, and once the cells are
// back a click and a key edit them in an editor as wide as the cell.
TEST_F(GridCheckInsert, TheLastColumnOrRowGoesAndComesBack)
{
    auto AllCols = [](TtsGrid &G, const std::function<void(TtsCol *)> &Set) {
        for (int32_t C = 1; C <= G.Cols(); ++C)
            Set(G.Col(C));
    };
    auto AllRows = [](TtsGrid &G, const std::function<void(int32_t)> &Set) {
        for (int32_t R = 1; R <= G.Rows(); ++R)
            Set(R);
    };
    auto ThreeCols = [](TtsGrid &G) {
        G.SetCols(3);
        G.Col(2)->SetControlType(ctCheck);
    };
    const std::vector<Going> Ways{
        {"SetCols", [](TtsGrid &G) { G.SetCols(0); }, ThreeCols, true, true},
        {"DeleteCols", [](TtsGrid &G) { G.DeleteCols(1, G.Cols()); }, ThreeCols, true, true},
        {"hidden columns", [&](TtsGrid &G) { AllCols(G, [](TtsCol *C) { C->SetVisible(false); }); },
         [&](TtsGrid &G) { AllCols(G, [](TtsCol *C) { C->SetVisible(true); }); }, true, true},
        {"read-only columns",
         [&](TtsGrid &G) { AllCols(G, [](TtsCol *C) { C->SetReadOnly(true); }); },
         [&](TtsGrid &G) { AllCols(G, [](TtsCol *C) { C->SetReadOnly(false); }); }, true, false},
        {"SetRows", [](TtsGrid &G) { G.SetRows(0); }, [](TtsGrid &G) { G.SetRows(3); }, false,
         true},
        {"DeleteRows", [](TtsGrid &G) { G.DeleteRows(1, G.Rows()); },
         [](TtsGrid &G) { G.SetRows(3); }, false, true},
        {"hidden rows",
         [&](TtsGrid &G) { AllRows(G, [&G](int32_t R) { G.SetRowVisible(R, false); }); },
         [&](TtsGrid &G) { AllRows(G, [&G](int32_t R) { G.SetRowVisible(R, true); }); }, false,
         true},
        {"read-only rows",
         [&](TtsGrid &G) { AllRows(G, [&G](int32_t R) { G.SetRowReadOnly(R, true); }); },
         [&](TtsGrid &G) { AllRows(G, [&G](int32_t R) { G.SetRowReadOnly(R, false); }); }, false,
         false},
    };
    struct Pending
    {
        const char *Name;
        std::function<void(GridCheckInsert &)> Make;
    };
    const std::vector<Pending> Edits{
        {"no edit", [](GridCheckInsert &) {}},
        {"cell edit", [](GridCheckInsert &G) { G.Type("x"); }},
        {"row edit",
         [](GridCheckInsert &G) {
             G.Type("x");
             G.Key(VK_TAB, '\t');
         }},
    };
    auto EditorFitsCell = [this](const std::string &Name) {
        TtsCustomGridControl *A = Grid.ActiveControl();
        if (!A->GetVisible())
            return;
        const TRect R = Grid.CellRect(Grid.CurDisplayCol(), Grid.CurDisplayRow());
        EXPECT_EQ(A->GetLeft(), R.Left + 3) << Name;
        EXPECT_EQ(A->GetWidth(), R.Right - R.Left - 3) << Name;
        if (A->IsEditControl()) {
            const AnsiString Shown = VarToStr(A->GetValue());
            EXPECT_EQ(Shown.empty() ? "-" : Shown,
                      Text(Grid.GetCurrentDataCol(), Grid.GetCurrentDataRow()))
                << Name;
        }
    };
    // Clicks well apart, never one double click.
    Clock::Set(10000);
    auto Click = [this](int32_t Col, int32_t Row) {
        Clock::Advance(Clock::DoubleClickTime() + 1);
        ClickCell(Col, Row);
    };
    for (const TtsGridMode Mode : {gmEdit, gmEditInsert})
        for (const Going &W : Ways)
            for (const Pending &P : Edits) {
                const std::string Name =
                    std::string(Mode == gmEdit ? "edit, " : "insert, ") + W.Name + ", " + P.Name;
                ThreeCols(Grid);
                AllCols(Grid, [](TtsCol *C) {
                    C->SetVisible(true);
                    C->SetReadOnly(false);
                });
                Start(Mode, 1, 1);
                AllRows(Grid, [this](int32_t R) {
                    Grid.SetRowVisible(R, true);
                    Grid.SetRowReadOnly(R, false);
                });
                P.Make(*this);
                W.Go(Grid);
                Grid.Update();
                SimulatedInput::Settle();
                if (W.NoCell) {
                    EXPECT_FALSE(Grid.CellEditing()) << Name;
                    EXPECT_FALSE(Grid.RowEditing()) << Name;
                }
                // A key where nothing is editable opens no edit.
                if (W.Cols) {
                    Type("k");
                    EXPECT_FALSE(Grid.CellEditing() && W.NoCell) << Name;
                    Key(VK_ESCAPE, '\x1b');
                    Key(VK_ESCAPE, '\x1b');
                }
                // The insertion row takes a row from what is typed into it.
                if (Mode == gmEditInsert && !W.Cols) {
                    const int32_t Before = Grid.Rows();
                    Click(1, Grid.RowCount() - 1);
                    Type("n");
                    Key(VK_RETURN, '\r');
                    EXPECT_EQ(Grid.Rows(), Before + 1) << Name;
                    EXPECT_EQ(Text(1, Before + 1), "n") << Name;
                }
                W.Back(Grid);
                Grid.Update();
                SimulatedInput::Settle();
                // The editor left over the current cell stands over all of
                // it and shows what the cell holds, not what went.
                EditorFitsCell(Name + ", back");
                if (Mode == gmEdit && W.Cols && W.NoCell && std::string(P.Name) == "cell edit" &&
                    std::string(W.Name) == "SetCols")
                    Screenshot(&Form, "grid_cols_back_editor_open");
                // Back: a click and a key edit the cell in an editor as
                // wide as it.
                Click(3, 1);
                Type("q");
                Grid.Update();
                EXPECT_TRUE(Grid.CellEditing()) << Name;
                EXPECT_EQ(Text(3, 1).back(), 'q') << Name;
                EXPECT_TRUE(Grid.ActiveControl()->GetVisible()) << Name;
                EditorFitsCell(Name + ", typed");
                if (Mode == gmEditInsert) {
                    const int32_t Before = Grid.Rows();
                    Click(1, Grid.RowCount() - 1);
                    Type("m");
                    Key(VK_RETURN, '\r');
                    EXPECT_EQ(Grid.Rows(), Before + 1) << Name;
                    EXPECT_EQ(Text(1, Before + 1), "m") << Name;
                }
            }
    Clock::Release();
    ThreeCols(Grid);
}

// A gmEditInsert grid without data rows stands in its insertion row from
// the start, never entering it by a move: the first character typed there
// enters it, becomes row 1 and shows a fresh insertion row below, however
// the rows went.
TEST_F(GridCheckInsert, AnEmptyInsertGridTakesItsFirstRowFromTyping)
{
    struct Empty
    {
        const char *Name;
        std::function<void(TtsGrid &)> Make;
    };
    const std::vector<Empty> Ways{
        {"no rows when insert mode starts",
         [](TtsGrid &G) {
             G.SetGridMode(gmEdit);
             G.SetRows(0);
             G.SetGridMode(gmEditInsert);
         }},
        {"SetRows(0)", [](TtsGrid &G) { G.SetRows(0); }},
        {"DeleteRows of all", [](TtsGrid &G) { G.DeleteRows(1, G.Rows()); }},
    };
    for (const Empty &W : Ways) {
        Start(gmEditInsert, 1, 1);
        W.Make(Grid);
        Grid.SetFocus();
        Grid.Update();
        SimulatedInput::Settle();
        ASSERT_EQ(Grid.Rows(), 0) << W.Name;
        Log.clear();
        Type("xy");
        Grid.Update();
        EXPECT_EQ(Log, (std::vector<std::string>{"RowCountChanged 0 1", "InsertRow 1 1",
                                                 "StartCellEdit 1 1", "StartRowEdit 1",
                                                 "CellEdit 1 1 1 x", "CellEdit 1 1 1 xy"}))
            << W.Name;
        EXPECT_EQ(Grid.Rows(), 1) << W.Name;
        EXPECT_EQ(Grid.RowCount(), 3) << W.Name << ": a fresh insertion row below";
        if (&W == &Ways.front())
            Screenshot(&Form, "grid_insert_first_row_typed");
        Key(VK_DOWN);
        EXPECT_EQ(Text(1, 1), "xy") << W.Name;
        EXPECT_EQ(Grid.Rows(), 2) << W.Name << ": the next insertion row entered";
    }
}
