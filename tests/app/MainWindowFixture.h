// The real program's windows, offscreen, made and started as the program
// does on a fresh home beside a program directory laid out as installed:
// the fixture the main window's tests share, with the user's picks made
// through the lists' own click handlers and the engine's own matrices to
// compare with.
#pragma once

#include "AppTestSupport.h"
#include "WindowTestAccess.h"
#include "app/TdlgQuestionWithDoNotAskAgain.h"
#include "app/TfrmException.h"
#include "app/TfrmMain.h"
#include "app/ProgramName.h"
#include "app/ProgramWindows.h"
#include "app/TfrmOptions.h"
#include "app/TfrmProgress.h"
#include "app/WindowUtils.h"
#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "engine/TResultMatrix.h"
#include "platform/vcl/TAction.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TMainMenu.h"
#include "platform/vcl/TTimer.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TPrinter.h"
#include "platform/vcl/TProgressBar.h"
#include "platform/vcl/TRegistry.h"
#include "platform/vcl/TScreen.h"
#include "platform/vcl/TSplitter.h"
#include "platform/vcl/VirtualKeys.h"
#include "reports/ReportMgr.h"
#include "tests/support/ScratchDir.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace mainwindowtest {

// Where the program keeps its settings in the registry.
constexpr const char *SettingsKey = "Software\\Korvo, Inc.\\Perlix\\6.3.1";

const char *const Sexes[] = {"Male", "Female"};
const char *const Sites[] = {
    "All cancers excluding non-melanoma skin cancer (C00-C97 excluding C44)", "Lung (C33-C34)",
    "Breast (C50)"};

// Stands, for its life, between the engine and the sink installed before
// it (the progress window), and hands every report on to it; a test's own
// doings at a step go before the step it hands on.
class SinkBeforeTheWindow : public ProgressSink
{
public:
    SinkBeforeTheWindow() : FWindow(ProgressSink::Install(this)) {}
    ~SinkBeforeTheWindow() override { ProgressSink::Install(FWindow); }
    SinkBeforeTheWindow(const SinkBeforeTheWindow &) = delete;
    SinkBeforeTheWindow &operator=(const SinkBeforeTheWindow &) = delete;

    void Step() override { FWindow->Step(); }
    void Skip() override { FWindow->Skip(); }
    void SetSubLabel(const KqString &Text) override { FWindow->SetSubLabel(Text); }
    void SetSubLabelColor(bool Valid) override { FWindow->SetSubLabelColor(Valid); }

private:
    ProgressSink *FWindow;
};

// A long run, as on a slow machine: each step of the engine waits, so that
// every combination with data spans Spans of the progress window's turns at
// its messages, whatever its number of steps.
class SlowSteps : public SinkBeforeTheWindow
{
public:
    explicit SlowSteps(TfrmProgress *Progress, int Spans = 2) : FProgress(Progress), FSpans(Spans)
    {
    }

    void Step() override
    {
        std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(
                                        FSpans * TfrmProgress::MessageSpan) /
                                    std::max(FProgress->pbrCurrent->Max(), 1));
        SinkBeforeTheWindow::Step();
    }

private:
    TfrmProgress *FProgress;
    int FSpans;
};

