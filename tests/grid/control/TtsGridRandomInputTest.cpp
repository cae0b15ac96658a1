// Random use of a grid: keys into the focused window, clicks, double
// clicks, drags and wheel turns into the grid (half of the left-button
// mouse input entering Qt at the top-level window, as the window system
// delivers it, so that Qt picks the widget under the mouse, the in-cell
// control included), and the program changing modes, fixed areas, sizes,
// visibility, counts down to no data column or row, control types at
// column, row and cell level (the current cell's among them, under its
// in-cell control), read-only switches, and the store switched off and on
// and filled with values. After every step the grid must be in a sound
// state: the current cell inside the grid, the selections and the cell
// range naming rows and columns that exist, the grid status matching them,
// the display maps inverse permutations, the top-left cell outside the
// fixed area, no mouse status without a button held, no edit open outside
// the edit modes or without a data cell, and painting that returns.
//
// The run is short and on a fixed seed; PERLIX_GRID_RANDOM_STEPS and
// PERLIX_GRID_RANDOM_SEED run it longer or on other seeds by hand, as
// scripts/grid-random-runs.sh does for many seeds at once, and
// PERLIX_GRID_RANDOM_TRAIL names more of the steps before a failure.
#include "grid/control/TtsCurrentCell.h"
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCustomGridControl.h"
#include "grid/parts/TtsCol.h"
#include "grid/parts/TtsVisibleItems.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/VirtualKeys.h"
#include "grid/support/TtsSelection.h"

#include <cstdlib>
#include <exception>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

uint32_t FromEnv(const char *Name, uint32_t Default)
{
    const char *Text = std::getenv(Name);
    return Text && *Text ? static_cast<uint32_t>(std::strtoul(Text, nullptr, 10)) : Default;
}

// Where the current text cell shows other than the store holds, empty
// when it shows the same: the grid's buffer of the cell, and the edit box
// standing over it. Typing goes to the store as it is typed, and an undo
// puts the store back, so the two agree at every step, edit open or not.
std::string ShownFault(TtsGrid &G)
{
    const int32_t C = G.GetCurrentDataCol();
    const int32_t R = G.GetCurrentDataRow();
    if (!G.StoreData() || G.GridStatus() != grNormal || C < 1 || C > G.Cols() || R < 1 ||
        R > G.Rows() || G.CurCellControlType() != ctText)
        return "";
    const std::string Stored = VarToStr(G.GetDataValue(C, R, ctText));
    const std::string Where = " at " + std::to_string(C) + "," + std::to_string(R);
    TtsCurrentCell *Cell = G.CurrentCell();
    if (Cell->ValueSet(C, R) && VarToStr(Cell->BufferValue()) != Stored)
        return "the buffer holds '" + VarToStr(Cell->BufferValue()) + "' and the store '" + Stored +
               "'" + Where;
    TtsCustomGridControl *Box = G.ActiveControl();
    if (G.ControlShown() && Box && Box->IsEditControl() && Box->GetVisible() &&
        VarToStr(Box->GetValue()) != Stored)
        return "the edit box shows '" + VarToStr(Box->GetValue()) + "' and the store holds '" +
               Stored + "'" + Where;
    return "";
}

