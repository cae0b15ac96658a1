#pragma once
// The main window's own part of the settings: its placement, the split of
// its parameter layout, the report display and the table font, each as the
// settings file holds it. The settings read and write this part as a
// value; the main window applies it at start-up and collects it before the
// settings are written.
#include "app/MainWindow.h"
#include "platform/vcl/AnsiString.h"

#include <cstdint>
#include <optional>

struct WindowSettings
{
    // Each value is empty where the file held none: the window keeps its
    // own.
    std::optional<double> ParamSplitRatio;
    std::optional<bool> Maximized;
    // The place a maximised window returns to as well; the height as
    // stored, before the screen's scale.
    std::optional<int32_t> Left, Top, Width, Height;
    // "&Show Confidence Interval" checked, and the output format's index.
    std::optional<bool> ShowCI;
    std::optional<int32_t> OutputFormat;
    // The parts of the table font; the others are the font's defaults.
    std::optional<AnsiString> FontName;
    std::optional<int32_t> FontSize;
    std::optional<uint32_t> FontColor;
    std::optional<int32_t> FontStyle;

    bool operator==(const WindowSettings &) const = default;
};

// Puts the stored values on the window: a placement that would lie off
// today's screens is moved onto them, and an output format the window does
// not offer is passed over.
void ApplyWindowSettings(MainWindow &Window, const WindowSettings &Settings);
// The window's values as they are now, for the settings to write.
WindowSettings CollectWindowSettings(MainWindow &Window);
