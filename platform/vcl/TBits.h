#pragma once
// A growable array of bits, indexed from 0.
#include <cstdint>
#include <vector>

#include "platform/vcl/TObject.h"

class TBits : public TObject
{
public:
    int32_t Size() const { return m_Size; }
    // New bits are clear. A negative size raises EBitsError.
    void SetSize(int32_t Value);
    // Reading at or past Size gives false; writing there grows the set.
    // A negative index raises EBitsError "Bits index out of range".
    bool Bits(int32_t Index) const;
    void SetBits(int32_t Index, bool Value);
    bool operator[](int32_t Index) const { return Bits(Index); }
    // The first clear bit, or Size when every bit is set.
    int32_t OpenBit() const;

private:
    std::vector<bool> m_Bits;
    int32_t m_Size = 0;
};
