// What the grid keeps of its combo drop-down between openings: the cell's
// own settings the list took last and whether the list is set up for the
// cell it opens on, a drag from the combo button that the list takes
// over, and the text typed so far to find a row of a list that takes no
// free text. The list, its form and the cell it is open for are the
// grid's (TtsGridComboDropDown.cpp).
#pragma once

#include "grid/control/TtsAppliedSettings.h"
#include "platform/vcl/FlagScope.h"
#include "platform/vcl/AnsiString.h"

class TtsCombo;

// The combo settings the list took last are the applied settings.
class TtsGridComboDropDown : public TtsAppliedSettings<TtsCombo>
{
public:
    // Raised while the list is set up for a cell.
    bool InInit() const { return FInInit; }
    [[nodiscard]] FlagScope WhileInitialising() { return FlagScope(FInInit); }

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
    bool FInInit = false;
    bool FCaptureToCombo = false;
    AnsiString FSearchText;
};
