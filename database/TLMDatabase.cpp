// One database: its descriptor sections, cohort variables, notes and data
// file names. The rows of a cohort are in TLMDatabaseRawData.cpp, the export
// record in TLMDatabaseExport.cpp.
#include "database/TLMDatabase.h"

#include "database/AppFiles.h"
#include "database/DescriptorLock.h"
#include "database/OpenDataFiles.h"
#include "engine/OutputAgeStruct.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniSection.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <strings.h>

namespace {

constexpr int kDescriptorOpenFlags = 0x301; // read, share read, share write

constexpr const char *kName = "Name";
constexpr const char *kNumberOfCovars = "NumberOfCovars";
constexpr const char *kUsesRates = "UsesRates";
constexpr const char *kLastAgeEnd = "LastAgeEnd";
constexpr const char *kLastAgeOpen = "LastAgeOpen";
constexpr const char *kLastAgeStart = "LastAgeStart";
constexpr const char *kImported = "Imported";

// FileKey picks these by position and IsDataFileKey searches the whole list, so the order is
// fixed, and a new kind of data file needs an entry here to be recognised as a file key.
constexpr const char *kFileKeys[] = {"IncidenceFile", "MortalityFile", "KeptIncidenceFile"};

// A kind other than the incidence and the kept incidence file falls through to the mortality key,
// so a new kind without a case of its own would read and overwrite the mortality file's name.
const char *FileKey(int16_t kind)
{
    return kind == TLMDatabase::kIncidenceFile       ? kFileKeys[0]
           : kind == TLMDatabase::kKeptIncidenceFile ? kFileKeys[2]
                                                     : kFileKeys[1];
}

// Works on a copy, because callers pass the same stem for a whole series: the stem "DbNote" with 3
// gives "DbNote3", and the stem itself stays as it was.
KqString Numbered(const KqString &stem, int32_t number)
{
    KqString key(stem);
    key << number;
    return key;
}

// The path with its extension replaced.
KqString WithExtension(const KqString &path, const char *extension)
{
    KqString result(path);
    int32_t dot = result.Find('.', 0, true);
    int32_t slash = std::max(result.Find('/', 0, true), result.Find('\\', 0, true));
    // A dot counts as the start of an extension when it lies behind the last slash. In
    // "/data.v2/rates" the dot is at 5 and the slash at 8, so nothing is cut and ".klg" gives
    // "/data.v2/rates.klg"; "/data/rates.txt" gives "/data/rates.klg".
    if (dot > slash)
        result.Truncate(static_cast<uint32_t>(dot));
    result << extension;
    return result;
}

} // namespace

const char *GetDatabaseTypeName(int16_t type)
{
    switch (type) {
    case kDbProtected:
        return "protected";
    case kDbUserDefined:
        return "user-defined";
    case kDbSensitivityAnalysis:
        return "sensitivity analysis ";
    default:
        return "unknown";
    }
}

// A null key is accepted and is no file key. The others are compared whole, so a key that merely
// starts like a file key does not match.
bool IsDataFileKey(const char *key)
{
    return key != nullptr && std::any_of(std::begin(kFileKeys), std::end(kFileKeys),
                                         [key](const char *k) { return strcasecmp(key, k) == 0; });
}

TLMDatabase::TLMDatabase(const DatabaseTypeStruct &type, int16_t index)
{
    KqWithCallpath("TLMDatabase(DatabaseTypeStruct, short)", "TLMDatabase", [&] {
        // Type, descriptor and number must be set before Init runs: it builds the section name
        // from the number, searches the descriptor for it, and names the type in its error
        // message. Index 0 becomes the section "Database1".
        m_type = type.type;
        m_descriptor = type.descriptor;
        KqFileName directory(type.directory);
        m_directory = directory.GetFullPath();
        m_number = static_cast<int16_t>(index + 1);
        TLMDatabase::Init();
        // The count is read from the section that Init has just found or made, so this cannot move
        // ahead of it.
        int16_t count = TLMDatabase::GetNumCohortVariables();
        m_varSections.assign(static_cast<size_t>(count), nullptr);
        for (int16_t i = 0; i < count; ++i) {
            KqString variable = TLMDatabase::GetVariableName(i);
            // A label section that the descriptor lacks leaves a null slot, which keeps the list
            // in step with the variable numbers. The database still opens; the methods that need
            // the variable's values raise the error later.
            m_varSections[i] =
                GetKqIniSection(m_descriptor, GetFormatSectionName(m_number, variable));
        }
    });
}

