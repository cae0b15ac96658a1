// The settings store on its own: a settings value written and read back
// whole, and what a read could not use reported to its caller, with no
// word to the user and the usable values still read.
#include "AppTestSupport.h"
#include "app/SettingsStore.h"
#include "platform/vcl/TRegistry.h"
#include "tests/support/ScratchDir.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

namespace {

// Drives SettingsStore directly against a settings file in a scratch directory, reached through
// the file name that TRegistry shares among its objects. One test sends whole Settings values
// through Write and Read and compares them; another lays registry values by hand with Keep and
// checks both the report and the fields after Read. The last puts something other than a file in
// the way and follows the store from refusal to a fresh file.
const char *const StoreKey = "Software\\Korvo, Inc.\\Perlix\\6.3.1";

class SettingsStoreTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        TRegistry::SetFileName(Dir / "Perlix.ini");
    }
    void TearDown() override
    {
        // The file name belongs to the class and so outlives the fixture. It is changed while Dir
        // still exists, since members are destroyed after TearDown.
        TRegistry::SetFileName("");
        WindowTest::TearDown();
    }

    // Replaces the settings file by one that holds just what Write stores, so no value of an
    // earlier case can be read. A failed ASSERT returns from Keep alone, and the calling test goes
    // on.
    void Keep(const std::function<void(TRegistry &)> &Write)
    {
        std::filesystem::remove(Dir / "Perlix.ini");
        TRegistry R;
        ASSERT_TRUE(R.OpenKey(StoreKey, true));
        Write(R);
    }

    ScratchDir Dir;
    SettingsStore Store{StoreKey};
};

// A value unlike the defaults in every field a full write keeps.
Settings Changed()
{
    // A field equal to its default would pass the comparison even if the store dropped it, so a
    // field added to Settings needs a value here that differs.
    Settings S;
    S.ShowSplashScreen = false;
    S.ShowExportWarning = false;
    S.ShowZeroAgeWarning = false;
    S.ReloadDatabase = true;
    S.LoadDbType = 1;
    S.LoadDbIndex = 3;
    S.OverwriteExistingAutoSaveFile = true;
    S.DeleteAutoSaveFileOnLoad = false;
    S.ProtectedDbDir = "/data/protected/";
    S.UserDbDir = "/data/user/";
    S.SADbDir = "/data/SA/";
    S.AbsenceOfOtherCauses = true;
    S.CalculateCI = false;
    S.CIValue = 0.9;
    S.CIFlag = 0.25;
    S.AgeIntervalType = kCustomIntervals;
    S.LastIntervalOpen = true;
    S.ResetIntervalsOnDbOpen = true;
    S.OutputAges = {0, 12.5, 40, 65, kOpenAge};
    S.Window.ParamSplitRatio = 0.375;
    S.Window.Maximized = true;
    S.Window.Left = -20;
    S.Window.Top = 15;
    S.Window.Width = 1000;
    S.Window.Height = 700;
    S.Window.ShowCI = false;
    S.Window.OutputFormat = 5;
    S.Window.FontName = "Courier New";
    S.Window.FontSize = 11;
    S.Window.FontColor = 0x00FF8040;
    S.Window.FontStyle = 5;
    return S;
}

TEST_F(SettingsStoreTest, AValueWrittenWholeReadsBackEqual)
{
    struct Case
    {
        const char *Name;
        std::function<void(Settings &)> Make;
    };
    const Case Cases[] = {
        {"the defaults", [](Settings &) {}},
        {"every field changed", [](Settings &S) { S = Changed(); }},
        {"a session to reload",
         [](Settings &S) {
             S = Changed();
             S.ReloadSession = true;
             S.LoadSession = "/home/user/auto.lm";
             S.LoadDbType = -1;
             S.LoadDbIndex = -1;
         }},
        {"a range of ages, the last one closed",
         [](Settings &S) {
             S = Changed();
             S.AgeIntervalType = kRangeIntervals;
             S.RangeStart = 20;
             S.RangeEnd = 62.5;
             S.RangeInterval = 7.5;
             S.LastIntervalOpen = false;
             S.OutputAges.clear();
         }},
        {"custom ages with a closed end",
         [](Settings &S) {
             S = Changed();
             S.LastIntervalOpen = false;
             // The list must return as 10, 20, 30: the store itself puts no 0 in front and, with
             // the last interval closed, no open age at the end.
             S.OutputAges = {10, 20, 30};
         }},
    };
    for (const Case &C : Cases) {
        // Without this, a key that one case stores and the next leaves out, such as the session
        // path, would still be there to read.
        std::filesystem::remove(Dir / "Perlix.ini");
        Settings Written;
        C.Make(Written);
        ASSERT_TRUE(Store.Write(Written, false)) << C.Name;
        Settings Read;
        const SettingsReadReport Report = Store.Read(Read);
        EXPECT_TRUE(Read == Written) << C.Name;
        EXPECT_TRUE(Report.Damaged.empty()) << C.Name;
        EXPECT_FALSE(Report.NotASettingsFile) << C.Name;
    }
    // The store says nothing to the user.
    EXPECT_TRUE(DialogScript::Messages().empty());
}

