/*
 * Gives fixed answers to small questions: a colour's text form, the replacement for a system
 * colour, a bitmap as a Variant and the starting value of a property number. The routines keep no
 * state and can be called in any order. TtsCellPropSet uses DefaultPropValue to decide whether a
 * cell needs an element at all.
 */
#include "grid/parts/TSGridHelpers.h"

#include "platform/vcl/SysUtils.h"

#include <array>

AnsiString ColorToHex(TColor color)
{
    return Format("%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
}

TColor TranslateColor(TColor color)
{
    // Indexed by the system colour number, 1 (clBackground) to 24 (clInfoBk).
    static constexpr std::array<TColor, 25> fixed = {
        0,        clAqua,   clBlack,  clBlue,   clGray,   clWhite,  clGray,   clGreen, clLime,
        clSilver, clMaroon, clNavy,   clOlive,  clPurple, clRed,    clSilver, clTeal,  clWhite,
        clBlack,  clYellow, clYellow, clYellow, clYellow, clYellow, clYellow,
    };
    // Compared as unsigned because system colours have the top bit set. 0x8000000F gives index 15,
    // clSilver; 0x80000000 itself and values past 0x80000018 come back unchanged.
    uint32_t value = static_cast<uint32_t>(color);
    if (value >= 0x80000001u && value <= 0x80000018u)
        return fixed[value - 0x80000000u];
    return color;
}

void BitmapToVariant(const TBitmap *bitmap, Variant &value) { value = ::BitmapToVariant(bitmap); }

void DefaultPropValue(TtsProperty property, Variant &value)
{
    switch (property) {
    case prColor:
        value = Variant(static_cast<int32_t>(clNone));
        break;
    case prFont:
    case prCombo:
    case prDateTime:
    case prData:
    case prAlignment:
    case prDropDownStyle:
    case prTag:
        // For the object properties in this group 0 stands for a null pointer, the form
        // ObjectValue gives it.
        value = Variant(int32_t{0});
        break;
    case prReadOnly:
    case prAlign:
    case prIs3D:
    case prSelected:
        value = Variant(false);
        break;
    case prParentFont:
    case prParentCombo:
        value = Variant(true);
        break;
    case prSpinIncrement:
        value = Variant(int32_t{1});
        break;
    case prWordWrap:
    case prCellReadOnly:
    case prPicture:
        value = Variant(int32_t{2});
        break;
    case prButtonType:
    case prHorzAlignment:
    case prVertAlignment:
        value = Variant(int32_t{3});
        break;
    case prControlType:
        value = Variant(int32_t{4});
        break;
    case prSpinOptions:
        value = Variant(int32_t{7});
        break;
    case prMask:
        value = Variant(AnsiString());
        break;
    default:
        value = Variant();
        break;
    }
}
