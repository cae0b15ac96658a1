#pragma once
// The screen: its pixels per inch, which a test may set before the windows
// that scale by it are made.
#include <cstdint>

class TScreen
{
public:
    // The display's logical pixels per inch, unless a value was set.
    int32_t PixelsPerInch() const;
    void SetPixelsPerInch(int32_t Value) { FPixelsPerInch = Value; }

private:
    int32_t FPixelsPerInch = 0;
};

extern TScreen *Screen;