TEST_F(SettingsStoreTest, AReadReportsWhatItCouldNotUseAndReadsTheRest)
{
    struct Case
    {
        const char *Name;
        std::function<void(TRegistry &)> Stored;
        std::vector<AnsiString> Damaged;
        std::function<bool(const Settings &, const SettingsReadReport &)> Holds;
    };
    const Case Cases[] = {
        {"values of the wrong type",
         [](TRegistry &R) {
             R.WriteString("WinX", "left");
             R.WriteInteger("UserDbDir", 7);
             R.WriteString("CIValue", "0.9");
             R.WriteFloat("CIFlag", 0.5);
         },
         {"WinX", "UserDbDir", "CIValue"},
         [](const Settings &S, const SettingsReadReport &) {
             // The damaged values stay as they were; the good one is read.
             return !S.Window.Left && S.UserDbDir == "/before/" && S.CIValue == 0.8 &&
                    S.CIFlag == 0.5;
         }},
        {"a range whose end is not a number",
         [](TRegistry &R) {
             R.WriteInteger("AgeIntervalType", kRangeIntervals);
             R.WriteFloat("RangeStart", 10);
             // NaN has the right type but is no usable bound. The sound start of 10 is then
             // dropped too: the type stays at its default and RangeStart at 0, while AgesRead is
             // still true.
             R.WriteFloat("RangeEnd", std::numeric_limits<double>::quiet_NaN());
         },
         {"RangeEnd"},
         [](const Settings &S, const SettingsReadReport &Report) {
             return S.AgeIntervalType == kDefaultIntervals && S.RangeStart == 0 && Report.AgesRead;
         }},
        {"custom ages that do not increase",
         [](TRegistry &R) {
             R.WriteInteger("AgeIntervalType", kCustomIntervals);
             R.WriteFloat("CustomInterval0", 50);
             R.WriteFloat("CustomInterval1", 10);
         },
         {},
         [](const Settings &S, const SettingsReadReport &Report) {
             // Each age is fine by itself, so no key is named as damaged; the pair comes back in
             // UnorderedAges and the caller's own ages 1 and 2 stay.
             return S.AgeIntervalType == kDefaultIntervals &&
                    Report.UnorderedAges == std::vector<double>{50, 10} &&
                    S.OutputAges == std::vector<double>{1, 2};
         }},
        {"a word of the installer",
         [](TRegistry &R) {
             // FirstRun outweighs the stored flag: the splash screen stays on although false is
             // stored. The read also removes the word, which a second registry object confirms, so
             // it counts once.
             R.WriteString("FirstRun", "1");
             R.WriteBool("ShowSplashScreen", false);
         },
         {},
         [](const Settings &S, const SettingsReadReport &Report) {
             TRegistry Again;
             return Report.FirstRun && S.ShowSplashScreen && Again.OpenKey(StoreKey, false) &&
                    !Again.ValueExists("FirstRun");
         }},
    };
    for (const Case &C : Cases) {
        Keep(C.Stored);
        Settings S;
        // Starting values unlike the defaults tell a field that was left alone from one that was
        // reset.
        S.UserDbDir = "/before/";
        S.CIValue = 0.8;
        S.OutputAges = {1, 2};
        const SettingsReadReport Report = Store.Read(S);
        EXPECT_EQ(Report.Damaged, C.Damaged) << C.Name;
        EXPECT_TRUE(C.Holds(S, Report)) << C.Name;
    }
    EXPECT_TRUE(DialogScript::Messages().empty());
}

TEST_F(SettingsStoreTest, AFileThatIsNoSettingsFileIsReportedAndLeftToTheCaller)
{
    // A directory under the file's name can be neither read nor written as a file, whatever rights
    // the test runs with.
    std::filesystem::create_directories(Dir / "Perlix.ini");
    Settings S = Changed();
    const SettingsReadReport Report = Store.Read(S);
    EXPECT_TRUE(Report.NotASettingsFile);
    EXPECT_TRUE(S == Changed());
    // Nothing is kept where no file can be written.
    EXPECT_FALSE(Store.Write(S, false));
    // Set aside, it makes room for a fresh file.
    EXPECT_EQ(SettingsStore::SetFileAside(), Dir / "Perlix.ini.damaged");
    EXPECT_TRUE(Store.Write(S, false));
    Settings Read;
    Store.Read(Read);
    EXPECT_TRUE(Read == S);
}

} // namespace
