/*
 * Turns placement flags into calls on a control, and sounds the beep while keeping its running
 * count.
 */
#include "platform/vcl/WindowPos.h"

#include <QApplication>
#include <QWidget>

namespace {
uint32_t Beeps = 0;
}

bool SetWindowPos(TControl *Control, int32_t X, int32_t Y, int32_t CX, int32_t CY, uint32_t Flags)
{
    if (Control == nullptr)
        return false;
    const bool Move = !(Flags & SWP_NOMOVE);
    const bool Size = !(Flags & SWP_NOSIZE);
    // SetBounds takes all four values, so a kept pair is read back: SWP_NOSIZE alone passes X, Y
    // and the current Width, Height.
    if (Move || Size)
        Control->SetBounds(Move ? X : Control->Left(), Move ? Y : Control->Top(),
                           Size ? CX : Control->Width(), Size ? CY : Control->Height());
    if (Flags & SWP_SHOWWINDOW)
        Control->Show();
    // Tested after SWP_SHOWWINDOW, so with both flags set Hide is called last.
    if (Flags & SWP_HIDEWINDOW)
        Control->Hide();
    if (!(Flags & SWP_NOZORDER) && Control->Widget())
        Control->Widget()->raise();
    return true;
}

bool MessageBeep(uint32_t)
{
    ++Beeps;
    QApplication::beep();
    return true;
}

uint32_t MessageBeepCount() { return Beeps; }
