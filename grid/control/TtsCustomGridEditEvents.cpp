// The grid control's cell, row, edit, button, spin, combo, date-time, print
// and paint events. Answers are preset before a handler runs, so that an
// unassigned event neither vetoes nor accepts; the row key is handed to the
// handlers as the data row.
#include "grid/control/TtsCustomGrid.h"

namespace {

// An empty key becomes row 0 without reaching AsInteger(); a key holding 12 becomes 12. A handler
// that gets 0 therefore cannot tell an empty key from one holding 0.
int32_t RowOf(const Variant &Key) { return Key.IsEmpty() ? 0 : Key.AsInteger(); }

} // namespace

void TtsCustomGrid::DoButtonClick(int32_t DataCol, const Variant &DataRow)
{
    // The key is converted after the test, so without a handler the row Variant is not looked at.
    if (OnButtonClick)
        OnButtonClick(this, DataCol, RowOf(DataRow));
}

void TtsCustomGrid::DoButtonDown(int32_t DataCol, const Variant &DataRow)
{
    if (OnButtonDown)
        OnButtonDown(this, DataCol, RowOf(DataRow));
}

void TtsCustomGrid::DoButtonUp(int32_t DataCol, const Variant &DataRow)
{
    if (OnButtonUp)
        OnButtonUp(this, DataCol, RowOf(DataRow));
}

void TtsCustomGrid::DoSpinButtonClick(int32_t DataCol, const Variant &DataRow, TtsSpinButton Button)
{
    // CanActivateEvent() is not asked for the button, spin and editing events, so they fire
    // whenever a handler is assigned.
    if (OnSpinButtonClick)
        OnSpinButtonClick(this, DataCol, RowOf(DataRow), Button);
}

void TtsCustomGrid::DoSpinButtonDown(int32_t DataCol, const Variant &DataRow, TtsSpinButton Button)
{
    if (OnSpinButtonDown)
        OnSpinButtonDown(this, DataCol, RowOf(DataRow), Button);
}

void TtsCustomGrid::DoSpinButtonUp(int32_t DataCol, const Variant &DataRow, TtsSpinButton Button)
{
    if (OnSpinButtonUp)
        OnSpinButtonUp(this, DataCol, RowOf(DataRow), Button);
}

void TtsCustomGrid::DoSpinRepeat(int32_t DataCol, const Variant &DataRow, int32_t Count,
                                 TtsSpinButton Button)
{
    // Count comes from the caller and is handed on unchanged; nothing is counted here.
    if (OnSpinRepeat)
        OnSpinRepeat(this, DataCol, RowOf(DataRow), Count, Button);
}

void TtsCustomGrid::DoSpinIncrement(int32_t DataCol, const Variant &DataRow, TtsSpinButton Button,
                                    Variant &Value, int32_t &Pos, int32_t &Len, bool &Accept)
{
    // Accept is not preset, unlike in the mask events below. Without a handler the caller's own
    // starting values for Value, Pos, Len and Accept stand.
    if (OnSpinIncrement)
        OnSpinIncrement(this, DataCol, RowOf(DataRow), Button, Value, Pos, Len, Accept);
}

void TtsCustomGrid::DoCellEdit(int32_t DataCol, const Variant &DataRow, bool ByUser)
{
    // A plain notification without Cancel; the steps a handler can refuse are DoStartCellEdit and
    // DoEndCellEdit.
    if (OnCellEdit)
        OnCellEdit(this, DataCol, RowOf(DataRow), ByUser);
}

// The drop-down's own grid is handed over once the grid has one.
void TtsCustomGrid::DoComboDropDown(int32_t DataCol, const Variant &DataRow)
{
    if (OnComboDropDown)
        OnComboDropDown(this, ActiveComboGrid(), DataCol, RowOf(DataRow));
}

void TtsCustomGrid::DoComboGetValue(int32_t DataCol, const Variant &DataRow,
                                    const Variant &ComboDataRow, Variant &Value)
{
    // Two keys are converted, the grid's row and the list's row, and either may arrive as 0 when
    // empty. Value goes out by reference, so the caller's value stands unless a handler replaces
    // it.
    if (OnComboGetValue)
        OnComboGetValue(this, ActiveComboGrid(), DataCol, RowOf(DataRow), RowOf(ComboDataRow),
                        Value);
}

void TtsCustomGrid::DoComboInit(int32_t DataCol, const Variant &DataRow)
{
    // ActiveComboGrid() is asked at the moment of firing, so the handler gets the list grid that
    // is active then.
    if (OnComboInit)
        OnComboInit(this, ActiveComboGrid(), DataCol, RowOf(DataRow));
}

