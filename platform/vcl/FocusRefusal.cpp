// A control that refuses to give up the focus (an edit that does not end,
// a value its mask does not match) takes it back through KeepFocus. The
// gesture that asked for the focus elsewhere is then spent: the press that
// moved it, the rest of that click (moves, release, a double click) and an
// accelerator's command reach the control they were meant for no more, so
// a refused edit never lets a button, a list or a check box act behind it.
#include "platform/vcl/TWinControl.h"

#include "platform/vcl/private/FocusTrack.h"
#include "platform/vcl/private/TControlWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace {

// The widget the focus was refused to, until the gesture that asked is
// looked at; and the widget whose click is being dropped.
QPointer<QWidget> &RefusedTo()
{
    static QPointer<QWidget> W;
    return W;
}

QPointer<QWidget> &Dropped()
{
    static QPointer<QWidget> W;
    return W;
}

// For each control that is hearing that it lost the focus, the widget that
// lost it and the one it went to; the last is the innermost.
struct Leave
{
    QPointer<QWidget> From;
    QPointer<QWidget> To;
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
        if (!Watched->isWidgetType())
            return false;
        auto *W = static_cast<QWidget *>(Watched);
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return Press(W);
        case QEvent::MouseMove:
            return Dropped() == W && static_cast<QMouseEvent *>(Event)->buttons() != Qt::NoButton;
        case QEvent::MouseButtonRelease:
            if (Dropped() != W)
                return false;
            // The release ends the dropped click; a double click's second
            // press may still come, and goes the same way while the focus
            // stays refused.
            return true;
        case QEvent::Shortcut:
            return Accelerator(W);
        default:
            return false;
        }
    }

private:
    // Qt has moved the focus for the press (and a refusal taken it back)
    // before any filter hears the press itself.
    static bool Press(QWidget *W)
    {
        QPointer<QWidget> Refused = RefusedTo();
        RefusedTo() = nullptr;
        if (Refused && Related(Refused, W) && !HoldsFocus(W)) {
            Dropped() = W;
            return true;
        }
        if (Dropped() == W && !HoldsFocus(W))
            return true;
        Dropped() = nullptr;
        return false;
    }

    // An accelerator first asks for the focus, as a click does; a refusal
    // leaves its command undone.
    static bool Accelerator(QWidget *W)
    {
        // Buttons, check boxes and radio buttons take the focus for their
        // accelerator anyway; other accelerators (a label's) only move it.
        if (!qobject_cast<QAbstractButton *>(W) || W->focusPolicy() == Qt::NoFocus ||
            !W->isEnabled() || HoldsFocus(W))
            return false;
        RefusedTo() = nullptr;
        W->setFocus(Qt::ShortcutFocusReason);
        const bool Refused = RefusedTo() != nullptr && !HoldsFocus(W);
        RefusedTo() = nullptr;
        return Refused;
    }
};

} // namespace

void InstallRefusedGestureFilter()
{
    static RefusedGestureFilter *Filter = nullptr;
    if (!Filter && qApp) {
        Filter = new RefusedGestureFilter;
        qApp->installEventFilter(Filter);
    }
}

FocusLeaving::FocusLeaving(QWidget *From, QWidget *To) { Leaves().push_back({From, To}); }

FocusLeaving::~FocusLeaving() { Leaves().pop_back(); }

void TWinControl::KeepFocus()
{
    InstallRefusedGestureFilter();
    // The widget the focus went to as it left this control is the one
    // whose gesture is spent, though the message that told why has taken
    // the focus since; outside a loss of its focus, the widget that has it
    // now.
    QWidget *To = QApplication::focusWidget();
    for (auto L = Leaves().rbegin(); L != Leaves().rend(); ++L)
        if (Related(FWidget, L->From)) {
            To = L->To;
            break;
        }
    if (To && !Related(FWidget, To))
        RefusedTo() = To;
    if (CanFocus())
        TWinControl::SetFocus();
}
