/*
 * Holds the report objects by slot, passes the shared settings and the selected result matrix on
 * to them, and assembles their grid and text output. SetDatabase must come first because it
 * creates the reports; SetResultMatrix then supplies the figures, and the grid and text methods
 * call a report's CreateReport before they read its table. The output format and the flag ratio
 * are also kept here, so that reports created for another database start with them. The text form
 * joins the cohort header, the report's own parts, the database's notes and the citations; a slot
 * without usable data gives a message instead.
 */
#include "reports/ReportMgr.h"

#include "database/DbMgr.h"
#include "database/OutputFormat.h"
#include "reports/ReportLayout.h"
#include "database/TLMDatabase.h"
#include "database/TLMSADatabase.h"
#include "database/Version.h"
#include "engine/TResultMatrix.h"
#include "grid/control/TtsGrid.h"
#include "kq/core/KqException.h"
#include "reports/AgeConditionalReport.h"
#include "reports/CrossCohortReport.h"
#include "reports/IntermediateResultsReport.h"
#include "reports/LifeTableReport.h"
#include "reports/RawDataReport.h"
#include "reports/ScreenScale.h"
#include "grid/parts/TtsCol.h"

#include <algorithm>
#include <string>

namespace {

constexpr const char *kClassName = "ReportMgr";
// The least width footnotes and footers are wrapped at.
constexpr int16_t kMinTextWidth = 90;
// Note lines longer than this are broken at the next blank.
constexpr int32_t kNoteLineLength = 120;

// Every "\n\n" becomes "\n", left to right, a replacement never rescanned.
KqString CollapseBreaks(const KqString &text)
{
    // Three breaks in a row become two, not one: the first pair gives one break and the third is
    // copied as it stands.
    std::string source(text.GetCString());
    std::string result;
    for (size_t i = 0; i < source.size(); ++i) {
        result += source[i];
        if (source[i] == '\n' && i + 1 < source.size() && source[i + 1] == '\n')
            ++i;
    }
    return KqString(result.c_str());
}

// A negative count gives an empty string; without the max it would turn into a huge unsigned
// length.
KqString Blanks(int32_t count) { return KqString(std::string(std::max(count, 0), ' ').c_str()); }

// True for the empty slot as well, so a valid slot number does not promise a report.
bool IsSlot(int16_t slot) { return slot >= 0 && slot < kReportSlots; }

} // namespace

// The citation is put together once and kept unwrapped, because GetUniversalFooter wraps it to a
// different width on each call. The last paragraph has no label of its own, so it starts with
// m_citationIndent blanks and lines up with the text after "Methods Citations: ", which is 19
// characters long like "Software Citation: ".
ReportMgr::ReportMgr(DbMgr *dbMgr) : m_dbMgr(dbMgr)
{
    m_citation << "\n\n"
               << "Software Citation: Perlix: Probability of Developing or Dying of Cancer, "
               << "Version " << kPerlixVersion << ". "
               << "Statistical Software Branch, Korvo, Inc., "
               << "2008"
               << ".  "
               << "https://perlix.korvo.example/"
               << "\n\n"
               << "Methods Citations: The Perlix developers "
               << "(2003)"
               << ". "
               << "\"Estimating the probability of developing or dying of cancer from "
                  "population counts and rates\", Perlix Technical Notes 1:1-24."
               << "\n\n"
               << Blanks(m_citationIndent)
               << "The Perlix developers. \"Confidence limits for the probability of developing "
                  "or dying of cancer\", Perlix Technical Notes 2008, article 2. "
                  "https://perlix.korvo.example/methods"
               << "\n";
}

ReportMgr::~ReportMgr() = default;

TReport *ReportMgr::GetReport(int16_t slot)
{
    // The size is tested too, because m_reports has no elements until CreateReports has run.
    // Callers must expect null for the empty slot.
    if (!IsSlot(slot) || static_cast<size_t>(slot) >= m_reports.size())
        return nullptr;
    return m_reports[static_cast<size_t>(slot)].get();
}

