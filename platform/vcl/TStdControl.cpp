/*
 * Embed lays a ready-made Qt widget, the face, over a control's own widget and installs an event
 * filter on it. The filter turns Qt's key, mouse and focus events into calls on the control before
 * the face sees them; for key and left button presses the control's answer decides whether the
 * face gets them at all. Text and colours go the other way, through TextChanged for derived
 * classes and ApplyPalette.
 */
#include "platform/vcl/TStdControl.h"
#include "platform/vcl/private/TControlWidget.h"

#include "platform/vcl/VirtualKeys.h"
#include "platform/vcl/private/FocusTrack.h"
#include "platform/vcl/private/QtBridge.h"
#include "platform/vcl/private/StdControlInner.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

// The table covers the named keys, and the ranges after it are worked out by offset. A key found
// in neither gives 0, which InnerKeyDown and InnerKeyUp take as no key to report. Backtab and Tab
// both give VK_TAB, so only the shift state tells them apart.
uint16_t VirtualKeyOfQtKey(int QtKey)
{
    struct Map
    {
        int Qt;
        uint16_t Vk;
    };
    static constexpr Map Keys[] = {
        {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
        {Qt::Key_Return, VK_RETURN},  {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Escape, VK_ESCAPE},
        {Qt::Key_Space, VK_SPACE},    {Qt::Key_PageUp, VK_PRIOR},  {Qt::Key_PageDown, VK_NEXT},
        {Qt::Key_End, VK_END},        {Qt::Key_Home, VK_HOME},     {Qt::Key_Left, VK_LEFT},
        {Qt::Key_Up, VK_UP},          {Qt::Key_Right, VK_RIGHT},   {Qt::Key_Down, VK_DOWN},
        {Qt::Key_Insert, VK_INSERT},  {Qt::Key_Delete, VK_DELETE},
    };
    for (const Map &M : Keys)
        if (M.Qt == QtKey)
            return M.Vk;
    // Virtual key codes of letters are their capitals' ASCII codes: Key_C lies 2 after Key_A and
    // gives 'A' + 2, which is 'C'.
    if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z)
        return static_cast<uint16_t>('A' + (QtKey - Qt::Key_A));
    if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9)
        return static_cast<uint16_t>('0' + (QtKey - Qt::Key_0));
    if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24)
        return static_cast<uint16_t>(VK_F1 + (QtKey - Qt::Key_F1));
    if (QtKey == Qt::Key_Period)
        return 0xBE; // the period key
    return 0;
}

// Only the three modifier keys are carried over; the mouse button flags stay clear.
TShiftState ShiftOfQtModifiers(Qt::KeyboardModifiers M)
{
    TShiftState S;
    if (M & Qt::ShiftModifier)
        S += ssShift;
    if (M & Qt::ControlModifier)
        S += ssCtrl;
    if (M & Qt::AltModifier)
        S += ssAlt;
    return S;
}

// The face is the QObject parent, so the filter is deleted together with it.
TStdControlInner::TStdControlInner(TStdControl *AControl, QWidget *AWidget)
    : QObject(AWidget), FControl(AControl), FWidget(AWidget)
{
}

void TStdControlInner::Embed(TStdControl *AControl, QWidget *AWidget)
{
    QWidget *Outer = AControl->Widget();
    auto *Layout = new QVBoxLayout(Outer);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(AWidget);
    // The face paints itself; around it the parent shows through.
    Outer->setAttribute(Qt::WA_OpaquePaintEvent, false);
    Outer->setAttribute(Qt::WA_NoSystemBackground, false);
    // FInner is set before the filter is installed, and SetFocus, Focused and ApplyPalette reach
    // the face through it from here on.
    AControl->FInner = new TStdControlInner(AControl, AWidget);
    AWidget->installEventFilter(AControl->FInner);
    // The control's focus is the inner widget's.
    Outer->setFocusProxy(AWidget);
}

