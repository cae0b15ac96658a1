// A database and a manager that live in memory, and result matrices made by
// hand: every test of the reports builds on these.
#pragma once

#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "engine/OutputAgeStruct.h"
#include "tests/engine/TResultMatrixEdit.h"
#include "engine/TResultMatrix.h"
#include "kq/core/KqString.h"

#include <memory>
#include <string>
#include <vector>

namespace reports_test {

// The rows of a cohort come through the data library's search.
#if __has_include("kq/text/KqSearch.h")
constexpr bool kHaveSearch = true;
#else
constexpr bool kHaveSearch = false;
#endif

// A library string as the tests compare it.
inline std::string Str(const KqString &text) { return text.GetCString(); }

class FakeDatabase : public TLMDatabase
{
public:
    int16_t type = 1;
    std::string name = "Test Database";
    bool usesRates = false;
    bool includesIncidence = true;
    bool openEnded = true;
    double lastAgeEnd = -1.0;
    std::vector<std::string> variables{"Sex", "Site"};
    std::string footnotes = "A footnote of the database.\n\n\n";
    std::string notes;
    std::string dataYears, source, published, submission;
    std::vector<RawDataStruct> rows;
    std::string noDataSearch; // a statement that selects nothing
    int rawDataCalls = 0;

    int16_t GetDbType() override { return type; }
    KqString GetDbName() override { return KqString(name.c_str()); }
    bool GetUsesRates() override { return usesRates; }
    bool GetDbIncludesIncidence() override { return includesIncidence; }
    bool IsOpenEnded(int16_t) override { return openEnded; }
    double GetLastAgeEnd(int16_t) override { return openEnded ? 1000000.0 : lastAgeEnd; }
    int16_t GetNumCohortVariables() override { return static_cast<int16_t>(variables.size()); }
    KqString GetVariableName(int16_t v) override { return KqString(variables.at(v).c_str()); }
    KqString GetFootnotes(bool, int16_t) override { return KqString(footnotes.c_str()); }
    KqString GetNotes(bool, int16_t) override { return KqString(notes.c_str()); }
    KqString GetDataYears() override { return KqString(dataYears.c_str()); }
    KqString GetSource() override { return KqString(source.c_str()); }
    KqString GetPublished() override { return KqString(published.c_str()); }
    KqString GetSubmission() override { return KqString(submission.c_str()); }
    KqString GetSearchLabel(const KqVector<int16_t> &selection) override
    {
        KqString label(name.c_str());
        label << "\nSelection: ";
        for (size_t v = 0; v < selection.size(); ++v) {
            if (v > 0)
                label << " and ";
            label << variables.at(v).c_str() << "=" << selection[static_cast<int32_t>(v)];
        }
        return label << "\n";
    }
    void GetRawData(const KqString &search, bool *found, KqVector<RawDataStruct> *out,
                    int16_t) override
    {
        ++rawDataCalls;
        out->clear();
        if (noDataSearch != search.GetCString())
            out->assign(rows.begin(), rows.end());
        *found = !out->empty();
    }
};

class FakeDbMgr : public DbMgr
{
public:
    explicit FakeDbMgr(TLMDatabase *database) : m_database(database)
    {
        m_currentDbType = 1;
        m_currentDbNumber = 1;
    }
    TLMDatabase *GetDatabase(int16_t, int16_t) override { return m_database; }

private:
    TLMDatabase *m_database;
};

// What a hand-made matrix is computed for.
struct MatrixShape
{
    std::vector<double> ages{0, 5, 10, 1000000}; // the caller's output ages
    bool ci = false;
    bool absence = false;
    bool dataFound = true;
    double level = 0.95;
    std::string label = "Male / Lung";
};

// A matrix whose cells follow a simple rule, so that every value can be
// told apart: the denominators fall with the start age, the numerators grow
// with the interval's length, the limits lie 10% around the estimate, and
// the cells that start at index 1 have a wide interval (flagged).
inline std::unique_ptr<TResultMatrix> MakeMatrix(TLMDatabase &database, const MatrixShape &shape)
{
    OutputAgeStruct ages;
    for (double age : shape.ages)
        ages.outputAges.push_back(age);
    auto matrix = std::make_unique<TResultMatrix>(ages, &database, -1, KqString());
    TResultMatrixEdit::SetDataFound(*matrix, shape.dataFound);
    matrix->SetLabel(shape.label.c_str());
    TResultMatrixEdit::SetSearchString(*matrix, "{Sex}=1");
    matrix->SetCalculateCI(shape.ci, shape.level);
    matrix->SetAbsenceOfOtherCauses(shape.absence);
    TResultMatrixEdit::SetDbIncludesIncidence(*matrix, database.GetDbIncludesIncidence());
    for (int32_t i = 0; i < static_cast<int32_t>(matrix->Results().size()); ++i) {
        KqVector<TResult> &row = TResultMatrixEdit::Results(*matrix)[i];
        for (int32_t k = 0; k < static_cast<int32_t>(row.size()); ++k) {
            TResult &cell = row[k];
            cell.denominatorDeveloping = 1.0 - 0.05 * i;
            cell.denominatorDying = 1.0 - 0.04 * i;
            cell.numeratorDeveloping = 0.0125 * k * (1.0 + 0.1 * i);
            cell.numeratorDying = 0.00625 * k * (1.0 + 0.1 * i);
            double width = i == 1 ? 0.5 : 0.1;
            double developing = cell.GetEstimate(0);
            double dying = cell.GetEstimate(1);
            cell.lowerDeveloping = developing * (1.0 - width);
            cell.upperDeveloping = developing * (1.0 + width);
            cell.lowerDying = dying * (1.0 - width);
            cell.upperDying = dying * (1.0 + width);
            cell.survivalAll = 1.0 - 0.045 * i;
            cell.survivalDisease = 1.0 - 0.005 * i;
            cell.survivalOther = 1.0 - 0.04 * i;
        }
    }
    return matrix;
}

// Input rows: counts and rates of five-year groups from 0.
inline std::vector<RawDataStruct> MakeRows(int count)
{
    std::vector<RawDataStruct> rows;
    for (int r = 0; r < count; ++r) {
        RawDataStruct row;
        row.age = 5.0 * r;
        row.incidenceCount = 10 * (r + 1);
        row.incidencePopulation = 100000 + 1000 * r;
        row.cancerMortalityCount = 4 * (r + 1);
        row.allMortalityCount = 50 * (r + 1);
        row.mortalityPopulation = 100000 + 1000 * r;
        row.incidenceRate = 0.0001 * (r + 1);
        row.cancerMortalityRate = 0.00004 * (r + 1);
        row.otherMortalityRate = 0.00046 * (r + 1);
        row.allMortalityRate = 0.0005 * (r + 1);
        rows.push_back(row);
    }
    return rows;
}

} // namespace reports_test
