// A source that hands the engine rows from memory, as the current database
// would, and a progress sink that counts its steps.
#pragma once

#include "engine/CancelException.h"
#include "engine/OutputAgeStruct.h"
#include "engine/ProgressSink.h"
#include "engine/RawDataSource.h"
#include "engine/RawDataStruct.h"
#include "engine/TResultMatrix.h"
#include "tests/engine/TResultMatrixEdit.h"
#include "kq/core/KqString.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace engine_test {

class FakeDatabase : public RawDataSource
{
public:
    bool usesRates = false;
    bool includesIncidence = true;
    bool openEnded = true;
    double lastAgeEnd = -1.0;
    bool found = true;
    std::vector<RawDataStruct> rows;
    std::string lastSearch;
    int calls = 0;

    bool GetUsesRates() override { return usesRates; }
    bool GetDbIncludesIncidence() override { return includesIncidence; }
    void GetRawData(const KqString &search, bool *dataFound, KqVector<RawDataStruct> *out,
                    int16_t) override
    {
        ++calls;
        lastSearch = search.GetCString();
        *dataFound = found && !rows.empty();
        out->clear();
        if (*dataFound)
            out->assign(rows.begin(), rows.end());
    }
    bool IsOpenEnded(int16_t) override { return openEnded; }
    double GetLastAgeEnd(int16_t) override { return openEnded ? 1000000.0 : lastAgeEnd; }
};

// Counts the steps and skips, and raises CancelException at a chosen step
// (counted from 1; 0 never).
class CountingSink : public ProgressSink
{
public:
    int steps = 0;
    int skips = 0;
    int cancelAt = 0;
    std::string subLabel;
    int colourCalls = 0;
    bool black = false;

    CountingSink() { m_pPrevious = ProgressSink::Install(this); }
    ~CountingSink() override { ProgressSink::Install(m_pPrevious); }

    void Step() override
    {
        if (++steps == cancelAt)
            throw CancelException();
    }
    void Skip() override { ++skips; }
    void SetSubLabel(const KqString &text) override { subLabel = text.GetCString(); }
    void SetSubLabelColor(bool isBlack) override
    {
        ++colourCalls;
        black = isBlack;
    }

private:
    ProgressSink *m_pPrevious;
};

inline OutputAgeStruct Ages(std::initializer_list<double> ages)
{
    OutputAgeStruct result;
    result.kind = 2;
    result.firstAge = *ages.begin();
    result.lastAge = 0.0;
    result.intervalSize = 5.0;
    for (double age : ages) {
        result.outputAges.push_back(age);
        if (age != TResultMatrix::kOpenAge)
            result.lastAge = age;
    }
    return result;
}

// Output ages from first to last in steps, with the open end appended by
// the matrix.
inline OutputAgeStruct AgeRange(double first, double last, double step)
{
    OutputAgeStruct result;
    result.kind = 1;
    result.firstAge = first;
    result.lastAge = last;
    result.intervalSize = step;
    for (double age = first; age <= last; age += step)
        result.outputAges.push_back(age);
    return result;
}

// Rows of equal width from 0 with the same rates in every row.
inline std::vector<RawDataStruct> ConstantRateRows(int count, double width, double incidence,
                                                   double disease, double other)
{
    std::vector<RawDataStruct> rows(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r) {
        rows[r].age = r * width;
        rows[r].incidenceRate = incidence;
        rows[r].cancerMortalityRate = disease;
        rows[r].otherMortalityRate = other;
        rows[r].allMortalityRate = disease + other;
    }
    return rows;
}

// Rows of counts that rise with age, roughly as a cancer registry's do.
inline std::vector<RawDataStruct> CountRows(int count, double width)
{
    std::vector<RawDataStruct> rows(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r) {
        const double age = r * width;
        RawDataStruct &row = rows[r];
        row.age = age;
        row.incidencePopulation = 100000 + 1000 * r;
        row.mortalityPopulation = 100000 + 1000 * r;
        row.incidenceCount = static_cast<int32_t>(2 + age * age * 0.08);
        row.cancerMortalityCount = static_cast<int32_t>(age * age * 0.03);
        row.allMortalityCount =
            row.cancerMortalityCount + static_cast<int32_t>(50 + age * age * age * 0.01);
    }
    return rows;
}

// A matrix over a database, with both options set.
struct MatrixSetup
{
    FakeDatabase database;

    std::unique_ptr<TResultMatrix> Make(const OutputAgeStruct &ages, bool ci = false,
                                        bool absence = false, double level = 0.95)
    {
        auto matrix = std::make_unique<TResultMatrix>(ages, &database, 0, KqString("{SA}=1"));
        matrix->SetAbsenceOfOtherCauses(absence);
        matrix->SetCalculateCI(ci, level);
        return matrix;
    }
};

} // namespace engine_test
