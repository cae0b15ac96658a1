// Cell buttons: their sizes, the pictures they keep, and how a combo
// button looks in its cell.
#include "grid/parts/TSGridUnit.h"
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCustomButton.h"
#include "platform/vcl/TBitmap.h"
#include "tests/grid/control/TtsBaseGridTestAccess.h"
#include "tests/grid/control/GridFixture.h"

#include <gtest/gtest.h>
#include <functional>
#include <vector>

namespace {

using GridFixture::Rgb;

using GridFixture::Gray;

} // namespace

TEST(CellButtons, FullSizesAddTheEdgesOrTheSecondHalf)
{
    TtsGrid G(nullptr);
    ASSERT_EQ(G.ButtonEdgeWidth, 2);
    TtsComboButton Combo(&G, nullptr, clNone, G.DefaultButtonWidth(), G.DefaultButtonHeight());
    TtsVertSpinButton Vert(&G, 11, 9);
    TtsHorzSpinButton Horz(&G, 9, 11);
    struct Case
    {
        const char *Name;
        int32_t Got;
        int32_t Want;
    };
    const Case Cases[] = {
        {"combo width 11", Combo.FullWidth(), 15},
        {"combo height 9", Combo.FullHeight(), 13},
        {"vertical spin of height 9: two halves and a line", Vert.FullHeight(), 19},
        {"vertical spin width 11", Vert.FullWidth(), 15},
        {"horizontal spin of width 9", Horz.FullWidth(), 19},
        {"horizontal spin height 11", Horz.FullHeight(), 15},
    };
    for (const Case &K : Cases)
        EXPECT_EQ(K.Got, K.Want) << K.Name;
}

TEST(CellButtons, AProgramPictureIsCopiedAndBuiltInsAreShared)
{
    TtsGrid G(nullptr);
    TtsComboButton Default(&G, TSGridUnit::Bitmap(ubArrowCombo), clNone, 11, 9);
    EXPECT_TRUE(Default.IsDefault());
    EXPECT_EQ(Default.GetBitmap(), TSGridUnit::Bitmap(ubArrowCombo));

    auto Own = std::make_unique<TBitmap>(4, 3);
    Own->Canvas()->Brush()->SetColor(clRed);
    Own->Canvas()->FillRect(Rect(0, 0, 4, 3));
    TtsComboButton Button(&G, Own.get(), clNone, 11, 9);
    Own.reset(); // the program frees its picture
    EXPECT_FALSE(Button.IsDefault());
    ASSERT_NE(Button.GetBitmap(), nullptr);
    EXPECT_EQ(Button.GetBitmap()->Canvas()->Pixel(1, 1), clRed);

    // The same for a picture set later: the button owns a copy, so the
    // program's freeing its own leaves the button whole.
    auto Later = std::make_unique<TBitmap>(2, 2);
    Later->Canvas()->Brush()->SetColor(clBlue);
    Later->Canvas()->FillRect(Rect(0, 0, 2, 2));
    Button.SetBitmap(Later.get());
    EXPECT_NE(Button.GetBitmap(), Later.get());
    Later.reset();
    EXPECT_EQ(Button.GetBitmap()->Canvas()->Pixel(0, 0), clBlue);

    TtsDateTimeButton Popup(&G, TSGridUnit::Bitmap(ubButDetail), clNone, 11, 9);
    TtsDateTimeButton DropDown(&G, TSGridUnit::Bitmap(ubArrowCombo), clNone, 11, 9);
    EXPECT_TRUE(Popup.Popup());
    EXPECT_EQ(Popup.GetBitmap(), TSGridUnit::Bitmap(ubButDetail));
    EXPECT_FALSE(DropDown.Popup());
    EXPECT_EQ(DropDown.GetBitmap(), TSGridUnit::Bitmap(ubArrowCombo));
}

namespace {

void ComboGrid(TtsGrid &G)
{
    G.SetBorderStyle(bsNone);
    G.SetBounds(0, 0, 240, 100);
    G.RowBarIndicator = false;
    G.SetCols(3);
    G.SetRows(3);
    G.Col(2)->SetButtonType(btCombo);
}

} // namespace

