// Printing through a report component, the pages the grid report draws,
// the export dialog and the grid menu.
#include "grid/control/TosCustomGridReport.h"
#include "grid/control/TtsGrid.h"
#include "grid/control/TtsReportPages.h"
#include "grid/parts/TtsCol.h"
#include "platform/vcl/testing/DialogScript.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/TPicture.h"
#include "platform/vcl/TPopupMenu.h"
#include "platform/vcl/TPrinter.h"
#include "tests/grid/control/GridFixture.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using GridFixture::Gray;

// A report that counts what the grid asks of it.
class CountingReport : public TosCustomGridReport
{
public:
    using TosCustomGridReport::TosCustomGridReport;
    // Draws nothing: the override records the call, so a test can tell that the grid handed itself
    // to its report.
    void Print(TtsBaseGrid *Grid) override
    {
        ++Prints;
        Last = Grid;
    }
    void PrintPreview(TtsBaseGrid *Grid) override
    {
        ++Previews;
        Last = Grid;
    }
    int Prints = 0;
    int Previews = 0;
    // Borrowed pointer, set by both overrides; it tells which grid made the latest call.
    TtsBaseGrid *Last = nullptr;
};

// Reads the captions in menu order. A separator appears as "-", so the expected lists can check
// its place too.
std::vector<std::string> Captions(TPopupMenu *Menu)
{
    std::vector<std::string> Result;
    for (int I = 0; I < Menu->Items()->Count(); ++I)
        Result.push_back(Menu->Items()->Items(I)->Caption());
    return Result;
}

TEST(GridPrint, WithoutAReportPrintingIsRefused)
{
    TtsGrid Grid(nullptr);
    // Both methods are called through member pointers, so printing and previewing must be refused
    // with the same message.
    for (auto Action : {&TtsBaseGrid::Print, &TtsBaseGrid::PrintPreview}) {
        try {
            (Grid.*Action)();
            // Reached only when the call returns without throwing, which would mean that a grid
            // without a report had accepted the request.
            ADD_FAILURE();
        } catch (const Exception &E) {
            EXPECT_EQ(std::string(E.Message()),
                      "Lattrix requires a GridReport component to be associated to this grid to "
                      "support printing !");
        }
    }
    CountingReport Report(nullptr);
    Grid.SetGridReport(&Report);
    Grid.Print();
    Grid.PrintPreview();
    EXPECT_EQ(Report.Prints, 1);
    EXPECT_EQ(Report.Previews, 1);
    EXPECT_EQ(Report.Last, &Grid);
}

TEST(GridPrint, AFreedReportIsForgotten)
{
    TtsGrid Grid(nullptr);
    auto Report = std::make_unique<CountingReport>(nullptr);
    Grid.SetGridReport(Report.get());
    // The grid holds a plain pointer, so destroying the report has to clear it; otherwise Print
    // below would call into a freed object instead of throwing.
    Report.reset();
    EXPECT_EQ(Grid.GridReport(), nullptr);
    EXPECT_THROW(Grid.Print(), Exception);
}

TEST(GridPrint, MenuOptionsTextSplitsIntoThreeCaptions)
{
    struct Case
    {
        const char *Text;
        const char *Preview, *Print, *Export;
    };
    // The cases share one report and depend on their order. "A|B|C" sets all three captions; "P"
    // has no bar and replaces the first, leaving "B" and "C"; "P|Q" then leaves "C". Text after
    // the second bar stays whole, so "P|Q|R|S" gives "R|S" for export. An empty text clears all
    // three.
    const std::vector<Case> Cases = {
        {"A|B|C", "A", "B", "C"},     {"P", "P", "B", "C"}, {"P|Q", "P", "Q", "C"},
        {"P|Q|R|S", "P", "Q", "R|S"}, {"", "", "", ""},     {"||", "", "", ""},
    };
    CountingReport Report(nullptr);
    EXPECT_EQ(Report.MenuOptionsText(), "Preview...|Print...|Export...");
    // The captions are filled by SetMenuOptionsText, not from the default text. A report whose
    // text was never set therefore has empty captions, which the menu test below relies on.
    EXPECT_EQ(Report.PreviewCaption(), "") << "the first text is not split";
    for (const Case &C : Cases) {
        Report.SetMenuOptionsText(C.Text);
        EXPECT_EQ(Report.PreviewCaption(), C.Preview) << C.Text;
        EXPECT_EQ(Report.PrintCaption(), C.Print) << C.Text;
        EXPECT_EQ(Report.ExportCaption(), C.Export) << C.Text;
    }
    EXPECT_EQ(Report.Margins()->RightMargin, 7);
    EXPECT_EQ(Report.Margins()->BottomMargin, 15);
    EXPECT_EQ(Report.EndOfReportText, "*** END OF REPORT ***");
}

