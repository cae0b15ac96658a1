// What goes wrong around the main window, through the real window
// offscreen: the progress window closed in every way while work runs,
// stored placements no screen can show, runs too large for the machine's
// memory, help without a browser, web and mail links that do not open,
// the auto-reload session that cannot be written or read, session files
// damaged inside their results, damaged settings files, custom ages that
// do not increase, copying without a selection, and files named on the
// command line that cannot be opened. Each test names the failure it
// guards against.
#include "MainWindowFixture.h"

#include "app/TfrmAbout.h"
#include "app/TfrmHelp.h"
#include "app/TfrmPrintExportOptions.h"
#include "app/TfrmPrintExportOptionsAgeCond.h"
#include "app/TfrmPrintExportOptionsCrossCohort.h"
#include "grid/control/TtsGrid.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/TClipboard.h"
#include "platform/vcl/THtmlView.h"
#include "platform/vcl/TRadioGroup.h"
#include "tests/support/FaultSweep.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>

using namespace mainwindowtest;

namespace {

bool Contains(const std::string &Text, const std::string &Part)
{
    return Text.find(Part) != std::string::npos;
}

void WriteFile(const fs::path &Path, const std::string &Bytes)
{
    fs::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary) << Bytes;
}

// Writes values into the settings store before the program starts.
void StoreSettings(const std::function<void(TRegistry &)> &Write)
{
    TRegistry R;
    ASSERT_TRUE(R.OpenKey(SettingsKey, true));
    Write(R);
}

// One way the user closes the progress window.
struct CloseWay
{
    const char *Name;
    std::function<void(TfrmProgress *)> Close;
};
const CloseWay CloseWays[] = {
    {"its Cancel button", [](TfrmProgress *P) { SimulatedInput::Click(P->btnCancel); }},
    {"Esc", [](TfrmProgress *P) { SimulatedInput::Key(P, VK_ESCAPE); }},
    {"the window manager's close (Alt+F4, the close box)",
     [](TfrmProgress *P) { SimulatedInput::CloseBox(P); }},
};

// Closes the progress window once its first status line shows Line, from
// inside the work at one of its steps (where it lets messages run), and
// notes whether the main window was still disabled just after. It stands
// between the work and the window as the progress sink, so that the close
// comes however quickly the work steps.
class CloseProgressAt : public SinkBeforeTheWindow
{
public:
    CloseProgressAt(TfrmProgress *Progress, TForm *Owner, const std::string &Line,
                    const CloseWay &Way)
        : FProgress(Progress), FOwner(Owner), FLine(Line), FWay(Way)
    {
    }

    void Step() override
    {
        if (!Closed && FProgress->Visible() && FProgress->Running() &&
            FProgress->Label->Caption() == FLine) {
            FWay.Close(FProgress);
            Closed = true;
            OwnerDisabledAfter = !FOwner->Enabled();
        }
        SinkBeforeTheWindow::Step();
    }

    bool Closed = false;
    bool OwnerDisabledAfter = false;

private:
    TfrmProgress *FProgress;
    TForm *FOwner;
    std::string FLine;
    const CloseWay &FWay;
};

class MainWindowFailures : public MainWindowTest
{
protected:
    void TearDown() override
    {
        Screen->SetDesktopSize(0, 0);
        KeyStates::Reset();
        MainWindowTest::TearDown();
    }

    void ExecuteAll()
    {
        Pick(0, {0, 1});
        Pick(1, {0, 1, 2});
        SimulatedInput::Key(Main, VK_F9);
        ASSERT_EQ(Main->MatrixCount(), 6);
    }

    // The print and export options answered with every cohort.
    void AnswerAllCohorts()
    {
        DialogScript::QueueModal([](TForm *F) {
            auto *D = static_cast<TfrmPrintExportOptions *>(F);
            D->rgpCohortSelection->SetItemIndex(1);
            D->btnOK->Press();
        });
    }

    // A start with what is stored, from a new window.
    void Restart(const std::string &CommandLine = "")
    {
        Stop();
        DialogScript::ClearMessages();
        Start(CommandLine);
    }

    fs::path SettingsFile() const { return fs::path(TRegistry::FileName()); }

    ScratchDir Out{"perlix-out"};
};

// ---- The progress window closed while work runs ---------------------------------

