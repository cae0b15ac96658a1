// Focus leaving a grid while a cell is edited, as a user moves it: from the
// control over the cell to another control of the window by a click or an
// accelerator. The cell edit ends there as it does when the
// user moves to another cell (the value kept, the end asked once, the row
// edit left open); a refused end keeps the focus in the grid. The edit's own
// windows (the combo list, the date-time picker) and a modal dialog take the
// focus without ending it.
#include "TestDateTimePicker.h"
#include "grid/control/TtsComboGrid.h"
#include "grid/control/TtsGrid.h"
#include "tests/grid/control/GridFixture.h"
#include "grid/parts/TtsCol.h"
#include "grid/support/TSMask.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TScreen.h"
#include "platform/vcl/VirtualKeys.h"
#include "platform/vcl/testing/DialogScript.h"
#include "platform/vcl/testing/SimulatedInput.h"

#include <chrono>
#include <functional>
#include <thread>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// An edit box that Alt+N brings the focus to, as a label's accelerator
// does for the control it names.
class AcceleratedEdit : public TEdit
{
public:
    using TEdit::TEdit;

protected:
    // Takes both cases of the letter, because the character arrives as typed. Setting Result tells
    // the form that the key is used up; any other character goes on to the base class.
    void CMDialogChar(TCMDialogChar &Message) override
    {
        if (Message.CharCode == 'n' || Message.CharCode == 'N') {
            // This is the focus change that the tests provoke: it asks the grid to give up the
            // focus and so to end its cell edit.
            SetFocus();
            Message.Result = 1;
            return;
        }
        TEdit::CMDialogChar(Message);
    }
};

// The drop-down list of a combo cell: two fruits.
void FillFruitList(TObject *, TtsComboGrid *List, int32_t, int32_t)
{
    // Runs as the grid's OnComboDropDown handler. Storing is switched on before the values are
    // set, so that the list has somewhere to keep them. Row 2, "Banana", is the line the tests
    // click.
    List->SetStoreData(true);
    List->SetRows(2);
    List->SetCellValue(1, 1, Variant("Apple"));
    List->SetCellValue(1, 2, Variant("Banana"));
}

// Grid columns count from 1, so the values serve directly as column numbers, and an end of the
// combo edit in row 1 is logged as "end cell 2,1".
enum Column : int32_t { TextCol = 1, ComboCol, DateCol, CheckCol };

