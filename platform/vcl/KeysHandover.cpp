#include "platform/vcl/private/KeysHandover.h"
#include "platform/vcl/private/TControlWidget.h"

#include "platform/vcl/TApplication.h"
#include "platform/vcl/TForm.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QTimerEvent>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace {

// A marker on a window whose leaving is watched.
const char *const WatchedProperty = "perlixKeysHandedOn";

xcb_connection_t *XConnection()
{
    auto *X11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return X11 ? X11->connection() : nullptr;
}

// A window of its own that may hold the keys: no pop-up, tool tip or
// drop-down, none that refuses the focus.
bool MayHoldKeys(const QWindow *W)
{
    if (!W || !W->isTopLevel())
        return false;
    const Qt::WindowType Type = W->type();
    if (Type == Qt::Popup || Type == Qt::ToolTip || Type == Qt::SplashScreen || Type == Qt::Desktop)
        return false;
    return !(W->flags() & (Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint));
}

bool Usable(const QWindow *W, const QWindow *Leaving)
{
    return W && W != Leaving && MayHoldKeys(W) && W->isVisible() &&
           !(W->windowStates() & Qt::WindowMinimized);
}

// The window the keys go to once Leaving has gone.
QWindow *WindowUnder(const QWindow *Leaving)
{
    // A modal window that stays: the keys may go nowhere else. One that
    // Leaving stands over comes first.
    QWindow *Modal = nullptr;
    for (QWindow *W : QGuiApplication::topLevelWindows())
        if (W->modality() != Qt::NonModal && Usable(W, Leaving))
            Modal = W;
    for (QWindow *W = Leaving ? Leaving->transientParent() : nullptr; W; W = W->transientParent())
        if (Usable(W, Leaving) && (!Modal || W->modality() != Qt::NonModal))
            return W;
    if (Modal)
        return Modal;
    if (Application && Application->MainForm())
        if (QWindow *Main = Application->MainForm()->Widget()->windowHandle();
            Usable(Main, Leaving))
            return Main;
    return nullptr;
}

// The window whose leaving holds the X server, until it has gone.
QPointer<QWindow> &HeldFor()
{
    static QPointer<QWindow> Window;
    return Window;
}

void LetServerGo()
{
    if (xcb_connection_t *C = XConnection(); C && HeldFor()) {
        HeldFor() = nullptr;
        xcb_ungrab_server(C);
        xcb_flush(C);
    }
}

// Since when the keys are on their way from a window that left to the one
// under it, until the program has taken that one for the window with the
// keys (KeysOnTheirWay).
QElapsedTimer &HandOverSince()
{
    static QElapsedTimer Since;
    return Since;
}

// Told before Leaving leaves the screen. The X server serves the program
// alone from here until Leaving has gone (LetServerGo): the window manager
// may otherwise give Leaving the keys (late, for its showing) between the
// look at where they are and its going, and they would go to no window.
void Leaves(QWindow *Leaving)
{
    xcb_connection_t *C = XConnection();
    if (!C || !Leaving->handle() || !MayHoldKeys(Leaving))
        return;
    HandOverSince().start();
    LetServerGo();
    xcb_grab_server(C);
    HeldFor() = Leaving;
    // Let go once Leaving has gone (its hide event), and at the latest when
    // the program next waits for events.
    QTimer::singleShot(0, qApp, &LetServerGo);
    const xcb_window_t Id = static_cast<xcb_window_t>(Leaving->winId());
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> Focus(
        xcb_get_input_focus_reply(C, xcb_get_input_focus(C), nullptr), &std::free);
    if (!Focus || Focus->focus != Id)
        return;
    QWindow *Under = WindowUnder(Leaving);
    if (!Under)
        return;
    // Now rather than at the time of an event: the window manager's own
    // hand-over, should it come later for an earlier event, is then
    // refused, and the keys stay where they were put.
    xcb_set_input_focus(C, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(Under->winId()),
                        XCB_CURRENT_TIME);
}

// Whether Id is a window of the program that shows (a window of its own,
// or a native window inside one).
bool Showing(xcb_window_t Id)
{
    for (QWindow *W : QGuiApplication::allWindows())
        if (W->handle() && static_cast<xcb_window_t>(W->winId()) == Id)
            return W->isVisible();
    return false;
}

