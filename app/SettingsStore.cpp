/*
 * Moves a Settings value between memory and the registry-style settings file, with the key table
 * deciding what each stored value may be and which writes store it. Reading goes from
 * SettingsStore::Read through ReadValues to StoredValues, which leaves a field as it was when its
 * value is absent or unusable and collects the unusable names in the report. Writing goes through
 * WrittenValues, which passes over the keys a partial write leaves out. Fields that depend on one
 * another, such as the remembered session and database or the age lists, are read and cleared in a
 * fixed order. An ini reader fills the same Settings value without the key table.
 */
#include "app/SettingsStore.h"

#include "database/DbKind.h"
#include "engine/OutputAgeStruct.h"
#include "kq/core/KqIniFile.h"
#include "platform/os/OsFile.h"
#include "platform/vcl/TRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

// Picks a name beside the file that is not in use yet: ".damaged" first, then ".damaged2",
// ".damaged3" and so on. The search ends at ".damaged999", so it cannot run on forever in a
// crowded directory.
AnsiString AsideName(const AnsiString &Path)
{
    AnsiString Aside = Path + ".damaged";
    for (int32_t N = 2; os::PathExists(Aside) && N < 1000; ++N)
        Aside = Path + ".damaged" + std::to_string(N);
    return Aside;
}

// Takes the number at the start of a text and ignores what follows, so "95%" gives 95. A text
// without a digit, or a number too large for a double, gives 0, which callers therefore cannot
// tell from a stored 0.
double LeadingNumber(const AnsiString &Text)
{
    const char *Start = Text.c_str();
    while (*Start == ' ')
        ++Start;
    // Only plain decimal numbers: no hex, no infinities.
    size_t Length = 0;
    // One sign may stand before the digits; a second one ends the number with no digit found.
    if (Start[Length] == '-' || Start[Length] == '+')
        ++Length;
    bool Digits = false;
    // Dots are taken without counting them. With "1.2.3" the whole text is copied, and strtod then
    // stops at the second dot and gives 1.2.
    while ((Start[Length] >= '0' && Start[Length] <= '9') || Start[Length] == '.') {
        Digits = Digits || Start[Length] != '.';
        ++Length;
    }
    // A lone sign or dot has nothing to convert.
    if (!Digits)
        return 0.0;
    // The copy ends where the plain characters end, so strtod does not see an "x" or an "e" behind
    // them: "0x10" gives 0 and "1e5" gives 1.
    const std::string Number(Start, Length);
    const double Value = std::strtod(Number.c_str(), nullptr);
    return std::isfinite(Value) ? Value : 0.0;
}

// Renames the settings file to a free name, so that its content is kept while a new file can take
// its place. The result is the new name, or an empty string when the rename failed.
AnsiString SettingsStore::SetFileAside()
{
    const AnsiString Path = TRegistry::FileName();
    const AnsiString Aside = AsideName(Path);
    return os::RenameFile(Aside, Path) ? Aside : AnsiString();
}

namespace {

// The stored values read one at a time, each through its key: a value of
// the wrong type, one that is not finite, or one outside its key's range is
// passed over and named (or, where the key says so, taken as its default),
// so that the others still count.
class StoredValues
{
public:
    // Both arguments are kept as references, so the registry and the list must outlive this
    // object. ReadValues passes the report's own list, which makes each name pushed here part of
    // the report.
    StoredValues(TRegistry &Registry, std::vector<AnsiString> &Damaged)
        : R(Registry), FDamaged(Damaged)
    {
    }

    // Tells only that something is stored under the name; the value may still turn out to be
    // damaged.
    bool Has(const SettingKey &Key) { return R.ValueExists(Key.Name); }

