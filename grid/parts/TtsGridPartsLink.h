#pragma once
// What the grid's parts (its column and row tables, its cells and the
// combo and date-time settings of its columns, rows and cells) ask of the
// grid they belong to. The grid implements it; a part holds the link, so
// that the parts know the grid only through these calls.
#include "grid/parts/TtsGridTypes.h"
#include "grid/parts/TtsProperty.h"
#include "platform/vcl/TColor.h"
#include "platform/vcl/AnsiString.h"

#include <cstdint>

class TComponent;
class TFont;
class TtsBaseGrid;
class TtsCellElement;
class TtsCol;
class TtsCombo;
class TtsCoordList;
class TtsCustomButton;
class TtsGridRows;
class TtsIntegerList;
class TtsSelection;
class TtsVisibleItems;

// The texts of a column or row number outside the grid's tables.
inline constexpr const char *SRowIndexOutOfRange = "Row index %d out of range";
inline constexpr const char *SColIndexOutOfRange = "Column index %d out of range";
// The text of check box values not of the form the columns take.
inline constexpr const char *SInvalidCheckBoxValues =
    "Invalid CheckBoxValues. CheckBoxValues have the format 'Checked|Unchecked|Grayed'. The "
    "Grayed value is optional";

class TtsGridPartsLink
{
public:
    // The grid itself, for the parts that still take or hand out the grid.
    virtual TtsBaseGrid *LinkedGrid() = 0;

    // ---- Counts and extents of the grid window, by display column and row ----
    virtual int32_t DisplayColCount() const = 0;
    virtual int32_t DisplayRowCount() const = 0;
    virtual int32_t DisplayColWidth(int32_t DisplayCol) const = 0;
    virtual int32_t DisplayRowHeight(int32_t DisplayRow) const = 0;
    virtual int32_t GridDefaultRowHeight() const = 0;

    // ---- A cell's own settings, by data column and row ----
    virtual TtsCombo *GetCellCombo(int32_t DataCol, int32_t DataRow) = 0;
    virtual void SetCellCombo(int32_t DataCol, int32_t DataRow, TtsCombo *Value) = 0;
    virtual bool GetCellParentCombo(int32_t DataCol, int32_t DataRow) = 0;
    virtual void SetCellParentCombo(int32_t DataCol, int32_t DataRow, bool Value) = 0;
    virtual TFont *GetCellFont(int32_t DataCol, int32_t DataRow) = 0;
    virtual void SetCellFont(int32_t DataCol, int32_t DataRow, const TFont *Value) = 0;
    virtual bool GetCellParentFont(int32_t DataCol, int32_t DataRow) = 0;
    virtual void SetCellParentFont(int32_t DataCol, int32_t DataRow, bool Value) = 0;
    virtual bool GetCellAutoCreateFont(int32_t DataCol, int32_t DataRow) = 0;
    virtual void SetCellAutoCreateFont(int32_t DataCol, int32_t DataRow, bool Value) = 0;

    // ---- Combo and date-time settings that change under the grid ----
    // New combo settings of the grid's kind, for a column, row or cell.
    virtual TtsCombo *CreateCombo() = 0;
    virtual void CheckResetComboInit(TtsCombo *Combo, bool ResetSettings) = 0;
    // Whether the grid is itself a combo's drop-down list.
    virtual bool IsComboList() const = 0;
    virtual bool GetInDesignMode() const = 0;
    virtual void RedisplayControl(bool Refresh) = 0;
    virtual void ResetComboInit(bool ResetSettings) = 0;
    virtual void CheckLastUsedCombo(TtsCombo *Combo) = 0;
    virtual void ResetDateTimeInit() = 0;
    virtual void CheckLastUsedDateTime(TComponent *Def) = 0;
    // One registration with the definition per reference a part holds.
    virtual void AddDateTime(TComponent *Def) = 0;
    virtual void RemoveDateTime(TComponent *Def) = 0;