void TtsCustomGrid::DoComboRollUp(int32_t DataCol, const Variant &DataRow)
{
    if (OnComboRollUp)
        OnComboRollUp(this, ActiveComboGrid(), DataCol, RowOf(DataRow));
}

void TtsCustomGrid::DoDateTimeInit(TtsDateTimeDefComponent *Def, int32_t DataCol,
                                   const Variant &DataRow)
{
    // Def is passed on as received, so the handler works on the very component the caller named.
    if (OnDateTimeInit)
        OnDateTimeInit(this, Def, DataCol, RowOf(DataRow));
}

void TtsCustomGrid::DoDateTimeDropDown(TtsDateTimeDefComponent *Def, int32_t DataCol,
                                       const Variant &DataRow)
{
    if (OnDateTimeDropDown)
        OnDateTimeDropDown(this, Def, DataCol, RowOf(DataRow));
}

void TtsCustomGrid::DoDateTimeRollUp(TtsDateTimeDefComponent *Def, int32_t DataCol,
                                     const Variant &DataRow)
{
    if (OnDateTimeRollUp)
        OnDateTimeRollUp(this, Def, DataCol, RowOf(DataRow));
}

void TtsCustomGrid::DoDateTimeGetValue(TtsDateTimeDefComponent *Def, int32_t DataCol,
                                       const Variant &DataRow, Variant &Value)
{
    // Value is not preset: unless a handler replaces it, the caller keeps what it passed in.
    if (OnDateTimeGetValue)
        OnDateTimeGetValue(this, Def, DataCol, RowOf(DataRow), Value);
}

void TtsCustomGrid::DoDblClickCell(int32_t DataCol, const Variant &DataRow, TtsClickPosition Pos)
{
    if (OnDblClickCell)
        OnDblClickCell(this, DataCol, RowOf(DataRow), Pos);
}

void TtsCustomGrid::DoEndCellEdit(int32_t DataCol, const Variant &DataRow, bool &Cancel)
{
    // Written before the event is tested, so the caller reads false when no handler is assigned,
    // whatever its variable held before.
    Cancel = false;
    if (OnEndCellEdit)
        OnEndCellEdit(this, DataCol, RowOf(DataRow), Cancel);
}

// The handler always hears the grid's current data row.
void TtsCustomGrid::DoEndRowEdit(const Variant &, bool &Cancel)
{
    Cancel = false;
    if (OnEndRowEdit)
        OnEndRowEdit(this, GetCurrentDataRow(), Cancel);
}

void TtsCustomGrid::DoInvalidMaskValue(int32_t DataCol, const Variant &DataRow, bool &Accept)
{
    // False means refused here, the opposite effect of a false Cancel: with no handler the invalid
    // value is not accepted.
    Accept = false;
    if (OnInvalidMaskValue)
        OnInvalidMaskValue(this, DataCol, RowOf(DataRow), Accept);
}

void TtsCustomGrid::DoInvalidMaskEdit(const AnsiString &Keys, int32_t DataCol,
                                      const Variant &DataRow, bool &Accept)
{
    // Refused by default, as in DoInvalidMaskValue; this handler also gets the keys, so it can
    // judge the input itself.
    Accept = false;
    if (OnInvalidMaskEdit)
        OnInvalidMaskEdit(this, Keys, DataCol, RowOf(DataRow), Accept);
}

void TtsCustomGrid::DoCellChanged(int32_t OldCol, int32_t NewCol, const Variant &OldRow,
                                  const Variant &NewRow)
{
    // The event is tested first, so CanActivateEvent() is not called when nobody listens.
    if (OnCellChanged && CanActivateEvent())
        OnCellChanged(this, OldCol, NewCol, RowOf(OldRow), RowOf(NewRow));
}

void TtsCustomGrid::DoRowChanged(const Variant &OldRow, const Variant &NewRow)
{
    // Moving from an empty key to row 5 reaches the handler as old row 0 and new row 5.
    if (OnRowChanged && CanActivateEvent())
        OnRowChanged(this, RowOf(OldRow), RowOf(NewRow));
}

void TtsCustomGrid::DoStartCellEdit(int32_t DataCol, const Variant &DataRow, bool &Cancel)
{
    Cancel = false;
    if (OnStartCellEdit)
        OnStartCellEdit(this, DataCol, RowOf(DataRow), Cancel);
}

