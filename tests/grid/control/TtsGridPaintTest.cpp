// The grid paints itself: a report grid against an image built from
// rectangles by the drawing rules, buffered paints against the first direct
// one, single-cell redraws, texts by probes, and selections shown by
// inversion against a fresh paint inverted by hand.
#include "grid/control/TtsGrid.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/TColor.h"
#include "tests/grid/control/TtsBaseGridTestAccess.h"
#include "tests/grid/control/GridFixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>

namespace {

using GridFixture::Rgb;

using GridFixture::Gray;

// A grid whose client area is exactly W x H.
void Bare(TtsGrid &G, int32_t W, int32_t H)
{
    G.SetBorderStyle(bsNone);
    G.SetBounds(0, 0, W, H);
    G.RowBarIndicator = false;
}

using GridFixture::ColW;
using GridFixture::HeadH;
using GridFixture::RowBarW;
using GridFixture::RowH;

// The report grid of the pixel test: 3 columns, 4 rows, the first data row
// fixed, a 3D cell at (1, 2) and a yellow cell at (2, 3).
void MakeReport(TtsGrid &G)
{
    Bare(G, 240, 100);
    G.SetCols(3);
    G.SetRows(4);
    G.SetGridLines(glBoth);
    G.SetFixedRowCount(1);
    G.SetFixedLineColor(clBlack);
    G.SetStoreData(true);
    G.SetCellIs3D(1, 2, true);
    G.SetCellColor(2, 3, clYellow);
}

// The same grid drawn from rectangles by the rules: the empty area in the
// grid colour, fixed cells filled in the heading colour with a white
// top-left edge and a gray bottom-right border, grid lines on the last
// pixel row and column of each data cell (the fixed row's in the fixed line
// colour, the 3D cell's gray), vertical lines over horizontal ones, data
// cells filled inside their lines, the 3D cell with a white top-left edge.
std::unique_ptr<TBitmap> ExpectedReport(const TtsGrid &G)
{
    auto E = std::make_unique<TBitmap>(240, 100);
    auto Fill = [&](int L, int T, int R, int B, TColor C) {
        for (int Y = T; Y < B; ++Y)
            for (int X = L; X < R; ++X)
                E->Canvas()->SetPixel(X, Y, C);
    };
    Fill(0, 0, 240, 100, Rgb(G.Color()));
    auto Fixed = [&](int X, int Y, int W, int H) {
        Fill(X, Y, X + W - 1, Y + H - 1, Rgb(clBtnFace));
        Fill(X, Y, X + W - 1, Y + 1, Rgb(clBtnHighlight));
        Fill(X, Y, X + 1, Y + H - 1, Rgb(clBtnHighlight));
        Fill(X, Y + H - 1, X + W, Y + H, Rgb(clGray));
        Fill(X + W - 1, Y, X + W, Y + H, Rgb(clGray));
    };
    auto ColX = [](int C) { return C == 0 ? 0 : RowBarW + (C - 1) * ColW; };
    auto RowY = [](int R) { return R == 0 ? 0 : HeadH + (R - 1) * RowH; };
    Fixed(0, 0, RowBarW, HeadH);
    for (int C = 1; C <= 3; ++C)
        Fixed(ColX(C), 0, ColW, HeadH);
    for (int R = 1; R <= 4; ++R)
        Fixed(0, RowY(R), RowBarW, RowH);
    for (int R = 1; R <= 4; ++R)
        for (int C = 1; C <= 3; ++C) {
            bool Is3D = C == 1 && R == 2;
            int X = ColX(C), Y = RowY(R);
            TColor Line = Is3D ? Rgb(clGray) : Rgb(clSilver);
            Fill(X, Y + RowH - 1, X + ColW, Y + RowH, R == 1 ? Rgb(clBlack) : Line);
            Fill(X + ColW - 1, Y, X + ColW, Y + RowH, Line);
            TColor Back = Is3D ? Rgb(clBtnFace) : C == 2 && R == 3 ? Rgb(clYellow) : Rgb(clWindow);
            Fill(X, Y, X + ColW - 1, Y + RowH - 1, Back);
            if (Is3D) {
                Fill(X, Y, X + ColW - 1, Y + 1, Rgb(clBtnHighlight));
                Fill(X, Y, X + 1, Y + RowH - 1, Rgb(clBtnHighlight));
            }
        }
    return E;
}

int Differences(const TBitmap &A, const TBitmap &B, std::string *First = nullptr)
{
    int N = 0;
    for (int Y = 0; Y < std::min(A.Height(), B.Height()); ++Y)
        for (int X = 0; X < std::min(A.Width(), B.Width()); ++X)
            if (A.Pixel(X, Y) != B.Pixel(X, Y)) {
                if (N == 0 && First) {
                    char Text[80];
                    std::snprintf(Text, sizeof Text, "(%d, %d): %06x against %06x", X, Y,
                                  static_cast<unsigned>(A.Pixel(X, Y)),
                                  static_cast<unsigned>(B.Pixel(X, Y)));
                    *First = Text;
                }
                ++N;
            }
    return N;
}

// Whether a dark pixel (text) lies in the part of a cell.
bool HasInk(const TBitmap &I, int L, int T, int R, int B)
{
    for (int Y = T; Y < B; ++Y)
        for (int X = L; X < R; ++X)
            if (Gray(I.Pixel(X, Y)) < 100)
                return true;
    return false;
}

} // namespace

