// Drawing cell texts on a real canvas in a fixed-pitch font. The checks
// compare two drawings, or look where ink fell, rather than exact glyphs.
#include "grid/support/Tsglib.h"
#include "platform/vcl/TBitmap.h"

#include <gtest/gtest.h>

namespace {

// Each Surface starts with the same size, font and colours, so two of them differ only in what a
// test drew on them.
class Surface
{
public:
    // A new bitmap is white.
    Surface() : Image(160, 60), Canvas(*Image.Canvas())
    {
        Canvas.Font()->SetName("Courier New");
        Canvas.Font()->SetSize(10);
        Canvas.Font()->SetColor(clBlack);
        Canvas.Brush()->SetColor(clWhite);
    }

    // The band of rows [top, bottom) and columns [left, right) holds ink.
    bool Ink(int left, int top, int right, int bottom) const
    {
        // The bounds are clamped to the image, so a test may name edges beyond it; a band left
        // empty by that holds no ink.
        for (int y = std::max(0, top); y < std::min(bottom, Image.Height()); ++y)
            for (int x = std::max(0, left); x < std::min(right, Image.Width()); ++x)
                if (Image.Pixel(x, y) != clWhite)
                    return true;
        return false;
    }
    bool HasColor(TColor color) const
    {
        for (int y = 0; y < Image.Height(); ++y)
            for (int x = 0; x < Image.Width(); ++x)
                if (Image.Pixel(x, y) == color)
                    return true;
        return false;
    }
    bool Same(const Surface &Other) const { return Image.SamePixels(Other.Image); }
    // The same pixels inside R.
    bool SameIn(const Surface &Other, const TRect &R) const
    {
        // R is taken as given, without the clamping Ink does, so it has to lie inside both images.
        for (int y = R.Top; y < R.Bottom; ++y)
            for (int x = R.Left; x < R.Right; ++x)
                if (Image.Pixel(x, y) != Other.Image.Pixel(x, y))
                    return false;
        return true;
    }

    TBitmap Image;
    // Bound to Image's own canvas, and placed after Image because members are constructed in the
    // order they are declared.
    TCanvas &Canvas;
};

// 100 by 50 pixels, with a margin left on each side of the 160 by 60 image so that ink outside the
// cell can be seen.
const TRect Cell{10, 5, 110, 55};

} // namespace

TEST(TsglibDraw, LineBreakShowsAsOneSpaceOnASingleLine)
{
    struct Case
    {
        const char *text;
        TAlignment alignment;
    } cases[] = {{"ab\r\ncd", taCenter}, {"ab\ncd", taLeftJustify}, {"ab\n\rcd", taRightJustify}};
    for (const Case &c : cases) {
        Surface withBreak;
        Surface withSpace;
        DisplayText(withBreak.Canvas, c.text, 20, Cell, 12, 6, c.alignment, vtaTop, false, 0);
        DisplayText(withSpace.Canvas, "ab cd", 20, Cell, 12, 6, c.alignment, vtaTop, false, 0);
        EXPECT_TRUE(withBreak.Same(withSpace)) << c.text;
        // Two blank drawings would be equal too, so one of them must also show ink.
        EXPECT_TRUE(withBreak.Ink(Cell.Left, Cell.Top, Cell.Right, Cell.Bottom));
    }
}

TEST(TsglibDraw, RightAlignedTextWiderThanTheCellShowsItsEnd)
{
    Surface longText;
    Surface endOnly;
    const TRect narrow{10, 5, 60, 25};
    DisplayText(longText.Canvas, "WWWWWWWWWWWWWWWWi", 20, narrow, 12, 6, taRightJustify, vtaTop,
                false, 0);
    DisplayText(endOnly.Canvas, "i", 20, narrow, 12, 6, taRightJustify, vtaTop, false, 0);
    int32_t width = endOnly.Canvas.TextWidth("i");
    // The strip covers the last character and one more pixel. Right alignment puts the final "i"
    // of both texts there, so a long text that lost its end instead of its start would differ.
    const TRect tail{narrow.Right - width - 1, narrow.Top, narrow.Right, narrow.Bottom};
    EXPECT_TRUE(longText.SameIn(endOnly, tail));
    EXPECT_FALSE(longText.Ink(narrow.Right, 0, 160, 60)); // clipped to the cell
    EXPECT_FALSE(longText.Ink(0, 0, narrow.Left, 60));
}

