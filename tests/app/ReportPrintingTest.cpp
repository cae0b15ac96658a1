// Printing the reports through the scripted print dialog to a PDF, and the
// report text export: what reaches each page and the file, and what a
// cancel or a failure leaves.
#include "AppTestSupport.h"
#include "SessionFixtures.h"
#include "app/ReportPrinting.h"
#include "app/TfrmProgress.h"
#include "reports/ReportLayout.h"
#include "engine/CancelException.h"
#include "engine/ProgressSink.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TPrinter.h"
#include "reports/ReportMgr.h"
#include "tests/support/KqMessage.h"

#include <filesystem>

using namespace sessiontest;

namespace {

// Sorts the names because directory_iterator gives its entries in no set order. The tests compare
// the result with a literal list, or with an empty one, to show that no partial or temporary file
// stayed behind.
std::vector<std::string> Entries(const std::filesystem::path &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Expected pages and files are built by asking the same ReportMgr for the texts, so these tests
// check the order, paging, line ends and clean-up of printing and exporting, not the wording of a
// report. Each test shapes the shared choice, list and host before it calls PrintReports or
// ExportReports.
class ReportPrintingTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        MakeUserDatabases(data, manager);
        manager.LoadDatabase(1, 2, false);
        // Two values of the first variable times values 0 and 2 of the second make 2 x 2 = 4
        // cohorts. The export test spells these out as {0, 1, 2, 3}, so changing the picks here
        // means changing that list too.
        manager.GetSelection()[0].assign(2, true);
        manager.GetSelection()[1][0] = true;
        manager.GetSelection()[1][2] = true;
        TLMDatabase *test = manager.GetDatabase(1, 2);
        matrices = ComputeMatrices(test, CustomAges({0, 10, 20, 30, kOpen}), true);
        reports.SetDatabase(test);
        // Every matrix is computed with the same ages, so the first one can stand for all of them.
        reports.SetOutputAges(matrices[0]->OutputAges());
        reports.SetShowConfidenceInterval(true);
        // The manager is handed plain pointers while `matrices` keeps ownership, so the matrices
        // must stay in place as long as reports are made from them.
        KqVector<TResultMatrix *> all;
        for (auto &m : matrices)
            all.push_back(m.get());
        reports.SetResultMatrices(all);
        reports.SetOutputFormat(3);

        // Stands in for the window that shows a cohort. It records the order in which cohorts are
        // asked for and points the manager at the matching matrix; `at` throws if the code under
        // test asks for a cohort outside the range.
        host.selectCohort = [this](int16_t cohort) {
            selected.push_back(cohort);
            reports.SetResultMatrix(matrices.at(static_cast<size_t>(cohort)).get(), cohort);
        };
        choice.cohortCount = static_cast<int16_t>(matrices.size());
        // Not the first cohort on purpose: a run over all cohorts goes from 0 to 3, so a final
        // selection of 1 can only come from putting the shown cohort back.
        choice.selectedCohort = 1;
        // A life table, two age-conditional formats and a cross-cohort row.
        for (ReportStruct entry :
             {ReportStruct{0, 3, 0, 0, 0, false}, ReportStruct{1, 3, 0, 0, 0, false},
              ReportStruct{1, 5, 0, 0, 0, false}, ReportStruct{6, 4, 0, 2, 1, true}})
            list.push_back(entry);
    }