    // Flags are stored as integers, and their keys allow the whole 32-bit range, so a flag is lost
    // only when the integer cannot be read.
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
        // An absent value is no damage: the result is empty and nothing is named, so the caller's
        // setting stays.
        if (!R.ValueExists(Name))
            return std::nullopt;
        // An exception from the read, as for a value of another type, is swallowed and ends at the
        // push below, just like a value out of range under a Damaged key.
        try {
            const int32_t Value = R.ReadInteger(Name);
            if (Key.Holds(Value))
                return Value;
            // The default comes back as if it had been stored: a LoadDbType of 7 lies outside 0 to
            // 2 and gives -1, with no name in the damaged list.
            if (Key.Beyond == OutOfRange::Default)
                return static_cast<int32_t>(Key.Default);
        } catch (const std::exception &) {
        }
        FDamaged.push_back(Name);
        return std::nullopt;
    }

    std::optional<double> Float(const SettingKey &Key) { return Float(Key, Key.Name); }

    // Works as Integer does, with one more test: a value that is not finite counts as damaged even
    // where the key falls back to its default. A CIValue of 1.5 silently becomes the default
    // level, while a NaN is named.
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
        // The type is asked first, so a number stored under a text key is named as damaged rather
        // than read as text.
        if (Type == rdString || Type == rdExpandString) {
            const AnsiString Value = R.ReadString(Key.Name);
            // For texts the range bounds the length: TableFontName allows 1 to 255, so an empty
            // font name is damaged, while an empty directory is accepted.
            if (Key.Holds(static_cast<double>(Value.size())))
                return Value;
        }
        FDamaged.push_back(Key.Name);
        return std::nullopt;
    }

    // Reads a flag, number or text into the setting of that type.
    template <class T> void Into(const SettingKey &Key, T &Setting)
    {
        // The type of the setting picks the reader, and a setting is assigned only when a value
        // came back. Whatever it held before, normally the default of Settings, survives a missing
        // or damaged value.
        if constexpr (std::is_same_v<T, bool>) {
            if (auto Value = Bool(Key))
                Setting = *Value;
        } else if constexpr (std::is_floating_point_v<T>) {
            if (auto Value = Float(Key))
                Setting = *Value;
        } else if constexpr (std::is_same_v<T, AnsiString>) {
            if (auto Value = String(Key))
                Setting = *Value;
        } else {
            if (auto Value = Integer(Key))
                Setting = static_cast<T>(*Value);
        }
    }

    template <class T> void Into(const SettingKey &Key, std::optional<T> &Setting)
    {
        // The plain Into returns nothing, so damage is recognised by the growth of the damaged
        // list. Without that test a damaged value would set the optional to the zero in Value
        // instead of leaving it empty.
        T Value{};
        const size_t Before = FDamaged.size();
        // A missing key must leave the optional empty as well; otherwise an absent WinX would look
        // like a stored 0.
        if (!Has(Key))
            return;
        Into(Key, Value);
        if (FDamaged.size() == Before)
            Setting = Value;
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

    // Installer keys are passed over by full writes too, since they are read once and then
    // removed.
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
    // The suffix makes the numbered names: the CustomInterval key with "3" is stored as
    // "CustomInterval3".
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
    // The main window's values are written only where it has one.
    template <class T> void Optional(const SettingKey &Key, const std::optional<T> &Value)
    {
        // An empty optional leaves the stored value alone; it does not delete it.
        if (!Value)
            return;
        if constexpr (std::is_same_v<T, bool>)
            Bool(Key, *Value);
        else if constexpr (std::is_floating_point_v<T>)
            Float(Key, *Value);
        else if constexpr (std::is_same_v<T, AnsiString>)
            String(Key, *Value);
        else
            Integer(Key, static_cast<int32_t>(*Value));
    }
    // Deletes without asking Skips. Write uses it for the session, database and age keys, which
    // the table marks for any write, so a partial write does not remove a key that it could not
    // store again.
    void Delete(const SettingKey &Key) { R.DeleteValue(Key.Name); }

private:
    TRegistry &R;
    bool FPartial;
};

// The settings' directory of a database kind.
template <class AnySettings> auto &Directory(AnySettings &S, int16_t Kind)
{
    // Works on a const or a changeable Settings and returns a reference into it, so the reader can
    // assign through it. A kind that is neither protected nor user-defined gives the sensitivity
    // analysis directory.
    return Kind == kDbProtected     ? S.ProtectedDbDir
           : Kind == kDbUserDefined ? S.UserDbDir
                                    : S.SADbDir;
}

