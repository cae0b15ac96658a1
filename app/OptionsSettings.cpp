/*
 * Keeps the program's options and fits the output ages to the current database. ReadSettings loads
 * the stored options, InitNewDatabase replaces the age bounds with a database's facts and fits the
 * ages again, and PrepareRun turns the result into the settings of one calculation. They share the
 * interval type, the range fields and OutputAges. For default and range intervals BuildOutputAges
 * derives the list; for custom intervals the list itself is the user's choice. SetRangeIntervals
 * and ResetToDefaultIntervals leave the list as it was, so BuildOutputAges has to follow them.
 */
#include "app/OptionsSettings.h"

#include "app/Catalog.h"
#include "database/DbKind.h"
#include "app/MainWindow.h"
#include "app/ProgramName.h"
#include "app/WindowUtils.h"
#include "database/AppFiles.h"
#include "kq/core/KqException.h"
#include "platform/os/OsFile.h"
#include "platform/os/OsPaths.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TRegistry.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// Reads the first bytes of a file; fewer when it is shorter.
std::string FileStart(const AnsiString &Path, size_t Count)
{
    std::ifstream In(Path, std::ios::binary);
    std::string Bytes(Count, '\0');
    In.read(Bytes.data(), static_cast<std::streamsize>(Count));
    // The count is 0 when the file did not open, so a missing file gives an empty string.
    Bytes.resize(static_cast<size_t>(In.gcount()));
    return Bytes;
}

bool IsPerlixDatabaseFile(const AnsiString &Path)
{
    // The explicit length compares every byte of the mark, zero bytes included. A shorter file
    // gives a shorter string and so does not match.
    return FileStart(Path, sizeof kDatabaseFileMagic) ==
           std::string(kDatabaseFileMagic, sizeof kDatabaseFileMagic);
}

// How many output ages a range gives, as a double so that no size can
// overflow the count; NaN when the range cannot be counted.
double RangeCount(double Start, double End, double Size)
{
    // NaN fails every ordered comparison, so callers write their limits as !(Count < limit) to
    // refuse it together with counts that are too large.
    if (!std::isfinite(Start) || !std::isfinite(End) || !std::isfinite(Size) || Size <= 0)
        return NAN;
    // Only whole intervals count: 0 to 87 by 5 gives 17, the same as 0 to 85. An end below the
    // start gives zero or a negative count.
    return std::trunc((End - Start) / Size);
}

} // namespace

AnsiString AgeText(double Age)
{
    char Text[64];
    std::snprintf(Text, sizeof Text, "%.*f", GetDecimalPlaces(Age), Age);
    return Text;
}

// Format must consume exactly one double; a longer result is cut to 63 characters.
AnsiString Formatted(const char *Format, double Value)
{
    char Text[64];
    std::snprintf(Text, sizeof Text, Format, Value);
    return Text;
}

OptionsSettings::OptionsSettings()
    : RegistryKey(ProgramSettingsKey()), ProgramDirectory(GetExeDirectory())
{
}

void OptionsSettings::SetCIValue(double Value) { CIValue = UsableConfidenceLevel(Value); }

// The ratio has to lie above 0 and at most 1; 0, negatives, 1.5 or NaN all become 1.0.
void OptionsSettings::SetCIFlag(double Value) { CIFlag = Value > 0 && Value <= 1 ? Value : 1.0; }

// Turning the session on turns the database on with it; turning it off leaves ReloadDatabase as it
// was.
void OptionsSettings::SetReloadSession(bool Value)
{
    ReloadSession = Value;
    if (Value)
        ReloadDatabase = true;
}

void OptionsSettings::SetLoadSession(const AnsiString &Path)
{
    LoadSession = Path;
    // An empty path clears the name but does not switch reloading off.
    if (!Path.empty())
        SetReloadSession(true);
}

void OptionsSettings::SetLoadDatabase(int16_t Kind, int16_t Number)
{
    // Reloading needs both a kind and a number; either one missing switches it off, though both
    // values are stored as given.
    ReloadDatabase = Kind != kDbNoKind && Number != -1;
    LoadDbType = Kind;
    LoadDbIndex = Number;
}

void OptionsSettings::SetShowWarning(WarningQuestion Kind, bool Value)
{
    if (Kind == kAskBeforeDiscardingReports)
        ShowExportWarning = Value;
    else if (Kind == kAskBeforeZeroAge)
        ShowZeroAgeWarning = Value;
}