// Closing the progress window by its close box or Alt+F4 used to enable
// the main window while the calculation went on: F9 then ran a second
// calculation over the first one's matrices and crashed, and closing the
// main window freed them under it. Every way of closing now stops the work
// as Cancel does, the main window stays disabled until the work has
// stopped, and what is kept is whole.
TEST_F(MainWindowFailures, ClosingTheProgressWindowDuringACalculationActsAsCancel)
{
    Start();
    ExecuteAll();
    // The first two combinations as a whole run computes them.
    std::vector<KqVector<KqVector<TResult>>> Whole;
    for (int32_t I = 0; I < 2; ++I)
        Whole.push_back(Main->Matrix(I)->Results());
    for (const CloseWay &Way : CloseWays) {
        SCOPED_TRACE(Way.Name);
        {
            CloseProgressAt Closer(Progress, Main, "2 / 6", Way);
            SimulatedInput::Key(Main, VK_F9);
            EXPECT_TRUE(Closer.Closed);
            EXPECT_TRUE(Closer.OwnerDisabledAfter);
        }
        EXPECT_TRUE(ShownMessageTexts().empty());
        EXPECT_TRUE(Main->Enabled());
        EXPECT_FALSE(Progress->Visible());
        // The two finished combinations are kept, whole.
        for (int32_t I = 0; I < 2; ++I) {
            const auto &Kept = Main->Matrix(I)->Results();
            ASSERT_EQ(Kept.size(), Whole[I].size());
            for (size_t R = 0; R < Kept.size(); ++R)
                for (size_t C = 0; C < Kept[R].size(); ++C)
                    EXPECT_EQ(std::memcmp(&Kept[R][C], &Whole[I][R][C], sizeof(TResult)), 0);
        }
    }
    // F9 again computes every combination.
    SimulatedInput::Key(Main, VK_F9);
    EXPECT_EQ(Main->MatrixCount(), 6);
    EXPECT_TRUE(ShownMessageTexts().empty());
}

// The same for the loading of a session's results, printing and the
// report text export: the work stops, nothing half done is kept or
// written, and the main window comes back once the work has stopped.
TEST_F(MainWindowFailures, ClosingTheProgressWindowDuringOtherWorkActsAsCancel)
{
    Start();
    ExecuteAll();
    const std::string Session = Out / "six.lm";
    Main->WriteSessionFile(Session);
    const std::string Pdf = Out / "reports.pdf";
    const std::string Txt = Out / "reports.txt";
    struct Work
    {
        const char *Name;
        const char *Line;
        std::function<void()> Run;
        std::function<void()> Check;
    };
    const Work Works[] = {
        {"printing", "2 / 6",
         [&] {
             AnswerAllCohorts();
             DialogScript::QueueFileName(Pdf);
             Widgets(*Main).mitPrint()->Click();
         },
         [&] {
             EXPECT_FALSE(fs::exists(Pdf));
             EXPECT_EQ(Main->MatrixCount(), 6);
         }},
        {"report export", "2 / 6",
         [&] {
             AnswerAllCohorts();
             DialogScript::QueueFileName(Txt);
             Widgets(*Main).mitFileExportDataReports()->Click();
         },
         [&] {
             EXPECT_FALSE(fs::exists(Txt));
             EXPECT_EQ(Main->MatrixCount(), 6);
         }},
        {"session load", "2 / 6", [&] { EXPECT_TRUE(Main->ReadSessionFile(Session, true)); },
         [&] {
             // The database, options and picks are loaded; no results.
             EXPECT_EQ(Main->MatrixCount(), 0);
             EXPECT_TRUE(Widgets(*Main).lvVariables()->Visible());
             EXPECT_EQ(Widgets(*Main).lvVariables()->Item(0)->SubItems.at(0), "Male, Female");
         }},
    };
    for (const Work &W : Works) {
        for (const CloseWay &Way : CloseWays) {
            SCOPED_TRACE(std::string(W.Name) + ", " + Way.Name);
            if (Main->MatrixCount() != 6)
                ExecuteAll();
            {
                CloseProgressAt Closer(Progress, Main, W.Line, Way);
                W.Run();
                EXPECT_TRUE(Closer.Closed);
                EXPECT_TRUE(Closer.OwnerDisabledAfter);
            }
            Widgets(*Main).tmrErrorMessage()->Fire();
            EXPECT_TRUE(ShownMessageTexts().empty());
            EXPECT_TRUE(Main->Enabled());
            EXPECT_FALSE(Progress->Visible());
            W.Check();
        }
    }
}

// ---- Stored window placement ------------------------------------------------------

