// What the grid's mouse asks of the grid it runs in: the cells under the
// pointer, the window's focus, capture and cursor, the base control's own
// answer to each mouse message, the selection topic whose operations a
// press uses, the presses by zone, the drags the press started (sizing,
// moving, selecting, scrolling by itself) and how they end, the in-cell
// control and combo list a press may go to, and the events of clicks. The
// grid implements it; the mouse knows no more of the grid than this, and
// hands presses on buttons to the held-button topic.
#pragma once

#include "grid/base/Grids_ts.h"
#include "grid/parts/TtsGridTypes.h"
#include "platform/vcl/TControl.h"
#include "platform/vcl/TPoint.h"

#include <cstdint>

class TtsGridSelection;

// The grid's settings that decide what a press does.
struct TtsMouseSettings
{
    TtsGridMode GridMode = gmEdit;
    TtsCellSelectMode CellSelectMode = cmNone;
    // A press is refused while the grid cannot take the focus.
    bool CheckMouseFocus = true;
    // Fixed columns and rows may be selected.
    bool SelectFixed = true;
    TtsColSelectMode ColSelectMode = csMulti;
    TtsRowSelectMode RowSelectMode = rsMulti;
    // Selected columns and rows may be moved by the mouse.
    bool ColMoving = true;
    bool RowMoving = true;
    // A press on a read-only column moves only the current row.
    bool SkipReadOnly = true;
};

class TtsGridMouseHost
{
public:
    // ---- The cells ----
    // The display cell under a client point, (-1, -1) off the cells; and
    // the column and row a point lies in, beyond the cells too.
    virtual TGridCoord CellAt(int32_t X, int32_t Y) = 0;
    virtual TGridCoord LineAt(int32_t X, int32_t Y) = 0;
    virtual int32_t DataColOf(int32_t ACol) = 0;
    virtual int32_t DataRowOf(int32_t ARow) = 0;
    virtual int32_t CurrentDisplayCol() const = 0;
    virtual int32_t CurrentDisplayRow() const = 0;
    virtual int32_t CurrentDataCol() const = 0;
    virtual int32_t DisplayRowCount() const = 0;
    virtual int32_t FixedDisplayCols() const = 0;
    virtual int32_t FixedDisplayRows() const = 0;
    // The number of data rows.
    virtual int32_t DataRowCount() const = 0;
    // A cell's rectangle as the base grid lays it out.
    virtual TRect BaseCellRect(int32_t ACol, int32_t ARow) = 0;
    virtual TtsMouseSettings MouseSettings() const = 0;

    // ---- The window ----
    // Takes the focus when the grid can and lacks it.
    virtual void TakeFocus() = 0;
    // How many times the grid's edit has refused to end.
    virtual uint32_t EndsRefused() const = 0;
    // The rest of the press being handled (its moves, its release, the
    // second click of a double click) reaches the grid no more.
    virtual void SpendPress() = 0;
    // The window itself, or the grid or its in-cell control, has the focus.
    virtual bool WindowFocused() const = 0;
    virtual bool GridFocused() = 0;
    virtual bool Captured() = 0;
    virtual void Capture(bool On) = 0;
    // Sets the status and reports a change to the program.
    virtual void ChangeMouseStatus(TtsMouseStatus Status) = 0;
    // A drag and drop of the grid runs.
    virtual bool DragDropRunning() const = 0;
    virtual bool Shown() const = 0;
    virtual bool InDesignMode() const = 0;
    // Paints what is invalid at once.
    virtual void PaintNow() = 0;
    // The button timer, which notices the mouse leaving a hot button.
    virtual void StartHoverTimer() = 0;
    virtual bool StopHoverTimer() = 0;
    virtual void EndAutoScroll() = 0;

