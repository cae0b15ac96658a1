// A date-time cell's picker, with a test picker: it drops down under the
// cell or runs as a modal pop-up, a second press closes it, a definition of
// another class replaces the private picker, and the picked value is
// written as text in the cell.
#include "TestDateTimePicker.h"
#include "grid/control/TtsDropDownForm.h"
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "grid/support/TSDateTimeDef.h"
#include "platform/vcl/testing/DialogScript.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/ThreadHooks.h"
#include "platform/vcl/VirtualKeys.h"

#include <gtest/gtest.h>
#include <memory>
#include <typeinfo>
#include <string>
#include <vector>

namespace {

// A picker made from this definition has this class, which lets a test tell by typeid which
// definition the grid's private picker came from. The override counts in PickersMade itself
// because it does not call the inherited one.
class OtherPicker : public TestPicker
{
public:
    using TestPicker::TestPicker;
    TtsDateTimeDefComponent *NewInstance(TComponent *AOwner) const override
    {
        ++PickersMade;
        return new OtherPicker(AOwner);
    }
};

class DateTimeDrop : public ::testing::Test
{
public:
    DateTimeDrop()
    {
        // The counter is shared by all tests, so each starts it at zero.
        PickersMade = 0;
        Form.SetBounds(50, 50, 400, 300);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 300, 150);
        Grid->SetStoreData(true);
        Grid->SetCols(2);
        Grid->SetRows(4);
        Grid->Col(1)->SetButtonType(btDateTimeDropDown);
        Grid->Col(2)->SetButtonType(btDateTimePopup);
        // One definition serves both columns: the column's button type alone decides between
        // drop-down in column 1 and pop-up in column 2.
        Grid->SetDateTimeDef(&Def);
        Grid->SetCellValue(1, 1, Variant("3/5/2024"));
        Grid->OnDateTimeDropDown = [this](TObject *, TtsDateTimeDefComponent *, int32_t C,
                                          int32_t R) {
            Log.push_back("drop " + std::to_string(C) + "," + std::to_string(R));
        };
        Grid->OnDateTimeRollUp = [this](TObject *, TtsDateTimeDefComponent *, int32_t C,
                                        int32_t R) {
            Log.push_back("rollup " + std::to_string(C) + "," + std::to_string(R));
        };
        Form.Show();
        // The window system's activation of the form arrives before a list
        // opens, so that it is not taken for a change of activation.
        SimulatedInput::ActivateAndWait(&Form);
        Grid->SetFocus();
        Grid->SetCurrentCell(1, 1);
    }
    ~DateTimeDrop() override
    {
        // The grid goes here, before any member is destroyed. Log is declared after Grid and would
        // otherwise be destroyed first, while the grid's handlers still write to it.
        Grid.reset();
        DialogScript::Remove();
    }
    // The cast holds because every definition given to this grid is a TestPicker or derives from
    // it. A new test with another kind of definition must not use this helper.
    TestPicker *Picker() { return static_cast<TestPicker *>(Grid->DateTimePicker()); }
    AnsiString Cell(int32_t C, int32_t R) { return VarToStr(Grid->GetCellValue(C, R)); }

    TForm Form{nullptr};
    TestPicker Def{nullptr};
    std::unique_ptr<TtsGrid> Grid = std::make_unique<TtsGrid>(nullptr);
    std::vector<std::string> Log;
};

} // namespace

