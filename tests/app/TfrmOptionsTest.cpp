// The options dialog: its checks with their messages, the pages that
// refuse to be left, the Default button, the question before reports are
// lost, the keys of the age-interval page, and pictures of its pages.
#include "AppTestSupport.h"
#include "app/TdlgClearSel.h"
#include "app/TdlgQuestionWithDoNotAskAgain.h"
#include "OptionsUnderTest.h"
#include "app/TfrmOptions.h"
#include "app/TfrmHelp.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMaskEdit.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TRadioGroup.h"
#include "platform/vcl/TScrollBox.h"
#include "platform/vcl/VirtualKeys.h"
#include "tests/support/ScratchDir.h"

#include <functional>
#include <utility>

namespace {

// Options serves as both the dialog and the settings it edits, so a test can set a field such as
// CIValue, show the dialog and read the same field afterwards. Tests that need the two apart pass
// an OptionsSettings of their own.
class OptionsTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        frmOptions = &Options;
        appSettings = &Options;
        // The default auto-load file is placed in this directory, so tests that fill it in stay
        // inside the scratch directory. The final slash is part of the value.
        Options.ProgramDirectory = Dir.Path().string() + "/";
        Options.CIPossible = true;
        // The last age is the upper bound for output ages and appears in the messages as [0, 85].
        // It is set before the output ages are built from it.
        Options.DbLastAge = 85;
        Options.BuildOutputAges(true);
    }
    void TearDown() override
    {
        // Both globals point into this fixture and must be cleared before its members go.
        appSettings = nullptr;
        frmOptions = nullptr;
        WindowTest::TearDown();
    }

    // Shows the dialog, runs the action on it, and returns the result.
    int32_t Show(std::function<void()> Action)
    {
        // The script is queued first because Edit is modal and does not return before the dialog
        // closes. Action is copied into the script, but what it captures by reference must live
        // until then.
        DialogScript::QueueModal([Action](TForm *) { Action(); });
        return Options.Edit();
    }

    void OnPage(TTabSheet *Page) { Options.pgcOptions->SetActivePage(Page); }

    ScratchDir Dir;
    OptionsUnderTest Options;
};

// Breaks five settings at once and expects five messages from a single OK, which shows that a
// failed check does not stop the ones after it.
TEST_F(OptionsTest, OneOKShowsEveryCheckAndKeepsTheDialogOpen)
{
    bool StillOpen = false;
    const int32_t Result = Show([&] {
        Options.ebDbDirProtected->SetText("");
        Options.meCIValue->SetText("0");
        // The box holds the ratio without its point: "050" is 0.5 in a later test, so "150" is
        // 1.50 and lies over the limit of 1.
        Options.meCIFlag->SetText("150");
        // The range type must be picked for the empty start age to count as a blank input.
        SimulatedInput::ClickItem(Options.rgpIntervalType, 1);
        Options.edtIntervalStart->SetText("");
        Options.chkReloadSession->SetChecked(true);
        Options.edtAutoSaveFilename->SetText("");
        Options.btnOK->Press();
        // Read before Cancel is pressed, because Cancel overwrites the result that OK left at
        // mrNone.
        StillOpen = Options.ModalResult() == mrNone;
        Options.btnCancel->Press();
    });
    EXPECT_TRUE(StillOpen);
    EXPECT_EQ(Result, mrCancel);
    // The order matters: directories, confidence interval, flag, age intervals, then the auto-load
    // file. Reordering the checks behind OK would break this test.
    const std::vector<std::pair<std::string, std::string>> Expected = {
        {"Invalid Directory", "The protected database directory cannot be blank."},
        {"Invalid Input", "The Confidence Interval must be greater than 0."},
        {"Invalid Input",
         "The Confidence Interval Flag must be less than or equal to 1 and greater than 0."},
        {"Invalid Parameters", "Some of the input fields were left blank."},
        {"Invalid Setting", "Auto-load session filename cannot be blank."},
    };
    // An ASSERT, since the loop below indexes the shown messages by the expected count.
    ASSERT_EQ(DialogScript::Messages().size(), Expected.size());
    for (size_t I = 0; I < Expected.size(); ++I) {
        EXPECT_EQ(DialogScript::Messages()[I].Caption, Expected[I].first);
        EXPECT_EQ(DialogScript::Messages()[I].Text, Expected[I].second);
    }
    // Nothing was stored.
    EXPECT_EQ(Options.AgeIntervalType, 0);
    EXPECT_FALSE(Options.ReloadSession);
}

