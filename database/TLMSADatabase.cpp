// A sensitivity-analysis database and its cohorts.
#include "database/TLMSADatabase.h"

#include "database/AppFiles.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniSection.h"
#include "kq/core/KqVector.h"

#include <algorithm>
#include <memory>

namespace {

// Maps zero-based cohort numbers to descriptor sections numbered from 1 and keeps the two in step.
// m_cohortSections holds one section pointer per cohort, in section order: the loading constructor
// fills it, CreateCohort appends to it, and DeleteCohort removes an entry and renumbers those
// after it. The name and column settings reach their section through GetCohortSection, and their
// setters save the descriptor at once. The table below is the fixed column layout that WriteKQS
// stores for a new cohort's data file.
constexpr const char *kClassName = "TLMSADatabase";
constexpr int kDescriptorOpenFlags = 0x301;

// The structure of a cohort data file: section, then its keys in order.
struct KqsKey
{
    const char *key;
    const char *value;
};
struct KqsSection
{
    const char *name;
    // Eight slots are what the fullest sections, such as [Field3], need. A shorter list leaves
    // null keys at its end, which WriteKQS skips; a ninth key needs a larger array.
    KqsKey keys[8];
};
// Byte offsets count from 1, like StartingCol, and each is the offset before it plus that field's
// length: 1 + 1 = 2 for Age, 2 + 2 = 4 for the first rate, then 14 and 24. Changing a length moves
// the offsets of the fields after it.
constexpr KqsSection kCohortStructure[] = {
    {"[FileInfo]",
     {{"NumberOfFields", "5"},
      {"StartingCol", "1"},
      {"RecordLength", "34"},
      {"FileTitle", "Sensitivity Analysis"}}},
    {"[Field1]",
     {{"Type", "S"},
      {"ByteOffset", "1"},
      {"Length", "1"},
      {"FieldName", "SA"},
      {"Index", "1"},
      {"Hidden", "1"},
      {"Required", "0"}}},
    {"[Field2]",
     {{"Type", "S"},
      {"ByteOffset", "2"},
      {"Length", "2"},
      {"FieldName", "Age"},
      {"Index", "1"},
      {"Hidden", "1"},
      {"Required", "0"}}},
    {"[Field3]",
     {{"Type", "I"},
      {"ByteOffset", "4"},
      {"Length", "10"},
      {"Precision", "8"},
      {"FieldName", "Cancer Incidence Rate"},
      {"Index", "0"},
      {"Hidden", "1"},
      {"Required", "0"}}},
    {"[Field4]",
     {{"Type", "I"},
      {"ByteOffset", "14"},
      {"Length", "10"},
      {"Precision", "8"},
      {"FieldName", "Cancer Mortality Rate"},
      {"Index", "0"},
      {"Hidden", "1"},
      {"Required", "0"}}},
    {"[Field5]",
     {{"Type", "I"},
      {"ByteOffset", "24"},
      {"Length", "10"},
      {"Precision", "8"},
      {"FieldName", "All Causes Mortality Rate"},
      {"Index", "0"},
      {"Hidden", "1"},
      {"Required", "0"}}},
};

} // namespace

TLMSADatabase::TLMSADatabase(const DatabaseTypeStruct &type, int16_t index)
    : TLMDatabase(type, index)
{
    KqWithCallpath("TLMSADatabase(DatabaseTypeStruct, short)", kClassName, [&] {
        m_cohortSections.clear();
        int16_t count = GetNumCohortsFromDes();
        // Skipped when m_sectionCreated is false, so that settings already stored are not
        // overwritten. The -1 addresses the database and not one of its cohorts.
        if (m_sectionCreated) {
            SetUsesRates(true, -1);
            SetOpenEnded(true, -1);
            SetNumCohortVariables(1, -1);
            SetCovarName(1, "SA");
        }
        // Section numbers run from 1 and vector indexes from 0, so in database 3 the section
        // D3_SA1 lands at index 0. The count ended at the first missing section, so each of these
        // lookups finds one.
        for (int16_t m = 1; m <= count; ++m)
            m_cohortSections.push_back(
                GetKqIniSection(m_descriptor, GetCohortSectionName(m_number, m)));
    });
}

TLMSADatabase::TLMSADatabase(const DatabaseTypeStruct &type, const char *path, KqIO &file,
                             const char *name, int16_t number)
    : TLMDatabase(type, path, file, name, number)
{
}

TLMSADatabase::~TLMSADatabase() = default;

