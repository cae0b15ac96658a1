// The main window as a desktop user meets it: tool bar pictures that read
// as their commands, and file dialogs that start in the documents folder or
// the folder used last, each filter shown once.
#include "MainWindowFixture.h"
#include "app/ReportArea.h"
#include "grid/control/TtsGrid.h"
#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/TImageList.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TTabControl.h"
#include "platform/vcl/TTimer.h"
#include "platform/vcl/TToolBar.h"
#include "grid/parts/TtsCol.h"

#include <cstdlib>
#include <map>
#include <set>

using namespace mainwindowtest;

namespace {

// How many colours a picture shows: a blank or one-colour tile has one or
// two.
size_t Colours(const TBitmap &Picture)
{
    std::set<uint32_t> Seen;
    for (int32_t Y = 0; Y < Picture.Height(); ++Y)
        for (int32_t X = 0; X < Picture.Width(); ++X)
            Seen.insert(static_cast<uint32_t>(Picture.Pixel(X, Y)));
    return Seen.size();
}

class DesktopTest : public MainWindowTest
{};

TEST_F(DesktopTest, TheToolBarShowsAPictureForEachCommand)
{
    Start();
    TImageList *Images = Widgets(*Main).ImageList1();
    struct Button
    {
        const char *Name;
        TSpeedButton *Control;
    };
    const Button Buttons[] = {
        {"new", Widgets(*Main).btnNewSession()},   {"open", Widgets(*Main).btnOpenSession()},
        {"save", Widgets(*Main).btnSaveSession()}, {"print", Widgets(*Main).btnPrint()},
        {"execute", Widgets(*Main).btnExecute()},  {"options", Widgets(*Main).btnOptions()},
        {"help", Widgets(*Main).btnHelp()},
    };
    std::set<const TBitmap *> Used;
    for (const Button &B : Buttons) {
        SCOPED_TRACE(B.Name);
        const TBitmap *Picture = Images->Image(B.Control->ImageIndex());
        ASSERT_NE(Picture, nullptr);
        EXPECT_GT(Colours(*Picture), 2u);
        Used.insert(Picture);
    }
    EXPECT_EQ(Used.size(), std::size(Buttons));
    // Disabled commands show greyed forms of their pictures.
    for (int32_t Enabled : {5, 9, 11}) {
        SCOPED_TRACE(Enabled);
        EXPECT_FALSE(Images->Image(Enabled - 1)->SamePixels(*Images->Image(Enabled)));
    }
    ::Screenshot(Widgets(*Main).pnlSpeedButton(), "tool_bar");
    Pick(0, {0});
    Pick(1, {0});
    EXPECT_TRUE(Widgets(*Main).actExecute()->Enabled());
    ::Screenshot(Widgets(*Main).pnlSpeedButton(), "tool_bar_execute");
}

TEST_F(DesktopTest, FileDialogsStartInTheDocumentsFolderThenTheLastOne)
{
    ForgetFileDialogFolder();
    Start();
    const std::string Documents = (Home.Path() / "Documents").string() + "/";
    const fs::path Elsewhere = Home.Path() / "sessions";
    fs::create_directories(Elsewhere);

    DialogScript::QueueFileName((Elsewhere / "first.lm").string());
    SimulatedInput::KeyWith(Main, TShiftState(ssCtrl), 'S');
    ASSERT_TRUE(fs::exists(Elsewhere / "first.lm"));
    DialogScript::QueueFileName("");
    SimulatedInput::KeyWith(Main, TShiftState(ssCtrl), 'O');

    const std::vector<TShownFileDialog> &Shown = DialogScript::FileDialogs();
    ASSERT_EQ(Shown.size(), 2u);
    EXPECT_EQ(Shown[0].Title, "Save Session");
    EXPECT_EQ(Shown[0].Start, Documents);
    EXPECT_EQ(Shown[0].Filter, "Perlix Sessions (*.lm);;All Files (*.*)");
    EXPECT_EQ(Shown[1].Title, "Open Session");
    EXPECT_EQ(Shown[1].Start, Elsewhere.string() + "/");
    EXPECT_EQ(Shown[1].Filter, "Perlix Sessions (*.lm);;All Files (*.*)");
    ForgetFileDialogFolder();
}

} // namespace

