#pragma once
// The base of every control: a component with a parent, a place and a size,
// a client area, visibility, enabling, a colour, a cursor, and the mouse
// hooks with their events. Each control stands on a widget of its own, which
// only the layer's sources see (platform/vcl/private/TControlWidget.h).
#include "platform/vcl/Messages.h"
#include "platform/vcl/TColor.h"
#include "platform/vcl/TComponent.h"
#include "platform/vcl/TCursor.h"
#include "platform/vcl/TFont.h"
#include "platform/vcl/TRect.h"
#include "platform/vcl/TShiftState.h"

#include <cstdint>
#include <functional>
#include <memory>

class TControlWidget;
class TPopupMenu;
class TWinControl;
// An event of the widget under a control (platform/vcl/private/QtBridge.h).
struct TWidgetEvent;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Reading order of a control.
enum TBiDiMode : uint8_t {
    bdLeftToRight,
    bdRightToLeft,
    bdRightToLeftNoAlign,
    bdRightToLeftReadingOnly
};

using TMouseEvent =
    std::function<void(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject *Sender, TShiftState Shift, int X, int Y)>;
using TContextPopupEvent = std::function<void(TObject *Sender, TPoint MousePos, bool &Handled)>;
using TMouseWheelUpDownEvent =
    std::function<void(TObject *Sender, TShiftState Shift, TPoint MousePos, bool &Handled)>;
// WheelDelta in eighths of a degree, 120 a notch, below 0 towards the user.
using TMouseWheelEvent = std::function<void(TObject *Sender, TShiftState Shift, int WheelDelta,
                                            TPoint MousePos, bool &Handled)>;

// What a control under a drag hears: the mouse came in, left, or moved on.
enum TDragState : uint8_t { dsDragEnter, dsDragLeave, dsDragMove };
using TStartDragEvent = std::function<void(TObject *Sender)>;
using TDragOverEvent = std::function<void(TObject *Sender, TObject *Source, int X, int Y,
                                          TDragState State, bool &Accept)>;
using TDragDropEvent = std::function<void(TObject *Sender, TObject *Source, int X, int Y)>;

class TControl : public TComponent
{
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
    // The text shown beside the control while the mouse rests on it.
    const AnsiString &Hint() const { return FHint; }
    void SetHint(const AnsiString &Value);

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);

    // The control's font; a change notifies the control (CM_FONTCHANGED)
    // and its children that follow their parent's font.
    TFont *Font() const { return FFont.get(); }
    void SetFont(const TFont *Value) { FFont->Assign(Value); }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);

    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);

    // The menu a right click pops up over the control.
    TPopupMenu *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu *Value);

    // Controls read left to right unless set otherwise; a control that
    // reads right to left and aligns so lays itself out mirrored.
    TBiDiMode BiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode Value) { FBiDiMode = Value; }
    bool UseRightToLeftAlignment() const { return FBiDiMode == bdRightToLeft; }

    // The mouse capture: while a control holds it, the mouse messages of a
    // drag belong to it. Taken at a press, dropped at the release, and lost
    // when a modal window opens.
    bool MouseCapture() const;
    void SetMouseCapture(bool Value);

    // Dragging the control (drag and drop): BeginDrag starts it and takes
    // the mouse; the release of the button ends it with a drop, Escape
    // without. OnEndDrag hears either end.
    void BeginDrag(bool Immediate);
    bool Dragging() const;
    void EndDrag(bool Drop);
    std::function<void(TObject *Sender, bool Dropped)> OnEndDrag;
    // OnStartDrag hears the drag begin. While a control is dragged, the
    // control under the mouse in the same window hears OnDragOver and
    // answers whether it would take a drop there (without a handler it
    // would not); the release over a control that would drops the dragged
    // one on it (OnDragDrop). Points are the receiving control's client
    // coordinates.
    TStartDragEvent OnStartDrag;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    // The mouse moved to the screen point while this control is dragged.
    void DragTo(TPoint Screen);

    // Sends a message to the control's handlers at once.
    intptr_t Perform(uint32_t Msg, intptr_t WParam = 0, intptr_t LParam = 0);
    // Queues a message for the control; queued messages run in the order
    // they were posted, once the event loop gets to them.
    void PostMessage(uint32_t Msg, intptr_t WParam = 0, intptr_t LParam = 0);
    virtual void WndProc(TMessage &Message);

    // The widget under the control, for the window layer's own sources.
    TControlWidget *Widget() const { return FWidget; }

    // Whether the window layer itself turns presses and releases into
    // Click and DblClick (controls that do it on their own turn it off).
    void SetClickEvents(bool Value) { FClickEvents = Value; }

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TContextPopupEvent OnContextPopup;
    TMouseWheelUpDownEvent OnMouseWheelDown;
    TMouseWheelUpDownEvent OnMouseWheelUp;
    // Hears every turn before the notch events; Handled keeps them back.
    TMouseWheelEvent OnMouseWheel;

    // The widget under the control hands its events here.
    virtual bool HandleWidgetEvent(TWidgetEvent &Event);

protected:
    virtual void Click();
    virtual void DblClick();
    virtual void Resize();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    // Client coordinates; Handled keeps the pop-up menu from showing.
    virtual void DoContextPopup(TPoint MousePos, bool &Handled);
    virtual bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos);
    virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
    virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
    virtual void DoStartDrag();
    virtual void DragOver(TObject *Source, int X, int Y, TDragState State, bool &Accept);
    virtual void DragDrop(TObject *Source, int X, int Y);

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
    void Notification(TComponent *AComponent, TOperation Operation) override;

    // Whether the Qt widget should be visible now.
    virtual void UpdateWidgetVisibility();
    // Moves the Qt widget to the stored bounds.
    virtual void ApplyBounds();
    // After the bounds changed, for windowed controls to report.
    virtual void BoundsChanged(bool Moved, bool Sized);

    TWinControl *FParent = nullptr;
    TControlWidget *FWidget = nullptr;
    int32_t FLeft = 0;
    int32_t FTop = 0;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    AnsiString FHint;
    bool FParentColor = true;
    bool FShownAlone = false;
    bool FClickEvents = true;
    bool FParentFont = true;
    bool FTakingParentFont = false;
    std::unique_ptr<TFont> FFont;
    TColor FColor = clWindow;
    TCursor FCursor = crDefault;
    TPopupMenu *FPopupMenu = nullptr;
    TBiDiMode FBiDiMode = bdLeftToRight;
};

// The platform's capture calls.
void SetCapture(TControl *Control);
void ReleaseCapture();
TControl *GetCapture();