AnsiString OptionsSettings::DefaultAutoSaveFile() const
{
    // The file name is appended without a separator, so ProgramDirectory must end with a slash.
    if (os::DirectoryWritable(ProgramDirectory))
        return ProgramDirectory + "autoload.lm";
    return os::DocumentsDirectory() + "Perlix/autoload.lm";
}

// ---- The settings file ---------------------------------------------------------

void OptionsSettings::ReadSettings(const AnsiString &CommandLine)
{
    if (!CommandLine.empty()) {
        // The session test comes first, and a file that is neither kind is reported without
        // stopping the settings from being read.
        if (IsPerlixSessionFile(CommandLine.c_str())) {
            CommandLineSession = CommandLine;
            SessionFromCommandLine = true;
        } else if (IsPerlixDatabaseFile(CommandLine)) {
            CommandLineDatabaseFile = CommandLine;
        } else {
            ReportCommandLineFile(CommandLine);
        }
    }
    const SettingsReadReport Read = SettingsStore(RegistryKey).Read(*this);
    // A file that cannot be read as settings would keep nothing written
    // to it either: it goes aside.
    if (Read.NotASettingsFile) {
        SetSettingsFileAside("it is not a settings file");
        return;
    }
    FirstRunAfterInstall = Read.FirstRun;
    if (!Read.UnorderedAges.empty()) {
        AnsiString List;
        for (double Age : Read.UnorderedAges)
            List += (List.empty() ? "" : ", ") + AgeText(Age);
        // The ages refused by the store are only listed in the message; the type changes to
        // default here, before FitReadAges looks at it.
        ResetToDefaultIntervals(
            ("The custom output ages kept in the settings (" + List +
             ") are not increasing.\nThe default output age intervals are used instead.")
                .c_str());
    }
    // Has to run before a damaged file is set aside below, because that step writes this object's
    // values to a fresh file.
    FitReadAges(Read.AgesRead);
    const std::vector<AnsiString> &Damaged = Read.Damaged;
    if (!Damaged.empty()) {
        AnsiString Names;
        // Each step closes the previous quotation mark and opens the next, and the text after the
        // loop closes the last: A, B and C read "A", "B" and "C" are damaged.
        for (size_t I = 0; I < Damaged.size(); ++I)
            Names += (I == 0                    ? "\""
                      : I + 1 == Damaged.size() ? "\" and \""
                                                : "\", \"") +
                     Damaged[I];
        SetSettingsFileAside((Damaged.size() == 1 ? "the value " : "the values ") + Names +
                             (Damaged.size() == 1 ? "\" is damaged" : "\" are damaged"));
    }
}

void OptionsSettings::FitReadAges(bool AgesRead)
{
    // The stored flag holds only where the database has an open end.
    SetLastIntervalOpen(LastIntervalOpen);
    // Without stored ages there is nothing more to fit, but the flag above has been checked by
    // then.
    if (!AgesRead)
        return;
    if (AgeIntervalType == kRangeIntervals) {
        // Passing the fields through their own setter applies its bounds and its replacement for
        // an unusable size.
        SetRangeIntervals(RangeInterval, RangeEnd, RangeStart);
    } else if (AgeIntervalType == kCustomIntervals) {
        // The store gives the open end with the stored flag.
        if (!LastIntervalOpen && !OutputAges.empty() && OutputAges.back() == OpenEnd)
            OutputAges.pop_back();
        // A single age bounds no interval. With the open end off, a stored 50 and OpenEnd shrink
        // to 50 alone, and the default intervals take over.
        if (OutputAges.size() >= 2) {
            SetCustomIntervals(nullptr, true);
            // Runs after the zero age may have been added, since that age counts towards the
            // limit.
            KeepCustomAgesWithinLimit();
        } else {
            AgeIntervalType = kDefaultIntervals;
        }
    }
}

void OptionsSettings::KeepCustomAgesWithinLimit()
{
    const bool Open = !OutputAges.empty() && OutputAges.back() == OpenEnd;
    // One place is held back for the open end, so the list ends with at most MaxOutputAges
    // entries. Ages are dropped from the top of the list, and an OpenEnd entry after them is kept.
    const size_t Room = static_cast<size_t>(MaxOutputAges - 1);
    const size_t Ages = OutputAges.size() - (Open ? 1 : 0);
    if (Ages > Room)
        OutputAges.erase(OutputAges.begin() + static_cast<std::ptrdiff_t>(Room),
                         OutputAges.begin() + static_cast<std::ptrdiff_t>(Ages));
}