// Gives the database's own section for -1 and otherwise uses the number directly as an index into
// m_cohortSections. There is no range check here, so callers pass -1 or the number of an existing
// cohort.
KqIniSection *TLMSADatabase::GetCohortSection(int16_t cohort)
{
    return KqWithCallpath("GetCohortSection(short)", kClassName, [&] {
        if (cohort == -1)
            return m_dbSection;
        return m_cohortSections[cohort];
    });
}

// Writes one incidence and mortality pair per cohort, in cohort order. For a cohort as
// CreateCohort sets it up, both paths name the same data file.
void TLMSADatabase::WriteDataToFile(KqIO &file)
{
    KqWithCallpath("WriteDataToFile(KqIO &)", kClassName, [&] {
        for (int16_t i = 0; i < GetNumCohorts(); ++i) {
            KqString incidence, mortality;
            GetFilePath(kIncidenceFile, i, incidence, true);
            GetFilePath(kMortalityFile, i, mortality, true);
            WriteFilePair(file, incidence, mortality);
        }
    });
}

bool TLMSADatabase::GetDbIncludesIncidence() { return true; }

// For -1, takes the smallest end age of the cohorts, the age up to which each of them reaches:
// ends of 85 and 80 give 80. Without cohorts the starting value 1e6 comes back, so a caller must
// not take it for an age.
double TLMSADatabase::GetLastAgeEnd(int16_t cohort)
{
    return KqWithCallpath("GetLastAgeEnd(short)", kClassName, [&] {
        if (cohort != -1)
            return TLMDatabase::GetLastAgeEnd(cohort);
        double smallest = 1e6;
        for (int16_t i = 0; i < GetNumCohorts(); ++i)
            smallest = std::min(smallest, TLMDatabase::GetLastAgeEnd(i));
        return smallest;
    });
}

// Finds the largest age among the rows got for each cohort with SA equal to 1, then keeps the
// smallest of these: 85 and 80 give 80. The found flag is not consulted, so an empty row list
// counts as age 0. Without cohorts the result is 1e6.
double TLMSADatabase::GetLastAgeStart()
{
    return KqWithCallpath("GetLastAgeStart()", kClassName, [&] {
        double result = 1e6;
        for (int16_t i = 0; i < GetNumCohorts(); ++i) {
            bool valid = false;
            KqVector<RawDataStruct> rows;
            GetRawData("{SA}=1", &valid, &rows, i);
            double largest = 0.0;
            for (const RawDataStruct &row : rows)
                largest = std::max(largest, row.age);
            result = std::min(result, largest);
        }
        return result;
    });
}

KqString TLMSADatabase::GetNoteKey() { return KqString("Note"); }

int16_t TLMSADatabase::GetVariableFormatCount(int16_t) { return 0; }

KqString TLMSADatabase::GetVariableName(int16_t) { return KqString("Cohort"); }

// Renames the database section and its cohort sections together; for number 2 they become
// Database2, D2_SA1, D2_SA2 and so on. The names are built from newNumber because m_number is not
// changed here. One save at the end stores all the new names.
void TLMSADatabase::UpdateDatabaseIndex(int16_t newNumber)
{
    KqWithCallpath("UpdateDatabaseIndex(short)", kClassName, [&] {
        KqString name("Database");
        name << newNumber;
        m_dbSection->SetName(name);
        for (size_t i = 0; i < m_cohortSections.size(); ++i)
            m_cohortSections.at(i)->SetName(
                GetCohortSectionName(newNumber, static_cast<int16_t>(i + 1)));
        SaveDescriptor();
    });
}

void TLMSADatabase::CreateCohort(const char *name)
{
    KqWithCallpath("CreateCohort(char *)", kClassName, [&] {
        try {
            // The old count is both the index of the new cohort and, plus one, its section number:
            // with two cohorts the new one has index 2 and section number 3.
            int16_t i = GetNumCohorts();
            KqIniSection *section = m_descriptor->AddSection(
                GetCohortSectionName(m_number, static_cast<int16_t>(i + 1)));
            SaveDescriptor();
            // The setters that follow address the cohort by its index i, so the section must be in
            // the vector before they run.
            m_cohortSections.push_back(section);
            SetCohortName(name, i);
            SetColumnDefined(false, i);
            SetOpenEnded(true, i);
            SetUsesRates(true, i);

            KqString data = GetUniqueFilename(m_directory, "sa", ".txd");
            KqFileName fileName(data);
            KqString bare(fileName.GetCompleteFileName());
            // One file serves both kinds of rate, so both entries get the same name. The name is
            // taken before the extension changes to .kqs below, and so still ends in .txd.
            SetFilePath(kIncidenceFile, bare, i);
            SetFilePath(kMortalityFile, bare, i);

            KqIOInterface::Create(data);
            fileName.SetExtension(".kqs");
            KqString structure(fileName.GetFullPath());
            KqIOInterface::Create(structure);
            KqIniFile ini(structure, true, true, kDescriptorOpenFlags);
            WriteKQS(ini);
        } catch (KqException &error) {
            KqString prefix;
            prefix.printf("Error creating cohort \"%s\":\r\n", name);
            error.AddToMessage(prefix, true);
            throw;
        }
    });
}

