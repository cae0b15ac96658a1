#include "platform/vcl/TForm.h"
#include "platform/vcl/private/FocusTrack.h"
#include "platform/vcl/private/QtBridge.h"

#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TTabControl.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/ThreadHooks.h"
#include "platform/vcl/VirtualKeys.h"
#include "platform/vcl/private/TControlWidget.h"
#include "platform/vcl/private/StdControlInner.h"
#include "platform/os/OsMapping.h"

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

QtMessageHandler QtMessagesBefore = nullptr;

// Qt asks the window system to activate a window when a widget in it takes
// the focus while Qt counts the window active, even a window that takes no
// focus (a drop-down), and says on the error stream that it was refused. The
// drop-down never wanted the activation: that line is dropped; every other
// message goes on as before.
void DropRefusedActivation(QtMsgType Type, const QMessageLogContext &Context, const QString &Text)
{
    if (Type == QtWarningMsg && Text.startsWith(QLatin1String("requestActivate() called for")) &&
        Text.contains(QLatin1String("Qt::WindowDoesNotAcceptFocus")))
        return;
    if (QtMessagesBefore) {
        QtMessagesBefore(Type, Context, Text);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(Type, Context, Text)));
    std::fflush(stderr);
}

void DropRefusedActivationMessages()
{
    static const bool Installed = [] {
        QtMessagesBefore = qInstallMessageHandler(&DropRefusedActivation);
        return true;
    }();
    (void)Installed;
}

std::map<QWidget *, TForm *> &Forms()
{
    static std::map<QWidget *, TForm *> M;
    return M;
}

// The window a user sees in place of the form once it is hidden: a modal
// window showing, else the visible form that owns it, else the main window;
// null when none shows.
QWidget *WindowUserSees(const TForm *Form)
{
    QWidget *Back = nullptr;
    if (QWindow *Modal = QGuiApplication::modalWindow())
        for (QWidget *W : QApplication::topLevelWidgets())
            if (W->windowHandle() == Modal && W != Form->Widget() && W->isVisible())
                Back = W;
    for (TComponent *O = Form->Owner(); !Back && O; O = O->Owner())
        if (auto *Over = dynamic_cast<TForm *>(O); Over && Over->Widget()->isVisible())
            Back = Over->Widget();
    if (!Back && Application && Application->MainForm() && Application->MainForm() != Form &&
        Application->MainForm()->Widget()->isVisible())
        Back = Application->MainForm()->Widget();
    return Back && !Back->isMinimized() ? Back : nullptr;
}

// Puts Qt's own dialogs where the program's windows go (below).
void InstallQtDialogPlacer();

// Gives the form of the window a key is typed in the first look at it.
class DialogKeyFilter : public QObject
{
protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        const QEvent::Type Type = Event->type();
        if ((Type != QEvent::KeyPress && Type != QEvent::KeyRelease) || !Watched->isWidgetType())
            return false;
        auto *Widget = static_cast<QWidget *>(Watched);
        auto It = Forms().find(Widget->window());
        if (It == Forms().end())
            return false;
        // The window system may still send the keys to a window that has
        // gone (see GiveActivationBack): they go to the window the user sees.
        if (!Widget->window()->isVisible() && !It->second->Parent()) {
            if (QWidget *Back = WindowUserSees(It->second)) {
                QWidget *Target = Back->focusWidget() ? Back->focusWidget() : Back;
                std::unique_ptr<QEvent> Copy(Event->clone());
                QCoreApplication::sendEvent(Target, Copy.get());
                return true;
            }
            return false;
        }
        if (Type != QEvent::KeyPress)
            return false;
        // A control that draws itself asks for its keys, and hands the form
        // those it does not want, on its own.
        if (auto *Own = dynamic_cast<TControlWidget *>(Widget))
            if (Own->Control() != It->second)
                return false;
        auto *K = static_cast<QKeyEvent *>(Event);
        const uint16_t Vk = VirtualKeyOfQtKey(K->key());
        return Vk != 0 && It->second->DialogKey(Vk, ShiftOfQtModifiers(K->modifiers()));
    }
};