void OptionsSettings::SetSettingsFileAside(const AnsiString &Why)
{
    const AnsiString Path = TRegistry::FileName();
    const AnsiString Aside = SettingsStore::SetFileAside();
    AnsiString Text = "The settings file " + Path + " could not be read: " + Why + ".\r\n";
    if (!Aside.empty()) {
        Text += "It has been set aside as " + Aside +
                ", and the settings that could not be read start from their defaults.";
        // A fresh file, so that this run's settings are kept; the user
        // hears of the file once.
        FSettingsProblemShown = true;
        // Partial, so no session is written from here. The flag set above also keeps a failed
        // write from showing a second message.
        WriteSettings(true);
    } else {
        Text += "The settings that could not be read start from their defaults.";
    }
    Application->MessageBox(Text, "Warning", MB_OK | MB_ICONWARNING);
}

void OptionsSettings::SetAutoSaveFileAside()
{
    // Left in place, the file would never be written again (an existing
    // file is kept unless the user asked otherwise), nor ever read.
    const AnsiString Aside = AsideName(LoadSession);
    AnsiString Text =
        "The session saved at the end of the last run, " + LoadSession + ", could not be read.";
    if (os::RenameFile(Aside, LoadSession))
        Text += "\r\nIt has been set aside as " + Aside + ".";
    Application->MessageBox(Text, "Warning", MB_OK | MB_ICONWARNING);
}

void OptionsSettings::ReportCommandLineFile(const AnsiString &Path)
{
    // The tests form a chain in which each cause is considered only after the earlier ones are
    // ruled out. The last reason rests on ReadSettings having tried both file kinds before
    // calling.
    AnsiString Why;
    if (os::DirectoryExists(Path))
        Why = "it is a folder, not a file";
    else if (!os::PathExists(Path))
        Why = "it does not exist";
    else if (os::PathFileSize(Path) == 0)
        Why = "it is empty";
    else if (!std::ifstream(Path, std::ios::binary).good())
        Why = "it cannot be read";
    else
        Why = "it is neither a Perlix session file nor a Perlix database file";
    Application->MessageBox("The file " + Path + " was not opened: " + Why + ".", "Warning",
                            MB_OK | MB_ICONWARNING);
}

void OptionsSettings::WriteSettings(bool Partial)
{
    // The session goes first: neither it nor the other settings depend on
    // the other being kept.
    AnsiString SessionProblem;
    // The session is written only on a full save with a main window and a file name present. An
    // existing file stays untouched unless overwriting was chosen.
    if (ReloadSession && !Partial && frmMain && !LoadSession.empty() &&
        (OverwriteExistingAutoSaveFile || !os::PathExists(LoadSession))) {
        // A failure is held as text instead of leaving the method, so the settings below are still
        // written.
        try {
            frmMain->WriteSessionFile(LoadSession);
        } catch (const KqException &E) {
            SessionProblem = E.GetMessage();
        } catch (const std::exception &E) {
            SessionProblem = "Error writing session file " + LoadSession + ":\r\n" + E.what();
        }
    }
    const bool Kept = SettingsStore(RegistryKey).Write(*this, Partial);
    // The user hears of what will be missing at the next start.
    if (!SessionProblem.empty())
        Application->MessageBox("The session could not be saved for the next start.\r\n\r\n" +
                                    SessionProblem,
                                "Warning", MB_OK | MB_ICONWARNING);
    // Shown once per object, however often the settings are written.
    if (!Kept && !FSettingsProblemShown) {
        FSettingsProblemShown = true;
        Application->MessageBox("The settings could not be kept in " + TRegistry::FileName() + ".",
                                "Warning", MB_OK | MB_ICONWARNING);
    }
}

// Copies the catalogue's present state into the settings. The current database is taken only when
// it is to be reloaded; otherwise the stored kind and number stay as they are.
void CollectCatalogSettings(Settings &Into, Catalog &Db)
{
    Into.ProtectedDbDir = Db.GetDbDir(kDbProtected);
    Into.UserDbDir = Db.GetDbDir(kDbUserDefined);
    Into.SADbDir = Db.GetDbDir(kDbSensitivityAnalysis);
    if (Into.ReloadDatabase) {
        Into.LoadDbType = Db.GetCurrentDbType();
        Into.LoadDbIndex = Db.GetCurrentDbNumber();
    }
}

