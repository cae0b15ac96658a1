#pragma once
// The keys when a window of the program leaves the screen. Only the window
// layer's sources include this.
#include <functional>

class QWidget;

// Once installed, a window of the program (a form, a message box, any of
// Qt's dialogs) that has the keys and is about to leave the screen (hidden,
// closed or destroyed) first gives them to the window under it, at the
// window system itself, before it goes. Left to the window manager, the
// keys would go to no window from the moment it goes until the window
// manager, busy or slow, hands them on, and every key typed meanwhile would
// be lost. Under: a modal window still showing (the one it stands over
// first), else the first window it stands over that shows, else the main
// window. A key the window system gave a window of the program that has
// gone before the program read it goes to the window that has the keys
// then. Keys typed as a modal window opens, which the window system gives
// the window under it until the window manager hands the new one the keys
// (and which Qt would drop, the new window keeping them from the one under
// it), are held as the window system sent them, the new window is given
// the keys as soon as it is on the screen, and they are sent to it again,
// in the order typed; a key waits a second at most, then goes to the
// window with the keys. Where the window system is not X (offscreen),
// nothing of this is done. On every window system:
// a key that reaches a window as it closes (typed in the same burst as the
// key that closes it) is given on from the event loop once the window has
// gone, with the keys typed after it, in the order typed, to the window
// with the keys then; a key that reaches a window that shows before Qt has
// taken it for the active window makes it the active one first, so that its
// shortcuts and menu letters see it. Closing tells a window that is about
// to close (a modal form whose result is set).
// Installed once; later calls do nothing.
void InstallKeysHandover(std::function<bool(const QWidget *)> Closing);
