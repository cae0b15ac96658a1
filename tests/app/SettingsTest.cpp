// The settings store: what a full and a partial write leave in the
// registry, the start-up with its one thing to load, the stored window
// height across starts, and the old settings file imported once.
#include "AppTestSupport.h"
#include "app/TfrmException.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TPageControl.h"
#include "OptionsUnderTest.h"
#include "app/StartUp.h"
#include "app/TfrmOptions.h"
#include "app/WindowUtils.h"
#include "platform/vcl/TRegistry.h"
#include "platform/vcl/TScreen.h"
#include "tests/support/ScratchDir.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Runs the options objects through starts and settings writes against a scratch settings file,
// with fakes for the main window and the database catalogue that log what they are asked to do. A
// test lays registry values by hand through Open, lets Start or ReadSettings read them, then
// checks the fields, the logs, the dialogs shown or the files left behind. The settings file name,
// the screen's density and the scripted dialogs are shared state, so they are set before a start,
// and a dialog's answer must be queued before the call that opens it.
const char *const SettingsRootKey = "Software\\Korvo, Inc.\\Perlix\\6.3.1";

class SettingsTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        TRegistry::SetFileName(Dir / "Perlix.ini");
        // The scale factor is computed from the density, so it must be computed again after each
        // change. At 96 pixels per inch stored and shown window heights are the same number.
        Screen->SetPixelsPerInch(96);
        ComputeScreenScaleFactor();
    }
    void TearDown() override
    {
        TRegistry::SetFileName("");
        Screen->SetPixelsPerInch(0);
        ComputeScreenScaleFactor();
        WindowTest::TearDown();
    }

    // A fresh options object on the scratch directory, as a start makes it.
    std::unique_ptr<OptionsUnderTest> Start(const std::string &CommandLine = "")
    {
        // The test owns the options it gets back. The global appSettings points to them only while
        // StartUp runs and is cleared before the return, so no pointer to them is left when the
        // test drops them.
        auto Options = std::make_unique<OptionsUnderTest>();
        Options->ProgramDirectory = Dir.Path().string() + "/";
        appSettings = Options.get();
        StartUp(*Options, *Options, CommandLine);
        appSettings = nullptr;
        return Options;
    }

    // Hands R back so that a call can be chained to it. The key is created when absent, so this
    // works on an empty store too.
    static TRegistry &Open(TRegistry &R)
    {
        EXPECT_TRUE(R.OpenKey(SettingsRootKey, true));
        return R;
    }

    std::string Session(const std::string &Name)
    {
        // The length of 11 has to be given, as the text holds NULs: six letters and a NUL, then
        // four bytes. Without it the string would end after the letters.
        return Dir.Write(Name, std::string("PERLIX\0\x35\0\0\0", 11));
    }

    ScratchDir Dir;
};

