// The window the grid lays over its current cell to show and edit the
// cell's value. It paints only when asked (never erasing first, so it never
// flickers), forms a double click from a press that reached it through the
// grid and the press that follows on it, tells the dialog keys which keys
// it wants, and asks the grid before every change. The text editor and the
// check box derive from it; a plain one stands over cells without editor.
#pragma once

#include "grid/parts/TtsGridTypes.h"
#include "grid/support/Tsglib.h"
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TAlignment.h"
#include "platform/vcl/TCustomControl.h"

#include <cstdint>
#include <functional>

// The grid's answers and the control's reports.
using TtsControlEditEvent = std::function<void(TObject *Sender, bool &Cancel)>;
using TtsControlCanChangeEvent = std::function<void(TObject *Sender, bool ByUser, bool &Cancel)>;
using TtsControlNotifyChangedEvent = std::function<void(TObject *Sender, bool ValueChanged)>;
using TtsControlChangedEvent =
    std::function<void(TObject *Sender, bool Edited, bool ByKey, bool Position)>;
using TtsControlUndoChangedEvent = std::function<void(TObject *Sender, bool ByUser, bool &Cancel)>;
using TtsControlWantKeyEvent = std::function<void(TObject *Sender, uint16_t Key, bool &Want)>;
using TtsControlInvalidKeysEvent =
    std::function<void(TObject *Sender, const AnsiString &Keys, bool &Accept)>;
using TtsControlTextResizedEvent = std::function<void(TObject *Sender, bool ByUser)>;
// FocusTo is the window that has the focus now, or none when it is not one of
// ours.
using TtsControlKillFocusEvent = std::function<void(TObject *Sender, TWinControl *FocusTo)>;
using TtsEditEvent = TtsControlEditEvent;
using TtsCanChangeEvent = TtsControlCanChangeEvent;
using TtsNotifyChangedEvent = TtsControlNotifyChangedEvent;
using TtsChangedEvent = TtsControlChangedEvent;
using TtsUndoChangedEvent = TtsControlUndoChangedEvent;

// Whether the last press recorded by any in-cell control came without the
// left button in its key state.
extern bool LastPressLackedButton;

class TtsGridControl : public TCustomControl
{
public:
    explicit TtsGridControl(TComponent *AOwner);
    ~TtsGridControl() override;

    TWinControl *Grid = nullptr;
    uint32_t LastDownTick = 0;
    int32_t LastDownX = 0;
    int32_t LastDownY = 0;
    bool DblClickPending = false;
    TAlignment Alignment = taLeftJustify;
    TtsVertAlignment VertAlignment = vtaDefault;
    TtsWordWrap WordWrap = wwOn;
    int32_t LeftMargin = 0;
    bool ClickPending = false;
    bool MouseDownInControl = false;
    bool KeyEdit = true;
    bool AllowDblClick = true;
    bool WantTabs = true;
    bool AlwaysShowFocus = false;
    bool MouseSelect = true;
    // The control has prepared the shared off-screen canvas.
    bool CanvasPrepared() const { return FCanvasPrepared; }

    TKeyEvent OnEndKeyDown;
    TKeyEvent OnEndKeyUp;
    TKeyPressEvent OnEndKeyPress;
    TtsControlEditEvent OnEdit;
    TtsControlCanChangeEvent OnCanChange;
    TtsControlNotifyChangedEvent OnNotifyChanged;
    TtsControlChangedEvent OnChanged;
    TtsControlUndoChangedEvent OnUndoChanged;
    TtsControlKillFocusEvent OnKillFocus;
    TtsControlWantKeyEvent OnWantKey;
    TtsControlInvalidKeysEvent OnInvalidKeys;
    TtsControlTextResizedEvent OnEditTextResized;

    virtual void SetAlignment(TAlignment Value) { Alignment = Value; }
    virtual void SetVertAlignment(TtsVertAlignment Value) { VertAlignment = Value; }
    virtual void SetWordWrap(TtsWordWrap Value) { WordWrap = Value; }
    virtual bool CheckCanChange(bool ByUser);
    virtual bool CheckCanEdit(bool ByUser);
    virtual bool IsEditKey(char) { return false; }
    bool WantKey(uint16_t Key);
    // Takes the focus only when it does not have it.
    void SetFocus() override;
    // Scaling a form leaves the control as the grid placed it.
    void ChangeScale(int32_t, int32_t) {}
    // Makes the control react to a double click or a press as the messages
    // would; the grid hands a press on to the control this way.
    using TCustomControl::DblClick;
    using TCustomControl::MouseDown;
    using TCustomControl::MouseUp;

protected:
    void WndProc(TMessage &Message) override;
    void WMEraseBkgnd(TWMEraseBkgnd &Message) override;
    void WMKillFocus(TWMKillFocus &Message) override;
    void WMLButtonDown(TWMMouse &Message) override;
    void WMLButtonUp(TWMMouse &Message) override;
    void WMLButtonDblClk(TWMMouse &Message) override;
    void WMGetDlgCode(TWMGetDlgCode &Message) override;
    void WMMove(TWMMove &Message) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Paint() override;
    // Paints into the shared off-screen canvas of the in-cell controls and
    // copies the painted part to the window.
    void PaintWindow() override;
    // The canvas Paint draws on while painting.
    TCanvas *PaintCanvas() { return FPaintCanvas ? FPaintCanvas : Canvas(); }

private:
    TCanvas *FPaintCanvas = nullptr;
    bool FCanvasPrepared = false;
    // A single press reached the control; its release may be a click.
    bool FPressMarked = false;
};