TEST(GridPrint, TheGridMenuAddsItsItemsOnce)
{
    using Items = std::vector<std::string>;
    // The captions the grid uses when no report is attached; an attached report's captions replace
    // them, even when those are empty.
    const Items Own = {"Preview Grid...", "Print Grid...", "Export Grid..."};
    struct Case
    {
        const char *Name;
        bool WithPopupMenu;
        const char *ReportText; // none: no report; "": a report never set
        Items Want;
    };
    // An empty caption adds no item: "See|Paper|" gives two items, and a report never set gives
    // none. The separator after the items of a pop-up menu is still added in that last case.
    const std::vector<Case> Cases = {
        {"own menu", false, nullptr, Own},
        {"the grid's pop-up menu", true, nullptr, {"Copy", "-", Own[0], Own[1], Own[2]}},
        {"report never set, own menu", false, "", {}},
        {"report never set, pop-up menu", true, "", {"Copy", "-"}},
        {"report captions", false, "See|Paper|", {"See", "Paper"}},
    };
    for (const Case &C : Cases) {
        TtsGrid Grid(nullptr);
        TPopupMenu Popup(nullptr);
        if (C.WithPopupMenu) {
            auto Copy = new TMenuItem(nullptr);
            Copy->SetCaption("Copy");
            Popup.Items()->Add(Copy);
            Grid.SetPopupMenu(&Popup);
        }
        CountingReport Report(nullptr);
        if (C.ReportText) {
            // An empty ReportText skips the setter but still attaches the report. Calling the
            // setter with "" would test a text set to empty, not one never set.
            if (*C.ReportText)
                Report.SetMenuOptionsText(C.ReportText);
            Grid.SetGridReport(&Report);
        }
        Grid.ShowGridMenu(5, 5);
        // The second call must find the items already there; appending them again would double the
        // captions compared below.
        Grid.ShowGridMenu(5, 5);
        // With a pop-up menu attached, the grid adds its items to that menu, so the captions are
        // read from there and not from GridMenu().
        TPopupMenu *Shown = C.WithPopupMenu ? &Popup : Grid.GridMenu();
        ASSERT_NE(Shown, nullptr) << C.Name;
        EXPECT_EQ(Captions(Shown), C.Want) << C.Name;
        Shown->CloseUp();
        // Popup is declared after Grid and so destroyed before it; detaching it first leaves the
        // grid no pointer to a menu that is gone.
        Grid.SetPopupMenu(nullptr);
    }
}

TEST(GridPrint, ANewReportRebuildsTheItemsWithItsCaptions)
{
    TtsGrid Grid(nullptr);
    // This first showing fills the menu with the grid's own captions, so the report set below has
    // old items to replace.
    Grid.ShowGridMenu(1, 1);
    Grid.GridMenu()->CloseUp();
    CountingReport Report(nullptr);
    Report.SetMenuOptionsText("Look|Out|Save");
    Grid.SetGridReport(&Report);
    // Setting a report empties the menu at once; the new items appear at the next ShowGridMenu,
    // which reads the captions then.
    EXPECT_TRUE(Captions(Grid.GridMenu()).empty());
    Grid.ShowGridMenu(1, 1);
    Grid.GridMenu()->CloseUp();
    EXPECT_EQ(Captions(Grid.GridMenu()), (std::vector<std::string>{"Look", "Out", "Save"}));
    // Clicks go by position: item 0 is the preview and item 1 the print. The counters show that
    // each item reaches its own method of the report.
    Grid.GridMenu()->Items()->Items(1)->Click();
    EXPECT_EQ(Report.Prints, 1);
    Grid.GridMenu()->Items()->Items(0)->Click();
    EXPECT_EQ(Report.Previews, 1);
}

