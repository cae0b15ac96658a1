// The real main window, offscreen, on the shipped database in a scratch
// home prepared as scripts/run.sh prepares one: the lists show the cohort
// variables and values, the user's clicks pick them, and Execute computes
// one matrix per combination, each equal to the engine's own, in the order
// of a brute-force product; Cancel keeps what was finished; selections too
// large to count are refused.
#include "MainWindowFixture.h"

#include "app/TfrmHelp.h"
#include "grid/control/TtsGrid.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TRadioButton.h"
#include "platform/vcl/TRadioGroup.h"
#include "platform/vcl/TTabControl.h"
#include "platform/vcl/VirtualKeys.h"
#include "reports/ReportSlot.h"
#include "tests/support/FaultSweep.h"

#include <algorithm>

using namespace mainwindowtest;

namespace {

TEST_F(MainWindowTest, StartsOnTheShippedDatabaseInTheParameterLayout)
{
    Start();
    EXPECT_EQ(Main->Caption(), "Perlix 6.3.1 - \"Scotland 2012-2016\"");
    ASSERT_EQ(Widgets(*Main).lvVariables()->ItemCount(), 2);
    EXPECT_EQ(Widgets(*Main).lvVariables()->Item(0)->Caption, "Sex");
    EXPECT_EQ(Widgets(*Main).lvVariables()->Item(1)->Caption, "Site");
    EXPECT_FALSE(Widgets(*Main).actExecute()->Enabled());
    EXPECT_EQ(Widgets(*Main).actExecute()->ImageIndex(), 10);
    EXPECT_TRUE(Widgets(*Main).lvVariables()->Visible());
    EXPECT_FALSE(Widgets(*Main).lbCompletedReports()->Visible());
    EXPECT_FALSE(Widgets(*Main).lbSACohorts()->Visible());
    EXPECT_EQ(Widgets(*Main).gbxParameters()->Caption(), "Parameters");
    EXPECT_FALSE(Main->HaveResults());
    EXPECT_EQ(Main->Width(), 801);
    EXPECT_EQ(Main->Height(), 698);
    EXPECT_TRUE(ShownMessageTexts().empty());

    // The output format: "1 in Number" at first; the user's choice reaches
    // the reports.
    ASSERT_EQ(Widgets(*Main).ReportWidgets().cmbOutputFormat()->Items()->Count(), 8);
    EXPECT_EQ(Widgets(*Main).ReportWidgets().cmbOutputFormat()->Text(), "1 in Number");
    EXPECT_EQ(Main->ReportManager()->GetOutputFormat(), 3);
    SimulatedInput::ChooseItem(Widgets(*Main).ReportWidgets().cmbOutputFormat(), 5);
    EXPECT_EQ(Main->ReportManager()->GetOutputFormat(), 5);
    EXPECT_EQ(Main->OutputFormatIndex(), 5);
}

TEST_F(MainWindowTest, ValueClicksStoreThePicksAndEnableExecute)
{
    Start();
    SimulatedInput::ClickItem(Widgets(*Main).lvVariables(), 0);
    ASSERT_EQ(Widgets(*Main).lbValues()->Count(), 2);
    EXPECT_EQ(Widgets(*Main).lbValues()->Item(0), "Male");
    EXPECT_EQ(Widgets(*Main).lblNumCovarsSelected()->Caption(), "0 of 2");

    struct Case
    {
        int32_t Variable;
        std::vector<int32_t> Values;
        const char *Text;
        const char *Count;
        bool ExecuteEnabled;
    };
    const Case Cases[] = {
        {0, {1}, "Female", "1 of 2", false},
        {0, {0, 1}, "Male, Female", "2 of 2", false},
        {1,
         {0, 2},
         "All cancers excluding non-melanoma skin cancer (C00-C97 excluding C44), "
         "Breast (C50)",
         "2 of 3",
         true},
        {1, {2}, "Breast (C50)", "1 of 3", true},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Text);
        Pick(C.Variable, C.Values);
        EXPECT_EQ(Widgets(*Main).lvVariables()->Item(C.Variable)->SubItems.at(0), C.Text);
        EXPECT_EQ(Widgets(*Main).lblNumCovarsSelected()->Caption(), C.Count);
        EXPECT_EQ(Widgets(*Main).actExecute()->Enabled(), C.ExecuteEnabled);
        EXPECT_EQ(Widgets(*Main).actExecute()->ImageIndex(), C.ExecuteEnabled ? 11 : 10);
    }
    // A click on the list's blank part, below its values, changes nothing.
    TListBox *Values = Widgets(*Main).lbValues();
    SimulatedInput::SystemMouseDown(Values, 20, Values->Height() - 6);
    SimulatedInput::SystemMouseUp(Values, 20, Values->Height() - 6);
    SimulatedInput::Settle();
    EXPECT_TRUE(Values->Selected(2));
    EXPECT_EQ(Widgets(*Main).lvVariables()->Item(1)->SubItems.at(0), "Breast (C50)");
    EXPECT_EQ(Widgets(*Main).lblNumCovarsSelected()->Caption(), "1 of 3");
    EXPECT_TRUE(Widgets(*Main).actExecute()->Enabled());
    // Clicking the last picked value again with Ctrl leaves none.
    SimulatedInput::ClickItem(Widgets(*Main).lbValues(), 2, TShiftState(ssCtrl));
    EXPECT_EQ(Widgets(*Main).lvVariables()->Item(1)->SubItems.at(0), "");
    EXPECT_EQ(Widgets(*Main).lblNumCovarsSelected()->Caption(), "0 of 3");
    EXPECT_FALSE(Widgets(*Main).actExecute()->Enabled());
    EXPECT_TRUE(Main->AnyValuesSelected());