CrossCohortReport *ReportMgr::GetCrossCohortReport()
{
    // The static cast holds because CreateReports puts nothing but a CrossCohortReport in this
    // slot; a null result stays null.
    return static_cast<CrossCohortReport *>(GetReport(kCrossCohort));
}

template <class F> void ReportMgr::ForEachReport(F f)
{
    // Passes over the empty slot, and does nothing before the reports exist, so the setters may be
    // called ahead of SetDatabase.
    for (auto &report : m_reports) {
        if (report != nullptr)
            f(report.get());
    }
}

bool ReportMgr::ShowCI() const
{
    // The null test has to stay first, since the matrix is asked next.
    return m_matrix != nullptr && m_matrix->CalculateCI() && m_showConfidenceInterval;
}

bool ReportMgr::LacksIncidence(int16_t slot) const
{
    // Without a matrix the answer is false, which leaves it to the callers to report the missing
    // data in their own way. The cross-cohort slot is not among those tested.
    bool needsIncidence = slot == kLifeTableDeveloping || slot == kAgeConditionalDeveloping ||
                          slot == kIntermediateIncidence || slot == kIntermediatePrevalence;
    return needsIncidence && m_matrix != nullptr && !m_matrix->DbIncludesIncidence();
}

// ---- Slots and settings ----

void ReportMgr::SetDatabase(TLMDatabase *database)
{
    KqWithCallpath("SetDatabase(TLMDatabase *)", kClassName, [&] {
        // The database is stored first because CreateReports hands m_database to every
        // constructor. The manager keeps the bare pointer and does not delete the database, which
        // must outlive its use here.
        m_database = database;
        CreateReports();
    });
}

void ReportMgr::CreateReports()
{
    KqWithCallpath("CreateReports()", kClassName, [&] {
        // The old reports go together with the selected matrix, so until the next SetResultMatrix
        // the manager has neither figures nor confidence limits to show.
        m_reports.clear();
        m_matrix = nullptr;
        // Fills the vector with null pointers; slot 5 is not assigned below and stays null.
        m_reports.resize(kReportSlots);
        m_reports[kLifeTableDeveloping] =
            std::make_unique<LifeTableReport>(kLifeTableDeveloping, m_database);
        m_reports[kAgeConditionalDeveloping] =
            std::make_unique<AgeConditionalReport>(kAgeConditionalDeveloping, m_database);
        m_reports[kLifeTableDying] = std::make_unique<LifeTableReport>(kLifeTableDying, m_database);
        m_reports[kAgeConditionalDying] =
            std::make_unique<AgeConditionalReport>(kAgeConditionalDying, m_database);
        m_reports[kRawData] = std::make_unique<RawDataReport>(kRawData, m_database);
        m_reports[kCrossCohort] = std::make_unique<CrossCohortReport>(kCrossCohort, m_database);
        for (int16_t slot :
             {kIntermediateIncidence, kIntermediateMortality, kIntermediatePrevalence})
            m_reports[static_cast<size_t>(slot)] =
                std::make_unique<IntermediateResultsReport>(slot, m_database);
        // New reports know nothing of earlier settings, so the kept format and ratio are given to
        // them here. Whether limits are shown depends on the matrix and follows in
        // SetResultMatrix.
        ForEachReport([&](TReport *report) {
            report->SetOutputFormat(m_outputFormat);
            report->SetCIFlag(m_flagRatio);
        });
    });
}

void ReportMgr::SetResultMatrix(TResultMatrix *matrix, int16_t combinationIndex)
{
    KqWithCallpath("SetResultMatrix(TResultMatrix *, short)", kClassName, [&] {
        if (matrix == nullptr)
            return;
        // A null matrix has already returned, leaving the previous selection and its validity flag
        // as they were.
        SetHasValidData(matrix->DataFound());
        m_matrix = matrix;
        m_combinationIndex = combinationIndex;
        // Must follow the assignment of m_matrix, because ShowCI asks the selected matrix whether
        // it computed limits.
        bool show = ShowCI();
        ForEachReport([&](TReport *report) {
            report->SetResultMatrix(matrix);
            report->SetShowCI(show);
        });
        // Each report took the matrix's output ages with the matrix.
        ForEachReport([&](TReport *report) {
            report->SetAbsenceOfOtherCauses(matrix->AbsenceOfOtherCauses());
        });
        // Each report is built when it is first shown, printed or
        // exported, not here: a change of combination or of report tab
        // builds the one report shown, which with fine output ages is all
        // the time the user waits.
    });
}

