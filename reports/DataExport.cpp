/*
 * Writes calculated matrices as delimited text, one block of records per risk type, along with a
 * dictionary and a SAS file that go with the data. WriteData picks the export for the chosen type
 * and runs it once per risk type; each export walks the selected cohort combinations through
 * ForEachCombination, which pairs a matrix with the leading fields of its records. Records gather
 * in one string that is handed to a sink whenever it grows large, and WriteData hands on the rest
 * at the end. The matrices must be in the order in which the combinations are stepped through. The
 * settings, output ages and file names have to be in place before a write starts.
 */
#include "reports/DataExport.h"

#include "database/DbMgr.h"
#include "database/OutputFormat.h"
#include "database/TLMDatabase.h"
#include "engine/TResultMatrix.h"
#include "kq/core/KqException.h"
#include "kq/core/KqFileName.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqIOInterface.h"
#include "kq/core/KqWriteBeside.h"
#include "reports/TReport.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <utility>

namespace {

constexpr const char *kClassName = "TfrmDataExport";
// Life table and prevalence counts are per ten million born.
constexpr double kCohortSize = TReport::kCohortSize;
// The inverse of the cohort size, which turns summed counts back into probabilities.
constexpr double kPerPerson = 0.0000001;
// Data lines are handed on once this many bytes have gathered.
constexpr size_t kFlushSize = 64 * 1024;
constexpr const char *kOpenFailure = "  File may already be open.";

// Indexed by the export type and the risk number, so the order of both lists must follow those
// values.
const char *const kTypeNames[] = {"Life Table", "Age Conditional", "Intermediate Results"};
const char *const kRiskNames[] = {"Developing", "Dying", "Prevalence"};

std::string Printed(const char *format, double value)
{
    // A longer text would be cut to fit the buffer, not overrun it.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Quoted(const std::string &text) { return "\"" + text + "\""; }

void WriteText(KqIO &file, const std::string &text)
{
    if (!text.empty())
        file.Write(text.data(), static_cast<uint32_t>(text.size()));
}

} // namespace

const char *GetExportTypeName(DataExportType type)
{
    // An unknown type gives an empty text and not a null pointer, so callers can build a string
    // from the result directly.
    return type >= 0 && type < std::ssize(kTypeNames) ? kTypeNames[type] : "";
}

const char *GetExportRiskName(int16_t risk)
{
    return risk >= 0 && risk < 3 ? kRiskNames[risk] : "";
}

// The list holds pointers, so the matrices have to stay alive until the last write is done.
DataExport::DataExport(DbMgr *dbMgr, TLMDatabase *database,
                       std::vector<const TResultMatrix *> matrices, int16_t outputFormat,
                       DataExportType exportType)
    : m_dbMgr(dbMgr), m_database(database), m_matrices(std::move(matrices)),
      m_outputFormat(outputFormat), m_exportType(exportType)
{
}

bool DataExport::IsSensitivityAnalysis()
{
    return m_database->GetDbType() == kDbSensitivityAnalysis;
}

int32_t DataExport::GetNumberCombinations()
{
    return KqWithCallpath("GetNumberCombinations()", kClassName, [&] {
        // A sensitivity analysis has no selection to multiply out; each of its cohorts is one
        // combination.
        if (IsSensitivityAnalysis())
            return static_cast<int32_t>(m_database->GetNumCohorts());
        // The product of the ticked values per variable: 2, 1 and 3 ticks make 6 combinations. A
        // variable with nothing ticked makes the product 0, and no records are written.
        int32_t count = 1;
        KqVector<KqVector<bool>> &selection = m_dbMgr->GetSelection();
        for (int16_t v = 0; v < m_database->GetNumCohortVariables(); ++v) {
            int32_t picked = 0;
            for (bool bit : selection[v])
                picked += bit ? 1 : 0;
            count *= picked;
        }
        return count;
    });
}

bool DataExport::FirstMatrixHasLimits() const
{
    // The first matrix decides for the whole file whether there are limit columns, so the header
    // and all records have the same number of fields.
    return !m_matrices.empty() && m_matrices[0]->CalculateCI();
}

int16_t DataExport::AgeDecimals() const { return GetMaxDecimalPlaces(outputAges); }

std::string DataExport::Label(const std::string &text) const
{
    // A label holding the field delimiter would split into several fields:
    // it is quoted whatever the quoting setting says.
    bool quote =
        settings.byVarFormat == 1 || text.find(settings.fieldDelimiter) != std::string::npos;
    return quote ? Quoted(text) : text;
}

// A count as text: with thousands separators removed a plain whole number
// ("%.0f", or the value rounded half up), otherwise with a comma every three
// digits, quoted when the comma is the field delimiter.
std::string DataExport::WholeNumber(double value, bool rounded) const
{
    // An infinite or undefined number has no digits to print and becomes a caret, the same mark
    // GetFormatedValue uses for an undefined estimate.
    if (!std::isfinite(value))
        return "^";
    // Rounding half up makes 2.5 into 3, where the plain format under the usual round-to-even mode
    // prints 2. The choice matters only here, not for numbers with commas.
    if (settings.removeThousands)
        return Printed("%.0f", rounded ? std::trunc(value + 0.5) : value);
    std::string text = AddCommas(value).GetCString();
    // Thousands separators that are the field delimiter would split the
    // number: it is quoted then.
    if (settings.fieldDelimiter == "," && text.find(',') != std::string::npos)
        text = Quoted(text);
    return text;
}

std::string DataExport::GetFormatedValue(double value, int16_t part, bool flagged) const
{
    // A probability of zero has no N to state as 1 in N, so the field is written as missing. The
    // parts are 2 for the estimate, 0 for the lower and 1 for the upper limit.
    if (m_outputFormat == kFormatOneInN && value == 0.0)
        return settings.missingValue;
    bool undefined = value == kUndefinedEstimate;
    std::string text;
    if (undefined) {
        text = "^";
        // The flag is dropped along with the value, so an undefined estimate is a bare caret.
        flagged = false;
    } else if (m_outputFormat >= 0 && m_outputFormat <= 3) {
        // Formats 0 to 3 are written as whole numbers; the others take the number of decimals that
        // belongs to the format.
        text = WholeNumber(ConvertToOutputFormat(m_outputFormat, value), true);
    } else {
        char printed[64];
        std::snprintf(printed, sizeof printed, "%.*f", GetFormatDecimals(m_outputFormat),
                      ConvertToOutputFormat(m_outputFormat, value));
        text = printed;
    }
    // A tiny negative value that prints as "-0.00" is written as "0.00".
    if (!text.empty() && text[0] == '-')
        text.erase(0, 1);
    // The flag marks the estimate only. In a percent format a flagged 12.34 becomes "*12.34%",
    // while an unflagged one stays "12.34".
    if (part == 2 && flagged) {
        text = "*" + text;
        if (IsPercentFormat(m_outputFormat))
            text += "%";
    }
    return text;
}

bool DataExport::Flag(const TResultMatrix &matrix, int32_t start, int32_t offset,
                      int16_t risk) const
{
    const TResult &cell = matrix.Results()[start][offset];
    double estimate = cell.GetEstimate(risk);
    // An estimate of zero or less cannot be divided by, so the ratio starts just above the
    // threshold and such a cell counts as flagged.
    double ratio = ciFlag + 1.0;
    if (estimate > 0.0)
        ratio =
            (cell.GetConfidenceLimit(risk, true) - cell.GetConfidenceLimit(risk, false)) / estimate;
    // The width of the interval relative to the estimate: limits 0.08 and 0.13 around 0.10 give
    // 0.5, which is flagged at a threshold of 0.4 but not at 0.6.
    return ratio > ciFlag;
}

// The ages need at most two decimals; 1000000 never adds any.
std::string DataExport::AgeText(double age, int16_t decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, age);
    return text;
}