namespace {

TEST_F(DesktopTest, WindowsOpenCentredAndOnTheScreen)
{
    const TRect Work = Screen->WorkAreaRect();
    const int32_t ScreenW = Work.Right - Work.Left, ScreenH = Work.Bottom - Work.Top;
    // The window system's frame adds a few pixels around a window.
    constexpr int32_t Frame = 4;
    Start();
    EXPECT_NEAR(Main->Left(), Work.Left + (ScreenW - Main->Width()) / 2, Frame);
    EXPECT_NEAR(Main->Top(), Work.Top + (ScreenH - Main->Height()) / 2, Frame);
    EXPECT_GE(Main->Top(), Work.Top);

    // A window that fits opens centred, and the progress window opens
    // centred over it.
    Main->Hide();
    Main->SetBounds(0, 0, 600, 450);
    Main->Show();
    EXPECT_NEAR(Main->Left(), Work.Left + (ScreenW - 600) / 2, Frame);
    EXPECT_NEAR(Main->Top(), Work.Top + (ScreenH - 450) / 2, Frame);
    Pick(0, {0, 1});
    Pick(1, {0});
    SimulatedInput::Key(Main, VK_F9);
    ASSERT_TRUE(Main->HaveResults());
    const int32_t MainMiddle = Main->Left() + Main->Width() / 2;
    const int32_t ProgressMiddle = Progress->Left() + Progress->Width() / 2;
    EXPECT_LE(std::abs(MainMiddle - ProgressMiddle), 1);
    EXPECT_LE(
        std::abs((Main->Top() + Main->Height() / 2) - (Progress->Top() + Progress->Height() / 2)),
        1);
}

TEST_F(DesktopTest, ThePlaceTheUserLeftIsKeptOnTheScreen)
{
    const TRect Work = Screen->WorkAreaRect();
    struct Case
    {
        const char *What;
        int32_t X, Y;
        int32_t WantX, WantY;
    };
    const Case Cases[] = {
        {"where it was left", Work.Left + 50, Work.Top + 40, Work.Left + 50, Work.Top + 40},
        {"above and left of the screen", Work.Left - 400, Work.Top - 300, Work.Left, Work.Top},
        {"beyond the right and bottom", Work.Right + 10, Work.Bottom + 10, Work.Right - 600,
         Work.Bottom - 450},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.What);
        {
            TRegistry R;
            ASSERT_TRUE(R.OpenKey(SettingsKey, true));
            R.WriteInteger("WinX", C.X);
            R.WriteInteger("WinY", C.Y);
            R.WriteInteger("WinW", 600);
            R.WriteInteger("WinH", 450);
        }
        Start();
        // The window system's frame adds a few pixels around a window.
        EXPECT_NEAR(Main->Left(), C.WantX, 4);
        EXPECT_NEAR(Main->Top(), C.WantY, 4);
        EXPECT_GE(Main->Left(), Work.Left);
        EXPECT_GE(Main->Top(), Work.Top);
        EXPECT_EQ(Main->Width(), 600);
        Stop();
    }
}

TEST_F(DesktopTest, MaximisedAndTheSplitterAreAppliedAndRemembered)
{
    {
        TRegistry R;
        ASSERT_TRUE(R.OpenKey(SettingsKey, true));
        R.WriteBool("WinIsMaximized", true);
        R.WriteInteger("WinX", 30);
        R.WriteInteger("WinY", 20);
        R.WriteInteger("WinW", 600);
        R.WriteInteger("WinH", 450);
        R.WriteFloat("ParamWRatio", 0.6);
    }
    Start();
    EXPECT_EQ(Main->WindowState(), wsMaximized);
    EXPECT_TRUE(Main->Maximized());
    const int32_t Inner =
        Widgets(*Main).pnlParameters()->Width() - 2 * Widgets(*Main).gbxParameters()->Left();
    EXPECT_NEAR(Widgets(*Main).splitParameters()->Left(), 0.6 * Inner, 1.0);
    Screenshot("main_window_maximised");

    // The user drags the splitter to the left.
    TSplitter *Split = Widgets(*Main).splitParameters();
    SimulatedInput::MouseDown(Split, 1, 10);
    SimulatedInput::MouseMove(Split, -99, 10, true);
    SimulatedInput::MouseUp(Split, -99, 10);
    const double Ratio = static_cast<double>(Split->Left()) / Inner;
    EXPECT_LT(Ratio, 0.55);

    // The window hands its part to the settings as it closes.
    Options->Window = CollectWindowSettings(*Main);
    Options->WriteSettings(true);
    Options->WriteSettings(false);
    TRegistry R;
    ASSERT_TRUE(R.OpenKey(SettingsKey, false));
    EXPECT_TRUE(R.ReadBool("WinIsMaximized"));
    EXPECT_EQ(R.ReadInteger("WinW"), 600);
    EXPECT_EQ(R.ReadInteger("WinX"), 30);
    EXPECT_NEAR(R.ReadFloat("ParamWRatio"), Ratio, 1e-9);
}

} // namespace

