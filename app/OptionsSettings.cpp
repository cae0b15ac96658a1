#include "app/OptionsSettings.h"

#include "app/Catalog.h"
#include "app/MainWindow.h"
#include "app/WindowUtils.h"
#include "kq/core/KqException.h"
#include "kq/core/KqIniFile.h"
#include "platform/os/OsFile.h"
#include "platform/os/OsPaths.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TRegistry.h"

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
    Bytes.resize(static_cast<size_t>(In.gcount()));
    return Bytes;
}

bool IsPerlixSessionFile(const AnsiString &Path)
{
    return FileStart(Path, 7) == std::string("PERLIX\0", 7);
}

bool IsPerlixDatabaseFile(const AnsiString &Path)
{
    return FileStart(Path, 16) == std::string("PERLIX_DATABASE\0", 16);
}

// How many output ages a range gives, as a double so that no size can
// overflow the count; NaN when the range cannot be counted.
double RangeCount(double Start, double End, double Size)
{
    if (!std::isfinite(Start) || !std::isfinite(End) || !std::isfinite(Size) || Size <= 0)
        return NAN;
    return std::trunc((End - Start) / Size);
}

const char *const DirValues[] = {"ProtectedDbDir", "UserDbDir", "SADbDir"};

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

bool HasShortAgeInterval(const std::vector<double> &Ages)
{
    for (size_t I = 1; I < Ages.size(); ++I) {
        const double D = Ages[I] - Ages[I - 1];
        if (D > 0 && D < 4.0)
            return true;
    }
    return false;
}

AnsiString Formatted(const char *Format, double Value)
{
    char Text[64];
    std::snprintf(Text, sizeof Text, Format, Value);
    return Text;
}

OptionsSettings::OptionsSettings()
    : RegistryKey("Software\\Korvo, Inc.\\Perlix\\6.3.1"), ProgramDirectory(GetExeDirectory())
{
}

void OptionsSettings::SetCIValue(double Value) { CIValue = Value > 0 && Value < 1 ? Value : 0.95; }

void OptionsSettings::SetCIFlag(double Value)
{
    CIFlag = Value > 0 && Value <= 1 ? Value : 1.0;
    if (frmMain)
        frmMain->SetReportCIFlag(CIFlag);
}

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
    ReloadDatabase = Kind != -1 && Number != -1;
    LoadDbType = Kind;
    LoadDbIndex = Number;
}

void OptionsSettings::SetShowWarning(int16_t Kind, bool Value)
{
    if (Kind == 0)
        ShowExportWarning = Value;
    else if (Kind == 1)
        ShowZeroAgeWarning = Value;
}

AnsiString OptionsSettings::DefaultAutoSaveFile() const
{
    if (os::DirectoryWritable(ProgramDirectory))
        return ProgramDirectory + "autoload.lm";
    return os::DocumentsDirectory() + "Perlix/autoload.lm";
}

// ---- Registry ---------------------------------------------------------------

void OptionsSettings::ReadSettings(const AnsiString &CommandLine)
{
    if (!CommandLine.empty()) {
        if (IsPerlixSessionFile(CommandLine)) {
            CommandLineSession = CommandLine;
            SessionFromCommandLine = true;
        } else if (IsPerlixDatabaseFile(CommandLine)) {
            CommandLineDatabaseFile = CommandLine;
        }
    }
    try {
        TRegistry Registry;
        if (Registry.OpenKey(RegistryKey, false))
            ReadRegistry(Registry, CommandLine);
    } catch (...) {
        // What was read so far stays.
    }
}