TEST_F(SettingsTest, FullAndPartialWritesAsATable)
{
    OptionsSettings S;
    S.SetLoadSession(Dir / "auto.lm");
    // Type 1 is a range, which is why the table expects the three Range keys and no
    // CustomInterval0; the session set above likewise leaves no database keys.
    S.AgeIntervalType = 1;
    S.RangeStart = 20;
    S.RangeEnd = 60;
    S.RangeInterval = 10;
    Main.Height = 750;
    {
        // Values an earlier write left that this one must clear.
        TRegistry R;
        Open(R).WriteFloat("CustomInterval0", 5);
        R.WriteFloat("CustomInterval1", 10);
        R.WriteInteger("LoadDbIndex", 2);
    }
    struct Row
    {
        const char *Name;
        bool Full;
        bool Partial;
    };
    const Row Rows[] = {
        {"ShowSplashScreen", true, true},
        {"LoadSession", true, true},
        {"LoadDbType", false, false},
        {"LoadDbIndex", false, false},
        {"AbsenceOfOtherCauses", true, true},
        {"CalculateCI", true, true},
        {"CIValue", true, true},
        {"CIFlag", true, true},
        {"ShowCI", true, true},
        {"OutputFormat", true, true},
        {"AgeIntervalType", true, true},
        {"RangeStart", true, true},
        {"RangeEnd", true, true},
        {"RangeInterval", true, true},
        {"CustomInterval0", false, false},
        {"LastIntervalOpen", true, true},
        {"ResetIntervalsOnDbOpen", true, true},
        {"WinIsMaximized", true, false},
        {"WinX", true, false},
        {"WinY", true, false},
        {"WinW", true, false},
        {"WinH", true, false},
        {"ShowExportWarning", true, false},
        {"ShowZeroAgeWarning", true, false},
        {"ParamWRatio", true, false},
        {"ProtectedDbDir", true, false},
        {"UserDbDir", true, false},
        {"SADbDir", true, false},
        {"TableFontName", true, false},
        {"TableFontSize", true, false},
        {"TableFontColor", true, false},
        {"TableFontStyle", true, false},
        {"DeleteAutoSaveFileOnLoad", true, false},
        {"OverwriteExistingAutoSaveFile", true, false},
    };
    for (bool Partial : {true, false}) {
        // Both writes start from no file, so a key found after the full write was stored by it and
        // not by the partial one before.
        std::filesystem::remove(Dir / "Perlix.ini");
        Main.Log.clear();
        S.Window = CollectWindowSettings(Main);
        S.WriteSettings(Partial);
        TRegistry R;
        Open(R);
        for (const Row &Row : Rows)
            EXPECT_EQ(R.ValueExists(Row.Name), Partial ? Row.Partial : Row.Full)
                << Row.Name << (Partial ? " partial" : " full");
        EXPECT_EQ(R.ReadString("LoadSession"), Dir / "auto.lm");
        EXPECT_EQ(R.ReadFloat("RangeInterval"), 10);
        // Only the full write saves the session, and only the auto-save file.
        EXPECT_EQ(Main.Log, Partial
                                ? std::vector<std::string>{}
                                : std::vector<std::string>{"WriteSessionFile " + Dir / "auto.lm"});
    }
}

TEST_F(SettingsTest, AFailedAutoSaveStillWritesTheRest)
{
    OptionsSettings S;
    S.SetLoadSession(Dir / "auto.lm");
    Main.WriteSessionFails = true;
    S.Window = CollectWindowSettings(Main);
    // It has to be a full write, as a partial one saves no session and so could not fail at it.
    // LoadSession is still stored, though the file it names was not written.
    S.WriteSettings(false);
    TRegistry R;
    Open(R);
    EXPECT_TRUE(R.ValueExists("LoadSession"));
    EXPECT_TRUE(R.ValueExists("WinH"));
    EXPECT_TRUE(R.ValueExists("OverwriteExistingAutoSaveFile"));
}

TEST_F(SettingsTest, AnEmptyStoreGivesTheDefaults)
{
    auto O = Start();
    EXPECT_TRUE(O->ShowSplashScreen);
    EXPECT_TRUE(O->CalculateCI);
    EXPECT_EQ(O->CIValue, 0.95);
    EXPECT_EQ(O->CIFlag, 1.0);
    EXPECT_FALSE(O->ReloadSession);
    // One call per kind of database, in the order 0, 1, 2; with no directories stored, each gets a
    // default one under the documents folder.
    EXPECT_EQ(Db.Log,
              (std::vector<std::string>{"SetDbDir 0 /home/user/Documents/Perlix/data/protected/",
                                        "SetDbDir 1 /home/user/Documents/Perlix/data/user/",
                                        "SetDbDir 2 /home/user/Documents/Perlix/data/SA/"}));
    EXPECT_EQ(Main.Log, std::vector<std::string>{"LoadDefaultDatabase"});
}

TEST_F(SettingsTest, FirstRunMergesAndShowsTheSplashScreen)
{
    {
        TRegistry R;
        Open(R).WriteString("FirstRun", "1");
        R.WriteBool("ShowSplashScreen", false);
    }
    bool FirstRunDuringDirectories = false;
    Db.First = false;
    auto O = Start();
    FirstRunDuringDirectories = Db.Log.size() > 1 && Db.Log[0] == "MergePreviousVersions";
    EXPECT_TRUE(FirstRunDuringDirectories);
    EXPECT_FALSE(Db.First); // cleared after the directories were set
    EXPECT_TRUE(O->ShowSplashScreen);
    TRegistry R;
    EXPECT_FALSE(Open(R).ValueExists("FirstRun"));
}

