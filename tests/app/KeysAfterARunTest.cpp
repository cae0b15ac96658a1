// The keys after a run, on the real main window offscreen: every way of
// starting a run (F9, the Session menu's Execute clicked, the tool bar's
// Execute button, the Session menu opened with Alt+S and Enter on its
// Execute) with every way a run ends (done at once or after a while, a
// cohort without data, cancelled before or after the first cohort, a
// failure in the middle). Afterwards the keys a user types go to the main
// window: to the report grid after new results, to the value list the user
// picked in otherwise, and F1 there opens that control's page.
//
// The offscreen window system, like a window manager, answers a window's
// show by giving it the activation later: a progress window shown and
// closed within one piece of work used to take it once it had gone, and the
// keys typed afterwards went to that hidden window.
#include "MainWindowFixture.h"

#include "app/TfrmHelp.h"
#include "grid/control/TtsGrid.h"
#include "engine/CancelException.h"
#include "kq/core/KqException.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabControl.h"

#include <cstdio>
#include <functional>
#include <typeinfo>
#include <string>

using namespace mainwindowtest;

namespace {

// How the user starts the run.
struct StartWay
{
    const char *Name;
    std::function<void(TfrmMain *)> Start;
};
const StartWay StartWays[] = {
    {"F9", [](TfrmMain *M) { SimulatedInput::KeyToActiveWindow(M, {}, VK_F9); }},
    {"Session > Execute clicked", [](TfrmMain *M) { Widgets(*M).mitExecute()->Click(); }},
    {"the tool bar's Execute",
     [](TfrmMain *M) { SimulatedInput::Click(Widgets(*M).btnExecute()); }},
    {"Alt+S, Enter on Execute",
     [](TfrmMain *M) {
         SimulatedInput::KeyToActiveWindow(M, TShiftState(ssAlt), 'S', 's');
         SimulatedInput::Settle();
         SimulatedInput::KeyToActiveWindow(M, {}, VK_RETURN);
     }},
};

// Does what the case asks at the engine's steps, before the progress
// window's own step: waits (a run long enough for the window to take the
// activation while it works), presses Esc in the progress window at a
// cohort, or fails there as a read of the data would.
class AtSteps : public SinkBeforeTheWindow
{
public:
    enum class What { Nothing, Wait, EscAt, FailAt };
    AtSteps(TfrmProgress *Progress, What Do, const std::string &Line)
        : FProgress(Progress), FDo(Do), FLine(Line)
    {
    }

    void Step() override
    {
        // Three of the window's turns at its messages, then at full speed.
        const auto Now = std::chrono::steady_clock::now();
        if (FBegan == std::chrono::steady_clock::time_point())
            FBegan = Now;
        if (FDo == What::Wait && Now - FBegan < 3 * TfrmProgress::MessageSpan)
            std::this_thread::sleep_for(TfrmProgress::MessageSpan / 10);
        if (!FDone && FProgress->Label->Caption() == FLine) {
            if (FDo == What::EscAt) {
                FDone = true;
                SimulatedInput::Key(FProgress, VK_ESCAPE);
            } else if (FDo == What::FailAt) {
                FDone = true;
                KqThrowException("The data file could not be read.", "RawDataSource");
            }
        }
        SinkBeforeTheWindow::Step();
    }

private:
    TfrmProgress *FProgress;
    What FDo;
    std::string FLine;
    bool FDone = false;
    std::chrono::steady_clock::time_point FBegan;
};

// How the run ends, and what has the focus afterwards.
struct EndWay
{
    const char *Name;
    // The sites picked (with Male).
    std::vector<int32_t> Sites;
    AtSteps::What Do;
    // The first status line at which Do happens.
    const char *Line;
    // New results: the report grid takes the focus; otherwise the value
    // list keeps it.
    bool Results;
    int32_t Matrices;
};
const EndWay EndWays[] = {
    {"done at once", {0}, AtSteps::What::Nothing, "", true, 1},
    {"done after a while", {0, 1}, AtSteps::What::Wait, "", true, 2},
    {"a cohort without data", {2}, AtSteps::What::Nothing, "", true, 1},
    {"cancelled in the first cohort", {0, 1}, AtSteps::What::EscAt, "0 / 2", false, 0},
    {"cancelled in the second cohort", {0, 1}, AtSteps::What::EscAt, "1 / 2", true, 1},
    {"a failure in the second cohort", {0, 1}, AtSteps::What::FailAt, "1 / 2", false, 0},
};

class KeysAfterARun : public MainWindowTest
{
protected:
    // F1 in the window the keys reach: the topic of the help page it opens.
    std::string TopicOfF1()
    {
        SimulatedInput::KeyToActiveWindow(Main, {}, VK_F1);
        std::string Topic = frmHelp ? frmHelp->CurrentTopic() : std::string("no help window");
        // The help window closed, the window manager gives the activation
        // back to the main window.
        if (frmHelp)
            frmHelp->Close();
        SimulatedInput::ActivateAndWait(Main);
        return Topic;
    }
};

} // namespace

