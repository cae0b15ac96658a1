#pragma once
// Printing the computed reports and exporting them as text. Both walk the
// chosen cohorts and, per cohort, the chosen reports, taking each report's
// text form from the report manager: printing cuts it into page tiles
// drawn as fixed-pitch lines on landscape pages, the export writes the
// whole text forms one after the other. Both step the progress sink, so
// Cancel in the progress window ends them; they put the report manager's
// output format and the selected cohort back however they end.
#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"
#include "platform/vcl/AnsiString.h"
#include "reports/ReportStruct.h"

#include <cstdint>
#include <functional>

class ReportMgr;
class TForm;
class TPrinter;
class TfrmProgress;

// Where the text starts on a printed page, from the left and top edges,
// in printer units; as much is left free on the right and at the bottom.
constexpr int32_t kPrintMargin = 250;

// Whether the chosen reports go to the printer or to a text file.
enum class ReportOutputMode { Export, Print };

// What the user chose in the print or export options, and the cohorts.
struct ReportOutputChoice
{
    // "All Computed Cohorts"; otherwise only the selected cohort.
    bool allCohorts = false;
    // The cohort selected in the main window, and how many were computed.
    int16_t selectedCohort = 0;
    int16_t cohortCount = 0;
    // "On Each Report"; otherwise "On a Separate Cover Page".
    bool citationOnEachReport = false;
    bool databaseNotes = true;
};

// What printing and the export ask of the main window and its progress
// window. selectCohort hands cohort i's matrix to every report; progress
// and owner may be null (no window shown).
struct ReportOutputHost
{
    std::function<void(int16_t cohort)> selectCohort;
    TfrmProgress *progress = nullptr;
    TForm *owner = nullptr;
};

// The text lines and characters that fit on a printed page in the
// printer's current font, within the margins.
int32_t GetPrintableLines(TPrinter &printer);
int32_t GetPrintableColumns(TPrinter &printer);

// Sets the printer landscape and asks the print dialog for the printer;
// false when it was cancelled, and nothing is printed. Otherwise prints
// the reports; a cancel aborts the job, so nothing of it is printed.
// Raises KqException "Error printing reports:\r\n" + the cause, the job
// aborted.
bool PrintReports(TPrinter &printer, ReportMgr &reports, const KqVector<ReportStruct> &list,
                  const ReportOutputChoice &choice, const ReportOutputHost &host);

// Sets the printer's title, font, size and colour for fixed-pitch reports.
void SetPrinterOptions(TPrinter *printer);

// Draws one page of text from the margins down, one line per "\n".
void SendTextToPrinter(TPrinter &printer, const KqString &text);

// Asks for the export file ("Export Reports"); false when cancelled.
bool ChooseReportExportFile(AnsiString &path);

// Writes the reports' text forms, each followed by three line ends, every
// "\n" as CR LF. The file is written beside its name and takes it at the
// end: a cancel or a failure keeps the old file. Raises KqException "Error
// exporting reports to " + path + ":\r\n" + the cause; false after a cancel.
bool ExportReports(const AnsiString &path, ReportMgr &reports, const KqVector<ReportStruct> &list,
                   const ReportOutputChoice &choice, const ReportOutputHost &host);