// The right button's release reaches the grid's context-menu handling.
TEST(GridPrint, ARightClickShowsTheMenuWhenTheGridOffersIt)
{
    for (bool Offer : {false, true}) {
        TtsGrid Grid(nullptr);
        Grid.SetBounds(0, 0, 200, 100);
        Grid.Show();
        Grid.ProvideGridMenu = Offer;
        SimulatedInput::MouseDown(&Grid, 40, 20, true);
        SimulatedInput::MouseUp(&Grid, 40, 20, true);
        // The menu is created on demand, so without the offer GridMenu() stays null after the
        // click.
        ASSERT_EQ(Grid.GridMenu() != nullptr, Offer);
        if (Offer) {
            EXPECT_TRUE(Grid.GridMenu()->Showing());
            EXPECT_EQ(Grid.GridMenu()->ShownItemCount(), 3);
            Grid.GridMenu()->CloseUp();
        }
    }
}

TEST(GridPrint, TheExportDialogChoosesTheFormatByTheNamesEnd)
{
    ScratchDir Dir("gridexport");
    struct Case
    {
        const char *Name;
        const char *Start; // of the file written, none when nothing is
    };
    // The ending is compared without regard to case, so "b.XML" is written as XML. Other endings,
    // such as ".xm", give CSV, and a name without an ending gets ".csv" added. The empty name
    // stands for a dialog that chose no file.
    const std::vector<Case> Cases = {
        {"a.csv", "\"One\","}, {"b.XML", "<?xml"}, {"c.xm", "\"One\","},
        {"d", "\"One\","},     {"", nullptr},
    };
    DialogScript::Install();
    for (const Case &C : Cases) {
        TtsGrid Grid(nullptr);
        Grid.SetCols(1);
        Grid.SetRows(1);
        Grid.Col(1)->SetHeading("One");
        std::string Path = *C.Name ? Dir / C.Name : "";
        // The answer has to be queued before ExportGrid, which asks for the file name while it
        // runs.
        DialogScript::QueueFileName(Path);
        Grid.ExportGrid();
        if (!C.Start)
            continue;
        std::string Written = Path + (std::string(C.Name) == "d" ? ".csv" : "");
        // Comparing the start is enough to tell the formats apart: CSV begins with the quoted
        // heading and XML with its declaration.
        EXPECT_EQ(ReadWholeFile(Written).substr(0, std::string(C.Start).size()), C.Start) << C.Name;
    }
    // Four of the five cases name a file, so a count of four also proves that the empty name wrote
    // nothing in the directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path()),
                            std::filesystem::directory_iterator()),
              4);
    DialogScript::Remove();
}

// ---- The pages the grid report draws ----

// Bitmap pages that also keep what was drawn on each.
class RecordedPages : public TtsBitmapPages
{
public:
    RecordedPages(int32_t W, int32_t H) : TtsBitmapPages(W, H, 96) {}
    // Starts an empty list of texts and of lines for each page, keeping the lists in step with the
    // bitmaps. TextOut and Line append to the last list, so a page must have been started before
    // either is called.
    void NewPage() override
    {
        TtsBitmapPages::NewPage();
        Texts.emplace_back();
        Lines.emplace_back();
    }
    void TextOut(int32_t X, int32_t Y, const AnsiString &Text) override
    {
        TtsBitmapPages::TextOut(X, Y, Text);
        Texts.back().push_back(Text);
        // The lower edge is the text's top plus its height, kept as a maximum over all pages, so
        // one check against the bottom margin covers the whole report.
        Bottom = std::max(Bottom, Y + TextHeight(Text));
    }
    void Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) override
    {
        TtsBitmapPages::Line(X1, Y1, X2, Y2);
        Lines.back().push_back({X1, Y1, X2, Y2});
    }
    // Compares whole texts, so "age 1" is not found in "age 10". Page counts from 0, and at()
    // throws for a page that was never started.
    bool Has(int32_t Page, const std::string &Text) const
    {
        const auto &T = Texts.at(static_cast<size_t>(Page));
        return std::find(T.begin(), T.end(), Text) != T.end();
    }
    std::vector<std::vector<std::string>> Texts;
    std::vector<std::vector<std::array<int32_t, 4>>> Lines;
    int32_t Bottom = 0; // the lowest text on any page
};

