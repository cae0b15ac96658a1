#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/private/TControlWidget.h"

#include "platform/vcl/Clock.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TCustomControl.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TRadioGroup.h"
#include "platform/vcl/private/QtBridge.h"
#include "platform/vcl/private/StdControlInner.h"
#include "platform/vcl/VirtualKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <iterator>
#include <string>

// Qt's own entry for a window system's mouse event (exported by QtGui).
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow *window, const QPointF &local, const QPointF &global,
                                      Qt::MouseButtons state, Qt::MouseButton button,
                                      QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);

// The window system's door for a key to the shortcuts, which Qt's own test
// library uses too.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k,
                                               Qt::KeyboardModifiers mods, const QString &text,
                                               bool autorep, ushort count);

// Qt's entry for a key the window system read, queued until the program
// next reads its input (exported by QtGui; its platform headers, which
// declare it, are not installed). The test library's entry above delivers
// at once.
class Q_GUI_EXPORT QWindowSystemInterface
{
public:
    struct AsynchronousDelivery;
    template <typename Delivery>
    static bool handleKeyEvent(QWindow *window, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                               const QString &text, bool autorep, ushort count);
};

namespace {

int QtKeyOf(uint16_t Vk, char Char)
{
    switch (Vk) {
    case VK_RETURN:
        return Qt::Key_Return;
    case VK_ESCAPE:
        return Qt::Key_Escape;
    case VK_BACK:
        return Qt::Key_Backspace;
    case VK_TAB:
        return Qt::Key_Tab;
    case VK_UP:
        return Qt::Key_Up;
    case VK_DOWN:
        return Qt::Key_Down;
    case VK_LEFT:
        return Qt::Key_Left;
    case VK_RIGHT:
        return Qt::Key_Right;
    case VK_HOME:
        return Qt::Key_Home;
    case VK_END:
        return Qt::Key_End;
    case VK_DELETE:
        return Qt::Key_Delete;
    case VK_INSERT:
        return Qt::Key_Insert;
    case VK_PRIOR:
        return Qt::Key_PageUp;
    case VK_NEXT:
        return Qt::Key_PageDown;
    case VK_SPACE:
        return Qt::Key_Space;
    case VK_SHIFT:
        return Qt::Key_Shift;
    case VK_CONTROL:
        return Qt::Key_Control;
    case VK_MENU:
        return Qt::Key_Alt;
    default:
        break;
    }
    if (Vk >= VK_F1 && Vk < VK_F1 + 24)
        return Qt::Key_F1 + (Vk - VK_F1);
    if ((Vk >= 'A' && Vk <= 'Z') || (Vk >= '0' && Vk <= '9'))
        return Vk;
    if (Char == '.')
        return Qt::Key_Period;
    if (Char != '\0')
        return QChar(Char).toUpper().unicode();
    return 0;
}

} // namespace

