#pragma once
// A drawing surface over an image that stands for a screen or a bitmap: the
// class library's canvas together with the device-context calls of the
// platform (bit transfers with raster operations, edges, focus rectangles,
// text output with metrics, clip regions, window origin).
//
// Pixels are 0xFFRRGGBB (32-bit RGB). Raster operations are done pixel by
// pixel on the image, so that an inverting or XOR drawing done twice gives
// back the pixels it started from; text is drawn by the toolkit's painter.
//
// Coordinates given to the canvas are logical: a pixel's device position is
// its logical position minus the window origin (SetWindowOrg). Clip regions
// are kept in device coordinates, as the platform keeps them.
#include <cstdint>
#include <memory>

#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TBrush.h"
#include "platform/vcl/TFont.h"
#include "platform/vcl/TPen.h"
#include "platform/vcl/TRect.h"
#include "platform/vcl/TRegion.h"

class TBitmap;

// Raster operations of bit transfers: how the brush pattern P, the source
// S and the destination D combine, bit by bit. The third byte is the truth
// table of the result over (P, S, D), with P the high bit of the index.
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t SRCPAINT = 0x00EE0086;
inline constexpr uint32_t SRCAND = 0x008800C6;
inline constexpr uint32_t SRCINVERT = 0x00660046;
inline constexpr uint32_t SRCERASE = 0x00440328;
inline constexpr uint32_t NOTSRCCOPY = 0x00330008;
inline constexpr uint32_t NOTSRCERASE = 0x001100A6;
inline constexpr uint32_t MERGECOPY = 0x00C000CA;
inline constexpr uint32_t MERGEPAINT = 0x00BB0226;
inline constexpr uint32_t PATCOPY = 0x00F00021;
inline constexpr uint32_t PATPAINT = 0x00FB0A09;
inline constexpr uint32_t PATINVERT = 0x005A0049;
inline constexpr uint32_t DSTINVERT = 0x00550009;
inline constexpr uint32_t BLACKNESS = 0x00000042;
inline constexpr uint32_t WHITENESS = 0x00FF0062;

using TCopyMode = uint32_t;
inline constexpr TCopyMode cmSrcCopy = SRCCOPY;
inline constexpr TCopyMode cmMergeCopy = MERGECOPY;
inline constexpr TCopyMode cmSrcInvert = SRCINVERT;
inline constexpr TCopyMode cmDstInvert = DSTINVERT;
inline constexpr TCopyMode cmPatCopy = PATCOPY;

// Background modes of text output.
inline constexpr int32_t TRANSPARENT = 1;
inline constexpr int32_t OPAQUE = 2;

// Options of ExtTextOut.
inline constexpr uint32_t ETO_OPAQUE = 0x0002;
inline constexpr uint32_t ETO_CLIPPED = 0x0004;

// Edges of DrawEdge: which borders, and which sides with what extras.
inline constexpr uint32_t BDR_RAISEDOUTER = 0x0001;
inline constexpr uint32_t BDR_SUNKENOUTER = 0x0002;
inline constexpr uint32_t BDR_RAISEDINNER = 0x0004;
inline constexpr uint32_t BDR_SUNKENINNER = 0x0008;
inline constexpr uint32_t BDR_OUTER = BDR_RAISEDOUTER | BDR_SUNKENOUTER;
inline constexpr uint32_t BDR_INNER = BDR_RAISEDINNER | BDR_SUNKENINNER;
inline constexpr uint32_t EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr uint32_t EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr uint32_t EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
inline constexpr uint32_t EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
inline constexpr uint32_t BF_LEFT = 0x0001;
inline constexpr uint32_t BF_TOP = 0x0002;
inline constexpr uint32_t BF_RIGHT = 0x0004;
inline constexpr uint32_t BF_BOTTOM = 0x0008;
inline constexpr uint32_t BF_TOPLEFT = BF_TOP | BF_LEFT;
inline constexpr uint32_t BF_TOPRIGHT = BF_TOP | BF_RIGHT;
inline constexpr uint32_t BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT;
inline constexpr uint32_t BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
inline constexpr uint32_t BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
inline constexpr uint32_t BF_MIDDLE = 0x0800;
inline constexpr uint32_t BF_SOFT = 0x1000;
inline constexpr uint32_t BF_ADJUST = 0x2000;
inline constexpr uint32_t BF_FLAT = 0x4000;
inline constexpr uint32_t BF_MONO = 0x8000;

