#include "platform/vcl/private/TControlWidget.h"

#include "platform/vcl/TControl.h"
#include "platform/vcl/private/QtBridge.h"

TControlWidget::TControlWidget(TControl *AControl) : FControl(AControl)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

bool TControlWidget::event(QEvent *Event)
{
    TWidgetEvent Handed{Event};
    if (FControl && FControl->HandleWidgetEvent(Handed))
        return true;
    return QWidget::event(Event);
}