namespace {

// Each line of the notes of more than one word fits in the notes' width,
// measured in their own font, with the room the wrap leaves.
void NotesLinesFit(TMemo *Notes)
{
    TListView Measure(nullptr);
    Measure.SetFont(Notes->Font());
    const std::string Text = Notes->Text();
    int32_t Lines = 0;
    for (size_t Start = 0; Start < Text.size();) {
        size_t End = Text.find('\n', Start);
        if (End == std::string::npos)
            End = Text.size();
        std::string Line = Text.substr(Start, End - Start);
        Start = End + 1;
        while (!Line.empty() && (Line.back() == '\r' || Line.back() == ' '))
            Line.pop_back();
        if (Line.find(' ', Line.find_first_not_of(' ')) == std::string::npos)
            continue;
        ++Lines;
        EXPECT_LE(Measure.StringWidth(Line), Notes->Width() - 30) << Line;
    }
    EXPECT_GT(Lines, 3);
}

TEST_F(DesktopTest, TheReportAreaFollowsTheWindowsSize)
{
    Start();
    // Male breast cancer has no data: its message is shown whole.
    Pick(0, {0});
    Pick(1, {2});
    SimulatedInput::Key(Main, VK_F9);
    ASSERT_TRUE(Main->HaveResults());
    TtsGrid *Grid = Widgets(*Main).ReportWidgets().tsReportGrid();
    const int32_t Needed =
        Grid->Canvas()->TextWidth("There is no valid data for the above selection.");
    EXPECT_GT(Grid->Col(1)->Width(), Needed);
    Screenshot("no_valid_data");

    // The notes keep to the window at every size.
    struct Size
    {
        const char *Name;
        int32_t Width, Height;
    };
    for (const Size &S :
         {Size{"default", 801, 698}, Size{"minimum", 536, 450}, Size{"wide", 780, 500}}) {
        SCOPED_TRACE(S.Name);
        Main->SetBounds(Main->Left(), Main->Top(), S.Width, S.Height);
        SimulatedInput::Settle();
        TMemo *Notes = Widgets(*Main).ReportWidgets().memReportNotes();
        // The notes reach to near the window's right edge and stop above
        // its bottom edge, whole.
        const TPoint Corner =
            Main->ClientToScreen(TPoint{Main->ClientWidth(), Main->ClientHeight()});
        const TPoint NotesCorner = Notes->ClientToScreen(TPoint{Notes->Width(), Notes->Height()});
        EXPECT_LE(NotesCorner.X, Corner.X);
        EXPECT_GE(NotesCorner.X, Corner.X - 12);
        EXPECT_LE(NotesCorner.Y, Corner.Y);
        EXPECT_GT(Notes->Width(), Main->Width() / 2);
        NotesLinesFit(Notes);
        Screenshot(std::string("main_window_") + S.Name);
    }
    // In a larger font the notes are wrapped anew at the next resize.
    TMemo *Notes = Widgets(*Main).ReportWidgets().memReportNotes();
    Notes->Font()->SetSize(Notes->Font()->Size() * 2);
    Main->SetBounds(Main->Left(), Main->Top(), 801, 698);
    SimulatedInput::Settle();
    NotesLinesFit(Notes);
    Screenshot("main_window_larger_notes");
}

// The age-conditional tab's example grid shows all five of its rows, and
// the notes beside it stay inside the window, at every size.
TEST_F(DesktopTest, TheAgeConditionalExampleIsShownWhole)
{
    Start();
    Pick(0, {0});
    Pick(1, {0});
    SimulatedInput::Key(Main, VK_F9);
    ASSERT_TRUE(Main->HaveResults());
    ReportArea *Report = Widgets(*Main).Report();
    TTabControl *Tabs = Widgets(*Report).tbcReports();
    const TRect Tab = Tabs->TabRect(ReportArea::tabAgeConditional);
    SimulatedInput::MouseDown(Tabs, (Tab.Left + Tab.Right) / 2, (Tab.Top + Tab.Bottom) / 2);
    SimulatedInput::MouseUp(Tabs, (Tab.Left + Tab.Right) / 2, (Tab.Top + Tab.Bottom) / 2);
    SimulatedInput::Settle();
    ASSERT_EQ(Widgets(*Report).tbcReports()->TabIndex(), ReportArea::tabAgeConditional);
    TtsGrid *Example = Widgets(*Report).tsAgeCondExample();
    for (const auto &[Name, Width, Height] :
         {std::tuple{"default", 801, 698}, std::tuple{"minimum", 536, 450},
          std::tuple{"maximised", 1280, 1000}}) {
        SCOPED_TRACE(Name);
        Main->SetBounds(Main->Left(), Main->Top(), Width, Height);
        SimulatedInput::Settle();
        ASSERT_TRUE(Example->Visible());
        int32_t Tall = 0, Wide = 0;
        TCanvas Measure;
        Measure.SetFont(Example->Font());
        for (int32_t R = 0; R < Example->RowCount(); ++R) {
            // Each shown row holds a line of the grid's font.
            if (Example->GetGridRowHeights(R) > 0) {
                EXPECT_GE(Example->GetGridRowHeights(R), Measure.TextHeight("Ag") + 2) << R;
            }
            Tall += Example->GetGridRowHeights(R) + Example->HorzLineWidth();
        }
        for (int32_t C = 0; C < Example->ColCount(); ++C)
            Wide += Example->GetColWidths(C) + Example->VertLineWidth();
        EXPECT_LE(Tall, Example->ClientHeight());
        EXPECT_LE(Wide, Example->ClientWidth());
        const TPoint Corner =
            Main->ClientToScreen(TPoint{Main->ClientWidth(), Main->ClientHeight()});
        for (TControl *C : {static_cast<TControl *>(Example),
                            static_cast<TControl *>(Widgets(*Report).memReportNotes())}) {
            const TPoint Far = C->ClientToScreen(TPoint{C->Width(), C->Height()});
            EXPECT_LE(Far.X, Corner.X) << C->Name();
            EXPECT_LE(Far.Y, Corner.Y) << C->Name();
        }
        // Nothing covers or cuts them on the screen.
        EXPECT_TRUE(SimulatedInput::ScreenShowsCurrentState(
            Example, "screenshots/age_conditional_example_" + std::string(Name) + ".png"));
        EXPECT_TRUE(SimulatedInput::ScreenShowsCurrentState(Widgets(*Report).memReportNotes(),
                                                            "screenshots/age_conditional_notes_" +
                                                                std::string(Name) + ".png"));
        Screenshot(std::string("age_conditional_") + Name);
    }
}

// What the screen shows is what the windows draw: cohorts finished while
// the progress window shows are listed on the screen as they finish, and a
// new calculation leaves no highlight of the old grid's selection behind.
TEST_F(DesktopTest, TheScreenKeepsUpWithTheCalculation)
{
    Start();
    Pick(0, {0, 1});
    Pick(1, {0, 1, 2});
    // Slowed steps keep each cohort on the screen long enough, on a fast
    // machine too, for the watch to look at it several times.
    std::optional<SlowSteps> Slow(std::in_place, Progress, 4);
    // For each status line, how often the watch looked and how often the
    // screen showed the list of finished cohorts as it stood.
    std::map<std::string, std::pair<int32_t, int32_t>> Looks;
    TTimer Watch{nullptr};
    Watch.SetInterval(1);
    Watch.OnTimer = [&](TObject *) {
        if (!Progress->Visible() || Widgets(*Main).lbCompletedReports()->Count() == 0)
            return;
        auto &[Looked, Current] = Looks[Progress->Label->Caption()];
        ++Looked;
        Current += SimulatedInput::ScreenShowsCurrentState(Widgets(*Main).lbCompletedReports());
    };
    SimulatedInput::Key(Main, VK_F9);
    Watch.SetEnabled(false);
    Slow.reset();
    ASSERT_EQ(Main->MatrixCount(), 6);
    int32_t Watched = 0;
    for (const auto &[Line, Counts] : Looks) {
        // A cohort without data passes too quickly to be painted under.
        if (Counts.first < 3)
            continue;
        ++Watched;
        EXPECT_GT(Counts.second, 0) << Line;
    }
    EXPECT_GE(Watched, 3);

    TtsGrid *Grid = Widgets(*Main).ReportWidgets().tsReportGrid();
    const TRect Cell = Grid->CalcCellRect(2, 3);
    SimulatedInput::ClickAt(Grid, (Cell.Left + Cell.Right) / 2, (Cell.Top + Cell.Bottom) / 2);
    SimulatedInput::KeyWith(Main, TShiftState(ssCtrl), 'A');
    SimulatedInput::Settle();
    ASSERT_NE(Grid->GridStatus(), grNormal);
    // F9 runs the calculation again from the report grid too.
    ASSERT_TRUE(SimulatedInput::HasFocus(Grid));

    SimulatedInput::Key(Main, VK_F9);
    ASSERT_EQ(Main->MatrixCount(), 6);
    SimulatedInput::Settle();
    // The new results show no highlight of the old selection.
    EXPECT_EQ(Grid->GridStatus(), grNormal);
    EXPECT_TRUE(
        SimulatedInput::ScreenShowsCurrentState(Grid, "screenshots/grid_after_new_run.png"));
    EXPECT_TRUE(SimulatedInput::ScreenShowsCurrentState(Widgets(*Main).lbCompletedReports()));
}

} // namespace

