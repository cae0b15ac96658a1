/*
 * Holds two tables for the whole program, one bit per virtual-key code from 0 to 255: what is down
 * and what is toggled. The setters ignore larger codes, and the queries answer false for them.
 */
#include "platform/vcl/KeyStates.h"

#include <bitset>

#include "platform/vcl/VirtualKeys.h"

namespace {
std::bitset<256> Down;
std::bitset<256> Toggled;

// Key must be below 256, since the bitset's index is unchecked; IsDown tests that first.
bool AnyDown(uint16_t Key)
{
    switch (Key) {
    case VK_SHIFT:
        return Down[VK_SHIFT] || Down[VK_LSHIFT] || Down[VK_RSHIFT];
    case VK_CONTROL:
        return Down[VK_CONTROL] || Down[VK_LCONTROL] || Down[VK_RCONTROL];
    case VK_MENU:
        return Down[VK_MENU] || Down[VK_LMENU] || Down[VK_RMENU];
    default:
        return Down[Key];
    }
}
} // namespace

void KeyStates::SetDown(uint16_t VirtualKey, bool IsDown)
{
    if (VirtualKey < 256)
        Down[VirtualKey] = IsDown;
}

bool KeyStates::IsDown(uint16_t VirtualKey) { return VirtualKey < 256 && AnyDown(VirtualKey); }

void KeyStates::SetToggled(uint16_t VirtualKey, bool IsToggled)
{
    if (VirtualKey < 256)
        Toggled[VirtualKey] = IsToggled;
}

bool KeyStates::IsToggled(uint16_t VirtualKey) { return VirtualKey < 256 && Toggled[VirtualKey]; }

void KeyStates::Reset()
{
    Down.reset();
    Toggled.reset();
}

TShiftState KeyStates::ShiftState()
{
    TShiftState S;
    // IsDown also counts the left and right variants, so a held VK_LSHIFT alone gives ssShift.
    if (IsDown(VK_SHIFT))
        S += ssShift;
    if (IsDown(VK_MENU))
        S += ssAlt;
    if (IsDown(VK_CONTROL))
        S += ssCtrl;
    if (IsDown(VK_LBUTTON))
        S += ssLeft;
    if (IsDown(VK_RBUTTON))
        S += ssRight;
    if (IsDown(VK_MBUTTON))
        S += ssMiddle;
    return S;
}

int16_t GetKeyState(int32_t VirtualKey)
{
    // Tested before the cast to 16 bits, which would turn 65552 into 16.
    if (VirtualKey < 0 || VirtualKey > 255)
        return 0;
    const uint16_t Key = static_cast<uint16_t>(VirtualKey);
    // 0x8000 is the sign bit of the result: a key both down and toggled gives 0x8001, which is
    // -32767.
    int16_t State = KeyStates::IsDown(Key) ? static_cast<int16_t>(0x8000) : 0;
    if (KeyStates::IsToggled(Key))
        State = static_cast<int16_t>(State | 1);
    return State;
}