TEST_F(OptionsTest, TheOtherChecksOfDirectoriesAndTheAutoSaveFile)
{
    // Set spoils one control and Check calls the one verification concerned directly, so other
    // checks cannot add messages of their own.
    struct Case
    {
        std::function<void()> Set;
        std::function<bool()> Check;
        const char *Caption;
        const char *Text;
    };
    const Case Cases[] = {
        {[&] { Options.ebDbDirSA->SetText(""); }, [&] { return Options.VerifyDirectories(); },
         "Invalid Directory", "The sensitivity analysis database directory cannot be blank."},
        {[&] { Options.ebDbDirUser->SetText(Db.BadDir); },
         [&] { return Options.VerifyDirectories(); }, "Invalid Directory",
         "The directory /nowhere/ does not exist."},
        {[&] {
             // The auto-load box must be ticked for the file name to matter. The scratch directory
             // exists but its subdirectory "missing" does not, so it is the directory part of the
             // name that fails.
             Options.chkReloadSession->SetChecked(true);
             Options.edtAutoSaveFilename->SetText(Dir / "missing/auto.lm");
         },
         [&] { return Options.VerifyAutoLoad(); }, "Invalid Setting",
         "The directory specified for the auto-load session filename does not exist."},
        {[&] { Options.meCIFlag->SetText("000"); }, [&] { return Options.VerifyCIFlag(); },
         "Invalid Input",
         "The Confidence Interval Flag must be less than or equal to 1 and greater than 0."},
    };
    for (const Case &C : Cases) {
        Show([&] {
            // Messages gathered by earlier cases or by opening the dialog are dropped, so that the
            // count of one below belongs to this check.
            DialogScript::ClearMessages();
            C.Set();
            EXPECT_FALSE(C.Check()) << C.Text;
            Options.btnCancel->Press();
        });
        ASSERT_EQ(DialogScript::Messages().size(), 1u) << C.Text;
        EXPECT_EQ(DialogScript::Messages()[0].Caption, C.Caption);
        EXPECT_EQ(DialogScript::Messages()[0].Text, C.Text);
    }
}

TEST_F(OptionsTest, EveryIntervalMessage)
{
    // Type 1 reads Start, End and Size; type 2 reads Rows. OpenLast adds an open interval after
    // the last age, Answers feed the message boxes that ask a question, and Messages lists the
    // boxes expected.
    struct Case
    {
        const char *Name;
        int32_t Type;
        const char *Start, *End, *Size;
        std::vector<const char *> Rows;
        bool OpenLast;
        std::vector<int32_t> Answers;
        bool Result;
        std::vector<std::string> Messages;
    };
    // This question comes in a dialog of its own and not in a message box, so it is compared
    // inside the script and the case that raises it expects an empty Messages list.
    const std::string Zero = "The first output age must be zero.  Perlix will add the output\r\n"
                             "age interval beginning at age zero.\r\n\r\nContinue?";
    // Each case fails one check and passes those made before it. From 0 to 9999 in steps of 0.01
    // gives nearly a million ages, and this is reported although 9999 is also over 85. From 0 to 5
    // in steps of 5 gives one interval, which is too few because the last is not open. The rows 5
    // and 3 are out of order and are refused before the missing age zero is asked about.
    const Case Cases[] = {
        {"blank",
         1,
         "0.00",
         "",
         "5.00",
         {},
         true,
         {},
         false,
         {"Some of the input fields were left blank."}},
        {"size 0",
         1,
         "0.00",
         "80.00",
         "0.00",
         {},
         true,
         {},
         false,
         {"The interval size must be greater than 0."}},
        {"too many",
         1,
         "0.00",
         "9999",
         "0.01",
         {},
         true,
         {},
         false,
         {"The interval size 0.01 gives more than 32767 output ages."}},
        {"size over the range, No",
         1,
         "0.00",
         "20.00",
         "50.00",
         {},
         true,
         {IDNO},
         false,
         {"The interval size 50.00 is greater than the range [0.00, 20.00].\r\nContinue?"}},
        {"size over the range, Yes",
         1,
         "0.00",
         "20.00",
         "50.00",
         {},
         true,
         {IDYES},
         true,
         {"The interval size 50.00 is greater than the range [0.00, 20.00].\r\nContinue?"}},
        {"out of bounds",
         1,
         "0.00",
         "90.00",
         "5.00",
         {},
         true,
         {},
         false,
         {"One or more of the output age intervals is out of bounds [0, 85]"}},
        {"one interval",
         1,
         "0.00",
         "5.00",
         "5.00",
         {},
         false,
         {},
         false,
         {"You must define at least two output age intervals."}},
        {"no rows",
         2,
         "",
         "",
         "",
         {"", ""},
         true,
         {},
         false,
         {"The number of intervals must be non-zero."}},
        {"not increasing",
         2,
         "",
         "",
         "",
         {"5", "3"},
         true,
         {},
         false,
         {"Intervals must be increasing."}},
        {"custom out of bounds",
         2,
         "",
         "",
         "",
         {"0", "20", "90.5"},
         true,
         {},
         false,
         {"One or more of the output age intervals is out of bounds [0, 85]"}},
        {"zero-age question, No", 2, "", "", "", {"10", "20"}, true, {}, false, {}},
        {"custom fine", 2, "", "", "", {"0", "20", "60"}, true, {}, true, {}},
    };
    for (const Case &C : Cases) {
        bool Result = false;
        bool QuestionShown = false;
        Show([&] {
            DialogScript::ClearMessages();
            // Answers must be waiting before VerifyIntervals runs, because its questions are put
            // while it is running.
            for (int32_t A : C.Answers)
                DialogScript::QueueAnswer(A);
            SimulatedInput::ClickItem(Options.rgpIntervalType, C.Type);
            Options.chkLastIntervalOpen->SetChecked(C.OpenLast);
            Options.edtIntervalStart->SetText(C.Start);
            Options.edtIntervalEnd->SetText(C.End);
            Options.edtIntervalSize->SetText(C.Size);
            // The dialog is the same object in each case, so rows left by the one before must go
            // before new ones are added.
            Options.ClearCustomIntervalRows();
            for (const char *Row : C.Rows) {
                // The new row is filled through its edit box straight after, with the text the
                // case gives. SetText is not held to digits and a point as typing is, which the
                // "x" below depends on.
                Options.AddCustomIntervalRow(-1);
                Options.CustomRowEdit(Options.CustomRowCount() - 1)->SetText(Row);
                if (*Row == '\0') // a second empty row is taken for the first
                    Options.CustomRowEdit(Options.CustomRowCount() - 1)->SetText("x");
            }
            // Turns the marked rows back into empty ones once the full number of rows exists. For
            // {"", ""} both rows hold "x" while they are added and both are blank when the check
            // runs.
            for (int32_t I = 0; I < Options.CustomRowCount(); ++I)
                if (Options.CustomRowEdit(I)->Text() == "x")
                    Options.CustomRowEdit(I)->SetText("");
            // The case is recognised by its name, here and again after the dialog closes, so
            // renaming it in the table means changing both places.
            const bool Asks = std::string(C.Name) == "zero-age question, No";
            if (Asks)
                DialogScript::QueueModal([&](TForm *Question) {
                    QuestionShown = true;
                    // The cast relies on the question being the next dialog to open; the script
                    // would misread one of another class.
                    auto *Q = static_cast<TdlgQuestionWithDoNotAskAgain *>(Question);
                    EXPECT_EQ(Q->Caption(), "Warning");
                    EXPECT_EQ(Q->lblMessage->Caption(), Zero);
                    Q->btnNo->Press();
                });
            Result = Options.VerifyIntervals();
            Options.btnCancel->Press();
        });
        EXPECT_EQ(Result, C.Result) << C.Name;
        EXPECT_EQ(ShownMessageTexts(), C.Messages) << C.Name;
        // Questions carry the caption "Warning" and plain refusals "Invalid Parameters"; the word
        // "Continue?" tells them apart.
        for (const TShownMessage &M : DialogScript::Messages())
            EXPECT_EQ(M.Caption, M.Text.find("Continue?") != std::string::npos
                                     ? "Warning"
                                     : "Invalid Parameters");
        EXPECT_EQ(QuestionShown, std::string(C.Name) == "zero-age question, No") << C.Name;
        // Answering No must not count as asking to be left alone: the warning stays switched on
        // for the next time.
        EXPECT_EQ(Options.ShowZeroAgeWarning, true) << C.Name;
    }
}

