/*
 * Translates Qt events into Windows-style messages and those messages into virtual methods and
 * events. HandleWidgetEvent takes an event from the control's widget; the key and mouse paths
 * first bring the clock and key-state table up to date, then send messages with Perform. WndProc
 * unpacks a message into a typed record, calls its handler and copies the result back, and the
 * handlers lead on to calls such as KeyDown and MouseDown. Input, focus, size and move messages
 * wait until CreateWnd has set FHandleAllocated. The control also keeps its list of children and
 * passes changes of font, colour and Ctl3D down to them.
 */
#include "platform/vcl/TWinControl.h"
#include "platform/vcl/private/QtBridge.h"

#include "platform/vcl/Clock.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/private/FocusTrack.h"
#include "platform/vcl/private/KeysHandover.h"
#include "platform/vcl/private/TControlWidget.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TMouse.h"
#include "platform/vcl/TPopupMenu.h"
#include "platform/vcl/VirtualKeys.h"

#include <QApplication>
#include <QFocusEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

namespace {

// Qt keys and the virtual-key codes the controls compare against.
struct KeyMap
{
    int QtKey;
    uint16_t Vk;
};
// Several Qt keys may share one code: Tab and Backtab both give VK_TAB, Return and the keypad's
// Enter both VK_RETURN.
constexpr KeyMap SpecialKeys[] = {
    {Qt::Key_Backspace, VK_BACK},  {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},      {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},     {Qt::Key_PageUp, VK_PRIOR},  {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},         {Qt::Key_Home, VK_HOME},     {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},           {Qt::Key_Right, VK_RIGHT},   {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},   {Qt::Key_Delete, VK_DELETE},
};

uint16_t VirtualKey(int QtKey)
{
    for (const KeyMap &M : SpecialKeys)
        if (M.QtKey == QtKey)
            return M.Vk;
    // Qt numbers letters, digits and function keys without gaps, so the distance from the first
    // one carries over: Key_C is 2 past Key_A and gives 'C'.
    if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z)
        return static_cast<uint16_t>('A' + (QtKey - Qt::Key_A));
    if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9)
        return static_cast<uint16_t>('0' + (QtKey - Qt::Key_0));
    if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24)
        return static_cast<uint16_t>(VK_F1 + (QtKey - Qt::Key_F1));
    // Callers take 0 to mean a key without a code, and send no key message for it.
    return 0;
}

TShiftState ShiftFromModifiers(Qt::KeyboardModifiers M)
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

// The key-data word of a key message: the repeat count and the Alt bit.
int32_t KeyData(const QKeyEvent *E)
{
    // The repeat count is always one, also for a key held down.
    int32_t Data = 1;
    if (E->modifiers() & Qt::AltModifier)
        Data |= KF_ALTDOWN_DATA;
    return Data;
}

// Shift state as the class library derives it from a key message: the keys
// held now, by the key-state table.
TShiftState KeyShiftState(int32_t KeyDataWord)
{
    TShiftState S;
    // GetKeyState is negative while the key is down. Alt is taken from the message's own data word
    // instead.
    if (GetKeyState(VK_SHIFT) < 0)
        S += ssShift;
    if (GetKeyState(VK_CONTROL) < 0)
        S += ssCtrl;
    if (KeyDataWord & KF_ALTDOWN_DATA)
        S += ssAlt;
    return S;
}

TShiftState MouseShiftState(uint32_t Keys)
{
    TShiftState S;
    if (Keys & MK_SHIFT)
        S += ssShift;
    if (Keys & MK_CONTROL)
        S += ssCtrl;
    if (Keys & MK_LBUTTON)
        S += ssLeft;
    if (Keys & MK_RBUTTON)
        S += ssRight;
    if (Keys & MK_MBUTTON)
        S += ssMiddle;
    // The mouse key flags have no bit for Alt, so it comes from the key-state table.
    if (GetKeyState(VK_MENU) < 0)
        S += ssAlt;
    return S;
}

uint32_t MouseKeys(Qt::MouseButtons B, Qt::KeyboardModifiers M)
{
    uint32_t K = 0;
    if (B & Qt::LeftButton)
        K |= MK_LBUTTON;
    if (B & Qt::RightButton)
        K |= MK_RBUTTON;
    if (B & Qt::MiddleButton)
        K |= MK_MBUTTON;
    if (M & Qt::ShiftModifier)
        K |= MK_SHIFT;
    if (M & Qt::ControlModifier)
        K |= MK_CONTROL;
    return K;
}

// The modifier keys held, written to the key-state table from an event, so
// that a control asking for a key state sees what the event saw.
void NoteModifiers(Qt::KeyboardModifiers M)
{
    // Keys that are up are written too, so a modifier released while another program had the
    // keyboard is put right by the next event.
    KeyStates::SetDown(VK_SHIFT, (M & Qt::ShiftModifier) != 0);
    KeyStates::SetDown(VK_CONTROL, (M & Qt::ControlModifier) != 0);
    KeyStates::SetDown(VK_MENU, (M & Qt::AltModifier) != 0);
}

void NoteButtons(Qt::MouseButtons B)
{
    KeyStates::SetDown(VK_LBUTTON, (B & Qt::LeftButton) != 0);
    KeyStates::SetDown(VK_RBUTTON, (B & Qt::RightButton) != 0);
    KeyStates::SetDown(VK_MBUTTON, (B & Qt::MiddleButton) != 0);
}

// A double click lies within this many pixels of the first press.
constexpr int DoubleClickSlop = 4;