// Builds the table the print tests share. Row R holds "age R" and R * 10, so row 3 gives "age 3"
// and "30". Column 3 is hidden and column 4 holds pictures; the report must leave out both, and
// "secret" would betray the hidden one.
void FillGrid(TtsGrid &Grid, int32_t Rows)
{
    Grid.SetCols(4);
    Grid.SetRows(Rows);
    Grid.SetStoreData(true);
    const char *Headings[] = {"Age", "Cases", "Hidden", "Photo"};
    for (int32_t C = 1; C <= 4; ++C)
        Grid.Col(C)->SetHeading(Headings[C - 1]);
    Grid.Col(3)->SetVisible(false);
    Grid.Col(4)->SetControlType(ctPicture);
    for (int32_t R = 1; R <= Rows; ++R) {
        Grid.SetCellValue(1, R, Variant("age " + std::to_string(R)));
        Grid.SetCellValue(2, R, Variant(std::to_string(R * 10)));
        Grid.SetCellValue(3, R, Variant("secret"));
    }
    Grid.PrintTitle = "Cases by age";
}

TEST(GridPrint, TheReportSplitsRowsIntoPagesWithHeadingsAndTotals)
{
    struct Case
    {
        const char *Name;
        int32_t Rows, LinesPerPage, PageHeight;
        int32_t Pages;                       // -1: as many as the page height asks
        std::vector<int32_t> FirstRowOfPage; // the first row printed on each page
    };
    // At 40 lines a page, 100 rows split into 1 to 40, 41 to 80 and 81 to 100. A grid without rows
    // still prints one page with headings and "0 Records". With PrintLinesPerPage at 0 the page
    // height alone ends a page, so that case asks for at least three pages instead of an exact
    // count.
    const std::vector<Case> Cases = {
        {"40 a page", 100, 40, 1123, 3, {1, 41, 81}},
        {"one page", 12, 40, 1123, 1, {1}},
        {"no rows", 0, 40, 1123, 1, {}},
        {"the page is the limit", 30, 0, 300, -1, {}},
    };
    for (const Case &C : Cases) {
        TtsGrid Grid(nullptr);
        FillGrid(Grid, C.Rows);
        Grid.PrintLinesPerPage = C.LinesPerPage;
        TosGridReport Report(nullptr);
        // A fixed text replaces the clock, so the expected "DateTime:" line is the same on every
        // run.
        Report.DateTimeText = [] { return AnsiString("3/5/2024 2:30:00 PM"); };
        RecordedPages Pages(794, C.PageHeight);
        Report.Printer = &Pages;
        Grid.SetGridReport(&Report);
        Grid.Print();
        if (C.Pages < 0)
            EXPECT_GE(Pages.PageCount(), 3) << C.Name;
        else
            ASSERT_EQ(Pages.PageCount(), C.Pages) << C.Name;
        // The bottom margin is 15 mm, which at 96 pixels an inch is 15 / 25.4 * 96 = 56.7, cut to
        // 56 pixels.
        EXPECT_LE(Pages.Bottom, C.PageHeight - 56) << C.Name << ": above the bottom margin";
        EXPECT_FALSE(Pages.Printing());
        EXPECT_EQ(Pages.Title(), "Cases by age");
        for (int32_t P = 0; P < Pages.PageCount(); ++P) {
            std::string Page = std::to_string(P + 1);
            EXPECT_TRUE(Pages.Has(P, "Cases by age")) << C.Name << " page " << Page;
            EXPECT_TRUE(Pages.Has(P, "Page: " + Page)) << C.Name;
            EXPECT_TRUE(Pages.Has(P, "DateTime: 3/5/2024 2:30:00 PM")) << C.Name;
            EXPECT_TRUE(Pages.Has(P, "Age") && Pages.Has(P, "Cases")) << C.Name;
            EXPECT_FALSE(Pages.Has(P, "Hidden") || Pages.Has(P, "Photo") || Pages.Has(P, "secret"))
                << C.Name;
            EXPECT_GE(Pages.Lines[static_cast<size_t>(P)].size(), 1u) << C.Name;
        }
        for (size_t P = 0; P < C.FirstRowOfPage.size(); ++P) {
            int32_t First = C.FirstRowOfPage[P];
            EXPECT_TRUE(Pages.Has(static_cast<int32_t>(P), "age " + std::to_string(First)))
                << C.Name << " page " << P + 1;
            // The row before a page's first one must not be there as well: page 2 starts with "age
            // 41" and may not show "age 40".
            if (First > 1) {
                EXPECT_FALSE(Pages.Has(static_cast<int32_t>(P), "age " + std::to_string(First - 1)))
                    << C.Name << " page " << P + 1;
            }
        }
        int32_t Last = Pages.PageCount() - 1;
        EXPECT_TRUE(Pages.Has(Last, std::to_string(C.Rows) + " Records")) << C.Name;
        EXPECT_TRUE(Pages.Has(Last, "*** END OF REPORT ***")) << C.Name;
        // Every row's two cells are drawn once, and nothing else of the table.
        size_t Cells = 0;
        // rfind with position 0 tests for a prefix. The title "Cases by age" and the heading "Age"
        // do not start with "age ", so just the first column's cells are counted; a row lost or
        // printed twice at a page break changes the sum.
        for (const auto &T : Pages.Texts)
            Cells += static_cast<size_t>(std::count_if(
                T.begin(), T.end(), [](const std::string &S) { return S.rfind("age ", 0) == 0; }));
        EXPECT_EQ(Cells, static_cast<size_t>(C.Rows)) << C.Name;
    }
}