// Sets an environment variable for the life of the object.
class EnvVar
{
public:
    EnvVar(const char *Name, const std::optional<std::string> &Value) : FName(Name)
    {
        if (const char *Old = std::getenv(Name))
            FOld = Old;
        if (Value)
            ::setenv(Name, Value->c_str(), 1);
        else
            ::unsetenv(Name);
    }
    ~EnvVar()
    {
        if (FOld)
            ::setenv(FName, FOld->c_str(), 1);
        else
            ::unsetenv(FName);
    }

private:
    const char *FName;
    std::optional<std::string> FOld;
};

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DialogScript::Install();
        TRegistry::SetFileName("");
        UseProgramSettingsFile();
        Screen->SetPixelsPerInch(96);
        ComputeScreenScaleFactor();
        // The program's directory as installed: the shipped protected
        // database under data/protected, which the first start copies into
        // the documents folder it makes.
        fs::create_directories(Program / "data" / "protected");
        for (const auto &File : fs::directory_iterator(PERLIX_PROTECTED_DIR))
            fs::copy_file(File.path(), Program / "data" / "protected" / File.path().filename());
    }

    // The program's windows made and started as the program makes and
    // starts them, with the main window shown. The command line names a
    // session or a database export file, or nothing.
    void Start(const std::string &CommandLine = "")
    {
        Windows = std::make_unique<ProgramWindows>();
        Windows->Make(ProgramDirectory, CommandLine);
        Main = Windows->Main();
        Progress = frmProgress;
        Options = &Windows->Settings();
        OptionsDialog = frmOptions;
        Main->Show();
        SimulatedInput::Settle();
    }

    // The windows go as at the end of a run, without closing (which would
    // write the settings).
    void Stop()
    {
        // An error the case did not answer for would pass unseen: the
        // window keeps the last message it showed.
        if (frmException && !frmException->memError->Text().empty() &&
            frmException->memError->Text() != LastAnsweredError)
            ADD_FAILURE() << "The error window showed: " << frmException->memError->Text();
        Main = nullptr;
        Progress = nullptr;
        Options = nullptr;
        OptionsDialog = nullptr;
        Windows.reset();
    }

    void TearDown() override
    {
        Stop();
        Screen->SetPixelsPerInch(0);
        ComputeScreenScaleFactor();
        DialogScript::Remove();
    }

    // Picks the values of a variable as the user does: a click on the
    // variable, then a click on each value (Ctrl held after the first).
    void Pick(int32_t Variable, const std::vector<int32_t> &Values)
    {
        SimulatedInput::ClickItem(Widgets(*Main).lvVariables(), Variable);
        for (size_t I = 0; I < Values.size(); ++I)
            SimulatedInput::ClickItem(Widgets(*Main).lbValues(), Values[I],
                                      I == 0 ? TShiftState() : TShiftState(ssCtrl));
    }

    // Starts on the shipped database and runs its first sex with its
    // first site (F9).
    void RunOneCohort()
    {
        Start();
        Pick(0, {0});
        Pick(1, {0});
        SimulatedInput::Key(Main, VK_F9);
    }

    // The next showing of the program's error window: its message is kept
    // in ErrorTexts, and the user reads it and presses OK.
    void AnswerErrorWindow()
    {
        DialogScript::QueueModal([this](TForm *F) {
            auto *Window = dynamic_cast<TfrmException *>(F);
            ASSERT_NE(Window, nullptr) << "not the error window: " << F->Caption();
            ErrorTexts.push_back(Window->memError->Text());
            LastAnsweredError = ErrorTexts.back();
            Window->btnOK->Press();
        });
    }

    // The main window's picture.
    void Screenshot(const std::string &Name) { ::Screenshot(Main, Name); }

    // The engine's own matrix for one combination, with the window's ages
    // and options.
    std::unique_ptr<TResultMatrix> Expected(int16_t Sex, int16_t Site)
    {
        KqVector<int16_t> Indexes;
        Indexes.push_back(Sex);
        Indexes.push_back(Site);
        OutputAgeStruct Ages;
        Options->GetOutputAgeStruct(Ages);
        TLMDatabase *Db = Main->CurrentDb();
        auto M = std::make_unique<TResultMatrix>(Ages, Db, 0, Db->GetSearchString(Indexes));
        M->SetCalculateCI(Options->CalculateCI, Options->CIValue);
        M->SetAbsenceOfOtherCauses(Options->AbsenceOfOtherCauses);
        if (M->DataFound())
            M->Calculate();
        return M;
    }

    ScratchDir Home{"perlix-main"};
    // Where the program lies, with its shipped files.
    fs::path Program = Home.Path() / "program";
    std::string ProgramDirectory = Program.string() + "/";
    // A fresh home: no settings, no documents folder.
    EnvVar HomeVar{"HOME", Home.Path().string()};
    EnvVar ConfigVar{"XDG_CONFIG_HOME", (Home.Path() / ".config").string()};
    EnvVar DocumentsVar{"XDG_DOCUMENTS_DIR", std::nullopt};
    // Where the first start puts the protected databases.
    fs::path Protected = Home.Path() / "Documents" / "Perlix" / "data" / "protected";
    std::unique_ptr<ProgramWindows> Windows;
    // The started program's windows and settings; null until started.
    TfrmMain *Main = nullptr;
    TfrmProgress *Progress = nullptr;
    OptionsSettings *Options = nullptr;
    TfrmOptions *OptionsDialog = nullptr;
    // The messages the error window showed (see AnswerErrorWindow).
    std::vector<std::string> ErrorTexts;
    std::string LastAnsweredError;
};