// A form with a grid of a text, a combo, a date and a check-box column, an
// edit box and a button. The grid keeps its values.
struct LeaveEdit
{
    // Builds the window, hooks the grid's events to the log and activates the form last, since the
    // focus can only move between controls of an active window.
    LeaveEdit()
    {
        // Key states are shared by the whole process; a key left down by an earlier test would
        // change what the simulated input means.
        KeyStates::Reset();
        Screen->SetWorkAreaRect(TRect{});
        PickersMade = 0;
        Form.SetBounds(100, 100, 420, 260);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 300, 120);
        Grid->SetStoreData(true);
        Grid->SetCols(4);
        Grid->SetRows(3);
        Grid->Col(ComboCol)->SetButtonType(btCombo);
        Grid->Col(ComboCol)->SetDropDownStyle(ddDropDown);
        Grid->Col(DateCol)->SetButtonType(btDateTimeDropDown);
        Grid->Col(CheckCol)->SetControlType(ctCheck);
        Grid->SetDateTimeDef(&Def);
        // Starts the box unchecked, so one press of the space bar gives a value that differs from
        // the one before.
        Grid->SetCellValue(CheckCol, 1, Variant(int32_t{0}));
        Grid->OnComboDropDown = FillFruitList;
        // RefuseEnd is read at each call, so a test can switch from refusing to allowing while the
        // grid is in use.
        Grid->OnEndCellEdit = [this](TObject *, int32_t C, int32_t R, bool &Cancel) {
            Log.push_back("end cell " + std::to_string(C) + "," + std::to_string(R));
            Cancel = RefuseEnd;
        };
        Grid->OnEndRowEdit = [this](TObject *, int32_t R, bool &) {
            Log.push_back("end row " + std::to_string(R));
        };
        Grid->OnExit = [this](TObject *) { Log.push_back("grid exit"); };
        Edit.SetParent(&Form);
        Edit.SetBounds(310, 10, 100, 24);
        Button.SetParent(&Form);
        Button.SetBounds(310, 50, 100, 24);
        Button.SetCaption("OK");
        Form.Show();
        SimulatedInput::ActivateAndWait(&Form);
    }
    // The grid goes first because its handlers write to Log, and Log, declared after the grid,
    // would otherwise be destroyed before it. Removing the dialog script here also covers a test
    // that stopped before its own removal.
    ~LeaveEdit()
    {
        Grid.reset();
        KeyStates::Reset();
        DialogScript::Remove();
    }

    // Clicks the cell in row 1 of the column, as a user starts on it: near
    // its left edge, clear of a check box.
    void ClickCell(int32_t Col)
    {
        TRect R = Grid->CellRect(Col, 1);
        SimulatedInput::ClickAt(Grid.get(), R.Left + 10, (R.Top + R.Bottom) / 2);
        SimulatedInput::Settle();
    }
    // Edits the cell as a user does: text typed, or the box checked.
    void Type(int32_t Col)
    {
        if (Col == CheckCol)
            SimulatedInput::Key(&Form, VK_SPACE, ' ');
        else
            SimulatedInput::Text(&Form, "Pear");
        SimulatedInput::Settle();
    }
    bool GridHasFocus() { return SimulatedInput::HasFocus(Grid.get()); }
    // Reads row 1 as text, so values of different types can be compared alike. It shows what the
    // grid holds, even in the middle of an edit.
    AnsiString Cell(int32_t Col) { return VarToStr(Grid->GetCellValue(Col, 1)); }

    TForm Form{nullptr};
    TestPicker Def{nullptr};
    // Held by pointer so that the destructor can end its life ahead of the other members.
    std::unique_ptr<TtsGrid> Grid = std::make_unique<TtsGrid>(nullptr);
    AcceleratedEdit Edit{nullptr};
    TButton Button{nullptr};
    std::vector<std::string> Log;
    // What the end-of-cell handler answers; false lets the edit end.
    bool RefuseEnd = false;
};

// One way for the user to leave the grid. Both functions take the fixture as an argument because
// every case builds a new one.
struct Leaving
{
    const char *Name;
    std::function<void(LeaveEdit &)> Act;
    // Where the focus lands.
    std::function<TControl *(LeaveEdit &)> Target;
};

// Returns the same static list on each call, so a test may recognise the first entry by comparing
// addresses.
const std::vector<Leaving> &WaysOut()
{
    static const std::vector<Leaving> Ways{
        {"a click on the edit box",
         [](LeaveEdit &T) {
             SimulatedInput::SystemMouseDown(&T.Edit, 5, 5);
             SimulatedInput::SystemMouseUp(&T.Edit, 5, 5);
         },
         [](LeaveEdit &T) -> TControl * { return &T.Edit; }},
        {"a click on the button",
         [](LeaveEdit &T) {
             SimulatedInput::SystemMouseDown(&T.Button, 5, 5);
             SimulatedInput::SystemMouseUp(&T.Button, 5, 5);
         },
         [](LeaveEdit &T) -> TControl * { return &T.Button; }},
        {"the edit box's accelerator",
         [](LeaveEdit &T) { SimulatedInput::KeyWith(&T.Form, TShiftState(ssAlt), 'N', 'n'); },
         [](LeaveEdit &T) -> TControl * { return &T.Edit; }},
    };
    return Ways;
}

const std::vector<std::pair<const char *, int32_t>> EditKinds{
    {"text cell", TextCol},
    {"combo cell", ComboCol},
    {"date cell", DateCol},
    {"check-box cell", CheckCol},
};

} // namespace