void TLMSADatabase::DeleteCohort(int16_t cohort, bool deleteFiles)
{
    KqWithCallpath("DeleteCohort(short, bool)", kClassName, [&] {
        try {
            int16_t oldCount = GetNumCohorts();
            // Checked before anything is deleted: -1 would name the database
            // itself and every cohort's files.
            if (cohort < 0 || cohort >= oldCount)
                KqThrowVectorIndexError(cohort, 0, m_cohortSections.size());
            KqIniSection *section = GetCohortSection(cohort);
            // The files are looked up while the index still belongs to this cohort; after the
            // erase below it would name the next one.
            if (deleteFiles) {
                for (const KqString &file : GetDbFiles(cohort))
                    KqIOInterface::Delete(file);
            }
            RemoveSection(section);
            m_cohortSections.erase(m_cohortSections.begin() + cohort);
            // Closes the gap in the section numbers, since GetNumCohortsFromDes stops at the first
            // missing one and would lose the cohorts behind it. With four cohorts and index 1
            // deleted, p runs from 2 to 1, and the former SA4 and SA3 become SA3 and SA2. Deleting
            // the last cohort renames nothing.
            for (int16_t p = static_cast<int16_t>(oldCount - 2); p >= cohort; --p)
                m_cohortSections[p]->SetName(
                    GetCohortSectionName(m_number, static_cast<int16_t>(p + 1)));
            SaveDescriptor();
        } catch (KqException &error) {
            error.AddToMessage("Error deleting cohort:\r\n", true);
            throw;
        }
    });
}

KqString TLMSADatabase::GetCohortName(int16_t cohort)
{
    return KqWithCallpath("GetCohortName(short)", kClassName, [&] {
        return KqString(GetCohortSection(cohort)->GetString("Name", ""));
    });
}

bool TLMSADatabase::GetCohortNameInUse(const char *name)
{
    return KqWithCallpath("GetCohortNameInUse(char *)", kClassName, [&] {
        for (int16_t i = 0; i < GetNumCohorts(); ++i) {
            if (GetCohortName(i) == name)
                return true;
        }
        return false;
    });
}

bool TLMSADatabase::GetColumnDefined(int16_t cohort)
{
    return KqWithCallpath("GetColumnDefined(short)", kClassName, [&] {
        return GetCohortSection(cohort)->GetBool("ColumnDefined", false);
    });
}

void TLMSADatabase::SetColumnDefined(bool defined, int16_t cohort)
{
    KqWithCallpath("SetColumnDefined(bool, short)", kClassName, [&] {
        GetCohortSection(cohort)->SetBool("ColumnDefined", defined);
        SaveDescriptor();
    });
}

void TLMSADatabase::SetCohortName(const char *name, int16_t cohort)
{
    KqWithCallpath("SetCohortName(char *, short)", kClassName, [&] {
        GetCohortSection(cohort)->SetString("Name", name);
        SaveDescriptor();
    });
}

// Tries section numbers from 1 upwards until a lookup gives null, so sections SA1, SA2 and SA4
// count as two cohorts. The INT16_MAX bound keeps the counter and the next section number within a
// short.
int16_t TLMSADatabase::GetNumCohortsFromDes()
{
    return KqWithCallpath("GetNumCohortsFromDes()", kClassName, [&] {
        int16_t count = 0;
        while (count < INT16_MAX &&
               GetKqIniSection(m_descriptor,
                               GetCohortSectionName(m_number, static_cast<int16_t>(count + 1))) !=
                   nullptr)
            ++count;
        return count;
    });
}

void TLMSADatabase::WriteKQS(KqIniFile &ini)
{
    KqWithCallpath("WriteKQS(KqIniFile *)", kClassName, [&] {
        for (const KqsSection &section : kCohortStructure) {
            KqIniSection *target = ini.GetSection(section.name);
            for (const KqsKey &key : section.keys) {
                if (key.key != nullptr)
                    target->SetString(key.key, key.value);
            }
        }
        ini.Write(true, kDescriptorOpenFlags);
    });
}
