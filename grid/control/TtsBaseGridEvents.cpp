// The grid's events of geometry, status and keys, the reports of the
// current cell's moves and of the mouse status, and the empty operations the
// grid control overrides to fire its cell, row and edit events.
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsBaseGrid_p.h"
#include "grid/parts/TtsCustomGridControl.h"

void TtsBaseGrid::DoCanStartDrag()
{
    if (OnCanStartDrag)
        OnCanStartDrag(this);
}

// The handler hears the grid's current data column as the new one.
void TtsBaseGrid::DoColChanged(int32_t OldCol, int32_t)
{
    if (OnColChanged && CanActivateEvent())
        OnColChanged(this, OldCol, GetCurrentDataCol());
}

void TtsBaseGrid::DoColResized(int32_t RowColnr)
{
    if (OnColResized && CanActivateEvent())
        OnColResized(this, RowColnr);
}

void TtsBaseGrid::DoRowResized(int32_t RowColnr)
{
    if (OnRowResized && CanActivateEvent())
        OnRowResized(this, RowColnr);
}

void TtsBaseGrid::DoComboCompareValue(const AnsiString &ComboString,
                                      const AnsiString &CurrentCellString, int32_t &CompareRes)
{
    if (OnComboCompareValue)
        OnComboCompareValue(this, ComboString, CurrentCellString, CompareRes);
}

void TtsBaseGrid::DoComboLCompareValue(const AnsiString &ComboString,
                                       const AnsiString &CurrentCellString, int32_t Len,
                                       int32_t &CompareRes)
{
    if (OnComboLCompareValue)
        OnComboLCompareValue(this, ComboString, CurrentCellString, Len, CompareRes);
}

void TtsBaseGrid::DoKeyUp(uint16_t &Key, TShiftState Shift)
{
    if (OnKeyUp)
        OnKeyUp(this, Key, Shift);
}

void TtsBaseGrid::DoKeyPress(char &Key)
{
    if (OnKeyPress)
        OnKeyPress(this, Key);
}

void TtsBaseGrid::DoEditTextResized(bool ByUser)
{
    if (OnEditTextResized)
        OnEditTextResized(this, ByUser);
}

void TtsBaseGrid::DoPaint()
{
    if (OnPaint)
        OnPaint(this);
}

void TtsBaseGrid::DoResize()
{
    if (OnResize && CanActivateEvent())
        OnResize(this);
}

void TtsBaseGrid::DoHeadingClick(int32_t DataCol)
{
    if (OnHeadingClick)
        OnHeadingClick(this, DataCol);
}

void TtsBaseGrid::DoHeadingDown(int32_t DataCol, TMouseButton)
{
    if (OnHeadingDown)
        OnHeadingDown(this, DataCol);
}

void TtsBaseGrid::DoHeadingUp(int32_t DataCol, TMouseButton)
{
    if (OnHeadingUp)
        OnHeadingUp(this, DataCol);
}

void TtsBaseGrid::DoMouseStatusChanged(TtsMouseStatus OldStatus, TtsMouseStatus NewStatus)
{
    if (OnMouseStatusChanged)
        OnMouseStatusChanged(this, OldStatus, NewStatus);
}

void TtsBaseGrid::ActivateInvalidMaskValue(bool &Accept)
{
    DoInvalidMaskValue(GetCurrentDataCol(), Variant(GetCurrentDataRow()), Accept);
}

void TtsBaseGrid::ActivateInvalidMaskEdit(const AnsiString &Keys, bool &Accept)
{
    DoInvalidMaskEdit(Keys, GetCurrentDataCol(), Variant(GetCurrentDataRow()), Accept);
}

// The grid control fires these; the base grid has no events for them.
void TtsBaseGrid::DoButtonClick(int32_t, const Variant &) {}
void TtsBaseGrid::DoButtonDown(int32_t, const Variant &) {}
void TtsBaseGrid::DoButtonUp(int32_t, const Variant &) {}
void TtsBaseGrid::DoSpinButtonClick(int32_t, const Variant &, TtsSpinButton) {}
void TtsBaseGrid::DoSpinButtonDown(int32_t, const Variant &, TtsSpinButton) {}
void TtsBaseGrid::DoSpinButtonUp(int32_t, const Variant &, TtsSpinButton) {}
void TtsBaseGrid::DoSpinRepeat(int32_t, const Variant &, int32_t, TtsSpinButton) {}
void TtsBaseGrid::DoSpinIncrement(int32_t, const Variant &, TtsSpinButton, Variant &, int32_t &,
                                  int32_t &, bool &)
{
}
void TtsBaseGrid::DoCellEdit(int32_t, const Variant &, bool) {}
void TtsBaseGrid::DoComboDropDown(int32_t, const Variant &) {}
void TtsBaseGrid::DoComboGetValue(int32_t, const Variant &, const Variant &, Variant &) {}
void TtsBaseGrid::DoComboInit(int32_t, const Variant &) {}
void TtsBaseGrid::DoComboRollUp(int32_t, const Variant &) {}
void TtsBaseGrid::DoDateTimeInit(TtsDateTimeDefComponent *, int32_t, const Variant &) {}
void TtsBaseGrid::DoDateTimeDropDown(TtsDateTimeDefComponent *, int32_t, const Variant &) {}
void TtsBaseGrid::DoDateTimeRollUp(TtsDateTimeDefComponent *, int32_t, const Variant &) {}
void TtsBaseGrid::DoDateTimeGetValue(TtsDateTimeDefComponent *, int32_t, const Variant &, Variant &)
{
}
void TtsBaseGrid::DoDblClickCell(int32_t, const Variant &, TtsClickPosition) {}
bool TtsBaseGrid::DoClickCell(int32_t, int32_t, int32_t, int32_t, TtsClickPosition,
                              TtsClickPosition)
{
    return false;
}
void TtsBaseGrid::DoEndCellEdit(int32_t, const Variant &, bool &Cancel) { Cancel = false; }
void TtsBaseGrid::DoEndRowEdit(const Variant &, bool &Cancel) { Cancel = false; }
void TtsBaseGrid::DoInvalidMaskValue(int32_t, const Variant &, bool &Accept) { Accept = false; }
void TtsBaseGrid::DoInvalidMaskEdit(const AnsiString &, int32_t, const Variant &, bool &Accept)
{
    Accept = false;
}
void TtsBaseGrid::DoCellChanged(int32_t, int32_t, const Variant &, const Variant &) {}
void TtsBaseGrid::DoRowChanged(const Variant &, const Variant &) {}
void TtsBaseGrid::DoStartCellEdit(int32_t, const Variant &, bool &Cancel) { Cancel = false; }
void TtsBaseGrid::DoStartRowEdit(const Variant &, bool &Cancel) { Cancel = false; }
void TtsBaseGrid::DoUndoCellEdit(int32_t, const Variant &, bool, bool &Cancel) { Cancel = false; }
void TtsBaseGrid::DoUndoRowEdit(const Variant &, bool, bool &Cancel) { Cancel = false; }
void TtsBaseGrid::DoShowEditor(int32_t, const Variant &, bool &Cancel) { Cancel = false; }