// The label of life table and intermediate-results row h: its two ages, or
// for the open last row "Age >= " (life table) or "Age > " and its start.
std::string DataExport::IntervalLabel(int32_t row, bool greaterOrEqual) const
{
    int16_t decimals = AgeDecimals();
    // A list of n ages makes n - 1 intervals, so the last row is n - 2. For 0, 10 and an open end,
    // row 0 reads "0 <= Age < 10" and row 1 "Age >= 10".
    bool openRow = lastIntervalOpen && row == static_cast<int32_t>(outputAges.size()) - 2;
    if (openRow)
        return (greaterOrEqual ? "Age >= " : "Age > ") + AgeText(outputAges[row], decimals);
    return AgeText(outputAges[row], decimals) + " <= Age < " +
           AgeText(outputAges[row + 1], decimals);
}

std::string DataExport::Header(const std::vector<const char *> &before,
                               const std::vector<const char *> &after)
{
    // Column names are quoted whatever the settings say. The field order here has to match the
    // records: RecordHead supplies the two types and the variables, and the export adds the rest.
    std::string line = Quoted("Report Type") + settings.fieldDelimiter + Quoted("Risk Type");
    for (int16_t v = 0; v < m_database->GetNumCohortVariables(); ++v)
        line += settings.fieldDelimiter + Quoted(m_database->GetVariableName(v).GetCString());
    for (const char *name : before)
        line += settings.fieldDelimiter + Quoted(name);
    for (const char *name : after)
        line += settings.fieldDelimiter + Quoted(name);
    return line + settings.lineDelimiter;
}

