// The canvas's drawing, checked pixel by pixel on small images.
#include <QFontMetrics>
#include <QPainter>
#include <cstring>
#include <functional>
#include <utility>
#include <gtest/gtest.h>

#include "PixelPicture.h"
#include "platform/vcl/private/QtBridge.h"
#include "platform/vcl/Gdi.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TCanvas.h"

namespace {

// One row of the table below. A picture has one letter per pixel and '|' between rows; '.' is
// white, '#' black, and r, g, b, c are red, green, blue and cyan. The drawing function may hold
// expectations of its own, for results that leave no pixels.
struct DrawCase
{
    const char *Name;
    std::string Before; // the image before drawing
    std::function<void(TCanvas &)> Draw;
    std::string After;
};

// Adds nothing to the base class; it only ties the parameter type to a suite name for TEST_P and
// the instantiation below.
class CanvasDrawing : public testing::TestWithParam<DrawCase>
{};

TEST_P(CanvasDrawing, GivesThePixels)
{
    const DrawCase &C = GetParam();
    // Declared before the canvas, which gets a pointer to it, so that it is destroyed after the
    // canvas.
    QImage Image = FromPicture(C.Before);
    // A new canvas for each case: pen, brush, clip and origin start from their defaults, so the
    // cases do not depend on their order.
    TCanvas Canvas;
    QtBridge::SetTarget(Canvas, &Image);
    C.Draw(Canvas);
    EXPECT_EQ(Picture(Image), C.After);
}

// The pixel at X2, Y2 stays undrawn, and the move starts a dash or dot pattern afresh.
void Line(TCanvas &C, int X1, int Y1, int X2, int Y2)
{
    C.MoveTo(X1, Y1);
    C.LineTo(X2, Y2);
}

// The cases count on the defaults of a new canvas: a solid black pen one pixel wide, and an opaque
// white background.
const DrawCase DrawCases[] = {
    // Fills and frames
    {"FillRectUsesBrush", ".....|.....|.....",
     [](TCanvas &C) {
         C.Brush()->SetColor(clRed);
         // Right and bottom are exclusive: columns 1 to 3 and rows 0 to 1 are painted.
         C.FillRect(Rect(1, 0, 4, 2));
     },
     ".rrr.|.rrr.|....."},
    {"FillRectWithClearBrushPaintsNothing", "...|...",
     [](TCanvas &C) {
         C.Brush()->SetStyle(bsClear);
         C.FillRect(Rect(0, 0, 3, 2));
     },
     "...|..."},
    {"FrameRectIsOnePixel", "....|....|....",
     [](TCanvas &C) {
         C.Brush()->SetColor(clBlue);
         // The frame takes the brush's colour, not the pen's, and leaves the inside alone.
         C.FrameRect(Rect(0, 0, 4, 3));
     },
     "bbbb|b..b|bbbb"},
    {"RectangleOutlinesWithPenFillsWithBrush", "....|....|....",
     [](TCanvas &C) {
         C.Brush()->SetColor(clRed);
         C.Rectangle(0, 0, 4, 3);
     },
     "####|#rr#|####"},
    {"PatternBrushRepeatsFromDeviceOrigin", "....|....",
     [](TCanvas &C) {
         // The brush gets a pointer to the bitmap and the canvas outlives this function, so the
         // bitmap is static.
         static TBitmap Pattern;
         QtBridge::SetImage(Pattern, FromPicture("#r|r#"));
         C.Brush()->SetBitmap(&Pattern);
         // The pattern pixel is chosen by device position, not by the rectangle's corner. The fill
         // starts in column 1, so the first row begins with the pattern's second pixel and reads
         // r#r, not #r#.
         C.FillRect(Rect(1, 0, 4, 2));
     },
     ".r#r|.#r#"},
    {"PolygonFillsInsideAndOutlinesEveryVertex", ".....|.....|.....",
     [](TCanvas &C) {
         const TPoint Slanted[] = {{1, 0}, {4, 0}, {3, 2}, {0, 2}};
         C.Brush()->SetColor(clRed);
         C.Pen()->SetColor(clBlue);
         // The outline closes itself from the last point to the first. In the middle row the
         // slanted edges cross at 3.5 and 0.5 and take pixels 3 and 1, which leaves a single red
         // pixel between them.
         C.Polygon(Slanted, 4);
     },
     ".bbbb|.brb.|bbbb."},
    // Lines: the end point is never drawn
    {"HorizontalLineStopsBeforeItsEnd", ".....|.....|.....",
     [](TCanvas &C) { Line(C, 0, 1, 4, 1); }, ".....|####.|....."},
    {"LineDrawnBackwardsAlsoSkipsItsEnd", ".....", [](TCanvas &C) { Line(C, 4, 0, 1, 0); },
     "..###"},
    {"VerticalLineUpwards", "...|...|...", [](TCanvas &C) { Line(C, 1, 2, 1, 0); }, "...|.#.|.#."},
    {"FarReachingLinesAndFillsAreCutToTheSurface", "...|...",
     [](TCanvas &C) {
         // The ends lie 4000000000 apart, more than a signed 32-bit difference can hold.
         Line(C, -2000000000, 0, 2000000000, 0);
         C.Pen()->SetStyle(psDot);
         C.SetBkMode(TRANSPARENT);
         // Walking this line pixel by pixel would take billions of steps, so it has to be cut to
         // the surface first. Its dot pattern leaves no trace in the result, because row 0 is
         // already black and row 1 is filled afterwards.
         Line(C, 1, -2000000000, 1, 1000000000);
         C.Brush()->SetColor(clRed);
         C.FillRect(Rect(-2000000000, 1, 2000000000, 2000000000));
         C.SetWindowOrg(-2000000000, 0);
         // Less the origin, the left side becomes device column 4000000000. It must not wrap round
         // into the surface, and the picture stays as it was.
         C.FillRect(Rect(2000000000, 0, 2000000000, 1));
     },
     "###|rrr"},
    {"FarReachingSlantedLinesFollowTheirCourse", "....|....|....|....",
     [](TCanvas &C) {
         // Runs along x = y, so after cutting it must still hit exactly (0,0) to (3,3).
         Line(C, -1000000000, -1000000000, 2000000000, 2000000000);
         C.Pen()->SetColor(clRed);
         // On this line x + y is 3 throughout, so it crosses the surface from (3,0) to (0,3). A
         // rounding error in the cut would shift it off these pixels.
         Line(C, 2000000003, -2000000000, -1999999997, 2000000000);
         Line(C, 2000000000, 0, 0, 2000000000); // passes by the surface
     },
     "#..r|.#r.|.r#.|r..#"},
    {"DashPatternRunsOnAcrossSegments", "......|......",
     [](TCanvas &C) {
         C.Pen()->SetStyle(psDash);
         C.SetBkMode(TRANSPARENT);
         C.MoveTo(-4, 0);
         C.LineTo(0, 0); // off the surface: only the pattern moves on
         // The four pixels before column 0 have used up part of the first dash. Two more complete
         // its six, then come a gap of two and the next dash: ##..##.
         C.LineTo(6, 0);
         C.MoveTo(0, 1); // a move starts the pattern again
         C.LineTo(6, 1);
     },
     "##..##|######"},
    {"DiagonalLine", "....|....|....|....", [](TCanvas &C) { Line(C, 0, 0, 3, 3); },
     "#...|.#..|..#.|...."},
    {"WidePenDrawsCentredBand", ".....|.....|.....|.....|.....",
     [](TCanvas &C) {
         C.Pen()->SetWidth(3);
         // Three rows centred on row 2, thus 1 to 3. The wide line also stops before column 4 and
         // gets no caps beyond its ends.
         Line(C, 0, 2, 4, 2);
     },
     ".....|####.|####.|####.|....."},
    {"DottedPenWithClearBackground", "......",
     [](TCanvas &C) {
         C.Pen()->SetStyle(psDot);
         C.SetBkMode(TRANSPARENT);
         // Dots and gaps are one pixel each; the transparent mode leaves the gaps untouched.
         Line(C, 0, 0, 6, 0);
     },
     "#.#.#."},
    {"DottedXorPenInvertsTheGapsOnOpaqueBackground", "......|######",
     [](TCanvas &C) {
         C.Pen()->SetStyle(psDot);
         C.Pen()->SetMode(pmXor);
         // The dots XOR with the pen's black and change nothing, while the gaps XOR with the white
         // background and invert. On white that blackens columns 1, 3 and 5; on the black row
         // below it whitens them.
         Line(C, 0, 0, 6, 0);
         Line(C, 0, 1, 6, 1);
     },
     ".#.#.#|#.#.#."},
    {"XorPenInvertsUnderWhite", "r.#",
     [](TCanvas &C) {
         C.Pen()->SetColor(clWhite);
         C.Pen()->SetMode(pmXor);
         // XOR with white flips every colour bit: red turns cyan, white black and black white.
         Line(C, 0, 0, 3, 0);
     },
     "c#."},
    {"NotPenInvertsWhateverItsColour", "r.#",
     [](TCanvas &C) {
         C.Pen()->SetColor(clRed);
         C.Pen()->SetMode(pmNot);
         Line(C, 0, 0, 3, 0);
     },
     "c#."},
    {"ClearPenDrawsNothing", "...",
     [](TCanvas &C) {
         C.Pen()->SetStyle(psClear);
         Line(C, 0, 0, 3, 0);
     },
     "..."},
    {"PolyPolylineDrawsEachLineAndKeepsThePenPosition", "....|....|....",
     [](TCanvas &C) {
         const TPoint Points[] = {{0, 0}, {3, 0}, {0, 2}, {4, 2}};
         const int32_t Counts[] = {2, 2};
         C.MoveTo(1, 1);
         // Each count takes that many points from the front of the list, so the counts must add up
         // to the points given. Nothing joins (3,0) to (0,2), and each line leaves out its own
         // end.
         PolyPolyline(C.Handle(), Points, Counts, 2);
         // Unlike LineTo, this call leaves the pen where the last move put it.
         EXPECT_EQ(C.PenPos(), Point(1, 1));
     },
     "###.|....|####"},
    // Inversions and focus rectangles
    {"DstInvertInvertsTheRectangle", "r.#|r.#",
     [](TCanvas &C) { PatBlt(C.Handle(), 0, 0, 3, 1, DSTINVERT); }, "c#.|r.#"},
    {"PatBltWithNegativeSizeCountsBackwards", "....",
     [](TCanvas &C) { C.PatBlt(3, 0, -2, 1, DSTINVERT); }, ".##."},
    {"FocusRectInvertsEveryOtherFramePixel", "....|....|....",
     [](TCanvas &C) { C.DrawFocusRect(Rect(0, 0, 4, 3)); }, "#.#.|...#|#.#."},
    {"DestinationAndPatternKeepsPixelsUnderWhite", "rrr|rrr",
     [](TCanvas &C) {
         static TBitmap Pattern;
         QtBridge::SetImage(Pattern, FromPicture("#.|.#"));
         C.Brush()->SetBitmap(&Pattern);
         // Red AND black gives black, red AND white stays red, so the checks of the pattern show
         // through in black.
         C.PatBlt(0, 0, 3, 2, 0x00A000C9);
     },
     "#r#|r#r"},
    // Edges
    {"RaisedEdgeOnAllSides", "ssss|ssss|ssss|ssss",
     [](TCanvas &C) {
         TRect R = Rect(0, 0, 4, 4);
         // BF_ADJUST shrinks R by the two pixels of the edge on every side, which leaves nothing
         // of a 4 by 4 rectangle.
         C.DrawEdge(R, EDGE_RAISED, BF_RECT | BF_ADJUST);
         EXPECT_EQ(R, Rect(2, 2, 2, 2));
     },
     "lll#|l.d#|ldd#|####"},
    {"SunkenEdgeOnAllSides", "ssss|ssss|ssss|ssss",
     [](TCanvas &C) {
         TRect R = Rect(0, 0, 4, 4);
         // Where sides meet at the top right and bottom left, the right and bottom sides own the
         // corner pixel of the outer ring, as with the raised edge above.
         C.DrawEdge(R, EDGE_SUNKEN, BF_RECT);
     },
     "ddd.|d#l.|dll.|...."},
    {"RaisedInnerTopLeftIsWhite", "sss|sss|sss",
     [](TCanvas &C) {
         TRect R = Rect(0, 0, 3, 3);
         // One ring and two sides only. With no right or bottom side drawn, the white runs through
         // to the ends of the row and column.
         DrawEdge(C.Handle(), &R, BDR_RAISEDINNER, BF_TOPLEFT);
     },
     "...|.ss|.ss"},
    {"EdgeMiddleFillsWithButtonFace", "...|...|...",
     [](TCanvas &C) {
         TRect R = Rect(0, 0, 3, 3);
         // The centre starts white and ends as 's', which shows that BF_MIDDLE filled it inside
         // the ring.
         C.DrawEdge(R, BDR_RAISEDINNER, BF_RECT | BF_MIDDLE);
     },
     "..d|.sd|ddd"},
    // Copies
    {"BitBltCopiesOverlappingAreasAsTheyWere", "rgbyc",
     [](TCanvas &C) { C.BitBlt(1, 0, 4, 1, &C, 0, 0, SRCCOPY); }, "rrgby"},
    {"BitBltCopiesOverlappingAreasLeftwards", "rgbyc",
     [](TCanvas &C) { C.BitBlt(0, 0, 4, 1, &C, 1, 0, SRCCOPY); }, "gbycc"},
    {"BitBltLeavesPixelsOutsideTheSourceAlone", "rgb..",
     [](TCanvas &C) { C.BitBlt(2, 0, 3, 1, &C, 1, 0, SRCCOPY); }, "rggb."},
    {"BitBltMovesRowsDown", "r..|g..|b..",
     [](TCanvas &C) { C.BitBlt(0, 1, 3, 2, &C, 0, 0, SRCCOPY); }, "r..|r..|g.."},
    {"BitBltMovesRowsUp", "r..|g..|b..",
     [](TCanvas &C) { C.BitBlt(0, 0, 3, 2, &C, 0, 1, SRCCOPY); }, "g..|b..|b.."},
    {"BitBltUnderAComplexClipCopiesThePixelsAsTheyWere", "rg|gb|by|yc",
     [](TCanvas &C) {
         TRegion Clip(Rect(0, 1, 1, 4));
         // The clip is now L-shaped: column 0 from row 1, column 1 only from row 2. Pixel (1,1)
         // therefore keeps its b.
         Clip.Unite(Rect(1, 2, 2, 4));
         C.SelectClipRgn(&Clip);
         // The source has to be read as a whole before anything is written. Copied piece by piece
         // from the top, the r put at (0,1) would be carried on to (0,2), where g belongs.
         C.BitBlt(0, 1, 2, 3, &C, 0, 0, SRCCOPY);
     },
     "rg|rb|gb|by"},
    {"BitBltFromAnotherCanvasWithOrigins", "....|....",
     [](TCanvas &C) {
         static QImage Other;
         Other = FromPicture("rgb|ycm");
         static TCanvas Source;
         QtBridge::SetTarget(Source, &Other);
         Source.SetWindowOrg(10, 10);
         C.SetWindowOrg(-1, 0);
         // Each canvas applies its own origin. Source column 11 less 10 is image column 1, and
         // target column 0 less -1 is device column 1, so gb and cm land in columns 1 and 2.
         BitBlt(C.Handle(), 0, 0, 2, 2, Source.Handle(), 11, 10, SRCCOPY);
     },
     ".gb.|.cm."},
    {"MergeCopyAndsSourceWithBrush", "#.|..",
     [](TCanvas &C) {
         C.Brush()->SetColor(clRed);
         C.CopyMode = cmMergeCopy;
         // CopyRect takes its raster operation from CopyMode. Black AND red stays black, white AND
         // red gives red.
         C.CopyRect(Rect(0, 1, 2, 2), &C, Rect(0, 0, 2, 1));
     },
     "#.|#r"},
    {"CopyRectStretches", "r#..|....",
     [](TCanvas &C) { C.CopyRect(Rect(0, 1, 4, 2), &C, Rect(0, 0, 2, 1)); }, "r#..|rr##"},
    {"BrushCopyReplacesOneColourWithTheBrush", "....",
     [](TCanvas &C) {
         TBitmap Bitmap;
         QtBridge::SetImage(Bitmap, FromPicture("r#r"));
         C.Brush()->SetColor(clBlue);
         // Only pixels of the given colour take the brush; the black one is copied as it is.
         C.BrushCopy(Rect(1, 0, 4, 1), &Bitmap, Rect(0, 0, 3, 1), clRed);
     },
     ".b#b"},
    {"TransparentBitmapLeavesItsTransparentColourOut", "....",
     [](TCanvas &C) {
         TBitmap Bitmap;
         QtBridge::SetImage(Bitmap, FromPicture("r#g"));
         Bitmap.Transparent = true;
         Bitmap.SetTransparentColor(clRed);
         // The bitmap's red pixel is skipped, so column 1 keeps the white of the surface.
         C.Draw(1, 0, &Bitmap);
     },
     "..#g"},
    {"OpaqueBitmapIsCopiedWhole", "....",
     [](TCanvas &C) {
         TBitmap Bitmap;
         QtBridge::SetImage(Bitmap, FromPicture("r#g"));
         C.Draw(1, 0, &Bitmap);
     },
     ".r#g"},
    // Clipping and origin
    {"IntersectClipRectLimitsDrawing", ".....|.....",
     [](TCanvas &C) {
         C.IntersectClipRect(2, 0, 4, 2);
         // Clips add up and never widen: (2,0)-(4,2) cut with (0,1)-(5,2) leaves only columns 2
         // and 3 of row 1.
         C.IntersectClipRect(0, 1, 5, 2);
         C.Brush()->SetColor(clRed);
         C.FillRect(Rect(0, 0, 5, 2));
     },
     ".....|..rr."},
    {"ExcludeClipRectLeavesAHole", "....|....|....",
     [](TCanvas &C) {
         C.ExcludeClipRect(1, 1, 3, 2);
         C.Brush()->SetColor(clRed);
         C.FillRect(Rect(0, 0, 4, 3));
     },
     "rrrr|r..r|rrrr"},
    {"SelectClipRgnTakesARegionAndNilRemovesIt", "....|....",
     [](TCanvas &C) {
         TRegion Region(Rect(0, 0, 1, 1));
         Region.Unite(Rect(3, 1, 4, 2));
         // Two rectangles that do not touch make a complex region; the return value tells the
         // kind.
         EXPECT_EQ(C.SelectClipRgn(&Region), COMPLEXREGION);
         C.Brush()->SetColor(clRed);
         C.FillRect(Rect(0, 0, 4, 2));
         EXPECT_EQ(C.SelectClipRgn(nullptr), SIMPLEREGION);
         C.Pen()->SetColor(clBlue);
         // This pixel lies outside the region, so it can turn blue only if the nil region really
         // lifted the clip.
         Line(C, 1, 0, 2, 0);
     },
     "rb..|...r"},
    {"ClipAppliesToLinesAndInversions", "....|....",
     [](TCanvas &C) {
         C.IntersectClipRect(1, 0, 3, 2);
         Line(C, 0, 0, 4, 0);
         C.PatBlt(0, 1, 4, 1, DSTINVERT);
     },
     ".##.|.##."},
    {"WindowOriginShiftsLogicalCoordinates", "...|...",
     [](TCanvas &C) {
         C.SetWindowOrg(2, 1);
         C.Brush()->SetColor(clRed);
         // Device position is logical position less origin, so this fills only pixel (0,0).
         C.FillRect(Rect(2, 1, 3, 2));
         C.IntersectClipRect(3, 1, 5, 3); // logical: device (1,0)-(3,2)
         C.FillRect(Rect(0, 0, 10, 10));
     },
     "rrr|.rr"},
    {"PixelsReadAndWrite", "...",
     [](TCanvas &C) {
         C.SetPixel(1, 0, clBlue);
         EXPECT_EQ(C.Pixel(1, 0), clBlue);
         // Outside the surface there is no colour to read, and clNone says so.
         EXPECT_EQ(C.Pixel(5, 0), clNone);
     },
     ".b."},
};

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Canvas, CanvasDrawing, testing::ValuesIn(DrawCases),
                         [](const testing::TestParamInfo<DrawCase> &I) { return I.param.Name; });

