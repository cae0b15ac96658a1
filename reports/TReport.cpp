/*
 * Turns a result matrix into a table of cell texts and offers it as a filled grid or as plain text
 * in character columns. The setters store a value and raise m_rebuild; building is left to the
 * derived kind, so the table has to be built after the last setter and before FillTsGrid or
 * GetTextReport, which show it as it stands. Setting a matrix also resets the ages, the age range
 * and the decimals used in labels. SplitHeaders feeds both the grid's heading row and
 * GetColumnWidths, and the text body and its headers take their widths from that same method,
 * which keeps them aligned. Many bodies run as lambdas handed to KqWithCallpath with the method's
 * name and ClassName().
 */
#include "reports/TReport.h"

#include "database/OutputFormat.h"
#include "reports/ReportLayout.h"
#include "database/TLMDatabase.h"
#include "engine/TResultMatrix.h"
#include "grid/control/TtsGrid.h"
#include "kq/core/KqException.h"
#include "platform/vcl/TCanvas.h"
#include "reports/ScreenScale.h"
#include "grid/parts/TtsCol.h"

#include <algorithm>
#include <cmath>

namespace {

// The header list's separator, in the grid and the text form alike.
constexpr const char *kHeaderSeparator = "||";

// The longest blank-separated word of a header: a header wraps between words.
int32_t LongestWord(const KqString &text)
{
    // Only a blank ends a word; a line feed or hyphen counts as a letter. "Age at Diagnosis" gives
    // 9, an empty text 0.
    int32_t longest = 0;
    int32_t current = 0;
    for (const char *p = text.GetCString(); *p != '\0'; ++p) {
        if (*p == ' ') {
            current = 0;
        } else {
            // The length is compared at each letter, so a word at the very end needs no closing
            // blank to be counted.
            longest = std::max(longest, ++current);
        }
    }
    return longest;
}

// A count of 0 or below gives an empty text, so a cell longer than its column is put out without
// padding instead of failing.
KqString Blanks(int32_t count)
{
    KqString text;
    for (int32_t i = 0; i < count; ++i)
        text << ' ';
    return text;
}

void RemoveTrailingBlanks(KqString &text)
{
    int32_t length = text.GetLength();
    // Stops at the first character that is not a blank, a line feed included, so in a text of
    // several lines only the last one is shortened. The length test comes first to keep the index
    // from going below 0.
    while (length > 0 && text.GetCharAt(length - 1) == ' ')
        --length;
    text.Truncate(static_cast<uint32_t>(length));
}

} // namespace

TReport::TReport(int16_t slot, TLMDatabase *database) : m_slot(slot), m_database(database) {}

TReport::~TReport() = default;

int32_t TReport::GetNumberOfRows() const
{
    // The first column speaks for the others because SizeTable gives each the same number of rows.
    return m_table.empty() ? 0 : static_cast<int32_t>(m_table.front().size());
}

KqString TReport::GetCellText(int16_t column, int32_t row)
{
    return KqWithCallpath("GetCellText(short, long)", ClassName(),
                          [&] { return m_table[column][row]; });
}

void TReport::SizeTable(int16_t columns, int32_t rows)
{
    // Negative sizes are raised to 0 before the cast, since -1 as a size_t would ask for an
    // enormous table. The assignment replaces the whole table, so no text of an earlier build
    // remains.
    m_table.assign(static_cast<size_t>(std::max<int16_t>(columns, 0)),
                   KqVector<KqString>(static_cast<size_t>(std::max(rows, 0)), 0, KqString()));
}

void TReport::SetCell(int16_t column, int32_t row, const KqString &text)
{
    // Nothing grows here: SizeTable must have laid out this column and row first.
    m_table[column][row] = text;
}

void TReport::ClearReport()
{
    // With no columns left, the default FillTsGrid empties its grid and GetTextReport returns an
    // empty text until the next build.
    m_table.clear();
    m_rebuild = true;
}

const TResult &TReport::ResultCell(int32_t i, int32_t k) const
{
    // Reads through m_matrix, so a matrix must be set and both indexes must lie within its
    // results.
    return m_matrix->Results()[static_cast<size_t>(i)][static_cast<size_t>(k)];
}