// A stored width or height of 16777215 crashed the program at every start,
// and a window stored on a screen that is gone started where no one could
// reach it. The placement now fits the screens of today.
TEST_F(MainWindowFailures, AStoredPlacementIsBroughtOntoTheScreen)
{
    Screen->SetDesktopSize(1280, 1024);
    Start();
    struct Case
    {
        const char *Name;
        int32_t X, Y, W, H;
    };
    const Case Cases[] = {
        {"the largest window", 10, 20, 16777215, 16777215},
        {"larger than any window", 0, 0, 2147483647, 2147483647},
        {"a million pixels", 100, 100, 1000000, 1000000},
        {"far left and above", -30000, -30000, 800, 600},
        {"far right and below", 30000, 30000, 800, 600},
        {"the most negative", -2147483647 - 1, -2147483647 - 1, -2147483647 - 1, -5},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        StoreSettings([&](TRegistry &R) {
            R.WriteInteger("WinX", C.X);
            R.WriteInteger("WinY", C.Y);
            R.WriteInteger("WinW", C.W);
            R.WriteInteger("WinH", C.H);
        });
        Options->ReadSettings("");
        ApplyWindowSettings(*Main, Options->Window);
        EXPECT_TRUE(ShownMessageTexts().empty());
        EXPECT_GE(Main->Left(), 0);
        EXPECT_GE(Main->Top(), 0);
        EXPECT_LE(Main->Left() + Main->Width(), 1280);
        EXPECT_LE(Main->Top() + Main->Height(), 1024);
        // The window is no smaller than the least it may be.
        EXPECT_GE(Main->Width(), 536);
        EXPECT_GE(Main->Height(), 450);
    }
    // A placement that fits is kept as stored.
    StoreSettings([](TRegistry &R) {
        R.WriteInteger("WinX", 40);
        R.WriteInteger("WinY", 30);
        R.WriteInteger("WinW", 900);
        R.WriteInteger("WinH", 700);
    });
    Options->ReadSettings("");
    ApplyWindowSettings(*Main, Options->Window);
    EXPECT_EQ(Main->Left(), 40);
    EXPECT_EQ(Main->Top(), 30);
    EXPECT_EQ(Main->Width(), 900);
    EXPECT_EQ(Main->Height(), 700);
}

// ---- Runs larger than the machine's memory ---------------------------------------

// An interval size of 0.01 years made thousands of output ages, and the
// matrices, which grow with the square of their number, exhausted the
// memory after half a minute of work. The run is now refused before it
// starts, in words that say what to change.
TEST_F(MainWindowFailures, ARunThatWouldNotFitInMemoryIsRefusedBeforeItStarts)
{
    Start();
    Pick(0, {0, 1});
    Pick(1, {0, 1, 2});
    // 30,000 output ages: far more than any machine's memory holds.
    Options->SetRangeIntervals(Options->DbLastAge / 30000, Options->DbLastAge, 0);
    Options->SetAgeIntervalType(1);
    AnswerErrorWindow();
    SimulatedInput::Key(Main, VK_F9);
    EXPECT_TRUE(ShownMessageTexts().empty());
    ASSERT_EQ(ErrorTexts.size(), 1u);
    EXPECT_TRUE(Contains(ErrorTexts[0], "Error calculating risk estimates:\r\n")) << ErrorTexts[0];
    EXPECT_TRUE(
        Contains(ErrorTexts[0], " output age intervals of 6 combinations would need about "))
        << ErrorTexts[0];
    EXPECT_TRUE(
        Contains(ErrorTexts[0], "Please choose a larger interval size or fewer combinations."))
        << ErrorTexts[0];
    EXPECT_EQ(Main->MatrixCount(), 0);
    EXPECT_TRUE(Main->Enabled());

    // Five-year intervals fit, and are computed.
    DialogScript::ClearMessages();
    Options->SetRangeIntervals(5, Options->DbLastAge, 0);
    SimulatedInput::Key(Main, VK_F9);
    EXPECT_TRUE(ShownMessageTexts().empty());
    EXPECT_EQ(Main->MatrixCount(), 6);
}

// ---- Help, web pages and mail ----------------------------------------------------

