#pragma once
// The keys of the settings file, in the order they are read: each key's
// name, the type it is stored as, its default, and the range a stored value
// must lie in to be used. Every read and write goes through its key, so a
// value of the wrong type, one that is not finite, or one outside its range
// never reaches the program, and a partial write leaves out exactly the
// keys marked for the full write.
#include "engine/OutputAgeStruct.h"

#include <climits>
#include <cmath>
#include <limits>
#include <string_view>

enum class SettingType {
    Bool, // stored as an integer; any value but 0 is true
    Integer,
    Float,
    String, // the range bounds its length
};

// What becomes of a stored value of the right type that lies outside its
// key's range.
enum class OutOfRange {
    Damaged, // named among the damaged values; what the program had stays
    Default, // the key's default, silently
};

// Which writes store a key.
enum class WrittenBy {
    AnyWrite,
    FullWrite, // what only the end of a run knows: the window, directories,
               // fonts, warnings and the auto-save file
    Installer, // only read, then removed
};

struct SettingKey
{
    const char *Name;
    SettingType Type;
    // The value the program starts from; NaN where the main window keeps
    // its own.
    double Default;
    double Low;
    double High;
    OutOfRange Beyond;
    WrittenBy Writer;
    // The ends left out of the range.
    bool LowOpen = false;
    bool HighOpen = false;

    constexpr bool Holds(double Value) const
    {
        return (LowOpen ? Value > Low : Value >= Low) && (HighOpen ? Value < High : Value <= High);
    }
};

namespace setting_range {
inline constexpr double Int32Low = INT32_MIN;
inline constexpr double Int32High = INT32_MAX;
inline constexpr double Everything = std::numeric_limits<double>::infinity();
inline constexpr double WindowKeeps = std::numeric_limits<double>::quiet_NaN();
} // namespace setting_range

