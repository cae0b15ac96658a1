/*
 * Renders the chosen reports one after another through the shared report manager, cuts each one's
 * text to the printer's columns and lines, and returns the pieces as plain strings. The manager is
 * left on the output format of the last entry.
 */
#include "PaginatedTiles.h"

#include "app/ReportPrinting.h"
#include "reports/ReportLayout.h"
#include "engine/TResultMatrix.h"
#include "reports/ReportMgr.h"

std::vector<std::string> PaginatedTiles(ReportMgr &Reports, TPrinter &Printer,
                                        const KqVector<ReportStruct> &List)
{
    const int16_t Cols = static_cast<int16_t>(GetPrintableColumns(Printer));
    const int16_t Lines = static_cast<int16_t>(GetPrintableLines(Printer));
    std::vector<std::string> Tiles{Reports.GetFirstPage(true, Cols).GetCString()};
    for (const ReportStruct &E : List) {
        Reports.SetOutputFormat(E.format);
        KqString Headers = Reports.GetColumnHeaders(E.slot);
        // A report without column headings is headed by its name and a line break instead.
        if (Headers.GetIsEmpty())
            (Headers = Reports.GetReportName(E.slot)) << "\n";
        // There may be no current matrix; the limits flag passed below is then false.
        const TResultMatrix *M = Reports.GetResultMatrix();
        const PageSet Pages = Paginate(
            Reports.GetTextReport(E.slot, false, E.risk), Reports.GetReportDescription(E.slot),
            Headers, Reports.GetReportFootnotes(E.slot, Cols, true),
            KqString("See cover page for suggested citation"),
            Reports.GetReportPageBreaks(E.slot, Cols), Cols, Lines,
            Reports.GetFirstColumnWidth(E.slot),
            M && M->CalculateCI() && Reports.GetShowConfidenceInterval());
        for (const KqVector<KqString> &Band : Pages)
            for (const KqString &Tile : Band)
                if (!Tile.GetIsEmpty())
                    Tiles.push_back(Tile.GetCString());
    }
    return Tiles;
}