// Bits of TTextMetric::tmPitchAndFamily. As on the platform, the "fixed
// pitch" bit is set for a font of variable pitch.
inline constexpr uint8_t TMPF_FIXED_PITCH = 0x01;

// The metrics of the selected font, in pixels.
struct TTextMetric
{
    int32_t tmHeight = 0; // ascent + descent
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmInternalLeading = 0; // height less the character (em) height
    int32_t tmExternalLeading = 0; // extra room the font asks between lines
    int32_t tmAveCharWidth = 0;
    int32_t tmMaxCharWidth = 0;
    int32_t tmWeight = 400; // 400 normal, 700 bold
    int32_t tmOverhang = 0; // extra width of synthesized styles: none here
    uint8_t tmItalic = 0;
    uint8_t tmUnderlined = 0;
    uint8_t tmStruckOut = 0;
    uint8_t tmPitchAndFamily = 0;
    uint8_t tmCharSet = 1;
};

class TCanvas : public TPersistent
{
public:
    // A canvas without a surface: drawing does nothing, measuring works.
    // The window layer binds it to a bitmap's or a window's image.
    TCanvas();
    ~TCanvas() override;
    TCanvas(const TCanvas &) = delete;
    TCanvas &operator=(const TCanvas &) = delete;

    bool HandleAllocated() const;
    // The device context of the platform's graphics calls (Gdi.h) is the
    // canvas itself.
    TCanvas *Handle() { return this; }

    TFont *Font() const { return m_Font.get(); }
    TPen *Pen() const { return m_Pen.get(); }
    TBrush *Brush() const { return m_Brush.get(); }
    void SetFont(const TFont *Value) { m_Font->Assign(Value); }
    void SetPen(const TPen *Value) { m_Pen->Assign(Value); }
    void SetBrush(const TBrush *Value) { m_Brush->Assign(Value); }
    TPoint PenPos() const { return m_PenPos; }
    // The raster operation of CopyRect, Draw and StretchDraw.
    TCopyMode CopyMode = cmSrcCopy;

