// What the shell's window tests share: the script that answers dialogs,
// a stand-in main window that records what is asked of it, and the place
// screenshots go.
#pragma once

#include "app/MainWindow.h"
#include "platform/vcl/DialogScript.h"
#include "platform/vcl/SimulatedInput.h"
#include "platform/vcl/TForm.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class FakeMainWindow : public MainWindow
{
public:
    FakeMainWindow() : Window(nullptr) { Window.SetBounds(100, 100, 640, 480); }

    TForm *Form() override { return &Window; }
    void LoadDatabase(int16_t Kind, int16_t Number, bool) override
    {
        Log.push_back("LoadDatabase " + std::to_string(Kind) + " " + std::to_string(Number));
        if (LoadDatabaseFails)
            throw std::runtime_error("cannot load");
    }
    void LoadDefaultDatabase() override { Log.push_back("LoadDefaultDatabase"); }
    bool ImportDatabaseFromFile(const AnsiString &Path) override
    {
        Log.push_back("ImportDatabaseFromFile " + Path);
        return true;
    }
    bool ReadSessionFile(const AnsiString &Path, bool Report) override
    {
        Log.push_back("ReadSessionFile " + Path + (Report ? " report" : ""));
        return SessionReads;
    }
    void WriteSessionFile(const AnsiString &Path) override
    {
        Log.push_back("WriteSessionFile " + Path);
        if (WriteSessionFails)
            throw std::runtime_error("cannot write");
    }
    bool HaveResults() override { return Results; }
    bool WarnUserAboutClearingReports(const AnsiString &Text) override
    {
        Log.push_back("Warn " + Text);
        return WarnAnswer;
    }
    void SetReportCIFlag(double V) override { ReportCIFlag = V; }
    void SetTableFont(const TableFont &F) override { Font = F; }
    TableFont GetTableFont() override { return Font; }
    double ParamSplitRatio() override { return SplitRatio; }
    void SetParamSplitRatio(double V) override { SplitRatio = V; }
    bool ShowConfidenceIntervalChecked() override { return ShowCI; }
    void SetShowConfidenceIntervalChecked(bool V) override { ShowCI = V; }
    void ShowConfidenceIntervalClick() override
    {
        ShowCI = !ShowCI;
        Log.push_back("ShowCIClick");
    }
    int32_t OutputFormatCount() override { return 8; }
    int32_t OutputFormatIndex() override { return OutputFormat; }
    void SetOutputFormatIndex(int32_t V) override { OutputFormat = V; }
    void OutputFormatChange() override { Log.push_back("OutputFormatChange"); }
    bool Maximized() override { return IsMaximized; }
    void SetMaximized(bool V) override { IsMaximized = V; }
    void GetPlacement(int32_t &L, int32_t &T, int32_t &W, int32_t &H) override
    {
        L = X, T = Y, W = Width, H = Height;
    }
    void SetPlacement(int32_t L, int32_t T, int32_t W, int32_t H) override
    {
        X = L, Y = T, Width = W, Height = H;
    }
    void Close() override
    {
        Log.push_back("Close");
        Closed = true;
    }

    TForm Window;
    std::vector<std::string> Log;
    bool LoadDatabaseFails = false;
    bool SessionReads = true;
    bool WriteSessionFails = false;
    bool Results = false;
    bool WarnAnswer = true;
    TableFont Font;
    double ReportCIFlag = 0;
    double SplitRatio = 0.5;
    bool ShowCI = true;
    int32_t OutputFormat = 0;
    bool IsMaximized = false;
    int32_t X = 10, Y = 20, Width = 800, Height = 600;
    bool Closed = false;
};

// Installs the dialog script and a stand-in main window for one test.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DialogScript::Install();
        frmMain = &Main;
    }
    void TearDown() override
    {
        frmMain = nullptr;
        DialogScript::Remove();
    }

    // Saves the control's picture under the build tree's "screenshots".
    static void Screenshot(TControl *Control, const std::string &Name)
    {
        std::filesystem::create_directories("screenshots");
        EXPECT_TRUE(SimulatedInput::SaveScreenshot(Control, "screenshots/" + Name + ".png"));
    }

    FakeMainWindow Main;
};