// With the warning off, a list that starts at 10 is accepted without a question and age zero is
// put in front of it.
TEST_F(OptionsTest, TheZeroAgeQuestionAnswersYesOnceSwitchedOff)
{
    Options.ShowZeroAgeWarning = false;
    bool Result = false;
    Show([&] {
        // The check box is cleared as well as the setting, so the page and the stored value agree
        // when OK stores the page.
        Options.chkZeroAgePrompt->SetChecked(false);
        SimulatedInput::ClickItem(Options.rgpIntervalType, 2);
        // Picking the custom type leaves a first row to type into, so one more row is enough for
        // two ages.
        Options.CustomRowEdit(0)->SetText("10");
        Options.AddCustomIntervalRow(20);
        Result = Options.VerifyIntervals();
        Options.btnOK->Press();
    });
    EXPECT_TRUE(Result);
    // The two rows give four values: the added 0, then 10 and 20, then the mark for the open last
    // interval.
    EXPECT_EQ(Options.OutputAges, (std::vector<double>{0, 10, 20, OptionsSettings::OpenEnd}));
}

// The age boxes take only digits and a point, but Ctrl+A still selects what
// is there, so that the next digit replaces it; Ctrl+C types nothing.
TEST_F(OptionsTest, CtrlASelectsTheTextOfAnAgeBox)
{
    struct Case
    {
        const char *Name;
        int32_t IntervalType;
        // A function and not a pointer, because the edit of a custom row is looked up once the
        // dialog shows and the interval type is picked.
        std::function<TEdit *()> Box;
    };
    const Case Cases[] = {
        {"custom age", 2, [&] { return Options.CustomRowEdit(0); }},
        {"range start", 1, [&] { return Options.edtIntervalStart; }},
        {"interval size", 1, [&] { return Options.edtIntervalSize; }},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        Show([&] {
            Options.pgcOptions->SetActivePage(Options.tabAgeIntervals);
            SimulatedInput::ClickItem(Options.rgpIntervalType, C.IntervalType);
            TEdit *Box = C.Box();
            Box->SetText("45");
            Box->SetFocus();
            // Puts the caret behind the text with nothing selected, so the two characters selected
            // afterwards can come from Ctrl+A alone.
            Box->SetSel(2, 2);
            SimulatedInput::KeyWith(&Options, ssCtrl, 'A');
            EXPECT_EQ(Box->SelLength(), 2);
            SimulatedInput::KeyWith(&Options, ssCtrl, 'C');
            // The digit replaces the selected "45". Had the selection been lost, or had Ctrl+C
            // typed something, the text would be longer than "7".
            SimulatedInput::Text(&Options, "7");
            EXPECT_EQ(Box->Text(), "7");
            Options.btnCancel->Press();
        });
    }
}

