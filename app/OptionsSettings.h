#pragma once
// The options of the whole run: the stored settings (`Settings`) with the
// setters and rules that the run adds to them, the run's own state beside
// them (the command line, what the current database allows), and the
// output ages built from the chosen interval type and fitted to each newly
// loaded database. Reading and writing go through the settings store; the
// options decide what the user is told. The options dialog edits a copy
// and hands it back; the start-up reads them.
#include "app/Catalog.h"
#include "app/Settings.h"
#include "app/SettingsStore.h"
#include "database/OutputFormat.h"
#include "engine/OutputAgeStruct.h"
#include "platform/vcl/AnsiString.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// What one calculation runs with: the output ages and the options of the
// calculation, as the settings held them when it started.
struct RunSettings
{
    OutputAgeStruct Ages;
    bool LastIntervalOpen = true;
    bool CalculateCI = false;
    double ConfidenceLevel = kDefaultConfidenceLevel;
    bool AbsenceOfOtherCauses = false;
};

// The questions a user may tell not to ask again; the values are the kinds
// the question dialog is given.
enum WarningQuestion : int16_t {
    kAskBeforeDiscardingReports = 0, // export the reports a new run replaces?
    kAskBeforeZeroAge = 1,           // add the output age interval that starts at zero?
};

class OptionsSettings : public Settings
{
public:
    OptionsSettings();

    // The open end of the last interval in a list of output ages.
    static constexpr double OpenEnd = kOpenAge;

    AnsiString RegistryKey;
    // A session file named on the command line: loaded at start-up, but
    // never written or deleted as the auto-save file.
    AnsiString CommandLineSession;
    bool SessionFromCommandLine = false;
    AnsiString CommandLineDatabaseFile;
    // An installation left word that this is the first run of the
    // version: the catalogue merges the databases of earlier versions.
    bool FirstRunAfterInstall = false;
    // Whether the current database allows confidence limits (a database of
    // counts); CalculateCI stays the user's choice either way.
    bool CIPossible = false;
    bool DbOpenEnded = true;
    bool OnlyFiveYearIntervals = false;
    double DbFirstAge = 0.0;
    double DbLastAge = 0.0;

    // Where the program lies: "perlix.ini" is looked for there, and the
    // auto-save file goes there when the directory is writable.
    AnsiString ProgramDirectory;

    void SetAbsenceOfOtherCauses(bool Value) { AbsenceOfOtherCauses = Value; }
    void SetCalculateCI(bool Value) { CalculateCI = Value; }
    void SetReloadDatabase(bool Value) { ReloadDatabase = Value; }
    void SetResetIntervalsOnDbOpen(bool Value) { ResetIntervalsOnDbOpen = Value; }
    // A value not strictly between 0 and 1 becomes the default level.
    void SetCIValue(double Value);
    // A value not in (0, 1] becomes 1.0.
    void SetCIFlag(double Value);
    // True also sets ReloadDatabase.
    void SetReloadSession(bool Value);
    // A non-empty path also turns ReloadSession on.
    void SetLoadSession(const AnsiString &Path);
    void SetLoadDatabase(int16_t Kind, int16_t Number);
    void SetShowWarning(WarningQuestion Kind, bool Value);

    // The settings in the registry, through the store, with the rules of
    // the run applied. What could not be used is told, and a file that
    // could not be read is set aside; CommandLine is the program's first
    // argument.
    void ReadSettings(const AnsiString &CommandLine);
    // A partial write leaves out what only the end of the run knows (the
    // window, directories, fonts, warnings and the auto-save file). A full
    // one first saves the session to the auto-save file when it is to be
    // reloaded. The user hears of what could not be kept.
    void WriteSettings(bool Partial);
    // Reads "perlix.ini" beside the program once, stores what it held and
    // deletes it.
    void ImportOldIniFile();
    // Renames the auto-save file that could not be read at start-up, so
    // that the next exit writes it anew, and says so.
    void SetAutoSaveFileAside();
    // The auto-save file offered when none is set.
    AnsiString DefaultAutoSaveFile() const;

    // Output ages.
    void SetAgeIntervalType(int16_t Type) { AgeIntervalType = Type; }
    void SetRangeIntervals(double Size, double End, double Start);
    void SetLastIntervalOpen(bool Value);
    void SetDbOpenEnded(bool Value);
    void SetCIPossible(bool Value);
    void SetOnlyFiveYearIntervals(bool Value);
    void BuildOutputAges(bool AddZero);
    // With no ages given, the current list.
    void SetCustomIntervals(const std::vector<double> *Ages, bool AddZero);
    void AddZeroInterval();
    void GetOutputAgeStruct(OutputAgeStruct &Out) const;
    // The settings a calculation starts with. The output ages are built
    // anew first: custom ones from the stored list, which every way of
    // setting them (the options' OK, the settings, a database fit) keeps.
    RunSettings PrepareRun();
    // Fits the settings to a newly loaded database, with the alerts that
    // say what changed.
    void InitNewDatabase(const DatabaseFacts &Db);

private:
    // The rules of the run over ages just read from a store or the old
    // file: AgesRead when they held the interval type.
    void FitReadAges(bool AgesRead);
    // Custom ages just read, with the 0 added in front, cut to what a
    // calculation holds: MaxOutputAges ages with the open end, which it adds
    // to a list without one. The first ages stay, and so does the open end.
    void KeepCustomAgesWithinLimit();
    // Renames the settings file that could not be read (Why says how) so
    // that a fresh one is written, and tells the user once.
    void SetSettingsFileAside(const AnsiString &Why);
    // Tells why a file named on the command line is not opened.
    void ReportCommandLineFile(const AnsiString &Path);
    // The user has heard that the settings could not be kept.
    bool FSettingsProblemShown = false;
    void ResetToDefaultIntervals(const char *Message);
};

// The catalogue's part of the settings as a run ends: its directories and,
// when the database is to be reloaded, the current one.
void CollectCatalogSettings(Settings &Into, Catalog &Db);

// The settings of this run; null before the start-up made them.
extern OptionsSettings *appSettings;

// Text helpers the settings and the dialog share.
// The age with those decimals.
AnsiString AgeText(double Age);
// "%<Width>.<Decimals>f" of the value.
AnsiString Formatted(const char *Format, double Value);
