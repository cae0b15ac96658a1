// What the combo and date-time drop-downs ask of the grid they open on:
// the cell a drop-down opens for, the forms they show in, where the forms
// go, the events they fire and the value they write. The grid implements
// it; the drop-downs know no more of the grid than this.
#pragma once

#include "grid/parts/TtsGridTypes.h"
#include "platform/vcl/TPoint.h"

#include <cstdint>
#include <initializer_list>

class TComponent;
class TtsDropDownForm;
class TWinControl;
class Variant;

class TtsGridDropDownHost
{
public:
    // ---- The cells ----
    // The cell the open drop-down belongs to, as data column and row; -1
    // when none is open. Only one drop-down is open at a time.
    virtual int32_t DropDownDataCol() const = 0;
    virtual int32_t DropDownDataRow() const = 0;
    virtual void SetDropDownCell(int32_t DataCol, int32_t DataRow) = 0;
    // The current cell, as data column and row, and whether its row is in view.
    virtual int32_t CurrentDataCol() const = 0;
    virtual int32_t CurrentDataRow() const = 0;
    virtual bool CurrentRowInView() = 0;
    // Whether a cell may open a drop-down of one of the button types.
    virtual bool MayDropDown(int32_t DataCol, int32_t DataRow,
                             std::initializer_list<TtsButtonType> Types) = 0;
    // Closes whichever drop-down is open.
    virtual void CloseDropDowns(bool ActivateForm) = 0;
    virtual TtsButtonType CellButtonType(int32_t DataCol, int32_t DataRow) = 0;
    // The date-time definition that applies to a cell.
    virtual TComponent *GiveCellDateTime(int32_t DataCol, int32_t DataRow) = 0;

    // ---- The forms ----
    // A new form with the grid's settings; the caller frees it.
    virtual TtsDropDownForm *NewDropDownForm() = 0;
    // An open drop-down form is watched for clicks elsewhere while shown.
    virtual void WatchDropDown(bool Shown) = 0;
    // The bottom-left corner of a cell on the screen and its column's width.
    virtual TPoint DropDownAnchor(int32_t DataCol, int32_t DataRow) = 0;
    virtual int32_t DropDownColWidth(int32_t DataCol) = 0;
    // Moves the point so that a window of Size stays on the work area.
    virtual void PositionDropDownForm(int32_t DataCol, int32_t DataRow, TPoint &Point,
                                      TPoint Size) = 0;
    // The outermost window the grid stands in; none without a parent.
    virtual TWinControl *OuterWindow() = 0;

    // ---- The events ----
    virtual void ActivateDateTimeInit(int32_t DataCol, int32_t DataRow) = 0;
    virtual void ActivateDateTimeDropDown(int32_t DataCol, int32_t DataRow) = 0;
    virtual void ActivateDateTimeRollUp(int32_t DataCol, int32_t DataRow) = 0;
    virtual void ActivateDateTimeGetValue(int32_t DataCol, int32_t DataRow, Variant &Value) = 0;
    // The current cell's value as a date-time.
    virtual void GetCurrentDateTime(Variant &DateTime) = 0;

    // ---- The grid around an opening and a pick ----
    // Repaints the grid at once (Update) or in full (Repaint).
    virtual void RepaintGrid(bool UpdateOnly) = 0;
    // Gives the grid the focus when it can take it; with OnlyWhenLost only
    // when it lacks it.
    virtual void FocusGrid(bool OnlyWhenLost) = 0;
    // Shows the in-cell control again after a drop-down.
    virtual void ShowCellControlAgain() = 0;
    // At design time without StoreData a pick changes no cell.
    virtual bool PickChangesNothing() = 0;
    // Puts a picked value into the current cell, checked against the
    // cell's control type, with its text selected.
    virtual void PutPickedValue(const Variant &Value) = 0;

protected:
    ~TtsGridDropDownHost() = default;
};
