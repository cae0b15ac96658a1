// The rows of one cohort selection: the search statement runs over the
// cohort's mortality file and, when the database has one, its incidence
// file; each selected mortality record gives one row of the engine's input,
// and the incidence record of the same age completes it.
#include "database/TLMDatabase.h"

#include "database/lmUtils.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqNullProgress.h"
#include "kq/file/KqField.h"
#include "kq/file/KqFileRecord.h"
#include "kq/text/KqSearch.h"
#include "kq/text/TXDFile.h"
#include "platform/os/OsFile.h"

#include <cstring>
#include <memory>

namespace {

constexpr const char *kFileMissing = "#LM_DBFILE_404#";
constexpr const char *kNoAgeZero = "#LM_DB_NOAGEZERO#";
constexpr const char *kAgeTwice = "#LM_DB_AGE_DEFINED_TWICE#";
constexpr int16_t kIndexVersion = 510;

[[noreturn]] void AgeDefinedTwice(double age)
{
    KqGenerateException("%s%.*f", "TLMDatabase", kAgeTwice, GetDecimalPlaces(age), age);
}

// Whether any index file of the open file is not newer than the data file
// or its structure file: it was built for other data.
bool HasStaleIndex(TXDFile &file)
{
    KqString data(file.GetFileName());
    KqString structure = TXDFile::CompanionName(data, TXDFile::kStructureExtension);
    int64_t changed = std::max(os::PathModificationTime(data.GetCString()),
                               os::PathModificationTime(structure.GetCString()));
    for (uint16_t n = 0; n < file.GetNumFields(); ++n) {
        if (file.FieldGetInfo(n).GetIndexCount() == 0)
            continue;
        KqString index;
        file.GetIndexFileName(n, index);
        int64_t built = os::PathModificationTime(index.GetCString());
        if (built >= 0 && built <= changed)
            return true;
    }
    return false;
}

// Opens a data file for reading and leaves the records the statement
// selects as its record set.
std::unique_ptr<TXDFile> OpenSelected(const KqString &path, const KqString &statement)
{
    std::unique_ptr<TXDFile> file(new TXDFile(path, KQIO_READ, nullptr, nullptr));
    KqNullProgress progress;
    if (HasStaleIndex(*file))
        file->ClearIndexes(true);
    file->VerifyIndexExists(false, progress, kIndexVersion);
    try {
        KqSearchFile(*file, statement, true, progress);
    } catch (KqException &error) {
        if (std::strncmp(error.GetMessage(), "Index file ", 11) != 0)
            throw;
        // A damaged index: built again once, silently.
        file->ClearIndexes(true);
        file->VerifyIndexExists(false, progress, kIndexVersion);
        KqSearchFile(*file, statement, true, progress);
    }
    return file;
}

} // namespace

void TLMDatabase::GetRawData(const KqString &searchString, bool *dataFound,
                             KqVector<RawDataStruct> *rows, int16_t cohort)
{
    KqWithCallpath("GetRawData(const KqString &, bool *, KqVector <RawDataStruct> *, short)",
                   ClassName(), [&] {
                       GetRawRows(searchString, dataFound, rows, cohort);
                       if (!*dataFound)
                           rows->clear();
                   });
}

