// The in-cell control as a user sees it, read from a picture of the grid
// with the windows inside it: whatever the grid's border, the control
// stands exactly over the current cell's text area and draws the cell's
// value where the grid draws it, so nothing of the grid's own drawing of
// the cell shows beside or below it.
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "grid/parts/TtsCustomGridControl.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/VirtualKeys.h"
#include "tests/grid/control/CurrentCellPixels.h"
#include "tests/grid/control/GridFixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using GridFixture::Key;

// Three rows of the same values: a left-aligned text, a right-aligned
// number and a check box.
void Fill(TtsGrid &Grid)
{
    Grid.SetStoreData(true);
    Grid.SetCols(3);
    Grid.SetRows(3);
    Grid.Col(2)->SetHorzAlignment(htaRight);
    Grid.Col(3)->SetControlType(ctCheck);
    for (int32_t Row = 1; Row <= 3; ++Row) {
        Grid.SetCellValue(1, Row, Variant(AnsiString("Age 5")));
        Grid.SetCellValue(2, Row, Variant(AnsiString("4000")));
        Grid.SetCellValue(3, Row, Variant(int32_t{cbChecked}));
    }
}

struct Step
{
    const char *Name;
    // Given the form, the current cell's data column and a button beside
    // the grid.
    std::function<void(TForm &, int32_t, TButton &)> Act;
};

const std::vector<Step> &Steps()
{
    static const std::vector<Step> S{
        {"never edited", [](TForm &, int32_t, TButton &) {}},
        {"typed and Enter",
         [](TForm &F, int32_t Col, TButton &) {
             if (Col == 3) {
                 Key(F, VK_SPACE, ' ');
             } else {
                 Key(F, VK_END);
                 SimulatedInput::Text(&F, "7");
             }
             Key(F, VK_RETURN, '\r');
         }},
        {"typed and Escape",
         [](TForm &F, int32_t Col, TButton &) {
             if (Col == 3)
                 Key(F, VK_SPACE, ' ');
             else
                 SimulatedInput::Text(&F, "12");
             Key(F, VK_ESCAPE);
         }},
        {"typed and Enter, then the focus elsewhere",
         [](TForm &F, int32_t Col, TButton &Elsewhere) {
             if (Col == 3) {
                 Key(F, VK_SPACE, ' ');
             } else {
                 Key(F, VK_END);
                 SimulatedInput::Text(&F, "7");
             }
             Key(F, VK_RETURN, '\r');
             Elsewhere.SetFocus();
             SimulatedInput::Settle();
         }},
    };
    return S;
}

} // namespace

TEST(GridEditorPlace, TheControlCoversItsCellExactlyWhateverTheBorder)
{
    int32_t Runs = 0;
    for (TGridBorderStyle Border : {bsSingle, bsNone})
        for (int32_t Col : {1, 2, 3})
            for (const Step &S : Steps()) {
                const std::string Name = std::string(Border == bsSingle ? "border" : "no border") +
                                         ", column " + std::to_string(Col) + ", " + S.Name;
                SCOPED_TRACE(Name);
                TForm Form(nullptr);
                Form.SetBounds(0, 0, 360, 160);
                TtsGrid Grid(nullptr);
                Grid.SetParent(&Form);
                // Somewhere for the focus to go.
                TButton Next(nullptr);
                Next.SetParent(&Form);
                Next.SetBounds(8, 120, 75, 25);
                Grid.SetBounds(8, 8, 300, 100);
                Grid.SetBorderStyle(Border);
                Fill(Grid);
                GridFixture::ShowFocused(Form, Grid);
                Grid.SetCurrentCell(Grid.GetDisplayCol(Col), 2);
                SimulatedInput::Settle();
                ASSERT_TRUE(Grid.ActiveControl()->GetVisible());
                S.Act(Form, Col, Next);
                EXPECT_EQ(gridtest::CurrentCellAsDrawn(
                              Grid, "grid_editor_" + std::string(Border == bsSingle ? "b" : "n") +
                                        std::to_string(Col) + "_" +
                                        std::to_string(&S - Steps().data())),
                          "");
                ++Runs;
            }
    EXPECT_EQ(Runs, 2 * 3 * 4);
}
