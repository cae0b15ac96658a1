/*
 * Lets drawing code written in the style of the Win32 GDI work on a TCanvas. Some calls answer
 * true whatever the canvas did, while others pass its own result on. Handles are plain pointers
 * used without a null check, and background mode, clipping and origin are set on the canvas
 * itself, so they concern whoever draws on it next.
 */
#pragma once
// The platform's graphics calls as the grid makes them, on a device context
// that is a canvas (TCanvas::Handle). Each call is the canvas operation of
// the same name; regions are TRegion objects the caller frees with
// DeleteObject.
#include "platform/vcl/TCanvas.h"

using HDC = TCanvas *;
using HRGN = TRegion *;

inline bool PatBlt(HDC DC, int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t Rop)
{
    DC->PatBlt(X, Y, W, H, Rop);
    return true;
}

inline bool BitBlt(HDC Dest, int32_t X, int32_t Y, int32_t W, int32_t H, HDC Source, int32_t XSrc,
                   int32_t YSrc, uint32_t Rop)
{
    Dest->BitBlt(X, Y, W, H, Source, XSrc, YSrc, Rop);
    return true;
}

inline bool DrawEdge(HDC DC, TRect *R, uint32_t Edge, uint32_t Flags)
{
    return DC->DrawEdge(*R, Edge, Flags);
}

inline bool DrawFocusRect(HDC DC, const TRect *R)
{
    DC->DrawFocusRect(*R);
    return true;
}

// R is passed on as a pointer, where DrawEdge and RectVisible dereference theirs. The spacing
// array is not passed on and has no effect on the text.
inline bool ExtTextOutA(HDC DC, int32_t X, int32_t Y, uint32_t Options, const TRect *R,
                        const char *Text, int32_t Count, const int32_t * /*Spacing*/ = nullptr)
{
    return DC->ExtTextOut(X, Y, Options, R, Text, Count);
}

inline bool GetTextExtentPoint32A(HDC DC, const char *Text, int32_t Count, TSize *Size)
{
    *Size = DC->TextExtent(Text, Count);
    return true;
}

inline bool GetTextMetricsA(HDC DC, TTextMetric *TM)
{
    *TM = DC->GetTextMetrics();
    return true;
}

inline int32_t SetBkMode(HDC DC, int32_t Mode) { return DC->SetBkMode(Mode); }

inline int32_t GetClipBox(HDC DC, TRect *R) { return DC->GetClipBox(*R); }
inline int32_t SelectClipRgn(HDC DC, HRGN Region) { return DC->SelectClipRgn(Region); }
inline bool RectVisible(HDC DC, const TRect *R) { return DC->RectVisible(*R); }

// Old receives the origin that was replaced, for a caller that wants to restore it later; null
// means it is not wanted.
inline bool SetWindowOrgEx(HDC DC, int32_t X, int32_t Y, TPoint *Old)
{
    const TPoint Previous = DC->SetWindowOrg(X, Y);
    if (Old != nullptr)
        *Old = Previous;
    return true;
}

inline bool LineTo(HDC DC, int32_t X, int32_t Y)
{
    DC->LineTo(X, Y);
    return true;
}

inline bool PolyPolyline(HDC DC, const TPoint *Points, const int32_t *Counts, int32_t Lines)
{
    DC->PolyPolyline(Points, Counts, Lines);
    return true;
}

inline HRGN CreateRectRgn(int32_t L, int32_t T, int32_t R, int32_t B)
{
    return new TRegion(TRect{L, T, R, B});
}
// Region must come from CreateRectRgn or another plain new, and be freed once; null does nothing.
inline bool DeleteObject(HRGN Region)
{
    delete Region;
    return true;
}
