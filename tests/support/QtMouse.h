#pragma once
// The mouse as the window system hands it to Qt: each event enters at the
// top-level window under the control and Qt itself picks the widget that
// hears it (the one under the mouse, or the one that took the press while a
// button is held). Tests use it to see what a user's real mouse does, where
// the simulated input would hide a difference.
#include "platform/vcl/TControl.h"
#include "platform/vcl/private/TControlWidget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointF>
#include <QWidget>
#include <QWindow>

// Qt's own entry for a window system's mouse event (exported by QtGui).
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow *window, const QPointF &local, const QPointF &global,
                                      Qt::MouseButtons state, Qt::MouseButton button,
                                      QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);

namespace QtMouse {

inline void Send(TControl *Control, QEvent::Type Type, int32_t X, int32_t Y, Qt::MouseButton Button,
                 Qt::MouseButtons Held)
{
    // Events well apart in time: two presses are never one double click.
    static int Stamp = 0;
    Stamp += 10000;
    QWidget *W = Control->Widget();
    QWindow *Window = W->window()->windowHandle();
    const QPointF Global = W->mapToGlobal(QPointF(X, Y));
    qt_handleMouseEvent(Window, Window->mapFromGlobal(Global), Global, Held, Button, Type,
                        Qt::NoModifier, Stamp);
    QCoreApplication::processEvents();
}

inline void Down(TControl *Control, int32_t X, int32_t Y)
{
    Send(Control, QEvent::MouseButtonPress, X, Y, Qt::LeftButton, Qt::LeftButton);
}

inline void Move(TControl *Control, int32_t X, int32_t Y, bool LeftDown)
{
    Send(Control, QEvent::MouseMove, X, Y, Qt::NoButton, LeftDown ? Qt::LeftButton : Qt::NoButton);
}

inline void Up(TControl *Control, int32_t X, int32_t Y)
{
    Send(Control, QEvent::MouseButtonRelease, X, Y, Qt::LeftButton, Qt::NoButton);
}

} // namespace QtMouse