// Each Execute wraps the notes to the width they are left beside what the
// report's tab shows (the age-conditional example widens with its columns),
// and that width stays from one Execute to the next; a paragraph that is no
// footnote or citation (the licence under the footnotes) takes no hanging
// indent, after a second Execute as after the first; on every tab the notes
// read as the window's next resize would wrap them.
TEST_F(DesktopTest, EveryExecuteWrapsTheNotesToTheirWidth)
{
    Start();
    Pick(0, {0});
    Pick(1, {0});
    ReportArea *Report = Widgets(*Main).Report();
    TTabControl *Tabs = Widgets(*Report).tbcReports();
    TMemo *Notes = Widgets(*Main).ReportWidgets().memReportNotes();
    const std::string Licence = "Contains public sector information licensed under the Open "
                                "Government Licence v3.0.";
    for (int32_t Tab = 0; Tab < Tabs->Tabs()->Count(); ++Tab) {
        int32_t Width = -1;
        for (int Run = 0; Run < 3; ++Run) {
            SCOPED_TRACE("tab " + std::to_string(Tab) + ", Execute " + std::to_string(Run + 1));
            SimulatedInput::Key(Main, VK_F9);
            SimulatedInput::Settle();
            if (Run == 0) {
                const TRect R = Tabs->TabRect(Tab);
                SimulatedInput::MouseDown(Tabs, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
                SimulatedInput::MouseUp(Tabs, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
                SimulatedInput::Settle();
                continue;
            }
            const std::string Filled = Notes->Text();
            if (Width >= 0) {
                EXPECT_EQ(Notes->Width(), Width);
            }
            Width = Notes->Width();
            // The licence, a note of the database's own, wraps (where the
            // notes are narrow) at the margin, with no indent from the
            // footnote above it; where there is room it keeps to one line.
            // The footnotes and citations still hang under the indent.
            const size_t At = Filled.find("Contains public sector information");
            ASSERT_NE(At, std::string::npos);
            EXPECT_TRUE(At == 0 || Filled[At - 1] == '\n');
            const std::string Paragraph = Filled.substr(At, Filled.find("\r\n \r\n", At) - At);
            EXPECT_EQ(Paragraph.find("\r\n "), std::string::npos) << Paragraph;
            if (Notes->Width() > 600) {
                EXPECT_EQ(Paragraph, Licence + " ");
            }
            const size_t Cited = Filled.find("Software Citation: ");
            ASSERT_NE(Cited, std::string::npos);
            const std::string Citation =
                Filled.substr(Cited, Filled.find("\r\n \r\n", Cited) - Cited);
            size_t Continued = 0;
            for (size_t Break = Citation.find("\r\n"); Break != std::string::npos;
                 Break = Citation.find("\r\n", Break + 2), ++Continued)
                EXPECT_EQ(Citation.substr(Break + 2, 20),
                          std::string(19, ' ') + Citation[Break + 21])
                    << Citation;
            EXPECT_GT(Continued, 0u);
            if (Tab == ReportArea::tabAgeConditional) {
                EXPECT_NE(Filled.find("value is \r\n" + std::string(19, ' ') + "greater"),
                          std::string::npos)
                    << Filled;
            }
            NotesLinesFit(Notes);
            if (Tab == ReportArea::tabAgeConditional && Run == 2)
                Screenshot("notes_after_a_second_execute");
            Main->SetBounds(Main->Left(), Main->Top(), Main->Width() + 1, Main->Height());
            SimulatedInput::Settle();
            Main->SetBounds(Main->Left(), Main->Top(), Main->Width() - 1, Main->Height());
            SimulatedInput::Settle();
            EXPECT_EQ(Notes->Text(), Filled);
        }
    }
}