void OptionsSettings::ImportOldIniFile()
{
    const AnsiString Path = ProgramDirectory + "perlix.ini";
    if (!os::PathExists(Path))
        return;
    // A file that cannot be read is left in place and nothing is written.
    if (!SettingsStore::ReadOldIniFile(Path, *this))
        return;
    // Imported values get the same fitting as stored ones: flag first, then the range or the
    // custom list, because BuildOutputAges reads both the flag and the range.
    SetLastIntervalOpen(LastIntervalOpen);
    if (AgeIntervalType == kRangeIntervals)
        SetRangeIntervals(RangeInterval, RangeEnd, RangeStart);
    if (AgeIntervalType == kCustomIntervals) {
        SetCustomIntervals(nullptr, true);
        KeepCustomAgesWithinLimit();
    } else {
        BuildOutputAges(true);
    }
    WriteSettings(true);
    // With the old file gone, the next start does not import it again over newer settings.
    os::RemoveFile(Path);
}

// ---- Output ages -----------------------------------------------------------

void OptionsSettings::SetRangeIntervals(double Size, double End, double Start)
{
    const bool Current = dbCatalog && dbCatalog->HasCurrentDatabase();
    // Also catches NaN, which fails the comparison and gives DbFirstAge.
    RangeStart = Start > DbFirstAge ? Start : DbFirstAge;
    // The upper bound means something only while a database is current; without one the end is
    // kept as given and fitted in InitNewDatabase.
    RangeEnd = Current ? std::min(End, DbLastAge) : End;
    RangeInterval = Size;
    // Start 90 and end 100 with a last age of 85 would leave 90 to 85, so the whole span 0 to 85
    // is used instead.
    if (RangeEnd < RangeStart && Current) {
        RangeStart = 0;
        RangeEnd = DbLastAge;
    }
    // Written as a negation so that NaN is replaced along with zero and negative sizes;
    // BuildOutputAges divides by this value.
    if (!(RangeInterval > 0))
        RangeInterval = 5.0;
}

// The last interval can be open only if the database's last age group is. The wish is not
// remembered when refused.
void OptionsSettings::SetLastIntervalOpen(bool Value) { LastIntervalOpen = DbOpenEnded && Value; }

void OptionsSettings::SetDbOpenEnded(bool Value)
{
    DbOpenEnded = Value;
    // A later open-ended database does not bring the flag back; it has to be set again.
    if (!Value)
        LastIntervalOpen = false;
}

void OptionsSettings::SetCIPossible(bool Value) { CIPossible = Value; }

void OptionsSettings::ResetToDefaultIntervals(const char *Message)
{
    // Changes the type alone. A null message makes the change silently.
    AgeIntervalType = kDefaultIntervals;
    if (Message)
        Application->MessageBox(Message, "Alert", MB_OK);
}

void OptionsSettings::SetOnlyFiveYearIntervals(bool Value)
{
    OnlyFiveYearIntervals = Value;
    // Lifting the restriction changes no ages; only imposing it can.
    if (!Value)
        return;
    const char *Reset = "Estimates calculated with the selected database must\n"
                        "be made at five-year age intervals.  Output ages have been reset.";
    if (AgeIntervalType == kRangeIntervals) {
        // Tested before counting, so a zero or negative size also ends here.
        if (RangeInterval < 5) {
            ResetToDefaultIntervals(Reset);
            return;
        }
        const double N = RangeCount(RangeStart, RangeEnd, RangeInterval);
        if (!(N <= MaxOutputAges)) {
            ResetToDefaultIntervals(Reset);
            return;
        }
        const int O = DbOpenEnded && LastIntervalOpen ? 1 : 0;
        if (RangeEnd - RangeStart > (N - O) * RangeInterval) {
            RangeEnd = RangeStart + 5 * N;
            for (int32_t Guard = 0; RangeEnd > DbLastAge && Guard <= MaxOutputAges; ++Guard)
                RangeEnd -= 5;
            Application->MessageBox(
                "Output ages have been adjusted so that all intervals are at least five years.",
                "Alert", MB_OK);
        }
    } else if (AgeIntervalType == kCustomIntervals && HasShortAgeInterval(OutputAges)) {
        ResetToDefaultIntervals(Reset);
    }
}