void OptionsSettings::ReadRegistry(TRegistry &R, const AnsiString &)
{
    bool FirstRun = false;
    if (R.ValueExists("FirstRun")) {
        if (dbCatalog)
            dbCatalog->MergePreviousVersions();
        FirstRun = true;
        R.DeleteValue("FirstRun");
    }

    if (frmMain) {
        if (R.ValueExists("ParamWRatio"))
            frmMain->SetParamSplitRatio(R.ReadFloat("ParamWRatio"));
        if (R.ValueExists("WinIsMaximized"))
            frmMain->SetMaximized(R.ReadBool("WinIsMaximized"));
        // A maximised window keeps the place it returns to as well.
        {
            int32_t L, T, W, H;
            frmMain->GetPlacement(L, T, W, H);
            if (R.ValueExists("WinX"))
                L = R.ReadInteger("WinX");
            if (R.ValueExists("WinY"))
                T = R.ReadInteger("WinY");
            if (R.ValueExists("WinW"))
                W = R.ReadInteger("WinW");
            if (R.ValueExists("WinH"))
                H = static_cast<int32_t>(R.ReadInteger("WinH") * ScreenScaleFactor());
            frmMain->SetPlacement(L, T, W, H);
        }
    }

    AnsiString *Dirs[] = {&ProtectedDbDir, &UserDbDir, &SADbDir};
    for (int16_t Kind = 0; Kind < 3; ++Kind) {
        if (R.ValueExists(DirValues[Kind]))
            *Dirs[Kind] = R.ReadString(DirValues[Kind]);
        if (Dirs[Kind]->empty() && dbCatalog)
            *Dirs[Kind] = dbCatalog->GetDefaultDbDir(Kind);
    }

    if (FirstRun)
        ShowSplashScreen = true;
    else if (R.ValueExists("ShowSplashScreen"))
        ShowSplashScreen = R.ReadBool("ShowSplashScreen");
    if (R.ValueExists("ShowExportWarning"))
        SetShowWarning(0, R.ReadBool("ShowExportWarning"));
    if (R.ValueExists("ShowZeroAgeWarning"))
        SetShowWarning(1, R.ReadBool("ShowZeroAgeWarning"));

    // The auto-save file is the stored one only; a session named on the
    // command line is kept apart from it.
    if (R.ValueExists("LoadSession")) {
        SetLoadSession(R.ReadString("LoadSession"));
    } else if (R.ValueExists("LoadDbType") && R.ValueExists("LoadDbIndex")) {
        const int32_t Type = R.ReadInteger("LoadDbType");
        const int32_t Index = R.ReadInteger("LoadDbIndex");
        if (Type >= 0 && Type < 3 && Index >= 0 && Index <= 32767)
            SetLoadDatabase(static_cast<int16_t>(Type), static_cast<int16_t>(Index));
    }

    if (R.ValueExists("OverwriteExistingAutoSaveFile"))
        OverwriteExistingAutoSaveFile = R.ReadBool("OverwriteExistingAutoSaveFile");
    if (R.ValueExists("DeleteAutoSaveFileOnLoad"))
        DeleteAutoSaveFileOnLoad = R.ReadBool("DeleteAutoSaveFileOnLoad");
    if (R.ValueExists("AbsenceOfOtherCauses"))
        AbsenceOfOtherCauses = R.ReadBool("AbsenceOfOtherCauses");
    if (R.ValueExists("CalculateCI"))
        CalculateCI = R.ReadBool("CalculateCI");
    if (R.ValueExists("CIValue"))
        SetCIValue(R.ReadFloat("CIValue"));
    if (R.ValueExists("CIFlag"))
        SetCIFlag(R.ReadFloat("CIFlag"));
    if (R.ValueExists("LastIntervalOpen"))
        SetLastIntervalOpen(R.ReadBool("LastIntervalOpen"));

    if (R.ValueExists("AgeIntervalType")) {
        const int32_t Type = R.ReadInteger("AgeIntervalType");
        if (Type == 1) {
            AgeIntervalType = 1;
            const double Start = R.ValueExists("RangeStart") ? R.ReadFloat("RangeStart") : 0.0;
            const double End = R.ValueExists("RangeEnd") ? R.ReadFloat("RangeEnd") : 0.0;
            const double Size = R.ValueExists("RangeInterval") ? R.ReadFloat("RangeInterval") : 5.0;
            SetRangeIntervals(Size, End, Start);
        } else if (Type == 2) {
            std::vector<double> Ages;
            for (int32_t N = 0; N < MaxOutputAges; ++N) {
                const AnsiString Name = "CustomInterval" + std::to_string(N);
                if (!R.ValueExists(Name))
                    break;
                Ages.push_back(R.ReadFloat(Name));
            }
            if (LastIntervalOpen)
                Ages.push_back(OpenEnd);
            if (Ages.size() >= 2)
                SetCustomIntervals(&Ages, true);
            else
                AgeIntervalType = 0;
        } else {
            AgeIntervalType = 0;
        }
    }

    if (frmMain && R.ValueExists("ShowCI")) {
        frmMain->SetShowConfidenceIntervalChecked(!R.ReadBool("ShowCI"));
        frmMain->ShowConfidenceIntervalClick();
    }
    if (frmMain && R.ValueExists("OutputFormat")) {
        const int32_t Format = R.ReadInteger("OutputFormat");
        if (Format >= 0 && Format < frmMain->OutputFormatCount()) {
            frmMain->SetOutputFormatIndex(Format);
            frmMain->OutputFormatChange();
        }
    }
    if (R.ValueExists("ResetIntervalsOnDbOpen"))
        ResetIntervalsOnDbOpen = R.ReadBool("ResetIntervalsOnDbOpen");

    TableFont Font;
    if (R.ValueExists("TableFontName"))
        Font.Name = R.ReadString("TableFontName");
    if (R.ValueExists("TableFontSize"))
        Font.Size = R.ReadInteger("TableFontSize");
    if (R.ValueExists("TableFontColor"))
        Font.Color = static_cast<uint32_t>(R.ReadInteger("TableFontColor"));
    if (R.ValueExists("TableFontStyle"))
        Font.Style = R.ReadInteger("TableFontStyle") & 15;
    if (frmMain)
        frmMain->SetTableFont(Font);
}