TEST_F(OptionsTest, LeavingAPageThatFailsItsCheckIsRefused)
{
    Show([&] {
        Options.pgcOptions->SetActivePage(Options.tabGeneral);
        Options.chkReloadSession->SetChecked(true);
        Options.edtAutoSaveFilename->SetText("");
        // SelectPage lets the page being left refuse, which the failed check makes it do here; the
        // page is turned with the same call once the name is valid.
        Options.pgcOptions->SelectPage(Options.tabCalc);
        EXPECT_EQ(Options.pgcOptions->ActivePage(), Options.tabGeneral);
        // The directory exists but the file does not, and the check accepts that: the file is
        // written later.
        Options.edtAutoSaveFilename->SetText(Dir / "auto.lm");
        Options.pgcOptions->SelectPage(Options.tabCalc);
        EXPECT_EQ(Options.pgcOptions->ActivePage(), Options.tabCalc);
        Options.btnCancel->Press();
    });
    EXPECT_EQ(ShownMessageTexts(),
              std::vector<std::string>{"Auto-load session filename cannot be blank."});
    // The page last shown stays active for the next opening.
    EXPECT_EQ(Options.pgcOptions->ActivePage(), Options.tabCalc);
}

TEST_F(OptionsTest, DefaultSetsControlsButNotDirectoriesOrTheIntervalType)
{
    // Starts away from the defaults, so that a control the button failed to reset would show.
    Options.AgeIntervalType = 1;
    Options.RangeStart = 20;
    Options.RangeEnd = 60;
    Options.AbsenceOfOtherCauses = true;
    Options.CIValue = 0.9;
    Show([&] {
        Options.ebDbDirUser->SetText("/elsewhere/");
        Options.btnDefault->Press();
        EXPECT_EQ(Options.ebDbDirUser->Text(), "/elsewhere/");
        // The interval type stays at 1 while the range boxes below it go back to 0, 85 and 5. The
        // end age equals the database's last age set in SetUp.
        EXPECT_EQ(Options.rgpIntervalType->ItemIndex(), 1);
        EXPECT_FALSE(Options.chkAbsenceOC->Checked());
        // The box shows the level in percent, while the setting holds a fraction, as the 0.9 at
        // the end shows.
        EXPECT_EQ(Options.meCIValue->Text(), "95");
        EXPECT_EQ(Options.meCIFlag->Text(), "1.00");
        EXPECT_EQ(Options.edtIntervalStart->Text(), "0.00");
        EXPECT_EQ(Options.edtIntervalEnd->Text(), "85.00");
        EXPECT_EQ(Options.edtIntervalSize->Text(), "5.00");
        // The box is reset to ticked and yet cannot be changed by the user, so both states are
        // checked.
        EXPECT_TRUE(Options.chkDeleteAutoSaveFile->Checked());
        EXPECT_FALSE(Options.chkDeleteAutoSaveFile->Enabled());
        Options.btnCancel->Press();
    });
    // Cancel stored nothing.
    EXPECT_TRUE(Options.AbsenceOfOtherCauses);
    // The button worked on the controls, so the settings made before the dialog opened are still
    // there after Cancel.
    EXPECT_EQ(Options.CIValue, 0.9);
}

TEST_F(OptionsTest, TheExportQuestionOnlyWhenACountedSettingChanged)
{
    // Reports must exist for the question to arise, since there would otherwise be nothing to
    // lose.
    Main.Results = true;
    struct Case
    {
        const char *Name;
        std::function<void()> Change;
        bool Asked;
        bool Answer;
        int32_t Result;
    };
    // The flag ratio changes how existing reports are marked and not what was calculated, so it
    // raises no question and its Answer goes unused. The other settings make the reports out of
    // date.
    const Case Cases[] = {
        {"flag ratio only", [&] { Options.meCIFlag->SetText("050"); }, false, true, mrOk},
        {"absence of other causes", [&] { Options.chkAbsenceOC->SetChecked(true); }, true, true,
         mrOk},
        {"absence of other causes, cancelled", [&] { Options.chkAbsenceOC->SetChecked(true); },
         true, false, mrCancel},
        {"confidence level", [&] { Options.meCIValue->SetText("90"); }, true, true, mrOk},
    };
    for (const Case &C : Cases) {
        // OK stores what a case changed, so both settings are put back before the next case;
        // otherwise ticking the same box again would be no change and raise no question.
        Options.AbsenceOfOtherCauses = false;
        Options.CIValue = 0.95;
        Main.Log.clear();
        // Sets in advance what the main window replies when the dialog asks whether the reports
        // may go.
        Main.WarnAnswer = C.Answer;
        const int32_t Result = Show([&] {
            C.Change();
            Options.btnOK->Press();
            // A refusal leaves the dialog open with mrNone. Cancel then closes it, which is why
            // that case expects mrCancel.
            if (Options.ModalResult() == mrNone)
                Options.btnCancel->Press();
        });
        EXPECT_EQ(Result, C.Result) << C.Name;
        // The main window logs its warning, so an empty log means that the question was not put.
        EXPECT_EQ(!Main.Log.empty(), C.Asked) << C.Name;
        if (C.Asked) {
            EXPECT_EQ(Main.Log[0],
                      "Warn Options changed will cause the current reports to be lost.");
        }
    }
    // The flag ratio reached the reports at once.
    EXPECT_EQ(Main.ReportCIFlag, 0.5);
    EXPECT_FALSE(Options.AbsenceOfOtherCauses); // the cancelled case stored nothing
}

