// The cohort-variable editor as the user drives it: values added, edited,
// moved, deleted and imported through its buttons and the "Enter New
// Format" dialog, with every refusal verbatim, and the section it hands
// back.
#include "DbuiFixtures.h"

#include "dbui/TfrmEditCohortVariable.h"
#include "dbui/TfrmImportDb.h"
#include "kq/core/KqIniLine.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TTimer.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TUpDown.h"
#include "tests/platform/vcl/WindowTestSupport.h"

#include <chrono>
#include <functional>

using namespace dbuitest;

namespace {

class CohortVariableEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DialogScript::Install();
        Host.Manager = &Source.Manager;
    }
    void TearDown() override { DialogScript::Remove(); }

    // The next format dialog: the value typed, Tab to the label, the label
    // typed, then Enter; a check runs while it is still open.
    static void QueueFormat(const std::string &Value, const std::string &Label,
                            std::function<void(TdlgFormatEntry *)> After = {})
    {
        DialogScript::QueueModal([Value, Label, After](TForm *F) {
            auto *D = static_cast<TdlgFormatEntry *>(F);
            SimulatedInput::ActivateAndWait(D);
            D->edtValue->SelectAll();
            SimulatedInput::Text(D, Value);
            SimulatedInput::Key(D, VK_TAB, '\t');
            EXPECT_TRUE(SimulatedInput::HasFocus(D->edtLabel)) << "Tab leads from value to label";
            SimulatedInput::Text(D, Label);
            SimulatedInput::Key(D, VK_RETURN, '\r');
            if (After)
                After(D);
        });
    }
    static void QueueCancel()
    {
        DialogScript::QueueModal(
            [](TForm *F) { static_cast<TForm *>(F)->SetModalResult(mrCancel); });
    }

    // Shows the editor; Act is what the user does in it.
    int32_t Show(const std::function<void()> &Act)
    {
        DialogScript::QueueModal([&](TForm *) {
            SimulatedInput::ActivateAndWait(&Editor);
            Act();
        });
        return Editor.ShowModal();
    }

    std::vector<std::string> Lines()
    {
        std::vector<std::string> L;
        auto &S = const_cast<KqIniSection &>(Editor.GetSection());
        for (int32_t I = 0; I < S.GetNumLines(); ++I)
            L.push_back(std::string(S.GetLine(I)->GetKey()) + "=" + S.GetLine(I)->GetValue());
        return L;
    }
    std::vector<std::string> Items()
    {
        std::vector<std::string> L;
        for (int32_t I = 0; I < Editor.lvCovarFormats->ItemCount(); ++I)
            L.push_back(Editor.lvCovarFormats->Item(I)->Caption + "=" +
                        Editor.lvCovarFormats->Item(I)->SubItems.at(0));
        return L;
    }

    TestHost Host;
    UserDatabase Source{false, false};
    TfrmImportDb Import{nullptr, &Host};
    TfrmEditCohortVariable Editor{nullptr, &Host, &Import};
};

const std::string kInUse =
    "Invalid Entry: The value you entered is already in use for this variable.";

} // namespace

