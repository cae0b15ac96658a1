// What the user sees is what the program computes: the first run's flags
// follow the options' ratio, the cohort values picked with the keyboard
// are the ones computed, Ctrl+C and Ctrl+A work in the report grid, the
// flag option says the rule the reports apply, and the database citation
// is the shipped database's own.
#include "MainWindowFixture.h"
#include "app/ReportArea.h"
#include "grid/control/TtsGrid.h"
#include "platform/vcl/TClipboard.h"
#include "platform/vcl/TPageControl.h"

#include <algorithm>

using namespace mainwindowtest;

namespace {

// How many times the text holds the piece.
size_t Count(const std::string &Text, const std::string &Piece)
{
    size_t N = 0;
    for (size_t At = Text.find(Piece); At != std::string::npos; At = Text.find(Piece, At + 1))
        ++N;
    return N;
}

// The text with every run of blanks and line ends made one blank, as a
// reader sees a wrapped paragraph.
std::string Unwrapped(const std::string &Text)
{
    std::string Out;
    for (char C : Text) {
        const bool Blank = C == ' ' || C == '\n' || C == '\r';
        if (!Blank)
            Out += C;
        else if (!Out.empty() && Out.back() != ' ')
            Out += ' ';
    }
    return Out;
}

class WhatIsSeenTest : public MainWindowTest
{
protected:
    std::string TextReport(int16_t Slot)
    {
        return Main->ReportManager()->GetTextReport(Slot, true, 0).GetCString();
    }