bool TStdControlInner::eventFilter(QObject *Watched, QEvent *Event)
{
    // With no control left to tell, the face handles its events alone.
    if (Watched != FWidget || FControl == nullptr)
        return false;
    switch (Event->type()) {
    case QEvent::KeyPress: {
        auto *K = static_cast<QKeyEvent *>(Event);
        const QByteArray Typed = K->text().toUtf8();
        // Only text of exactly one UTF-8 byte counts as a character. A letter such as é takes two
        // bytes and gives '\0', so no KeyPress follows.
        const char Char = Typed.size() == 1 ? Typed[0] : '\0';
        return FControl->InnerKeyDown(VirtualKeyOfQtKey(K->key()),
                                      ShiftOfQtModifiers(K->modifiers()), Char);
    }
    case QEvent::KeyRelease: {
        auto *K = static_cast<QKeyEvent *>(Event);
        FControl->InnerKeyUp(VirtualKeyOfQtKey(K->key()), ShiftOfQtModifiers(K->modifiers()));
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *M = static_cast<QMouseEvent *>(Event);
        if (M->button() != Qt::LeftButton)
            return false;
        const QPoint At = M->position().toPoint();
        // The point is relative to the face, while InnerButtonDown expects it relative to the
        // control's widget.
        const QPoint InControl = FWidget->mapTo(FControl->Widget(), At);
        uint32_t Keys = MK_LBUTTON;
        if (M->modifiers() & Qt::ShiftModifier)
            Keys |= MK_SHIFT;
        if (M->modifiers() & Qt::ControlModifier)
            Keys |= MK_CONTROL;
        return FControl->InnerButtonDown(Event->type() == QEvent::MouseButtonDblClick,
                                         InControl.x(), InControl.y(), Keys);
    }
    case QEvent::FocusIn:
        FControl->InnerFocus(true, FocusLeftLast());
        return false;
    case QEvent::FocusOut: {
        NoteFocusLeft(FControl->Widget());
        // Leaving lives until the end of this block, so it spans the InnerFocus call below.
        const FocusLeaving Leaving(FControl->Widget(), QApplication::focusWidget(),
                                   static_cast<QFocusEvent *>(Event)->reason());
        FControl->InnerFocus(false, ControlOf(QApplication::focusWidget()));
        return false;
    }
    default:
        return false;
    }
}

TStdControl::TStdControl(TComponent *AOwner) : TWinControl(AOwner) { SetTabStop(true); }

TStdControl::~TStdControl()
{
    // A face that has the focus loses it as it goes, after this control.
    if (FInner)
        FInner->Detach();
}

AnsiString TStdControl::GetText() const { return FText; }

void TStdControl::SetText(const AnsiString &Value)
{
    // The text is stored first because overrides of TextChanged read FText. They run even when the
    // text is the same as before.
    FText = Value;
    TextChanged();
}

void TStdControl::TextChanged() {}

void TStdControl::SetFocus()
{
    if (!FInner) {
        TWinControl::SetFocus();
        return;
    }
    // The window is made active first, as a widget gets the keyboard only in an active window.
    ActivateWindowOf(FInner->Widget());
    FInner->Widget()->setFocus(Qt::OtherFocusReason);
}

bool TStdControl::Focused() const
{
    return FInner ? FInner->Widget()->hasFocus() : TWinControl::Focused();
}

void TStdControl::SetFontColor(TColor Value)
{
    FFontColor = Value;
    ApplyPalette();
}

void TStdControl::ApplyPalette()
{
    if (!FInner)
        return;
    // Starting from the face's present palette keeps the roles not set here. The text colour goes
    // into two roles because Qt draws labels with WindowText and edits with Text. With ParentColor
    // on, the background roles are left as they are.
    QPalette P = FInner->Widget()->palette();
    P.setColor(QPalette::WindowText, ToQColor(FFontColor));
    P.setColor(QPalette::Text, ToQColor(FFontColor));
    if (!ParentColor()) {
        P.setColor(QPalette::Base, ToQColor(Color()));
        P.setColor(QPalette::Window, ToQColor(Color()));
    }
    FInner->Widget()->setPalette(P);
}

void TStdControl::CMColorChanged(TMessage &Message)
{
    TWinControl::CMColorChanged(Message);
    ApplyPalette();
}

bool TStdControl::InnerKeyDown(uint16_t Key, TShiftState Shift, char Char)
{
    // The face moves the focus on with Tab, Qt's way. (The window's buttons
    // had Enter and Escape before the face.)
    if (Key == VK_TAB && !WantsDialogKey(Key))
        return false;
    // KeyDown may set Key to 0 to drop the key, and then KeyPress is not called. A comma has no
    // entry in the key mapping, so it arrives with Key 0 and is heard by KeyPress alone.
    if (Key != 0) {
        KeyDown(Key, Shift);
        if (Key == 0)
            return true;
    }
    if (Char != '\0') {
        char K = Char;
        KeyPress(K);
        if (K == 0)
            return true;
    }
    return false;
}

void TStdControl::InnerKeyUp(uint16_t Key, TShiftState Shift)
{
    if (Key != 0)
        KeyUp(Key, Shift);
}

// False lets the face handle the press as usual; a derived control overrides this to take it.
bool TStdControl::InnerButtonDown(bool, int32_t, int32_t, uint32_t) { return false; }

void TStdControl::InnerFocus(bool In, TWinControl *Other)
{
    // The face's focus is the control's: its window hears of it as a focus
    // message (its form first, as for any window).
    Perform(In ? WM_SETFOCUS : WM_KILLFOCUS, reinterpret_cast<intptr_t>(Other));
}
