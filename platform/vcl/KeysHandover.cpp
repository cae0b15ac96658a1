#include "platform/vcl/private/KeysHandover.h"
#include "platform/vcl/private/TControlWidget.h"

#include "platform/vcl/TApplication.h"
#include "platform/vcl/TForm.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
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

// The X server's time now, read through a connection of the program's own
// beside Qt's (whose events only Qt reads): a property appended to a
// window of that connection comes back with the time. The keys are given
// at this time rather than at "whenever the request arrives": the X server
// refuses the request where the keys were moved since (by the user, or by
// the window manager for the user). CurrentTime where there is no such
// connection, or no answer within a fifth of a second.
xcb_timestamp_t ServerTime()
{
    static xcb_connection_t *Own = nullptr;
    static xcb_window_t Window = XCB_NONE;
    static bool Tried = false;
    if (!Tried) {
        Tried = true;
        Own = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(Own)) {
            xcb_disconnect(Own);
            Own = nullptr;
            return XCB_CURRENT_TIME;
        }
        const xcb_screen_t *Screen = xcb_setup_roots_iterator(xcb_get_setup(Own)).data;
        Window = xcb_generate_id(Own);
        const uint32_t Mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(Own, 0, Window, Screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &Mask);
    }
    if (!Own || xcb_connection_has_error(Own))
        return XCB_CURRENT_TIME;
    // An answer that came too late for an earlier look is no answer now.
    while (xcb_generic_event_t *Stale = xcb_poll_for_event(Own))
        std::free(Stale);
    xcb_change_property(Own, XCB_PROP_MODE_APPEND, Window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(Own);
    // Another program holding the server (a window manager's brief grab)
    // delays the answer; one that holds it long is not waited for.
    QDeadlineTimer Until(200);
    for (;;) {
        while (xcb_generic_event_t *Event = xcb_poll_for_event(Own)) {
            const bool Property = (Event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            const xcb_timestamp_t Time =
                Property ? reinterpret_cast<xcb_property_notify_event_t *>(Event)->time : 0;
            std::free(Event);
            if (Property)
                return Time;
        }
        if (xcb_connection_has_error(Own) || Until.hasExpired())
            return XCB_CURRENT_TIME;
        pollfd Fd{xcb_get_file_descriptor(Own), POLLIN, 0};
        poll(&Fd, 1, static_cast<int>(std::max<qint64>(Until.remainingTime(), 1)));
    }
}

// Whether Focus, the window the X server gives the keys to, is a window of
// another program: the user has moved the keys there. Not no window, a
// screen's root, a window of this program, nor one of the window
// manager's (which holds the keys itself while no window has them).
bool WithAnother(xcb_connection_t *C, xcb_window_t Focus)
{
    if (Focus == XCB_NONE || Focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    const xcb_setup_t *Setup = xcb_get_setup(C);
    // The windows a program makes share the high bits of their ids.
    const uint32_t Mask = Setup->resource_id_mask;
    if ((Focus & ~Mask) == (Setup->resource_id_base & ~Mask))
        return false;
    xcb_window_t Root = XCB_NONE;
    for (auto It = xcb_setup_roots_iterator(Setup); It.rem; xcb_screen_next(&It)) {
        if (It.data->root == Focus)
            return false;
        if (!Root)
            Root = It.data->root;
    }
    static xcb_atom_t Check = [C] {
        static const char Name[] = "_NET_SUPPORTING_WM_CHECK";
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> Reply(
            xcb_intern_atom_reply(C, xcb_intern_atom(C, 1, sizeof Name - 1, Name), nullptr),
            &std::free);
        return Reply ? Reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }();
    if (Check == XCB_ATOM_NONE || !Root)
        return true;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> Wm(
        xcb_get_property_reply(C, xcb_get_property(C, 0, Root, Check, XCB_ATOM_WINDOW, 0, 1),
                               nullptr),
        &std::free);
    if (!Wm || Wm->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(Wm.get()) < 4)
        return true;
    const xcb_window_t WmWindow =
        *static_cast<const xcb_window_t *>(xcb_get_property_value(Wm.get()));
    return (Focus & ~Mask) != (WmWindow & ~Mask);
}

// The window the X server gives the keys to now.
xcb_window_t FocusAtServer(xcb_connection_t *C)
{
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> Focus(
        xcb_get_input_focus_reply(C, xcb_get_input_focus(C), nullptr), &std::free);
    return Focus ? Focus->focus : XCB_NONE;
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

// The X server's time as it was held (see Leaves): while it serves the
// program alone, nothing else has moved the keys since.
xcb_timestamp_t &HeldAt()
{
    static xcb_timestamp_t Time = XCB_CURRENT_TIME;
    return Time;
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
    const xcb_timestamp_t Now = ServerTime();
    xcb_grab_server(C);
    HeldFor() = Leaving;
    HeldAt() = Now;
    // Let go once Leaving has gone (its hide event), and at the latest when
    // the program next waits for events.
    QTimer::singleShot(0, qApp, &LetServerGo);
    const xcb_window_t Id = static_cast<xcb_window_t>(Leaving->winId());
    // Only a window that has the keys hands them on: where the user has
    // moved them to another program, they stay there.
    if (FocusAtServer(C) != Id)
        return;
    QWindow *Under = WindowUnder(Leaving);
    if (!Under)
        return;
    // Now rather than at the time of an event: the window manager's own
    // hand-over, should it come later for an earlier event, is then
    // refused, and the keys stay where they were put.
    xcb_set_input_focus(C, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(Under->winId()), Now);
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

// The widget whose window W is: looked up by its id, not by a walk through
// every window of the program.
QWidget *WidgetOf(const QWindow *W)
{
    if (!W || !W->handle())
        return nullptr;
    QWidget *Widget = QWidget::find(W->winId());
    return Widget && Widget->windowHandle() == W ? Widget : nullptr;
}

// A key as the window system tells it: whether it went down or up, the
// key, and when; the same for a key of Qt's and the window system's event
// it came from.
struct KeyStamp
{
    uint8_t Kind = 0;
    uint32_t Code = 0;
    uint32_t Time = 0;

    bool operator==(const KeyStamp &) const = default;
};

KeyStamp StampOf(const xcb_key_press_event_t &Key)
{
    return {static_cast<uint8_t>(Key.response_type & 0x7f), Key.detail, Key.time};
}

KeyStamp StampOf(const QKeyEvent *Key)
{
    return {
        static_cast<uint8_t>(Key->type() == QEvent::KeyRelease ? XCB_KEY_RELEASE : XCB_KEY_PRESS),
        Key->nativeScanCode(), static_cast<uint32_t>(Key->timestamp())};
}

// A key the same on its press and its release.
quint32 DownIdOf(const QKeyEvent *Key)
{
    return Key->nativeScanCode() ? Key->nativeScanCode() : quint32(Key->key());
}

// The keys typed, in one order. A key that reaches the program goes on at
// once where nothing is waiting and the window it reaches is the one that
// is to have the keys; else it waits in the queue, with every key typed
// after it, and each goes on, in the order typed, once the keys before it
// have had their effect: the events the key before posted have been
// handled, and the window with the keys then (a window a key opened, once
// it shows; the window under one a key closed, once that has gone; an open
// menu) is ready for it. So a key typed for a window that is opening never
// reaches the window under it, and a value typed as it opens arrives
// whole. A key waits a second at most, then goes to the window with the
// keys as it is.
// Under X, Qt reads a burst of the window system's keys at once and drops
// a key for a window a modal window keeps keys from, or for one that has
// gone, before any filter of its own sees it: every key is seen here first,
// as the window system sent it (nativeEventFilter). One Qt is to drop is
// taken and waits as the window system sent it; once its turn comes it is
// sent again by the X server to the window with the keys, marked as the
// program's own, so that Qt reads it as a key typed there. The keys given
// to Qt are noted until Qt has read them, each once and in the order given
// (keys typed within one millisecond may look the same): one typed while
// keys wait, and, when a window shows or one waits, those Qt has not yet
// read, wait as well, and Qt's reading of each is kept to go on in its
// turn, so that a burst costs no trip through the X server per key; one Qt
// drops after all is sent again.
// Keys Qt does read reach their window first (eventFilter): one that is to
// wait is kept from the window's shortcuts and from the window, and waits
// as Qt made it, to be given to the control with the focus in the window
// with the keys.
class KeyOrder : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit KeyOrder(std::function<bool(const QWidget *)> Closing) : FClosing(std::move(Closing))
    {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *Now) {
            if (Now && Now == FExpected)
                FExpected = nullptr;
            if (!FQueue.empty())
                GiveOnSoon(0);
        });
    }

    // The window system's events, before Qt reads them.
    bool nativeEventFilter(const QByteArray &Type, void *Message, qintptr *) override
    {
        if (Type != "xcb_generic_event_t")
            return false;
        auto *Event = static_cast<xcb_generic_event_t *>(Message);
        const uint8_t Kind = Event->response_type & 0x7f;
        if (Kind == XCB_FOCUS_IN || Kind == XCB_FOCUS_OUT) {
            // The keys moved: where they are is looked at anew.
            FAwayLooked.invalidate();
            return false;
        }
        if (Kind == XCB_PROPERTY_NOTIFY) {
            Lateness(reinterpret_cast<xcb_property_notify_event_t *>(Event)->time);
            return false;
        }
        if (Kind != XCB_KEY_PRESS && Kind != XCB_KEY_RELEASE)
            return false;
        // A key release has the same layout.
        auto *Key = reinterpret_cast<xcb_key_press_event_t *>(Event);
        if (Event->response_type & 0x80) {
            // A key sent again, come back: Qt reads it next, or drops it
            // (where a dead key waits for the next, or its window went).
            if ((Key->state & SentAgainMark) && FSending) {
                FSentBack = true;
                GiveOnSoon(0);
            }
            return false;
        }
        const bool Press = Kind == XCB_KEY_PRESS;
        if (Press ? LeftBehind(*Key) : std::erase(FDropped, Key->detail) > 0)
            return true;
        const uint64_t Seq = ++FSeq;
        // A key goes up where it went down: the release of a key whose
        // press went on is left to Qt.
        if (!Press && !HeldDown(Key->detail)) {
            Note({Seq, *Key});
            return false;
        }
        if (FQueue.empty()) {
            QWindow *Source = WindowOfId(Key->event);
            QWindow *To = QGuiApplication::focusWindow();
            if (!To)
                To = Source;
            const bool Dropped =
                !Source || !To || (Blocked(To) && !QApplication::activePopupWidget());
            if (!Dropped) {
                Note({Seq, *Key});
                return false;
            }
            TakeUnread();
            Wait(RawEntry(Seq, *Key));
            return true;
        }
        // Keys wait: it waits behind them, and Qt still reads it, so that
        // it goes on as Qt read it, in its turn, with no trip through the X
        // server. Should Qt drop it, it is sent again.
        Note({Seq, *Key, true});
        Wait(RawEntry(Seq, *Key));
        return false;
    }

    // A window of the program has shown: the keys Qt has not yet read may
    // be for the window under it, which Qt may drop, or for a window they
    // were not typed for.
    void Shown(QWindow *W)
    {
        TakeUnread();
        // A window a key opens, not one the program shows of itself.
        if ((FEffectPending || !FQueue.empty()) && W->modality() == Qt::NonModal &&
            MayHoldKeys(W) && W != QGuiApplication::focusWindow())
            if (QWidget *Widget = WidgetOf(W);
                Widget && !Widget->testAttribute(Qt::WA_ShowWithoutActivating)) {
                FExpected = W;
                FExpectedSince.start();
            }
        if (!FQueue.empty())
            GiveOnSoon(0);
    }

    // Whether the user has moved the keys to another program: looked at
    // the X server at most every few milliseconds, and at once after the
    // keys moved.
    bool Away()
    {
        if (FAwayLooked.isValid() && !FAwayLooked.hasExpired(LookAgainAfter))
            return FAway;
        xcb_connection_t *C = XConnection();
        FAway = C && WithAnother(C, FocusAtServer(C));
        FAwayLooked.start();
        return FAway;
    }

    void Hidden(QWindow *W)
    {
        if (W == FExpected)
            FExpected = nullptr;
        if (!FQueue.empty())
            GiveOnSoon(0);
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
        auto *Key = static_cast<QKeyEvent *>(Event);
        // A key sent again comes to the window Qt has given the keys: it
        // goes there.
        if (Key->nativeModifiers() & SentAgainMark) {
            FSending = false;
            FSentBack = false;
            if (Type != QEvent::KeyRelease)
                Passed(W, Key);
            else if (!FQueue.empty())
                GiveOnSoon(0);
            return false;
        }
        // Qt sends a press first to the window's shortcuts (its override),
        // then, unless a shortcut took it, to the window: the press is the
        // same key both times, read once, and goes the same way.
        Decision D;
        std::optional<Unread> U;
        if (Type == QEvent::KeyPress && FOverride.Valid && FOverride.Stamp == StampOf(Key) &&
            FOverride.Key == Key->key()) {
            D = FOverride.D;
            U = FOverride.U;
        } else {
            U = Read(StampOf(Key));
            D = U && U->Taken ? Decision::Taken : Decide(W, Key);
        }
        FOverride = {};
        if (Type == QEvent::ShortcutOverride) {
            FOverride = {true, StampOf(Key), Key->key(), D, U};
            if (D == Decision::Pass) {
                Passed(W, Key);
                return false;
            }
            // Kept from the shortcuts: the press comes on to its window,
            // and waits there.
            Event->accept();
            return true;
        }
        switch (D) {
        case Decision::Pass:
            if (Type == QEvent::KeyPress)
                Passed(W, Key);
            return false;
        case Decision::Taken:
            // Taken before Qt read it: waiting already, as the window
            // system sent it. Qt's reading of it is kept, to go as read,
            // unless it has been sent again meanwhile.
            if (const auto It = Waiting(U->Seq); It != FQueue.end() && !It->Clone)
                It->Clone.reset(Key->clone());
            return true;
        case Decision::Wait:
            break;
        }
        Entry E;
        if (U) {
            E.Seq = U->Seq;
            E.Raw = U->Key;
            E.HasRaw = true;
        } else {
            E.Seq = ++FSeq;
        }
        E.Clone.reset(Key->clone());
        E.Press = Type == QEvent::KeyPress;
        E.DownId = DownIdOf(Key);
        // The keys after it that Qt has not yet read wait behind it.
        TakeUnread();
        Wait(std::move(E));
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

    // The events the last key posted have been handled.
    void customEvent(QEvent *Event) override
    {
        if (Event->type() != AfterEffect())
            return;
        // Posted as the key went on, before it was handled: the events it
        // posted come after this one, and the key is done with once they
        // are.
        if (!FAfterKey) {
            FAfterKey = true;
            QCoreApplication::postEvent(this, new QEvent(AfterEffect()));
            return;
        }
        FEffectPending = false;
        if (!FQueue.empty())
            GiveOn();
    }

private:
    // How long a key waits at most, in milliseconds.
    static constexpr qint64 LongestWait = 1000;
    // How late a key is read, in milliseconds, before the program looks
    // whether the keys are still its own.
    static constexpr int32_t LateAfter = 10;
    // How long what was seen of where the keys are holds, in milliseconds.
    static constexpr qint64 LookAgainAfter = 10;
    // How many keys of one burst are kept track of at most, until Qt reads
    // them: a key that Qt never reads (one it dropped while nothing
    // waited) is forgotten once a later one is read, or once this many
    // come after it.
    static constexpr size_t LongestBurst = 4096;
    // The mark of a key the program had the X server send again, in a bit
    // of the key's state that the X server leaves unused.
    static constexpr uint16_t SentAgainMark = 0x8000;

    enum class Decision { Pass, Wait, Taken };

    struct Entry
    {
        uint64_t Seq = 0;
        // The window system's event, where the key came from one.
        xcb_key_press_event_t Raw{};
        bool HasRaw = false;
        // Qt's key, where Qt read it.
        std::unique_ptr<QEvent> Clone;
        bool Press = true;
        quint32 DownId = 0;
        QElapsedTimer Since;
    };

    // A key given to Qt that it has not yet read; Taken where it waits in
    // the queue already, as the window system sent it.
    struct Unread
    {
        uint64_t Seq;
        xcb_key_press_event_t Key;
        bool Taken = false;
    };

    struct Override
    {
        bool Valid = false;
        KeyStamp Stamp;
        int Key = 0;
        Decision D = Decision::Pass;
        // The key given to Qt that the press is.
        std::optional<Unread> U;
    };

    static QEvent::Type AfterEffect()
    {
        static const auto Type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return Type;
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

    // The window that is to have the keys once the keys before have had
    // their effect: the modal window showing (the one under it, once it has
    // gone, where it is closing), else a window that has shown and is to
    // take the keys, else the window with the keys, else the one under it.
    QWindow *Target() const
    {
        if (QWindow *Modal = QGuiApplication::modalWindow()) {
            if (Usable(Modal, nullptr) && !Closing(Modal))
                return Modal;
            if (!FExpected || Blocked(FExpected))
                return WindowUnder(Modal);
        }
        if (FExpected && Usable(FExpected, nullptr) && !Blocked(FExpected) &&
            !FExpectedSince.hasExpired(LongestWait))
            return FExpected;
        if (QWindow *Focus = QGuiApplication::focusWindow();
            Usable(Focus, nullptr) && !Closing(Focus) && !Blocked(Focus))
            return Focus;
        return WindowUnder(nullptr);
    }

    // Whether T may be given keys now: it shows, is not closing and no
    // modal window keeps keys from it.
    bool Ready(const QWindow *T) const { return T && T->isVisible() && !Closing(T) && !Blocked(T); }

    Decision Decide(QWindow *W, const QKeyEvent *Key)
    {
        if (Key->type() == QEvent::KeyRelease)
            return HeldDown(DownIdOf(Key)) ? Decision::Wait : Decision::Pass;
        if (!FQueue.empty() || FEffectPending || FSending)
            return Decision::Wait;
        // An open menu takes the keys of every window of the program.
        if (QApplication::activePopupWidget())
            return Decision::Pass;
        QWindow *T = Target();
        return W == T && Ready(T) ? Decision::Pass : Decision::Wait;
    }

    // A press has gone on to W: the keys after it wait until the events it
    // posts have been handled. A window that shows before Qt has taken it
    // for the active one is made the active one first: its shortcuts and
    // menu letters answer only there.
    void Passed(QWindow *W, const QKeyEvent *)
    {
        if (const QWidget *Active = QApplication::activeWindow();
            (!Active || Active->windowHandle() != W) && !QApplication::activePopupWidget() &&
            Usable(W, nullptr) && !Blocked(W))
            if (QWidget *Widget = WidgetOf(W))
                QApplication::setActiveWindow(Widget);
        AwaitEffect();
    }

    // The keys after the one going on now wait until it has been handled
    // and the events it posted have been: the event posted here comes
    // before those, and posts another, which comes after them.
    void AwaitEffect()
    {
        if (FEffectPending)
            return;
        FEffectPending = true;
        FAfterKey = false;
        QCoreApplication::postEvent(this, new QEvent(AfterEffect()));
    }

    // Notes a key given to Qt, until Qt reads it.
    void Note(Unread U)
    {
        if (FUnread.size() >= LongestBurst)
            FUnread.pop_front();
        FUnread.push_back(U);
    }

    // Qt has read a key that looks like Stamp: the first such key given to
    // it not yet read, as Qt reads them in the order given (keys typed
    // within one millisecond may look the same). The keys given before it
    // Qt dropped. Nothing, where Qt read a key not given to it here.
    std::optional<Unread> Read(const KeyStamp &Stamp)
    {
        const auto It = std::find_if(FUnread.begin(), FUnread.end(),
                                     [&Stamp](const Unread &U) { return StampOf(U.Key) == Stamp; });
        if (It == FUnread.end())
            return std::nullopt;
        const Unread U = *It;
        FUnread.erase(FUnread.begin(), It + 1);
        return U;
    }

    // The keys Qt has not yet read wait, as the window system sent them; Qt
    // may yet read them, and then they go on as Qt read them, or drop them.
    // Releases whose press went on are left to Qt.
    void TakeUnread()
    {
        for (Unread &U : FUnread) {
            if (U.Taken)
                continue;
            const bool Press = (U.Key.response_type & 0x7f) == XCB_KEY_PRESS;
            if (!Press && !HeldDown(U.Key.detail))
                continue;
            U.Taken = true;
            Wait(RawEntry(U.Seq, U.Key));
        }
    }

    // A key waiting as the window system sent it.
    static Entry RawEntry(uint64_t Seq, const xcb_key_press_event_t &Key)
    {
        Entry E;
        E.Seq = Seq;
        E.Raw = Key;
        E.HasRaw = true;
        E.Press = (Key.response_type & 0x7f) == XCB_KEY_PRESS;
        E.DownId = Key.detail;
        return E;
    }

    // The waiting key Seq, if it still waits.
    std::deque<Entry>::iterator Waiting(uint64_t Seq)
    {
        const auto It = std::lower_bound(FQueue.begin(), FQueue.end(), Seq,
                                         [](const Entry &Q, uint64_t S) { return Q.Seq < S; });
        return It != FQueue.end() && It->Seq == Seq ? It : FQueue.end();
    }

    bool HeldDown(quint32 Id) const
    {
        return std::find(FDown.begin(), FDown.end(), Id) != FDown.end();
    }

    // Puts E in its place in the queue, in the order typed.
    void Wait(Entry E)
    {
        if (E.Press) {
            if (!HeldDown(E.DownId)) {
                if (FDown.size() >= 64)
                    FDown.erase(FDown.begin());
                FDown.push_back(E.DownId);
            }
        } else {
            std::erase(FDown, E.DownId);
        }
        E.Since.start();
        auto At = std::upper_bound(FQueue.begin(), FQueue.end(), E.Seq,
                                   [](uint64_t Seq, const Entry &Q) { return Seq < Q.Seq; });
        // Waits no longer than the keys already waiting.
        if (At != FQueue.end())
            E.Since = At->Since;
        FQueue.insert(At, std::move(E));
        GiveOnSoon(0);
    }

    // Gives the waiting keys on in Milliseconds, or sooner where that was
    // asked for already.
    void GiveOnSoon(int Milliseconds)
    {
        if (FTimer && FTimerDue.remainingTime() <= Milliseconds)
            return;
        if (FTimer)
            killTimer(FTimer);
        FTimer = startTimer(Milliseconds);
        FTimerDue.setRemainingTime(Milliseconds);
    }

    // The control of Window a key goes to, as Qt gives the window system's
    // keys: the widget that grabs the keyboard, else an open menu, else the
    // control with the focus.
    static QWidget *Receiver(QWidget *Window)
    {
        if (QWidget *Grabber = QWidget::keyboardGrabber())
            return Grabber;
        if (QWidget *Popup = QApplication::activePopupWidget())
            return Popup->focusWidget() ? Popup->focusWidget() : Popup;
        if (!Window)
            return nullptr;
        return Window->focusWidget() ? Window->focusWidget() : Window;
    }

    // Gives the waiting keys on, in the order typed, each once the one
    // before has had its effect and the window that is to have the keys is
    // ready for it; a second at most after it was typed, to the window with
    // the keys as it is.
    void GiveOn()
    {
        // Text typed into an edit goes on in one run, with nothing else
        // between its keys.
        bool Typing = false;
        while (!FQueue.empty()) {
            if (FEffectPending && !(Typing && Typed(FQueue.front())))
                return;
            if (Away()) {
                DropWaiting();
                return;
            }
            if (FSending) {
                // The key sent again has come back and Qt has not read it:
                // it dropped it.
                if (!FSentBack && !FSendingSince.hasExpired(LongestWait)) {
                    GiveOnSoon(5);
                    return;
                }
                FSending = false;
                FSentBack = false;
            }
            Entry &Head = FQueue.front();
            const bool Late = Head.Since.hasExpired(LongestWait);
            QWidget *Popup = QApplication::activePopupWidget();
            QWindow *T = Popup ? nullptr : Target();
            if (!Popup && !Ready(T)) {
                if (!Late) {
                    GiveOnSoon(5);
                    return;
                }
                // Waited long enough: the window with the keys as it is.
                T = QGuiApplication::modalWindow() ? QGuiApplication::modalWindow()
                                                   : QGuiApplication::focusWindow();
            }
            xcb_connection_t *C = XConnection();
            // A key Qt has not read goes through the X server, to the
            // window with the keys there.
            const bool Again = C && Head.HasRaw && !Head.Clone;
            if (Again && !Popup && T && !Late && !GiveKeysTo(C, T)) {
                GiveOnSoon(5);
                return;
            }
            Entry E = std::move(Head);
            FQueue.pop_front();
            if (Again) {
                QWindow *To = Popup ? QGuiApplication::focusWindow() : T;
                if (!To)
                    To = QGuiApplication::focusWindow();
                if (!To || !To->handle())
                    continue;
                xcb_key_press_event_t Key = E.Raw;
                Key.event = static_cast<xcb_window_t>(To->winId());
                Key.child = XCB_NONE;
                Key.response_type &= 0x7f;
                Key.state |= SentAgainMark;
                xcb_send_event(C, 0, Key.event, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char *>(&Key));
                xcb_flush(C);
                FSending = true;
                FSentBack = false;
                FSendingSince.start();
                GiveOnSoon(LongestWait);
                return;
            }
            QWidget *Window = Popup ? nullptr : WidgetOf(T);
            if (Window && QApplication::activeWindow() != Window)
                QApplication::setActiveWindow(Window);
            QWidget *To = Receiver(Window);
            if (E.Press) {
                std::erase_if(FPressedTo, [&E](const auto &P) { return P.first == E.DownId; });
                if (FPressedTo.size() >= 64)
                    FPressedTo.erase(FPressedTo.begin());
                FPressedTo.push_back({E.DownId, To});
            } else if (auto It = std::find_if(FPressedTo.begin(), FPressedTo.end(),
                                              [&E](const auto &P) { return P.first == E.DownId; });
                       It != FPressedTo.end()) {
                // A key goes up where it went down, or nowhere once that
                // has gone.
                To = It->second;
                FPressedTo.erase(It);
            }
            if (!To)
                continue;
            if (E.Press)
                AwaitEffect();
            const QWindow *Modal = QGuiApplication::modalWindow();
            const QWindow *Focus = QGuiApplication::focusWindow();
            const QWidget *Menu = QApplication::activePopupWidget();
            QPointer<QWidget> Into = To;
            QCoreApplication::sendEvent(To, E.Clone.get());
            // The run goes on while the key typed text into the control
            // with the focus and no window opened or closed.
            Typing = (!E.Press || Typed(E)) && Into && Into == QApplication::focusWidget() &&
                     TakesText(Into) && Modal == QGuiApplication::modalWindow() &&
                     Focus == QGuiApplication::focusWindow() &&
                     Menu == QApplication::activePopupWidget();
        }
    }

    // How late a key (or another event) stamped Time by the X server is
    // read, in milliseconds: how much less ahead of the program's clock
    // the server's time is than it was at the most for any event.
    int32_t Lateness(xcb_timestamp_t Time)
    {
        if (!FClock.isValid())
            FClock.start();
        const auto Ahead = static_cast<int32_t>(Time - static_cast<uint32_t>(FClock.elapsed()));
        if (!FAheadKnown || Ahead - FAhead > 0) {
            FAhead = Ahead;
            FAheadKnown = true;
        }
        return FAhead - Ahead;
    }

    void GoneAway()
    {
        FAway = true;
        FAwayLooked.start();
    }

    // Whether a key press, read now, was typed before the user moved the
    // keys to another program: it is dropped, with its release and every
    // key still waiting, and acts nowhere. One read at once after it was
    // typed is not looked at: the keys were here a moment ago.
    bool LeftBehind(const xcb_key_press_event_t &Key)
    {
        if (Lateness(Key.time) < LateAfter && !FAway)
            return false;
        if (!Away())
            return false;
        DropWaiting();
        if (FDropped.size() >= 64)
            FDropped.erase(FDropped.begin());
        FDropped.push_back(Key.detail);
        return true;
    }

    // The keys waiting, and those Qt has not yet read, are dropped; so are
    // the releases of those pressed.
    void DropWaiting()
    {
        TakeUnread();
        for (const quint32 Id : FDown)
            if (Id <= 0xff && std::find(FDropped.begin(), FDropped.end(), Id) == FDropped.end())
                FDropped.push_back(static_cast<xcb_keycode_t>(Id));
        FDown.clear();
        FQueue.clear();
        FSending = false;
        FSentBack = false;
        FExpected = nullptr;
    }

    // A key that types a character, with no Ctrl, Alt or Meta: in an edit
    // it types, and posts nothing that opens a window.
    static bool Typed(const Entry &E)
    {
        if (!E.Clone || !E.Press)
            return !E.Press && E.Clone;
        const auto *Key = static_cast<const QKeyEvent *>(E.Clone.get());
        return Key->text().size() == 1 && Key->text().at(0).isPrint() &&
               !(Key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    }

    // Whether W is a control that takes typed text.
    static bool TakesText(const QWidget *W)
    {
        return W->inherits("QLineEdit") || W->inherits("QTextEdit") ||
               W->inherits("QPlainTextEdit") || W->inherits("QAbstractSpinBox");
    }

    // Gives T the keys at the X server, if it has not them yet, as soon as
    // it is on the screen; whether it has them. The server serves the
    // program alone from the look until the keys are given: the window
    // manager, which may not yet have given T the keys, cannot take them
    // elsewhere meanwhile.
    // Where the user has moved the keys to another program meanwhile, they
    // stay there: the window is not given them, and the program is told it
    // is away (GoneAway).
    bool GiveKeysTo(xcb_connection_t *C, QWindow *T)
    {
        if (!T->handle())
            return false;
        const auto Id = static_cast<xcb_window_t>(T->winId());
        if (QGuiApplication::focusWindow() == T && HasKeys(C, Id))
            return true;
        const bool Held = HeldFor();
        // Read before the server is held: it serves no other connection
        // then, the program's own included.
        const xcb_timestamp_t Now = Held ? HeldAt() : ServerTime();
        if (!Held)
            xcb_grab_server(C);
        const xcb_window_t Focus = FocusAtServer(C);
        const bool Away = WithAnother(C, Focus);
        if (Focus != Id && !Away)
            // Refused while the window is not yet on the screen.
            std::free(xcb_request_check(
                C, xcb_set_input_focus_checked(C, XCB_INPUT_FOCUS_PARENT, Id, Now)));
        const bool Has = !Away && HasKeys(C, Id);
        if (!Held) {
            xcb_ungrab_server(C);
            xcb_flush(C);
        }
        if (Away)
            GoneAway();
        return Has;
    }

    // Whether Id has the keys at the X server.
    static bool HasKeys(xcb_connection_t *C, xcb_window_t Id)
    {
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> Focus(
            xcb_get_input_focus_reply(C, xcb_get_input_focus(C), nullptr), &std::free);
        return Focus && Focus->focus == Id;
    }

    std::function<bool(const QWidget *)> FClosing;
    // The keys waiting, in the order typed.
    std::deque<Entry> FQueue;
    // The keys of the window system given to Qt that it has not yet read,
    // in the order given.
    std::deque<Unread> FUnread;
    // The keys whose presses waited and whose releases have not yet.
    std::vector<quint32> FDown;
    // The controls the presses given on went to.
    std::vector<std::pair<quint32, QPointer<QWidget>>> FPressedTo;
    Override FOverride;
    // A window that has shown and is to take the keys, until it has them.
    QPointer<QWindow> FExpected;
    QElapsedTimer FExpectedSince;
    uint64_t FSeq = 0;
    // A key went on whose posted events have not all been handled.
    bool FEffectPending = false;
    // The event that ends the wait was posted once the key had been
    // handled (rather than as it went on).
    bool FAfterKey = false;
    // A key sent again through the X server that Qt has not yet read, and
    // whether it has come back.
    bool FSending = false;
    bool FSentBack = false;
    QElapsedTimer FSendingSince;
    int FTimer = 0;
    QDeadlineTimer FTimerDue;
    // Whether the user has moved the keys to another program, as last
    // looked at, and when.
    bool FAway = false;
    QElapsedTimer FAwayLooked;
    // The keys whose presses were dropped, until their releases are.
    std::vector<xcb_keycode_t> FDropped;
    // The program's clock, and how far the X server's time is ahead of it
    // at the most (for the events read at once).
    QElapsedTimer FClock;
    int32_t FAhead = 0;
    bool FAheadKnown = false;
};

// Installed once, for the program's life.
KeyOrder *Order = nullptr;

// Watches each window of its own of the program from its first showing.
class KeysHandover : public QObject
{
protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Hide && Watched == HeldFor())
            LetServerGo();
        if ((Event->type() != QEvent::Show && Event->type() != QEvent::Hide) ||
            !Watched->isWindowType())
            return false;
        auto *W = static_cast<QWindow *>(Watched);
        if (!W->isTopLevel())
            return false;
        if (Event->type() == QEvent::Hide) {
            if (Order)
                Order->Hidden(W);
            return false;
        }
        if (Order)
            Order->Shown(W);
        if (W->property(WatchedProperty).toBool())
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

bool KeysWithAnotherProgram() { return Order && Order->Away(); }

void InstallKeysHandover(std::function<bool(const QWidget *)> Closing)
{
    static KeysHandover *Filter = nullptr;
    if (!Filter && qApp) {
        Filter = new KeysHandover;
        qApp->installEventFilter(Filter);
        Order = new KeyOrder(std::move(Closing));
        qApp->installNativeEventFilter(Order);
        qApp->installEventFilter(Order);
    }
}
