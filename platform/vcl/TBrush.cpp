/*
 * Stores the brush's values and then calls Changed; the setters skip both when nothing would
 * differ, while Assign from another brush does not compare.
 */
#include "platform/vcl/TBrush.h"

void TBrush::SetColor(TColor Value)
{
    // An equal colour still goes on for a clear brush, which must turn solid.
    if (Value == m_Color && m_Style != TBrushStyle::bsClear)
        return;
    m_Color = Value;
    if (m_Style == TBrushStyle::bsClear)
        m_Style = TBrushStyle::bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle Value)
{
    if (Value == m_Style)
        return;
    m_Style = Value;
    Changed();
}

void TBrush::SetBitmap(TBitmap *Value)
{
    if (Value == m_Bitmap)
        return;
    m_Bitmap = Value;
    Changed();
}

void TBrush::Assign(const TPersistent *Source)
{
    const auto *B = dynamic_cast<const TBrush *>(Source);
    if (B == nullptr) {
        TPersistent::Assign(Source);
        return;
    }
    m_Color = B->m_Color;
    m_Style = B->m_Style;
    m_Bitmap = B->m_Bitmap;
    Changed();
}