    // ---- The grid's own state and font, for a column or row that follows them ----
    virtual bool GridReading() const = 0;
    virtual bool GridWriting() const = 0;
    virtual TFont *GridFont() const = 0;
    // The cells with fonts of their own check them again, after a line's
    // font changed.
    virtual void UpdateCellFonts() = 0;
    // A line's visibility changed.
    virtual void ShownChanged() = 0;

    // ---- The current cell, when a setting of its line changed ----
    virtual void ReloadCurrentCell() = 0;
    virtual void ClearCurrentFocusRect() = 0;
    virtual void DrawCurrentFocusRect() = 0;
    virtual void SetControlMask() = 0;
    virtual void InitDateTime() = 0;
    virtual void CheckResetDateTimeInit(TComponent *Def) = 0;

    // ---- Cells with properties of their own ----
    // The number of data columns, and the column of a data column.
    virtual int32_t Cols() const = 0;
    virtual TtsCol *Col(int32_t DataCol) = 0;
    virtual int32_t GetDisplayCol(int32_t DataCol) const = 0;
    virtual int32_t GetDisplayRow(int32_t DataRow) const = 0;
    virtual int32_t CurDisplayCol() const = 0;
    virtual int32_t CurDisplayRow() const = 0;
    // The font a cell shows, from the cell, its row, its column or the grid.
    virtual TFont *GiveCellFont(int32_t DataCol, int32_t DataRow) = 0;
    // The cells that make a font of their own as soon as anything changes one.
    virtual TtsCoordList &CellFontList() = 0;
    // The index lists of cells with properties, as an element comes and goes.
    virtual void AddToPropList(const TtsCellElement *Element) = 0;
    virtual void DeleteFromPropList(const TtsCellElement *Element) = 0;
    virtual void ResetLastCell() = 0;
    virtual void CheckInvalidateCell(int32_t DisplayCol, int32_t DisplayRow) = 0;
    virtual void CheckSetMask(int32_t DataCol, int32_t DataRow) = 0;
    // Whether a change of the property shows in the cell's drawing.
    virtual bool IsDrawnProperty(TtsProperty Prop) const = 0;
    // While the grid copies itself or goes, cells are not redrawn one by one.
    virtual bool FastAssign() const = 0;
    virtual bool Destroying() const = 0;

