#pragma once
// The pen lines are drawn with: colour, width, dash style and the mix mode
// that combines the pen with the pixels under it.
#include <cstdint>

#include "platform/vcl/TColor.h"
#include "platform/vcl/TGraphicsObject.h"

enum TPenStyle : uint8_t {
    psSolid,
    psDash,
    psDot,
    psDashDot,
    psDashDotDot,
    psClear,
    psInsideFrame
};

// How the pen colour P mixes with the pixel D under it, bit by bit.
enum TPenMode : uint8_t {
    pmBlack,       // 0
    pmWhite,       // 1
    pmNop,         // D
    pmNot,         // not D
    pmCopy,        // P
    pmNotCopy,     // not P
    pmMergePenNot, // P or not D
    pmMaskPenNot,  // P and not D
    pmMergeNotPen, // not P or D
    pmMaskNotPen,  // not P and D
    pmMerge,       // P or D
    pmNotMerge,    // not (P or D)
    pmMask,        // P and D
    pmNotMask,     // not (P and D)
    pmXor,         // P xor D
    pmNotXor       // not (P xor D)
};

class TPen : public TGraphicsObject
{
public:
    TColor Color() const { return m_Color; }
    void SetColor(TColor Value);
    int32_t Width() const { return m_Width; }
    void SetWidth(int32_t Value); // below 1 counts as 1
    TPenStyle Style() const { return m_Style; }
    void SetStyle(TPenStyle Value);
    TPenMode Mode() const { return m_Mode; }
    void SetMode(TPenMode Value);

    void Assign(const TPersistent *Source) override;

private:
    TColor m_Color = clBlack;
    int32_t m_Width = 1;
    TPenStyle m_Style = TPenStyle::psSolid;
    TPenMode m_Mode = TPenMode::pmCopy;
};