// What is wrong with the grid's state, empty when nothing is; Shown adds
// whether the current cell shows what the store holds.
std::string Fault(TtsGrid &G, bool Shown = true)
{
    auto Say = [](const std::string &What, int32_t A, int32_t B = 0) {
        return What + " (" + std::to_string(A) + ", " + std::to_string(B) + ")";
    };
    const int32_t LastCol = G.ColCount() - 1;
    const int32_t LastRow = G.RowCount() - 1;
    if (G.Cols() > 0 && (G.CurDisplayCol() < 1 || G.CurDisplayCol() > G.Cols()))
        return Say("current column outside the grid", G.CurDisplayCol(), G.Cols());
    if (G.RowCount() > 1 && (G.CurDisplayRow() < 1 || G.CurDisplayRow() > LastRow))
        return Say("current row outside the grid", G.CurDisplayRow(), LastRow);
    if (G.ColSelection().Count() > 0 && G.ColSelection().Last() > LastCol)
        return Say("a selected column that is gone", G.ColSelection().Last(), LastCol);
    if (G.RowSelection().Count() > 0 && G.RowSelection().Last() > LastRow)
        return Say("a selected row that is gone", G.RowSelection().Last(), LastRow);
    const bool Cols = G.ColSelection().Count() > 0;
    const bool Rows = G.RowSelection().Count() > 0;
    switch (G.GridStatus()) {
    case grNormal:
        if (Cols || Rows)
            return "status normal with a selection";
        break;
    case grColSelect:
        if (!Cols || Rows)
            return "status column selection without selected columns alone";
        break;
    case grRowSelect:
        if (!Rows || Cols)
            return "status row selection without selected rows alone";
        break;
    case grCellSelect: {
        if (Cols || Rows)
            return "status cell range with selected columns or rows";
        const TGridRect R = G.CellRange();
        if (R.Left < 1 || R.Top < 1 || R.Right > LastCol || R.Bottom > LastRow ||
            R.Left > R.Right || R.Top > R.Bottom)
            return Say("a cell range outside the grid", R.Right, R.Bottom);
        break;
    }
    }
    std::set<int32_t> Seen;
    for (int32_t P = 1; P <= LastCol; ++P) {
        const int32_t D = G.GetDataCol(P);
        if (D < 1 || D > LastCol || !Seen.insert(D).second || G.GetDisplayCol(D) != P)
            return Say("column maps not inverse", P, D);
    }
    Seen.clear();
    for (int32_t P = 1; P <= LastRow; ++P) {
        const int32_t D = G.GetDataRow(P);
        if (D < 1 || D > LastRow || !Seen.insert(D).second || G.GetDisplayRow(D) != P)
            return Say("row maps not inverse", P, D);
    }
    if (G.ColCount() > G.FixedCols() && G.LeftCol() < G.FixedCols())
        return Say("left column inside the fixed area", G.LeftCol(), G.FixedCols());
    if (G.RowCount() > G.FixedRows() && G.TopRow() < G.FixedRows())
        return Say("top row inside the fixed area", G.TopRow(), G.FixedRows());
    if (G.Rows() < 0 || G.Cols() < 0)
        return Say("a count below zero", G.Cols(), G.Rows());
    if (G.RowCount() != G.Rows() + G.InsertionRows() + 1)
        return Say("a row count that is not the rows, the insertion row and the heading",
                   G.RowCount(), G.Rows());
    if (G.CellEditing() && !G.RowEditing())
        return "a cell edit open without a row edit";
    const bool Editing = G.CellEditing() || G.RowEditing();
    if (Editing && G.GridMode() != gmEdit && G.GridMode() != gmEditInsert)
        return Say("an edit open in a mode without editing", G.GridMode());
    if (Editing && (G.Cols() < 1 || G.Rows() < 1))
        return Say("an edit open without a data cell", G.Cols(), G.Rows());
    if (G.MouseStatus() != msNormal)
        return Say("a mouse status without a button held", G.MouseStatus());
    if (G.MouseCapture())
        return "the mouse held without a button";
    return Shown ? ShownFault(G) : "";
}

class RandomInput : public ::testing::Test
{
protected:
    RandomInput()
    {
        KeyStates::Reset();
        Form.SetBounds(0, 0, 420, 260);
        Grid.SetParent(&Form);
        Grid.SetBounds(0, 0, 300, 150);
        Grid.SetStoreData(true);
        Grid.SetCols(5);
        Grid.SetRows(12);
        Form.Show();
        Grid.SetFocus();
        SimulatedInput::Settle();
    }
    ~RandomInput() override { KeyStates::Reset(); }

    TForm Form{nullptr};
    TtsGrid Grid{nullptr};
};

} // namespace

