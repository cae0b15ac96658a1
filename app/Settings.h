#pragma once
// The settings a run keeps from one start to the next, as one plain value:
// each field the settings file holds under a key of the key table, and the
// main window's own part. The value knows no file, no window and no
// catalogue; `SettingsStore` reads and writes it, and the options of the
// run (`OptionsSettings`) apply their rules to it.
#include "app/SettingKeys.h"
#include "app/WindowSettings.h"
#include "platform/vcl/AnsiString.h"

#include <cstdint>
#include <vector>

struct Settings
{
    // Output ages are counted in 16 bits: no list holds more.
    static constexpr int32_t MaxOutputAges = 32767;

    bool ShowSplashScreen = SettingDefault("ShowSplashScreen");
    bool ShowExportWarning = SettingDefault("ShowExportWarning");
    bool ShowZeroAgeWarning = SettingDefault("ShowZeroAgeWarning");
    // The database to load at the next start, stored while ReloadDatabase
    // is on and no session is to be reloaded.
    bool ReloadDatabase = false;
    int16_t LoadDbType = SettingDefault("LoadDbType");
    int16_t LoadDbIndex = SettingDefault("LoadDbIndex");
    // The auto-save session file, stored while ReloadSession is on.
    bool ReloadSession = false;
    AnsiString LoadSession;
    bool OverwriteExistingAutoSaveFile = SettingDefault("OverwriteExistingAutoSaveFile");
    bool DeleteAutoSaveFileOnLoad = SettingDefault("DeleteAutoSaveFileOnLoad");
    // Empty: the catalogue's default directory of the kind.
    AnsiString ProtectedDbDir;
    AnsiString UserDbDir;
    AnsiString SADbDir;
    bool AbsenceOfOtherCauses = SettingDefault("AbsenceOfOtherCauses");
    bool CalculateCI = SettingDefault("CalculateCI");
    double CIValue = SettingDefault("CIValue");
    double CIFlag = SettingDefault("CIFlag");
    // An AgeIntervalKind, with the range it uses when it is the range.
    int16_t AgeIntervalType = SettingDefault("AgeIntervalType");
    double RangeStart = SettingDefault("RangeStart");
    double RangeEnd = SettingDefault("RangeEnd");
    double RangeInterval = SettingDefault("RangeInterval");
    bool LastIntervalOpen = SettingDefault("LastIntervalOpen");
    bool ResetIntervalsOnDbOpen = SettingDefault("ResetIntervalsOnDbOpen");
    // The output ages; stored only while they are custom ones, without the
    // open end that LastIntervalOpen stands for.
    std::vector<double> OutputAges;
    // The main window's part: the window applies it after the settings
    // are read and collects it before they are written at the end of a run.
    WindowSettings Window;

    bool operator==(const Settings &) const = default;
};
