// Colour conversions and property defaults of the grid unit.
#include "grid/parts/TSGridHelpers.h"

#include "platform/vcl/TBitmap.h"

#include <gtest/gtest.h>

// Checks the grid's small conversion helpers against fixed expectations, mostly as tables of input
// and wanted result. The tests share no state and can run in any order. Colours are compared as
// text or as table entries, property defaults as Variants by type and then by text, and the bitmap
// by its address.
TEST(TSGridHelpers, ColorToHexWritesRedFirst)
{
    EXPECT_EQ(ColorToHex(clRed), "FF0000");
    EXPECT_EQ(ColorToHex(clBlue), "0000FF");
    EXPECT_EQ(ColorToHex(RGB(0x12, 0xAB, 0x0C)), "12AB0C");
    EXPECT_EQ(ColorToHex(clBtnFace), "0F0000"); // taken as given
}

TEST(TSGridHelpers, TranslateColorTable)
{
    struct Case
    {
        TColor color;
        TColor result;
    } cases[] = {
        {clBackground, clAqua},
        {clActiveCaption, clBlack},
        {clInactiveCaption, clBlue},
        {clMenu, clGray},
        {clWindow, clWhite},
        {clWindowFrame, clGray},
        {clMenuText, clGreen},
        {clWindowText, clLime},
        {clCaptionText, clSilver},
        {clActiveBorder, clMaroon},
        {clInactiveBorder, clNavy},
        {clAppWorkSpace, clOlive},
        {clHighlight, clPurple},
        {clHighlightText, clRed},
        {clBtnFace, clSilver},
        {clBtnShadow, clTeal},
        {clGrayText, clWhite},
        {clBtnText, clBlack},
        {clInactiveCaptionText, clYellow},
        {clInfoBk, clYellow},
        {clScrollBar, clScrollBar},
        {clRed, clRed},
        {clNone, clNone},
        {SystemColor(25), SystemColor(25)},
    };
    // The last four rows have no translation of their own and must come back unchanged.
    for (const Case &c : cases)
        EXPECT_EQ(TranslateColor(c.color), c.result) << std::hex << c.color;
}

TEST(TSGridHelpers, DefaultPropValues)
{
    struct Case
    {
        TtsProperty property;
        Variant value;
    } cases[] = {
        {prColor, Variant(int32_t{0x1FFFFFFF})},
        {prFont, Variant(int32_t{0})},
        {prReadOnly, Variant(false)},
        {prParentFont, Variant(true)},
        {prSpinIncrement, Variant(int32_t{1})},
        {prWordWrap, Variant(int32_t{2})},
        {prButtonType, Variant(int32_t{3})},
        {prControlType, Variant(int32_t{4})},
        {prSpinOptions, Variant(int32_t{7})},
        {prMask, Variant("")},
        {prWidth, Variant()},
        {prAllowGrayed, Variant()},
    };
    for (const Case &c : cases) {
        // Starting from integer -1 shows that the call writes the value: for prWidth an untouched
        // -1 would still be varInteger and fail against the empty Variant.
        Variant value(int32_t{-1});
        DefaultPropValue(c.property, value);
        EXPECT_EQ(value.VarType(), c.value.VarType()) << int(c.property);
        // Types are compared first, because the text alone cannot tell the integer 1 from the
        // string "1". An empty default has no text to compare.
        if (!c.value.IsEmpty()) {
            EXPECT_EQ(VarToStr(value), VarToStr(c.value)) << int(c.property);
        }
    }
}

TEST(TSGridHelpers, BitmapTravelsAsItsReference)
{
    TBitmap bitmap;
    Variant value;
    BitmapToVariant(&bitmap, value);
    // The same address comes back, so no copy of the bitmap is made on the way.
    EXPECT_EQ(VariantToBitmap(value), &bitmap);
}

TEST(TSGridHelpers, MakeGridRectTakesLeftTopRightBottom)
{
    TGridRect r = MakeGridRect(1, 2, 3, 4);
    EXPECT_EQ(r.Left, 1);
    EXPECT_EQ(r.Top, 2);
    EXPECT_EQ(r.Right, 3);
    EXPECT_EQ(r.Bottom, 4);
    // Left 3 lies beyond Right 2. The corners are not swapped, so the rectangle counts as empty.
    EXPECT_TRUE(MakeGridRect(3, 1, 2, 1).IsEmpty());
}