// The Alt+character accelerator goes to every control of the window until
// one takes it.
bool SendDialogChar(TControl *C, uint16_t Char, int32_t Data)
{
    // The control itself is asked before its children, and the first one to answer with something
    // other than 0 ends the search.
    if (C->Perform(CM_DIALOGCHAR, Char, Data) != 0)
        return true;
    if (auto *W = dynamic_cast<TWinControl *>(C))
        for (int I = 0; I < W->ControlCount(); ++I)
            if (SendDialogChar(W->Controls(I), Char, Data))
                return true;
    return false;
}

// The widget of the control that lost the focus last.
QPointer<QWidget> LastFocusLeft;

} // namespace

TWinControl *ControlOf(QWidget *W)
{
    // A standard control's face is a plain Qt widget inside the control's
    // own one; the focus sits on the face.
    for (; W; W = W->parentWidget()) {
        if (auto *CW = dynamic_cast<TControlWidget *>(W))
            return dynamic_cast<TWinControl *>(CW->Control());
        // The climb ends at the window, because the parent of a dialog belongs to a different
        // window and its control does not hold this focus.
        if (W->isWindow())
            break;
    }
    return nullptr;
}

// The widget is held by a QPointer, which turns null if the widget is destroyed before the next
// control gains the focus.
void NoteFocusLeft(QWidget *ControlWidget) { LastFocusLeft = ControlWidget; }

void ActivateWindowOf(QWidget *W)
{
    QWidget *Top = W ? W->window() : nullptr;
    // There is nothing to activate without a widget, in a window not yet visible, or when the
    // window is active already.
    if (!Top || !Top->isVisible() || QApplication::activeWindow() == Top)
        return;
    if (!Top->testAttribute(Qt::WA_ShowWithoutActivating) &&
        !(Top->windowFlags() & Qt::WindowDoesNotAcceptFocus) && !KeysWithAnotherProgram())
        Top->activateWindow();
    // Qt's own record of the active window is set even when the platform was not asked, because
    // setFocus takes hold only within the active window.
    QApplication::setActiveWindow(Top);
}

TWinControl *FocusLeftLast()
{
    TWinControl *Left = ControlOf(LastFocusLeft.data());
    // The record serves one focus change; a later gain without a loss before it reports no
    // previous control.
    LastFocusLeft = nullptr;
    return Left;
}