// The kind is used directly as the index, so the order here must follow the kinds' numbers and the
// kind must be one of the three. The loops from kDbProtected up to kDbKindCount keep to that.
constexpr const SettingKey &DirKeys(int16_t Kind)
{
    constexpr const SettingKey *Keys[] = {&SettingKeyNamed("ProtectedDbDir"),
                                          &SettingKeyNamed("UserDbDir"),
                                          &SettingKeyNamed("SADbDir")};
    return *Keys[Kind];
}

// The remembered session: a path that is not empty turns its reloading on,
// and with it the database's.
void RememberSession(Settings &S, const AnsiString &Path)
{
    // An empty path is stored but leaves both reload flags as they are.
    S.LoadSession = Path;
    if (!Path.empty()) {
        S.ReloadSession = true;
        S.ReloadDatabase = true;
    }
}

// Stores the kind and number even when they stand for no database; reloading is then off.
void RememberDatabase(Settings &S, int16_t Kind, int16_t Number)
{
    S.ReloadDatabase = Kind != kDbNoKind && Number != -1;
    S.LoadDbType = Kind;
    S.LoadDbIndex = Number;
}

// Fills the settings key by key. The order matters in two places: FirstRun comes before the splash
// screen flag, and LastIntervalOpen before the custom ages.
void ReadValues(TRegistry &Registry, Settings &S, SettingsReadReport &Report)
{
    StoredValues R(Registry, Report.Damaged);
    // The mere presence of the key marks a first run, whatever its text. It is deleted at once, so
    // a later read does not take the run for the first again.
    if (R.Has(SettingKeyNamed("FirstRun"))) {
        Report.FirstRun = true;
        Registry.DeleteValue(SettingKeyNamed("FirstRun").Name);
    }

    WindowSettings &W = S.Window;
    R.Into(SettingKeyNamed("ParamWRatio"), W.ParamSplitRatio);
    R.Into(SettingKeyNamed("WinIsMaximized"), W.Maximized);
    R.Into(SettingKeyNamed("WinX"), W.Left);
    R.Into(SettingKeyNamed("WinY"), W.Top);
    R.Into(SettingKeyNamed("WinW"), W.Width);
    R.Into(SettingKeyNamed("WinH"), W.Height);

    for (int16_t Kind = kDbProtected; Kind < kDbKindCount; ++Kind)
        R.Into(DirKeys(Kind), Directory(S, Kind));

    // A first run shows the splash screen even if a merged setting had turned it off, so the
    // override must follow the read.
    R.Into(SettingKeyNamed("ShowSplashScreen"), S.ShowSplashScreen);
    if (Report.FirstRun)
        S.ShowSplashScreen = true;
    R.Into(SettingKeyNamed("ShowExportWarning"), S.ShowExportWarning);
    R.Into(SettingKeyNamed("ShowZeroAgeWarning"), S.ShowZeroAgeWarning);

    // A readable session text settles the matter, and the database keys are then not looked at. A
    // damaged one is named and the database keys get their turn.
    if (auto Session = R.String(SettingKeyNamed("LoadSession"))) {
        RememberSession(S, *Session);
    } else if (R.Has(SettingKeyNamed("LoadDbType")) && R.Has(SettingKeyNamed("LoadDbIndex"))) {
        // Both values are read before either is tested, so that each damaged one is named. The
        // keys' ranges end at 2 and 32767, so the casts to 16 bits lose nothing; an index of 40000
        // comes back as -1 and is refused.
        const auto Type = R.Integer(SettingKeyNamed("LoadDbType"));
        const auto Index = R.Integer(SettingKeyNamed("LoadDbIndex"));
        // A key out of its range reads as "none".
        if (Type && Index && *Type >= kDbProtected && *Index >= 0)
            RememberDatabase(S, static_cast<int16_t>(*Type), static_cast<int16_t>(*Index));
    }

    R.Into(SettingKeyNamed("OverwriteExistingAutoSaveFile"), S.OverwriteExistingAutoSaveFile);
    R.Into(SettingKeyNamed("DeleteAutoSaveFileOnLoad"), S.DeleteAutoSaveFileOnLoad);
    R.Into(SettingKeyNamed("AbsenceOfOtherCauses"), S.AbsenceOfOtherCauses);
    R.Into(SettingKeyNamed("CalculateCI"), S.CalculateCI);
    // Both keys' ranges are the levels and ratios the program takes.
    R.Into(SettingKeyNamed("CIValue"), S.CIValue);
    R.Into(SettingKeyNamed("CIFlag"), S.CIFlag);
    // Must be read before the ages, since the custom list below gets its open end from this flag.
    R.Into(SettingKeyNamed("LastIntervalOpen"), S.LastIntervalOpen);

    // Without a usable type the ages in the settings stay as they were and AgesRead stays false. A
    // number outside the known kinds comes back as the default kind and does count as read.
    if (auto Type = R.Integer(SettingKeyNamed("AgeIntervalType"))) {
        Report.AgesRead = true;
        if (*Type == kRangeIntervals) {
            // The list's length tells a damaged number from a missing one. A missing RangeInterval
            // is simply 5, but a damaged one adds a name and the whole range is given up, leaving
            // the range fields untouched.
            const size_t Before = Report.Damaged.size();
            const double Start = R.Float(SettingKeyNamed("RangeStart"))
                                     .value_or(SettingKeyNamed("RangeStart").Default);
            const double End =
                R.Float(SettingKeyNamed("RangeEnd")).value_or(SettingKeyNamed("RangeEnd").Default);
            const double Size = R.Float(SettingKeyNamed("RangeInterval"))
                                    .value_or(SettingKeyNamed("RangeInterval").Default);
            // A range with a damaged end is no range the user chose.
            if (Report.Damaged.size() == Before) {
                S.AgeIntervalType = kRangeIntervals;
                S.RangeStart = Start;
                S.RangeEnd = End;
                S.RangeInterval = Size;
            } else {
                S.AgeIntervalType = kDefaultIntervals;
            }
        } else if (*Type == kCustomIntervals) {
            const SettingKey &Custom = SettingKeyNamed("CustomInterval");
            std::vector<double> Ages;
            bool Whole = true;
            // The numbers run from 0 without gaps, and the first missing name ends the list: with
            // 0, 1 and 3 stored, only two ages are read.
            for (int32_t N = 0; N < Settings::MaxOutputAges && Whole; ++N) {
                const AnsiString Name = Custom.Name + std::to_string(N);
                if (!Registry.ValueExists(Name))
                    break;
                const auto Age = R.Float(Custom, Name);
                // One damaged age ends the loop and spoils the whole list, because leaving it out
                // would silently join two intervals into one.
                Whole = Age.has_value();
                if (Whole)
                    Ages.push_back(*Age);
            }
            // The order test with less_equal demands strictly increasing ages: 10, 20, 20 is
            // refused as well as 20, 10, since equal neighbours would enclose an empty interval.
            if (!Whole) {
                S.AgeIntervalType = kDefaultIntervals;
            } else if (!std::is_sorted(Ages.begin(), Ages.end(), std::less_equal<double>())) {
                // Ages that do not increase would make intervals that end
                // before they start.
                S.AgeIntervalType = kDefaultIntervals;
                // The refused ages go into the report as they were stored, before an open end is
                // added.
                Report.UnorderedAges = Ages;
            } else {
                // The open end is not stored among the numbered ages, so it is put back here: 0
                // and 50 become 0, 50 and kOpenAge, which are two intervals.
                if (S.LastIntervalOpen)
                    Ages.push_back(kOpenAge);
                // An interval needs two bounds. A single age of 30 is enough with an open end, but
                // without one it falls back to the default intervals.
                if (Ages.size() >= 2) {
                    S.AgeIntervalType = kCustomIntervals;
                    S.OutputAges = Ages;
                } else {
                    S.AgeIntervalType = kDefaultIntervals;
                }
            }
        } else {
            S.AgeIntervalType = kDefaultIntervals;
        }
    }

    R.Into(SettingKeyNamed("ShowCI"), W.ShowCI);
    R.Into(SettingKeyNamed("OutputFormat"), W.OutputFormat);
    R.Into(SettingKeyNamed("ResetIntervalsOnDbOpen"), S.ResetIntervalsOnDbOpen);

    R.Into(SettingKeyNamed("TableFontName"), W.FontName);
    R.Into(SettingKeyNamed("TableFontSize"), W.FontSize);
    R.Into(SettingKeyNamed("TableFontColor"), W.FontColor);
    // The mask keeps the four lowest bits, so a stored 19 becomes 3. A missing or damaged style
    // leaves the window's value empty.
    if (auto Style = R.Integer(SettingKeyNamed("TableFontStyle")))
        W.FontStyle = *Style & 15;
}

} // namespace

