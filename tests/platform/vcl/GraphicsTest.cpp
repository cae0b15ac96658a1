// Colours, fonts, bitmaps, rectangles and regions.
#include "platform/vcl/private/QtBridge.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include "PixelPicture.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/TFont.h"
#include "platform/vcl/TRegion.h"

namespace {

// Each row is checked in three forms: the colour as given, its resolved value with blue in the
// high byte and red in the low one, and Qt's opaque pixel with red highest. RGB(1, 2, 3) is
// therefore 0x030201 on one side and qRgb(1, 2, 3) on the other. A system colour is looked up
// first; clNone and the unknown system index 99 both resolve to black.
TEST(Color, ConversionsKeepRedInTheLowByte)
{
    struct Case
    {
        TColor Color;
        TColor Rgb;
        QRgb Qt;
    };
    const Case Cases[] = {
        {clRed, 0x0000FF, qRgb(255, 0, 0)},
        {clBlue, 0xFF0000, qRgb(0, 0, 255)},
        {RGB(1, 2, 3), 0x030201, qRgb(1, 2, 3)},
        {clBtnFace, 0xC0C0C0, qRgb(192, 192, 192)},
        {clWindow, 0xFFFFFF, qRgb(255, 255, 255)},
        {clWindowText, 0x000000, qRgb(0, 0, 0)},
        {clHighlight, 0x800000, qRgb(0, 0, 128)},
        {clInfoBk, RGB(255, 255, 225), qRgb(255, 255, 225)},
        {clNone, clBlack, qRgb(0, 0, 0)},
        {SystemColor(99), clBlack, qRgb(0, 0, 0)},
    };
    for (const Case &C : Cases) {
        EXPECT_EQ(ColorToRGB(C.Color), C.Rgb) << std::hex << C.Color;
        EXPECT_EQ(ToQColor(C.Color).rgb(), C.Qt);
        EXPECT_EQ(ColorToPixel(C.Color), C.Qt);
        // The way back gives the resolved colour, not the system one: clBtnFace returns as
        // 0xC0C0C0.
        EXPECT_EQ(PixelToColor(ColorToPixel(C.Color)), C.Rgb);
    }
    EXPECT_EQ(GetRValue(RGB(1, 2, 3)), 1);
    EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
    EXPECT_TRUE(IsSystemColor(clBtnFace));
    EXPECT_FALSE(IsSystemColor(clNone));
    // clBtnFace has the top bit set, with 0x0F below it, while clNone has that bit clear and so
    // must not pass for a system colour.
    EXPECT_EQ(clNone, 0x1FFFFFFF);
    EXPECT_EQ(static_cast<uint32_t>(clBtnFace), 0x8000000Fu);
}

TEST(Font, SizeAndHeightFollowEachOther)
{
    TFont F;
    EXPECT_EQ(F.Name(), "MS Sans Serif");
    EXPECT_EQ(F.Size(), 8);
    // A negative height is the character height without the cell's leading. At 96 dots per inch 8
    // points are 10.67 pixels, rounded to 11, and 10 points are 13.33, rounded to 13.
    EXPECT_EQ(F.Height(), -11);
    F.SetSize(10);
    EXPECT_EQ(F.Height(), -13);
    EXPECT_EQ(QtBridge::Font(F).pixelSize(), 13);
    F.SetHeight(20); // a whole cell of 20 pixels
    // The real metrics depend on the font Qt finds, so a range is checked: the cell may not exceed
    // the 20 pixels asked for, nor fall far short of them.
    EXPECT_LE(QFontMetrics(QtBridge::Font(F)).height(), 20);
    EXPECT_GE(QFontMetrics(QtBridge::Font(F)).height(), 17);
}

TEST(Font, FacesStandForTheInstalledFonts)
{
    // Face names match in either case. A face that is not known falls back by its pitch, so
    // fpFixed alone leads "Some Face" to the monospaced family.
    EXPECT_EQ(QtBridge::FamilyFor("Arial", fpDefault), "Liberation Sans");
    EXPECT_EQ(QtBridge::FamilyFor("ms sans serif", fpDefault), "Liberation Sans");
    EXPECT_EQ(QtBridge::FamilyFor("Courier New", fpDefault), "Liberation Mono");
    EXPECT_EQ(QtBridge::FamilyFor("Some Face", fpFixed), "Liberation Mono");
    TFont F;
    F.SetName("Courier New");
    // QFontInfo tells of the font Qt really matched, not the one requested, so these two checks
    // need Liberation Mono installed.
    EXPECT_TRUE(QFontInfo(QtBridge::Font(F)).fixedPitch());
    EXPECT_EQ(QFontInfo(QtBridge::Font(F)).family(), "Liberation Mono");
}

TEST(Font, ChangesAreNotifiedOnlyWhenSomethingChanges)
{
    TFont F;
    int Changes = 0;
    F.OnChange = [&](TObject *) { ++Changes; };
    F.SetColor(clRed);
    F.SetColor(clRed);
    F.SetStyle(fsBold + fsItalic);
    F.SetName(""); // refused
    F.SetSize(8);  // unchanged height
    // The two are the first SetColor and the SetStyle; the repeated colour, the empty name and the
    // size that already holds add nothing.
    EXPECT_EQ(Changes, 2);
    EXPECT_TRUE(QtBridge::Font(F).bold());
    EXPECT_TRUE(QtBridge::Font(F).italic());
    TFont G;
    G.Assign(&F);
    EXPECT_TRUE(G.Equals(F));
    EXPECT_EQ(G.Style(), fsBold + fsItalic);
    F.Assign(&G); // equal: no notification
    EXPECT_EQ(Changes, 2);
}

TEST(Bitmap, ResizingKeepsPixelsAndWhitensTheRest)
{
    // In the picture text a letter is a coloured pixel, a dot a white one, and a bar ends a row.
    // Growing from 2 x 1 to 3 x 2 keeps the red pixel at the top left.
    TBitmap B(2, 1);
    B.Canvas()->SetPixel(0, 0, clRed);
    B.SetSize(3, 2);
    EXPECT_EQ(Picture(QtBridge::Image(B)), "r..|...");
    B.Canvas()->SetPixel(2, 1, clBlue); // the canvas follows the new image
    EXPECT_EQ(Picture(QtBridge::Image(B)), "r..|..b");
    EXPECT_EQ(B.TransparentColor(), clWhite); // the bottom-left pixel
    // A negative width empties the bitmap instead of throwing.
    B.SetSize(-1, 5);
    EXPECT_TRUE(B.Empty());
}

TEST(Bitmap, BmpImageRoundTrip)
{
    TBitmap B;
    // Five pixels a row make the padding matter, and the two rows differ, so a picture read back
    // upside down would fail.
    QtBridge::SetImage(B, FromPicture("rgb.#|ycm#."));
    const std::vector<uint8_t> Bytes = B.SaveToBmp();
    ASSERT_GE(Bytes.size(), 54u);
    EXPECT_EQ(Bytes[0], 'B');
    EXPECT_EQ(Bytes[1], 'M');
    // Rows of 5 pixels take 15 bytes, padded to 16.
    EXPECT_EQ(Bytes.size(), 54u + 2 * 16);
    std::vector<uint8_t> Stream = Bytes;
    Stream.push_back(0x77); // what follows the picture stays unread
    TBitmap C;
    size_t Consumed = 0;
    C.LoadFromBmp(Stream.data(), Stream.size(), &Consumed);
    // The count lets a caller go on reading behind the picture: 86 of the 87 bytes are taken here.
    EXPECT_EQ(Consumed, Bytes.size());
    EXPECT_EQ(Picture(QtBridge::Image(C)), "rgb.#|ycm#.");
}

// A one-bit, top-down picture with a two-colour table.
std::vector<uint8_t> MonoBmp()
{
    // The pixels start at byte 62: 14 bytes of file header, 40 of info header and two 4-byte
    // colours stored blue first. Each 3-pixel row fills 4 bytes, highest bit first, which makes 70
    // bytes in all. The file size field stays zero, so the length has to come from the other
    // fields.
    std::vector<uint8_t> B = {'B',  'M',  0,    0, 0, 0, 0, 0, 0,    0,    62,   0,    0, 0,
                              40,   0,    0,    0, 3, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, // height -2
                              1,    0,    1,    0, 0, 0, 0, 0, 8,    0,    0,    0,    0, 0,
                              0,    0,    0,    0, 0, 0, 2, 0, 0,    0,    0,    0,    0, 0,
                              0,    0,    0xFF, 0,  // index 0: red
                              0xFF, 0xFF, 0xFF, 0,  // index 1: white
                              0xA0, 0,    0,    0,  // 1 0 1
                              0x40, 0,    0,    0}; // 0 1 0
    return B;
}

TEST(Bitmap, ReadsPalettedPictures)
{
    const std::vector<uint8_t> B = MonoBmp();
    TBitmap C;
    size_t Consumed = 0;
    C.LoadFromBmp(B.data(), B.size(), &Consumed);
    EXPECT_EQ(Consumed, B.size());
    // 0xA0 starts with bits 1 0 1, white red white, and is the top row because the height is
    // negative.
    EXPECT_EQ(Picture(QtBridge::Image(C)), ".r.|r.r");
}

TEST(Bitmap, RejectsDamagedPictures)
{
    const std::vector<uint8_t> Good = MonoBmp();
    auto Load = [](std::vector<uint8_t> B) {
        TBitmap C;
        C.LoadFromBmp(B.data(), B.size());
    };
    // The cuts fall in the file header (after 0 and 10 bytes), the info header (30), the colour
    // table (60) and the last pixel row (69 of 70).
    for (size_t Cut : {size_t(0), size_t(10), size_t(30), size_t(60), Good.size() - 1}) {
        std::vector<uint8_t> B(Good.begin(), Good.begin() + static_cast<long>(Cut));
        EXPECT_THROW(Load(B), EInvalidGraphic) << Cut;
    }
    // Every case starts again from the good bytes, so that just one field is wrong at a time: the
    // width is at byte 18, the bits per pixel at 28, the compression at 30.
    std::vector<uint8_t> B = Good;
    B[0] = 'X';
    EXPECT_THROW(Load(B), EInvalidGraphic);
    B = Good;
    B[18] = 0, B[19] = 0, B[20] = 1; // 65536 pixels wide: too wide
    EXPECT_THROW(Load(B), EInvalidGraphic);
    B = Good;
    B[28] = 7; // 7 bits per pixel
    EXPECT_THROW(Load(B), EInvalidGraphic);
    B = Good;
    B[30] = 1; // run-length compressed
    EXPECT_THROW(Load(B), EInvalidGraphic);
}

TEST(Bitmap, LengthIsToldFromTheHeadersAlone)
{
    // A reader of a longer stream asks for the headers step by step, then
    // takes exactly the image's bytes.
    const std::vector<uint8_t> B = MonoBmp();
    // Length is the number of bytes wanted from the start, given Have bytes so far. The reader is
    // done when the two are equal, at 70: 62 up to the pixels and two rows of 4.
    struct Case
    {
        size_t Have;
        size_t Length;
    } Cases[] = {
        {0, 18},            // the file header and the info header's size
        {17, 18}, {18, 54}, // the whole 40-byte info header
        {53, 54}, {54, 70}, // the colour table and the pixel rows follow
        {70, 70},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(TBitmap::BmpLength(B.data(), C.Have), C.Length) << C.Have;
    std::vector<uint8_t> X = B;
    X[0] = 'X';
    // The 18 bytes of the first step are enough to refuse a wrong signature.
    EXPECT_THROW(TBitmap::BmpLength(X.data(), 18), EInvalidGraphic);
    X = B;
    X[28] = 7; // 7 bits per pixel
    EXPECT_THROW(TBitmap::BmpLength(X.data(), X.size()), EInvalidGraphic);
}

TEST(Bitmap, BitFieldMasksMustLieInsideTheHeader)
{
    // A 16-bit bit-field picture whose 44-byte header is too short for the
    // three masks it is said to hold: the masks would be read from beyond
    // the header, over the pixel bytes or past the end of the data.
    std::vector<uint8_t> B = {'B',  'M', 0,  0, 0, 0, 0, 0, 0, 0, 58, 0, 0,
                              0,    44,  0,  0, 0, 1, 0, 0, 0, 1, 0,  0, 0, // 1 x 1
                              1,    0,   16, 0, 3, 0, 0, 0,                 // 16 bits, bit fields
                              0,    0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0,
                              0,    0,   0,  0, 0, 0, 0, 0, 0, 0, 0, // rest of the header
                              0x1F, 0,   0,  0};                     // one pixel row
    TBitmap C;
    // The masks would start at byte 54 and end at 66, but the header ends at 58 and the data at
    // 62.
    EXPECT_THROW(C.LoadFromBmp(B.data(), B.size()), EInvalidGraphic);
}

TEST(Rect, PlatformRectangleCalls)
{
    TRect R;
    // Right and bottom edges lie outside a rectangle. Two that merely touch at x = 5 thus have no
    // intersection, and the result is then zeroed.
    EXPECT_TRUE(IntersectRect(R, Rect(0, 0, 10, 10), Rect(5, -5, 20, 5)));
    EXPECT_EQ(R, Rect(5, 0, 10, 5));
    EXPECT_FALSE(IntersectRect(R, Rect(0, 0, 5, 5), Rect(5, 0, 10, 5)));
    EXPECT_EQ(R, TRect{});
    // An empty rectangle adds nothing to a union, or the corner at 0, 0 would be drawn in.
    EXPECT_TRUE(UnionRect(R, Rect(0, 0, 0, 0), Rect(1, 1, 2, 2)));
    EXPECT_EQ(R, Rect(1, 1, 2, 2));
    EXPECT_TRUE(UnionRect(R, Rect(0, 0, 1, 1), Rect(3, 3, 4, 4)));
    EXPECT_EQ(R, Rect(0, 0, 4, 4));
    EXPECT_TRUE(PtInRect(Rect(0, 0, 2, 2), Point(1, 1)));
    EXPECT_FALSE(PtInRect(Rect(0, 0, 2, 2), Point(2, 1)));
    OffsetRect(R, 1, 2);
    InflateRect(R, 1, -1);
    // From 0, 0, 4, 4 the offset gives 1, 2, 5, 6; inflating then widens it by 1 on either side
    // and takes 1 off the top and bottom.
    EXPECT_EQ(R, Rect(0, 3, 6, 5));
    // Bounds takes a width and a height: 1 + 3 = 4 and 2 + 4 = 6.
    EXPECT_EQ(Bounds(1, 2, 3, 4), Rect(1, 2, 4, 6));
    EXPECT_TRUE(IsRectEmpty(Rect(3, 0, 1, 5)));
}

TEST(Region, CombinesAndAnswersItsKind)
{
    TRegion A(Rect(0, 0, 4, 4)), B(Rect(2, 2, 6, 6)), R;
    EXPECT_EQ(R.Combine(A, B, RGN_AND), SIMPLEREGION);
    EXPECT_EQ(R.BoundingRect(), Rect(2, 2, 4, 4));
    EXPECT_EQ(R.Combine(A, B, RGN_OR), COMPLEXREGION);
    EXPECT_EQ(R.BoundingRect(), Rect(0, 0, 6, 6));
    // The point lies in the bounding rectangle but in neither square, so Contains must go by the
    // region's real shape.
    EXPECT_FALSE(R.Contains(Point(5, 0)));
    R.Combine(A, B, RGN_DIFF);
    EXPECT_FALSE(R.Contains(Point(3, 3)));
    EXPECT_TRUE(R.Contains(Point(1, 3)));
    R.Combine(A, A, RGN_XOR);
    EXPECT_EQ(R.Kind(), NULLREGION);
    EXPECT_EQ(R.BoundingRect(), TRect{});
    // R is empty after the XOR with itself, so it now holds this one pixel alone, which the offset
    // moves to 5, 5.
    R.Unite(Rect(0, 0, 1, 1));
    R.Offset(5, 5);
    EXPECT_TRUE(R.Intersects(Rect(5, 5, 6, 6)));
    // A rectangle without width meets nothing, even at the region's own corner.
    EXPECT_FALSE(R.Intersects(Rect(5, 5, 5, 6)));
    R.Subtract(Rect(0, 0, 10, 10));
    EXPECT_TRUE(R.IsEmpty());
}

} // namespace
