/*
 * Keeps a control's state in its own fields and passes bounds, visibility, font and enabling on to
 * one Qt widget. Changes of colour, cursor, visibility and enabling are stored first and then sent
 * through Perform and WndProc to the virtual CM handlers, where a subclass can react. Mouse
 * capture and dragging are shared by the whole program through file-level pointers, which the
 * destructor clears. A drag runs from BeginDrag through DragTo to EndDrag, and the last two do
 * nothing on a control that is not the one dragged.
 */
#include "platform/vcl/TControl.h"

#include "platform/vcl/private/QtBridge.h"
#include "platform/vcl/private/TControlWidget.h"
#include "platform/vcl/TFont.h"
#include "platform/vcl/TPopupMenu.h"
#include "platform/vcl/TWinControl.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {
// The control that holds the mouse capture, if any.
TControl *CaptureControl = nullptr;
// The control being dragged, if any; the control under the mouse meanwhile,
// whether it would take the drop, and the last screen point.
TControl *DragControl = nullptr;
TControl *DragTarget = nullptr;
bool DragAccepted = false;
TPoint DragPoint{0, 0};

// Whether the screen point lies on the control.
bool OnControl(const TControl *C, TPoint Screen)
{
    // ScreenToClient takes the client offset off; adding it back gives a point relative to the
    // outer bounds, so borders count too. With a width of 100, X from 0 to 99 is inside.
    const TPoint P = C->ScreenToClient(Screen);
    const TPoint O = C->ClientOffset();
    return C->Visible() && P.X + O.X >= 0 && P.Y + O.Y >= 0 && P.X + O.X < C->Width() &&
           P.Y + O.Y < C->Height();
}

// The innermost control under the screen point inside Root, the last
// child first, as they lie on top.
TControl *ControlAt(TControl *Root, TPoint Screen)
{
    if (!OnControl(Root, Screen))
        return nullptr;
    if (auto *W = dynamic_cast<TWinControl *>(Root))
        for (int I = W->ControlCount() - 1; I >= 0; --I)
            if (TControl *Found = ControlAt(W->Controls(I), Screen))
                return Found;
    return Root;
}

// What Qt draws without a font of the program's own (a text box's empty page
// before its control's font reaches it, the standard dialogs) is in the
// program's default font too, so that no second face is loaded for it. Set
// once for each application object, before its first control. It is given
// in points of the same pixels: Qt's own dialogs size their fonts from the
// default font's point size, which a font given in pixels lacks (-1, and a
// warning on the terminal for each).
void UseDefaultFontForQt()
{
    static const QCoreApplication *SetFor = nullptr;
    if (SetFor == QCoreApplication::instance())
        return;
    SetFor = QCoreApplication::instance();
    QFont F = QtBridge::Font(TFont());
    const QScreen *Screen = QGuiApplication::primaryScreen();
    const qreal Dpi = Screen != nullptr ? Screen->logicalDotsPerInchY() : 96.0;
    // Pixels become points by 72 / Dpi: 12 pixels at 96 dots per inch give 9 points. A font set in
    // points reports -1 pixels and stays as it is.
    if (F.pixelSize() > 0 && Dpi > 0)
        F.setPointSizeF(F.pixelSize() * 72.0 / Dpi);
    QApplication::setFont(F);
}

TControlWidget *MakeWidget(TControl *Control)
{
    UseDefaultFontForQt();
    return new TControlWidget(Control);
}

} // namespace

// The widget is made while the control is still being built, so its constructor may only store the
// pointer. The font handler is installed last, so the first font sends no CM_FONTCHANGED and
// leaves FParentFont true.
TControl::TControl(TComponent *AOwner)
    : TComponent(AOwner), FWidget(MakeWidget(this)), FFont(std::make_unique<TFont>())
{
    FWidget->hide();
    FWidget->setFont(QtBridge::Font(*FFont));
    FFont->OnChange = [this](TObject *) {
        // A font set on the control itself no longer follows the parent's.
        if (!FTakingParentFont)
            FParentFont = false;
        FWidget->setFont(QtBridge::Font(*FFont));
        Perform(CM_FONTCHANGED);
    };
}

// The file-level pointers are cleared because GetCapture, DragTo and EndDrag would otherwise reach
// a destroyed control; a drag cut short this way ends without OnEndDrag. The parent lets go of the
// control while the widget still exists.
TControl::~TControl()
{
    SetComponentStateFlag(csDestroying, true);
    if (CaptureControl == this)
        CaptureControl = nullptr;
    if (DragControl == this)
        DragControl = nullptr;
    if (DragTarget == this)
        DragTarget = nullptr;
    if (FParent)
        FParent->RemoveControl(this);
    FWidget->Detach();
    delete FWidget;
}

