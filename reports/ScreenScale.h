// The screen scale: max(pixels per inch / 96, 1), computed once by the
// shell's window utilities. Row heights the reports set in grids are
// multiplied by it. The reports only call it; the shell defines it.
#pragma once

double ScreenScaleFactor();
