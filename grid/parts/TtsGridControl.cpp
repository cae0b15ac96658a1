// The in-cell control window: questions to the grid, the keys it wants from
// the dialog keys, and the double click that spans the grid and the
// control.
#include "grid/parts/TtsGridControl.h"
#include "grid/support/TtsMemoryCanvas.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/VirtualKeys.h"

#include <algorithm>

bool LastPressLackedButton = false;

TtsGridControl::TtsGridControl(TComponent *AOwner) : TCustomControl(AOwner)
{
    // Clicks are reported on release by the control itself, once, also
    // when the press reached it through the grid.
    SetClickEvents(false);
    SetOpaque(true);
    SetTabStop(true);
    // Flat, whatever the grid's look: the grid gives it the cell's.
    SetParentCtl3D(false);
    SetCtl3D(false);
}

TtsGridControl::~TtsGridControl()
{
    if (!FCanvasPrepared)
        return;
    TtsMemoryCanvas &Shared = TtsMemoryCanvas::ControlCanvas();
    Shared.Lock(this);
    Shared.Release();
    Shared.Unlock();
}

bool TtsGridControl::CheckCanChange(bool ByUser)
{
    bool Cancel = false;
    if (OnCanChange)
        OnCanChange(this, ByUser, Cancel);
    return !Cancel;
}

bool TtsGridControl::CheckCanEdit(bool ByUser)
{
    if (ByUser && !KeyEdit)
        return false;
    bool Cancel = false;
    if (OnEdit)
        OnEdit(this, Cancel);
    return !Cancel && CheckCanChange(true);
}

bool TtsGridControl::WantKey(uint16_t Key)
{
    bool Want = false;
    if (OnWantKey)
        OnWantKey(this, Key, Want);
    return Want;
}

void TtsGridControl::SetFocus()
{
    if (!Focused())
        TCustomControl::SetFocus();
}

void TtsGridControl::WndProc(TMessage &Message) { TCustomControl::WndProc(Message); }

void TtsGridControl::WMEraseBkgnd(TWMEraseBkgnd &Message)
{
    // The paint covers the whole control.
    Message.Result = 1;
}

void TtsGridControl::WMKillFocus(TWMKillFocus &Message)
{
    TCustomControl::WMKillFocus(Message);
    if (!InState(csDestroying) && OnKillFocus)
        OnKillFocus(this, reinterpret_cast<TWinControl *>(Message.FocusedWnd));
}

void TtsGridControl::WMGetDlgCode(TWMGetDlgCode &Message)
{
    TCustomControl::WMGetDlgCode(Message);
    Message.Result |= DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (WantTabs && GetKeyState(VK_CONTROL) >= 0)
        Message.Result |= DLGC_WANTTAB;
    // Escape only when the grid has a use for it (an edit to undo, a list
    // to close); otherwise the dialog's cancel button gets it.
    bool WantEscape = WantKey(VK_ESCAPE);
    if ((WantEscape && GetKeyState(VK_ESCAPE) < 0) || GetKeyState(VK_RETURN) < 0)
        Message.Result |= DLGC_WANTALLKEYS;
}

void TtsGridControl::WMMove(TWMMove &Message)
{
    LastDownTick = 0;
    TCustomControl::WMMove(Message);
}

void TtsGridControl::WMLButtonDown(TWMMouse &Message)
{
    // A left press takes the mouse, so that the release comes back here.
    SetMouseCapture(true);
    DblClickPending = (KeyEdit || MouseSelect) && AllowDblClick && (Message.Keys & MK_LBUTTON);
    MouseDownInControl = true;
    uint32_t Now = GetTickCount();
    if (DblClickPending && !LastPressLackedButton && LastDownTick != 0 && Now >= LastDownTick &&
        Now - LastDownTick <= GetDoubleClickTime() && Message.XPos == LastDownX &&
        Message.YPos == LastDownY) {
        LastDownTick = 0;
        intptr_t Pos =
            (Message.XPos & 0xFFFF) | (static_cast<intptr_t>(Message.YPos & 0xFFFF) << 16);
        Perform(WM_LBUTTONDBLCLK, Message.Keys, Pos);
        return;
    }
    LastPressLackedButton = (Message.Keys & MK_LBUTTON) == 0;
    FPressMarked = true;
    LastDownTick = Now;
    LastDownX = Message.XPos;
    LastDownY = Message.YPos;
    TCustomControl::WMLButtonDown(Message);
}

void TtsGridControl::WMLButtonDblClk(TWMMouse &Message)
{
    LastDownTick = 0;
    if (DblClickPending) {
        DblClickPending = false;
        DblClick();
        TCustomControl::WMLButtonDblClk(Message);
    } else {
        FPressMarked = true;
        TCustomControl::WMLButtonDown(Message);
    }
}

void TtsGridControl::WMLButtonUp(TWMMouse &Message)
{
    // Only the release of a single press is a click: the one ending a
    // double click is not.
    if (FPressMarked) {
        FPressMarked = false;
        ClickPending = MouseDownInControl || Focused();
    }
    TCustomControl::WMLButtonUp(Message);
}

void TtsGridControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (ClickPending && Button == mbLeft)
        Click();
    if (Button == mbLeft) {
        ClickPending = false;
        MouseDownInControl = false;
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TtsGridControl::PaintWindow()
{
    TtsMemoryCanvas &Shared = TtsMemoryCanvas::ControlCanvas();
    Shared.Lock(this);
    struct Done
    {
        TtsMemoryCanvas &S;
        TCanvas *&Target;
        ~Done()
        {
            Target = nullptr;
            S.Unlock();
        }
    } Guard{Shared, FPaintCanvas};
    TCanvas *Window = Canvas();
    int32_t W = std::max(ClientWidth(), 1);
    int32_t H = std::max(ClientHeight(), 1);
    if (FCanvasPrepared) {
        Shared.Resize(Window, W, H);
    } else {
        Shared.Prepare(Window, W, H);
        FCanvasPrepared = true;
    }
    TRect Clip;
    Window->GetClipBox(Clip);
    Shared.SetObjects(Clip);
    FPaintCanvas = Shared.MemoryContext();
    Paint();
    Clip.Right = std::min(Clip.Right, ClientWidth());
    Clip.Bottom = std::min(Clip.Bottom, ClientHeight());
    if (Clip.Right > Clip.Left && Clip.Bottom > Clip.Top)
        Window->BitBlt(Clip.Left, Clip.Top, Clip.Width(), Clip.Height(), FPaintCanvas, Clip.Left,
                       Clip.Top, SRCCOPY);
}

void TtsGridControl::Paint()
{
    TCanvas *C = PaintCanvas();
    C->Brush()->SetColor(Color());
    C->FillRect(ClientRect());
}
