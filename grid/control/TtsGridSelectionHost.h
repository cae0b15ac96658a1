// What the selection asks of the grid it belongs to: the grid's columns and
// rows and which of them show, the select modes, the steps around a change
// (an open edit ended, the focus frame and the in-cell control put away,
// painting held off), drawing what changed where it is in view, and the
// grid's overridable steps and events. The grid implements it; the
// selection knows no more of the grid than this. Columns and rows are
// display positions unless named data; Kind stColSelect names columns,
// stRowSelect rows.
#pragma once

#include "grid/base/Grids_ts.h"
#include "grid/parts/TtsGridTypes.h"

#include <cstdint>

enum TtsSelectType : uint8_t;

class TtsGridSelectionHost
{
public:
    // The lines of one axis that a change is drawn on: the fixed ones
    // before Fixed and the scrolling ones from First, up to Last, the last
    // one (partly) in view; Last is 0 while the grid has no window.
    struct LinesInView
    {
        int32_t Fixed = 0;
        int32_t First = 0;
        int32_t Last = 0;
        bool Shows(int32_t Line) const { return Line < Fixed || Line >= First; }
    };
    // What the grid lets be selected; SingleListRow is a list box keeping
    // one selected row, its current one.
    struct Modes
    {
        TtsColSelectMode Cols = csMulti;
        TtsRowSelectMode Rows = rsMulti;
        bool SingleListRow = false;
    };

    // ---- Columns and rows ----
    // The display columns or rows, the row bar or heading included.
    virtual int32_t LineCount(TtsSelectType Kind) const = 0;
    // The data rows, without the insertion row.
    virtual int32_t DataRowCount() const = 0;
    // Whether a display column or row shows: a column without a column
    // object does.
    virtual bool LineShown(TtsSelectType Kind, int32_t Line) = 0;
    virtual Modes SelectModes() const = 0;

    // ---- Cells ----
    // Whether a data cell exists, the heading row and the row-bar column
    // included; a grid that reports index errors raises for one that does
    // not.
    virtual bool CheckDataCell(int32_t DataCol, int32_t DataRow) = 0;
    // The display cell of a data cell; the heading row stays row 0.
    virtual TGridCoord DisplayCellOf(int32_t DataCol, int32_t DataRow) = 0;
    // Whether a display cell shows as selected (overridable).
    virtual bool CellShownSelected(int32_t ACol, int32_t ARow) = 0;
    virtual int32_t CurrentDisplayRow() const = 0;
    // The current row moves to a display row, its column kept, without the
    // current cell's move events; the row bar is redrawn at both rows.
    virtual void PutCurrentRowOn(int32_t ARow) = 0;

    // ---- Around a change ----
    // Ends an open edit and takes the focus frame off the current cell;
    // false, with nothing changed, when the edit refuses to end.
    virtual bool StartSelectionChange() = 0;
    virtual void DrawCurrentFocusRect() = 0;
    // Places the in-cell control again, with a repaint when Refresh.
    virtual void RedisplayControl(bool Refresh) = 0;
    // A selection began: the in-cell control drops what it held and closes
    // back to its resting state.
    virtual void CloseEditorForSelection() = 0;
    // In single-row list-box mode the current row is the selected one
    // (overridable).
    virtual void KeepCurrentRowSelected() = 0;
    // Whether selected cells show in the selection colours, so that a
    // change cannot be drawn by inverting strips: painting is held off
    // during it and resumed after.
    virtual bool SelectionInColour() const = 0;
    virtual void EnablePainting(bool On) = 0;

    // ---- Drawing a change ----
    virtual LinesInView ViewOf(TtsSelectType Kind) = 0;
    // Shows a whole column or row, or a block of cells, selected or not.
    virtual void ShowLineSelected(TtsSelectType Kind, int32_t Line, bool On) = 0;
    virtual void ShowRangeSelected(const TGridRect &Range, bool On) = 0;

    // ---- The grid's overridable steps and events ----
    virtual void DoRowSelection(int32_t StartRow, int32_t EndRow, bool Select, bool ByUser) = 0;
    virtual void AddRowSelection(int32_t From, int32_t To) = 0;
    virtual void DeleteRowSelection(int32_t From, int32_t To) = 0;
    virtual void DeleteAllRowSelection() = 0;
    // Reports a change of the grid status, when there was one.
    virtual void AnnounceGridStatus() = 0;
    virtual void DoSelectChanged(TtsSelectType Kind, bool ByUser) = 0;
    virtual void DoGridStatusChanged(TtsGridStatus OldStatus, TtsGridStatus NewStatus) = 0;

protected:
    ~TtsGridSelectionHost() = default;
};
