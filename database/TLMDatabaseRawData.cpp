// The rows of one cohort selection: the search statement runs over the
// cohort's mortality file and, when the database has one, its incidence
// file; each selected mortality record gives one row of the engine's input,
// and the incidence record of the same age completes it.
#include "database/OutputFormat.h"
#include "database/TLMDatabase.h"

#include "database/OpenDataFiles.h"
#include "kq/core/KqCaseFold.h"
#include "kq/core/KqConvertValue.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqSet.h"
#include "kq/file/KqField.h"
#include "kq/file/KqFieldNotFoundException.h"
#include "kq/file/KqFileRecord.h"
#include "kq/index/KqIndex.h"
#include "kq/index/KqIndexFileDamaged.h"
#include "kq/index/KqIndexKey.h"
#include "kq/text/KqSearch.h"
#include "kq/text/TXDFile.h"
#include "kq/text/TXDLineField.h"
#include "kq/text/TXDRec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The records of each combination of values of a file's cohort variables
// (TLMDatabase::GroupByCombination), the combinations in the order of their
// values read from the last variable to the first (the odometer's), each
// one's values and records ranges of flat arrays.
struct CombinationRecords
{
    size_t variables = 0;
    std::vector<int16_t> values;
    // Where the records of each combination end in records.
    std::vector<size_t> ends;
    std::vector<int32_t> records;

    size_t Count() const { return ends.size(); }
    // The values of a combination, from the last variable to the first.
    std::span<const int16_t> Key(size_t at) const
    {
        return {values.data() + at * variables, variables};
    }
    std::span<const int32_t> Records(size_t at) const
    {
        const size_t begin = at == 0 ? 0 : ends[at - 1];
        return {records.data() + begin, ends[at] - begin};
    }
    static bool Before(std::span<const int16_t> a, std::span<const int16_t> b)
    {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    }
};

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

// The records a cohort's rows come from, in file order: those the search
// left selected.
std::vector<int32_t> SelectedRecords(TXDFile &file)
{
    std::vector<int32_t> records;
    file.GetSystemSet().AppendMembers(records);
    return records;
}

// About this many bytes of lines are read at once.
constexpr size_t kBlockBytes = 64 * 1024;

// The records of a block are read at once.
size_t LinesPerBlock(const TXDFile &file)
{
    return std::max<size_t>(1, kBlockBytes / std::max<size_t>(file.GetLineLength(), 1));
}

// Calls visit(line, recordNumber) for each record in turn, reading their
// lines a block of records at a time into lines, kept from one call to the
// next.
template <class Visit>
void ForEachLine(TXDFile &file, std::span<const int32_t> records, std::vector<char> &lines,
                 Visit &&visit)
{
    const auto length = static_cast<size_t>(file.GetLineLength());
    const size_t block = LinesPerBlock(file);
    lines.resize(std::max(lines.size(), std::min(block, records.size()) * length));
    for (size_t from = 0; from < records.size(); from += block) {
        size_t count = std::min(block, records.size() - from);
        file.ReadLines(records.data() + from, count, lines.data());
        for (size_t i = 0; i < count; ++i)
            visit(lines.data() + i * length, records[from + i]);
    }
}

// A file too large to hold whole, whose combinations are read in their
// order and not the lines': the records of one combination lie together, and
// the next combination of the same values of the other variables (the next
// group of the same sex) lies after them, so the combinations' reads move
// forward at a few places at once. A read a combination (100,000 at 1,800,000
// records) becomes a read a window.
void ReadAheadUnlessHeld(TXDFile &file, int32_t held)
{
    constexpr int32_t kWindows = 16;
    constexpr int32_t kMostWindowBytes = 256 * 1024;
    if (static_cast<int64_t>(file.GetNumRecords()) * file.GetLineLength() > held)
        file.ReadAhead(kWindows, kMostWindowBytes);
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

// Ages as keys: equal ages give equal keys (0 and -0 too).
uint64_t AgeKey(double age) { return std::bit_cast<uint64_t>(age + 0.0); }

// The row of each age met so far, in an open-addressed table sized once for
// all the ages one read can meet. An age that is not a number equals none:
// it is never looked up.
class AgeRows
{
public:
    explicit AgeRows(size_t most) { Clear(most); }

    // Forgets every age, for a read that meets at most `most`; the table's
    // memory is kept.
    void Clear(size_t most)
    {
        m_keys.assign(std::bit_ceil(2 * most + 2), kEmpty);
        m_rows.resize(m_keys.size());
        m_shift = 64 - std::countr_zero(m_keys.size());
    }

    // The row of the age, or noRow when it has none.
    size_t Find(double age, size_t noRow) const
    {
        uint64_t key = AgeKey(age);
        for (size_t at = Slot(key);; at = (at + 1) & (m_keys.size() - 1)) {
            if (m_keys[at] == key)
                return m_rows[at];
            if (m_keys[at] == kEmpty)
                return noRow;
        }
    }
    // Records the age's row; false when the age has one already.
    bool Insert(double age, size_t row)
    {
        uint64_t key = AgeKey(age);
        size_t at = Slot(key);
        for (; m_keys[at] != kEmpty; at = (at + 1) & (m_keys.size() - 1))
            if (m_keys[at] == key)
                return false;
        m_keys[at] = key;
        m_rows[at] = row;
        return true;
    }

private:
    // A not-a-number's bits: the key of no age that is looked up.
    static constexpr uint64_t kEmpty = 0x7FF8'0000'0000'0001ULL;
    size_t Slot(uint64_t key) const
    {
        // The top bits of the product: m_shift is 1 to 63, as the table
        // holds at least two slots.
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> m_shift);
    }

    std::vector<uint64_t> m_keys;
    std::vector<size_t> m_rows;
    int m_shift = 0;
};