namespace SimulatedInput {

void Key(TForm *Form, uint16_t VirtualKey, char Char) { KeyWith(Form, {}, VirtualKey, Char); }

namespace {

QWidget *WindowOf(TForm *Form) { return Form->Widget()->window(); }

// The widget that takes a key typed in the window now: the focused one,
// else the window itself.
QWidget *KeyTarget(QWidget *Window)
{
    // A menu of the menu bar, open, takes the keys, as it grabs the
    // keyboard.
    if (auto *Menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
        QWidget *Up = Menu->parentWidget();
        while (qobject_cast<QMenu *>(Up))
            Up = Up->parentWidget();
        if (qobject_cast<QMenuBar *>(Up))
            return Menu;
    }
    QWidget *Target = QApplication::focusWidget();
    if (!Target || Target->window() != Window)
        Target = Window->focusWidget() ? Window->focusWidget() : Window;
    return Target;
}

void SendKey(QWidget *Window, QEvent::Type Type, int QtKey, Qt::KeyboardModifiers Mods,
             const QString &Typed)
{
    QWidget *Target = KeyTarget(Window);
    // A key with Alt held is offered to the shortcuts first, as the window
    // system does: a menu bar's Alt+letter opens its menu.
    if (Type == QEvent::KeyPress && (Mods & Qt::AltModifier) && QtKey != Qt::Key_Alt &&
        qt_sendShortcutOverrideEvent(Target, 0, QtKey, Mods, Typed, false, 1))
        return;
    QKeyEvent E(Type, QtKey, Mods, Typed);
    QApplication::sendEvent(Target, &E);
}

// What a key typed with the modifiers of Shift comes to, event by event,
// as the window system reports it: the type, the Qt key, the modifiers
// held and the text.
template <typename Deliver>
void KeyEvents(TShiftState Shift, uint16_t VirtualKey, char Char, Deliver Send)
{
    struct Modifier
    {
        TShiftStateMember Member;
        Qt::KeyboardModifier Flag;
        int QtKey;
    };
    const Modifier Modifiers[] = {{ssShift, Qt::ShiftModifier, Qt::Key_Shift},
                                  {ssCtrl, Qt::ControlModifier, Qt::Key_Control},
                                  {ssAlt, Qt::AltModifier, Qt::Key_Alt}};
    // A modifier's own press carries the modifiers held before it, its
    // release those held until then, as the window system reports them.
    Qt::KeyboardModifiers Held = Qt::NoModifier;
    for (const Modifier &M : Modifiers)
        if (Shift.Contains(M.Member)) {
            Send(QEvent::KeyPress, M.QtKey, Held, QString());
            Held |= M.Flag;
        }
    int QtKey = QtKeyOf(VirtualKey, Char);
    if (QtKey == Qt::Key_Tab && Shift.Contains(ssShift))
        QtKey = Qt::Key_Backtab;
    // The space bar types a blank, with or without Ctrl.
    if (VirtualKey == VK_SPACE && Char == '\0')
        Char = ' ';
    QString Typed = Char != '\0' ? QString(QChar(Char)) : QString();
    if (Shift.Contains(ssCtrl) && VirtualKey >= 'A' && VirtualKey <= 'Z')
        Typed = QString(QChar(VirtualKey - 'A' + 1));
    Send(QEvent::KeyPress, QtKey, Held, Typed);
    Send(QEvent::KeyRelease, QtKey, Held, Typed);
    for (auto M = std::rbegin(Modifiers); M != std::rend(Modifiers); ++M)
        if (Shift.Contains(M->Member)) {
            Send(QEvent::KeyRelease, M->QtKey, Held, QString());
            Held &= ~M->Flag;
        }
}

void KeyWithIn(QWidget *Window, TShiftState Shift, uint16_t VirtualKey, char Char)
{
    KeyEvents(Shift, VirtualKey, Char,
              [Window](QEvent::Type Type, int QtKey, Qt::KeyboardModifiers Mods,
                       const QString &Typed) { SendKey(Window, Type, QtKey, Mods, Typed); });
}

void TextIn(QWidget *Window, const AnsiString &Chars)
{
    for (size_t I = 0; I < Chars.size(); ++I) {
        const char C = Chars[I];
        // A character of more than one byte comes whole, as one key's text.
        if (static_cast<unsigned char>(C) >= 0x80) {
            size_t N = 1;
            while (I + N < Chars.size() &&
                   (static_cast<unsigned char>(Chars[I + N]) & 0xC0) == 0x80)
                ++N;
            const QString Typed = QString::fromUtf8(Chars.data() + I, static_cast<qsizetype>(N));
            SendKey(Window, QEvent::KeyPress, 0, Qt::NoModifier, Typed);
            SendKey(Window, QEvent::KeyRelease, 0, Qt::NoModifier, Typed);
            I += N - 1;
            continue;
        }
        uint16_t Vk = 0;
        if (C >= '0' && C <= '9')
            Vk = static_cast<uint16_t>(C);
        else if (C >= 'a' && C <= 'z')
            Vk = static_cast<uint16_t>(C - 'a' + 'A');
        else if (C >= 'A' && C <= 'Z')
            Vk = static_cast<uint16_t>(C);
        else if (C == '.')
            Vk = 0xBE;
        KeyWithIn(Window, {}, Vk, C);
    }
}

// The window a user's keys reach now: a pop-up list that grabs the
// keyboard (the completions under a file name being typed), else the modal
// window showing (a dialog of the program's or of Qt's own, such as the
// file dialog), else the active window, else the fallback's. An open menu
// takes them through KeyTarget.
QWidget *WindowTakingKeys(TForm *Fallback)
{
    if (QWidget *Popup = QApplication::activePopupWidget(); Popup && !qobject_cast<QMenu *>(Popup))
        return Popup;
    if (QWidget *Modal = QApplication::activeModalWidget())
        return Modal;
    if (QWidget *Active = QApplication::activeWindow())
        return Active;
    return WindowOf(Fallback);
}

} // namespace

void KeyWith(TForm *Form, TShiftState Shift, uint16_t VirtualKey, char Char)
{
    KeyWithIn(WindowOf(Form), Shift, VirtualKey, Char);
}

bool DropDownShows()
{
    for (QWidget *W : QApplication::topLevelWidgets())
        if (W->isVisible() && (W->windowFlags() & Qt::WindowDoesNotAcceptFocus) &&
            W->windowHandle() && W->windowHandle()->isExposed())
            return true;
    return false;
}

AnsiString ActiveWindowTitle(TForm *Fallback)
{
    return WindowTakingKeys(Fallback)->windowTitle().toStdString();
}

void KeyToActiveWindow(TForm *Fallback, TShiftState Shift, uint16_t VirtualKey, char Char)
{
    KeyWithIn(WindowTakingKeys(Fallback), Shift, VirtualKey, Char);
}

void TextToActiveWindow(TForm *Fallback, const AnsiString &Chars)
{
    TextIn(WindowTakingKeys(Fallback), Chars);
}

void QueueKeys(TForm *Fallback, const std::vector<QueuedKey> &Keys)
{
    QWindow *To = WindowTakingKeys(Fallback)->windowHandle();
    for (const QueuedKey &K : Keys)
        KeyEvents(
            K.Shift, K.VirtualKey, K.Char,
            [To](QEvent::Type Type, int QtKey, Qt::KeyboardModifiers Mods, const QString &Typed) {
                QWindowSystemInterface::handleKeyEvent<
                    QWindowSystemInterface::AsynchronousDelivery>(To, Type, QtKey, Mods, Typed,
                                                                  false, 1);
            });
}

void KeyDown(TForm *Form, uint16_t VirtualKey, char Char, bool Repeat)
{
    if (VirtualKey == VK_SPACE && Char == '\0')
        Char = ' ';
    QKeyEvent E(QEvent::KeyPress, QtKeyOf(VirtualKey, Char), Qt::NoModifier,
                Char != '\0' ? QString(QChar(Char)) : QString(), Repeat);
    QApplication::sendEvent(KeyTarget(WindowOf(Form)), &E);
}

void KeyUp(TForm *Form, uint16_t VirtualKey)
{
    const int QtKey = QtKeyOf(VirtualKey, '\0');
    QKeyEvent E(QEvent::KeyRelease, QtKey, Qt::NoModifier, QString());
    QApplication::sendEvent(KeyTarget(WindowOf(Form)), &E);
}

void Text(TForm *Form, const AnsiString &Chars) { TextIn(WindowOf(Form), Chars); }

void Settle() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

AnsiString ModalWindowTitle()
{
    QWidget *Modal = QApplication::activeModalWidget();
    return Modal && Modal->isVisible() ? Modal->windowTitle().toStdString() : AnsiString();
}

void ClearEndedLoop()
{
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

bool ActivateAndWait(TForm *Form)
{
    QWidget *W = Form->Widget();
    W->activateWindow();
    for (int I = 0; I < 200 && QApplication::activeWindow() != W; ++I)
        Settle();
    return QApplication::activeWindow() == W;
}

void Click(TControl *Control)
{
    QWidget *Outer = Control->Widget();
    const QPoint Centre(Outer->width() / 2, Outer->height() / 2);
    QWidget *Target = Outer->childAt(Centre);
    if (!Target)
        Target = Outer;
    const QPoint At = Target->mapFrom(Outer, Centre);
    const QPointF Global = Target->mapToGlobal(QPointF(At));
    QMouseEvent Press(QEvent::MouseButtonPress, QPointF(At), Global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Target, &Press);
    QMouseEvent Release(QEvent::MouseButtonRelease, QPointF(At), Global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &Release);
}

void ClickAt(TControl *Control, int32_t X, int32_t Y)
{
    QWidget *Target = Control->Widget();
    const QPointF At(X, Y);
    const QPointF Global = Target->mapToGlobal(At);
    QMouseEvent Press(QEvent::MouseButtonPress, At, Global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Target, &Press);
    QMouseEvent Release(QEvent::MouseButtonRelease, At, Global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(Target, &Release);
}

void Wheel(TControl *Control, int32_t X, int32_t Y, int32_t Delta, TShiftState Shift)
{
    Qt::KeyboardModifiers Mods = Qt::NoModifier;
    if (Shift.Contains(ssShift))
        Mods |= Qt::ShiftModifier;
    if (Shift.Contains(ssCtrl))
        Mods |= Qt::ControlModifier;
    if (Shift.Contains(ssAlt))
        Mods |= Qt::AltModifier;
    QWidget *Target = Control->Widget();
    const QPointF At(X, Y);
    QWheelEvent E(At, Target->mapToGlobal(At), QPoint(), QPoint(0, Delta), Qt::NoButton, Mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(Target, &E);
}

bool ShowsCursor(const TControl *Control, TCursor Cursor)
{
    return Control->Widget()->cursor().shape() == QtBridge::Cursor(Cursor).shape();
}

void ScrollBarClick(TCustomControl *Control, int32_t Bar, int32_t Code)
{
    QScrollBar *W = QtBridge::ScrollBarWidget(*Control, Bar);
    if (W == nullptr)
        return;
    switch (Code) {
    case SB_LINEUP:
        W->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case SB_LINEDOWN:
        W->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case SB_PAGEUP:
        W->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case SB_PAGEDOWN:
        W->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case SB_TOP:
        W->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    case SB_BOTTOM:
        W->triggerAction(QAbstractSlider::SliderToMaximum);
        break;
    default:
        break;
    }
}

void ScrollBarThumb(TCustomControl *Control, int32_t Bar, int32_t Pos, bool Hold)
{
    QScrollBar *W = QtBridge::ScrollBarWidget(*Control, Bar);
    if (W == nullptr)
        return;
    W->setSliderDown(true);
    W->setSliderPosition(Pos);
    if (!Hold)
        W->setSliderDown(false);
}

int32_t ShownScrollPos(const TCustomControl *Control, int32_t Bar)
{
    const QScrollBar *W = QtBridge::ScrollBarWidget(*Control, Bar);
    return W ? W->value() : 0;
}

namespace {

Qt::KeyboardModifiers ModifiersOf(TShiftState Shift)
{
    Qt::KeyboardModifiers Mods = Qt::NoModifier;
    if (Shift.Contains(ssShift))
        Mods |= Qt::ShiftModifier;
    if (Shift.Contains(ssCtrl))
        Mods |= Qt::ControlModifier;
    if (Shift.Contains(ssAlt))
        Mods |= Qt::AltModifier;
    return Mods;
}

// The widget that took the press of a button still held: as the window
// system does, it hears the moves and the release of that button wherever
// the mouse goes, until no button is held.
QPointer<QWidget> &Grabber()
{
    static QPointer<QWidget> W;
    return W;
}

void SendMouse(TControl *Control, QEvent::Type Type, int32_t X, int32_t Y, Qt::MouseButton Button,
               Qt::MouseButtons Held, TShiftState Shift = {})
{
    QWidget *Outer = Control->Widget();
    const QPoint At(X, Y);
    QWidget *Target = Outer->childAt(At);
    if (!Target)
        Target = Outer;
    const bool Grabbed =
        Type == QEvent::MouseButtonRelease || (Type == QEvent::MouseMove && Held != Qt::NoButton);
    // As Qt delivers: the widget that took the press hears the rest; the
    // window layer hands them on to a control that took the mouse since.
    if (Grabbed && Grabber())
        Target = Grabber();
    else if (Type == QEvent::MouseButtonPress)
        Grabber() = Target;
    const QPointF Global = Outer->mapToGlobal(QPointF(At));
    const QPointF Local = Target->mapFromGlobal(Global);
    if (Held == Qt::NoButton)
        Grabber() = nullptr;
    QMouseEvent E(Type, Local, Global, Button, Held, ModifiersOf(Shift));
    QApplication::sendEvent(Target, &E);
}

Qt::MouseButton ButtonOf(bool Right) { return Right ? Qt::RightButton : Qt::LeftButton; }

} // namespace

void MouseDown(TControl *Control, int32_t X, int32_t Y, bool Right, TShiftState Shift)
{
    SendMouse(Control, QEvent::MouseButtonPress, X, Y, ButtonOf(Right), ButtonOf(Right), Shift);
}

void MouseMove(TControl *Control, int32_t X, int32_t Y, bool LeftDown)
{
    SendMouse(Control, QEvent::MouseMove, X, Y, Qt::NoButton,
              LeftDown ? Qt::LeftButton : Qt::NoButton);
}

void MouseUp(TControl *Control, int32_t X, int32_t Y, bool Right, TShiftState Shift)
{
    SendMouse(Control, QEvent::MouseButtonRelease, X, Y, ButtonOf(Right), Qt::NoButton, Shift);
}

namespace {

void SendSystemMouse(QWidget *W, QEvent::Type Type, int32_t X, int32_t Y, Qt::MouseButton Button,
                     Qt::MouseButtons Held, bool Soon = false)
{
    // Events well apart in time: two presses are never one double click,
    // unless the second comes soon after the first.
    static int Stamp = 0;
    Stamp += Soon ? 1 : 10000;
    QWindow *Window = W->window()->windowHandle();
    if (!Window)
        return;
    const QPointF Global = W->mapToGlobal(QPointF(X, Y));
    qt_handleMouseEvent(Window, Window->mapFromGlobal(Global), Global, Held, Button, Type,
                        Qt::NoModifier, Stamp);
    QCoreApplication::processEvents();
}

void SendSystemMouse(TControl *Control, QEvent::Type Type, int32_t X, int32_t Y,
                     Qt::MouseButton Button, Qt::MouseButtons Held, bool Soon = false)
{
    SendSystemMouse(Control->Widget(), Type, X, Y, Button, Held, Soon);
}

Qt::MouseButton QtButton(TMouseButton Button)
{
    switch (Button) {
    case mbRight:
        return Qt::RightButton;
    case mbMiddle:
        return Qt::MiddleButton;
    default:
        return Qt::LeftButton;
    }
}

} // namespace

void ClickInActiveWindow(TForm *Fallback, int32_t X, int32_t Y)
{
    // The window under the point hears it, a drop-down list over the
    // window too.
    QWidget *Window = WindowTakingKeys(Fallback);
    const QPoint Global = Window->mapToGlobal(QPoint(X, Y));
    if (QWidget *Over = QApplication::topLevelAt(Global))
        Window = Over;
    const QPoint Local = Window->mapFromGlobal(Global);
    // The hand comes there first: the window system's own pointer too, or
    // its late report of where that pointer is undoes the move.
    QCursor::setPos(Window->screen(), Global);
    QCoreApplication::processEvents();
    SendSystemMouse(Window, QEvent::MouseMove, Local.x(), Local.y(), Qt::NoButton, Qt::NoButton);
    SendSystemMouse(Window, QEvent::MouseButtonPress, Local.x(), Local.y(), Qt::LeftButton,
                    Qt::LeftButton);
    SendSystemMouse(Window, QEvent::MouseButtonRelease, Local.x(), Local.y(), Qt::LeftButton,
                    Qt::NoButton);
}

void SystemMouseDown(TControl *Control, int32_t X, int32_t Y, TMouseButton Button)
{
    SendSystemMouse(Control, QEvent::MouseButtonPress, X, Y, QtButton(Button), QtButton(Button));
}

void SystemMouseMove(TControl *Control, int32_t X, int32_t Y, bool LeftDown)
{
    SendSystemMouse(Control, QEvent::MouseMove, X, Y, Qt::NoButton,
                    LeftDown ? Qt::LeftButton : Qt::NoButton);
}

void SystemMouseUp(TControl *Control, int32_t X, int32_t Y, TMouseButton Button)
{
    SendSystemMouse(Control, QEvent::MouseButtonRelease, X, Y, QtButton(Button), Qt::NoButton);
}

void SystemDoubleClick(TControl *Control, int32_t X, int32_t Y)
{
    // The window layer tells a double click by its own clock, which is held
    // meanwhile: however long the first click takes to handle, the user's
    // second comes at once.
    const bool WasSet = Clock::IsSet();
    if (!WasSet)
        Clock::Set(Clock::TickCount());
    SystemMouseDown(Control, X, Y);
    SendSystemMouse(Control, QEvent::MouseButtonRelease, X, Y, Qt::LeftButton, Qt::NoButton, true);
    SendSystemMouse(Control, QEvent::MouseButtonPress, X, Y, Qt::LeftButton, Qt::LeftButton, true);
    SendSystemMouse(Control, QEvent::MouseButtonRelease, X, Y, Qt::LeftButton, Qt::NoButton, true);
    if (!WasSet)
        Clock::Release();
}

namespace {
void CheckIndex(int32_t Index, int32_t Count)
{
    if (Index < 0 || Index >= Count)
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}
} // namespace

void SystemClick(TControl *Control)
{
    const QWidget *W = Control->Widget();
    SystemMouseDown(Control, W->width() / 2, W->height() / 2);
    SystemMouseUp(Control, W->width() / 2, W->height() / 2);
}

namespace {

// A click in the middle of an item of a list's view, its rectangle given
// in the view's viewport.
void SystemClickViewItem(TControl *Control, QAbstractItemView *View, const QRect &Item)
{
    const QPoint At = View->viewport()->mapTo(Control->Widget(), Item.center());
    SystemMouseDown(Control, At.x(), At.y());
    SystemMouseUp(Control, At.x(), At.y());
}

} // namespace

void SystemClickItem(TListBox *List, int32_t Index)
{
    CheckIndex(Index, List->Count());
    auto *L = List->Inner()->As<QListWidget>();
    L->scrollToItem(L->item(Index));
    SystemClickViewItem(List, L, L->visualItemRect(L->item(Index)));
}

void SystemClickItem(TListView *View, int32_t Index)
{
    CheckIndex(Index, View->ItemCount());
    auto *T = View->Inner()->As<QTreeWidget>();
    T->scrollToItem(T->topLevelItem(Index));
    SystemClickViewItem(View, T, T->visualItemRect(T->topLevelItem(Index)));
}

void CloseBox(TForm *Form) { Form->Widget()->close(); }

bool HasFocus(const TControl *Control)
{
    QWidget *F = QApplication::focusWidget();
    return F && (F == Control->Widget() || Control->Widget()->isAncestorOf(F));
}

bool SaveScreenshot(TControl *Control, const AnsiString &Path)
{
    QCoreApplication::processEvents();
    return Control->Widget()->grab().save(QString::fromStdString(Path), "PNG");
}

bool ScreenShowsCurrentState(TControl *Control, const AnsiString &Path)
{
    QWidget *W = Control->Widget();
    QWidget *Top = W->window();
    QScreen *Screen = Top->screen();
    if (!Screen || !W->isVisible())
        return false;
    // The window's flushed pixels, cut to the control; the offscreen
    // platform answers from the window's backing store.
    const QPoint At = W->mapTo(Top, QPoint(0, 0));
    const QImage Shown = Screen->grabWindow(Top->winId(), At.x(), At.y(), W->width(), W->height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    if (!Path.empty())
        Shown.save(QString::fromStdString(Path), "PNG");
    const QImage Now = W->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return Shown.size() == Now.size() && Shown == Now;
}

void ClickItem(TListBox *List, int32_t Index, TShiftState Shift)
{
    CheckIndex(Index, List->Count());
    auto *L = List->Inner()->As<QListWidget>();
    QListWidgetItem *Line = L->item(Index);
    L->scrollToItem(Line);
    // The middle of the line as drawn, in the list box's own bounds.
    const QPoint Middle = L->visualItemRect(Line).center();
    const QPoint At = L->viewport()->mapTo(List->Widget(), Middle);
    MouseDown(List, At.x(), At.y(), false, Shift);
    MouseUp(List, At.x(), At.y(), false, Shift);
}

void ClickItem(TListView *View, int32_t Index)
{
    CheckIndex(Index, View->ItemCount());
    auto *T = View->Inner()->As<QTreeWidget>();
    T->setCurrentItem(T->topLevelItem(Index));
    View->SetItemIndex(Index);
    if (View->OnClick)
        View->OnClick(View);
}

void ClickItem(TRadioGroup *Group, int32_t Index)
{
    CheckIndex(Index, Group->ItemCount());
    Group->Inner()->As<QGroupBox>()->findChild<QButtonGroup *>("buttons")->button(Index)->click();
}

void ChooseItem(TComboBox *Combo, int32_t Index)
{
    CheckIndex(Index, Combo->Items()->Count());
    if (!Combo->Enabled())
        return;
    // The list hands the choice to the box as a click on its line does.
    emit Combo->Inner()->As<QComboBox>()->activated(Index);
}

void TypeText(TComboBox *Combo, const AnsiString &Value)
{
    auto *B = Combo->Inner()->As<QComboBox>();
    if (!B->isEditable() || !Combo->Enabled())
        return;
    const QString Text = QString::fromStdString(Value);
    // The list follows what is typed, as a real edit would choose the item
    // it matches.
    B->lineEdit()->setText(Text);
    const int Match = B->findText(Text, Qt::MatchExactly);
    const bool Blocked = B->blockSignals(true);
    B->setCurrentIndex(Match);
    B->setEditText(Text);
    B->blockSignals(Blocked);
    // What the edit field tells the box of a user's keys.
    emit B->lineEdit()->textEdited(Text);
}

std::string OpenMenuCaption()
{
    auto *Open = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    return Open ? Open->menuAction()->text().toStdString() : std::string();
}

} // namespace SimulatedInput
