/*
 * Lays out a table of the risk of developing or dying of cancer, current ages down the rows and
 * end ages across the columns, and supplies its texts and colours on demand. CreateReport takes
 * the settings and the matrix into m_layout, and stores no cell text. GetCellText then finds the
 * current age and the part of the estimate a row stands for, and CellPart formats it from the
 * matrix. GetWidestCellTexts picks candidates by value, so that few cells need formatting. The
 * cell texts follow m_layout, so changed settings show in them after CreateReport has run again
 * with m_rebuild set.
 */
#include "reports/AgeConditionalReport.h"

#include "database/OutputFormat.h"
#include "engine/TResultMatrix.h"
#include "grid/control/TtsGrid.h"
#include "kq/core/KqException.h"
#include "reports/ReportSlot.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Slots other than the developing one all give the risk of dying.
int16_t RiskOfSlot(int16_t slot)
{
    return slot == kAgeConditionalDeveloping ? kProbDeveloping : kProbDying;
}

} // namespace

AgeConditionalReport::AgeConditionalReport(int16_t slot, TLMDatabase *database)
    : TReport(slot, database)
{
    m_riskType = RiskOfSlot(slot);
}

AgeConditionalReport::~AgeConditionalReport() = default;

// The argument is ignored: the slot alone decides the risk, so a caller can't turn a developing
// table into a dying one.
void AgeConditionalReport::SetRiskType(int16_t) { TReport::SetRiskType(RiskOfSlot(m_slot)); }

// Counts column 0, which holds the current ages, as well as the end ages. Without an open end the
// last output age gets no column: ages 0, 10, 20, 30 give three columns, for the current age, 10
// and 20. With no output ages the subtraction gives -1, which is returned as 0.
int16_t AgeConditionalReport::GetNumberOfColumns()
{
    int16_t columns = m_openEnded ? m_numOutputAges : static_cast<int16_t>(m_numOutputAges - 1);
    return columns < 0 ? 0 : columns;
}

bool AgeConditionalReport::IsFirstColumnHeading() { return true; }

void AgeConditionalReport::GetColumnAlignments(KqVector<HorizontalTextAlignment> &alignments)
{
    alignments.assign(static_cast<size_t>(GetNumberOfColumns()), htRight);
}

// Starts at 1 because column 0 has no end age, and puts "||" before every heading, the first too.
// Ages 0, 10, 20 and an open end give "||10||20||20+" when ages print whole: the open age is a
// marker, so the age before it is printed instead.
KqString AgeConditionalReport::GetColumnHeaders(bool textForm)
{
    return KqWithCallpath("GetColumnHeaders(bool)", ClassName(), [&] {
        KqString headers;
        for (int16_t c = 1; c < GetNumberOfColumns(); ++c) {
            headers << "||";
            // The open end is headed by the age it starts at.
            if (m_outputAges[c] == kOpenAge)
                headers << FormatAge(m_outputAges[c - 1]) << "+";
            else
                headers << FormatAge(m_outputAges[c]);
        }
        return textForm ? PrepareForTextReport(headers) : headers;
    });
}

KqString AgeConditionalReport::GetReportName()
{
    KqString name(m_riskType == kProbDeveloping ? "Age Conditional Developing"
                                                : "Age Conditional Dying");
    name << ": " << GetOutputFormatName(m_outputFormat);
    return name;
}

// One in N has a sentence of its own, as it is neither a count nor a percentage. The other formats
// share an ending after their opening words, and a format outside 0 to 2 is described as a
// percentage.
KqString AgeConditionalReport::GetReportDescription()
{
    return KqWithCallpath("GetReportDescription()", ClassName(), [&] {
        bool developing = m_riskType == kProbDeveloping;
        KqString text;
        if (m_outputFormat == kFormatOneInN) {
            text << (developing ? "1 in N Table for Developing Cancer by Specified Age (Z)"
                                : "1 in N Table for Dying of Cancer by Specified Age (Z)");
        } else {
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
            text << (developing ? "Who Develop Cancer by Specified Age (Z)"
                                : "Who Die of Cancer by Specified Age (Z)");
        }
        text << (developing ? "\nGiven Cancer Free at Current Age (Y)\n"
                            : "\nGiven Alive at Current Age (Y) (Not necessarily cancer free)\n");
        if (m_showCI) {
            KqString level;
            // The level is held as a fraction, so 0.95 prints as "95"; without a matrix it prints
            // as 0.
            level.printf("%2.0f", m_matrix != nullptr ? m_matrix->ConfidenceLevel() * 100.0 : 0.0);
            text << "\n"
                 << "Each (Y,Z) estimate is displayed as:  Estimate\n"
                 << KqString("                                     ") << "(" << level
                 << "% Lower Confidence Limit,\n"
                 << KqString("                                      ") << level
                 << "% Upper Confidence Limit)\n"
                 << "\n";
        }
        return text;
    });
}

