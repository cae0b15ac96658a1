// What the grid keeps of its combo drop-down between openings: the cell's
// own settings the list took last and whether the list is set up for the
// cell it opens on, a drag from the combo button that the list takes
// over, and the text typed so far to find a row of a list that takes no
// free text. The list, its form and the cell it is open for are the
// grid's (TtsGridComboDropDown.cpp).
#pragma once

#include "grid/control/TtsFlagScope.h"
#include "platform/vcl/AnsiString.h"

class TtsCombo;

class TtsGridComboDropDown
{
public:
    // ---- The settings applied last ----
    // The cell's own combo settings the list took last; none while it holds
    // the grid's.
    TtsCombo *LastUsed() const { return FLastUsed; }
    void SetLastUsed(TtsCombo *Combo) { FLastUsed = Combo; }
    bool IsLastUsed(const TtsCombo *Combo) const { return Combo && Combo == FLastUsed; }
    // Settings that change or go are no longer the ones the list took.
    void ForgetLastUsed(const TtsCombo *Combo)
    {
        if (IsLastUsed(Combo))
            FLastUsed = nullptr;
    }
    // The list is set up for the cell it opens on; it is set up again when
    // not.
    bool InitDone() const { return FInitDone; }
    void SetInitDone(bool Value) { FInitDone = Value; }
    // Nothing applied is known any more: the next opening sets the list up
    // anew.
    void Forget()
    {
        FInitDone = false;
        FLastUsed = nullptr;
    }
    // Raised while the list is set up for a cell.
    bool InInit() const { return FInInit; }
    [[nodiscard]] TtsFlagScope WhileInitialising() { return TtsFlagScope(FInInit); }

    // ---- The mouse ----
    // A press on the combo button that drags on into the open list hands
    // the mouse to the list.
    bool CaptureToCombo() const { return FCaptureToCombo; }
    void SetCaptureToCombo(bool Value) { FCaptureToCombo = Value; }

    // ---- Typing into a list that takes no free text ----
    // The characters typed so far, which together find a row.
    AnsiString &SearchText() { return FSearchText; }
    const AnsiString &SearchText() const { return FSearchText; }

private:
    TtsCombo *FLastUsed = nullptr;
    bool FInitDone = false;
    bool FInInit = false;
    bool FCaptureToCombo = false;
    AnsiString FSearchText;
};
