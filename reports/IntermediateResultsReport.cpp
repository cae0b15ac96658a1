/*
 * Fills the grid of intermediate results for incidence, mortality or prevalence; the slot given to
 * the constructor decides which headers, titles and formulas apply. CreateReport works out the
 * number of rows, has RowValues compute the numbers and kinds of a row, and stores them as
 * formatted text behind an interval label. The column count ties these parts together: the header
 * lists and the values of RowValues have to agree with it. The base class supplies the result
 * cells, the options and the rebuild flag.
 */
#include "reports/IntermediateResultsReport.h"

#include "database/OutputFormat.h"
#include "reports/ReportLayout.h"
#include "kq/core/KqException.h"

namespace {

const char *const kIncidenceHeaders[] = {
    "Age Interval",
    "Prob. Of First Cancer In Interval",
    "Prob. Of Dying From Other Causes Before First Cancer",
    "Prob. Of Surviving To Beginning Of Interval Cancer Free",
    "S*c At Beginning Of Interval+",
    "S*o At Beginning Of Interval+",
};
const char *const kMortalityHeaders[] = {
    "Age Interval",
    "Prob. Of Dying From Cancer In Interval",
    "Prob. Of Dying From Other Causes In Interval",
    "Prob. Of Surviving To Beginning Of Interval",
    "Sd At Beginning Of Interval+",
    "So At Beginning Of Interval+",
};
const char *const kPrevalenceHeaders[] = {
    "Age Interval",
    "Total Alive & Cancer Free At Beginning Of Interval",
    "Total Alive At Beginning Of Interval",
    "Total Alive With Cancer At Beginning Of Interval",
    "Proportion With Cancer At Beginning Of Interval",
};

// A quotient, undefined over 0.
double Ratio(double a, double b) { return b != 0.0 ? a / b : kUndefinedEstimate; }

} // namespace

IntermediateResultsReport::IntermediateResultsReport(int16_t slot, TLMDatabase *database)
    : TReport(slot, database)
{
}

IntermediateResultsReport::~IntermediateResultsReport() = default;

int16_t IntermediateResultsReport::GetNumberOfColumns()
{
    // The age interval counts as a column, so RowValues supplies one value fewer: four for
    // prevalence and five otherwise.
    return m_slot == kPrevalenceSlot ? 5 : 6;
}

void IntermediateResultsReport::GetColumnAlignments(KqVector<HorizontalTextAlignment> &alignments)
{
    alignments.assign(static_cast<size_t>(GetNumberOfColumns()), htRight);
    alignments[0] = htCentred;
}

KqString IntermediateResultsReport::GetColumnHeaders(bool textForm)
{
    return KqWithCallpath("GetColumnHeaders(bool)", ClassName(), [&] {
        const char *const *names = m_slot == kIncidenceSlot   ? kIncidenceHeaders
                                   : m_slot == kMortalitySlot ? kMortalityHeaders
                                                              : kPrevalenceHeaders;
        KqString headers;
        // GetNumberOfColumns is the sole bound on these arrays, which carry no end mark. It must
        // match the length of the chosen list, or the loop would read past it.
        for (int16_t c = 0; c < GetNumberOfColumns(); ++c)
            headers << (c > 0 ? "||" : "") << names[c];
        return textForm ? PrepareForTextReport(headers) : headers;
    });
}

KqString IntermediateResultsReport::GetReportDescription()
{
    switch (m_slot) {
    case kIncidenceSlot:
        return KqString("Incidence Intermediate Results");
    case kMortalitySlot:
        return KqString("Mortality Intermediate Results");
    default:
        return KqString("Prevalence Intermediate Results");
    }
}

KqString IntermediateResultsReport::GetReportName()
{
    switch (m_slot) {
    case kIncidenceSlot:
        return KqString("Intermediate Results: Incidence");
    case kMortalitySlot:
        return KqString("Intermediate Results: Mortality");
    default:
        return KqString("Intermediate Results: Prevalence");
    }
}

