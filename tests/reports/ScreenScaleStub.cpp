// The shell computes the screen scale from the screen; the report tests run
// at the designed size, or at the scale a test sets.
#include "reports/ScreenScale.h"

double g_TestScreenScale = 1.0;

double ScreenScaleFactor() { return g_TestScreenScale; }