TEST_F(OptionsTest, TypedKeysInTheRangeEdits)
{
    struct Case
    {
        const char *Typed;
        const char *Text;
    };
    // Typing is filtered key by key: a third decimal, letters and a seventh digit are dropped, and
    // what was accepted before them stays.
    for (const Case &C : {Case{"123", "123"}, Case{"12.345", "12.34"}, Case{"1a2b", "12"},
                          Case{"1234567", "123456"}}) {
        Show([&] {
            SimulatedInput::ClickItem(Options.rgpIntervalType, 1);
            // The box is emptied first because it opens with a stored age, which would mix with
            // the typed keys.
            Options.edtIntervalStart->SetText("");
            Options.edtIntervalStart->SetFocus();
            SimulatedInput::Text(&Options, C.Typed);
            EXPECT_EQ(Options.edtIntervalStart->Text(), C.Text) << C.Typed;
            Options.btnCancel->Press();
        });
    }
}

// Walks through the custom rows as a user types: Enter adds a row and moves into it, and the
// arrows move between rows.
TEST_F(OptionsTest, EnterUpAndDownInTheRows)
{
    Show([&] {
        Options.pgcOptions->SetActivePage(Options.tabAgeIntervals);
        SimulatedInput::ClickItem(Options.rgpIntervalType, 2);
        ASSERT_EQ(Options.CustomRowCount(), 1);
        // Picking the custom type moves the focus into the first row, so typing can start without
        // another click.
        EXPECT_TRUE(SimulatedInput::HasFocus(Options.CustomRowEdit(0)));
        SimulatedInput::Text(&Options, "0");
        SimulatedInput::Key(&Options, VK_RETURN);
        ASSERT_EQ(Options.CustomRowCount(), 2);
        // Rows start 6 pixels down and are 28 apart: 6 + 1 * 28 = 34.
        EXPECT_EQ(Options.CustomRow(1)->Top(), 34);
        EXPECT_TRUE(SimulatedInput::HasFocus(Options.CustomRowEdit(1)));
        // The letter is dropped as it is typed and the digits around it join up to 20.
        SimulatedInput::Text(&Options, "2x0");
        EXPECT_EQ(Options.CustomRowEdit(1)->Text(), "20");
        SimulatedInput::Key(&Options, VK_UP);
        EXPECT_TRUE(SimulatedInput::HasFocus(Options.CustomRowEdit(0)));
        // Up in the first row has nowhere to go and keeps the focus where it is, neither leaving
        // the list nor wrapping to the last row.
        SimulatedInput::Key(&Options, VK_UP);
        EXPECT_TRUE(SimulatedInput::HasFocus(Options.CustomRowEdit(0)));
        SimulatedInput::Key(&Options, VK_DOWN);
        EXPECT_TRUE(SimulatedInput::HasFocus(Options.CustomRowEdit(1)));
        // The dialog stayed open: Enter in a row is not OK.
        EXPECT_EQ(Options.ModalResult(), mrNone);
        Options.btnOK->Press();
    });
    EXPECT_EQ(Options.AgeIntervalType, 2);
    // Two typed rows give three values, since the open last interval adds its own mark behind
    // them.
    EXPECT_EQ(Options.OutputAges, (std::vector<double>{0, 20, OptionsSettings::OpenEnd}));
}

TEST_F(OptionsTest, TheAutoSaveCheckBoxes)
{
    Show([&] {
        // Toggle runs the box's handler as a click would. The handler fills in a default file in
        // the program directory and, as a reloaded session needs its database, ticks that box too
        // and locks it.
        Options.chkReloadSession->Toggle();
        EXPECT_EQ(Options.edtAutoSaveFilename->Text(), Dir / "autoload.lm");
        EXPECT_TRUE(Options.chkReloadDatabase->Checked());
        EXPECT_FALSE(Options.chkReloadDatabase->Enabled());
        // Ticked first, so that the toggle on the next line unticks it; it is the unticking that
        // brings the warning.
        Options.chkOverwriteAutoSaveFile->SetChecked(true);
        Options.chkOverwriteAutoSaveFile->Toggle();
        Options.btnCancel->Press();
    });
    // The slash joins directory and file name and binds tighter than the plus signs, so the path
    // is complete before it is put into the message.
    EXPECT_EQ(
        ShownMessageTexts(),
        std::vector<std::string>{"Warning: if the auto-save session file \"" + Dir / "autoload.lm" +
                                 "\"\r\nexists when Perlix closes, the open session will NOT be "
                                 "saved."});
    EXPECT_EQ(DialogScript::Messages()[0].Caption, "Warning");
    // The empty setting was filled at once, and Cancel leaves it.
    EXPECT_EQ(Options.LoadSession, Dir / "autoload.lm");
}