TEST_F(RandomInput, EveryStepLeavesTheGridSound)
{
    const uint32_t Seed = FromEnv("PERLIX_GRID_RANDOM_SEED", 27);
    const uint32_t Steps = FromEnv("PERLIX_GRID_RANDOM_STEPS", 250);
    // How many steps a failure names, each with the state after it when
    // more than 8 are asked for.
    const size_t TrailLength = FromEnv("PERLIX_GRID_RANDOM_TRAIL", 8);
    std::mt19937 Random(Seed);
    auto Pick = [&](int32_t Low, int32_t High) {
        return std::uniform_int_distribution<int32_t>(Low, High)(Random);
    };
    std::string Detail; // what the last action did, where it says
    auto Point = [&] {
        return TPoint{Pick(0, Grid.ClientWidth() - 1), Pick(0, Grid.ClientHeight() - 1)};
    };
    auto At = [](TPoint P) { return "at " + std::to_string(P.X) + "," + std::to_string(P.Y); };
    // Half of the left-button input enters Qt at the top-level window.
    auto FromSystem = [&] {
        const bool System = Pick(0, 1) == 0;
        if (System)
            Detail += " through the window system";
        return System;
    };
    auto Keys = [&] {
        const TShiftState Choices[] = {TShiftState{}, TShiftState(ssShift), TShiftState(ssCtrl),
                                       TShiftState(ssShift) + TShiftState(ssCtrl)};
        return Choices[Pick(0, 3)];
    };
    const uint16_t KeySet[] = {VK_UP,   VK_DOWN,   VK_LEFT,   VK_RIGHT,  VK_HOME, VK_END,
                               VK_TAB,  VK_RETURN, VK_ESCAPE, VK_DELETE, VK_BACK, VK_PRIOR,
                               VK_NEXT, VK_SPACE,  VK_F2,     'Z'};
    const TtsGridMode Modes[] = {gmListBox, gmEdit, gmEditInsert, gmBrowse};
    const TtsRowSelectMode RowModes[] = {rsNone, rsSingle, rsMulti};
    const TtsControlType ControlTypes[] = {ctNone, ctText, ctCheck, ctPicture, ctDefault};
    const TtsReadOnly CellReadOnly[] = {roOn, roOff, roDefault};

    bool StoreSwitched = false;
    // Whether the last key was an undo (Escape, Ctrl+Z), and the value the
    // current cell held as its open cell edit began.
    bool UndoKey = false;
    struct
    {
        bool Open = false;
        std::string Value;
    } EditStart;
    auto StoredAt = [&](int32_t C, int32_t R) {
        return Grid.StoreData() && C >= 1 && C <= Grid.Cols() && R >= 1 && R <= Grid.Rows()
                   ? VarToStr(Grid.GetDataValue(C, R, ctText))
                   : std::string();
    };
    std::vector<std::pair<std::string, std::function<void()>>> Actions{
        {"key",
         [&] {
             const uint16_t Key = KeySet[Pick(0, 15)];
             // Now and then with Shift, Ctrl or both held.
             const TShiftState Held = Pick(0, 2) == 0 ? Keys() : TShiftState{};
             Detail = "key " + std::to_string(Key) + (Held.Contains(ssShift) ? " shift" : "") +
                      (Held.Contains(ssCtrl) ? " ctrl" : "");
             UndoKey = (Key == VK_ESCAPE && Held == TShiftState{}) ||
                       (Key == 'Z' && Held == TShiftState(ssCtrl));
             SimulatedInput::KeyWith(&Form, Held, Key);
         }},
        {"typing",
         [&] {
             Detail = Pick(0, 1) ? "a" : "7";
             SimulatedInput::Text(&Form, Detail);
         }},
        {"click",
         [&] {
             const TPoint P = Point();
             Detail = At(P);
             if (FromSystem()) {
                 SimulatedInput::SystemMouseDown(&Grid, P.X, P.Y);
                 SimulatedInput::SystemMouseUp(&Grid, P.X, P.Y);
                 return;
             }
             const bool Right = Pick(0, 3) == 0;
             const TShiftState S = Keys();
             SimulatedInput::MouseDown(&Grid, P.X, P.Y, Right, S);
             SimulatedInput::MouseUp(&Grid, P.X, P.Y, Right, S);
         }},
        {"double click",
         [&] {
             const TPoint P = Point();
             Detail = At(P);
             // The window system's presses come far apart in time: two
             // clicks, where the widget's are a double click.
             const bool System = FromSystem();
             for (int I = 0; I < 2; ++I) {
                 if (System) {
                     SimulatedInput::SystemMouseDown(&Grid, P.X, P.Y);
                     SimulatedInput::SystemMouseUp(&Grid, P.X, P.Y);
                 } else {
                     SimulatedInput::MouseDown(&Grid, P.X, P.Y);
                     SimulatedInput::MouseUp(&Grid, P.X, P.Y);
                 }
             }
         }},
        {"drag",
         [&] {
             const TPoint From = Point();
             const TPoint To = Point();
             const TPoint Half{(From.X + To.X) / 2, (From.Y + To.Y) / 2};
             Detail = At(From) + " to " + At(To);
             if (FromSystem()) {
                 SimulatedInput::SystemMouseDown(&Grid, From.X, From.Y);
                 SimulatedInput::SystemMouseMove(&Grid, Half.X, Half.Y, true);
                 SimulatedInput::SystemMouseMove(&Grid, To.X, To.Y, true);
                 SimulatedInput::SystemMouseUp(&Grid, To.X, To.Y);
                 return;
             }
             SimulatedInput::MouseDown(&Grid, From.X, From.Y, false, Keys());
             SimulatedInput::MouseMove(&Grid, Half.X, Half.Y, true);
             SimulatedInput::MouseMove(&Grid, To.X, To.Y, true);
             SimulatedInput::MouseUp(&Grid, To.X, To.Y);
         }},
        {"wheel",
         [&] {
             const TPoint P = Point();
             SimulatedInput::Wheel(&Grid, P.X, P.Y, Pick(0, 1) ? 120 : -120);
         }},
        {"mode", [&] { Grid.SetGridMode(Modes[Pick(0, 3)]); }},
        {"row select mode", [&] { Grid.SetRowSelectMode(RowModes[Pick(0, 2)]); }},
        {"fixed",
         [&] {
             Grid.SetFixedColCount(Pick(0, 2));
             Grid.SetFixedRowCount(Pick(0, 2));
         }},
        {"sizes",
         [&] {
             const int32_t Widths[] = {0, 1, 20, 64};
             const int32_t Heights[] = {1, 5, 14, 30};
             Grid.SetDefaultColWidth(Widths[Pick(0, 3)]);
             Grid.SetDefaultRowHeight(Heights[Pick(0, 3)]);
         }},
        {"hide",
         [&] {
             if (Grid.Cols() > 0)
                 Grid.Col(Pick(1, Grid.Cols()))->SetVisible(Pick(0, 1) == 1);
             if (Grid.Rows() > 0)
                 Grid.SetRowVisible(Pick(1, Grid.Rows()), Pick(0, 1) == 1);
         }},
        {"counts",
         [&] {
             Grid.SetRows(Pick(0, 14));
             Grid.SetCols(Pick(0, 6));
         }},
        {"insert",
         [&] {
             Grid.InsertRow(Pick(1, Grid.Rows() + 1));
             Grid.InsertCol(Pick(1, Grid.Cols() + 1));
         }},
        {"delete",
         [&] {
             if (Grid.Rows() > 0) {
                 const int32_t From = Pick(1, Grid.Rows());
                 const int32_t To = From + Pick(0, 2);
                 Detail = "rows " + std::to_string(From) + " to " + std::to_string(To);
                 Grid.DeleteRows(From, To);
             }
         }},
        {"delete selected",
         [&] {
             Grid.DeleteSelectedRows();
             Grid.DeleteSelectedCols();
         }},
        {"move",
         [&] {
             if (Grid.Rows() > 0)
                 Grid.SetDisplayRownr(Pick(1, Grid.Rows()), Pick(1, Grid.Rows()));
             if (Grid.Cols() > 0)
                 Grid.Col(Pick(1, Grid.Cols()))->SetDisplayCol(Pick(1, Grid.Cols()));
         }},
        {"select cells",
         [&] {
             Grid.SelectCells(Pick(0, Grid.Cols() + 1), Pick(0, Grid.Rows() + 1),
                              Pick(0, Grid.Cols() + 1), Pick(0, Grid.Rows() + 1));
         }},
        {"scroll",
         [&] {
             Grid.SetTopRow(Pick(0, Grid.RowCount()));
             Grid.SetLeftCol(Pick(0, Grid.ColCount()));
         }},
        {"no data",
         [&] {
             if (Pick(0, 1))
                 Grid.SetCols(0);
             else
                 Grid.SetRows(0);
         }},
        {"control type",
         [&] {
             if (Grid.Cols() < 1 || Grid.Rows() < 1)
                 return;
             const TtsControlType Type = ControlTypes[Pick(0, 4)];
             // Half of the time the current cell's, under its control.
             int32_t C = Grid.GetCurrentDataCol();
             int32_t R = Grid.GetCurrentDataRow();
             if (Pick(0, 1) || C < 1 || C > Grid.Cols() || R < 1 || R > Grid.Rows()) {
                 C = Pick(1, Grid.Cols());
                 R = Pick(1, Grid.Rows());
             }
             const int Level = Pick(0, 2);
             Detail = std::to_string(Type) + " for " + std::to_string(C) + "," + std::to_string(R) +
                      " at level " + std::to_string(Level);
             if (Level == 0)
                 Grid.Col(C)->SetControlType(Type);
             else if (Level == 1)
                 Grid.SetRowControlType(R, Type);
             else
                 Grid.SetCellControlType(C, R, Type);
         }},
        {"read only",
         [&] {
             if (Grid.Cols() < 1 || Grid.Rows() < 1)
                 return;
             const int32_t C = Pick(1, Grid.Cols());
             const int32_t R = Pick(1, Grid.Rows());
             const bool On = Pick(0, 1) == 1;
             switch (Pick(0, 2)) {
             case 0:
                 Grid.Col(C)->SetReadOnly(On);
                 break;
             case 1:
                 Grid.SetRowReadOnly(R, On);
                 break;
             default:
                 Grid.SetCellReadOnly(C, R, CellReadOnly[Pick(0, 2)]);
                 break;
             }
         }},
        {"store data",
         [&] {
             // The store goes from under the grid's buffer of the current
             // cell: the two agree again once the buffer is dropped.
             StoreSwitched = true;
             EditStart.Open = false;
             Grid.SetStoreData(false);
             if (Pick(0, 2) == 0)
                 return;
             Grid.SetStoreData(true);
             // Values of the kinds the cells' types take, written through
             // the program's own calls.
             for (int I = Pick(0, 8); I > 0 && Grid.Cols() > 0 && Grid.Rows() > 0; --I) {
                 const int32_t C = Pick(1, Grid.Cols());
                 const int32_t R = Pick(1, Grid.Rows());
                 if (Grid.GiveCellControlType(C, R) == ctCheck && Pick(0, 1))
                     Grid.SetCellValue(C, R, Variant(Pick(0, 2)));
                 else
                     Grid.SetCellValue(C, R, Variant(AnsiString(Pick(0, 1) ? "a" : "")));
             }
         }},
    };
    // The grid's state in a few numbers, for the report of a failure.
    auto State = [&] {
        return "mode " + std::to_string(Grid.GridMode()) + ", select mode " +
               std::to_string(Grid.RowSelectMode()) + ", " + std::to_string(Grid.Cols()) + " x " +
               std::to_string(Grid.Rows()) + ", fixed " + std::to_string(Grid.FixedCols()) + " x " +
               std::to_string(Grid.FixedRows()) + ", top-left " + std::to_string(Grid.LeftCol()) +
               " x " + std::to_string(Grid.TopRow()) + ", current " +
               std::to_string(Grid.CurDisplayCol()) + " x " + std::to_string(Grid.CurDisplayRow()) +
               ", status " + std::to_string(Grid.GridStatus()) + ", selected " +
               std::to_string(Grid.ColSelection().Count()) + " x " +
               std::to_string(Grid.RowSelection().Count()) +
               (Grid.CellEditing() ? ", cell edit" : "") + (Grid.RowEditing() ? ", row edit" : "");
    };
    // The current cell's text in the buffer, the store and the edit box.
    auto Shown = [&] {
        const int32_t C = Grid.GetCurrentDataCol(), R = Grid.GetCurrentDataRow();
        if (C < 1 || C > Grid.Cols() || R < 1 || R > Grid.Rows() || !Grid.StoreData())
            return std::string();
        TtsCustomGridControl *Box = Grid.ActiveControl();
        return ", at " + std::to_string(C) + "," + std::to_string(R) + " buffer '" +
               (Grid.CurrentCell()->ValueSet(C, R) ? VarToStr(Grid.CurrentCell()->BufferValue())
                                                   : std::string("-")) +
               "' store '" + VarToStr(Grid.GetDataValue(C, R, ctText)) + "' box '" +
               (Box && Box->IsEditControl() ? VarToStr(Box->GetValue()) : std::string("-")) + "'";
    };
    std::vector<std::string> Done;
    for (uint32_t Step = 0; Step < Steps; ++Step) {
        // Input weighs more than the program's changes.
        const size_t Which =
            Pick(0, 9) < 6 ? static_cast<size_t>(Pick(0, 5))
                           : static_cast<size_t>(Pick(6, static_cast<int32_t>(Actions.size()) - 1));
        const std::string Before = State();
        const bool WasCellEditing = Grid.CellEditing();
        const int32_t Col = Grid.GetCurrentDataCol(), Row = Grid.GetCurrentDataRow();
        const std::string StoredBefore = StoredAt(Col, Row);
        Detail.clear();
        UndoKey = false;
        std::string Thrown;
        try {
            Actions[Which].second();
        } catch (const std::exception &E) {
            Thrown = std::string("an exception: ") + E.what();
        }
        Done.push_back(Actions[Which].first + (Detail.empty() ? "" : " (" + Detail + ")") +
                       (TrailLength > 8 ? " -> " + State() + Shown() : ""));
        // Painting returns whatever the extents.
        Grid.Invalidate();
        Grid.Update();
        if (StoreSwitched &&
            !Grid.CurrentCell()->ValueSet(Grid.GetCurrentDataCol(), Grid.GetCurrentDataRow()))
            StoreSwitched = false;
        std::string Wrong = Thrown.empty() ? Fault(Grid, !StoreSwitched) : Thrown;
        // An undo of a text cell's edit alone, in a row edit that goes on,
        // gives the cell back the value it held as that edit began.
        const bool Same = Grid.GetCurrentDataCol() == Col && Grid.GetCurrentDataRow() == Row;
        if (Wrong.empty() && EditStart.Open && WasCellEditing && UndoKey && Same &&
            !Grid.CellEditing() && Grid.RowEditing() && Grid.CurCellControlType() == ctText &&
            StoredAt(Col, Row) != EditStart.Value)
            Wrong = "an undo gave back '" + StoredAt(Col, Row) + "', the cell held '" +
                    EditStart.Value + "' as its edit began";
        if (!WasCellEditing && Grid.CellEditing() && Same)
            EditStart = {true, StoredBefore};
        if (!Grid.CellEditing() || !Same || Grid.CurCellControlType() != ctText)
            EditStart.Open = false;
        if (!Wrong.empty()) {
            std::string Trail;
            for (size_t I = Done.size() > TrailLength ? Done.size() - TrailLength : 0;
                 I < Done.size(); ++I)
                Trail += Done[I] + (TrailLength > 8 ? "\n" : "; ");
            FAIL() << "seed " << Seed << " step " << Step << ": " << Wrong << " after " << Trail
                   << Detail << "\nbefore: " << Before << "\nafter: " << State();
        }
    }
}

