#pragma once
// The screen: its pixels per inch, which a test may set before the windows
// that scale by it are made.
#include "platform/vcl/TCursor.h"
#include "platform/vcl/TRect.h"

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

    // The primary screen's work area (what the task bars leave free), the
    // number of monitors and the size of the desktop they span, unless a
    // test set them (an empty work area or a count of 0 means not set).
    TRect WorkAreaRect() const;
    void SetWorkAreaRect(const TRect &Value) { FWorkArea = Value; }
    int32_t MonitorCount() const;
    int32_t DesktopWidth() const;
    int32_t DesktopHeight() const;
    void SetDesktopSize(int32_t AWidth, int32_t AHeight)
    {
        FDesktopWidth = AWidth;
        FDesktopHeight = AHeight;
    }

private:
    int32_t FPixelsPerInch = 0;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    TCursor FCursor = crDefault;
    TRect FWorkArea{};
    int32_t FMonitorCount = 0;
    int32_t FDesktopWidth = 0;
    int32_t FDesktopHeight = 0;
};

extern TScreen *Screen;
