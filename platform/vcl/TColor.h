#pragma once
// Colours as the program keeps them: 0x00BBGGRR, red in the low byte. A
// value with the high bit set (0x800000nn) names the system colour nn and is
// resolved by ColorToRGB; clNone (0x1FFFFFFF) means "no colour set" and
// clDefault (0x20000000) "the control's default". A colour becomes a pixel
// value only where it is drawn.
#include <cstdint>

using TColor = int32_t;

constexpr TColor RGB(uint8_t R, uint8_t G, uint8_t B)
{
    return static_cast<TColor>(static_cast<uint32_t>(R) | (static_cast<uint32_t>(G) << 8) |
                               (static_cast<uint32_t>(B) << 16));
}
constexpr uint8_t GetRValue(TColor C) { return static_cast<uint8_t>(C & 0xFF); }
constexpr uint8_t GetGValue(TColor C) { return static_cast<uint8_t>((C >> 8) & 0xFF); }
constexpr uint8_t GetBValue(TColor C) { return static_cast<uint8_t>((C >> 16) & 0xFF); }

constexpr TColor SystemColor(uint32_t Index) { return static_cast<TColor>(0x80000000u | Index); }

inline constexpr TColor clScrollBar = SystemColor(0);
inline constexpr TColor clBackground = SystemColor(1);
inline constexpr TColor clActiveCaption = SystemColor(2);
inline constexpr TColor clInactiveCaption = SystemColor(3);
inline constexpr TColor clMenu = SystemColor(4);
inline constexpr TColor clWindow = SystemColor(5);
inline constexpr TColor clWindowFrame = SystemColor(6);
inline constexpr TColor clMenuText = SystemColor(7);
inline constexpr TColor clWindowText = SystemColor(8);
inline constexpr TColor clCaptionText = SystemColor(9);
inline constexpr TColor clActiveBorder = SystemColor(10);
inline constexpr TColor clInactiveBorder = SystemColor(11);
inline constexpr TColor clAppWorkSpace = SystemColor(12);
inline constexpr TColor clHighlight = SystemColor(13);
inline constexpr TColor clHighlightText = SystemColor(14);
inline constexpr TColor clBtnFace = SystemColor(15);
inline constexpr TColor clBtnShadow = SystemColor(16);
inline constexpr TColor clGrayText = SystemColor(17);
inline constexpr TColor clBtnText = SystemColor(18);
inline constexpr TColor clInactiveCaptionText = SystemColor(19);
inline constexpr TColor clBtnHighlight = SystemColor(20);
inline constexpr TColor cl3DDkShadow = SystemColor(21);
inline constexpr TColor cl3DLight = SystemColor(22);
inline constexpr TColor clInfoText = SystemColor(23);
inline constexpr TColor clInfoBk = SystemColor(24);

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clLtGray = 0xC0C0C0;
inline constexpr TColor clDkGray = 0x808080;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// True for the 0x800000nn values.
constexpr bool IsSystemColor(TColor C)
{
    return (static_cast<uint32_t>(C) & 0xFF000000u) == 0x80000000u;
}

// The RGB value (0x00BBGGRR) a colour stands for: a system colour resolves
// through the program's fixed table of system colours (the classic look,
// the same on every machine so that drawing is reproducible); other values
// keep their low three bytes. clNone and clDefault resolve to black.
TColor ColorToRGB(TColor Color);
// The system colour's RGB value, for indices 0..24; black otherwise.
TColor GetSysColor(int32_t Index);

// For drawing: the colour as a 0xAARRGGBB pixel value, and back.
uint32_t ColorToPixel(TColor Color);
TColor PixelToColor(uint32_t Pixel);