bool TReport::Flag(TResultMatrix *matrix, int16_t startIndex, int16_t k)
{
    return KqWithCallpath("Flag(TResultMatrix *, short, short)", ClassName(), [&] {
        // The cell comes from the matrix passed in, which need not be the selected one; the risk
        // type and the limit are this report's own settings.
        return FlagRule(matrix->Results()[startIndex][k], m_riskType, m_flagRatio);
    });
}

bool TReport::FlagRule(const TResult &cell, int16_t riskType, double flagRatio)
{
    double estimate = cell.GetEstimate(riskType);
    // Starting one above the limit makes an estimate of 0 or below come out flagged without
    // dividing by it. For a positive estimate of 4 with limits 2 and 5 the ratio is 3 / 4 = 0.75:
    // flagged at a limit of 0.5, but not at 0.75, as the comparison is strict.
    double ratio = flagRatio + 1.0;
    if (estimate > 0.0) {
        ratio =
            (cell.GetConfidenceLimit(riskType, true) - cell.GetConfidenceLimit(riskType, false)) /
            estimate;
    }
    return ratio > flagRatio;
}

KqString TReport::FormatAge(double age) const
{
    KqString text;
    // All ages of a report share one number of decimals: if that is 1, 65 prints as "65.0" beside
    // "65.5".
    text.printf("%.*f", m_ageDecimals, age);
    return text;
}

KqString TReport::IntervalLabel(double start, double end, bool open) const
{
    KqString text;
    // An open interval leaves the end unused, so the marker age never shows in a label. With no
    // decimals, 50 and 55 give "50 <= Age < 55".
    if (open)
        text.printf("Age >= %.*f", m_ageDecimals, start);
    else
        text.printf("%.*f <= Age < %.*f", m_ageDecimals, start, m_ageDecimals, end);
    return text;
}

// ---- Settings ----

void TReport::SetAbsenceOfOtherCauses(bool absence)
{
    m_absenceOfOtherCauses = absence;
    m_rebuild = true;
}

void TReport::SetAgeRange(int16_t start, int16_t end)
{
    // Indexes into m_outputAges, stored unchecked. SetOutputAges puts the full range back, so a
    // narrower range has to be set after the matrix or the ages.
    m_startAgeIndex = start;
    m_endAgeIndex = end;
    m_rebuild = true;
}

void TReport::SetShowCI(bool show)
{
    m_showCI = show;
    m_rebuild = true;
}

void TReport::SetCIFlag(double ratio)
{
    m_flagRatio = ratio;
    m_rebuild = true;
}

void TReport::SetRiskType(int16_t riskType)
{
    m_riskType = riskType;
    m_rebuild = true;
}

void TReport::SetOutputFormat(int16_t format)
{
    m_outputFormat = format;
    m_rebuild = true;
}

void TReport::SetHasValidData(bool valid)
{
    m_validData = valid;
    m_rebuild = true;
}

void TReport::SetResultMatrix(TResultMatrix *matrix)
{
    KqWithCallpath("SetResultMatrix(TResultMatrix *)", ClassName(), [&] {
        SetHasValidData(matrix != nullptr && matrix->DataFound());
        // The results are read where the matrix keeps them, which outlives
        // the reports that show it: a copy in each report would hold the
        // square of the output ages nine times over.
        m_matrix = matrix;
        m_rebuild = true;
        // m_matrix must already be assigned here, because SetOutputAges asks it whether the last
        // interval is open. A null matrix leaves the earlier ages in place and only marks the data
        // as not valid.
        if (matrix != nullptr)
            SetOutputAges(matrix->OutputAges());
    });
}

