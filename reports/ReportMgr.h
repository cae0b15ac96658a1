// The ten report slots of the current database and the settings they share
// (output ages, output format, confidence-limit display, flag ratio). The
// main window fills its report grid through the manager, and printing and
// text export take from it each report's text form: the database and cohort
// header, the title, the column headers, the body, the footnotes and the
// footer with the input ages, the database notes and the citations.
#pragma once

#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"
#include "reports/ReportSlot.h"
#include "reports/TReport.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CrossCohortReport;
class DbMgr;
class TLMDatabase;
class TResultMatrix;
class TtsGrid;

class ReportMgr
{
public:
    // The length of "Software Citation: ", by which citations continue.
    static constexpr int16_t kCitationIndent = 19;

    explicit ReportMgr(DbMgr *dbMgr);
    ReportMgr(const ReportMgr &) = delete;
    ReportMgr &operator=(const ReportMgr &) = delete;
    ~ReportMgr();

    void SetDatabase(TLMDatabase *database);
    void CreateReports();
    void SetResultMatrix(TResultMatrix *matrix, int16_t combinationIndex);
    void SetResultMatrices(const KqVector<TResultMatrix *> &matrices);
    void SetCrossCohortMatrices(const KqVector<TResultMatrix *> &matrices,
                                const KqVector<bool> &include);
    void SetCrossCohortAges(int16_t start, int16_t end);
    // Gives every report these ages in place of its matrix's.
    void SetOutputAges(std::span<const double> ages);
    void SetOutputFormat(int16_t format);
    void SetCIFlag(double ratio);
    void SetRiskType(int16_t riskType);
    void SetHasValidData(bool valid);
    void SetAbsenceOfOtherCauses(bool absence);
    void SetShowConfidenceInterval(bool show);
    void RecreateReport(int16_t slot);

    void FillGrid(TtsGrid *grid, int16_t slot);
    void ClearGrid(TtsGrid *grid, int16_t message);

    KqString GetTextReport(int16_t slot, bool withHeader, int16_t riskType);
    KqString GetColumnHeaders(int16_t slot);
    KqString GetReportDescription(int16_t slot);
    KqString GetReportName(int16_t slot);
    KqString GetReportFootnotes(int16_t slot, int16_t width, bool formatDbFootnotes);
    KqString GetUniversalFooter(bool withNotes, int16_t width);
    KqString GetFirstPage(bool withNotes, int16_t width);
    KqString GetDbNameAndCohortSelections();
    int16_t GetFirstColumnWidth(int16_t slot);
    KqVector<int16_t> GetReportPageBreaks(int16_t slot, int16_t pageWidth);
    KqString FormatFootnote(KqString text);
    // Cuts columns of these widths into page-wide groups that each begin
    // with the first column: one entry per group, its width in characters,
    // then the page width. A column too wide to share a page with the first
    // makes a group of its own.
    static KqVector<int16_t> PageBreaks(const KqVector<int16_t> &widths, int16_t pageWidth);

    // The report of a slot (null for the empty slot or before a database).
    TReport *GetReport(int16_t slot);
    CrossCohortReport *GetCrossCohortReport();
    TResultMatrix *GetResultMatrix() const { return m_matrix; }
    int16_t GetOutputFormat() const { return m_outputFormat; }
    bool GetShowConfidenceInterval() const { return m_showConfidenceInterval; }

private:
    // Whether the reports show confidence limits: a matrix is selected, it
    // computed them, and the user wants them shown.
    bool ShowCI() const;
    // The selected matrix lacks incidence data that the slot needs.
    bool LacksIncidence(int16_t slot) const;
    // Calls f for every report there is.
    template <class F> void ForEachReport(F f);
    // The database citation of a protected database, unwrapped.
    KqString DatabaseCitation();

    std::vector<std::unique_ptr<TReport>> m_reports; // slot 5 stays empty
    DbMgr *m_dbMgr = nullptr;
    TLMDatabase *m_database = nullptr;
    TResultMatrix *m_matrix = nullptr;
    bool m_showConfidenceInterval = true;
    bool m_validData = false;
    double m_flagRatio = 0.0;
    int16_t m_outputFormat = 3;
    int16_t m_citationIndent = kCitationIndent;
    int16_t m_combinationIndex = 0;
    KqString m_citation;
};