// Raster operations that invert are undone by doing them again.
TEST(Canvas, InvertingTwiceRestoresEveryPixel)
{
    const std::string Start = "rgb.#|ycm#.|.#rgb|sdl.r";
    QImage Image = FromPicture(Start);
    TCanvas C;
    QtBridge::SetTarget(C, &Image);
    QImage Source = FromPicture("rgbyc|#.#.#|.....|m.m.m");
    TCanvas S;
    QtBridge::SetTarget(S, &Source);
    // Every step XORs the pixels with values that do not depend on them. Such steps can be swapped
    // freely, which is why a second run in the same order, not in reverse, takes the first one
    // back.
    auto Once = [&] {
        // The first run leaves a red pen and a blue brush behind, so both colours are set again to
        // make the runs alike.
        C.Pen()->SetColor(clBlack);
        // The brush colour is also the background colour, which the gaps of the dotted line below
        // are XORed with.
        C.Brush()->SetColor(clWhite);
        C.PatBlt(1, 0, 3, 4, DSTINVERT);
        C.DrawFocusRect(Rect(0, 0, 5, 4));
        C.Pen()->SetStyle(psDot);
        C.Pen()->SetMode(pmXor);
        Line(C, 0, 1, 5, 3);
        C.Pen()->SetStyle(psSolid);
        C.Pen()->SetWidth(3);
        C.Pen()->SetColor(clRed);
        Line(C, 2, 0, 2, 4);
        C.Pen()->SetWidth(1);
        C.BitBlt(0, 0, 5, 4, &S, 0, 0, SRCINVERT);
        C.Brush()->SetColor(clBlue);
        C.PatBlt(0, 2, 5, 2, PATINVERT);
    };
    Once();
    // Without this check the test would also pass if nothing had been drawn at all.
    EXPECT_NE(Picture(Image), Start);
    Once();
    EXPECT_EQ(Picture(Image), Start);
}