// Help used to hand its page to a browser, and did nothing without one.
// It opens in the program's own help window: the topic list, the page,
// and Back and Forward through the pages seen.
TEST_F(MainWindowFailures, HelpOpensInTheProgramsOwnWindow)
{
    Start();
    DialogScript::SetUrlsOpen(false);
    Widgets(*Main).mitHelpContents()->Click();
    ASSERT_NE(frmHelp, nullptr);
    TfrmHelp &Help = *frmHelp;
    EXPECT_TRUE(Help.Visible());
    EXPECT_EQ(Help.CurrentTopic(), "About_PERLIX");
    EXPECT_TRUE(ShownMessageTexts().empty());
    EXPECT_TRUE(DialogScript::OpenedUrls().empty());

    // Every page beside the program is in the list, by its title.
    size_t Pages = 0;
    for (const auto &File : fs::directory_iterator(fs::path(GetHelpFilePath("x")).parent_path()))
        Pages += File.path().extension() == ".htm" ? 1 : 0;
    EXPECT_EQ(Help.Topics().size(), Pages);
    ASSERT_EQ(Help.lbTopics->Count(), static_cast<int32_t>(Pages));
    const auto At = [&](const char *Topic) {
        return static_cast<int32_t>(std::find(Help.Topics().begin(), Help.Topics().end(), Topic) -
                                    Help.Topics().begin());
    };
    EXPECT_EQ(Help.lbTopics->ItemIndex(), At("About_PERLIX"));
    EXPECT_EQ(Help.lbTopics->Item(At("About_PERLIX")), "About Perlix");
    EXPECT_NE(Help.hvPage->Text().find("Perlix estimates"), std::string::npos);

    // A topic chosen in the list, then Back and Forward.
    SimulatedInput::ClickItem(Help.lbTopics, At("What_s_New_"));
    EXPECT_EQ(Help.CurrentTopic(), "What_s_New_");
    EXPECT_TRUE(Help.btnBack->Enabled());
    SimulatedInput::Click(Help.btnBack);
    EXPECT_EQ(Help.CurrentTopic(), "About_PERLIX");
    EXPECT_EQ(Help.lbTopics->ItemIndex(), At("About_PERLIX"));
    SimulatedInput::Click(Help.btnForward);
    EXPECT_EQ(Help.CurrentTopic(), "What_s_New_");
    ::Screenshot(&Help, "help-window");

    // The Help menu's topics open in the same window.
    Widgets(*Main).mitHelpFrequentlyAskedQuestions()->Click();
    EXPECT_EQ(frmHelp, &Help);
    EXPECT_EQ(Help.CurrentTopic(), "Frequently_Asked_Questions");
    EXPECT_TRUE(ShownMessageTexts().empty());

    // Escape closes it, whether the page or the topic list has the focus.
    for (TWinControl *Focus :
         {static_cast<TWinControl *>(Help.hvPage), static_cast<TWinControl *>(Help.lbTopics)}) {
        Help.Show();
        Focus->SetFocus();
        SimulatedInput::Key(&Help, VK_ESCAPE);
        EXPECT_FALSE(Help.Visible()) << Focus->Name();
    }
}

// "Perlix on the Web" did nothing when no browser opened the page. The
// user is told, with the address to open by hand.
TEST_F(MainWindowFailures, WebPagesThatDoNotOpenAreReportedWithTheirAddress)
{
    Start();
    DialogScript::SetUrlsOpen(false);
    struct Case
    {
        TMenuItem *(TfrmMainTestAccess::*Item)() const;
        std::string Label;
        std::string Address;
    };
    const Case Cases[] = {
        {&TfrmMainTestAccess::mitWebPerlixHomepage, "Perlix Home Page", ProductWebPage},
        {&TfrmMainTestAccess::mitWebFrequentyAskedQuestions, "Perlix Web site",
         std::string(ProductWebPage) + "faq/"},
    };
    for (const Case &C : Cases) {
        DialogScript::ClearMessages();
        (Widgets(*Main).*C.Item)()->Click();
        EXPECT_EQ(ShownMessageTexts(),
                  std::vector<std::string>{"Cannot open Internet browser to view " + C.Label +
                                           " (" + C.Address + ")."});
    }
}

// ---- The auto-reload session --------------------------------------------------------

// The session kept for the next start was not written when its folder
// could not take it, and nobody was told; nor was anybody told when the
// settings themselves could not be kept. Both are said at exit, naming the
// file.
TEST_F(MainWindowFailures, WhatCannotBeKeptAtExitIsSaidNamingTheFile)
{
    Start();
    const std::string Blocked = Out / "not-a-folder";
    WriteFile(Blocked, "a file where a folder should be");
    const std::string AutoSave = Blocked + "/autoload.lm";
    Options->SetLoadSession(AutoSave);
    Options->OverwriteExistingAutoSaveFile = true;
    Pick(0, {1});
    Pick(1, {1});
    SimulatedInput::Key(Main, VK_F9);
    TRegistry::SetFileName(Blocked + "/Perlix.ini");
    SimulatedInput::CloseBox(Main);
    TRegistry::SetFileName("");
    ASSERT_EQ(ShownMessageTexts().size(), 2u) << ::testing::PrintToString(ShownMessageTexts());
    EXPECT_TRUE(
        Contains(ShownMessageTexts()[0], "The session could not be saved for the next start."));
    EXPECT_TRUE(Contains(ShownMessageTexts()[0], "Error writing session file " + AutoSave));
    EXPECT_EQ(ShownMessageTexts()[1],
              "The settings could not be kept in " + Blocked + "/Perlix.ini.");
    EXPECT_FALSE(fs::exists(AutoSave));
}