TEST(CellButtons, AComboCellShowsAFlatButtonInsetByItsEdges)
{
    TtsGrid G(nullptr);
    ComboGrid(G);
    G.Show();
    G.Update();
    TtsDrawData DD;
    G.GetDrawData(2, 1, true, DD);
    EXPECT_EQ(DD.ButtonType, btCombo);
    EXPECT_EQ(DD.ButtonRect, Rect(126, 15, 141, 28));
    const std::unique_ptr<TBitmap> I = G.CopyWindowImage();
    I->SaveToPng("grid_combo.png");
    // Column 2 spans x 78..141 (its line at 141); the button takes the last
    // 15 pixels, and flat it is inset by the edge width: x 128..138, y 17..25.
    int Face = 0, Ink = 0;
    for (int Y = 17; Y < 26; ++Y)
        for (int X = 128; X < 139; ++X) {
            Face += I->Pixel(X, Y) == Rgb(clBtnFace);
            Ink += Gray(I->Pixel(X, Y)) < 100;
        }
    EXPECT_GT(Face, 40);
    EXPECT_GT(Ink, 3) << "the arrow";
    EXPECT_EQ(I->Pixel(127, 20), Rgb(clWindow)) << "outside the inset button";
    EXPECT_EQ(I->Pixel(120, 20), Rgb(clWindow)) << "the text part";
    // A column without a button shows none.
    EXPECT_EQ(I->Pixel(200, 20), Rgb(clWindow));
}

TEST(CellButtons, ARaisedButtonHasItsSeparatorAndEdges)
{
    TtsGrid G(nullptr);
    ComboGrid(G);
    TtsBaseGridTestAccess::SetButtonUpCell(G, TGridCoord{2, 1});
    G.Show();
    G.Update();
    const std::unique_ptr<TBitmap> I = G.CopyWindowImage();
    EXPECT_EQ(I->Pixel(126, 20), Rgb(clSilver)) << "separator left of the button";
    EXPECT_EQ(I->Pixel(127, 20), Rgb(clBtnHighlight)) << "raised left edge";
    EXPECT_EQ(I->Pixel(140, 20), Rgb(clBtnShadow)) << "right edge: the button is whole";
    EXPECT_EQ(I->Pixel(130, 15), Rgb(clBtnHighlight)) << "raised top edge";
}

TEST(CellButtons, SpinHalvesAndWhereAPointLies)
{
    TtsGrid G(nullptr);
    ComboGrid(G);
    G.Col(2)->SetButtonType(btVertSpin);
    G.Col(3)->SetButtonType(btHorzSpin);
    G.Show();
    G.Update();
    struct Case
    {
        const char *Name;
        TtsButtonType Type;
        int32_t Col;
        TRect Increment;
        TRect Decrement;
    };
    // Column 2's button area is x 126..141 and y 15..28 (the vertical
    // spin's full width 15); column 3's is 15 + 4 wider for two halves of
    // 9 (full width 19): x 186..205.
    const Case Cases[] = {
        {"vertical: upper half increments", btVertSpin, 2, Rect(127, 15, 141, 21),
         Rect(127, 21, 141, 27)},
        {"horizontal: right half increments", btHorzSpin, 3, Rect(196, 15, 205, 28),
         Rect(187, 15, 196, 28)},
    };
    for (const Case &K : Cases) {
        TtsDrawData DD;
        G.GetDrawData(K.Col, 1, true, DD);
        TRect Inc, Dec;
        int32_t HW = 0, HH = 0;
        G.GetSpinRects(K.Type, DD.ButtonRect, Inc, Dec, HW, HH);
        EXPECT_EQ(Inc, K.Increment) << K.Name;
        EXPECT_EQ(Dec, K.Decrement) << K.Name;
        EXPECT_EQ(G.GetSpinButtonXY(Inc.Left + 1, Inc.Top + 1, K.Col, 1), 1) << K.Name;
        EXPECT_EQ(G.GetSpinButtonXY(Dec.Left + 1, Dec.Top + 1, K.Col, 1), 2) << K.Name;
    }
    EXPECT_EQ(G.GetSpinButtonXY(20, 20, 1, 1), 0) << "no spin button there";
    G.CopyWindowImage()->SaveToPng("grid_spin.png");
}

namespace {

// Counts the pixels of a colour inside a rectangle of an image.
int Count(const TBitmap &I, const TRect &R, TColor C)
{
    int N = 0;
    for (int Y = R.Top; Y < R.Bottom; ++Y)
        for (int X = R.Left; X < R.Right; ++X)
            N += I.Pixel(X, Y) == C;
    return N;
}

// The pixels of a rectangle of an image, moved to the origin.
std::unique_ptr<TBitmap> Part(const TBitmap &I, const TRect &R)
{
    auto P = std::make_unique<TBitmap>(R.Width(), R.Height());
    for (int Y = R.Top; Y < R.Bottom; ++Y)
        for (int X = R.Left; X < R.Right; ++X)
            P->Canvas()->SetPixel(X - R.Left, Y - R.Top, I.Pixel(X, Y));
    return P;
}

} // namespace

