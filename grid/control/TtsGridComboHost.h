// What the combo drop-down asks of the grid beyond what both drop-downs
// ask: the grid's combo settings, the settings and events that apply to a
// cell, the overridable steps of an opening, and the in-cell control the
// list's keys share. The grid implements it.
#pragma once

#include "grid/control/TtsGridDropDownHost.h"
#include "platform/vcl/AnsiString.h"

class TtsCombo;
class TtsCurrentCell;
class TtsComboGrid;
class TtsCustomGridControl;

class TtsGridComboHost : public TtsGridDropDownHost
{
public:
    // ---- The settings ----
    // The grid's own combo settings, made on first use; whether made.
    virtual TtsCombo *ComboSettings() = 0;
    virtual bool HasComboSettings() const = 0;
    // A cell's own combo settings, its column's or its row's; none means
    // the grid's combo with default settings.
    virtual TtsCombo *GiveCellCombo(int32_t DataCol, int32_t DataRow) = 0;
    virtual void InitCombo(TtsCombo *Combo) = 0;
    virtual void InitComboData() = 0;
    virtual TtsDropDownStyle CellDropDownStyle(int32_t DataCol, int32_t DataRow) = 0;
    virtual bool CellReadOnly(int32_t DataCol, int32_t DataRow) = 0;
    virtual bool InDesignMode() const = 0;
    // A data column's width (the default width without a column object)
    // and the default row height the grid was given.
    virtual int32_t DataColWidth(int32_t DataCol) = 0;
    virtual int32_t StoredDefaultRowHeight() = 0;

    // ---- The overridable steps and events ----
    virtual void ComboInit(int32_t DataCol, int32_t DataRow) = 0;
    virtual void ComboDropDown(int32_t DataCol, int32_t DataRow) = 0;
    virtual void ActivateComboInit(int32_t DataCol, int32_t DataRow) = 0;
    virtual void ActivateComboDropDown(int32_t DataCol, int32_t DataRow) = 0;
    virtual void ActivateComboRollUp(int32_t DataCol, int32_t DataRow) = 0;
    virtual int32_t ComboInitWidth(TtsComboGrid *List, int32_t ACols) = 0;
    virtual int32_t ComboInitHeight(TtsComboGrid *List, int32_t ARows) = 0;
    virtual void SetComboGridExtents(int32_t ACols, int32_t ARows) = 0;
    virtual void SetComboFormExtents() = 0;
    virtual void PositionComboRow() = 0;
    virtual void GetComboValue(int32_t ValueCol, int32_t DataCol, int32_t DataRow,
                               Variant &Value) = 0;
    virtual void SetComboValue(const Variant &Value) = 0;
    virtual bool IsLookupCombo() = 0;
    virtual Variant PositionDropDownList(const AnsiString &Char) = 0;
    virtual bool PositionAutoFill(bool Exiting) = 0;
    // Presses the combo button of a display cell.
    virtual void ComboButtonDown(int32_t ACol, int32_t ARow) = 0;
    // The program's own comparison of a list value with looked-for text.
    virtual int32_t CompareOwn(const AnsiString &A, const AnsiString &B, int32_t MaxLen) = 0;
    // The value the program gives for a list row picked for a cell.
    virtual void FireComboGetValue(int32_t DataCol, int32_t DataRow, int32_t ListRow,
                                   Variant &Value) = 0;
    // Whether the list is showing.
    virtual bool ComboVisible() = 0;
    // Whether this grid is itself a combo's list.
    virtual bool IsComboList() const = 0;

    // ---- The grid's cells and control ----
    // The current cell as display column and row.
    virtual int32_t CurrentDisplayCol() const = 0;
    virtual int32_t CurrentDisplayRow() const = 0;
    virtual int32_t DataColOf(int32_t ACol) = 0;
    virtual int32_t DataRowOf(int32_t ARow) = 0;
    // The in-cell control, and whether its text is wholly selected.
    virtual TtsCustomGridControl *CellControl() = 0;
    virtual bool CellTextAllSelected() = 0;
    // The current cell's buffer, its control type and text, and a value put
    // into it as an edit.
    virtual TtsCurrentCell *CurrentCellBuffer() = 0;
    virtual TtsControlType CurCellControlType() = 0;
    virtual AnsiString CurrentCellText() = 0;
    virtual void SetCurrentValue(const Variant &Value, bool SelectText, bool Flag) = 0;
    // The grid's own press ends as the list takes the mouse over.
    virtual void EndOwnPress() = 0;

protected:
    ~TtsGridComboHost() = default;
};