void ReportMgr::SetResultMatrices(const KqVector<TResultMatrix *> &matrices)
{
    KqWithCallpath("SetResultMatrices(KqVector<TResultMatrix *>)", kClassName, [&] {
        // The cross-cohort report gets the whole list, while all reports then get the first matrix
        // as combination 0. An empty list reaches the cross-cohort report but leaves the selected
        // matrix unchanged.
        if (CrossCohortReport *cross = GetCrossCohortReport())
            cross->SetResultMatrices(matrices);
        if (!matrices.empty())
            SetResultMatrix(matrices[0], 0);
    });
}

void ReportMgr::SetCrossCohortMatrices(const KqVector<TResultMatrix *> &matrices,
                                       const KqVector<bool> &include)
{
    KqWithCallpath("SetCrossCohortMatrices(KqVector<TResultMatrix *>, KqVector<bool>)", kClassName,
                   [&] {
                       if (CrossCohortReport *cross = GetCrossCohortReport())
                           cross->SetCrossCohortMatrices(matrices, include);
                   });
}

void ReportMgr::SetCrossCohortAges(int16_t start, int16_t end)
{
    if (CrossCohortReport *cross = GetCrossCohortReport())
        cross->SetAgeRange(start, end);
}

void ReportMgr::SetOutputAges(std::span<const double> ages)
{
    KqWithCallpath("SetOutputAges(KqVector<double>)", kClassName, [&] {
        // Each report puts the database's end in place of an appended open
        // end itself.
        ForEachReport([&](TReport *report) { report->SetOutputAges(ages); });
    });
}

void ReportMgr::SetOutputFormat(int16_t format)
{
    m_outputFormat = format;
    ForEachReport([&](TReport *report) { report->SetOutputFormat(format); });
}

void ReportMgr::SetCIFlag(double ratio)
{
    m_flagRatio = ratio;
    ForEachReport([&](TReport *report) { report->SetCIFlag(ratio); });
}

void ReportMgr::SetRiskType(int16_t riskType)
{
    ForEachReport([&](TReport *report) { report->SetRiskType(riskType); });
}

void ReportMgr::SetHasValidData(bool valid)
{
    // This flag governs the text methods. FillGrid does not read it and asks the matrix's
    // DataFound instead.
    m_validData = valid;
    ForEachReport([&](TReport *report) { report->SetHasValidData(valid); });
}

void ReportMgr::SetAbsenceOfOtherCauses(bool absence)
{
    ForEachReport([&](TReport *report) { report->SetAbsenceOfOtherCauses(absence); });
}

void ReportMgr::SetShowConfidenceInterval(bool show)
{
    // Keeps the user's wish apart from what is shown: with a matrix that has no limits the reports
    // get false, yet the wish takes effect again when a matrix with limits is selected.
    m_showConfidenceInterval = show;
    bool shown = ShowCI();
    ForEachReport([&](TReport *report) { report->SetShowCI(shown); });
}

void ReportMgr::RecreateReport(int16_t slot)
{
    KqWithCallpath("RecreateReport(short)", kClassName, [&] {
        TReport *report = GetReport(slot);
        if (report == nullptr)
            return;
        // The settings are given again before the build, so that the report is built with the
        // current ones.
        report->SetOutputFormat(m_outputFormat);
        report->SetShowCI(ShowCI());
        report->CreateReport();
    });
}

// ---- The grid ----

