#include "platform/vcl/private/WindowPlacement.h"
#include "platform/vcl/private/TControlWidget.h"

#include "platform/vcl/TApplication.h"
#include "platform/vcl/TForm.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimerEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdint>

namespace {

// How often, and how many times at most, a placer looks for a frame that
// the window manager has not drawn yet: for ten seconds, enough for a
// machine that is very busy.
constexpr int LookInterval = 50;
constexpr int MostLooks = 200;

const char *const PlacerName = "perlixWindowPlacer";

bool Frameless(const QWidget *Window)
{
    const Qt::WindowFlags Flags = Window->windowFlags();
    const Qt::WindowType Type = Window->windowType();
    return (Flags & Qt::FramelessWindowHint) || (Flags & Qt::BypassWindowManagerHint) ||
           Type == Qt::Popup || Type == Qt::ToolTip;
}

// A window the user cannot size, which the window manager frames without a
// grip.
bool FixedSize(const QWidget *Window) { return Window->minimumSize() == Window->maximumSize(); }

// A frame as a window manager draws one: some edge, none negative or wider
// than a window's title bar could be. Anything else is no frame yet.
bool LikeAFrame(const QMargins &M)
{
    const int Most = 200;
    return !M.isNull() && M.left() >= 0 && M.top() >= 0 && M.right() >= 0 && M.bottom() >= 0 &&
           M.left() < Most && M.top() < Most && M.right() < Most && M.bottom() < Most;
}

// The frame the window system tells for a window it shows. Qt's frame
// geometry of the widget is not asked: it is kept from the last move or
// resize the window system reported, and may predate the frame or be no
// frame at all.
QMargins FrameTold(const QWidget *Window)
{
    const QWindow *Handle = Window->windowHandle();
    if (!Handle || !Window->isVisible() || !Handle->isExposed())
        return {};
    return Handle->frameMargins();
}

// The frames last seen round a window of the program that the user may
// size, and round one the user may not.
QMargins &FrameSeen(bool Fixed)
{
    static QMargins Seen[2];
    return Seen[Fixed ? 1 : 0];
}

bool Contains(const std::vector<QPoint> &Places, QPoint P)
{
    return std::find(Places.begin(), Places.end(), P) != Places.end();
}

bool Contains(const std::vector<QSize> &Sizes, QSize S)
{
    return std::find(Sizes.begin(), Sizes.end(), S) != Sizes.end();
}

template <typename T> void Note(std::vector<T> &List, const T &Value)
{
    if (std::find(List.begin(), List.end(), Value) == List.end())
        List.push_back(Value);
}

} // namespace

bool WindowFramed(const QWidget *Window)
{
    return Frameless(Window) || LikeAFrame(FrameTold(Window));
}

QMargins WindowFrame(const QWidget *Window)
{
    if (Frameless(Window))
        return {};
    const bool Fixed = FixedSize(Window);
    const QMargins Told = FrameTold(Window);
    if (LikeAFrame(Told)) {
        FrameSeen(Fixed) = Told;
        return Told;
    }
    // A guess: the frame of a window of the same kind, else of the other.
    return FrameSeen(Fixed).isNull() ? FrameSeen(!Fixed) : FrameSeen(Fixed);
}

QRect WindowFrameRect(const QWidget *Window)
{
    return Window->geometry().marginsAdded(WindowFrame(Window));
}

QPoint FramePlace(QPoint At, QSize Frame, const QRect &Around, const QRect &Screen)
{
    int32_t X = At.x(), Y = At.y();
    if (Around.isValid()) {
        X = Around.x() + (Around.width() - Frame.width()) / 2;
        Y = Around.y() + (Around.height() - Frame.height()) / 2;
    }
    if (Screen.isValid()) {
        X = std::max(std::min(X, Screen.x() + Screen.width() - Frame.width()), Screen.x());
        Y = std::max(std::min(Y, Screen.y() + Screen.height() - Frame.height()), Screen.y());
    }
    return {X, Y};
}

