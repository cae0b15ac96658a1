#include "platform/vcl/private/TControlWidget.h"

#include "platform/vcl/TControl.h"
#include "platform/vcl/private/QtBridge.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

TControlWidget::TControlWidget(TControl *AControl) : FControl(AControl)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

namespace {

// The events a user gives: a disabled widget hears none of them.
bool IsInput(QEvent::Type Type)
{
    switch (Type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return true;
    default:
        return false;
    }
}

// The moves of a held button and its release: the events the window
// system hands to the control that holds the mouse.
bool IsHeldMouse(const QEvent *Event)
{
    if (Event->type() == QEvent::MouseButtonRelease)
        return true;
    return Event->type() == QEvent::MouseMove &&
           static_cast<const QMouseEvent *>(Event)->buttons() != Qt::NoButton;
}

} // namespace

bool TControlWidget::event(QEvent *Event)
{
    // Qt's own check for a disabled widget comes in QWidget::event, after
    // the control: it must come first, or a disabled control's handlers run.
    if (!isEnabled() && IsInput(Event->type()))
        return QWidget::event(Event);
    // Qt gives the moves and the release to the widget that took the press;
    // a control that took the mouse since (an editor handed the press, a
    // list handed the drag) hears them instead, at points of its own.
    if (FControl && IsHeldMouse(Event)) {
        TControl *Holder = GetCapture();
        QWidget *Target = Holder && Holder != FControl ? Holder->Widget() : nullptr;
        if (Target && Target->isVisible()) {
            const auto *M = static_cast<const QMouseEvent *>(Event);
            const QPointF Global = M->globalPosition();
            QMouseEvent Handed(M->type(), Target->mapFromGlobal(Global), Global, M->button(),
                               M->buttons(), M->modifiers());
            QApplication::sendEvent(Target, &Handed);
            return true;
        }
    }
    TWidgetEvent Handed{Event};
    if (FControl && FControl->HandleWidgetEvent(Handed))
        return true;
    // A Tab the control leaves to the window moves the focus, Qt's way;
    // that is all the key does. Left unaccepted it would go on to each
    // parent, and each would move the focus once more (or, where the
    // control losing it refuses, ask again).
    if (Event->type() == QEvent::KeyPress) {
        const auto *K = static_cast<const QKeyEvent *>(Event);
        const bool Plain = !(K->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        const bool Back = K->key() == Qt::Key_Backtab ||
                          (K->key() == Qt::Key_Tab && (K->modifiers() & Qt::ShiftModifier));
        if (Plain && (Back || K->key() == Qt::Key_Tab) && focusNextPrevChild(!Back)) {
            Event->accept();
            return true;
        }
    }
    return QWidget::event(Event);
}