TEST(Canvas, ClipBoxAnswersTheDrawableArea)
{
    QImage Image = MakeImage(10, 8);
    TCanvas C;
    QtBridge::SetTarget(C, &Image);
    TRect R;
    EXPECT_EQ(C.GetClipBox(R), SIMPLEREGION);
    EXPECT_EQ(R, Rect(0, 0, 10, 8));
    C.IntersectClipRect(2, 3, 20, 5);
    // The clip is cut to the surface: the right side asked for was 20, but the image ends at 10.
    EXPECT_EQ(C.ClipRect(), Rect(2, 3, 10, 5));
    // The two rectangles share just the pixel (2,3), and that is enough.
    EXPECT_TRUE(C.RectVisible(Rect(0, 0, 3, 4)));
    // Right sides are exclusive, so a rectangle ending at 2 only touches a clip starting at 2.
    EXPECT_FALSE(C.RectVisible(Rect(0, 0, 2, 8)));
    EXPECT_TRUE(C.PtVisible(9, 4));
    EXPECT_FALSE(C.PtVisible(9, 5));
    C.SetWindowOrg(1, 1);
    // The clip stays put on the device while the answer is in logical coordinates, so moving the
    // origin by (1,1) adds 1 to each side.
    EXPECT_EQ(C.ClipRect(), Rect(3, 4, 11, 6));
    // In device coordinates this is (-1,-1)-(0,0), which lies off the surface and leaves an empty
    // clip.
    C.IntersectClipRect(0, 0, 1, 1);
    EXPECT_EQ(C.GetClipBox(R), NULLREGION);
    EXPECT_EQ(R, TRect{});
}

