/*
 * Tabulates one probability per cohort combination, taken between two chosen output ages, so that
 * cohorts can be compared row by row. The matrices are cloned in first, together with a list of
 * include flags; CreateReport then walks both lists by the same index and writes a row for each
 * included copy. Headers, alignments and cells all count on one column order: the cohort label
 * columns, the estimate, then the lower and upper limits when they are shown. The titles read the
 * same start and end age indexes as the cells, so both describe the same range.
 */
#include "reports/CrossCohortReport.h"

#include "database/OutputFormat.h"
#include "database/TLMDatabase.h"
#include "database/TLMSADatabase.h"
#include "engine/TResultMatrix.h"
#include "grid/control/TtsGrid.h"
#include "kq/core/KqException.h"

namespace {

// SplitLabel steps over this text by a fixed 3 characters, so a separator of another length needs
// that step changed too.
constexpr const char *kValueSeparator = " / ";

// A combination's label cut into one text per cohort variable. A value label
// may itself hold the separator: the last column takes whatever is left, so
// the texts never spill into the estimate's column.
KqVector<KqString> SplitLabel(const KqString &label, int16_t columns)
{
    // With 3 columns, "A / B / C / D" becomes "A", "B" and "C / D". A label with fewer separators
    // gives fewer texts than columns.
    KqVector<KqString> parts;
    int32_t start = 0;
    // Stops one text short of the column count, which leaves the last column for the remainder;
    // with one column the loop never runs and the label stays whole.
    while (static_cast<int16_t>(parts.size()) + 1 < columns) {
        int32_t at = label.Find(kValueSeparator, start);
        if (at < 0)
            break;
        parts.push_back(label.GetSubstring(start, at - start));
        start = at + 3;
    }
    // With no columns the list stays empty, as there is no cell to take the remainder.
    if (columns > 0)
        parts.push_back(label.GetSubstring(start));
    return parts;
}

} // namespace

CrossCohortReport::CrossCohortReport(int16_t slot, TLMDatabase *database) : TReport(slot, database)
{
}

CrossCohortReport::~CrossCohortReport() = default;

// A sensitivity analysis has a single label column, which holds the cohort's name. Every column
// position after the labels is counted from this number.
int16_t CrossCohortReport::NumberOfVariables()
{
    return m_database->GetDbType() == kDbSensitivityAnalysis ? 1
                                                             : m_database->GetNumCohortVariables();
}

int16_t CrossCohortReport::GetNumberOfColumns()
{
    return KqWithCallpath("GetNumberOfColumns()", ClassName(), [&] {
        // Two variables with limits shown give 2 + 1 + 2 = 5 columns.
        return static_cast<int16_t>(NumberOfVariables() + 1 + (m_showCI ? 2 : 0));
    });
}

int16_t CrossCohortReport::GetFixedColumnCount() { return 0; }

void CrossCohortReport::GetColumnAlignments(KqVector<HorizontalTextAlignment> &alignments)
{
    // All columns start right-aligned for the numbers, then the label columns in front are turned
    // to the left.
    alignments.assign(static_cast<size_t>(GetNumberOfColumns()), htRight);
    for (int16_t c = 0; c < NumberOfVariables(); ++c)
        alignments[c] = htLeft;
}

void CrossCohortReport::SetResultMatrices(const KqVector<TResultMatrix *> &matrices)
{
    KqVector<bool> include(matrices.size(), 0, true);
    SetCrossCohortMatrices(matrices, include);
}

void CrossCohortReport::SetCrossCohortMatrices(const KqVector<TResultMatrix *> &matrices,
                                               const KqVector<bool> &include)
{
    KqWithCallpath("SetCrossCohortMatrices(KqVector<TResultMatrix *>, KqVector<bool>)", ClassName(),
                   [&] {
                       // Both lists are emptied and refilled together, because CreateReport reads
                       // the flag of copy g at index g. Each pointer is dereferenced for its
                       // clone, so none may be null.
                       m_copies.clear();
                       m_include.clear();
                       for (size_t g = 0; g < matrices.size(); ++g) {
                           int32_t at = static_cast<int32_t>(g);
                           m_copies.push_back(matrices[at]->Clone());
                           m_include.push_back(include[at]);
                       }
                   });
}

void CrossCohortReport::SetSortColumn(int32_t column)
{
    // Choosing columns 2, 2 and 3 in turn gives ascending, descending, ascending. A repeated
    // column of 0 or below stays ascending.
    if (column == m_sortColumn && column > 0)
        m_descending = !m_descending;
    else
        m_descending = false;
    m_sortColumn = column;
}

