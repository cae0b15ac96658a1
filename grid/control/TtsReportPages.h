#pragma once
// Where a grid report prints: a document of pages of one size, each drawn
// through a canvas. The printer feeds it the same way the preview does:
// BeginDoc, then NewPage for every page with the drawing on Canvas, then
// EndDoc (Abort instead when printing fails half-way).
#include "platform/vcl/AnsiString.h"

#include <cstdint>
#include <memory>
#include <vector>

class TBitmap;
class TCanvas;
class TPicture;
struct TRect;
class TFont;

class TtsReportPages
{
public:
    virtual ~TtsReportPages() = default;
    // The printable page in device pixels, and the pixels of an inch.
    virtual int32_t PageWidth() const = 0;
    virtual int32_t PageHeight() const = 0;
    virtual int32_t PixelsPerInch() const = 0;
    virtual void BeginDoc(const AnsiString &Title) = 0;
    // Starts a page; the canvas draws on it until the next page or the end.
    virtual void NewPage() = 0;
    virtual TCanvas *Canvas() = 0;
    virtual void EndDoc() = 0;
    virtual void Abort() = 0;

    // What a report draws, through the page's canvas.
    virtual void SetFont(const TFont *Font);
    virtual void TextOut(int32_t X, int32_t Y, const AnsiString &Text);
    virtual void Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    // The picture stretched into Dest; pages without a canvas leave it out.
    virtual void DrawPicture(const TRect &Dest, const TPicture *Picture);
    virtual int32_t TextWidth(const AnsiString &Text);
    virtual int32_t TextHeight(const AnsiString &Text);
};

// Pages kept as white bitmaps: the print preview, and what tests look at.
class TtsBitmapPages : public TtsReportPages
{
public:
    TtsBitmapPages(int32_t Width, int32_t Height, int32_t PixelsPerInch);
    ~TtsBitmapPages() override;

    int32_t PageWidth() const override { return FWidth; }
    int32_t PageHeight() const override { return FHeight; }
    int32_t PixelsPerInch() const override { return FPixelsPerInch; }
    void BeginDoc(const AnsiString &Title) override;
    void NewPage() override;
    TCanvas *Canvas() override;
    void EndDoc() override { FPrinting = false; }
    void Abort() override;

    const AnsiString &Title() const { return FTitle; }
    bool Printing() const { return FPrinting; }
    int32_t PageCount() const { return static_cast<int32_t>(FPages.size()); }
    TBitmap *Page(int32_t Index) const { return FPages.at(static_cast<size_t>(Index)).get(); }

private:
    int32_t FWidth;
    int32_t FHeight;
    int32_t FPixelsPerInch;
    AnsiString FTitle;
    bool FPrinting = false;
    std::vector<std::unique_ptr<TBitmap>> FPages;
};

class TPrinter;

// The printer's pages. The printer draws text only, so a report printed
// here has its texts and no ruled lines.
class TtsPrinterPages : public TtsReportPages
{
public:
    explicit TtsPrinterPages(TPrinter *APrinter) : FPrinter(APrinter) {}

    int32_t PageWidth() const override;
    int32_t PageHeight() const override;
    int32_t PixelsPerInch() const override;
    void BeginDoc(const AnsiString &Title) override;
    // The printer's job starts on its first page.
    void NewPage() override;
    TCanvas *Canvas() override { return nullptr; }
    void EndDoc() override;
    void Abort() override;
    void SetFont(const TFont *Font) override;
    void TextOut(int32_t X, int32_t Y, const AnsiString &Text) override;
    void Line(int32_t, int32_t, int32_t, int32_t) override {}
    int32_t TextWidth(const AnsiString &Text) override;
    int32_t TextHeight(const AnsiString &Text) override;

private:
    TPrinter *FPrinter;
    bool FOnFirstPage = false;
};