    // ---- A cell's own settings that the cell's streamed properties read and set ----
    virtual TtsButtonType GetCellButtonType(int32_t DataCol, int32_t DataRow) = 0;
    virtual void SetCellButtonType(int32_t DataCol, int32_t DataRow, TtsButtonType Value) = 0;
    virtual TComponent *GetCellDateTimeDef(int32_t DataCol, int32_t DataRow) = 0;
    virtual void SetCellDateTimeDef(int32_t DataCol, int32_t DataRow, TComponent *Value) = 0;
    virtual TtsDrawOption GetCellCenterPicture(int32_t DataCol, int32_t DataRow) = 0;
    virtual void SetCellCenterPicture(int32_t DataCol, int32_t DataRow, TtsDrawOption Value) = 0;
    virtual TColor GetCellColor(int32_t DataCol, int32_t DataRow) = 0;
    virtual void SetCellColor(int32_t DataCol, int32_t DataRow, TColor Value) = 0;
    virtual TtsControlType GetCellControlType(int32_t DataCol, int32_t DataRow) = 0;
    virtual void SetCellControlType(int32_t DataCol, int32_t DataRow, TtsControlType Value) = 0;
    virtual TtsDropDownStyle GetCellDropDownStyle(int32_t DataCol, int32_t DataRow) = 0;
    virtual void SetCellDropDownStyle(int32_t DataCol, int32_t DataRow, TtsDropDownStyle Value) = 0;
    virtual TtsHorzAlignment GetCellHorzAlignment(int32_t DataCol, int32_t DataRow) = 0;
    virtual void SetCellHorzAlignment(int32_t DataCol, int32_t DataRow, TtsHorzAlignment Value) = 0;
    virtual bool GetCellIs3D(int32_t DataCol, int32_t DataRow) = 0;
    virtual void SetCellIs3D(int32_t DataCol, int32_t DataRow, bool Value) = 0;
    virtual TtsDrawOption GetCellKeepAspectRatio(int32_t DataCol, int32_t DataRow) = 0;
    virtual void SetCellKeepAspectRatio(int32_t DataCol, int32_t DataRow, TtsDrawOption Value) = 0;
    virtual AnsiString GetCellMaskName(int32_t DataCol, int32_t DataRow) = 0;
    virtual void SetCellMaskName(int32_t DataCol, int32_t DataRow, const AnsiString &Value) = 0;
    virtual TtsDrawOption GetCellShrinkPicture(int32_t DataCol, int32_t DataRow) = 0;
    virtual void SetCellShrinkPicture(int32_t DataCol, int32_t DataRow, TtsDrawOption Value) = 0;
    virtual double GetCellSpinIncrement(int32_t DataCol, int32_t DataRow) = 0;
    virtual void SetCellSpinIncrement(int32_t DataCol, int32_t DataRow, double Value) = 0;
    virtual TtsSpinOptions GetCellSpinOptions(int32_t DataCol, int32_t DataRow) = 0;
    virtual void SetCellSpinOptions(int32_t DataCol, int32_t DataRow, TtsSpinOptions Value) = 0;
    virtual TtsDrawOption GetCellStretchPicture(int32_t DataCol, int32_t DataRow) = 0;
    virtual void SetCellStretchPicture(int32_t DataCol, int32_t DataRow, TtsDrawOption Value) = 0;
    virtual TtsVertAlignment GetCellVertAlignment(int32_t DataCol, int32_t DataRow) = 0;
    virtual void SetCellVertAlignment(int32_t DataCol, int32_t DataRow, TtsVertAlignment Value) = 0;
    virtual TtsWordWrap GetCellWordWrap(int32_t DataCol, int32_t DataRow) = 0;
    virtual void SetCellWordWrap(int32_t DataCol, int32_t DataRow, TtsWordWrap Value) = 0;
    virtual TtsReadOnly IsCellReadOnly(int32_t DataCol, int32_t DataRow) = 0;
    virtual void SetCellReadOnly(int32_t DataCol, int32_t DataRow, TtsReadOnly Value) = 0;
    virtual void AssignCellCombo(int32_t DataCol, int32_t DataRow) = 0;

