// Picture cells: transparent bitmaps draw in the cell colour without
// touching the grid's own transparent colour, and a colour-mode selection
// keeps every other pixel of the picture.
#include "grid/control/TtsGrid.h"
#include "grid/support/TSCommon.h"
#include "platform/vcl/TBitmap.h"
#include "grid/parts/TtsCol.h"

#include <gtest/gtest.h>

namespace {

// Returns an 8 x 8 bitmap filled with Fill, with Corner at pixel (0, 0). A Corner unlike Fill
// survives when Fill is made transparent, so it shows where the picture was drawn; equal colours
// give a plain square.
std::unique_ptr<TBitmap> Square(TColor Fill, TColor Corner)
{
    auto B = std::make_unique<TBitmap>(8, 8);
    B->Canvas()->Brush()->SetColor(Fill);
    B->Canvas()->FillRect(Rect(0, 0, 8, 8));
    B->Canvas()->SetPixel(0, 0, Corner);
    return B;
}

} // namespace

TEST(GridPictures, TransparentBitmapsDoNotRepaintEachOtherForEver)
{
    TtsGrid G(nullptr);
    G.SetBorderStyle(bsNone);
    G.SetBounds(0, 0, 240, 100);
    G.RowBarIndicator = false;
    G.SetStoreData(true);
    G.SetCols(2);
    G.SetRows(2);
    // Without centring or stretching, bitmap pixel (X, Y) lands at Cell.Left + X, Cell.Top + Y,
    // which the probes below rely on.
    G.SetCenterPicture(false);
    G.SetStretchPicture(false);
    G.Col(1)->SetControlType(ctPicture);
    auto Red = Square(clRed, clBlue);
    Red->Transparent = true;
    Red->SetTransparentColor(clRed);
    auto Green = Square(clLime, clBlue);
    Green->Transparent = true;
    // The two pictures use different transparent colours, so a paint that stored either one in the
    // grid would show in TransparentColor() afterwards.
    Green->SetTransparentColor(clLime);
    G.SetCellValue(1, 1, ObjectToVariant(Red.get()));
    G.SetCellValue(1, 2, ObjectToVariant(Green.get()));
    G.Show();
    G.Update();
    EXPECT_EQ(G.TransparentColor(), clNone) << "the grid's own colour is left alone";
    TRect Invalid;
    // Update has just handled the pending paint, so an update rectangle here could come only from
    // the painting itself, and every paint would then cause the next.
    EXPECT_FALSE(G.GetUpdateRect(&Invalid)) << "nothing asks for another paint";
    G.Update();
    const std::unique_ptr<TBitmap> I = G.CopyWindowImage();
    TRect Cell = G.BoxRect(1, 1, 1, 1);
    // The picture sits at the top-left of the content area; its transparent
    // red takes the cell's white, its blue corner stays.
    EXPECT_EQ(I->Pixel(Cell.Left + 0, Cell.Top), clBlue);
    EXPECT_EQ(I->Pixel(Cell.Left + 3, Cell.Top + 3), clWhite);
    TRect Cell2 = G.BoxRect(1, 2, 1, 2);
    EXPECT_EQ(I->Pixel(Cell2.Left + 3, Cell2.Top + 3), clWhite);
}

TEST(GridPictures, ColourModeSelectionKeepsEveryOtherPixel)
{
    TtsGrid G(nullptr);
    G.SetBorderStyle(bsNone);
    G.SetBounds(0, 0, 240, 100);
    G.RowBarIndicator = false;
    G.SetStoreData(true);
    G.SetCols(2);
    G.SetRows(2);
    G.SetCenterPicture(false);
    G.SetStretchPicture(false);
    G.SetSelectionType(sltColor);
    G.SetSelectionColor(clBlue);
    G.Col(1)->SetControlType(ctPicture);
    auto Red = Square(clRed, clRed);
    G.SetCellValue(1, 1, ObjectToVariant(Red.get()));
    G.Show();
    G.Update();
    ASSERT_TRUE(G.SelectionColorEnabled());
    // The range is the picture cell alone, and true shows it as selected.
    G.InvertRange(1, 1, 1, 1, TRect{}, true, nullptr);
    const std::unique_ptr<TBitmap> I = G.CopyWindowImage();
    TRect Cell = G.BoxRect(1, 1, 1, 1);
    int Blue = 0, Kept = 0;
    for (int Y = 0; Y < 8; ++Y)
        for (int X = 0; X < 8; ++X) {
            TColor P = I->Pixel(Cell.Left + X, Cell.Top + Y);
            // Each comparison adds 0 or 1. The square has 64 pixels, so 32 blue and 32 red also
            // prove that no pixel has a third colour.
            Blue += P == clBlue;
            Kept += P == clRed;
        }
    EXPECT_EQ(Blue, 32);
    EXPECT_EQ(Kept, 32);
}
