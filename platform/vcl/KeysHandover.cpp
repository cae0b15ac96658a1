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
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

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

// Told before Leaving leaves the screen. The X server serves the program
// alone from here until Leaving has gone (LetServerGo): the window manager
// may otherwise give Leaving the keys (late, for its showing) between the
// look at where they are and its going, and they would go to no window.
void Leaves(QWindow *Leaving)
{
    xcb_connection_t *C = XConnection();
    if (!C || !Leaving->handle() || !MayHoldKeys(Leaving))
        return;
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

// The window of the program whose window system id is Id, if any (a window
// of its own, or a native window inside one).
QWindow *WindowOfId(xcb_window_t Id)
{
    // Nearly every key is for the window with the keys: no walk for it.
    if (QWindow *Focus = QGuiApplication::focusWindow();
        Focus && Focus->handle() && static_cast<xcb_window_t>(Focus->winId()) == Id)
        return Focus;
    for (QWindow *W : QGuiApplication::allWindows())
        if (W->handle() && static_cast<xcb_window_t>(W->winId()) == Id)
            return W;
    return nullptr;
}

// The window of the program that has the keys now, else the one that is
// to have them.
QWindow *WindowWithKeys()
{
    if (QWindow *Focus = QGuiApplication::focusWindow(); Usable(Focus, nullptr))
        return Focus;
    return WindowUnder(nullptr);
}

// Whether a modal window keeps the keys from W: one that is neither W nor
// a window W stands over.
bool Blocked(const QWindow *W)
{
    const QWindow *Modal = QGuiApplication::modalWindow();
    for (const QWindow *Under = W; Modal && Under; Under = Under->transientParent())
        if (Under == Modal)
            return false;
    return Modal != nullptr;
}

// Keys the window system gives a window of the program as another opens
// over it, and one that has gone. A modal window that shows keeps the keys
// from the windows under it, but the window system gives them the keys
// until the window manager hands them to the new window, late on a busy
// machine: Qt would drop every key typed meanwhile (the digits of a value
// typed as its dialog opens), before any filter of its own sees it. Such a
// key, and every key after it while one waits, is held here as the window
// system sent it, until the modal window has the keys at the X server (the
// program gives them to it as soon as it is on the screen, rather than
// wait for the window manager), and then sent again by the X server to
// that window, in the order typed, so that Qt reads each as a key typed
// there.
// Qt reads the keys some time after the window system sent them, and a key
// among them may open the window: the keys given to Qt are noted until it
// has read them, and those for a window a modal window keeps them from
// once it shows (Qt has not read them, and will drop them) are held too.
// A key waits a second at most: then it goes to the window with the keys,
// where Qt takes it or drops it as it did before. A key the window system
// gave a window that has gone since (typed while the program was busy
// closing it, before the keys were handed on) goes to the window that has
// the keys when the program reads it, as keys typed ahead do: Qt would drop
// it with the window.
class KeysTypedAhead : public QObject, public QAbstractNativeEventFilter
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
        // A key sent again comes back from the window system as a key sent
        // by a program.
        if ((Event->response_type & 0x80) && FSentAgain > 0) {
            if (--FSentAgain == 0 && !FHeld.empty())
                GiveOnSoon(0);
            return false;
        }
        QWindow *To = QGuiApplication::focusWindow();
        if (!To)
            To = WindowOfId(Key->event);
        const bool Kept = To && QGuiApplication::modalWindow() &&
                          !QApplication::activePopupWidget() && Blocked(To);
        if (Kept)
            TakeUnread();
        if (!Kept && FHeld.empty() && FSentAgain == 0) {
            // No key waits, and no modal window keeps the keys from the
            // window they are for: the key goes where the window system
            // sent it, and is noted until Qt has read it.
            if (FUnread.size() >= 64)
                FUnread.erase(FUnread.begin());
            FUnread.push_back({*Key, To});
            return ReaddressFromGone(Key);
        }
        return Hold(*Key);
    }

    // Qt has read a key of the window system: it and the keys before it are
    // no longer on their way.
    void Read(const QKeyEvent *Key)
    {
        const uint8_t Kind = Key->type() == QEvent::KeyRelease ? XCB_KEY_RELEASE : XCB_KEY_PRESS;
        for (auto It = FUnread.begin(); It != FUnread.end(); ++It)
            if ((It->Key.response_type & 0x7f) == Kind && It->Key.detail == Key->nativeScanCode() &&
                It->Key.time == static_cast<xcb_timestamp_t>(Key->timestamp())) {
                FUnread.erase(FUnread.begin(), It + 1);
                return;
            }
    }

    bool HasUnread() const { return !FUnread.empty(); }

    // A modal window shows: the keys that Qt has not yet read, for a window
    // it now keeps them from, are held, to go to it once it has the keys.
    void TakeUnread()
    {
        if (FUnread.empty())
            return;
        std::vector<Unread> Taken;
        for (Unread &U : FUnread)
            if (U.To && Blocked(U.To))
                Taken.push_back(std::move(U));
        FUnread.clear();
        if (Taken.empty())
            return;
        // Before the keys already held, which came after them.
        std::deque<xcb_key_press_event_t> Later;
        Later.swap(FHeld);
        for (const Unread &U : Taken)
            Hold(U.Key);
        for (const xcb_key_press_event_t &K : Later)
            FHeld.push_back(K);
    }

