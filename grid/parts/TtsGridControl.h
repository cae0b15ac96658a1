#pragma once
// The base window of the in-cell controls the grid lays over its current
// cell. This is the part the check box stands on: the settings and events
// through which a control asks the grid before it changes a value and
// reports what it changed, the capture of a left press, and painting
// through the process-wide off-screen canvas of the in-cell controls.
#include "platform/vcl/TCustomControl.h"
#include "platform/vcl/TWinControl.h"

#include <cstdint>
#include <functional>

using TtsEditEvent = std::function<void(TObject *Sender, bool &Cancel)>;
using TtsCanChangeEvent = std::function<void(TObject *Sender, bool ByUser, bool &Cancel)>;
using TtsNotifyChangedEvent = std::function<void(TObject *Sender, bool ValueChanged)>;
using TtsChangedEvent =
    std::function<void(TObject *Sender, bool Edited, bool ByKey, int32_t Position)>;
using TtsUndoChangedEvent = std::function<void(TObject *Sender, bool ByUser, bool &Cancel)>;

class TtsGridControl : public TCustomControl
{
public:
    explicit TtsGridControl(TComponent *AOwner);
    ~TtsGridControl() override;

    // The grid the control serves; not owned.
    TWinControl *Grid = nullptr;
    // The user may change the value with the keyboard and the mouse.
    bool KeyEdit = true;
    bool AllowDblClick = true;
    bool WantTabs = true;
    // The focus is shown even when neither the control nor the grid has it.
    bool AlwaysShowFocus = false;
    bool MouseSelect = true;
    bool Ctl3D = false;
    bool CanvasPrepared() const { return FCanvasPrepared; }

    TtsEditEvent OnEdit;
    TtsCanChangeEvent OnCanChange;
    TtsNotifyChangedEvent OnNotifyChanged;
    TtsChangedEvent OnChanged;
    TtsUndoChangedEvent OnUndoChanged;

    // Fires OnCanChange; true when not cancelled.
    virtual bool CheckCanChange(bool ByUser);
    // False for the user without KeyEdit; else fires OnEdit and, when not
    // cancelled, asks CheckCanChange.
    virtual bool CheckCanEdit(bool ByUser);
    virtual bool IsEditKey(char Key);

protected:
    // Paints into the shared off-screen canvas of the in-cell controls and
    // copies the painted part to the window.
    void PaintWindow() override;
    // The canvas Paint draws on while painting.
    TCanvas *PaintCanvas() { return FPaintCanvas ? FPaintCanvas : Canvas(); }
    // A left press takes the mouse, so that the release comes back here.
    void WMLButtonDown(TWMMouse &Message) override;

private:
    TCanvas *FPaintCanvas = nullptr;
    bool FCanvasPrepared = false;
};
