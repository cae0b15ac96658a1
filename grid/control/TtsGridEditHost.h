// What the editing life cycle asks of the grid it runs in: the current
// cell, the steps a descendant grid may override, the events that may
// refuse a step, the backup of the row being edited, the redraws and
// reloads around an undo, and the in-cell control the editor opens in. The
// grid implements it; the life cycle knows no more of the grid than this.
#pragma once

#include "grid/parts/TtsGridTypes.h"

#include <cstdint>

class TtsCurrentCell;
class TtsCustomGridControl;
class TtsMaskItem;
class Variant;

class TtsGridEditHost
{
public:
    // ---- The current cell ----
    virtual int32_t CurrentDataCol() const = 0;
    virtual int32_t CurrentDataRow() const = 0;
    virtual int32_t CurrentDisplayCol() const = 0;
    virtual int32_t CurrentDisplayRow() const = 0;
    // Whether the current cell may be edited at all.
    virtual bool CurrentCellEditable() = 0;
    virtual TtsControlType CurCellControlType() = 0;
    // Whether the grid edits at all (an edit mode, not browsing).
    virtual bool EditsCells() const = 0;
    // The current cell's buffer: its typed value and text selection.
    virtual TtsCurrentCell *CurrentCellBuffer() = 0;
    // Writes a value typed into a cell to the grid's own store, when the
    // grid stores its data.
    virtual void StoreTypedValue(int32_t DataCol, int32_t DataRow, const Variant &Value) = 0;
    // The value a text cell holds in the grid's own store; false when the
    // grid keeps no store (the application holds the values).
    virtual bool StoredText(int32_t DataCol, int32_t DataRow, Variant &Value) = 0;
    // The mask a text current cell checks its value with; none for other
    // cells and for cells without a known mask.
    virtual TtsMaskItem *CurrentCellMask() = 0;

    // ---- The steps a descendant grid may override ----
    // The grid's own steps run the life cycle's; a descendant's override
    // takes their place wherever one step calls another.
    virtual bool StartCellEdit() = 0;
    virtual bool StartRowEdit() = 0;
    virtual bool EndCellEdit() = 0;
    virtual bool EndRowEdit() = 0;
    virtual bool CheckMaskValue() = 0;
    virtual bool CanEndCellEdit(bool ByUser) = 0;
    virtual bool CanEndRowEdit(bool ByUser) = 0;
    virtual bool CanEndEdit(bool ByUser) = 0;
    virtual bool UndoCellEdit(bool ByUser) = 0;
    virtual bool UndoRowEdit(bool ByUser, bool Undo) = 0;
    virtual void CheckUndoRowEdit(bool EndAll, bool &Undo) = 0;
    // A cell's value was edited: stores it and fires the cell-edit event.
    virtual void CellEdit(int32_t DataCol, int32_t DataRow, bool ByUser) = 0;

    // Asked before a cell's value may change; a descendant may refuse.
    virtual bool StartCellChange(int32_t DataCol, bool ByUser) = 0;

    // ---- The events; each may refuse its step ----
    virtual void DoStartCellEdit(int32_t DataCol, const Variant &DataRow, bool &Cancel) = 0;
    virtual void DoStartRowEdit(const Variant &DataRow, bool &Cancel) = 0;
    virtual void DoEndCellEdit(int32_t DataCol, const Variant &DataRow, bool &Cancel) = 0;
    virtual void DoEndRowEdit(const Variant &DataRow, bool &Cancel) = 0;
    virtual void DoUndoCellEdit(int32_t DataCol, const Variant &DataRow, bool ByUser,
                                bool &Cancel) = 0;
    virtual void DoUndoRowEdit(const Variant &DataRow, bool ByUser, bool &Cancel) = 0;
    virtual void DoShowEditor(int32_t DataCol, const Variant &DataRow, bool &Cancel) = 0;
    virtual void DoCellEdit(int32_t DataCol, const Variant &DataRow, bool ByUser) = 0;
    // The current cell's value fails its mask on leaving; Accept keeps it.
    virtual void AskInvalidMaskValue(bool &Accept) = 0;