void TReport::SetOutputAges(std::span<const double> ages)
{
    KqWithCallpath("SetOutputAges(KqVector<double>)", ClassName(), [&] {
        // The ages are copied, unlike the results, because the last one may be replaced below.
        m_outputAges.assign(ages.begin(), ages.end());
        m_numOutputAges = static_cast<int16_t>(m_outputAges.size());
        if (!m_outputAges.empty()) {
            m_openEnded = m_matrix != nullptr && m_matrix->LastIntervalOpen();
            // An open end the engine appended to finite ages stands for the
            // end of the database's last age group.
            if (!m_openEnded && m_outputAges.back() == kOpenAge && m_database != nullptr)
                m_outputAges.back() = m_database->GetLastAgeEnd(-1);
        } else {
            m_openEnded = false;
        }
        // Taken after the replacement above, so the decimals fit the ages that are actually
        // printed.
        m_ageDecimals = GetMaxDecimalPlaces(m_outputAges);
        m_startAgeIndex = 0;
        // Six ages give the range 0 to 5. No ages give an end of -1, below the start, so a loop
        // from start to end runs no step.
        m_endAgeIndex = static_cast<int16_t>(m_numOutputAges - 1);
        m_rebuild = true;
    });
}

int16_t TReport::GetEndAgeIndex() { return m_endAgeIndex; }
int16_t TReport::GetStartAgeIndex() { return m_startAgeIndex; }
bool TReport::IsFirstColumnHeading() { return false; }
int16_t TReport::GetFixedColumnCount() { return 1; }

// ---- The grid ----

KqVector<KqString> TReport::SplitHeaders()
{
    // The position of an entry is its column, so empty entries are kept: "||A||B" gives an empty
    // text, "A" and "B". A text without a separator gives one entry.
    KqVector<KqString> headers;
    KqString all = GetColumnHeaders(false);
    int32_t start = 0;
    for (;;) {
        int32_t at = all.Find(kHeaderSeparator, start);
        if (at < 0) {
            headers.push_back(all.GetSubstring(start));
            break;
        }
        headers.push_back(all.GetSubstring(start, at - start));
        // Steps over the two characters of kHeaderSeparator; the number must change with it.
        start = at + 2;
    }
    return headers;
}

void TReport::FillTsGrid(TtsGrid *grid)
{
    KqWithCallpath("FillTsGrid(TtsGrid *)", ClassName(), [&] {
        grid->SetFixedRowCount(1);
        grid->SetFixedColCount(GetFixedColumnCount());
        grid->SetGridLines(glBoth);
        // What a report showed before is asked no more.
        grid->OnCellLoaded = nullptr;
        grid->OnGetDrawInfo = nullptr;
        int16_t columns = GetTableColumns();
        int32_t rows = GetNumberOfRows();
        if (columns == 0) {
            grid->SetCols(0);
            grid->SetRows(0);
        } else {
            grid->SetCols(columns);
            // The extra row holds the headers, so a table with columns but no rows still shows
            // them.
            grid->SetRows(rows + 1);
        }
        if (WordsCellsOnDemand()) {
            // The grid asks for the cells it draws or is asked for, each
            // worded then; row 1 holds the headers.
            std::weak_ptr<TReport *> alive = m_alive;
            // The column and row counts are copied as they are at this filling. After a rebuild
            // that changes the table's size the grid must be filled again, or it would answer for
            // the old size.
            grid->OnCellLoaded = [alive, columns, rows](TObject *, int32_t col, int32_t row,
                                                        Variant &value) {
                // m_alive goes with the report, after which the lock gives null and the grid's
                // value is left untouched.
                std::shared_ptr<TReport *> report = alive.lock();
                if (report == nullptr || row < 2 || row > rows + 1 || col < 1 || col > columns)
                    return;
                // The grid counts from 1 and the table from 0: grid column 1, row 2 is table
                // column 0, row 0, and the last row accepted, rows + 1, is table row rows - 1.
                value = Variant(
                    (*report)->GetCellText(static_cast<int16_t>(col - 1), row - 2).GetCString());
            };
        } else {
            // Reads m_table directly and not through GetCellText, so a kind that keeps no texts
            // must return true from WordsCellsOnDemand.
            for (int16_t c = 0; c < columns; ++c) {
                for (int32_t r = 0; r < rows; ++r)
                    grid->SetCellValue(c + 1, r + 2, Variant(m_table[c][r].GetCString()));
            }
        }

        // One line of the grid's font, with a pixel above and below.
        TCanvas measure;
        measure.SetFont(grid->Font());
        // A text height of 14 at a scale of 1.25 gives (14 + 2) * 1.25 = 20.
        double height = (measure.TextHeight("Ag") + 2) * ScreenScaleFactor();
        grid->SetDefaultRowHeight(static_cast<int32_t>(height));
        // The headers are ordinary cells of row 1, so the grid's own heading is turned off and the
        // heading look is set cell by cell below.
        grid->SetHeadingOn(false);

        // A report without columns ends here, before any cell is styled and before ColorTsGrid is
        // called.
        if (grid->Rows() < 1)
            return;
        for (int32_t c = 1; c <= grid->Cols(); ++c) {
            grid->SetCellIs3D(c, 1, true);
            grid->SetCellFont(c, 1, grid->HeadingFont());
            grid->SetCellHorzAlignment(c, 1, htaCenter);
            grid->SetCellVertAlignment(c, 1, vtaBottom);
            grid->SetCellWordWrap(c, 1, wwOn);
        }
        KqVector<KqString> headers = SplitHeaders();
        // Headers beyond the last column are dropped; a column without a header gets no text in
        // row 1.
        for (int32_t k = 0; k < static_cast<int32_t>(headers.size()) && k < grid->Cols(); ++k)
            grid->SetCellValue(k + 1, 1, Variant(headers[k].GetCString()));

        if (grid->Cols() > 1) {
            KqVector<HorizontalTextAlignment> alignments;
            GetColumnAlignments(alignments);
            for (int32_t c = 0; c < static_cast<int32_t>(alignments.size()) && c < grid->Cols();
                 ++c) {
                TtsHorzAlignment alignment = htaRight;
                if (alignments[c] == htLeft)
                    alignment = htaLeft;
                else if (alignments[c] == htCentred)
                    alignment = htaCenter;
                grid->Col(c + 1)->SetHorzAlignment(alignment);
            }
            if (IsFirstColumnHeading()) {
                grid->Col(1)->SetIs3D(true);
                grid->Col(1)->SetFont(grid->HeadingFont());
            }
        }
        ColorTsGrid(grid);
    });
}

