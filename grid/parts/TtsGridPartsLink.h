#pragma once
// What the grid's parts (its column and row tables, its cells and the
// combo and date-time settings of its columns, rows and cells) ask of the
// grid they belong to. The grid implements it; a part holds the link, so
// that the parts know the grid only through these calls.
#include "grid/parts/TtsProperty.h"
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

// The texts of a column or row number outside the grid's tables.
inline constexpr const char *SRowIndexOutOfRange = "Row index %d out of range";
inline constexpr const char *SColIndexOutOfRange = "Column index %d out of range";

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

    // ---- Cell buttons ----
    // The width of a cell button's edge, on each side of its picture.
    virtual int32_t CellButtonEdgeWidth() const = 0;
    // A button is going: the grid forgets it wherever it still points at it.
    virtual void ButtonDestroyed(const TtsCustomButton *Button) = 0;

    // ---- Errors ----
    // Raises Message while the grid reports errors.
    virtual void CheckRaise(const AnsiString &Message) const = 0;

protected:
    ~TtsGridPartsLink() = default;
};

// The link of a grid, for the parts that are handed the grid itself.
TtsGridPartsLink &PartsLinkOf(TtsBaseGrid &Grid);