// The definition's Display decides which part of the pick is written: 3/5/2024 2:30:00 PM becomes
// "3/5/2024" under dtDate and "2:30:00 PM" under dtTime.
TEST_F(DateTimeDrop, TheDropDownOpensUnderTheCellAndWritesThePickAsText)
{
    struct Case
    {
        TtsDateTimeDisplay Display;
        const char *Picked;
        const char *Want;
    };
    const std::vector<Case> Cases{
        {dtDateTime, "3/5/2024", "3/5/2024"},
        {dtDateTime, "3/5/2024 2:30:00 PM", "3/5/2024 2:30:00 PM"},
        {dtDate, "3/5/2024 2:30:00 PM", "3/5/2024"},
        {dtTime, "3/5/2024 2:30:00 PM", "2:30:00 PM"},
    };
    for (const Case &C : Cases) {
        Def.Props.Display = C.Display;
        // One picker serves all four cases, as the count of 1 at the end shows. The two resets
        // come before each opening so that the changed Display reaches a picker that has already
        // been set up.
        Grid->ResetDateTimeInit();
        Grid->ResetLastUsedDateTime();
        Log.clear();
        SimulatedInput::Key(&Form, VK_F4);
        ASSERT_TRUE(Grid->DateTimeVisible()) << C.Want;
        // The open picker accounts for two hooks, and the count must be back at 0 once it has
        // closed, or a hook would outlive the drop-down.
        EXPECT_EQ(InstalledHookCount(), 2);
        // The picker starts from the cell's value and sits under the cell.
        EXPECT_EQ(DateTimeToStr(Picker()->GetDateTime().AsDouble()).substr(0, 8),
                  AnsiString("3/5/2024"));
        TtsDropDownForm *F = Grid->GetDateTimeForm();
        TRect R = Grid->CellRect(1, 1);
        // The form's position is in screen coordinates while CellRect gives the grid's own, so the
        // cell's lower edge is converted before the two are compared.
        EXPECT_EQ(F->Top(), Grid->ClientToScreen(TPoint{R.Left, R.Bottom}).Y);
        EXPECT_EQ(F->Width(), 120);
        EXPECT_EQ(F->Height(), 90);
        Picker()->Pick(C.Picked);
        EXPECT_FALSE(Grid->DateTimeVisible());
        EXPECT_EQ(Cell(1, 1), AnsiString(C.Want));
        EXPECT_EQ(Log, (std::vector<std::string>{"drop 1,1", "rollup 1,1"}));
        EXPECT_EQ(InstalledHookCount(), 0);
        // The cell gets its first value back, because the next case again expects the picker to
        // start from 3/5/2024.
        Grid->SetCellValue(1, 1, Variant("3/5/2024"));
    }
    EXPECT_EQ(PickersMade, 1);
}

TEST_F(DateTimeDrop, ASecondPressClosesWithoutAValueAndTheEventsValueWins)
{
    // This replaces the fixture's logging handler. It sets a date while the picker is dropping
    // down, and that date must win over the 3/5/2024 taken from the cell.
    Grid->OnDateTimeDropDown = [](TObject *, TtsDateTimeDefComponent *D, int32_t, int32_t) {
        D->SetDateTime(Variant::FromDateTime(StrToDateTime("12/25/2023")));
    };
    EXPECT_TRUE(Grid->DateTimeButtonDown(1, 1));
    ASSERT_TRUE(Grid->DateTimeVisible());
    EXPECT_EQ(DateTimeToStr(Picker()->GetDateTime().AsDouble()).substr(0, 10),
              AnsiString("12/25/2023"));
    // The same call for the same cell acts as a toggle. Closing this way writes nothing, so the
    // 12/25/2023 set by the handler does not reach the cell.
    EXPECT_TRUE(Grid->DateTimeButtonDown(1, 1));
    EXPECT_FALSE(Grid->DateTimeVisible());
    EXPECT_EQ(Cell(1, 1), AnsiString("3/5/2024"));
    // An outside press closes it too.
    EXPECT_TRUE(Grid->DateTimeButtonDown(1, 1));
    TPanel Elsewhere(nullptr);
    Elsewhere.SetParent(&Form);
    // The panel starts at x = 320, to the right of the 300 pixel wide grid, so the press lands
    // outside both the grid and the cell.
    Elsewhere.SetBounds(320, 200, 40, 40);
    SimulatedInput::MouseDown(&Elsewhere, 5, 5);
    EXPECT_FALSE(Grid->DateTimeVisible());
    EXPECT_EQ(InstalledHookCount(), 0);
}

TEST_F(DateTimeDrop, ThePopUpRunsModallyAndTakesThePickAfterItsLoop)
{
    struct Case
    {
        const char *Name;
        bool Pick;
        const char *Want;
    };
    for (const Case &C : std::vector<Case>{{"pick", true, "4/1/2024"}, {"close box", false, ""}}) {
        // The cell is emptied for each case, so the close box must leave it empty and cannot pass
        // on the value picked in the round before.
        Grid->SetCellValue(2, 2, Variant());
        Grid->SetCurrentCell(2, 2);
        Log.clear();
        DialogScript::Install();
        TtsDropDownForm *Seen = nullptr;
        AnsiString Caption;
        // The script is queued first because DateTimeButtonDown returns only after the modal loop
        // has ended; nothing after that call could close the form.
        DialogScript::QueueModal([&](TForm *F) {
            // The cast gives null if some other form was shown, and the check after the call then
            // fails instead of using it.
            Seen = dynamic_cast<TtsDropDownForm *>(F);
            Caption = F->Caption();
            if (C.Pick)
                Picker()->Pick("4/1/2024");
            else
                F->Close();
        });
        EXPECT_TRUE(Grid->DateTimeButtonDown(2, 2)) << C.Name;
        ASSERT_NE(Seen, nullptr) << C.Name;
        EXPECT_FALSE(Seen->IsDropDown()) << C.Name;
        EXPECT_EQ(Caption, AnsiString("Pick a date")) << C.Name;
        EXPECT_TRUE(Picker()->GetPopupForm()) << C.Name;
        EXPECT_FALSE(Grid->DateTimeModal()) << C.Name;
        EXPECT_EQ(Cell(2, 2), AnsiString(C.Want)) << C.Name;
        DialogScript::Remove();
    }
    // Back in a drop-down cell the form drops down again.
    Grid->SetCurrentCell(1, 1);
    Grid->DateTimeButtonDown(1, 1);
    EXPECT_TRUE(Grid->GetDateTimeForm()->IsDropDown());
    Grid->HideDateTime();
}