TEST_F(SettingsTest, WhatIsLoadedAtStartUp)
{
    struct Case
    {
        const char *Name;
        bool CommandLineSession;
        bool StoredSession;
        bool DeleteOnLoad;
        int32_t DbType, DbIndex;
        std::vector<std::string> Loads;
        bool AutoSaveRemains;
    };
    const std::string Cmd = Dir / "named.lm";
    const std::string Auto = Dir / "auto.lm";
    // The first case also shows that a remembered session is deleted only when it was loaded:
    // DeleteOnLoad is true, yet the file remains because the named one was read instead. Index 0
    // is refused just like 4, which is past the end, and both fall back to the default database.
    const Case Cases[] = {
        {"command line over remembered",
         true,
         true,
         true,
         -1,
         -1,
         {"ReadSessionFile " + Cmd + " report"},
         true},
        {"auto-save deleted", false, true, true, -1, -1, {"ReadSessionFile " + Auto}, false},
        {"auto-save kept", false, true, false, -1, -1, {"ReadSessionFile " + Auto}, true},
        {"database", false, false, true, 0, 2, {"LoadDatabase 0 2"}, true},
        {"database index 0", false, false, true, 0, 0, {"LoadDefaultDatabase"}, true},
        {"database index past the end", false, false, true, 0, 4, {"LoadDefaultDatabase"}, true},
        {"database of no kind", false, false, true, 3, 1, {"LoadDefaultDatabase"}, true},
    };
    for (const Case &C : Cases) {
        std::filesystem::remove(Dir / "Perlix.ini");
        Session("named.lm");
        Session("auto.lm");
        {
            TRegistry R;
            Open(R);
            if (C.StoredSession)
                R.WriteString("LoadSession", Auto);
            R.WriteBool("DeleteAutoSaveFileOnLoad", C.DeleteOnLoad);
            if (C.DbType >= 0) {
                R.WriteInteger("LoadDbType", C.DbType);
                R.WriteInteger("LoadDbIndex", C.DbIndex);
            }
        }
        Main.Log.clear();
        auto O = Start(C.CommandLineSession ? Cmd : "");
        EXPECT_EQ(Main.Log, C.Loads) << C.Name;
        EXPECT_TRUE(std::filesystem::exists(Cmd)) << C.Name;
        EXPECT_EQ(std::filesystem::exists(Auto), C.AutoSaveRemains) << C.Name;
        // The named file never becomes the auto-save file.
        EXPECT_EQ(O->LoadSession, C.StoredSession ? Auto : "") << C.Name;
        // The start logged its read of the named file, so the log is emptied before the search. A
        // full write may save to the auto-save file, but must not write over the session named on
        // the command line.
        Main.Log.clear();
        O->WriteSettings(false);
        for (const std::string &Line : Main.Log)
            EXPECT_EQ(Line.find(Cmd), std::string::npos) << C.Name;
    }
}

// A settings write killed before its rename leaves its save file beside the
// settings; the next start removes it and keeps the settings.
TEST_F(SettingsTest, AStartRemovesTheSaveFileOfAKilledSettingsWrite)
{
    {
        TRegistry R;
        Open(R).WriteString("Kept", "yes");
    }
    // The save file has the settings name with a dot and six letters added. Its content is no
    // settings text, so reading it in place of the real file would lose Kept.
    const std::string Stale = Dir.Write("Perlix.ini.WqErTy", std::string(4096, '['));
    Start();
    EXPECT_FALSE(std::filesystem::exists(Stale));
    TRegistry R;
    EXPECT_EQ(Open(R).ReadString("Kept"), "yes");
}