void ReportMgr::FillGrid(TtsGrid *grid, int16_t slot)
{
    KqWithCallpath("FillGrid(TtsGrid *, short)", kClassName, [&] {
        TReport *report = GetReport(slot);
        // The order of the tests chooses the message. Missing incidence comes first, so a matrix
        // without it gives message 0 even where it found no data. The cross-cohort slot is let
        // through without a selected matrix, since it is given matrices of its own. The empty slot
        // reaches the last branch only when the selected matrix has data; otherwise it shows
        // message 1.
        if (LacksIncidence(slot))
            ClearGrid(grid, 0);
        else if ((m_matrix == nullptr || !m_matrix->DataFound()) && slot != kCrossCohort)
            ClearGrid(grid, 1);
        else if (report != nullptr) {
            // A report marked since its last build is built first.
            report->CreateReport();
            report->FillTsGrid(grid);
        } else {
            ClearGrid(grid, -1); // the empty slot shows nothing
        }
    });
}

void ReportMgr::ClearGrid(TtsGrid *grid, int16_t message)
{
    KqWithCallpath("ClearGrid(TtsGrid *, short)", kClassName, [&] {
        KqVector<KqString> lines;
        KqString text = GetNoDataMessage(message);
        // Splits the message at its breaks, one grid row per line. For "a\nb" the first break is
        // at 1, which gives "a" and a new start of 2; no further break is found, so the rest, "b",
        // ends the loop. Even a message without a break gives one line, so the grid has at least
        // one row.
        int32_t start = 0;
        for (;;) {
            int32_t at = text.Find('\n', start);
            lines.push_back(text.GetSubstring(start, at < 0 ? -1 : at - start));
            if (at < 0)
                break;
            start = at + 1;
        }
        // No report's cells or colours are asked for any more.
        grid->OnCellLoaded = nullptr;
        grid->OnGetDrawInfo = nullptr;
        grid->SetCols(1);
        grid->SetRows(1);
        grid->SetFixedRowCount(0);
        grid->SetFixedColCount(0);
        grid->Col(1)->SetIs3D(false);
        grid->Col(1)->SetHorzAlignment(htaLeft);
        grid->SetCellIs3D(1, 1, false);
        // The height is 14 pixels at a scale of 1 and the product is cut to a whole number: a
        // scale of 1.5 gives 21, and 1.25 gives 17.
        grid->SetDefaultRowHeight(static_cast<int32_t>(14 * ScreenScaleFactor()));
        grid->SetRows(static_cast<int32_t>(lines.size()));
        for (size_t i = 0; i < lines.size(); ++i) {
            int32_t at = static_cast<int32_t>(i);
            grid->SetCellValue(1, at + 1, Variant(lines[at].GetCString()));
        }
    });
}

// ---- The text form ----

KqString ReportMgr::GetTextReport(int16_t slot, bool withHeader, int16_t riskType)
{
    return KqWithCallpath("GetTextReport(short, bool, short)", kClassName, [&] {
        KqString text;
        // Both messages return before any header or footer is added, whatever withHeader says.
        if (!m_validData) {
            text << "\n\n      " << GetNoDataMessage(1) << "\n";
            return text;
        }
        if (LacksIncidence(slot)) {
            text << "\n\n      " << GetNoDataMessage(0);
            return text;
        }
        TReport *report = GetReport(slot);
        if (report == nullptr)
            return text;
        // The riskType argument matters for this slot alone, and has to be set before the table is
        // built.
        if (slot == kCrossCohort)
            report->SetRiskType(riskType);
        // The header's column widths come from the table: build it first.
        report->CreateReport();
        if (withHeader) {
            text << GetDbNameAndCohortSelections() << "\n"
                 << GetReportDescription(slot) << GetColumnHeaders(slot) << "\n";
        }
        text << report->GetTextReport();
        if (withHeader) {
            // The footnotes are wrapped at the width of the widest line so far, but at no less
            // than 90.
            int16_t width = std::max(kMinTextWidth, GetLongestLineLength(text));
            text << GetReportFootnotes(slot, width, true);
            // Measured again because the footnotes may have widened the text: after a table 80
            // wide they are wrapped at 90, but a database note line of 110 characters is left
            // whole and raises the footer's width to at least 110.
            width = std::max(kMinTextWidth, GetLongestLineLength(text));
            text << GetUniversalFooter(false, width);
        }
        return text;
    });
}