void InstallDialogKeyFilter()
{
    static DialogKeyFilter *Filter = nullptr;
    if (!Filter && qApp) {
        Filter = new DialogKeyFilter;
        qApp->installEventFilter(Filter);
    }
}

// A window with a fixed frame: the window manager draws no grip and offers
// no resizing or maximising, so its size is held fixed.
bool FixedFrame(TFormBorderStyle Style)
{
    return Style == bsDialog || Style == bsSingle || Style == bsToolWindow;
}

// A dialog is a window of the dialog kind: the window manager gives it a
// title and a close button only, keeps it above its owner and leaves it
// out of the task list. A window with a minimise or maximise button is a
// main window instead.
bool DialogKind(TFormBorderStyle Style, uint32_t Icons)
{
    return Style == bsDialog || Style == bsToolWindow || Style == bsSizeToolWin ||
           ((Style == bsSingle || Style == bsSizeable) && !(Icons & (biMinimize | biMaximize)));
}

// The smallest size the form's code allows a sizeable window, kept on the
// widget: a fixed frame holds the window at its size meanwhile.
const char *const MinSizeProperty = "perlixMinSize";

// A fixed frame holds a window at the form's size; a sizeable one allows
// the form's smallest size and up.
void HoldFrameSize(QWidget *Window, TFormBorderStyle Style, int32_t Width, int32_t Height)
{
    if (FixedFrame(Style)) {
        Window->setFixedSize(std::max(Width, 0), std::max(Height, 0));
        return;
    }
    const QSize Min = Window->property(MinSizeProperty).toSize();
    Window->setMinimumSize(Min.isValid() ? Min : QSize(0, 0));
    Window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// Ctrl+Tab and Ctrl+Shift+Tab turn the outermost tab row that holds the
// focus, Ctrl+PgDn and Ctrl+PgUp the innermost: from a control inside
// nested tabs both levels are a key away. Each wraps around. The focus
// stays where it was when that control still shows, else goes to the tab
// row. False when no tab row holds the focus.
bool SwitchTabs(TForm *Form, uint16_t Key, TShiftState Shift)
{
    TWinControl *Focus = TWinControl::FocusedControl();
    if (!Focus || GetParentForm(Focus) != Form)
        return false;
    std::vector<TWinControl *> Rows; // innermost first
    for (TWinControl *C = Focus; C && C != Form; C = C->Parent())
        if (dynamic_cast<TTabControl *>(C) || dynamic_cast<TPageControl *>(C))
            Rows.push_back(C);
    if (Rows.empty())
        return false;
    TWinControl *Row = Key == VK_TAB ? Rows.back() : Rows.front();
    const bool Forward = Key == VK_TAB ? !Shift.Contains(ssShift) : Key == VK_NEXT;
    if (auto *Tabs = dynamic_cast<TTabControl *>(Row))
        Tabs->SelectNextTab(Forward, true);
    else
        static_cast<TPageControl *>(Row)->SelectNextPage(Forward, true);
    if (TWinControl::FocusedControl() != Focus) {
        if (Focus->CanFocus())
            Focus->SetFocus();
        else if (Row->CanFocus())
            Row->SetFocus();
    }
    return true;
}

void CollectButtons(const TWinControl *Parent, std::vector<TButton *> &Out)
{
    for (int I = 0; I < Parent->ControlCount(); ++I) {
        TControl *C = Parent->Controls(I);
        if (auto *B = dynamic_cast<TButton *>(C))
            Out.push_back(B);
        if (auto *W = dynamic_cast<TWinControl *>(C))
            CollectButtons(W, Out);
    }
}

// Brings a minimised window back, with each window it stands over and the
// main window.
void RestoreWithOwners(QWidget *Window)
{
    std::vector<QWidget *> Back;
    const QWidgetList Windows = QApplication::topLevelWidgets();
    for (QWindow *Handle = Window->windowHandle(); Handle; Handle = Handle->transientParent())
        for (QWidget *W : Windows)
            if (W->windowHandle() == Handle)
                Back.push_back(W);
    if (Application && Application->MainForm())
        Back.push_back(Application->MainForm()->Widget());
    for (QWidget *W : Back)
        if (W->isMinimized())
            W->setWindowState(W->windowState() & ~Qt::WindowMinimized);
}

} // namespace