TWinControl::TWinControl(TComponent *AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl()
{
    // The flag is set before the form and the children are dealt with, so that code they run can
    // see the control is going away. The loop at the end relies on SetParent taking the child off
    // FControls.
    SetComponentStateFlag(csDestroying, true);
    // The form forgets a control that goes away while it is active.
    if (TForm *Form = GetParentForm(this); Form && Form != this)
        Form->DefocusControl(this);
    // Children this control does not own stay alive, but without a parent.
    while (!FControls.empty())
        FControls.back()->SetParent(nullptr);
}

void TWinControl::InsertControl(TControl *AControl)
{
    // A control already in the list keeps its place, so each child appears once and in the order
    // of insertion.
    if (std::find(FControls.begin(), FControls.end(), AControl) == FControls.end())
        FControls.push_back(AControl);
}

void TWinControl::RemoveControl(TControl *AControl)
{
    // The form drops a departing control as its active one while the control is still in the list.
    if (auto *W = dynamic_cast<TWinControl *>(AControl))
        if (TForm *Form = GetParentForm(this))
            Form->DefocusControl(W);
    FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
}

void TWinControl::HandleNeeded()
{
    if (FHandleAllocated)
        return;
    // Parents get their window first, so a child being created can count on the chain above it.
    if (FParent)
        FParent->HandleNeeded();
    CreateWnd();
    ReportClientSize();
}

HWND TWinControl::Handle()
{
    HandleNeeded();
    // The handle is the address of this object, the same value the focus messages carry for the
    // other control; it does not name a window of the system.
    return reinterpret_cast<HWND>(this);
}

void TWinControl::RecreateWnd()
{
    // A control that has no window yet will get its current parameters when it is first created.
    if (!FHandleAllocated)
        return;
    DestroyWnd();
    CreateWnd();
    ReportClientSize();
}

void TWinControl::CreateParams(TCreateParams &Params)
{
    // The record is reset here, so an override must call this method before it adds its own style
    // bits, or they are lost.
    Params = TCreateParams{};
    if (FTabStop)
        Params.Style |= WS_TABSTOP;
}

void TWinControl::CreateWnd()
{
    CreateParams(FParams);
    // The client edge wins when both borders are asked for. The extent is the width in pixels on
    // each side.
    if (FParams.ExStyle & WS_EX_CLIENTEDGE)
        FBorderExtent = 2;
    else if (FParams.Style & WS_BORDER)
        FBorderExtent = 1;
    else
        FBorderExtent = 0;
    FHandleAllocated = true;
    // No client size equals -1, so the next ReportClientSize is sure to send WM_SIZE, even at an
    // unchanged size.
    FReportedWidth = FReportedHeight = -1;
    FrameChanged();
}

void TWinControl::DestroyWnd()
{
    FHandleAllocated = false;
    FBorderExtent = 0;
}

void TWinControl::FrameChanged() { FWidget->update(); }

TPoint TWinControl::ClientOffset() const { return TPoint{FBorderExtent, FBorderExtent}; }

TRect TWinControl::ClientRect() const
{
    // The border is taken off on both sides: a width of 100 with an extent of 2 leaves 96. A
    // control narrower than its border has an empty client area, not a negative one.
    return Rect(0, 0, std::max(0, FWidth - 2 * FBorderExtent),
                std::max(0, FHeight - 2 * FBorderExtent));
}

void TWinControl::SetTabStop(bool Value)
{
    if (Value == FTabStop)
        return;
    FTabStop = Value;
    FWidget->setFocusPolicy(Value ? Qt::TabFocus : Qt::NoFocus);
}

bool TWinControl::CanFocus() const
{
    // A single hidden or disabled ancestor is enough to keep the focus away.
    for (const TControl *C = this; C; C = C->Parent())
        if (!C->Visible() || !C->Enabled())
            return false;
    return true;
}

bool TWinControl::Focused() const { return FWidget->hasFocus(); }

void TWinControl::SetFocus()
{
    // The window must exist first: HandleWidgetEvent drops focus events while no handle is
    // allocated, and the control would not hear of its focus.
    HandleNeeded();
    ActivateWindowOf(FWidget);
    // A control outside the Tab order gets click focus, which does not make it a Tab stop.
    if (FWidget->focusPolicy() == Qt::NoFocus)
        FWidget->setFocusPolicy(Qt::ClickFocus);
    FWidget->setFocus(Qt::OtherFocusReason);
}

TWinControl *TWinControl::FocusedControl() { return ControlOf(QApplication::focusWidget()); }

void TWinControl::BoundsChanged(bool Moved, bool Sized)
{
    if (FHandleAllocated && Moved) {
        TWMMove M{WM_MOVE, static_cast<int16_t>(FLeft), static_cast<int16_t>(FTop), 0};
        // Each coordinate travels in 16 bits and WndProc restores the sign: a left of -5 is sent
        // as 0xFFFB and read back as -5.
        Perform(WM_MOVE, 0, (M.XPos & 0xFFFF) | (static_cast<intptr_t>(M.YPos & 0xFFFF) << 16));
    }
    if (Sized) {
        FrameChanged();
        ReportClientSize();
    }
}

void TWinControl::ReportClientSize()
{
    if (!FHandleAllocated)
        return;
    TRect R = ClientRect();
    // Several paths lead here for one resize; comparing with the size last reported keeps WM_SIZE
    // from being sent twice.
    if (R.Right == FReportedWidth && R.Bottom == FReportedHeight)
        return;
    // Recorded before the message goes out, so that a resize made by the handler is compared with
    // this size and the recursion can end.
    FReportedWidth = R.Right;
    FReportedHeight = R.Bottom;
    Perform(WM_SIZE, SIZE_RESTORED,
            (R.Right & 0xFFFF) | (static_cast<intptr_t>(R.Bottom & 0xFFFF) << 16));
}

void TWinControl::WndProc(TMessage &Message)
{
    // Both halves are read as signed 16-bit numbers, which keeps positions left of or above the
    // origin negative.
    auto Lo = [&](intptr_t V) { return static_cast<int16_t>(V & 0xFFFF); };
    auto Hi = [&](intptr_t V) { return static_cast<int16_t>((V >> 16) & 0xFFFF); };
    switch (Message.Msg) {
    case WM_SIZE: {
        TWMSize M{Message.Msg, static_cast<int32_t>(Message.WParam), Lo(Message.LParam),
                  Hi(Message.LParam), 0};
        WMSize(M);
        Message.Result = M.Result;
        return;
    }
    case WM_MOVE: {
        TWMMove M{Message.Msg, Lo(Message.LParam), Hi(Message.LParam), 0};
        WMMove(M);
        Message.Result = M.Result;
        return;
    }
    // When the form refuses, WMSetFocus does not run, and so neither CM_ENTER nor OnEnter follows.
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        // The form hears of its focused control first, and may refuse it.
        if (Message.Msg == WM_SETFOCUS)
            if (TForm *Form = GetParentForm(this); Form && !Form->SetFocusedControl(this))
                return;
        TWMSetFocus M{Message.Msg, reinterpret_cast<HWND>(Message.WParam), 0};
        if (Message.Msg == WM_SETFOCUS)
            WMSetFocus(M);
        else
            WMKillFocus(M);
        Message.Result = M.Result;
        return;
    }
    case WM_SETCURSOR: {
        // The low word holds the hit-test code and the high word the mouse message, as
        // SendSetCursor packs them.
        TWMSetCursor M{Message.Msg, reinterpret_cast<HWND>(Message.WParam), Lo(Message.LParam),
                       static_cast<uint16_t>(Hi(Message.LParam)), 0};
        WMSetCursor(M);
        Message.Result = M.Result;
        return;
    }
    case WM_NCHITTEST: {
        TWMNCHitTest M{Message.Msg, Lo(Message.LParam), Hi(Message.LParam), 0};
        WMNCHitTest(M);
        Message.Result = M.Result;
        return;
    }
    case WM_GETDLGCODE: {
        TWMGetDlgCode M{Message.Msg, 0};
        WMGetDlgCode(M);
        Message.Result = M.Result;
        return;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case CM_DIALOGCHAR:
    case CM_DIALOGKEY:
    case CM_WANTSPECIALKEY: {
        TWMKey M{Message.Msg, static_cast<uint16_t>(Message.WParam),
                 static_cast<int32_t>(Message.LParam), 0};
        switch (Message.Msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            WMKeyDown(M);
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            WMKeyUp(M);
            break;
        case WM_CHAR:
            WMChar(M);
            break;
        case CM_DIALOGCHAR:
            CMDialogChar(M);
            break;
        case CM_DIALOGKEY:
            CMDialogKey(M);
            break;
        default:
            CMWantSpecialKey(M);
            break;
        }
        // Only the result goes back to the sender. A CharCode changed by the handler stays in the
        // record, so WidgetKeyPress still makes its characters from the original key.
        Message.Result = M.Result;
        return;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK: {
        // The position is in client coordinates and may be negative while a button is held outside
        // the control.
        TWMMouse M{Message.Msg, static_cast<uint32_t>(Message.WParam), Lo(Message.LParam),
                   Hi(Message.LParam), 0};
        switch (Message.Msg) {
        case WM_MOUSEMOVE:
            WMMouseMove(M);
            break;
        case WM_LBUTTONDOWN:
            WMLButtonDown(M);
            break;
        case WM_LBUTTONUP:
            WMLButtonUp(M);
            break;
        case WM_LBUTTONDBLCLK:
            WMLButtonDblClk(M);
            break;
        case WM_RBUTTONDOWN:
            WMRButtonDown(M);
            break;
        case WM_RBUTTONUP:
            WMRButtonUp(M);
            break;
        case WM_RBUTTONDBLCLK:
            WMRButtonDblClk(M);
            break;
        case WM_MBUTTONDOWN:
            WMMButtonDown(M);
            break;
        case WM_MBUTTONUP:
            WMMButtonUp(M);
            break;
        default:
            WMMButtonDblClk(M);
            break;
        }
        Message.Result = M.Result;
        return;
    }
    case WM_CANCELMODE: {
        TWMCancelMode M{Message.Msg, 0};
        WMCancelMode(M);
        Message.Result = M.Result;
        return;
    }
    case WM_COMMAND: {
        TWMCommand M{Message.Msg, static_cast<uint16_t>(Message.WParam & 0xFFFF),
                     static_cast<uint16_t>((Message.WParam >> 16) & 0xFFFF),
                     reinterpret_cast<HWND>(Message.LParam), 0};
        WMCommand(M);
        Message.Result = M.Result;
        return;
    }
    case CM_ENTER:
    case CM_EXIT: {
        TWMNoParams M{Message.Msg, 0};
        if (Message.Msg == CM_ENTER)
            CMEnter(M);
        else
            CMExit(M);
        Message.Result = M.Result;
        return;
    }
    case CM_SHOWINGCHANGED:
        CMShowingChanged(Message);
        return;
    case CM_CTL3DCHANGED:
        CMCtl3DChanged(Message);
        return;
    case CM_PARENTCTL3DCHANGED:
        CMParentCtl3DChanged(Message);
        return;
    // Messages without a case here, such as the changes of font and colour, go to the base class.
    default:
        TControl::WndProc(Message);
        return;
    }
}

void TWinControl::WMSize(TWMSize &) { Resize(); }
void TWinControl::WMMove(TWMMove &) {}

// OnEnter is reached by way of CM_ENTER, CMEnter and DoEnter, so an override that does not call
// this method silences it. WMKillFocus leads to OnExit in the same way.
void TWinControl::WMSetFocus(TWMSetFocus &) { Perform(CM_ENTER); }
void TWinControl::WMKillFocus(TWMKillFocus &) { Perform(CM_EXIT); }

void TWinControl::SetWindowCursor(TCursor Cursor)
{
    FWindowCursor = Cursor;
    FWidget->setCursor(QtBridge::Cursor(Cursor));
}

void TWinControl::WMSetCursor(TWMSetCursor &Message)
{
    // Inside the client area the control shows its own cursor. Elsewhere the widget's cursor is
    // unset, and Qt then shows that of the parent widget.
    if (Message.HitTest == HTCLIENT) {
        FWindowCursor = FCursor;
        FWidget->setCursor(QtBridge::Cursor(FCursor));
        Message.Result = 1;
    } else {
        FWidget->unsetCursor();
    }
}

void TWinControl::WMNCHitTest(TWMNCHitTest &Message)
{
    TPoint P = ScreenToClient(TPoint{Message.XPos, Message.YPos});
    TRect R = ClientRect();
    // Whatever lies past the client area is told apart by side: with a client area of 100 by 80,
    // the point 105, 10 is the vertical scroll bar, 10, 85 the horizontal one, and 105, 85 the
    // border.
    if (P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom)
        Message.Result = HTCLIENT;
    else if (P.X >= R.Right && P.Y < R.Bottom)
        Message.Result = HTVSCROLL;
    else if (P.Y >= R.Bottom && P.X < R.Right)
        Message.Result = HTHSCROLL;
    else
        Message.Result = HTBORDER;
}

void TWinControl::WMGetDlgCode(TWMGetDlgCode &Message) { Message.Result = 0; }

void TWinControl::WMKeyDown(TWMKeyDown &Message)
{
    // Escape ends a drag without a drop.
    if (Message.CharCode == VK_ESCAPE && Dragging()) {
        // The key is used up by the drag, so OnKeyDown does not see it.
        EndDrag(false);
        Message.Result = 1;
        return;
    }
    // KeyDown gets a copy by reference, which a handler may change to another key or to 0.
    uint16_t Key = Message.CharCode;
    KeyDown(Key, KeyShiftState(Message.KeyData));
    Message.CharCode = Key;
    // A key the control took (set to 0) is not turned into a character.
    Message.Result = Key == 0 ? 1 : 0;
}

void TWinControl::WMKeyUp(TWMKeyUp &Message)
{
    uint16_t Key = Message.CharCode;
    KeyUp(Key, KeyShiftState(Message.KeyData));
    Message.CharCode = Key;
    Message.Result = Key == 0 ? 1 : 0;
}

void TWinControl::WMChar(TWMChar &Message)
{
    char Key = static_cast<char>(Message.CharCode);
    KeyPress(Key);
    // The step through uint8_t keeps a byte above 127 from spreading its sign: 0xE9 stays 0x00E9
    // and does not become 0xFFE9.
    Message.CharCode = static_cast<uint8_t>(Key);
    Message.Result = Key == 0 ? 1 : 0;
}

void TWinControl::DispatchMouseDown(TMouseButton Button, TWMMouse &Message, bool Double)
{
    TShiftState Shift = MouseShiftState(Message.Keys);
    if (Double) {
        // A double click runs DblClick first and then MouseDown with ssDouble, in place of an
        // ordinary press.
        if (FClickEvents)
            DblClick();
        Shift += ssDouble;
    }
    MouseDown(Button, Shift, Message.XPos, Message.YPos);
}

void TWinControl::DispatchMouseUp(TMouseButton Button, TWMMouse &Message)
{
    // The release drops what is being dragged.
    if (Button == mbLeft && Dragging()) {
        // MouseUp runs while the drag is still on. DragTo then brings the target up to the point
        // of release before EndDrag drops there, and no Click follows.
        MouseUp(Button, MouseShiftState(Message.Keys), Message.XPos, Message.YPos);
        DragTo(ClientToScreen(TPoint{Message.XPos, Message.YPos}));
        EndDrag(true);
        return;
    }
    TRect R = ClientRect();
    // Releasing the button outside the client area gives no Click. Inside it, Click runs before
    // MouseUp.
    if (FClickEvents && Button == mbLeft && Message.XPos >= 0 && Message.YPos >= 0 &&
        Message.XPos < R.Right && Message.YPos < R.Bottom)
        Click();
    MouseUp(Button, MouseShiftState(Message.Keys), Message.XPos, Message.YPos);
}

void TWinControl::WMMouseMove(TWMMouse &Message)
{
    // MouseMove runs before the drag is moved on, so a drag begun in its handler follows this same
    // movement.
    MouseMove(MouseShiftState(Message.Keys), Message.XPos, Message.YPos);
    if (Dragging())
        DragTo(ClientToScreen(TPoint{Message.XPos, Message.YPos}));
}
void TWinControl::WMLButtonDown(TWMMouse &Message) { DispatchMouseDown(mbLeft, Message, false); }
void TWinControl::WMLButtonUp(TWMMouse &Message) { DispatchMouseUp(mbLeft, Message); }
void TWinControl::WMLButtonDblClk(TWMMouse &Message) { DispatchMouseDown(mbLeft, Message, true); }
void TWinControl::WMRButtonDown(TWMMouse &Message) { DispatchMouseDown(mbRight, Message, false); }
void TWinControl::WMRButtonUp(TWMMouse &Message)
{
    DispatchMouseUp(mbRight, Message);
    // The context menu follows the release of the right button.
    bool Handled = false;
    // DoContextPopup has the first say; the control's own menu opens only if Handled is still
    // false and the menu has AutoPopup set.
    TPoint P{Message.XPos, Message.YPos};
    DoContextPopup(P, Handled);
    if (!Handled && FPopupMenu && FPopupMenu->AutoPopup) {
        // Set before the menu opens, so that its handlers can ask which control it was opened for.
        FPopupMenu->PopupComponent = this;
        TPoint S = ClientToScreen(P);
        FPopupMenu->Popup(S.X, S.Y);
    }
}
void TWinControl::WMRButtonDblClk(TWMMouse &Message) { DispatchMouseDown(mbRight, Message, true); }
void TWinControl::WMMButtonDown(TWMMouse &Message) { DispatchMouseDown(mbMiddle, Message, false); }
void TWinControl::WMMButtonUp(TWMMouse &Message) { DispatchMouseUp(mbMiddle, Message); }
void TWinControl::WMMButtonDblClk(TWMMouse &Message) { DispatchMouseDown(mbMiddle, Message, true); }

void TWinControl::WMCancelMode(TWMCancelMode &) {}
void TWinControl::WMCommand(TWMCommand &) {}
void TWinControl::CMEnter(TCMEnter &) { DoEnter(); }
void TWinControl::CMExit(TCMExit &) { DoExit(); }
void TWinControl::CMShowingChanged(TMessage &) {}
// A result of 0 means the character was not taken, and SendDialogChar goes on to the next control.
void TWinControl::CMDialogChar(TCMDialogChar &Message) { Message.Result = 0; }
void TWinControl::CMWantSpecialKey(TCMWantSpecialKey &Message) { Message.Result = 0; }
void TWinControl::CMDialogKey(TCMDialogKey &Message) { Message.Result = 0; }

void TWinControl::CMFontChanged(TMessage &Message)
{
    // The control settles its own font first, so children that follow their parent find the new
    // one.
    TControl::CMFontChanged(Message);
    for (TControl *C : FControls)
        C->Perform(CM_PARENTFONTCHANGED);
}

void TWinControl::CMColorChanged(TMessage &Message)
{
    TControl::CMColorChanged(Message);
    FWidget->update();
    for (TControl *C : FControls)
        C->Perform(CM_PARENTCOLORCHANGED);
}

void TWinControl::SetCtl3D(bool Value)
{
    if (Value == FCtl3D)
        return;
    FCtl3D = Value;
    // A value set directly ends following the parent. Since this comes after the equality test,
    // setting the present value leaves the link as it was.
    FParentCtl3D = false;
    Perform(CM_CTL3DCHANGED);
}

void TWinControl::SetParentCtl3D(bool Value)
{
    if (Value == FParentCtl3D)
        return;
    FParentCtl3D = Value;
    // Turning the link on fetches the parent's value at once, but not while the component is being
    // read.
    if (FParent && !InState(csReading))
        Perform(CM_PARENTCTL3DCHANGED);
}

void TWinControl::SetParent(TWinControl *AParent)
{
    // The parent must be in place before the message below, whose handler reads its Ctl3D.
    TControl::SetParent(AParent);
    if (FParent)
        Perform(CM_PARENTCTL3DCHANGED);
}

void TWinControl::CMCtl3DChanged(TMessage &)
{
    // Ctl3D belongs to windowed controls, so other children are not told.
    for (TControl *C : FControls)
        if (dynamic_cast<TWinControl *>(C))
            C->Perform(CM_PARENTCTL3DCHANGED);
}

void TWinControl::CMParentCtl3DChanged(TMessage &)
{
    if (!FParentCtl3D || !FParent)
        return;
    SetCtl3D(FParent->Ctl3D());
    // SetCtl3D clears the link when the value changes, so it is set again here. The same call has
    // already passed the new value on to the children.
    FParentCtl3D = true;
}

bool TWinControl::WantsDialogKey(uint16_t Key, int32_t KeyData)
{
    // The control is asked about this one key first, and only then about whole groups of keys.
    // Enter and Escape belong to no group, so they need a yes here or DLGC_WANTALLKEYS.
    if (Perform(CM_WANTSPECIALKEY, Key, KeyData) != 0)
        return true;
    const intptr_t Code = Perform(WM_GETDLGCODE);
    if (Code & DLGC_WANTALLKEYS)
        return true;
    if (Key == VK_TAB)
        return (Code & DLGC_WANTTAB) != 0;
    // The four arrow codes follow one another, with VK_LEFT the first and VK_DOWN the last.
    if (Key >= VK_LEFT && Key <= VK_DOWN)
        return (Code & DLGC_WANTARROWS) != 0;
    return false;
}

// The key is passed by reference: an override or OnKeyDown that sets it to 0 marks it as taken,
// and WMKeyDown then reports 1.
void TWinControl::KeyDown(uint16_t &Key, TShiftState Shift)
{
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(uint16_t &Key, TShiftState Shift)
{
    if (OnKeyUp)
        OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char &Key)
{
    if (OnKeyPress)
        OnKeyPress(this, Key);
}

void TWinControl::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit)
        OnExit(this);
}

// ---- The Qt side ----

bool TWinControl::HandleWidgetEvent(TWidgetEvent &Handed)
{
    QEvent *Event = Handed.Event;
    switch (Event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
        QtShowingChanged();
        return false;
    case QEvent::Resize: {
        QSize S = FWidget->size();
        // A widget already at the recorded size needs nothing. A difference means that Qt changed
        // the size, and the fields follow it before BoundsChanged runs.
        if (S.width() != FWidth || S.height() != FHeight) {
            FWidth = S.width();
            FHeight = S.height();
            BoundsChanged(false, true);
        }
        return false;
    }
    case QEvent::KeyPress:
        WidgetKeyPress(Handed);
        // The answer follows the accepted flag, which WidgetKeyPress clears for keys it leaves to
        // others.
        return Event->isAccepted();
    case QEvent::KeyRelease:
        WidgetKeyRelease(Handed);
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        WidgetMouse(Handed);
        return true;
    case QEvent::Wheel:
        WidgetWheel(Handed);
        return true;
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        if (!FHandleAllocated)
            return false;
        // Gaining the focus, the other window is the one that lost it just
        // before; losing it, the one that has it now.
        if (Event->type() == QEvent::FocusIn) {
            Perform(WM_SETFOCUS, reinterpret_cast<intptr_t>(FocusLeftLast()));
        } else {
            // Noted before anything else runs, so the control that gains the focus next can name
            // this one in its WM_SETFOCUS.
            NoteFocusLeft(FWidget);
            // The object has a name so that it lives until WM_KILLFOCUS has been handled.
            const FocusLeaving Leaving(FWidget, QApplication::focusWidget(),
                                       static_cast<QFocusEvent *>(Event)->reason());
            Perform(WM_KILLFOCUS,
                    reinterpret_cast<intptr_t>(ControlOf(QApplication::focusWidget())));
        }
        return false;
    }
    case QEvent::WindowBlocked: {
        // A modal window now stands over this one: the control with the
        // focus here gives up whatever mouse interaction it was in.
        TWinControl *Focus = ControlOf(FWidget->focusWidget());
        if (Focus && Focus->HandleAllocated())
            Focus->Perform(WM_CANCELMODE);
        return false;
    }
    default:
        return TControl::HandleWidgetEvent(Handed);
    }
}

