// What the editing life cycle asks of the grid it runs in: the current
// cell, the steps a descendant grid may override, the events that may
// refuse a step, the backup of the row being edited, the redraws and
// reloads around an undo, and the in-cell control the editor opens in. The
// grid implements it; the life cycle knows no more of the grid than this.
#pragma once

#include "grid/parts/TtsGridTypes.h"

#include <cstdint>

class Variant;

class TtsGridEditHost
{
public:
    // ---- The current cell ----
    virtual int32_t CurrentDataCol() const = 0;
    virtual int32_t CurrentDataRow() const = 0;
    // Whether the current cell may be edited at all.
    virtual bool CurrentCellEditable() = 0;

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
    // Whether the grid keeps the editor open on every cell.
    virtual bool EditorAlwaysShown() const = 0;
    // How the editor's text is selected when it next shows, and selecting
    // it so in the open editor.
    virtual TtsTextSelectMode CellTextSelectMode() const = 0;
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