    // The tiles of every chosen report of the cohorts, in printing order,
    // each with the cover page first when there is one; the cross-cohort
    // summary, one table over all cohorts, with the first cohort only.
    std::vector<std::string> ExpectedTiles(TPrinter &printer)
    {
        // The page size is taken from the printer as PrintReports left it, orientation included,
        // so this has to be called after printing and with the same printer.
        const int16_t cols = static_cast<int16_t>(GetPrintableColumns(printer));
        const int16_t lines = static_cast<int16_t>(GetPrintableLines(printer));
        std::vector<std::string> tiles;
        // A half-open range: all four cohorts give 0 up to 4, and the selected cohort 1 alone
        // gives 1 up to 2.
        const int16_t first = choice.allCohorts ? 0 : choice.selectedCohort;
        const int16_t end = choice.allCohorts ? choice.cohortCount : first + 1;
        for (int16_t cohort = first; cohort < end; ++cohort) {
            reports.SetResultMatrix(matrices[static_cast<size_t>(cohort)].get(), cohort);
            if (!choice.citationOnEachReport)
                tiles.push_back(reports.GetFirstPage(true, cols).GetCString());
            for (const ReportStruct &e : list) {
                if (e.crossCohort && cohort != first)
                    continue;
                // The getters below receive the slot but neither the format nor the cross-cohort
                // ages, so both are set on the manager before any text is fetched. The entry's end
                // goes in plus one.
                reports.SetOutputFormat(e.format);
                if (e.crossCohort)
                    reports.SetCrossCohortAges(e.start, static_cast<int16_t>(e.end + 1));
                KqString headers = reports.GetColumnHeaders(e.slot);
                // A report without column headers gets its name and a line end as the heading
                // instead.
                if (headers.GetIsEmpty())
                    (headers = reports.GetReportName(e.slot)) << "\n";
                KqString top;
                // With the citation on each report there is no cover page, so the database name
                // and cohort selections go above the description here, and the full footer
                // replaces the pointer to the cover page.
                if (choice.citationOnEachReport)
                    top = reports.GetDbNameAndCohortSelections();
                top << reports.GetReportDescription(e.slot);
                const PageSet pages = Paginate(
                    reports.GetTextReport(e.slot, false, e.risk), top, headers,
                    reports.GetReportFootnotes(e.slot, cols, true),
                    choice.citationOnEachReport ? reports.GetUniversalFooter(true, cols)
                                                : KqString("See cover page for suggested citation"),
                    reports.GetReportPageBreaks(e.slot, cols), cols, lines,
                    reports.GetFirstColumnWidth(e.slot), true);
                // Tiles are taken band by band. Empty ones are dropped, so an index into the
                // result is also the index of a printed page.
                for (const KqVector<KqString> &band : pages)
                    for (const KqString &tile : band)
                        if (!tile.GetIsEmpty())
                            tiles.push_back(tile.GetCString());
            }
        }
        // The loop leaves the format of the last entry behind, so the fixture's own format is set
        // again. The result matrix stays on the last cohort visited.
        reports.SetOutputFormat(3);
        return tiles;
    }

    // A page's lines as they are drawn: from the margins down, one per
    // "\n", carriage returns dropped.
    static std::vector<TPrintedLine> Drawn(const std::string &tile, int32_t height)
    {
        std::vector<TPrintedLine> lines;
        std::string text;
        for (char c : tile)
            if (c != '\r')
                text += c;
        size_t from = 0;
        for (int32_t k = 0;; ++k) {
            const size_t end = text.find('\n', from);
            // With height h, "a\r\nb" becomes "a" at kPrintMargin and "b" at kPrintMargin + h.
            // Text that ends in "\n" yields a final empty line, and even an empty tile yields one
            // line.
            lines.push_back({kPrintMargin, kPrintMargin + k * height,
                             text.substr(from, end == std::string::npos ? end : end - from)});
            if (end == std::string::npos)
                return lines;
            from = end + 1;
        }
    }

    // The text forms of every chosen report, three line ends after each,
    // every "\n" as CR LF.
    std::string ExpectedExport(std::initializer_list<int16_t> cohorts)
    {
        std::string text;
        for (int16_t cohort : cohorts) {
            reports.SetResultMatrix(matrices[static_cast<size_t>(cohort)].get(), cohort);
            for (const ReportStruct &e : list) {
                // The cross-cohort entry goes with the first cohort of the given list, which need
                // not be cohort 0: for {2} it is written with cohort 2.
                if (e.crossCohort && cohort != *cohorts.begin())
                    continue;
                reports.SetOutputFormat(e.format);
                if (e.crossCohort)
                    reports.SetCrossCohortAges(e.start, static_cast<int16_t>(e.end + 1));
                const KqString form = reports.GetTextReport(e.slot, true, e.risk);
                for (const char *p = form.GetCString(); *p; ++p)
                    text += *p == '\n' ? std::string("\r\n") : std::string(1, *p);
                text += "\r\n\r\n\r\n";
            }
        }
        reports.SetOutputFormat(3);
        return text;
    }

    ScratchDir data;
    // Kept apart from the databases in `data`, so that a listing of this directory shows only what
    // printing and exporting left.
    ScratchDir out;
    DbMgr manager;
    ReportMgr reports{&manager};
    std::vector<std::unique_ptr<TResultMatrix>> matrices;
    KqVector<ReportStruct> list;
    ReportOutputChoice choice;
    ReportOutputHost host;
    std::vector<int16_t> selected;
};

