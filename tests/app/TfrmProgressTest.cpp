// The progress window: its bars, Cancel between two steps, its two
// heights, and the sink through which the engine steps it.
#include "app/TfrmProgress.h"
#include "AppTestSupport.h"
#include "engine/CancelException.h"
#include "kq/core/KqException.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TProgressBar.h"
#include "platform/vcl/VirtualKeys.h"

#include <functional>

namespace {

class ProgressTest : public WindowTest
{
protected:
    TfrmProgress Progress{nullptr};
};

TEST_F(ProgressTest, FiveItemsOfTenStepsFillBothBars)
{
    Progress.Init(5, true);
    Progress.SubInit(10);
    EXPECT_EQ(Progress.pbrTotal->Max(), 50);
    Progress.ShowProgress(&Main.Window);
    for (int Item = 0; Item < 5; ++Item) {
        Progress.SubInit(10);
        EXPECT_EQ(Progress.pbrCurrent->Position(), 0);
        for (int Unit = 0; Unit < 10; ++Unit)
            ProgressSink::Current().Step();
        EXPECT_EQ(Progress.pbrCurrent->Position(), 10);
        EXPECT_EQ(Progress.pbrTotal->Position(), 10 * (Item + 1));
    }
    Progress.Init(5, false);
    Progress.SubInit(10);
    ProgressSink::Current().Skip();
    EXPECT_EQ(Progress.pbrTotal->Position(), 10);
    Progress.Close();
}

// The most combinations, each with the units of 400 output ages and
// confidence limits, pass the bar's 32-bit range: the bar is scaled, so it
// fills exactly when the last combination ends, and moves on the way.
TEST_F(ProgressTest, TheTotalBarIsScaledPastItsRange)
{
    const int32_t Items = 32767, Units = 400 * 401 / 2;
    Progress.Init(Items, true);
    Progress.SubInit(Units);
    EXPECT_GT(Progress.pbrTotal->Max(), 0);
    Progress.ShowProgress(&Main.Window);
    int32_t Last = -1;
    for (int32_t Item = 0; Item < Items; ++Item) {
        Progress.SubInit(Units);
        ProgressSink::Current().Skip();
        if (Item == Items / 2) {
            EXPECT_GT(Progress.pbrTotal->Position(), Last);
            EXPECT_LT(Progress.pbrTotal->Position(), Progress.pbrTotal->Max());
        }
        Last = Progress.pbrTotal->Position();
    }
    EXPECT_EQ(Progress.pbrTotal->Position(), Progress.pbrTotal->Max());
    Progress.Close();
}

TEST_F(ProgressTest, ZeroMaximaRaiseAndChangeNothing)
{
    Progress.Init(4, true);
    Progress.SubInit(3);
    const int32_t Height = Progress.Height();
    struct Case
    {
        std::function<void()> Call;
        const char *Message;
        const char *Trail;
    };
    for (const Case &C : {Case{[&] { Progress.Init(0, false); },
                               "Progress max must be greater than 0.", "Init(long, bool)"},
                          Case{[&] { Progress.SubInit(0); },
                               "SubProgress max must be greater than 0.", "SubInit(long)"}}) {
        try {
            C.Call();
            ADD_FAILURE() << C.Message;
        } catch (const KqException &E) {
            EXPECT_STREQ(E.GetMessage(), C.Message);
            EXPECT_NE(std::string(E.GetCallpath()).find(C.Trail), std::string::npos);
        }
    }
    EXPECT_EQ(Progress.pbrTotal->Max(), 12);
    EXPECT_EQ(Progress.pbrCurrent->Max(), 3);
    EXPECT_EQ(Progress.Height(), Height);
    EXPECT_TRUE(Progress.lblCISpeedMessage->Visible());
}

// Every way the user closes the window stops the work as Cancel does. The
// window goes at once, but its owner stays disabled until the work itself
// closes the window: a command of the owner started in between would run
// inside the work (a second calculation over the first one's matrices).
TEST_F(ProgressTest, EveryWayOfClosingCancelsAndTheOwnerWaitsForTheWork)
{
    struct Way
    {
        const char *Name;
        std::function<void(TfrmProgress &)> Close;
    };
    const Way Ways[] = {
        {"Cancel", [](TfrmProgress &P) { SimulatedInput::Click(P.btnCancel); }},
        {"Esc", [](TfrmProgress &P) { SimulatedInput::Key(&P, VK_ESCAPE); }},
        {"close box", [](TfrmProgress &P) { SimulatedInput::CloseBox(&P); }},
    };
    for (const Way &W : Ways) {
        SCOPED_TRACE(W.Name);
        Progress.Init(1, false);
        Progress.SubInit(5);
        Progress.ShowProgress(&Main.Window);
        EXPECT_FALSE(Main.Window.Enabled());
        Progress.Step();
        W.Close(Progress);
        EXPECT_FALSE(Progress.Visible());
        EXPECT_FALSE(Progress.Running());
        EXPECT_FALSE(Main.Window.Enabled());
        EXPECT_THROW(ProgressSink::Current().Step(), CancelException);
        // The work stops and closes the window; closing it twice is
        // harmless.
        Progress.Close();
        EXPECT_TRUE(Main.Window.Enabled());
        Progress.Close();
        EXPECT_TRUE(Main.Window.Enabled());
    }
}

TEST_F(ProgressTest, TheOwnerIgnoresTheCloseBoxWhileTheWindowShows)
{
    int Closes = 0;
    Main.Window.OnClose = [&](TObject *, TCloseAction &) { ++Closes; };
    Main.Window.Show();
    Progress.Init(1, false);
    Progress.ShowProgress(&Main.Window);
    SimulatedInput::CloseBox(&Main.Window);
    EXPECT_EQ(Closes, 0);
    EXPECT_TRUE(Main.Window.Visible());
    Progress.Close();
    SimulatedInput::CloseBox(&Main.Window);
    EXPECT_EQ(Closes, 1);
}

TEST_F(ProgressTest, HeightFollowsTheHint)
{
    const TLabel *Hint = Progress.lblCISpeedMessage;
    Progress.Init(3, true);
    EXPECT_EQ(Progress.Height(), Hint->Top() + Hint->Height() + 31);
    Progress.Init(3, false);
    EXPECT_EQ(Progress.Height(), Hint->Top() + 26);
    EXPECT_FALSE(Hint->Visible());
}

TEST_F(ProgressTest, TheWindowInstallsItselfAsTheProgressSink)
{
    EXPECT_EQ(&ProgressSink::Current(), &Progress);
    {
        TfrmProgress Second(nullptr);
        EXPECT_EQ(&ProgressSink::Current(), &Second);
    }
    EXPECT_EQ(&ProgressSink::Current(), &Progress);
}

// The window in the middle of a run, as the user reads it: which report
// of how many, the cohort, both bars, the hint
// about the confidence limits, and every part in view.
TEST_F(ProgressTest, AWindowInARunShowsWhereTheRunIs)
{
    const std::string Cohort =
        "Female / All cancers excluding non-melanoma skin cancer (C00-C97 excluding C44)";
    Progress.Init(4, true);
    Progress.SubInit(10);
    Progress.SetLabel("2 / 4");
    Progress.SetSubLabel(Cohort);
    Progress.SetSubLabelColor(false);
    Progress.ShowProgress(&Main.Window);
    for (int I = 0; I < 16; ++I)
        Progress.Step();
    SimulatedInput::Settle();
    Screenshot(&Progress, "progress");
    EXPECT_TRUE(Progress.Showing());
    EXPECT_EQ(Progress.lblText->Caption(), "Reports Completed:");
    EXPECT_EQ(Progress.Label->Caption(), "2 / 4");
    EXPECT_EQ(Progress.Label1->Caption(), "Processing:");
    EXPECT_EQ(Progress.SubLabel->Caption(), Cohort);
    // The item's bar stops full; the total shows the 16 units of 40 done.
    EXPECT_EQ(Progress.pbrCurrent->Position(), Progress.pbrCurrent->Max());
    EXPECT_EQ(Progress.pbrTotal->Max(), 40);
    EXPECT_EQ(Progress.pbrTotal->Position(), 16);
    EXPECT_TRUE(Progress.lblCISpeedMessage->Showing());
    EXPECT_TRUE(Progress.btnCancel->Showing());
    EXPECT_EQ(PartsNotSeenWhole(&Progress), std::vector<std::string>{});
    Progress.Close();
    EXPECT_FALSE(Progress.Showing());
}

} // namespace