KqString ReportMgr::GetColumnHeaders(int16_t slot)
{
    return KqWithCallpath("GetColumnHeaders(short)", kClassName, [&] {
        KqString text;
        TReport *report = GetReport(slot);
        if (!m_validData || report == nullptr)
            return text;
        // Needed here as well as in GetTextReport, because this method is public and may be called
        // without a build before it.
        report->CreateReport();
        text << "\n";
        // The age-conditional tables get a heading above their column headings. "Age (Y)" is 7
        // characters, so with the 26 blanks the second part starts after 33.
        if (slot == kAgeConditionalDeveloping || slot == kAgeConditionalDying) {
            text << "Current\n"
                 << "Age (Y)" << Blanks(26)
                 << (slot == kAgeConditionalDeveloping ? "Develop " : "Die of ")
                 << "Cancer by Age (Z)\n";
        }
        text << "\n" << report->GetColumnHeaders(true);
        return text;
    });
}

KqString ReportMgr::GetReportDescription(int16_t slot)
{
    return KqWithCallpath("GetReportDescription(short)", kClassName, [&] {
        TReport *report = GetReport(slot);
        if (!m_validData || report == nullptr)
            return KqString();
        return report->GetReportDescription();
    });
}

KqString ReportMgr::GetReportName(int16_t slot)
{
    return KqWithCallpath("GetReportName(short)", kClassName, [&] {
        TReport *report = GetReport(slot);
        return report != nullptr ? report->GetReportName() : KqString();
    });
}

KqString ReportMgr::GetReportFootnotes(int16_t slot, int16_t width, bool formatDbFootnotes)
{
    return KqWithCallpath("GetReportFootnotes(short, short, bool)", kClassName, [&] {
        TReport *report = GetReport(slot);
        if (!m_validData || report == nullptr)
            return KqString();
        KqString text = report->GetReportFootnotes(width);
        // A cohort number of -1 is passed when no matrix is selected.
        int16_t cohort = m_matrix != nullptr ? m_matrix->CohortNumber() : -1;
        KqString dbNotes =
            m_database != nullptr ? m_database->GetFootnotes(false, cohort) : KqString();
        // The blank between the two breaks keeps CollapseBreaks from joining them, so a line
        // holding one blank remains below the notes. The double breaks that FormatFootnote puts
        // after its lines do become single ones.
        text << (formatDbFootnotes ? FormatFootnote(dbNotes) : dbNotes) << "\n \n";
        return CollapseBreaks(text);
    });
}

KqString ReportMgr::FormatFootnote(KqString text)
{
    return KqWithCallpath("FormatFootnote(KqString)", kClassName, [&] {
        std::string rest(CollapseBreaks(text).GetCString());
        // The number of rounds is fixed before the loop. Each round takes exactly one break out of
        // rest, so the find below cannot fail.
        size_t lines = static_cast<size_t>(std::count(rest.begin(), rest.end(), '\n'));
        std::string result;
        for (size_t n = 0; n < lines; ++n) {
            size_t end = rest.find('\n');
            std::string line = rest.substr(0, end);
            // Indents each line after the first by two blanks, which then count towards its
            // length. The first line gets none, so GetUniversalFooter writes two blanks ahead of
            // the notes itself.
            rest = "  " + rest.substr(end + 1);
            // Whole division: a line of 119 characters gives 0 and stays as it is, while one of
            // 250 gives 2 and is searched from positions 120 and 240. The blank found is kept
            // behind the inserted "\n ", so the continuation starts with two blanks.
            size_t pieces = line.size() / kNoteLineLength;
            for (size_t j = 1; j <= pieces; ++j) {
                // A line with no blank after the mark stays whole there.
                size_t blank = line.find(' ', kNoteLineLength * j);
                if (blank != std::string::npos)
                    line.insert(blank, "\n ");
            }
            result += line + "\n\n";
        }
        return KqString(result.c_str());
    });
}