void TReport::ColorAlternateRows(TtsGrid *grid)
{
    bool yellow = false;
    // Starts below the fixed rows: with the single one FillTsGrid sets, row 2 is white, row 3
    // yellow, and so on.
    for (int32_t row = grid->FixedRowCount() + 1; row <= grid->Rows(); ++row) {
        grid->SetRowColor(row, yellow ? ReportColors::kLightYellow : ReportColors::kWhite);
        yellow = !yellow;
    }
}

// ---- The text form ----

void TReport::GetWidestCellTexts(int16_t column, std::vector<KqString> &texts)
{
    texts.assign(m_table[column].begin(), m_table[column].end());
}

KqVector<int16_t> TReport::GetColumnWidths()
{
    return KqWithCallpath("GetColumnWidths()", ClassName(), [&] {
        KqVector<KqString> headers = SplitHeaders();
        KqVector<int16_t> widths;
        std::vector<KqString> texts;
        for (int16_t c = 0; c < GetTableColumns(); ++c) {
            int32_t width = 0;
            GetWidestCellTexts(c, texts);
            for (const KqString &cell : texts)
                width = std::max(width, cell.GetLength());
            // A header counts only with its longest word because it can wrap. With cells of up to
            // 6 characters, "Age at Diagnosis" makes the column 9 + 2 = 11 wide, the 2 being the
            // gap to the next column.
            if (c < static_cast<int16_t>(headers.size()))
                width = std::max(width, LongestWord(headers[c]));
            widths.push_back(static_cast<int16_t>(std::min(width + 2, 32767)));
        }
        return widths;
    });
}

