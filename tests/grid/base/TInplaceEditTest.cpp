// The base grid's in-place editor as a user meets it on a string grid: keys
// and presses reach the grid's window, the editor shows over the current
// cell with its text, typing goes into the cell on every change, and the
// keys that move between cells leave the editor for the grid.
#include "grid/base/TDrawGrid_ts.h"
#include "grid/base/TInplaceEdit.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TClipboard.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/VirtualKeys.h"
#include "platform/vcl/WindowPos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include <string>
#include <vector>

namespace {

// A string grid whose cells may be made read-only as a whole.
class EditGrid : public TStringGrid_ts
{
public:
    using TStringGrid_ts::CanEditShow;
    using TStringGrid_ts::TStringGrid_ts;
    int32_t Limit = 0;
    bool Digits = false; // only digits accepted
    std::vector<std::string> Sets;
    int32_t GetEditLimit() override { return Limit; }
    bool CanEditAcceptKey(char Key) override { return !Digits || (Key >= '0' && Key <= '9'); }
    void SetEditText(int32_t ACol, int32_t ARow, const AnsiString &Value) override
    {
        Sets.push_back(std::to_string(ACol) + "," + std::to_string(ARow) + "=" + Value);
        TStringGrid_ts::SetEditText(ACol, ARow, Value);
    }
};

// A form that can be told to refuse one control as its focused control.
class RefusingForm : public TForm
{
public:
    using TForm::TForm;
    TWinControl *Refused = nullptr;
    bool SetFocusedControl(TWinControl *Control) override
    {
        return Control != Refused && TForm::SetFocusedControl(Control);
    }
};

// Five columns 60 wide and five rows 20 high, one fixed of each, on a form
// with the focus in the grid.
class InplaceEditing : public ::testing::Test
{
protected:
    InplaceEditing()
    {
        KeyStates::Reset();
        Form.SetBounds(0, 0, 400, 200);
        Grid.SetParent(&Form);
        Grid.SetBorderStyle(bsNone);
        Grid.SetScrollBars(ssNone);
        Grid.SetDefaultColWidth(60);
        Grid.SetDefaultRowHeight(20);
        Grid.SetBounds(0, 0, 320, 120);
        Grid.SetOptions(DefaultGridOptions | goEditing);
        for (int32_t C = 1; C < 5; ++C)
            for (int32_t R = 1; R < 5; ++R)
                Grid.SetCells(C, R, "c" + std::to_string(C) + std::to_string(R));
        Form.Show();
        Grid.SetFocus();
        SimulatedInput::Settle();
    }
    ~InplaceEditing() override { KeyStates::Reset(); }

    void Key(uint16_t Vk, char Ch = '\0')
    {
        SimulatedInput::Key(&Form, Vk, Ch);
        SimulatedInput::Settle();
    }
    void Type(const char *Text)
    {
        SimulatedInput::Text(&Form, Text);
        SimulatedInput::Settle();
    }
    void Ctrl(uint16_t Vk)
    {
        SimulatedInput::KeyWith(&Form, ssCtrl, Vk);
        SimulatedInput::Settle();
    }
    // A click 5 pixels into the cell.
    void Press(int32_t Col, int32_t Row)
    {
        SimulatedInput::ClickAt(&Grid, Col * 61 + 5, Row * 21 + 5);
        SimulatedInput::Settle();
    }
    TInplaceEdit *Editor() const { return Grid.InplaceEditor(); }
    bool Editing() const { return Editor() && Editor()->Visible(); }
    void Selection(int32_t &Start, int32_t &Stop) const { Editor()->GetSel(Start, Stop); }

    RefusingForm Form{nullptr};
    EditGrid Grid{nullptr};
};

} // namespace

TEST_F(InplaceEditing, F2TypingAndEnterWriteTheCell)
{
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_TRUE(SimulatedInput::HasFocus(&Grid));
    Key(VK_F2);
    ASSERT_TRUE(Editing());
    EXPECT_EQ(Editor()->Text(), "c11");
    EXPECT_TRUE(Editor()->PosEqual(Grid.CellRect(1, 1)));
    EXPECT_TRUE(SimulatedInput::HasFocus(Editor()));
    // F2 leaves the caret at the end: typing adds to the text.
    int32_t Start = 0, Stop = 0;
    Selection(Start, Stop);
    EXPECT_EQ(Start, 3);
    EXPECT_EQ(Stop, 3);
    Type("xy");
    // Every change reaches the cell as it happens.
    EXPECT_EQ(Grid.GetCells(1, 1), "c11xy");
    EXPECT_EQ(Grid.Sets, (std::vector<std::string>{"1,1=c11x", "1,1=c11xy"}));
    Key(VK_RETURN, '\r');
    EXPECT_FALSE(Editing());
    EXPECT_FALSE(Grid.EditorMode());
    EXPECT_EQ(Grid.GetCells(1, 1), "c11xy");
    EXPECT_FALSE(SimulatedInput::HasFocus(Editor()));
    EXPECT_TRUE(SimulatedInput::HasFocus(&Grid));
    // Enter on the grid opens the editor again, the whole text selected.
    Key(VK_RETURN, '\r');
    ASSERT_TRUE(Editing());
    Selection(Start, Stop);
    EXPECT_EQ(Start, 0);
    EXPECT_EQ(Stop, 5);
    SimulatedInput::SaveScreenshot(&Form, "inplace_editor.png");
}