TEST(GridPaint, ReportGridMatchesTheRulesPixelForPixel)
{
    TtsGrid G(nullptr);
    MakeReport(G);
    G.Show();
    G.Update();
    ASSERT_TRUE(TtsBaseGridTestAccess::FirstPaintDone(G));
    std::string Where;
    EXPECT_EQ(Differences(*G.CopyWindowImage(), *ExpectedReport(G), &Where), 0) << Where;

    // Every later paint goes through the shared canvas and gives the same.
    const std::unique_ptr<TBitmap> Direct = G.CopyWindowImage();
    G.Invalidate();
    G.Update();
    EXPECT_EQ(Differences(*G.CopyWindowImage(), *Direct, &Where), 0) << Where;
}

TEST(GridPaint, AChangedValueRedrawsItsCellAlone)
{
    TtsGrid G(nullptr);
    MakeReport(G);
    G.Show();
    G.Update();
    const std::unique_ptr<TBitmap> Before = G.CopyWindowImage();
    G.SetCellValue(2, 2, Variant("Wide text"));
    TRect Box = G.BoxRect(2, 2, 2, 2);
    EXPECT_EQ(Box, Rect(RowBarW + ColW, HeadH + RowH, RowBarW + 2 * ColW, HeadH + 2 * RowH));
    TRect Invalid;
    ASSERT_TRUE(G.GetUpdateRect(&Invalid));
    EXPECT_EQ(Invalid, Box);
    G.Update();
    const std::unique_ptr<TBitmap> After = G.CopyWindowImage();
    for (int Y = 0; Y < 100; ++Y)
        for (int X = 0; X < 240; ++X) {
            bool Inside = X >= Box.Left && X < Box.Right && Y >= Box.Top && Y < Box.Bottom;
            if (!Inside) {
                ASSERT_EQ(After->Pixel(X, Y), Before->Pixel(X, Y)) << X << "," << Y;
            }
        }
    EXPECT_TRUE(HasInk(*After, Box.Left, Box.Top, Box.Right - 1, Box.Bottom - 1));
}

TEST(GridPaint, TextsFollowTheirAlignmentAndTheHeadingShowsItsText)
{
    TtsGrid G(nullptr);
    MakeReport(G);
    G.Col(1)->SetHeading("Age");
    G.Col(3)->SetHorzAlignment(htaRight);
    G.SetCellValue(1, 3, Variant("12"));
    G.SetCellValue(3, 3, Variant("12"));
    G.Show();
    G.Update();
    const std::unique_ptr<TBitmap> I = G.CopyWindowImage();
    I->SaveToPng("grid_report.png");
    int Y = HeadH + 2 * RowH;
    int Col1 = RowBarW, Col3 = RowBarW + 2 * ColW;
    EXPECT_TRUE(HasInk(*I, Col1, Y, Col1 + ColW / 2, Y + RowH - 1));
    EXPECT_FALSE(HasInk(*I, Col1 + ColW / 2, Y, Col1 + ColW - 1, Y + RowH - 1));
    EXPECT_FALSE(HasInk(*I, Col3, Y, Col3 + ColW / 2, Y + RowH - 1));
    EXPECT_TRUE(HasInk(*I, Col3 + ColW / 2, Y, Col3 + ColW - 1, Y + RowH - 1));
    EXPECT_TRUE(HasInk(*I, Col1 + 1, 1, Col1 + ColW / 2, HeadH - 1)) << "the heading text";
}