// Report type, risk type and the combination's by-variables, each followed
// by the field delimiter.
std::string DataExport::RecordHead(int16_t risk, const KqVector<int16_t> &values,
                                   int32_t combination)
{
    // With numeric fields, a comma delimiter, type 1, risk 0 and one variable with key 3, the head
    // is "1,0,3,". The trailing delimiter lets the export append its first field directly.
    const std::string &fd = settings.fieldDelimiter;
    std::string head;
    if (settings.byVarFormat == 0) {
        head = std::to_string(m_exportType) + fd + std::to_string(risk) + fd;
    } else {
        // Both names are quoted alike, as the report-type name decides.
        std::string type = GetExportTypeName(m_exportType);
        // Label is tried on the type name to see whether it adds quotes. With a space as the
        // delimiter "Life Table" needs them, and then "Dying" is quoted as well.
        bool quote = Label(type) != type;
        std::string riskName = GetExportRiskName(risk);
        head = (quote ? Quoted(type) : type) + fd + (quote ? Quoted(riskName) : riskName) + fd;
    }
    if (IsSensitivityAnalysis()) {
        // A workspace's one variable is its cohort, computed in order: its
        // number, or the name the calculation gave its matrix.
        head += settings.byVarFormat == 0
                    ? std::to_string(combination + 1)
                    : Label(m_matrices[static_cast<size_t>(combination)]->Label());
        return head + fd;
    }
    // The values are positions within each variable; the numeric form writes the key found there
    // and the text form its label.
    for (int16_t v = 0; v < m_database->GetNumCohortVariables(); ++v) {
        if (settings.byVarFormat == 0)
            head += m_database->GetVariableKey(v, values[v]).GetCString();
        else
            head += Label(m_database->GetVariableValue(v, values[v]).GetCString());
        head += fd;
    }
    return head;
}

