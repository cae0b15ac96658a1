#include "app/OptionsSettings.h"

#include "app/Catalog.h"
#include "database/DbKind.h"
#include "app/MainWindow.h"
#include "app/ProgramName.h"
#include "app/WindowUtils.h"
#include "database/AppFiles.h"
#include "kq/core/KqException.h"
#include "kq/core/KqIniFile.h"
#include "platform/os/OsFile.h"
#include "platform/os/OsPaths.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TRegistry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <type_traits>

namespace {

// Reads the first bytes of a file; fewer when it is shorter.
std::string FileStart(const AnsiString &Path, size_t Count)
{
    std::ifstream In(Path, std::ios::binary);
    std::string Bytes(Count, '\0');
    In.read(Bytes.data(), static_cast<std::streamsize>(Count));
    Bytes.resize(static_cast<size_t>(In.gcount()));
    return Bytes;
}

bool IsPerlixDatabaseFile(const AnsiString &Path)
{
    return FileStart(Path, sizeof kDatabaseFileMagic) ==
           std::string(kDatabaseFileMagic, sizeof kDatabaseFileMagic);
}

// How many output ages a range gives, as a double so that no size can
// overflow the count; NaN when the range cannot be counted.
double RangeCount(double Start, double End, double Size)
{
    if (!std::isfinite(Start) || !std::isfinite(End) || !std::isfinite(Size) || Size <= 0)
        return NAN;
    return std::trunc((End - Start) / Size);
}

} // namespace

double LeadingNumber(const AnsiString &Text)
{
    const char *Start = Text.c_str();
    while (*Start == ' ')
        ++Start;
    // Only plain decimal numbers: no hex, no infinities.
    size_t Length = 0;
    if (Start[Length] == '-' || Start[Length] == '+')
        ++Length;
    bool Digits = false;
    while ((Start[Length] >= '0' && Start[Length] <= '9') || Start[Length] == '.') {
        Digits = Digits || Start[Length] != '.';
        ++Length;
    }
    if (!Digits)
        return 0.0;
    const std::string Number(Start, Length);
    const double Value = std::strtod(Number.c_str(), nullptr);
    return std::isfinite(Value) ? Value : 0.0;
}

AnsiString AgeText(double Age)
{
    char Text[64];
    std::snprintf(Text, sizeof Text, "%.*f", GetDecimalPlaces(Age), Age);
    return Text;
}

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

void OptionsSettings::SetCIFlag(double Value) { CIFlag = Value > 0 && Value <= 1 ? Value : 1.0; }

void OptionsSettings::SetReloadSession(bool Value)
{
    ReloadSession = Value;
    if (Value)
        ReloadDatabase = true;
}

void OptionsSettings::SetLoadSession(const AnsiString &Path)
{
    LoadSession = Path;
    if (!Path.empty())
        SetReloadSession(true);
}

void OptionsSettings::SetLoadDatabase(int16_t Kind, int16_t Number)
{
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
    if (os::DirectoryWritable(ProgramDirectory))
        return ProgramDirectory + "autoload.lm";
    return os::DocumentsDirectory() + "Perlix/autoload.lm";
}

// ---- Registry ---------------------------------------------------------------

namespace {

// A free name beside the file for a copy that is set aside.
AnsiString AsideName(const AnsiString &Path)
{
    AnsiString Aside = Path + ".damaged";
    for (int32_t N = 2; os::PathExists(Aside) && N < 1000; ++N)
        Aside = Path + ".damaged" + std::to_string(N);
    return Aside;
}

} // namespace