TForm::TForm(TComponent *AOwner) : TWinControl(AOwner)
{
    FVisible = false;
    FWidget->setAttribute(Qt::WA_OpaquePaintEvent, false);
    FWidget->setAttribute(Qt::WA_NoSystemBackground, false);
    FWidget->setAutoFillBackground(true);
    Forms()[FWidget] = this;
    InstallDialogKeyFilter();
    InstallQtDialogPlacer();
    InstallRefusedGestureFilter();
    ApplyWindowFlags();
}

TForm::~TForm()
{
    Forms().erase(FWidget);
    if (FLoop)
        static_cast<QEventLoop *>(FLoop)->quit();
}

void TForm::SetCaption(const AnsiString &Value)
{
    FCaption = Value;
    FWidget->setWindowTitle(QString::fromStdString(Value));
}

void TForm::SetBorderStyle(TFormBorderStyle Value)
{
    FBorderStyle = Value;
    ApplyWindowFlags();
}

void TForm::SetBorderIcons(uint32_t Value)
{
    FBorderIcons = Value;
    ApplyWindowFlags();
}

void TForm::SetFormStyle(TFormStyle Value)
{
    FFormStyle = Value;
    ApplyWindowFlags();
}

void TForm::SetShowWithoutActivation(bool Value)
{
    FNoActivate = Value;
    if (Value)
        DropRefusedActivationMessages();
    FWidget->setAttribute(Qt::WA_ShowWithoutActivating, Value);
    ApplyWindowFlags();
}

void TForm::SetDropDown(bool Value)
{
    FDropDown = Value;
    SetShowWithoutActivation(Value);
}

void TForm::UpdateWidgetVisibility()
{
    // A window shown without activation drops down for the window that has
    // the activation. While a modal window runs, the window system takes
    // the mouse from every window that is not the modal window's own, so
    // the drop-down shows as the modal window's.
    if (FNoActivate && FParent == nullptr && FVisible && FShownAlone && FWidget->isHidden()) {
        FWidget->winId();
        if (QWindow *Handle = FWidget->windowHandle())
            Handle->setTransientParent(QGuiApplication::modalWindow());
    } else if (FParent == nullptr && FVisible && FWidget->isHidden() &&
               DialogKind(FBorderStyle, FBorderIcons) && FBorderStyle != bsNone) {
        // A dialog stays above the window it was opened from: the modal
        // window showing now, else its owner, else the active window.
        FWidget->winId();
        if (QWindow *Handle = FWidget->windowHandle()) {
            QWindow *Over = QGuiApplication::modalWindow();
            for (TComponent *O = Owner(); !Over && O; O = O->Owner())
                if (auto *Form = dynamic_cast<TForm *>(O); Form && Form->FWidget->isVisible())
                    Over = Form->FWidget->windowHandle();
            if (!Over && QApplication::activeWindow())
                Over = QApplication::activeWindow()->windowHandle();
            if (Over && Over != Handle)
                Handle->setTransientParent(Over);
        }
    }
    TWinControl::UpdateWidgetVisibility();
    if (FParent == nullptr && FWidget->isVisible())
        PrepareWindowPicture();
}

// The window's picture is made at its size now, with its pages supplied in
// one call, rather than when the first paint asks for it, page by page as
// the paint first touches each; the paint finds it at that size and keeps
// it.
void TForm::PrepareWindowPicture()
{
    QBackingStore *Store = FWidget->backingStore();
    if (Store == nullptr || Store->size() == FWidget->size())
        return;
    Store->resize(FWidget->size());
    if (QPaintDevice *Device = Store->paintDevice();
        Device && Device->devType() == QInternal::Image) {
        auto *Picture = static_cast<QImage *>(Device);
        os::PrefaultForWriting(Picture->bits(), static_cast<size_t>(Picture->sizeInBytes()));
    }
}