// The copy points at the same descriptor and sections as the original, so a setter called on one
// is seen by the other, and sections deleted through one must not be used through the other. The
// open data files and the import's lists are not taken over; the copy starts with none.
TLMDatabase::TLMDatabase(const TLMDatabase &other)
    : RawDataSource(other), m_sectionCreated(other.m_sectionCreated),
      m_lastAgeStart(other.m_lastAgeStart), m_type(other.m_type), m_number(other.m_number),
      m_descriptor(other.m_descriptor), m_dbSection(other.m_dbSection),
      m_cohortSections(other.m_cohortSections), m_varSections(other.m_varSections),
      m_directory(other.m_directory)
{
}

TLMDatabase::TLMDatabase() = default;

TLMDatabase::~TLMDatabase() = default;

const char *TLMDatabase::ClassName() const
{
    // The name depends on the type, so m_type has to be set before a method uses it for its call
    // path.
    return m_type == kDbSensitivityAnalysis ? "TLMSADatabase" : "TLMDatabase";
}

void TLMDatabase::SaveDescriptor()
{
    // When DeferredSaves holds the descriptor back, the change stays in memory and neither the
    // lock nor the check below is reached.
    if (m_descriptor == nullptr || DeferredSaves::HoldBack(m_descriptor))
        return;
    // Written over a descriptor another copy of the program has saved since
    // it was read, the change would take that copy's databases away.
    DescriptorLock lock(m_descriptor->GetName());
    // The check is made while the lock is held, and the lock lasts until the write is done, so
    // another copy that takes the same lock cannot save between the two. The setters change their
    // section before they come here: when this raises, the change is not in the file but is still
    // in memory.
    if (m_descriptor->ChangedOnDisk()) {
        KqGenerateException("The database descriptor file %s was changed by another copy of "
                            "Perlix since it was read, so this change was not saved.  Open the "
                            "list of databases again and repeat the change.",
                            "TLMDatabase", m_descriptor->GetName());
    }
    m_descriptor->Write(true, kDescriptorOpenFlags);
}

// Null is accepted, so callers can pass the slots of m_varSections as they are. The pointer must
// not be used afterwards; callers clear their own references.
void TLMDatabase::RemoveSection(KqIniSection *section)
{
    if (section != nullptr && m_descriptor != nullptr) {
        // The name is copied first, since the section that holds it is the one being deleted.
        KqString name(section->GetName());
        m_descriptor->DeleteSection(name);
    }
}

KqIniSection *TLMDatabase::GetCohortSection(int16_t cohort)
{
    return KqWithCallpath("GetCohortSection(short)", ClassName(), [&] {
        // An index outside the list falls back to the database section instead of failing. With no
        // cohort sections, cohort 0 and -1 therefore both read and write the database's own
        // values. The test for a negative index has to come before the cast, which would turn it
        // into a huge number.
        if (cohort != -1 && cohort >= 0 && static_cast<size_t>(cohort) < m_cohortSections.size())
            return m_cohortSections[cohort];
        return m_dbSection;
    });
}

void TLMDatabase::Init()
{
    KqWithCallpath("Init()", ClassName(), [&] {
        m_lastAgeStart = 0.0;
        m_sectionCreated = false;
        KqString name("Database");
        name << m_number;
        m_dbSection = GetKqIniSection(m_descriptor, name);
        // A section that exists is taken as it is and nothing is written, so a read-only
        // descriptor can still be opened for the databases it already holds.
        if (m_dbSection != nullptr)
            return;
        if (m_descriptor == nullptr)
            KqGenerateException("The database descriptor file is not open.", "TLMDatabase");
        // Checked before the section is made, so that a refusal leaves the descriptor in memory
        // without a new, unsaved section.
        if (!KqIOInterface::CanOpen(m_descriptor->GetName(), KQIO_WRITE)) {
            KqGenerateException(
                "The database descriptor file for %s databases (%s) is read-only.  Make sure the "
                "database descriptor file is writeable and try again.",
                "TLMDatabase", GetDatabaseTypeName(m_type), m_descriptor->GetName());
        }
        CreateDbSection();
        // Set after the section has been added and before the save, so it also holds when the save
        // raises.
        m_sectionCreated = true;
        SaveDescriptor();
    });
}

