/*
 * Shows the input rows of the matrix's cohort, one table row per age group, as rates or as counts
 * with rates worked out from them. Headers decides the columns from two properties of the
 * database, and the column count, alignments and heading text are all derived from it.
 * CreateReport pushes its values in that same order, so the two must be changed together. When
 * other causes are to be left out, their columns show 0 and the totals shrink to cancer alone.
 */
#include "reports/RawDataReport.h"

#include "database/OutputFormat.h"
#include "database/TLMDatabase.h"
#include "engine/TResultMatrix.h"
#include "kq/core/KqException.h"

namespace {

// A rate of a count over a population; a population of 0 has no rate.
double Rate(double count, double population)
{
    return population != 0.0 ? count / population : kUndefinedEstimate;
}

// The sum of two rates, undefined when either is.
double SumOfRates(double a, double b)
{
    return a == kUndefinedEstimate || b == kUndefinedEstimate ? kUndefinedEstimate : a + b;
}

} // namespace

RawDataReport::RawDataReport(int16_t slot, TLMDatabase *database) : TReport(slot, database) {}

RawDataReport::~RawDataReport() = default;

// A database of rates gives 4 columns, or 5 with incidence; one of counts gives 8, or 11 with
// incidence. The vector is built anew on each call, so it follows the database's present state.
KqVector<const char *> RawDataReport::Headers()
{
    bool incidence = m_database->GetDbIncludesIncidence();
    KqVector<const char *> headers;
    headers.push_back("Age Interval");
    if (m_database->GetUsesRates()) {
        if (incidence)
            headers.push_back("Incidence Rate");
        for (const char *header :
             {"Total Mortality Rate", "Cancer Mortality Rate", "Other Causes Mortality Rate"})
            headers.push_back(header);
    } else {
        if (incidence) {
            for (const char *header : {"Cases", "Incidence Population", "Incidence Rate"})
                headers.push_back(header);
        }
        for (const char *header : {"Cancer Deaths", "Mortality Population", "Cancer Mortality Rate",
                                   "Deaths From Other Causes", "Other Causes Mortality Rate",
                                   "Total Deaths", "Total Mortality Rate"})
            headers.push_back(header);
    }
    return headers;
}

int16_t RawDataReport::GetNumberOfColumns()
{
    return KqWithCallpath("GetNumberOfColumns()", ClassName(),
                          [&] { return static_cast<int16_t>(Headers().size()); });
}

void RawDataReport::GetColumnAlignments(KqVector<HorizontalTextAlignment> &alignments)
{
    // Replaces whatever the caller's vector held. Index 0 exists because Headers starts with the
    // age interval in every form.
    alignments.assign(static_cast<size_t>(GetNumberOfColumns()), htRight);
    alignments[0] = htCentred;
}

KqString RawDataReport::GetColumnHeaders(bool textForm)
{
    return KqWithCallpath("GetColumnHeaders(bool)", ClassName(), [&] {
        KqString headers;
        KqVector<const char *> names = Headers();
        for (size_t c = 0; c < names.size(); ++c)
            headers << (c > 0 ? "||" : "") << names[static_cast<int32_t>(c)];
        return textForm ? PrepareForTextReport(headers) : headers;
    });
}

KqString RawDataReport::GetReportDescription() { return KqString("Data provided in the database"); }
KqString RawDataReport::GetReportName() { return KqString("Raw Data"); }
KqString RawDataReport::GetReportFootnotes(int16_t) { return KqString(); }