void TForm::ApplyWindowFlags()
{
    if (FNoActivate) {
        const bool WasVisible = FWidget->isVisible();
        Qt::WindowFlags F = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
        if (FDropDown)
            F |= Qt::BypassWindowManagerHint;
        if (FFormStyle == fsStayOnTop)
            F |= Qt::WindowStaysOnTopHint;
        FWidget->setWindowFlags(F);
        if (WasVisible)
            FWidget->show();
        return;
    }
    const Qt::WindowFlags Kind = DialogKind(FBorderStyle, FBorderIcons) ? Qt::Dialog : Qt::Window;
    Qt::WindowFlags F = FBorderStyle == bsNone
                            ? Qt::Window | Qt::FramelessWindowHint
                            : Kind | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (FBorderStyle != bsNone && (FBorderIcons & biSystemMenu))
        F |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin) {
        if (FBorderIcons & biMinimize)
            F |= Qt::WindowMinimizeButtonHint;
        if (FBorderIcons & biMaximize)
            F |= Qt::WindowMaximizeButtonHint;
    }
    if (FFormStyle == fsStayOnTop)
        F |= Qt::WindowStaysOnTopHint;
    const bool WasVisible = FWidget->isVisible();
    FWidget->setWindowFlags(F);
    if (!Parent())
        HoldFrameSize(FWidget, FBorderStyle, FWidth, FHeight);
    if (WasVisible)
        FWidget->show();
}

void TForm::SetMinSize(int32_t AWidth, int32_t AHeight)
{
    FWidget->setProperty(MinSizeProperty, QSize(AWidth, AHeight));
    if (!FixedFrame(FBorderStyle))
        FWidget->setMinimumSize(AWidth, AHeight);
}

TForm *GetParentForm(const TControl *Control)
{
    if (!Control)
        return nullptr;
    while (Control->Parent())
        Control = Control->Parent();
    return dynamic_cast<TForm *>(const_cast<TControl *>(Control));
}

namespace {

// Whether Control is Outer or lies inside it.
bool Contains(const TWinControl *Outer, const TControl *Control)
{
    for (; Control; Control = Control->Parent())
        if (Control == Outer)
            return true;
    return false;
}

} // namespace

bool TForm::SetFocusedControl(TWinControl *Control)
{
    // A control of another form, or one on its way out, is not this
    // form's to hold.
    if (!Control || InState(csDestroying) || Control->InState(csDestroying) ||
        GetParentForm(Control) != this)
        return false;
    FActiveControl = Control == this ? nullptr : Control;
    return true;
}

void TForm::DefocusControl(TWinControl *Control)
{
    if (Contains(Control, FActiveControl))
        FActiveControl = nullptr;
}

void TForm::SetActiveControl(TWinControl *Value)
{
    FActiveControl = Value;
    if (Value && FWidget->isVisible())
        Value->SetFocus();
}