// Qt hides a widget and moves it to the origin when its parent changes, so bounds and visibility
// are applied again afterwards. FParent must be set before the colour and font messages, whose
// handlers read it.
void TControl::SetParent(TWinControl *AParent)
{
    if (AParent == FParent)
        return;
    if (FParent)
        FParent->RemoveControl(this);
    FParent = nullptr;
    FWidget->setParent(AParent ? AParent->Widget() : nullptr);
    if (AParent)
        AParent->InsertControl(this);
    FParent = AParent;
    ApplyBounds();
    UpdateWidgetVisibility();
    if (FParent) {
        if (FParentColor)
            Perform(CM_PARENTCOLORCHANGED);
        Perform(CM_PARENTFONTCHANGED);
    }
}

// Negative sizes become 0 before the comparison, so -5 on a control already 0 wide is no change.
// Fields and widget are up to date before BoundsChanged, so OnResize handlers see the new size.
void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
    AWidth = std::max<int32_t>(AWidth, 0);
    AHeight = std::max<int32_t>(AHeight, 0);
    bool Moved = ALeft != FLeft || ATop != FTop;
    bool Sized = AWidth != FWidth || AHeight != FHeight;
    if (!Moved && !Sized)
        return;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    ApplyBounds();
    BoundsChanged(Moved, Sized);
}

void TControl::ApplyBounds()
{
    // The window system keeps geometry well inside 32 bits: a control placed
    // far outside its parent (an editor over a cell of a huge column) is
    // out of sight either way, and its own bounds keep what was asked.
    static constexpr int32_t Limit = QWIDGETSIZE_MAX;
    // With Qt's limit of 16777215, a Left of 20000000 puts the widget at 16777215 while Left()
    // still returns 20000000. SetBounds already keeps sizes from going below 0.
    auto Place = [](int32_t V) { return std::clamp(V, -Limit, Limit); };
    FWidget->setGeometry(Place(FLeft), Place(FTop), std::min(FWidth, Limit),
                         std::min(FHeight, Limit));
}

void TControl::BoundsChanged(bool, bool Sized)
{
    if (Sized)
        Resize();
}

TRect TControl::ClientRect() const { return Rect(0, 0, FWidth, FHeight); }

void TControl::SetClientSize(int32_t AWidth, int32_t AHeight)
{
    // Right and Bottom serve as the client size, and what the bounds have beyond them is kept. A
    // control 200 wide with 180 of client area, asked for 300, becomes 200 + 300 - 180 = 320 wide.
    TRect R = ClientRect();
    SetBounds(FLeft, FTop, FWidth + AWidth - R.Right, FHeight + AHeight - R.Bottom);
}

TPoint TControl::ClientToScreen(TPoint P) const
{
    TPoint O = ClientOffset();
    QPoint G = FWidget->mapToGlobal(QPoint(P.X + O.X, P.Y + O.Y));
    return TPoint{G.x(), G.y()};
}

TPoint TControl::ScreenToClient(TPoint P) const
{
    TPoint O = ClientOffset();
    QPoint L = FWidget->mapFromGlobal(QPoint(P.X, P.Y));
    return TPoint{L.x() - O.X, L.y() - O.Y};
}

void TControl::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    FVisible = Value;
    // Hiding forgets that a parentless control was shown as a window, so SetVisible(true) alone
    // does not bring it back; Show does.
    if (!Value)
        FShownAlone = false;
    Perform(CM_VISIBLECHANGED, Value ? 1 : 0);
    UpdateWidgetVisibility();
}

void TControl::Show()
{
    // FVisible starts out true, so SetVisible(true) would return at once for a new parentless
    // control; this flag is what lets its window open.
    FShownAlone = FParent == nullptr;
    if (FVisible)
        UpdateWidgetVisibility();
    else
        SetVisible(true);
}

void TControl::Hide() { SetVisible(false); }

bool TControl::Showing() const { return FWidget->isVisible(); }

void TControl::UpdateWidgetVisibility()
{
    // A control without a parent becomes a window of its own only when it
    // is shown on purpose.
    bool Want = FVisible && (FParent != nullptr || FShownAlone);
    // isHidden is the widget's own state, while isVisible is also false under a hidden parent.
    // Want equal to isHidden means that the two disagree.
    if (Want == FWidget->isHidden())
        FWidget->setVisible(Want);
}

void TControl::SetHint(const AnsiString &Value)
{
    FHint = Value;
    FWidget->setToolTip(QString::fromUtf8(Value.c_str()));
}