void TWinControl::QtShowingChanged()
{
    bool Now = Showing();
    // Show and Hide events may come without a real change, and only a change is passed on.
    if (Now == FWasShowing)
        return;
    FWasShowing = Now;
    // The window is made on first showing, before the message, so the handler can rely on it. A
    // control that goes hidden without ever having had one is sent nothing.
    if (Now)
        HandleNeeded();
    if (FHandleAllocated)
        Perform(CM_SHOWINGCHANGED);
}

void TWinControl::WidgetKeyPress(TWidgetEvent &Handed)
{
    auto *Event = static_cast<QKeyEvent *>(Handed.Event);
    // The time and the key states are recorded before any message, since handlers read both
    // through calls such as GetKeyState.
    Clock::SetMessageTime(Clock::TickCount());
    NoteModifiers(Event->modifiers());
    uint16_t Vk = VirtualKey(Event->key());
    if (Vk)
        KeyStates::SetDown(Vk, true);
    // Qt reports Shift+Tab as a key of its own. It becomes VK_TAB here, so the Shift key in the
    // table is what tells the two directions apart.
    if (Vk == VK_TAB && Event->key() == Qt::Key_Backtab)
        KeyStates::SetDown(VK_SHIFT, true);
    int32_t Data = KeyData(Event);
    // An ignored key is offered by Qt to the parent widget.
    if (!FHandleAllocated) {
        Event->ignore();
        return;
    }

    // Keys a dialog uses for itself reach the control only when it asks.
    bool Special =
        Vk == VK_TAB || Vk == VK_RETURN || Vk == VK_ESCAPE || (Vk >= VK_LEFT && Vk <= VK_DOWN);
    if (Special) {
        // Asked once, before any choice is made. A control answering DLGC_WANTARROWS goes on to
        // its WM_KEYDOWN for Left, while one answering 0 has the event ignored below.
        const bool Wanted = WantsDialogKey(Vk, Data);
        if (Vk == VK_RETURN || Vk == VK_ESCAPE) {
            // Enter and Escape belong to the form only when it uses them;
            // otherwise they go on to the control like any other key.
            for (TWinControl *P = Parent(); P && !Wanted; P = P->Parent())
                if (P->Perform(CM_DIALOGKEY, Vk, Data) != 0) {
                    Event->accept();
                    return;
                }
        } else if (!Wanted) {
            // Qt's own handling moves the focus on Tab; arrows go on to the
            // parent.
            Event->ignore();
            return;
        }
    }

    // The window's menu and action shortcuts (F9, F1, Ctrl+D...) come
    // before the control, as they do for the standard controls: a control
    // that draws itself would otherwise swallow them.
    // (A face's keys were offered to the form before the face had them.)
    if (!Special && Vk && !KeysHeardFromFace()) {
        // DialogKey is not called when the control is itself the form.
        TForm *Form = GetParentForm(this);
        if (Form && Form != this && Form->DialogKey(Vk, KeyStates::ShiftState())) {
            Event->accept();
            return;
        }
    }

    // Alt with a character is an accelerator for the window's controls.
    QByteArray Text = Event->text().toUtf8();
    if ((Event->modifiers() & Qt::AltModifier) && Vk >= 'A' && Vk <= 'Z') {
        // The search starts at the topmost parent, so an accelerator works wherever in the window
        // the focus is.
        TControl *Top = this;
        while (Top->Parent())
            Top = Top->Parent();
        // If Qt supplies no text, the small letter is made from the code: 'F' is 70, and adding 32
        // gives 102, 'f'.
        char Ch = Text.isEmpty() ? static_cast<char>(Vk + ('a' - 'A')) : Text[0];
        if (SendDialogChar(Top, static_cast<uint8_t>(Ch), Data)) {
            Event->accept();
            return;
        }
    }

    // For keys heard from a face the work ends here, without WM_KEYDOWN or WM_CHAR.
    if (KeysHeardFromFace()) {
        Event->accept();
        return;
    }

    // A handler that takes the key-down does not stop its characters: they
    // are made from the key, not from what the handler left of it.
    if (Vk)
        Perform(WM_KEYDOWN, Vk, Data);

    // The characters the key makes, one message per byte: a character of
    // more than one byte arrives as its lead byte and its trail bytes.
    if (Text.isEmpty()) {
        // Qt may give no text for these keys, so their control characters are made by hand; Ctrl+C
        // gives 'C' - 'A' + 1, which is 3.
        if (Vk == VK_RETURN)
            Text = "\r";
        else if (Vk == VK_TAB)
            Text = "\t";
        else if (Vk == VK_BACK)
            Text = "\b";
        else if (Vk == VK_ESCAPE)
            Text = "\x1b";
        else if ((Event->modifiers() & Qt::ControlModifier) && Vk >= 'A' && Vk <= 'Z')
            Text = QByteArray(1, static_cast<char>(Vk - 'A' + 1));
    }
    // Enter reaches KeyPress as a carriage return, whichever of the two characters the event held.
    if (Text == "\n")
        Text = "\r";
    // Characters typed with Alt are not sent on. The cast keeps each byte positive, so the UTF-8
    // pair C3 A9 arrives as 195 and 169.
    if (!(Event->modifiers() & Qt::AltModifier))
        for (char Ch : Text)
            Perform(WM_CHAR, static_cast<uint8_t>(Ch), Data);
    Event->accept();
}