void OptionsSettings::ReadSettings(const AnsiString &CommandLine)
{
    if (!CommandLine.empty()) {
        if (IsPerlixSessionFile(CommandLine.c_str())) {
            CommandLineSession = CommandLine;
            SessionFromCommandLine = true;
        } else if (IsPerlixDatabaseFile(CommandLine)) {
            CommandLineDatabaseFile = CommandLine;
        } else {
            ReportCommandLineFile(CommandLine);
        }
    }
    // A file that cannot be read as settings would keep nothing written
    // to it either: it goes aside before anything is read.
    if (TRegistry::FileDamaged()) {
        SetSettingsFileAside("it is not a settings file");
        return;
    }
    std::vector<AnsiString> Damaged;
    try {
        TRegistry Registry;
        if (Registry.OpenKey(RegistryKey, false))
            ReadRegistry(Registry, Damaged);
    } catch (...) {
        // What was read so far stays.
    }
    if (!Damaged.empty()) {
        AnsiString Names;
        for (size_t I = 0; I < Damaged.size(); ++I)
            Names += (I == 0                    ? "\""
                      : I + 1 == Damaged.size() ? "\" and \""
                                                : "\", \"") +
                     Damaged[I];
        SetSettingsFileAside((Damaged.size() == 1 ? "the value " : "the values ") + Names +
                             (Damaged.size() == 1 ? "\" is damaged" : "\" are damaged"));
    }
}