void TControl::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    FWidget->setEnabled(Value);
    Perform(CM_ENABLEDCHANGED);
}

void TControl::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    // A colour of its own cuts the tie to the parent. Setting the colour the control already has
    // returns above and leaves the tie.
    FParentColor = false;
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool Value)
{
    if (Value == FParentColor)
        return;
    FParentColor = Value;
    if (Value && FParent)
        Perform(CM_PARENTCOLORCHANGED);
}

void TControl::SetParentFont(bool Value)
{
    if (Value == FParentFont)
        return;
    FParentFont = Value;
    if (Value && FParent)
        Perform(CM_PARENTFONTCHANGED);
}

void TControl::SetCursor(TCursor Value)
{
    if (Value == FCursor)
        return;
    FCursor = Value;
    Perform(CM_CURSORCHANGED);
}

// Replaces an earlier holder without telling it. TControlWidget::event asks GetCapture and hands
// held-button moves and the release to the holder's widget.
void SetCapture(TControl *Control) { CaptureControl = Control; }

void TControl::BeginDrag(bool)
{
    DragControl = this;
    DragTarget = nullptr;
    DragAccepted = false;
    SetMouseCapture(true);
    DoStartDrag();
}

void TControl::DoStartDrag()
{
    if (OnStartDrag)
        OnStartDrag(this);
}

void TControl::DragOver(TObject *Source, int X, int Y, TDragState State, bool &Accept)
{
    Accept = static_cast<bool>(OnDragOver);
    if (OnDragOver)
        OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject *Source, int X, int Y)
{
    if (OnDragDrop)
        OnDragDrop(this, Source, X, Y);
}

// Leaving is reported before entering: from control A to B, A hears dsDragLeave, then B
// dsDragEnter, and the next point on B gives dsDragMove. The dragged control is searched too and
// can be its own target.
void TControl::DragTo(TPoint Screen)
{
    if (DragControl != this)
        return;
    DragPoint = Screen;
    TControl *Root = this;
    while (Root->Parent())
        Root = Root->Parent();
    TControl *Under = ControlAt(Root, Screen);
    if (Under != DragTarget && DragTarget) {
        const TPoint L = DragTarget->ScreenToClient(Screen);
        bool Ignored = false;
        DragTarget->DragOver(this, L.X, L.Y, dsDragLeave, Ignored);
    }
    const TDragState State = Under == DragTarget ? dsDragMove : dsDragEnter;
    DragTarget = Under;
    // Asked afresh at each point; over no control it stays false.
    DragAccepted = false;
    if (Under) {
        const TPoint L = Under->ScreenToClient(Screen);
        Under->DragOver(this, L.X, L.Y, State, DragAccepted);
    }
}

bool TControl::Dragging() const { return DragControl == this; }

// The shared state is copied and cleared before any handler runs, so handlers find Dragging()
// false and a nested EndDrag returns at once.
void TControl::EndDrag(bool Drop)
{
    if (DragControl != this)
        return;
    TControl *Target = DragTarget;
    const bool Accepted = DragAccepted;
    DragControl = nullptr;
    DragTarget = nullptr;
    DragAccepted = false;
    SetMouseCapture(false);
    if (Target) {
        const TPoint L = Target->ScreenToClient(DragPoint);
        if (Drop && Accepted) {
            Target->DragDrop(this, L.X, L.Y);
        } else {
            bool Ignored = false;
            Target->DragOver(this, L.X, L.Y, dsDragLeave, Ignored);
        }
    }
    // Passes Drop on as the caller gave it, so true does not tell that a target accepted.
    if (OnEndDrag)
        OnEndDrag(this, Drop);
}
void ReleaseCapture() { CaptureControl = nullptr; }
TControl *GetCapture() { return CaptureControl; }

bool TControl::MouseCapture() const { return CaptureControl == this; }

void TControl::SetMouseCapture(bool Value)
{
    if (Value)
        SetCapture(this);
    else if (CaptureControl == this)
        ReleaseCapture();
}

// The parameters travel as plain numbers, so what a pointer in them refers to must still exist
// when the message is delivered.
void TControl::PostMessage(uint32_t Msg, intptr_t WParam, intptr_t LParam)
{
    // The widget is the call's context: a control destroyed before the
    // loop gets there takes its queued messages with it.
    QMetaObject::invokeMethod(
        FWidget, [this, Msg, WParam, LParam] { Perform(Msg, WParam, LParam); },
        Qt::QueuedConnection);
}

intptr_t TControl::Perform(uint32_t Msg, intptr_t WParam, intptr_t LParam)
{
    TMessage M{Msg, WParam, LParam, 0};
    WndProc(M);
    return M.Result;
}

