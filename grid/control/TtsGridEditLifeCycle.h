// The grid's editing life cycle: a cell edit nested in a row edit, each
// opened, ended and undone with events that may refuse; the value while it
// is typed, as the in-cell control reports it; the mask check when a cell
// edit ends; whether the in-cell editor is open, the grid's own editing
// keys, the cell being loaded for painting with the value it shows, and
// where the in-cell control is. The grid owns one; it reaches the grid
// through the grid's edit host, and the grid places the in-cell control
// (TtsBaseGridCellControl.cpp). The small steps that only move the state
// on are here too, so that the ways in and out of each stage can be read
// in one place.
#pragma once

#include "grid/parts/TtsGridTypes.h"
#include "platform/vcl/FlagScope.h"
#include "platform/vcl/TShiftState.h"
#include "platform/vcl/Variant.h"

#include <cstdint>

class TtsCustomGridControl;
class TtsGridEditHost;
struct TtsDrawData;

class TtsGridEditLifeCycle
{
public:
    explicit TtsGridEditLifeCycle(TtsGridEditHost &Grid) : FGrid(Grid) {}
    TtsGridEditLifeCycle(const TtsGridEditLifeCycle &) = delete;
    TtsGridEditLifeCycle &operator=(const TtsGridEditLifeCycle &) = delete;

    // ---- Starting ----
    // Each step fires its event, which may refuse; an edit already open
    // needs no start.
    bool StartCellEdit();
    bool StartRowEdit();
    // Opens the cell edit and its row edit on an editable current cell.
    bool StartEdit();
    // Opens the row edit alone.
    bool EditRow();

    // ---- Ending ----
    // What must end before the current cell moves to the data cell (-1, -1
    // for any cell); false keeps the current cell where it is.
    bool CheckEndEdit(int32_t DataCol, int32_t DataRow, bool ByUser);
    bool CanEndEdit(bool ByUser);
    bool CanEndCellEdit(bool ByUser);
    bool EndCellEdit();
    bool CanEndRowEdit(bool ByUser);
    bool EndRowEdit();
    void ResetCellEdit() { CellEnded(); }
    void ResetEdit(int32_t DataRow);
    // Ends the open edits, or undoes them all with Cancel.
    bool EndEdit(bool Cancel);
    // A text cell's value checked against its mask as the cell edit ends,
    // completed where the mask fills in; false keeps the edit open.
    bool CheckMaskValue();
    // How many times an open edit has refused to end (its events or its
    // mask said no): what asked can tell whether its own asking was
    // refused.
    uint32_t EndsRefused() const { return FEndsRefused; }

    // ---- Undo ----
    void CheckUndoRowEdit(bool EndAll, bool &Undo) { Undo = RowUndoWanted(EndAll); }
    bool UndoCellEdit(bool ByUser);
    bool UndoRowEdit(bool ByUser, bool Undo);
    bool UndoEdit(bool EndAll, bool ByUser, bool &WasEditing, bool &RestoreText);

    // ---- The value while it is typed ----
    // The in-cell control's reports: an edit starting, a change asked for,
    // the value or selection changed, a change made, an undo.
    void ControlEdit(bool &Cancel);
    void ControlCanChange(bool ByUser, bool &Cancel);
    void ControlNotifyChanged(bool ValueChanged);
    void ControlChanged(bool Edited, bool ByKey, bool Position);
    void ControlUndoChanged(bool ByUser, bool &Cancel);
    // Stores the buffered value of an edited cell and fires the cell-edit
    // event.
    void CellEdit(int32_t DataCol, int32_t DataRow, bool ByUser);
    // Gives the current cell's value to the in-cell control, as an edit or
    // as a plain value, selecting its text as the grid's select mode says.
    void SetControlValue(const Variant &Value, bool AsEdit, bool ByKey);
    // While the grid itself gives the control a value, no edit starts.
    void SetEnableStartEdit(bool Value);
    bool StartEditEnabled() const { return FStartEditLock == 0; }
    // Whether the control keeps a key rather than leaving it to the grid's
    // form: Escape only while there is something for it to undo or end.
    void ControlWantsKey(uint16_t Key, bool &Want);
    // The current cell was painted from its stored value: the control over
    // it takes that value too, unless an edit of it is buffered.
    void ControlCellLoaded(const TtsDrawData &DD);
    // The current cell moved to another cell: the buffer goes, the editor
    // goes back to its resting state, and the control comes along.
    void CurrentCellMoved();

    // ---- The open edits ----
    bool CellEditing() const { return FCellEditing; }
    bool RowEditing() const { return FRowEditing; }
    // A cell edit has already ended inside the open row edit.
    bool CellEditEnded() const { return FCellEditEnded; }
    // The current row changed during the open row edit.
    bool CurrentRowChanged() const { return FCurrentRowChanged; }
    // An edit of the current row added the insertion row below it.
    bool InsertRowAdded() const { return FInsertRowAdded; }
    void SetInsertRowAdded(bool Value) { FInsertRowAdded = Value; }