void TLMDatabase::GetRawRows(const KqString &searchString, bool *dataFound,
                             KqVector<RawDataStruct> *rows, int16_t cohort)
{
    KqWithCallpath("GetRawRows(const KqString &, bool *, KqVector <RawDataStruct> *, short)",
                   ClassName(), [&] {
                       try {
                           bool rates = GetUsesRates();
                           KqString mortalityPath, incidencePath;
                           GetFilePath(kMortalityFile, cohort, mortalityPath, true);
                           GetFilePath(kIncidenceFile, cohort, incidencePath, true);
                           if (mortalityPath.GetIsEmpty() || !KqIOInterface::Exists(mortalityPath))
                               KqGenerateException("%s", "TLMDatabase", kFileMissing);

                           std::unique_ptr<TXDFile> mortality =
                               OpenSelected(mortalityPath, searchString);
                           std::unique_ptr<KqFileRecord> record(mortality->GetNewRecord());
                           uint16_t age = record->GetFieldNumber("Age");
                           uint16_t first = 0, second = 0, third = 0;
                           if (rates) {
                               first = record->GetFieldNumber("All Causes Mortality Rate");
                               second = record->GetFieldNumber("Cancer Mortality Rate");
                           } else {
                               first = record->GetFieldNumber("Cancer Mortality Count");
                               second = record->GetFieldNumber("All Causes Mortality Count");
                               third = record->GetFieldNumber("Mortality Population");
                           }
                           size_t row = 0;
                           bool seenAgeZero = false;
                           *dataFound = mortality->GotoFirstRecord(record.get()) != 0;
                           for (bool more = *dataFound; more;
                                more = mortality->NextRecord(record.get()) != 0) {
                               double startAge = record->GetNumber(age);
                               seenAgeZero = seenAgeZero || startAge == 0.0;
                               for (size_t j = 0; j < row; ++j) {
                                   if (rows->at(j).age == startAge)
                                       AgeDefinedTwice(startAge);
                               }
                               if (rows->size() <= row)
                                   rows->push_back(RawDataStruct());
                               RawDataStruct &target = rows->at(row);
                               if (rates) {
                                   target.allMortalityRate = record->GetNumber(first);
                                   target.cancerMortalityRate = record->GetNumber(second);
                                   target.otherMortalityRate =
                                       target.allMortalityRate - target.cancerMortalityRate;
                               } else {
                                   target.cancerMortalityCount = record->GetLong(first);
                                   target.allMortalityCount = record->GetLong(second);
                                   target.mortalityPopulation = record->GetLong(third);
                                   if (!(target.mortalityPopulation > 0))
                                       *dataFound = false;
                               }
                               target.age = startAge;
                               ++row;
                           }
                           if (*dataFound && !seenAgeZero)
                               KqGenerateException("%s", "TLMDatabase", kNoAgeZero);
                           record.reset();
                           mortality.reset();
                           if (incidencePath.GetIsEmpty())
                               return;
                           ReadIncidence(incidencePath, searchString, rates, row, dataFound, rows);
                       } catch (KqException &) {
                           *dataFound = false;
                           throw;
                       }
                   });
}

void TLMDatabase::ReadIncidence(const KqString &path, const KqString &searchString, bool rates,
                                size_t mortalityRows, bool *dataFound,
                                KqVector<RawDataStruct> *rows)
{
    if (!KqIOInterface::Exists(path))
        KqGenerateException("%s", "TLMDatabase", kFileMissing);
    std::unique_ptr<TXDFile> incidence = OpenSelected(path, searchString);
    std::unique_ptr<KqFileRecord> record(incidence->GetNewRecord());
    uint16_t age = record->GetFieldNumber("Age");
    uint16_t first = 0, second = 0;
    if (rates) {
        first = record->GetFieldNumber("Cancer Incidence Rate");
    } else {
        first = record->GetFieldNumber("Cancer Incidence Count");
        second = record->GetFieldNumber("Incidence Population");
    }
    // Each incidence record completes the mortality row of its own age; a
    // record without one, or a row left without one, is a mismatch.
    std::vector<bool> paired(mortalityRows, false);
    for (int32_t n = incidence->GotoFirstRecord(record.get()); n != 0;
         n = incidence->NextRecord(record.get())) {
        double startAge = record->GetNumber(age);
        size_t row = 0;
        while (row < mortalityRows && rows->at(row).age != startAge)
            ++row;
        if (row == mortalityRows) {
            KqGenerateException("The incidence data of the age group starting at %.*f have no "
                                "mortality data.",
                                "TLMDatabase", GetDecimalPlaces(startAge), startAge);
        }
        if (paired[row])
            AgeDefinedTwice(startAge);
        paired[row] = true;
        RawDataStruct &target = rows->at(row);
        if (rates) {
            target.incidenceRate = record->GetNumber(first);
        } else {
            target.incidenceCount = record->GetLong(first);
            target.incidencePopulation = record->GetLong(second);
            if (!(target.incidencePopulation > 0))
                *dataFound = false;
        }
    }
    for (size_t row = 0; row < mortalityRows; ++row) {
        if (!paired[row]) {
            double startAge = rows->at(row).age;
            KqGenerateException("The mortality data of the age group starting at %.*f have no "
                                "incidence data.",
                                "TLMDatabase", GetDecimalPlaces(startAge), startAge);
        }
    }
}