// Does nothing until m_rebuild is set, so repeated calls are cheap.
void AgeConditionalReport::CreateReport()
{
    KqWithCallpath("CreateReport()", ClassName(), [&] {
        if (!m_rebuild)
            return;
        ClearReport();
        Layout layout;
        layout.columns = GetNumberOfColumns();
        const int32_t ages = layout.columns - 1;
        layout.rowsPerAge = RowsPerAge();
        // There is a block of rows for each end-age column, as the current ages are the output
        // ages 0 to columns - 2. Four columns with three rows per age give 3 * 3 = 9 rows. With no
        // columns ages is -1, and the test keeps the row count at 0.
        layout.rows = layout.columns > 0 && ages > 0 ? ages * layout.rowsPerAge : 0;
        layout.showCI = m_showCI;
        layout.absenceOfOtherCauses = m_absenceOfOtherCauses;
        layout.outputFormat = m_outputFormat;
        layout.ageDecimals = m_ageDecimals;
        layout.flagRatio = m_flagRatio;
        layout.ages.assign(m_outputAges.begin(), m_outputAges.end());
        layout.matrix = m_matrix;
        m_layout = std::move(layout);
        // Cleared last, so that an exception on the way leaves the report marked for rebuilding.
        m_rebuild = false;
    });
}

// Formats one part of the cell for current age index q and end age index s. Needs s above q and a
// matrix that is present; neither is checked here, so callers test the range first.
KqString AgeConditionalReport::CellPart(int32_t q, int32_t s, int16_t part) const
{
    const Layout &l = m_layout;
    // A matrix row starts at its own current age, so the second index is the distance between the
    // ages: q = 1 and s = 3 read Results()[1][2].
    const TResult &cell = l.matrix->Results()[static_cast<size_t>(q)][static_cast<size_t>(s - q)];
    if (part == kEstimatePart) {
        // Estimates are flagged only while limits are shown. GetWidestCellTexts repeats this test
        // and the one for limits below, so a change to either belongs in both places.
        const bool flagged = l.showCI && FlagRule(cell, m_riskType, l.flagRatio);
        return FormatEstimate(l.outputFormat, kEstimatePart, flagged, cell.GetEstimate(m_riskType),
                              false);
    }
    // Undefined without other causes: no limits.
    if (!l.showCI || (l.absenceOfOtherCauses && l.ages[static_cast<size_t>(s)] == kOpenAge))
        return KqString();
    const bool upper = part == kUpperPart;
    KqString text = FormatEstimate(l.outputFormat, part, false,
                                   cell.GetConfidenceLimit(m_riskType, upper), false);
    // The last column's upper limit ends the text line.
    if (upper && s == l.columns - 1)
        text << "\n";
    return text;
}

KqString AgeConditionalReport::GetCellText(int16_t column, int32_t row)
{
    return KqWithCallpath("GetCellText(short, long)", ClassName(), [&] {
        const Layout &l = m_layout;
        // Cells outside the table give an empty text, which also keeps the divisions below from
        // running on an empty layout.
        if (column < 0 || column >= l.columns || row < 0 || row >= l.rows)
            return KqString();
        const int32_t q = row / l.rowsPerAge;
        const int32_t line = row % l.rowsPerAge;
        if (column == 0) {
            // The age is printed on the first line of its block only.
            if (line != 0)
                return KqString();
            KqString age;
            age.printf("%.*f", l.ageDecimals, l.ages[static_cast<size_t>(q)]);
            return age;
        }
        // The end age does not lie above the current age here, so there is no risk to show, and s
        // - q in CellPart would not be positive.
        if (column <= q)
            return KqString();
        // Indexed by the line within the block, so the order here is the order down the page, and
        // rowsPerAge must not exceed three.
        static constexpr int16_t kParts[] = {kEstimatePart, kLowerPart, kUpperPart};
        return CellPart(q, column, kParts[line]);
    });
}