TEST_F(InplaceEditing, ACharacterTypedOnTheGridReplacesTheCell)
{
    Key('Z', 'z');
    ASSERT_TRUE(Editing());
    EXPECT_EQ(Editor()->Text(), "z");
    Type("ip");
    EXPECT_EQ(Grid.GetCells(1, 1), "zip");
    // Escape goes to the grid: what was typed has reached the cell already
    // and stays; the editor stays open.
    Key(VK_ESCAPE);
    EXPECT_TRUE(Editing());
    EXPECT_EQ(Grid.GetCells(1, 1), "zip");
    // Backspace works in the editor.
    Key(VK_BACK, '\b');
    EXPECT_EQ(Grid.GetCells(1, 1), "zi");
}

TEST_F(InplaceEditing, MovingKeysLeaveTheEditorForTheGrid)
{
    Key(VK_F2);
    Type("!");
    // Down goes to the grid, which moves on and ends the edit.
    Key(VK_DOWN);
    EXPECT_EQ(Grid.Row(), 2);
    EXPECT_FALSE(Editing());
    EXPECT_EQ(Grid.GetCells(1, 1), "c11!");
    // Left and Right stay inside the text unless the editor is always
    // shown.
    Key(VK_F2);
    ASSERT_TRUE(Editing());
    EXPECT_EQ(Editor()->Text(), "c12");
    for (int I = 0; I < 4; ++I)
        Key(VK_LEFT);
    EXPECT_EQ(Grid.Col(), 1);
    EXPECT_TRUE(Editing());
    // Tab moves on to the next column.
    Key(VK_TAB);
    EXPECT_EQ(Grid.Col(), 2);
    EXPECT_FALSE(Editing());
}

TEST_F(InplaceEditing, AnAlwaysShownEditorLeavesAtTheEndsOfItsText)
{
    Grid.SetOptions(Grid.Options() | goAlwaysShowEditor);
    Grid.SetCol(2);
    SimulatedInput::Settle();
    ASSERT_TRUE(Editing());
    // All of "c21" is selected: Left from the start of a whole selection
    // goes to the grid.
    Key(VK_LEFT);
    EXPECT_EQ(Grid.Col(), 1);
    // Enter deselects a whole selection, then selects all again.
    int32_t Start = 0, Stop = 0;
    Selection(Start, Stop);
    ASSERT_EQ(Stop, 3);
    Key(VK_RETURN, '\r');
    Selection(Start, Stop);
    EXPECT_EQ(Start, Stop);
    Key(VK_RETURN, '\r');
    Selection(Start, Stop);
    EXPECT_EQ(Start, 0);
    EXPECT_EQ(Stop, 3);
    Key(VK_RETURN, '\r');
    // With the caret at the end, Right goes on; in the middle it stays.
    Key(VK_RIGHT);
    EXPECT_EQ(Grid.Col(), 2);
    Editor()->SetSel(1, 1);
    Key(VK_RIGHT);
    EXPECT_EQ(Grid.Col(), 2);
    Selection(Start, Stop);
    EXPECT_EQ(Stop, 2);
    // Down moves the editor along with the current cell.
    Key(VK_DOWN);
    ASSERT_TRUE(Editing());
    EXPECT_EQ(Editor()->Text(), "c22");
    EXPECT_TRUE(Editor()->PosEqual(Grid.CellRect(2, 2)));
}

TEST_F(InplaceEditing, AReadOnlyCellRefusesEveryChange)
{
    Grid.Limit = -1;
    Key(VK_F2);
    ASSERT_TRUE(Editing());
    const uint32_t Beeps = MessageBeepCount();
    Type("ab");
    Key(VK_BACK, '\b');
    Key(VK_HOME);
    Key(VK_DELETE);
    Clipboard()->SetAsText("pasted");
    Editor()->SetSel(0, -1);
    Ctrl('V');
    Ctrl('X');
    Key(VK_DELETE);
    EXPECT_EQ(Editor()->Text(), "c11");
    EXPECT_EQ(Grid.GetCells(1, 1), "c11");
    EXPECT_TRUE(Grid.Sets.empty());
    // Refusing a modification is silent; only keys the grid does not
    // accept beep.
    EXPECT_EQ(MessageBeepCount(), Beeps);
    // A cell without a limit takes all of them.
    Grid.Limit = 0;
    Key(VK_DOWN);
    Key(VK_F2);
    Editor()->SetSel(0, -1);
    Ctrl('V');
    EXPECT_EQ(Grid.GetCells(1, 2), "pasted");
    Editor()->SetSel(0, 3);
    Ctrl('X');
    EXPECT_EQ(Grid.GetCells(1, 2), "ted");
    Editor()->SetSel(0, 1);
    Key(VK_DELETE);
    EXPECT_EQ(Grid.GetCells(1, 2), "ed");
}