TEST_F(CohortVariableEditor, ValuesAreAddedEditedMovedAndDeletedWithTheirRefusals)
{
    Editor.Init(nullptr, {"Sex", "Region"}, -1);
    const int32_t Result = Show([&] {
        SimulatedInput::Text(&Editor, "Stage");
        EXPECT_FALSE(Editor.btnFormatEdit->Enabled());
        EXPECT_FALSE(Editor.udFormat->Enabled());
        QueueFormat("1", "Local");
        SimulatedInput::Click(Editor.btnFormatAdd);
        QueueFormat("2", "Regional");
        SimulatedInput::Click(Editor.btnFormatAdd);
        // A value in use is refused and the dialog asks again.
        QueueFormat("1", "Again");
        QueueFormat("3", "Distant");
        SimulatedInput::Click(Editor.btnFormatAdd);
        // Too large a value and an empty one are refused where they are typed.
        QueueFormat("32768", "Big", [](TdlgFormatEntry *D) {
            EXPECT_EQ(D->edtValue->Text(), "");
            EXPECT_EQ(D->ModalResult(), mrNone);
            D->edtValue->SetFocus();
            SimulatedInput::Text(D, "x-4");
            EXPECT_EQ(D->edtValue->Text(), "4") << "only digits are typed";
            D->edtLabel->SetFocus();
            D->edtLabel->SelectAll();
            SimulatedInput::Key(D, VK_DELETE);
            SimulatedInput::Click(D->btnOK);
            SimulatedInput::Click(D->btnCancel);
        });
        SimulatedInput::Click(Editor.btnFormatAdd);
        EXPECT_EQ(Items(), (std::vector<std::string>{"1=Local", "2=Regional", "3=Distant"}));
        EXPECT_EQ(Editor.lvCovarFormats->ItemIndex(), 2) << "the added value is selected";

        // Editing keeps the value, or refuses one in use and asks again.
        SimulatedInput::ClickItem(Editor.lvCovarFormats, 1);
        QueueFormat("2", "Regional spread");
        SimulatedInput::Click(Editor.btnFormatEdit);
        SimulatedInput::ClickItem(Editor.lvCovarFormats, 0);
        QueueFormat("3", "Clash");
        DialogScript::QueueModal([](TForm *F) {
            auto *D = static_cast<TdlgFormatEntry *>(F);
            EXPECT_EQ(D->edtValue->Text(), "1") << "the unchanged value again";
            EXPECT_EQ(D->edtLabel->Text(), "Local");
            SimulatedInput::Click(D->btnCancel);
        });
        SimulatedInput::Click(Editor.btnFormatEdit);

        // The first value cannot move up; down it swaps with the second.
        SimulatedInput::ClickItem(Editor.lvCovarFormats, 0);
        Editor.udFormat->ClickButton(btNext);
        EXPECT_EQ(Items()[0], "1=Local");
        Editor.udFormat->ClickButton(btPrev);
        EXPECT_EQ(Editor.lvCovarFormats->ItemIndex(), 1);
        SimulatedInput::ClickItem(Editor.lvCovarFormats, 2);
        SimulatedInput::Click(Editor.btnFormatDelete);
        Screenshot(&Editor, "edit_cohort_variable");
        // Enter presses OK, from the value list as from the name.
        Editor.edtVariableName->SetFocus();
        SimulatedInput::Key(&Editor, VK_RETURN, '\r');
    });
    EXPECT_EQ(Result, mrOk);
    EXPECT_EQ(ShownMessages(),
              (std::vector<std::string>{kInUse,
                                        "Invalid Entry: Format value must be between 0 and 32767.",
                                        "Invalid Entry: Please enter a format label.", kInUse}));
    EXPECT_TRUE(Editor.Changed());
    EXPECT_EQ(Editor.GetVariableName(), "Stage");
    EXPECT_STREQ(Editor.GetSection().GetName(), "[Format=D-99_Stage]");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"2=Regional spread", "1=Local"}));
}

TEST_F(CohortVariableEditor, OKWantsAUniqueNameAndAtLeastOneValue)
{
    KqIniSection Sex("Format=D1_Sex");
    Sex.AddLine("1", "Male");
    struct Case
    {
        const char *Name;
        const KqIniSection *Section;
        int16_t Own;
        std::string Typed;
        std::string Refusal; // empty: accepted
    };
    const std::string Cannot = "Cannot Save Cohort Variable: ";
    const Case Cases[] = {
        {"a blank name", &Sex, 0, "  ",
         Cannot + "Please enter a unique name for the cohort variable."},
        {"another variable's name", &Sex, -1, "Region",
         Cannot + "The specified variable name is already in use.  Please enter a unique name "
                  "for this cohort variable."},
        {"its own name", &Sex, 0, "Sex", ""},
        {"a name differing only in case", &Sex, -1, "region", ""},
        {"no values", nullptr, -1, "Grade",
         Cannot + "You must enter at least one value/label combination for this cohort "
                  "variable."},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        DialogScript::ClearMessages();
        Editor.Init(C.Section, {"Sex", "Region"}, C.Own);
        if (C.Section) {
            EXPECT_EQ(Editor.edtVariableName->Text(), "Sex");
        }
        const int32_t Result = Show([&] {
            Editor.edtVariableName->SelectAll();
            SimulatedInput::Text(&Editor, C.Typed);
            SimulatedInput::Click(Editor.btnOK);
        });
        EXPECT_EQ(Result, C.Refusal.empty() ? mrOk : mrCancel);
        EXPECT_EQ(ShownMessages(), C.Refusal.empty() ? std::vector<std::string>{}
                                                     : std::vector<std::string>{C.Refusal});
        EXPECT_FALSE(Editor.Changed());
    }
}

