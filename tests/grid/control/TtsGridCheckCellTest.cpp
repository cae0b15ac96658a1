// Check-box cells that no check box stands over: each shows its state's
// picture, read from the cell value as the check box reads it, centred in
// the cell, checked pixel by pixel against the picture strip copied by hand.
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsGridCheckBox.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TCanvas.h"
#include "grid/parts/TtsCol.h"
#include "tests/grid/control/GridFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using GridFixture::Rgb;

using GridFixture::ColW;
constexpr int32_t CheckRowH = 20;
constexpr int32_t Box = 13;

void CheckGrid(TtsGrid &G, int32_t Rows)
{
    G.SetBorderStyle(bsNone);
    G.SetBounds(0, 0, 200, 15 + Rows * CheckRowH + 10);
    G.RowBarIndicator = false;
    G.SetStoreData(true);
    G.SetGridLines(glBoth);
    G.SetDefaultRowHeight(CheckRowH);
    G.SetCols(2);
    G.SetRows(Rows);
    G.Col(2)->SetControlType(ctCheck);
}

// The strip's picture of a style and state, by the strip's own order: the
// NT, 95 and flat pictures, each checked, unchecked, grayed.
int32_t StripIndex(TtsCheckBoxStyle Style, TCheckBoxState State)
{
    const int32_t Base = Style == stFlat ? 6 : Style == stCheck ? 3 : 0;
    return Base + (State == cbChecked ? 0 : State == cbUnchecked ? 1 : 2);
}

// Compares the content of a check-box cell with the cell colour and the
// picture copied at the centre (one pixel left of it, and one lower in a 3D
// cell); a flat picture is merged with the colour. Gives the first
// difference, empty when none.
std::string CompareCheckCell(const TBitmap &I, const TtsGrid &G, int32_t Col, int32_t Row,
                             TtsCheckBoxStyle Style, TCheckBoxState State, TColor Back, bool Is3D)
{
    const TRect Cell = const_cast<TtsGrid &>(G).BoxRect(Col, Row, Col, Row);
    // The content area: the cell inside its grid lines.
    const int32_t L = Cell.Left, T = Cell.Top, R = Cell.Left + ColW - 1,
                  B = Cell.Top + CheckRowH - 1;
    const int32_t PL = L + 3 + (R - L - 3 - Box) / 2 - 1;
    const int32_t PT = T + (B - T - Box) / 2 + (Is3D ? 1 : 0);
    const TBitmap *Strip = TtsGridCheckBox::CheckBoxBitmaps();
    const int32_t K = StripIndex(Style, State);
    for (int32_t Y = T; Y < B; ++Y)
        for (int32_t X = L; X < R; ++X) {
            TColor Want = Rgb(Back);
            if (X >= PL && X < PL + Box && Y >= PT && Y < PT + Box) {
                Want = Strip->Pixel(X - PL, Box * K + Y - PT);
                if (Style == stFlat)
                    Want &= Rgb(Back);
            }
            if (Is3D && (Y == T || X == L))
                Want = Rgb(clBtnHighlight);
            if (I.Pixel(X, Y) != Want) {
                char Text[96];
                std::snprintf(Text, sizeof Text, "cell (%d, %d) at (%d, %d): %06x, not %06x", Col,
                              Row, X, Y, static_cast<unsigned>(I.Pixel(X, Y)),
                              static_cast<unsigned>(Want));
                return Text;
            }
        }
    return {};
}

} // namespace

