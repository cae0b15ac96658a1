// The grid's report components and the pages they print on.
#include "grid/control/TosCustomGridReport.h"

#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsCustomGrid.h"
#include "grid/control/TtsReportPages.h"
#include "grid/parts/TtsCol.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/TPicture.h"
#include "platform/vcl/TPrinter.h"
#include "grid/parts/TtsGridCols.h"

#include <algorithm>
#include <cmath>
#include <vector>

// ---- Pages ----

void TtsReportPages::SetFont(const TFont *Font) { Canvas()->SetFont(Font); }

void TtsReportPages::TextOut(int32_t X, int32_t Y, const AnsiString &Text)
{
    Canvas()->TextOut(X, Y, Text);
}

void TtsReportPages::Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    Canvas()->MoveTo(X1, Y1);
    Canvas()->LineTo(X2, Y2);
}

// A missing picture draws nothing.
void TtsReportPages::DrawPicture(const TRect &Dest, const TPicture *Picture)
{
    if (Picture && Canvas())
        Picture->Draw(Canvas(), Dest);
}

int32_t TtsReportPages::TextWidth(const AnsiString &Text) { return Canvas()->TextWidth(Text); }

int32_t TtsReportPages::TextHeight(const AnsiString &Text) { return Canvas()->TextHeight(Text); }

TtsBitmapPages::TtsBitmapPages(int32_t Width, int32_t Height, int32_t PixelsPerInch)
    : FWidth(std::max(Width, 1)), FHeight(std::max(Height, 1)),
      FPixelsPerInch(std::max(PixelsPerInch, 1))
{
}

TtsBitmapPages::~TtsBitmapPages() = default;

// The pages of an earlier report go here, so they can be read until the next one begins.
void TtsBitmapPages::BeginDoc(const AnsiString &Title)
{
    FPages.clear();
    FTitle = Title;
    FPrinting = true;
}

// Makes a white page. The brush is cleared after the fill so that texts get no filled background,
// and the page joins FPages last, which makes it the one Canvas returns.
void TtsBitmapPages::NewPage()
{
    auto Page = std::make_unique<TBitmap>(FWidth, FHeight);
    TCanvas *C = Page->Canvas();
    C->Brush()->SetColor(clWhite);
    C->FillRect(TRect{0, 0, FWidth, FHeight});
    C->Brush()->SetStyle(bsClear);
    C->Pen()->SetColor(clBlack);
    FPages.push_back(std::move(Page));
}

// Gives the canvas of the newest page. A page made here counts like any other, and a NewPage after
// it adds a second one; PrintTo calls NewPage before it measures.
TCanvas *TtsBitmapPages::Canvas()
{
    // Measuring before the first page still needs a canvas.
    if (FPages.empty())
        NewPage();
    return FPages.back()->Canvas();
}

// Leaves no half-printed pages behind.
void TtsBitmapPages::Abort()
{
    FPages.clear();
    FPrinting = false;
}

int32_t TtsPrinterPages::PageWidth() const { return FPrinter->PageWidth(); }

int32_t TtsPrinterPages::PageHeight() const { return FPrinter->PageHeight(); }

int32_t TtsPrinterPages::PixelsPerInch() const { return TPrinter::Resolution; }

void TtsPrinterPages::BeginDoc(const AnsiString &Title)
{
    FPrinter->Title = Title;
    FPrinter->BeginDoc();
    FOnFirstPage = true;
}

// The printer's BeginDoc has already opened the first page, so the first call just clears the
// flag. Three calls in a document therefore ask the printer for two new pages.
void TtsPrinterPages::NewPage()
{
    if (FOnFirstPage)
        FOnFirstPage = false;
    else
        FPrinter->NewPage();
}

void TtsPrinterPages::EndDoc() { FPrinter->EndDoc(); }

void TtsPrinterPages::Abort() { FPrinter->Abort(); }

void TtsPrinterPages::SetFont(const TFont *Font) { FPrinter->Canvas()->Font()->Assign(Font); }

void TtsPrinterPages::TextOut(int32_t X, int32_t Y, const AnsiString &Text)
{
    FPrinter->Canvas()->TextOut(X, Y, Text);
}

int32_t TtsPrinterPages::TextWidth(const AnsiString &Text)
{
    return FPrinter->Canvas()->TextWidth(Text);
}

int32_t TtsPrinterPages::TextHeight(const AnsiString &Text)
{
    return FPrinter->Canvas()->TextHeight(Text);
}