KqString ReportMgr::GetUniversalFooter(bool withNotes, int16_t width)
{
    return KqWithCallpath("GetUniversalFooter(bool, short)", kClassName, [&] {
        KqString text;
        if (m_validData && m_matrix != nullptr) {
            KqVector<RawDataStruct> rows = m_matrix->Rows();
            bool fromMatrix = !rows.empty();
            int16_t cohort = m_matrix->CohortNumber();
            // A matrix without rows of its own has them looked up in the database by its search
            // string. fromMatrix is set before this, because only the engine's rows can carry the
            // extra closing row removed below.
            if (!fromMatrix && m_database != nullptr) {
                bool found = false;
                m_database->GetRawData(KqString(m_matrix->SearchString().c_str()), &found, &rows,
                                       cohort);
            }
            // The engine closes a closed last age group with a row of its
            // own beyond the database's ages; it is not an input age.
            if (fromMatrix && m_database != nullptr && !m_database->IsOpenEnded(cohort))
                rows.pop_back();
            KqVector<double> ages;
            for (const RawDataStruct &row : rows)
                ages.push_back(row.age);
            // One number of decimals serves the whole list: if it is 1, an age of 5 is printed as
            // 5.0.
            int16_t decimals = GetMaxDecimalPlaces(ages);
            text << "\nThe input ages for the database are:\n   ";
            KqString line;
            for (size_t i = 0; i < ages.size(); ++i) {
                KqString age;
                age.printf("%.*f", decimals, ages[static_cast<int32_t>(i)]);
                line << age;
                if (i + 1 < ages.size()) {
                    line << ", ";
                    // A width of -1 turns wrapping off. The test comes after the age is added, so
                    // a line may run past the width: at width 10, "0, 5, 10, " is exactly 10 long
                    // and goes on, and "15, " still joins it before the break. The last age is not
                    // tested, so the closing full stop does not end up on a line by itself.
                    if (width != -1 && line.GetLength() > width) {
                        text << line << "\n    ";
                        line.Clear();
                    }
                }
            }
            text << line << ".\n";
        }
        if (withNotes && m_database != nullptr) {
            int16_t cohort = m_matrix != nullptr ? m_matrix->CohortNumber() : -1;
            KqString notes = m_database->GetNotes(false, cohort);
            if (!notes.GetIsEmpty())
                text << "\nDatabase notes:\n"
                     << "  " << FormatFootnote(notes) << "\n";
        }
        // The citations do not depend on valid data or on a matrix, so they are printed in any
        // case.
        text << LineBreak(m_citation, width, m_citationIndent);
        if (m_database != nullptr && m_database->GetDbType() == kDbProtected)
            text << LineBreak(DatabaseCitation(), width, m_citationIndent);
        return text;
    });
}

// Must be called with a database set, which GetUniversalFooter checks beforehand. Empty descriptor
// fields drop their whole phrase: with a source S and nothing else, a database N gives: Database
// Citation: Perlix database: "N". Source: S.
KqString ReportMgr::DatabaseCitation()
{
    // Each protected database says in its own descriptor where its figures
    // come from and when they were published.
    KqString text;
    text << "Database Citation: Perlix database: \"" << m_database->GetDbName() << "\"";
    const KqString years = m_database->GetDataYears();
    if (!years.GetIsEmpty())
        text << ", data years " << years;
    // Closes the first sentence whether or not the years were added.
    text << ".";
    const KqString source = m_database->GetSource();
    if (!source.GetIsEmpty())
        text << " Source: " << source << ".";
    const KqString published = m_database->GetPublished();
    if (!published.GetIsEmpty())
        text << " Published: " << published << ".";
    const KqString submission = m_database->GetSubmission();
    if (!submission.GetIsEmpty())
        text << " Based on the " << submission << " submission.";
    text << "\n";
    return text;
}