void TLMDatabase::CreateDbSection()
{
    KqWithCallpath("CreateDbSection()", ClassName(), [&] {
        KqString name("Database");
        name << m_number;
        // The section belongs to this method until AddSection returns. If that raises, it is
        // deleted here; afterwards the descriptor holds it and m_dbSection just points to it.
        auto *section = new KqIniSection(name);
        section->AddLine(kName, "unnamed");
        try {
            m_dbSection = m_descriptor->AddSection(section);
        } catch (...) {
            delete section;
            throw;
        }
    });
}

TLMDatabase *TLMDatabase::Clone() const { return new TLMDatabase(*this); }

void TLMDatabase::DeleteDatabase(bool deleteFiles)
{
    KqWithCallpath("DeleteDatabase(bool)", ClassName(), [&] {
        // The data files kept open for reading are let go first, because they may be among those
        // removed below.
        m_openFiles.reset();
        // The descriptor lets the database go before its files do: a failed
        // save leaves the database whole, a failed removal only a file.
        KqVector<KqString> files;
        // The list has to be made now: the file names are stored in the sections that the next
        // steps remove.
        if (deleteFiles)
            files = GetDbFiles(-1);
        for (auto it = m_varSections.rbegin(); it != m_varSections.rend(); ++it)
            RemoveSection(*it);
        for (auto it = m_cohortSections.rbegin(); it != m_cohortSections.rend(); ++it)
            RemoveSection(*it);
        RemoveSection(m_dbSection);
        // The sections are gone: a second deletion (after a file could not
        // be removed) must not reach them again.
        m_varSections.assign(m_varSections.size(), nullptr);
        m_cohortSections.assign(m_cohortSections.size(), nullptr);
        // From here on the getters that test for a missing section give their defaults, such as an
        // empty name or a count of 0, while the setters, which do not test, must not be called.
        m_dbSection = nullptr;
        SaveDescriptor();
        for (const KqString &file : files) {
            if (KqIOInterface::Exists(file))
                KqIOInterface::Delete(file);
        }
    });
}

KqString TLMDatabase::GetDataYears()
{
    return KqWithCallpath("GetDataYears()", ClassName(), [&] {
        return KqString(m_dbSection != nullptr ? m_dbSection->GetString("DataYears", "") : "");
    });
}

KqVector<KqString> TLMDatabase::GetDbFiles(int16_t cohort)
{
    return KqWithCallpath("GetDbFiles(short)", ClassName(), [&] {
        KqVector<KqString> candidates;
        // Only a plain name stands for a file of this database: a name that
        // reaches out of the folder is never listed, so never deleted.
        auto addPaths = [&](int16_t which) {
            for (int16_t kind : {kIncidenceFile, kMortalityFile, kKeptIncidenceFile}) {
                KqString name;
                // The name is fetched without the folder, because the test below is about the bare
                // name; the folder is put in front once the name has passed.
                GetFilePath(kind, which, name, false);
                if (!IsPlainFileName(name))
                    continue;
                KqString path(m_directory);
                path << name;
                candidates.push_back(path);
            }
        };
        addPaths(cohort);
        // For -1 the call above has covered the database section; the cohorts' own sections are
        // added here. A name found in both places is listed once, as add drops duplicates.
        if (cohort == -1) {
            for (int16_t i = 0; i < GetNumCohorts(); ++i)
                addPaths(i);
        }
        KqVector<KqString> files;
        // The result says whether the file exists, not whether it was added. The numbered loop
        // below relies on this: a file already listed must not end the series.
        auto add = [&](const KqString &name) {
            if (!KqIOInterface::Exists(name))
                return false;
            if (std::find(files.begin(), files.end(), name) == files.end())
                files.push_back(name);
            return true;
        };
        for (const KqString &candidate : candidates) {
            if (candidate.GetIsEmpty())
                continue;
            add(candidate);
            // The companions are looked for even when the data file itself is gone, so a deletion
            // also clears what was left beside it.
            add(WithExtension(candidate, ".klg"));
            add(WithExtension(candidate, ".kqs"));
            // Counts up from ".000" and stops at the first number without a file. With .000, .001
            // and .003 present, the first two are listed and .003 is not reached.
            for (int32_t n = 0;; ++n) {
                KqString extension;
                extension.printf(".%03d", n);
                if (!add(WithExtension(candidate, extension)))
                    break;
            }
        }
        return files;
    });
}

