#pragma once
// The keys after a window of the program closes: the program's forms, Qt's
// own dialogs and message boxes alike. Only the window layer's sources
// include this.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

// Once a window of the program that may hold the keys goes (hidden or
// destroyed), the window under it is asked for the activation, and asked
// again while the window system gives it to none of the program's windows:
// a window manager busy with windows that came and went (a window shown and
// gone within one piece of work, which it activates late) may otherwise
// leave the keys with itself. Under: the modal window showing, else the
// first of the windows that the closed one belongs to, innermost first,
// that shows and is enabled, else the main window. Owners names those
// windows for a window of the program (its owner forms); for Qt's dialogs
// they are their parents' windows. Installed once; later calls do nothing.
void InstallKeysAfterClosing(std::function<std::vector<QWidget *>(const QWidget *)> Owners);