QWidget *DialogOwner(const QWidget *Dialog)
{
    auto Usable = [Dialog](QWidget *W) {
        return W && W != Dialog && W->isVisible() && !W->isMinimized();
    };
    if (QWidget *Modal = QApplication::activeModalWidget(); Usable(Modal))
        return Modal;
    if (QWidget *Active = QApplication::activeWindow(); Usable(Active))
        return Active->window();
    if (Application && Application->MainForm())
        if (QWidget *Main = Application->MainForm()->Widget(); Usable(Main))
            return Main;
    return nullptr;
}

void PrepareStandardDialog(QDialog &Dialog, const QString &Title)
{
    Dialog.setWindowTitle(Title);
    Dialog.setWindowFlags(kDialogFrameFlags);
    Dialog.setWindowModality(Qt::ApplicationModal);
}

QWidget *DialogOwnerOf(const TComponent *Owner)
{
    for (const TComponent *C = Owner; C; C = C->Owner()) {
        const auto *Form = dynamic_cast<const TForm *>(C);
        if (!Form || !Form->Widget())
            continue;
        QWidget *Window = Form->Widget()->window();
        if (!Window->isVisible() || Window->isMinimized())
            continue;
        QWidget *Modal = QApplication::activeModalWidget();
        for (QWidget *Over = Window; Modal && Over; Over = Over->parentWidget())
            if (Over->window() == Modal)
                Modal = nullptr;
        if (!Modal)
            return Window;
        break;
    }
    return DialogOwner();
}

QRect ScreenAt(QPoint P)
{
    QScreen *On = QGuiApplication::screenAt(P);
    if (!On)
        On = QGuiApplication::primaryScreen();
    return On ? On->availableGeometry() : QRect();
}

TWindowPlacer::TWindowPlacer(QWidget *Window, std::function<void()> Place,
                             std::function<void()> Moved, std::function<bool()> FollowsSize,
                             bool WatchWidget)
    : QObject(Window), FWindow(Window), FPlace(std::move(Place)), FMoved(std::move(Moved)),
      FFollowsSize(std::move(FollowsSize)), FWatchWidget(WatchWidget)
{
    setObjectName(QLatin1String(PlacerName));
    if (WatchWidget)
        Window->installEventFilter(this);
}

TWindowPlacer *TWindowPlacer::Of(const QWidget *Window)
{
    return static_cast<TWindowPlacer *>(
        Window->findChild<QObject *>(QLatin1String(PlacerName), Qt::FindDirectChildrenOnly));
}

void TWindowPlacer::Shown()
{
    // The window's exposure tells that the window manager has mapped it,
    // and with it, mostly, framed it.
    if (!FWindow->windowHandle())
        FWindow->winId();
    QWindow *Handle = FWindow->windowHandle();
    if (Handle != FWatched) {
        if (FWatched)
            FWatched->removeEventFilter(this);
        FWatched = Handle;
        if (Handle)
            Handle->installEventFilter(this);
    }
    FKeeping = true;
    FPlaces = {FWindow->geometry().topLeft()};
    FSizes = {FWindow->size()};
    FLooks = 0;
    PlaceNow();
}

void TWindowPlacer::PlaceNow()
{
    FSize = FWindow->size();
    FFramed = WindowFramed(FWindow);
    FMargins = WindowFrame(FWindow);
    if (FPlace)
        FPlace();
    Note(FPlaces, FWindow->geometry().topLeft());
    Note(FSizes, FWindow->size());
    if (FFramed)
        Stop();
    else if (!FTimer)
        FTimer = startTimer(LookInterval);
}

void TWindowPlacer::Stop()
{
    if (FTimer)
        killTimer(FTimer);
    FTimer = 0;
}

bool TWindowPlacer::Settled() const
{
    const QWindow *Handle = FWindow->windowHandle();
    return Handle && Handle->isExposed() && WindowFramed(FWindow);
}

void TWindowPlacer::Check()
{
    if (!FKeeping || !FWindow->isVisible() || FWindow->isMaximized() || FWindow->isMinimized() ||
        FWindow->isFullScreen())
        return;
    const bool Framed = WindowFramed(FWindow);
    const bool Sized = FWindow->size() != FSize && (!FFollowsSize || FFollowsSize());
    if (Sized || WindowFrame(FWindow) != FMargins) {
        PlaceNow();
        return;
    }
    if (Framed) {
        FFramed = true;
        Stop();
    }
}

