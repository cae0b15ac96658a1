// Printing the reports as page tiles, and the report text export.
#include "app/ReportPrinting.h"

#include "app/TfrmProgress.h"
#include "database/OutputFormat.h"
#include "reports/ReportLayout.h"
#include "engine/CancelException.h"
#include "engine/ProgressSink.h"
#include "engine/TResultMatrix.h"
#include "kq/core/KqException.h"
#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/FileReplace.h"
#include "platform/vcl/TPrinter.h"
#include "reports/ReportMgr.h"

#include <exception>
#include <string>

namespace {

// Turns report texts into either printed pages or one text file. PrintReports and ExportReports
// share a shape: a RestoreAtEnd guard is set up first, CohortsToWalk gives the number of passes,
// and a pass selects its cohort before the report manager is asked for text. The output format
// lives in the manager too, so it is set per report just before that report's text is built.
// Printing sends a report through MosaicPrint, which paginates it and draws the tiles with
// SendTextToPrinter; the export gathers one string and replaces the file at the end. Nested try
// blocks turn standard exceptions into KqException, then add the user's text.
constexpr const char *kClassName = "TfrmMain";

std::string Str(const KqString &text) { return text.GetCString(); }

// The cohorts a command goes through: the selected one, or all.
int16_t CohortCount(const ReportOutputChoice &choice)
{
    // A count of 0 with allCohorts set gives 0, so the cohort loop does not run at all; without
    // allCohorts there is one pass whatever cohortCount says.
    return choice.allCohorts ? choice.cohortCount : int16_t(1);
}

int16_t CohortAt(const ReportOutputChoice &choice, int16_t i)
{
    // With selectedCohort 4 and allCohorts off, the only pass (i = 0) works on cohort 4; with
    // allCohorts on, pass 2 works on cohort 2.
    return choice.allCohorts ? i : choice.selectedCohort;
}

void ShowProgress(const ReportOutputHost &host, int32_t count, const char *caption)
{
    if (!host.progress)
        return;
    // The main bar counts cohorts; the reports within a cohort are counted by the sub bar that
    // CohortProgress sets up.
    host.progress->Init(count, false);
    host.progress->SetCaption(caption);
    host.progress->SetSubLabel(AnsiString());
    host.progress->ShowProgress(host.owner);
}

// Here done is the number of cohorts finished before this one, so three cohorts show "0 / 3", "1 /
// 3" and "2 / 3". The sub bar is sized by the whole report list, which is why the loops also step
// for a report they skip.
void CohortProgress(const ReportOutputHost &host, int16_t done, int16_t count, size_t entries)
{
    if (!host.progress)
        return;
    host.progress->SubInit(static_cast<int32_t>(entries));
    host.progress->SetLabel(Str(AddCommas(done)) + " / " + Str(AddCommas(count)));
}

void CloseProgress(const ReportOutputHost &host)
{
    if (host.progress)
        host.progress->Close();
}

// Puts back what the loop changed: the manager's output format and the
// cohort the main window shows.
class RestoreAtEnd
{
public:
    // The format is read here, so the guard has to be built before the first SetOutputFormat of
    // the command. It keeps references to the choice and the host, which must outlive it.
    RestoreAtEnd(ReportMgr &reports, const ReportOutputChoice &choice, const ReportOutputHost &host)
        : m_reports(reports), m_choice(choice), m_host(host), m_format(reports.GetOutputFormat())
    {
    }
    // Runs on return, cancel and failure alike, after the caller's catch blocks have finished. An
    // exception leaving a destructor during unwinding would end the program, so whatever the
    // manager or the main window raises while being put back is swallowed.
    ~RestoreAtEnd()
    {
        CloseProgress(m_host);
        try {
            m_reports.SetOutputFormat(m_format);
            // With no computed cohort there is nothing to select again, and selectedCohort would
            // not name a matrix.
            if (m_host.selectCohort && m_choice.cohortCount > 0)
                m_host.selectCohort(m_choice.selectedCohort);
        } catch (...) {
            // The command's own outcome is what the user hears of.
        }
    }
    // A copy would close the progress window and restore the state a second time.
    RestoreAtEnd(const RestoreAtEnd &) = delete;
    RestoreAtEnd &operator=(const RestoreAtEnd &) = delete;

private:
    ReportMgr &m_reports;
    const ReportOutputChoice &m_choice;
    const ReportOutputHost &m_host;
    int16_t m_format;
};

void SelectCohort(const ReportOutputHost &host, int16_t cohort)
{
    // Calling an empty std::function raises std::bad_function_call, so a host without the callback
    // is passed over.
    if (host.selectCohort)
        host.selectCohort(cohort);
}

// ---- Printing ----------------------------------------------------------------

// Prints one report as page tiles: every column group of a band of rows
// before the next band; an empty tile prints nothing.
void MosaicPrint(TPrinter &printer, ReportMgr &reports, const ReportStruct &entry, bool perReport,
                 bool newPage, bool databaseNotes)
{
    KqWithCallpath("MosaicPrint(short, short, short, short, bool, bool, bool)", kClassName, [&] {
        // Both sizes are measured in the printer's current font, so SetPrinterOptions must have
        // run before this.
        const int16_t cols = static_cast<int16_t>(GetPrintableColumns(printer));
        const int16_t lines = static_cast<int16_t>(GetPrintableLines(printer));
        const KqVector<int16_t> breaks = reports.GetReportPageBreaks(entry.slot, cols);
        // The ages are set before the text is requested below. The second argument is one past the
        // entry's end: an entry from 0 to 4 passes 0 and 5.
        if (entry.crossCohort)
            reports.SetCrossCohortAges(entry.start, static_cast<int16_t>(entry.end + 1));
        const KqString body = reports.GetTextReport(entry.slot, false, entry.risk);
        KqString headers = reports.GetColumnHeaders(entry.slot);
        // A report without column headers gets its name and a line end instead, so its tiles still
        // carry a heading.
        if (headers.GetIsEmpty()) {
            headers = reports.GetReportName(entry.slot);
            headers << "\n";
        }
        KqString top;
        if (perReport)
            top = reports.GetDbNameAndCohortSelections();
        top << reports.GetReportDescription(entry.slot);
        // The short footer points to the cover page, which PrintCohort prints exactly when
        // perReport is false; the two conditions must stay opposite.
        const KqString footer = perReport ? reports.GetUniversalFooter(databaseNotes, cols)
                                          : KqString("See cover page for suggested citation");
        const KqString footnotes = reports.GetReportFootnotes(entry.slot, cols, true);
        const TResultMatrix *matrix = reports.GetResultMatrix();
        // The matrix may be null. Confidence limits matter to the page cutting only when they were
        // both calculated and chosen to be shown.
        const bool keepLimits =
            matrix && matrix->CalculateCI() && reports.GetShowConfidenceInterval();
        const PageSet pages = Paginate(body, top, headers, footnotes, footer, breaks, cols, lines,
                                       reports.GetFirstColumnWidth(entry.slot), keepLimits);
        for (const KqVector<KqString> &band : pages)
            for (const KqString &tile : band) {
                if (tile.GetIsEmpty())
                    continue;
                // The page break comes before a tile, not after it, so no blank page trails the
                // report. With newPage false and tiles A, empty, B: A goes on the current page,
                // the empty one is skipped, and B gets a new page.
                if (newPage)
                    printer.NewPage();
                SendTextToPrinter(printer, tile);
                newPage = true;
            }
    });
}

// The cross-cohort summary is one table over every cohort: a run over all
// cohorts gives it with the first only, and a list of nothing else needs
// only that one cohort.
bool OnlyCrossCohort(const KqVector<ReportStruct> &list)
{
    // One ordinary report is enough to answer false; an empty list answers true.
    for (const ReportStruct &entry : list)
        if (!entry.crossCohort)
            return false;
    return true;
}

int16_t CohortsToWalk(const ReportOutputChoice &choice, const KqVector<ReportStruct> &list)
{
    // Five cohorts with only cross-cohort reports give 1 pass, five with a mixed list give 5, and
    // 0 stays 0.
    const int16_t d = CohortCount(choice);
    return OnlyCrossCohort(list) && d > 1 ? int16_t{1} : d;
}

// Prints the cohort's reports; the cross-cohort entries only when
// withCrossCohort.
void PrintCohort(TPrinter &printer, ReportMgr &reports, int16_t cohort,
                 const KqVector<ReportStruct> &list, const ReportOutputChoice &choice,
                 const ReportOutputHost &host, bool withCrossCohort)
{
    KqWithCallpath("PrintCohort(short, KqVector<ReportStruct> *)", kClassName, [&] {
        // The selection comes first because the cover page and the reports are then asked of the
        // manager for this cohort.
        SelectCohort(host, cohort);
        const bool cover = !choice.citationOnEachReport;
        if (cover)
            SendTextToPrinter(
                printer, reports.GetFirstPage(choice.databaseNotes,
                                              static_cast<int16_t>(GetPrintableColumns(printer))));
        bool printed = false;
        for (const ReportStruct &entry : list) {
            if (entry.crossCohort && !withCrossCohort) {
                // A skipped entry still counts, as the sub bar was sized by the whole list.
                ProgressSink::Current().Step();
                continue;
            }
            reports.SetOutputFormat(entry.format);
            if (host.progress)
                host.progress->SetSubLabel(Str(reports.GetReportName(entry.slot)));
            // The first report needs a new page only when a cover page already fills the current
            // one; later reports start on a new page.
            MosaicPrint(printer, reports, entry, choice.citationOnEachReport, printed || cover,
                        choice.databaseNotes);
            printed = true;
            ProgressSink::Current().Step();
        }
    });
}

[[noreturn]] void PrintingFailed(KqException &error)
{
    // The message is completed before the throw, because "throw error" sends a copy of the object
    // as it stands then.
    const std::string message = std::string("Error printing reports:\r\n") + error.GetMessage();
    error.SetMessageText(message.c_str());
    error.AddCallpath("actPrintExecute()", kClassName);
    throw error;
}

// ---- Export --------------------------------------------------------------------

// The stream writes in text mode: every "\n" as CR LF.
void AppendText(std::string &out, const KqString &text)
{
    // "a\nb" becomes "a\r\nb". A CR already in the text is copied unchanged, so the input is
    // expected to hold bare "\n".
    for (const char *p = text.GetCString(); *p; ++p) {
        if (*p == '\n')
            out += '\r';
        out += *p;
    }
}

} // namespace