TEST_F(SettingsTest, TheWindowHeightStaysTheSameOverThreeStartsAt120Ppi)
{
    // A screen the stored window fits on.
    Screen->SetDesktopSize(1920, 1200);
    Screen->SetPixelsPerInch(120);
    ComputeScreenScaleFactor();
    {
        TRegistry R;
        // The height is stored for 96 pixels per inch: 600 * 120 / 96 = 750 on the screen, and 750
        // * 96 / 120 = 600 on the way back. The width is not scaled. Were 750 stored, the second
        // start would show about 937.
        Open(R).WriteInteger("WinH", 600);
        R.WriteInteger("WinW", 900);
    }
    for (int Run = 0; Run < 3; ++Run) {
        auto O = Start();
        EXPECT_EQ(Main.Height, 750) << Run;
        EXPECT_EQ(Main.Width, 900) << Run;
        O->WriteSettings(false);
        TRegistry R;
        EXPECT_EQ(Open(R).ReadInteger("WinH"), 600) << Run;
    }
    // TearDown resets the density but not the desktop size, so it is put back here.
    Screen->SetDesktopSize(0, 0);
}

TEST_F(SettingsTest, TheOldSettingsFileIsImportedOnce)
{
    // The name differs from Perlix.ini in its first letter alone, so the two are separate files
    // only where the file system tells case apart.
    const std::string Ini = Dir.Write(
        "perlix.ini", "[General]\r\nShowSplashScreen=false\r\nLoadDb=2\r\nLoadDbType=0\r\n"
                      "[Calculations]\r\nAbsenceOfOtherCauses=true\r\nCalculateCI=true\r\n"
                      "CIRange=0.9\r\n[AgeIntervals]\r\nType=Custom\r\nLastIntervalOpen=true\r\n"
                      "CIFlag=0.5\r\n[CustomIntervals]\r\n1=10\r\n2=30\r\n3=50\r\n"
                      "[Display]\r\nShowCI=false\r\nShowResultsAs=4\r\n");
    // At start-up no database is current yet.
    Db.CurrentType = -1;
    Db.CurrentNumber = -1;
    auto O = Start();
    EXPECT_FALSE(std::filesystem::exists(Ini));
    EXPECT_FALSE(O->ShowSplashScreen);
    EXPECT_TRUE(O->AbsenceOfOtherCauses);
    EXPECT_EQ(O->CIValue, 0.9);
    EXPECT_EQ(O->CIFlag, 0.5);
    EXPECT_EQ(O->AgeIntervalType, 2);
    // Three ages become five: 0 is put in front and, as LastIntervalOpen is true, the open end
    // follows 50.
    EXPECT_EQ(O->OutputAges, (std::vector<double>{0, 10, 30, 50, OptionsSettings::OpenEnd}));
    EXPECT_EQ(Main.OutputFormat, 4);
    EXPECT_EQ(Main.Log.back(), "LoadDatabase 0 2");
    TRegistry R;
    Open(R);
    // The registry counts from 0 and holds the added 0 as CustomInterval0, so the old file's third
    // age, 50, is CustomInterval3.
    EXPECT_EQ(R.ReadFloat("CustomInterval3"), 50);
    EXPECT_FALSE(R.ValueExists("WinH")); // a partial write
    // The database the old file remembered is kept, though none is current.
    EXPECT_EQ(R.ReadInteger("LoadDbType"), 0);
    EXPECT_EQ(R.ReadInteger("LoadDbIndex"), 2);

    // The next start finds no old file and keeps what the registry holds.
    auto Again = Start();
    EXPECT_EQ(Again->OutputAges, O->OutputAges);
    EXPECT_FALSE(Again->ShowSplashScreen);
}