    // Going back to a variable shows its picks again.
    SimulatedInput::ClickItem(Widgets(*Main).lvVariables(), 0);
    EXPECT_TRUE(Widgets(*Main).lbValues()->Selected(0));
    EXPECT_TRUE(Widgets(*Main).lbValues()->Selected(1));
}

TEST_F(MainWindowTest, ExecuteComputesTheEnginesMatricesInProductOrder)
{
    Start();
    Screenshot("main_window_parameters");
    // Selections as a table; each run's combinations against a brute-force
    // product with the first variable moving fastest.
    struct Case
    {
        std::vector<int32_t> SexPicks, SitePicks;
    };
    const Case Cases[] = {{{0, 1}, {0, 1, 2}}, {{1}, {0, 2}}, {{0}, {2}}};
    for (const Case &C : Cases) {
        Pick(0, C.SexPicks);
        Pick(1, C.SitePicks);
        std::vector<std::pair<int16_t, int16_t>> Product;
        for (int32_t Site : C.SitePicks)
            for (int32_t Sex : C.SexPicks)
                Product.emplace_back(static_cast<int16_t>(Sex), static_cast<int16_t>(Site));
        EXPECT_EQ(Main->GetNumberCombinations(), static_cast<int64_t>(Product.size()));

        // F9 runs Execute from anywhere in the window.
        SimulatedInput::Key(Main, VK_F9);
        EXPECT_TRUE(ShownMessageTexts().empty());
        ASSERT_EQ(Main->MatrixCount(), static_cast<int32_t>(Product.size()));
        ASSERT_EQ(Widgets(*Main).lbCompletedReports()->Count(),
                  static_cast<int32_t>(Product.size()));
        for (size_t I = 0; I < Product.size(); ++I) {
            const auto [Sex, Site] = Product[I];
            const std::string Label = std::string(Sexes[Sex]) + " / " + Sites[Site];
            SCOPED_TRACE(Label);
            const TResultMatrix *Got = Main->Matrix(static_cast<int32_t>(I));
            ASSERT_NE(Got, nullptr);
            EXPECT_EQ(std::string(Got->Label()), Label);
            EXPECT_EQ(Widgets(*Main).lbCompletedReports()->Item(static_cast<int32_t>(I)), Label);
            ExpectSameResults(*Got, *Expected(Sex, Site));
        }
        // Male breast cancer has no data in the shipped database: its
        // matrix stays, empty.
        for (size_t I = 0; I < Product.size(); ++I) {
            if (Product[I] == std::make_pair<int16_t, int16_t>(0, 2)) {
                EXPECT_FALSE(Main->Matrix(static_cast<int32_t>(I))->DataFound());
            }
        }

        EXPECT_TRUE(Main->HaveResults());
        EXPECT_TRUE(Widgets(*Main).lbCompletedReports()->Visible());
        EXPECT_FALSE(Widgets(*Main).lvVariables()->Visible());
        EXPECT_EQ(Widgets(*Main).gbxParameters()->Caption(), "Cohorts");
        EXPECT_TRUE(Widgets(*Main).actPrint()->Enabled());
        EXPECT_FALSE(Progress->Visible());
        EXPECT_TRUE(Main->Enabled());
        if (&C == &Cases[0]) {
            Screenshot("main_window_results");
        }
        // Back to picking, keeping the picks; cleared for the next case.
        Main->ResetWindow(true);
    }
}

// Every way a run fills the progress window ends with both bars full: a
// run with confidence limits and without, on the database's own age groups
// and on fewer of the user's, and the same results read back from a session.
TEST_F(MainWindowTest, EachCombinationHasItsShareOfTheBars)
{
    struct Case
    {
        const char *what;
        bool limits;
        std::vector<double> ages; // empty: the database's own
        bool fromSession;
    } cases[] = {
        {"limits", true, {}, false},
        {"no limits", false, {}, false},
        {"limits, four ages", true, {0, 20, 50, OptionsSettings::OpenEnd}, false},
        {"no limits, four ages", false, {0, 20, 50, OptionsSettings::OpenEnd}, false},
        {"limits, read back", true, {}, true},
        {"four ages, read back", false, {0, 20, 50, OptionsSettings::OpenEnd}, true},
    };
    Start();
    ScratchDir Out{"perlix-bars"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Options->AgeIntervalType = c.ages.empty() ? 0 : 2;
        if (!c.ages.empty())
            Options->OutputAges = c.ages;
        Options->CalculateCI = c.limits;
        Main->ResetWindow(true);
        Pick(0, {0, 1});
        Pick(1, {1});
        Widgets(*Main).actExecute()->Execute();
        ASSERT_EQ(Main->MatrixCount(), 2);
        if (c.fromSession) {
            DialogScript::QueueFileName(Out / "bars");
            Widgets(*Main).mitSaveSession()->Click();
            Main->ResetWindow(true);
            DialogScript::QueueFileName(Out / "bars.lm");
            Widgets(*Main).mitOpenSession()->Click();
            ASSERT_EQ(Main->MatrixCount(), 2);
        }
        // Each bar spans its steps: both end full.
        EXPECT_EQ(Progress->pbrTotal->Max(), 2 * Progress->pbrCurrent->Max());
        EXPECT_EQ(Progress->pbrCurrent->Position(), Progress->pbrCurrent->Max());
        EXPECT_EQ(Progress->pbrTotal->Position(), Progress->pbrTotal->Max());
        if (!c.fromSession) {
            EXPECT_EQ(Progress->lblCISpeedMessage->Visible(), c.limits);
            EXPECT_EQ(Progress->Label->Caption(), "1 / 2");
        }
    }
}

