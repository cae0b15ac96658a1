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
#include "platform/vcl/private/KeysHandover.h"
#include "platform/vcl/private/StdControlInner.h"
#include "platform/vcl/private/WindowPlacement.h"
#include "platform/os/OsMapping.h"

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMargins>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>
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
        // A control that asks for Enter or Escape (a memo's new line) has
        // it before the window's buttons.
        if (Vk == VK_RETURN || Vk == VK_ESCAPE)
            if (TWinControl *Control = ControlOf(Widget);
                Control && Control != It->second && Control->WantsDialogKey(Vk))
                return false;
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
    InstallQtDialogPlacer(
        [](const QWidget *W) { return Forms().count(const_cast<QWidget *>(W)) > 0; });
    InstallRefusedGestureFilter();
    // A modal form whose result is set is closing: its loop ends once the
    // events at hand are handled.
    InstallKeysHandover([](const QWidget *W) {
        auto It = Forms().find(const_cast<QWidget *>(W));
        return It != Forms().end() && It->second->Modal() && It->second->ModalResult() != mrNone;
    });
    ApplyWindowFlags();
}

TForm::~TForm()
{
    Forms().erase(FWidget);
    // Its callbacks reach this form, which the widget outlives; the widget
    // hears of the placer's going, while this form no longer has it.
    delete std::exchange(FPlacer, nullptr);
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

bool TForm::PlacesItself() const
{
    // A drop-down places itself under its control; a window shown without
    // activation that asks for a place (a splash screen) gets it.
    return !Parent() && !(FNoActivate && FPosition == poDesigned);
}

void TForm::PlaceAsShown()
{
    if (!PlacesItself())
        return;
    if (!FPlacer)
        FPlacer = new TWindowPlacer(
            FWidget, [this] { PlaceOnScreen(); }, [this] { NoteFramePlace(); },
            [this] { return !FPutByCode && FPosition != poDesigned; }, false);
    FPutByCode = false;
    FPlacer->Shown();
}

void TForm::BoundsChanged(bool Moved, bool Sized)
{
    if (Moved && !FPlacing && !Parent() && FWidget->isVisible())
        FPutByCode = true;
    TWinControl::BoundsChanged(Moved, Sized);
}

void TForm::PlaceOnScreen()
{
    if (!PlacesItself() || FWidget->isMaximized() || FWidget->isFullScreen())
        return;
    // Put somewhere by its code, it stays there, its frame wholly on the
    // screen.
    const TPosition Position = FPutByCode ? poDesigned : FPosition;
    QRect Around;
    if (Position == poMainFormCenter || Position == poOwnerFormCenter) {
        TForm *Main = Position == poOwnerFormCenter ? dynamic_cast<TForm *>(Owner()) : nullptr;
        if (!Main)
            Main = Application->MainForm();
        if (Main && Main != this && Main->Widget()->isVisible())
            Around = WindowFrameRect(Main->Widget());
    }
    // Everything here is the frame's: where it goes, and its size (the
    // owner's frame measured first, the best guess of this one's until the
    // window manager has drawn it).
    const QMargins M = WindowFrame(FWidget);
    // The screen the window is on, else the one it is to be centred on,
    // else the primary one.
    const QRect Screen = ScreenAt(
        Around.isValid() ? Around.center()
                         : QRect(Left(), Top(), Width(), Height()).marginsAdded(M).center());
    // A window the user may size, put back where it was and larger than
    // the screen (its size kept from a larger screen), is made smaller, so
    // that its whole frame is on the screen; never below its smallest
    // size.
    int32_t Inside = Width(), InsideHeight = Height();
    if (Position == poDesigned && !FixedFrame(FBorderStyle) && Screen.isValid()) {
        const QSize Least = FWidget->minimumSize();
        Inside = std::min(Inside, std::max(Screen.width() - M.left() - M.right(), Least.width()));
        InsideHeight = std::min(InsideHeight,
                                std::max(Screen.height() - M.top() - M.bottom(), Least.height()));
    }
    const int32_t W = Inside + M.left() + M.right();
    const int32_t H = InsideHeight + M.top() + M.bottom();
    if (!Around.isValid() && Position != poDesigned)
        Around = Screen;
    const QPoint At = FramePlace({Left(), Top()}, {W, H}, Around, Screen);
    FPlacing = true;
    SetBounds(At.x(), At.y(), Inside, InsideHeight);
    ApplyBounds();
    FPlacing = false;
}

void TForm::NoteFramePlace()
{
    if (Parent() || !FWidget->isVisible() || FWidget->isMaximized() || FWidget->isMinimized() ||
        FWidget->isFullScreen())
        return;
    // The user moved the window: its place is where its frame is now.
    const QPoint At = WindowFrameRect(FWidget).topLeft();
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
    const QMargins M = WindowFrame(FWidget);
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
            // Placed at the size it shows with, and again as that or its
            // frame changes.
            PlaceAsShown();
        }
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
    const QEvent::Type Type = Event->type();
    const bool Used = TWinControl::HandleWidgetEvent(Handed);
    // Told once the window's own bounds follow the widget's.
    if (FPlacer && !Parent() &&
        (Type == QEvent::Move || Type == QEvent::Resize || Type == QEvent::Hide))
        FPlacer->WidgetEvent(Event);
    return Used;
}

void TForm::GiveActivationBack()
{
    if (FWidget->isVisible() || QApplication::activeWindow() != FWidget)
        return;
    if (QWidget *Back = WindowUserSees(this)) {
        QApplication::setActiveWindow(Back);
        if (!KeysWithAnotherProgram())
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
    // Unless the user has moved the keys to another program meanwhile.
    if (CameFrom && CameFrom != FWidget && CameFrom->isVisible() && !CameFrom->isMinimized() &&
        !KeysWithAnotherProgram())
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

TButton *TForm::FocusedButton() const
{
    QWidget *Focus = FWidget->window()->focusWidget();
    auto *B = Focus ? dynamic_cast<TButton *>(ControlOf(Focus)) : nullptr;
    return B && B->Visible() && B->Enabled() ? B : nullptr;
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
        // Enter presses the button with the focus, as on a desktop, and
        // only that one; anywhere else it presses the default button.
        // (Qt's buttons would leave it: none of ours is auto-default.)
        TButton *B = FocusedButton();
        if (!B)
            B = FindButton(true);
        if (B) {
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
