// What the shell's window tests share: the script that answers dialogs,
// and a stand-in main window and catalogue that record what is asked of
// them. Pictures and the shown messages come from the window tests' common
// support.
#pragma once

#include "app/Catalog.h"
#include "app/MainWindow.h"
#include "kq/core/KqException.h"
#include "platform/vcl/testing/DialogScript.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TWinControl.h"
#include "tests/platform/vcl/WindowTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <typeinfo>
#include <vector>

// Tests steer it through the public fields, set before the call, and afterwards read Log, which
// holds one line per logged call in call order. Plain getters and setters are not logged; their
// effect shows in the field they use.
class FakeMainWindow : public MainWindow
{
public:
    FakeMainWindow() : Window(nullptr) { Window.SetBounds(100, 100, 640, 480); }

    TForm *Form() override { return &Window; }
    void LoadDatabase(int16_t Kind, int16_t Number, bool) override
    {
        // Logged before the possible throw, so a failed load still leaves its line. Kind 1 and
        // number 2 give "LoadDatabase 1 2"; the third argument is not recorded.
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
        // The suffix " report" is the only trace of the Report argument. No file is read, and
        // SessionReads decides the answer.
        Log.push_back("ReadSessionFile " + Path + (Report ? " report" : ""));
        return SessionReads;
    }
    void WriteSessionFile(const AnsiString &Path) override
    {
        // No file is written; the attempt is logged even when it then fails.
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
        // Flips the state as a click on the item would and logs it, while
        // SetShowConfidenceIntervalChecked changes the same field silently.
        ShowCI = !ShowCI;
        Log.push_back("ShowCIClick");
    }
    int32_t OutputFormatCount() override { return 8; }
    int32_t OutputFormatIndex() override { return OutputFormat; }
    void SetOutputFormatIndex(int32_t V) override { OutputFormat = V; }
    // Setting the index leaves no line in Log, so this one tells a test that the change was also
    // announced.
    void OutputFormatChange() override { Log.push_back("OutputFormatChange"); }
    bool Maximized() override { return IsMaximized; }
    void SetMaximized(bool V) override { IsMaximized = V; }
    void GetPlacement(int32_t &L, int32_t &T, int32_t &W, int32_t &H) override
    {
        // The placement lives in four fields of its own, starting at 10, 20 and 800 by 600. It is
        // independent of Window, whose bounds are set in the constructor, and SetPlacement does
        // not move Window.
        L = X, T = Y, W = Width, H = Height;
    }
    void SetPlacement(int32_t L, int32_t T, int32_t W, int32_t H) override
    {
        X = L, Y = T, Width = W, Height = H;
    }
    void Close() override
    {
        // Only records the request; Window itself is left as it was.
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

// A catalogue held in memory. The kind, 0 to 2, indexes Dirs, Counts and KindDirs without a check,
// so the three arrays must keep the same order. BadDir and FilesFail choose the calls that throw.
class FakeCatalog : public Catalog
{
public:
    AnsiString GetDbDir(int16_t Kind) override { return Dirs[Kind]; }
    AnsiString GetDefaultDbDir(int16_t Kind) override
    {
        return "/home/user/Documents/Perlix/data/" + std::string(KindDirs[Kind]) + "/";
    }
    void SetDbDir(int16_t Kind, const AnsiString &Dir) override
    {
        Log.push_back("SetDbDir " + std::to_string(Kind) + " " + Dir);
        // Throws before the assignment, so a refused directory leaves Dirs as it was, though the
        // attempt is already in Log.
        if (Dir == BadDir)
            throw KqException("%s", "DbMgr", 0, ("Cannot set the directory for " + Dir).c_str());
        Dirs[Kind] = Dir;
    }
    bool TestDbDir(int16_t, const AnsiString &Dir) override
    {
        // A bad directory is reported by the exception and not by a false result, so callers under
        // test must be ready to catch it.
        if (Dir == BadDir)
            throw KqException("%s", "DbMgr", 0,
                              ("The directory " + Dir + " does not exist.").c_str());
        return true;
    }
    int16_t GetNumDatabases(int16_t Kind) override { return Counts[Kind]; }
    void MergePreviousVersions() override
    {
        Log.push_back("MergePreviousVersions");
        // After a merge FirstRun answers true until SetFirstRun changes it.
        First = true;
    }
    bool FirstRun() override { return First; }
    void SetFirstRun(bool Value) override { First = Value; }
    int16_t GetCurrentDbType() override { return CurrentType; }
    int16_t GetCurrentDbNumber() override { return CurrentNumber; }
    bool CurrentIsOpenEnded() override { return OpenEnded; }
    bool CurrentUsesRates() override { return UsesRates; }
    bool CurrentOnlyFiveYearIntervals() override { return FiveYears; }
    // While OpenEnded is true LastAgeEnd is ignored and the open-end value is returned; a test of
    // a closed last age group must clear OpenEnded first.
    double CurrentLastAgeEnd() override { return OpenEnded ? 1000000.0 : LastAgeEnd; }
    double CurrentLastAgeStart() override { return LastAgeStart; }
    bool GetDbNameIsInUse(const AnsiString &Name, bool) override
    {
        // An exact comparison, so names that differ only in case count as different. The second
        // argument has no influence.
        for (const auto &N : Names)
            if (N == Name)
                return true;
        return false;
    }
    bool GetSACohortNameInUse(const AnsiString &Name, int16_t) override
    {
        // The database number is ignored: a name in Cohorts is in use for every database.
        for (const auto &N : Cohorts)
            if (N == Name)
                return true;
        return false;
    }
    AnsiString GetDbName(int16_t Kind, int16_t Number) override
    {
        return "Database " + std::to_string(Kind) + "." + std::to_string(Number);
    }
    std::vector<AnsiString> GetDbFiles(int16_t, int16_t) override
    {
        if (FilesFail)
            throw KqException("%s", "DbMgr", 0, "cannot list");
        return Files;
    }
    void ExportDB(const AnsiString &Path, const std::vector<int16_t> &Indexes) override
    {
        // Nothing is written to disk, and a second export overwrites what the first one recorded.
        ExportPath = Path;
        ExportIndexes = Indexes;
    }

    static constexpr const char *KindDirs[] = {"protected", "user", "SA"};
    AnsiString Dirs[3] = {"/data/protected/", "/data/user/", "/data/SA/"};
    AnsiString BadDir = "/nowhere/";
    int16_t Counts[3] = {3, 1, 0};
    bool First = false;
    int16_t CurrentType = 0;
    int16_t CurrentNumber = 1;
    bool OpenEnded = true;
    bool UsesRates = false;
    bool FiveYears = false;
    double LastAgeEnd = 85;
    double LastAgeStart = 85;
    std::vector<AnsiString> Names;
    std::vector<AnsiString> Cohorts;
    std::vector<AnsiString> Files;
    bool FilesFail = false;
    AnsiString ExportPath;
    std::vector<int16_t> ExportIndexes;
    std::vector<std::string> Log;
};

// Installs the dialog script and a stand-in main window for one test.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The script is installed before the globals are set. Both globals point at members of the
        // fixture, so they hold only while the test runs.
        DialogScript::Install();
        frmMain = &Main;
        dbCatalog = &Db;
    }
    void TearDown() override
    {
        // The globals are cleared while Main and Db still exist, as the fixture's members are
        // destroyed only after TearDown. A derived fixture that overrides this must call it.
        frmMain = nullptr;
        dbCatalog = nullptr;
        DialogScript::Remove();
    }