// A calculation holds 32767 output ages, the open end included (a list
// without one gets it): custom ages read from the settings or the old
// settings file, with the 0 put in front, keep within that, the first ages
// and the open end kept.
TEST_F(SettingsTest, CustomAgesNearTheLimitAreReadWithinIt)
{
    // In the first case a 0 and the open end would turn 32767 ages into 32769. The limit leaves
    // room for 32766 before the open end: the 0 and 32765 stored ages, so the last two are
    // dropped. In the second the list already starts at 0, and one age is dropped to leave a place
    // for the open end that a calculation adds.
    const struct Case
    {
        const char *What;
        bool OldFile;
        int32_t Count;
        double First;
        bool Open;
        // The ages before the open end, the 0 in front counted.
        size_t Kept;
    } Cases[] = {
        {"32767 from 5, open", false, 32767, 5, true, 32766},
        {"old file, 32767 from 0, closed", true, 32767, 0, false, 32766},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.What);
        for (const auto &File : std::filesystem::directory_iterator(Dir.Path()))
            if (File.path().filename().string().rfind("Perlix.ini", 0) == 0)
                std::filesystem::remove(File.path());
        std::unique_ptr<OptionsUnderTest> Started;
        OptionsSettings Plain;
        const OptionsSettings *Read = &Plain;
        if (C.OldFile) {
            std::string Text = "[AgeIntervals]\r\nType=Custom\r\nLastIntervalOpen=" +
                               std::string(C.Open ? "true" : "false") + "\r\n[CustomIntervals]\r\n";
            for (int32_t N = 0; N < C.Count; ++N)
                Text += std::to_string(N + 1) + "=" + std::to_string(C.First + N) + "\r\n";
            Dir.Write("perlix.ini", Text);
            Db.CurrentType = -1;
            Db.CurrentNumber = -1;
            Started = Start();
            Read = Started.get();
        } else {
            {
                TRegistry R;
                Open(R);
                // Gathers the 32767 values for one Commit, whose result is asserted because the
                // checks below mean nothing without the stored values.
                R.DeferWrites();
                R.WriteInteger("AgeIntervalType", 2);
                R.WriteBool("LastIntervalOpen", C.Open);
                for (int32_t N = 0; N < C.Count; ++N)
                    R.WriteFloat("CustomInterval" + std::to_string(N), C.First + N);
                ASSERT_TRUE(R.Commit());
            }
            Plain.ReadSettings("");
        }
        const std::vector<double> &Ages = Read->OutputAges;
        EXPECT_EQ(Read->AgeIntervalType, 2);
        ASSERT_EQ(Ages.size(), C.Kept + (C.Open ? 1 : 0));
        EXPECT_EQ(Ages.back() == OptionsSettings::OpenEnd, C.Open);
        EXPECT_EQ(Ages[0], 0);
        // Index of the first stored age: 1 when a 0 was put in front, so Ages[1] is 5 in the first
        // case, and 0 when the list itself began at 0.
        const size_t Zero = C.First != 0 ? 1 : 0;
        for (size_t N = Zero; N < C.Kept; ++N)
            ASSERT_EQ(Ages[N], C.First + static_cast<double>(N - Zero)) << N;
    }
}

TEST_F(SettingsTest, ABadDirectoryShowsTheDialogAndCancelClosesTheMainWindow)
{
    {
        TRegistry R;
        Open(R).WriteString("UserDbDir", Db.BadDir);
    }
    // The answer must be queued before Start, which runs the dialog and returns only once it is
    // closed. The cast relies on the first modal form shown being the options dialog.
    DialogScript::QueueModal([](TForm *F) {
        auto *O = static_cast<TfrmOptions *>(F);
        EXPECT_FALSE(O->tabCalc->TabVisible());
        EXPECT_EQ(O->pgcOptions->ActivePage(), O->tabDataDirectories);
        O->btnCancel->Press();
    });
    auto O = Start();
    ASSERT_EQ(DialogScript::Messages().size(), 1u);
    EXPECT_EQ(DialogScript::Messages()[0].Caption, "Warning");
    EXPECT_EQ(DialogScript::Messages()[0].Text,
              "One or more of the database directories is not set properly.\r\nThey must be set "
              "before continuing.\r\n\r\nCannot set the directory for /nowhere/");
    EXPECT_TRUE(Main.Closed);
    EXPECT_TRUE(O->tabCalc->TabVisible());
}