// The structure file of a small user database as the define window writes
// it: sex, age and the five counts, 44 characters a line, every field
// indexed.
inline std::string SexAgeCountsStructure()
{
    const char *Names[] = {"Sex",
                           "Age",
                           "Cancer Incidence Count",
                           "Incidence Population",
                           "Cancer Mortality Count",
                           "All Causes Mortality Count",
                           "Mortality Population"};
    const int Widths[] = {2, 4, 6, 8, 6, 8, 10};
    std::string Structure = "[FileInfo]\r\nFileVersionNumber=100\r\nNumberOfFields=7\r\n"
                            "RecordLength=44\r\n";
    for (int F = 0, At = 0; F < 7; At += Widths[F], ++F)
        Structure += "[Field" + std::to_string(F + 1) +
                     "]\r\nType=S\r\nByteOffset=" + std::to_string(At) +
                     "\r\nLength=" + std::to_string(Widths[F]) + "\r\nFieldName=" + Names[F] +
                     "\r\nIndex=1\r\nHidden=0\r\nRequired=0\r\n";
    return Structure;
}

// Its data: both sexes at ages 0, 40 and 70.
inline std::string SexAgeCountsData()
{
    std::string Data;
    for (int Sex : {1, 2})
        for (int Age : {0, 40, 70}) {
            char Line[64];
            std::snprintf(Line, sizeof Line, "%2d%4d%6d%8d%6d%8d%10d\r\n", Sex, Age, 100 + Age,
                          50000, 20 + Age, 300 + 4 * Age, 50000);
            Data += Line;
        }
    return Data;
}

inline void ExpectSameResults(const TResultMatrix &Got, const TResultMatrix &Want)
{
    EXPECT_EQ(Got.DataFound(), Want.DataFound());
    EXPECT_EQ(Got.SearchString(), Want.SearchString());
    ASSERT_EQ(Got.OutputAges().size(), Want.OutputAges().size());
    for (size_t I = 0; I < Want.OutputAges().size(); ++I)
        EXPECT_EQ(Got.OutputAges()[I], Want.OutputAges()[I]);
    ASSERT_EQ(Got.Results().size(), Want.Results().size());
    for (size_t R = 0; R < Want.Results().size(); ++R) {
        ASSERT_EQ(Got.Results()[R].size(), Want.Results()[R].size());
        for (size_t C = 0; C < Want.Results()[R].size(); ++C) {
            const TResult &G = Got.Results()[R][C], &W = Want.Results()[R][C];
            // The same computation on the same rows: the same bits.
            EXPECT_EQ(G.GetEstimate(kProbDeveloping), W.GetEstimate(kProbDeveloping));
            EXPECT_EQ(G.GetEstimate(kProbDying), W.GetEstimate(kProbDying));
            EXPECT_EQ(G.lowerDeveloping, W.lowerDeveloping);
            EXPECT_EQ(G.upperDeveloping, W.upperDeveloping);
            EXPECT_EQ(G.lowerDying, W.lowerDying);
            EXPECT_EQ(G.upperDying, W.upperDying);
        }
    }
}

} // namespace mainwindowtest
