#pragma once
// Where the focus came from: the window that lost it last, so that the
// window gaining it hears which one that was (WM_SETFOCUS), as the platform
// tells it. Only the window layer's sources include this.
class QWidget;
class TWinControl;

// A control's own widget has just lost the focus.
void NoteFocusLeft(QWidget *ControlWidget);
// The control whose widget lost the focus last, if it still exists; asked
// once, by the window gaining the focus.
TWinControl *FocusLeftLast();
// The control a widget belongs to: the nearest control widget at or above
// it in its window.
TWinControl *ControlOf(QWidget *W);
// Makes the window of W the active one before one of its controls takes
// the focus. A window that takes no focus of its own (a drop-down) is not
// asked to activate: the window system refuses it, and Qt says so on the
// error stream.
void ActivateWindowOf(QWidget *W);
// Held while a control hears that its widget (From) lost the focus: the
// widget the focus went to then (To), whose gesture a refusal to let the
// focus go (TWinControl::KeepFocus) spends, and the reason Qt gave for the
// move (Qt::FocusReason): a press moves the focus before its widget hears
// the press. By the time the control
// refuses, the message that told the user why may have moved the focus
// on: under a window manager the window gets it back only some time after
// the message has gone.
class FocusLeaving
{
public:
    FocusLeaving(QWidget *From, QWidget *To, int Reason);
    ~FocusLeaving();
    FocusLeaving(const FocusLeaving &) = delete;
    FocusLeaving &operator=(const FocusLeaving &) = delete;
};
// Makes a gesture whose focus change a control refused (TWinControl::
// KeepFocus) do nothing more; installed once, before the first form's
// controls can take the focus.
void InstallRefusedGestureFilter();