// Collects candidates for the column's widest text without formatting the whole column. Texts are
// made by the same functions that fill the cells, so their widths agree with what is shown.
void AgeConditionalReport::GetWidestCellTexts(int16_t column, std::vector<KqString> &texts)
{
    KqWithCallpath("GetWidestCellTexts(short)", ClassName(), [&] {
        texts.clear();
        const Layout &l = m_layout;
        if (column < 0 || column >= l.columns)
            return;
        const int32_t ages = l.columns - 1;
        if (column == 0) {
            for (int32_t q = 0; q < ages; ++q)
                texts.push_back(GetCellText(0, q * l.rowsPerAge));
            return;
        }
        // Of the texts of one part (the estimate flagged or not, the lower
        // or the upper limit), the one whose value prints with the most
        // digits is the longest: each is the part's marks around the
        // value's digits (a leading minus dropped), with separators or
        // decimals that follow from the digits. The values are compared as
        // they print, before rounding, which keeps their order; the
        // largest of either sign is kept. A value that prints as a mark
        // ("^", "-") or not as a number at all is taken as it is.
        struct Widest
        {
            // Below 0 while no value has been kept for this kind and sign.
            int32_t q = -1;
            double value = -1.0;
        };
        constexpr int kKinds = 4; // estimate, flagged estimate, lower, upper
        Widest widest[kKinds][2];
        std::vector<std::pair<int32_t, int16_t>> marks;
        bool markSeen[kKinds] = {};
        // Rows from the column's own index down are blank, so only current ages below it are
        // looked at.
        const int32_t lastAge = std::min<int32_t>(column, ages);
        for (int32_t q = 0; q < lastAge; ++q) {
            const TResult &cell =
                l.matrix->Results()[static_cast<size_t>(q)][static_cast<size_t>(column - q)];
            const bool limits = l.showCI && !(l.absenceOfOtherCauses &&
                                              l.ages[static_cast<size_t>(column)] == kOpenAge);
            // The estimate stands twice because a flag changes the text's width: a flagged 9.5 can
            // be wider than a plain 12.5, so each kind keeps its own largest. The tests below let
            // a cell's estimate count for one of the two.
            const double values[kKinds] = {cell.GetEstimate(m_riskType),
                                           cell.GetEstimate(m_riskType),
                                           cell.GetConfidenceLimit(m_riskType, false),
                                           cell.GetConfidenceLimit(m_riskType, true)};
            const bool flagged = l.showCI && FlagRule(cell, m_riskType, l.flagRatio);
            for (int kind = 0; kind < kKinds; ++kind) {
                if (kind == 0 && flagged)
                    continue;
                if (kind == 1 && !flagged)
                    continue;
                if (kind >= 2 && !limits)
                    continue;
                const double value = values[kind];
                const double printed = ConvertToOutputFormat(l.outputFormat, value);
                const bool mark = value == kUndefinedEstimate ||
                                  (l.outputFormat == kFormatOneInN && value == 0.0);
                if (mark || !std::isfinite(printed)) {
                    // One mark per kind is enough, but every value that is not finite is kept,
                    // since its text is not compared by size.
                    if (!markSeen[kind] || !std::isfinite(printed))
                        marks.emplace_back(q, static_cast<int16_t>(kind));
                    markSeen[kind] = true;
                    continue;
                }
                // Negative values are kept apart from the others, by magnitude: of 8.1, 12.5 and
                // -30 the first entry ends with 12.5 and the second with 30.
                Widest &w = widest[kind][printed < 0 ? 1 : 0];
                if (w.q < 0 || std::fabs(printed) > w.value) {
                    w.q = q;
                    w.value = std::fabs(printed);
                }
            }
        }
        static constexpr int16_t kPartOfKind[kKinds] = {kEstimatePart, kEstimatePart, kLowerPart,
                                                        kUpperPart};
        for (int kind = 0; kind < kKinds; ++kind)
            for (const Widest &w : widest[kind])
                if (w.q >= 0)
                    texts.push_back(CellPart(w.q, column, kPartOfKind[kind]));
        for (const auto &[q, kind] : marks)
            texts.push_back(CellPart(q, column, kPartOfKind[kind]));
    });
}

// Installs a drawing handler that works out a cell's colour from its position alone. It holds
// copies of three numbers and nothing of the report, so it must be installed again when the rows
// per age or the fixed rows or columns change.
void AgeConditionalReport::ColorTsGrid(TtsGrid *grid)
{
    KqWithCallpath("ColorTsGrid(TtsGrid *)", ClassName(), [&] {
        grid->SetGridLines(glVertLines);
        // The colours are given as each cell is drawn: a table of fine ages
        // has millions of cells. Going down the data rows a band alternates
        // between white and light yellow, starting white, at each current
        // age; a cell whose end age does not lie above the row's current age
        // is grey, darker on a yellow band.
        const int32_t k = RowsPerAge();
        // Grid rows and columns count from 1, so the first one past the fixed ones is their count
        // plus 1.
        const int32_t firstData = grid->FixedRowCount() + 1;
        const int32_t firstColored = grid->FixedColCount() + 1;
        grid->OnGetDrawInfo = [k, firstData, firstColored](TObject *, int32_t col, int32_t row,
                                                           TtsDrawInfo &info) {
            if (row < firstData || col < firstColored)
                return;
            const int32_t dataIndex = row - firstData;
            const bool yellow = (dataIndex / k) % 2 == 1;
            // With k = 3, data row 4 belongs to current age index 1, a yellow band. Grid column 2
            // is end age index 1, not above it, so it is the darker grey; grid column 3 is light
            // yellow.
            const int32_t currentAge = dataIndex / k; // output age index of the row
            const int32_t endAge = col - 1;           // output age index of the column
            if (endAge > currentAge)
                info.Color = yellow ? ReportColors::kLightYellow : ReportColors::kWhite;
            else
                info.Color = ReportColors::Grey(yellow ? 200 : 225);
        };
        grid->Invalidate();
    });
}
