/*
 * Reads the ini-style dictionary that describes an exported table and refuses exports whose
 * options do not suit the import. The constructor does all of it through Read: it opens the
 * dictionary, takes the file names, sorts the listed variables into format variables and
 * statistics, then reads and checks the export options. The section and name lookups go back to
 * the same open dictionary later; on a default-constructed object they find nothing and answer
 * null or an empty name.
 */
#include "dbui/TImportTB.h"

#include "kq/core/KqException.h"
#include "kq/core/KqIOInterface.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniSection.h"

#include <cstring>

namespace {

constexpr const char *kClassName = "TImportTB";

struct Statistic
{
    const char *name;
    int32_t bit;
};

// Each name has its own bit, so a set of statistics fits one integer: "Crude Rate" with "Count"
// gives 1 + 256 = 257. The bits must agree with the constants GetHasRates tests.
constexpr Statistic kStatistics[] = {
    {"Crude Rate", 1},
    {"Age-Adjusted Rate", 2},
    {"Crude Rate/Trend", 4},
    {"Age-Adjusted Rate/Trend", 8},
    {"Trend", 16},
    {"Standard Error", 32},
    {"Lower Confidence Interval", 64},
    {"Upper Confidence Interval", 128},
    {"Count", 256},
    {"Population", 512},
    {"Column Percent", 1024},
    {"Cumulative Column Percent", 2048},
    {"Row Percent", 4096},
    {"Cumulative Row Percent", 8192},
};

// A key of a section, empty when the section or the key is missing.
KqString Value(KqIniFile &ini, const char *section, const char *key)
{
    const int32_t index = ini.GetSectionIndex(section, 0, false);
    if (index < 0)
        return KqString("");
    return KqString(ini.GetSection(index)->GetString(key, ""));
}

} // namespace

TImportTB::TImportTB() = default;

TImportTB::TImportTB(const char *path)
{
    KqWithCallpath("TImportTB(char *)", kClassName, [&] { Read(path); });
}

TImportTB::~TImportTB() = default;

std::unique_ptr<TImportTB> TImportTB::Clone() const
{
    return KqWithCallpath("Clone()", kClassName,
                          [&] { return std::make_unique<TImportTB>(*this); });
}

TImportTB::Dictionary::Dictionary() = default;

TImportTB::Dictionary::Dictionary(const char *path)
    : m_path(path), m_ini(std::make_unique<KqIniFile>(path, true, false, KQIO_READ))
{
}

// Opens the file again at the same path instead of sharing the other's reader, so the file must
// still be readable when a copy is made. A dictionary without a file copies as one without a file.
TImportTB::Dictionary::Dictionary(const Dictionary &other) : m_path(other.m_path)
{
    if (other.m_ini)
        m_ini = std::make_unique<KqIniFile>(m_path.GetCString(), true, false, KQIO_READ);
}

TImportTB::Dictionary::~Dictionary() = default;

// Compares the paths and whether each has a reader, not the contents of the files.
bool TImportTB::Dictionary::operator==(const Dictionary &other) const
{
    return m_path == other.m_path && (m_ini == nullptr) == (other.m_ini == nullptr);
}

void TImportTB::Read(const char *path)
{
    // Must come first: everything below reads through m_dictionary. SetExportOptions comes last
    // and throws on an unsuitable export, which makes the constructor fail.
    m_dictionary = Dictionary(path);
    KqIniFile &ini = *m_dictionary.Ini();
    m_outputFile = Value(ini, "System", "Output filename");
    m_matrixFile = Value(ini, "System", "Matrix filename");
    SetVarStatNums();
    SetExportOptions(path);
}

// The variable "Age" is looked up as section "Format=Age". Null means that there is no dictionary
// or no such section; SetVarStatNums relies on the latter to tell statistics from format
// variables.
KqIniSection *TImportTB::GetFormatSection(const char *variableName)
{
    return KqWithCallpath("GetFormatSection(char *)", kClassName, [&]() -> KqIniSection * {
        KqIniFile *ini = m_dictionary.Ini();
        if (!ini)
            return nullptr;
        KqString name("Format=");
        name << variableName;
        const int32_t index = ini->GetSectionIndex(name.GetCString(), 0, false);
        return index < 0 ? nullptr : ini->GetSection(index);
    });
}

KqIniSection *TImportTB::GetFormatSection(int16_t number)
{
    return KqWithCallpath("GetFormatSection(short)", kClassName, [&]() -> KqIniSection * {
        KqIniFile *ini = m_dictionary.Ini();
        if (!ini)
            return nullptr;
        // Number 3 becomes the key "Var3Name", whose value is the name handed to the other
        // overload.
        KqString key("Var");
        key << static_cast<int32_t>(number) << "Name";
        const KqString name = Value(*ini, "Variables", key.GetCString());
        return GetFormatSection(name.GetCString());
    });
}

