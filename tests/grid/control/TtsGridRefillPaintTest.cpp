// A grid filled again with fewer rows leaves nothing of the old table
// below its new last row: the band under it takes the grid colour, however
// the refill went (the row count shrunk, emptied and refilled as the
// reports do, with the heading off and fixed rows, or with a scroll bar
// that goes away with the rows it was for).
#include "grid/control/TtsGrid.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/TColor.h"
#include "grid/parts/TtsCol.h"
#include "tests/grid/control/GridFixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using GridFixture::Rgb;

// Fills the grid the way a report does: the counts, a value in every cell,
// every other row coloured so that a stale row would show.
void Fill(TtsGrid &G, int32_t Cols, int32_t Rows, bool Refill, bool Report = false)
{
    if (Refill) {
        G.SetCols(0);
        G.SetRows(0);
    }
    if (Report) {
        G.SetFixedRowCount(1);
        G.SetFixedColCount(1);
    }
    G.SetCols(Cols);
    G.SetRows(Rows);
    for (int32_t R = 1; R <= Rows; ++R) {
        G.SetRowColor(R, R % 2 ? clYellow : clAqua);
        for (int32_t C = 1; C <= Cols; ++C)
            G.SetCellValue(C, R, Variant(AnsiString(std::to_string(R * 10 + C))));
    }
    if (!Report)
        return;
    // The report's own sizes come after the rows: one line a row, and a
    // heading row tall enough for its wrapped text.
    G.SetDefaultRowHeight(16);
    G.SetHeadingOn(false);
    for (int32_t C = 1; C <= Cols; ++C) {
        G.SetCellIs3D(C, 1, true);
        G.SetCellFont(C, 1, G.HeadingFont());
        G.SetCellHorzAlignment(C, 1, htaCenter);
        G.SetCellWordWrap(C, 1, wwOn);
        G.SetCellVertAlignment(C, 1, vtaBottom);
        G.Col(C)->SetWidth(50 + 7 * (Rows % 5) + C);
    }
    G.Col(1)->SetIs3D(true);
    G.Col(1)->SetFont(G.HeadingFont());
    G.SetRowHeight(1, 34);
}

// The first pixel row below the last row drawn, and the first pixel that
// is not the grid colour from there to the client's bottom, if any.
std::string StaleBelowLastRow(TtsGrid &G)
{
    int32_t Last = G.RowCount() - 1;
    int32_t Top = G.BoxRect(1, Last, 1, Last).Bottom;
    const std::unique_ptr<TBitmap> I = G.CopyWindowImage();
    TColor Want = Rgb(G.Color());
    for (int32_t Y = Top; Y < G.ClientHeight(); ++Y)
        for (int32_t X = 0; X < G.ClientWidth(); ++X)
            if (I->Pixel(X, Y) != Want)
                return "(" + std::to_string(X) + ", " + std::to_string(Y) + ") below row end " +
                       std::to_string(Top);
    return "";
}

} // namespace

TEST(GridRefillPaint, TheBandBelowTheNewLastRowTakesTheGridColour)
{
    struct Case
    {
        const char *Name;
        bool Refill;       // emptied first, as the reports refill
        bool HeadingOff;   // the report grids have no heading row
        int32_t FixedRows; // their first data row is a fixed heading
        int32_t ManyCols;  // columns of the long table: more than fit
        int32_t FewCols;
        bool Bars;   // the grid shows its scroll bars
        bool Report; // filled as the reports fill it
    };
    const Case Cases[] = {
        {"fewer rows", false, false, 0, 3, 3, false, false},
        {"emptied and refilled", true, false, 0, 3, 3, false, false},
        {"report look", true, true, 1, 3, 3, false, false},
        {"a scroll bar goes with the rows", true, true, 1, 3, 3, true, false},
        {"both bars go", true, true, 1, 9, 3, true, false},
        {"filled as a report", true, true, 1, 4, 4, true, true},
    };
    for (const Case &C : Cases) {
        TtsGrid G(nullptr);
        G.SetBorderStyle(bsNone);
        G.SetBounds(0, 0, 300, 220);
        G.SetStoreData(true);
        G.RowBarIndicator = false;
        if (C.HeadingOff)
            G.SetHeadingOn(false);
        if (!C.Bars)
            G.SetScrollBars(ssNone);
        Fill(G, C.ManyCols, 40, false, C.Report);
        G.SetFixedRowCount(C.FixedRows);
        G.Show();
        G.Update();
        for (int32_t Rows : {12, 5, 1}) {
            Fill(G, C.FewCols, Rows, C.Refill, C.Report);
            G.SetFixedRowCount(C.FixedRows);
            G.Invalidate();
            G.Update();
            EXPECT_EQ(StaleBelowLastRow(G), "") << C.Name << ", " << Rows << " rows";
            if (C.HeadingOff) {
                EXPECT_EQ(G.GetRowHeights(0), 0) << C.Name << ": no heading, no height";
            }
            // The next long table comes back whole.
            Fill(G, C.ManyCols, 40, C.Refill, C.Report);
            G.Invalidate();
            G.Update();
        }
    }
}

// Lines wrapped to a cell's bottom end the text margin above its lower
// edge, so that descenders keep clear of the line below; the lines start
// no higher than the cell's top.
TEST(GridTextMargin, WrappedLinesAtTheBottomLeaveTheMarginBelowThem)
{
    TtsGrid G(nullptr);
    G.SetBorderStyle(bsNone);
    G.SetBounds(0, 0, 200, 120);
    G.SetScrollBars(ssNone);
    G.RowBarIndicator = false;
    G.SetStoreData(true);
    G.SetCols(2);
    G.SetRows(2);
    G.Col(1)->SetWidth(50);
    TCanvas Measure;
    Measure.SetFont(G.Font());
    const int32_t LineH = Measure.TextHeight("Ag");
    // Two lines and the row's own spare pixels, as the report headings are
    // sized.
    G.SetRowHeight(1, 2 * LineH + 4);
    for (bool Is3D : {false, true}) {
        G.SetCellIs3D(1, 1, Is3D);
        G.SetCellWordWrap(1, 1, wwOn);
        G.SetCellVertAlignment(1, 1, vtaBottom);
        G.SetCellValue(1, 1, Variant("gjpq gyjq gjpq gyjq"));
        G.Show();
        G.Invalidate();
        G.Update();
        TtsDrawData DD;
        G.GetDrawData(1, 1, true, DD);
        const std::unique_ptr<TBitmap> I = G.CopyWindowImage();
        auto Dark = [](TColor C) {
            const int32_t R = C & 0xFF, Gr = (C >> 8) & 0xFF, B = (C >> 16) & 0xFF;
            return (R * 11 + Gr * 16 + B * 5) / 32 < 128;
        };
        auto Ink = [&](int32_t Top, int32_t Bottom) {
            for (int32_t Y = Top; Y < Bottom; ++Y)
                for (int32_t X = DD.TextRect.Left + 1; X < DD.TextRect.Right; ++X)
                    if (Dark(I->Pixel(X, Y)))
                        return true;
            return false;
        };
        const int32_t Bottom = DD.TextRect.Bottom;
        EXPECT_FALSE(Ink(Bottom - 3, Bottom)) << "3D " << Is3D << ": the margin stays clear";
        EXPECT_TRUE(Ink(Bottom - 3 - LineH, Bottom - 3)) << "3D " << Is3D << ": the last line";
        EXPECT_TRUE(Ink(DD.TextRect.Top, DD.TextRect.Top + LineH))
            << "3D " << Is3D << ": the first line";
    }
}