// After Add, Edit and Delete the value list has the keys with the item
// selected, however the button was pressed (Tab to it and Enter, its
// accelerator, a click): Enter then accepts the variable with OK, rather
// than pressing the button again.
TEST_F(CohortVariableEditor, AfterAValueChangesEnterAcceptsTheVariable)
{
    KqIniSection Sex("Format=D-99_Sex");
    Sex.AddLine("1", "Male");
    Sex.AddLine("2", "Female");
    using Press = std::function<void(TfrmEditCohortVariable &)>;
    // Tab from the value list until the button has the focus, then Enter.
    const auto TabTo = [](TButton *TfrmEditCohortVariable::*Button) -> Press {
        return [Button](TfrmEditCohortVariable &E) {
            E.lvCovarFormats->SetFocus();
            for (int I = 0; I < 5 && !SimulatedInput::HasFocus(E.*Button); ++I)
                SimulatedInput::Key(&E, VK_TAB, '\t');
            ASSERT_TRUE(SimulatedInput::HasFocus(E.*Button));
            SimulatedInput::Key(&E, VK_RETURN, '\r');
        };
    };
    const auto Accelerator = [](char Letter) -> Press {
        return [Letter](TfrmEditCohortVariable &E) {
            SimulatedInput::KeyWith(&E, TShiftState(ssAlt), static_cast<uint16_t>(Letter),
                                    static_cast<char>(Letter - 'A' + 'a'));
        };
    };
    const std::vector<std::string> Added{"1=Male", "2=Female", "9=Unknown"},
        Edited{"9=Unknown", "2=Female"}, Deleted{"2=Female"};
    struct Case
    {
        const char *Name;
        int32_t Selected; // the item selected before, -1 for none
        Press Act;
        bool Asks;     // whether Enter New Format opens
        int32_t After; // the item selected after
        std::vector<std::string> Lines;
    };
    const Case Cases[] = {
        {"Tab to Add, Enter", -1, TabTo(&TfrmEditCohortVariable::btnFormatAdd), true, 2, Added},
        {"Tab to Edit, Enter", 0, TabTo(&TfrmEditCohortVariable::btnFormatEdit), true, 0, Edited},
        {"Tab to Delete, Enter", 0, TabTo(&TfrmEditCohortVariable::btnFormatDelete), false, 0,
         Deleted},
        {"Alt+D (Add)", -1, Accelerator('D'), true, 2, Added},
        {"Alt+T (Edit)", 0, Accelerator('T'), true, 0, Edited},
        {"Alt+L (Delete)", 0, Accelerator('L'), false, 0, Deleted},
        {"a click on Add", -1,
         [](TfrmEditCohortVariable &E) { SimulatedInput::SystemClick(E.btnFormatAdd); }, true, 2,
         Added},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        // Each case from empty queues: a press that did nothing leaves its
        // answer unused.
        DialogScript::Remove();
        DialogScript::Install();
        Editor.Init(&Sex, {"Sex"}, 0);
        bool Asked = false;
        const int32_t Result = Show([&] {
            if (C.Selected >= 0)
                SimulatedInput::ClickItem(Editor.lvCovarFormats, C.Selected);
            if (C.Asks)
                QueueFormat("9", "Unknown", [&](TdlgFormatEntry *) { Asked = true; });
            C.Act(Editor);
            EXPECT_EQ(Asked, C.Asks);
            EXPECT_TRUE(SimulatedInput::HasFocus(Editor.lvCovarFormats));
            EXPECT_EQ(Editor.lvCovarFormats->ItemIndex(), C.After);
            SimulatedInput::Key(&Editor, VK_RETURN, '\r');
            if (Editor.ModalResult() == mrNone)
                Editor.SetModalResult(mrCancel);
        });
        EXPECT_EQ(Result, mrOk) << "Enter accepted the variable";
        EXPECT_EQ(Lines(), C.Lines);
        EXPECT_TRUE(ShownMessages().empty()) << ::testing::PrintToString(ShownMessages());
    }
}