TEST(GridPrint, PrintColsAndATooWideGridFitThePage)
{
    TtsGrid Grid(nullptr);
    FillGrid(Grid, 3);
    // The column alone is wider than the 794 pixel page, so the report has to narrow the table to
    // keep its lines within the margins.
    Grid.Col(1)->SetWidth(2000);
    TosGridReport Report(nullptr);
    Report.DateTimeText = [] { return AnsiString("now"); };
    RecordedPages Pages(794, 1123);
    Report.PrintTo(&Grid, Pages);
    for (const auto &L : Pages.Lines[0])
        EXPECT_LE(std::max(L[0], L[2]), 794 - 26) << "inside the right margin";
    // Limits the report to the first column, so the heading "Cases" must disappear although its
    // column is visible.
    Grid.PrintCols = 1;
    Grid.PrintTotals = false;
    RecordedPages One(794, 1123);
    Report.PrintTo(&Grid, One);
    EXPECT_TRUE(One.Has(0, "Age"));
    EXPECT_FALSE(One.Has(0, "Cases"));
    EXPECT_FALSE(One.Has(0, "3 Records"));
    TtsGrid Empty(nullptr);
    Empty.SetCols(1);
    Empty.SetRows(0);
    // PrintTo is given its pages, but Print takes them from Printer. With a report attached and
    // Printer null, the exception can no longer come from a missing report.
    Report.Printer = nullptr;
    Empty.SetGridReport(&Report);
    EXPECT_THROW(Empty.Print(), Exception) << "no printer";
}

TEST(GridPrint, ThePreviewIsDrawnOnBitmapPages)
{
    TtsGrid Grid(nullptr);
    FillGrid(Grid, 45);
    // 45 rows at 40 a page leave 5 rows for the second page, so the dark pixel check below also
    // covers a page that is mostly empty.
    Grid.PrintLinesPerPage = 40;
    TosGridReport Report(nullptr);
    Report.DateTimeText = [] { return AnsiString("3/5/2024"); };
    Grid.SetGridReport(&Report);
    Grid.PrintPreview();
    ASSERT_NE(Report.PreviewPages(), nullptr);
    ASSERT_EQ(Report.PreviewPages()->PageCount(), 2);
    for (int32_t P = 0; P < 2; ++P) {
        const TBitmap &Image = *Report.PreviewPages()->Page(P);
        Image.SaveToPng("grid_print_page" + std::to_string(P + 1) + ".png");
        // Something dark is drawn in the table's area, nothing in the margin.
        int Dark = 0;
        // The left margin is 26 pixels wide; the first 20 columns stay clear of its edge, so
        // smoothing of the table's border cannot count as ink.
        for (int Y = 0; Y < Image.Height(); ++Y)
            for (int X = 0; X < 20; ++X)
                Dark += Gray(Image.Pixel(X, Y)) < 128;
        EXPECT_EQ(Dark, 0) << "left margin of page " << P + 1;
        Dark = 0;
        for (int Y = 60; Y < 300; ++Y)
            for (int X = 26; X < 200; ++X)
                Dark += Gray(Image.Pixel(X, Y)) < 128;
        EXPECT_GT(Dark, 100) << "table of page " << P + 1;
    }
}

