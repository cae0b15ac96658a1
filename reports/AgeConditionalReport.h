// The age-conditional table of slots 1 (developing the disease) and 3 (dying
// of it): for every current age Y and every later output age Z, the
// probability of developing or dying of the disease by Z given alive (and,
// for developing, free of it) at Y, in the user's output format, with
// confidence limits and flags when they are shown. Rows are current ages
// (three per age with limits), columns end ages.
//
// The table holds a cell for every pair of output ages: with fine ages
// (0.1 years) millions. A build lays it out and keeps what its cells are
// worded from; each cell is worded when asked for, so that the grid words
// only those it draws, and printing and export every one, as before.
#pragma once

#include "reports/TReport.h"

#include <vector>

class AgeConditionalReport : public TReport
{
public:
    AgeConditionalReport(int16_t slot, TLMDatabase *database);

    void GetColumnAlignments(KqVector<HorizontalTextAlignment> &alignments) override;
    ~AgeConditionalReport() override;
    void ColorTsGrid(TtsGrid *grid) override;
    void CreateReport() override;
    KqString GetColumnHeaders(bool textForm) override;
    int16_t GetNumberOfColumns() override;
    bool IsFirstColumnHeading() override;
    KqString GetReportDescription() override;
    KqString GetReportName() override;
    // The slot alone gives the risk type: 0 developing for slot 1, else 1.
    void SetRiskType(int16_t ignored) override;

    KqString GetCellText(int16_t column, int32_t row) override;
    int32_t GetNumberOfRows() const override { return m_layout.rows; }
    int16_t GetTableColumns() const override { return m_layout.columns; }
    void GetWidestCellTexts(int16_t column, std::vector<KqString> &texts) override;
    bool WordsCellsOnDemand() const override { return true; }

protected:
    const char *ClassName() const override { return "AgeConditionalReport"; }

private:
    // Rows per current age: the estimate, and the two limits when shown.
    int32_t RowsPerAge() const { return m_showCI ? 3 : 1; }

    // The one text of a cell: the estimate (part kEstimatePart), the lower or
    // the upper limit of end age s for current age q, as the last build
    // words it; empty where the table has none.
    KqString CellPart(int32_t q, int32_t s, int16_t part) const;

    // What the last build laid out, and what its cells are worded with: a
    // setting changed since shows at the next build, as a kept table would.
    struct Layout
    {
        int16_t columns = 0;
        int32_t rows = 0;
        int32_t rowsPerAge = 1;
        bool showCI = false;
        bool absenceOfOtherCauses = false;
        int16_t outputFormat = 3;
        int16_t ageDecimals = 0;
        double flagRatio = 0.0;
        std::vector<double> ages;
        TResultMatrix *matrix = nullptr;
    };
    Layout m_layout;
};