// What the user sees of the progress window each time it lets messages
// run; clicks Cancel, once, when the first status line shows CancelAt.
class Watcher
{
public:
    Watcher(TfrmProgress *Progress, const std::string &CancelAt = "")
    {
        Timer.OnTimer = [this, Progress, CancelAt](TObject *) {
            if (!Progress->Visible() || !Progress->Running())
                return;
            Totals.push_back(Progress->pbrTotal->Position());
            Lines.push_back(Progress->Label->Caption());
            if (!Cancelled && Lines.back() == CancelAt) {
                Cancelled = true;
                Screenshot(Progress,
                           "progress_cancel_at_" + CancelAt.substr(0, CancelAt.find(' ')));
                SimulatedInput::Click(Progress->btnCancel);
            }
        };
        // As often as the progress window lets messages run.
        Timer.SetInterval(1);
    }

    std::vector<int32_t> Totals;
    std::vector<std::string> Lines;
    bool Cancelled = false;

private:
    TTimer Timer{nullptr};
};

TEST_F(MainWindowTest, CancelKeepsTheFinishedCombinations)
{
    Start();
    struct Case
    {
        const char *Line;
        int32_t Kept;
        bool Results;
    };
    const Case Cases[] = {{"2 / 6", 2, true}, {"0 / 6", 0, false}};
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Line);
        Pick(0, {0, 1});
        Pick(1, {0, 1, 2});
        {
            SlowSteps Slow(Progress);
            Watcher Watch(Progress, C.Line);
            Widgets(*Main).actExecute()->Execute();
            EXPECT_TRUE(Watch.Cancelled);
        }
        EXPECT_TRUE(ShownMessageTexts().empty());
        EXPECT_EQ(Main->MatrixCount(), C.Kept);
        EXPECT_EQ(Widgets(*Main).lbCompletedReports()->Count(), C.Kept);
        EXPECT_EQ(Widgets(*Main).lbCompletedReports()->Visible(), C.Results);
        EXPECT_EQ(Widgets(*Main).lvVariables()->Visible(), !C.Results);
        EXPECT_FALSE(Progress->Visible());
        EXPECT_TRUE(Main->Enabled());
        for (int32_t I = 0; I < C.Kept; ++I)
            EXPECT_NE(Main->Matrix(I), nullptr);
        Main->ResetWindow(true);
    }
}

// The progress window shows the run now and then rather than at every
// step: in a long run it still shows each combination and bars that move
// on.
TEST_F(MainWindowTest, ALongRunShowsEachCombinationAndTheBarsMovingOn)
{
    Start();
    Pick(0, {0, 1});
    Pick(1, {1});
    {
        SlowSteps Slow(Progress);
        Watcher Watch(Progress);
        Widgets(*Main).actExecute()->Execute();
        EXPECT_FALSE(Watch.Cancelled);
        ASSERT_FALSE(Watch.Totals.empty());
        EXPECT_TRUE(std::is_sorted(Watch.Totals.begin(), Watch.Totals.end()));
        EXPECT_LT(Watch.Totals.front(), Watch.Totals.back());
        for (const char *Line : {"0 / 2", "1 / 2"})
            EXPECT_NE(std::find(Watch.Lines.begin(), Watch.Lines.end(), Line), Watch.Lines.end())
                << Line;
    }
    EXPECT_EQ(Main->MatrixCount(), 2);
    EXPECT_FALSE(Progress->Visible());
}

TEST_F(MainWindowTest, CustomAgesComeFromTheStoredListNotThePageRows)
{
    Start();
    Options->AgeIntervalType = 2;
    Options->OutputAges = {0, 20, 50, OptionsSettings::OpenEnd};
    // A row the user typed on the page and then cancelled.
    OptionsDialog->AddCustomIntervalRow(30);
    Pick(0, {1});
    Pick(1, {1});
    Widgets(*Main).actExecute()->Execute();
    ASSERT_EQ(Main->MatrixCount(), 1);
    const std::span<const double> Ages = Main->Matrix(0)->OutputAges();
    ASSERT_EQ(Ages.size(), 4u);
    EXPECT_EQ(Ages[0], 0);
    EXPECT_EQ(Ages[1], 20);
    EXPECT_EQ(Ages[2], 50);
    EXPECT_EQ(Ages[3], OptionsSettings::OpenEnd);
}