KqString CrossCohortReport::GetColumnHeaders(bool textForm)
{
    return KqWithCallpath("GetColumnHeaders(bool)", ClassName(), [&] {
        KqString headers;
        for (int16_t v = 0; v < NumberOfVariables(); ++v)
            headers << (v > 0 ? "||" : "") << m_database->GetVariableName(v);
        headers << "||Estimate";
        if (m_showCI) {
            KqString level;
            // The matrix holds the level as a fraction: 0.95 is printed as "95% " in front of both
            // limit names. Without a matrix the level prints as zero.
            level.printf("%2.0f%% ",
                         m_matrix != nullptr ? m_matrix->ConfidenceLevel() * 100.0 : 0.0);
            headers << "||" << level << "Lower Limit||" << level << "Upper Limit";
        }
        return textForm ? PrepareForTextReport(headers) : headers;
    });
}

bool CrossCohortReport::IsLifetime()
{
    // The index is checked before the age is read, so a range that is not chosen yet counts as not
    // lifetime.
    return m_endAgeIndex >= 0 && m_endAgeIndex < m_numOutputAges &&
           m_outputAges[m_endAgeIndex] == kOpenAge;
}

KqString CrossCohortReport::StartText()
{
    // An index outside the output ages gives an empty text, which lets the titles be asked for
    // before a range is chosen.
    if (m_startAgeIndex < 0 || m_startAgeIndex >= m_numOutputAges)
        return KqString();
    return FormatAge(m_outputAges[m_startAgeIndex]);
}

KqString CrossCohortReport::EndText()
{
    if (m_endAgeIndex < 0 || m_endAgeIndex >= m_numOutputAges)
        return KqString();
    return FormatAge(m_outputAges[m_endAgeIndex]);
}

KqString CrossCohortReport::GetReportDescription()
{
    return KqWithCallpath("GetReportDescription()", ClassName(), [&] {
        bool developing = m_riskType == kProbDeveloping;
        bool lifetime = IsLifetime();
        KqString text;
        if (m_outputFormat == kFormatOneInN) {
            if (developing)
                text << (lifetime
                             ? KqString("1 in N Table for Developing Cancer in One's Lifetime")
                             : KqString("1 in N Table for Developing Cancer by Age ") << EndText());
            else
                text << (lifetime
                             ? KqString("1 in N Table for Dying of Cancer in One's Lifetime")
                             : KqString("1 in N Table for Dying of Cancer by Age ") << EndText());
        } else {
            // Formats 0 to 2 are counts per power of ten and anything else reads as a percentage.
            // Format 1 for developing begins "Number of Individuals in 100,000 Who Develop
            // Cancer".
            switch (m_outputFormat) {
            case 0:
                text << "Number of Individuals in 10,000 ";
                break;
            case 1:
                text << "Number of Individuals in 100,000 ";
                break;
            case 2:
                text << "Number of Individuals in 1,000,000 ";
                break;
            default:
                text << "Percentage of Individuals ";
                break;
            }
            if (developing)
                text << (lifetime ? KqString("Who Develop Cancer in Their Lifetime")
                                  : KqString("Who Develop Cancer by Age ") << EndText());
            else
                text << (lifetime ? KqString("Who Die of Cancer in Their Lifetime")
                                  : KqString("Who Die of Cancer by Age ") << EndText());
        }
        // A start index out of range counts as not from birth. Both branches below add a line
        // break, so the description has two lines either way.
        bool fromBirth = m_startAgeIndex >= 0 && m_startAgeIndex < m_numOutputAges &&
                         m_outputAges[m_startAgeIndex] == 0.0;
        if (!fromBirth)
            text << (developing ? "\nGiven Cancer Free at Age " : "\nGiven Alive at Age ")
                 << StartText();
        else
            text << "\n";
        return text;
    });
}

KqString CrossCohortReport::GetReportName()
{
    return KqWithCallpath("GetReportName()", ClassName(), [&] {
        bool lifetime = IsLifetime();
        bool fromBirth = m_startAgeIndex >= 0 && m_startAgeIndex < m_numOutputAges &&
                         m_outputAges[m_startAgeIndex] == 0.0;
        // From birth to the open end the range is just "Lifetime"; a later start adds "From Age",
        // and a closed end adds "To Age".
        KqString name("Cross-Cohort Summary Report: ");
        if (lifetime)
            name << "Lifetime";
        if (!fromBirth)
            name << " From Age " << StartText();
        else if (!lifetime)
            name << " From Birth";
        if (!lifetime)
            name << " To Age " << EndText();
        name << ": " << GetOutputFormatName(m_outputFormat);
        return name;
    });
}

