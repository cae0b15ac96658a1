// Printing through the grid's report component, and the export dialog.
#include "grid/control/TtsCustomGrid.h"

#include "grid/control/TosCustomGridReport.h"
#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/SysUtils.h"

namespace {

constexpr const char *SNoGridReport =
    "Lattrix requires a GridReport component to be associated to this grid to support printing !";

TosCustomGridReport *ReportOf(TComponent *Report)
{
    // A null Report and a component of another type both make dynamic_cast answer null, so both
    // end in the exception.
    auto Found = dynamic_cast<TosCustomGridReport *>(Report);
    if (!Found)
        throw Exception(SNoGridReport);
    return Found;
}

} // namespace

void TtsCustomGrid::Print() { ReportOf(GridReport())->Print(this); }

void TtsCustomGrid::PrintPreview() { ReportOf(GridReport())->PrintPreview(this); }

void TtsCustomGrid::ExportGrid()
{
    TSaveDialog Dialog(nullptr);
    Dialog.Filter = "CSV File (*.csv)|*.csv|XML File (*.xml)|*.xml";
    Dialog.DefaultExt = "csv";
    Dialog.Title = "Grid Export";
    // More than three characters are required, so the substr below has a valid start.
    if (!Dialog.Execute() || Dialog.FileName.size() <= 3)
        return;
    // For "a.XML" the size is 5, substr(2) gives "XML" and LowerCase makes it match. Other endings
    // are exported as CSV.
    if (LowerCase(Dialog.FileName.substr(Dialog.FileName.size() - 3)) == "xml")
        ExportXML(Dialog.FileName);
    else
        ExportCSV(Dialog.FileName);
}