    // ---- The row being edited, when the grid stores its data ----
    // Keeps a copy of the row as it was before the edit.
    virtual void BackupEditedRow(int32_t DataRow) = 0;
    // The edit stands: the copy goes.
    virtual void DropEditedRowBackup() = 0;
    // The edit is undone: the row gets its copy back, when it still exists.
    virtual void RestoreEditedRow(int32_t DataRow) = 0;
    // Marks a row changed when the grid shows which rows changed.
    virtual void MarkRowChanged(int32_t DataRow, bool Changed) = 0;

    // ---- Around an end and an undo ----
    // Completes the typed text from the combo list where it asks to.
    virtual void CompleteFromCombo() = 0;
    // Drops the typed value so that the cell shows its stored one.
    virtual void DropTypedValue() = 0;
    // Takes back the insertion row an undone row edit added.
    virtual void TakeBackInsertRow() = 0;
    // Whether the current cell is on the insertion row; a change typed
    // there keeps the row; the current cell moved on or off it; Escape
    // leaves it (false when not on it).
    virtual bool OnInsertRow() = 0;
    virtual void InsertRowTyped() = 0;
    virtual void FollowInsertRow() = 0;
    virtual bool LeaveInsertRow() = 0;
    // The first edit in the insertion row of a grid without data rows
    // enters it.
    virtual bool EnterStandingInsertRow() = 0;
    // After a change of the editor's text: the combo list follows it.
    virtual void ComboFollowsEdit(bool Typed) = 0;
    // Whether the row bar shows the row being edited.
    virtual bool RowIndicatorShown() const = 0;
    // Whether the mouse drags something the Escape key ends.
    virtual bool MouseDragging() const = 0;
    // Redraws the current row's indicator, the whole current row or the
    // current cell.
    virtual void RedrawRowIndicator() = 0;
    virtual void RedrawCurrentRow() = 0;
    virtual void RedrawCurrentCell() = 0;
    // The shown control takes the current cell's stored value again, all
    // of its text selected.
    virtual void ReloadCellText() = 0;

    // ---- The in-cell editor ----
    // Whether the in-cell control serves the current cell.
    virtual bool CellControlActive() = 0;
    // Whether the grid's in-cell controls exist yet, and whether its
    // window does.
    virtual bool CellControlsMade() const = 0;
    virtual bool WindowMade() const = 0;
    // The control serving the current cell, the controls made first.
    virtual TtsCustomGridControl *CellControl() = 0;
    // The control for a control type made the serving one.
    virtual TtsCustomGridControl *ServeWithControl(TtsControlType ControlType) = 0;
    // Places the control over the current cell.
    virtual void PlaceCellControl() = 0;
    // Whether the grid keeps the editor open on every cell.
    virtual bool EditorAlwaysShown() const = 0;
    // How the editor's text is selected when it next shows, and selecting
    // it so in the open editor.
    virtual TtsTextSelectMode CellTextSelectMode() const = 0;
    virtual void SetCellTextSelectMode(TtsTextSelectMode Mode) = 0;
    virtual void SelectEditorText(TtsTextSelectMode Mode) = 0;
    // Places the control again, with a repaint when Refresh.
    virtual void RedisplayControl(bool Refresh) = 0;
    // The focus rectangle the grid draws on the current cell while no
    // editor is open.
    virtual void ClearCurrentFocusRect() = 0;
    virtual void DrawCurrentFocusRect() = 0;
    // Repaints the grid at once (Update) or in full (Repaint); asks for a
    // repaint of the whole grid.
    virtual void RepaintGrid(bool UpdateOnly) = 0;
    virtual void RedrawGrid() = 0;

protected:
    ~TtsGridEditHost() = default;
};