bool TLMDatabase::GetDbIncludesIncidence()
{
    return KqWithCallpath("GetDbIncludesIncidence()", ClassName(), [&] {
        KqString path;
        // The answer rests on the name in the descriptor, not on the file being there. A kept
        // incidence file has a key of its own and does not count.
        GetFilePath(kIncidenceFile, -1, path, true);
        return !path.GetIsEmpty();
    });
}

int16_t TLMDatabase::GetDbNumber() { return m_number; }

KqString TLMDatabase::GetDbName()
{
    return KqWithCallpath("GetDbName()", ClassName(), [&] {
        return KqString(m_dbSection != nullptr ? m_dbSection->GetString(kName, "") : "");
    });
}

KqIniSection *TLMDatabase::GetDbSection(int16_t) { return m_dbSection; }

int16_t TLMDatabase::GetDbType() { return m_type; }

KqIniSection *TLMDatabase::GetDesVarSection(const char *variable)
{
    return KqWithCallpath("GetDesVarSection(char *)", ClassName(), [&]() -> KqIniSection * {
        // A section gives its name with the brackets, so they are added before comparing: for
        // database 2 and the variable Sex the name wanted is "[Format=D2_Sex]". Null slots are
        // passed over, and no match gives null.
        KqString wanted("[");
        wanted << GetFormatSectionName(m_number, variable) << "]";
        for (KqIniSection *section : m_varSections) {
            if (section != nullptr && wanted == section->GetName())
                return section;
        }
        return nullptr;
    });
}

void TLMDatabase::GetFilePath(int16_t kind, int16_t cohort, KqString &path, bool withDirectory)
{
    KqWithCallpath("GetFilePath(short, short, KqString &, bool)", ClassName(), [&] {
        KqIniSection *section = GetCohortSection(cohort);
        path = section != nullptr ? section->GetString(FileKey(kind), "") : "";
        // An empty name stays empty, so that callers can test the path for a missing file. The
        // folder is put in front without a separator, so m_directory has to end with one.
        if (withDirectory && !path.GetIsEmpty())
            path.Insert(m_directory, 0);
    });
}

int16_t TLMDatabase::GetFollowbackYear()
{
    return KqWithCallpath("GetFollowbackYear()", ClassName(), [&] {
        return static_cast<int16_t>(
            m_dbSection != nullptr ? m_dbSection->GetInt("FollowbackYear", 0) : 0);
    });
}

KqString TLMDatabase::GetFootnoteKey() { return KqString("DbFootnote"); }

KqString TLMDatabase::GetNoteKey() { return KqString("DbNote"); }

KqString TLMDatabase::GetFootnotes(bool, int16_t cohort)
{
    return KqWithCallpath("GetFootnotes(bool, short)", ClassName(), [&] {
        KqIniSection *section = GetCohortSection(cohort);
        KqString stem = GetFootnoteKey();
        KqString text;
        // Reading stops at the first number that is missing or empty: with footnotes 1, 2 and 4,
        // the fourth is not shown. Without a section the loop does not start and the text is
        // empty.
        for (int32_t k = 1; section != nullptr; ++k) {
            KqString value(section->GetString(Numbered(stem, k), ""));
            if (value.GetIsEmpty())
                break;
            text << value << "\n\n\n";
        }
        return text;
    });
}

