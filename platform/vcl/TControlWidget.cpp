#include "platform/vcl/private/TControlWidget.h"

#include "platform/vcl/TControl.h"
#include "platform/vcl/private/QtBridge.h"

#include <QEvent>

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

} // namespace

bool TControlWidget::event(QEvent *Event)
{
    // Qt's own check for a disabled widget comes in QWidget::event, after
    // the control: it must come first, or a disabled control's handlers run.
    if (!isEnabled() && IsInput(Event->type()))
        return QWidget::event(Event);
    TWidgetEvent Handed{Event};
    if (FControl && FControl->HandleWidgetEvent(Handed))
        return true;
    return QWidget::event(Event);
}
