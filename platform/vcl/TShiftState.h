/*
 * Seven flags share one byte and behave as a set: + joins, - removes and * keeps what both have.
 * The operators build their results through FromBits, which clears the top bit, so states with
 * equal members compare equal.
 */
#pragma once
// The modifier keys and mouse buttons held during a key or mouse event. The
// grid compares whole shift states for equality ("exactly Ctrl").
#include <cstdint>

enum TShiftStateMember : uint8_t {
    ssShift = 0x01,
    ssAlt = 0x02,
    ssCtrl = 0x04,
    ssLeft = 0x08,
    ssRight = 0x10,
    ssMiddle = 0x20,
    ssDouble = 0x40
};

class TShiftState
{
public:
    constexpr TShiftState() = default;
    constexpr TShiftState(TShiftStateMember M) : m_Bits(M) {}

    constexpr bool Contains(TShiftStateMember M) const { return (m_Bits & M) != 0; }
    constexpr bool Empty() const { return m_Bits == 0; }
    constexpr TShiftState operator+(TShiftState O) const { return FromBits(m_Bits | O.m_Bits); }
    // Ctrl taken from Shift and Ctrl is 0x05 & ~0x04 = 0x01, which leaves Shift.
    constexpr TShiftState operator-(TShiftState O) const { return FromBits(m_Bits & ~O.m_Bits); }
    constexpr TShiftState operator*(TShiftState O) const { return FromBits(m_Bits & O.m_Bits); }
    TShiftState &operator+=(TShiftState O) { return *this = *this + O; }
    TShiftState &operator-=(TShiftState O) { return *this = *this - O; }
    constexpr uint8_t Bits() const { return m_Bits; }
    static constexpr TShiftState FromBits(uint8_t B)
    {
        TShiftState S;
        S.m_Bits = static_cast<uint8_t>(B & 0x7F);
        return S;
    }
    friend constexpr bool operator==(TShiftState, TShiftState) = default;

private:
    uint8_t m_Bits = 0;
};

// Without this overload two bare enumerators would add as integers: ssShift + ssShift would be 2,
// the value of ssAlt.
constexpr TShiftState operator+(TShiftStateMember A, TShiftStateMember B)
{
    return TShiftState(A) + TShiftState(B);
}