// Each page as the user sees it: only that page's controls, each whole,
// and on the age-interval page the stored custom ages in their rows, then
// the range boxes once the range is picked.
TEST_F(OptionsTest, EachPageShowsItsOwnControlsWhole)
{
    Options.AgeIntervalType = 2;
    // Five values but four rows: the mark for the open last interval is not an age the user can
    // edit.
    Options.OutputAges = {0, 10, 20, 50, OptionsSettings::OpenEnd};
    Show([&] {
        const std::pair<TTabSheet *, const char *> Pages[] = {
            {Options.tabCalc, "options-calculations"},
            {Options.tabAgeIntervals, "options-age-intervals"},
            {Options.tabDataDirectories, "options-directories"},
            {Options.tabGeneral, "options-general"}};
        for (const auto &[Page, Name] : Pages) {
            SCOPED_TRACE(Name);
            Options.pgcOptions->SetActivePage(Page);
            // Lets pending layout and painting finish before the picture is taken and visibility
            // is judged.
            SimulatedInput::Settle();
            Screenshot(&Options, Name);
            // Compares each page with the active one, so a page that failed to hide is caught as
            // well as one that failed to show.
            for (const auto &[Other, OtherName] : Pages)
                EXPECT_EQ(Other->Showing(), Other == Page) << OtherName;
            EXPECT_EQ(PartsNotSeenWhole(&Options), std::vector<std::string>{});
        }
        Options.pgcOptions->SetActivePage(Options.tabAgeIntervals);
        EXPECT_EQ(Options.rgpIntervalType->ItemIndex(), 2);
        EXPECT_TRUE(Options.pnlIntervalCustom->Showing());
        EXPECT_FALSE(Options.pnlIntervalRange->Showing());
        std::vector<std::string> Rows;
        // Rows that exist but are hidden are passed over, so the list holds what the user can
        // read.
        for (int32_t I = 0; I < Options.CustomRowCount(); ++I)
            if (Options.CustomRow(I)->Showing())
                Rows.push_back(Options.CustomRowEdit(I)->Text());
        EXPECT_EQ(Rows, (std::vector<std::string>{"0", "10", "20", "50"}));

        SimulatedInput::ClickItem(Options.rgpIntervalType, 1);
        SimulatedInput::Settle();
        Screenshot(&Options, "options-age-range");
        EXPECT_TRUE(Options.pnlIntervalRange->Showing());
        EXPECT_FALSE(Options.pnlIntervalCustom->Showing());
        // The boxes must hold ages as soon as the range is picked, although the settings were
        // stored as custom ages.
        for (TEdit *Edit :
             {Options.edtIntervalStart, Options.edtIntervalEnd, Options.edtIntervalSize}) {
            EXPECT_TRUE(Edit->Showing());
            EXPECT_FALSE(Edit->Text().empty());
        }
        EXPECT_EQ(PartsNotSeenWhole(&Options), std::vector<std::string>{});
        Options.btnCancel->Press();
    });
}

} // namespace

namespace {

TEST_F(OptionsTest, HelpOpensThePageOfTheActivePage)
{
    struct Case
    {
        // A pointer to member, so that the table names a page without needing a dialog; it is
        // applied to Options when the case runs.
        TTabSheet *TfrmOptions::*Page;
        const char *Topic;
    };
    const Case Cases[] = {{&TfrmOptions::tabGeneral, "General_Options"},
                          {&TfrmOptions::tabCalc, "Calculation_Options"},
                          {&TfrmOptions::tabAgeIntervals, "Age_Interval_Options"},
                          {&TfrmOptions::tabDataDirectories, "Data_Directory_Options"}};
    // The help window is modal over the dialog; the topic it shows is
    // read once it closes.
    const auto Shown = [] { return frmHelp ? frmHelp->CurrentTopic() : AnsiString(); };
    for (const Case &C : Cases) {
        // Two entries are gathered per page, one from the Help button and one from F1, and both
        // must name the same topic.
        std::vector<AnsiString> Topics;
        Show([&] {
            Options.pgcOptions->SetActivePage(Options.*C.Page);
            Options.btnHelp->Press();
            Topics.push_back(Shown());
            SimulatedInput::Key(&Options, VK_F1);
            Topics.push_back(Shown());
            Options.btnCancel->Press();
        });
        EXPECT_EQ(Topics, (std::vector<AnsiString>{C.Topic, C.Topic}));
    }
    // Help is shown in the program's own window, so no link may be opened and no error reported.
    EXPECT_TRUE(DialogScript::OpenedUrls().empty());
    EXPECT_TRUE(DialogScript::Messages().empty());
}

} // namespace

