/*
 * Settles which picture a cell's button draws and how large it is. The combo, detail and date-time
 * constructors compare the picture passed in with the grid unit's shared ones by address: a shared
 * one becomes null, so FBitmap stays empty and GetBitmap looks the shared picture up at each
 * request, while another picture is copied. A button reaches its grid through the parts link taken
 * at construction and may have none, so uses of FGrid test it first.
 */
#include "grid/parts/TtsCustomButton.h"

#include "grid/parts/TSGridUnit.h"
#include "grid/parts/TtsGridPartsLink.h"
#include "platform/vcl/TBitmap.h"

namespace {

std::unique_ptr<TBitmap> CopyOf(const TBitmap *Bitmap)
{
    if (!Bitmap)
        return nullptr;
    auto Copy = std::make_unique<TBitmap>();
    Copy->Assign(Bitmap);
    return Copy;
}

// Compares addresses, not pixels: a copy of a built-in picture counts as the program's own. Null
// is never built-in.
bool IsBuiltIn(const TBitmap *Bitmap, TtsUnitBitmap Which)
{
    return Bitmap && Bitmap == TSGridUnit::Bitmap(Which);
}

} // namespace

TtsCustomButton::TtsCustomButton(TtsBaseGrid *Grid, const TBitmap *Bitmap, TColor TransparentColor,
                                 int32_t Width, int32_t Height)
    : FGrid(Grid ? &PartsLinkOf(*Grid) : nullptr), FBitmap(CopyOf(Bitmap)),
      FTransparentColor(TransparentColor), FHeight(Height), FWidth(Width)
{
}

TtsCustomButton::~TtsCustomButton()
{
    // The grid may still point at this button from the last cell it drew.
    if (FGrid)
        FGrid->ButtonDestroyed(this);
}

TtsBaseGrid *TtsCustomButton::Grid() const { return FGrid ? FGrid->LinkedGrid() : nullptr; }

void TtsCustomButton::SetBitmap(const TBitmap *Value) { FBitmap = CopyOf(Value); }

// With a width of 16 and an edge of 2 this gives 16 + 2 * 2 = 20; without a grid it stays 16.
int32_t TtsCustomButton::FullWidth() const
{
    return FWidth + 2 * (FGrid ? FGrid->CellButtonEdgeWidth() : 0);
}

int32_t TtsCustomButton::FullHeight() const
{
    return FHeight + 2 * (FGrid ? FGrid->CellButtonEdgeWidth() : 0);
}

TtsComboButton::TtsComboButton(TtsBaseGrid *Grid, const TBitmap *Bitmap, TColor TransparentColor,
                               int32_t Width, int32_t Height)
    : TtsCustomButton(Grid, IsBuiltIn(Bitmap, ubArrowCombo) ? nullptr : Bitmap, TransparentColor,
                      Width, Height)
{
}

// SetBitmap(nullptr) empties FBitmap, so the button goes back to the shared arrow.
TBitmap *TtsComboButton::GetBitmap() const
{
    return FBitmap ? FBitmap.get() : TSGridUnit::Bitmap(ubArrowCombo);
}

bool TtsComboButton::IsDefault() const { return !FBitmap; }

TtsNormalButton::TtsNormalButton(TtsBaseGrid *Grid, const TBitmap *Bitmap, TColor TransparentColor,
                                 int32_t Width, int32_t Height)
    : TtsCustomButton(Grid, IsBuiltIn(Bitmap, ubButDetail) ? nullptr : Bitmap, TransparentColor,
                      Width, Height)
{
}

TBitmap *TtsNormalButton::GetBitmap() const
{
    return FBitmap ? FBitmap.get() : TSGridUnit::Bitmap(ubButDetail);
}

bool TtsNormalButton::IsDefault() const { return !FBitmap; }

// The picture passed in chooses the kind for good: the detail picture makes a popup button,
// anything else, null included, a drop-down.
TtsDateTimeButton::TtsDateTimeButton(TtsBaseGrid *Grid, const TBitmap *Bitmap,
                                     TColor TransparentColor, int32_t Width, int32_t Height)
    : TtsCustomButton(Grid,
                      IsBuiltIn(Bitmap, ubArrowCombo) || IsBuiltIn(Bitmap, ubButDetail) ? nullptr
                                                                                        : Bitmap,
                      TransparentColor, Width, Height),
      FPopup(IsBuiltIn(Bitmap, ubButDetail))
{
}

TBitmap *TtsDateTimeButton::GetBitmap() const
{
    return TSGridUnit::Bitmap(FPopup ? ubButDetail : ubArrowCombo);
}

// The picture in use is always one of the two built-in ones.
bool TtsDateTimeButton::IsDefault() const { return true; }