// A count or population of the record just read, named by its line, its
// field and the cohort and age group it belongs to when it is blank, no
// whole number (read by its leading digits, "31000O" would pass for 31000)
// or not from 0 to what a count holds ("-4294967295" would wrap to 1). The
// checks of the rows refuse a blank or a value below 0 as well, without
// its place; a population of 0 stays a cohort without data.
int32_t WholeOf(TXDFile &file, const TXDLineField &count, uint16_t field, const char *line,
                int32_t recordNumber, double startAge, const std::function<KqString()> &cohort)
{
    long long value = 0;
    // A blank field holds no whole number: the common count is read once.
    if (count.WholeNumber(line, value) && value >= 0 && value <= INT32_MAX)
        return static_cast<int32_t>(value);
    const bool blank = count.IsBlank(line);
    const bool whole = !blank && count.WholeNumber(line, value);
    const std::string text = count.TrimmedText(line);
    const std::string fault = blank       ? "is blank"
                              : !whole    ? "holds \"" + text + "\", which is not a whole number"
                              : value < 0 ? "holds \"" + text + "\", which is below 0"
                                          : "holds \"" + text + "\", which is too large";
    KqGenerateException("Line %d of \"%s\", field \"%s\" (the cohort %s, the age group "
                        "starting at %.*f), %s.\r\n\r\nCounts and populations must be whole "
                        "numbers from 0 to 2147483647.  Double-check your data.",
                        "TLMDatabase", static_cast<int>(recordNumber), file.GetFileName(),
                        file.FieldGetInfo(field).GetName(), cohort().GetCString(),
                        GetDecimalPlaces(startAge), startAge, fault.c_str());
}

// Whether a trimmed text is a number from its first character to its last,
// in decimal notation: no name such as "inf", no letters after it.
bool IsWhollyNumber(std::string_view text)
{
    if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string_view::npos)
        return false;
    // The C library reads up to a NUL: a number field's text fits the
    // buffer, any other is copied.
    char buffer[64];
    std::string copy;
    const char *from = buffer;
    if (text.size() < sizeof buffer) {
        std::memcpy(buffer, text.data(), text.size());
        buffer[text.size()] = '\0';
    } else {
        copy.assign(text);
        from = copy.c_str();
    }
    char *end = nullptr;
    std::strtod(from, &end);
    return end == from + text.size();
}

// The age of the record just read: the start of its age group. A text that
// is not wholly a number, or a number below 0, is refused with its line
// and cohort: read by its leading characters "9x" and "9O" would pass for
// the age 9, and out of order with the ages about it. A blank age begins no
// age group.
double AgeOf(TXDFile &file, const TXDLineField &age, uint16_t field, const char *line,
             int32_t recordNumber, const std::function<KqString()> &cohort)
{
    // The common age, plain digits, is wholly a number and not below 0.
    long long whole = 0;
    if (age.PlainWhole(line, whole))
        return static_cast<double>(whole);
    const std::string_view text = age.Trimmed(line);
    const char *fault = "is blank";
    if (!text.empty()) {
        const double value = age.Number(line);
        const bool number = IsWhollyNumber(text);
        if (number && value >= 0)
            return value;
        fault = number ? "is below 0" : "is not a number";
    }
    const std::string holds =
        text.empty() ? std::string() : "holds \"" + std::string(text) + "\", which ";
    KqGenerateException("Line %d of \"%s\", field \"%s\" (the cohort %s), %s%s.\r\n\r\nAges "
                        "must be numbers from 0 up: the age at which each age group begins.  "
                        "Double-check your data.",
                        "TLMDatabase", static_cast<int>(recordNumber), file.GetFileName(),
                        file.FieldGetInfo(field).GetName(), cohort().GetCString(), holds.c_str(),
                        fault);
}