TEST_F(MainWindowTest, FewerThanTwoOutputAgesAreRefused)
{
    Start();
    Options->AgeIntervalType = 2;
    Options->OutputAges.clear();
    Pick(0, {1});
    Pick(1, {1});
    AnswerErrorWindow();
    Widgets(*Main).actExecute()->Execute();
    EXPECT_TRUE(ShownMessageTexts().empty());
    EXPECT_EQ(ErrorTexts,
              std::vector<std::string>{"Error calculating risk estimates:\r\n"
                                       "There must be at least two output age intervals "
                                       "defined.\r\nPlease set the output age intervals in the "
                                       "Options dialog."});
    EXPECT_EQ(Main->MatrixCount(), 0);
    EXPECT_TRUE(Widgets(*Main).lvVariables()->Visible());
}

TEST_F(MainWindowTest, MoreThan32767CombinationsAreRefused)
{
    Start();
    Pick(0, {0, 1});
    Pick(1, {0, 1, 2});
    EXPECT_EQ(Main->GetNumberCombinations(), 6);
    // Picks of 200 values of each variable, as a database with that many
    // values would hold them. (A real one takes minutes to load: the
    // manager checks every combination of its values then.)
    KqVector<KqVector<bool>> &Bits = Main->DbManager()->GetSelection();
    ASSERT_EQ(Bits.size(), 2u);
    for (KqVector<bool> &Variable : Bits)
        Variable.assign(200, true);
    EXPECT_EQ(Main->GetNumberCombinations(), 40000);
    AnswerErrorWindow();
    Widgets(*Main).actExecute()->Execute();
    EXPECT_TRUE(ShownMessageTexts().empty());
    EXPECT_EQ(ErrorTexts, std::vector<std::string>{
                              "Error calculating risk estimates:\r\nThe selected cohort values "
                              "make 40,000 combinations; no more than 32,767 can be calculated "
                              "at once.\r\nPlease select fewer values."});
    EXPECT_EQ(Main->MatrixCount(), 0);
    EXPECT_FALSE(Progress->Visible());
    EXPECT_TRUE(Widgets(*Main).lvVariables()->Visible());

    // Counted in 64 bits: a product past every 16- and 32-bit count is
    // still refused, never wrapped round to a small one.
    Bits[0].assign(32767, true);
    Bits[1].assign(32767, true);
    EXPECT_EQ(Main->GetNumberCombinations(), int64_t(32767) * 32767);
}

TEST_F(MainWindowTest, TheMainSplitterKeepsRoomForTheReports)
{
    Start();
    const int32_t Before = Widgets(*Main).pnlParameters()->Height();
    // 698 - 300 leaves at most 398 for the parameters and what is above.
    EXPECT_FALSE(Widgets(*Main).splitMainForm()->MoveTo(Main->ClientHeight() - 300));
    EXPECT_EQ(Widgets(*Main).pnlParameters()->Height(), Before);
    EXPECT_TRUE(Widgets(*Main).splitMainForm()->MoveTo(200));
    EXPECT_EQ(Widgets(*Main).pnlParameters()->Height(), 200);
    EXPECT_EQ(Widgets(*Main).splitMainForm()->Top(), Widgets(*Main).pnlParameters()->Top() + 200);
    EXPECT_EQ(Widgets(*Main).pnlReports()->Top(),
              Widgets(*Main).splitMainForm()->Top() + Widgets(*Main).splitMainForm()->Height());
}

TEST_F(MainWindowTest, TheWindowGrowsWithTheScreenScale)
{
    Screen->SetPixelsPerInch(120);
    ComputeScreenScaleFactor();
    Start();
    EXPECT_EQ(Main->Width(), 1001);
    EXPECT_EQ(Main->Height(), 872);
}

TEST_F(MainWindowTest, F1OpensThePageOfWhatHasTheFocus)
{
    Start();
    const auto TopicOfF1 = [&](TWinControl *Focus) {
        Focus->SetFocus();
        SimulatedInput::Key(Main, VK_F1);
        return frmHelp ? frmHelp->CurrentTopic() : AnsiString("no help window");
    };
    // Choosing values: the variable and value lists; elsewhere the main page.
    EXPECT_EQ(TopicOfF1(Widgets(*Main).lvVariables()), "Choosing_Values");
    EXPECT_EQ(TopicOfF1(Widgets(*Main).lbValues()), "Choosing_Values");
    const ReportAreaTestAccess Report = Widgets(*Main).ReportWidgets();
    EXPECT_EQ(TopicOfF1(Report.cmbOutputFormat()), "About_PERLIX");
    EXPECT_EQ(Report.cmbOutputFormat()->Hint(), "Format of estimates in age conditional reports");

    Pick(0, {0, 1});
    Pick(1, {0});
    SimulatedInput::Key(Main, VK_F9);
    ASSERT_EQ(Main->MatrixCount(), 2);
    // With results the value list is no longer where values are chosen.
    EXPECT_EQ(TopicOfF1(Widgets(*Main).lvVariables()), "About_PERLIX");
    struct Case
    {
        int32_t Tab;
        TTabControl *SubTabs;
        int32_t SubTab;
        const char *Topic;
    };
    const Case Cases[] = {
        {ReportArea::tabLifeTable, Report.tbcLifeTable(), 0, "Life_Tables"},
        {ReportArea::tabLifeTable, Report.tbcLifeTable(), 1, "Life_Tables"},
        {ReportArea::tabAgeConditional, Report.tbcAgeConditional(), 0, "Age_Conditional_Tables"},
        {ReportArea::tabAgeConditional, Report.tbcAgeConditional(), 1, "Age_Conditional_Tables"},
        {ReportArea::tabRawData, nullptr, 0, "Raw_Data_Table"},
        {ReportArea::tabIntResults, Report.tbcIntermediateResults(), 0,
         "Intermediate_Results_Tables"},
        {ReportArea::tabIntResults, Report.tbcIntermediateResults(), 2,
         "Intermediate_Results_Tables"},
        {ReportArea::tabCrossCohort, nullptr, 0, "Cross_Cohort_Summary"},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(std::to_string(C.Tab) + "/" + std::to_string(C.SubTab));
        Widgets(*Main).Report()->SelectReportTab(C.Tab);
        if (C.SubTabs)
            C.SubTabs->SetTabIndex(C.SubTab);
        EXPECT_EQ(TopicOfF1(Report.tsReportGrid()), C.Topic);
    }
    // The Help menu's Contents stays the main page.
    Widgets(*Main).mitHelpContents()->Click();
    EXPECT_EQ(frmHelp->CurrentTopic(), "About_PERLIX");
}

