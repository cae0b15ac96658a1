/*
 * Index checks and growth for a vector of bits whose length is mirrored in m_Size, which SetSize
 * alone changes.
 */
#include "platform/vcl/TBits.h"

#include "platform/vcl/Exception.h"

static void BitsError() { throw EBitsError("Bits index out of range"); }

void TBits::SetSize(int32_t Value)
{
    if (Value < 0)
        BitsError();
    m_Bits.resize(static_cast<size_t>(Value), false);
    m_Size = Value;
}

bool TBits::Bits(int32_t Index) const
{
    if (Index < 0)
        BitsError();
    return Index < m_Size && m_Bits[static_cast<size_t>(Index)];
}

void TBits::SetBits(int32_t Index, bool Value)
{
    if (Index < 0)
        BitsError();
    // Clearing a bit past the end grows the set too: at size 3, SetBits(5, false) makes it 6.
    if (Index >= m_Size)
        SetSize(Index + 1);
    m_Bits[static_cast<size_t>(Index)] = Value;
}

int32_t TBits::OpenBit() const
{
    for (int32_t I = 0; I < m_Size; ++I)
        if (!m_Bits[static_cast<size_t>(I)])
            return I;
    return m_Size;
}