TEST_F(SettingsTest, ACatalogueFailureIsFatal)
{
    TfrmException Errors(nullptr);
    frmException = &Errors;
    Db.BadDir = "";
    // Everything but the count of databases works as in FakeCatalog, so the start gets as far as
    // that question before it fails.
    struct Throwing : FakeCatalog
    {
        int16_t GetNumDatabases(int16_t) override
        {
            // The text is passed through "%s" and is what the memo shows after the fixed message;
            // the name "DbMgr" does not appear there.
            throw KqException("%s", "DbMgr", 0, "descriptor damaged");
        }
    } Broken;
    dbCatalog = &Broken;
    {
        TRegistry R;
        Open(R).WriteInteger("LoadDbType", 0);
        R.WriteInteger("LoadDbIndex", 1);
    }
    DialogScript::QueueModal([&](TForm *) {
        EXPECT_EQ(Errors.memError->Text(),
                  "Fatal Error: Cannot load default options.  Please re-install "
                  "Perlix.\r\ndescriptor damaged");
        Errors.btnOK->Press();
    });
    Start();
    EXPECT_TRUE(Main.Closed);
    // Errors is local to this test, so the global pointer must not outlast it.
    frmException = nullptr;
}

} // namespace

namespace {

TEST_F(SettingsTest, TheAutoSaveFileGoesBesideTheProgramOnlyWhenItCanBeWritten)
{
    const std::string Documents = Dir / "Documents";
    ::setenv("XDG_DOCUMENTS_DIR", Documents.c_str(), 1);
    struct Case
    {
        std::string Program;
        std::string Expected;
    };
    // The scratch directory exists and can be written to, so the file goes there. The second
    // program directory does not exist, so the Perlix folder under the documents folder is used,
    // which XDG_DOCUMENTS_DIR sets for this process.
    const Case Cases[] = {
        {Dir.Path().string() + "/", Dir / "autoload.lm"},
        {"/nonexistent-perlix-program/", Documents + "/Perlix/autoload.lm"},
    };
    for (const Case &C : Cases) {
        OptionsSettings S;
        S.ProgramDirectory = C.Program;
        EXPECT_EQ(S.DefaultAutoSaveFile(), C.Expected) << C.Program;
    }
    ::unsetenv("XDG_DOCUMENTS_DIR");
}

} // namespace

