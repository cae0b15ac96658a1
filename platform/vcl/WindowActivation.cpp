#include "platform/vcl/private/WindowActivation.h"
#include "platform/vcl/private/TControlWidget.h"

#include "platform/vcl/TApplication.h"
#include "platform/vcl/TForm.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimerEvent>
#include <QWindow>

#include <utility>

namespace {

// How often, and for how long, the window under a closed one is asked for
// the activation while the window system gives it to none of the
// program's windows: for three seconds, longer than a busy window manager
// takes to answer, and short enough not to take the keys back from a
// program the user turns to afterwards. A window manager that answers late
// may take the keys away again after they came back (it activates a window
// that has gone, then falls back to none): the watch ends once they have
// stayed with the program for a second.
constexpr int AskInterval = 100;
constexpr int MostLooks = 30;
constexpr int LooksKept = 10;

// A window that may hold the keys: a window of its own that takes the
// activation (no pop-up, tool tip or drop-down).
bool TakesKeys(const QWidget *W)
{
    if (!W->isWindow() || W->testAttribute(Qt::WA_ShowWithoutActivating))
        return false;
    const Qt::WindowType Type = W->windowType();
    if (Type == Qt::Popup || Type == Qt::ToolTip || Type == Qt::SplashScreen || Type == Qt::Desktop)
        return false;
    return !(W->windowFlags() & (Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint));
}

bool Usable(const QWidget *W)
{
    return W && W->isVisible() && !W->isMinimized() && W->isEnabled() && TakesKeys(W);
}

class KeysAfterClosing : public QObject
{
public:
    explicit KeysAfterClosing(std::function<std::vector<QWidget *>(const QWidget *)> Owners)
        : FOwners(std::move(Owners))
    {
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Hide && !Event->spontaneous() && Watched->isWidgetType()) {
            auto *W = static_cast<QWidget *>(Watched);
            if (TakesKeys(W))
                Closed(W);
        }
        return false;
    }

    void timerEvent(QTimerEvent *Event) override
    {
        if (Event->timerId() != FTimer)
            return;
        Ask();
    }

private:
    void Closed(QWidget *W)
    {
        // The windows it belongs to, kept while they live.
        std::vector<QPointer<QWidget>> Under;
        if (FOwners)
            for (QWidget *O : FOwners(W))
                Under.emplace_back(O);
        for (QWidget *P = W->parentWidget(); P; P = P->window()->parentWidget())
            Under.emplace_back(P->window());
        FUnder = std::move(Under);
        FLooks = 0;
        FKept = 0;
        if (!FTimer)
            FTimer = startTimer(AskInterval);
        // Asked at once as well, once Qt has finished hiding it.
        QMetaObject::invokeMethod(
            this, [this] { Ask(); }, Qt::QueuedConnection);
    }

    QWidget *WindowUnder() const
    {
        if (QWidget *Modal = QApplication::activeModalWidget(); Usable(Modal))
            return Modal;
        for (const QPointer<QWidget> &W : FUnder)
            if (Usable(W))
                return W;
        if (Application && Application->MainForm())
            if (QWidget *Main = Application->MainForm()->Widget(); Usable(Main))
                return Main;
        return nullptr;
    }

    // Whether the window system has given the keys to a window of the
    // program that shows.
    static bool KeysWithProgram()
    {
        const QWindow *Focus = QGuiApplication::focusWindow();
        if (!Focus || !Focus->isVisible())
            return false;
        for (QWidget *W : QApplication::topLevelWidgets())
            if (W->windowHandle() == Focus)
                return W->isVisible();
        return false;
    }

    void Ask()
    {
        if (!FTimer)
            return;
        QWidget *Under = WindowUnder();
        const bool Kept = KeysWithProgram();
        FKept = Kept ? FKept + 1 : 0;
        if (!Under || FKept >= LooksKept || ++FLooks > MostLooks) {
            killTimer(FTimer);
            FTimer = 0;
            return;
        }
        if (!Kept)
            Under->activateWindow();
    }

    std::function<std::vector<QWidget *>(const QWidget *)> FOwners;
    std::vector<QPointer<QWidget>> FUnder;
    int FTimer = 0;
    // Looks since the window closed, and how many of the last ones in a
    // row found the keys with the program.
    int FLooks = 0;
    int FKept = 0;
};

} // namespace

void InstallKeysAfterClosing(std::function<std::vector<QWidget *>(const QWidget *)> Owners)
{
    static KeysAfterClosing *Filter = nullptr;
    if (!Filter && qApp) {
        Filter = new KeysAfterClosing(std::move(Owners));
        qApp->installEventFilter(Filter);
    }
}
