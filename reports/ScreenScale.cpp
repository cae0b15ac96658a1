/*
 * Keeps the screen's scale relative to 96 pixels per inch, computed at first use or on request.
 */
#include "reports/ScreenScale.h"

#include "platform/vcl/TScreen.h"

#include <algorithm>

namespace {
// Zero means not yet computed, since a computed scale is at least 1.
double g_ScreenScaleFactor = 0.0;
}

void ComputeScreenScaleFactor()
{
    g_ScreenScaleFactor = std::max(Screen->PixelsPerInch() / 96.0, 1.0);
}

double ScreenScaleFactor()
{
    if (g_ScreenScaleFactor == 0.0)
        ComputeScreenScaleFactor();
    return g_ScreenScaleFactor;
}
