// The life table of slots 0 (developing the disease) and 2 (dying of it): a
// cohort of 10,000,000 people followed through the output age intervals,
// with those alive at each start, those who develop or die of the disease
// and those who die of other causes in the interval, and the cumulative
// probabilities from birth.
#pragma once

#include "reports/TReport.h"

class LifeTableReport : public TReport
{
public:
    LifeTableReport(int16_t slot, TLMDatabase *database);

    void GetColumnAlignments(KqVector<HorizontalTextAlignment> &alignments) override;
    ~LifeTableReport() override;
    void ColorTsGrid(TtsGrid *grid) override;
    void CreateReport() override;
    KqString GetColumnHeaders(bool textForm) override;
    int16_t GetNumberOfColumns() override;
    KqString GetReportDescription() override;
    KqString GetReportFootnotes(int16_t width) override;
    KqString GetReportName() override;
    // The slot alone gives the risk type: 0 developing for slot 0, else 1.
    void SetRiskType(int16_t ignored) override;

protected:
    const char *ClassName() const override { return "LifeTableReport"; }
};