// The printer's pages: the same report as text lines on the printer.
TEST(GridPrint, TheReportGoesToThePrinter)
{
    ScratchDir Dir("gridprinter");
    TtsGrid Grid(nullptr);
    // PrintLinesPerPage keeps its initial value here, and the checks below expect 40 rows a page
    // from it.
    FillGrid(Grid, 100);
    TosGridReport Report(nullptr);
    Report.DateTimeText = [] { return AnsiString("3/5/2024"); };
    TPrinter P;
    // Set before printing starts, so that the job goes to a file in the scratch directory.
    P.SetOutputFileName((Dir.Path() / "grid.pdf").string());
    TtsPrinterPages Pages(&P);
    Report.Printer = &Pages;
    Grid.SetGridReport(&Report);
    Grid.Print();
    const auto &Printed = P.PrintedPages();
    ASSERT_EQ(Printed.size(), 3u);
    auto Has = [&](size_t Page, const std::string &Text) {
        return std::any_of(Printed[Page].begin(), Printed[Page].end(),
                           [&](const TPrintedLine &L) { return L.Text == Text; });
    };
    EXPECT_TRUE(Has(0, "Page: 1") && Has(0, "age 1") && Has(0, "age 40") && !Has(0, "age 41"));
    EXPECT_TRUE(Has(1, "Page: 2") && Has(1, "age 41"));
    EXPECT_TRUE(Has(2, "100 Records") && Has(2, "*** END OF REPORT ***"));
    EXPECT_EQ(P.Title, "Cases by age");
    EXPECT_TRUE(std::filesystem::exists(Dir.Path() / "grid.pdf"));
    // X is the left end of a printed text, so adding its width gives the right end, which must not
    // run off the page.
    for (const auto &Page : Printed)
        for (const TPrintedLine &L : Page)
            EXPECT_LE(L.X + P.Canvas()->TextWidth(L.Text), P.PageWidth()) << L.Text;
}

} // namespace

// ---- The print events and the title image ----

TEST(GridPrint, ThePrintEventsSetTheTitleAndSkipRowsAndCells)
{
    struct Case
    {
        const char *Name;
        bool CancelReport;
        int32_t SkipRow, SkipCol; // 0: none
        int32_t WantPages;
        std::vector<std::string> Present, Absent;
    };
    // Skipping row 3 also lowers the total from 5 to "4 Records". Skipping column 2 of row 2
    // removes "20" but leaves "age 2" in the same row. A cancelled report starts no page at all.
    const std::vector<Case> Cases{
        {"titles from the event",
         false,
         0,
         0,
         1,
         {"Cases per age group", "-- the end --", "5 Records", "age 3", "30"},
         {"Cases by age", "*** END OF REPORT ***"}},
        {"a row skipped", false, 3, 0, 1, {"4 Records", "age 4"}, {"age 3"}},
        {"a cell skipped", false, 0, 2, 1, {"age 2"}, {"20"}},
        {"the report cancelled", true, 0, 0, 0, {}, {}},
    };
    for (const Case &C : Cases) {
        TtsGrid Grid(nullptr);
        FillGrid(Grid, 5);
        // Cancel, the title and the end text are references, so the handler's assignments reach
        // the report. The new title must show both on the page and as the title of the print job.
        Grid.OnPrintGrid = [&](TObject *, bool &Cancel, AnsiString &Title, AnsiString &EndText,
                               TtsPrintMode &) {
            Cancel = C.CancelReport;
            Title = "Cases per age group";
            EndText = "-- the end --";
        };
        // Data rows count from 1, so a SkipRow of 0 cancels none; SkipCol works the same way in
        // the cell handler.
        Grid.OnPrintRow = [&](TObject *, int32_t DataRow, bool &Cancel) {
            Cancel = DataRow == C.SkipRow;
        };
        Grid.OnPrintCell = [&](TObject *, int32_t DataCol, int32_t DataRow, bool &Cancel) {
            Cancel = DataCol == C.SkipCol && DataRow == 2;
        };
        TosGridReport Report(nullptr);
        Report.DateTimeText = [] { return AnsiString("3/5/2024 2:30:00 PM"); };
        RecordedPages Pages(794, 1123);
        Report.PrintTo(&Grid, Pages);
        ASSERT_EQ(Pages.PageCount(), C.WantPages) << C.Name;
        for (const std::string &T : C.Present)
            EXPECT_TRUE(Pages.Has(0, T)) << C.Name << ": " << T;
        // WantPages is tested first because Has would throw on page 0 of a cancelled report, which
        // has no pages.
        for (const std::string &T : C.Absent)
            EXPECT_FALSE(C.WantPages > 0 && Pages.Has(0, T)) << C.Name << ": " << T;
        if (C.WantPages > 0) {
            EXPECT_EQ(Pages.Title(), AnsiString("Cases per age group")) << C.Name;
        }
    }
}