namespace {

// The frame the window manager draws round a window of the program, as
// last measured on one it had framed: a window about to show for the first
// time, with no frame yet, is placed by it. None until a frame is seen.
QMargins &FrameSeen()
{
    static QMargins M;
    return M;
}

// Whether the window manager has framed the window (a frameless one
// always is): it shows on the screen with a frame. Before it shows, Qt's
// idea of its frame is not the window manager's.
bool Framed(const QWidget *Window, bool Frameless)
{
    if (Frameless)
        return true;
    const QWindow *Handle = Window->windowHandle();
    return Window->isVisible() && Handle && Handle->isExposed() &&
           Window->frameGeometry() != Window->geometry();
}

// The frame round the window: its own once framed, else the last one seen
// round another window of the program (none before that).
QMargins FrameMargins(const QWidget *Window, bool Frameless)
{
    if (Frameless)
        return {};
    if (Framed(Window, Frameless)) {
        const QRect F = Window->frameGeometry();
        const QRect G = Window->geometry();
        FrameSeen() = QMargins(G.left() - F.left(), G.top() - F.top(), F.right() - G.right(),
                               F.bottom() - G.bottom());
    }
    return FrameSeen();
}

// Where a frame of the size goes: centred in Around when it is valid, else
// where it is, and on the screen, its title bar first when it is larger.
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

// The screen that holds the point, else the primary one.
QRect ScreenAt(QPoint P)
{
    QScreen *On = QGuiApplication::screenAt(P);
    if (!On)
        On = QGuiApplication::primaryScreen();
    return On ? On->availableGeometry() : QRect();
}

// Calls Then once the window shows on the screen: by then the window
// manager has put its frame round it. A window that is framed without
// moving hears no move.
class ExposeWatch : public QObject
{
public:
    ExposeWatch(QWindow *Window, QWidget *Owner, std::function<void()> Then)
        : QObject(Owner), FWindow(Window), FThen(std::move(Then))
    {
        Window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::Expose && FWindow && FWindow->isExposed()) {
            FWindow->removeEventFilter(this);
            FThen();
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWindow> FWindow;
    std::function<void()> FThen;
};

// Centres a dialog of Qt's own (a message box, a file dialog) on the
// window it belongs to by its frame, as the program's own windows are, and
// again once the window manager has framed it.
void PlaceQtDialog(QWidget *Dialog)
{
    QWidget *Over = Dialog->parentWidget() ? Dialog->parentWidget()->window() : nullptr;
    if (!Over || !Over->isVisible())
        Over = QApplication::activeModalWidget();
    if (!Over || Over == Dialog || !Over->isVisible())
        Over = QApplication::activeWindow();
    if (!Over || Over == Dialog || !Over->isVisible())
        return;
    const QRect Around = Over->geometry().marginsAdded(FrameMargins(Over, false));
    const QMargins M = FrameMargins(Dialog, false);
    const QRect Screen = ScreenAt(Around.center());
    const QPoint At = FramePlace({}, Dialog->size().grownBy(M), Around, Screen);
    Dialog->setGeometry(QRect(At + QPoint(M.left(), M.top()), Dialog->size()));
    if (!Framed(Dialog, false)) {
        Dialog->winId();
        if (QWindow *Handle = Dialog->windowHandle())
            new ExposeWatch(Handle, Dialog, [Dialog] { PlaceQtDialog(Dialog); });
    }
}

class QtDialogPlacer : public QObject
{
protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Show && !Event->spontaneous() && Watched->isWidgetType()) {
            auto *W = static_cast<QWidget *>(Watched);
            if (W->isWindow() && qobject_cast<QDialog *>(W) && !Forms().count(W))
                PlaceQtDialog(W);
        }
        return false;
    }
};

void InstallQtDialogPlacer()
{
    static QtDialogPlacer *Filter = nullptr;
    if (!Filter && qApp) {
        Filter = new QtDialogPlacer;
        qApp->installEventFilter(Filter);
    }
}

} // namespace

bool TForm::Frameless() const { return FBorderStyle == bsNone || FNoActivate; }

void TForm::PlaceOnScreen()
{
    // A drop-down places itself under its control; a window shown without
    // activation that asks for a place (a splash screen) gets it.
    if (Parent() || (FNoActivate && FPosition == poDesigned) || FWidget->isMaximized() ||
        FWidget->isFullScreen())
        return;
    QRect Around;
    if (FPosition == poMainFormCenter || FPosition == poOwnerFormCenter) {
        TForm *Main = FPosition == poOwnerFormCenter ? dynamic_cast<TForm *>(Owner()) : nullptr;
        if (!Main)
            Main = Application->MainForm();
        if (Main && Main != this && Main->Widget()->isVisible())
            Around = Main->Widget()->geometry().marginsAdded(
                FrameMargins(Main->Widget(), Main->Frameless()));
    }
    // Everything here is the frame's: where it goes, and its size (the
    // owner's frame measured first, the best guess of this one's).
    const QMargins M = FrameMargins(FWidget, Frameless());
    // The screen the window is on, else the one it is to be centred on,
    // else the primary one.
    const QRect Screen = ScreenAt(
        Around.isValid() ? Around.center()
                         : QRect(Left(), Top(), Width(), Height()).marginsAdded(M).center());
    const int32_t W = Width() + M.left() + M.right();
    const int32_t H = Height() + M.top() + M.bottom();
    if (!Around.isValid() && FPosition != poDesigned)
        Around = Screen;
    const QPoint At = FramePlace({Left(), Top()}, {W, H}, Around, Screen);
    SetBounds(At.x(), At.y(), Width(), Height());
    ApplyBounds();
    // Until the window manager has framed it, the frame is a guess: once
    // framed, the window goes where its frame was meant to be.
    FAwaitingFrame = !Framed(FWidget, Frameless());
    if (FAwaitingFrame)
        WatchForFrame();
}

