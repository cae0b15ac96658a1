#pragma once
// Cursors by number, as the class library numbers them: the built-in ones
// are negative, a program adds its own under positive numbers.
#include <cstdint>

class QCursor;

using TCursor = int16_t;

constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

// The process-wide table of cursors, built-in and added.
class TCursors
{
public:
    // The cursor shown for a number; an unknown number shows the arrow
    // (the Qt shape, for the layer's own code).
    static QCursor Get(TCursor Cursor);
    // Adds or replaces a program cursor (made from a picture, or a shape).
    static void Set(TCursor Cursor, const QCursor &Shape);
    static bool Has(TCursor Cursor);
};
