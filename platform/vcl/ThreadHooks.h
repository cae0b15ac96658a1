#pragma once
// Hooks on the input of every window of the program: a mouse hook that sees
// each button press with the control under it, and a call-window hook that
// sees each change of window activation. Both see the event before the
// window does and pass it on; they cannot swallow it. Tests reach them
// through the same events real input sends.
#include "platform/vcl/TPoint.h"

#include <cstdint>
#include <functional>

class TWinControl;

using HHOOK = void *;

constexpr int32_t WH_CALLWNDPROC = 4;
constexpr int32_t WH_MOUSE = 7;

// Presses on a window's frame and the activation message.
constexpr uint32_t WM_NCACTIVATE = 0x0086;
constexpr uint32_t WM_NCLBUTTONDOWN = 0x00A1;
constexpr uint32_t WM_NCRBUTTONDOWN = 0x00A4;

// What the mouse hook is told of a press: where (screen coordinates) and
// the control of the window under the mouse (none for a window of no
// control).
struct TMouseHookStruct
{
    TPoint Pt;
    TWinControl *Window;
};

// Message is the press (WM_LBUTTONDOWN, WM_RBUTTONDOWN, or the frame's
// WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN).
using TMouseHookProc = std::function<void(uint32_t Message, const TMouseHookStruct &Data)>;
// Message is WM_NCACTIVATE; Window the control of the window whose
// activation changes, if any.
using TCallWndHookProc = std::function<void(uint32_t Message, TWinControl *Window)>;

HHOOK SetMouseHook(TMouseHookProc Proc);
HHOOK SetCallWndHook(TCallWndHookProc Proc);
// Removes a hook; false when it was not installed.
bool UnhookWindowsHookEx(HHOOK Hook);
// A window of the program takes the activation without waiting for the
// window system (a modal form as it opens): the call-window hooks hear of
// it at once.
void NoteActivation(TWinControl *Window);
// The number of hooks installed (tests).
int32_t InstalledHookCount();