// A character the grid does not accept is dropped with a beep.
TEST_F(InplaceEditing, ARefusedCharacterBeeps)
{
    Grid.Digits = true;
    Key(VK_F2);
    const uint32_t Beeps = MessageBeepCount();
    Type("1x2");
    EXPECT_EQ(Grid.GetCells(1, 1), "c1112");
    EXPECT_EQ(MessageBeepCount(), Beeps + 1);
}

TEST_F(InplaceEditing, PressesShowTheEditorAndADoubleClickReachesTheGrid)
{
    int32_t DoubleClicks = 0;
    Grid.OnDblClick = [&](TObject *) { ++DoubleClicks; };
    // A press on another cell moves there; a press on the current cell
    // opens the editor. The clock stands still between the steps.
    Clock::Set(100000);
    Press(3, 2);
    EXPECT_EQ(Grid.Col(), 3);
    EXPECT_EQ(Grid.Row(), 2);
    EXPECT_FALSE(Editing());
    Clock::Set(200000);
    Press(3, 2);
    ASSERT_TRUE(Editing());
    EXPECT_EQ(Editor()->Text(), "c32");
    // The editor's first press soon after the grid's is the second half of
    // a double click; a later one is not.
    Clock::Set(200000 + GetDoubleClickTime() / 2);
    SimulatedInput::ClickAt(Editor(), 5, 5);
    EXPECT_EQ(DoubleClicks, 1);
    Clock::Set(200001 + GetDoubleClickTime() / 2);
    SimulatedInput::ClickAt(Editor(), 5, 5);
    EXPECT_EQ(DoubleClicks, 1);
    // A press elsewhere writes the text back and moves the editor.
    Key(VK_HOME);
    SimulatedInput::KeyWith(&Form, ssShift, VK_END);
    Type("new");
    Press(1, 1);
    Clock::Release();
    EXPECT_EQ(Grid.GetCells(3, 2), "new");
    EXPECT_EQ(Grid.Col(), 1);
}

TEST_F(InplaceEditing, ACellSetUnderTheEditorShowsInIt)
{
    Key(VK_F2);
    ASSERT_TRUE(Editing());
    Grid.SetCells(1, 1, "from the program");
    EXPECT_EQ(Editor()->Text(), "from the program");
    // Other cells leave it alone.
    Grid.SetCells(2, 1, "elsewhere");
    EXPECT_EQ(Editor()->Text(), "from the program");
}

TEST_F(InplaceEditing, TheEditorHoldsTheFocusForTheGridOnItsForm)
{
    int Enters = 0;
    Key(VK_F2);
    ASSERT_TRUE(Editing());
    EXPECT_TRUE(SimulatedInput::HasFocus(Editor()));
    EXPECT_EQ(Form.ActiveControl(), &Grid) << "the form counts the grid, not its editor";
    EXPECT_TRUE(Grid.CanEditShow());
    Editor()->OnEnter = [&](TObject *) { ++Enters; };
    Key(VK_RETURN, '\r'); // closes the editor
    ASSERT_TRUE(SimulatedInput::HasFocus(&Grid));
    Key(VK_RETURN, '\r'); // and opens it again
    ASSERT_TRUE(SimulatedInput::HasFocus(Editor()));
    EXPECT_EQ(Enters, 1);

    // A form that refuses the grid leaves the editor's focus message
    // unhandled: the editor is not entered.
    Key(VK_RETURN, '\r');
    ASSERT_TRUE(SimulatedInput::HasFocus(&Grid));
    Form.Refused = &Grid;
    Key(VK_RETURN, '\r');
    EXPECT_EQ(Enters, 1);
    Form.Refused = nullptr;
}

TEST_F(InplaceEditing, TheGridLeavesTheCellUnderItsEditorUnpainted)
{
    Key(VK_F2);
    ASSERT_TRUE(Editing());
    ASSERT_TRUE(SimulatedInput::HasFocus(Editor()));
    std::vector<std::pair<int32_t, int32_t>> Drawn;
    Grid.OnDrawCell = [&](TObject *, int32_t ACol, int32_t ARow, const TRect &, TGridDrawState) {
        Drawn.emplace_back(ACol, ARow);
    };
    Grid.Invalidate();
    Grid.Update();
    auto WasDrawn = [&](int32_t C, int32_t R) {
        return std::find(Drawn.begin(), Drawn.end(), std::make_pair(C, R)) != Drawn.end();
    };
    EXPECT_FALSE(WasDrawn(1, 1)) << "the editor covers it";
    EXPECT_TRUE(WasDrawn(2, 1));
    EXPECT_TRUE(WasDrawn(1, 2));
}