void TWinControl::WidgetKeyRelease(TWidgetEvent &Handed)
{
    auto *Event = static_cast<QKeyEvent *>(Handed.Event);
    Clock::SetMessageTime(Clock::TickCount());
    NoteModifiers(Event->modifiers());
    uint16_t Vk = VirtualKey(Event->key());
    // The table is updated even if no message follows, so a key does not stay down in it; a
    // WM_KEYUP handler already finds the key up.
    if (Vk)
        KeyStates::SetDown(Vk, false);
    if (FHandleAllocated && Vk && !KeysHeardFromFace())
        Perform(WM_KEYUP, Vk, KeyData(Event));
}

void TWinControl::SendMouse(uint32_t Msg, int X, int Y, uint32_t Keys)
{
    // The mask on X matters for negative values: -3 becomes 0xFFFD, whereas its sign bits would
    // otherwise overwrite the half that holds Y.
    intptr_t L = (X & 0xFFFF) | (static_cast<intptr_t>(Y & 0xFFFF) << 16);
    Perform(Msg, Keys, L);
}

void TWinControl::SendSetCursor(uint32_t MouseMsg, TPoint Screen)
{
    // The hit test works in screen coordinates, unlike the mouse messages. Its answer decides in
    // WMSetCursor whether the control's own cursor is shown.
    intptr_t Hit = Perform(WM_NCHITTEST, 0,
                           (Screen.X & 0xFFFF) | (static_cast<intptr_t>(Screen.Y & 0xFFFF) << 16));
    Perform(WM_SETCURSOR, reinterpret_cast<intptr_t>(this),
            (Hit & 0xFFFF) | (static_cast<intptr_t>(MouseMsg) << 16));
}

