// A control that refuses to give up the focus (an edit that does not end,
// a value its mask does not match) takes it back through KeepFocus. The
// gesture that asked for the focus elsewhere is then spent, and nothing
// after it: the press that asked, the rest of that click (moves, a double
// click, the release), a turn of the wheel, or an accelerator's command
// reach the control they were meant for no more, so a refused edit never
// lets a button, a list or a check box act behind it; the next click is
// the user's again, wherever it goes.
#include "platform/vcl/TWinControl.h"

#include "platform/vcl/private/FocusTrack.h"
#include "platform/vcl/private/TControlWidget.h"

#include <QAbstractButton>
#include <QShortcutEvent>
#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <vector>

namespace {

// The one gesture a refusal spends, until it is over. Qt moves the focus
// for a press before any filter hears the press (a standard control's), so
// the press may still be to come; a control that draws itself asks for
// the focus while it hears its press, so then only the rest is. A spent
// click is followed by the second click of its double click, if the user
// gave one: Widget is kept for it (Doubled) until the next press or key.
struct Spending
{
    QPointer<QWidget> Widget;
    bool PressCame = false;
    bool Active = false;
    bool Doubled = false;
};

Spending &Spent()
{
    static Spending S;
    return S;
}

// The widget that took the press of the mouse gesture under way, until its
// last button is let go.
QPointer<QWidget> &Pressed()
{
    static QPointer<QWidget> W;
    return W;
}

// How many refusals there were; an accelerator looks whether its own
// focus change added one.
int &Refusals()
{
    static int N = 0;
    return N;
}

// For each control that is hearing that it lost the focus, the widget that
// lost it, the one it went to, and whether a press of the mouse moved it;
// the last is the innermost.
struct Leave
{
    QPointer<QWidget> From;
    QPointer<QWidget> To;
    bool ByPress;
};

std::vector<Leave> &Leaves()
{
    static std::vector<Leave> L;
    return L;
}

bool Related(const QWidget *A, const QWidget *B)
{
    return A && B && (A == B || A->isAncestorOf(B) || B->isAncestorOf(A));
}

// Whether the focus is on W, inside it, on the widget it hands its focus
// to, or on the control W is part of (a list's viewport is its list's).
bool HoldsFocus(QWidget *W)
{
    QWidget *F = QApplication::focusWidget();
    if (!F || !W)
        return false;
    return F == W || W->isAncestorOf(F) || (W->focusProxy() && Related(W->focusProxy(), F)) ||
           (!F->isWindow() && F->isAncestorOf(W));
}

class RefusedGestureFilter : public QObject
{
protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (!Watched->isWidgetType()) {
            // Qt gives the focus for a double click's second press before
            // the widget's filters hear it: it is stopped at its window.
            if (Event->type() == QEvent::MouseButtonDblClick && Watched->isWindowType())
                return SecondClick(static_cast<QWindow *>(Watched),
                                   static_cast<QMouseEvent *>(Event));
            return false;
        }
        auto *W = static_cast<QWidget *>(Watched);
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return Press(W, static_cast<QMouseEvent *>(Event));
        case QEvent::MouseMove:
            return static_cast<QMouseEvent *>(Event)->buttons() != Qt::NoButton && Rest(W);
        case QEvent::MouseButtonRelease:
            return Release(W, static_cast<QMouseEvent *>(Event));
        case QEvent::Wheel:
            // A turn of the wheel is a gesture of one event; one that gave
            // the focus to a control that takes it so is spent whole.
            return Single(W);
        case QEvent::KeyPress:
            // A key is a gesture of its own: a spent one is over, and a
            // press that has not come will not.
            Spent() = {};
            return false;
        case QEvent::Shortcut:
            return Accelerator(W, static_cast<QShortcutEvent *>(Event));
        default:
            return false;
        }
    }