// Calls the body once per combination with its matrix and finished record head. Matrix j belongs
// to the j-th combination only if the matrices were calculated in the order in which
// GetNextCombination steps.
template <class Body> void DataExport::ForEachCombination(int16_t risk, Body body)
{
    bool workspace = IsSensitivityAnalysis();
    KqVector<int16_t> values;
    if (!workspace) {
        // Starts at the first ticked value of every variable, which is the combination of matrix
        // 0.
        for (int16_t v = 0; v < m_database->GetNumCohortVariables(); ++v)
            values.push_back(m_dbMgr->GetFirstSelected(m_dbMgr->GetSelection()[v]));
    }
    // No record reads past the matrices copied for the export, should the
    // selection have grown since they were calculated.
    int32_t count =
        std::min<int32_t>(GetNumberCombinations(), static_cast<int32_t>(m_matrices.size()));
    for (int32_t j = 0; j < count; ++j) {
        body(*m_matrices[static_cast<size_t>(j)], RecordHead(risk, values, j));
        // Stepped after the body, so that record heads and matrices advance together. A workspace
        // is addressed by its number alone and has no values to step.
        if (!workspace)
            m_dbMgr->GetNextCombination(values, m_database);
    }
}

void DataExport::ExportLifeTable(int16_t risk, std::string &out, const Sink &sink)
{
    KqWithCallpath("ExportLifeTable(short)", kClassName, [&] {
        const std::string &fd = settings.fieldDelimiter;
        const std::string &ld = settings.lineDelimiter;
        if (settings.outputVarNames)
            out += Header({"Age Interval", "Total Alive And Cancer Free At Beginning Of Interval",
                           "Number Who Develop Cancer This Interval",
                           "Number Who Die From Other Causes This Interval",
                           "Cumulative Prob. Of Developing Cancer From Birth",
                           "Cumulative Prob. Of Dying Cancer Free From Birth",
                           "Cumulative Prob. Of Developing Cancer Or Dying Cancer Free From Birth"},
                          {});
        int32_t rows = static_cast<int32_t>(outputAges.size()) - 1;
        ForEachCombination(risk, [&](const TResultMatrix &m, const std::string &head) {
            // The cumulative columns count from birth, so both sums start at zero for each
            // combination and the rows must be taken in age order.
            double developed = 0.0;
            double other = 0.0;
            for (int32_t h = 0; h < rows; ++h) {
                out += head;
                out +=
                    settings.byVarFormat == 0 ? std::to_string(h) : Label(IntervalLabel(h, true));
                out += fd;
                if (!m.DataFound()) {
                    // Stands in for the six number fields; the last one ends the line instead of
                    // the field.
                    for (int f = 0; f < 6; ++f)
                        out += settings.missingValue + (f < 5 ? fd : ld);
                } else {
                    // Distance 1 from age h is the single interval of this row. Its denominator is
                    // the share still at risk at the start, and its numerator the share with the
                    // event during it.
                    const TResult &cell = m.Results()[h][1];
                    bool lastOpen = lastIntervalOpen && h == rows - 1;
                    double alive = cell.GetDenominator(risk) * kCohortSize;
                    double events = cell.GetNumerator(risk) * kCohortSize;
                    double others = 0.0;
                    if (!m.AbsenceOfOtherCauses()) {
                        // Whoever leaves without the event died of something else: 9,000,000 at
                        // the start, 20,000 events and 8,900,000 at the next start leave 80,000.
                        // The open last interval has no next start, so everyone left over counts.
                        // In the absence of other causes the number stays 0.
                        others = alive - events;
                        if (!lastOpen)
                            others -= m.Results()[h + 1][1].GetDenominator(risk) * kCohortSize;
                    }
                    developed += events;
                    other += others;
                    out += WholeNumber(alive, false) + fd + WholeNumber(events, false) + fd +
                           WholeNumber(others, false) + fd;
                    // The sums are kept as counts and scaled back here: 250,000 developed prints
                    // as 0.02500000.
                    double e = developed * kPerPerson;
                    double o = other * kPerPerson;
                    out += Printed("%1.8f", e) + fd + Printed("%1.8f", o) + fd +
                           Printed("%1.8f", e + o) + ld;
                }
                // Checked after a complete record, so a record is never split between two calls of
                // the sink. What remains below the limit stays in the string for the next export
                // or for WriteData.
                if (out.size() >= kFlushSize) {
                    sink(out);
                    out.clear();
                }
            }
        });
    });
}

