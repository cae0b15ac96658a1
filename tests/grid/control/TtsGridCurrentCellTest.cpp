// The current cell's own copy of its value on a shown grid: it follows the
// cell when the column's control type changes under it and when rows or
// columns are deleted around it, so that what the cell shows and what
// typing there stores belong to the cell that is current now; and a grid
// in browse mode keeps no copy that typing could edit.
#include "grid/control/TtsCurrentCell.h"
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "grid/parts/TtsCustomGridControl.h"
#include "grid/control/TtsGridStreamComponent.h"
#include "grid/support/TSCommon.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TStream.h"
#include "platform/vcl/VirtualKeys.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// An unset variant gets a text of its own, so a failure message tells it from a cell holding an
// empty string.
std::string Text(const Variant &V) { return V.IsEmpty() ? "<empty>" : VarToStr(V).c_str(); }

class GridCurrentCell : public ::testing::Test
{
protected:
    GridCurrentCell()
    {
        // The key state is shared by the whole process, so it is reset before and after each test;
        // otherwise a key left down by one test would change what the next one types.
        KeyStates::Reset();
        Form.SetBounds(0, 0, 420, 300);
        Form.Show();
        SimulatedInput::ActivateAndWait(&Form);
    }
    ~GridCurrentCell() override { KeyStates::Reset(); }

    // A grid of Cols columns and Rows rows whose cells hold "c<col>r<row>",
    // shown and focused on the form.
    TtsGrid &Make(TtsGridMode Mode, int32_t Cols = 4, int32_t Rows = 8)
    {
        // The new grid is built before the assignment destroys the one from the previous call. A
        // reference returned earlier is dangling from then on, so every loop round must use the
        // reference it gets from its own call.
        Grid = std::make_unique<TtsGrid>(nullptr);
        TtsGrid &G = *Grid;
        G.SetParent(&Form);
        G.SetBounds(0, 0, 400, 260);
        G.SetStoreData(true);
        G.SetCols(Cols);
        G.SetRows(Rows);
        for (int32_t C = 1; C <= Cols; ++C)
            for (int32_t R = 1; R <= Rows; ++R)
                G.SetCellValue(C, R, Variant(AnsiString(Name(C, R).c_str())));
        // The mode comes after the values, so the cells are filled the same way whatever mode a
        // test asks for.
        G.SetGridMode(Mode);
        G.Show();
        G.SetFocus();
        SimulatedInput::Settle();
        G.Update();
        return G;
    }

    static std::string Name(int32_t C, int32_t R)
    {
        return "c" + std::to_string(C) + "r" + std::to_string(R);
    }

    std::string Cell(int32_t C, int32_t R) { return Text(Grid->GetCellValue(C, R)); }

    // Form is declared before Grid and therefore destroyed after it, so the grid's parent still
    // exists while the grid goes.
    TForm Form{nullptr};
    std::unique_ptr<TtsGrid> Grid;
};

} // namespace

// Each of the 7 values is tried with 5 new types at 3 levels, which makes 105 rounds. Every round
// starts from a fresh grid, so a type set on a column, row or cell in one round cannot affect the
// next.
TEST_F(GridCurrentCell, ChangingTheControlTypeUnderItReloadsItsValue)
{
    // The bitmap outlives every grid that is given it: the grid in the fixture lives longer than
    // this local, but the table ends with "nothing", so the last grid made does not hold the
    // picture. Keep the bitmap off the last place when adding values.
    TBitmap Picture(8, 8);
    struct Value
    {
        const char *Name;
        TtsControlType Type; // the type the value is stored under
        Variant V;
    };
    const std::vector<Value> Values{
        {"text", ctText, Variant(AnsiString("abc"))},
        {"checked", ctCheck, Variant(int32_t{1})},
        {"unchecked", ctCheck, Variant(int32_t{0})},
        {"check text", ctCheck, Variant(AnsiString("Yes"))},
        {"bitmap", ctPicture, ObjectToVariant(&Picture)},
        {"picture name", ctPicture, Variant(AnsiString("pic"))},
        {"nothing", ctText, Variant()},
    };
    const TtsControlType Types[] = {ctNone, ctText, ctCheck, ctPicture, ctDefault};
    // The names are looked up with the enum value as index, so their order must follow the
    // numbering of TtsControlType.
    const char *TypeNames[] = {"none", "text", "check", "picture", "default"};
    enum Level { Column, Row, OneCell };
    for (Level L : {Column, Row, OneCell})
        for (const Value &V : Values)
            for (TtsControlType To : Types) {
                const std::string Where = std::string(V.Name) + " to " + TypeNames[To] +
                                          (L == Column ? " by column"
                                           : L == Row  ? " by row"
                                                       : " by cell");
                TtsGrid &G = Make(gmEdit);
                // The column's type is set before the value, so that the value is stored under the
                // type it was written for and only the later change makes the two differ.
                G.Col(2)->SetControlType(V.Type);
                G.SetCellValue(2, 3, V.V);
                G.SetCurrentCell(2, 3);
                G.Update();
                // The cell's value is in its buffer, as the shown cell reads it.
                (void)G.CurrentCell()->GetValue();
                if (L == Column)
                    G.Col(2)->SetControlType(To);
                else if (L == Row)
                    G.SetRowControlType(3, To);
                else
                    G.SetCellControlType(2, 3, To);
                // The whole grid is redrawn under the new type before the buffer is read, so a
                // reload that happens while painting has had its chance.
                G.Invalidate();
                G.Update();
                SimulatedInput::Settle();
                // The buffer holds what the cell holds now under its new type.
                const Variant Now = G.CurrentCell()->GetValue();
                // The type is asked from the grid rather than taken from To, because To may be
                // ctDefault and the type in force then comes from elsewhere.
                const TtsControlType Type = G.GiveCellControlType(2, 3);
                if (Type == ctNone)
                    continue;
                // (A picture cell keeps no copy.)
                if (Now.IsEmpty())
                    continue;
                // Two things must hold: the buffer's value is acceptable for the type now in
                // force, and it equals what the cell itself returns. A copy kept from before the
                // change could fail either one.
                EXPECT_NO_THROW(G.CheckVarType(Type, Now)) << Where;
                EXPECT_TRUE(VariantEqual(Now, G.GetCellValue(2, 3))) << Where;
            }
}