TEST(TsglibDraw, AcceleratorUnderlinesInItsOwnLineOnly)
{
    Surface plain;
    Surface marked;
    const char *text = "ab cd";
    int32_t width = plain.Canvas.TextWidth("ab ") + 2; // room for one word and the space
    // Has to be too narrow for the whole text, so that "cd" wraps to a second line; the last check
    // confirms the wrap.
    TRect cell{10, 5, 10 + width + 12, 55};
    DisplayText(plain.Canvas, text, 50, cell, 12, 6, taLeftJustify, vtaTop, true, 0);
    // The position counts from 1, so 4 is the character at index 3; the 0 above marks nothing.
    DisplayText(marked.Canvas, text, 50, cell, 12, 6, taLeftJustify, vtaTop, true, 4); // the "c"
    int32_t lineHeight = plain.Canvas.GetTextMetrics().tmHeight;
    const TRect firstLine{0, 0, 160, 6 + lineHeight};
    EXPECT_TRUE(plain.SameIn(marked, firstLine));
    EXPECT_FALSE(plain.Same(marked));
    EXPECT_TRUE(plain.Ink(0, 6 + lineHeight, 160, 6 + 2 * lineHeight)); // two lines drawn
}

TEST(TsglibDraw, BottomAlignedLineSitsOnTheCellBottom)
{
    Surface s;
    // Bottom alignment moves the single line down from row 6 until it ends at row 55.
    DisplayText(s.Canvas, "abc", 50, Cell, 12, 6, taLeftJustify, vtaBottom, false, 0);
    int32_t lineHeight = s.Canvas.GetTextMetrics().tmHeight;
    EXPECT_TRUE(s.Ink(0, Cell.Bottom - lineHeight, 160, Cell.Bottom));
    EXPECT_FALSE(s.Ink(0, 0, 160, Cell.Bottom - lineHeight));
}

TEST(TsglibDraw, SelectionIsHighlightedOverItsCharactersOnly)
{
    Surface s;
    TtsIntegerList lines;
    lines.AddItem(0);
    const char *text = "abcdef";
    DisplayTextLines(s.Canvas, text, 20, Cell, 12, 6, 0, 0, &lines, 2, 2, clWhite, clBlue,
                     taLeftJustify, vtaTop, false);
    int32_t before = s.Canvas.TextWidth("ab");
    int32_t selected = s.Canvas.TextWidth("cd");
    const TColor blue = clBlue;
    // This column is the border between "c" and "d", where a glyph is least likely to cover the
    // highlight. The next two checks look two pixels outside either end of the selection.
    EXPECT_EQ(s.Image.Pixel(12 + before + selected / 2, 7), blue);
    EXPECT_NE(s.Image.Pixel(12 + before - 2, 7), blue);
    EXPECT_NE(s.Image.Pixel(12 + before + selected + 2, 7), blue);
    EXPECT_FALSE(s.Ink(Cell.Right, 0, 160, 60));

    Surface none;
    // A selection of length 0 paints no highlight.
    DisplayTextLines(none.Canvas, text, 20, Cell, 12, 6, 0, 0, &lines, 0, 0, clWhite, clBlue,
                     taLeftJustify, vtaTop, false);
    EXPECT_FALSE(none.HasColor(blue));
}

TEST(TsglibDraw, WrappedEditedTextStartsAtTheTopLine)
{
    Surface fromSecond;
    Surface secondAlone;
    TtsIntegerList lines;
    int32_t width = fromSecond.Canvas.TextWidth("abc ") + 2;
    TRect cell{10, 5, 10 + width, 55};
    GetTextLines(fromSecond.Canvas, "abc def", 50, 0, lines, true, taLeftJustify, width);
    ASSERT_EQ(lines.Count(), 2);
    DisplayTextLines(fromSecond.Canvas, "abc def", 50, cell, 10, 6, 1, 0, &lines, 0, 0, clWhite,
                     clBlue, taLeftJustify, vtaTop, true);
    DisplayText(secondAlone.Canvas, "def", 50, cell, 10, 6, taLeftJustify, vtaTop, true, 0);
    EXPECT_TRUE(fromSecond.Same(secondAlone));
}

TEST(TsglibDraw, MeasuringThroughTheCanvas)
{
    Surface s;
    int32_t height = 0;
    int32_t count = 0;
    // The final line break opens a third, empty line that counts towards the height.
    GetTextHeight(s.Canvas, "one\ntwo\n", 100, taLeftJustify, true, height, count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(height, 3 * s.Canvas.GetTextMetrics().tmHeight);
    InitExtentIncludesOverhang();
    EXPECT_FALSE(ExtentIncludesOverhang); // extents here carry no overhang
}