// Fills the given settings and reports what was odd on the way. Fields without a usable stored
// value keep what the caller put in, so the caller should start from a Settings with its defaults.
SettingsReadReport SettingsStore::Read(Settings &Into) const
{
    SettingsReadReport Report;
    // A file that cannot be read as settings would keep nothing written to
    // it either.
    if (TRegistry::FileDamaged()) {
        // Returns before a registry object exists, with the settings untouched; the caller learns
        // of the damage from the flag alone.
        Report.NotASettingsFile = true;
        return Report;
    }
    try {
        TRegistry Registry;
        // The key is opened without being made, so a first start with nothing stored leaves the
        // defaults and an empty report.
        if (Registry.OpenKey(FKey, false))
            ReadValues(Registry, Into, Report);
    } catch (...) {
        // What was read so far stays.
    }
    return Report;
}

// Stores the settings and tells whether that worked. A full write returns the outcome of its
// commit; a partial one returns true once its values are set. Failures, including the exception
// thrown just below, end in the handler as false.
bool SettingsStore::Write(const Settings &From, bool Partial) const
{
    try {
        TRegistry Registry;
        if (!Registry.OpenKey(FKey, true))
            throw ERegistryException("The settings key cannot be made.");
        // Written at once at the end: the file holds the old settings or
        // the new ones, never some of each.
        Registry.DeferWrites();
        WrittenValues R(Registry, Partial);
        const WindowSettings &W = From.Window;
        R.Bool(SettingKeyNamed("ShowSplashScreen"), From.ShowSplashScreen);
        // All three are removed before one choice is stored. A LoadSession left from an earlier
        // run would win over the database keys at the next read. With both reload flags off,
        // nothing is remembered.
        R.Delete(SettingKeyNamed("LoadSession"));
        R.Delete(SettingKeyNamed("LoadDbType"));
        R.Delete(SettingKeyNamed("LoadDbIndex"));
        if (From.ReloadSession) {
            R.String(SettingKeyNamed("LoadSession"), From.LoadSession);
        } else if (From.ReloadDatabase) {
            R.Integer(SettingKeyNamed("LoadDbType"), From.LoadDbType);
            R.Integer(SettingKeyNamed("LoadDbIndex"), From.LoadDbIndex);
        }
        R.Bool(SettingKeyNamed("AbsenceOfOtherCauses"), From.AbsenceOfOtherCauses);
        R.Bool(SettingKeyNamed("CalculateCI"), From.CalculateCI);
        R.Float(SettingKeyNamed("CIValue"), From.CIValue);
        R.Float(SettingKeyNamed("CIFlag"), From.CIFlag);
        R.Optional(SettingKeyNamed("ShowCI"), W.ShowCI);
        R.Optional(SettingKeyNamed("OutputFormat"), W.OutputFormat);
        R.Integer(SettingKeyNamed("AgeIntervalType"), From.AgeIntervalType);
        const SettingKey &Custom = SettingKeyNamed("CustomInterval");
        // The old range and ages go first, so that the file holds numbers for the current interval
        // type alone.
        R.Delete(SettingKeyNamed("RangeStart"));
        R.Delete(SettingKeyNamed("RangeEnd"));
        R.Delete(SettingKeyNamed("RangeInterval"));
        // Stops at the first missing number, as the reader does. Without this, going from five
        // custom ages to three would leave CustomInterval3 and CustomInterval4 behind, and the
        // next read would take them as part of the new list.
        for (int32_t N = 0; N <= Settings::MaxOutputAges; ++N)
            if (!Registry.DeleteValue(Custom.Name + std::to_string(N)))
                break;
        if (From.AgeIntervalType == kRangeIntervals) {
            R.Float(SettingKeyNamed("RangeStart"), From.RangeStart);
            R.Float(SettingKeyNamed("RangeEnd"), From.RangeEnd);
            R.Float(SettingKeyNamed("RangeInterval"), From.RangeInterval);
        } else if (From.AgeIntervalType == kCustomIntervals) {
            // The open end is left out because the reader adds it again from LastIntervalOpen: 0,
            // 50 and kOpenAge are stored as two ages. Stored as well, it would come back twice and
            // the list would be refused or carry a doubled end.
            size_t Count = From.OutputAges.size();
            if (Count > 0 && From.OutputAges.back() == kOpenAge)
                --Count;
            for (size_t I = 0; I < Count; ++I)
                R.Float(Custom, From.OutputAges[I], std::to_string(I));
        }
        R.Bool(SettingKeyNamed("LastIntervalOpen"), From.LastIntervalOpen);
        R.Bool(SettingKeyNamed("ResetIntervalsOnDbOpen"), From.ResetIntervalsOnDbOpen);
        // The rest only a full write stores (the table says which).
        R.Optional(SettingKeyNamed("WinIsMaximized"), W.Maximized);
        R.Optional(SettingKeyNamed("WinX"), W.Left);
        R.Optional(SettingKeyNamed("WinY"), W.Top);
        R.Optional(SettingKeyNamed("WinW"), W.Width);
        R.Optional(SettingKeyNamed("WinH"), W.Height);
        R.Bool(SettingKeyNamed("ShowExportWarning"), From.ShowExportWarning);
        R.Bool(SettingKeyNamed("ShowZeroAgeWarning"), From.ShowZeroAgeWarning);
        R.Optional(SettingKeyNamed("ParamWRatio"), W.ParamSplitRatio);
        for (int16_t Kind = kDbProtected; Kind < kDbKindCount; ++Kind)
            R.String(DirKeys(Kind), Directory(From, Kind));
        R.Optional(SettingKeyNamed("TableFontName"), W.FontName);
        R.Optional(SettingKeyNamed("TableFontSize"), W.FontSize);
        R.Optional(SettingKeyNamed("TableFontColor"), W.FontColor);
        R.Optional(SettingKeyNamed("TableFontStyle"), W.FontStyle);
        R.Bool(SettingKeyNamed("DeleteAutoSaveFileOnLoad"), From.DeleteAutoSaveFileOnLoad);
        R.Bool(SettingKeyNamed("OverwriteExistingAutoSaveFile"),
               From.OverwriteExistingAutoSaveFile);
        // A partial write is kept as the registry closes.
        return Partial || Registry.Commit();
    } catch (...) {
        // The file keeps the settings it had.
        return false;
    }
}