// Nine deletions are run in four modes, and a plain model of the surviving columns and rows says
// what each cell must hold afterwards. Where the current cell lands is read from the grid, not
// predicted, so the test is about the content of that cell and not about the rule that picks it.
TEST_F(GridCurrentCell, DeletingLinesAroundItShowsAndEditsTheCellNowCurrent)
{
    struct Case
    {
        const char *Name;
        bool Cols;
        int32_t From, To; // the lines deleted; the current cell is (2, 5)
    };
    const Case Cases[] = {
        {"rows before", false, 2, 3},    {"its row", false, 5, 5},
        {"rows over it", false, 4, 6},   {"rows after", false, 6, 7},
        {"the last rows", false, 5, 8},  {"columns before", true, 1, 1},
        {"its column", true, 2, 2},      {"columns after", true, 3, 4},
        {"columns from it", true, 2, 4},
    };
    const TtsGridMode Modes[] = {gmEdit, gmEditInsert, gmBrowse, gmListBox};
    // The names run parallel to Modes and share the index M.
    const char *ModeNames[] = {"edit", "insert", "browse", "list box"};
    for (int32_t M = 0; M < 4; ++M)
        for (const Case &K : Cases) {
            const std::string Where = std::string(ModeNames[M]) + ", " + K.Name;
            const bool Edits = Modes[M] == gmEdit || Modes[M] == gmEditInsert;
            TtsGrid &G = Make(Modes[M]);
            G.SetCurrentCell(2, 5);
            G.Update();
            if (Edits) {
                // Besides checking the start, this reads the cell's copy before the deletion, so a
                // copy that is not renewed would still say "c2r5" below.
                ASSERT_EQ(Text(G.CurrentCell()->GetValue()), "c2r5") << Where;
            }
            // What each cell held, by the column and row it started in.
            std::vector<int32_t> ColsLeft{1, 2, 3, 4}, RowsLeft{1, 2, 3, 4, 5, 6, 7, 8};
            std::vector<int32_t> &Left = K.Cols ? ColsLeft : RowsLeft;
            // The range is 1-based with both ends included, hence the -1 on the first iterator
            // only. Deleting rows 2 to 3 leaves 1, 4, 5, 6, 7, 8, so Model(2, 3) gives "c2r5", the
            // cell that was current before.
            Left.erase(Left.begin() + K.From - 1, Left.begin() + K.To);
            if (K.Cols)
                G.DeleteCols(K.From, K.To);
            else
                G.DeleteRows(K.From, K.To);
            G.Update();
            SimulatedInput::Settle();
            if (M == 0 && !K.Cols && K.From == 5 && K.To == 5)
                SimulatedInput::SaveScreenshot(&Form, "grid_current_row_deleted.png");
            const int32_t C = G.GetCurrentDataCol(), R = G.GetCurrentDataRow();
            // The row and column must be checked against the model before Model is called, because
            // it indexes the two vectors without a check of its own.
            if (!Edits || R < 1 || R > static_cast<int32_t>(RowsLeft.size()) ||
                C > static_cast<int32_t>(ColsLeft.size()))
                continue; // no copy kept, the insertion row, or no column left
            auto Model = [&](int32_t Col, int32_t Row) {
                return Name(ColsLeft[static_cast<size_t>(Col - 1)],
                            RowsLeft[static_cast<size_t>(Row - 1)]);
            };
            EXPECT_EQ(Text(G.CurrentCell()->GetValue()), Model(C, R)) << Where;
            // Typing there edits that cell alone (the X goes where the caret
            // stands).
            SimulatedInput::Key(&Form, 'X', 'X');
            // Return ends the edit, so that the typed text is in the grid's cell when it is
            // compared.
            SimulatedInput::Key(&Form, VK_RETURN);
            SimulatedInput::Settle();
            // All cells are compared, not just the current one, because an edit kept for the old
            // position would write into a neighbour.
            for (int32_t Col = 1; Col <= G.Cols(); ++Col)
                for (int32_t Row = 1; Row <= G.Rows(); ++Row) {
                    const std::string Want = Col == C && Row == R ? "X" : Model(Col, Row);
                    const std::string Got = Cell(Col, Row);
                    if (Col == C && Row == R) {
                        // The cell passes if X replaced the text or was inserted anywhere in it:
                        // "c2Xr5" without its X is "c2r5" again. The cell names contain no capital
                        // X, so the one found is the typed one.
                        const std::string::size_type X = Got.find('X');
                        EXPECT_TRUE(Got == "X" || (X != std::string::npos &&
                                                   std::string(Got).erase(X, 1) == Model(Col, Row)))
                            << Where << ": " << Got;
                    } else {
                        EXPECT_EQ(Got, Want) << Where << " cell " << Col << "," << Row;
                    }
                }
        }
}