// What the random runs found, each as the short way there.
TEST_F(RandomInput, HidingTheLastSelectedRowOrColumnEndsTheSelection)
{
    Grid.SelectRows(2, 2, true);
    ASSERT_EQ(Grid.GridStatus(), grRowSelect);
    Grid.SetRowVisible(Grid.GetDataRow(2), false);
    EXPECT_EQ(Fault(Grid), "");
    Grid.SelectCols(3, 3, true);
    ASSERT_EQ(Grid.GridStatus(), grColSelect);
    Grid.Col(Grid.GetDataCol(3))->SetVisible(false);
    EXPECT_EQ(Fault(Grid), "");
}

TEST_F(RandomInput, SelectingCellsOfAGridWithoutColumnsOrRowsSelectsNothing)
{
    for (const auto &[Cols, Rows] : {std::pair{0, 3}, std::pair{3, 0}}) {
        Grid.SetCols(Cols);
        Grid.SetRows(Rows);
        Grid.SelectCells(0, 1, 2, 2);
        EXPECT_EQ(Grid.GridStatus(), grNormal) << Cols << " x " << Rows;
        EXPECT_EQ(Fault(Grid), "") << Cols << " x " << Rows;
    }
}

TEST_F(RandomInput, PageUpWithEveryRowHiddenKeepsTheCurrentRow)
{
    Grid.SetRows(1);
    Grid.SetFixedRowCount(2);
    Grid.SetRowVisible(1, false);
    SimulatedInput::Key(&Form, VK_PRIOR);
    EXPECT_EQ(Grid.CurDisplayRow(), 1);
    EXPECT_EQ(Fault(Grid), "");
}