// ---- Reports of the current cell's moves ----

bool TtsBaseGrid::CheckColChanged(int32_t &OldCol)
{
    OldCol = FLastDataCol;
    const int32_t Current = GetCurrentDataCol();
    if (OldCol == Current)
        return false;
    FLastDataCol = Current;
    // A list box has one column of meaning: only its rows are news.
    if (FGridMode != gmListBox)
        DoColChanged(OldCol, Current);
    return true;
}

bool TtsBaseGrid::CheckRowChanged(int32_t &OldRow)
{
    OldRow = FLastDataRow;
    const int32_t Current = GetCurrentDataRow();
    if (OldRow == Current)
        return false;
    FLastDataRow = Current;
    DoRowChanged(Variant(OldRow), Variant(Current));
    return true;
}

void TtsBaseGrid::CheckRowColChanged()
{
    int32_t OldCol = 0;
    int32_t OldRow = 0;
    const bool ColChanged = CheckColChanged(OldCol);
    const bool RowChanged = CheckRowChanged(OldRow);
    if (ColChanged || RowChanged) {
        // A drop-down's settings and typed search belong to the cell left.
        if (!IsComboGrid()) {
            ResetComboInit(false);
            ResetDateTimeInit();
            ResetComboSearchValue();
        }
        ActivateCellChanged(OldCol, OldRow);
    }
}

void TtsBaseGrid::ActivateCellChanged(int32_t OldCol, int32_t OldRow)
{
    DoCellChanged(OldCol, GetCurrentDataCol(), Variant(OldRow), Variant(GetCurrentDataRow()));
}

// ---- Status reports ----

void TtsBaseGrid::SetMouseStatus(TtsMouseStatus Status)
{
    FTopics->Mouse.SetStatus(Status);
    MouseStatusChanged();
}

void TtsBaseGrid::MouseStatusChanged()
{
    TtsMouseStatus Old = msNormal;
    if (!FTopics->Mouse.Report(Old))
        return;
    const TtsMouseStatus Status = FTopics->Mouse.Status();
    // A selection by the mouse shows the current cell as selected, not
    // as edited.
    if ((FGridMode == gmEdit || FGridMode == gmEditInsert) && TtsGridMouse::IsSelecting(Status))
        CheckInvalidateCell(FCurDisplayCol, FCurDisplayRow);
    DoMouseStatusChanged(Old, Status);
}

// ---- Keys and size ----

void TtsBaseGrid::KeyUp(uint16_t &Key, TShiftState Shift) { DoKeyUp(Key, Shift); }

// Characters that do not start the editor go to the application only; the
// base grid's own editor is not the grid control's.
void TtsBaseGrid::KeyPress(char &Key)
{
    DoKeyPress(Key);
    if (Key == 0 || FKeyLock > 0 || (FGridMode != gmEdit && FGridMode != gmEditInsert))
        return;
    // A character typed in a cell whose list takes no free text picks a row.
    if (static_cast<unsigned char>(Key) >= ' ' &&
        GiveCellButtonType(GetCurrentDataCol(), GetCurrentDataRow()) == btCombo &&
        GiveCellDropDownStyle(GetCurrentDataCol(), GetCurrentDataRow()) == ddDropDownList) {
        ProcessKeyDropDownList(Key);
        return;
    }
    // A character typed on the grid opens the editor and is typed into it;
    // typed into the insertion row of a grid without data rows, it enters
    // the row first, so that the control of its cell takes it.
    if (static_cast<unsigned char>(Key) >= ' ')
        EnterStandingInsertRow();
    TtsCustomGridControl *A = ActiveControl();
    if (!A->IsEditKey(Key) || !A->GetKeyEdit() || !StartShowEditor(true))
        return;
    if (A->GetVisible()) {
        char Typed = Key;
        Key = 0;
        A->ControlWindow()->Perform(WM_CHAR, static_cast<uint8_t>(Typed));
    }
}

void TtsBaseGrid::Resize() { DoResize(); }
