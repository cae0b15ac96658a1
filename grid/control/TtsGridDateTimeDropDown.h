// What the grid keeps of its date-time drop-down between openings: the
// picker it made of the applying definition's class, the definition the
// picker took last and whether it is set up for the cell it opens on, and
// how a modal opening ended. The form the picker stands in and the cell it
// is open for are the grid's (TtsGridDateTimeDropDown.cpp).
#pragma once

class TComponent;
class TtsDateTimeDefComponent;

class TtsGridDateTimeDropDown
{
public:
    // ---- The picker and the definition applied last ----
    // The grid's own picker, owned by the drop-down form; none until a
    // date-time cell first needs one.
    TtsDateTimeDefComponent *Picker() const { return FPicker; }
    void SetPicker(TtsDateTimeDefComponent *Picker) { FPicker = Picker; }
    // The definition the picker took its settings from last.
    TComponent *LastUsed() const { return FLastUsed; }
    void SetLastUsed(TComponent *Def) { FLastUsed = Def; }
    bool IsLastUsed(const TComponent *Def) const { return Def && Def == FLastUsed; }
    // A definition that changes or goes is no longer the one applied.
    void ForgetLastUsed(const TComponent *Def)
    {
        if (IsLastUsed(Def))
            FLastUsed = nullptr;
    }
    // The picker is set up for the cell it opens on; it is set up again
    // when not.
    bool InitDone() const { return FInitDone; }
    void SetInitDone(bool Value) { FInitDone = Value; }
    // Nothing applied is known any more.
    void Forget()
    {
        FInitDone = false;
        FLastUsed = nullptr;
    }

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
    TComponent *FLastUsed = nullptr;
    bool FInitDone = false;
    bool FModal = false;
    bool FSelected = false;
    bool FCancelled = false;
};