// clang-format off
inline constexpr SettingKey kSettingKeys[] = {
    // Left by an installation: the settings of earlier versions are merged.
    {"FirstRun", SettingType::String, 0, 0, setting_range::Everything, OutOfRange::Damaged, WrittenBy::Installer},
    {"ParamWRatio", SettingType::Float, setting_range::WindowKeeps, 0, 1, OutOfRange::Damaged, WrittenBy::FullWrite},
    {"WinIsMaximized", SettingType::Bool, setting_range::WindowKeeps, setting_range::Int32Low, setting_range::Int32High, OutOfRange::Damaged, WrittenBy::FullWrite},
    {"WinX", SettingType::Integer, setting_range::WindowKeeps, setting_range::Int32Low, setting_range::Int32High, OutOfRange::Damaged, WrittenBy::FullWrite},
    {"WinY", SettingType::Integer, setting_range::WindowKeeps, setting_range::Int32Low, setting_range::Int32High, OutOfRange::Damaged, WrittenBy::FullWrite},
    {"WinW", SettingType::Integer, setting_range::WindowKeeps, setting_range::Int32Low, setting_range::Int32High, OutOfRange::Damaged, WrittenBy::FullWrite},
    // Unscaled: read back multiplied by the screen's scale.
    {"WinH", SettingType::Integer, setting_range::WindowKeeps, setting_range::Int32Low, setting_range::Int32High, OutOfRange::Damaged, WrittenBy::FullWrite},
    // Empty: the catalogue's default directory of the kind.
    {"ProtectedDbDir", SettingType::String, 0, 0, setting_range::Everything, OutOfRange::Damaged, WrittenBy::FullWrite},
    {"UserDbDir", SettingType::String, 0, 0, setting_range::Everything, OutOfRange::Damaged, WrittenBy::FullWrite},
    {"SADbDir", SettingType::String, 0, 0, setting_range::Everything, OutOfRange::Damaged, WrittenBy::FullWrite},
    {"ShowSplashScreen", SettingType::Bool, 1, setting_range::Int32Low, setting_range::Int32High, OutOfRange::Damaged, WrittenBy::AnyWrite},
    {"ShowExportWarning", SettingType::Bool, 1, setting_range::Int32Low, setting_range::Int32High, OutOfRange::Damaged, WrittenBy::FullWrite},
    {"ShowZeroAgeWarning", SettingType::Bool, 1, setting_range::Int32Low, setting_range::Int32High, OutOfRange::Damaged, WrittenBy::FullWrite},
    // The auto-save session; when it is set, the database keys are not.
    {"LoadSession", SettingType::String, 0, 0, setting_range::Everything, OutOfRange::Damaged, WrittenBy::AnyWrite},
    {"LoadDbType", SettingType::Integer, -1, 0, 2, OutOfRange::Default, WrittenBy::AnyWrite},
    {"LoadDbIndex", SettingType::Integer, -1, 0, 32767, OutOfRange::Default, WrittenBy::AnyWrite},
    {"OverwriteExistingAutoSaveFile", SettingType::Bool, 0, setting_range::Int32Low, setting_range::Int32High, OutOfRange::Damaged, WrittenBy::FullWrite},
    {"DeleteAutoSaveFileOnLoad", SettingType::Bool, 1, setting_range::Int32Low, setting_range::Int32High, OutOfRange::Damaged, WrittenBy::FullWrite},
    {"AbsenceOfOtherCauses", SettingType::Bool, 0, setting_range::Int32Low, setting_range::Int32High, OutOfRange::Damaged, WrittenBy::AnyWrite},
    {"CalculateCI", SettingType::Bool, 1, setting_range::Int32Low, setting_range::Int32High, OutOfRange::Damaged, WrittenBy::AnyWrite},
    {"CIValue", SettingType::Float, kDefaultConfidenceLevel, 0, 1, OutOfRange::Default, WrittenBy::AnyWrite, true, true},
    {"CIFlag", SettingType::Float, 1.0, 0, 1, OutOfRange::Default, WrittenBy::AnyWrite, true, false},
    {"LastIntervalOpen", SettingType::Bool, 1, setting_range::Int32Low, setting_range::Int32High, OutOfRange::Damaged, WrittenBy::AnyWrite},
    // An AgeIntervalKind.
    {"AgeIntervalType", SettingType::Integer, kDefaultIntervals, kDefaultIntervals, kCustomIntervals, OutOfRange::Default, WrittenBy::AnyWrite},
    {"RangeStart", SettingType::Float, 0, 0, kOpenAge, OutOfRange::Damaged, WrittenBy::AnyWrite},
    {"RangeEnd", SettingType::Float, 0, 0, kOpenAge, OutOfRange::Damaged, WrittenBy::AnyWrite},
    {"RangeInterval", SettingType::Float, 5, 0, kOpenAge, OutOfRange::Damaged, WrittenBy::AnyWrite},
    // One key a custom age, its number after the name: "CustomInterval0"...
    {"CustomInterval", SettingType::Float, 0, 0, kOpenAge, OutOfRange::Damaged, WrittenBy::AnyWrite},
    {"ShowCI", SettingType::Bool, setting_range::WindowKeeps, setting_range::Int32Low, setting_range::Int32High, OutOfRange::Damaged, WrittenBy::AnyWrite},
    // Beyond the window's formats the window keeps its own.
    {"OutputFormat", SettingType::Integer, -1, 0, setting_range::Int32High, OutOfRange::Default, WrittenBy::AnyWrite},
    {"ResetIntervalsOnDbOpen", SettingType::Bool, 0, setting_range::Int32Low, setting_range::Int32High, OutOfRange::Damaged, WrittenBy::AnyWrite},
    {"TableFontName", SettingType::String, setting_range::WindowKeeps, 1, 255, OutOfRange::Damaged, WrittenBy::FullWrite},
    {"TableFontSize", SettingType::Integer, setting_range::WindowKeeps, 1, 400, OutOfRange::Damaged, WrittenBy::FullWrite},
    {"TableFontColor", SettingType::Integer, setting_range::WindowKeeps, setting_range::Int32Low, setting_range::Int32High, OutOfRange::Damaged, WrittenBy::FullWrite},
    // Bold, italic, underline and strike-out; other bits are dropped.
    {"TableFontStyle", SettingType::Integer, setting_range::WindowKeeps, setting_range::Int32Low, setting_range::Int32High, OutOfRange::Damaged, WrittenBy::FullWrite},
};
// clang-format on

// The key of that name; a name not in the table does not compile.
consteval const SettingKey &SettingKeyNamed(std::string_view Name)
{
    for (const SettingKey &K : kSettingKeys)
        if (Name == K.Name)
            return K;
    throw "no such setting key";
}

// The default of a key, in the type of the setting it starts.
struct SettingDefaultValue
{
    double Value;
    template <class T> constexpr operator T() const { return static_cast<T>(Value); }
};
consteval SettingDefaultValue SettingDefault(std::string_view Name)
{
    return SettingDefaultValue{SettingKeyNamed(Name).Default};
}
