#pragma once
// What all grids share for the life of the process: the cursors shown over
// the row bar and the heading, the twelve small pictures the grid draws
// (row marks, the combo arrow, the detail dots, the sort marks and the spin
// arrows) and the 8 x 8 dotted pattern. The first grid made starts the
// unit and the last one gone ends it; the cursors stay with the process.
#include "platform/vcl/TCursor.h"

#include <cstdint>

class TBitmap;

// The grid's own cursors, under program cursor numbers.
inline constexpr TCursor crTsArrowRev = 101;
inline constexpr TCursor crTsHorArrowRight = 102;
inline constexpr TCursor crTsVertArrowDown = 103;

enum TtsUnitBitmap : uint8_t {
    ubDotArrowRight,
    ubInsertRow,
    ubChangedRow,
    ubArrowCombo,
    ubButDetail,
    ubSortUp,
    ubSortDown,
    ubSortBullet,
    ubSpinUp,
    ubSpinDown,
    ubSpinLeft,
    ubSpinRight,
    ubBitmapCount
};

class TSGridUnit
{
public:
    static void StartUp();
    static void ShutDown();
    static int32_t StartCount();
    // None while the unit is not started.
    static TBitmap *Bitmap(TtsUnitBitmap Which);
    // Each pixel (x, y) white when x + y is odd, black when even.
    static TBitmap *Pattern();
    static const char *BitmapName(TtsUnitBitmap Which);
};