TEST(Canvas, WithoutSurfaceDrawsNothingButMeasures)
{
    // No target is set. Drawing calls must then do nothing, while measuring needs only the font.
    TCanvas C;
    C.FillRect(Rect(0, 0, 10, 10));
    C.LineTo(5, 5);
    C.TextOut(0, 0, "x");
    EXPECT_GT(C.TextWidth("x"), 0);
    EXPECT_EQ(C.ClipRect(), TRect{});
}

// ---- Text ----

int Inked(const QImage &Image, const QRect &Area, TColor Paper = clWhite)
{
    int N = 0;
    // QRect's bottom and right are the last row and column inside it, hence the inclusive loops.
    // The area must lie within the image.
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
        for (int X = Area.left(); X <= Area.right(); ++X)
            if (PixelToColor(Image.pixel(X, Y)) != Paper)
                ++N;
    return N;
}

TEST(CanvasText, ClippedOutputStaysInsideItsRectangle)
{
    QImage Image = MakeImage(60, 20);
    TCanvas C;
    QtBridge::SetTarget(C, &Image);
    C.SetBkMode(TRANSPARENT);
    const TRect R = Rect(0, 0, 12, 20);
    // Six W's are far wider than the 12 columns of R, so without the clip there would be ink
    // beyond it.
    ExtTextOutA(C.Handle(), 0, 0, ETO_CLIPPED, &R, "WWWWWW", 6);
    EXPECT_GT(Inked(Image, QRect(0, 0, 12, 20)), 0);
    EXPECT_EQ(Inked(Image, QRect(12, 0, 48, 20)), 0);
}