    // ---- The base control's own answers ----
    virtual void BaseMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) = 0;
    virtual void BaseMouseMove(TShiftState Shift, int32_t X, int32_t Y) = 0;
    virtual void BaseMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) = 0;
    virtual void BaseClick() = 0;
    virtual bool BaseMouseWheel(bool Down, TShiftState Shift, TPoint MousePos) = 0;
    // The wheel: one line's scroll, the end of a scroll, and the part of a
    // wheel step not yet scrolled.
    virtual void ScrollLine(bool Down) = 0;
    virtual void EndScroll() = 0;
    virtual int32_t WheelRest() const = 0;
    virtual int32_t RowsInView() = 0;

    // ---- The selection ----
    // The selection topic, whose operations a press and a drag use to
    // change what is selected.
    virtual TtsGridSelection &SelectionTopic() = 0;
    // The number of display columns, fixed ones included.
    virtual int32_t DisplayColCount() const = 0;
    // Takes the current cell's focus rectangle off the window's image, or
    // draws it again.
    virtual void ClearCurrentFocusRect() = 0;
    virtual void DrawCurrentFocusRect() = 0;

    // ---- Presses by zone ----
    // Offers a drag of the selection to the program.
    virtual void OfferDragStart() = 0;
    virtual void MDRowSelect(TShiftState Shift, int32_t X, int32_t Y, int32_t ACol,
                             int32_t ARow) = 0;
    virtual void MDSelectAll(bool ByMouse) = 0;
    // What must end before the current cell moves to the data cell (-1, -1
    // for any cell); false keeps the current cell where it is.
    virtual bool EndEditFor(int32_t DataCol, int32_t DataRow) = 0;
    // A data column read-only as a whole.
    virtual bool ColumnReadOnly(int32_t DataCol) = 0;
    virtual void RedisplayControl(bool Refresh) = 0;
    // The selection goes.
    virtual void DropSelection() = 0;
    // One column (Cols) or row joins the selection and is drawn selected,
    // or leaves it and is drawn plain.
    virtual void SelectLine(bool Cols, int32_t Line, bool Select) = 0;
    // The selected columns (Cols) or rows start moving from a display
    // position.
    virtual void StartMovingLines(bool Cols, int32_t Index) = 0;
    // Whether a display row is shown; marks one to be painted again.
    virtual bool RowShown(int32_t ARow) = 0;
    virtual void RepaintRow(int32_t ARow) = 0;
    virtual bool RowSelected(int32_t ARow) const = 0;
    // Whether every data row is selected; selecting or clearing them all.
    virtual bool AllRowsSelected() = 0;
    virtual void SelectAllRows(bool Select) = 0;
    // Whether the selection holds the cell, a cell range is selected, and
    // the single-row list box's row follows the current one.
    virtual bool HeldBySelection(int32_t ACol, int32_t ARow) const = 0;
    virtual bool CellRangeSelected() const = 0;
    // The first selected column (Cols) or row, -1 when none is selected.
    virtual int32_t FirstSelected(bool Cols) const = 0;
    virtual void FollowCurrentRow(bool NoDraw) = 0;
    virtual void MoveCurrentTo(int32_t ACol, int32_t ARow) = 0;
    virtual void ReportSelectionChange() = 0;
    virtual void ReportGridStatus() = 0;

    // ---- Drags and how they end ----
    // A press on a border starts sizing it; false when on none.
    virtual bool PressOnBorder(int32_t X, int32_t Y, int32_t ACol, int32_t ARow) = 0;
    virtual void BeginBorderSizing() = 0;
    // Draws or takes off the sizing line.
    virtual void ToggleSizingLine() = 0;
    // A point's place along the sized axis; Rows for a row's border.
    virtual int32_t SizingAlong(bool Rows, int32_t X, int32_t Y) = 0;
    // The drag of a selection by rows, columns or a cell range; a cell
    // range's drag may move the cell it goes on from.
    virtual void DragSelecting(TtsMouseStatus Status, int32_t X, int32_t Y, int32_t &ACol,
                               int32_t &ARow) = 0;
    // The moving mark follows the pointer; Cols for columns.
    virtual void DragMoving(bool Cols, int32_t Along, int32_t Index) = 0;
    // Ends the selecting of columns (Cols) or rows, the sizing of a row's
    // (Rows) or a column's border, the moving; Apply false drops it.
    virtual void EndLineSelecting(bool Cols, bool Apply) = 0;
    virtual void EndSizing(bool Rows, int32_t X, int32_t Y, bool Apply) = 0;
    virtual void EndMoving(bool Cols, bool Apply) = 0;
    // The border's sizing status under a client point, msNormal on none.
    virtual TtsMouseStatus SizingStateAt(int32_t X, int32_t Y, int32_t ACol, int32_t ARow) = 0;

    // ---- The in-cell control and the combo list ----
    // Hands a press (or a double click) to the in-cell control; false when
    // the control is not showing there.
    virtual bool PassPressToControl(int32_t X, int32_t Y, uint32_t Keys, uint32_t Msg) = 0;
    virtual bool ControlMaySet() = 0;
    virtual bool CellEditOpen() = 0;
    // A drag from the combo button goes to the open list.
    virtual bool ComboTakesDrag() const = 0;
    virtual void HandDragToCombo() = 0;
    virtual bool IsComboList() const = 0;

    // ---- The events ----
    virtual void FireDblClick() = 0;
    virtual void DblClickCell(int32_t DataCol, int32_t DataRow) = 0;
    virtual void FireClickCell(int32_t DownCol, int32_t DownRow, int32_t UpCol, int32_t UpRow,
                               TtsClickPosition DownPos, TtsClickPosition UpPos) = 0;

protected:
    ~TtsGridMouseHost() = default;
};
