#pragma once
// The base of every control: a component with a parent, a place and a size,
// a client area, visibility, enabling, a colour, a cursor, and the mouse
// hooks with their events. Each control stands on one Qt widget of its own.
#include "platform/vcl/Messages.h"
#include "platform/vcl/TColor.h"
#include "platform/vcl/TComponent.h"
#include "platform/vcl/TCursor.h"
#include "platform/vcl/TRect.h"

#include <cstdint>
#include <functional>

class QEvent;
class QWidget;
class TWinControl;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Shift states are compared for equality by the callers, so a state is a
// plain bit set.
enum TShiftStateFlag : uint8_t {
    ssShift = 0x01,
    ssAlt = 0x02,
    ssCtrl = 0x04,
    ssLeft = 0x08,
    ssRight = 0x10,
    ssMiddle = 0x20,
    ssDouble = 0x40,
};
using TShiftState = uint8_t;

using TNotifyEvent = std::function<void(TComponent *Sender)>;
using TMouseEvent = std::function<void(TComponent *Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TComponent *Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelUpDownEvent = std::function<void(TComponent *Sender, TShiftState Shift, TPoint MousePos, bool &Handled)>;

class TControl : public TComponent {
public:
    explicit TControl(TComponent *AOwner);
    ~TControl() override;

    TWinControl *Parent() const { return FParent; }
    virtual void SetParent(TWinControl *AParent);

    int32_t Left() const { return FLeft; }
    int32_t Top() const { return FTop; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    void SetLeft(int32_t Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int32_t Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int32_t Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int32_t Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
    TRect BoundsRect() const { return Rect(FLeft, FTop, FLeft + FWidth, FTop + FHeight); }

    // The client area: what is left inside the border and the scroll bars.
    int32_t ClientWidth() const { return ClientRect().Right; }
    int32_t ClientHeight() const { return ClientRect().Bottom; }
    virtual TRect ClientRect() const;
    void SetClientSize(int32_t AWidth, int32_t AHeight);
    // Where the client area's origin lies inside the control's bounds.
    virtual TPoint ClientOffset() const { return TPoint{0, 0}; }
    TPoint ClientToScreen(TPoint P) const;
    TPoint ScreenToClient(TPoint P) const;

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    void Show();
    void Hide();
    // Visible and so are all its parents (a control without a parent is a
    // window of its own once shown).
    bool Showing() const;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);

    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);

    bool IsRightToLeft() const { return false; }
    bool UseRightToLeftAlignment() const { return false; }

    // Sends a message to the control's handlers at once.
    intptr_t Perform(uint32_t Msg, intptr_t WParam = 0, intptr_t LParam = 0);
    virtual void WndProc(TMessage &Message);

    QWidget *Widget() const { return FWidget; }

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TMouseWheelUpDownEvent OnMouseWheelDown;
    TMouseWheelUpDownEvent OnMouseWheelUp;

    // The Qt side of the control hands its events here.
    virtual bool HandleQtEvent(QEvent *Event);

protected:
    virtual void Click();
    virtual void DblClick();
    virtual void Resize();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
    virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);

    // Class-library notifications.
    virtual void CMEnabledChanged(TMessage &Message);
    virtual void CMVisibleChanged(TMessage &Message);
    virtual void CMColorChanged(TMessage &Message);
    virtual void CMParentColorChanged(TMessage &Message);
    virtual void CMCursorChanged(TMessage &Message);
    virtual void CMFontChanged(TMessage &Message);
    virtual void CMParentFontChanged(TCMParentFontChanged &Message);
    virtual void CMCancelMode(TCMCancelMode &Message);
    virtual void CMDesignHitTest(TCMDesignHitTest &Message);

    // Whether the Qt widget should be visible now.
    virtual void UpdateWidgetVisibility();
    // Moves the Qt widget to the stored bounds.
    virtual void ApplyBounds();
    // After the bounds changed, for windowed controls to report.
    virtual void BoundsChanged(bool Moved, bool Sized);

    // The widget a derived class made before this base existed, if any.
    void AdoptWidget(QWidget *AWidget);

    TWinControl *FParent = nullptr;
    QWidget *FWidget = nullptr;
    int32_t FLeft = 0;
    int32_t FTop = 0;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    bool FParentColor = true;
    bool FShownAlone = false;
    TColor FColor = clWindow;
    TCursor FCursor = crDefault;
};