TEST_F(RandomInput, LeavingInsertModeTakesTheSelectionOffTheInsertionRow)
{
    Grid.SetGridMode(gmEditInsert);
    Grid.SelectCells(2, 10, 3, Grid.RowCount() - 1);
    ASSERT_EQ(Grid.GridStatus(), grCellSelect);
    Grid.SetGridMode(gmEdit);
    EXPECT_EQ(Fault(Grid), "");
    EXPECT_EQ(Grid.CellRange().Bottom, Grid.Rows());
}

TEST_F(RandomInput, ColumnsDraggedInASingleRowListBoxStaySelectedAlone)
{
    Grid.SetGridMode(gmListBox);
    Grid.SetRowSelectMode(rsSingle);
    Grid.SetBorderStyle(bsNone);
    ASSERT_EQ(Grid.GridStatus(), grRowSelect);
    const int32_t Y = Grid.GetRowHeights(0) / 2;
    const int32_t X1 = Grid.GetColWidths(0) + Grid.GetColWidths(1) / 2;
    SimulatedInput::MouseDown(&Grid, X1, Y);
    SimulatedInput::MouseMove(&Grid, X1 + Grid.GetColWidths(1), Y, true);
    SimulatedInput::MouseUp(&Grid, X1 + Grid.GetColWidths(1), Y);
    EXPECT_EQ(Grid.GridStatus(), grColSelect);
    EXPECT_EQ(Grid.ColSelection().Count(), 2);
    EXPECT_EQ(Fault(Grid), "");
}

