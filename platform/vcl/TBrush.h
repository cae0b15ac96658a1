#pragma once
// The brush areas are filled with: a colour, or an 8 x 8 pattern taken from
// a bitmap (repeated from the device's origin), or nothing (bsClear). The
// hatched styles fill like a solid brush: nothing here draws hatches.
#include <cstdint>

#include "platform/vcl/TColor.h"
#include "platform/vcl/TGraphicsObject.h"

class TBitmap;

enum TBrushStyle : uint8_t {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};

class TBrush : public TGraphicsObject
{
public:
    TColor Color() const { return m_Color; }
    void SetColor(TColor Value); // also makes a clear brush solid
    TBrushStyle Style() const { return m_Style; }
    void SetStyle(TBrushStyle Value);
    // A pattern brush: the bitmap's top-left 8 x 8 pixels, repeated. The
    // brush does not own the bitmap; nil returns to the colour.
    TBitmap *Bitmap() const { return m_Bitmap; }
    void SetBitmap(TBitmap *Value);

    void Assign(const TPersistent *Source) override;

private:
    TColor m_Color = clWhite;
    TBrushStyle m_Style = TBrushStyle::bsSolid;
    TBitmap *m_Bitmap = nullptr;
};