    FakeMainWindow Main;
    FakeCatalog Db;
};

// The parts of a window that a user cannot see whole: every shown control
// that its parent's inside cuts off, or that lies over a shown sibling, as a
// line naming it and its place. Empty when each shown part shows whole.
inline std::vector<std::string> PartsNotSeenWhole(const TWinControl *Parent)
{
    const auto Place = [](const TControl *C) {
        // A control without a name goes by its class (the mangled name
        // without its length).
        std::string Class = typeid(*C).name();
        // Where the mangled name begins with its length, "7TButton" becomes "TButton"; a name that
        // begins with a letter stays whole.
        Class.erase(0, Class.find_first_not_of("0123456789"));
        return (C->Name().empty() ? Class : C->Name()) + " at " + std::to_string(C->Left()) + "," +
               std::to_string(C->Top()) + " " + std::to_string(C->Width()) + "x" +
               std::to_string(C->Height());
    };
    // Hidden controls are left out first, so they are neither measured nor count as covering a
    // sibling.
    std::vector<const TControl *> Shown;
    for (int I = 0; I < Parent->ControlCount(); ++I)
        if (Parent->Controls(I)->Showing())
            Shown.push_back(Parent->Controls(I));
    std::vector<std::string> Parts;
    for (size_t I = 0; I < Shown.size(); ++I) {
        const TControl *C = Shown[I];
        // Touching the edge is allowed: in a client width of 100, a control at 90 that is 10 wide
        // passes, while one at 95 ends at 105 and is reported.
        if (C->Left() < 0 || C->Top() < 0 || C->Left() + C->Width() > Parent->ClientWidth() ||
            C->Top() + C->Height() > Parent->ClientHeight())
            Parts.push_back(Place(C) + " is cut off by " + Place(Parent));
        for (size_t J = I + 1; J < Shown.size(); ++J) {
            const TControl *D = Shown[J];
            // The strict comparisons let neighbours share an edge: a control from 0 to 50 does not
            // lie over one that starts at 50.
            if (C->Left() < D->Left() + D->Width() && D->Left() < C->Left() + C->Width() &&
                C->Top() < D->Top() + D->Height() && D->Top() < C->Top() + C->Height())
                Parts.push_back(Place(C) + " lies over " + Place(D));
        }
        // Positions are relative to the direct parent, so each level is checked against its own
        // client area by a call of its own. Only a TWinControl is searched for inner controls.
        if (const auto *Inner = dynamic_cast<const TWinControl *>(C)) {
            const std::vector<std::string> More = PartsNotSeenWhole(Inner);
            Parts.insert(Parts.end(), More.begin(), More.end());
        }
    }
    return Parts;
}