void TForm::WatchForFrame()
{
    FWidget->winId();
    if (QWindow *Handle = FWidget->windowHandle())
        new ExposeWatch(Handle, FWidget, [this] { NoteFramePlace(); });
}

void TForm::NoteFramePlace()
{
    if (Parent() || !FWidget->isVisible() || FWidget->isMaximized() || FWidget->isMinimized() ||
        FWidget->isFullScreen())
        return;
    // Before the window manager has framed the window, where Qt has it is
    // not yet where its frame will be: the place asked stands.
    if (!Framed(FWidget, Frameless()))
        return;
    // Placed by a guess of its frame: placed again by the frame it has.
    if (FAwaitingFrame) {
        FAwaitingFrame = false;
        PlaceOnScreen();
        return;
    }
    // The user moved the window: its place is where its frame is now.
    const QPoint At = FWidget->frameGeometry().topLeft();
    FLeft = At.x();
    FTop = At.y();
    FRestored = Rect(FLeft, FTop, FLeft + FWidth, FTop + FHeight);
}

void TForm::FitDialogHeight()
{
    // A dialog's height is given as the whole window's, title bar
    // included, while here it is the inside's: what is left over would
    // show as an empty strip below the buttons. The dialog ends a margin
    // below its lowest control instead.
    constexpr int32_t Margin = 8;
    if (Parent() || FBorderStyle != bsDialog || FWidget->isMaximized() || FWidget->isFullScreen())
        return;
    int32_t Bottom = 0;
    for (int I = 0; I < ControlCount(); ++I) {
        const TControl *C = Controls(I);
        if (C->Visible())
            Bottom = std::max(Bottom, C->Top() + C->Height());
    }
    if (Bottom > 0 && Bottom + Margin < Height())
        SetBounds(Left(), Top(), Width(), Bottom + Margin);
}

TWindowState TForm::WindowState() const
{
    if (FWidget->isVisible())
        return FWidget->isMinimized()   ? wsMinimized
               : FWidget->isMaximized() ? wsMaximized
                                        : wsNormal;
    return FWindowState;
}

void TForm::SetWindowState(TWindowState Value)
{
    FWindowState = Value;
    const Qt::WindowStates States = Value == wsMaximized   ? Qt::WindowMaximized
                                    : Value == wsMinimized ? Qt::WindowMinimized
                                                           : Qt::WindowNoState;
    FWidget->setWindowState(States);
}

void TForm::ApplyBounds()
{
    if (Parent()) {
        TWinControl::ApplyBounds();
        return;
    }
    // Left and top are the frame's; Qt takes the inside's place, which
    // means the same whether or not the window has been framed yet.
    if (FixedFrame(FBorderStyle))
        HoldFrameSize(FWidget, FBorderStyle, FWidth, FHeight);
    const QMargins M = FrameMargins(FWidget, Frameless());
    FWidget->setGeometry(FLeft + M.left(), FTop + M.top(), FWidth, FHeight);
    if (!FWidget->isVisible() ||
        (!FWidget->isMaximized() && !FWidget->isMinimized() && !FWidget->isFullScreen()))
        FRestored = Rect(FLeft, FTop, FLeft + FWidth, FTop + FHeight);
}