// The report tabs from the keyboard: after Execute the report grid has the
// focus and F1 opens the page of the report shown; Ctrl+Tab and
// Ctrl+Shift+Tab turn the report tabs, Ctrl+PgDn and Ctrl+PgUp the
// Developing/Dying sub-tabs, each wrapping round, and the grid keeps the
// focus; a focused tab row turns with Left and Right.
TEST_F(MainWindowTest, TheReportTabsAreReachedFromTheKeyboard)
{
    RunOneCohort();
    ASSERT_EQ(Main->MatrixCount(), 1);
    const ReportAreaTestAccess Report = Widgets(*Main).ReportWidgets();
    ReportArea *Area = Widgets(*Main).Report();
    EXPECT_TRUE(SimulatedInput::HasFocus(Report.tsReportGrid()));
    SimulatedInput::Key(Main, VK_F1);
    ASSERT_NE(frmHelp, nullptr);
    EXPECT_EQ(frmHelp->CurrentTopic(), "Life_Tables");
    frmHelp->Close();
    Main->SetFocus();
    Report.tsReportGrid()->SetFocus();

    struct Step
    {
        TShiftState Shift;
        uint16_t Key;
        ReportSlot Slot;
    };
    const TShiftState Ctrl(ssCtrl), CtrlShift = ssCtrl + ssShift;
    const Step Steps[] = {
        {Ctrl, VK_NEXT, kLifeTableDying},
        {Ctrl, VK_NEXT, kLifeTableDeveloping},
        {Ctrl, VK_PRIOR, kLifeTableDying},
        {Ctrl, VK_TAB, kAgeConditionalDeveloping},
        {Ctrl, VK_PRIOR, kAgeConditionalDying},
        {Ctrl, VK_TAB, kRawData},
        // Raw Data has no sub-tabs: the report tabs are the innermost.
        {Ctrl, VK_NEXT, kIntermediateIncidence},
        {Ctrl, VK_NEXT, kIntermediateMortality},
        {Ctrl, VK_NEXT, kIntermediatePrevalence},
        {Ctrl, VK_NEXT, kIntermediateIncidence},
        {Ctrl, VK_TAB, kCrossCohort},
        {Ctrl, VK_TAB, kLifeTableDying},
        {CtrlShift, VK_TAB, kCrossCohort},
        {CtrlShift, VK_TAB, kIntermediateIncidence},
    };
    int Index = 0;
    for (const Step &S : Steps) {
        SCOPED_TRACE("step " + std::to_string(Index++));
        SimulatedInput::KeyWith(Main, S.Shift, S.Key);
        EXPECT_EQ(Area->GetCurrentSlot(), S.Slot);
        EXPECT_TRUE(SimulatedInput::HasFocus(Report.tsReportGrid()));
    }
    SimulatedInput::Settle();
    Screenshot("report_tabs_by_keys");

    // The report tab row focused: Right and Left, stopping at the ends.
    Report.tbcReports()->SetFocus();
    ASSERT_TRUE(SimulatedInput::HasFocus(Report.tbcReports()));
    SimulatedInput::Key(Main, VK_RIGHT);
    EXPECT_EQ(Area->GetCurrentSlot(), kCrossCohort);
    SimulatedInput::Key(Main, VK_RIGHT);
    EXPECT_EQ(Area->GetCurrentSlot(), kCrossCohort);
    SimulatedInput::Key(Main, VK_LEFT);
    SimulatedInput::Key(Main, VK_LEFT);
    EXPECT_EQ(Area->GetCurrentSlot(), kRawData);
    EXPECT_TRUE(SimulatedInput::HasFocus(Report.tbcReports()));
    SimulatedInput::Key(Main, VK_F1);
    EXPECT_EQ(frmHelp->CurrentTopic(), "Raw_Data_Table");
    SimulatedInput::Settle();
    Screenshot("report_tab_row_focused");
}