namespace {

// The pages from the keyboard: Ctrl+Tab and Ctrl+PgDn onward, Ctrl+Shift+Tab
// and Ctrl+PgUp back, wrapping round; the focused page row with Left and
// Right, which stop at the ends. A control of a page left behind gives the
// focus to the page row.
TEST_F(OptionsTest, PagesTurnFromTheKeyboard)
{
    std::vector<TTabSheet *> Seen;
    Show([&] {
        Options.pgcOptions->SetActivePage(Options.tabCalc);
        // Starts inside the first page. Turning the page hides this box, and the focus then has to
        // pass to the page row, where the plain arrow keys at the end of the list are needed.
        Options.chkCalcCI->SetFocus();
        struct Step
        {
            TShiftState Shift;
            uint16_t Key;
        };
        // The order is calculations, age intervals, directories, general. Four steps forward from
        // the first wrap round to it, Ctrl+Shift+Tab wraps back to general, and Ctrl+PgUp, Left
        // and Left return to calculations before Right ends on age intervals.
        const Step Steps[] = {
            {ssCtrl, VK_TAB},         {ssCtrl, VK_NEXT},          {ssCtrl, VK_NEXT},
            {ssCtrl, VK_NEXT},        {ssCtrl + ssShift, VK_TAB}, {ssCtrl, VK_PRIOR},
            {TShiftState(), VK_LEFT}, {TShiftState(), VK_LEFT},   {TShiftState(), VK_RIGHT}};
        for (const Step &S : Steps) {
            SimulatedInput::KeyWith(&Options, S.Shift, S.Key);
            // The page is noted after each key and compared at the end, so a failure shows the
            // whole route and not just one step.
            Seen.push_back(Options.pgcOptions->ActivePage());
        }
        EXPECT_TRUE(SimulatedInput::HasFocus(Options.pgcOptions));
        Options.btnCancel->Press();
    });
    EXPECT_EQ(Seen, (std::vector<TTabSheet *>{
                        Options.tabAgeIntervals, Options.tabDataDirectories, Options.tabGeneral,
                        Options.tabCalc, Options.tabGeneral, Options.tabDataDirectories,
                        Options.tabAgeIntervals, Options.tabCalc, Options.tabAgeIntervals}));
    // Turning a page runs the check of the page being left; with the default settings none may
    // complain.
    EXPECT_TRUE(DialogScript::Messages().empty());
}

TEST_F(OptionsTest, RowsBelowTheBoxScrollIntoViewWhenEntered)
{
    Options.AgeIntervalType = 2;
    // Ten ages and the open mark make ten rows, more than the box can show at once.
    Options.OutputAges = {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, OptionsSettings::OpenEnd};
    Show([&] {
        Options.pgcOptions->SetActivePage(Options.tabAgeIntervals);
        ASSERT_EQ(Options.CustomRowCount(), 10);
        EXPECT_EQ(Options.CustomRow(9)->Top(), 6 + 9 * 28);
        EXPECT_EQ(Options.sbxCustomIntervals->ScrollPosition(), 0);
        Options.CustomRowEdit(9)->SetFocus();
        // Top is measured within the scrolled content, so the scroll position is taken off to find
        // where the row appears. For the last row Top is 6 + 9 * 28 = 258.
        const int32_t Shown =
            Options.CustomRow(9)->Top() - Options.sbxCustomIntervals->ScrollPosition();
        EXPECT_GE(Shown, 0);
        // The row's lower edge is taken as 22 pixels below its top, so the whole row must fit and
        // not just its first line.
        EXPECT_LE(Shown + 22, Options.sbxCustomIntervals->Height());
        Screenshot(&Options, "options-age-rows-scrolled");
        // Going back to the first row must scroll all the way up, including the 6 pixels above it.
        Options.CustomRowEdit(0)->SetFocus();
        EXPECT_EQ(Options.sbxCustomIntervals->ScrollPosition(), 0);
        Options.btnCancel->Press();
    });
}

} // namespace