    // ---- A data row's settings, for the stand-in that holds only its number ----
    // Reading goes through the grid's row accessors, so it never makes a row
    // object; setting makes or drops one as the grid does.
    virtual TtsGridRows *GridRows() const = 0;
    virtual bool CheckIndex(TtsIndexType Kind, int32_t Index, int32_t High, int32_t Low) const = 0;
    virtual int32_t GetRowId(int32_t DataRow) = 0;
    virtual void SetDisplayRownr(int32_t DataRow, int32_t DisplayRow) = 0;
    virtual bool GetRowAlign(int32_t DataRow) = 0;
    virtual void SetRowAlign(int32_t DataRow, bool Value) = 0;
    virtual TAlignment GetRowAlignment(int32_t DataRow) = 0;
    virtual void SetRowAlignment(int32_t DataRow, TAlignment Value) = 0;
    virtual TtsHorzAlignment GetRowHorzAlignment(int32_t DataRow) = 0;
    virtual void SetRowHorzAlignment(int32_t DataRow, TtsHorzAlignment Value) = 0;
    virtual TtsVertAlignment GetRowVertAlignment(int32_t DataRow) = 0;
    virtual void SetRowVertAlignment(int32_t DataRow, TtsVertAlignment Value) = 0;
    virtual bool GetRowChanged(int32_t DataRow) = 0;
    virtual void SetRowChanged(int32_t DataRow, bool Value) = 0;
    virtual TColor GetRowColor(int32_t DataRow) = 0;
    virtual void SetRowColor(int32_t DataRow, TColor Value) = 0;
    virtual TFont *GetRowFont(int32_t DataRow) = 0;
    virtual void SetRowFont(int32_t DataRow, const TFont *Value) = 0;
    virtual bool GetRowParentFont(int32_t DataRow) = 0;
    virtual void SetRowParentFont(int32_t DataRow, bool Value) = 0;
    virtual bool GetRowAutoCreateFont(int32_t DataRow) = 0;
    virtual void SetRowAutoCreateFont(int32_t DataRow, bool Value) = 0;
    virtual TtsCombo *GetRowCombo(int32_t DataRow) = 0;
    virtual void SetRowCombo(int32_t DataRow, TtsCombo *Value) = 0;
    virtual bool GetRowParentCombo(int32_t DataRow) = 0;
    virtual void SetRowParentCombo(int32_t DataRow, bool Value) = 0;
    virtual void AssignRowCombo(int32_t DataRow) = 0;
    virtual int32_t GetRowHeight(int32_t DataRow) = 0;
    virtual void SetRowHeight(int32_t DataRow, int32_t Value) = 0;
    virtual bool GetRowIs3D(int32_t DataRow) = 0;
    virtual void SetRowIs3D(int32_t DataRow, bool Value) = 0;
    virtual AnsiString GetRowMaskName(int32_t DataRow) = 0;
    virtual void SetRowMaskName(int32_t DataRow, AnsiString Value) = 0;
    virtual bool IsRowReadOnly(int32_t DataRow) const = 0;
    virtual void SetRowReadOnly(int32_t DataRow, bool Value) = 0;
    virtual bool GetRowSelected(int32_t DataRow) = 0;
    virtual void SetRowSelected(int32_t DataRow, bool Value) = 0;
    virtual bool IsRowVisible(int32_t DataRow) const = 0;
    virtual void SetRowVisible(int32_t DataRow, bool Value) = 0;
    virtual TtsWordWrap GetRowWordWrap(int32_t DataRow) = 0;
    virtual void SetRowWordWrap(int32_t DataRow, TtsWordWrap Value) = 0;
    virtual TtsButtonType GetRowButtonType(int32_t DataRow) = 0;
    virtual void SetRowButtonType(int32_t DataRow, TtsButtonType Value) = 0;
    virtual TtsDrawOption GetRowStretchPicture(int32_t DataRow) = 0;
    virtual void SetRowStretchPicture(int32_t DataRow, TtsDrawOption Value) = 0;
    virtual TtsDrawOption GetRowShrinkPicture(int32_t DataRow) = 0;
    virtual void SetRowShrinkPicture(int32_t DataRow, TtsDrawOption Value) = 0;
    virtual TtsDrawOption GetRowCenterPicture(int32_t DataRow) = 0;
    virtual void SetRowCenterPicture(int32_t DataRow, TtsDrawOption Value) = 0;
    virtual TtsDrawOption GetRowKeepAspectRatio(int32_t DataRow) = 0;
    virtual void SetRowKeepAspectRatio(int32_t DataRow, TtsDrawOption Value) = 0;
    virtual TtsControlType GetRowControlType(int32_t DataRow) = 0;
    virtual void SetRowControlType(int32_t DataRow, TtsControlType Value) = 0;
    virtual TtsSpinOptions GetRowSpinOptions(int32_t DataRow) = 0;
    virtual void SetRowSpinOptions(int32_t DataRow, TtsSpinOptions Value) = 0;
    virtual double GetRowSpinIncrement(int32_t DataRow) = 0;
    virtual void SetRowSpinIncrement(int32_t DataRow, double Value) = 0;
    virtual TComponent *GetRowDateTimeDef(int32_t DataRow) = 0;
    virtual void SetRowDateTimeDef(int32_t DataRow, TComponent *Value) = 0;
    virtual TtsDropDownStyle GetRowDropDownStyle(int32_t DataRow) = 0;
    virtual void SetRowDropDownStyle(int32_t DataRow, TtsDropDownStyle Value) = 0;