KqString TLMDatabase::GetNotes(bool indent, int16_t cohort)
{
    return KqWithCallpath("GetNotes(bool, short)", ClassName(), [&] {
        KqIniSection *section = GetCohortSection(cohort);
        KqString stem = GetNoteKey();
        KqString text;
        for (int32_t k = 1; section != nullptr; ++k) {
            KqString value(section->GetString(Numbered(stem, k), ""));
            if (value.GetIsEmpty())
                break;
            text << value << "\n\n";
        }
        // The sentence about intervals goes in front of the notes, while the four blanks go to the
        // end, where they indent whatever the caller appends.
        if (GetOnlyFiveYearIntervals()) {
            if (indent)
                text << "    ";
            text.Insert("Output age intervals must be at least five years.\n", 0);
        }
        return text;
    });
}

double TLMDatabase::GetLastAgeEnd(int16_t cohort)
{
    return KqWithCallpath("GetLastAgeEnd(short)", ClassName(), [&] {
        // The open-ended flag wins over a stored end age, which may still be in the section. With
        // neither, the result is -1.
        if (IsOpenEnded(cohort))
            return kOpenAge;
        KqIniSection *section = GetCohortSection(cohort);
        const char *text = section != nullptr ? section->GetString(kLastAgeEnd, "-1") : "-1";
        return std::strtod(text, nullptr);
    });
}

double TLMDatabase::GetLastAgeStart() { return m_lastAgeStart; }

int16_t TLMDatabase::GetNumCohorts() { return static_cast<int16_t>(m_cohortSections.size()); }

int16_t TLMDatabase::GetNumCohortVariables()
{
    return KqWithCallpath("GetNumCohortVariables()", ClassName(), [&] {
        if (m_dbSection == nullptr)
            return int16_t(0);
        // The count sizes the value-label lists: a damaged descriptor must not
        // make it negative or huge.
        int32_t count = m_dbSection->GetInt(kNumberOfCovars, 0);
        // The limit is applied before the number is narrowed. A count of 70000 gives 64, where a
        // cast alone would wrap it to 4464; -5 gives 0.
        return static_cast<int16_t>(std::clamp<int32_t>(count, 0, kMaxCohortVariables));
    });
}

bool TLMDatabase::GetOnlyFiveYearIntervals()
{
    return KqWithCallpath("GetOnlyFiveYearIntervals()", ClassName(), [&] {
        return m_dbSection != nullptr && m_dbSection->GetBool("OnlyFiveYearIntervals", false);
    });
}

// The selection holds one value index per variable, in the order of the variables, and must be at
// least as long as their count. The label shows the values' labels, as in "Selection: Sex=Male and
// Race=White", where GetSearchString uses their codes.
KqString TLMDatabase::GetSearchLabel(const KqVector<int16_t> &selection)
{
    return KqWithCallpath("GetSearchLabel(KqVector<short>)", ClassName(), [&] {
        KqString label = GetDbName();
        label << "\n";
        for (int16_t i = 0; i < GetNumCohortVariables(); ++i) {
            label << (i == 0 ? "Selection: " : " and ") << GetVariableName(i) << "="
                  << GetVariableValue(i, selection[i]);
        }
        label << "\n";
        return label;
    });
}

KqString TLMDatabase::GetSearchString(const KqVector<int16_t> &selection)
{
    return KqWithCallpath("GetSearchString(KqVector<short>)", ClassName(), [&] {
        try {
            KqString statement;
            // A database without cohort variables gives an empty statement. With two, the terms
            // join as {Sex}=1 AND {Race}=2, with the line end that GetSearchTerm adds standing
            // before the AND.
            for (int16_t i = 0; i < GetNumCohortVariables(); ++i)
                statement << (i == 0 ? "" : " AND ") << GetSearchTerm(i, selection[i]);
            return statement;
        } catch (KqException &error) {
            error.AddToMessage("Cannot construct search string for database.  Please contact "
                               "Perlix technical support.\r\n",
                               true);
            // Rethrows the same exception, so the cause, such as a code with both kinds of quote,
            // stays in the message beside the added text.
            throw;
        }
    });
}

