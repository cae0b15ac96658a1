#pragma once
// Driving the define-database window as the user does: a column letter
// picked in a variable grid's drop-down list with the mouse, and a cohort
// variable added through its editor with its values and labels typed in.
#include "tests/dbui/DbuiFixtures.h"

#include "dbui/TfrmDefineDatabaseFromFile.h"
#include "dbui/TfrmEditCohortVariable.h"
#include "grid/control/TtsComboGrid.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TEdit.h"

#include <string>
#include <utility>
#include <vector>

namespace dbuitest {

// Picks a column letter (0 for "A") in a variable grid's drop-down list
// as the mouse does: a press on the cell's combo button, the mouse moved
// over the letter's row, a click there. With RealMouse the list is
// clicked through the window system's own path into Qt.
inline void PickColumn(TtsGrid *Grid, int32_t Row, int32_t Letter, bool RealMouse = false)
{
    // The row's name first: a click there starts no edit.
    ClickCell(Grid, 1, Row);
    SimulatedInput::Settle();
    Grid->Update();
    const TRect R = Grid->CellRect(Grid->GetDisplayCol(2), Grid->GetDisplayRow(Row));
    if (RealMouse) {
        SimulatedInput::SystemMouseMove(Grid, R.Right - 3, (R.Top + R.Bottom) / 2, false);
        SimulatedInput::SystemMouseDown(Grid, R.Right - 3, (R.Top + R.Bottom) / 2);
        SimulatedInput::SystemMouseUp(Grid, R.Right - 3, (R.Top + R.Bottom) / 2);
    } else {
        SimulatedInput::MouseDown(Grid, R.Right - 3, (R.Top + R.Bottom) / 2);
        SimulatedInput::MouseUp(Grid, R.Right - 3, (R.Top + R.Bottom) / 2);
    }
    SimulatedInput::Settle();
    ASSERT_TRUE(Grid->HasCombo() && Grid->ComboVisible());
    TtsComboGrid *List = Grid->GetCombo()->GetGrid();
    const TRect L = List->CellRect(1, List->GetDisplayRownr(Letter + 1));
    // The hand comes to the letter first: the row under it is shown current.
    const int32_t X = (L.Left + L.Right) / 2;
    const int32_t Y = (L.Top + L.Bottom) / 2;
    if (RealMouse)
        SimulatedInput::SystemMouseMove(List, X, Y, false);
    else
        SimulatedInput::MouseMove(List, X, Y, false);
    SimulatedInput::Settle();
    EXPECT_EQ(List->CurDisplayRow(), List->GetDisplayRownr(Letter + 1));
    if (RealMouse) {
        SimulatedInput::SystemMouseDown(List, X, Y);
        SimulatedInput::SystemMouseUp(List, X, Y);
    } else {
        SimulatedInput::MouseDown(List, X, Y);
        SimulatedInput::MouseUp(List, X, Y);
    }
    SimulatedInput::Settle();
    EXPECT_FALSE(Grid->ComboVisible());
    EXPECT_EQ(CellText(Grid, 2, Row), AnsiString(1, static_cast<char>('A' + Letter)));
}

// Answers the next "Enter New Format" dialog with a value and a label,
// typed into its two edits.
inline void QueueFormat(const std::string &Value, const std::string &Label)
{
    DialogScript::QueueModal([Value, Label](TForm *F) {
        auto *D = static_cast<TdlgFormatEntry *>(F);
        SimulatedInput::ActivateAndWait(D);
        SimulatedInput::Text(D, Value);
        D->edtLabel->SetFocus();
        SimulatedInput::Text(D, Label);
        SimulatedInput::Key(D, VK_RETURN, '\r');
    });
}

// A cohort variable added through the editor: its name typed, each value
// added with A&dd, then OK.
inline void AddCohortVariable(TfrmDefineDatabaseFromFile *W, const std::string &Name,
                              const std::vector<std::pair<std::string, std::string>> &Values)
{
    DialogScript::QueueModal([Name, Values](TForm *F) {
        auto *E = static_cast<TfrmEditCohortVariable *>(F);
        SimulatedInput::ActivateAndWait(E);
        SimulatedInput::Text(E, Name);
        for (const auto &[Value, Label] : Values) {
            QueueFormat(Value, Label);
            SimulatedInput::Click(E->btnFormatAdd);
        }
        SimulatedInput::Click(E->btnOK);
    });
    SimulatedInput::Click(W->btnCovarAdd);
}

} // namespace dbuitest
