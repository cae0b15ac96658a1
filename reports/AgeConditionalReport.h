// The age-conditional table of slots 1 (developing the disease) and 3 (dying
// of it): for every current age Y and every later output age Z, the
// probability of developing or dying of the disease by Z given alive (and,
// for developing, free of it) at Y, in the user's output format, with
// confidence limits and flags when they are shown. Rows are current ages
// (three per age with limits), columns end ages.
#pragma once

#include "reports/TReport.h"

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

protected:
    const char *ClassName() const override { return "AgeConditionalReport"; }

private:
    // Rows per current age: the estimate, and the two limits when shown.
    int32_t RowsPerAge() const { return m_showCI ? 3 : 1; }
};