TEST_F(ReportPrintingTest, EveryTileOfEveryReportIsOnePrintedPage)
{
    struct Case
    {
        const char *what;
        bool allCohorts;
        bool onEachReport;
    } cases[] = {
        {"all cohorts, cover pages", true, false},
        {"the selected cohort, citation on each report", false, true},
    };
    for (const Case &c : cases) {
        choice.allCohorts = c.allCohorts;
        choice.citationOnEachReport = c.onEachReport;
        TPrinter printer;
        const std::string pdf = out / "reports.pdf";
        // The queued name answers the print dialog, so it has to be in place before PrintReports
        // opens it.
        DialogScript::QueueFileName(pdf);
        selected.clear();
        EXPECT_TRUE(PrintReports(printer, reports, list, choice, host)) << c.what;

        EXPECT_EQ(printer.Orientation(), poLandscape);
        EXPECT_EQ(printer.Title, "Perlix Report");
        const std::vector<std::string> tiles = ExpectedTiles(printer);
        const int32_t h = printer.Canvas()->TextHeight("A");
        // Stops the test on a different count, because the loop below indexes the printed pages by
        // tile number.
        ASSERT_EQ(printer.PrintedPages().size(), tiles.size()) << c.what;
        for (size_t p = 0; p < tiles.size(); ++p)
            EXPECT_EQ(printer.PrintedPages()[p], Drawn(tiles[p], h)) << c.what << " page " << p;
        // Every line fits within the margins.
        for (const auto &page : printer.PrintedPages()) {
            // Line n of a page is drawn at kPrintMargin + (n - 1) * h, so the last of 3 lines is
            // at kPrintMargin + 2h. Drawn gives at least one line per tile, so a matching page is
            // not empty and the subtraction does not wrap.
            EXPECT_LE(kPrintMargin + static_cast<int32_t>(page.size() - 1) * h,
                      printer.PageHeight() - kPrintMargin);
            for (const TPrintedLine &line : page)
                EXPECT_LE(kPrintMargin + printer.Canvas()->TextWidth(line.Text),
                          printer.PageWidth() - kPrintMargin)
                    << line.Text;
        }
        EXPECT_TRUE(std::filesystem::exists(pdf));
        // The manager's format and the shown cohort are put back.
        EXPECT_EQ(reports.GetOutputFormat(), 3);
        ASSERT_FALSE(selected.empty());
        EXPECT_EQ(selected.back(), 1);
        EXPECT_EQ(selected.front(), c.allCohorts ? 0 : 1);
    }
}

// The cross-cohort summary is one table over every cohort: printing all
// cohorts gives it once, not once per cohort, and a list of it alone prints
// what printing it for one cohort prints.
TEST_F(ReportPrintingTest, TheCrossCohortSummaryIsPrintedOnce)
{
    KqVector<ReportStruct> only;
    only.push_back(list.back());
    list = only;
    // Cover pages come once per cohort, so with them the run over all cohorts would differ from
    // the single one even with the summary printed once.
    choice.citationOnEachReport = true;
    const auto Pages = [&](bool allCohorts) {
        choice.allCohorts = allCohorts;
        choice.selectedCohort = 0;
        TPrinter printer;
        DialogScript::QueueFileName(out / "cross.pdf");
        EXPECT_TRUE(PrintReports(printer, reports, list, choice, host));
        // The lambda returns the pages by value, so they outlive the local printer.
        return printer.PrintedPages();
    };
    const auto once = Pages(false);
    // Two runs that printed nothing would also compare equal, so the first must have pages.
    ASSERT_FALSE(once.empty());
    EXPECT_EQ(Pages(true), once);

    const std::string txt = out / "cross.txt";
    choice.selectedCohort = 0;
    choice.allCohorts = false;
    EXPECT_TRUE(ExportReports(txt, reports, list, choice, host));
    const std::string exportedOnce = ReadWholeFile(txt);
    choice.allCohorts = true;
    // Writes to the same path again, so equal contents also show that the second export replaced
    // the text and did not append to it.
    EXPECT_TRUE(ExportReports(txt, reports, list, choice, host));
    EXPECT_EQ(ReadWholeFile(txt), exportedOnce);
}