TEST(CanvasText, OnlyTheGivenBytesAreWritten)
{
    QImage Image = MakeImage(60, 20);
    TCanvas C;
    QtBridge::SetTarget(C, &Image);
    C.SetBkMode(TRANSPARENT);
    // Measured with the same font as the drawing. The check below allows one more column for a
    // glyph reaching past its advance width.
    const int32_t W = C.TextWidth("WW");
    C.ExtTextOut(0, 0, 0, nullptr, "WWWWWW", 2);
    EXPECT_EQ(Inked(Image, QRect(W + 1, 0, 60 - W - 1, 20)), 0);
}

TEST(CanvasText, BackgroundModeDecidesWhetherTheExtentIsFilled)
{
    for (const int32_t Mode : {TRANSPARENT, OPAQUE}) {
        QImage Image = MakeImage(60, 20);
        TCanvas C;
        QtBridge::SetTarget(C, &Image);
        C.SetBkColor(clRed);
        C.SetBkMode(Mode);
        C.TextOut(0, 0, "ab");
        const TSize Size = C.TextExtent("ab");
        // The bottom right corner of the extent lies below the baseline, and neither letter has a
        // descender, so it shows the background and not ink.
        const bool Filled = PixelToColor(Image.pixel(Size.cx - 1, Size.cy - 1)) == clRed;
        EXPECT_EQ(Filled, Mode == OPAQUE);
        // The fill must end with the extent: the next column is still paper.
        EXPECT_EQ(PixelToColor(Image.pixel(Size.cx, 0)), clWhite);
        // TextOut moves the pen to the end of the text and keeps its height.
        EXPECT_EQ(C.PenPos(), Point(Size.cx, 0));
    }
}