    // ---- Lines and shapes (pen and brush) ----
    void MoveTo(int32_t X, int32_t Y);
    // A line from the pen position to (X, Y), that end point excluded, in
    // the pen's colour, width, style and mode; the pen moves there.
    void LineTo(int32_t X, int32_t Y);
    void Polyline(const TPoint *Points, int32_t Count);
    // Several polylines: Counts[i] points each, one after another.
    void PolyPolyline(const TPoint *Points, const int32_t *Counts, int32_t Lines);
    // The inside filled with the brush (alternate fill), then the outline.
    void Polygon(const TPoint *Points, int32_t Count);
    // Outline with the pen on the rectangle's edge pixels, inside with the
    // brush.
    void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void Rectangle(const TRect &R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
    void FillRect(const TRect &R);  // the brush over R
    void FrameRect(const TRect &R); // a one-pixel frame in the brush
    // Inverts every other pixel of R's one-pixel frame: drawing twice erases.
    void DrawFocusRect(const TRect &R);
    // Raised or sunken borders in the 3-D system colours (Edge: BDR_ and
    // EDGE_ values; Flags: BF_ sides and extras). With BF_ADJUST, R becomes
    // the rectangle left inside the borders.
    bool DrawEdge(TRect &R, uint32_t Edge, uint32_t Flags);
    TColor Pixel(int32_t X, int32_t Y) const; // clNone outside the surface
    void SetPixel(int32_t X, int32_t Y, TColor Color);

    // ---- Text (font, text colour, background mode and colour) ----
    // Text with its top-left at (X, Y), behind it the background colour when
    // the background mode is OPAQUE; the pen moves to the text's end.
    void TextOut(int32_t X, int32_t Y, const AnsiString &Text);
    // Text at (X, Y) clipped to R, which is first filled with the brush
    // unless the brush is clear.
    void TextRect(const TRect &R, int32_t X, int32_t Y, const AnsiString &Text);
    // Count bytes of Text at (X, Y): ETO_CLIPPED clips to R, ETO_OPAQUE fills
    // R with the background colour first.
    bool ExtTextOut(int32_t X, int32_t Y, uint32_t Options, const TRect *R, const char *Text,
                    int32_t Count);
    TSize TextExtent(const char *Text, int32_t Count) const;
    TSize TextExtent(const AnsiString &Text) const;
    int32_t TextWidth(const AnsiString &Text) const { return TextExtent(Text).cx; }
    int32_t TextHeight(const AnsiString &Text) const { return TextExtent(Text).cy; }
    TTextMetric GetTextMetrics() const;
    // The text colour follows the font's colour, and the background mode and
    // colour follow the brush (OPAQUE in its colour, TRANSPARENT when clear)
    // whenever those change; these set them directly and answer the old
    // value.
    int32_t SetBkMode(int32_t Mode);
    int32_t BkMode() const { return m_BkMode; }
    TColor SetBkColor(TColor Color);
    TColor BkColor() const { return m_BkColor; }
    TColor SetTextColor(TColor Color);
    TColor TextColor() const { return m_TextColor; }

    // ---- Bit transfers ----
    // The brush pattern over a rectangle (a negative width or height counts
    // leftwards or upwards) combined with the pixels by Rop.
    void PatBlt(int32_t X, int32_t Y, int32_t Width, int32_t Height, uint32_t Rop);
    // Width x Height pixels of Source from (XSrc, YSrc), combined by Rop with
    // the brush and the pixels at (X, Y). Source may be this canvas; areas
    // that overlap are copied as they were before the call. Pixels outside
    // Source's surface are left alone.
    void BitBlt(int32_t X, int32_t Y, int32_t Width, int32_t Height, const TCanvas *Source,
                int32_t XSrc, int32_t YSrc, uint32_t Rop);
    // SourceRect of Source into Dest by CopyMode, stretched when the sizes
    // differ.
    void CopyRect(const TRect &Dest, const TCanvas *Source, const TRect &SourceRect);
    // A bitmap at (X, Y) by CopyMode; a Transparent bitmap leaves the pixels
    // of its transparent colour alone.
    void Draw(int32_t X, int32_t Y, const TBitmap *Bitmap);
    void StretchDraw(const TRect &Dest, const TBitmap *Bitmap);
    // SourceRect of Bitmap into Dest, its pixels of Color replaced by the
    // brush.
    void BrushCopy(const TRect &Dest, const TBitmap *Bitmap, const TRect &SourceRect, TColor Color);

    // ---- Clipping and origin ----
    // The bounding box of the drawable area, in logical coordinates, and
    // its kind (NULLREGION, SIMPLEREGION, COMPLEXREGION).
    int32_t GetClipBox(TRect &R) const;
    TRect ClipRect() const;
    // Replaces the clip region by a copy of Region (device coordinates);
    // nil removes it. Answers the kind of the new drawable area.
    int32_t SelectClipRgn(const TRegion *Region);
    // Narrow the clip region by a logical rectangle; answer the kind.
    int32_t IntersectClipRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
    int32_t ExcludeClipRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
    bool RectVisible(const TRect &R) const;
    bool PtVisible(int32_t X, int32_t Y) const;
    // The logical point shown at the device's top-left; answers the old one.
    TPoint SetWindowOrg(int32_t X, int32_t Y);
    // The mirrored mapping of a right-to-left window: logical x grows
    // leftwards from the window origin, a point at x showing at device
    // column origin.X - x and a rectangle from Left to Right covering the
    // device columns origin.X - Right to origin.X - Left. Text and bitmaps
    // keep their own direction: only their places are mirrored.
    void SetMirrored(bool Value) { m_Mirrored = Value; }

private:
    void FontChanged();
    void BrushChanged();
    // The device column of a logical x, and of x under a given origin.
    int DeviceX(int32_t X) const { return DeviceXOf(X, m_Origin.X); }
    int DeviceXOf(int32_t X, int32_t OriginX) const
    {
        return static_cast<int>(m_Mirrored ? int64_t(OriginX) - X : int64_t(X) - OriginX);
    }
    uint32_t PatternPixel(int X, int Y) const;
    void DrawSegment(const TPoint &From, const TPoint &To);
    void DrawFarSegment(const TPoint &From, const TPoint &To, int64_t Span);

    // The surface drawn on, the clip region, and the drawing steps that work
    // on the surface's pixels (TCanvas.cpp).
    struct Device;
    friend struct QtBridge;
    std::unique_ptr<Device> m_Device; // never null, made first
    std::unique_ptr<TFont> m_Font;
    std::unique_ptr<TPen> m_Pen;
    std::unique_ptr<TBrush> m_Brush;
    TPoint m_PenPos;
    TPoint m_Origin;
    int32_t m_BkMode = OPAQUE;
    TColor m_BkColor = clWhite;
    TColor m_TextColor = clWindowText;
    uint32_t m_DashPhase = 0; // where a dashed pen's pattern continues
    bool m_Mirrored = false;
};