namespace {

// A stored value at each bounded end of each key's range is used; one just
// past it is named as damaged, or silently left at the default, as its key
// says. Flags and numbers that take any 32-bit value have no end to pass.
// The keys go in three files a step, by what they are read with: the range
// type, the custom type, and the interval type itself.
TEST_F(SettingsTest, EachKeyReadsUpToTheEndsOfItsRangeAndNoFurther)
{
    // Range keys and custom ages are read under different interval types, so they need separate
    // files with the matching type stored. AgeIntervalType gets a file of its own because its
    // value is the one under test. Group 0 takes all the other keys.
    const auto Group = [](const SettingKey &K) {
        const std::string Name = K.Name;
        return Name == "CustomInterval" ? 1 : Name == "AgeIntervalType" ? 2 : 0;
    };
    const auto Stored = [](const SettingKey &K) {
        return K.Name + std::string(std::string(K.Name) == "CustomInterval" ? "0" : "");
    };
    // The value inside or just past the low (Side 0) or high end; none
    // when that end is unbounded.
    const auto Value = [](const SettingKey &K, int Side, bool Past) -> std::optional<double> {
        // Text counts as whole because its limits are lengths: below, the value becomes a string
        // of that many letters.
        const bool Whole = K.Type != SettingType::Float;
        // Gives the nearest value on the side of Toward: the next integer, or for a float the next
        // double.
        const auto Step = [Whole](double From, double Toward) {
            return Whole ? From + (Toward > From ? 1 : -1) : std::nextafter(From, Toward);
        };
        const double Outward = Side == 0 ? -setting_range::Everything : setting_range::Everything;
        const double End = Side == 0 ? K.Low : K.High;
        const bool Open = Side == 0 ? K.LowOpen : K.HighOpen;
        // An end at the 32-bit limits has no storable value past it, and no text is shorter than
        // 0.
        if (End <= setting_range::Int32Low || End >= setting_range::Int32High ||
            (K.Type == SettingType::String && End == 0))
            return std::nullopt;
        // An open end is itself out of range. An open float end of 1 at the top gives 1 as past
        // and the next double below 1 as inside; a closed whole end of 2 gives 3 and 2.
        if (Open)
            return Past ? End : Step(End, Side == 0 ? K.High : K.Low);
        return Past ? Step(End, Outward) : End;
    };
    int32_t Checked = 0;
    for (const int Side : {0, 1}) {
        for (const bool Past : {false, true}) {
            for (const int G : {0, 1, 2}) {
                for (const auto &File : std::filesystem::directory_iterator(Dir.Path()))
                    if (File.path().filename().string().rfind("Perlix.ini", 0) == 0)
                        std::filesystem::remove(File.path());
                DialogScript::ClearMessages();
                std::vector<const SettingKey *> Keys;
                {
                    TRegistry R;
                    Open(R);
                    R.DeferWrites();
                    // Type 1 or 2 has to be stored for the range or custom keys to be read; in
                    // step 2 the type is itself the value tested.
                    if (G != 2)
                        R.WriteInteger("AgeIntervalType", G == 0 ? 1 : 2);
                    for (const SettingKey &K : kSettingKeys) {
                        const std::optional<double> V = Value(K, Side, Past);
                        if (Group(K) != G || !V)
                            continue;
                        Keys.push_back(&K);
                        if (K.Type == SettingType::Float)
                            R.WriteFloat(Stored(K), *V);
                        else if (K.Type == SettingType::String)
                            R.WriteString(Stored(K), std::string(static_cast<size_t>(*V), 'a'));
                        else
                            R.WriteInteger(Stored(K), static_cast<int32_t>(*V));
                    }
                    ASSERT_TRUE(R.Commit());
                }
                OptionsSettings S;
                S.ReadSettings("");
                const std::string Shown =
                    DialogScript::Messages().empty() ? "" : DialogScript::Messages()[0].Text;
                for (const SettingKey *K : Keys) {
                    const bool Named = Shown.find("\"" + Stored(*K) + "\"") != std::string::npos;
                    // A key must be named exactly when its value is past the end and its rule is
                    // Damaged; a key with another rule has to stay out of the message even then.
                    EXPECT_EQ(Named, Past && K->Beyond == OutOfRange::Damaged)
                        << Stored(*K) << " side " << Side << " past " << Past << ": " << Shown;
                    ++Checked;
                }
                if (!Past) {
                    EXPECT_TRUE(DialogScript::Messages().empty()) << Shown;
                }
            }
        }
    }
    // Each bounded key, inside and past at least one end.
    EXPECT_GE(Checked, 2 * 13);
}

// A number past the end of a key that falls back to its default reads as
// that default, as earlier versions' files have always read.
TEST_F(SettingsTest, NumbersPastTheirRangeReadAsTheDefault)
{
    struct Case
    {
        const char *Name;
        std::function<void(TRegistry &)> Store;
        std::function<bool(const OptionsSettings &)> Holds;
    };
    const Case Cases[] = {
        {"confidence level of 100%", [](TRegistry &R) { R.WriteFloat("CIValue", 1.0); },
         [](const OptionsSettings &S) { return S.CIValue == 0.95; }},
        {"flag ratio of 0", [](TRegistry &R) { R.WriteFloat("CIFlag", 0.0); },
         [](const OptionsSettings &S) { return S.CIFlag == 1.0; }},
        {"interval type 3",
         [](TRegistry &R) {
             R.WriteInteger("AgeIntervalType", 3);
             R.WriteFloat("RangeEnd", 40);
         },
         [](const OptionsSettings &S) { return S.AgeIntervalType == 0; }},
        {"database kind 3",
         [](TRegistry &R) {
             R.WriteInteger("LoadDbType", 3);
             R.WriteInteger("LoadDbIndex", 1);
         },
         [](const OptionsSettings &S) { return S.LoadDbType == -1 && !S.ReloadDatabase; }},
    };
    for (const Case &C : Cases) {
        std::filesystem::remove(Dir / "Perlix.ini");
        {
            TRegistry R;
            C.Store(Open(R));
        }
        OptionsSettings S;
        // Starting values unlike the defaults show that the read resets these fields: were they
        // left alone, CIValue would still be 0.5, not 0.95.
        S.CIValue = 0.5;
        S.CIFlag = 0.5;
        S.AgeIntervalType = 1;
        S.ReadSettings("");
        EXPECT_TRUE(C.Holds(S)) << C.Name;
        EXPECT_TRUE(DialogScript::Messages().empty()) << C.Name;
    }
}

} // namespace
