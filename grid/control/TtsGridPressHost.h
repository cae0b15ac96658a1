// What the cell and heading buttons ask of the grid they are pressed in:
// the cells under the mouse with their buttons and settings, the button
// and spin timers, the capture and the mouse status of a press, the steps
// a descendant grid may override, the events a press fires, and the
// in-cell editor a spin step types into. The grid implements it; the held
// buttons know no more of the grid than this.
#pragma once

#include "grid/base/Grids_ts.h"
#include "grid/control/TtsDrawData.h"
#include "grid/parts/TtsGridTypes.h"
#include "platform/vcl/TControl.h"
#include "platform/vcl/TPoint.h"

#include <cstdint>

class TtsCurrentCell;
class TtsCustomButton;
class TtsDropDownForm;
class TtsGridEditBox;
class TtsImageList;
class TtsMaskItem;
class Variant;

// The grid's settings that decide where a button shows and how it reacts.
struct TtsPressSettings
{
    TtsGridMode GridMode = gmEdit;
    bool AlwaysDetectButton = false;
    bool FlatButtons = true;
    bool ReadOnlyButton = true;
    TtsInactiveButtonState InactiveButtonState = ibsBackGround;
    TtsHeadingButton HeadingButton = hbNone;
    TtsRowSelectMode RowSelectMode = rsMulti;
};

class TtsGridPressHost
{
public:
    // ---- The cells ----
    // The display column and row counts, fixed ones included.
    virtual int32_t DisplayColCount() const = 0;
    virtual int32_t DisplayRowCount() const = 0;
    // The display cell under a client point, (-1, -1) off the cells.
    virtual TGridCoord CellAt(int32_t X, int32_t Y) = 0;
    // Whether a client point lies within the client area's width and height.
    virtual bool InClientArea(int32_t X, int32_t Y) = 0;
    // The rectangle of a display cell, and its box without its grid lines; false when the cell
    // shows no area.
    virtual TRect DisplayCellRect(int32_t ACol, int32_t ARow) = 0;
    virtual bool CellBox(int32_t ACol, int32_t ARow, TRect &Box) = 0;
    virtual int32_t DataColOf(int32_t ACol) = 0;
    virtual int32_t DataRowOf(int32_t ARow) = 0;
    virtual int32_t DisplayColOf(int32_t DataCol) = 0;
    virtual int32_t CurrentDisplayCol() const = 0;
    virtual int32_t CurrentDisplayRow() const = 0;
    virtual int32_t CurrentDataCol() const = 0;
    virtual int32_t CurrentDataRow() const = 0;
    // The last column and row in view, and the fixed counts.
    virtual int32_t LastColInView() = 0;
    virtual int32_t LastRowInView() = 0;
    virtual int32_t FixedDisplayCols() const = 0;
    virtual int32_t FixedDisplayRows() const = 0;

    // ---- Buttons and their settings ----
    virtual TtsPressSettings PressSettings() const = 0;
    // Whether the grid's buttons react to the mouse at all.
    virtual bool ButtonsReact() = 0;
    virtual TtsButtonType CellButtonType(int32_t DataCol, int32_t DataRow) = 0;
    virtual TtsDropDownStyle CellDropDownStyle(int32_t DataCol, int32_t DataRow) = 0;
    virtual bool CellReadOnly(int32_t DataCol, int32_t DataRow) = 0;
    // Whether a data column is read-only as a whole.
    virtual bool ColumnReadOnly(int32_t DataCol) = 0;
    virtual TtsSpinOptions CellSpinOptions(int32_t DataCol, int32_t DataRow) = 0;
    virtual double CellSpinIncrement(int32_t DataCol, int32_t DataRow) = 0;
    virtual TtsControlType CellControlType(int32_t DataCol, int32_t DataRow) = 0;
    // The picture mask of a cell, none when it has none.
    virtual TtsMaskItem *CellMask(int32_t DataCol, int32_t DataRow) = 0;
    // The button object of a display column for a button type.
    virtual TtsCustomButton *CellButtonObject(int32_t ACol, TtsButtonType Type) = 0;
    // The spin half of a cell's spin button under a client point: 1 the
    // upper or right one, 2 the other, 0 none.
    virtual int32_t SpinHalfAt(int32_t X, int32_t Y, int32_t ACol, int32_t ARow) = 0;
    // The heading-button kind of a display column, cbNone without a column.
    virtual TtsColHeadingButton ColHeadingButton(int32_t ACol) = 0;
    // Where a display column's small heading button is drawn.
    virtual TRect HeadingButtonRect(int32_t ACol) = 0;
    // Whether the heading row shows, and its height.
    virtual bool HeadingShown() const = 0;
    virtual int32_t HeadingRowHeight() const = 0;
    // Whether a display column is selected as a whole.
    virtual bool ColSelected(int32_t ACol) = 0;
    virtual TtsImageList *PictureList() = 0;