// Takes over the settings of an ini file. Its values do not pass through the key table, so the
// limits are checked here by hand. A false result can leave the settings partly filled, because
// each field is assigned as it is read.
bool SettingsStore::ReadOldIniFile(const AnsiString &Path, Settings &Into)
{
    try {
        KqIniFile Ini(Path.c_str(), true, false, KQIO_READ_SHARED);
        // Stands in for a section the file lacks, so that the lookups below work on a real object
        // and give their fallback values. It must outlive the references the lambda returns.
        KqIniSection Empty;
        auto Section = [&](const char *Name) -> KqIniSection & {
            KqIniSection *S = Ini.GetSection(Name);
            return S ? *S : Empty;
        };
        KqIniSection &General = Section("General");
        Into.ShowSplashScreen = General.GetBool("ShowSplashScreen", true);
        const AnsiString Session = General.GetString("LoadSession", "");
        if (!Session.empty()) {
            RememberSession(Into, Session);
        } else {
            const int32_t Db = General.GetInt("LoadDb", -1);
            const int32_t Type = General.GetInt("LoadDbType", -1);
            // The same limits as the LoadDbType and LoadDbIndex keys have; they also make the
            // casts to 16 bits lossless.
            if (Type >= kDbProtected && Type < kDbKindCount && Db >= 0 && Db <= 32767)
                RememberDatabase(Into, static_cast<int16_t>(Type), static_cast<int16_t>(Db));
        }
        KqIniSection &Calculations = Section("Calculations");
        Into.AbsenceOfOtherCauses = Calculations.GetBool("AbsenceOfOtherCauses", false);
        // A missing entry turns the intervals off here, unlike the key table's default, which is
        // on.
        Into.CalculateCI = Calculations.GetBool("CalculateCI", false);
        Into.CIValue = UsableConfidenceLevel(LeadingNumber(Calculations.GetString("CIRange", "")));
        KqIniSection &Ages = Section("AgeIntervals");
        // An unknown or missing type leaves the interval type the caller passed in.
        const AnsiString Type = Ages.GetString("Type", "");
        if (Type == "Default") {
            Into.AgeIntervalType = kDefaultIntervals;
        } else if (Type == "Range") {
            Into.AgeIntervalType = kRangeIntervals;
            Into.RangeInterval = LeadingNumber(Ages.GetString("RangeInterval", ""));
            Into.RangeEnd = LeadingNumber(Ages.GetString("RangeEnd", ""));
            Into.RangeStart = LeadingNumber(Ages.GetString("RangeStart", ""));
        } else if (Type == "Custom") {
            // Only the kind is set at this point; the ages follow further down, once
            // LastIntervalOpen is known.
            Into.AgeIntervalType = kCustomIntervals;
        }
        Into.LastIntervalOpen = Ages.GetBool("LastIntervalOpen", true);
        Into.ResetIntervalsOnDbOpen = Ages.GetBool("ResetIntervalsOnDbOpen", false);
        const double Flag = LeadingNumber(Ages.GetString("CIFlag", ""));
        // A missing flag reads as 0 and, like one above 1, becomes 1.0; a flag of 0.5 is kept.
        Into.CIFlag = Flag > 0 && Flag <= 1 ? Flag : 1.0;
        if (Into.AgeIntervalType == kCustomIntervals) {
            KqIniSection &Custom = Section("CustomIntervals");
            std::vector<double> Values;
            // The cap bounds the work on an oversized section to the number of ages the settings
            // allow.
            const int32_t Lines = std::min(Custom.GetNumLines(), Settings::MaxOutputAges);
            for (int32_t I = 0; I < Lines; ++I)
                if (KqIniLine *Line = Custom.GetLine(I))
                    Values.push_back(LeadingNumber(Line->GetValue() ? Line->GetValue() : ""));
            // A custom type without any ages cannot form intervals, so the default ones are used.
            if (Values.empty()) {
                Into.AgeIntervalType = kDefaultIntervals;
            } else {
                if (Into.LastIntervalOpen)
                    Values.push_back(kOpenAge);
                Into.OutputAges = Values;
            }
        }
        KqIniSection &Display = Section("Display");
        Into.Window.ShowCI = Display.GetBool("ShowCI", true);
        const int32_t Format = Display.GetInt("ShowResultsAs", -1);
        // A missing or negative format leaves the optional empty rather than storing -1 in it.
        if (Format >= 0)
            Into.Window.OutputFormat = Format;
        return true;
    } catch (...) {
        // The reading stops where it failed.
        return false;
    }
}