void OptionsSettings::BuildOutputAges(bool AddZero)
{
    // Custom ages are never derived; they stay exactly as they are, whatever AddZero says.
    if (AgeIntervalType == kCustomIntervals)
        return;
    if (AgeIntervalType == kRangeIntervals) {
        // No size, or more ages than a list holds: the default intervals.
        const double Count = RangeCount(RangeStart, RangeEnd, RangeInterval);
        // The limit leaves room for the extras: at most MaxOutputAges - 4 whole intervals, one
        // each for the open end, the partial interval and the zero age, and one entry more than
        // intervals, making MaxOutputAges.
        if (!(Count > -MaxOutputAges && Count < MaxOutputAges - 3))
            AgeIntervalType = kDefaultIntervals;
    }
    double Start, End, Size;
    if (AgeIntervalType == kRangeIntervals) {
        Start = RangeStart;
        End = RangeEnd;
        Size = RangeInterval;
    } else {
        Start = DbFirstAge;
        End = DbLastAge;
        Size = 5;
        const double Count = RangeCount(Start, End, Size);
        // Unlike a range, the default has nothing to fall back on, so an uncountable span leaves
        // the list empty.
        if (!(Count > -MaxOutputAges)) {
            OutputAges.clear();
            return;
        }
        // A span that is too long is shortened to the largest count that still fits with all the
        // extras.
        if (Count >= MaxOutputAges - 3)
            End = Start + Size * (MaxOutputAges - 4);
    }
    int32_t N = static_cast<int32_t>(std::trunc((End - Start) / Size));
    int32_t Open = 0, Partial = 0, Zero = 0;
    if (LastIntervalOpen) {
        ++N;
        Open = 1;
    }
    // The end is off the grid when whole intervals do not reach it. From 0 to 87 by 5, N is 17 and
    // 87 exceeds 85, so one shorter interval from 85 to 87 is added.
    if (End - Start > (N - Open) * Size) {
        ++N;
        Partial = 1;
    }
    if (AddZero && Start != 0) {
        ++N;
        Zero = 1;
    }
    // A reversed range can count below zero: start 20, end 5 and size 5 give N = -3, or -2 with
    // the zero age. Converted to a size, that would be enormous.
    if (N + 1 <= 0) {
        OutputAges.clear();
        return;
    }
    OutputAges.assign(static_cast<size_t>(N + 1), 0.0);
    // With a zero age, entry 0 already holds 0.0 from the assignment, so filling starts at entry
    // 1.
    int32_t Index = Zero;
    double Age = Start;
    // Stops short of the places kept for the partial end and the open end. For 0 to 87 by 5 with
    // an open end, N is 19: 18 entries run from 0 to 85, then come 87 and OpenEnd.
    while (Index < N + 1 - Open - Partial) {
        OutputAges[static_cast<size_t>(Index++)] = Age;
        Age += Size;
    }
    if (Partial && Index < N + 1)
        OutputAges[static_cast<size_t>(Index++)] = End;
    if (Open && Index < N + 1)
        OutputAges[static_cast<size_t>(Index++)] = OpenEnd;
}

void OptionsSettings::SetCustomIntervals(const std::vector<double> *Ages, bool AddZero)
{
    AgeIntervalType = kCustomIntervals;
    // A copy is needed because the list is cleared next and may itself be the source: null for
    // Ages means the present list.
    const std::vector<double> Given = Ages ? *Ages : OutputAges;
    OutputAges.clear();
    if (AddZero && !Given.empty() && Given.front() != 0)
        OutputAges.push_back(0.0);
    OutputAges.insert(OutputAges.end(), Given.begin(), Given.end());
}

void OptionsSettings::AddZeroInterval()
{
    // An empty list stays empty, and a list already starting at 0 is not given a second one.
    if (!OutputAges.empty() && OutputAges.front() != 0)
        OutputAges.insert(OutputAges.begin(), 0.0);
}

