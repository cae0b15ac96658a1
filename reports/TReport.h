// One report over the selected result matrix: a table of cell texts, one
// inner vector per column with column 0 the row labels, offered filled into
// a grid and laid out as plain text in character columns. The base keeps the
// settings every kind shares, fills the grid, lays out the body and the
// column headers, and words the five footnotes any kind may use; each kind
// gives its columns, headers, titles, footnotes and the rule for its rows.
//
// A report is rebuilt lazily: every setter marks it, CreateReport builds only
// while it is marked and clears the mark after a complete build. A kind whose
// table grows with the square of the output ages (the age-conditional
// tables) keeps no texts: it lays the table out and words each cell when it
// is asked for, and the grid asks only for the cells it draws.
#pragma once

#include "engine/OutputAgeStruct.h"
#include "engine/TResult.h"
#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class TLMDatabase;
class TResultMatrix;
class TtsGrid;

// The alignment of one report column in the text form and the grid.
enum HorizontalTextAlignment : int16_t { htLeft = 0, htCentred = 1, htRight = 2 };

class TReport
{
public:
    // The age that marks an open-ended last interval.
    static constexpr double kOpenAge = ::kOpenAge;
    // The cohort a life table follows, in people.
    static constexpr double kCohortSize = 10000000.0;
    // Number kinds of the fixed columns: 8 decimals, and whole numbers with
    // thousands separators.
    static constexpr int16_t kRateKind = 10;
    static constexpr int16_t kCountKind = 11;
    // The FormatEstimate parts: the estimate, "(" lower ",", upper ")".
    static constexpr int16_t kEstimatePart = 2;
    static constexpr int16_t kLowerPart = 0;
    static constexpr int16_t kUpperPart = 1;

    TReport(int16_t slot, TLMDatabase *database);
    TReport(const TReport &) = delete;
    TReport &operator=(const TReport &) = delete;

    virtual void GetColumnAlignments(KqVector<HorizontalTextAlignment> &alignments) = 0;
    // The text of a cell of the table; the caller keeps the column and the
    // row within it.
    virtual KqString GetCellText(int16_t column, int32_t row);
    virtual KqString GetFootnote(int16_t index, int16_t width);
    virtual KqString PrepareForTextReport(KqString header);
    virtual ~TReport();
    virtual void ColorTsGrid(TtsGrid *grid) = 0;
    virtual void CreateReport() = 0;
    virtual void FillTsGrid(TtsGrid *grid);
    virtual KqString GetColumnHeaders(bool textForm) = 0;
    virtual KqVector<int16_t> GetColumnWidths();
    virtual int16_t GetEndAgeIndex();
    virtual int16_t GetNumberOfColumns() = 0;
    virtual bool IsFirstColumnHeading();
    virtual int16_t GetFixedColumnCount();
    virtual KqString GetReportDescription() = 0;
    // The footnotes under the report: by default the five that any kind may
    // use, each on its own line.
    virtual KqString GetReportFootnotes(int16_t width);
    virtual KqString GetReportName() = 0;
    virtual int16_t GetStartAgeIndex();
    virtual KqString GetTextReport();
    virtual void SetAbsenceOfOtherCauses(bool absence);
    virtual void SetAgeRange(int16_t start, int16_t end);
    virtual void SetShowCI(bool show);
    virtual void SetCIFlag(double ratio);
    virtual void SetRiskType(int16_t riskType);
    // The ages of the report; the matrix gives its own whenever it is set.
    virtual void SetOutputAges(std::span<const double> ages);
    virtual void SetOutputFormat(int16_t format);
    virtual void SetResultMatrix(TResultMatrix *matrix);
    virtual void SetHasValidData(bool valid);

    // Empties the table and marks the report for rebuilding.
    void ClearReport();
    // Whether the cell [i][k] of the matrix is flagged: the length of its
    // confidence interval over its estimate exceeds the flag ratio; an
    // estimate of 0 or below is always flagged.
    bool Flag(TResultMatrix *matrix, int16_t startIndex, int16_t k);
    // The same rule for one cell, risk type and flag ratio.
    static bool FlagRule(const TResult &cell, int16_t riskType, double flagRatio);

    // What the report holds, for its manager and its tests.
    int16_t GetSlot() const { return m_slot; }
    int16_t GetOutputFormat() const { return m_outputFormat; }
    bool GetShowCI() const { return m_showCI; }
    bool GetNeedsRebuild() const { return m_rebuild; }
    std::span<const double> GetOutputAges() const { return m_outputAges; }
    bool GetOpenEnded() const { return m_openEnded; }
    // The table's size, as the last build laid it out.
    virtual int32_t GetNumberOfRows() const;
    virtual int16_t GetTableColumns() const { return static_cast<int16_t>(m_table.size()); }
    // Texts of a column among which lie its longest: the longest in
    // characters, and the widest in any font whose digits are all as wide
    // (as the fonts reports are shown in). By default every text of the
    // column; a kind that words its cells on demand gives a few.
    virtual void GetWidestCellTexts(int16_t column, std::vector<KqString> &texts);
    // Whether the cells are worded when asked for rather than kept: the
    // grid then asks for the cells it draws.
    virtual bool WordsCellsOnDemand() const { return false; }

protected:
    // Lays the table out with columns columns of rows rows each, all empty.
    void SizeTable(int16_t columns, int32_t rows);
    void SetCell(int16_t column, int32_t row, const KqString &text);
    // The column headers of GetColumnHeaders (false), one per entry.
    KqVector<KqString> SplitHeaders();
    // An age as the row and column labels print it.
    KqString FormatAge(double age) const;
    // "a <= Age < b", or "Age >= a" for an open last interval.
    KqString IntervalLabel(double start, double end, bool open) const;
    // The cell [i][k] of the selected matrix's results.
    const TResult &ResultCell(int32_t i, int32_t k) const;
    // Alternating white and light yellow data rows, as the tables share.
    void ColorAlternateRows(TtsGrid *grid);
    // The report's own name in a call trail.
    virtual const char *ClassName() const { return "TReport"; }

    bool m_absenceOfOtherCauses = false;
    bool m_showCI = false;
    bool m_rebuild = true;
    bool m_validData = false;
    double m_flagRatio = 0.0;
    int16_t m_riskType = kProbDeveloping;
    int16_t m_ageDecimals = 0;
    int16_t m_outputFormat = 3;
    int16_t m_slot = 0;
    int16_t m_startAgeIndex = -1;
    int16_t m_endAgeIndex = -1;
    // The matrix's ages, with an open end it appended to finite ages
    // replaced by the end of the database's last age group.
    KqVector<double> m_outputAges;
    bool m_openEnded = false;
    int16_t m_numOutputAges = 0;
    TLMDatabase *m_database = nullptr;
    TResultMatrix *m_matrix = nullptr;
    KqVector<KqVector<KqString>> m_table;

private:
    // Lets the grid's requests for cells reach the report only while it
    // lives: the grid may outlive a report it showed.
    std::shared_ptr<TReport *> m_alive = std::make_shared<TReport *>(this);
};

// The colours the reports paint with (red in the low byte).
namespace ReportColors {
constexpr int32_t kWhite = 255 | (255 << 8) | (255 << 16);
constexpr int32_t kLightYellow = 250 | (250 << 8) | (205 << 16);
constexpr int32_t kLightBlue = 170 | (204 << 8) | (255 << 16);
constexpr int32_t Grey(int32_t level) { return level | (level << 8) | (level << 16); }
} // namespace ReportColors