TEST(GridPrint, TheTitleImageIsDrawnOnEveryPageBeforeTheTitle)
{
    TtsGrid Grid(nullptr);
    FillGrid(Grid, 60);
    Grid.PrintLinesPerPage = 40;
    TosGridReport Report(nullptr);
    Report.DateTimeText = [] { return AnsiString("3/5/2024 2:30:00 PM"); };
    TBitmap Logo(30, 20);
    Logo.Canvas()->Brush()->SetColor(clRed);
    Logo.Canvas()->FillRect(TRect{0, 0, 30, 20});
    TPicture Image;
    Image.Assign(&Logo);
    // The picture is handed over before Image is cleared. Image is then reused in its empty state
    // at the end of the test to take the title image away.
    Report.SetTitleImage(&Image);
    // The report keeps its own copy.
    Image.Clear();
    EXPECT_EQ(Report.TitleImage()->Width(), 30);

    RecordedPages Pages(794, 1123);
    Report.PrintTo(&Grid, Pages);
    ASSERT_EQ(Pages.PageCount(), 2);
    // Margins of 7 mm at 96 pixels an inch: 26 pixels.
    const int32_t Left = 26;
    const int32_t Top = 26;
    for (int32_t P = 0; P < 2; ++P) {
        TCanvas *C = Pages.Page(P)->Canvas();
        // The 30 x 20 image covers Left to Left + 29 and Top to Top + 19. The two red probes lie
        // just inside opposite corners, and the next two just past the right and bottom edges, so
        // an image drawn scaled or shifted would fail.
        EXPECT_EQ(C->Pixel(Left + 1, Top + 1), clRed) << P;
        EXPECT_EQ(C->Pixel(Left + 29, Top + 19), clRed) << P;
        EXPECT_NE(C->Pixel(Left + 31, Top + 10), clRed) << P;
        EXPECT_NE(C->Pixel(Left + 10, Top + 21), clRed) << P;
    }
    EXPECT_TRUE(Pages.Page(0)->SaveToBmp().size() > 0);
    // An ofstream does not create directories, so the folder has to exist before the page is
    // written into it.
    std::filesystem::create_directories("screenshots");
    std::vector<uint8_t> Bmp = Pages.Page(0)->SaveToBmp();
    std::ofstream("screenshots/grid_report_title_image.bmp", std::ios::binary)
        .write(reinterpret_cast<const char *>(Bmp.data()),
               static_cast<std::streamsize>(Bmp.size()));
    // Without an image the title starts at the margin.
    Report.SetTitleImage(&Image);
    // Fresh pages are needed, since the earlier ones still carry the red image at the probed spot.
    RecordedPages Plain(794, 1123);
    Report.PrintTo(&Grid, Plain);
    EXPECT_NE(Plain.Page(0)->Canvas()->Pixel(Left + 1, Top + 1), clRed);
}