    // A cell edit opened together with its row edit.
    void CellAndRowOpened()
    {
        FCellEditing = true;
        FRowEditing = true;
        FCurrentRowChanged = true;
    }
    // A row edit opened alone.
    void RowOpened()
    {
        FRowEditing = true;
        FCurrentRowChanged = true;
    }
    // The control reported an edit: a cell edit is open in a changed row.
    void CellChanged()
    {
        FCellEditing = true;
        FCurrentRowChanged = true;
    }
    // An open cell edit opens the row edit it lives in.
    void RowFollowsCell()
    {
        if (!FRowEditing)
            FRowEditing = FCellEditing;
    }
    // The cell edit ended; the row edit stays open.
    void CellEnded()
    {
        FCellEditing = false;
        FCellEditEnded = true;
    }
    // The row edit ended, and everything in it.
    void RowEnded()
    {
        FRowEditing = false;
        FCellEditEnded = false;
        FCellEditing = false;
        FInsertRowAdded = false;
        FCurrentRowChanged = false;
    }
    // The cell edit alone was undone.
    void CellUndone() { FCellEditing = false; }
    // The row edit was undone with its cell edit; an insertion row it
    // added is the grid's to take back.
    void RowUndone()
    {
        FCellEditing = false;
        FRowEditing = false;
        FCellEditEnded = false;
        FCurrentRowChanged = false;
    }
    // Whether an undo takes back the row edit: the first undo after a cell
    // edit that followed an ended one takes back only that cell, unless
    // everything is to go (EndAll).
    bool RowUndoWanted(bool EndAll) const
    {
        return FRowEditing && (EndAll || !FCellEditing || !FCellEditEnded);
    }

    // Raised while an undo runs, and while the end of an edit is decided.
    bool UndoBusy() const { return FUndoBusy; }
    [[nodiscard]] FlagScope WhileUndoing() { return FlagScope(FUndoBusy); }
    bool EndEditBusy() const { return FEndEditBusy; }
    [[nodiscard]] FlagScope WhileEndingEdit() { return FlagScope(FEndEditBusy); }

    // ---- The in-cell editor ----
    // Open on an editable cell the control serves.
    bool EditorActive();
    // Opens or closes the editor, selecting its text as SelectMode says.
    void CheckEnableControl(bool Enable, bool Redisplay, TtsTextSelectMode SelectMode);
    // Opens the editor when the show-editor event allows; false when it
    // stays closed.
    bool InternalShowEditor(TtsTextSelectMode SelectMode, bool UpdateNow);
    // Opens the editor on the current cell when an edit may start.
    bool StartShowEditor(bool UpdateNow);
    // Closes the editor when the open edit may end there.
    bool HideEditor();
    // The grid's keeping the editor open on every cell was switched.
    void AlwaysShowEditorChanged(bool Value);
    // The grid's own editing keys: undo (Escape, Ctrl+Z), F2, the clipboard
    // keys and Enter; true when the key was the editor's.
    bool EditKeyDown(uint16_t &Key, TShiftState Shift);
    // The control edits the value rather than only showing it.
    bool EditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool Value) { FEditorEnabled = Value; }

    // ---- The cell loaded for painting ----
    // While a cell's value is loaded, the control's change reports are no
    // edits and reading another cell is refused.
    bool InCellLoaded() const { return FInCellLoaded; }
    [[nodiscard]] FlagScope WhileLoading(int32_t DataCol, int32_t DataRow)
    {
        FLoadingCol = DataCol;
        FLoadingRow = DataRow;
        return FlagScope(FInCellLoaded);
    }
    // The value the cell being loaded shows; a handler may replace it.
    Variant &LoadedValue() { return FLoadedValue; }
    const Variant &LoadedValue() const { return FLoadedValue; }
    // A value written to the cell being loaded becomes the value it shows
    // rather than a stored one; false for every other cell.
    bool TakeLoadedValue(int32_t DataCol, int32_t DataRow, const Variant &Value)
    {
        if (!FInCellLoaded || DataCol != FLoadingCol || DataRow != FLoadingRow)
            return false;
        FLoadedValue = Value;
        return true;
    }

    // ---- Where the in-cell control is ----
    // The adapter serving the current cell's control type.
    TtsCustomGridControl *ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TtsCustomGridControl *Control) { FActiveControl = Control; }
    // Placed over the current cell, until it is hidden.
    bool ControlShown() const { return FControlShown; }
    void SetControlShown(bool Value) { FControlShown = Value; }
    // Placed and editing.
    bool ControlDisplayed() const { return FControlShown && FEditorEnabled; }
    // Hidden on purpose: regaining the focus does not show it again until
    // it is placed anew.
    bool ControlHidden() const { return FControlHidden; }
    void SetControlHidden(bool Value) { FControlHidden = Value; }
    // While the control is hidden the focus moves are the grid's own.
    bool HidingControl() const { return FHidingControl; }
    [[nodiscard]] FlagScope WhileHiding() { return FlagScope(FHidingControl); }
    // While the control is placed after a paint that drew its cell.
    bool PlacingAfterPaint() const { return FPlacingAfterPaint; }
    [[nodiscard]] FlagScope WhilePlacingAfterPaint() { return FlagScope(FPlacingAfterPaint); }

private:
    // Keeps what a text cell holds in the store as its edit begins, for an
    // undo of that edit alone.
    void KeepCellBefore();

    TtsGridEditHost &FGrid;
    // The value the cell being edited held as its edit began, kept until
    // the edit ends or is undone.
    Variant FCellBefore;
    bool FCellBeforeKept = false;
    bool FCellEditing = false;
    bool FRowEditing = false;
    bool FCellEditEnded = false;
    bool FCurrentRowChanged = false;
    bool FInsertRowAdded = false;
    bool FUndoBusy = false;
    bool FEndEditBusy = false;
    uint32_t FEndsRefused = 0;
    int32_t FStartEditLock = 0;
    bool FEditorEnabled = true;
    bool FInCellLoaded = false;
    int32_t FLoadingCol = 0;
    int32_t FLoadingRow = 0;
    Variant FLoadedValue;
    TtsCustomGridControl *FActiveControl = nullptr;
    bool FControlShown = false;
    bool FControlHidden = false;
    bool FHidingControl = false;
    bool FPlacingAfterPaint = false;
};