protected:
    void timerEvent(QTimerEvent *Event) override
    {
        if (Event->timerId() != FTimer)
            return;
        killTimer(FTimer);
        FTimer = 0;
        GiveOn();
    }

private:
    // How long a key waits at most, in milliseconds.
    static constexpr qint64 LongestWait = 1000;

    // A key Qt has not yet read, and the window it is for.
    struct Unread
    {
        xcb_key_press_event_t Key;
        QPointer<QWindow> To;
    };

    // Holds Key; whether it was held. A key goes up where it went down: the
    // release of a key whose press was not held (the key that opened the
    // window) is left to Qt, which gives it to the window it was typed in
    // or, as a modal window keeps that one from keys, to none.
    bool Hold(const xcb_key_press_event_t &Key)
    {
        if ((Key.response_type & 0x7f) == XCB_KEY_RELEASE) {
            auto It = std::find(FDown.begin(), FDown.end(), Key.detail);
            if (It == FDown.end())
                return false;
            FDown.erase(It);
        } else {
            if (FDown.size() >= 64)
                FDown.erase(FDown.begin());
            FDown.push_back(Key.detail);
        }
        if (FHeld.empty())
            FSince.start();
        FHeld.push_back(Key);
        GiveOnSoon(0);
        return true;
    }

    static bool ReaddressFromGone(xcb_key_press_event_t *Key)
    {
        if (QWindow *W = WindowOfId(Key->event); W && W->isVisible())
            return false;
        if (QWindow *Now = WindowWithKeys()) {
            Key->event = static_cast<xcb_window_t>(Now->winId());
            Key->child = XCB_NONE;
        }
        return false;
    }

    void GiveOnSoon(int Milliseconds)
    {
        if (!FTimer)
            FTimer = startTimer(Milliseconds);
    }

    void GiveOn()
    {
        xcb_connection_t *C = XConnection();
        if (!C) {
            FHeld.clear();
            FSentAgain = 0;
            return;
        }
        // The keys sent again before these come back first; should the
        // window system not send them (their window gone), the wait ends.
        if (FSentAgain > 0) {
            if (!FSentSince.hasExpired(LongestWait)) {
                GiveOnSoon(5);
                return;
            }
            FSentAgain = 0;
        }
        if (FHeld.empty())
            return;
        QWindow *Modal = QGuiApplication::modalWindow();
        if (Modal && !QApplication::activePopupWidget() && !FSince.hasExpired(LongestWait)) {
            if (!MayHoldKeys(Modal) || !Modal->isVisible() || !Modal->handle()) {
                GiveOnSoon(5);
                return;
            }
            // The keys go once the modal window has them at the X server,
            // which serves the program alone from that look until the keys
            // are sent: the window manager, which may not yet have given it
            // the keys, cannot take them elsewhere meanwhile, and Qt, which
            // reads the change of keys before the keys sent after it, gives
            // the keys to that window. The program gives it the keys itself
            // as soon as it is on the screen.
            const auto Id = static_cast<xcb_window_t>(Modal->winId());
            const bool Held = HeldFor();
            if (!Held)
                xcb_grab_server(C);
            if (!HasKeys(C, Id)) {
                // Refused while the window is not yet on the screen.
                std::free(
                    xcb_request_check(C, xcb_set_input_focus_checked(C, XCB_INPUT_FOCUS_PARENT, Id,
                                                                     XCB_CURRENT_TIME)));
            }
            if (!HasKeys(C, Id)) {
                if (!Held) {
                    xcb_ungrab_server(C);
                    xcb_flush(C);
                }
                GiveOnSoon(5);
                return;
            }
            SendAgain(C, Id, !Held);
            return;
        }
        // No modal window keeps the keys from the window with the keys, or
        // the keys have waited long enough: they go to the window with the
        // keys.
        QWindow *Focus = QGuiApplication::focusWindow();
        QWindow *To = Focus && Focus->handle() ? Focus : WindowWithKeys();
        if (!To || !To->handle()) {
            FHeld.clear();
            return;
        }
        SendAgain(C, static_cast<xcb_window_t>(To->winId()), false);
    }

    // Whether Id has the keys at the X server.
    static bool HasKeys(xcb_connection_t *C, xcb_window_t Id)
    {
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> Focus(
            xcb_get_input_focus_reply(C, xcb_get_input_focus(C), nullptr), &std::free);
        return Focus && Focus->focus == Id;
    }

    // Has the X server send the held keys again to Id, in the order typed,
    // and lets the server go when told.
    void SendAgain(xcb_connection_t *C, xcb_window_t Id, bool LetGo)
    {
        std::vector<xcb_void_cookie_t> Cookies;
        for (xcb_key_press_event_t Key : FHeld) {
            Key.event = Id;
            Key.child = XCB_NONE;
            Key.response_type &= 0x7f;
            Cookies.push_back(xcb_send_event_checked(C, 0, Id, XCB_EVENT_MASK_NO_EVENT,
                                                     reinterpret_cast<const char *>(&Key)));
        }
        if (LetGo)
            xcb_ungrab_server(C);
        FSentAgain += static_cast<int>(FHeld.size());
        FHeld.clear();
        FSentSince.start();
        for (const xcb_void_cookie_t Cookie : Cookies)
            if (xcb_generic_error_t *Error = xcb_request_check(C, Cookie)) {
                std::free(Error);
                --FSentAgain;
            }
        if (FSentAgain > 0)
            GiveOnSoon(5);
    }

    // The keys held, as the window system sent them, in the order typed.
    std::deque<xcb_key_press_event_t> FHeld;
    // The keys held whose releases are not yet held.
    std::vector<uint8_t> FDown;
    // The keys given to Qt that it has not yet read, in the order typed.
    std::vector<Unread> FUnread;
    QElapsedTimer FSince;
    // The keys sent again that have not yet come back.
    int FSentAgain = 0;
    QElapsedTimer FSentSince;
    int FTimer = 0;
};

