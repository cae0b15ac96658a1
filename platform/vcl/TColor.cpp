/*
 * Turns TColor values into ones that can be drawn, and back. ColorToRGB is the shared step: it
 * swaps a system colour for its entry in a fixed table and the two special values for black, and
 * both ColorToPixel and ToQColor go through it before they split the channels. ColorToString works
 * on the unresolved value instead, so a system colour keeps its own name.
 */
#include "platform/vcl/TColor.h"
#include "platform/vcl/ColorToString.h"

#include <cstdio>

#include "platform/vcl/private/QtBridge.h"

// The classic system colours, by index.
static const TColor SystemColors[] = {
    RGB(192, 192, 192), // scroll bar
    RGB(0, 128, 128),   // desktop background
    RGB(0, 0, 128),     // active caption
    RGB(128, 128, 128), // inactive caption
    RGB(192, 192, 192), // menu
    RGB(255, 255, 255), // window
    RGB(0, 0, 0),       // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(255, 255, 255), // caption text
    RGB(192, 192, 192), // active border
    RGB(192, 192, 192), // inactive border
    RGB(128, 128, 128), // application work space
    RGB(0, 0, 128),     // highlight
    RGB(255, 255, 255), // highlighted text
    RGB(192, 192, 192), // button face
    RGB(128, 128, 128), // button shadow
    RGB(128, 128, 128), // gray text
    RGB(0, 0, 0),       // button text
    RGB(192, 192, 192), // inactive caption text
    RGB(255, 255, 255), // button highlight
    RGB(0, 0, 0),       // 3D dark shadow
    RGB(223, 223, 223), // 3D light
    RGB(0, 0, 0),       // tool-tip text
    RGB(255, 255, 225), // tool-tip background
};

TColor GetSysColor(int32_t Index)
{
    const int32_t Count = static_cast<int32_t>(sizeof SystemColors / sizeof SystemColors[0]);
    // An entry's position in the table is its system colour index, so the order of the entries
    // must match the constants in the header. Index 24 is the last one; 25 gives black.
    return Index >= 0 && Index < Count ? SystemColors[Index] : clBlack;
}

TColor ColorToRGB(TColor Color)
{
    // clBtnFace is 0x8000000F: its low byte, 15, picks RGB(192, 192, 192), so the result is
    // 0x00C0C0C0.
    if (IsSystemColor(Color))
        return GetSysColor(static_cast<int32_t>(static_cast<uint32_t>(Color) & 0xFFu));
    // Has to come before the mask below, which would turn clNone (0x1FFFFFFF) into 0xFFFFFF,
    // white.
    if (Color == clNone || Color == clDefault)
        return clBlack;
    return Color & 0x00FFFFFF;
}

uint32_t ColorToPixel(TColor Color)
{
    const TColor C = ColorToRGB(Color);
    // Red and blue trade places, as a TColor has red in its low byte and a pixel has blue there:
    // clRed, 0x0000FF, becomes 0xFFFF0000. Alpha is set to full.
    return 0xFF000000u | (static_cast<uint32_t>(GetRValue(C)) << 16) |
           (static_cast<uint32_t>(GetGValue(C)) << 8) | GetBValue(C);
}

TColor PixelToColor(uint32_t Pixel)
{
    // The casts keep one byte of each shift, which drops the alpha. A system colour sent through
    // ColorToPixel comes back as its plain RGB value, not as the system colour.
    return RGB(static_cast<uint8_t>(Pixel >> 16), static_cast<uint8_t>(Pixel >> 8),
               static_cast<uint8_t>(Pixel));
}

QColor ToQColor(TColor Color)
{
    const TColor C = ColorToRGB(Color);
    return QColor(GetRValue(C), GetGValue(C), GetBValue(C));
}

AnsiString ColorToString(TColor Color)
{
    struct Named
    {
        TColor Value;
        const char *Name;
    };
    // Where two names share a value the first one is written.
    static const Named Names[] = {
        {clBlack, "clBlack"},
        {clMaroon, "clMaroon"},
        {clGreen, "clGreen"},
        {clOlive, "clOlive"},
        {clNavy, "clNavy"},
        {clPurple, "clPurple"},
        {clTeal, "clTeal"},
        {clGray, "clGray"},
        {clSilver, "clSilver"},
        {clRed, "clRed"},
        {clLime, "clLime"},
        {clYellow, "clYellow"},
        {clBlue, "clBlue"},
        {clFuchsia, "clFuchsia"},
        {clAqua, "clAqua"},
        {clWhite, "clWhite"},
        {clScrollBar, "clScrollBar"},
        {clBackground, "clBackground"},
        {clActiveCaption, "clActiveCaption"},
        {clInactiveCaption, "clInactiveCaption"},
        {clMenu, "clMenu"},
        {clWindow, "clWindow"},
        {clWindowFrame, "clWindowFrame"},
        {clMenuText, "clMenuText"},
        {clWindowText, "clWindowText"},
        {clCaptionText, "clCaptionText"},
        {clActiveBorder, "clActiveBorder"},
        {clInactiveBorder, "clInactiveBorder"},
        {clAppWorkSpace, "clAppWorkSpace"},
        {clHighlight, "clHighlight"},
        {clHighlightText, "clHighlightText"},
        {clBtnFace, "clBtnFace"},
        {clBtnShadow, "clBtnShadow"},
        {clGrayText, "clGrayText"},
        {clBtnText, "clBtnText"},
        {clInactiveCaptionText, "clInactiveCaptionText"},
        {clBtnHighlight, "clBtnHighlight"},
        {cl3DDkShadow, "cl3DDkShadow"},
        {cl3DLight, "cl3DLight"},
        {clInfoText, "clInfoText"},
        {clInfoBk, "clInfoBk"},
        {clNone, "clNone"},
        {clDefault, "clDefault"},
    };
    // clLtGray and clDkGray have the values of clSilver and clGray, so they come out under those
    // names.
    for (const Named &N : Names)
        if (N.Value == Color)
            return N.Name;
    char Text[16];
    // A colour without a name becomes a dollar sign and eight hex digits: 0x123456 gives
    // $00123456.
    std::snprintf(Text, sizeof Text, "$%08X", static_cast<unsigned>(static_cast<uint32_t>(Color)));
    return Text;
}