TEST(GridCheckCells, EachCellShowsTheStateItsValueReadsAs)
{
    struct Case
    {
        const char *Name;
        Variant Value; // empty: no value stored
        TCheckBoxState Shown;
    };
    const Case Cases[] = {
        {"1 is checked", Variant(int32_t{1}), cbChecked},
        {"0 is unchecked", Variant(int32_t{0}), cbUnchecked},
        {"2 is grayed", Variant(int32_t{2}), cbGrayed},
        {"5, beyond the states, is grayed", Variant(int32_t{5}), cbGrayed},
        {"-1 is grayed", Variant(int32_t{-1}), cbGrayed},
        {"the checked text", Variant("Yes"), cbChecked},
        {"the unchecked text", Variant("No"), cbUnchecked},
        {"an empty cell shows grayed", Variant(), cbGrayed},
    };
    const int32_t N = static_cast<int32_t>(std::size(Cases));
    TtsGrid G(nullptr);
    CheckGrid(G, N);
    G.SetCheckBoxValues("Yes|No");
    for (int32_t Row = 1; Row <= N; ++Row)
        if (!Cases[Row - 1].Value.IsEmpty())
            G.SetCellValue(2, Row, Cases[Row - 1].Value);
    G.Show();
    G.Update();
    ASSERT_EQ(G.GetCurrentDataCol(), 1) << "no check cell is current";
    const std::unique_ptr<TBitmap> I = G.CopyWindowImage();
    I->SaveToPng("grid_check_cells.png");
    for (int32_t Row = 1; Row <= N; ++Row)
        EXPECT_EQ(CompareCheckCell(*I, G, 2, Row, stCheck, Cases[Row - 1].Shown, clWindow, false),
                  "")
            << Cases[Row - 1].Name;
    // The stored value stays as it was.
    EXPECT_EQ(G.GetCellValue(2, 4).AsInt64(), 5);
}

TEST(GridCheckCells, StylesColoursAnd3DTakeTheirPlace)
{
    struct Case
    {
        const char *Name;
        TtsCheckBoxStyle Style;
        TColor Back;
        bool Is3D;
    };
    const Case Cases[] = {
        {"cross pictures", stCross, clWindow, false},
        {"flat pictures take the cell colour through their white", stFlat, clYellow, false},
        {"the 3D look lowers the picture and edges the cell", stCheck, clWindow, true},
    };
    for (const Case &K : Cases) {
        TtsGrid G(nullptr);
        CheckGrid(G, 3);
        G.SetCheckBoxStyle(K.Style);
        G.SetCellValue(2, 1, Variant(int32_t{cbChecked}));
        G.SetCellValue(2, 2, Variant(int32_t{cbUnchecked}));
        G.SetCellValue(2, 3, Variant(int32_t{cbGrayed}));
        for (int32_t Row = 1; Row <= 3; ++Row) {
            if (K.Back != clWindow)
                G.SetCellColor(2, Row, K.Back);
            if (K.Is3D)
                G.SetCellIs3D(2, Row, true);
        }
        G.Show();
        G.Update();
        const std::unique_ptr<TBitmap> I = G.CopyWindowImage();
        const TColor Back = K.Is3D ? clBtnFace : K.Back;
        const TCheckBoxState Shown[] = {cbChecked, cbUnchecked, cbGrayed};
        for (int32_t Row = 1; Row <= 3; ++Row)
            EXPECT_EQ(CompareCheckCell(*I, G, 2, Row, K.Style, Shown[Row - 1], Back, K.Is3D), "")
                << K.Name << ", row " << Row;
    }
}

TEST(GridCheckCells, ASelectedCheckCellTakesTheSelectionColour)
{
    TtsGrid G(nullptr);
    CheckGrid(G, 2);
    G.SetSelectionType(sltColor);
    G.SetSelectionColor(clAqua);
    G.SetCellValue(2, 1, Variant(int32_t{1}));
    G.SetCellValue(2, 2, Variant(int32_t{1}));
    G.Show();
    G.Update();
    G.SelectRows(2, 2, true);
    G.Update();
    const std::unique_ptr<TBitmap> I = G.CopyWindowImage();
    EXPECT_EQ(CompareCheckCell(*I, G, 2, 1, stCheck, cbChecked, clWindow, false), "");
    EXPECT_EQ(CompareCheckCell(*I, G, 2, 2, stCheck, cbChecked, clAqua, false), "");
}