void RawDataReport::CreateReport()
{
    KqWithCallpath("CreateReport()", ClassName(), [&] {
        if (!m_rebuild)
            return;
        ClearReport();
        KqVector<RawDataStruct> input;
        // Without a matrix the input stays empty and the table gets no rows; the database is then
        // asked about cohort -1.
        int16_t cohort = -1;
        if (m_matrix != nullptr) {
            input = m_matrix->Rows();
            cohort = m_matrix->CohortNumber();
        }
        // The engine closed the last group of the matrix's own cohort with
        // one more row; a sensitivity-analysis cohort may differ from the
        // database section, so the cohort is asked.
        bool openEnded = m_database->IsOpenEnded(cohort);
        bool incidence = m_database->GetDbIncludesIncidence();
        bool rates = m_database->GetUsesRates();
        int32_t rows = static_cast<int32_t>(input.size());
        // The closing row only marks the end of the last group and is not data of its own: 19
        // input rows give 18 table rows.
        if (!openEnded && rows > 0)
            --rows;

        KqVector<double> bounds;
        for (int32_t r = 0; r < rows; ++r)
            bounds.push_back(input[r].age);
        // A closed table needs one bound more than it has rows, so that the last row has an end.
        // Starts of 0, 5 and 10 with an end of 14 give four bounds, and the last label runs from
        // 10 to 14.
        if (!openEnded && rows > 0) {
            double end = m_database->GetLastAgeEnd(cohort);
            if (end >= bounds.back())
                bounds.push_back(end);
            else
                bounds.back() = end;
        }
        // Taken after the end age has been added, so that its decimals count too, and before the
        // labels are made.
        m_ageDecimals = GetMaxDecimalPlaces(bounds);

        int16_t columns = GetNumberOfColumns();
        SizeTable(columns, rows);
        for (int32_t r = 0; r < rows; ++r) {
            const RawDataStruct &row = input[r];
            bool lastOpen = openEnded && r == rows - 1;
            // The open last row has no following bound, so 0.0 fills the place.
            double next = r + 1 < static_cast<int32_t>(bounds.size()) ? bounds[r + 1] : 0.0;
            SetCell(0, r, IntervalLabel(bounds[r], next, lastOpen));
            KqVector<std::pair<double, int16_t>> values;
            if (rates) {
                if (incidence)
                    values.push_back({row.incidenceRate, kRateKind});
                // The total without other causes is found by subtraction: 0.010 in all less 0.007
                // from other causes shows 0.003.
                double total = m_absenceOfOtherCauses
                                   ? row.allMortalityRate - row.otherMortalityRate
                                   : row.allMortalityRate;
                values.push_back({total, kRateKind});
                values.push_back({row.cancerMortalityRate, kRateKind});
                values.push_back(
                    {m_absenceOfOtherCauses ? 0.0 : row.otherMortalityRate, kRateKind});
            } else {
                double population = row.mortalityPopulation;
                double cancer = row.cancerMortalityCount;
                // The input holds all deaths and cancer deaths, and other deaths are the
                // difference: 500 in all with 120 from cancer leave 380. In a population of
                // 100,000 the rates are 0.0012, 0.0038 and 0.0050 in total.
                double other = m_absenceOfOtherCauses
                                   ? 0.0
                                   : static_cast<double>(row.allMortalityCount) - cancer;
                if (incidence) {
                    values.push_back({static_cast<double>(row.incidenceCount), kCountKind});
                    values.push_back({static_cast<double>(row.incidencePopulation), kCountKind});
                    values.push_back(
                        {Rate(row.incidenceCount, row.incidencePopulation), kRateKind});
                }
                double cancerRate = Rate(cancer, population);
                // Leaving out other causes gives a rate of 0 even for a population of 0, where the
                // cancer rate is undefined.
                double otherRate = m_absenceOfOtherCauses ? 0.0 : Rate(other, population);
                values.push_back({cancer, kCountKind});
                values.push_back({population, kCountKind});
                values.push_back({cancerRate, kRateKind});
                values.push_back({other, kCountKind});
                values.push_back({otherRate, kRateKind});
                values.push_back(
                    {m_absenceOfOtherCauses ? cancer : static_cast<double>(row.allMortalityCount),
                     kCountKind});
                // The total rate goes through SumOfRates because the undefined marker is an
                // ordinary number, and adding it would yield a figure that no longer compares
                // equal to the marker.
                values.push_back(
                    {m_absenceOfOtherCauses ? cancerRate : SumOfRates(cancerRate, otherRate),
                     kRateKind});
            }
            // Column c shows values[c - 1], since column 0 is the label. The second bound keeps
            // the loop within the values if the headings ever outnumber them.
            for (int16_t c = 1; c < columns && c <= static_cast<int16_t>(values.size()); ++c) {
                const auto &[value, kind] = values[c - 1];
                SetCell(c, r, FormatEstimate(kind, kEstimatePart, false, value, false));
            }
        }
        // Reached only when every row is filled; an exception before this leaves the rebuild
        // pending.
        m_rebuild = false;
    });
}

void RawDataReport::ColorTsGrid(TtsGrid *grid)
{
    KqWithCallpath("ColorTsGrid(TtsGrid *)", ClassName(), [&] { ColorAlternateRows(grid); });
}