namespace {

// The dialog edits a copy of the settings it is given: Cancel leaves them
// as they were, OK stores the pages into them, and the dialog's own
// settings are not touched either way.
TEST_F(OptionsTest, CancelLeavesTheSettingsAndOKStoresThePages)
{
    for (const int32_t Button : {mrCancel, mrOk}) {
        // New settings for each button, so that what OK stored cannot pass for something Cancel
        // let through.
        OptionsSettings Run;
        Run.CIPossible = true;
        Run.DbLastAge = 85;
        Run.BuildOutputAges(true);
        // Copied before the dialog opens, to compare with after Cancel.
        const std::vector<double> Before = Run.OutputAges;
        DialogScript::QueueModal([&](TForm *) {
            Options.chkAbsenceOC->SetChecked(true);
            Options.meCIValue->SetText("90");
            Options.chkShowSplashScreen->SetChecked(false);
            SimulatedInput::ClickItem(Options.rgpIntervalType, 1);
            Options.edtIntervalStart->SetText("0");
            Options.edtIntervalEnd->SetText("60");
            Options.edtIntervalSize->SetText("20");
            (Button == mrOk ? Options.btnOK : Options.btnCancel)->Press();
        });
        // The qualified name picks the Edit that takes the settings to work on, in place of the
        // one without arguments that Show uses.
        EXPECT_EQ(Options.TfrmOptions::Edit(Run), Button);
        const bool Stored = Button == mrOk;
        EXPECT_EQ(Run.AbsenceOfOtherCauses, Stored) << Button;
        // The box was given 90 percent, stored as 0.9; after Cancel the default 0.95 remains.
        EXPECT_EQ(Run.CIValue, Stored ? 0.9 : 0.95) << Button;
        EXPECT_EQ(Run.ShowSplashScreen, !Stored) << Button;
        EXPECT_EQ(Run.AgeIntervalType, Stored ? 1 : 0) << Button;
        // From 0 to 60 in steps of 20 gives four ages, followed by the mark for the open last
        // interval.
        const std::vector<double> StoredAges = {0, 20, 40, 60, OptionsSettings::OpenEnd};
        EXPECT_EQ(Run.OutputAges, Stored ? StoredAges : Before) << Button;
        // The dialog object is a settings object too, so a value stored into it by mistake would
        // show here.
        EXPECT_FALSE(Options.AbsenceOfOtherCauses) << Button;
        EXPECT_EQ(Options.AgeIntervalType, 0) << Button;
    }
    EXPECT_TRUE(DialogScript::Messages().empty()) << ::testing::PrintToString(ShownMessageTexts());
}

// A directory changed on the page loads that kind's default database
// before the pages are stored: the settings keep what the new database
// fitted them to, with the pages stored over it.
TEST_F(OptionsTest, ADatabaseLoadedByOKKeepsWhatItFittedTheSettingsTo)
{
    // A main window whose default database ends at age 50. Loading it refits the settings that
    // appSettings points to, in the middle of the dialog's OK.
    struct Reloading : FakeMainWindow
    {
        explicit Reloading(FakeCatalog &C) : Catalog(C) {}
        void LoadDefaultDatabase() override
        {
            // The inherited method is called first so that the load is logged; the log is how the
            // test counts the loads.
            FakeMainWindow::LoadDefaultDatabase();
            Catalog.LastAgeStart = 50;
            appSettings->InitNewDatabase(*Catalog.CurrentFacts());
        }
        FakeCatalog &Catalog;
    } Reloads(Db);
    // Replaces the fixture's main window for this test. Reloads is a local object, so the pointer
    // is put back at the end, before it goes out of scope.
    frmMain = &Reloads;
    OptionsSettings Run;
    Run.InitNewDatabase(*Db.CurrentFacts());
    ASSERT_EQ(Run.DbLastAge, 85);
    // The reload works through this global, so it must name the settings being edited. TearDown
    // clears it, which keeps it from outliving Run.
    appSettings = &Run;
    DialogScript::QueueModal([&](TForm *) {
        // The changed directory triggers the load, and the ticked box is a page setting that has
        // to survive it.
        Options.ebDbDirProtected->SetText("/elsewhere/");
        Options.chkAbsenceOC->SetChecked(true);
        Options.btnOK->Press();
    });
    EXPECT_EQ(Options.TfrmOptions::Edit(Run), mrOk);
    EXPECT_EQ(Reloads.Log, std::vector<std::string>{"LoadDefaultDatabase"});
    EXPECT_EQ(Run.DbLastAge, 50);
    ASSERT_GE(Run.OutputAges.size(), 2u);
    // The last value is the open mark, so the one before it is the highest real age. It was fitted
    // to 50 and must not be put back to the 85 the dialog opened with.
    EXPECT_EQ(Run.OutputAges[Run.OutputAges.size() - 2], 50);
    // Shows the other half: the pages were stored after the load, so the refit did not wipe out
    // the user's change.
    EXPECT_TRUE(Run.AbsenceOfOtherCauses);
    frmMain = &Main;
}

// The hints a user reads with the mouse resting on a control, here and in
// the clear-selections dialog.
TEST_F(OptionsTest, ControlsCarryTheirHints)
{
    TdlgClearSel ClearSel(nullptr);
    // The pairs hold the common base class, so boxes, edits and buttons of two dialogs can share
    // one table. The dialogs need not be shown, since the hints are set when they are created.
    const std::pair<TControl *, const char *> Hints[] = {
        {Options.chkAbsenceOC, "If checked, Perlix assumes all deaths are cancer deaths"},
        {Options.meCIFlag, "Entries in the life tables will be flagged if the confidence "
                           "interval is sufficiently large.  Changes here will be reflected "
                           "immediately."},
        {Options.chkReloadDatabase,
         "If checked, the current database will be loaded when Perlix is restarted"},
        {Options.chkReloadSession,
         "If checked, the current session will be loaded when Perlix is restarted"},
        {Options.btnDefault,
         "Reset all options to their default (as of program installation) values"},
        {ClearSel.chkClearSelections, "If checked, any selections currently made will be cleared."},
    };
    // The control's name is added to the failure text because several of the hints read much
    // alike.
    for (const auto &[Control, Hint] : Hints)
        EXPECT_EQ(Control->Hint(), Hint) << Control->Name();
}

} // namespace