// The window of the program that has the keys now, else the one that is
// to have them.
QWindow *WindowWithKeys()
{
    if (QWindow *Focus = QGuiApplication::focusWindow(); Usable(Focus, nullptr))
        return Focus;
    return WindowUnder(nullptr);
}

// A key the window system gave a window that has gone since (typed while
// the program was busy closing it, before the keys were handed on) goes to
// the window that has the keys when the program reads it, as keys typed
// ahead do: Qt would drop it with the window.
class KeysTypedAhead : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &Type, void *Message, qintptr *) override
    {
        if (Type != "xcb_generic_event_t")
            return false;
        auto *Event = static_cast<xcb_generic_event_t *>(Message);
        const uint8_t Kind = Event->response_type & 0x7f;
        if (Kind != XCB_KEY_PRESS && Kind != XCB_KEY_RELEASE)
            return false;
        // A key release has the same layout.
        auto *Key = reinterpret_cast<xcb_key_press_event_t *>(Event);
        if (Showing(Key->event))
            return false;
        if (QWindow *Now = WindowWithKeys()) {
            Key->event = static_cast<xcb_window_t>(Now->winId());
            Key->child = XCB_NONE;
        }
        return false;
    }
};

// Keys that reach the program while the keys are on their way from a window
// that closes to the window under it. Typed in the same burst as the key
// that closes it, they reach the program addressed to the closing window,
// or to the window under it before the program has taken that one for the
// window with the keys; its shortcuts and the menu bar's letters, which
// answer only in the active window, would not see them, and a window that
// has gone drops them. Such a key waits, and every key after it, until the
// program has taken a window that shows for the one with the keys; then
// they reach it in the order typed, as keys typed a moment later would.
// A key that waits longer than a second (the window system gave the keys
// to another program meanwhile) reaches the window that has the keys then.
class KeysOnTheirWay : public QObject
{
public:
    explicit KeysOnTheirWay(std::function<bool(const QWidget *)> Closing)
        : FClosing(std::move(Closing))
    {
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        const QEvent::Type Type = Event->type();
        if (Type == QEvent::WindowActivate && !FHeld.empty())
            Later();
        if (Type != QEvent::KeyPress && Type != QEvent::KeyRelease &&
            Type != QEvent::ShortcutOverride)
            return false;
        // A key given on from here.
        if (FDelivering > 0 && !Event->spontaneous())
            return false;
        // A key waits at its window; one that reaches a control has not
        // had to.
        if (Type != QEvent::ShortcutOverride && !Watched->isWindowType())
            return false;
        QWindow *W = WindowOf(Watched);
        if (!W || !MustWait(W))
            return false;
        // The shortcuts of the window it was addressed to do not see it.
        if (Type == QEvent::ShortcutOverride) {
            Event->accept();
            return true;
        }
        HandOverSince().start();
        FHeld.push_back({std::unique_ptr<QEvent>(Event->clone()), W, QElapsedTimer()});
        FHeld.back().Since.start();
        if (!FTimer)
            FTimer = startTimer(Look);
        return true;
    }

    void timerEvent(QTimerEvent *Event) override
    {
        if (Event->timerId() == FTimer)
            GiveOn();
    }

private:
    // How often a waiting key looks for the window to go to, and how long
    // it waits at most, in milliseconds. A hand-over ends when the program
    // has taken the window under for the one with the keys; a window
    // system that never tells (the keys went to another program) leaves
    // the keys to go where they are addressed after a while.
    static constexpr int Look = 10;
    static constexpr qint64 LongestWait = 1000;
    static constexpr qint64 LongestHandOver = 5000;

    struct Held
    {
        std::unique_ptr<QEvent> Event;
        QPointer<QWindow> To;
        QElapsedTimer Since;
    };

    static QWindow *WindowOf(QObject *O)
    {
        if (O->isWindowType())
            return static_cast<QWindow *>(O);
        if (!O->isWidgetType())
            return nullptr;
        QWidget *Window = static_cast<QWidget *>(O)->window();
        return Window ? Window->windowHandle() : nullptr;
    }

    static QWidget *WidgetOf(const QWindow *W)
    {
        for (QWidget *T : QApplication::topLevelWidgets())
            if (T->windowHandle() == W)
                return T;
        return nullptr;
    }

    bool Closing(const QWidget *Window) const { return Window && FClosing && FClosing(Window); }