// The three cancels report differently: the dialog's makes PrintReports return false, the progress
// window's lets it return true with the printer aborted, and a cancelled export returns false.
TEST_F(ReportPrintingTest, CancelLeavesNoFileAndNoJob)
{
    TPrinter printer;
    const std::string pdf = out / "reports.pdf";

    // In the print dialog.
    DialogScript::QueueFileName("");
    EXPECT_FALSE(PrintReports(printer, reports, list, choice, host));
    EXPECT_TRUE(printer.PrintedPages().empty());

    // In the progress window, while the second cohort prints.
    TForm owner(nullptr);
    TfrmProgress progress(nullptr);
    host.progress = &progress;
    host.owner = &owner;
    host.selectCohort = [&](int16_t cohort) {
        selected.push_back(cohort);
        reports.SetResultMatrix(matrices.at(static_cast<size_t>(cohort)).get(), cohort);
        // Cohort 1 is also the selected cohort that is shown again at the end, so Running() limits
        // the press to the time the progress window is active.
        if (cohort == 1 && progress.Running())
            progress.btnCancel->Press();
    };
    choice.allCohorts = true;
    DialogScript::QueueFileName(pdf);
    EXPECT_TRUE(PrintReports(printer, reports, list, choice, host));
    EXPECT_TRUE(printer.Aborted());
    EXPECT_FALSE(printer.Printing());
    EXPECT_TRUE(printer.PrintedPages().empty());
    // The PDF name had already been accepted by the dialog, yet no file may exist under it after
    // the abort.
    EXPECT_TRUE(Entries(out.Path()).empty());
    EXPECT_FALSE(progress.Running());
    EXPECT_TRUE(owner.Enabled());
    EXPECT_EQ(selected.back(), 1);
    EXPECT_EQ(reports.GetOutputFormat(), 3);

    // Exporting: the old file stays as it was and nothing is left beside it.
    const std::string txt = out.Write("reports.txt", "the user's file");
    // Forgets the cohorts of the print run. The host still presses Cancel at cohort 1, so the
    // export below is stopped part of the way through as well.
    selected.clear();
    EXPECT_FALSE(ExportReports(txt, reports, list, choice, host));
    EXPECT_EQ(ReadWholeFile(txt), "the user's file");
    EXPECT_EQ(Entries(out.Path()), std::vector<std::string>{"reports.txt"});
    EXPECT_EQ(selected.back(), 1);
}

TEST_F(ReportPrintingTest, TheTextExportIsTheTextFormsWithThreeLineEndsBetween)
{
    const std::string txt = out / "reports.txt";
    choice.allCohorts = true;
    EXPECT_TRUE(ExportReports(txt, reports, list, choice, host));
    EXPECT_EQ(ReadWholeFile(txt), ExpectedExport({0, 1, 2, 3}));
    EXPECT_EQ(reports.GetOutputFormat(), 3);

    // Only the selected cohort, also when it is not the first; the old file
    // is replaced whole.
    choice.allCohorts = false;
    choice.selectedCohort = 2;
    EXPECT_TRUE(ExportReports(txt, reports, list, choice, host));
    // One cohort gives a shorter text than four, so any tail left from the earlier export would
    // show up here.
    EXPECT_EQ(ReadWholeFile(txt), ExpectedExport({2}));
    EXPECT_EQ(Entries(out.Path()), std::vector<std::string>{"reports.txt"});
}

TEST_F(ReportPrintingTest, AnExportFileThatCannotBeWrittenIsReported)
{
    const std::string txt = out / "missing/reports.txt";
    const std::string message = MessageOf([&] { ExportReports(txt, reports, list, choice, host); });
    // rfind with start position 0 can only match at the beginning, so this is a prefix test.
    // Whatever follows the quoted path is left open.
    EXPECT_EQ(message.rfind("Error exporting reports to " + txt + ":\r\nCannot create file \"" +
                                txt + "\".",
                            0),
              0u)
        << message;
    EXPECT_FALSE(std::filesystem::exists(out.Path() / "missing"));

    // The name is given without an extension, and the chooser is expected to add ".txt".
    DialogScript::QueueFileName(out / "chosen");
    AnsiString chosen;
    EXPECT_TRUE(ChooseReportExportFile(chosen));
    EXPECT_EQ(chosen, out / "chosen.txt");
    DialogScript::QueueFileName("");
    EXPECT_FALSE(ChooseReportExportFile(chosen));
}

} // namespace