// ---- Report settings ----

void TosReportPageMargins::Assign(const TPersistent *Source)
{
    if (const auto *From = dynamic_cast<const TosReportPageMargins *>(Source)) {
        RightMargin = From->RightMargin;
        LeftMargin = From->LeftMargin;
        BottomMargin = From->BottomMargin;
        TopMargin = From->TopMargin;
        return;
    }
    TPersistent::Assign(Source);
}

TosCustomGridReport::TosCustomGridReport(TComponent *AOwner)
    : TComponent(AOwner), FTitleFont(std::make_unique<TFont>()),
      FTitleImage(std::make_unique<TPicture>()), FMargins(std::make_unique<TosReportPageMargins>())
{
}

void TosCustomGridReport::SetTitleImage(const TPicture *Value) { FTitleImage->Assign(Value); }

TosCustomGridReport::~TosCustomGridReport() = default;

// Cuts the text at its first two bars: "A|B|C" has them at 1 and 3, so the print caption is the
// one character from position 2 and the export caption starts at 4. Further bars stay in the
// export caption. A caption whose bar is missing keeps what it held before, while an empty text
// clears all three.
void TosCustomGridReport::SetMenuOptionsText(const AnsiString &Value)
{
    FMenuOptionsText = Value;
    if (Value.empty()) {
        FPreviewCaption.clear();
        FPrintCaption.clear();
        FExportCaption.clear();
        return;
    }
    size_t First = Value.find('|');
    FPreviewCaption = Value.substr(0, First);
    if (First == AnsiString::npos)
        return;
    size_t Second = Value.find('|', First + 1);
    FPrintCaption =
        Value.substr(First + 1, Second == AnsiString::npos ? AnsiString::npos : Second - First - 1);
    if (Second != AnsiString::npos)
        FExportCaption = Value.substr(Second + 1);
}

// ---- The grid report ----

namespace {

// The longest start of Text that fits Width, cut between characters.
AnsiString Fitted(TtsReportPages &Pages, const AnsiString &Text, int32_t Width)
{
    AnsiString S = Text;
    // The width is measured again after each cut. A column narrower than its padding gives a
    // negative width, and the text ends up empty.
    while (!S.empty() && Pages.TextWidth(S) > Width) {
        S.pop_back();
        while (!S.empty() && (static_cast<unsigned char>(S.back()) & 0xC0) == 0x80)
            S.pop_back();
        if (!S.empty() && static_cast<unsigned char>(S.back()) >= 0xC0)
            S.pop_back();
    }
    return S;
}

// One printed column. While the columns are gathered Right holds the scaled width; the placing
// loop in PrintTo then turns Left and Right into page positions.
struct PrintColumn
{
    int32_t DataCol;
    int32_t Left;
    int32_t Right;
};

} // namespace

TosGridReport::TosGridReport(TComponent *AOwner) : TosCustomGridReport(AOwner) {}

TosGridReport::~TosGridReport() = default;

void TosGridReport::Print(TtsBaseGrid *Grid)
{
    if (!Printer)
        throw Exception("No printer is set up for the grid report");
    PrintTo(Grid, *Printer);
}

// 210 mm at 96 pixels an inch are 793.7 pixels and 297 mm are 1122.5, hence 794 by 1123. A report
// cancelled by the grid's event leaves a preview without pages.
void TosGridReport::PrintPreview(TtsBaseGrid *Grid)
{
    // An A4 sheet, 210 by 297 millimetres.
    FPreview = std::make_unique<TtsBitmapPages>(794, 1123, 96);
    PrintTo(Grid, *FPreview);
}

