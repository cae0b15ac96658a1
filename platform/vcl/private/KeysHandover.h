#pragma once
// The keys typed, in one order. Only the window layer's sources include
// this.
#include <functional>

class QWidget;

// Once installed, every key the window system gives the program goes on in
// the order typed, each once the keys before it have had their effect
// (they have been handled, and so have the events they posted), to the
// control with the focus in the window that is to have the keys then: the
// modal window showing, else a window a key opened (once it shows), else
// the window with the keys; the window under a window that is closing,
// once it has gone; an open menu. A key typed with no window opening or
// closing goes on at once, as Qt gives it; one typed while keys wait, or
// one Qt would drop, waits with them, a second at most. Under X the keys
// are seen as the window system sent them, before Qt reads them: one that
// waits there is sent again by the X server once its turn comes, and the
// program gives a window that is to have the keys the keys at the server
// as soon as it is on the screen. A window of the program (a form, a
// message box, any of Qt's dialogs) that has the keys and is about to
// leave the screen (hidden, closed or destroyed) first gives them to the
// window under it, at the window system itself, before it goes: left to
// the window manager, the keys would go to no window until it hands them
// on. Under: a modal window still showing (the one it stands over first),
// else the first window it stands over that shows, else the main window.
// Closing tells a window that is about to close (a modal form whose result
// is set). Installed once; later calls do nothing.
void InstallKeysHandover(std::function<bool(const QWidget *)> Closing);

// Whether the user has moved the keys to another program: the X server
// gives them to a window of another program (not to none, nor to the
// window manager). The program then takes them back by no request of its
// own: keys typed before that are dropped, and no window of the program is
// given them until the user gives them back. False where there is no X
// server.
bool KeysWithAnotherProgram();
