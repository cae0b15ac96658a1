#pragma once
// The screen: its pixels per inch, which a test may set before the windows
// that scale by it are made.
#include "platform/vcl/TCursor.h"

#include <cstdint>

class TScreen
{
public:
    // The display's logical pixels per inch, unless a value was set.
    int32_t PixelsPerInch() const;
    void SetPixelsPerInch(int32_t Value) { FPixelsPerInch = Value; }
    // The primary screen's size in pixels, unless a size was set (tests).
    int32_t Width() const;
    int32_t Height() const;
    void SetWidth(int32_t Value) { FWidth = Value; }
    void SetHeight(int32_t Value) { FHeight = Value; }
    // The cursor shown over every window of the program while it is not
    // crDefault (a busy program sets crHourGlass).
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value) { FCursor = Value; }

private:
    int32_t FPixelsPerInch = 0;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    TCursor FCursor = crDefault;
};

extern TScreen *Screen;
