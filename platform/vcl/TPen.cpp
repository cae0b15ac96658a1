/*
 * Stores the pen's settings and calls Changed when one really changes. Assign copies all four
 * fields first and then reports once, even if they were equal.
 */
#include "platform/vcl/TPen.h"

void TPen::SetColor(TColor Value)
{
    if (Value == m_Color)
        return;
    m_Color = Value;
    Changed();
}

void TPen::SetWidth(int32_t Value)
{
    // Raised before the comparison, so SetWidth(0) on a pen of width 1 reports no change.
    if (Value < 1)
        Value = 1;
    if (Value == m_Width)
        return;
    m_Width = Value;
    Changed();
}

void TPen::SetStyle(TPenStyle Value)
{
    if (Value == m_Style)
        return;
    m_Style = Value;
    Changed();
}

void TPen::SetMode(TPenMode Value)
{
    if (Value == m_Mode)
        return;
    m_Mode = Value;
    Changed();
}

void TPen::Assign(const TPersistent *Source)
{
    const auto *P = dynamic_cast<const TPen *>(Source);
    if (P == nullptr) {
        TPersistent::Assign(Source);
        return;
    }
    m_Color = P->m_Color;
    m_Width = P->m_Width;
    m_Style = P->m_Style;
    m_Mode = P->m_Mode;
    Changed();
}