void DataExport::ExportAgeCond(int16_t risk, std::string &out, const Sink &sink)
{
    KqWithCallpath("ExportAgeCond(short)", kClassName, [&] {
        const std::string &fd = settings.fieldDelimiter;
        const std::string &ld = settings.lineDelimiter;
        if (settings.outputVarNames) {
            // The name list keeps only a pointer into this string, which therefore has to live
            // until Header has copied it.
            std::string byAge = std::string(GetExportRiskName(risk)) + " Cancer By Age";
            std::vector<const char *> names{"Cancer Free Age", byAge.c_str(), "Estimate"};
            if (FirstMatrixHasLimits()) {
                names.push_back("Lower Confidence Interval");
                names.push_back("Upper Confidence Interval");
            }
            out += Header(names, {});
        }
        int32_t n = static_cast<int32_t>(outputAges.size());
        // Taken once for all combinations, so a matrix without limits still fills the limit
        // fields.
        const bool limitFields = FirstMatrixHasLimits();
        ForEachCombination(risk, [&](const TResultMatrix &m, const std::string &head) {
            // The ages printed come from the matrix while the loops run to the length of
            // outputAges, so both lists must have the same ages.
            int16_t decimals = GetMaxDecimalPlaces(m.OutputAges());
            for (int32_t k = 0; k < n; ++k) {
                // Each age is paired with every later one, so n ages give n(n - 1)/2 records per
                // combination: 20 ages make 190.
                for (int32_t u = k + 1; u < n; ++u) {
                    out += head;
                    if (settings.byVarFormat == 0) {
                        // The numeric form writes the positions of both ages in the list, counted
                        // from 0, not the ages themselves.
                        out += std::to_string(k) + fd + std::to_string(u) + fd;
                    } else {
                        // The open end has no age to print and is named by the age before it: with
                        // 80, 85 and the open end, the last column is "85+". The position u is at
                        // least 1, so there is always an age before it.
                        std::string end = u == n - 1 && m.LastIntervalOpen()
                                              ? AgeText(m.OutputAges()[u - 1], decimals) + "+"
                                              : AgeText(m.OutputAges()[u], decimals);
                        out += Quoted(AgeText(m.OutputAges()[k], decimals)) + fd + Quoted(end) + fd;
                    }
                    // Every record has the fields its header names: limits
                    // that do not exist (at the open end in the absence of
                    // other causes) are missing values.
                    bool limits = m.CalculateCI() && (!m.AbsenceOfOtherCauses() ||
                                                      m.OutputAges()[u] != TResultMatrix::kOpenAge);
                    if (!m.DataFound()) {
                        // One missing value for the estimate and, if the file has limit columns,
                        // two more, which keeps the field count of a full record.
                        out += settings.missingValue;
                        if (limitFields)
                            out += fd + settings.missingValue + fd + settings.missingValue;
                        out += ld;
                    } else {
                        // The second index is the distance between the ages, so start 3 and end 7
                        // read Results()[3][4].
                        const TResult &cell = m.Results()[k][u - k];
                        bool flagged = settings.flagsIncluded && Flag(m, k, u - k, risk);
                        out += GetFormatedValue(cell.GetEstimate(risk), 2, flagged);
                        if (limitFields && limits) {
                            out += fd +
                                   GetFormatedValue(cell.GetConfidenceLimit(risk, false), 0, false);
                            out += fd +
                                   GetFormatedValue(cell.GetConfidenceLimit(risk, true), 1, false);
                        } else if (limitFields) {
                            out += fd + settings.missingValue + fd + settings.missingValue;
                        }
                        out += ld;
                    }
                    if (out.size() >= kFlushSize) {
                        sink(out);
                        out.clear();
                    }
                }
            }
        });
    });
}