bool TForm::HandleWidgetEvent(TWidgetEvent &Handed)
{
    QEvent *Event = Handed.Event;
    switch (Event->type()) {
    case QEvent::Show:
        if (!Event->spontaneous()) {
            DoShow();
            FitDialogHeight();
            // Placed at the size it shows with.
            PlaceOnScreen();
        }
        break;
    case QEvent::Move:
        NoteFramePlace();
        break;
    case QEvent::Resize:
        if (!Parent() && !FWidget->isMaximized() && !FWidget->isMinimized() &&
            !FWidget->isFullScreen()) {
            const QSize S = FWidget->size();
            FRestored = Rect(FLeft, FTop, FLeft + S.width(), FTop + S.height());
        }
        break;
    case QEvent::WindowStateChange:
        // A modal window is never hidden alone: the window manager takes
        // the windows it stands over down with it (its minimise button, or
        // the main window's), and a desktop without a task bar offers no
        // way back to any of them. They come back at once, together.
        if (FModal && !Parent() && FWidget->isMinimized())
            QTimer::singleShot(0, FWidget, [Window = FWidget] { RestoreWithOwners(Window); });
        break;
    case QEvent::Hide:
        if (!Event->spontaneous() && OnHide)
            OnHide(this);
        break;
    case QEvent::WindowActivate:
        // The window manager answers a window's show by giving it the
        // focus, and the answer can come after the window has gone again:
        // a progress window shown and closed within one piece of work,
        // before any message ran. Taken as it is, the answer would make the
        // hidden window the one the keys go to, while the window manager
        // keeps the window the user sees as the active one, and every key
        // would be lost. The activation goes back to that window instead.
        if (!Parent() && !FWidget->isVisible())
            QTimer::singleShot(0, FWidget, [this] { GiveActivationBack(); });
        else
            RestoreFocus();
        break;
    case QEvent::Close: {
        // The window manager's close: the form decides, and hides itself.
        // A disabled form, such as the owner of a window that works, ignores
        // it.
        if (FClosing)
            return false;
        Event->ignore();
        if (Enabled())
            Close();
        return true;
    }
    default:
        break;
    }
    return TWinControl::HandleWidgetEvent(Handed);
}

void TForm::GiveActivationBack()
{
    if (FWidget->isVisible() || QApplication::activeWindow() != FWidget)
        return;
    if (QWidget *Back = WindowUserSees(this)) {
        QApplication::setActiveWindow(Back);
        Back->activateWindow();
    }
}

void TForm::CMEnabledChanged(TMessage &Message)
{
    TWinControl::CMEnabledChanged(Message);
    if (Enabled())
        RestoreFocus();
}

void TForm::RestoreFocus()
{
    // Disabling a window takes the focus from its control, and enabling it
    // does not give it back: the keys then reach no control until a click
    // puts the focus somewhere.
    if (Parent() || !FWidget->isVisible() || !Enabled() || FWidget->focusWidget())
        return;
    if (FActiveControl && FActiveControl->CanFocus())
        FActiveControl->SetFocus();
}

void TForm::DoShow()
{
    if (OnShow)
        OnShow(this);
    if (FActiveControl && FActiveControl->Visible() && FActiveControl->Enabled())
        FActiveControl->SetFocus();
}

void TForm::GiveWayToModalWindow(const TForm *Modal)
{
    // A window that stays on top without taking the focus (the splash
    // screen) would cover the modal window the user must answer: it closes.
    std::vector<TForm *> Covering;
    for (const auto &[Widget, Form] : Forms())
        if (Form != Modal && Form->FNoActivate && Form->FFormStyle == fsStayOnTop &&
            !Form->Parent() && Widget->isVisible())
            Covering.push_back(Form);
    for (TForm *Form : Covering)
        Form->Close();
}