TEST(CellButtons, AColumnsOwnButtonIsDrawnAndHitInPlaceOfTheGrids)
{
    TtsGrid G(nullptr);
    ComboGrid(G);
    G.Col(2)->SetButtonType(btNormal);
    G.Col(3)->SetButtonType(btNormal);
    // A 7 x 5 blue picture; lime, which it does not hold, is transparent.
    TBitmap Picture(7, 5);
    Picture.Canvas()->Brush()->SetColor(clBlue);
    Picture.Canvas()->FillRect(Rect(0, 0, 7, 5));
    G.Col(2)->CreateButton(&Picture, clLime, 15, 9);
    G.Show();
    G.Update();

    // The own button is 15 + 2 x 2 = 19 wide: column 2 (x 78..141, its line
    // at 141) gives it x 122..141; column 3 keeps the grid's 15.
    TtsDrawData DD;
    G.GetDrawData(2, 1, true, DD);
    EXPECT_EQ(DD.ButtonRect, Rect(122, 15, 141, 28));
    G.GetDrawData(3, 1, true, DD);
    EXPECT_EQ(DD.ButtonRect, Rect(190, 15, 205, 28));

    std::unique_ptr<TBitmap> I = G.CopyWindowImage();
    I->SaveToPng("grid_column_button.png");
    // The picture, centred in the button's 15 x 9 inside its edges:
    // x 128..134, y 19..23, and nowhere else in the cell.
    const TColor Blue = Rgb(clBlue);
    EXPECT_EQ(Count(*I, Rect(128, 19, 135, 24), Blue), 35);
    EXPECT_EQ(Count(*I, Rect(78, 15, 141, 28), Blue), 35);
    EXPECT_EQ(Count(*I, Rect(142, 15, 205, 28), Blue), 0) << "column 3 shows the grid's";
    int Ink = 0;
    for (int Y = 15; Y < 28; ++Y)
        for (int X = 190; X < 205; ++X)
            Ink += Gray(I->Pixel(X, Y)) < 100;
    EXPECT_GT(Ink, 2) << "the grid's detail picture";

    // Hit tests follow the wider button.
    G.SetGridMode(gmEdit);
    EXPECT_FALSE(G.MouseOverButton(124 + 64, 20, 3, 1));
    EXPECT_TRUE(G.MouseOverButton(124, 20, 2, 1));
    const TtsCustomButton *Own = G.Col(2)->Button();
    ASSERT_EQ(TtsBaseGridTestAccess::CurrentButton(G), Own);

    // Without its own button the column takes the grid's again; the grid
    // forgets the freed button it found last.
    G.Col(2)->DestroyButton();
    EXPECT_EQ(TtsBaseGridTestAccess::CurrentButton(G), nullptr);
    G.Invalidate();
    G.Update();
    I = G.CopyWindowImage();
    EXPECT_EQ(Count(*I, Rect(78, 15, 141, 28), Blue), 0);
    G.GetDrawData(2, 1, true, DD);
    EXPECT_EQ(DD.ButtonRect, Rect(126, 15, 141, 28));
}

TEST(CellButtons, DateTimeButtonsLookLikeTheComboAndDetailButtons)
{
    TtsGrid G(nullptr);
    G.SetBorderStyle(bsNone);
    G.SetBounds(0, 0, 300, 100);
    G.RowBarIndicator = false;
    G.SetCols(4);
    G.SetRows(2);
    G.Col(1)->SetButtonType(btCombo);
    G.Col(2)->SetButtonType(btDateTimeDropDown);
    G.Col(3)->SetButtonType(btNormal);
    G.Col(4)->SetButtonType(btDateTimePopup);
    G.Show();
    G.Update();
    const std::unique_ptr<TBitmap> I = G.CopyWindowImage();
    TtsDrawData DD;
    auto Button = [&](int32_t Col) {
        G.GetDrawData(Col, 1, true, DD);
        return Part(*I, DD.ButtonRect);
    };
    EXPECT_TRUE(Button(2)->SamePixels(*Button(1))) << "drop-down: the combo arrow";
    EXPECT_TRUE(Button(4)->SamePixels(*Button(3))) << "pop-up: the detail picture";
    EXPECT_FALSE(Button(1)->SamePixels(*Button(3)));
}