    // The window that has the keys for the program, once a window of its
    // own that shows and stays.
    QWidget *Active() const
    {
        QWidget *A = QApplication::activeWindow();
        if (!A || !A->isVisible() || Closing(A) ||
            A->windowHandle() != QGuiApplication::focusWindow())
            return nullptr;
        return A;
    }

    bool HandingOver() const
    {
        return HandOverSince().isValid() && !HandOverSince().hasExpired(LongestHandOver);
    }

    // Whether a key addressed to W waits.
    bool MustWait(QWindow *W) const
    {
        if (!FHeld.empty())
            return true;
        // A menu or drop-down list has the keyboard to itself.
        if (QApplication::activePopupWidget())
            return false;
        if (!W->isVisible() || Closing(WidgetOf(W)))
            return true;
        if (!HandingOver())
            return false;
        const QWidget *A = Active();
        if (A && A->windowHandle() == W) {
            // The program has taken the window under for the one with the
            // keys: the hand-over is over.
            HandOverSince().invalidate();
            return false;
        }
        return true;
    }

    // The control a key that has waited goes to: the menu or list open,
    // else the focus of the window it was addressed to once the program
    // has taken that one for the window with the keys, or of the window
    // taken for it when that one goes. A key that has waited too long goes
    // to the window it was addressed to when that still shows, else to the
    // window that has the keys.
    QWidget *Receiver(const Held &Key) const
    {
        if (QWidget *Popup = QApplication::activePopupWidget())
            return Popup;
        QWidget *Addressed = Key.To ? WidgetOf(Key.To) : nullptr;
        if (Addressed && (!Addressed->isVisible() || Closing(Addressed)))
            Addressed = nullptr;
        QWidget *Window = Active();
        const bool TooLong = Key.Since.hasExpired(LongestWait);
        if (Addressed && Window != Addressed)
            Window = TooLong ? Addressed : nullptr;
        else if (!Window && TooLong)
            if (QWindow *Now = WindowWithKeys())
                Window = WidgetOf(Now);
        if (!Window)
            return nullptr;
        return Window->focusWidget() ? Window->focusWidget() : Window;
    }

    // Gives the waiting keys on, in the order typed, while each has a
    // control to go to. A key may open a window with a loop of its own
    // (a dialog): the keys after it are given on from within that loop.
    void GiveOn()
    {
        while (!FHeld.empty()) {
            QWidget *To = Receiver(FHeld.front());
            if (!To)
                return;
            Held Key = std::move(FHeld.front());
            FHeld.pop_front();
            ++FDelivering;
            QCoreApplication::sendEvent(To, Key.Event.get());
            --FDelivering;
        }
        HandOverSince().invalidate();
        if (FTimer && FHeld.empty()) {
            killTimer(FTimer);
            FTimer = 0;
        }
    }

    // Gives the keys on once Qt has finished the activation under way.
    void Later()
    {
        QMetaObject::invokeMethod(
            this, [this] { GiveOn(); }, Qt::QueuedConnection);
    }

    std::function<bool(const QWidget *)> FClosing;
    std::deque<Held> FHeld;
    int FTimer = 0;
    int FDelivering = 0;
};

// Watches each window of its own of the program from its first showing.
class KeysHandover : public QObject
{
protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Hide && Watched == HeldFor())
            LetServerGo();
        if (Event->type() != QEvent::Show || !Watched->isWindowType())
            return false;
        auto *W = static_cast<QWindow *>(Watched);
        if (!W->isTopLevel() || W->property(WatchedProperty).toBool())
            return false;
        W->setProperty(WatchedProperty, true);
        // Told before the window leaves the screen, while it still has the
        // keys.
        connect(W, &QWindow::visibleChanged, W, [W](bool Visible) {
            if (!Visible)
                Leaves(W);
        });
        return false;
    }
};

} // namespace

void InstallKeysHandover(std::function<bool(const QWidget *)> Closing)
{
    static KeysHandover *Filter = nullptr;
    if (!Filter && qApp) {
        Filter = new KeysHandover;
        qApp->installEventFilter(Filter);
        static KeysTypedAhead *TypedAhead = new KeysTypedAhead;
        qApp->installNativeEventFilter(TypedAhead);
        // Where the window system is X: elsewhere no window manager hands
        // the keys on late.
        if (XConnection()) {
            static KeysOnTheirWay *OnTheirWay = new KeysOnTheirWay(std::move(Closing));
            qApp->installEventFilter(OnTheirWay);
        }
    }
}