// Settles columns, texts and rows first and opens the document after that, so a cancelled report
// never touches the pages. From BeginDoc on, a failure aborts the document and is thrown on.
void TosGridReport::PrintTo(TtsBaseGrid *Grid, TtsReportPages &Pages)
{
    // Pixels in a millimetre, 3.78 at 96 pixels an inch: a margin of 7 mm becomes 26 pixels and
    // one of 15 mm becomes 57.
    const double Mm = Pages.PixelsPerInch() / 25.4;
    // Grid widths, the padding and the image are in screen pixels of 96 an inch. On pages of 600
    // an inch the factor is 6.25, and a padding of 2 becomes 13.
    const double Scale = Pages.PixelsPerInch() / 96.0;
    const int32_t Left = static_cast<int32_t>(std::lround(Margins()->LeftMargin * Mm));
    const int32_t Top = static_cast<int32_t>(std::lround(Margins()->TopMargin * Mm));
    const int32_t Right =
        Pages.PageWidth() - static_cast<int32_t>(std::lround(Margins()->RightMargin * Mm));
    const int32_t Bottom =
        Pages.PageHeight() - static_cast<int32_t>(std::lround(Margins()->BottomMargin * Mm));
    const int32_t Pad = static_cast<int32_t>(std::lround(LinePadding * Scale));

    TFont Body;
    if (Grid->PrintWithGridFormats)
        Body.Assign(Grid->Font());
    TFont Title;
    Title.Assign(TitleFont());

    // The columns: visible, not pictures, in display order, as many as
    // PrintCols allows; narrowed together when wider than the page.
    std::vector<PrintColumn> Columns;
    int64_t Total = 0;
    for (int32_t D = 1; D <= Grid->Cols(); ++D) {
        int32_t DataCol = Grid->GetDataColnr(D);
        TtsCol *Col = Grid->GridCols()->Col(DataCol);
        // Left out before the limit is tested, so hidden and picture columns do not use up
        // PrintCols.
        if (!Col->Visible() || Col->ControlType() == ctPicture)
            continue;
        if (Grid->PrintCols > 0 && static_cast<int32_t>(Columns.size()) >= Grid->PrintCols)
            break;
        int32_t Width = std::max<int32_t>(1, static_cast<int32_t>(Col->Width() * Scale));
        Columns.push_back({DataCol, 0, Width});
        Total += Width;
    }
    // With 742 pixels between the margins and columns 1000 wide together the factor is 0.742, and
    // a column of 100 gets 74. Narrower tables are not stretched.
    const double Narrow = Total > Right - Left ? double(Right - Left) / double(Total) : 1.0;
    int32_t X = Left;
    for (PrintColumn &C : Columns) {
        // Cutting the fraction off keeps the narrowed columns together within the space.
        int32_t Width = static_cast<int32_t>(C.Right * Narrow);
        C.Left = X;
        C.Right = X + Width;
        X = C.Right;
    }
    const int32_t TableRight = Columns.empty() ? Left : Columns.back().Right;

    // The grid's program may change the title and closing text, or cancel
    // the report, before anything is printed; it skips rows and cells.
    auto *Custom = dynamic_cast<TtsCustomGrid *>(Grid);
    AnsiString ReportTitle = Grid->PrintTitle;
    AnsiString EndText = EndOfReportText;
    if (Custom && Custom->OnPrintGrid) {
        bool Cancel = false;
        TtsPrintMode Orientation = Grid->PrintOrientation;
        Custom->OnPrintGrid(Custom, Cancel, ReportTitle, EndText, Orientation);
        if (Cancel)
            return;
    }

    // Data row numbers in display order. They are gathered before the first page, and their number
    // is also the record count in the footer.
    std::vector<int32_t> Rows;
    for (int32_t D = 1; D <= Grid->Rows(); ++D) {
        int32_t DataRow = Grid->GetDataRownr(D);
        if (!Grid->IsRowVisible(DataRow))
            continue;
        bool Skip = false;
        if (Custom)
            Custom->DoPrintRow(DataRow, Skip);
        if (!Skip)
            Rows.push_back(DataRow);
    }

    // The title image keeps its size in screen pixels.
    const TPicture *Image = TitleImage();
    const bool HasImage = Image && !Image->Empty();
    const int32_t ImageWidth =
        HasImage ? static_cast<int32_t>(std::lround(Image->Width() * Scale)) : 0;
    const int32_t ImageHeight =
        HasImage ? static_cast<int32_t>(std::lround(Image->Height() * Scale)) : 0;

    Pages.BeginDoc(ReportTitle);
    try {
        int32_t PageNumber = 0;
        int32_t LineHeight = 0;
        int32_t Y = 0;
        int32_t TableTop = 0;
        // Opens a page and prints its head. It leaves Y where the first row goes and TableTop at
        // the upper edge of the table, both of which EndTable reads.
        auto StartPage = [&]() {
            Pages.NewPage();
            ++PageNumber;
            Pages.SetFont(&Body);
            // Measured once the page is open and the body font is set; a capital and a letter with
            // a descender give the full height.
            LineHeight = Pages.TextHeight("Xg") + 2 * Pad;
            Y = Top;
            if (ShowPageNumber) {
                AnsiString Text = PageCaption + " " + IntToStr(PageNumber);
                Pages.TextOut(Right - Pages.TextWidth(Text), Y, Text);
            }
            int32_t TitleLeft = Left;
            if (HasImage) {
                Pages.DrawPicture(TRect{Left, Y, Left + ImageWidth, Y + ImageHeight}, Image);
                TitleLeft += ImageWidth + Pad * 2;
            }
            Pages.SetFont(&Title);
            if (!ReportTitle.empty())
                Pages.TextOut(TitleLeft, Y, ReportTitle);
            // Moves below the tallest of title, page number line and image; the title font is
            // still set here.
            Y += std::max({Pages.TextHeight("Xg"), LineHeight, ImageHeight});
            Pages.SetFont(&Body);
            if (ShowDateTime) {
                AnsiString When = DateTimeText ? DateTimeText() : DateTimeToStr(Now());
                Pages.TextOut(Left, Y, DateTimeCaption + " " + When);
                Y += LineHeight;
            }
            Y += LineHeight / 2;
            TableTop = Y;
            if (ShowHeadings && !Columns.empty()) {
                for (const PrintColumn &C : Columns)
                    Pages.TextOut(C.Left + Pad, Y + Pad,
                                  Fitted(Pages, Grid->GridCols()->Col(C.DataCol)->GetHeading(),
                                         C.Right - C.Left - 2 * Pad));
                Y += LineHeight;
                Pages.Line(Left, Y, TableRight, Y);
            }
        };
        // Draws the upper edge and the vertical lines of the table down to Y. It has to run before
        // StartPage, which sets Y and TableTop for the next page.
        auto EndTable = [&]() {
            if (!ShowGridLines || Columns.empty())
                return;
            Pages.Line(Left, TableTop, TableRight, TableTop);
            for (const PrintColumn &C : Columns)
                Pages.Line(C.Left, TableTop, C.Left, Y);
            Pages.Line(TableRight, TableTop, TableRight, Y);
        };

        StartPage();
        int32_t OnPage = 0;
        for (int32_t DataRow : Rows) {
            // PrintLinesPerPage of 0 sets no limit. OnPage > 0 lets one row through on a fresh
            // page even when it is too high, as otherwise empty pages would follow without end.
            // With a bottom of 1066 and lines of 20, a row at 1046 still fits and one at 1047 does
            // not.
            bool Full = Grid->PrintLinesPerPage > 0 && OnPage >= Grid->PrintLinesPerPage;
            if (Full || (OnPage > 0 && Y + LineHeight > Bottom)) {
                EndTable();
                StartPage();
                OnPage = 0;
            }
            for (const PrintColumn &C : Columns) {
                AnsiString Text;
                bool Skip = false;
                if (Custom)
                    Custom->DoPrintCell(C.DataCol, DataRow, Skip);
                // A skipped cell or one with a picture prints as an empty text, so the other cells
                // keep their columns.
                if (!Skip && Grid->GetCellControlType(C.DataCol, DataRow) != ctPicture)
                    Text = VarToStr(Grid->GetCellValue(C.DataCol, DataRow));
                Pages.TextOut(C.Left + Pad, Y + Pad,
                              Fitted(Pages, Text, C.Right - C.Left - 2 * Pad));
            }
            Y += LineHeight;
            if (ShowGridLines && !Columns.empty())
                Pages.Line(Left, Y, TableRight, Y);
            ++OnPage;
        }
        EndTable();

        // The footer stays together: with lines of 20 and both parts on, it needs 10 of gap and 40
        // of text above the bottom margin, or it moves to a new page.
        int32_t Footer = (Grid->PrintTotals ? LineHeight : 0) + (ShowEndOfReport ? LineHeight : 0);
        if (Footer > 0 && Y + LineHeight / 2 + Footer > Bottom) {
            StartPage();
        }
        Y += LineHeight / 2;
        if (Grid->PrintTotals) {
            Pages.TextOut(Left, Y,
                          IntToStr(static_cast<int32_t>(Rows.size())) + " " + RecordsCaption);
            Y += LineHeight;
        }
        if (ShowEndOfReport)
            Pages.TextOut(Left + (Right - Left - Pages.TextWidth(EndText)) / 2, Y, EndText);
    } catch (...) {
        // Ends the document without keeping it before the error goes on to the caller.
        Pages.Abort();
        throw;
    }
    Pages.EndDoc();
}
