#pragma once
// Which keys and mouse buttons are down, as the platform's key-state query
// answers it. The window layer's event translation records every key and
// button it passes on; tests set states directly.
#include <cstdint>

#include "platform/vcl/TShiftState.h"

class KeyStates
{
public:
    static void SetDown(uint16_t VirtualKey, bool Down);
    static bool IsDown(uint16_t VirtualKey);
    // The toggle state of keys such as Caps Lock.
    static void SetToggled(uint16_t VirtualKey, bool Toggled);
    static bool IsToggled(uint16_t VirtualKey);
    // Every key up and untoggled.
    static void Reset();
    // The shift state the held keys and buttons make (Shift, Alt, Ctrl,
    // left, right and middle button).
    static TShiftState ShiftState();
};

// The high bit (a negative result) when the key is down, the low bit when
// it is toggled. The left and right variants of Shift, Ctrl and Alt count
// for the common code too.
int16_t GetKeyState(int32_t VirtualKey);
