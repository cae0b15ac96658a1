#pragma once
// A control with a window: it holds child controls, takes the focus, turns
// the widget's events into window messages for its handlers, and gets
// its window (the "has a window" flag and the creation step) the first time
// it is shown.
#include "platform/vcl/TControl.h"

#include <vector>

// Window styles read at window creation.
constexpr uint32_t WS_TABSTOP = 0x00010000;
constexpr uint32_t WS_HSCROLL = 0x00100000;
constexpr uint32_t WS_VSCROLL = 0x00200000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_EX_CLIENTEDGE = 0x00000200;
constexpr uint32_t CS_DBLCLKS = 0x0008;

struct TCreateParams
{
    uint32_t Style = 0;
    uint32_t ExStyle = 0;
    uint32_t WindowClassStyle = 0;
};

using TKeyEvent = std::function<void(TObject *Sender, uint16_t &Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject *Sender, char &Key)>;

class TWinControl : public TControl
{
public:
    explicit TWinControl(TComponent *AOwner);
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl *Controls(int Index) const { return FControls.at(static_cast<size_t>(Index)); }

    // The "has a window" flag: set by the creation step that the first show
    // (or HandleNeeded) runs.
    bool HandleAllocated() const { return FHandleAllocated; }
    void HandleNeeded();
    HWND Handle();
    // Destroys and creates the window again (after a style change).
    void RecreateWnd();

    // Shows Cursor over the window until the next WM_SETCURSOR chooses
    // again (the platform's SetCursor, as a WM_SETCURSOR handler uses it).
    void SetWindowCursor(TCursor Cursor);
    // The cursor the window shows now.
    TCursor WindowCursor() const { return FWindowCursor; }

    // The wheel movement not yet turned into whole notches.
    int32_t WheelAccumulator() const { return FWheelAccumulator; }

    // The 3D look: a sunken frame, raised edges, wherever a control draws
    // them. A control that follows its parent's look takes it when placed
    // and whenever the parent's changes; setting its own stops following.
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);
    bool ParentCtl3D() const { return FParentCtl3D; }
    void SetParentCtl3D(bool Value);
    void SetParent(TWinControl *AParent) override;

    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value);
    bool CanFocus() const;
    bool Focused() const;
    virtual void SetFocus();
    // For a control that refuses to give up the focus (an edit that does not
    // end): takes it back, and the gesture that asked for it elsewhere (the
    // click, its release and double click, a button's accelerator) does
    // nothing more there.
    void KeepFocus();
    // For a control that refuses what the press it hears now asks (an edit
    // that does not end as the press would move it): the rest of that
    // gesture (the moves, the release, the second click of a double click)
    // reaches no control.
    void SpendPress();

    // Whether the control takes a key that a dialog uses for itself (Tab,
    // Enter, Escape, an arrow) when it has the focus: it says so by
    // CM_WANTSPECIALKEY or by its dialog code (WM_GETDLGCODE). A dialog key
    // the control does not take is the window's: Tab moves the focus and
    // the control's key handlers (OnKeyDown, OnKeyPress) do not hear it;
    // Enter and Escape press the default and cancel buttons, and reach the
    // handlers only in a window without them.
    bool WantsDialogKey(uint16_t Key, int32_t KeyData = 0);

    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    bool HandleWidgetEvent(TWidgetEvent &Event) override;

    // The control a window handle stands for; the focused one of ours.
    static TWinControl *FocusedControl();

    // Lets a caller add and remove children (done by SetParent).
    void InsertControl(TControl *AControl);
    void RemoveControl(TControl *AControl);