void DataExport::ExportIntermediateResults(int16_t risk, std::string &out, const Sink &sink)
{
    KqWithCallpath("ExportIntermediateResults(short)", kClassName, [&] {
        const std::string &fd = settings.fieldDelimiter;
        const std::string &ld = settings.lineDelimiter;
        if (settings.outputVarNames) {
            // Indexed by risk: developing, dying, prevalence. The lists hold 5, 5 and 4 names, and
            // both the records and the missing fields below have to keep those counts.
            static const std::vector<const char *> kNames[3] = {
                {"Prob. Of First Cancer In Interval",
                 "Prob. Of Dying From Other Causes Before First Cancer",
                 "Prob. Of Surviving To Beginning Of Interval Cancer Free",
                 "S*c At Beginning Of Interval+", "S*o At Beginning Of Interval+"},
                {"Prob. Dying From Cancer In Interval",
                 "Prob. Of Dying From Other Causes In Interval",
                 "Prob. Of Surviving To Beginning Of Interval", "Sd At Beginning Of Interval+",
                 "So At Beginning Of Interval+"},
                {"Total Alive And Cancer Free At Beginning Of Interval",
                 "Total Alive At Beginning Of Interval",
                 "Total Alive With Cancer At Beginning Of Interval",
                 "Proportion Cancer At Beginning Of Interval"}};
            out += Header({"Age Interval"}, kNames[risk]);
        }
        int32_t rows = static_cast<int32_t>(outputAges.size()) - 1;
        auto fixed = [&](double value) { return Printed("%1.8f", value); };
        ForEachCombination(risk, [&](const TResultMatrix &m, const std::string &head) {
            for (int32_t h = 0; h < rows; ++h) {
                out += head;
                out +=
                    settings.byVarFormat == 0 ? std::to_string(h) : Label(IntervalLabel(h, false));
                out += fd;
                if (!m.DataFound()) {
                    // Prevalence has one field fewer than the other two.
                    int fields = risk == 2 ? 4 : 5;
                    for (int f = 0; f < fields; ++f)
                        out += settings.missingValue + (f < fields - 1 ? fd : ld);
                } else {
                    const TResult &q = m.Results()[h][1];
                    bool lastOpen = lastIntervalOpen && h == rows - 1;
                    // The probability of dying of other causes in the interval, worked out as in
                    // the life table but unscaled: 0.90 at the start, 0.02 with the event and 0.85
                    // at the next start give 0.03.
                    auto other = [&](int16_t kind) {
                        if (m.AbsenceOfOtherCauses())
                            return 0.0;
                        double value = q.GetDenominator(kind) - q.GetNumerator(kind);
                        if (!lastOpen)
                            value -= m.Results()[h + 1][1].GetDenominator(kind);
                        return value;
                    };
                    // The fourth field divides the cancer-free survival by the survival from other
                    // causes, which leaves the part due to cancer alone: 0.72 / 0.90 = 0.80.
                    if (risk == 0) {
                        out += fixed(q.GetNumerator(0)) + fd + fixed(other(0)) + fd +
                               fixed(q.GetDenominator(0)) + fd +
                               fixed(q.GetDenominator(0) / q.survivalOther) + fd +
                               fixed(q.survivalOther) + ld;
                    } else if (risk == 1) {
                        out += fixed(q.GetNumerator(1)) + fd + fixed(other(1)) + fd +
                               fixed(q.survivalAll) + fd + fixed(q.survivalDisease) + fd +
                               fixed(q.survivalOther) + ld;
                    } else {
                        // Those alive and cancer free are taken from all alive to get those with
                        // cancer: 9,000,000 of 9,500,000 leaves 500,000, a proportion of
                        // 0.05263158. Both denominators are read from the same matrix.
                        double a = q.GetDenominator(0) * kCohortSize;
                        double b = q.GetDenominator(1) * kCohortSize;
                        out += WholeNumber(a, true) + fd + WholeNumber(b, true) + fd +
                               WholeNumber(b - a, true) + fd + fixed((b - a) / b) + ld;
                    }
                }
                if (out.size() >= kFlushSize) {
                    sink(out);
                    out.clear();
                }
            }
        });
    });
}

