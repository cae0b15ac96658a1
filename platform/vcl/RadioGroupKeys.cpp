/*
 * Gives a set of radio buttons one Tab stop and lets plain arrow keys move focus and selection
 * round it. The two halves are independent: SetRadioTabStop sets focus policies when called, while
 * the event filter asks its callback for the group at each arrow press.
 */
#include "platform/vcl/private/RadioGroupKeys.h"

#include <QAbstractButton>
#include <QKeyEvent>

#include <algorithm>

// The checked button, or the first if none is checked, takes Tab focus; the others take focus by
// click. An empty group is left alone.
void SetRadioTabStop(const RadioButtons &Group)
{
    auto Stop = std::find_if(Group.begin(), Group.end(),
                             [](const QAbstractButton *B) { return B->isChecked(); });
    if (Stop == Group.end())
        Stop = Group.begin();
    for (auto It = Group.begin(); It != Group.end(); ++It)
        (*It)->setFocusPolicy(It == Stop ? Qt::StrongFocus : Qt::ClickFocus);
}

RadioArrowKeys::RadioArrowKeys(QObject *Parent,
                               std::function<RadioButtons(QAbstractButton *)> Group)
    : QObject(Parent), FGroup(std::move(Group))
{
}

bool RadioArrowKeys::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() != QEvent::KeyPress)
        return false;
    const auto *K = static_cast<QKeyEvent *>(Event);
    const bool Back = K->key() == Qt::Key_Up || K->key() == Qt::Key_Left;
    const bool On = K->key() == Qt::Key_Down || K->key() == Qt::Key_Right;
    auto *From = qobject_cast<QAbstractButton *>(Watched);
    if ((!Back && !On) || K->modifiers() != Qt::NoModifier || !From)
        return false;
    const RadioButtons Group = FGroup(From);
    const auto At = std::find(Group.begin(), Group.end(), From);
    if (At == Group.end())
        return false;
    const size_t N = Group.size();
    size_t I = static_cast<size_t>(At - Group.begin());
    // The next button that can take the focus, round the group.
    for (size_t Step = 1; Step < N; ++Step) {
        // Adding N - Step steps back without going below zero: from index 0 of 4, Back gives (0 +
        // 3) % 4 = 3.
        QAbstractButton *To = Group[(I + (Back ? N - Step : Step)) % N];
        if (!To->isEnabled() || !To->isVisibleTo(From->window()))
            continue;
        To->setFocus(Back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        To->click();
        break;
    }
    // The key is consumed even when no other button could take it.
    return true;
}