// Installed once, for the program's life.
KeysTypedAhead *TypedAhead = nullptr;

// Keys that reach a window as it closes, or the window under it before Qt
// has taken that one for the active window. Typed in the same burst as the
// key that closes a window, a key reaches the program addressed to the
// closing window: a modal form whose result is set, which would take it
// before it goes, or a window already hidden, which drops it. Such a key,
// and every key after it while one waits, is given on from the event loop,
// once the closing window has gone, to the window with the keys then, in
// the order typed; a key never waits for any other window, so a key that
// opens a window with a loop of its own (a dialog) leaves the keys after
// it to be given on from that loop, to that window. A key addressed to a
// window that shows before Qt has taken it for the active window (its
// activation still on its way) makes it the active one first: its
// shortcuts and the menu bar's letters answer only in the active window.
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
        if ((Type != QEvent::KeyPress && Type != QEvent::KeyRelease &&
             Type != QEvent::ShortcutOverride) ||
            !Event->spontaneous() || !Watched->isWindowType())
            return false;
        auto *W = static_cast<QWindow *>(Watched);
        if (TypedAhead && TypedAhead->HasUnread())
            TypedAhead->Read(static_cast<QKeyEvent *>(Event));
        if (FWaiting.empty() && !Leaving(W)) {
            if (Type == QEvent::ShortcutOverride)
                TakeForActive(W);
            else if (Type == QEvent::KeyRelease)
                std::erase_if(FDown, [Id = KeyId(static_cast<QKeyEvent *>(Event))](const Down &D) {
                    return D.Id == Id && !D.UpWaits;
                });
            return false;
        }
        // The closing window's shortcuts do not see it: accepted here, the
        // key comes on to its window as a key press, and waits there.
        if (Type == QEvent::ShortcutOverride) {
            Event->accept();
            return true;
        }
        // A key goes up where it went down: the release of the key that
        // closed the window goes to that window, as before, never alone to
        // the window under it.
        const quint32 Id = KeyId(static_cast<QKeyEvent *>(Event));
        if (Type == QEvent::KeyPress) {
            // A release the window system never sent leaves its press here:
            // the oldest go.
            if (FDown.size() >= 64)
                FDown.erase(FDown.begin());
            FDown.push_back({Id, nullptr, false});
        } else {
            auto It = std::find_if(FDown.begin(), FDown.end(),
                                   [Id](const Down &D) { return D.Id == Id && !D.UpWaits; });
            if (It == FDown.end())
                return false;
            It->UpWaits = true;
        }
        FWaiting.push_back({std::unique_ptr<QEvent>(Event->clone()), W, QElapsedTimer()});
        FWaiting.back().Since.start();
        GiveOnSoon(0);
        return true;
    }

    void timerEvent(QTimerEvent *Event) override
    {
        if (Event->timerId() != FTimer)
            return;
        killTimer(FTimer);
        FTimer = 0;
        GiveOn();
    }

