// The rows of one cohort selection: the search statement runs over the
// cohort's mortality file and, when the database has one, its incidence
// file; each selected mortality record gives one row of the engine's input,
// and the incidence record of the same age completes it.
#include "database/OutputFormat.h"
#include "database/TLMDatabase.h"

#include "database/OpenDataFiles.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqNullProgress.h"
#include "kq/file/KqField.h"
#include "kq/file/KqFieldNotFoundException.h"
#include "kq/file/KqFileRecord.h"
#include "kq/index/KqIndexFileDamaged.h"
#include "kq/text/KqSearch.h"
#include "kq/text/TXDFile.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr const char *kFileMissing = kRawDataFileMissing;
constexpr const char *kNoAgeZero = kRawDataNoAgeZero;
constexpr const char *kAgeTwice = kRawDataAgeTwice;
constexpr int16_t kIndexVersion = 510;

[[noreturn]] void AgeDefinedTwice(double age)
{
    KqGenerateException("%s%.*f", "TLMDatabase", kAgeTwice, GetDecimalPlaces(age), age);
}

// Opens a data file for reading with its indexes sound.
std::unique_ptr<TXDFile> OpenIndexed(const KqString &path)
{
    std::unique_ptr<TXDFile> file(new TXDFile(path, KQIO_READ, nullptr, nullptr));
    KqNullProgress progress;
    // The library builds again an index file not newer than its data.
    file->VerifyIndexExists(false, progress, kIndexVersion);
    return file;
}

// Leaves the records the statement selects as the file's record set: among
// those of the set it has, or among all its records.
void Select(TXDFile &file, const KqString &statement, bool withinCurrentSet)
{
    KqNullProgress progress;
    try {
        KqSearchFile(file, statement, withinCurrentSet, progress);
    } catch (KqIndexFileDamaged &) {
        // A damaged index: built again once, silently.
        file.ClearIndexes(true);
        file.VerifyIndexExists(false, progress, kIndexVersion);
        KqSearchFile(file, statement, withinCurrentSet, progress);
    }
}

// Opens a data file for reading and leaves the records the statement
// selects as its record set.
TXDFile &OpenSelected(OpenDataFiles &files, const KqString &path, const KqString &statement)
{
    TXDFile &file = files.Get(path, OpenIndexed);
    try {
        // Among all records, as in a file just opened.
        Select(file, statement, false);
    } catch (...) {
        files.Forget(path);
        throw;
    }
    return file;
}

// Reads the records a cohort's rows come from, in file order, into the
// record: the first one when asked, else the next; false past the last.
using RecordWalk = std::function<bool(KqFileRecord &record, bool first)>;

RecordWalk SelectedRecords(TXDFile &file)
{
    return [&file](KqFileRecord &record, bool first) {
        return (first ? file.GotoFirstRecord(&record) : file.NextRecord(&record)) != 0;
    };
}

RecordWalk ListedRecords(TXDFile &file, const std::vector<int32_t> &numbers)
{
    return [&file, &numbers, next = size_t(0)](KqFileRecord &record, bool first) mutable {
        if (first)
            next = 0;
        if (next == numbers.size())
            return false;
        file.GotoRecord(numbers[next++], &record);
        return true;
    };
}

// The number of a field the data file must have; a file without it is named
// with the field it lacks.
uint16_t RequiredField(TXDFile &file, KqFileRecord &record, const char *name)
{
    try {
        return record.GetFieldNumber(name);
    } catch (KqFieldNotFoundException &) {
        KqGenerateException("The data file %s has no field \"%s\".", "TLMDatabase",
                            file.GetFileName(), name);
    }
}

// Ages as keys of a hash set: equal ages give equal keys (0 and -0 too).
uint64_t AgeKey(double age) { return std::bit_cast<uint64_t>(age + 0.0); }

struct AgeHash
{
    size_t operator()(uint64_t key) const
    {
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> 17);
    }
};
using AgeSet = std::unordered_set<uint64_t, AgeHash>;
// A count of the record just walked. A blank one is named with its file,
// field, record and age group: read as a number it would be taken for a
// count below zero.
int32_t CountOf(TXDFile &file, KqFileRecord &record, uint16_t field, double startAge)
{
    if (record.GetIsBlank(field))
        KqGenerateException("The data file %s has no value for \"%s\" in record %d (the age "
                            "group starting at %.*f).  Double-check your data.",
                            "TLMDatabase", file.GetFileName(), file.FieldGetInfo(field).GetName(),
                            static_cast<int>(file.GetCurrentRecordNumber()),
                            GetDecimalPlaces(startAge), startAge);
    return record.GetLong(field);
}