// Integer division drops a partial line: a page height of 6000 and a line height of 100 give (6000
// - 500) / 100 = 55 lines. A height of 0 gives 0 instead of a division by zero.
int32_t GetPrintableLines(TPrinter &printer)
{
    const int32_t h = printer.Canvas()->TextHeight("A");
    return h > 0 ? (printer.PageHeight() - 2 * kPrintMargin) / h : 0;
}

int32_t GetPrintableColumns(TPrinter &printer)
{
    // One letter can stand for the width of any character only because the font has a fixed pitch.
    const int32_t w = printer.Canvas()->TextWidth("A");
    return w > 0 ? (printer.PageWidth() - 2 * kPrintMargin) / w : 0;
}

void SetPrinterOptions(TPrinter *printer)
{
    PrinterOptions options;
    // This calls the overload that fills a PrinterOptions, not this function again.
    SetPrinterOptions(options);
    printer->Title = options.title.GetCString();
    TFont *font = printer->Canvas()->Font();
    font->SetName(options.fontName.GetCString());
    font->SetSize(options.fontSize);
    font->SetCharset(static_cast<uint8_t>(options.charSet));
    font->SetColor(static_cast<TColor>(options.color));
    // A report's columns line up only in a face of fixed pitch.
    font->SetPitch(TFontPitch::fpFixed);
}