// The private picker is kept as long as the definition's class fits, and it is made anew when a
// definition of another class is named. The second half destroys a definition that the grid has
// both named and used.
TEST_F(DateTimeDrop, ADefinitionOfAnotherClassReplacesThePickerAndAGoneOneIsForgotten)
{
    OtherPicker Other(nullptr);
    Grid->DateTimeButtonDown(1, 1);
    const TtsDateTimeDefComponent *First = Grid->DateTimePicker();
    EXPECT_EQ(typeid(*First), typeid(TestPicker));
    Grid->HideDateTime();
    Grid->SetDateTimeDef(&Other);
    Grid->SetCurrentCell(1, 2);
    Grid->DateTimeButtonDown(1, 2);
    // The picker is fetched again after the second opening; First is not used any more once it may
    // have been replaced.
    const TtsDateTimeDefComponent *Replaced = Grid->DateTimePicker();
    EXPECT_EQ(typeid(*Replaced), typeid(OtherPicker));
    EXPECT_EQ(Grid->LastUsedDateTime(), &Other);
    Grid->HideDateTime();
    // One picker of each class was made, so closing and opening alone adds none.
    EXPECT_EQ(PickersMade, 2);

    // A definition named by two grids goes: both forget it.
    auto Gone = std::make_unique<TestPicker>(nullptr);
    TtsGrid Second(nullptr);
    Grid->SetDateTimeDef(Gone.get());
    Second.SetDateTimeDef(Gone.get());
    Grid->SetCurrentCell(1, 1);
    Grid->DateTimeButtonDown(1, 1);
    Grid->HideDateTime();
    EXPECT_EQ(Grid->LastUsedDateTime(), Gone.get());
    // The grid holds this definition in two places, as its current one and as the last used one,
    // and both must be cleared. Second only names it and never opened it, but must hear of it all
    // the same.
    Gone.reset();
    EXPECT_EQ(Grid->DateTimeDef(), nullptr);
    EXPECT_EQ(Second.DateTimeDef(), nullptr);
    EXPECT_EQ(Grid->LastUsedDateTime(), nullptr);
    // Without a definition the cell cannot drop down.
    EXPECT_FALSE(Grid->DateTimeButtonDown(1, 1));
}

TEST_F(DateTimeDrop, AClickOnThePopUpButtonOpensThePopUpAndItsTypeTakesEffect)
{
    // The button's last pixels inside cell (2, 2); without a border the
    // window's own coordinates are the client's.
    Grid->SetBorderStyle(bsNone);
    Grid->SetCurrentCell(2, 2);
    Grid->Update();
    const TRect R = Grid->CellRect(2, 2);
    const int32_t X = R.Right - 6;
    const int32_t Y = (R.Top + R.Bottom) / 2;
    DialogScript::Install();
    bool Shown = false;
    // The script must be waiting before the mouse goes down, so that a pop-up opening too early
    // would run it and show up in the first check of Shown.
    DialogScript::QueueModal([&](TForm *) {
        Shown = true;
        Picker()->Pick("4/1/2024");
    });
    SimulatedInput::MouseDown(Grid.get(), X, Y);
    EXPECT_FALSE(Shown); // the pop-up waits for the release
    SimulatedInput::MouseUp(Grid.get(), X, Y);
    EXPECT_TRUE(Shown);
    EXPECT_TRUE(Picker()->GetPopupForm());
    EXPECT_EQ(Cell(2, 2), AnsiString("4/1/2024"));
    // The release was followed by a modal loop, and the grid must still come out of it with no
    // mouse action pending.
    EXPECT_EQ(Grid->MouseStatus(), msNormal);
    DialogScript::Remove();
    // The column turned into a drop-down column drops down next time.
    Grid->Col(2)->SetButtonType(btDateTimeDropDown);
    EXPECT_TRUE(Grid->DateTimeButtonDown(2, 2));
    EXPECT_TRUE(Grid->GetDateTimeForm()->IsDropDown());
    EXPECT_FALSE(Picker()->GetPopupForm());
    Grid->HideDateTime();
}