// A damaged auto-reload file was never read and never written again (an
// existing file is kept at exit): auto-reload stopped for good, without a
// word. It is now set aside once, with a message, and the next exit writes
// a fresh one.
TEST_F(MainWindowFailures, ADamagedAutoReloadFileIsSetAsideOnce)
{
    const fs::path AutoSave = Home.Path() / "autoload.lm";
    WriteFile(AutoSave, std::string("PERLIX\0", 7) + std::string(40, '\x7f'));
    StoreSettings([&](TRegistry &R) { R.WriteString("LoadSession", AutoSave.string()); });
    Start();
    ASSERT_EQ(ShownMessageTexts().size(), 1u) << ::testing::PrintToString(ShownMessageTexts());
    EXPECT_EQ(ShownMessageTexts()[0], "The session saved at the end of the last run, " +
                                          AutoSave.string() +
                                          ", could not be read.\r\nIt has been set "
                                          "aside as " +
                                          AutoSave.string() + ".damaged.");
    EXPECT_FALSE(fs::exists(AutoSave));
    EXPECT_TRUE(fs::exists(AutoSave.string() + ".damaged"));
    ASSERT_NE(Main->CurrentDb(), nullptr);
    // Said once: the next start finds no file and says nothing.
    Restart();
    EXPECT_TRUE(ShownMessageTexts().empty());
    ASSERT_NE(Main->CurrentDb(), nullptr);
}

// Saving a session with the device refusing its n-th write, flush or rename,
// for n = 1, 2, ... until the save goes through: the file holds the old
// session or the new one, the user is told of every refusal, and nothing
// else is left in the folder.
TEST_F(MainWindowFailures, ASessionSaveRefusedAtAnyStepKeepsTheOldSessionAndSaysSo)
{
    Start();
    Pick(0, {1});
    Pick(1, {1});
    SimulatedInput::Key(Main, VK_F9);
    auto Scratch = SweepScratchDir();
    const std::string Path = (Scratch->Path() / "s.lm").string();
    DialogScript::QueueFileName(Path);
    Widgets(*Main).mitSaveSession()->Click();
    const std::string Old = ReadWholeFile(Path);
    Pick(1, {2});
    SimulatedInput::Key(Main, VK_F9);
    DialogScript::QueueFileName(Path);
    Widgets(*Main).mitSaveSession()->Click();
    const std::string New = ReadWholeFile(Path);
    ASSERT_NE(Old, New);
    ASSERT_TRUE(ShownMessageTexts().empty());
    for (const auto &[Error, Sticky] : {std::pair{ENOSPC, true}, std::pair{EROFS, false}}) {
        SCOPED_TRACE(Error == ENOSPC ? "full disk" : "read-only");
        FaultSweepResult Result = SweepFaults(
            Error, Sticky,
            [&] {
                WriteFile(Path, Old);
                DialogScript::ClearMessages();
                DialogScript::QueueFileName(Path);
                // The error window's answer stays queued while no failure
                // shows it.
                ErrorTexts.clear();
                if (!DialogScript::HasModal())
                    AnswerErrorWindow();
            },
            [&] { Widgets(*Main).mitSaveSession()->Click(); },
            [&](int64_t N, bool Fired, bool Threw) {
                SCOPED_TRACE(N);
                EXPECT_FALSE(Threw);
                EXPECT_EQ(ReadWholeFile(Path) == New, !Fired);
                if (Fired) {
                    EXPECT_EQ(ReadWholeFile(Path), Old);
                    ASSERT_EQ(ErrorTexts.size(), 1u);
                    EXPECT_EQ(ErrorTexts[0].rfind("Error saving session file " + Path, 0), 0u)
                        << ErrorTexts[0];
                } else {
                    EXPECT_TRUE(ErrorTexts.empty());
                }
                EXPECT_TRUE(ShownMessageTexts().empty());
                std::vector<std::string> Names;
                for (const auto &Entry : fs::directory_iterator(Scratch->Path()))
                    Names.push_back(Entry.path().filename().string());
                EXPECT_EQ(Names, std::vector<std::string>{"s.lm"});
            });
        EXPECT_TRUE(Result.completed);
        EXPECT_GT(Result.faulted, 0);
    }
}

// ---- Session files damaged inside their results ---------------------------------

class DamagedSessions : public MainWindowFailures
{
protected:
    // One combination computed and saved; the file and where its results
    // begin (they run to its end).
    void SaveOne()
    {
        Start();
        Pick(0, {1});
        Pick(1, {1});
        SimulatedInput::Key(Main, VK_F9);
        ASSERT_EQ(Main->MatrixCount(), 1);
        Main->WriteSessionFile(Path);
        Bytes = ReadWholeFile(Path);
        size_t Cells = 0;
        for (const auto &Row : Main->Matrix(0)->Results())
            Cells += Row.size();
        ResultsStart = Bytes.size() - Cells * 88;
        ASSERT_GT(Cells, 10u);
    }

    // Every value the window holds is one a result can have.
    void ExpectOnlyResultValues()
    {
        for (int32_t M = 0; M < Main->MatrixCount(); ++M)
            for (const auto &Row : Main->Matrix(M)->Results())
                for (const TResult &Cell : Row) {
                    for (double V : {Cell.upperDying, Cell.upperDeveloping})
                        ASSERT_TRUE(V >= 0 && V <= 1e6) << V;
                    for (double V :
                         {Cell.lowerDying, Cell.lowerDeveloping, Cell.numeratorDeveloping,
                          Cell.denominatorDeveloping, Cell.numeratorDying, Cell.denominatorDying,
                          Cell.survivalAll, Cell.survivalDisease, Cell.survivalOther})
                        ASSERT_TRUE(V >= 0 && V <= 1) << V;
                }
    }