TEST(CanvasText, OpaqueOptionFillsTheRectangleWithTheBackground)
{
    QImage Image = MakeImage(30, 20);
    TCanvas C;
    QtBridge::SetTarget(C, &Image);
    C.SetBkColor(clBlue);
    const TRect R = Rect(2, 2, 28, 18);
    // With no characters the call is a plain fill of R in the background colour; the brush plays
    // no part.
    C.ExtTextOut(4, 4, ETO_OPAQUE | ETO_CLIPPED, &R, "", 0);
    EXPECT_EQ(Inked(Image, QRect(2, 2, 26, 16), clBlue), 0);
    EXPECT_EQ(PixelToColor(Image.pixel(1, 1)), clWhite);
}

TEST(CanvasText, TextColourFollowsTheFontUnlessSetDirectly)
{
    TCanvas C;
    C.Font()->SetColor(clRed);
    EXPECT_EQ(C.TextColor(), clRed);
    // Returns the colour it replaces, here the one that came from the font.
    EXPECT_EQ(C.SetTextColor(clBlue), clRed);
    EXPECT_EQ(C.TextColor(), clBlue);
    // Brush changes carry over to the background mode and colour, so a SetBkMode that is meant to
    // last has to follow them.
    C.Brush()->SetStyle(bsClear);
    EXPECT_EQ(C.BkMode(), TRANSPARENT);
    C.Brush()->SetColor(clLime);
    EXPECT_EQ(C.BkMode(), OPAQUE);
    EXPECT_EQ(C.BkColor(), clLime);
}

