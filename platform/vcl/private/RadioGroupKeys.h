#pragma once
// The keyboard of a group of radio buttons, as a dialog gives it: the group
// is one Tab stop, its checked button (the first button while none is
// checked), and the arrow keys move the focus within the group, round from
// the last button to the first, checking the button they reach as a click
// would. A radio group's items form a group, and so do the radio buttons
// that share a parent. Only the window layer's sources include this.
#include <QObject>

#include <functional>
#include <vector>

class QAbstractButton;

using RadioButtons = std::vector<QAbstractButton *>;

// Makes the group's checked button (else its first) its one Tab stop; every
// other button still takes the focus from a click.
void SetRadioTabStop(const RadioButtons &Group);

// Watches the buttons it is installed on for the arrow keys; Group gives
// the buttons of the group a watched button belongs to, in their order.
class RadioArrowKeys : public QObject
{
public:
    RadioArrowKeys(QObject *Parent, std::function<RadioButtons(QAbstractButton *)> Group);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    std::function<RadioButtons(QAbstractButton *)> FGroup;
};