private:
    static bool Press(QWidget *W, const QMouseEvent *E)
    {
        Spending &S = Spent();
        const bool Fresh =
            E->type() == QEvent::MouseButtonPress && E->buttons() == Qt::MouseButtons(E->button());
        if (S.Active && !S.PressCame) {
            if (Single(W))
                return true;
        } else if (S.Active && !Fresh && Related(S.Widget, W)) {
            return true;
        }
        // A new press: a spent gesture whose release never came (a message
        // that was up took it) is over.
        if (Fresh) {
            S = {};
            Pressed() = W;
        }
        return false;
    }

    // The press, double click or turn of the wheel whose focus change was
    // refused, which the filter hears only now; anything else means none
    // is coming.
    static bool Single(QWidget *W)
    {
        Spending &S = Spent();
        if (!S.Active || S.PressCame)
            return false;
        if (Related(S.Widget, W) && !HoldsFocus(W)) {
            S.Widget = W;
            S.PressCame = true;
            return true;
        }
        S = {};
        return false;
    }

    // The moves of a spent click's button.
    static bool Rest(QWidget *W)
    {
        const Spending &S = Spent();
        return S.Active && S.PressCame && Related(S.Widget, W);
    }

    // The release ends the gesture once no button is held, but for the
    // second click of a spent click's double click.
    static bool Release(QWidget *W, const QMouseEvent *E)
    {
        const bool Spend = Rest(W);
        if (E->buttons() == Qt::NoButton) {
            Spending &S = Spent();
            S = Spend ? Spending{S.Widget, false, false, true} : Spending{};
            Pressed() = nullptr;
        }
        return Spend;
    }

    // The second press of a double click whose first click was spent,
    // where the window system hands it to Qt: spent too, with its moves
    // and release, before Qt gives the focus for it (which would ask again
    // and tell the refusal twice).
    static bool SecondClick(QWindow *Window, const QMouseEvent *E)
    {
        Spending &S = Spent();
        if (!S.Doubled)
            return false;
        QWidget *Top = nullptr;
        for (QWidget *T : QApplication::topLevelWidgets())
            if (T->windowHandle() == Window)
                Top = T;
        QWidget *Under = Top ? Top->childAt(E->position().toPoint()) : nullptr;
        if (!Under)
            Under = Top;
        if (!Related(S.Widget, Under)) {
            S = {};
            return false;
        }
        S = {S.Widget, true, true, false};
        return true;
    }

    // An accelerator first asks for the focus, as a click does; a refusal
    // leaves its command undone.
    static bool Accelerator(QWidget *W, const QShortcutEvent *Shortcut)
    {
        // Buttons, check boxes and radio buttons take the focus for their
        // accelerator anyway; other accelerators (a label's) only move it.
        auto *Button = qobject_cast<QAbstractButton *>(W);
        if (!Button || !W->isEnabled())
            return false;
        if (W->focusPolicy() != Qt::NoFocus && !HoldsFocus(W)) {
            const int Before = Refusals();
            W->setFocus(Qt::ShortcutFocusReason);
            if (Refusals() != Before && !HoldsFocus(W))
                return true;
        }
        // Clicked now, as the key is read: Qt would click a tenth of a
        // second later, and the keys typed meanwhile would act before the
        // click, in this window rather than in the one the click opens.
        if (Shortcut->isAmbiguous())
            return false;
        Button->click();
        return true;
    }
};

// Spends the rest of the press under way when the widget hearing it is
// Hearing or one related to it; answers the control that heard the press,
// whose next press is no second click of a double click by the layer's
// clock either.
TWinControl *SpendPressOf(QWidget *Hearing)
{
    if (!Pressed() || !Related(Hearing, Pressed()))
        return nullptr;
    Spent() = {Pressed(), true, true};
    return ControlOf(Pressed());
}

} // namespace

void InstallRefusedGestureFilter()
{
    static RefusedGestureFilter *Filter = nullptr;
    if (!Filter && qApp) {
        Filter = new RefusedGestureFilter;
        qApp->installEventFilter(Filter);
    }
}

FocusLeaving::FocusLeaving(QWidget *From, QWidget *To, int Reason)
{
    // A press moves the focus with this reason; so does a turn of the wheel
    // over a control that takes the focus by the wheel.
    Leaves().push_back({From, To, Reason == Qt::MouseFocusReason});
}

FocusLeaving::~FocusLeaving() { Leaves().pop_back(); }

void TWinControl::KeepFocus()
{
    InstallRefusedGestureFilter();
    ++Refusals();
    // The widget the focus went to as it left this control is the one
    // whose gesture is spent, though the message that told why has taken
    // the focus since; outside a loss of its focus, the widget that has it
    // now.
    QWidget *To = QApplication::focusWidget();
    bool ByPress = false;
    for (auto L = Leaves().rbegin(); L != Leaves().rend(); ++L)
        if (Related(FWidget, L->From)) {
            To = L->To;
            ByPress = L->ByPress;
            break;
        }
    if (To && !Related(FWidget, To)) {
        if (ByPress)
            // Qt moved the focus for a press (or a turn of the wheel) that
            // its widget hears next.
            Spent() = {To, false, true};
        else if (Pressed() && Related(To, Pressed()))
            // The control asked for the focus as it heard its press.
            if (TWinControl *Heard = SpendPressOf(To))
                Heard->FLastDownValid = false;
        // A key or the program moved the focus: the key has done all it
        // does, and the program's call is its own.
    }
    if (CanFocus())
        TWinControl::SetFocus();
}

void TWinControl::SpendPress()
{
    // Whatever else took the mouse meanwhile (a message answered with a
    // click), the next press here is no second click of this one.
    FLastDownValid = false;
    if (TWinControl *Heard = SpendPressOf(FWidget))
        Heard->FLastDownValid = false;
}