void SendTextToPrinter(TPrinter &printer, const KqString &text)
{
    KqWithCallpath("SendTextToPrinter(KqString)", kClassName, [&] {
        const int32_t h = printer.Canvas()->TextHeight("A");
        std::string lines;
        // Dropping CR lets "\r\n" and "\n" end a line alike, with no stray character drawn.
        for (const char *p = text.GetCString(); *p; ++p)
            if (*p != '\r')
                lines += *p;
        int32_t k = 0;
        size_t from = 0;
        for (;;) {
            const size_t end = lines.find('\n', from);
            // Line k is drawn at 250 + k * h, so with h = 100 the fourth line sits at 550. Nothing
            // here starts a new page: the caller must pass text already cut to fit one.
            printer.Canvas()->TextOut(
                kPrintMargin, kPrintMargin + k * h,
                lines.substr(from, end == std::string::npos ? end : end - from));
            if (end == std::string::npos)
                break;
            from = end + 1;
            ++k;
        }
    });
}

// False means only that the print dialog was dismissed; a cancel during formatting aborts the job
// and still returns true.
bool PrintReports(TPrinter &printer, ReportMgr &reports, const KqVector<ReportStruct> &list,
                  const ReportOutputChoice &choice, const ReportOutputHost &host)
{
    RestoreAtEnd restore(reports, choice, host);
    try {
        try {
            printer.SetOrientation(poLandscape);
            if (!printer.ExecutePrintDialog())
                return false;
            // Set after the dialog, so the font and the measurements taken from it belong to the
            // printer chosen there.
            SetPrinterOptions(&printer);
            const int16_t d = CohortsToWalk(choice, list);
            ShowProgress(host, d, "Formatting reports for printing");
            printer.BeginDoc();
            for (int16_t i = 0; i < d; ++i) {
                CohortProgress(host, i, d, list.size());
                // BeginDoc has already opened the first page, so only later cohorts need one:
                // three cohorts make two breaks here.
                if (i > 0)
                    printer.NewPage();
                PrintCohort(printer, reports, CohortAt(choice, i), list, choice, host, i == 0);
            }
            printer.EndDoc();
            return true;
        } catch (const CancelException &) {
            printer.Abort();
            return true;
        } catch (const KqException &) {
            throw;
        } catch (const std::exception &error) {
            throw KqException(error, "actPrintExecute()", kClassName);
        }
    } catch (KqException &error) {
        // The job is aborted first, since PrintingFailed does not return.
        printer.Abort();
        PrintingFailed(error);
    }
}

