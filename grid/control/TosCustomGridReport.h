#pragma once
// The report components a grid hands itself to for printing. The grid
// knows only the abstract one: its Print and PrintPreview, the captions of
// the grid menu and the report settings. TosGridReport is the report the
// program uses: it prints the grid as a table of its visible columns onto
// report pages, with a title, page numbers, the number of records and an
// end-of-report line.
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TColor.h"
#include "platform/vcl/TComponent.h"
#include "platform/vcl/TFont.h"

#include <cstdint>
#include <functional>
#include <memory>

class TPicture;
class TtsBaseGrid;
class TtsReportPages;
class TtsBitmapPages;

// Page margins in millimetres.
class TosReportPageMargins : public TPersistent
{
public:
    int32_t RightMargin = 7;
    int32_t LeftMargin = 7;
    int32_t BottomMargin = 15;
    int32_t TopMargin = 7;
    void Assign(const TPersistent *Source) override;
};

class TosCustomGridReport : public TComponent
{
public:
    explicit TosCustomGridReport(TComponent *AOwner);
    ~TosCustomGridReport() override;

    virtual void Print(TtsBaseGrid *) {}
    virtual void PrintPreview(TtsBaseGrid *) {}

    AnsiString DateTimeCaption = "DateTime:";
    AnsiString PageCaption = "Page:";
    AnsiString EndOfReportText = "*** END OF REPORT ***";
    AnsiString RecordsCaption = "Records";
    TFont *TitleFont() const { return FTitleFont.get(); }
    void SetTitleFont(const TFont *Value) { FTitleFont->Assign(Value); }
    bool ShowDateTime = true;
    bool ShowPageNumber = true;
    bool ShowEndOfReport = true;
    bool ShowGridLines = true;
    bool ProvideGridMenu() const { return FProvideGridMenu; }
    void SetProvideGridMenu(bool Value) { FProvideGridMenu = Value; }
    bool ShowHeadings = true;
    const AnsiString &MenuOptionsText() const { return FMenuOptionsText; }
    // "Preview|Print|Export": the three captions of the grid menu.
    void SetMenuOptionsText(const AnsiString &Value);
    const AnsiString &PreviewCaption() const { return FPreviewCaption; }
    const AnsiString &PrintCaption() const { return FPrintCaption; }
    const AnsiString &ExportCaption() const { return FExportCaption; }
    // The picture printed at the top left of every page, before the title.
    TPicture *TitleImage() const { return FTitleImage.get(); }
    void SetTitleImage(const TPicture *Value);
    uint8_t Copies = 1;
    int32_t LinePadding = 2;
    TosReportPageMargins *Margins() const { return FMargins.get(); }
    void SetMargins(const TosReportPageMargins *Value) { FMargins->Assign(Value); }
    bool ShadeHeadings = false;
    TColor HeadingShade = clNone;

private:
    std::unique_ptr<TFont> FTitleFont;
    std::unique_ptr<TPicture> FTitleImage;
    bool FProvideGridMenu = false;
    AnsiString FMenuOptionsText = "Preview...|Print...|Export...";
    AnsiString FPreviewCaption;
    AnsiString FPrintCaption;
    AnsiString FExportCaption;
    std::unique_ptr<TosReportPageMargins> FMargins;
};

class TosGridReport : public TosCustomGridReport
{
public:
    explicit TosGridReport(TComponent *AOwner);
    ~TosGridReport() override;

    // Where Print sends its pages; none raises. The printer's pages come
    // here once the program has a printer.
    TtsReportPages *Printer = nullptr;
    // The date and time printed on each page; the clock's by default.
    std::function<AnsiString()> DateTimeText;

    void Print(TtsBaseGrid *Grid) override;
    // Prints onto bitmap pages of an A4 sheet at 96 pixels an inch, kept
    // until the next preview.
    void PrintPreview(TtsBaseGrid *Grid) override;
    TtsBitmapPages *PreviewPages() const { return FPreview.get(); }

    // Prints the grid onto any pages.
    void PrintTo(TtsBaseGrid *Grid, TtsReportPages &Pages);

private:
    std::unique_ptr<TtsBitmapPages> FPreview;
};
