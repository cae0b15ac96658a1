#include "platform/vcl/ThreadHooks.h"

#include "platform/vcl/Messages.h"
#include "platform/vcl/TWinControl.h"
#include "platform/vcl/private/TControlWidget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <list>
#include <memory>

namespace {

struct Hook
{
    int32_t Kind;
    TMouseHookProc Mouse;
    TCallWndHookProc CallWnd;
};

// Hooks are called newest first, as the system calls its hook chain.
std::list<std::unique_ptr<Hook>> &Hooks()
{
    static std::list<std::unique_ptr<Hook>> L;
    return L;
}

TWinControl *ControlUnder(QObject *Object)
{
    if (!Object || !Object->isWidgetType())
        return nullptr;
    for (auto *W = static_cast<QWidget *>(Object); W; W = W->parentWidget())
        if (auto *CW = dynamic_cast<TControlWidget *>(W))
            if (auto *C = dynamic_cast<TWinControl *>(CW->Control()))
                return C;
    return nullptr;
}

// The window that last took the activation for real.
QPointer<QWidget> &LastActive()
{
    static QPointer<QWidget> W;
    return W;
}

bool NoActivateWindow(const QWidget *W)
{
    return W && W->window()->testAttribute(Qt::WA_ShowWithoutActivating);
}

// Copies of the procedures are called, so a hook may remove itself or
// others while it runs.
template <typename Proc> std::vector<Proc> Procs(int32_t Kind)
{
    std::vector<Proc> Out;
    for (auto It = Hooks().rbegin(); It != Hooks().rend(); ++It)
        if ((*It)->Kind == Kind) {
            if constexpr (std::is_same_v<Proc, TMouseHookProc>)
                Out.push_back((*It)->Mouse);
            else
                Out.push_back((*It)->CallWnd);
        }
    return Out;
}

class HookFilter : public QObject
{
protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // The window system's press comes to the top-level window
            // first, which hands it to the widget under the mouse: the
            // hook hears the press as that widget's.
            if (!Watched->isWidgetType())
                break;
            auto *M = static_cast<QMouseEvent *>(Event);
            uint32_t Message = 0;
            if (M->button() == Qt::LeftButton)
                Message = WM_LBUTTONDOWN;
            else if (M->button() == Qt::RightButton)
                Message = WM_RBUTTONDOWN;
            if (Message == 0)
                break;
            QPointF G = M->globalPosition();
            TMouseHookStruct Data{TPoint{static_cast<int32_t>(G.x()), static_cast<int32_t>(G.y())},
                                  ControlUnder(Watched)};
            for (const TMouseHookProc &P : Procs<TMouseHookProc>(WH_MOUSE))
                P(Message, Data);
            break;
        }
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate: {
            if (!Watched->isWidgetType())
                break;
            auto *W = static_cast<QWidget *>(Watched);
            // A window shown without activation neither takes nor gives the
            // activation: the activation coming back from one to the window
            // that had it is no change.
            if (!W->isWindow() || NoActivateWindow(W))
                break;
            if (Event->type() == QEvent::WindowActivate) {
                if (W == LastActive())
                    break;
                LastActive() = W;
            } else {
                if (QApplication::activeWindow() != nullptr)
                    break;
                LastActive() = nullptr;
            }
            for (const TCallWndHookProc &P : Procs<TCallWndHookProc>(WH_CALLWNDPROC))
                P(WM_NCACTIVATE, ControlUnder(W));
            break;
        }
        default:
            break;
        }
        return false;
    }
};

// The filter is made once and installed only while hooks exist.
void CheckFilter()
{
    static HookFilter *Filter = nullptr;
    static bool Installed = false;
    if (!qApp)
        return;
    if (!Filter)
        Filter = new HookFilter;
    if (!Hooks().empty() && !Installed) {
        QWidget *Active = QApplication::activeWindow();
        LastActive() = Active && !NoActivateWindow(Active) ? Active : nullptr;
        qApp->installEventFilter(Filter);
        Installed = true;
    } else if (Hooks().empty() && Installed) {
        qApp->removeEventFilter(Filter);
        Installed = false;
    }
}

HHOOK Install(std::unique_ptr<Hook> H)
{
    HHOOK Handle = H.get();
    Hooks().push_back(std::move(H));
    CheckFilter();
    return Handle;
}

} // namespace

HHOOK SetMouseHook(TMouseHookProc Proc)
{
    return Install(std::make_unique<Hook>(Hook{WH_MOUSE, std::move(Proc), {}}));
}

HHOOK SetCallWndHook(TCallWndHookProc Proc)
{
    return Install(std::make_unique<Hook>(Hook{WH_CALLWNDPROC, {}, std::move(Proc)}));
}

bool UnhookWindowsHookEx(HHOOK Handle)
{
    for (auto It = Hooks().begin(); It != Hooks().end(); ++It)
        if (It->get() == Handle) {
            Hooks().erase(It);
            CheckFilter();
            return true;
        }
    return false;
}

void NoteActivation(TWinControl *Window)
{
    if (Window)
        LastActive() = Window->Widget()->window();
    for (const TCallWndHookProc &P : Procs<TCallWndHookProc>(WH_CALLWNDPROC))
        P(WM_NCACTIVATE, Window);
}

int32_t InstalledHookCount() { return static_cast<int32_t>(Hooks().size()); }
