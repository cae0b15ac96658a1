// The screen scale: max(pixels per inch / 96, 1). Row heights the reports
// set in grids, and the sizes of the program's windows, are multiplied by it.
#pragma once

// The scale as last computed; the first call computes it.
double ScreenScaleFactor();
// Computes the scale from the screen again: once at start-up, and in tests
// after they set the screen's pixels per inch.
void ComputeScreenScaleFactor();
