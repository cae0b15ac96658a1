// The cross-cohort summary of slot 6: one row per included cohort
// combination, named by its cohort values, with the probability of
// developing or dying of the disease between the chosen start and end ages
// in the user's output format, and its limits when they are shown. It owns
// copies of the matrices so that it stays valid while another matrix is
// selected.
#pragma once

#include "reports/TReport.h"

#include <memory>
#include <vector>

class CrossCohortReport : public TReport
{
public:
    CrossCohortReport(int16_t slot, TLMDatabase *database);

    void GetColumnAlignments(KqVector<HorizontalTextAlignment> &alignments) override;
    ~CrossCohortReport() override;
    void ColorTsGrid(TtsGrid *grid) override;
    void CreateReport() override;
    KqString GetColumnHeaders(bool textForm) override;
    int16_t GetNumberOfColumns() override;
    int16_t GetFixedColumnCount() override;
    KqString GetReportDescription() override;
    KqString GetReportName() override;

    // Copies of every matrix, each included.
    void SetResultMatrices(const KqVector<TResultMatrix *> &matrices);
    // Copies of the matrices with the include flag of each; the flags list
    // is at least as long as the matrices list.
    void SetCrossCohortMatrices(const KqVector<TResultMatrix *> &matrices,
                                const KqVector<bool> &include);
    // The same column again reverses the order; another column sorts
    // ascending. Columns count from 1.
    void SetSortColumn(int32_t column);
    int32_t GetSortColumn() const { return m_sortColumn; }
    bool GetDescending() const { return m_descending; }
    // Which of the matrices the summary includes, one flag per matrix.
    const KqVector<bool> &GetInclude() const { return m_include; }

protected:
    const char *ClassName() const override { return "CrossCohortReport"; }

private:
    int16_t NumberOfVariables();
    // The age range runs to the open end.
    bool IsLifetime();
    // The range's start and end ages as the titles print them.
    KqString StartText();
    KqString EndText();

    bool m_descending = false;
    int32_t m_sortColumn = -1;
    std::vector<std::unique_ptr<TResultMatrix>> m_copies;
    KqVector<bool> m_include;
};