void TWindowPlacer::WidgetEvent(QEvent *Event)
{
    switch (Event->type()) {
    case QEvent::Move: {
        const QPoint At = FWindow->geometry().topLeft();
        // The program's own move, told at once.
        if (!Event->spontaneous()) {
            Note(FPlaces, At);
            return;
        }
        // While the window manager maps and frames the window, the window
        // system reports the window where it lies for a moment (inside
        // the new frame, the frame not placed yet): no user has seen it.
        if (FKeeping && !Settled())
            return;
        // The window system reporting a place the program gave the window,
        // perhaps now framed.
        if (FKeeping && Contains(FPlaces, At)) {
            Check();
            return;
        }
        // The user's move: the window stays where the user put it.
        FKeeping = false;
        Stop();
        if (FMoved)
            FMoved();
        return;
    }
    case QEvent::Resize: {
        const QSize Size = FWindow->size();
        if (!Event->spontaneous()) {
            Note(FSizes, Size);
            Check();
        } else if (FKeeping && (!Settled() || Contains(FSizes, Size))) {
            Check();
        } else {
            // Sized by the user, who may have moved it so too.
            FKeeping = false;
            Stop();
        }
        return;
    }
    case QEvent::Hide:
        FKeeping = false;
        Stop();
        return;
    default:
        return;
    }
}

bool TWindowPlacer::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FWatched && Event->type() == QEvent::Expose)
        Check();
    else if (FWatchWidget && Watched == FWindow)
        WidgetEvent(Event);
    return false;
}

void TWindowPlacer::timerEvent(QTimerEvent *Event)
{
    if (Event->timerId() != FTimer)
        return;
    Check();
    if (++FLooks >= MostLooks)
        Stop();
}

namespace {

// Centres a dialog of Qt's own on the window it belongs to, by their frames.
void PlaceQtDialog(QWidget *Dialog, const QWidget *Over)
{
    if (!Over || !Over->isVisible())
        return;
    const QRect Around = WindowFrameRect(Over);
    const QMargins M = WindowFrame(Dialog);
    const QRect Screen = ScreenAt(Around.center());
    const QPoint At = FramePlace({}, Dialog->size().grownBy(M), Around, Screen);
    Dialog->setGeometry(QRect(At + QPoint(M.left(), M.top()), Dialog->size()));
}

class QtDialogPlacer : public QObject
{
public:
    explicit QtDialogPlacer(std::function<bool(const QWidget *)> Skip) : FSkip(std::move(Skip)) {}

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() != QEvent::Show || Event->spontaneous() || !Watched->isWidgetType())
            return false;
        auto *Dialog = static_cast<QWidget *>(Watched);
        if (!Dialog->isWindow() || !qobject_cast<QDialog *>(Dialog) || (FSkip && FSkip(Dialog)))
            return false;
        // The window it belongs to: its parent's, else the one the user sees;
        // kept for as long as it shows.
        QWidget *Over = Dialog->parentWidget() ? Dialog->parentWidget()->window() : nullptr;
        if (!Over || !Over->isVisible())
            Over = DialogOwner(Dialog);
        if (!Over)
            return false;
        TWindowPlacer *Placer = TWindowPlacer::Of(Dialog);
        if (!Placer)
            Placer = new TWindowPlacer(Dialog, {}, {}, {}, true);
        Placer->SetPlace(
            [Dialog, Owner = QPointer<QWidget>(Over)] { PlaceQtDialog(Dialog, Owner); });
        Placer->Shown();
        return false;
    }

private:
    std::function<bool(const QWidget *)> FSkip;
};

} // namespace

void InstallQtDialogPlacer(std::function<bool(const QWidget *)> Skip)
{
    static QtDialogPlacer *Filter = nullptr;
    if (!Filter && qApp) {
        Filter = new QtDialogPlacer(std::move(Skip));
        qApp->installEventFilter(Filter);
    }
}