protected:
    virtual void CreateParams(TCreateParams &Params);
    virtual void CreateWnd();
    virtual void DestroyWnd();
    // The frame the creation parameters asked for, in pixels on each side.
    int32_t BorderExtent() const { return FBorderExtent; }
    const TCreateParams &WindowParams() const { return FParams; }

    TPoint ClientOffset() const override;
    TRect ClientRect() const override;

    virtual void KeyDown(uint16_t &Key, TShiftState Shift);
    virtual void KeyUp(uint16_t &Key, TShiftState Shift);
    virtual void KeyPress(char &Key);
    virtual void DoEnter();
    virtual void DoExit();

    void WndProc(TMessage &Message) override;

    // Window-message handlers; each one's default handling is the class
    // library's.
    virtual void WMSize(TWMSize &Message);
    virtual void WMMove(TWMMove &Message);
    virtual void WMSetFocus(TWMSetFocus &Message);
    virtual void WMKillFocus(TWMKillFocus &Message);
    virtual void WMSetCursor(TWMSetCursor &Message);
    virtual void WMNCHitTest(TWMNCHitTest &Message);
    virtual void WMGetDlgCode(TWMGetDlgCode &Message);
    virtual void WMKeyDown(TWMKeyDown &Message);
    virtual void WMKeyUp(TWMKeyUp &Message);
    virtual void WMChar(TWMChar &Message);
    virtual void WMMouseMove(TWMMouse &Message);
    virtual void WMLButtonDown(TWMMouse &Message);
    virtual void WMLButtonUp(TWMMouse &Message);
    virtual void WMLButtonDblClk(TWMMouse &Message);
    virtual void WMRButtonDown(TWMMouse &Message);
    virtual void WMRButtonUp(TWMMouse &Message);
    virtual void WMRButtonDblClk(TWMMouse &Message);
    virtual void WMMButtonDown(TWMMouse &Message);
    virtual void WMMButtonUp(TWMMouse &Message);
    virtual void WMMButtonDblClk(TWMMouse &Message);
    virtual void WMCancelMode(TWMCancelMode &Message);
    virtual void WMCommand(TWMCommand &Message);
    virtual void CMEnter(TCMEnter &Message);
    virtual void CMExit(TCMExit &Message);
    virtual void CMShowingChanged(TMessage &Message);
    virtual void CMDialogChar(TCMDialogChar &Message);
    virtual void CMWantSpecialKey(TCMWantSpecialKey &Message);
    // A key the focused control does not want, offered to the windows that
    // hold it (a form's default and cancel buttons); a result other than 0
    // takes it.
    virtual void CMDialogKey(TCMDialogKey &Message);
    void CMFontChanged(TMessage &Message) override;
    void CMColorChanged(TMessage &Message) override;
    // The look changed: the children that follow it take it.
    virtual void CMCtl3DChanged(TMessage &Message);
    virtual void CMParentCtl3DChanged(TMessage &Message);

    void BoundsChanged(bool Moved, bool Sized) override;
    // Sends WM_SIZE when the client size is no longer the one last reported.
    void ReportClientSize();
    // The frame changed its size (border or scroll bars): the client area
    // moves and is reported again.
    virtual void FrameChanged();

    // Hooks for the widget's events (key presses and releases, mouse
    // buttons and moves, the wheel), which turn them into window messages.
    virtual void QtShowingChanged();
    virtual void WidgetKeyPress(TWidgetEvent &Event);
    virtual void WidgetKeyRelease(TWidgetEvent &Event);
    // Whether the control's key handlers heard its keys already, from a
    // face of its own inside its widget (a standard control's): a key the
    // face leaves reaches the control's widget then only for what the
    // window does with it (its accelerators), and is not heard twice.
    virtual bool KeysHeardFromFace() const { return false; }
    virtual void WidgetMouse(TWidgetEvent &Event);
    virtual void WidgetWheel(TWidgetEvent &Event);

private:
    void SendMouse(uint32_t Msg, int X, int Y, uint32_t Keys);
    void SendSetCursor(uint32_t MouseMsg, TPoint Screen);
    void DispatchMouseDown(TMouseButton Button, TWMMouse &Message, bool Double);
    void DispatchMouseUp(TMouseButton Button, TWMMouse &Message);

    std::vector<TControl *> FControls;
    TCreateParams FParams;
    int32_t FBorderExtent = 0;
    bool FHandleAllocated = false;
    bool FTabStop = false;
    bool FCtl3D = true;
    bool FParentCtl3D = true;
    bool FWasShowing = false;
    int32_t FReportedWidth = -1;
    int32_t FReportedHeight = -1;
    // The last press, for telling a double click by time and place.
    uint32_t FLastDownTime = 0;
    uint32_t FLastDownMsg = 0;
    TPoint FLastDownPos;
    bool FLastDownValid = false;
    int32_t FWheelAccumulator = 0;
    TCursor FWindowCursor = crDefault;
};