private:
    // How long a key waits at most for the window it was addressed to to
    // finish closing, in milliseconds: a form that asks something as it
    // closes keeps it from going for as long as the user takes.
    static constexpr qint64 LongestWait = 1000;

    // A key the same on its press and its release.
    static quint32 KeyId(const QKeyEvent *Key)
    {
        return Key->nativeScanCode() ? Key->nativeScanCode() : quint32(Key->key());
    }

    // A key whose press waited, and the control it went to.
    struct Down
    {
        quint32 Id;
        QPointer<QWidget> To;
        bool UpWaits;
    };

    struct Waiting
    {
        std::unique_ptr<QEvent> Key;
        QPointer<QWindow> To;
        QElapsedTimer Since;
    };

    // The widget whose window W is: looked up by its id, not by a walk
    // through every window of the program.
    static QWidget *WidgetOf(const QWindow *W)
    {
        if (!W || !W->handle())
            return nullptr;
        QWidget *Widget = QWidget::find(W->winId());
        return Widget && Widget->windowHandle() == W ? Widget : nullptr;
    }

    // Only a modal window closes with keys on their way to it (a form whose
    // result is set, still showing), and while one shows it is Qt's modal
    // window: with none, no window is closing.
    bool Closing(const QWindow *W) const
    {
        if (!QGuiApplication::modalWindow())
            return false;
        const QWidget *Widget = WidgetOf(W);
        return Widget && Widget->isVisible() && FClosing && FClosing(Widget);
    }

    // Whether W is a window of its own that has gone or is going.
    bool Leaving(const QWindow *W) const
    {
        if (W->isVisible() && !QGuiApplication::modalWindow())
            return false;
        if (!MayHoldKeys(W) || QApplication::activePopupWidget())
            return false;
        return !W->isVisible() || Closing(W);
    }

    // Makes W, a window that shows and that the window system gave the
    // keys, the active one, where Qt has not yet heard of its activation.
    static void TakeForActive(QWindow *W)
    {
        // Nearly every key reaches the active window.
        if (const QWidget *Active = QApplication::activeWindow();
            Active && Active->windowHandle() == W)
            return;
        if (QApplication::activePopupWidget() || !Usable(W, nullptr) || Blocked(W))
            return;
        QWidget *Widget = WidgetOf(W);
        if (Widget && QApplication::activeWindow() != Widget)
            QApplication::setActiveWindow(Widget);
    }

    // The window a waiting key goes to: the window with the keys, once the
    // window it was addressed to has gone.
    QWidget *WindowFor(const Waiting &Key) const
    {
        QWindow *Focus = QGuiApplication::focusWindow();
        QWindow *To = nullptr;
        if (Usable(Key.To, nullptr) && !Closing(Key.To) && !Blocked(Key.To))
            To = Key.To;
        else if (Usable(Focus, Key.To) && !Closing(Focus) && !Blocked(Focus))
            To = Focus;
        else
            To = WindowUnder(Key.To);
        return To && !Closing(To) ? WidgetOf(To) : nullptr;
    }

    void GiveOnSoon(int Milliseconds)
    {
        if (!FTimer)
            FTimer = startTimer(Milliseconds);
    }

    // Gives the waiting keys on, in the order typed. A key whose window is
    // still closing (its loop not yet left) waits for it to go, a second at
    // most, and so do the keys after it.
    void GiveOn()
    {
        while (!FWaiting.empty()) {
            Waiting &Front = FWaiting.front();
            const bool Gone = !Front.To || !Closing(Front.To);
            if (!Gone && !Front.Since.hasExpired(LongestWait)) {
                GiveOnSoon(5);
                return;
            }
            QWidget *Popup = QApplication::activePopupWidget();
            QWidget *Window = Popup ? nullptr : WindowFor(Front);
            if (!Popup && !Window && !Front.Since.hasExpired(LongestWait)) {
                GiveOnSoon(5);
                return;
            }
            Waiting Key = std::move(Front);
            FWaiting.pop_front();
            QWidget *To = Popup;
            if (Window) {
                if (QApplication::activeWindow() != Window)
                    QApplication::setActiveWindow(Window);
                To = Window->focusWidget() ? Window->focusWidget() : Window;
            }
            const quint32 Id = KeyId(static_cast<QKeyEvent *>(Key.Key.get()));
            if (Key.Key->type() == QEvent::KeyPress) {
                if (auto It = std::find_if(FDown.begin(), FDown.end(),
                                           [Id](const Down &D) { return D.Id == Id && !D.To; });
                    It != FDown.end())
                    It->To = To;
            } else if (auto It =
                           std::find_if(FDown.begin(), FDown.end(),
                                        [Id](const Down &D) { return D.Id == Id && D.UpWaits; });
                       It != FDown.end()) {
                To = It->To;
                FDown.erase(It);
            }
            if (!To)
                continue;
            // The keys after this one go on from the loop of a window it
            // opens, should it open one.
            if (!FWaiting.empty())
                GiveOnSoon(0);
            QCoreApplication::sendEvent(To, Key.Key.get());
        }
    }

    std::function<bool(const QWidget *)> FClosing;
    std::deque<Waiting> FWaiting;
    // The keys whose presses waited and whose releases have not yet gone.
    std::vector<Down> FDown;
    int FTimer = 0;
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
        // The keys Qt has not yet read for the windows a modal window now
        // keeps them from would be lost.
        if (W->modality() != Qt::NonModal && TypedAhead)
            TypedAhead->TakeUnread();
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
        TypedAhead = new KeysTypedAhead;
        qApp->installNativeEventFilter(TypedAhead);
        static KeysOnTheirWay *OnTheirWay = new KeysOnTheirWay(std::move(Closing));
        qApp->installEventFilter(OnTheirWay);
    }
}