    // Picks both sexes and the first two sites, and runs Execute with F9.
    void Execute()
    {
        Pick(0, {0, 1});
        Pick(1, {0, 1});
        SimulatedInput::Key(Main, VK_F9);
        ASSERT_TRUE(Main->HaveResults());
    }
};

TEST_F(WhatIsSeenTest, TheFirstRunFlagsByTheOptionsRatio)
{
    // A fresh home: no ratio is stored anywhere.
    Start();
    EXPECT_EQ(Options->CIFlag, 1.0);
    Execute();
    Screenshot("first_run_life_table");
    // The age-conditional table shows the limits and the flags.
    const std::string First = TextReport(1);
    EXPECT_NE(First.find("is greater than 1.00."), std::string::npos) << First;
    // Wide intervals are few on the shipped database: most estimates stand
    // unflagged.
    EXPECT_GT(Count(First, "."), 10 * Count(First, "*"));

    // Confirming the options (which passes the ratio again) changes nothing.
    DialogScript::QueueModal([&](TForm *) { OptionsDialog->btnOK->Press(); });
    Widgets(*Main).actOptions()->Execute();
    ASSERT_TRUE(Main->HaveResults());
    EXPECT_EQ(TextReport(1), First);
}

TEST_F(WhatIsSeenTest, ValuesPickedWithTheKeyboardAreTheOnesComputed)
{
    Start();
    SimulatedInput::ClickItem(Widgets(*Main).lvVariables(), 0);
    Widgets(*Main).lbValues()->SetFocus();
    ASSERT_TRUE(SimulatedInput::HasFocus(Widgets(*Main).lbValues()));
    struct Step
    {
        const char *What;
        uint16_t Key;
        TShiftState Shift;
        const char *Text;
        const char *Count;
    };
    const Step Steps[] = {
        {"Space picks the highlighted value", VK_SPACE, {}, "Male", "1 of 2"},
        {"Down to the second", VK_DOWN, {}, "Female", "1 of 2"},
        {"Ctrl+Up moves the highlight only", VK_UP, TShiftState(ssCtrl), "Female", "1 of 2"},
        {"Ctrl+Space adds the highlighted value", VK_SPACE, TShiftState(ssCtrl), "Male, Female",
         "2 of 2"},
        {"Ctrl+Space again takes it away", VK_SPACE, TShiftState(ssCtrl), "Female", "1 of 2"},
    };
    for (const Step &S : Steps) {
        SCOPED_TRACE(S.What);
        SimulatedInput::KeyWith(Main, S.Shift, S.Key);
        EXPECT_EQ(Widgets(*Main).lvVariables()->Item(0)->SubItems.at(0), S.Text);
        EXPECT_EQ(Widgets(*Main).lblNumCovarsSelected()->Caption(), S.Count);
    }

    // Back to the value list as with Tab, nothing picked there: the first
    // Down picks the first value.
    Widgets(*Main).lvVariables()->SetFocus();
    SimulatedInput::ClickItem(Widgets(*Main).lvVariables(), 1);
    Widgets(*Main).lbValues()->SetFocus();
    SimulatedInput::Key(Main, VK_DOWN);
    const std::string First =
        "All cancers excluding non-melanoma skin cancer (C00-C97 excluding C44)";
    EXPECT_EQ(Widgets(*Main).lvVariables()->Item(1)->SubItems.at(0), First);
    EXPECT_TRUE(Widgets(*Main).actExecute()->Enabled());
    Screenshot("keyboard_picks");

    // Execute computes what the list shows.
    SimulatedInput::Key(Main, VK_F9);
    ASSERT_EQ(Main->MatrixCount(), 1);
    EXPECT_EQ(std::string(Main->Matrix(0)->Label()), "Female / " + First);
    ExpectSameResults(*Main->Matrix(0), *Expected(1, 0));
}

TEST_F(WhatIsSeenTest, CtrlCAndCtrlAWorkInTheReportGrid)
{
    Start();
    Execute();
    TtsGrid *Grid = Widgets(*Main).ReportWidgets().tsReportGrid();
    Grid->SetFocus();
    ASSERT_TRUE(SimulatedInput::HasFocus(Grid));
    Clipboard()->SetAsText("");
    SimulatedInput::KeyWith(Main, TShiftState(ssCtrl), 'A');
    SimulatedInput::KeyWith(Main, TShiftState(ssCtrl), 'C');
    const std::string Copied = Clipboard()->AsText();
    EXPECT_EQ(Count(Copied, "\n") + 1, static_cast<size_t>(Grid->Rows()));
    EXPECT_EQ(Count(Copied.substr(0, Copied.find('\n')), "\t") + 1,
              static_cast<size_t>(Grid->Cols()));
    Screenshot("grid_all_selected");

    // The same as the Edit menu gives.
    Clipboard()->SetAsText("");
    Widgets(*Main).mitSelectAll()->Click();
    Widgets(*Main).mitCopy()->Click();
    EXPECT_EQ(Clipboard()->AsText(), Copied);
}

TEST_F(WhatIsSeenTest, TheFlagOptionShowsTheRuleApplied)
{
    Start();
    // The captions beside the ratio, top to bottom: the fraction the
    // reports compare with it.
    std::vector<std::pair<int32_t, std::string>> Captions;
    for (int I = 0; I < OptionsDialog->gbxConfidence->ControlCount(); ++I)
        if (auto *L = dynamic_cast<TLabel *>(OptionsDialog->gbxConfidence->Controls(I)))
            if (L->Width() == 140)
                Captions.emplace_back(L->Top(), L->Caption());
    std::sort(Captions.begin(), Captions.end());
    ASSERT_EQ(Captions.size(), 2u);
    EXPECT_EQ(Captions[0].second, "(Upper CI - Lower CI)");
    EXPECT_EQ(Captions[1].second, "Risk Estimate");
    DialogScript::QueueModal([&](TForm *) {
        OptionsDialog->pgcOptions->SetActivePage(OptionsDialog->tabCalc);
        SimulatedInput::Settle();
        ::Screenshot(OptionsDialog, "options_flag");
        OptionsDialog->btnCancel->Press();
    });
    Widgets(*Main).actOptions()->Execute();
}

TEST_F(WhatIsSeenTest, TheCitationIsTheShippedDatabasesOwn)
{
    Start();
    Execute();
    const std::string Text = Unwrapped(TextReport(0));
    EXPECT_NE(Text.find("Database Citation: Perlix database: \"Scotland 2012-2016\", data years "
                        "2012-2016. Source: Public Health Scotland (Scottish Cancer Registry)"),
              std::string::npos)
        << Text;
    EXPECT_NE(Text.find("\"Annual Cancer Incidence\""), std::string::npos);
    EXPECT_EQ(Text.find("August"), std::string::npos);
    EXPECT_EQ(Text.find("submission"), std::string::npos);
}

} // namespace
