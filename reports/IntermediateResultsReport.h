// The intermediate results of slots 7 (incidence), 8 (mortality) and 9
// (prevalence): quantities of the calculation per output age interval, with
// the rows and the open last interval of the life table.
#pragma once

#include "reports/TReport.h"

class IntermediateResultsReport : public TReport
{
public:
    static constexpr int16_t kIncidenceSlot = 7;
    static constexpr int16_t kMortalitySlot = 8;
    static constexpr int16_t kPrevalenceSlot = 9;

    IntermediateResultsReport(int16_t slot, TLMDatabase *database);

    void GetColumnAlignments(KqVector<HorizontalTextAlignment> &alignments) override;
    ~IntermediateResultsReport() override;
    void ColorTsGrid(TtsGrid *grid) override;
    void CreateReport() override;
    KqString GetColumnHeaders(bool textForm) override;
    int16_t GetNumberOfColumns() override;
    KqString GetReportDescription() override;
    KqString GetReportFootnotes(int16_t width) override;
    KqString GetReportName() override;

protected:
    const char *ClassName() const override { return "IntermediateResultsReport"; }

private:
    // The values of row j, columns 1 on, with their number kinds.
    void RowValues(int32_t j, bool lastOpen, double *values, int16_t *kinds);
};