TEST(CellButtons, NewSizesRemakeTheButtonsThatFollowThem)
{
    TBitmap Own;
    Own.SetWidth(6);
    Own.SetHeight(4);
    struct Case
    {
        const char *Name;
        TtsButtonType Type;
        bool OwnPicture; // a default button given the program's own picture
        std::function<void(TtsGrid &)> Change;
        int32_t Width, Height;
    };
    const std::vector<Case> Cases{
        {"combo, wider", btCombo, false, [](TtsGrid &G) { G.SetDefaultButtonWidth(17); }, 17, 9},
        {"normal, taller", btNormal, false, [](TtsGrid &G) { G.SetDefaultButtonHeight(12); }, 11,
         12},
        {"date-time drop-down, wider", btDateTimeDropDown, false,
         [](TtsGrid &G) { G.SetDefaultButtonWidth(14); }, 14, 9},
        {"combo with its own picture keeps its size", btCombo, true,
         [](TtsGrid &G) { G.SetDefaultButtonWidth(17); }, 20, 12},
        {"vertical spin, wider", btVertSpin, false, [](TtsGrid &G) { G.SetSpinButtonWidth(13); },
         13, 9},
        {"horizontal spin swaps the two sizes", btHorzSpin, false,
         [](TtsGrid &G) { G.SetSpinButtonHeight(7); }, 7, 11},
        {"a spin size leaves the combo alone", btCombo, false,
         [](TtsGrid &G) { G.SetSpinButtonWidth(20); }, 11, 9},
    };
    for (const Case &K : Cases) {
        TtsGrid Grid(nullptr);
        if (K.OwnPicture)
            Grid.CreateDefaultCombo(&Own, clNone, 20, 12);
        ASSERT_NE(Grid.GridCellButton(1, K.Type), nullptr) << K.Name;
        K.Change(Grid);
        TtsCustomButton *B = Grid.GridCellButton(1, K.Type);
        ASSERT_NE(B, nullptr) << K.Name;
        EXPECT_EQ(B->GetWidth(), K.Width) << K.Name;
        EXPECT_EQ(B->GetHeight(), K.Height) << K.Name;
    }
}

// A raised face draws its top-left edge first and its far edges over it; a
// pressed one draws its far edges first and its dark top-left over them, so
// the top-right corner takes the far edge raised and the top edge pressed.
// The far edges show only where the whole button fits, a pressed face's
// bottom one pixel sooner than a raised face's.
TEST(CellButtons, RaisedAndPressedFacesDrawTheirFarEdgesOnlyWhereTheButtonFits)
{
    TtsGrid G(nullptr);
    G.SetBounds(0, 0, 200, 100);
    G.Show();
    G.Update();
    const TRect R{20, 20, 34, 31}; // 14 by 11
    struct Case
    {
        const char *Name;
        bool Pressed;
        int32_t FullWidth, FullHeight;
        bool Right, Bottom; // the far edges drawn
    };
    const std::vector<Case> Cases{
        {"raised, whole", false, 15, 11, true, true},
        {"raised, one pixel short", false, 15, 12, true, false},
        {"pressed, one pixel short", true, 15, 12, true, true},
        {"pressed, two pixels short", true, 15, 13, true, false},
        {"raised, too narrow", false, 16, 11, false, true},
        {"pressed, too narrow and short", true, 16, 13, false, false},
    };
    for (const Case &K : Cases) {
        TCanvas *C = G.DrawCanvas();
        C->Brush()->SetColor(clYellow);
        if (K.Pressed)
            G.DrawDownButton(R, clSilver, K.FullWidth, K.FullHeight, true, true);
        else
            G.DrawUpButton(R, clSilver, K.FullWidth, K.FullHeight, true, true);
        const std::unique_ptr<TBitmap> I = G.CopyWindowImage();
        const TColor Fill = I->Pixel(27, 25);
        EXPECT_EQ(Fill, Rgb(clYellow)) << K.Name;
        EXPECT_EQ(I->Pixel(R.Left - 1, 25), Rgb(clSilver)) << K.Name << ": the separator";
        EXPECT_EQ(I->Pixel(27, R.Top - 1), Rgb(clSilver)) << K.Name << ": the top line";
        EXPECT_NE(I->Pixel(R.Left, 25), Fill) << K.Name << ": the left edge";
        EXPECT_NE(I->Pixel(27, R.Top), Fill) << K.Name << ": the top edge";
        const TColor RightEdge = I->Pixel(R.Right - 1, 25);
        EXPECT_EQ(RightEdge != Fill, K.Right) << K.Name << ": the right edge";
        EXPECT_EQ(I->Pixel(27, R.Bottom - 1) != Fill, K.Bottom) << K.Name << ": the bottom edge";
        if (K.Right) {
            const TColor Corner = I->Pixel(R.Right - 1, R.Top);
            EXPECT_EQ(Corner, K.Pressed ? I->Pixel(27, R.Top) : RightEdge)
                << K.Name << ": the top-right corner";
        }
    }
}