KqString TLMDatabase::GetSearchTerm(int16_t variable, int16_t value)
{
    KqString term("{");
    term << GetVariableName(variable) << "}=";
    KqString code = GetVariableKey(variable, value);
    // A code with blanks, commas, dashes or other punctuation would be read
    // as a list, a range or an operator: it goes in quotes.
    bool plain = !code.GetIsEmpty();
    for (int32_t c = 0; c < code.GetLength(); ++c) {
        char ch = code.GetCharAt(c);
        // The ranges are spelled out, so accented letters count as not plain and get quotes. A
        // single such character is enough, and an empty code is quoted too.
        plain = plain && ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') ||
                          (ch >= 'a' && ch <= 'z') || ch == '.' || ch == '_');
    }
    if (plain) {
        term << code;
    } else {
        // The language has no escapes: the quote is the kind the code does
        // not hold.
        bool hasDouble = code.Find('"') >= 0;
        // Asked in this branch alone, since a plain code holds no quote at all. A code such as 5"
        // is written as '5"', and 01-04 as "01-04".
        if (!CodeFitsTerm(code))
            KqGenerateException("The value code %s holds both kinds of quote.", "TLMDatabase",
                                code.GetCString());
        const char *quote = hasDouble ? "'" : "\"";
        term << quote << code << quote;
    }
    term << "\r\n";
    return term;
}

bool TLMDatabase::CodeFitsTerm(const KqString &code)
{
    // One kind of quote must be absent, as GetSearchTerm needs it to enclose the code.
    return code.Find('"') < 0 || code.Find('\'') < 0;
}

KqString TLMDatabase::GetSubmission()
{
    return KqWithCallpath("GetSubmission()", ClassName(), [&] {
        return KqString(m_dbSection != nullptr ? m_dbSection->GetString("Submission", "") : "");
    });
}

KqString TLMDatabase::GetSource()
{
    return KqWithCallpath("GetSource()", ClassName(), [&] {
        return KqString(m_dbSection != nullptr ? m_dbSection->GetString("Source", "") : "");
    });
}

KqString TLMDatabase::GetPublished()
{
    return KqWithCallpath("GetPublished()", ClassName(), [&] {
        return KqString(m_dbSection != nullptr ? m_dbSection->GetString("Published", "") : "");
    });
}

bool TLMDatabase::GetUsesRates()
{
    return KqWithCallpath("GetUsesRates()", ClassName(), [&] {
        return m_dbSection != nullptr && m_dbSection->GetBool(kUsesRates, false);
    });
}

int16_t TLMDatabase::GetVariableFormatCount(int16_t variable)
{
    return KqWithCallpath("GetVariableFormatCount(short)", ClassName(), [&] {
        // The index is not checked: variable counts from 0 and must lie within m_varSections. The
        // message counts from 1, like the keys in the descriptor.
        KqIniSection *section = m_varSections[variable];
        if (section == nullptr)
            KqGenerateException("The value labels of cohort variable %d are missing.",
                                "TLMDatabase", variable + 1);
        // Values are counted and picked by short numbers: more than one
        // holds are refused by name, not wrapped to a count below zero.
        const int32_t values = section->GetNumLines();
        // The test is made on the full number before it is narrowed; 40000 lines would otherwise
        // come out as -25536.
        if (values > INT16_MAX)
            KqGenerateException("The cohort variable \"%s\" has %d values; a cohort variable "
                                "can have at most %d.",
                                "TLMDatabase", GetVariableName(variable).GetCString(),
                                static_cast<int>(values), static_cast<int>(INT16_MAX));
        return static_cast<int16_t>(values);
    });
}

KqString TLMDatabase::GetVariableName(int16_t variable)
{
    return KqWithCallpath("GetVariableName(short)", ClassName(), [&] {
        // The index counts from 0 and the keys from 1, so variable 0 is read from
        // "CohortVariable1", the key that SetCovarName writes for number 1.
        return KqString(m_dbSection != nullptr
                            ? m_dbSection->GetString(Numbered("CohortVariable", variable + 1), "")
                            : "");
    });
}