TEST_F(KeysAfterARun, EveryWayARunStartsAndEndsLeavesTheKeysWithTheMainWindow)
{
    int Cases = 0;
    for (const StartWay &S : StartWays)
        for (const EndWay &E : EndWays) {
            SCOPED_TRACE(std::string(S.Name) + ", " + E.Name);
            Start();
            SimulatedInput::ActivateAndWait(Main);
            Pick(0, {0});
            Pick(1, E.Sites);
            // The value list has the focus, as after the mouse's clicks.
            TListBox *Values = Widgets(*Main).lbValues();
            Values->SetFocus();
            ASSERT_TRUE(SimulatedInput::HasFocus(Values));
            {
                AtSteps Steps(Progress, E.Do, E.Line);
                if (E.Do == AtSteps::What::FailAt)
                    AnswerErrorWindow();
                S.Start(Main);
            }
            EXPECT_EQ(Main->MatrixCount(), E.Matrices);
            // Whatever the window system still had to say about the
            // windows of the run.
            SimulatedInput::Settle();
            EXPECT_FALSE(Progress->Visible());
            EXPECT_TRUE(Main->Enabled());
            EXPECT_EQ(SimulatedInput::ActiveWindowTitle(Main), Main->Caption());
            const ReportAreaTestAccess Report = Widgets(*Main).ReportWidgets();
            if (E.Results) {
                EXPECT_TRUE(SimulatedInput::HasFocus(Report.tsReportGrid()));
                EXPECT_EQ(TopicOfF1(), "Life_Tables");
                // Ctrl+Tab turns the report tabs from the grid.
                SimulatedInput::KeyToActiveWindow(Main, TShiftState(ssCtrl), VK_TAB);
                EXPECT_EQ(Widgets(*Main).Report()->GetCurrentSlot(), kAgeConditionalDeveloping);
                EXPECT_EQ(TopicOfF1(), "Age_Conditional_Tables");
            } else {
                EXPECT_TRUE(SimulatedInput::HasFocus(Values));
                EXPECT_EQ(TopicOfF1(), "Choosing_Values");
                // Down moves on in the list the user picked in; Tab leaves it.
                if (Values->Count() > 1) {
                    const int32_t Before = Values->ItemIndex();
                    SimulatedInput::KeyToActiveWindow(Main, {}, VK_DOWN);
                    EXPECT_EQ(Values->ItemIndex(), Before + 1);
                }
                SimulatedInput::KeyToActiveWindow(Main, {}, VK_TAB);
                EXPECT_FALSE(SimulatedInput::HasFocus(Values));
            }
            if (E.Do == AtSteps::What::FailAt) {
                EXPECT_EQ(ErrorTexts.size(), 1u);
                ErrorTexts.clear();
            }
            Stop();
            ++Cases;
        }
    EXPECT_EQ(Cases, 24);
}

namespace {

// Every control of the window that takes the focus (Tab reaches it),
// shown now.
void FocusableControls(TWinControl *Parent, std::vector<TWinControl *> &Out)
{
    for (int I = 0; I < Parent->ControlCount(); ++I)
        if (auto *W = dynamic_cast<TWinControl *>(Parent->Controls(I)); W && W->CanFocus()) {
            if (W->TabStop())
                Out.push_back(W);
            FocusableControls(W, Out);
        }
}

bool Inside(const TControl *Control, const TControl *Outer)
{
    for (; Control; Control = Control->Parent())
        if (Control == Outer)
            return true;
    return false;
}

} // namespace

// F1 on every control of the main window that takes the focus, before
// results and on every report tab after them, opens that control's page:
// the report's own for the tabs, the grid, the notes and the report's
// options below it (the cross-cohort summary's ages and radio buttons used
// to open About), the values' for the lists where values are picked and
// the list of computed combinations, the main page for the output format.
TEST_F(KeysAfterARun, F1OnEveryControlOfTheMainWindowOpensItsPage)
{
    Start();
    SimulatedInput::ActivateAndWait(Main);
    const ReportAreaTestAccess Report = Widgets(*Main).ReportWidgets();
    const char *const TabTopics[] = {"Life_Tables", "Age_Conditional_Tables", "Raw_Data_Table",
                                     "Intermediate_Results_Tables", "Cross_Cohort_Summary"};
    int Cases = 0;
    const auto SweepControls = [&](const std::string &Where, const char *ReportTopic) {
        std::vector<TWinControl *> Controls;
        FocusableControls(Main, Controls);
        for (TWinControl *C : Controls) {
            const std::string Name = C->Name().empty() ? typeid(*C).name() : C->Name();
            SCOPED_TRACE(Where + ": " + Name);
            C->SetFocus();
            if (!SimulatedInput::HasFocus(C))
                continue; // a box that hands the focus to its own control
            std::string Want;
            if (Inside(C, Report.tbcReports()) || Inside(C, Report.Panel1()))
                Want = ReportTopic;
            else if (C == Widgets(*Main).lvVariables() || C == Widgets(*Main).lbValues() ||
                     C == Widgets(*Main).lbCompletedReports())
                Want = "Choosing_Values";
            else if (C == Report.cmbOutputFormat())
                Want = "About_PERLIX";
            else
                ADD_FAILURE() << "no page is known for this control";
            EXPECT_EQ(TopicOfF1(), Want);
            ++Cases;
        }
    };
    SweepControls("before results", "Life_Tables");
    Pick(0, {0, 1});
    Pick(1, {0});
    SimulatedInput::KeyToActiveWindow(Main, {}, VK_F9);
    ASSERT_EQ(Main->MatrixCount(), 2);
    for (int32_t Tab = 0; Tab < 5; ++Tab) {
        Widgets(*Main).Report()->SelectReportTab(Tab);
        SweepControls("tab " + std::to_string(Tab), TabTopics[Tab]);
    }
    // The summary's own ages and radio buttons are among them.
    EXPECT_GE(Cases, 30);
    std::printf("F1 sweep: %d controls\n", Cases);
}
