/*
 * Holds one cursor position for the whole program, starting at (0, 0), which TMouse and
 * GetCursorPos share.
 */
#include "platform/vcl/TMouse.h"

namespace {
TPoint &Position()
{
    static TPoint P;
    return P;
}
} // namespace

TPoint TMouse::CursorPos() { return Position(); }

void TMouse::SetCursorPos(TPoint P) { Position() = P; }

bool GetCursorPos(TPoint *P)
{
    if (!P)
        return false;
    *P = Position();
    return true;
}