KqString TLMDatabase::GetVariableKey(int16_t variable, int16_t value)
{
    return KqWithCallpath("GetVariableKey(short, short)", ClassName(), [&] {
        KqIniSection *section = m_varSections[variable];
        if (section == nullptr)
            KqGenerateException("The value labels of cohort variable %d are missing.",
                                "TLMDatabase", variable + 1);
        // A line of the section is code=label: the key is the code that the data files hold, and
        // GetVariableValue gives the label. The value is the line's index from 0 and must be below
        // GetVariableFormatCount.
        return KqString(section->GetLine(value)->GetKey());
    });
}

KqString TLMDatabase::GetVariableValue(int16_t variable, int16_t value)
{
    return KqWithCallpath("GetVariableValue(short, short)", ClassName(), [&] {
        KqIniSection *section = m_varSections[variable];
        if (section == nullptr)
            KqGenerateException("The value labels of cohort variable %d are missing.",
                                "TLMDatabase", variable + 1);
        return KqString(section->GetLine(value)->GetValue());
    });
}

bool TLMDatabase::IsOpenEnded(int16_t cohort)
{
    return KqWithCallpath("IsOpenEnded(short)", ClassName(), [&] {
        KqIniSection *section = GetCohortSection(cohort);
        return section != nullptr && section->GetBool(kLastAgeOpen, false);
    });
}

// Replaces the label sections alone. The number of variables and their names have their own
// setters and must be brought into agreement with them, as the search methods run up to the stored
// count and index m_varSections by it.
void TLMDatabase::SetCohortVarSections(const KqVector<KqIniSection> &sections)
{
    KqWithCallpath("SetCohortVarSections(KqVector<KqIniSection>)", ClassName(), [&] {
        for (auto it = m_varSections.rbegin(); it != m_varSections.rend(); ++it)
            RemoveSection(*it);
        // Emptied before the save, so that no pointer to a removed section is left if the save
        // raises.
        m_varSections.clear();
        SaveDescriptor();
        // The full length is set first with null slots: if adding a section fails, the remaining
        // variables are reported as missing instead of being read past the end of the list.
        m_varSections.assign(sections.size(), nullptr);
        for (size_t i = 0; i < sections.size(); ++i) {
            m_descriptor->AddSection(sections.at(i));
            // Looked up again by name, because the list must point to the section in the
            // descriptor and not to the caller's.
            m_varSections.at(i) = GetKqIniSection(m_descriptor, sections.at(i).GetName());
        }
        SaveDescriptor();
    });
}

// Changes the stored name but not the label section, whose own name contains the variable's name,
// so a renamed variable needs its section set again for GetDesVarSection to find it.
void TLMDatabase::SetCovarName(int16_t number, const char *name)
{
    KqWithCallpath("SetCovarName(short, char *)", ClassName(), [&] {
        m_dbSection->SetString(Numbered("CohortVariable", number), name);
        SaveDescriptor();
    });
}

void TLMDatabase::SetDbName(const char *name)
{
    KqWithCallpath("SetDbName(char *)", ClassName(), [&] {
        // The descriptor keeps one key=value per line, so a break would cut the name short and
        // leave its rest as a line of its own.
        if (HasLineBreak(KqString(name)))
            KqGenerateException("A database name cannot hold a line break.", "TLMDatabase");
        m_dbSection->SetString(kName, name);
        SaveDescriptor();
    });
}

void TLMDatabase::SetFilePath(int16_t kind, const char *fileName, int16_t cohort)
{
    KqWithCallpath("SetFilePath(short, char *, short)", ClassName(), [&] {
        // Stores the name alone and does not touch a file. It is to be given without the folder,
        // which GetFilePath puts in front when reading.
        GetCohortSection(cohort)->SetString(FileKey(kind), fileName);
        SaveDescriptor();
    });
}

void TLMDatabase::SetNumCohortVariables(int16_t count, int16_t cohort)
{
    KqWithCallpath("SetNumCohortVariables(short, short)", ClassName(), [&] {
        // GetNumCohortVariables reads the count from the database section, the one that cohort -1
        // selects.
        GetCohortSection(cohort)->SetInt(kNumberOfCovars, count);
        SaveDescriptor();
    });
}