    // ---- The window ----
    // The open drop-down's form, none when no drop-down is open.
    virtual TtsDropDownForm *OpenDropDownForm() = 0;
    virtual TPoint ScreenPoint(TPoint Client) = 0;
    // The mouse pointer in client coordinates.
    virtual TPoint PointerPos() = 0;
    // Whether the grid or its in-cell control has the focus.
    virtual bool GridFocused() = 0;
    virtual bool Captured() = 0;
    virtual void Capture(bool On) = 0;
    virtual TtsMouseStatus CurrentMouseStatus() const = 0;
    // Something else answered the press (a double click, the in-cell
    // control): its release reports no button events.
    virtual bool PressConsumed() const = 0;
    virtual void ChangeMouseStatus(TtsMouseStatus Status) = 0;
    virtual void RedrawCell(int32_t ACol, int32_t ARow) = 0;
    virtual void RedrawRect(const TRect &R) = 0;

    // ---- The button and spin timers ----
    virtual void StartHoverTimer() = 0;
    // Whether the button timer ran; it does not now.
    virtual bool StopHoverTimer() = 0;
    virtual void StartSpinSteps(bool First) = 0;
    virtual void StopSpinSteps() = 0;
    virtual bool SpinStepsRunning() const = 0;
    // Whether a tick of the spin timer is due for a step; a due one is
    // counted from now, and a start delay gives way to the repeat delay.
    virtual bool SpinStepDue() = 0;

    // ---- The steps a descendant grid may override ----
    virtual bool MouseOverCombo(int32_t X, int32_t Y) = 0;
    virtual bool CanMoveToPos(int32_t ACol, int32_t ARow) = 0;
    virtual void ButtonClick(int32_t DataCol, int32_t DataRow) = 0;
    virtual void ButtonDown(int32_t DataCol, int32_t DataRow) = 0;
    virtual void ButtonUp(int32_t DataCol, int32_t DataRow) = 0;
    virtual void SpinButtonClick(int32_t DataCol, int32_t DataRow, TtsSpinButton Button) = 0;
    virtual void SpinButtonDown(int32_t DataCol, int32_t DataRow, TtsSpinButton Button) = 0;
    virtual void SpinButtonUp(int32_t DataCol, int32_t DataRow, TtsSpinButton Button) = 0;
    virtual void SpinRepeat(int32_t DataCol, int32_t DataRow, int32_t Count,
                            TtsSpinButton Button) = 0;
    virtual void ComboButtonDown(int32_t ACol, int32_t ARow) = 0;
    virtual void DateTimeDropDownButton(int32_t ACol, int32_t ARow) = 0;
    virtual void DateTimePopupButton(int32_t ACol, int32_t ARow) = 0;
    // Opens the date-time pop-up of a data cell.
    virtual void OpenDateTimePopup(int32_t DataCol, int32_t DataRow) = 0;

    // ---- The events ----
    virtual void FireSpinIncrement(int32_t DataCol, int32_t DataRow, TtsSpinButton Button,
                                   Variant &Value, int32_t &Pos, int32_t &Len, bool &Accept) = 0;
    virtual void FireHeadingDown(int32_t DataCol, TMouseButton Button) = 0;
    virtual void FireHeadingUp(int32_t DataCol, TMouseButton Button) = 0;
    virtual void FireHeadingClick(int32_t DataCol) = 0;

    // ---- The press on a cell ----
    // A press on the row bar at the row of (X, Y), with the left button.
    virtual void SelectRowsByMouse(int32_t X, int32_t Y, int32_t ACol, int32_t ARow) = 0;
    // Whether the display row may become current by the mouse.
    virtual bool RowSelectable(int32_t ARow) = 0;
    // What must end before the current cell moves to the data cell.
    virtual bool EndEditFor(int32_t DataCol, int32_t DataRow) = 0;
    virtual bool CellShownSelected(int32_t ACol, int32_t ARow) = 0;
    // The selection goes; the current cell moves.
    virtual void DropSelection() = 0;
    virtual void MoveCurrentTo(int32_t ACol, int32_t ARow) = 0;
    // Whether anything is selected.
    virtual bool AnySelected() const = 0;
    virtual void RedisplayControl(bool Refresh) = 0;
    virtual void ClearCurrentFocusRect() = 0;
    virtual void DrawCurrentFocusRect() = 0;
    // After a press: the moves of the current cell, and the selection, are
    // reported to the program.
    virtual void ReportCurrentCellMoves() = 0;
    virtual void ReportSelectionChange() = 0;

    // ---- The in-cell editor a spin step types into ----
    virtual bool EditorOpen() = 0;
    virtual bool CellEditOpen() = 0;
    // Whether the editor shows an edit box.
    virtual bool EditBoxActive() = 0;
    virtual TtsGridEditBox *CellEditBox() = 0;
    virtual TtsCurrentCell *CurrentCellBuffer() = 0;
    virtual bool OpenEditor(TtsTextSelectMode SelectMode, bool UpdateNow) = 0;
    virtual bool StartEditorEdit(bool UpdateNow) = 0;
    // Puts a value, fitted to a control type, into the editor as an edit
    // typed by the user; the fitted value.
    virtual Variant TypeValue(TtsControlType Type, const Variant &Value) = 0;

protected:
    ~TtsGridPressHost() = default;
};
