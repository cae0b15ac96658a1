// The raw data of slot 4: the selected cohort's input rows as the database
// provides them, rates, or counts and populations with the rates derived
// from them; the incidence columns only for a database with incidence data.
#pragma once

#include "reports/TReport.h"

class RawDataReport : public TReport
{
public:
    RawDataReport(int16_t slot, TLMDatabase *database);

    void GetColumnAlignments(KqVector<HorizontalTextAlignment> &alignments) override;
    ~RawDataReport() override;
    void ColorTsGrid(TtsGrid *grid) override;
    void CreateReport() override;
    KqString GetColumnHeaders(bool textForm) override;
    int16_t GetNumberOfColumns() override;
    KqString GetReportDescription() override;
    KqString GetReportFootnotes(int16_t width) override;
    KqString GetReportName() override;

protected:
    const char *ClassName() const override { return "RawDataReport"; }

private:
    // The headers of the database's form, in column order.
    KqVector<const char *> Headers();
};