// Whatever the sizes and fixed areas, the view starts outside the fixed
// area and painting returns; before, columns or rows 0 pixels wide or high
// with the view in the fixed area kept the grid lines drawing for ever.
TEST_F(RandomInput, PaintingEndsAndTheViewStaysOutOfTheFixedAreaForAnyExtents)
{
    struct Case
    {
        const char *Name;
        int32_t ColWidth, RowHeight, FixedCols, FixedRows;
        bool HideFirst;
    };
    const std::vector<Case> Cases{
        {"zero widths, two fixed columns", 0, 14, 2, 0, false},
        {"zero heights, two fixed rows", 64, 0, 0, 2, false},
        {"both zero, fixed both ways", 0, 0, 2, 2, false},
        {"fixed ones hidden", 0, 0, 2, 2, true},
        {"wide cells", 5000, 3000, 1, 1, false},
    };
    for (const Case &C : Cases) {
        Grid.SetCols(6);
        Grid.SetRows(12);
        Grid.SetLeftCol(4);
        Grid.SetTopRow(8);
        Grid.SetFixedColCount(C.FixedCols);
        Grid.SetFixedRowCount(C.FixedRows);
        Grid.SetDefaultColWidth(C.ColWidth);
        Grid.SetDefaultRowHeight(C.RowHeight);
        if (C.HideFirst) {
            Grid.Col(1)->SetVisible(false);
            Grid.SetRowVisible(1, false);
        }
        Grid.SetCurrentCell(5, 11);
        // Counts that fall below and rise above the fixed areas.
        Grid.DeleteRows(2, 11);
        Grid.SetCols(1);
        Grid.SetCols(6);
        Grid.SetRows(12);
        Grid.Invalidate();
        Grid.Update();
        EXPECT_EQ(Fault(Grid), "") << C.Name;
        Grid.Col(1)->SetVisible(true);
        Grid.SetRowVisible(1, true);
        Grid.SetFixedColCount(0);
        Grid.SetFixedRowCount(0);
    }
    Grid.SetDefaultColWidth(64);
    Grid.SetDefaultRowHeight(14);
}

TEST_F(RandomInput, DeletingRowsWithFixedColumnsLeavesTheLeftColumnOutOfThem)
{
    Grid.SetCols(2);
    Grid.SetRows(14);
    Grid.SetFixedColCount(1);
    Grid.SetCurrentCell(2, 3);
    Grid.DeleteRows(11, 13);
    EXPECT_GE(Grid.LeftCol(), Grid.FixedCols());
    EXPECT_EQ(Fault(Grid), "");
}

TEST_F(RandomInput, AnEnteredInsertionRowMovedAndLeftUnchangedGoesBackLast)
{
    Grid.SetRows(3);
    Grid.SetGridMode(gmEditInsert);
    Grid.SetCurrentCell(1, 1);
    // Entered, it is a data row that may be moved; left unchanged, it is
    // the insertion row again, at the end.
    Grid.SetCurrentCell(1, 4);
    Grid.SetDisplayRownr(Grid.Rows(), 1);
    Grid.SetCurrentCell(1, 3);
    EXPECT_EQ(Fault(Grid), "");
    EXPECT_EQ(Grid.GetDataRow(Grid.RowCount() - 1), Grid.RowCount() - 1);
}

