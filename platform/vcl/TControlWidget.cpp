#include "platform/vcl/private/TControlWidget.h"

#include "platform/vcl/TControl.h"

TControlWidget::TControlWidget(TControl *AControl) : FControl(AControl)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

bool TControlWidget::event(QEvent *Event)
{
    if (FControl && FControl->HandleQtEvent(Event))
        return true;
    return QWidget::event(Event);
}
