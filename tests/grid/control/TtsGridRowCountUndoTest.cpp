// The row count changed from inside an undo: rows the program takes away
// while the user's edit is being undone end no edit of theirs.
#include "grid/control/TtsGrid.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/VirtualKeys.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A grid in edit mode of 2 columns and 5 rows that keeps its values, on a
// form, with the end and undo events logged.
class GridRowCountUndo : public ::testing::Test
{
public:
    GridRowCountUndo()
    {
        KeyStates::Reset();
        Form.SetBounds(0, 0, 300, 200);
        Grid.SetParent(&Form);
        Grid.SetBounds(0, 0, 250, 150);
        Grid.SetCols(2);
        Grid.SetRows(5);
        Grid.SetStoreData(true);
        for (int32_t R = 1; R <= 5; ++R)
            Grid.SetCellValue(1, R, Variant(AnsiString("r") + std::to_string(R)));
        Form.Show();
        Grid.SetFocus();
        SimulatedInput::Settle();
        Grid.Update();
        Grid.OnEndCellEdit = [this](TObject *, int32_t C, int32_t R, bool &) {
            Log.push_back("EndCellEdit " + std::to_string(C) + " " + std::to_string(R));
        };
        Grid.OnEndRowEdit = [this](TObject *, int32_t R, bool &) {
            Log.push_back("EndRowEdit " + std::to_string(R));
        };
        Grid.OnUndoRowEdit = [this](TObject *, int32_t R, bool, bool &) {
            Log.push_back("UndoRowEdit " + std::to_string(R));
            if (RowsOnUndo >= 0)
                Grid.SetRows(RowsOnUndo);
        };
    }
    ~GridRowCountUndo() override { KeyStates::Reset(); }

    void Key(uint16_t Vk) { SimulatedInput::KeyWith(&Form, {}, Vk); }

    TForm Form{nullptr};
    TtsGrid Grid{nullptr};
    std::vector<std::string> Log;
    int32_t RowsOnUndo = -1;
};

} // namespace

// The program drops the rows below the third while the user's edit of the
// fifth row is undone: the undone edit is not ended first, and the rows go.
TEST_F(GridRowCountUndo, RowsRemovedWhileUndoingEndNoEdit)
{
    for (int I = 0; I < 4; ++I)
        Key(VK_DOWN);
    ASSERT_EQ(Grid.GetCurrentDataRow(), 5);
    SimulatedInput::Text(&Form, "x");
    RowsOnUndo = 3;
    Key(VK_ESCAPE);
    EXPECT_EQ(Log, (std::vector<std::string>{"UndoRowEdit 5"}));
    EXPECT_EQ(Grid.Rows(), 3);
    EXPECT_EQ(Grid.GetCurrentDataRow(), 3);
}

// Outside an undo, rows removed below the current row still end its edit.
TEST_F(GridRowCountUndo, RowsRemovedOutsideAnUndoEndTheEdit)
{
    for (int I = 0; I < 4; ++I)
        Key(VK_DOWN);
    SimulatedInput::Text(&Form, "x");
    Grid.SetRows(3);
    EXPECT_EQ(Log, (std::vector<std::string>{"EndCellEdit 1 5", "EndRowEdit 5"}));
    EXPECT_EQ(Grid.Rows(), 3);
}