// Taking away the last data column or row with an edit open ends the edit:
// no cell would be left to end it from.
TEST_F(RandomInput, TakingAwayTheLastColumnOrRowEndsTheOpenEdit)
{
    for (const TtsGridMode Mode : {gmEdit, gmEditInsert})
        for (const bool Cols : {true, false}) {
            const std::string Name = std::to_string(Mode) + (Cols ? ", columns" : ", rows");
            TForm Window(nullptr);
            Window.SetBounds(0, 0, 420, 260);
            TtsGrid G(nullptr);
            G.SetParent(&Window);
            G.SetBounds(0, 0, 300, 150);
            G.SetGridMode(Mode);
            G.SetCols(3);
            G.SetRows(4);
            Window.Show();
            G.SetFocus();
            SimulatedInput::Settle();
            G.Update();
            SimulatedInput::Text(&Window, "a");
            ASSERT_TRUE(G.RowEditing()) << Name;
            if (Cols)
                G.SetCols(0);
            else
                G.SetRows(0);
            EXPECT_EQ(Fault(G), "") << Name;
        }
}

// An undo shows what the store holds again, however the in-cell edit box
// came to the cell during the edit: before, a box shown anew over the cell
// (scrolled back into view, its control type set again, a column hidden
// beside it) had forgotten the text to go back to, and Escape or Ctrl+Z
// put the store back while the box kept the typed text; and an undo after
// an earlier edit of the cell that had ended brought back the value from
// before that one.
TEST_F(RandomInput, AnUndoShowsTheStoredValueHoweverTheEditBoxCameBack)
{
    struct Case
    {
        const char *Name;
        std::function<void(TForm &, TtsGrid &)> During;
        const char *Before;
    };
    const std::vector<Case> Cases{
        {"nothing", [](TForm &, TtsGrid &) {}, "x"},
        {"scrolled out of view and back",
         [](TForm &, TtsGrid &G) {
             G.SetTopRow(9);
             G.Update();
             G.SetTopRow(1);
             G.Update();
         },
         "x"},
        {"its control type set again",
         [](TForm &, TtsGrid &G) {
             G.SetCellControlType(1, 2, ctText);
             G.Update();
         },
         "x"},
        {"rows inserted above it and the columns grown",
         [](TForm &, TtsGrid &G) {
             G.InsertRow(1);
             G.InsertCol(5);
             G.SetCols(6);
             G.Update();
         },
         "x"},
        {"a column beside it hidden and shown",
         [](TForm &, TtsGrid &G) {
             G.Col(3)->SetVisible(false);
             G.Update();
             G.Col(3)->SetVisible(true);
             G.Update();
         },
         "x"},
        {"an earlier edit of the cell ended in the row",
         [](TForm &F, TtsGrid &G) {
             SimulatedInput::Key(&F, VK_TAB);
             SimulatedInput::KeyWith(&F, TShiftState(ssShift), VK_TAB);
             G.Update();
             SimulatedInput::Key(&F, VK_F2);
             SimulatedInput::Text(&F, "b");
         },
         "q7"},
        {"an earlier edit of the cell ended under a check box",
         [](TForm &F, TtsGrid &G) {
             G.SetCellControlType(1, 2, ctCheck);
             G.EndEdit(false);
             G.SetCellControlType(1, 2, ctText);
             G.Update();
             SimulatedInput::Text(&F, "b");
         },
         "q7"},
    };
    for (const Case &C : Cases)
        for (const bool CtrlZ : {false, true}) {
            SCOPED_TRACE(std::string(C.Name) + (CtrlZ ? ", Ctrl+Z" : ", Escape"));
            TForm Window(nullptr);
            Window.SetBounds(0, 0, 420, 260);
            TtsGrid G(nullptr);
            G.SetParent(&Window);
            G.SetBounds(0, 0, 300, 100);
            G.SetStoreData(true);
            G.SetGridMode(gmEdit);
            G.SetCols(4);
            G.SetRows(12);
            G.SetCellValue(1, 2, Variant(AnsiString("x")));
            Window.Show();
            G.SetFocus();
            SimulatedInput::Settle();
            G.SetCurrentCell(1, 2);
            G.Update();
            SimulatedInput::Text(&Window, "q7");
            ASSERT_TRUE(G.CellEditing());
            C.During(Window, G);
            ASSERT_EQ(Fault(G), "") << "before the undo";
            if (CtrlZ)
                SimulatedInput::KeyWith(&Window, TShiftState(ssCtrl), 'Z');
            else
                SimulatedInput::Key(&Window, VK_ESCAPE);
            G.Update();
            EXPECT_EQ(Fault(G), "");
            EXPECT_EQ(VarToStr(G.GetDataValue(1, G.GetCurrentDataRow(), ctText)), C.Before);
        }
}

// The column count going below the current column: what the change does
// on the way (the report of the new count to the program, a paint of the
// base grid pulling its own current cell in, which places the in-cell
// control) read the current column before the grid had moved off it, one
// that was going (a column index out of range thrown out of SetCols).
TEST_F(RandomInput, ShrinkingTheColumnsUnderTheCurrentCellReadsNoGoneColumn)
{
    Grid.SetGridMode(gmEdit);
    Grid.SetCols(4);
    Grid.SetRows(3);
    Grid.SetCurrentCell(3, 2);
    Grid.Update();
    int Read = 0;
    Grid.OnColCountChanged = [&](TObject *, int32_t, int32_t) {
        if (Grid.Col(Grid.GetCurrentDataCol()))
            ++Read;
    };
    Grid.Invalidate();
    ASSERT_NO_THROW(Grid.SetCols(1));
    Grid.Update();
    EXPECT_EQ(Fault(Grid), "");
    EXPECT_EQ(Grid.GetCurrentDataCol(), 1);
    EXPECT_EQ(Read, 1);
}