void CrossCohortReport::CreateReport()
{
    KqWithCallpath("CreateReport()", ClassName(), [&] {
        if (!m_rebuild)
            return;
        // The old table goes before the range is checked, so an unusable range shows nothing
        // instead of stale rows. The early return leaves m_rebuild set, and the next call tries
        // again.
        ClearReport();
        int16_t start = m_startAgeIndex;
        int16_t end = m_endAgeIndex;
        // No range chosen, or one that holds no interval: the table stays
        // empty until a range is given.
        if (start < 0 || end < 0 || start >= m_numOutputAges || end >= m_numOutputAges ||
            end <= start)
            return;

        // The included copies are counted first because the table is sized before any cell is
        // written.
        int32_t rows = 0;
        for (bool included : m_include)
            rows += included ? 1 : 0;
        int16_t columns = GetNumberOfColumns();
        int16_t variables = NumberOfVariables();
        SizeTable(columns, rows);
        // Any other risk type is turned into dying in the member itself, so titles asked for
        // afterwards agree with the cells.
        if (m_riskType != kProbDeveloping && m_riskType != kProbDying)
            m_riskType = kProbDying;
        TLMSADatabase *sa = m_database->GetDbType() == kDbSensitivityAnalysis
                                ? dynamic_cast<TLMSADatabase *>(m_database)
                                : nullptr;

        // Rows count included copies only: flags true, false, true put copies 0 and 2 in rows 0
        // and 1.
        int32_t row = 0;
        for (size_t g = 0; g < m_copies.size(); ++g) {
            if (!m_include[static_cast<int32_t>(g)])
                continue;
            TResultMatrix *copy = m_copies[g].get();
            if (sa != nullptr) {
                // The name is looked up by the copy's index g, not by its row, so the matrices
                // must be handed over in the database's cohort order.
                SetCell(0, row, sa->GetCohortName(static_cast<int16_t>(g)));
            } else {
                KqVector<KqString> values = SplitLabel(KqString(copy->Label().c_str()), variables);
                for (int16_t v = 0; v < static_cast<int16_t>(values.size()); ++v)
                    SetCell(v, row, values[v]);
            }
            if (copy->DataFound()) {
                // The second index of the results is a distance from the start age: start 2 and
                // end 5 read Results()[2][3]. The range check above keeps it at 1 or more.
                int16_t k = static_cast<int16_t>(end - start);
                const TResult &cell = copy->Results()[start][k];
                // Only the estimate can carry a flag, and only while the limits are shown.
                bool flagged = m_showCI && Flag(copy, start, k);
                SetCell(variables, row,
                        FormatEstimate(m_outputFormat, kEstimatePart, flagged,
                                       cell.GetEstimate(m_riskType), false));
                if (m_showCI) {
                    // The last argument picks the limit, false for the lower and true for the
                    // upper, in the order of the headers.
                    SetCell(static_cast<int16_t>(variables + 1), row,
                            FormatEstimate(m_outputFormat, kEstimatePart, false,
                                           cell.GetConfidenceLimit(m_riskType, false), false));
                    SetCell(static_cast<int16_t>(variables + 2), row,
                            FormatEstimate(m_outputFormat, kEstimatePart, false,
                                           cell.GetConfidenceLimit(m_riskType, true), false));
                }
            } else {
                // The text fills the estimate and, when shown, both limits, so that no value
                // column is left blank.
                for (int16_t c = variables; c < columns; ++c)
                    SetCell(c, row, "No Valid Data");
            }
            ++row;
        }
        // Cleared last, so an exception during the build leaves the rebuild still due.
        m_rebuild = false;
    });
}

void CrossCohortReport::ColorTsGrid(TtsGrid *grid)
{
    KqWithCallpath("ColorTsGrid(TtsGrid *)", ClassName(), [&] {
        // Grid positions count from 1, as the sort column does. Every body cell is painted, which
        // also wipes the tint of an earlier sort column; the initial -1 matches no column.
        for (int32_t row = grid->FixedRowCount() + 1; row <= grid->Rows(); ++row) {
            for (int32_t col = 1; col <= grid->Cols(); ++col) {
                grid->SetCellColor(col, row,
                                   col == m_sortColumn ? ReportColors::kLightBlue
                                                       : ReportColors::kWhite);
            }
        }
    });
}
