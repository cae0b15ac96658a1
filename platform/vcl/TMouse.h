#pragma once
// Where the mouse cursor is, as the window layer last saw it (in screen
// coordinates), and the wheel settings the controls read.
#include "platform/vcl/TRect.h"

class TMouse
{
public:
    static TPoint CursorPos();
    // Set by every mouse event the layer receives; tests set it directly.
    static void SetCursorPos(TPoint P);
    // Lines scrolled for one wheel notch.
    static int WheelScrollLines() { return 3; }
};

// The platform's reading of the cursor position.
bool GetCursorPos(TPoint *P);