// Fills one row without its age column. Both arrays need room for five entries; the prevalence
// branch sets the first four and leaves the fifth untouched.
void IntermediateResultsReport::RowValues(int32_t j, bool lastOpen, double *values, int16_t *kinds)
{
    const TResult &cell = ResultCell(j, 1);
    if (m_slot == kPrevalenceSlot) {
        // The two denominators are the shares of the cohort alive cancer free and alive at all, so
        // their difference is the share alive with cancer. Shares of 0.90 and 0.95 give a
        // proportion of 0.05 / 0.95, about 0.053; the cohort size cancels out.
        double free = cell.GetDenominator(kProbDeveloping) * kCohortSize;
        double alive = cell.GetDenominator(kProbDying) * kCohortSize;
        values[0] = free;
        values[1] = alive;
        values[2] = alive - free;
        values[3] = Ratio(alive - free, alive);
        kinds[0] = kinds[1] = kinds[2] = kCountKind;
        kinds[3] = kRateKind;
        return;
    }
    int16_t kind = m_slot == kIncidenceSlot ? kProbDeveloping : kProbDying;
    double numerator = cell.GetNumerator(kind);
    double denominator = cell.GetDenominator(kind);
    double other = 0.0;
    // Deaths from other causes are what remains of the interval's starting share after its cancer
    // events and the starting share of the next interval. For example, 0.90 - 0.02 - 0.85 = 0.03.
    // An open last interval has no successor, so everything but the cancer events counts: 0.90 -
    // 0.20 = 0.70.
    if (!m_absenceOfOtherCauses) {
        if (lastOpen)
            other = denominator - numerator;
        else
            other = denominator - numerator - ResultCell(j + 1, 1).GetDenominator(kind);
    }
    values[0] = numerator;
    values[1] = other;
    if (m_slot == kIncidenceSlot) {
        values[2] = denominator;
        values[3] = Ratio(denominator, cell.survivalOther);
        values[4] = cell.survivalOther;
    } else {
        values[2] = cell.survivalAll;
        values[3] = cell.survivalDisease;
        values[4] = cell.survivalOther;
    }
    for (int16_t c = 0; c < 5; ++c)
        kinds[c] = kRateKind;
}

void IntermediateResultsReport::CreateReport()
{
    KqWithCallpath("CreateReport()", ClassName(), [&] {
        // A report that is up to date is left alone. The flag is cleared as the last step, so an
        // exception on the way leaves it set and the next call builds the table again.
        if (!m_rebuild)
            return;
        ClearReport();
        // Four output ages give three rows when the last interval is open and two when it is
        // closed. In both cases a closed row finds its upper age at j + 1. The clamp covers lists
        // too short for a row.
        int32_t rows = m_openEnded ? m_numOutputAges - 1 : m_numOutputAges - 2;
        if (rows < 0)
            rows = 0;
        int16_t columns = GetNumberOfColumns();
        SizeTable(columns, rows);
        m_ageDecimals = GetMaxDecimalPlaces(m_outputAges);
        for (int32_t j = 0; j < rows; ++j) {
            bool lastOpen = m_openEnded && j == rows - 1;
            double values[5] = {};
            int16_t kinds[5] = {};
            RowValues(j, lastOpen, values, kinds);
            // An open last interval has no estimates when other causes are left out, so its whole
            // row is marked undefined, whatever RowValues has computed.
            if (lastOpen && m_absenceOfOtherCauses) {
                for (double &value : values)
                    value = kUndefinedEstimate;
            }
            SetCell(0, j,
                    IntervalLabel(m_outputAges[j], lastOpen ? 0.0 : m_outputAges[j + 1], lastOpen));
            // Column 0 holds the interval label, so value c - 1 belongs to column c.
            for (int16_t c = 1; c < columns; ++c)
                SetCell(c, j,
                        FormatEstimate(kinds[c - 1], kEstimatePart, false, values[c - 1], false));
        }
        m_rebuild = false;
    });
}

KqString IntermediateResultsReport::GetReportFootnotes(int16_t width)
{
    return KqWithCallpath("GetReportFootnotes(short)", ClassName(), [&] {
        KqString text = GetFootnote(0, width);
        text << "\n";
        // The "+" marks stand in the incidence and mortality headers; those for prevalence have
        // none, so the note is left out there.
        if (m_slot != kPrevalenceSlot) {
            text << LineBreak("+  Refer to Orrin, et al (2003) for notation definitions.", width, 3)
                 << "\n";
        }
        text << GetFootnote(1, width) << "\n";
        return text;
    });
}

void IntermediateResultsReport::ColorTsGrid(TtsGrid *grid)
{
    KqWithCallpath("ColorTsGrid(TtsGrid *)", ClassName(), [&] { ColorAlternateRows(grid); });
}