// A rate of the record just read. A text that is not wholly a number is
// refused with its line, field, cohort and age group: read by its leading
// characters, "n/a" would pass for a rate of 0 and "0.0O1" for 0.0. A blank
// rate is left to the range checks, as before.
double RateOf(TXDFile &file, const TXDLineField &rate, uint16_t field, const char *line,
              int32_t recordNumber, double startAge, const std::function<KqString()> &cohort)
{
    const double value = rate.Number(line);
    const std::string_view text = rate.Trimmed(line);
    if (text.empty() || IsWhollyNumber(text))
        return value;
    KqGenerateException("Line %d of \"%s\", field \"%s\" (the cohort %s, the age group "
                        "starting at %.*f), holds \"%s\", which is not a number.\r\n\r\nRates "
                        "must be numbers from 0 to 1.  Double-check your data.",
                        "TLMDatabase", static_cast<int>(recordNumber), file.GetFileName(),
                        file.FieldGetInfo(field).GetName(), cohort().GetCString(),
                        GetDecimalPlaces(startAge), startAge, std::string(text).c_str());
}

// The cohort a search statement selects, as the user names it: each
// variable with the label of its value ("Sex Male, Race White"); a term of
// no value is shown as it stands.
KqString CohortOf(TLMDatabase &database, const KqString &statement)
{
    KqString named;
    std::string rest(statement.GetCString());
    const std::string join = " AND ";
    for (bool first = true; !rest.empty(); first = false) {
        const size_t end = rest.find(join);
        const std::string term = rest.substr(0, end);
        rest = end == std::string::npos ? std::string() : rest.substr(end + join.size());
        KqString shown(term.c_str());
        for (int16_t v = 0; v < database.GetNumCohortVariables(); ++v) {
            for (int16_t j = 0; j < database.GetVariableFormatCount(v); ++j) {
                if (database.GetSearchTerm(v, j) == term.c_str()) {
                    shown = database.GetVariableName(v);
                    shown << " " << database.GetVariableValue(v, j);
                }
            }
        }
        named << (first ? "" : ", ") << shown;
    }
    return named;
}

// The fields a cohort's mortality rows are read from, found once for every
// cohort read from the file.
struct MortalityFields
{
    MortalityFields(TXDFile &file, bool rates)
        : record(file.GetNewRecord()), layout(dynamic_cast<TXDRec &>(*record)),
          age(RequiredField(file, layout, "Age")),
          first(RequiredField(file, layout,
                              rates ? "All Causes Mortality Rate" : "Cancer Mortality Count")),
          second(RequiredField(file, layout,
                               rates ? "Cancer Mortality Rate" : "All Causes Mortality Count")),
          third(rates ? 0 : RequiredField(file, layout, "Mortality Population")),
          ageField(layout, age), firstField(layout, first), secondField(layout, second),
          thirdField(layout, third)
    {
    }

    std::unique_ptr<KqFileRecord> record;
    TXDRec &layout;
    uint16_t age, first, second, third;
    TXDLineField ageField, firstField, secondField, thirdField;
    // Kept from one cohort's read to the next: the lines read and the
    // ages met.
    std::vector<char> lines;
    AgeRows ages{0};
};