    const std::string Path = Out / "one.lm";
    std::string Bytes;
    size_t ResultsStart = 0;
};

// A file damaged inside its results opened without complaint and showed
// wrong numbers, one cell a 100-digit value. Values no result can have are
// refused with the session message, and nothing of the session is shown.
TEST_F(DamagedSessions, ValuesNoResultCanHaveAreRefused)
{
    SaveOne();
    // Each value of a cell in turn: limits, probabilities, survivals.
    struct Case
    {
        const char *Name;
        int Field;
        double Value;
        bool Opens;
    };
    const Case Cases[] = {
        {"an upper limit that is not a number", 0, std::nan(""), false},
        {"an upper limit of 100 digits", 2, 1e100, false},
        // The gamma limit of a small count passes 1.
        {"an upper limit above 1", 0, 1.5, true},
        {"a lower limit below 0", 3, -0.25, false},
        {"a lower limit above 1", 1, 1.5, false},
        {"a probability of 100 digits", 4, 1e100, false},
        {"an infinite probability", 6, std::numeric_limits<double>::infinity(), false},
        {"a probability above 1", 7, 1.5, false},
        {"a survival below 0", 8, -1.0, false},
        {"a survival above 1", 10, 2.0, false},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        std::string Damaged = Bytes;
        // The fourth cell of the file.
        std::memcpy(&Damaged[ResultsStart + 3 * 88 + static_cast<size_t>(C.Field) * 8], &C.Value,
                    8);
        WriteFile(Path, Damaged);
        DialogScript::ClearMessages();
        // The error window's answer stays queued while no failure shows it.
        ErrorTexts.clear();
        if (!DialogScript::HasModal())
            AnswerErrorWindow();
        EXPECT_EQ(Main->ReadSessionFile(Path, true), C.Opens);
        EXPECT_TRUE(ShownMessageTexts().empty());
        if (C.Opens) {
            EXPECT_TRUE(ErrorTexts.empty());
            EXPECT_EQ(Main->MatrixCount(), 1);
            continue;
        }
        ASSERT_EQ(ErrorTexts.size(), 1u);
        EXPECT_TRUE(Contains(ErrorTexts[0], "Cannot open session file " + Path + ".\r\n\r\n"));
        EXPECT_TRUE(Contains(ErrorTexts[0], "Result 1 holds a value that no result can have."))
            << ErrorTexts[0];
        EXPECT_EQ(Main->MatrixCount(), 0);
        EXPECT_TRUE(Widgets(*Main).lvVariables()->Visible());
        EXPECT_FALSE(Widgets(*Main).lbCompletedReports()->Visible());
    }
    // The file as written opens.
    WriteFile(Path, Bytes);
    DialogScript::ClearMessages();
    EXPECT_TRUE(Main->ReadSessionFile(Path, true));
    EXPECT_TRUE(ShownMessageTexts().empty());
    EXPECT_EQ(Main->MatrixCount(), 1);
}

// Bytes changed at random inside the results: whatever opens holds only
// values a result can have.
TEST_F(DamagedSessions, RandomDamageInsideResultsNeverShowsAnImpossibleValue)
{
    SaveOne();
    std::mt19937 Random(29);
    int Refused = 0;
    const int Rounds = 16;
    for (int Round = 0; Round < Rounds; ++Round) {
        std::string Damaged = Bytes;
        std::uniform_int_distribution<size_t> Where(ResultsStart, Bytes.size() - 1);
        std::uniform_int_distribution<int> Byte(0, 255);
        for (int Change = 0; Change < 1 + Round % 4; ++Change)
            Damaged[Where(Random)] = static_cast<char>(Byte(Random));
        WriteFile(Path, Damaged);
        if (Main->ReadSessionFile(Path, false))
            ExpectOnlyResultValues();
        else
            ++Refused;
        EXPECT_FALSE(Widgets(*Main).lbCompletedReports()->Visible() && Main->MatrixCount() == 0);
    }
    // Most changes of a result's high bytes make impossible values.
    EXPECT_GT(Refused, 0);
}

// ---- Damaged settings files ------------------------------------------------------

// A settings file that could not be read lost the run's settings at close
// without a message. The damaged file is set aside once, the user is told
// which file and what was wrong, a fresh one is written, and the program
// runs.
class DamagedSettings : public MainWindowFailures
{
protected:
    struct Case
    {
        const char *Name;
        std::function<void()> Damage;
        // What the message says was wrong.
        std::vector<std::string> Said;
    };