TEST(CanvasText, MetricsAreConsistent)
{
    TCanvas C;
    for (const char *Face : {"MS Sans Serif", "Arial", "Courier New"}) {
        // Names the face in the message of any check that fails below.
        SCOPED_TRACE(Face);
        C.Font()->SetName(Face);
        C.Font()->SetSize(8);
        TTextMetric TM;
        GetTextMetricsA(C.Handle(), &TM);
        EXPECT_EQ(TM.tmHeight, TM.tmAscent + TM.tmDescent);
        EXPECT_EQ(TM.tmHeight, C.TextHeight("Xg"));
        EXPECT_GE(TM.tmHeight, 11);
        EXPECT_LE(TM.tmHeight, 16);
        EXPECT_GE(TM.tmInternalLeading, 0);
        EXPECT_GE(TM.tmExternalLeading, 0);
        EXPECT_GT(TM.tmAveCharWidth, 0);
        EXPECT_GE(TM.tmMaxCharWidth, TM.tmAveCharWidth);
        // Widths add up piece by piece, as line breaking measures them.
        EXPECT_EQ(C.TextWidth("AVAW"), C.TextWidth("AV") + C.TextWidth("AW"));
        TSize Size;
        // The count limits the measurement to the first two bytes, so the c adds nothing.
        GetTextExtentPoint32A(C.Handle(), "abc", 2, &Size);
        EXPECT_EQ(Size.cx, C.TextWidth("ab"));
    }
    C.Font()->SetName("Courier New");
    EXPECT_EQ(C.TextWidth("i"), C.TextWidth("W"));
    // The flag reads the other way round from its name: the bit is clear for a fixed pitch face
    // and set for a proportional one.
    EXPECT_EQ(C.GetTextMetrics().tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
    C.Font()->SetName("Arial");
    EXPECT_LT(C.TextWidth("i"), C.TextWidth("W"));
    EXPECT_EQ(C.GetTextMetrics().tmPitchAndFamily & TMPF_FIXED_PITCH, TMPF_FIXED_PITCH);
    C.Font()->SetStyle(fsBold);
    EXPECT_EQ(C.GetTextMetrics().tmWeight, 700);
}

TEST(CanvasText, WidthsFromTheCharacterTableMatchWholeMeasurement)
{
    // Texts whose whole width could differ from the sum of their characters: ligatures such as fi,
    // pairs that could be kerned such as AV, leading spaces, a tab and a character of two bytes.
    const char *Texts[] = {"",
                           "a",
                           "Hello, World!",
                           "12345.678",
                           "fi fl ffi AV To",
                           "  lead",
                           "~`!@#$%^&*()_+{}|:<>?",
                           "W\xC3\xA9ird",
                           "tab\there"};
    for (const char *Face : {"Arial", "Courier New", "Times New Roman"})
        for (const TFontStyles Style : {TFontStyles(), TFontStyles(fsBold), fsBold + fsItalic}) {
            TFont F;
            F.SetName(Face);
            F.SetStyle(Style);
            for (const char *T : Texts) {
                const QString Whole = QString::fromUtf8(T);
                // The length counts bytes, not characters: the text with the accented letter has 6
                // bytes but 5 characters. Qt's width of the whole string is the measure.
                EXPECT_EQ(F.TextWidth(T, static_cast<int32_t>(strlen(T))),
                          QtBridge::Metrics(F).horizontalAdvance(Whole))
                    << Face << " " << int(Style.Bits()) << " " << T;
            }
        }
}

// A text drawn again and again is drawn from a layout the canvas keeps:
// the first drawing, the one that lays it out and the ones from the kept
// layout give the very pixels Qt's own drawing of the text gives, in each
// font and colour, also after the font changed in between.
TEST(CanvasText, TextsDrawAsQtDrawsThemEveryTime)
{
    const char *Texts[] = {"12,34",
                           "Hello, World!",
                           "fi fl ffi AV To",
                           "  lead ",
                           "~`!@#$%^&*()_+{}|:<>?",
                           "W\xC3\xA9ird",
                           "tab\there",
                           "x"};
    struct Face
    {
        const char *Name;
        TFontStyles Style;
        int32_t Height;
    };
    // The last entry repeats the first, so that font comes back after two others and a layout kept
    // for it has to be still right.
    const Face Faces[] = {{"Arial", TFontStyles(), -11},
                          {"Times New Roman", fsBold + fsItalic, -15},
                          {"Courier New", TFontStyles(fsUnderline), -13},
                          {"Arial", TFontStyles(), -11}};
    // One canvas serves all rounds, as the kept layouts belong to it; only the image under it
    // changes.
    TCanvas C;
    for (int Round = 0; Round < 4; ++Round)
        for (const Face &F : Faces)
            for (const char *T : Texts) {
                QImage Drawn = MakeImage(160, 24);
                QtBridge::SetTarget(C, &Drawn);
                C.Font()->SetName(F.Name);
                C.Font()->SetStyle(F.Style);
                C.Font()->SetHeight(F.Height);
                // Round 1 draws in blue and round 2 in black again, so a kept layout must not hold
                // on to the colour it was first drawn in.
                C.SetTextColor(Round == 1 ? clBlue : clBlack);
                C.SetBkMode(TRANSPARENT);
                C.TextOut(3, 4, T);

                QImage Expected = MakeImage(160, 24);
                QPainter P(&Expected);
                P.setFont(QtBridge::Font(*C.Font()));
                P.setPen(Round == 1 ? Qt::blue : Qt::black);
                // Qt places text by its baseline and TextOut by its top, hence the ascent added to
                // y.
                P.drawText(QPoint(3, 4 + QtBridge::Metrics(*C.Font()).ascent()),
                           QString::fromUtf8(T));
                P.end();
                // The canvas outlives this image, so the image is detached before the loop body
                // ends and destroys it.
                QtBridge::SetTarget(C, nullptr);
                EXPECT_TRUE(Drawn == Expected) << F.Name << " \"" << T << "\" round " << Round;
            }
}

// While a control paints, the canvases keep one painter for their texts:
// texts, fills between them, a second canvas and a bitmap resized in the
// middle of it come out as they do one text at a time.
TEST(CanvasText, TextsDrawnWhileAControlPaintsLandAsOutsideIt)
{
    // Both runs make the same calls on new bitmaps; only the paint pass around them differs.
    auto Draw = [](bool InPass) {
        TBitmap First;
        TBitmap Second;
        First.SetSize(80, 20);
        Second.SetSize(80, 20);
        if (InPass)
            QtBridge::BeginPaintPass();
        for (int Round = 0; Round < 4; ++Round) {
            TCanvas *C = First.Canvas();
            // Set again in each round, because giving the brush a colour can turn the background
            // opaque.
            C->SetBkMode(TRANSPARENT);
            C->TextOut(2, 2, "12,34");
            C->Brush()->SetColor(clYellow);
            // The fill overlaps the text before it and the text after it, so a text drawn too
            // early or too late would change the picture.
            C->FillRect(Rect(20, 0, 30, 20));
            C->TextOut(18, 4, "56,78");
            // Makes the shared painter leave the first bitmap and return to it for the next text.
            Second.Canvas()->TextOut(1, 1, "9,10");
            C->TextOut(40, 3, "Round");
            if (Round == 1)
                First.SetSize(90 + Round, 22);
        }
        if (InPass)
            QtBridge::EndPaintPass();
        // The bitmaps end with this function, so deep copies of their images are handed out. They
        // are taken after the pass has ended.
        return std::pair{QtBridge::Image(First).copy(), QtBridge::Image(Second).copy()};
    };
    const auto Outside = Draw(false);
    const auto Inside = Draw(true);
    EXPECT_TRUE(Inside.first == Outside.first);
    EXPECT_TRUE(Inside.second == Outside.second);
}

TEST(CanvasText, Utf8CharactersMeasureAsOne)
{
    TCanvas C;
    const AnsiString E = "\xC3\xA9"; // e acute, two bytes
    // Needed for the next check to mean anything: a width of 0 would satisfy it too.
    EXPECT_GT(C.TextWidth(E), 0);
    EXPECT_EQ(C.TextWidth(E + E), 2 * C.TextWidth(E));
}

} // namespace