// The mortality rows of the walked records, one per record; gives their
// count. Found is whether there were any and every population is above 0.
size_t ReadMortality(TXDFile &file, const RecordWalk &walk, bool rates, bool *dataFound,
                     KqVector<RawDataStruct> *rows)
{
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    uint16_t age = RequiredField(file, *record, "Age");
    uint16_t first = 0, second = 0, third = 0;
    if (rates) {
        first = RequiredField(file, *record, "All Causes Mortality Rate");
        second = RequiredField(file, *record, "Cancer Mortality Rate");
    } else {
        first = RequiredField(file, *record, "Cancer Mortality Count");
        second = RequiredField(file, *record, "All Causes Mortality Count");
        third = RequiredField(file, *record, "Mortality Population");
    }
    size_t row = 0;
    bool seenAgeZero = false;
    // The ages of the rows so far; an age that is not a number equals none.
    AgeSet ages;
    ages.reserve(rows->size());
    *dataFound = walk(*record, true);
    for (bool more = *dataFound; more; more = walk(*record, false)) {
        double startAge = record->GetNumber(age);
        seenAgeZero = seenAgeZero || startAge == 0.0;
        if (!std::isnan(startAge) && !ages.insert(AgeKey(startAge)).second)
            AgeDefinedTwice(startAge);
        if (rows->size() <= row)
            rows->push_back(RawDataStruct());
        RawDataStruct &target = rows->at(row);
        if (rates) {
            target.allMortalityRate = record->GetNumber(first);
            target.cancerMortalityRate = record->GetNumber(second);
            target.otherMortalityRate = target.allMortalityRate - target.cancerMortalityRate;
        } else {
            target.cancerMortalityCount = CountOf(file, *record, first, startAge);
            target.allMortalityCount = CountOf(file, *record, second, startAge);
            target.mortalityPopulation = record->GetLong(third);
            if (!(target.mortalityPopulation > 0))
                *dataFound = false;
        }
        target.age = startAge;
        ++row;
    }
    if (*dataFound && !seenAgeZero)
        KqGenerateException("%s", "TLMDatabase", kNoAgeZero);
    return row;
}