    void Check(const Case &C)
    {
        SCOPED_TRACE(C.Name);
        fs::remove_all(SettingsFile().parent_path());
        C.Damage();
        Restart();
        ASSERT_EQ(ShownMessageTexts().size(), 1u) << ::testing::PrintToString(ShownMessageTexts());
        const std::string Text = ShownMessageTexts()[0];
        const std::string Aside = SettingsFile().string() + ".damaged";
        EXPECT_EQ(
            Text.rfind("The settings file " + SettingsFile().string() + " could not be read: ", 0),
            0u)
            << Text;
        for (const std::string &Part : C.Said)
            EXPECT_TRUE(Contains(Text, Part)) << Part << ": " << Text;
        EXPECT_TRUE(Contains(Text, "It has been set aside as " + Aside + ",")) << Text;
        EXPECT_TRUE(fs::exists(Aside));
        // A fresh file, which reads.
        EXPECT_TRUE(fs::is_regular_file(SettingsFile()));
        EXPECT_FALSE(TRegistry::FileDamaged());
        // The program runs.
        ASSERT_NE(Main->CurrentDb(), nullptr);
        EXPECT_EQ(Options->AgeIntervalType, 0);
        Pick(0, {1});
        Pick(1, {1});
        SimulatedInput::Key(Main, VK_F9);
        EXPECT_EQ(Main->MatrixCount(), 1);
        EXPECT_EQ(ShownMessageTexts().size(), 1u);
    }

    static std::function<void()> Store(const std::function<void(TRegistry &)> &Write)
    {
        return [Write] { StoreSettings(Write); };
    }
};

TEST_F(DamagedSettings, AFileThatIsNoSettingsFileIsSetAsideOnce)
{
    const Case Cases[] = {
        {"garbage bytes",
         [this] {
             std::string Garbage;
             for (int I = 0; I < 512; ++I)
                 Garbage += static_cast<char>((I * 73 + 11) % 256);
             WriteFile(SettingsFile(), Garbage);
         },
         {"it is not a settings file"}},
        {"a folder in its place",
         [this] { fs::create_directories(SettingsFile()); },
         {"it is not a settings file"}},
    };
    for (const Case &C : Cases)
        Check(C);
    // Said once: the next start reads the fresh file without a word.
    Restart();
    EXPECT_TRUE(ShownMessageTexts().empty()) << ::testing::PrintToString(ShownMessageTexts());
}

TEST_F(DamagedSettings, ValuesOfTheWrongTypeOrOutOfRangeAreNamedAndTheFileSetAside)
{
    // Every value the program reads as a number or a flag, stored as text.
    // Every value the program reads as a number or a flag stored as text,
    // and every text stored as a number.
    const auto Split = [](const char *Names) {
        std::vector<std::string> Split;
        std::istringstream In(Names);
        for (std::string Name; In >> Name;)
            Split.push_back(Name);
        return Split;
    };
    const std::vector<std::string> Numbers =
        Split("ParamWRatio WinIsMaximized WinX WinY WinW WinH ShowSplashScreen "
              "ShowExportWarning ShowZeroAgeWarning LoadDbType LoadDbIndex "
              "OverwriteExistingAutoSaveFile DeleteAutoSaveFileOnLoad AbsenceOfOtherCauses "
              "CalculateCI CIValue CIFlag LastIntervalOpen AgeIntervalType ShowCI OutputFormat "
              "ResetIntervalsOnDbOpen TableFontSize TableFontColor TableFontStyle");
    const std::vector<std::string> Texts =
        Split("ProtectedDbDir UserDbDir SADbDir LoadSession TableFontName");
    std::vector<std::string> Quoted;
    for (const auto *Names : {&Numbers, &Texts})
        for (const std::string &Name : *Names)
            Quoted.push_back("\"" + Name + "\"");
    const Case Cases[] = {
        {"every value of the wrong type", Store([&](TRegistry &R) {
             for (const std::string &Name : Numbers)
                 R.WriteString(Name, "x");
             for (const std::string &Name : Texts)
                 R.WriteInteger(Name, 7);
         }),
         Quoted},
        {"values out of range",
         Store([](TRegistry &R) {
             R.WriteFloat("ParamWRatio", 7.5);
             R.WriteInteger("TableFontSize", 1000000);
             R.WriteString("TableFontName", "");
             R.WriteInteger("AgeIntervalType", 1);
             R.WriteFloat("RangeStart", -5);
             R.WriteFloat("RangeEnd", std::numeric_limits<double>::infinity());
             R.WriteFloat("RangeInterval", std::nan(""));
         }),
         {"the values \"ParamWRatio\", \"RangeStart\", \"RangeEnd\", \"RangeInterval\", "
          "\"TableFontName\" and \"TableFontSize\" are damaged"}},
        {"a custom age that is not a number",
         Store([](TRegistry &R) {
             R.WriteInteger("AgeIntervalType", 2);
             R.WriteFloat("CustomInterval0", 10);
             R.WriteFloat("CustomInterval1", std::nan(""));
         }),
         {"the value \"CustomInterval1\" is damaged"}},
    };
    for (const Case &C : Cases)
        Check(C);
}