void TtsCustomGrid::DoStartRowEdit(const Variant &DataRow, bool &Cancel)
{
    // The row passed here is the converted key, whereas DoEndRowEdit asks GetCurrentDataRow().
    Cancel = false;
    if (OnStartRowEdit)
        OnStartRowEdit(this, RowOf(DataRow), Cancel);
}

void TtsCustomGrid::DoUndoCellEdit(int32_t DataCol, const Variant &DataRow, bool ByUser,
                                   bool &Cancel)
{
    // A handler stops the undo by setting Cancel to true; ByUser lets it treat a user's undo
    // differently from one made by the program.
    Cancel = false;
    if (OnUndoCellEdit)
        OnUndoCellEdit(this, DataCol, RowOf(DataRow), ByUser, Cancel);
}

void TtsCustomGrid::DoUndoRowEdit(const Variant &DataRow, bool ByUser, bool &Cancel)
{
    Cancel = false;
    if (OnUndoRowEdit)
        OnUndoRowEdit(this, RowOf(DataRow), ByUser, Cancel);
}

void TtsCustomGrid::DoShowEditor(int32_t DataCol, const Variant &DataRow, bool &Cancel)
{
    Cancel = false;
    if (OnShowEditor)
        OnShowEditor(this, DataCol, RowOf(DataRow), Cancel);
}

void TtsCustomGrid::DoPrintRow(int32_t DataRow, bool &Cancel)
{
    // Cancel is not reset, so a true set by the caller survives when no handler runs or
    // CanActivateEvent() answers false.
    if (OnPrintRow && CanActivateEvent())
        OnPrintRow(this, DataRow, Cancel);
}

void TtsCustomGrid::DoPrintCell(int32_t DataCol, int32_t DataRow, bool &Cancel)
{
    if (OnPrintCell && CanActivateEvent())
        OnPrintCell(this, DataCol, DataRow, Cancel);
}

void TtsCustomGrid::DoGetDrawInfo(int32_t DataCol, int32_t DataRow, TtsDrawInfo &DrawInfo)
{
    // The handler edits the caller's record in place; fields it leaves alone keep what the caller
    // put there.
    if (OnGetDrawInfo)
        OnGetDrawInfo(this, DataCol, DataRow, DrawInfo);
}

// Fired on the grid whose drop-down holds this grid.
void TtsCustomGrid::DoComboCellLoaded(int32_t DataCol, int32_t DataRow, Variant &Value)
{
    // Column and row are already plain numbers here, so no key is converted.
    if (OnComboCellLoaded)
        OnComboCellLoaded(this, ActiveComboGrid(), DataCol, DataRow, Value);
}

void TtsCustomGrid::DoTopLeftChanged(int32_t OldCol, int32_t OldRow, int32_t NewCol, int32_t NewRow,
                                     bool ByUser)
{
    if (OnTopLeftChanged && CanActivateEvent())
        OnTopLeftChanged(this, OldCol, OldRow, NewCol, NewRow, ByUser);
}

void TtsCustomGrid::DoPaintCell(int32_t DataCol, int32_t DataRow, const TRect &ARect,
                                TtsPaintCellState State, bool &Cancel)
{
    // Reset on each call, so a caller that reuses one variable for many cells does not carry a
    // veto from one cell to the next.
    Cancel = false;
    if (OnPaintCell)
        OnPaintCell(this, DataCol, DataRow, ARect, State, Cancel);
}

void TtsCustomGrid::DoInsertRow(int32_t DataRow, bool ByUser)
{
    // Held back while CanActivateEvent() answers false, in line with the deletion events.
    if (OnInsertRow && CanActivateEvent())
        OnInsertRow(this, DataRow, ByUser);
}

void TtsCustomGrid::TopLeftChangedEvent(int32_t OldCol, int32_t OldRow, int32_t NewCol,
                                        int32_t NewRow, bool ByUser)
{
    // A change in either direction is enough: going from column 2, row 5 to column 2, row 6 fires,
    // while reporting the same pair again does not.
    if (NewCol != OldCol || NewRow != OldRow)
        DoTopLeftChanged(OldCol, OldRow, NewCol, NewRow, ByUser);
}

void TtsCustomGrid::GetDrawInfo(int32_t DataCol, int32_t DataRow, TtsDrawInfo &Info)
{
    // Goes through the virtual method, so an override of DoGetDrawInfo also has its say.
    DoGetDrawInfo(DataCol, DataRow, Info);
}