void OptionsSettings::SetSettingsFileAside(const AnsiString &Why)
{
    const AnsiString Path = TRegistry::FileName();
    const AnsiString Aside = AsideName(Path);
    AnsiString Text = "The settings file " + Path + " could not be read: " + Why + ".\r\n";
    if (os::RenameFile(Aside, Path)) {
        Text += "It has been set aside as " + Aside +
                ", and the settings that could not be read start from their defaults.";
        // A fresh file, so that this run's settings are kept; the user
        // hears of the file once.
        FSettingsProblemShown = true;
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

namespace {

// The stored values read one at a time, each through its key: a value of
// the wrong type, one that is not finite, or one outside its key's range is
// passed over and named (or, where the key says so, taken as its default),
// so that the others still count.
class StoredValues
{
public:
    StoredValues(TRegistry &Registry, std::vector<AnsiString> &Damaged)
        : R(Registry), FDamaged(Damaged)
    {
    }

    bool Has(const SettingKey &Key) { return R.ValueExists(Key.Name); }

    std::optional<bool> Bool(const SettingKey &Key)
    {
        if (auto Value = Integer(Key))
            return *Value != 0;
        return std::nullopt;
    }

    std::optional<int32_t> Integer(const SettingKey &Key) { return Integer(Key, Key.Name); }

    // Name is the key's name, with a number after it for a numbered key.
    std::optional<int32_t> Integer(const SettingKey &Key, const AnsiString &Name)
    {
        if (!R.ValueExists(Name))
            return std::nullopt;
        try {
            const int32_t Value = R.ReadInteger(Name);
            if (Key.Holds(Value))
                return Value;
            if (Key.Beyond == OutOfRange::Default)
                return static_cast<int32_t>(Key.Default);
        } catch (const std::exception &) {
        }
        FDamaged.push_back(Name);
        return std::nullopt;
    }

    std::optional<double> Float(const SettingKey &Key) { return Float(Key, Key.Name); }

    std::optional<double> Float(const SettingKey &Key, const AnsiString &Name)
    {
        if (!R.ValueExists(Name))
            return std::nullopt;
        try {
            const double Value = R.ReadFloat(Name);
            if (std::isfinite(Value) && Key.Holds(Value))
                return Value;
            if (std::isfinite(Value) && Key.Beyond == OutOfRange::Default)
                return Key.Default;
        } catch (const std::exception &) {
        }
        FDamaged.push_back(Name);
        return std::nullopt;
    }

    std::optional<AnsiString> String(const SettingKey &Key)
    {
        if (!R.ValueExists(Key.Name))
            return std::nullopt;
        const TRegDataType Type = R.GetDataType(Key.Name);
        if (Type == rdString || Type == rdExpandString) {
            const AnsiString Value = R.ReadString(Key.Name);
            if (Key.Holds(static_cast<double>(Value.size())))
                return Value;
        }
        FDamaged.push_back(Key.Name);
        return std::nullopt;
    }

    // Reads a flag or number into the setting it starts.
    template <class T> void Into(const SettingKey &Key, T &Setting)
    {
        if constexpr (std::is_same_v<T, bool>) {
            if (auto Value = Bool(Key))
                Setting = *Value;
        } else if constexpr (std::is_floating_point_v<T>) {
            if (auto Value = Float(Key))
                Setting = *Value;
        } else {
            if (auto Value = Integer(Key))
                Setting = static_cast<T>(*Value);
        }
    }

private:
    TRegistry &R;
    std::vector<AnsiString> &FDamaged;
};

// The values written, each through its key: a partial write passes over
// the keys only a full write stores.
class WrittenValues
{
public:
    WrittenValues(TRegistry &Registry, bool Partial) : R(Registry), FPartial(Partial) {}

    bool Skips(const SettingKey &Key) const
    {
        return Key.Writer == WrittenBy::Installer ||
               (FPartial && Key.Writer == WrittenBy::FullWrite);
    }

    void Bool(const SettingKey &Key, bool Value)
    {
        if (!Skips(Key))
            R.WriteBool(Key.Name, Value);
    }
    void Integer(const SettingKey &Key, int32_t Value)
    {
        if (!Skips(Key))
            R.WriteInteger(Key.Name, Value);
    }
    void Float(const SettingKey &Key, double Value, const AnsiString &Suffix = "")
    {
        if (!Skips(Key))
            R.WriteFloat(Key.Name + Suffix, Value);
    }
    void String(const SettingKey &Key, const AnsiString &Value)
    {
        if (!Skips(Key))
            R.WriteString(Key.Name, Value);
    }
    void Delete(const SettingKey &Key) { R.DeleteValue(Key.Name); }

private:
    TRegistry &R;
    bool FPartial;
};

constexpr const SettingKey &DirKeys(int16_t Kind)
{
    constexpr const SettingKey *Keys[] = {&SettingKeyNamed("ProtectedDbDir"),
                                          &SettingKeyNamed("UserDbDir"),
                                          &SettingKeyNamed("SADbDir")};
    return *Keys[Kind];
}

} // namespace

void OptionsSettings::ReadRegistry(TRegistry &Registry, std::vector<AnsiString> &Damaged)
{
    StoredValues R(Registry, Damaged);
    FirstRunAfterInstall = false;
    if (R.Has(SettingKeyNamed("FirstRun"))) {
        FirstRunAfterInstall = true;
        Registry.DeleteValue(SettingKeyNamed("FirstRun").Name);
    }

    // The main window's part, which the window applies itself.
    if (auto Ratio = R.Float(SettingKeyNamed("ParamWRatio")))
        Window.ParamSplitRatio = *Ratio;
    if (auto Maximized = R.Bool(SettingKeyNamed("WinIsMaximized")))
        Window.Maximized = *Maximized;
    if (auto X = R.Integer(SettingKeyNamed("WinX")))
        Window.Left = *X;
    if (auto Y = R.Integer(SettingKeyNamed("WinY")))
        Window.Top = *Y;
    if (auto Width = R.Integer(SettingKeyNamed("WinW")))
        Window.Width = *Width;
    if (auto Height = R.Integer(SettingKeyNamed("WinH")))
        Window.Height = *Height;

    AnsiString *Dirs[] = {&ProtectedDbDir, &UserDbDir, &SADbDir};
    for (int16_t Kind = kDbProtected; Kind < kDbKindCount; ++Kind)
        if (auto Dir = R.String(DirKeys(Kind)))
            *Dirs[Kind] = *Dir;

    R.Into(SettingKeyNamed("ShowSplashScreen"), ShowSplashScreen);
    if (FirstRunAfterInstall)
        ShowSplashScreen = true;
    R.Into(SettingKeyNamed("ShowExportWarning"), ShowExportWarning);
    R.Into(SettingKeyNamed("ShowZeroAgeWarning"), ShowZeroAgeWarning);

    // The auto-save file is the stored one only; a session named on the
    // command line is kept apart from it.
    if (auto Session = R.String(SettingKeyNamed("LoadSession"))) {
        SetLoadSession(*Session);
    } else if (R.Has(SettingKeyNamed("LoadDbType")) && R.Has(SettingKeyNamed("LoadDbIndex"))) {
        const auto Type = R.Integer(SettingKeyNamed("LoadDbType"));
        const auto Index = R.Integer(SettingKeyNamed("LoadDbIndex"));
        // A key out of its range reads as "none".
        if (Type && Index && *Type >= kDbProtected && *Index >= 0)
            SetLoadDatabase(static_cast<int16_t>(*Type), static_cast<int16_t>(*Index));
    }

    R.Into(SettingKeyNamed("OverwriteExistingAutoSaveFile"), OverwriteExistingAutoSaveFile);
    R.Into(SettingKeyNamed("DeleteAutoSaveFileOnLoad"), DeleteAutoSaveFileOnLoad);
    R.Into(SettingKeyNamed("AbsenceOfOtherCauses"), AbsenceOfOtherCauses);
    R.Into(SettingKeyNamed("CalculateCI"), CalculateCI);
    if (auto Value = R.Float(SettingKeyNamed("CIValue")))
        SetCIValue(*Value);
    if (auto Value = R.Float(SettingKeyNamed("CIFlag")))
        SetCIFlag(*Value);
    if (auto Value = R.Bool(SettingKeyNamed("LastIntervalOpen")))
        SetLastIntervalOpen(*Value);

    if (auto Type = R.Integer(SettingKeyNamed("AgeIntervalType"))) {
        if (*Type == kRangeIntervals) {
            const size_t Before = Damaged.size();
            const double Start = R.Float(SettingKeyNamed("RangeStart"))
                                     .value_or(SettingKeyNamed("RangeStart").Default);
            const double End =
                R.Float(SettingKeyNamed("RangeEnd")).value_or(SettingKeyNamed("RangeEnd").Default);
            const double Size = R.Float(SettingKeyNamed("RangeInterval"))
                                    .value_or(SettingKeyNamed("RangeInterval").Default);
            // A range with a damaged end is no range the user chose.
            if (Damaged.size() == Before) {
                AgeIntervalType = kRangeIntervals;
                SetRangeIntervals(Size, End, Start);
            } else {
                AgeIntervalType = kDefaultIntervals;
            }
        } else if (*Type == kCustomIntervals) {
            const SettingKey &Custom = SettingKeyNamed("CustomInterval");
            std::vector<double> Ages;
            bool Whole = true;
            for (int32_t N = 0; N < MaxOutputAges && Whole; ++N) {
                const AnsiString Name = Custom.Name + std::to_string(N);
                if (!Registry.ValueExists(Name))
                    break;
                const auto Age = R.Float(Custom, Name);
                Whole = Age.has_value();
                if (Whole)
                    Ages.push_back(*Age);
            }
            if (!Whole) {
                AgeIntervalType = kDefaultIntervals;
            } else if (!std::is_sorted(Ages.begin(), Ages.end(), std::less_equal<double>())) {
                // Ages that do not increase would make intervals that end
                // before they start.
                AnsiString List;
                for (double Age : Ages)
                    List += (List.empty() ? "" : ", ") + AgeText(Age);
                ResetToDefaultIntervals(
                    ("The custom output ages kept in the settings (" + List +
                     ") are not increasing.\nThe default output age intervals are used instead.")
                        .c_str());
            } else {
                if (LastIntervalOpen)
                    Ages.push_back(OpenEnd);
                if (Ages.size() >= 2)
                    SetCustomIntervals(&Ages, true);
                else
                    AgeIntervalType = kDefaultIntervals;
            }
        } else {
            AgeIntervalType = kDefaultIntervals;
        }
    }

    if (auto Shown = R.Bool(SettingKeyNamed("ShowCI")))
        Window.ShowCI = *Shown;
    if (auto Format = R.Integer(SettingKeyNamed("OutputFormat")))
        Window.OutputFormat = *Format;
    R.Into(SettingKeyNamed("ResetIntervalsOnDbOpen"), ResetIntervalsOnDbOpen);

    if (auto Name = R.String(SettingKeyNamed("TableFontName")))
        Window.FontName = *Name;
    if (auto Size = R.Integer(SettingKeyNamed("TableFontSize")))
        Window.FontSize = *Size;
    if (auto Color = R.Integer(SettingKeyNamed("TableFontColor")))
        Window.FontColor = static_cast<uint32_t>(*Color);
    if (auto Style = R.Integer(SettingKeyNamed("TableFontStyle")))
        Window.FontStyle = *Style & 15;
}

void OptionsSettings::WriteSettings(bool Partial)
{
    // The session goes first: neither it nor the other settings depend on
    // the other being kept.
    AnsiString SessionProblem;
    if (ReloadSession && !Partial && frmMain && !LoadSession.empty() &&
        (OverwriteExistingAutoSaveFile || !os::PathExists(LoadSession))) {
        try {
            frmMain->WriteSessionFile(LoadSession);
        } catch (const KqException &E) {
            SessionProblem = E.GetMessage();
        } catch (const std::exception &E) {
            SessionProblem = "Error writing session file " + LoadSession + ":\r\n" + E.what();
        }
    }
    bool Kept = false;
    try {
        TRegistry Registry;
        if (!Registry.OpenKey(RegistryKey, true))
            throw ERegistryException("The settings key cannot be made.");
        // Written at once at the end: the file holds the old settings or
        // the new ones, never some of each.
        Registry.DeferWrites();
        WrittenValues R(Registry, Partial);
        R.Bool(SettingKeyNamed("ShowSplashScreen"), ShowSplashScreen);
        R.Delete(SettingKeyNamed("LoadSession"));
        R.Delete(SettingKeyNamed("LoadDbType"));
        R.Delete(SettingKeyNamed("LoadDbIndex"));
        if (ReloadSession) {
            R.String(SettingKeyNamed("LoadSession"), LoadSession);
        } else if (ReloadDatabase && dbCatalog) {
            R.Integer(SettingKeyNamed("LoadDbType"), dbCatalog->GetCurrentDbType());
            R.Integer(SettingKeyNamed("LoadDbIndex"), dbCatalog->GetCurrentDbNumber());
        }
        R.Bool(SettingKeyNamed("AbsenceOfOtherCauses"), AbsenceOfOtherCauses);
        R.Bool(SettingKeyNamed("CalculateCI"), CalculateCI);
        R.Float(SettingKeyNamed("CIValue"), CIValue);
        R.Float(SettingKeyNamed("CIFlag"), CIFlag);
        if (Window.ShowCI)
            R.Bool(SettingKeyNamed("ShowCI"), *Window.ShowCI);
        if (Window.OutputFormat)
            R.Integer(SettingKeyNamed("OutputFormat"), *Window.OutputFormat);
        R.Integer(SettingKeyNamed("AgeIntervalType"), AgeIntervalType);
        const SettingKey &Custom = SettingKeyNamed("CustomInterval");
        R.Delete(SettingKeyNamed("RangeStart"));
        R.Delete(SettingKeyNamed("RangeEnd"));
        R.Delete(SettingKeyNamed("RangeInterval"));
        for (int32_t N = 0; N <= MaxOutputAges; ++N)
            if (!Registry.DeleteValue(Custom.Name + std::to_string(N)))
                break;
        if (AgeIntervalType == kRangeIntervals) {
            R.Float(SettingKeyNamed("RangeStart"), RangeStart);
            R.Float(SettingKeyNamed("RangeEnd"), RangeEnd);
            R.Float(SettingKeyNamed("RangeInterval"), RangeInterval);
        } else if (AgeIntervalType == kCustomIntervals) {
            size_t Count = OutputAges.size();
            if (Count > 0 && OutputAges.back() == OpenEnd)
                --Count;
            for (size_t I = 0; I < Count; ++I)
                R.Float(Custom, OutputAges[I], std::to_string(I));
        }
        R.Bool(SettingKeyNamed("LastIntervalOpen"), LastIntervalOpen);
        R.Bool(SettingKeyNamed("ResetIntervalsOnDbOpen"), ResetIntervalsOnDbOpen);
        // The rest only a full write stores (the table says which).
        if (Window.Maximized)
            R.Bool(SettingKeyNamed("WinIsMaximized"), *Window.Maximized);
        if (Window.Left)
            R.Integer(SettingKeyNamed("WinX"), *Window.Left);
        if (Window.Top)
            R.Integer(SettingKeyNamed("WinY"), *Window.Top);
        if (Window.Width)
            R.Integer(SettingKeyNamed("WinW"), *Window.Width);
        if (Window.Height)
            R.Integer(SettingKeyNamed("WinH"), *Window.Height);
        R.Bool(SettingKeyNamed("ShowExportWarning"), ShowExportWarning);
        R.Bool(SettingKeyNamed("ShowZeroAgeWarning"), ShowZeroAgeWarning);
        if (Window.ParamSplitRatio)
            R.Float(SettingKeyNamed("ParamWRatio"), *Window.ParamSplitRatio);
        if (dbCatalog)
            for (int16_t Kind = kDbProtected; Kind < kDbKindCount; ++Kind)
                R.String(DirKeys(Kind), dbCatalog->GetDbDir(Kind));
        if (Window.FontName)
            R.String(SettingKeyNamed("TableFontName"), *Window.FontName);
        if (Window.FontSize)
            R.Integer(SettingKeyNamed("TableFontSize"), *Window.FontSize);
        if (Window.FontColor)
            R.Integer(SettingKeyNamed("TableFontColor"), static_cast<int32_t>(*Window.FontColor));
        if (Window.FontStyle)
            R.Integer(SettingKeyNamed("TableFontStyle"), *Window.FontStyle);
        R.Bool(SettingKeyNamed("DeleteAutoSaveFileOnLoad"), DeleteAutoSaveFileOnLoad);
        R.Bool(SettingKeyNamed("OverwriteExistingAutoSaveFile"), OverwriteExistingAutoSaveFile);
        // A partial write is kept as the registry closes.
        Kept = Partial || Registry.Commit();
    } catch (...) {
        // The file keeps the settings it had.
    }
    // The user hears of what will be missing at the next start.
    if (!SessionProblem.empty())
        Application->MessageBox("The session could not be saved for the next start.\r\n\r\n" +
                                    SessionProblem,
                                "Warning", MB_OK | MB_ICONWARNING);
    if (!Kept && !FSettingsProblemShown) {
        FSettingsProblemShown = true;
        Application->MessageBox("The settings could not be kept in " + TRegistry::FileName() + ".",
                                "Warning", MB_OK | MB_ICONWARNING);
    }
}

void OptionsSettings::ImportOldIniFile()
{
    const AnsiString Path = ProgramDirectory + "perlix.ini";
    if (!os::PathExists(Path))
        return;
    try {
        {
            KqIniFile Ini(Path.c_str(), true, false, KQIO_READ_SHARED);
            KqIniSection Empty;
            auto Section = [&](const char *Name) -> KqIniSection & {
                KqIniSection *S = Ini.GetSection(Name);
                return S ? *S : Empty;
            };
            KqIniSection &General = Section("General");
            ShowSplashScreen = General.GetBool("ShowSplashScreen", true);
            const AnsiString Session = General.GetString("LoadSession", "");
            if (!Session.empty()) {
                SetLoadSession(Session);
            } else {
                const int32_t Db = General.GetInt("LoadDb", -1);
                const int32_t Type = General.GetInt("LoadDbType", -1);
                if (Type >= kDbProtected && Type < kDbKindCount && Db >= 0 && Db <= 32767)
                    SetLoadDatabase(static_cast<int16_t>(Type), static_cast<int16_t>(Db));
            }
            KqIniSection &Calculations = Section("Calculations");
            AbsenceOfOtherCauses = Calculations.GetBool("AbsenceOfOtherCauses", false);
            CalculateCI = Calculations.GetBool("CalculateCI", false);
            SetCIValue(LeadingNumber(Calculations.GetString("CIRange", "")));
            KqIniSection &Ages = Section("AgeIntervals");
            const AnsiString Type = Ages.GetString("Type", "");
            if (Type == "Default") {
                AgeIntervalType = kDefaultIntervals;
            } else if (Type == "Range") {
                AgeIntervalType = kRangeIntervals;
                SetRangeIntervals(LeadingNumber(Ages.GetString("RangeInterval", "")),
                                  LeadingNumber(Ages.GetString("RangeEnd", "")),
                                  LeadingNumber(Ages.GetString("RangeStart", "")));
            } else if (Type == "Custom") {
                AgeIntervalType = kCustomIntervals;
            }
            SetLastIntervalOpen(Ages.GetBool("LastIntervalOpen", true));
            BuildOutputAges(true);
            ResetIntervalsOnDbOpen = Ages.GetBool("ResetIntervalsOnDbOpen", false);
            SetCIFlag(LeadingNumber(Ages.GetString("CIFlag", "")));
            if (AgeIntervalType == kCustomIntervals) {
                KqIniSection &Custom = Section("CustomIntervals");
                std::vector<double> Values;
                const int32_t Lines = std::min(Custom.GetNumLines(), MaxOutputAges);
                for (int32_t I = 0; I < Lines; ++I)
                    if (KqIniLine *Line = Custom.GetLine(I))
                        Values.push_back(LeadingNumber(Line->GetValue() ? Line->GetValue() : ""));
                if (Values.empty()) {
                    AgeIntervalType = kDefaultIntervals;
                    BuildOutputAges(true);
                } else {
                    if (LastIntervalOpen)
                        Values.push_back(OpenEnd);
                    SetCustomIntervals(&Values, true);
                }
            }
            KqIniSection &Display = Section("Display");
            Window.ShowCI = Display.GetBool("ShowCI", true);
            const int32_t Format = Display.GetInt("ShowResultsAs", -1);
            if (Format >= 0)
                Window.OutputFormat = Format;
        }
        WriteSettings(true);
        os::RemoveFile(Path);
    } catch (...) {
        // The import stops where it failed.
    }
}

// ---- Output ages -----------------------------------------------------------

void OptionsSettings::SetRangeIntervals(double Size, double End, double Start)
{
    const bool Current = dbCatalog && dbCatalog->HasCurrentDatabase();
    RangeStart = Start > DbFirstAge ? Start : DbFirstAge;
    RangeEnd = Current ? std::min(End, DbLastAge) : End;
    RangeInterval = Size;
    if (RangeEnd < RangeStart && Current) {
        RangeStart = 0;
        RangeEnd = DbLastAge;
    }
    if (!(RangeInterval > 0))
        RangeInterval = 5.0;
}

void OptionsSettings::SetLastIntervalOpen(bool Value) { LastIntervalOpen = DbOpenEnded && Value; }

void OptionsSettings::SetDbOpenEnded(bool Value)
{
    DbOpenEnded = Value;
    if (!Value)
        LastIntervalOpen = false;
}

void OptionsSettings::SetCIPossible(bool Value) { CIPossible = Value; }

void OptionsSettings::ResetToDefaultIntervals(const char *Message)
{
    AgeIntervalType = kDefaultIntervals;
    if (Message)
        Application->MessageBox(Message, "Alert", MB_OK);
}

void OptionsSettings::SetOnlyFiveYearIntervals(bool Value)
{
    OnlyFiveYearIntervals = Value;
    if (!Value)
        return;
    const char *Reset = "Estimates calculated with the selected database must\n"
                        "be made at five-year age intervals.  Output ages have been reset.";
    if (AgeIntervalType == kRangeIntervals) {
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
    if (AgeIntervalType == kCustomIntervals)
        return;
    if (AgeIntervalType == kRangeIntervals) {
        // No size, or more ages than a list holds: the default intervals.
        const double Count = RangeCount(RangeStart, RangeEnd, RangeInterval);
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
        if (!(Count > -MaxOutputAges)) {
            OutputAges.clear();
            return;
        }
        if (Count >= MaxOutputAges - 3)
            End = Start + Size * (MaxOutputAges - 4);
    }
    int32_t N = static_cast<int32_t>(std::trunc((End - Start) / Size));
    int32_t Open = 0, Partial = 0, Zero = 0;
    if (LastIntervalOpen) {
        ++N;
        Open = 1;
    }
    if (End - Start > (N - Open) * Size) {
        ++N;
        Partial = 1;
    }
    if (AddZero && Start != 0) {
        ++N;
        Zero = 1;
    }
    if (N + 1 <= 0) {
        OutputAges.clear();
        return;
    }
    OutputAges.assign(static_cast<size_t>(N + 1), 0.0);
    int32_t Index = Zero;
    double Age = Start;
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
    const std::vector<double> Given = Ages ? *Ages : OutputAges;
    OutputAges.clear();
    if (AddZero && !Given.empty() && Given.front() != 0)
        OutputAges.push_back(0.0);
    OutputAges.insert(OutputAges.end(), Given.begin(), Given.end());
}

void OptionsSettings::AddZeroInterval()
{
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
        Out.firstAge = RangeStart;
        Out.lastAge = RangeEnd;
        break;
    default:
        Out.firstAge = OutputAges.empty() ? 0.0 : OutputAges.front();
        Out.lastAge = 0.0;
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
        BuildOutputAges(true);
    }
    RunSettings Run;
    GetOutputAgeStruct(Run.Ages);
    Run.LastIntervalOpen = LastIntervalOpen;
    Run.CalculateCI = CalculateCI;
    Run.ConfidenceLevel = CIValue;
    Run.AbsenceOfOtherCauses = AbsenceOfOtherCauses;
    return Run;
}

void OptionsSettings::InitNewDatabase()
{
    try {
        // A workspace without a cohort's data yet has no ages to fit the
        // settings to: they are fitted once it has.
        if (!dbCatalog || !dbCatalog->HasCurrentDatabase() || !dbCatalog->CurrentHasData())
            return;
        Catalog &Db = *dbCatalog;
        SetDbOpenEnded(Db.CurrentIsOpenEnded());
        SetCIPossible(!Db.CurrentUsesRates());
        if (!CIPossible && CalculateCI) {
            CalculateCI = false;
            Application->MessageBox(
                AnsiString("Confidence intervals cannot be calculated with this database,\n") +
                    "since the database is defined in terms of rates.  Only databases defined "
                    "in\n" +
                    "terms of counts and populations can have confidence intervals calculated.",
                "Alert", MB_OK);
        }
        SetOnlyFiveYearIntervals(Db.CurrentOnlyFiveYearIntervals());
        DbFirstAge = 0;
        DbLastAge = DbOpenEnded ? Db.CurrentLastAgeStart() : Db.CurrentLastAgeEnd();
        if (!std::isfinite(DbLastAge))
            DbLastAge = -1;
        if (RangeEnd == 0)
            RangeEnd = DbLastAge;
        if (ResetIntervalsOnDbOpen)
            AgeIntervalType = kDefaultIntervals;
        const AnsiString Bounds = "[" + AgeText(DbFirstAge) + ", " + AgeText(DbLastAge) + "]";
        if (AgeIntervalType == kRangeIntervals) {
            if ((RangeEnd > DbLastAge && DbLastAge > 0) || RangeStart < DbFirstAge)
                Application->MessageBox(
                    "One or more of the output age intervals is out of bounds " + Bounds +
                        " in the new database.\n" +
                        "Intervals have been reset to comply with new database.",
                    "Alert", MB_OK);
        } else if (AgeIntervalType == kCustomIntervals) {
            bool Removed = false;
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
        if (RangeStart < DbFirstAge)
            RangeStart = DbFirstAge;
        if (RangeEnd > DbLastAge && DbLastAge > 0)
            RangeEnd = DbLastAge;
        BuildOutputAges(true);
    } catch (KqException &E) {
        E.AddCallpath("InitNewDatabase()", "TfrmOptions");
        throw;
    }
}
