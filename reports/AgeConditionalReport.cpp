#include "reports/AgeConditionalReport.h"

#include "database/OutputFormat.h"
#include "engine/TResultMatrix.h"
#include "grid/control/TtsGrid.h"
#include "kq/core/KqException.h"
#include "reports/ReportSlot.h"

namespace {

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

void AgeConditionalReport::SetRiskType(int16_t) { TReport::SetRiskType(RiskOfSlot(m_slot)); }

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

void AgeConditionalReport::CreateReport()
{
    KqWithCallpath("CreateReport()", ClassName(), [&] {
        if (!m_rebuild)
            return;
        ClearReport();
        int16_t columns = GetNumberOfColumns();
        int32_t ages = columns - 1;
        int32_t k = RowsPerAge();
        if (columns == 0) {
            m_rebuild = false;
            return;
        }
        SizeTable(columns, ages > 0 ? ages * k : 0);
        for (int32_t q = 0; q < ages; ++q) {
            int32_t first = q * k;
            SetCell(0, first, FormatAge(m_outputAges[q]));
            for (int32_t s = q + 1; s < columns; ++s) {
                const TResult &cell = ResultCell(q, s - q);
                bool flagged = m_showCI &&
                               Flag(m_matrix, static_cast<int16_t>(q), static_cast<int16_t>(s - q));
                SetCell(static_cast<int16_t>(s), first,
                        FormatEstimate(m_outputFormat, kEstimatePart, flagged,
                                       cell.GetEstimate(m_riskType), false));
                if (!m_showCI)
                    continue;
                if (m_absenceOfOtherCauses && m_outputAges[s] == kOpenAge)
                    continue; // undefined without other causes: no limits
                KqString lower = FormatEstimate(m_outputFormat, kLowerPart, false,
                                                cell.GetConfidenceLimit(m_riskType, false), false);
                KqString upper = FormatEstimate(m_outputFormat, kUpperPart, false,
                                                cell.GetConfidenceLimit(m_riskType, true), false);
                // The last column's upper limit ends the text line.
                if (s == columns - 1)
                    upper << "\n";
                SetCell(static_cast<int16_t>(s), first + 1, lower);
                SetCell(static_cast<int16_t>(s), first + 2, upper);
            }
        }
        m_rebuild = false;
    });
}

void AgeConditionalReport::ColorTsGrid(TtsGrid *grid)
{
    KqWithCallpath("ColorTsGrid(TtsGrid *)", ClassName(), [&] {
        grid->SetGridLines(glVertLines);
        int32_t k = RowsPerAge();
        bool yellow = true; // flips to white on the first row
        int32_t firstData = grid->FixedRowCount() + 1;
        for (int32_t row = firstData; row <= grid->Rows(); ++row) {
            int32_t dataIndex = row - firstData;
            if (dataIndex % k == 0)
                yellow = !yellow;
            int32_t currentAge = dataIndex / k; // output age index of the row
            for (int32_t col = grid->FixedColCount() + 1; col <= grid->Cols(); ++col) {
                int32_t endAge = col - 1; // output age index of the column
                int32_t color = ReportColors::kWhite;
                if (endAge > currentAge)
                    color = yellow ? ReportColors::kLightYellow : ReportColors::kWhite;
                else
                    color = ReportColors::Grey(yellow ? 200 : 225);
                grid->SetCellColor(col, row, color);
            }
        }
    });
}