// The mortality rows of the records, one per record; gives their count.
// Found is whether there were any and every population is above 0.
size_t ReadMortality(TXDFile &file, MortalityFields &fields, std::span<const int32_t> records,
                     bool rates, bool *dataFound, KqVector<RawDataStruct> *rows,
                     const std::function<KqString()> &cohort)
{
    const uint16_t first = fields.first, second = fields.second, third = fields.third;
    const TXDLineField &ageField = fields.ageField, &firstField = fields.firstField,
                       &secondField = fields.secondField, &thirdField = fields.thirdField;
    size_t row = 0;
    bool seenAgeZero = false;
    // The ages of the rows so far.
    AgeRows &ages = fields.ages;
    ages.Clear(records.size());
    *dataFound = !records.empty();
    rows->reserve(records.size());
    ForEachLine(file, records, fields.lines, [&](const char *line, int32_t recordNumber) {
        const double startAge = AgeOf(file, ageField, fields.age, line, recordNumber, cohort);
        seenAgeZero = seenAgeZero || startAge == 0.0;
        if (!std::isnan(startAge) && !ages.Insert(startAge, row))
            AgeDefinedTwice(startAge);
        if (rows->size() <= row)
            rows->push_back(RawDataStruct());
        RawDataStruct &target = rows->at(row);
        if (rates) {
            target.allMortalityRate =
                RateOf(file, firstField, first, line, recordNumber, startAge, cohort);
            target.cancerMortalityRate =
                RateOf(file, secondField, second, line, recordNumber, startAge, cohort);
            target.otherMortalityRate = target.allMortalityRate - target.cancerMortalityRate;
        } else {
            target.cancerMortalityCount =
                WholeOf(file, firstField, first, line, recordNumber, startAge, cohort);
            target.allMortalityCount =
                WholeOf(file, secondField, second, line, recordNumber, startAge, cohort);
            target.mortalityPopulation =
                WholeOf(file, thirdField, third, line, recordNumber, startAge, cohort);
            if (!(target.mortalityPopulation > 0))
                *dataFound = false;
        }
        target.age = startAge;
        ++row;
    });
    if (*dataFound && !seenAgeZero)
        KqGenerateException("%s", "TLMDatabase", kNoAgeZero);
    return row;
}

size_t ReadMortality(TXDFile &file, std::span<const int32_t> records, bool rates, bool *dataFound,
                     KqVector<RawDataStruct> *rows, const std::function<KqString()> &cohort)
{
    MortalityFields fields(file, rates);
    return ReadMortality(file, fields, records, rates, dataFound, rows, cohort);
}

// The fields a cohort's incidence is read from, found once for every cohort
// read from the file.
struct IncidenceFields
{
    IncidenceFields(TXDFile &file, bool rates)
        : record(file.GetNewRecord()), layout(dynamic_cast<TXDRec &>(*record)),
          age(RequiredField(file, layout, "Age")),
          first(RequiredField(file, layout,
                              rates ? "Cancer Incidence Rate" : "Cancer Incidence Count")),
          second(rates ? 0 : RequiredField(file, layout, "Incidence Population")),
          ageField(layout, age), firstField(layout, first), secondField(layout, second)
    {
    }

    std::unique_ptr<KqFileRecord> record;
    TXDRec &layout;
    uint16_t age, first, second;
    TXDLineField ageField, firstField, secondField;
    // Kept from one cohort's read to the next: the lines read, the row of
    // each age and the rows paired.
    std::vector<char> lines;
    AgeRows rowOfAge{0};
    std::vector<bool> paired;
};