bool ChooseReportExportFile(AnsiString &path)
{
    TSaveDialog dialog(nullptr);
    dialog.Title = "Export Reports";
    dialog.Filter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*";
    dialog.DefaultExt = "txt";
    dialog.OverwritePrompt = true;
    if (!dialog.Execute())
        return false;
    // The caller's path changes only when a file was chosen.
    path = dialog.FileName;
    return true;
}

bool ExportReports(const AnsiString &path, ReportMgr &reports, const KqVector<ReportStruct> &list,
                   const ReportOutputChoice &choice, const ReportOutputHost &host)
{
    RestoreAtEnd restore(reports, choice, host);
    try {
        try {
            const int16_t d = CohortsToWalk(choice, list);
            ShowProgress(host, d, "Exporting reports");
            // The whole export is gathered in memory, so a cancel or an error in the loop comes
            // before the file is touched.
            std::string text;
            for (int16_t i = 0; i < d; ++i) {
                CohortProgress(host, i, d, list.size());
                SelectCohort(host, CohortAt(choice, i));
                // Fetched after SelectCohort so that the label is this cohort's; it may be null.
                const TResultMatrix *matrix = reports.GetResultMatrix();
                if (host.progress && matrix)
                    host.progress->SetSubLabel(matrix->Label());
                for (const ReportStruct &entry : list) {
                    if (entry.crossCohort && i > 0) {
                        ProgressSink::Current().Step();
                        continue;
                    }
                    reports.SetOutputFormat(entry.format);
                    if (entry.crossCohort)
                        reports.SetCrossCohortAges(entry.start,
                                                   static_cast<int16_t>(entry.end + 1));
                    AppendText(text, reports.GetTextReport(entry.slot, true, entry.risk));
                    AppendText(text, KqString("\n\n\n"));
                    ProgressSink::Current().Step();
                }
            }
            // Only a whole export replaces the user's file.
            ReplaceFileContents(path, text);
            return true;
        } catch (const CancelException &) {
            // A cancel returns false here, while PrintReports returns true for one.
            return false;
        } catch (const KqException &) {
            throw;
        } catch (const std::exception &error) {
            throw KqException(error, "mitFileExportDataReportsClick(TObject *)", kClassName);
        }
    } catch (KqException &error) {
        const std::string message =
            "Error exporting reports to " + path + ":\r\n" + error.GetMessage();
        error.SetMessageText(message.c_str());
        error.AddCallpath("mitFileExportDataReportsClick(TObject *)", kClassName);
        throw;
    }
}
