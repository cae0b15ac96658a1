// A combo cell's list: opening and filling it with the settings that apply
// to the cell, its size and place on the screen, closing it, the keys and
// the drag it takes over from the grid, and taking the picked row into the
// cell. It keeps between openings the cell's own settings the list took
// last and whether the list is set up for the cell it opens on, and owns
// the search that keeps the list in step with typed text; it reaches the
// grid through the grid's combo host.
#pragma once

#include "grid/control/TtsAppliedSettings.h"
#include "grid/control/TtsGridComboSearch.h"
#include "platform/vcl/TShiftState.h"

#include <cstdint>
#include <memory>

class TtsCombo;
class TtsComboGrid;
class TtsDropDownForm;
class TtsGridComboHost;

// The combo settings the list took last are the applied settings.
class TtsGridComboDropDown : public TtsAppliedSettings<TtsCombo>
{
public:
    explicit TtsGridComboDropDown(TtsGridComboHost &Grid);
    ~TtsGridComboDropDown();
    TtsGridComboDropDown(const TtsGridComboDropDown &) = delete;
    TtsGridComboDropDown &operator=(const TtsGridComboDropDown &) = delete;

    // ---- The list and its form ----
    // The list the combo events name: the grid's combo's, none before the
    // grid has a combo.
    TtsComboGrid *ActiveList();
    // The borderless form the list shows in, made on first use.
    TtsDropDownForm *Form();
    // Hides the form as the grid goes.
    void HideForm();

    // ---- Opening ----
    // Opens for the current cell.
    void Show();
    // The combo button of a display cell was pressed: the list open on this
    // cell closes, else it opens.
    void ButtonDown(int32_t ACol, int32_t ARow);
    // F4 and Alt+Down on a combo cell.
    bool KeyDropDown();
    void Display(int32_t DataCol, int32_t DataRow);
    // Applies the settings for a cell and fires the init event.
    void Init(int32_t DataCol, int32_t DataRow);
    // Record the open cell and fire the drop-down event; fire the roll-up
    // event and clear it.
    void DropDown(int32_t DataCol, int32_t DataRow);
    void RollUp();

    // ---- Closing ----
    bool Visible() const;
    bool TurnOff(bool ActivateForm, bool UpdateNow);

    // ---- Size and place ----
    static int32_t InitWidth(TtsComboGrid *List, int32_t ACols);
    static int32_t InitHeight(TtsComboGrid *List, int32_t ARows);
    void GetGridExtents(TtsComboGrid *List, int32_t ACols, int32_t ARows, int32_t &AHeight,
                        int32_t &AWidth);
    void SetGridExtents(int32_t ACols, int32_t ARows);
    void UpdateExtents(int32_t ACols, int32_t ARows, bool Force);
    void SetFormExtents();
    void SetFormGridExtents(TtsComboGrid *List, int32_t AWidth, int32_t AHeight);

    // ---- Picking, the mouse and keys ----
    // A click in the list (or Enter in it) picks its current row.
    void ClickCell(TtsComboGrid *List, int32_t DownCol, int32_t DownRow, int32_t UpCol,
                   int32_t UpRow);
    // The grid's settings back to their defaults; nothing applied is known.
    void Reset();
    // A press on the combo button that drags on into the open list hands
    // the mouse to the list.
    void SetCaptureToCombo(bool Value) { FCaptureToCombo = Value; }
    bool CaptureToCombo() const { return FCaptureToCombo; }
    void MouseCapture();
    // Enter, Escape and Tab while the list is open; true when consumed.
    bool ProcessKeyDown(uint16_t &Key, TShiftState Shift);
    // A typed character in a cell whose list takes no free text.
    void ProcessKeyDropDownList(char Key);

    // ---- Keeping the list in step with typed text ----
    TtsGridComboSearch &Search() { return FSearch; }
    const TtsGridComboSearch &Search() const { return FSearch; }

private:
    struct FormDeleter
    {
        void operator()(TtsDropDownForm *Form) const;
    };

    TtsGridComboHost &FGrid;
    std::unique_ptr<TtsDropDownForm, FormDeleter> FForm;
    bool FCaptureToCombo = false;
    TtsGridComboSearch FSearch;
};