int32_t TForm::ShowModal()
{
    FModalResult = mrNone;
    FModal = true;
    // A modal window takes the mouse from whatever held it: the holder is
    // told to cancel its drag.
    if (TControl *Holder = GetCapture()) {
        ReleaseCapture();
        Holder->Perform(WM_CANCELMODE);
    }
    // The window the user came from gets the keyboard back when this one
    // closes: a window manager still busy with a window that closed just
    // before (a message box over this one) may leave none active.
    QPointer<QWidget> CameFrom = QApplication::activeWindow();
    FWidget->setWindowModality(Qt::ApplicationModal);
    GiveWayToModalWindow(this);
    Show();
    NoteActivation(this);
    std::function<void(TForm *)> Action;
    if (DialogScript::TakeModal(Action)) {
        Action(this);
        if (FModalResult == mrNone && FModal)
            FModalResult = mrCancel;
    } else if (DialogScript::Installed()) {
        // A test that did not say what this form does: it is cancelled
        // rather than left waiting for input that never comes.
        FModalResult = mrCancel;
    } else if (FModalResult == mrNone) {
        QEventLoop Loop;
        FLoop = &Loop;
        Loop.exec(QEventLoop::DialogExec);
        FLoop = nullptr;
        if (FModalResult == mrNone)
            FModalResult = mrCancel;
    }
    const int32_t Result = FModalResult;
    if (FWidget->isVisible()) {
        TCloseAction A = caHide;
        DoClose(A);
        Hide();
    }
    FWidget->setWindowModality(Qt::NonModal);
    FModal = false;
    if (CameFrom && CameFrom != FWidget && CameFrom->isVisible() && !CameFrom->isMinimized())
        CameFrom->activateWindow();
    return Result;
}

void TForm::SetModalResult(int32_t Value)
{
    FModalResult = Value;
    if (Value != mrNone && FLoop)
        static_cast<QEventLoop *>(FLoop)->quit();
}

void TForm::Close()
{
    if (OnCloseQuery) {
        bool CanClose = true;
        OnCloseQuery(this, CanClose);
        if (!CanClose)
            return;
    }
    if (FModal) {
        // A modal form closes by its result; its closing runs once the
        // modal show returns.
        if (FModalResult == mrNone)
            SetModalResult(mrCancel);
        if (FLoop)
            static_cast<QEventLoop *>(FLoop)->quit();
        return;
    }
    TCloseAction A = caHide;
    DoClose(A);
    if (A != caNone)
        Hide();
}

void TForm::DoClose(TCloseAction &Action)
{
    if (OnClose)
        OnClose(this, Action);
}

TButton *TForm::FindButton(bool Default) const
{
    std::vector<TButton *> Buttons;
    CollectButtons(this, Buttons);
    for (TButton *B : Buttons)
        if ((Default ? B->Default() : B->Cancel()) && B->Visible() && B->Enabled())
            return B;
    return nullptr;
}

void TForm::CMDialogKey(TCMDialogKey &Message)
{
    uint16_t Key = Message.CharCode;
    HandleDialogKey(Key, KeyStates::ShiftState());
    Message.Result = Key == 0 ? 1 : 0;
}

bool TForm::DialogKey(uint16_t Key, TShiftState Shift)
{
    uint16_t K = Key;
    HandleDialogKey(K, Shift);
    return K == 0;
}

void TForm::HandleDialogKey(uint16_t &Key, TShiftState Shift)
{
    if ((Shift == TShiftState(ssCtrl) && (Key == VK_TAB || Key == VK_PRIOR || Key == VK_NEXT)) ||
        (Shift == ssCtrl + ssShift && Key == VK_TAB)) {
        if (SwitchTabs(this, Key, Shift))
            Key = 0;
        return;
    }
    if (Shift != TShiftState())
        return;
    if (Key == VK_RETURN) {
        // A focused button takes Enter itself.
        QWidget *Focus = QApplication::focusWidget();
        if (Focus && Focus->inherits("QPushButton"))
            return;
        if (TButton *B = FindButton(true)) {
            B->Press();
            Key = 0;
        }
    } else if (Key == VK_ESCAPE) {
        if (TButton *B = FindButton(false)) {
            B->Press();
            Key = 0;
        }
    }
}
