#include "app/WindowSettings.h"

#include "platform/vcl/TScreen.h"
#include "reports/ScreenScale.h"

#include <algorithm>
#include <cmath>

namespace {

// Larger than any screen, smaller than any window system's limit.
constexpr double MaxWindowSide = 100000;

// A stored placement on the screens of today: no larger than the desktop,
// and wholly on it, so that a window left on a screen that is gone, or
// stored with an impossible size, comes back where the user can reach it.
void FitPlacementToScreen(int32_t &Left, int32_t &Top, int32_t &Width, int32_t &Height)
{
    const int32_t DesktopWidth = std::max(Screen->DesktopWidth(), 1);
    const int32_t DesktopHeight = std::max(Screen->DesktopHeight(), 1);
    Width = std::clamp(Width, 1, DesktopWidth);
    Height = std::clamp(Height, 1, DesktopHeight);
    Left = std::clamp(Left, 0, DesktopWidth - Width);
    Top = std::clamp(Top, 0, DesktopHeight - Height);
}

} // namespace

void ApplyWindowSettings(MainWindow &Window, const WindowSettings &S)
{
    if (S.ParamSplitRatio)
        Window.SetParamSplitRatio(*S.ParamSplitRatio);
    if (S.Maximized)
        Window.SetMaximized(*S.Maximized);
    if (S.Left || S.Top || S.Width || S.Height) {
        int32_t L, T, W, H;
        Window.GetPlacement(L, T, W, H);
        L = S.Left.value_or(L);
        T = S.Top.value_or(T);
        W = S.Width.value_or(W);
        if (S.Height)
            H = static_cast<int32_t>(
                std::clamp(*S.Height * ScreenScaleFactor(), -MaxWindowSide, MaxWindowSide));
        FitPlacementToScreen(L, T, W, H);
        Window.SetPlacement(L, T, W, H);
    }
    if (S.ShowCI) {
        Window.SetShowConfidenceIntervalChecked(!*S.ShowCI);
        Window.ShowConfidenceIntervalClick();
    }
    if (S.OutputFormat && *S.OutputFormat >= 0 && *S.OutputFormat < Window.OutputFormatCount()) {
        Window.SetOutputFormatIndex(*S.OutputFormat);
        Window.OutputFormatChange();
    }
    TableFont Font;
    Font.Name = S.FontName.value_or(Font.Name);
    Font.Size = S.FontSize.value_or(Font.Size);
    Font.Color = S.FontColor.value_or(Font.Color);
    Font.Style = S.FontStyle.value_or(Font.Style);
    Window.SetTableFont(Font);
}

WindowSettings CollectWindowSettings(MainWindow &Window)
{
    WindowSettings S;
    S.ParamSplitRatio = Window.ParamSplitRatio();
    S.Maximized = Window.Maximized();
    int32_t L, T, W, H;
    Window.GetPlacement(L, T, W, H);
    S.Left = L;
    S.Top = T;
    S.Width = W;
    // The height is read back multiplied by the scale: it is stored
    // unscaled so that it stays the same from one start to the next.
    S.Height = static_cast<int32_t>(std::lround(H / ScreenScaleFactor()));
    S.ShowCI = Window.ShowConfidenceIntervalChecked();
    S.OutputFormat = Window.OutputFormatIndex();
    const TableFont Font = Window.GetTableFont();
    S.FontName = Font.Name;
    S.FontSize = Font.Size;
    S.FontColor = Font.Color;
    S.FontStyle = Font.Style;
    return S;
}