void TWinControl::WidgetMouse(TWidgetEvent &Handed)
{
    auto *Event = static_cast<QMouseEvent *>(Handed.Event);
    if (!FHandleAllocated)
        return;
    Clock::SetMessageTime(Clock::TickCount());
    NoteModifiers(Event->modifiers());
    NoteButtons(Event->buttons());
    QPoint G = Event->globalPosition().toPoint();
    // Position, buttons and modifiers are recorded before the first message, so a handler that
    // asks for them sees the state of this event.
    TMouse::SetCursorPos(TPoint{G.x(), G.y()});
    TPoint O = ClientOffset();
    QPoint L = Event->position().toPoint();
    // Widget coordinates include the border: with an extent of 2, the widget's pixel 10 is client
    // pixel 8.
    int X = L.x() - O.X;
    int Y = L.y() - O.Y;
    uint32_t Keys = MouseKeys(Event->buttons(), Event->modifiers());
    TRect R = ClientRect();
    bool InClient = X >= 0 && Y >= 0 && X < R.Right && Y < R.Bottom;
    // While a button is held the mouse stays with this window even outside
    // its client area.
    bool Captured = Event->buttons() != Qt::NoButton || Event->type() == QEvent::MouseButtonRelease;

    auto Msgs = [&](Qt::MouseButton B, uint32_t &Down, uint32_t &Up, uint32_t &Dbl) {
        if (B == Qt::RightButton) {
            Down = WM_RBUTTONDOWN;
            Up = WM_RBUTTONUP;
            Dbl = WM_RBUTTONDBLCLK;
        } else if (B == Qt::MiddleButton) {
            Down = WM_MBUTTONDOWN;
            Up = WM_MBUTTONUP;
            Dbl = WM_MBUTTONDBLCLK;
        } else {
            Down = WM_LBUTTONDOWN;
            Up = WM_LBUTTONUP;
            Dbl = WM_LBUTTONDBLCLK;
        }
    };
    uint32_t Down = 0, Up = 0, Dbl = 0;
    // A move names no button and gets the left button's codes, which its case below does not use.
    Msgs(Event->button(), Down, Up, Dbl);

    switch (Event->type()) {
    case QEvent::MouseMove:
        SendSetCursor(WM_MOUSEMOVE, TPoint{G.x(), G.y()});
        // The release has its own part in Captured, because buttons() no longer holds the button
        // just let go.
        if (InClient || Captured)
            SendMouse(WM_MOUSEMOVE, X, Y, Keys);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // A press on the border is dropped, and it does not count as the first half of a double
        // click.
        if (!InClient)
            break;
        SendSetCursor(Down, TPoint{G.x(), G.y()});
        // A second press of the same button soon enough and near enough is
        // a double click, by the layer's own clock.
        uint32_t Now = GetMessageTime();
        // Only a window class with CS_DBLCLKS gets double clicks. A press at 10, 10 followed in
        // time by one at 13, 12 is within the slop of 4 both ways. The unsigned difference also
        // holds when the tick count wraps round to zero.
        bool Double = (WindowParams().WindowClassStyle & CS_DBLCLKS) && FLastDownValid &&
                      FLastDownMsg == Down && Now - FLastDownTime <= GetDoubleClickTime() &&
                      std::abs(X - FLastDownPos.X) <= DoubleClickSlop &&
                      std::abs(Y - FLastDownPos.Y) <= DoubleClickSlop;
        // A double click cannot be the first half of another, so three quick presses give down,
        // double click, down.
        FLastDownValid = !Double;
        FLastDownTime = Now;
        FLastDownMsg = Down;
        FLastDownPos = TPoint{X, Y};
        SendMouse(Double ? Dbl : Down, X, Y, Keys);
        break;
    }
    case QEvent::MouseButtonRelease:
        // Sent wherever the pointer is, so that a control can finish what the press began.
        SendMouse(Up, X, Y, Keys);
        break;
    default:
        break;
    }
}

