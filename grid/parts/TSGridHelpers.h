// Small routines of the grid unit that its classes share: colours for text
// output, bitmaps carried in Variants, and the default value of every
// property number.
#pragma once

#include "grid/base/Grids_ts.h"
#include "grid/parts/TtsProperty.h"
#include "grid/support/TSCommon.h"
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TColor.h"
#include "platform/vcl/Variant.h"

class TBitmap;

// Six upper-case hexadecimal digits, red first (red is the colour's low
// byte). System colours are taken as they are, not translated.
AnsiString ColorToHex(TColor color);
// The system colours clBackground..clInfoBk become the fixed colours of the
// grid's HTML headings; every other value is returned unchanged.
TColor TranslateColor(TColor color);
// VariantToBitmap and BitmapToVariant are those of the support unit; this
// form fills a Variant in place.
void BitmapToVariant(const TBitmap *bitmap, Variant &value);
// A rectangle of cells: left column, top row, right column, bottom row.
inline TGridRect MakeGridRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return TGridRect{left, top, right, bottom};
}
// The value a property number has when nothing sets it.
void DefaultPropValue(TtsProperty property, Variant &value);