void TImportTB::GetVarName(KqString &name, int16_t number)
{
    KqWithCallpath("GetVarName(KqString &, short)", kClassName, [&] {
        // Cleared first, so the caller's old text does not survive when there is no dictionary.
        name = "";
        KqIniFile *ini = m_dictionary.Ini();
        if (!ini)
            return;
        KqString key("Var");
        key << static_cast<int32_t>(number) << "Name";
        name = Value(*ini, "Variables", key.GetCString());
        name.Deblank();
    });
}

// "Trend" alone does not count as a rate, while the two rate trends do.
bool TImportTB::GetHasRates() const
{
    return (m_statistics &
            (kCrudeRate | kAgeAdjustedRate | kCrudeRateTrend | kAgeAdjustedRateTrend)) != 0;
}

void TImportTB::SetVarStatNums()
{
    KqWithCallpath("SetVarStatNums()", kClassName, [&] {
        m_formatVarCount = 0;
        m_statCount = 0;
        m_statistics = 0;
        // The numbering must have no gaps: with Var1Name, Var2Name and Var4Name the loop ends at 3
        // and the fourth is not counted. Stopping below INT16_MAX keeps ++n within 16 bits.
        for (int16_t n = 1; n < INT16_MAX; ++n) {
            KqString name;
            GetVarName(name, n);
            if (name.GetIsEmpty())
                break;
            if (GetFormatSection(name.GetCString()) != nullptr) {
                ++m_formatVarCount;
            } else {
                // A name without a format section is counted here even when SetStatistic does not
                // know it; then no bit is set.
                ++m_statCount;
                SetStatistic(name);
            }
        }
        // True for no format variable or just one.
        m_noCohortVariables = m_formatVarCount < 2;
    });
}

// The whole name must match a table entry exactly, letter case included.
void TImportTB::SetStatistic(const KqString &name)
{
    // A statistic named twice is still one statistic: its bit is set once.
    for (const Statistic &s : kStatistics)
        if (std::strcmp(name.GetCString(), s.name) == 0)
            m_statistics |= s.bit;
}

void TImportTB::SetExportOptions(const char *path)
{
    KqWithCallpath("SetExportOptions(char *)", kClassName, [&] {
        KqIniFile &ini = *m_dictionary.Ini();
        const char *options = "Export Options";
        m_variableFormat = Value(ini, options, "Variable format");
        m_numericFormat = m_variableFormat == "numeric";
        const KqString delimiter = Value(ini, options, "Field delimiter");
        // An unknown or missing delimiter becomes '\0' and is not refused here; the missing
        // character below works the same way.
        m_fieldDelimiter = delimiter == "tab"          ? '\t'
                           : delimiter == "space"      ? ' '
                           : delimiter == "comma"      ? ','
                           : delimiter == "semi-colon" ? ';'
                                                       : '\0';
        const KqString missing = Value(ini, options, "Missing character");
        m_missingCharacter = missing == "space" ? ' ' : missing == "period" ? '.' : '\0';
        // These flags are true only for the exact text "true", so a missing key reads as false.
        // For the thousands separators that leads to a refusal below, for the flags and variable
        // names to acceptance.
        m_gzipped = Value(ini, options, "GZipped") == "true";
        m_quotedFields = Value(ini, options, "Fields with delimiter in quotes") == "true";
        m_thousandsRemoved = Value(ini, options, "Remove thousands separators") == "true";
        m_flagsIncluded = Value(ini, options, "Flags included") == "true";
        m_varNamesIncluded = Value(ini, options, "Variable names included") == "true";

        KqString message;
        // Only the first problem found is reported: an export that is not numeric and also
        // includes flags gets the message about numeric output alone.
        if (!m_numericFormat) {
            message << "Error with file" << path
                    << ".  Variables must be output in their numeric representations.";
        } else if (!m_thousandsRemoved) {
            message << "Error with file " << path
                    << ". You must remove all thousands separators when exporting from "
                       "Tabulor.  "
                    << "Export the data from Tabulor, and select the checkbox \"Remove All "
                       "Thousands Separators (Commas)\".";
        } else if (m_flagsIncluded) {
            message << "Error with file " << path
                    << ". You must remove all flags (footnotes, prefix and suffix characters) "
                       "when exporting from Tabulor.";
        } else if (m_varNamesIncluded) {
            message << "You must not output variable names when exporting from Tabulor.  "
                    << "Export the data from Tabulor, and do not select the checkbox \"Output "
                       "Variable Names Before Data\".";
        }
        // The message goes in as an argument to "%s", so a percent sign in the path is not taken
        // for a format code.
        if (!message.GetIsEmpty())
            KqThrowException("%s", kClassName, message.GetCString());
    });
}