// Alt with a letter that a menu of the menu bar and a control of the
// Cross-Cohort Summary tab both underline ("&View" and "De&veloping",
// "&Edit" and "&End Age:") opens the menu on every press, and Enter then
// takes its first entry; a letter only a control has still reaches it.
TEST_F(MainWindowTest, AMenuBarLetterOpensItsMenuOnEveryPress)
{
    RunOneCohort();
    ASSERT_EQ(Main->MatrixCount(), 1);
    const ReportAreaTestAccess Report = Widgets(*Main).ReportWidgets();
    ReportArea *Area = Widgets(*Main).Report();
    while (Area->GetCurrentSlot() != kCrossCohort)
        SimulatedInput::KeyWith(Main, TShiftState(ssCtrl), VK_TAB);
    ASSERT_TRUE(Report.rdoDeveloping()->Checked());

    auto OpenMenu = []() -> std::string {
        const std::string Caption = SimulatedInput::OpenMenuCaption();
        return Caption.empty() ? std::string("no menu") : Caption;
    };
    struct Shared
    {
        char Letter;
        const char *Menu;
        TWinControl *Control;
    };
    const Shared Letters[] = {{'V', "&View", Report.rdoDeveloping()},
                              {'E', "&Edit", Report.cmbAgeEnd()}};
    for (const Shared &L : Letters)
        for (int Press = 1; Press <= 4; ++Press) {
            SCOPED_TRACE(std::string("Alt+") + L.Letter + ", press " + std::to_string(Press));
            SimulatedInput::KeyToActiveWindow(Main, TShiftState(ssAlt), L.Letter,
                                              static_cast<char>(L.Letter - 'A' + 'a'));
            SimulatedInput::Settle();
            EXPECT_EQ(OpenMenu(), L.Menu);
            EXPECT_FALSE(SimulatedInput::HasFocus(L.Control));
            if (Press == 1)
                Screenshot(std::string("menu_letter_") + L.Letter);
            SimulatedInput::KeyToActiveWindow(Main, {}, VK_ESCAPE);
            SimulatedInput::Settle();
            EXPECT_EQ(OpenMenu(), "no menu");
        }
    // Alt+V, Enter: the View menu's first entry, Show Confidence Interval,
    // each time.
    const bool Shown = Main->ShowConfidenceIntervalChecked();
    for (int Press = 1; Press <= 3; ++Press) {
        SCOPED_TRACE("Alt+V, Enter, press " + std::to_string(Press));
        SimulatedInput::KeyToActiveWindow(Main, TShiftState(ssAlt), 'V', 'v');
        SimulatedInput::Settle();
        SimulatedInput::KeyToActiveWindow(Main, {}, VK_RETURN);
        SimulatedInput::Settle();
        EXPECT_EQ(Main->ShowConfidenceIntervalChecked(), Shown == (Press % 2 == 0));
    }
    EXPECT_TRUE(Report.rdoDeveloping()->Checked());
    // A letter no menu has still reaches its control: Alt+Y chooses Dying
    // (the button shows itself pressed for a moment first).
    SimulatedInput::KeyToActiveWindow(Main, TShiftState(ssAlt), 'Y', 'y');
    for (int Wait = 0; Wait < 100 && !Report.rdoDying()->Checked(); ++Wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        SimulatedInput::Settle();
    }
    EXPECT_TRUE(Report.rdoDying()->Checked());
    EXPECT_EQ(OpenMenu(), "no menu");
}

// The keyboard reaching the value list with nothing picked: the first Down
// picks the first value, the next the second.
TEST_F(MainWindowTest, TheFirstDownInTheValueListPicksTheFirstValue)
{
    Start();
    TListBox *Values = Widgets(*Main).lbValues();
    SimulatedInput::ClickItem(Widgets(*Main).lvVariables(), 0);
    Widgets(*Main).lvVariables()->SetFocus();
    SimulatedInput::Key(Main, VK_TAB);
    ASSERT_TRUE(SimulatedInput::HasFocus(Values));
    ASSERT_GT(Values->Count(), 1);
    SimulatedInput::Key(Main, VK_DOWN);
    EXPECT_EQ(Values->ItemIndex(), 0);
    EXPECT_TRUE(Values->Selected(0));
    EXPECT_FALSE(Values->Selected(1));
    SimulatedInput::Key(Main, VK_DOWN);
    EXPECT_EQ(Values->ItemIndex(), 1);
}

// At the window's smallest size the report keeps rows to read: the notes
// give way rather than the grid.
TEST_F(MainWindowTest, AtItsSmallestTheWindowStillShowsReportRows)
{
    Start();
    Pick(0, {0, 1});
    Pick(1, {0});
    SimulatedInput::Key(Main, VK_F9);
    ASSERT_EQ(Main->MatrixCount(), 2);
    const ReportAreaTestAccess Report = Widgets(*Main).ReportWidgets();
    const int32_t NotesAtFullSize = Report.memReportNotes()->Height();
    Main->SetBounds(Main->Left(), Main->Top(), 536, 450);
    SimulatedInput::Settle();
    EXPECT_GE(Report.tsReportGrid()->GetVisibleRows(), 4);
    EXPECT_LT(Report.memReportNotes()->Height(), NotesAtFullSize);
    EXPECT_GT(Report.memReportNotes()->Height(), 0);
    Screenshot("main_window_smallest");
}