// Each case starts in edit mode with a current cell already set, then reaches browse mode by a
// different path. Whatever the path, no editable copy from the earlier mode may remain.
TEST_F(GridCurrentCell, TypingIntoABrowseGridEditsNothing)
{
    struct Case
    {
        const char *Name;
        std::function<void(TtsGrid &)> ToBrowse;
    };
    const std::vector<Case> Cases{
        {"mode set before the cells",
         [&](TtsGrid &G) {
             // With the mode already switched, the cells are all written again, the current one
             // included, so a write to the current cell must not bring an editable copy back.
             G.SetGridMode(gmBrowse);
             for (int32_t C = 1; C <= G.Cols(); ++C)
                 for (int32_t R = 1; R <= G.Rows(); ++R)
                     G.SetCellValue(C, R, Variant(AnsiString(Name(C, R).c_str())));
         }},
        {"mode set after the cells, shown", [](TtsGrid &G) { G.SetGridMode(gmBrowse); }},
        {"layout loaded with the mode",
         [](TtsGrid &G) {
             TtsGrid Source(nullptr);
             Source.SetCols(G.Cols());
             // The source has the same size as the grid, so that cell (2, 3) still exists after
             // the load.
             Source.SetRows(G.Rows());
             Source.SetGridMode(gmBrowse);
             TMemoryStream S;
             Source.SaveToStream(S, false);
             // Saving leaves the position at the end of the stream, so it must go back to the
             // start for the load to find anything.
             S.SetPosition(0);
             G.LoadFromStream(S, cmaNone);
         }},
    };
    for (const Case &K : Cases) {
        TtsGrid &G = Make(gmEdit);
        G.SetCurrentCell(2, 3);
        G.Update();
        SimulatedInput::Settle();
        K.ToBrowse(G);
        G.Update();
        SimulatedInput::Settle();
        ASSERT_EQ(G.GridMode(), gmBrowse) << K.Name;
        // Every cell holds what it held before typing, and nothing is in edit.
        std::vector<std::string> Before;
        // The values are collected after the change to browse mode, so whatever the change itself
        // does to the cells is not counted as an edit.
        for (int32_t C = 1; C <= G.Cols(); ++C)
            for (int32_t R = 1; R <= G.Rows(); ++R)
                Before.push_back(Cell(C, R));
        for (const char *Keys : {"Z", " ", "ab"}) {
            SimulatedInput::Text(&Form, Keys);
            // Return after each text would store an edit if one had begun, so a wrongly started
            // edit shows up in the values too.
            SimulatedInput::Key(&Form, VK_RETURN);
            SimulatedInput::Settle();
        }
        std::vector<std::string> After;
        for (int32_t C = 1; C <= G.Cols(); ++C)
            for (int32_t R = 1; R <= G.Rows(); ++R)
                After.push_back(Cell(C, R));
        EXPECT_EQ(After, Before) << K.Name;
        // Unchanged values alone would not reveal an edit that is open but not stored, so the
        // cell, the row and the editing control are checked as well.
        EXPECT_FALSE(G.CellEditing()) << K.Name;
        EXPECT_FALSE(G.RowEditing()) << K.Name;
        EXPECT_FALSE(G.ActiveControl()->GetVisible()) << K.Name;
    }
}