KqString ReportMgr::GetFirstPage(bool withNotes, int16_t width)
{
    return KqWithCallpath("GetFirstPage(bool, short)", kClassName, [&] {
        KqString text = GetDbNameAndCohortSelections();
        text << "\n\n" << GetUniversalFooter(withNotes, width);
        return text;
    });
}

KqString ReportMgr::GetDbNameAndCohortSelections()
{
    return KqWithCallpath("GetDbNameAndCohortSelections()", kClassName, [&] {
        KqString text;
        if (m_database == nullptr)
            return text;
        if (m_database->GetDbType() == kDbSensitivityAnalysis) {
            text << "Sensitivity Analysis :\n" << m_database->GetDbName() << " - ";
            // For a sensitivity analysis the combination index is used directly as the cohort's
            // index; if the cast fails, the name stands without a cohort.
            if (auto *sa = dynamic_cast<TLMSADatabase *>(m_database))
                text << sa->GetCohortName(m_combinationIndex);
            text << "\n";
            return text;
        }
        KqVector<int16_t> indexes;
        // The label is found by stepping, not by lookup. The first selected value of every cohort
        // variable is combination 0, and an index of 2 takes two GetNextCombination steps from
        // there. The index given to SetResultMatrix must therefore count in that same order, or
        // the label would name another cohort than the one the matrix holds.
        KqVector<KqVector<bool>> &selection = m_dbMgr->GetSelection();
        for (int16_t v = 0; v < m_database->GetNumCohortVariables(); ++v)
            indexes.push_back(m_dbMgr->GetFirstSelected(selection[v]));
        for (int16_t i = 0; i < m_combinationIndex; ++i)
            m_dbMgr->GetNextCombination(indexes, m_database);
        return m_database->GetSearchLabel(indexes);
    });
}

int16_t ReportMgr::GetFirstColumnWidth(int16_t slot)
{
    return KqWithCallpath("GetFirstColumnWidth(short)", kClassName, [&] {
        TReport *report = GetReport(slot);
        // The typed zero is needed: the lambda's return type is deduced, so both returns must be
        // int16_t.
        if (report == nullptr)
            return int16_t{0};
        report->CreateReport();
        KqVector<int16_t> widths = report->GetColumnWidths();
        return widths.empty() ? int16_t{0} : widths[0];
    });
}

KqVector<int16_t> ReportMgr::GetReportPageBreaks(int16_t slot, int16_t pageWidth)
{
    return KqWithCallpath("GetReportPageBreaks(short, short)", kClassName, [&] {
        TReport *report = GetReport(slot);
        // Without a report the result is the page width alone, the same as for a table that has no
        // columns.
        if (report == nullptr)
            return PageBreaks(KqVector<int16_t>(), pageWidth);
        // The widths are those of the table that will be printed.
        report->CreateReport();
        return PageBreaks(report->GetColumnWidths(), pageWidth);
    });
}

KqVector<int16_t> ReportMgr::PageBreaks(const KqVector<int16_t> &widths, int16_t pageWidth)
{
    // Widths 10, 20, 30, 40 on a page of 65: the running width grows to 30 and 60, and 40 more
    // would make 100, so 60 is stored. The next group starts at 10 with the repeated first column
    // and reaches 50. The result is 60, 65, for the last group's own width is not stored and the
    // page width stands in its place.
    KqVector<int16_t> breaks;
    if (!widths.empty()) {
        int32_t first = widths[0];
        int32_t running = first;
        for (size_t c = 1; c < widths.size(); ++c) {
            int32_t width = widths[static_cast<int32_t>(c)];
            if (running + width <= pageWidth) {
                running += width;
            } else if (running == first) {
                // Not even an otherwise empty group can take this column, so its entry is wider
                // than the page: widths 10 and 70 on a page of 65 give 80. Here c must move on, as
                // trying the column again would loop forever. The sum is limited to what int16_t
                // can hold.
                breaks.push_back(static_cast<int16_t>(std::min(first + width, 32767)));
            } else {
                breaks.push_back(static_cast<int16_t>(running));
                running = first;
                --c; // the column begins the next group
            }
        }
    }
    breaks.push_back(pageWidth);
    return breaks;
}