// Runs all three ways out against all four kinds of cell, twelve cases, each with its own window.
TEST(LeaveEdit, FocusLeavingTheGridEndsTheCellEditAndKeepsTheValue)
{
    for (const Leaving &W : WaysOut())
        for (const auto &[Kind, Col] : EditKinds) {
            const std::string Name = std::string(W.Name) + ", " + Kind;
            LeaveEdit T;
            T.ClickCell(Col);
            ASSERT_TRUE(T.GridHasFocus()) << Name;
            ASSERT_EQ(T.Grid->GetCurrentDataCol(), Col) << Name;
            const AnsiString Before = T.Cell(Col);
            T.Type(Col);
            ASSERT_TRUE(T.Grid->CellEditing()) << Name;
            const AnsiString Typed = T.Cell(Col);
            // The typed value already shows in the cell while the edit is open. Were it equal to
            // the old one, the later check that the value is kept would prove nothing.
            ASSERT_NE(Typed, Before) << Name;
            // Drops what the click and the typing logged, so that only the leaving is judged.
            T.Log.clear();
            W.Act(T);
            SimulatedInput::Settle();
            EXPECT_TRUE(SimulatedInput::HasFocus(W.Target(T))) << Name;
            EXPECT_FALSE(T.Grid->CellEditing()) << Name;
            EXPECT_TRUE(T.Grid->RowEditing()) << Name << ": the row edit stays open";
            EXPECT_EQ(T.Cell(Col), Typed) << Name;
            const std::string End = "end cell " + std::to_string(Col) + ",1";
            // Compares the whole log: the end is asked once, it comes before the grid's exit, and
            // no end of the row is asked.
            EXPECT_EQ(T.Log, (std::vector<std::string>{End, "grid exit"})) << Name;
            if (Col == CheckCol && &W == &WaysOut().front())
                SimulatedInput::SaveScreenshot(&T.Form, "grid_leave_edit.png");
            // Back in the grid, the next row ends the row edit as usual.
            T.ClickCell(TextCol);
            T.Log.clear();
            // The cell edit is over, so moving down ends only the row edit that stayed open; a
            // second "end cell" entry here would mean the edit had not really ended.
            SimulatedInput::Key(&T.Form, VK_DOWN);
            SimulatedInput::Settle();
            EXPECT_EQ(T.Log, (std::vector<std::string>{"end row 1"})) << Name;
            EXPECT_EQ(T.Cell(Col), Typed) << Name;
        }
}

// The counterpart with the handler refusing: the focus stays, the edit stays open, and the text
// cell stands for all kinds.
TEST(LeaveEdit, ARefusedEndKeepsTheFocusAndTheEditInTheGrid)
{
    for (const Leaving &W : WaysOut()) {
        LeaveEdit T;
        T.RefuseEnd = true;
        T.ClickCell(TextCol);
        T.Type(TextCol);
        T.Log.clear();
        W.Act(T);
        SimulatedInput::Settle();
        EXPECT_TRUE(T.GridHasFocus()) << W.Name;
        EXPECT_TRUE(T.Grid->CellEditing()) << W.Name;
        // One question and no "grid exit": the grid must ask before it reports the focus as lost,
        // and must not ask again when the focus comes back.
        EXPECT_EQ(T.Log, (std::vector<std::string>{"end cell 1,1"})) << W.Name;
        // Lets the edit end while the fixture is taken down, so no refusal is met there.
        T.RefuseEnd = false;
    }
}