// Every way the counts of a grid shrink under its current cell, with the
// current cell in a column or row that goes or one that stays but moves,
// a paint pending or not, and the cell idle or in an edit: nothing throws,
// the count changes report a current cell that exists, and the in-cell
// control stands over the cell now current, showing what the store holds.
TEST_F(RandomInput, CountsShrinkingUnderTheCurrentCellLeaveTheControlOverIt)
{
    struct Change
    {
        const char *Name;
        std::function<void(TtsGrid &)> Shrink;
        // Whether the count changes are reported with the current cell
        // already placed (a deletion reports each column or row it takes,
        // with the current cell placed after the last).
        bool Placed = true;
    };
    const std::vector<Change> Changes{
        {"columns to one", [](TtsGrid &G) { G.SetCols(1); }},
        {"columns to two", [](TtsGrid &G) { G.SetCols(2); }},
        {"columns to none", [](TtsGrid &G) { G.SetCols(0); }},
        {"rows to two", [](TtsGrid &G) { G.SetRows(2); }},
        {"rows to none", [](TtsGrid &G) { G.SetRows(0); }},
        {"columns 2 to 4 deleted", [](TtsGrid &G) { G.DeleteCols(2, 4); }, false},
        {"rows 2 to 5 deleted", [](TtsGrid &G) { G.DeleteRows(2, 5); }, false},
        {"selected columns deleted",
         [](TtsGrid &G) {
             G.SelectCols(2, 4, true);
             G.DeleteSelectedCols();
         },
         false},
    };
    struct Start
    {
        const char *Name;
        int32_t DisplayCol, DisplayRow; // the current cell before the change
        bool Moved;                     // data column 1 shown third
    };
    const std::vector<Start> Starts{
        {"in a column that goes", 3, 3, false},
        {"in the last column", 4, 6, false},
        {"in a column that stays but moves", 3, 2, true},
    };
    int Runs = 0;
    for (const Change &C : Changes)
        for (const Start &S : Starts)
            for (const int32_t Fixed : {0, 1, 2})
                for (const bool Typed : {false, true})
                    for (const bool Pending : {false, true}) {
                        SCOPED_TRACE(std::string(C.Name) + ", " + S.Name + ", fixed " +
                                     std::to_string(Fixed) + (Typed ? ", typed" : "") +
                                     (Pending ? ", paint pending" : ""));
                        TForm Window(nullptr);
                        Window.SetBounds(0, 0, 420, 260);
                        TtsGrid G(nullptr);
                        G.SetParent(&Window);
                        G.SetBounds(0, 0, 200, 120);
                        G.SetStoreData(true);
                        G.SetGridMode(gmEdit);
                        G.SetCols(4);
                        G.SetRows(8);
                        G.SetCellValue(1, 2, Variant(AnsiString("x")));
                        if (S.Moved)
                            G.Col(1)->SetDisplayCol(3);
                        G.SetFixedColCount(Fixed);
                        std::string Reported;
                        auto Report = [&](TObject *, int32_t, int32_t) {
                            const int32_t Col = G.GetCurrentDataCol();
                            const int32_t Row = G.GetCurrentDataRow();
                            if (Col > G.Cols() || Row > G.Rows() ||
                                G.CurDisplayCol() >= G.ColCount() ||
                                G.CurDisplayRow() >= G.RowCount())
                                Reported = "a count change reported the current cell at " +
                                           std::to_string(G.CurDisplayCol()) + "," +
                                           std::to_string(G.CurDisplayRow());
                        };
                        G.OnColCountChanged = Report;
                        G.OnRowCountChanged = Report;
                        Window.Show();
                        G.SetFocus();
                        SimulatedInput::Settle();
                        G.SetCurrentCell(S.DisplayCol, S.DisplayRow);
                        G.Update();
                        if (Typed)
                            SimulatedInput::Text(&Window, "q7");
                        if (Pending)
                            G.Invalidate();
                        ASSERT_EQ(Fault(G), "") << "before the change";
                        ASSERT_NO_THROW(C.Shrink(G));
                        if (C.Placed) {
                            EXPECT_EQ(Reported, "");
                        }
                        G.Update();
                        EXPECT_EQ(Fault(G), "");
                        TtsCustomGridControl *Box = G.ActiveControl();
                        if (G.ControlShown() && Box && Box->GetVisible()) {
                            const TRect Cell = G.CellRect(G.CurDisplayCol(), G.CurDisplayRow());
                            // On the screen, whatever the grid's border.
                            const TPoint At = Box->ControlWindow()->ClientToScreen(TPoint{0, 0});
                            const TPoint Want = G.ClientToScreen(TPoint{Cell.Left + 3, Cell.Top});
                            EXPECT_EQ(At.X, Want.X);
                            EXPECT_EQ(At.Y, Want.Y);
                        }
                        ++Runs;
                    }
    EXPECT_EQ(Runs, 8 * 3 * 3 * 2 * 2);
}