// Custom ages read from the settings were used without the check the
// session reader makes: ages 50, 10 gave a report row "50 <= Age < 10".
// They are refused with an alert, and the default ages are used.
TEST_F(MainWindowFailures, StoredCustomAgesThatDoNotIncreaseFallBackToTheDefaultAges)
{
    StoreSettings([](TRegistry &R) {
        R.WriteInteger("AgeIntervalType", 2);
        R.WriteFloat("CustomInterval0", 0);
        R.WriteFloat("CustomInterval1", 50);
        R.WriteFloat("CustomInterval2", 10);
    });
    Start();
    ASSERT_EQ(DialogScript::Messages().size(), 1u);
    EXPECT_EQ(DialogScript::Messages()[0].Caption, "Alert");
    EXPECT_EQ(ShownMessageTexts()[0],
              "The custom output ages kept in the settings (0, 50, 10) are not "
              "increasing.\nThe default output age intervals are used instead.");
    EXPECT_EQ(Options->AgeIntervalType, 0);
    Pick(0, {1});
    Pick(1, {1});
    SimulatedInput::Key(Main, VK_F9);
    ASSERT_EQ(Main->MatrixCount(), 1);
    const std::span<const double> Ages = Main->Matrix(0)->OutputAges();
    EXPECT_TRUE(std::is_sorted(Ages.begin(), Ages.end()));
    EXPECT_EQ(Ages[1] - Ages[0], 5);
}

// ---- Copy --------------------------------------------------------------------------

// Edit > Copy with nothing selected emptied the user's clipboard, and the
// item was never disabled. It is disabled without a selection, and the
// clipboard is left alone.
TEST_F(MainWindowFailures, CopyWithoutASelectionLeavesTheClipboardAlone)
{
    Start();
    Pick(0, {1});
    Pick(1, {1});
    SimulatedInput::Key(Main, VK_F9);
    ASSERT_EQ(Main->MatrixCount(), 1);
    ASSERT_FALSE(Widgets(*Main).Report()->CanCopy());
    Clipboard()->SetAsText("the user's own text");

    // The Edit menu opens with Copy disabled; Ctrl+C and the item do nothing.
    Widgets(*Main).mnuEdit()->Click();
    EXPECT_FALSE(Widgets(*Main).mitCopy()->Enabled());
    KeyStates::SetDown(VK_CONTROL, true);
    SimulatedInput::Key(Main, 'C');
    KeyStates::SetDown(VK_CONTROL, false);
    Widgets(*Main).mitCopy()->Click();
    EXPECT_EQ(Clipboard()->AsText(), "the user's own text");

    // With everything selected the item copies.
    Widgets(*Main).actSelectAll()->Execute();
    Widgets(*Main).mnuEdit()->Click();
    EXPECT_TRUE(Widgets(*Main).mitCopy()->Enabled());
    Widgets(*Main).mitCopy()->Click();
    EXPECT_NE(Clipboard()->AsText(), "the user's own text");
    EXPECT_FALSE(Clipboard()->AsText().empty());
}

// ---- Files named on the command line ---------------------------------------------

// A file named on the command line that could not be opened was passed
// over without a word. The user hears what was not opened and why, and the
// default database loads.
TEST_F(MainWindowFailures, ACommandLineFileThatCannotBeOpenedIsNamedWithTheReason)
{
    const std::string Empty = Out / "empty.lm";
    WriteFile(Empty, "");
    const std::string Folder = Out / "folder.lm";
    fs::create_directories(Folder);
    const std::string Text = Out / "notes.txt";
    WriteFile(Text, "Some notes, not a session.");
    const std::string Missing = Out / "missing.lm";
    struct Case
    {
        std::string Path;
        const char *Why;
    };
    const Case Cases[] = {
        {Missing, "it does not exist"},
        {Empty, "it is empty"},
        {Folder, "it is a folder, not a file"},
        {Text, "it is neither a Perlix session file nor a Perlix database file"},
    };
    Start();
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Path);
        Restart(C.Path);
        Widgets(*Main).tmrErrorMessage()->Fire();
        EXPECT_EQ(ShownMessageTexts(), std::vector<std::string>{"The file " + C.Path +
                                                                " was not opened: " + C.Why + "."});
        ASSERT_NE(Main->CurrentDb(), nullptr);
        EXPECT_EQ(Main->CurrentDb()->GetDbType(), 0);
    }
}

} // namespace