void TLMDatabase::SetOpenEnded(bool openEnded, int16_t cohort)
{
    KqWithCallpath("SetOpenEnded(bool, short)", ClassName(), [&] {
        // A stored end age is left in place; GetLastAgeEnd passes over it while the flag is set
        // and uses it again once the flag is cleared.
        GetCohortSection(cohort)->SetBool(kLastAgeOpen, openEnded);
        SaveDescriptor();
    });
}

void TLMDatabase::SetLastAgeEnd(double age, int16_t cohort)
{
    KqWithCallpath("SetLastAgeEnd(double, short)", ClassName(), [&] {
        KqIniSection *section = GetCohortSection(cohort);
        // A positive age is stored with two decimals, so 84.996 becomes "85.00". Zero or less
        // removes the line, after which GetLastAgeEnd gives -1 unless the cohort is open-ended.
        if (age > 0.0) {
            KqString text;
            text.printf("%.2f", age);
            section->SetString(kLastAgeEnd, text);
            section->RemoveLine(kLastAgeStart, nullptr);
        } else {
            section->RemoveLine(kLastAgeEnd, nullptr);
        }
        SaveDescriptor();
    });
}

void TLMDatabase::SetNotes(const KqVector<KqString> &lines, int16_t cohort)
{
    KqWithCallpath("SetNotes(TStrings *, short)", ClassName(), [&] {
        KqIniSection *section = GetCohortSection(cohort);
        KqString stem = GetNoteKey();
        // Every numbered note key goes, wherever the old numbering had gaps.
        for (int32_t i = section->GetNumLines() - 1; i >= 0; --i) {
            KqString key(section->GetLine(i)->GetKey());
            // The stem alone is not a note, and what follows it must be digits throughout: DbNote3
            // and DbNote12 are removed, while DbNote and DbNoteText stay. The loop runs backwards
            // so that a removal does not shift the lines still to be looked at.
            if (!key.BeginsWith(stem) || key.GetLength() == stem.GetLength())
                continue;
            bool digits = true;
            for (int32_t c = stem.GetLength(); c < key.GetLength(); ++c)
                digits = digits && key.GetCharAt(c) >= '0' && key.GetCharAt(c) <= '9';
            if (digits)
                section->RemoveLine(i);
        }
        SaveDescriptor();
        int32_t number = 0;
        for (const KqString &line : lines) {
            // The number rises for non-empty lines alone, because GetNotes stops at the first gap.
            // The lines "", "a", "", "b" become DbNote1=a and DbNote2=b.
            if (!line.GetIsEmpty())
                section->SetString(Numbered(stem, ++number), line);
        }
        SaveDescriptor();
    });
}

void TLMDatabase::SetUsesRates(bool usesRates, int16_t cohort)
{
    KqWithCallpath("SetUsesRates(bool, short)", ClassName(), [&] {
        // GetUsesRates reads the flag from the database section, so cohort -1 is the one it
        // reflects. Without the key, the database counts as one of counts.
        GetCohortSection(cohort)->SetBool(kUsesRates, usesRates);
        SaveDescriptor();
    });
}

void TLMDatabase::UpdateDatabaseIndex(int16_t newNumber)
{
    KqWithCallpath("UpdateDatabaseIndex(short)", ClassName(), [&] {
        KqString name("Database");
        name << newNumber;
        m_dbSection->SetName(name);
        // The label sections carry the database's number in their names, so they have to follow
        // the database section. The renaming is done in place and the pointers stay valid; whether
        // the new number is already taken is not checked, which is up to the caller.
        for (size_t i = 0; i < m_varSections.size(); ++i) {
            if (m_varSections.at(i) != nullptr) {
                KqString variable = GetVariableName(static_cast<int16_t>(i));
                m_varSections.at(i)->SetName(GetFormatSectionName(newNumber, variable));
            }
        }
        // Saved once after all the names have changed, so that this method does not write a
        // descriptor with half of them renamed.
        SaveDescriptor();
    });
}

bool TLMDatabase::GetDbImported()
{
    return KqWithCallpath("GetDbImported()", ClassName(), [&] {
        // The text must be exactly "TRUE": "True", "1" or a missing key all mean not imported.
        return m_dbSection != nullptr &&
               std::strcmp(m_dbSection->GetString(kImported, ""), "TRUE") == 0;
    });
}
