/*
 * Follows a fixed cohort through the output age intervals and fills one row per interval, either
 * for developing the disease or for dying of it. The slot alone fixes the risk type, and that
 * choice selects the headings, the starred footnote and the estimates read from the result cells.
 * CreateReport does nothing unless m_rebuild is set. It turns denominators and numerators into
 * head counts, then running sums of those counts into the cumulative columns.
 */
#include "reports/LifeTableReport.h"

#include "database/OutputFormat.h"
#include "reports/ReportLayout.h"
#include "kq/core/KqException.h"
#include "reports/ReportSlot.h"

namespace {

constexpr int16_t kColumns = 7;

// Row 0 is for developing, row 1 for dying. The order must match the values array in CreateReport,
// and no heading may contain "||", which joins them.
const char *const kHeaders[2][kColumns] = {
    {"Age Interval", "Total Alive And Cancer Free At Beginning Of Interval",
     "Number Who Develop Cancer This Interval", "Number Who Die From Other Causes This Interval*",
     "Cumulative Prob. Of Developing Cancer From Birth",
     "Cumulative Prob. Of Dying Cancer Free From Birth",
     "Cumulative Prob. Of Developing Cancer Or Dying Cancer Free From Birth"},
    {"Age Interval", "Total Alive At Beginning Of Interval",
     "Number Who Die From Cancer This Interval", "Number Who Die From Other Causes This Interval",
     "Cumulative Prob. Of Dying From Cancer By End Of Interval",
     "Cumulative Prob. Of Dying From Other Causes By End Of Interval",
     "Cumulative Prob. Of Dying By End Of Interval"},
};

// Any slot other than kLifeTableDeveloping counts as dying.
int16_t RiskOfSlot(int16_t slot)
{
    return slot == kLifeTableDeveloping ? kProbDeveloping : kProbDying;
}

} // namespace

LifeTableReport::LifeTableReport(int16_t slot, TLMDatabase *database) : TReport(slot, database)
{
    m_riskType = RiskOfSlot(slot);
}

LifeTableReport::~LifeTableReport() = default;

// The argument is dropped, so a caller cannot put the table out of step with its slot.
void LifeTableReport::SetRiskType(int16_t) { TReport::SetRiskType(RiskOfSlot(m_slot)); }

int16_t LifeTableReport::GetNumberOfColumns() { return kColumns; }

void LifeTableReport::GetColumnAlignments(KqVector<HorizontalTextAlignment> &alignments)
{
    alignments.clear();
    alignments.push_back(htCentred);
    for (int16_t c = 1; c < kColumns; ++c)
        alignments.push_back(htRight);
}

KqString LifeTableReport::GetColumnHeaders(bool textForm)
{
    return KqWithCallpath("GetColumnHeaders(bool)", ClassName(), [&] {
        KqString headers;
        for (int16_t c = 0; c < kColumns; ++c) {
            if (c > 0)
                headers << "||";
            headers << kHeaders[m_riskType == kProbDeveloping ? 0 : 1][c];
        }
        return textForm ? PrepareForTextReport(headers) : headers;
    });
}

KqString LifeTableReport::GetReportDescription()
{
    return KqString(m_riskType == kProbDeveloping ? "Life Table Developing" : "Life Table Dying");
}

KqString LifeTableReport::GetReportName() { return GetReportDescription(); }

void LifeTableReport::CreateReport()
{
    KqWithCallpath("CreateReport()", ClassName(), [&] {
        if (!m_rebuild)
            return;
        ClearReport();
        // With 20 output ages an open table has 19 rows and a closed one 18. The closed table
        // stops earlier because its last row still reads the cell and the age after it.
        int32_t rows = m_openEnded ? m_numOutputAges - 1 : m_numOutputAges - 2;
        if (rows < 0)
            rows = 0;
        SizeTable(kColumns, rows);
        m_ageDecimals = GetMaxDecimalPlaces(m_outputAges);
        double sumB = 0.0;
        double sumO = 0.0;
        for (int32_t j = 0; j < rows; ++j) {
            bool lastOpen = m_openEnded && j == rows - 1;
            const TResult &cell = ResultCell(j, 1);
            double a = cell.GetDenominator(m_riskType) * kCohortSize;
            double b = cell.GetNumerator(m_riskType) * kCohortSize;
            double o = 0.0;
            if (!m_absenceOfOtherCauses) {
                // Deaths from other causes are what is left over: 10,000,000 alive, 1,000 cases
                // and 9,989,000 alive at the next start give 10,000. The open interval has no next
                // start to subtract.
                if (lastOpen)
                    o = a - b; // everyone left dies in the open interval
                else
                    o = a - b - ResultCell(j + 1, 1).GetDenominator(m_riskType) * kCohortSize;
            }
            sumB += b;
            sumO += o;
            // The factor 1e-7 is the inverse of the cohort of 10,000,000, so 1,000 summed cases
            // give 0.0001. Changing kCohortSize means changing the factor too.
            double values[6] = {a, b, o, sumB * 1e-7, sumO * 1e-7, sumB * 1e-7 + sumO * 1e-7};
            // Without other causes the open interval has no estimates, so the row keeps its label
            // and every value becomes undefined.
            if (lastOpen && m_absenceOfOtherCauses) {
                for (double &value : values)
                    value = kUndefinedEstimate;
            }
            SetCell(0, j,
                    IntervalLabel(m_outputAges[j], lastOpen ? 0.0 : m_outputAges[j + 1], lastOpen));
            for (int16_t c = 1; c < kColumns; ++c) {
                int16_t kind = c <= 3 ? kCountKind : kRateKind;
                SetCell(c, j, FormatEstimate(kind, kEstimatePart, false, values[c - 1], false));
            }
        }
        // Cleared last, so an exception midway leaves the report marked for rebuilding.
        m_rebuild = false;
    });
}

KqString LifeTableReport::GetReportFootnotes(int16_t width)
{
    return KqWithCallpath("GetReportFootnotes(short)", ClassName(), [&] {
        KqString text = GetFootnote(0, width);
        text << "\n";
        // Explains the star that only the developing headings carry.
        if (m_riskType == kProbDeveloping) {
            text << LineBreak("*  Among cancer-free population at the beginning of the interval "
                              "who did not develop cancer during the interval.",
                              width, 3)
                 << "\n";
        }
        text << GetFootnote(1, width) << "\n";
        return text;
    });
}

void LifeTableReport::ColorTsGrid(TtsGrid *grid)
{
    KqWithCallpath("ColorTsGrid(TtsGrid *)", ClassName(), [&] { ColorAlternateRows(grid); });
}