void OptionsSettings::WriteSettings(bool Partial)
{
    try {
        TRegistry R;
        if (!R.OpenKey(RegistryKey, true))
            return;
        R.WriteBool("ShowSplashScreen", ShowSplashScreen);
        R.DeleteValue("LoadSession");
        R.DeleteValue("LoadDbType");
        R.DeleteValue("LoadDbIndex");
        if (ReloadSession) {
            if (!Partial && frmMain && !LoadSession.empty() &&
                (OverwriteExistingAutoSaveFile || !os::PathExists(LoadSession))) {
                // A session that cannot be saved must not cost the other
                // settings.
                try {
                    frmMain->WriteSessionFile(LoadSession);
                } catch (...) {
                }
            }
            R.WriteString("LoadSession", LoadSession);
        } else if (ReloadDatabase && dbCatalog) {
            R.WriteInteger("LoadDbType", dbCatalog->GetCurrentDbType());
            R.WriteInteger("LoadDbIndex", dbCatalog->GetCurrentDbNumber());
        }
        R.WriteBool("AbsenceOfOtherCauses", AbsenceOfOtherCauses);
        R.WriteBool("CalculateCI", CalculateCI);
        R.WriteFloat("CIValue", CIValue);
        R.WriteFloat("CIFlag", CIFlag);
        if (frmMain) {
            R.WriteBool("ShowCI", frmMain->ShowConfidenceIntervalChecked());
            R.WriteInteger("OutputFormat", frmMain->OutputFormatIndex());
        }
        R.WriteInteger("AgeIntervalType", AgeIntervalType);
        R.DeleteValue("RangeStart");
        R.DeleteValue("RangeEnd");
        R.DeleteValue("RangeInterval");
        for (int32_t N = 0; N <= MaxOutputAges; ++N)
            if (!R.DeleteValue("CustomInterval" + std::to_string(N)))
                break;
        if (AgeIntervalType == 1) {
            R.WriteFloat("RangeStart", RangeStart);
            R.WriteFloat("RangeEnd", RangeEnd);
            R.WriteFloat("RangeInterval", RangeInterval);
        } else if (AgeIntervalType == 2) {
            size_t Count = OutputAges.size();
            if (Count > 0 && OutputAges.back() == OpenEnd)
                --Count;
            for (size_t I = 0; I < Count; ++I)
                R.WriteFloat("CustomInterval" + std::to_string(I), OutputAges[I]);
        }
        R.WriteBool("LastIntervalOpen", LastIntervalOpen);
        R.WriteBool("ResetIntervalsOnDbOpen", ResetIntervalsOnDbOpen);
        if (Partial)
            return;
        if (frmMain) {
            R.WriteBool("WinIsMaximized", frmMain->Maximized());
            int32_t L, T, W, H;
            frmMain->GetPlacement(L, T, W, H);
            R.WriteInteger("WinX", L);
            R.WriteInteger("WinY", T);
            R.WriteInteger("WinW", W);
            // The height is read back multiplied by the scale: store it
            // unscaled so that it stays the same from one start to the next.
            R.WriteInteger("WinH", static_cast<int32_t>(std::lround(H / ScreenScaleFactor())));
        }
        R.WriteBool("ShowExportWarning", ShowExportWarning);
        R.WriteBool("ShowZeroAgeWarning", ShowZeroAgeWarning);
        if (frmMain)
            R.WriteFloat("ParamWRatio", frmMain->ParamSplitRatio());
        if (dbCatalog)
            for (int16_t Kind = 0; Kind < 3; ++Kind)
                R.WriteString(DirValues[Kind], dbCatalog->GetDbDir(Kind));
        if (frmMain) {
            const TableFont Font = frmMain->GetTableFont();
            R.WriteString("TableFontName", Font.Name);
            R.WriteInteger("TableFontSize", Font.Size);
            R.WriteInteger("TableFontColor", static_cast<int32_t>(Font.Color));
            R.WriteInteger("TableFontStyle", Font.Style);
        }
        R.WriteBool("DeleteAutoSaveFileOnLoad", DeleteAutoSaveFileOnLoad);
        R.WriteBool("OverwriteExistingAutoSaveFile", OverwriteExistingAutoSaveFile);
    } catch (...) {
        // The registry keeps what was written before the failure.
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
                if (Type >= 0 && Type < 3 && Db >= 0 && Db <= 32767)
                    SetLoadDatabase(static_cast<int16_t>(Type), static_cast<int16_t>(Db));
            }
            KqIniSection &Calculations = Section("Calculations");
            AbsenceOfOtherCauses = Calculations.GetBool("AbsenceOfOtherCauses", false);
            CalculateCI = Calculations.GetBool("CalculateCI", false);
            SetCIValue(LeadingNumber(Calculations.GetString("CIRange", "")));
            KqIniSection &Ages = Section("AgeIntervals");
            const AnsiString Type = Ages.GetString("Type", "");
            if (Type == "Default") {
                AgeIntervalType = 0;
            } else if (Type == "Range") {
                AgeIntervalType = 1;
                SetRangeIntervals(LeadingNumber(Ages.GetString("RangeInterval", "")),
                                  LeadingNumber(Ages.GetString("RangeEnd", "")),
                                  LeadingNumber(Ages.GetString("RangeStart", "")));
            } else if (Type == "Custom") {
                AgeIntervalType = 2;
            }
            SetLastIntervalOpen(Ages.GetBool("LastIntervalOpen", true));
            BuildOutputAges(true);
            ResetIntervalsOnDbOpen = Ages.GetBool("ResetIntervalsOnDbOpen", false);
            SetCIFlag(LeadingNumber(Ages.GetString("CIFlag", "")));
            if (AgeIntervalType == 2) {
                KqIniSection &Custom = Section("CustomIntervals");
                std::vector<double> Values;
                const int32_t Lines = std::min(Custom.GetNumLines(), MaxOutputAges);
                for (int32_t I = 0; I < Lines; ++I)
                    if (KqIniLine *Line = Custom.GetLine(I))
                        Values.push_back(LeadingNumber(Line->GetValue() ? Line->GetValue() : ""));
                if (Values.empty()) {
                    AgeIntervalType = 0;
                    BuildOutputAges(true);
                } else {
                    if (LastIntervalOpen)
                        Values.push_back(OpenEnd);
                    SetCustomIntervals(&Values, true);
                }
            }
            KqIniSection &Display = Section("Display");
            if (frmMain) {
                frmMain->SetShowConfidenceIntervalChecked(Display.GetBool("ShowCI", true));
                const int32_t Format = Display.GetInt("ShowResultsAs", -1);
                if (Format >= 0 && Format < frmMain->OutputFormatCount()) {
                    frmMain->SetOutputFormatIndex(Format);
                    frmMain->OutputFormatChange();
                }
            }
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
    AgeIntervalType = 0;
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
    if (AgeIntervalType == 1) {
        if (RangeInterval < 5) {
            ResetToDefaultIntervals(Reset);
            return;
        }
        const double N = RangeCount(RangeStart, RangeEnd, RangeInterval);
        if (!(N <= MaxOutputAges)) {
            ResetToDefaultIntervals(Reset);
            return;
        }
        const int O = LastIntervalOpenChecked() ? 1 : 0;
        if (RangeEnd - RangeStart > (N - O) * RangeInterval) {
            RangeEnd = RangeStart + 5 * N;
            for (int32_t Guard = 0; RangeEnd > DbLastAge && Guard <= MaxOutputAges; ++Guard)
                RangeEnd -= 5;
            Application->MessageBox(
                "Output ages have been adjusted so that all intervals are at least five years.",
                "Alert", MB_OK);
        }
    } else if (AgeIntervalType == 2 && HasShortAgeInterval(OutputAges)) {
        ResetToDefaultIntervals(Reset);
    }
}