// Each incidence record completes the mortality row of its own age; a
// record without one, or a row left without one, is a mismatch.
// `read`, where given, holds the lines of the records in their order, read
// for the mortality rows from the same file.
void PairIncidence(TXDFile &file, IncidenceFields &fields, std::span<const int32_t> records,
                   bool rates, size_t mortalityRows, bool *dataFound, KqVector<RawDataStruct> *rows,
                   const std::function<KqString()> &cohort, const std::vector<char> *read = nullptr)
{
    const uint16_t first = fields.first, second = fields.second;
    const TXDLineField &ageField = fields.ageField, &firstField = fields.firstField,
                       &secondField = fields.secondField;
    std::vector<bool> &paired = fields.paired;
    paired.assign(mortalityRows, false);
    // The row of each age; the mortality rows' ages are all different.
    AgeRows &rowOfAge = fields.rowOfAge;
    rowOfAge.Clear(mortalityRows);
    for (size_t row = 0; row < mortalityRows; ++row)
        if (!std::isnan(rows->at(row).age))
            rowOfAge.Insert(rows->at(row).age, row);
    const auto pair = [&](const char *line, int32_t recordNumber) {
        const double startAge = AgeOf(file, ageField, fields.age, line, recordNumber, cohort);
        size_t row = std::isnan(startAge) ? mortalityRows : rowOfAge.Find(startAge, mortalityRows);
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
            target.incidenceRate =
                RateOf(file, firstField, first, line, recordNumber, startAge, cohort);
        } else {
            target.incidenceCount =
                WholeOf(file, firstField, first, line, recordNumber, startAge, cohort);
            target.incidencePopulation =
                WholeOf(file, secondField, second, line, recordNumber, startAge, cohort);
            if (!(target.incidencePopulation > 0))
                *dataFound = false;
        }
    };
    if (read != nullptr) {
        const auto length = static_cast<size_t>(file.GetLineLength());
        for (size_t i = 0; i < records.size(); ++i)
            pair(read->data() + i * length, records[i]);
    } else {
        ForEachLine(file, records, fields.lines, pair);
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

void PairIncidence(TXDFile &file, std::span<const int32_t> records, bool rates,
                   size_t mortalityRows, bool *dataFound, KqVector<RawDataStruct> *rows,
                   const std::function<KqString()> &cohort)
{
    IncidenceFields fields(file, rates);
    PairIncidence(file, fields, records, rates, mortalityRows, dataFound, rows, cohort);
}

// The values (positions in codes) that each record of a file holds in one
// field, read from the field's index in one walk over its keys rather than
// with one search per value: a search of "{field}=code" over an indexed
// field takes the keys equal to the code, so each key's records hold the
// values whose codes equal it. value[r] is the first value record r holds,
// alsoHeld the others. False, with nothing changed, where the search would
// do more than that (a field that is not indexed, not whole numbers or
// text, or a code it would not take as it stands): the search decides then.
class IndexedValues
{
public:
    IndexedValues(TXDFile &file, const KqString &fieldName, const std::vector<std::string> &codes)
        : m_file(file), m_name(fieldName), m_codes(codes)
    {
    }

    bool Group(int32_t count, std::vector<int16_t> &value,
               std::multimap<int32_t, int16_t> &alsoHeld)
    {
        KqIndex *index = nullptr;
        char type = 0;
        try {
            // The statement names the field as it stands; a name the
            // statement would read as a file and a field is left to it.
            std::string name(m_name.GetCString());
            if (name.empty() || name.find_first_of(".[]{}") != std::string::npos)
                return false;
            uint16_t field = m_file.GetFieldNumber(name.c_str());
            const KqField &info = m_file.FieldGetInfo(field);
            if (info.GetIndexCount() == 0)
                return false;
            type = info.GetType();
            bool keyed = false;
            switch (type) {
            case 'S':
                keyed = KeyNumbers<int16_t>();
                break;
            case 'U':
                keyed = KeyNumbers<uint16_t>();
                break;
            case 'I':
                keyed = KeyNumbers<int32_t>();
                break;
            case 'W':
                keyed = KeyNumbers<uint32_t>();
                break;
            case 'A':
                keyed = KeyTexts(std::max<int32_t>(info.GetLength(), 0));
                break;
            default:
                break;
            }
            if (!keyed)
                return false;
            index = m_file.GetIndex(field, false);
        } catch (KqException &) {
            // A field the statement cannot name, or an index that cannot be
            // read: the search reports or mends it.
            return false;
        }
        try {
            Walk(*index, type, count, value, alsoHeld);
        } catch (KqException &) {
            // A key whose stored records cannot be read: the search builds
            // the index again.
            std::fill(value.begin(), value.end(), int16_t{-1});
            alsoHeld.clear();
            return false;
        }
        return true;
    }

private:
    void Walk(KqIndex &index, char type, int32_t count, std::vector<int16_t> &value,
              std::multimap<int32_t, int16_t> &alsoHeld)
    {
        std::vector<char> raw(index.GetValueLength() + 1u, '\0');
        std::vector<int32_t> members;
        for (int32_t k = 0; k < index.GetNumKeys(); ++k) {
            index.GetKeyByNumber(k, raw.data());
            auto found = m_values.find(KeyOf(type, raw));
            if (found == m_values.end())
                continue;
            const KqIndexKey &key = index.GetKeyAt(k);
            members.clear();
            if (key.GetIsSet())
                key.GetRecordSet()->AppendMembers(members);
            else
                members.assign(key.GetList()->begin(), key.GetList()->end());
            for (int32_t r : members) {
                if (r < 1 || r > count)
                    continue;
                for (int16_t j : found->second) {
                    if (value[r] == -1)
                        value[r] = j;
                    else
                        alsoHeld.emplace(r, j);
                }
            }
        }
    }

    // A whole number's key: its bytes as the index holds them.
    template <class T> bool KeyNumbers()
    {
        for (size_t j = 0; j < m_codes.size(); ++j) {
            T number{};
            try {
                KqConvertValue(number, m_codes[j].c_str(), true);
            } catch (KqException &) {
                return false;
            }
            m_values[std::string(reinterpret_cast<const char *>(&number), sizeof number)].push_back(
                static_cast<int16_t>(j));
        }
        return true;
    }
    // A text's key: its folded letters, as the search compares texts
    // without case; a code longer than the field equals none of its texts.
    bool KeyTexts(int32_t length)
    {
        for (size_t j = 0; j < m_codes.size(); ++j) {
            if (m_codes[j].size() > static_cast<size_t>(length))
                continue;
            std::string folded = m_codes[j];
            KqFoldText(folded);
            m_values[folded].push_back(static_cast<int16_t>(j));
        }
        return true;
    }
    static std::string KeyOf(char type, const std::vector<char> &raw)
    {
        if (type != 'A')
            return std::string(raw.data(), raw.size() - 1);
        std::string folded(raw.data());
        KqFoldText(folded);
        return folded;
    }

    TXDFile &m_file;
    KqString m_name;
    const std::vector<std::string> &m_codes;
    // The positions of the codes of each key, in the codes' order.
    std::unordered_map<std::string, std::vector<int16_t>> m_values;
};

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
    KqWithCallpath(
        "GetRawRows(const KqString &, bool *, KqVector <RawDataStruct> *, short)", ClassName(),
        [&] {
            try {
                bool rates = GetUsesRates();
                KqString mortalityPath, incidencePath;
                GetFilePath(kMortalityFile, cohort, mortalityPath, true);
                GetFilePath(kIncidenceFile, cohort, incidencePath, true);
                if (mortalityPath.GetIsEmpty() || !KqIOInterface::Exists(mortalityPath))
                    KqGenerateException("%s", "TLMDatabase", kFileMissing);

                if (!m_openFiles)
                    m_openFiles = std::make_unique<OpenDataFiles>();
                TXDFile &mortality = OpenSelected(*m_openFiles, mortalityPath, searchString);
                size_t row = 0;
                try {
                    row = ReadMortality(mortality, SelectedRecords(mortality), rates, dataFound,
                                        rows, [&] { return CohortOf(*this, searchString); });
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
        PairIncidence(incidence, SelectedRecords(incidence), rates, mortalityRows, dataFound, rows,
                      [&] { return CohortOf(*this, searchString); });
    } catch (...) {
        m_openFiles->Forget(path);
        throw;
    }
}

bool TLMDatabase::GroupByIndex(TXDFile &file, int16_t variable, std::vector<int16_t> &value,
                               std::multimap<int32_t, int16_t> &alsoHeld)
{
    std::vector<std::string> codes;
    for (int16_t j = 0; j < GetVariableFormatCount(variable); ++j) {
        // A code the statement could not be written for is left to the
        // search, which reports it.
        try {
            const KqString code = GetVariableKey(variable, j);
            if (!CodeFitsTerm(code))
                return false;
            codes.emplace_back(code.GetCString());
        } catch (KqException &) {
            return false;
        }
    }
    IndexedValues values(file, GetVariableName(variable), codes);
    return values.Group(static_cast<int32_t>(value.size()) - 1, value, alsoHeld);
}

void TLMDatabase::GroupByCombination(TXDFile &file, CombinationRecords &records)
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
    std::vector<int32_t> members;
    for (int16_t v = 0; v < variables; ++v) {
        value[v].assign(static_cast<size_t>(count) + 1, kNone);
        if (GroupByIndex(file, v, value[v], alsoHeld[v]))
            continue;
        for (int16_t j = 0; j < GetVariableFormatCount(v); ++j) {
            Select(file, GetSearchTerm(v, j), false);
            members.clear();
            file.GetSystemSet().AppendMembers(members);
            for (int32_t r : members) {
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
    // The records as runs of consecutive records of one combination, in
    // file order; a record of several combinations ends a run in each. The
    // records of one combination mostly lie together: a run a combination,
    // where a map of combinations took a look-up, a node, its key and a
    // growing vector of records each.
    struct Run
    {
        size_t key; // where its combination's values begin in runKeys
        int32_t first, last;
    };
    std::vector<Run> runs;
    std::vector<int16_t> runKeys;
    size_t recordsInRuns = 0;
    const auto add = [&](int32_t r) {
        ++recordsInRuns;
        if (!runs.empty() && runs.back().last + 1 == r) {
            // Compared value by value: a call of the C library's memcmp a
            // record cost more than the two or three values.
            const int16_t *last = runKeys.data() + runs.back().key;
            bool same = true;
            for (size_t v = 0; v < key.size(); ++v)
                same = same && last[v] == key[v];
            if (same) {
                runs.back().last = r;
                return;
            }
        }
        runs.push_back({runKeys.size(), r, r});
        runKeys.insert(runKeys.end(), key.begin(), key.end());
    };
    // Where no record holds two values of a variable, as is usual, each
    // record's combination is its values.
    const bool oneEach = std::all_of(alsoHeld.begin(), alsoHeld.end(),
                                     [](const auto &also) { return also.empty(); });
    for (int32_t r = 1; r <= count; ++r) {
        if (oneEach) {
            bool inSome = variables > 0;
            for (int16_t v = 0; v < variables && inSome; ++v) {
                key[key.size() - 1 - static_cast<size_t>(v)] = value[v][r];
                inSome = value[v][r] != kNone;
            }
            if (inSome)
                add(r);
            continue;
        }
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
            add(r);
            for (v = 0; v < turn.size() && ++turn[v] == held[v].size(); ++v)
                turn[v] = 0;
        }
    }
    // The runs in the combinations' order, those of one combination in file
    // order, then each combination's runs joined.
    const auto keyOf = [&](const Run &run) {
        return std::span<const int16_t>(runKeys.data() + run.key, key.size());
    };
    std::vector<uint32_t> order(runs.size());
    std::iota(order.begin(), order.end(), 0U);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return CombinationRecords::Before(keyOf(runs[a]), keyOf(runs[b]));
    });
    records = CombinationRecords();
    records.variables = key.size();
    records.records.reserve(recordsInRuns);
    for (uint32_t at : order) {
        const std::span<const int16_t> values = keyOf(runs[at]);
        if (records.ends.empty() ||
            !std::equal(values.begin(), values.end(),
                        records.values.end() - static_cast<ptrdiff_t>(values.size()))) {
            records.values.insert(records.values.end(), values.begin(), values.end());
            records.ends.push_back(0);
        }
        for (int32_t r = runs[at].first; r <= runs[at].last; ++r)
            records.records.push_back(r);
        records.ends.back() = records.records.size();
    }
}

UnknownCohortValue::UnknownCohortValue(const std::string &message)
{
    SetMessageText(message.c_str());
    SetClassName("TLMDatabase");
    SetLevel(0);
}

UnknownCohortValue::~UnknownCohortValue() = default;

void TLMDatabase::RefuseMalformedValues(TXDFile &file)
{
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    TXDRec &layout = dynamic_cast<TXDRec &>(*record);
    // The fields of whole numbers, with the least and most each holds; a
    // text field holds any code.
    struct Coded
    {
        KqString name;
        TXDLineField text;
        long long least, most;
    };
    std::vector<Coded> fields;
    for (int16_t v = 0; v < GetNumCohortVariables(); ++v) {
        const KqString name = GetVariableName(v);
        uint16_t field = 0;
        try {
            field = layout.GetFieldNumber(name.GetCString());
        } catch (KqException &) {
            // Not a field of the file: the search reports it.
            continue;
        }
        switch (file.FieldGetInfo(field).GetType()) {
        case 'S':
            fields.push_back({name, TXDLineField(layout, field), INT16_MIN, INT16_MAX});
            break;
        case 'U':
            fields.push_back({name, TXDLineField(layout, field), 0, UINT16_MAX});
            break;
        case 'I':
            fields.push_back({name, TXDLineField(layout, field), INT32_MIN, INT32_MAX});
            break;
        case 'W':
            fields.push_back({name, TXDLineField(layout, field), 0, UINT32_MAX});
            break;
        default:
            break;
        }
    }
    if (fields.empty())
        return;
    std::vector<int32_t> records(static_cast<size_t>(std::max(file.GetNumRecords(), 0)));
    std::iota(records.begin(), records.end(), 1);
    std::vector<char> lines;
    ForEachLine(file, records, lines, [&](const char *line, int32_t recordNumber) {
        for (const Coded &coded : fields) {
            long long value = 0;
            // A blank field holds no whole number.
            if (coded.text.WholeNumber(line, value) && value >= coded.least && value <= coded.most)
                continue;
            std::string age = "the age group starting at ";
            try {
                age += TXDLineField(layout, layout.GetFieldNumber("Age")).TrimmedText(line);
            } catch (KqException &) {
                age = "no age group";
            }
            const char *name = coded.name.GetCString();
            std::string message = "Line " + std::to_string(recordNumber) + " of \"" +
                                  file.GetFileName() + "\", field \"" + name + "\" (" + age + "), ";
            message += coded.text.IsBlank(line)
                           ? "is blank"
                           : "holds \"" + coded.text.TrimmedText(line) +
                                 "\", which is not a code of a value of " + name;
            message += ".\r\n\r\nThe values of a cohort variable are known by their codes, whole "
                       "numbers.  Double-check your data.";
            throw UnknownCohortValue(message);
        }
    });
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
            (!incidencePath.GetIsEmpty() && incidencePath != mortalityPath &&
             !KqIOInterface::Exists(incidencePath)))
            KqGenerateException("%s", "TLMDatabase", kFileMissing);
        CombinationRecords mortalityRecords, incidenceRecords;
        // Every combination's lines are read in turn, so a file of a
        // reasonable size is read once, whole, rather than with a read for
        // each combination.
        constexpr int32_t kMostBytesHeld = 32 * 1024 * 1024;
        std::unique_ptr<TXDFile> mortality = OpenIndexed(mortalityPath);
        GroupByCombination(*mortality, mortalityRecords);
        mortality->HoldWholeFile(kMostBytesHeld);
        RefuseMalformedValues(*mortality);
        ReadAheadUnlessHeld(*mortality, kMostBytesHeld);
        // Incidence kept in the mortality file (as a database defined from
        // one file of the user's has it) is read from the same open file,
        // grouped once.
        std::unique_ptr<TXDFile> incidenceOwned;
        TXDFile *incidence = nullptr;
        const CombinationRecords *incidenceGroups = &incidenceRecords;
        if (incidencePath == mortalityPath) {
            incidence = mortality.get();
            incidenceGroups = &mortalityRecords;
        } else if (!incidencePath.GetIsEmpty()) {
            incidenceOwned = OpenIndexed(incidencePath);
            incidence = incidenceOwned.get();
            GroupByCombination(*incidence, incidenceRecords);
            incidence->HoldWholeFile(kMostBytesHeld);
            RefuseMalformedValues(*incidence);
            ReadAheadUnlessHeld(*incidence, kMostBytesHeld);
        }
        // Every combination of either file in the combinations' order, taken
        // from both at once: a combination with incidence records alone is
        // visited too, as its rows are a mismatch.
        const std::span<const int32_t> none;
        // The fields are found when the first rows are read, as a read of
        // each combination on its own finds them.
        std::unique_ptr<MortalityFields> mortalityFields;
        std::unique_ptr<IncidenceFields> incidenceFields;
        KqVector<int16_t> combination;
        const CombinationRecords &byM = mortalityRecords, &byI = *incidenceGroups;
        size_t fromM = 0, fromI = 0;
        while (fromM < byM.Count() || fromI < byI.Count()) {
            const bool takeM = fromM < byM.Count() &&
                               (fromI == byI.Count() ||
                                !CombinationRecords::Before(byI.Key(fromI), byM.Key(fromM)));
            const bool takeI = fromI < byI.Count() &&
                               (fromM == byM.Count() ||
                                !CombinationRecords::Before(byM.Key(fromM), byI.Key(fromI)));
            const std::span<const int16_t> key = takeM ? byM.Key(fromM) : byI.Key(fromI);
            combination.assign(key.rbegin(), key.rend());
            const std::span<const int32_t> fromMortality = takeM ? byM.Records(fromM) : none;
            const std::span<const int32_t> fromIncidence = takeI ? byI.Records(fromI) : none;
            if (takeM)
                ++fromM;
            if (takeI)
                ++fromI;
            visit(combination, [&](bool *dataFound, KqVector<RawDataStruct> *rows) {
                try {
                    const auto cohort = [&] {
                        return CohortOf(*this, GetSearchString(combination));
                    };
                    if (mortalityFields == nullptr)
                        mortalityFields = std::make_unique<MortalityFields>(*mortality, rates);
                    size_t row = ReadMortality(*mortality, *mortalityFields, fromMortality, rates,
                                               dataFound, rows, cohort);
                    if (incidence == nullptr)
                        return;
                    if (incidenceFields == nullptr)
                        incidenceFields = std::make_unique<IncidenceFields>(*incidence, rates);
                    // Incidence in the mortality file: a combination's lines
                    // that the mortality rows read in one block are not read
                    // again.
                    const bool read = incidence == mortality.get() &&
                                      fromIncidence.data() == fromMortality.data() &&
                                      fromIncidence.size() == fromMortality.size() &&
                                      fromMortality.size() <= LinesPerBlock(*mortality);
                    PairIncidence(*incidence, *incidenceFields, fromIncidence, rates, row,
                                  dataFound, rows, cohort,
                                  read ? &mortalityFields->lines : nullptr);
                } catch (KqException &) {
                    *dataFound = false;
                    throw;
                }
            });
        }
    });
}
