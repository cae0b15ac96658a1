// What the grid keeps of its date-time drop-down between openings: the
// picker it made of the applying definition's class, the definition the
// picker took last and whether it is set up for the cell it opens on, and
// how a modal opening ended. The form the picker stands in and the cell it
// is open for are the grid's (TtsGridDateTimeDropDown.cpp).
#pragma once

#include "grid/control/TtsAppliedSettings.h"

class TComponent;
class TtsDateTimeDefComponent;

// The date-time definition the picker took its settings from last is the
// applied settings.
class TtsGridDateTimeDropDown : public TtsAppliedSettings<TComponent>
{
public:
    // ---- The picker ----
    // The grid's own picker, owned by the drop-down form; none until a
    // date-time cell first needs one.
    TtsDateTimeDefComponent *Picker() const { return FPicker; }
    void SetPicker(TtsDateTimeDefComponent *Picker) { FPicker = Picker; }

    // ---- A modal opening ----
    // Shown in its own tool window, which runs until picked or cancelled.
    bool Modal() const { return FModal; }
    void SetModal(bool Value) { FModal = Value; }
    // A modal opening starts with neither a pick nor a cancel.
    void OpenedModal()
    {
        FSelected = false;
        FCancelled = false;
        FModal = true;
    }
    // A date was picked; the window closing after it is no cancel.
    bool Selected() const { return FSelected; }
    void SetSelected(bool Value) { FSelected = Value; }
    bool Cancelled() const { return FCancelled; }
    void SetCancelled(bool Value) { FCancelled = Value; }

private:
    TtsDateTimeDefComponent *FPicker = nullptr;
    bool FModal = false;
    bool FSelected = false;
    bool FCancelled = false;
};
