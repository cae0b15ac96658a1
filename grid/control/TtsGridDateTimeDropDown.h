// A date-time cell's picker: a private picker of the applying definition's
// class, shown under the cell in a borderless drop-down form or in a small
// modal tool window, whose picked value is written into the cell as text.
// It keeps between openings the picker, the definition the picker took
// last and whether it is set up for the cell it opens on, and how a modal
// opening ended; it reaches the grid through the grid's drop-down host.
#pragma once

#include "grid/control/TtsAppliedSettings.h"
#include "grid/parts/TtsGridTypes.h"
#include "platform/vcl/TPoint.h"

#include <cstdint>
#include <memory>

class TComponent;
class TObject;
class TtsDateTimeDefComponent;
class TtsDropDownForm;
class TtsGridDropDownHost;
class TWinControl;
class Variant;

// The date-time definition the picker took its settings from last is the
// applied settings.
class TtsGridDateTimeDropDown : public TtsAppliedSettings<TComponent>
{
public:
    explicit TtsGridDateTimeDropDown(TtsGridDropDownHost &Grid);
    ~TtsGridDateTimeDropDown();
    TtsGridDateTimeDropDown(const TtsGridDateTimeDropDown &) = delete;
    TtsGridDateTimeDropDown &operator=(const TtsGridDateTimeDropDown &) = delete;

    // ---- The picker and its form ----
    // The form the picker shows in, made on first use.
    TtsDropDownForm *Form();
    // Whether the form is made and visible.
    bool FormVisible() const;
    // The grid's own picker, owned by the form; none until a date-time
    // cell first needs one.
    TtsDateTimeDefComponent *Picker() const { return FPicker; }
    // The definition that applies to a cell, as a picker definition.
    TtsDateTimeDefComponent *CellDef(int32_t DataCol, int32_t DataRow);
    // Makes the picker fit the cell's definition.
    void CheckCreate(int32_t DataCol, int32_t DataRow);
    // Copies the definition's settings and fires the init event.
    void Init(int32_t DataCol, int32_t DataRow, TtsButtonType ButtonType);

    // ---- Opening ----
    // The date-time button was pressed on a cell: closes an open picker of
    // that cell, else opens one when allowed.
    bool ButtonDown(int32_t DataCol, int32_t DataRow);
    // Opens for the current cell.
    void Show();
    // Opens for a cell, closing any drop-down first.
    void Display(int32_t DataCol, int32_t DataRow);
    void InternalShow(int32_t DataCol, int32_t DataRow);
    void InitForm(TtsButtonType ButtonType);
    void SetFormExtents(int32_t DataCol, int32_t DataRow);
    void PositionPopupForm(TPoint &Point, TPoint Size);
    void SetVisible();
    // Record the open cell and fire the drop-down event; fire the roll-up
    // event and clear it.
    void DropDown(int32_t DataCol, int32_t DataRow);
    void RollUp();

    // ---- Pick and cancel ----
    // The handlers given to the picker.
    void Select(TObject *Sender);
    void Cancel(TObject *Sender);
    // Take the picked value; give up.
    void SetSelection();
    void CancelSelection();
    // The picked value as cell text.
    void GetValue(int32_t DataCol, int32_t DataRow, Variant &Value);

    // ---- Closing and status ----
    bool TurnOff(bool ActivateForm, bool UpdateNow);
    bool Visible() const;
    bool IsHandle(TWinControl *Window) const;
    bool ControlAssigned() const;
    // Hides the form as the grid goes.
    void HideForm();

    // ---- A modal opening ----
    // Shown in its own tool window, which runs until picked or cancelled.
    bool Modal() const { return FModal; }
    // A date was picked; the window closing after it is no cancel.
    bool Selected() const { return FSelected; }
    bool Cancelled() const { return FCancelled; }

private:
    // A modal opening starts with neither a pick nor a cancel.
    void OpenedModal()
    {
        FSelected = false;
        FCancelled = false;
        FModal = true;
    }

    struct FormDeleter
    {
        void operator()(TtsDropDownForm *Form) const;
    };

    TtsGridDropDownHost &FGrid;
    std::unique_ptr<TtsDropDownForm, FormDeleter> FForm;
    TtsDateTimeDefComponent *FPicker = nullptr;
    bool FModal = false;
    bool FSelected = false;
    bool FCancelled = false;
};