void TWinControl::WidgetWheel(TWidgetEvent &Handed)
{
    auto *Event = static_cast<QWheelEvent *>(Handed.Event);
    if (!FHandleAllocated)
        return;
    NoteModifiers(Event->modifiers());
    QPoint G = Event->globalPosition().toPoint();
    TPoint MousePos{G.x(), G.y()};
    TShiftState Shift = ShiftFromModifiers(Event->modifiers());
    // The whole movement is offered first; once it is handled, nothing is added to the
    // accumulator.
    if (DoMouseWheel(Shift, Event->angleDelta().y(), MousePos))
        return;
    // Fine wheels send less than a full notch at a time, so the parts are added up: three turns of
    // 50 make 150, which gives one step up and leaves 30.
    FWheelAccumulator += Event->angleDelta().y();
    while (std::abs(FWheelAccumulator) >= WHEEL_DELTA) {
        bool Negative = FWheelAccumulator < 0;
        // The step is taken off the absolute value and the sign put back after it, so -150 leaves
        // -30. The remainder is stored before the handler runs.
        FWheelAccumulator = std::abs(FWheelAccumulator) - WHEEL_DELTA;
        if (Negative) {
            if (FWheelAccumulator != 0)
                FWheelAccumulator = -FWheelAccumulator;
            DoMouseWheelDown(Shift, MousePos);
        } else {
            DoMouseWheelUp(Shift, MousePos);
        }
    }
}