TEST_F(MainWindowTest, HelpOptionsAndPrinterSetUp)
{
    Start();
    // The Help menu's topics open in the program's help window.
    std::vector<AnsiString> Topics;
    Widgets(*Main).mitHelpContents()->Click();
    ASSERT_NE(frmHelp, nullptr);
    Topics.push_back(frmHelp->CurrentTopic());
    Widgets(*Main).mitHelpFrequentlyAskedQuestions()->Click();
    Topics.push_back(frmHelp->CurrentTopic());
    Widgets(*Main).mitWhatsNew()->Click();
    Topics.push_back(frmHelp->CurrentTopic());
    EXPECT_EQ(Topics, (std::vector<AnsiString>{"About_PERLIX", "Frequently_Asked_Questions",
                                               "What_s_New_"}));
    EXPECT_TRUE(DialogScript::Messages().empty());

    // The printer set-up turns the page across first, and shows it so.
    Printer()->SetOrientation(poPortrait);
    AnsiString SetUpCaption;
    int32_t Across = -1;
    DialogScript::QueueModal([&](TForm *F) {
        SetUpCaption = F->Caption();
        Across = dynamic_cast<TRadioGroup *>(F->FindComponent("rgOrientation"))->ItemIndex();
    });
    Widgets(*Main).mitPrintSetup()->Click();
    EXPECT_EQ(Printer()->Orientation(), poLandscape);
    EXPECT_EQ(SetUpCaption, "Print Setup");
    EXPECT_EQ(Across, 1);
    EXPECT_TRUE(DialogScript::Messages().empty());

    // Options changed with results shown: the export question, then the
    // window goes back to picking without the results.
    Pick(0, {0});
    Pick(1, {1});
    Widgets(*Main).actExecute()->Execute();
    ASSERT_EQ(Main->MatrixCount(), 1);
    DialogScript::QueueModal([](TForm *F) {
        auto *Dialog = static_cast<TfrmOptions *>(F);
        Dialog->chkAbsenceOC->SetChecked(!Dialog->chkAbsenceOC->Checked());
        Dialog->btnOK->Press();
    });
    DialogScript::QueueModal(
        [](TForm *F) { static_cast<TdlgQuestionWithDoNotAskAgain *>(F)->btnNo->Press(); });
    Widgets(*Main).actOptions()->Execute();
    EXPECT_EQ(Main->MatrixCount(), 0);
    EXPECT_TRUE(Widgets(*Main).lvVariables()->Visible());
}

TEST_F(MainWindowTest, DeferredErrorsShowTheLastTextAndAFatalOneCloses)
{
    Start();
    Main->ShowDeferredError("first");
    Main->ShowDeferredError("second");
    EXPECT_TRUE(Widgets(*Main).tmrErrorMessage()->Enabled());
    Widgets(*Main).tmrErrorMessage()->Fire();
    EXPECT_EQ(ShownMessageTexts(), std::vector<std::string>{"second"});
    EXPECT_FALSE(Widgets(*Main).tmrErrorMessage()->Enabled());
    EXPECT_TRUE(Main->Visible());

    Main->ShowDeferredError("Fatal Error: Cannot load default options.");
    Widgets(*Main).tmrErrorMessage()->Fire();
    EXPECT_FALSE(Main->Visible());
    // Closing wrote the settings and let go of both managers.
    EXPECT_EQ(Main->DbManager(), nullptr);
    EXPECT_EQ(Main->ReportManager(), nullptr);
    EXPECT_FALSE(Main->HaveResults());
}

// The splash screen shows once the loop runs, but not over a fatal error
// that waits to be shown: the program closes after it.
TEST_F(MainWindowTest, TheSplashScreenStaysAwayWhileAFatalErrorWaits)
{
    Start();
    appSettings->ShowSplashScreen = true;
    struct Case
    {
        const char *Error;
        bool Shown;
    };
    const Case Cases[] = {{"", true},
                          {"Cannot open session file x.lm.", true},
                          {"Fatal Error: Cannot load\ndefault options.", false}};
    TForm *ProgramSplash = Main->SplashScreen;
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Error);
        TForm Splash(nullptr);
        Main->SplashScreen = &Splash;
        if (*C.Error)
            Main->ShowDeferredError(C.Error);
        Widgets(*Main).tmrSplashScreen()->Fire();
        EXPECT_EQ(Splash.Visible(), C.Shown);
        Main->SplashScreen = ProgramSplash;
    }
    // Its lines end with CR LF, as the other messages' do.
    Widgets(*Main).tmrErrorMessage()->Fire();
    EXPECT_EQ(ShownMessageTexts(),
              std::vector<std::string>{"Fatal Error: Cannot load\r\ndefault options."});
    EXPECT_FALSE(Main->Visible());
}