void OptionsSettings::GetOutputAgeStruct(OutputAgeStruct &Out) const
{
    Out.kind = AgeIntervalType;
    Out.intervalSize = RangeInterval;
    switch (AgeIntervalType) {
    case kDefaultIntervals:
        Out.firstAge = DbFirstAge;
        Out.lastAge = DbLastAge;
        break;
    case kRangeIntervals:
        // The user's own bounds are given, so a range from 20 has firstAge 20 even when the list
        // below starts with an added 0.
        Out.firstAge = RangeStart;
        Out.lastAge = RangeEnd;
        break;
    default:
        Out.firstAge = OutputAges.empty() ? 0.0 : OutputAges.front();
        Out.lastAge = 0.0;
        // The last age is the one before OpenEnd: 0, 50 and OpenEnd give 50. The size test keeps a
        // list holding nothing but OpenEnd from being read before its start.
        if (!OutputAges.empty())
            Out.lastAge = OutputAges.back() == OpenEnd && OutputAges.size() > 1
                              ? OutputAges[OutputAges.size() - 2]
                              : OutputAges.back();
        break;
    }
    Out.outputAges = OutputAges;
}

RunSettings OptionsSettings::PrepareRun()
{
    if (AgeIntervalType == kCustomIntervals) {
        const std::vector<double> Ages = OutputAges;
        SetCustomIntervals(&Ages, true);
    } else {
        // May turn an uncountable range into default intervals, so the struct is filled only
        // afterwards and carries the type really used.
        BuildOutputAges(true);
    }
    RunSettings Run;
    GetOutputAgeStruct(Run.Ages);
    Run.LastIntervalOpen = LastIntervalOpen;
    // The user's choice stands; a database of rates has no limits to give.
    Run.CalculateCI = CalculateCI && CIPossible;
    Run.ConfidenceLevel = CIValue;
    Run.AbsenceOfOtherCauses = AbsenceOfOtherCauses;
    return Run;
}

void OptionsSettings::InitNewDatabase(const DatabaseFacts &Db)
{
    // The flags come before the list is built at the end, since BuildOutputAges depends on
    // LastIntervalOpen.
    SetDbOpenEnded(Db.OpenEnded);
    SetCIPossible(!Db.UsesRates);
    // The choice is kept for the next database of counts; the user hears
    // that this one gives no limits.
    if (!CIPossible && CalculateCI) {
        Application->MessageBox(
            "Confidence intervals cannot be calculated with this database,\n"
            "since the database is defined in terms of rates.  Only databases defined in\n"
            "terms of counts and populations can have confidence intervals calculated.",
            "Alert", MB_OK);
    }
    SetOnlyFiveYearIntervals(Db.OnlyFiveYearIntervals);
    DbFirstAge = 0;
    DbLastAge = Db.LastAge;
    // Turns an infinite or NaN age into -1, the catalogue's value for no last age.
    if (!std::isfinite(DbLastAge))
        DbLastAge = -1;
    // An end of 0 counts as not chosen yet and takes the database's last age.
    if (RangeEnd == 0)
        RangeEnd = DbLastAge;
    if (ResetIntervalsOnDbOpen)
        AgeIntervalType = kDefaultIntervals;
    const AnsiString Bounds = "[" + AgeText(DbFirstAge) + ", " + AgeText(DbLastAge) + "]";
    if (AgeIntervalType == kRangeIntervals) {
        // Only the message is given here; the range itself is adjusted further down. A last age of
        // 0 or less sets no upper bound.
        if ((RangeEnd > DbLastAge && DbLastAge > 0) || RangeStart < DbFirstAge)
            Application->MessageBox("One or more of the output age intervals is out of bounds " +
                                        Bounds + " in the new database.\n" +
                                        "Intervals have been reset to comply with new database.",
                                    "Alert", MB_OK);
    } else if (AgeIntervalType == kCustomIntervals) {
        bool Removed = false;
        // Goes from the back so that erasing an entry does not shift those still to be looked at.
        // OpenEnd is spared although it lies above the last age.
        for (size_t I = OutputAges.size(); I-- > 0;) {
            const double Age = OutputAges[I];
            if ((Age < DbFirstAge || Age > DbLastAge) && Age != OpenEnd) {
                OutputAges.erase(OutputAges.begin() + static_cast<std::ptrdiff_t>(I));
                Removed = true;
            }
        }
        if (Removed)
            Application->MessageBox(
                "One or more of the output age intervals is out of bounds " + Bounds +
                    "  in the new database.\n" +
                    "Outlying intervals have been removed to comply with new database.",
                "Alert", MB_OK);
    }
    // Done for every interval type, so a range not in use also fits if it is chosen later. An end
    // of 100 becomes 85 when the last age is 85.
    if (RangeStart < DbFirstAge)
        RangeStart = DbFirstAge;
    if (RangeEnd > DbLastAge && DbLastAge > 0)
        RangeEnd = DbLastAge;
    BuildOutputAges(true);
}