TEST_F(CohortVariableEditor, ImportedValuesAskOnceForYesToAllAndAddTheNewOnes)
{
    KqIniSection Area("Format=D-99_Area");
    Area.AddLine("1", "North");
    Area.AddLine("2", "Upper");
    Area.AddLine("3", "Coast");
    Editor.Init(&Area, {"Area"}, 0);
    Host.YesNoAnswers = {3};
    Show([&] {
        // Every value of the source's Region: 1 North, 2 South, 3 East, 4 West.
        DialogScript::QueueModal([](TForm *F) {
            auto *D = static_cast<TfrmImportDb *>(F);
            SimulatedInput::ClickItem(D->lbDatabases, 0);
            D->btnOK->Press();
        });
        DialogScript::QueueModal([](TForm *F) {
            auto *V = static_cast<TfrmSelectVariable *>(F);
            SimulatedInput::ClickItem(V->lbVariables, 1);
            V->btnOK->Press();
        });
        SimulatedInput::Click(Editor.btnFormatImport);
        EXPECT_EQ(Editor.lvCovarFormats->ItemIndex(), 0) << "the first value is selected";
        SimulatedInput::Click(Editor.btnOK);
    });
    EXPECT_EQ(Host.YesNoQuestions,
              std::vector<std::string>{"Duplicate Entry: The value \"2\" is already associated "
                                       "with the label\n\"Upper\".\n\nDo you want to overwrite it "
                                       "with the label\n\"South\"?"});
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1=North", "2=South", "3=East", "4=West"}));
    EXPECT_TRUE(Editor.Changed());
}

// Keys read in one go, as a burst typed while the program was busy comes
// in: the value and label typed after Alt+D go into Enter New Format whole,
// however soon it shows (never "5|x" for 25 with a 2 left behind), and the
// keys after its Enter come back to the editor, where Alt+D opens it again.
// The real windows show, with no dialog script.
TEST_F(CohortVariableEditor, AValueTypedAsTheFormatDialogOpensArrivesWhole)
{
    DialogScript::Remove();
    using SimulatedInput::QueuedKey;
    const QueuedKey AltD{TShiftState(ssAlt), 'D', 'd'}, Tab{{}, VK_TAB, '\t'},
        Enter{{}, VK_RETURN, '\r'};
    auto Typed = [](const std::string &Text) {
        std::vector<QueuedKey> Keys;
        for (const char C : Text)
            Keys.push_back(
                {{}, static_cast<uint16_t>(C >= 'a' && C <= 'z' ? C - 'a' + 'A' : C), C});
        return Keys;
    };
    auto Format = [&](const std::string &Value, const std::string &Label) {
        std::vector<QueuedKey> Keys{AltD};
        for (const auto &Part : {Typed(Value), std::vector<QueuedKey>{Tab}, Typed(Label),
                                 std::vector<QueuedKey>{Enter}})
            Keys.insert(Keys.end(), Part.begin(), Part.end());
        return Keys;
    };
    struct Case
    {
        const char *Name;
        std::vector<QueuedKey> Keys;
        std::vector<std::string> Items;
    };
    std::vector<QueuedKey> Twice = Format("7", "y");
    for (const QueuedKey &K : Format("8", "z"))
        Twice.push_back(K);
    const Case Cases[] = {
        {"Alt+D 2 5 Tab x Enter", Format("25", "x"), {"25=x"}},
        {"Alt+D 7 Tab y Enter Alt+D 8 Tab z Enter", Twice, {"7=y", "8=z"}},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        Editor.Init(nullptr, {"Sex", "Region"}, -1);
        const auto Since = std::chrono::steady_clock::now();
        TTimer Type{nullptr};
        Type.SetInterval(1);
        Type.OnTimer = [&](TObject *) {
            Type.SetEnabled(false);
            ASSERT_TRUE(SimulatedInput::ActivateAndWait(&Editor));
            SimulatedInput::QueueKeys(&Editor, C.Keys);
        };
        // Done once the values are there and the editor has the keys
        // again; a key gone astray leaves a window open, closed after a
        // while.
        TTimer Watch{nullptr};
        Watch.SetInterval(20);
        Watch.OnTimer = [&](TObject *) {
            const bool Late = std::chrono::steady_clock::now() - Since > std::chrono::seconds(4);
            if (!Late &&
                (Items() != C.Items || SimulatedInput::ModalWindowTitle() != Editor.Caption()))
                return;
            if (SimulatedInput::ModalWindowTitle() != Editor.Caption())
                SimulatedInput::KeyToActiveWindow(&Editor, {}, VK_ESCAPE);
            else
                Editor.SetModalResult(mrCancel);
        };
        Editor.ShowModal();
        Watch.SetEnabled(false);
        EXPECT_EQ(Items(), C.Items);
    }
    DialogScript::Install();
}