TEST_F(MainWindowTest, ExitClosesAfterAnExecute)
{
    Start();
    Pick(0, {0, 1});
    Pick(1, {0});
    Widgets(*Main).actExecute()->Execute();
    ASSERT_EQ(Main->MatrixCount(), 2);
    Widgets(*Main).mitExit()->Click();
    EXPECT_FALSE(Main->Visible());
    EXPECT_EQ(Main->MatrixCount(), 0);
    EXPECT_EQ(Main->DbManager(), nullptr);
}

} // namespace

namespace {

// The age-conditional table is longer than the report area: after the user
// scrolls it with the wheel, away from the current cell, every key that
// moves the current cell (or would, at an end) shows it whole, and a cell
// among the fixed ones brings the rest of the table back to its start on
// that axis. The keys are the grid's own until a click in the table; then
// the report area's, which keep a selection.
TEST_F(MainWindowTest, EveryKeyInTheReportGridShowsTheCurrentCellAfterTheWheel)
{
    Start();
    SimulatedInput::ActivateAndWait(Main);
    Pick(0, {0});
    Pick(1, {0});
    SimulatedInput::KeyToActiveWindow(Main, {}, VK_F9);
    SimulatedInput::KeyToActiveWindow(Main, TShiftState(ssCtrl), VK_TAB);
    SimulatedInput::Settle();
    ASSERT_EQ(Widgets(*Main).Report()->GetCurrentSlot(), kAgeConditionalDeveloping);
    TtsGrid *G = Widgets(*Main).ReportWidgets().tsReportGrid();
    ASSERT_TRUE(SimulatedInput::HasFocus(G));
    ASSERT_GT(G->Rows(), 2 * G->GetVisibleRows());
    auto Shown = [&] {
        const int32_t Col = G->CurDisplayCol(), Row = G->CurDisplayRow();
        const TRect R = G->CalcCellRect(Col, Row);
        return R.Bottom - R.Top >= G->GetRowHeights(Row) - G->HorzLineWidth() &&
               R.Right - R.Left >= G->GetColWidths(Col) - G->VertLineWidth() &&
               (Row > G->FixedRowCount() || G->TopRow() == G->FixedRowCount() + 1) &&
               (Col > G->FixedColCount() || G->LeftCol() == G->FixedColCount() + 1);
    };
    auto ClickCell = [&](int32_t Col, int32_t Row) {
        const TRect R = G->CalcCellRect(Col, Row);
        SimulatedInput::MouseDown(G, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
        SimulatedInput::MouseUp(G, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    };
    struct Press
    {
        const char *Name;
        uint16_t Key;
        TShiftState Mods;
    };
    const TShiftState None{}, Ctrl(ssCtrl);
    const std::vector<Press> Keys{
        {"page up", VK_PRIOR, None}, {"page down", VK_NEXT, None}, {"up", VK_UP, None},
        {"down", VK_DOWN, None},     {"left", VK_LEFT, None},      {"right", VK_RIGHT, None},
        {"home", VK_HOME, None},     {"end", VK_END, None},        {"ctrl home", VK_HOME, Ctrl},
        {"ctrl end", VK_END, Ctrl},
    };
    // The current cell on the first age, in the middle and on the last
    // line, reached by keys or clicked; then the wheel turned away from
    // it, down or up.
    struct Start
    {
        const char *Name;
        uint16_t CtrlKey;
        std::vector<uint16_t> Keys;
        bool Clicked;
        int32_t Wheel;
    };
    const std::vector<Start> Starts{
        {"top", VK_HOME, {VK_DOWN, VK_RIGHT}, false, -1440},
        {"middle", VK_HOME, {VK_DOWN, VK_RIGHT, VK_NEXT}, false, -1440},
        {"bottom", VK_END, {VK_UP}, false, 1440},
        {"top, clicked", VK_HOME, {VK_DOWN, VK_RIGHT}, true, -1440},
        {"bottom, clicked", VK_END, {}, true, 1440},
    };
    int Cases = 0;
    for (const Start &From : Starts)
        for (const Press &P : Keys) {
            // Under the sanitizers a table this long repaints slowly: the
            // middle reached by the grid's keys and the bottom clicked.
            if (ThinSweeps() && &From != &Starts[1] && &From != &Starts[4])
                continue;
            SimulatedInput::KeyToActiveWindow(Main, Ctrl, From.CtrlKey);
            for (uint16_t K : From.Keys)
                SimulatedInput::KeyToActiveWindow(Main, None, K);
            if (From.Clicked)
                ClickCell(G->CurDisplayCol(), G->CurDisplayRow());
            SimulatedInput::Wheel(G, G->Width() / 2, G->Height() / 2, From.Wheel);
            SimulatedInput::Settle();
            ASSERT_FALSE(Shown()) << From.Name << ": the wheel left the current cell in view";
            SimulatedInput::KeyToActiveWindow(Main, P.Mods, P.Key);
            SimulatedInput::Settle();
            EXPECT_TRUE(Shown()) << P.Name << " from the " << From.Name << ": the current cell ("
                                 << G->CurDisplayCol() << ", " << G->CurDisplayRow()
                                 << ") is out of the view from (" << G->LeftCol() << ", "
                                 << G->TopRow() << ")";
            ++Cases;
        }
    EXPECT_EQ(Cases, ThinSweeps() ? 20 : 50);
    ::Screenshot(Main, "report_grid_keys_after_the_wheel");
}

} // namespace