void OptionsSettings::BuildOutputAges(bool AddZero)
{
    if (AgeIntervalType == 2)
        return;
    if (AgeIntervalType == 1) {
        // No size, or more ages than a list holds: the default intervals.
        const double Count = RangeCount(RangeStart, RangeEnd, RangeInterval);
        if (!(Count > -MaxOutputAges && Count < MaxOutputAges - 3))
            AgeIntervalType = 0;
    }
    double Start, End, Size;
    if (AgeIntervalType == 1) {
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

std::vector<double> OptionsSettings::GetCustomIntervals() { return OutputAges; }

void OptionsSettings::SetCustomIntervals(const std::vector<double> *Ages, bool AddZero)
{
    AgeIntervalType = 2;
    const std::vector<double> Given = Ages ? *Ages : GetCustomIntervals();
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
    case 0:
        Out.firstAge = DbFirstAge;
        Out.lastAge = DbLastAge;
        break;
    case 1:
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
    Out.outputAges.clear();
    for (double Age : OutputAges)
        Out.outputAges.push_back(Age);
}

void OptionsSettings::InitNewDatabase()
{
    try {
        if (!dbCatalog || !dbCatalog->HasCurrentDatabase())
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
            AgeIntervalType = 0;
        const AnsiString Bounds = "[" + AgeText(DbFirstAge) + ", " + AgeText(DbLastAge) + "]";
        if (AgeIntervalType == 1) {
            if ((RangeEnd > DbLastAge && DbLastAge > 0) || RangeStart < DbFirstAge)
                Application->MessageBox(
                    "One or more of the output age intervals is out of bounds " + Bounds +
                        " in the new database.\n" +
                        "Intervals have been reset to comply with new database.",
                    "Alert", MB_OK);
        } else if (AgeIntervalType == 2) {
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