TEST(GridPaint, EdgeCasesOfLinesAndEmptyArea)
{
    // Without grid lines and 3D cells nothing but the fixed borders shows
    // lines; a 3D cell keeps its gray bottom and right lines.
    TtsGrid G(nullptr);
    MakeReport(G);
    G.SetGridLines(glNone);
    G.SetFixedRowCount(0);
    G.Show();
    G.Update();
    const std::unique_ptr<TBitmap> I = G.CopyWindowImage();
    int X1 = RowBarW, Y2 = HeadH + RowH;
    EXPECT_EQ(I->Pixel(X1 + ColW - 1, Y2 + 5), Rgb(clGray)) << "3D cell's right line";
    EXPECT_EQ(I->Pixel(X1 + 5, Y2 + RowH - 1), Rgb(clGray)) << "3D cell's bottom line";
    EXPECT_EQ(I->Pixel(X1 + ColW + 5, Y2 + RowH - 1), Rgb(clWindow)) << "no line elsewhere";
    EXPECT_EQ(I->Pixel(X1 + ColW - 1, Y2 + RowH + 5), Rgb(clWindow));
    // The band below the last row and the strip right of the last column
    // take the grid colour.
    EXPECT_EQ(I->Pixel(100, 90), Rgb(G.Color()));
    EXPECT_EQ(I->Pixel(230, 5), Rgb(G.Color()));
}

TEST(GridPaint, RowBarShowsTheCurrentRowArrow)
{
    TtsGrid G(nullptr);
    MakeReport(G);
    G.RowBarIndicator = true;
    G.Show();
    G.Update();
    const std::unique_ptr<TBitmap> I = G.CopyWindowImage();
    // The current row is the first data row; the others keep the plain
    // fixed look.
    EXPECT_TRUE(HasInk(*I, 1, HeadH + 1, RowBarW - 1, HeadH + RowH - 1));
    EXPECT_FALSE(HasInk(*I, 1, HeadH + RowH + 1, RowBarW - 1, HeadH + 2 * RowH - 2));
}

TEST(GridPaint, SingleAndDoubleFocusBordersFrameTheCurrentCell)
{
    struct Case
    {
        const char *Name;
        TtsFocusBorder Border;
        bool Inner; // a second frame one pixel inside
    };
    const Case Cases[] = {{"single", fbSingle, false}, {"double", fbDouble, true}};
    for (const Case &K : Cases) {
        TtsGrid G(nullptr);
        MakeReport(G);
        G.SetFixedRowCount(0);
        G.SetFocusBorder(K.Border);
        G.SetFocusBorderColor(clRed);
        G.SetAlwaysShowFocus(true);
        G.Show();
        G.Update();
        const std::unique_ptr<TBitmap> I = G.CopyWindowImage();
        const TRect B = G.BoxRect(1, 1, 1, 1);
        // The frame runs over the cell's own pixels, its right and bottom
        // one short of the grid lines.
        const int L = B.Left, T = B.Top, R = B.Left + ColW - 2, Bo = B.Top + RowH - 2;
        const TColor Red = Rgb(clRed);
        EXPECT_EQ(I->Pixel(L, T + 5), Red) << K.Name << ": left";
        EXPECT_EQ(I->Pixel(R, T + 5), Red) << K.Name << ": right";
        EXPECT_EQ(I->Pixel(L + 20, T), Red) << K.Name << ": top";
        EXPECT_EQ(I->Pixel(L + 20, Bo), Red) << K.Name << ": bottom";
        EXPECT_EQ(I->Pixel(L + 1, T + 5) == Red, K.Inner) << K.Name << ": inner left";
        EXPECT_EQ(I->Pixel(L + 20, Bo - 1) == Red, K.Inner) << K.Name << ": inner bottom";
        EXPECT_NE(I->Pixel(L + 2, T + 5), Red) << K.Name;
        EXPECT_NE(I->Pixel(L + ColW + 5, T), Red) << K.Name << ": the next cell";
    }
}