KqString TReport::GetTextReport()
{
    return KqWithCallpath("GetTextReport()", ClassName(), [&] {
        KqString text;
        if (GetTableColumns() == 0)
            return text;
        KqVector<int16_t> widths = GetColumnWidths();
        KqVector<HorizontalTextAlignment> alignments;
        GetColumnAlignments(alignments);
        // The kind's own column count may differ from the table's; the smaller one keeps the
        // indexes into the cells and widths valid.
        int16_t columns = std::min<int16_t>(GetNumberOfColumns(), GetTableColumns());
        for (int32_t r = 0; r < GetNumberOfRows(); ++r) {
            for (int16_t c = 0; c < columns; ++c) {
                KqString cell = GetCellText(c, r);
                // A line feed at the end of a cell breaks the output line there, and the row's
                // remaining cells go on the next one. It is cut off before padding, where it would
                // count as a character.
                bool lineEnd = cell.EndsWith('\n');
                if (lineEnd)
                    cell.Truncate(static_cast<uint32_t>(cell.GetLength() - 1));
                int32_t width = widths[c];
                HorizontalTextAlignment alignment =
                    c < static_cast<int16_t>(alignments.size()) ? alignments[c] : htLeft;
                // Each branch keeps the gap of 2 at the column's right. In a width of 8, "12.5"
                // set left is followed by four blanks; set right it has two blanks on either side.
                if (alignment == htLeft) {
                    text << cell << Blanks(width - cell.GetLength());
                } else if (alignment == htCentred) {
                    text << CenterLine(cell, static_cast<int16_t>(width - 2), true) << "  ";
                } else {
                    text << Blanks(width - cell.GetLength() - 2) << cell << "  ";
                }
                if (lineEnd) {
                    RemoveTrailingBlanks(text);
                    text << "\n";
                }
            }
            RemoveTrailingBlanks(text);
            // If the row's last cell already ended in a line feed, this second one leaves an empty
            // line between the rows.
            text << "\n";
        }
        return text;
    });
}

KqString TReport::PrepareForTextReport(KqString header)
{
    return KqWithCallpath("PrepareForTextReport(KqString)", ClassName(), [&] {
        // The header was passed by value, so the caller's text keeps its case.
        header.ToUpper();
        KqVector<int16_t> widths = GetColumnWidths();
        // A first column 11 wide gives a prefix of 7 blanks, one of 4 or less gives none.
        KqString prefix;
        // The current-age column has no header: the end-age headers are set
        // back toward it, but never before the line's start.
        if (header.BeginsWith(kHeaderSeparator) && !widths.empty())
            prefix = Blanks(std::max(widths[0] - 4, 0));
        return ColumnBreak(header, kHeaderSeparator, prefix, widths, 2);
    });
}

KqString TReport::GetReportFootnotes(int16_t width)
{
    return KqWithCallpath("GetReportFootnotes(short)", ClassName(), [&] {
        KqString text;
        // Each index adds its line feed even when its footnote is empty, so a note that does not
        // apply leaves an empty line.
        for (int16_t i = 0; i < 5; ++i)
            text << GetFootnote(i, width) << "\n";
        return text;
    });
}

KqString TReport::GetFootnote(int16_t index, int16_t width)
{
    return KqWithCallpath("GetFootnote(short, short)", ClassName(), [&] {
        KqString text;
        switch (index) {
        case 0:
            if (m_absenceOfOtherCauses)
                text = "Probabilities calculated in the absence of other causes of death.";
            break;
        case 1:
            // Looks at the ages as SetOutputAges left them: an open end that was replaced by the
            // database's last age no longer brings up this note.
            if (m_absenceOfOtherCauses && !m_outputAges.empty() && m_outputAges.back() == kOpenAge)
                text = "^  This value is undefined in the absence of other causes of death.";
            break;
        case 2:
            if (m_showCI) {
                text.printf("*  Entry is flagged if the ratio of the length of the confidence "
                            "interval to the value is greater than %.2f. (ratio calculated in "
                            "terms of percent)",
                            m_flagRatio);
            }
            break;
        case 3:
            if (m_outputFormat == kFormatOneInN)
                text = "-  Entry is undefined because the denominator of its ratio is a zero.";
            break;
        case 4:
            // The warning recommends the confidence interval option, so it is left out once
            // intervals are shown.
            if (HasShortAgeInterval(m_outputAges) && !m_showCI) {
                text = "Warning - Risk estimates for age intervals shorter than 5 years may be "
                       "unreliable. Use the confidence interval option to determine how much "
                       "uncertainty there is for any particular risk estimate.";
            }
            break;
        default:
            break;
        }
        return LineBreak(text, width, 3);
    });
}