// Each walked incidence record completes the mortality row of its own age; a
// record without one, or a row left without one, is a mismatch.
void PairIncidence(TXDFile &file, const RecordWalk &walk, bool rates, size_t mortalityRows,
                   bool *dataFound, KqVector<RawDataStruct> *rows)
{
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    uint16_t age = RequiredField(file, *record, "Age");
    uint16_t first = 0, second = 0;
    if (rates) {
        first = RequiredField(file, *record, "Cancer Incidence Rate");
    } else {
        first = RequiredField(file, *record, "Cancer Incidence Count");
        second = RequiredField(file, *record, "Incidence Population");
    }
    std::vector<bool> paired(mortalityRows, false);
    // The row of each age; the mortality rows' ages are all different.
    std::unordered_map<double, size_t> rowOfAge;
    for (size_t row = 0; row < mortalityRows; ++row)
        if (!std::isnan(rows->at(row).age))
            rowOfAge.emplace(rows->at(row).age, row);
    for (bool more = walk(*record, true); more; more = walk(*record, false)) {
        double startAge = record->GetNumber(age);
        auto found = rowOfAge.find(startAge);
        size_t row = found == rowOfAge.end() ? mortalityRows : found->second;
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
            target.incidenceCount = CountOf(file, *record, first, startAge);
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

                           if (!m_openFiles)
                               m_openFiles = std::make_unique<OpenDataFiles>();
                           TXDFile &mortality =
                               OpenSelected(*m_openFiles, mortalityPath, searchString);
                           size_t row = 0;
                           try {
                               row = ReadMortality(mortality, SelectedRecords(mortality), rates,
                                                   dataFound, rows);
                           } catch (...) {
                               m_openFiles->Forget(mortalityPath);
                               throw;
                           }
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
    if (!m_openFiles)
        m_openFiles = std::make_unique<OpenDataFiles>();
    TXDFile &incidence = OpenSelected(*m_openFiles, path, searchString);
    try {
        PairIncidence(incidence, SelectedRecords(incidence), rates, mortalityRows, dataFound, rows);
    } catch (...) {
        m_openFiles->Forget(path);
        throw;
    }
}

void TLMDatabase::GroupByCombination(TXDFile &file,
                                     std::map<std::vector<int16_t>, std::vector<int32_t>> &records)
{
    constexpr int16_t kNone = -1;
    int16_t variables = GetNumCohortVariables();
    int32_t count = file.GetNumRecords();
    // Each record's value of each variable, found by searching for each
    // value as a combination's statement does. A record that the terms of
    // two values select (codes that compare equal) is in both, as it is in
    // both combinations' selections.
    std::vector<std::vector<int16_t>> value(static_cast<size_t>(variables));
    std::vector<std::multimap<int32_t, int16_t>> alsoHeld(static_cast<size_t>(variables));
    for (int16_t v = 0; v < variables; ++v) {
        value[v].assign(static_cast<size_t>(count) + 1, kNone);
        for (int16_t j = 0; j < GetVariableFormatCount(v); ++j) {
            Select(file, GetSearchTerm(v, j), false);
            KqSet &selected = file.GetSystemSet();
            for (int32_t r = selected.GetNextInSet(0); r != 0; r = selected.GetNextInSet(r)) {
                if (value[v][r] == kNone)
                    value[v][r] = j;
                else
                    alsoHeld[v].emplace(r, j);
            }
        }
    }
    std::vector<std::vector<int16_t>> held(static_cast<size_t>(variables));
    std::vector<size_t> turn(static_cast<size_t>(variables));
    std::vector<int16_t> key(static_cast<size_t>(variables));
    for (int32_t r = 1; r <= count; ++r) {
        bool inSome = variables > 0;
        for (int16_t v = 0; v < variables && inSome; ++v) {
            inSome = value[v][r] != kNone;
            held[v].assign(1, value[v][r]);
            auto [from, to] = alsoHeld[v].equal_range(r);
            for (auto it = from; it != to; ++it)
                held[v].push_back(it->second);
        }
        if (!inSome)
            continue;
        // Every combination of the values the record holds; nearly always one.
        std::fill(turn.begin(), turn.end(), 0);
        for (size_t v = 0; v < turn.size();) {
            for (size_t w = 0; w < key.size(); ++w)
                key[key.size() - 1 - w] = held[w][turn[w]];
            records[key].push_back(r);
            for (v = 0; v < turn.size() && ++turn[v] == held[v].size(); ++v)
                turn[v] = 0;
        }
    }
}

void TLMDatabase::ForEachCombinationRows(
    int16_t cohort, const std::function<void(const KqVector<int16_t> &, const RowsReader &)> &visit)
{
    KqWithCallpath("ForEachCombinationRows(short)", ClassName(), [&] {
        bool rates = GetUsesRates();
        KqString mortalityPath, incidencePath;
        GetFilePath(kMortalityFile, cohort, mortalityPath, true);
        GetFilePath(kIncidenceFile, cohort, incidencePath, true);
        if (mortalityPath.GetIsEmpty() || !KqIOInterface::Exists(mortalityPath) ||
            (!incidencePath.GetIsEmpty() && !KqIOInterface::Exists(incidencePath)))
            KqGenerateException("%s", "TLMDatabase", kFileMissing);
        std::map<std::vector<int16_t>, std::vector<int32_t>> mortalityRecords, incidenceRecords;
        std::unique_ptr<TXDFile> mortality = OpenIndexed(mortalityPath);
        GroupByCombination(*mortality, mortalityRecords);
        std::unique_ptr<TXDFile> incidence;
        if (!incidencePath.GetIsEmpty()) {
            incidence = OpenIndexed(incidencePath);
            GroupByCombination(*incidence, incidenceRecords);
        }
        // A combination with incidence records alone is visited too: its
        // rows are a mismatch.
        std::map<std::vector<int16_t>, bool> combinations;
        for (const auto &entry : mortalityRecords)
            combinations.emplace(entry.first, true);
        for (const auto &entry : incidenceRecords)
            combinations.emplace(entry.first, true);
        const std::vector<int32_t> none;
        KqVector<int16_t> combination;
        for (const auto &entry : combinations) {
            combination.assign(entry.first.rbegin(), entry.first.rend());
            auto find = [&none](const auto &records,
                                const std::vector<int16_t> &key) -> const std::vector<int32_t> & {
                auto found = records.find(key);
                return found == records.end() ? none : found->second;
            };
            const std::vector<int32_t> &fromMortality = find(mortalityRecords, entry.first);
            const std::vector<int32_t> &fromIncidence = find(incidenceRecords, entry.first);
            visit(combination, [&](bool *dataFound, KqVector<RawDataStruct> *rows) {
                try {
                    size_t row = ReadMortality(*mortality, ListedRecords(*mortality, fromMortality),
                                               rates, dataFound, rows);
                    if (incidence != nullptr)
                        PairIncidence(*incidence, ListedRecords(*incidence, fromIncidence), rates,
                                      row, dataFound, rows);
                } catch (KqException &) {
                    *dataFound = false;
                    throw;
                }
            });
        }
    });
}