TEST(GridPaint, AColumnNearTheLargestWidthPaintsWithoutWrapping)
{
    TtsGrid G(nullptr);
    Bare(G, 240, 100);
    G.SetCols(7);
    G.SetRows(3);
    G.Col(2)->SetWidth(INT32_MAX - 8);
    G.SetCellColor(3, 1, clYellow);
    G.Show();
    G.Update();
    std::unique_ptr<TBitmap> I = G.CopyWindowImage();
    // The wide column fills the client area to its right end.
    EXPECT_EQ(I->Pixel(RowBarW + ColW + 5, HeadH + 5), Rgb(clWindow));
    EXPECT_EQ(I->Pixel(235, HeadH + 5), Rgb(clWindow));
    // Scrolled past it, the next column starts after the row bar.
    G.SetLeftCol(3);
    G.Update();
    ASSERT_EQ(G.LeftCol(), 3);
    I = G.CopyWindowImage();
    EXPECT_EQ(I->Pixel(RowBarW + 5, HeadH + 5), Rgb(clYellow));
    EXPECT_EQ(I->Pixel(RowBarW + ColW + 5, HeadH + 5), Rgb(clWindow));
}

namespace {

// Inverts the pixels of the cells of a range by hand, on an image.
void InvertCells(TtsGrid &G, TBitmap &I, const TGridRect &R)
{
    if (R.Right < R.Left || R.Bottom < R.Top)
        return;
    TRect B = G.BoxRect(R.Left, R.Top, R.Right, R.Bottom);
    for (int Y = B.Top; Y < B.Bottom; ++Y)
        for (int X = B.Left; X < B.Right; ++X)
            I.Canvas()->SetPixel(X, Y, I.Pixel(X, Y) ^ 0x00FFFFFF);
}

} // namespace

TEST(GridInversion, RangeChangesInvertExactlyTheNewRange)
{
    TtsGrid G(nullptr);
    Bare(G, 300, 140);
    G.SetCols(6);
    G.SetRows(10);
    G.SetSelectionType(sltInvert);
    G.Show();
    G.Update();
    const std::unique_ptr<TBitmap> Plain = G.CopyWindowImage();
    std::mt19937 Rng(7);
    std::uniform_int_distribution<int> Col(1, 6), Row(1, 10);
    for (int Step = 0; Step < 60; ++Step) {
        int L = Col(Rng), R = Col(Rng), T = Row(Rng), B = Row(Rng);
        if (L > R)
            std::swap(L, R);
        if (T > B)
            std::swap(T, B);
        G.InvertNewRangeSelecting(L, T, R, B);
        TGridRect Shown{std::max(L, 1), std::max(T, 1), std::min(R, G.MaxVisibleCol()),
                        std::min(B, G.MaxVisibleRow())};
        // A range wholly out of view leaves the screen as it was.
        if (Shown.Right < Shown.Left || Shown.Bottom < Shown.Top)
            Shown = TtsBaseGridTestAccess::ShownRange(G);
        TtsBaseGridTestAccess::SetShownRange(G, Shown);
        TBitmap Expected;
        Expected.Assign(Plain.get());
        InvertCells(G, Expected, Shown);
        ASSERT_EQ(Differences(*G.CopyWindowImage(), Expected), 0) << "step " << Step;
    }
    // Inverting the shown range once more gives back the plain grid.
    TGridRect S = TtsBaseGridTestAccess::ShownRange(G);
    G.InvertRange(S.Left, S.Top, S.Right, S.Bottom, TRect{}, false, nullptr);
    EXPECT_EQ(Differences(*G.CopyWindowImage(), *Plain), 0);
}

TEST(GridInversion, ColourModeRedrawsCellsAndKeepsHeadingsInverted)
{
    TtsGrid G(nullptr);
    Bare(G, 300, 140);
    G.SetCols(4);
    G.SetRows(5);
    G.SetSelectionType(sltColor);
    G.SetSelectionColor(clBlue);
    G.Show();
    G.Update();
    const std::unique_ptr<TBitmap> Plain = G.CopyWindowImage();
    G.InvertRange(0, 2, 3, 2, TRect{}, true, nullptr);
    const std::unique_ptr<TBitmap> I = G.CopyWindowImage();
    TRect Cell = G.BoxRect(2, 2, 2, 2);
    EXPECT_EQ(I->Pixel(Cell.Left + 5, Cell.Top + 5), Rgb(clBlue));
    TRect Bar = G.BoxRect(0, 2, 0, 2);
    EXPECT_EQ(I->Pixel(Bar.Left + 5, Bar.Top + 5),
              Plain->Pixel(Bar.Left + 5, Bar.Top + 5) ^ 0x00FFFFFF);
    // Shown as not selected again, the cells take their own colour back.
    G.InvertRange(1, 2, 3, 2, TRect{}, false, nullptr);
    EXPECT_EQ(G.CopyWindowImage()->Pixel(Cell.Left + 5, Cell.Top + 5),
              Plain->Pixel(Cell.Left + 5, Cell.Top + 5));
}