// The mirrored mapping of a right-to-left window: x runs leftwards from the
// origin; rectangles keep their sides in order, points land on origin - x.
TEST(Canvas, AMirroredMappingRunsLeftwardsFromTheOrigin)
{
    QImage Image = MakeImage(20, 4);
    TCanvas C;
    QtBridge::SetTarget(C, &Image);
    // The origin is set to the image's width, so logical x = 0 falls on the right edge.
    C.SetWindowOrg(20, 0);
    C.SetMirrored(true);
    C.Brush()->SetColor(clRed);
    // Both sides are mirrored and swapped: 20 - 5 = 15 becomes the left side and 20 - 0 = 20 the
    // exclusive right side.
    C.FillRect(Rect(0, 0, 5, 2)); // device columns 15..19
    C.Pen()->SetColor(clBlue);
    C.MoveTo(6, 0);
    C.LineTo(6, 4);            // device column 14
    C.SetPixel(10, 3, clLime); // device column 10
    EXPECT_EQ(C.Pixel(10, 3), clLime);
    TRect Clip;
    C.IntersectClipRect(2, 0, 8, 4); // device 12..17
    C.GetClipBox(Clip);
    // Mapping the device clip back has to return the very rectangle that was given, with left
    // still below right.
    EXPECT_EQ(Clip, Rect(2, 0, 8, 4));
    EXPECT_TRUE(C.RectVisible(Rect(7, 0, 9, 1)));
    // Starts at the clip's exclusive side, 8, so the two share no pixel even when mirrored.
    EXPECT_FALSE(C.RectVisible(Rect(8, 0, 12, 1)));
    // Lifts the clip, which would otherwise keep the last fill of this test from reaching device
    // column 0.
    C.SelectClipRgn(nullptr);
    std::string Row0, Row3;
    for (int X = 0; X < 20; ++X) {
        // Drops the alpha byte and leaves red, green and blue from high to low.
        const uint32_t P = Image.pixel(X, 0) & 0xFFFFFF;
        Row0 += P == 0xFF0000 ? 'r' : P == 0x0000FF ? 'b' : '.';
        const uint32_t Q = Image.pixel(X, 3) & 0xFFFFFF;
        Row3 += Q == 0x00FF00 ? 'g' : Q == 0x0000FF ? 'b' : '.';
    }
    EXPECT_EQ(Row0, "..............brrrrr");
    // The blue line reaches row 3 but not its end point in row 4.
    EXPECT_EQ(Row3, "..........g...b.....");
    // Text keeps its direction; only its box is mirrored: it ends where a
    // left-to-right text starting at the same x would start.
    QImage Plain = MakeImage(60, 20);
    QImage Mirrored = MakeImage(60, 20);
    TCanvas P;
    QtBridge::SetTarget(P, &Plain);
    TCanvas M;
    QtBridge::SetTarget(M, &Mirrored);
    M.SetWindowOrg(60, 0);
    M.SetMirrored(true);
    P.TextOut(10, 2, "Ab");
    M.TextOut(10, 2, "Ab");
    const int W = P.TextWidth("Ab");
    // The mirrored box ends at 60 - 10 = 50 and starts W before that. With a width of 14 it would
    // start at 36, a shift of 26 from column 10.
    const int Shift = (60 - 10 - W) - 10;
    // Equal pixels in the shifted box mean the glyphs themselves were not mirrored.
    EXPECT_EQ(Plain.copy(10, 0, W, 20), Mirrored.copy(10 + Shift, 0, W, 20));
    // Restored, the mapping is plain again.
    C.SetMirrored(false);
    C.SetWindowOrg(0, 0);
    // The brush is still red from the start of the test, so the fill shows where logical (0,0) now
    // lies.
    C.FillRect(Rect(0, 0, 1, 1));
    EXPECT_EQ(Image.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
}