// Each case moves the focus or shows another window during an edit, then checks that the edit is
// still open, that no event was logged and that the cell holds the wanted value. A final Alt+N
// shows that leaving still works afterwards.
TEST(LeaveEdit, TheEditsOwnWindowsAndAModalDialogLeaveItOpen)
{
    struct Case
    {
        const char *Name;
        int32_t Col;
        std::function<void(LeaveEdit &)> Act;
        // The text the cell must begin with after Act has run.
        const char *Want;
    };
    const std::vector<Case> Cases{
        {"the combo list opened and a row clicked", ComboCol,
         [](LeaveEdit &T) {
             SimulatedInput::Key(&T.Form, VK_F4);
             SimulatedInput::Settle();
             ASSERT_TRUE(T.Grid->ComboVisible());
             TtsComboGrid *List = T.Grid->GetCombo()->GetGrid();
             // The fruit was stored by data row, while CellRect expects a displayed row, so data
             // row 2 is translated first.
             TRect R = List->CellRect(1, List->GetDisplayRownr(2));
             SimulatedInput::MouseDown(List, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
             SimulatedInput::MouseUp(List, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
         },
         "Banana"},
        {"the date picker focused and a date picked", DateCol,
         [](LeaveEdit &T) {
             SimulatedInput::Key(&T.Form, VK_F4);
             SimulatedInput::Settle();
             ASSERT_TRUE(T.Grid->DateTimeVisible());
             // The cast holds because the fixture handed the grid a TestPicker as its date-time
             // definition.
             auto *P = static_cast<TestPicker *>(T.Grid->DateTimePicker());
             // Moves the focus into the picker's own panel before picking, which is the step that
             // must not count as leaving the grid.
             P->Panel.SetFocus();
             SimulatedInput::Settle();
             P->Pick("4/1/2024");
         },
         "4/1/2024"},
        {"a modal dialog shown and closed", TextCol,
         [](LeaveEdit &) {
             DialogScript::Install();
             // Queued before the dialog is shown, because ShowModal does not return until
             // something sets the modal result.
             DialogScript::QueueModal([](TForm *F) { F->SetModalResult(mrOk); });
             TForm Dialog(nullptr);
             Dialog.SetBounds(10, 10, 100, 80);
             TButton Inside(nullptr);
             Inside.SetParent(&Dialog);
             // Gives the dialog a control to focus, so the focus really leaves the grid's form
             // while the dialog is up.
             Dialog.SetActiveControl(&Inside);
             Dialog.ShowModal();
             DialogScript::Remove();
         },
         "Pear"},
    };
    for (const Case &C : Cases) {
        LeaveEdit T;
        T.ClickCell(C.Col);
        T.Type(C.Col);
        ASSERT_TRUE(T.Grid->CellEditing()) << C.Name;
        T.Log.clear();
        C.Act(T);
        SimulatedInput::Settle();
        EXPECT_TRUE(T.Grid->CellEditing()) << C.Name;
        EXPECT_EQ(T.Log, std::vector<std::string>{}) << C.Name;
        // Only the beginning is compared, as long as the wanted text, so anything the cell shows
        // after it, such as a time behind the date, does not matter.
        EXPECT_EQ(T.Cell(C.Col).substr(0, std::string(C.Want).size()), AnsiString(C.Want))
            << C.Name;
        // The edit ends once the user leaves after all.
        SimulatedInput::KeyWith(&T.Form, TShiftState(ssAlt), 'N', 'n');
        SimulatedInput::Settle();
        EXPECT_FALSE(T.Grid->CellEditing()) << C.Name;
        // The two entries are the end of the cell and the grid's exit, the same pair as in the
        // first test.
        EXPECT_EQ(T.Log.size(), 2u) << C.Name;
    }
}

namespace {

// A grid with a cell of every kind a user edits, beside a button, a list
// box and a list view that each note what they do.
struct RefusedLeave
{
    // Kinds equals the last column, 7, and serves both as the column count and as the loop bound.
    // A new kind must go before it, with Kinds moved along.
    enum : int32_t { Text = 1, Masked, Combo, ComboList, Date, Check, Spin, Kinds = Spin };

    // Each neighbour notes its action in Acts, so an empty Acts later proves that a refused
    // gesture did nothing.
    RefusedLeave()
    {
        KeyStates::Reset();
        Screen->SetWorkAreaRect(TRect{});
        Form.SetBounds(100, 100, 760, 300);
        TtsMask *Mask = Masks.Masks().Add();
        Mask->SetName("Digits");
        Mask->SetPicture("*#");
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 480, 120);
        Grid->SetStoreData(true);
        Grid->SetMaskDefs(&Masks);
        Grid->SetCols(Kinds);
        Grid->SetRows(3);
        // Seven columns of 64 pixels take 448 of the grid's 480, which keeps every kind of cell in
        // view for the mouse.
        for (int32_t C = 1; C <= Kinds; ++C)
            Grid->Col(C)->SetWidth(64);
        Grid->Col(Masked)->SetMaskName("Digits");
        Grid->Col(Combo)->SetButtonType(btCombo);
        // This combo also accepts typed text; the next one takes only a line from its list, and so
        // Edit treats it differently.
        Grid->Col(Combo)->SetDropDownStyle(ddDropDown);
        Grid->Col(ComboList)->SetButtonType(btCombo);
        Grid->Col(ComboList)->SetDropDownStyle(ddDropDownList);
        Grid->Col(Date)->SetButtonType(btDateTimeDropDown);
        Grid->Col(Check)->SetControlType(ctCheck);
        Grid->Col(Spin)->SetButtonType(btVertSpin);
        Grid->SetDateTimeDef(&Def);
        Grid->SetCellValue(Check, 1, Variant(int32_t{0}));
        Grid->OnComboDropDown = FillFruitList;
        // Refuses without exception and counts how often it was asked. With ToldInAWindow set it
        // also reports the refusal in a window, which moves the focus a second time in the middle
        // of the gesture.
        Grid->OnEndCellEdit = [this](TObject *, int32_t, int32_t, bool &Cancel) {
            ++Refusals;
            Cancel = true;
            if (ToldInAWindow)
                TellInAWindow();
        };
        Button.SetParent(&Form);
        Button.SetBounds(490, 10, 100, 24);
        // The ampersand makes Alt+O the button's accelerator.
        Button.SetCaption("&OK");
        Button.OnClick = [this](TObject *) { Acts.push_back("button clicked"); };
        List.SetParent(&Form);
        List.SetBounds(490, 40, 120, 60);
        List.Add("One");
        List.Add("Two");
        List.SetItemIndex(0);
        List.OnClick = [this](TObject *) { Acts.push_back("list box chose"); };
        View.SetParent(&Form);
        View.SetBounds(490, 110, 200, 100);
        GridFixture::FillOneTwo(View);
        View.OnSelectItem = [this](TObject *) { Acts.push_back("list view chose"); };
        Form.Show();
        SimulatedInput::ActivateAndWait(&Form);
    }
    // Takes the mask definitions from the grid, then the grid itself, before the members its
    // handlers and settings refer to are destroyed.
    ~RefusedLeave()
    {
        Grid->SetMaskDefs(nullptr);
        Grid.reset();
        KeyStates::Reset();
    }

    // Starts an edit in row 1 by the means that suits the column: a list line for ComboList, the
    // space bar for the check box, digits for the masked and spin cells, and letters for the rest.
    void Edit(int32_t Col)
    {
        TRect R = Grid->CellRect(Col, 1);
        if (Col == ComboList) {
            PickFromList(R);
            return;
        }
        SimulatedInput::ClickAt(Grid.get(), R.Left + 10, (R.Top + R.Bottom) / 2);
        SimulatedInput::Settle();
        if (Col == Check)
            SimulatedInput::Key(&Form, VK_SPACE, ' ');
        else if (Col == Masked || Col == Spin)
            SimulatedInput::Text(&Form, "12");
        else
            SimulatedInput::Text(&Form, "Pear");
        SimulatedInput::Settle();
    }

    // A drop-down list's cell takes a line of its list: the list dropped
    // with the cell's button and the line clicked.
    void PickFromList(const TRect &R)
    {
        const int32_t Y = (R.Top + R.Bottom) / 2;
        // Three pixels in from the right edge hits the cell's drop-down button and not its text.
        SimulatedInput::MouseDown(Grid.get(), R.Right - 3, Y);
        SimulatedInput::MouseUp(Grid.get(), R.Right - 3, Y);
        SimulatedInput::Settle();
        ASSERT_TRUE(Grid->ComboVisible());
        TtsComboGrid *Drop = Grid->GetCombo()->GetGrid();
        // Data row 2 is "Banana"; it is translated to its displayed row before its rectangle is
        // asked for.
        const TRect L = Drop->CellRect(1, Drop->GetDisplayRownr(2));
        const int32_t X = (L.Left + L.Right) / 2, LY = (L.Top + L.Bottom) / 2;
        SimulatedInput::MouseMove(Drop, X, LY, false);
        SimulatedInput::MouseDown(Drop, X, LY);
        SimulatedInput::MouseUp(Drop, X, LY);
        SimulatedInput::Settle();
    }

    void TellInAWindow() { GridFixture::TellInAWindow(); }
    void GiveBackTheKeys() { GridFixture::GiveBackTheKeys(Form, ToldInAWindow); }

    // Looked up when the handler runs. Tests set it after Edit, so only the attempt to leave opens
    // a window.
    bool ToldInAWindow = false;
    TForm Form{nullptr};
    TtsMaskDefs Masks{nullptr};
    TestPicker Def{nullptr};
    std::unique_ptr<TtsGrid> Grid = std::make_unique<TtsGrid>(nullptr);
    TButton Button{nullptr};
    TListBox List{nullptr};
    TListView View{nullptr};
    // What the button, the list box and the list view did, in order.
    std::vector<std::string> Acts;
    int Refusals = 0;
};

} // namespace

// A refused end of a cell edit is final for the gesture that asked for the
// focus: the button's click, the list box's or list view's choice, the
// button's accelerator do nothing, whatever kind of cell was being edited.
TEST(LeaveEdit, ARefusedEndSpendsTheClickOrAcceleratorThatAskedForTheFocus)
{
    struct Way
    {
        const char *Name;
        std::function<void(RefusedLeave &)> Act;
    };
    const std::vector<Way> Ways{
        {"a click on the button", [](RefusedLeave &T) { SimulatedInput::SystemClick(&T.Button); }},
        {"a double click on the button",
         [](RefusedLeave &T) {
             SimulatedInput::SystemClick(&T.Button);
             SimulatedInput::SystemClick(&T.Button);
         }},
        {"a click on the list box's other line",
         [](RefusedLeave &T) { SimulatedInput::SystemClickItem(&T.List, 1); }},
        {"a click on the list view's other item",
         [](RefusedLeave &T) { SimulatedInput::SystemClickItem(&T.View, 1); }},
        {"the button's accelerator",
         [](RefusedLeave &T) {
             SimulatedInput::KeyWith(&T.Form, TShiftState(ssAlt), 'O', 'o');
             // The button shows itself pressed a moment before it clicks.
             const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
             while (std::chrono::steady_clock::now() < Until) {
                 SimulatedInput::Settle();
                 std::this_thread::sleep_for(std::chrono::milliseconds(10));
             }
         }},
    };
    int Checked = 0;
    for (const bool InAWindow : {false, true})
        for (const Way &W : Ways)
            for (int32_t Col = RefusedLeave::Text; Col <= RefusedLeave::Kinds; ++Col) {
                const std::string Name = std::string(W.Name) + ", column " + std::to_string(Col) +
                                         (InAWindow ? ", told in a window" : "");
                RefusedLeave T;
                T.Edit(Col);
                ASSERT_TRUE(T.Grid->CellEditing()) << Name;
                const AnsiString Typed = VarToStr(T.Grid->GetCellValue(Col, 1));
                T.ToldInAWindow = InAWindow;
                W.Act(T);
                // Comes before the checks, because a refusal told in a window may have taken the
                // keyboard away from the form.
                T.GiveBackTheKeys();
                // At least one, not exactly one, since the double click asks for the focus twice.
                EXPECT_GE(T.Refusals, 1) << Name;
                EXPECT_EQ(T.Acts, std::vector<std::string>{}) << Name;
                // Both lists started on index 0 and the gestures aim at index 1, so a choice that
                // slipped through would show even if no handler had run.
                EXPECT_EQ(T.List.ItemIndex(), 0) << Name;
                EXPECT_EQ(T.View.ItemIndex(), 0) << Name;
                EXPECT_TRUE(SimulatedInput::HasFocus(T.Grid.get())) << Name;
                EXPECT_TRUE(T.Grid->CellEditing()) << Name;
                EXPECT_EQ(VarToStr(T.Grid->GetCellValue(Col, 1)), Typed) << Name;
                if (Col == RefusedLeave::Text && &W == &Ways.front() && !InAWindow)
                    SimulatedInput::SaveScreenshot(&T.Form, "grid_refused_leave.png");
                // Once the edit may end, the same click acts.
                T.Grid->OnEndCellEdit = nullptr;
                W.Act(T);
                SimulatedInput::Settle();
                EXPECT_FALSE(T.Grid->CellEditing()) << Name;
                // Asks only for some action, because the double click may note more than one.
                EXPECT_FALSE(T.Acts.empty()) << Name;
                ++Checked;
            }
    // Two manners of refusal, five gestures and seven kinds of cell make 70. The count guards
    // against a loop that quietly runs short and has to be changed along with any of the three.
    EXPECT_EQ(Checked, 70);
}
