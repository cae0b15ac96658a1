#pragma once
// The Qt side of a standard control: the Qt widget that fills the control's
// own widget, and the filter that hands its keys and focus changes to the
// control's events. Only the window layer's sources include this.
#include "platform/vcl/TStdControl.h"
#include "platform/vcl/TShiftState.h"

#include <QObject>
#include <QWidget>

class QKeyEvent;

class TStdControlInner : public QObject
{
public:
    TStdControlInner(TStdControl *AControl, QWidget *AWidget);

    QWidget *Widget() const { return FWidget; }
    template <class W> W *As() const { return static_cast<W *>(FWidget); }
    // The control is going away: the face's last events are Qt's alone.
    void Detach() { FControl = nullptr; }

    // Places a Qt widget inside the control, filling it.
    static void Embed(TStdControl *AControl, QWidget *AWidget);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    TStdControl *FControl;
    QWidget *FWidget;
};

// The virtual-key code of a Qt key (0 for keys the controls never compare),
// and the shift state of Qt's modifiers.
uint16_t VirtualKeyOfQtKey(int QtKey);
TShiftState ShiftOfQtModifiers(Qt::KeyboardModifiers Modifiers);