    // ---- A row's place in the grid window, as its height or visibility changes ----
    virtual int32_t FixedRowsInUse() const = 0;
    virtual int32_t InsertionRows() const = 0;
    virtual int32_t GetCurrentDataCol() const = 0;
    // The rows with fonts of their own.
    virtual TtsIntegerList &RowFontList() = 0;
    // The display rows that are not hidden.
    virtual TtsVisibleItems &VisibleRows() = 0;
    virtual void SetDisplayRowHeight(int32_t DisplayRow, int32_t Height) = 0;
    virtual TtsMouseStatus GridMouseStatus() const = 0;
    virtual void HeadingHeightChanged(int32_t Value) = 0;
    virtual void RowResized(int32_t DataRow) = 0;
    virtual bool CheckInvalidateRow(int32_t DisplayRow) = 0;
    virtual void CheckGridData(int32_t DataCol, int32_t DataRow) = 0;
    virtual bool CheckEndEdit(int32_t DataCol, int32_t DataRow) = 0;
    virtual void MoveToNewRow() = 0;
    virtual void CheckTopLeft() = 0;
    virtual void UpdateScrollRange() = 0;
    // Through the grid, so that an emptied selection ends its status.
    virtual void DeleteRowSelection(int32_t From, int32_t To) = 0;
    virtual void CheckRowSelection(bool Redraw) = 0;
    virtual void SelectionsChanged() = 0;
    virtual void GridStatusChanged() = 0;

    // ---- A column's place in the grid window, as its width, heading or visibility changes ----
    virtual int32_t GetDataCol(int32_t DisplayCol) const = 0;
    virtual int32_t FixedColsInUse() const = 0;
    virtual int32_t GetCurrentDataRow() const = 0;
    virtual int32_t GridDefaultColWidth() const = 0;
    virtual TFont *HeadingFont() const = 0;
    // The columns with fonts of their own.
    virtual TtsIntegerList &ColFontList() = 0;
    // The display columns that are not hidden, and those selected.
    virtual TtsVisibleItems &VisibleCols() = 0;
    virtual TtsSelection &ColSelection() = 0;
    virtual void MoveDisplayCol(int32_t FromDisplay, int32_t ToDisplay) = 0;
    virtual void SetDisplayColWidth(int32_t DisplayCol, int32_t Width) = 0;
    virtual void RowBarWidthChanged(int32_t Value) = 0;
    virtual void ColResized(int32_t DataCol) = 0;
    virtual bool CheckInvalidateCol(int32_t DisplayCol) = 0;
    virtual void MoveToNewCol() = 0;
    virtual void SetMaxTextLength(int32_t DataCol) = 0;
    virtual void SetControlCheckBoxValues() = 0;
    virtual void SelectCols(int32_t From, int32_t To, bool Select) = 0;
    virtual void DeleteColSelection(int32_t From, int32_t To) = 0;

    // ---- Cell buttons ----
    // The width of a cell button's edge, on each side of its picture.
    virtual int32_t CellButtonEdgeWidth() const = 0;
    // A button is going: the grid forgets it wherever it still points at it.
    virtual void ButtonDestroyed(const TtsCustomButton *Button) = 0;

    // ---- Errors ----
    // Raises Message while the grid reports errors.
    virtual void CheckRaise(const AnsiString &Message) const = 0;
    // Raises Message whatever the grid's error reporting.
    [[noreturn]] virtual void InvalidOp(const AnsiString &Message) const = 0;

protected:
    ~TtsGridPartsLink() = default;
};

// The link of a grid, for the parts that are handed the grid itself.
TtsGridPartsLink &PartsLinkOf(TtsBaseGrid &Grid);