void DataExport::WriteData(const Sink &sink)
{
    // Without incidence only the dying block is written, as the developing and prevalence figures
    // need it.
    bool incidence = m_database->GetDbIncludesIncidence();
    // One buffer serves all the blocks in turn. Each block writes its own header, so a file with
    // names repeats them at the start of every risk type.
    std::string out;
    switch (m_exportType) {
    case kExportLifeTable:
        if (incidence)
            ExportLifeTable(0, out, sink);
        ExportLifeTable(1, out, sink);
        break;
    case kExportAgeConditional:
        if (incidence)
            ExportAgeCond(0, out, sink);
        ExportAgeCond(1, out, sink);
        break;
    case kExportIntermediateResults:
        if (incidence)
            ExportIntermediateResults(0, out, sink);
        ExportIntermediateResults(1, out, sink);
        if (incidence)
            ExportIntermediateResults(2, out, sink);
        break;
    // An unknown type writes no records at all.
    default:
        break;
    }
    // Hands on the last records, which did not reach the flush size; a small export is written by
    // this call alone.
    if (!out.empty())
        sink(out);
}

void DataExport::WriteDataFile(KqIO &file)
{
    // Writes each batch as it arrives, so a large table is never held in memory whole.
    WriteData([&](const std::string &lines) { WriteText(file, lines); });
}

KqFileToWrite DataExport::DataFile()
{
    // Written in a set, the data file still names the operation that writes
    // it alone.
    return {dataFileName,
            [this](KqIO &file) {
                // The records are produced only when the file is written, through the captured
                // object. The object and its matrices must still exist then, and a setting changed
                // in the meantime shows in the data.
                KqWithCallpath("ExportReports()", kClassName, [&] { WriteDataFile(file); });
            },
            KqString()};
}

KqFileToWrite DataExport::DictionaryFile()
{
    // The text is made now and carried along by the writer, so a failure in making it comes up
    // before the file is written, and later changes to the settings do not reach it.
    return {dictionaryFileName, [text = GetDictionaryText()](KqIO &file) { WriteText(file, text); },
            kOpenFailure};
}

KqFileToWrite DataExport::SASFile()
{
    // Carries its finished text in the same way as the dictionary.
    return {sasFileName, [text = GetSASText()](KqIO &file) { WriteText(file, text); },
            kOpenFailure};
}

void DataExport::ExportReports()
{
    KqWithCallpath("ExportReports()", kClassName, [&] {
        // Writes the data file alone; ExportAll is the way to write it together with its
        // companions.
        KqWriteBeside(dataFileName, [this](KqIO &file) { WriteDataFile(file); });
    });
}

void DataExport::CreateDictionaryFile()
{
    // Goes through the same file description as ExportAll, so the dictionary is the same whether
    // written alone or in the set.
    KqWithCallpath("CreateDictionaryFile()", kClassName,
                   [&] { KqWriteAllBeside({DictionaryFile()}); });
}

void DataExport::CreateSASFile()
{
    KqWithCallpath("CreateSASFile()", kClassName, [&] { KqWriteAllBeside({SASFile()}); });
}

void DataExport::ExportAll(bool withSAS)
{
    KqWithCallpath("ExportAll(bool)", kClassName, [&] {
        // Each text, made before any file is written, names the operation
        // that writes it alone.
        std::vector<KqFileToWrite> files{
            KqWithCallpath("CreateDictionaryFile()", kClassName, [&] { return DictionaryFile(); })};
        // The SAS text is made only on request, and before the single write call below, so an
        // error in it stops the export with no file written.
        if (withSAS)
            files.push_back(
                KqWithCallpath("CreateSASFile()", kClassName, [&] { return SASFile(); }));
        // The data comes last in the list and is the one entry whose content is still to be
        // produced while it is being written.
        files.push_back(DataFile());
        KqWriteAllBeside(files);
    });
}