void TControl::WndProc(TMessage &Message)
{
    switch (Message.Msg) {
    case CM_ENABLEDCHANGED:
        CMEnabledChanged(Message);
        break;
    case CM_VISIBLECHANGED:
        CMVisibleChanged(Message);
        break;
    case CM_COLORCHANGED:
        CMColorChanged(Message);
        break;
    case CM_PARENTCOLORCHANGED:
        CMParentColorChanged(Message);
        break;
    case CM_CURSORCHANGED:
        CMCursorChanged(Message);
        break;
    case CM_FONTCHANGED:
        CMFontChanged(Message);
        break;
    case CM_PARENTFONTCHANGED: {
        // A nonzero WParam says that LParam carries a font pointer; SetParent and SetParentFont
        // send neither.
        TCMParentFontChanged M{Message.Msg, Message.WParam != 0,
                               reinterpret_cast<const void *>(Message.LParam), 0};
        CMParentFontChanged(M);
        Message.Result = M.Result;
        break;
    }
    case CM_CANCELMODE: {
        TCMCancelMode M{Message.Msg, 0};
        CMCancelMode(M);
        Message.Result = M.Result;
        break;
    }
    case CM_DESIGNHITTEST: {
        // LParam packs two signed 16-bit numbers, the first in the low half: 0x0005FFFE gives -2
        // and 5. Without the casts -2 would come out as 65534.
        TCMDesignHitTest M{Message.Msg, static_cast<uint32_t>(Message.WParam),
                           static_cast<int16_t>(Message.LParam & 0xFFFF),
                           static_cast<int16_t>((Message.LParam >> 16) & 0xFFFF), 0};
        CMDesignHitTest(M);
        Message.Result = M.Result;
        break;
    }
    default:
        break;
    }
}

// False lets TControlWidget::event go on to Qt's own handling; an override returns true to stop
// the event there.
bool TControl::HandleWidgetEvent(TWidgetEvent &) { return false; }

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::Resize()
{
    if (OnResize)
        OnResize(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y)
{
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
}

// The control does not free the menu. FreeNotification lets Notification clear the pointer when
// the menu goes, and the old menu's registration is dropped first.
void TControl::SetPopupMenu(TPopupMenu *Value)
{
    if (Value == FPopupMenu)
        return;
    if (FPopupMenu)
        FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TControl::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPopupMenu)
        FPopupMenu = nullptr;
}

void TControl::DoContextPopup(TPoint MousePos, bool &Handled)
{
    if (OnContextPopup)
        OnContextPopup(this, MousePos, Handled);
}

// Returns whether the handler dealt with the turn, false when there is none.
bool TControl::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos)
{
    bool Handled = false;
    if (OnMouseWheel)
        OnMouseWheel(this, Shift, WheelDelta, MousePos, Handled);
    return Handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    bool Handled = false;
    if (OnMouseWheelDown)
        OnMouseWheelDown(this, Shift, MousePos, Handled);
    return Handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    bool Handled = false;
    if (OnMouseWheelUp)
        OnMouseWheelUp(this, Shift, MousePos, Handled);
    return Handled;
}

void TControl::CMEnabledChanged(TMessage &) {}
void TControl::CMVisibleChanged(TMessage &) {}
void TControl::CMColorChanged(TMessage &) {}

void TControl::CMParentColorChanged(TMessage &)
{
    if (FParentColor && FParent && FParent->Color() != FColor) {
        // Written directly, since SetColor would clear FParentColor and end the following.
        FColor = FParent->Color();
        Perform(CM_COLORCHANGED);
    }
}

void TControl::CMCursorChanged(TMessage &) {}
void TControl::CMFontChanged(TMessage &) {}
void TControl::CMParentFontChanged(TCMParentFontChanged &Message)
{
    if (!FParentFont)
        return;
    const TFont *From = Message.WParamSet ? static_cast<const TFont *>(Message.Font) : nullptr;
    if (!From && FParent)
        From = FParent->Font();
    if (!From || From->Equals(*FFont))
        return;
    // Assigning fires FFont's OnChange, which clears FParentFont unless this flag is up. It comes
    // down on an exception too, or a font set later on the control itself would pass for the
    // parent's.
    FTakingParentFont = true;
    try {
        FFont->Assign(From);
    } catch (...) {
        FTakingParentFont = false;
        throw;
    }
    FTakingParentFont = false;
}
void TControl::CMCancelMode(TCMCancelMode &) {}
void TControl::CMDesignHitTest(TCMDesignHitTest &Message) { Message.Result = 0; }
