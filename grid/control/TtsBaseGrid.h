// The grid control's core: every behaviour of the grid over the base grid
// window. Display column 0 is the row bar and display row 0 the heading;
// values, column, row and cell properties and events use data columns and
// rows numbered from 1, and the grid keeps the maps between the two. The
// grid owns its column and row tables, the cell property set with its index
// lists, the selections, the changed-row bits and, while StoreData is on,
// the cell value store.
#pragma once

#include "grid/base/TCustomGrid_ts.h"
#include "grid/control/TtsDrawData.h"
#include "grid/control/TtsGridEvents.h"
#include "grid/parts/TtsCoordList.h"
#include "grid/parts/TtsVisibleItems.h"
#include "grid/parts/TtsGridTypes.h"
#include "grid/support/TtsIntegerSetList.h"
#include "platform/vcl/TBits.h"
#include "platform/vcl/TControlFields.h"
#include "platform/vcl/TStringList.h"
#include "platform/vcl/Variant.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class TBitmap;
class TPopupMenu;
class TReader;
class TRegistry;
class TStream;
class TtsCustomButton;
class TtsCurrentCell;
class TtsCustomGridControl;
class TtsEditGridControl;
class TtsCheckGridControl;
class TtsCombo;
class TtsComboGrid;
class TtsDateTimeDefComponent;
class TtsDropDownForm;
class TWinControl;
class TtsGridDateTimeLink;
class TtsGridStreamComponent;
class TtsGridCols;
class TtsGridRows;
class TtsCol;
class TtsRow;
class TtsCellPropSet;
class TtsCellElement;
class TtsSelection;
class Tts2DStorage;
enum TtsValueType : uint8_t;
enum TtsColMatch : uint8_t;
class TtsImage;

class TtsGridAxis;
struct TtsBaseGridTopics;
class TtsBaseGridHosts;
class TtsGridPartsLink;
enum TtsSelectType : uint8_t;

// Frees a grid's button objects where their class is known.
struct TtsButtonDeleter
{
    void operator()(TtsCustomButton *Button) const;
};

// Frees the grid's combo settings where their class is known.
struct TtsComboDeleter
{
    void operator()(TtsCombo *Combo) const;
};

// Frees the grid's image and mask links where their classes are known.
class TtsGridImageLink;
class TtsGridMaskLink;
struct TtsGridLinkDeleter
{
    void operator()(TtsGridImageLink *Link) const;
    void operator()(TtsGridMaskLink *Link) const;
};

// Frees the grid's date-time link where its class is known.
struct TtsDateTimeLinkDeleter
{
    void operator()(TtsGridDateTimeLink *Link) const;
};

// The grid's fixed texts.
inline constexpr const char *SGridVersion = "2.20.26";
inline constexpr const char *SUnknownFieldName = "Unknown field name '%s'";
inline constexpr const char *SCellLoadedRead =
    "Cannot get Cell property value while in OnCellLoaded event";
inline constexpr const char *SInvalidTextValue =
    "Invalid cell value. A text column requires a value of type string";
inline constexpr const char *SInvalidCheckValue =
    "Invalid cell value. A checkbox column requires a value of type TCheckBoxState or string";
inline constexpr const char *SInvalidPictureValue =
    "Invalid cell value. A picture column requires a value of type TBitmap or string";

// The two window timers of a grid.
inline constexpr uint32_t ButtonTimerId = 1;
inline constexpr uint32_t ButtonTimerInterval = 50;
inline constexpr uint32_t SpinTimerId = 2;

// The kind a value is stored as, for a control type.
TtsValueType ControlDataType(TtsControlType ControlType, const Variant &Value);
// Whether a stored kind fits a control type.
bool ControlDataTypeOk(TtsControlType ControlType, TtsValueType Kind);
// A value as it is stored or painted: text cells take text.
Variant CheckStrValue(TtsControlType ControlType, const Variant &Value);
// A check-box value: numbers, Null and text pass, anything else is grayed.
Variant GetCheckBoxValue(const Variant &Value);
TtsEditMode GridModeToEditMode(TtsGridMode Mode);
TtsGridMode EditModeToGridMode(TtsEditMode Mode);
TtsEditMode EditModeStrValue(const AnsiString &Name);

class TtsBaseGrid : public TCustomGrid_ts
{
public:
    explicit TtsBaseGrid(TComponent *AOwner);
    ~TtsBaseGrid() override;

    // The grid as its columns, rows and cells reach it.
    TtsGridPartsLink &PartsLink();

    // ---- Counts, maps and tables -------------------------------------------
    virtual int32_t Cols() const { return GetGridColCount(); }
    void SetCols(int32_t Value) { SetGridColCount(Value); }
    int32_t Rows() const { return GetGridRowCount(); }
    void SetRows(int32_t Value) { SetGridRowCount(Value); }
    virtual int32_t GetGridColCount() const { return FWantedCols - FColsPendingDelete; }
    virtual void SetGridColCount(int32_t Value);
    virtual int32_t GetGridRowCount() const { return FWantedRows - FRowsPendingDelete; }
    virtual void SetGridRowCount(int32_t Value);
    virtual int32_t InsertionRows() const { return FInsertionRows; }

    TtsGridCols *GridCols() const { return FGridCols.get(); }
    virtual TtsGridRows *GridRows() const { return FGridRows.get(); }
    // The column of a field name (text) or data column 1..Cols.
    TtsCol *GetCol(const Variant &Index);
    virtual TtsCol *Col(int32_t DataCol) { return GetCol(Variant(DataCol)); }
    // The row object of data row 0..last, none without own properties.
    TtsRow *GetRow(int32_t DataRow);
    virtual int32_t GetRowId(int32_t DataRow);
    virtual int32_t GetIdDataRow(int32_t Id) const;
    virtual int32_t GetIDDataCol(int32_t Id) const;

    virtual int32_t GetDataCol(int32_t DisplayCol) const;
    int32_t GetDataColnr(int32_t DisplayCol) const;
    void SetDataCol(int32_t DisplayCol, int32_t DataCol);
    int32_t GetDataRow(int32_t DisplayRow) const;
    int32_t GetDataRownr(int32_t DisplayRow) const;
    void SetDataRow(int32_t DisplayRow, int32_t DataRow);
    virtual int32_t GetDisplayCol(int32_t DataCol) const;
    virtual int32_t GetDisplayColnr(int32_t DataCol) const;
    virtual void SetDisplayColnr(int32_t DataCol, int32_t DisplayCol);
    virtual int32_t GetDisplayRow(int32_t DataRow) const;
    virtual int32_t GetDisplayRownr(int32_t DataRow) const;
    virtual void SetDisplayRownr(int32_t DataRow, int32_t DisplayRow);
    // Moves a column's display position (the column's SetDisplayCol).
    virtual void MoveDisplayCol(int32_t FromDisplay, int32_t ToDisplay);

    virtual int32_t CurDisplayCol() const { return FCurDisplayCol; }
    virtual int32_t CurDisplayRow() const { return FCurDisplayRow; }
    virtual int32_t GetCurrentDataCol() const;
    void SetCurrentDataCol(int32_t DataCol);
    virtual int32_t GetCurrentDataRow() const;
    void SetCurrentDataRow(int32_t DataRow);

    virtual TtsVisibleItems &VisibleCols() { return FVisibleCols; }
    virtual TtsVisibleItems &VisibleRows() { return FVisibleRows; }
    virtual TtsSelection &ColSelection();
    TtsSelection &RowSelection();
    TBits &ChangedRows() { return FChangedRows; }

    void InsertRow(int32_t DisplayRow);
    bool AddColumn(int32_t DisplayCol);
    void InsertCol(int32_t DisplayCol);
    virtual void SetInsertRowOn();
    virtual void SetInsertRowOff();

    // ---- Cell values ---------------------------------------------------------
    virtual Variant GetCellValue(int32_t DataCol, int32_t DataRow);
    virtual void SetCellValue(int32_t DataCol, int32_t DataRow, const Variant &Value);
    void SetCellPText(int32_t DataCol, int32_t DataRow, const char *Text);
    Variant GetDataValue(int32_t DataCol, int32_t DataRow, TtsControlType ControlType);
    void SetDataValue(int32_t DataCol, int32_t DataRow, TtsControlType ControlType,
                      const Variant &Value);
    Variant CheckPictureValue(int32_t DataCol, int32_t DataRow, TtsControlType ControlType,
                              const Variant &Value);
    virtual void CheckGridData(int32_t DataCol, int32_t DataRow);
    // Drops the current cell's copy of its value, so that it is read anew
    // from the cell (after a change of what the cell may hold).
    virtual void ReloadCurrentCell();
    void DeleteColData(int32_t First, int32_t Last);
    void DeleteRowData(int32_t First, int32_t Last);
    void FreeGridData();
    bool StoreData() const { return FStore != nullptr; }
    virtual void SetStoreData(bool Value);
    Tts2DStorage *Store() const { return FStore.get(); }
    TStringList &ImageListIds() { return FImageListIds; }
    bool InCellLoaded() const;
    TCheckBoxState GetCellCheckBoxState(int32_t DataCol, int32_t DataRow);
    void SetCellCheckBoxState(int32_t DataCol, int32_t DataRow, TCheckBoxState State);

    // The shared off-screen canvas for drawing one cell outside a paint.
    bool PrepareCanvas(const TRect &R);
    void CanvasToScreen(const TRect &R);
    bool CanvasPrepared() const { return FCanvasPrepared; }

    // ---- Effective cell properties --------------------------------------------
    TColor GiveCellColor(int32_t DataCol, int32_t DataRow, bool Is3D);
    virtual TFont *GiveCellFont(int32_t DataCol, int32_t DataRow);
    TFont *GiveHeadingFont(int32_t DataCol);
    TtsWordWrap GiveCellWordWrap(int32_t DataCol, int32_t DataRow);
    TtsWordWrap GiveHeadingWordWrap(int32_t DataCol);
    TtsHorzAlignment GiveCellHorzAlignment(int32_t DataCol, int32_t DataRow);
    TtsHorzAlignment GiveHeadingHorzAlignment(int32_t DataCol);
    TAlignment GiveCellAlignment(int32_t DataCol, int32_t DataRow);
    TtsVertAlignment GiveCellVertAlignment(int32_t DataCol, int32_t DataRow);
    TtsVertAlignment GiveHeadingVertAlignment(int32_t DataCol);
    bool GiveCell3D(int32_t DataCol, int32_t DataRow);
    AnsiString GiveCellMaskName(int32_t DataCol, int32_t DataRow);
    virtual TtsControlType GiveCellControlType(int32_t DataCol, int32_t DataRow);
    TtsButtonType GiveCellButton(int32_t DataCol, int32_t DataRow, TtsDropDownStyle &Style);
    TtsButtonType GiveCellButtonType(int32_t DataCol, int32_t DataRow);
    TtsDropDownStyle GiveCellDropDownStyle(int32_t DataCol, int32_t DataRow);
    virtual TtsSpinOptions GiveCellSpinOptions(int32_t DataCol, int32_t DataRow);
    virtual double GiveCellSpinIncrement(int32_t DataCol, int32_t DataRow);
    TtsDrawOption GiveCellStretchPicture(int32_t DataCol, int32_t DataRow);
    TtsDrawOption GiveCellShrinkPicture(int32_t DataCol, int32_t DataRow);
    TtsDrawOption GiveCellCenterPicture(int32_t DataCol, int32_t DataRow);
    TtsDrawOption GiveCellKeepAspectRatio(int32_t DataCol, int32_t DataRow);
    virtual AnsiString GiveCellCheckBoxValues(int32_t DataCol, int32_t DataRow);
    bool DrawCell3D(int32_t DataCol, int32_t DataRow);
    virtual AnsiString CurCellMaskName();
    virtual TtsControlType CurCellControlType();
    virtual AnsiString CurCellCheckBoxValues();
    // Whether the cell is read-only by cell, row or column.
    bool CellIsReadOnly(int32_t DataCol, int32_t DataRow);

    // ---- Row property family ---------------------------------------------------
    virtual TColor GetRowColor(int32_t DataRow);
    virtual void SetRowColor(int32_t DataRow, TColor Value);
    virtual TFont *GetRowFont(int32_t DataRow);
    virtual void SetRowFont(int32_t DataRow, const TFont *Value);
    virtual bool GetRowParentFont(int32_t DataRow);
    virtual void SetRowParentFont(int32_t DataRow, bool Value);
    virtual int32_t GetRowHeight(int32_t DataRow);
    virtual void SetRowHeight(int32_t DataRow, int32_t Value);
    virtual bool IsRowVisible(int32_t DataRow) const;
    virtual void SetRowVisible(int32_t DataRow, bool Value);
    virtual TtsHorzAlignment GetRowHorzAlignment(int32_t DataRow);
    virtual void SetRowHorzAlignment(int32_t DataRow, TtsHorzAlignment Value);
    virtual TtsVertAlignment GetRowVertAlignment(int32_t DataRow);
    virtual void SetRowVertAlignment(int32_t DataRow, TtsVertAlignment Value);
    virtual TAlignment GetRowAlignment(int32_t DataRow);
    virtual void SetRowAlignment(int32_t DataRow, TAlignment Value);
    virtual bool GetRowAlign(int32_t DataRow);
    virtual void SetRowAlign(int32_t DataRow, bool Value);
    virtual TtsButtonType GetRowButtonType(int32_t DataRow);
    virtual void SetRowButtonType(int32_t DataRow, TtsButtonType Value);
    virtual TtsWordWrap GetRowWordWrap(int32_t DataRow);
    virtual void SetRowWordWrap(int32_t DataRow, TtsWordWrap Value);
    virtual bool IsRowReadOnly(int32_t DataRow) const;
    virtual void SetRowReadOnly(int32_t DataRow, bool Value);
    virtual bool GetRowIs3D(int32_t DataRow);
    virtual void SetRowIs3D(int32_t DataRow, bool Value);
    virtual AnsiString GetRowMaskName(int32_t DataRow);
    virtual void SetRowMaskName(int32_t DataRow, AnsiString Value);
    virtual TtsControlType GetRowControlType(int32_t DataRow);
    virtual void SetRowControlType(int32_t DataRow, TtsControlType Value);
    virtual TtsSpinOptions GetRowSpinOptions(int32_t DataRow);
    virtual void SetRowSpinOptions(int32_t DataRow, TtsSpinOptions Value);
    virtual double GetRowSpinIncrement(int32_t DataRow);
    virtual void SetRowSpinIncrement(int32_t DataRow, double Value);
    virtual TtsDropDownStyle GetRowDropDownStyle(int32_t DataRow);
    virtual void SetRowDropDownStyle(int32_t DataRow, TtsDropDownStyle Value);
    virtual TtsDrawOption GetRowStretchPicture(int32_t DataRow);
    virtual void SetRowStretchPicture(int32_t DataRow, TtsDrawOption Value);
    virtual bool GetRowChanged(int32_t DataRow);
    virtual void SetRowChanged(int32_t DataRow, bool Value);
    bool IsRowChanged(int32_t DataRow) const;
    bool IsRowSelected(int32_t DataRow) const;
    bool RowMoving() const { return FRowMoving; }
    void SetRowMoving(bool Value) { FRowMoving = Value; }
    void AssignRowFont(int32_t DataRow);
    void ResetRowFont(int32_t DataRow);

    // ---- Cell property family --------------------------------------------------
    virtual TColor GetCellColor(int32_t DataCol, int32_t DataRow);
    virtual void SetCellColor(int32_t DataCol, int32_t DataRow, TColor Value);
    virtual TFont *GetCellFont(int32_t DataCol, int32_t DataRow);
    virtual void SetCellFont(int32_t DataCol, int32_t DataRow, const TFont *Value);
    virtual bool GetCellParentFont(int32_t DataCol, int32_t DataRow);
    virtual void SetCellParentFont(int32_t DataCol, int32_t DataRow, bool Value);
    TAlignment GetCellAlignment(int32_t DataCol, int32_t DataRow);
    void SetCellAlignment(int32_t DataCol, int32_t DataRow, TAlignment Value);
    bool GetCellAlign(int32_t DataCol, int32_t DataRow);
    void SetCellAlign(int32_t DataCol, int32_t DataRow, bool Value);
    virtual TtsHorzAlignment GetCellHorzAlignment(int32_t DataCol, int32_t DataRow);
    virtual void SetCellHorzAlignment(int32_t DataCol, int32_t DataRow, TtsHorzAlignment Value);
    virtual TtsVertAlignment GetCellVertAlignment(int32_t DataCol, int32_t DataRow);
    virtual void SetCellVertAlignment(int32_t DataCol, int32_t DataRow, TtsVertAlignment Value);
    virtual bool GetCellIs3D(int32_t DataCol, int32_t DataRow);
    virtual void SetCellIs3D(int32_t DataCol, int32_t DataRow, bool Value);
    virtual TtsReadOnly IsCellReadOnly(int32_t DataCol, int32_t DataRow);
    virtual void SetCellReadOnly(int32_t DataCol, int32_t DataRow, TtsReadOnly Value);
    virtual TtsWordWrap GetCellWordWrap(int32_t DataCol, int32_t DataRow);
    virtual void SetCellWordWrap(int32_t DataCol, int32_t DataRow, TtsWordWrap Value);
    virtual TtsButtonType GetCellButtonType(int32_t DataCol, int32_t DataRow);
    virtual void SetCellButtonType(int32_t DataCol, int32_t DataRow, TtsButtonType Value);
    virtual TtsDropDownStyle GetCellDropDownStyle(int32_t DataCol, int32_t DataRow);
    virtual void SetCellDropDownStyle(int32_t DataCol, int32_t DataRow, TtsDropDownStyle Value);
    virtual AnsiString GetCellMaskName(int32_t DataCol, int32_t DataRow);
    virtual void SetCellMaskName(int32_t DataCol, int32_t DataRow, const AnsiString &Value);
    virtual bool GetCellParentCombo(int32_t DataCol, int32_t DataRow);
    virtual TtsDrawOption GetCellStretchPicture(int32_t DataCol, int32_t DataRow);
    virtual void SetCellStretchPicture(int32_t DataCol, int32_t DataRow, TtsDrawOption Value);
    virtual TtsDrawOption GetCellShrinkPicture(int32_t DataCol, int32_t DataRow);
    virtual void SetCellShrinkPicture(int32_t DataCol, int32_t DataRow, TtsDrawOption Value);
    virtual TtsDrawOption GetCellCenterPicture(int32_t DataCol, int32_t DataRow);
    virtual void SetCellCenterPicture(int32_t DataCol, int32_t DataRow, TtsDrawOption Value);
    virtual TtsDrawOption GetCellKeepAspectRatio(int32_t DataCol, int32_t DataRow);
    virtual void SetCellKeepAspectRatio(int32_t DataCol, int32_t DataRow, TtsDrawOption Value);
    virtual TtsControlType GetCellControlType(int32_t DataCol, int32_t DataRow);
    virtual void SetCellControlType(int32_t DataCol, int32_t DataRow, TtsControlType Value);
    virtual TtsSpinOptions GetCellSpinOptions(int32_t DataCol, int32_t DataRow);
    virtual void SetCellSpinOptions(int32_t DataCol, int32_t DataRow, TtsSpinOptions Value);
    virtual double GetCellSpinIncrement(int32_t DataCol, int32_t DataRow);
    virtual void SetCellSpinIncrement(int32_t DataCol, int32_t DataRow, double Value);
    int32_t GetCellTag(int32_t DataCol, int32_t DataRow);
    void SetCellTag(int32_t DataCol, int32_t DataRow, int32_t Value);
    TObject *GetCellData(int32_t DataCol, int32_t DataRow);
    void SetCellData(int32_t DataCol, int32_t DataRow, TObject *Value);
    void AssignCellFont(int32_t DataCol, int32_t DataRow);
    void ResetCellFont(int32_t DataCol, int32_t DataRow);

    // ---- Cell elements, index lists and resets ----------------------------------
    TtsCellElement *GetCellElement(int32_t DataCol, int32_t DataRow, bool Check);
    virtual TtsCellElement *CreateCellElement(int32_t DataCol, int32_t DataRow);
    TtsCellPropSet *GetCellPropSet() const { return FCellPropSet.get(); }
    virtual void AddToPropList(const TtsCellElement *Element);
    virtual void DeleteFromPropList(const TtsCellElement *Element);
    void ResizeCellPropArrays(int32_t OldColCount, int32_t OldRowCount);
    TtsIntegerSet *ColPropRows(int32_t DataCol) const;
    TtsIntegerSet *RowPropCols(int32_t DataRow) const;
    virtual void ResetLastCell() { FLastCellValid = false; }
    virtual void UpdateCellFonts();
    static bool IsDrawProp(TtsProperty Prop);
    void ResetColProperties(TtsProperties Props);
    virtual void ResetRowProperties(TtsProperties Props);
    virtual void ResetCellProperties(TtsProperties Props);
    void ResetProperties(TtsProperties Props);
    virtual TtsCoordList &CellFontList() { return FCellFonts; }
    virtual TtsIntegerList &ColFontList() { return FColFonts; }
    virtual TtsIntegerList &RowFontList() { return FRowFonts; }

    // ---- Modes and grid-wide settings --------------------------------------------
    TtsGridMode GridMode() const { return FGridMode; }
    virtual void SetGridMode(TtsGridMode Value);
    TtsEditMode EditMode() const { return FEditMode; }
    virtual void SetEditMode(TtsEditMode Value);
    TtsGridStatus GridStatus() const;
    TtsMouseStatus MouseStatus() const;
    TtsRowSelectMode RowSelectMode() const { return FRowSelectMode; }
    void SetRowSelectMode(TtsRowSelectMode Value);
    TtsColSelectMode ColSelectMode() const { return FColSelectMode; }
    void SetColSelectMode(TtsColSelectMode Value) { FColSelectMode = Value; }
    virtual TtsCellSelectMode GetCellSelectMode() const { return FCellSelectMode; }
    virtual void SetCellSelectMode(TtsCellSelectMode Value) { FCellSelectMode = Value; }
    bool SelectFixed() const { return FSelectFixed; }
    void SetSelectFixed(bool Value);
    TtsRowChangedIndicator RowChangedIndicator() const { return FRowChangedIndicator; }
    virtual void SetRowChangedIndicator(TtsRowChangedIndicator Value);

    int32_t FixedColCount() const { return FFixedColCount; }
    void SetFixedColCount(int32_t Value);
    int32_t FixedRowCount() const { return FFixedRowCount; }
    void SetFixedRowCount(int32_t Value);
    virtual int32_t FixedColsInUse() const { return FFixedColsInUse; }
    virtual int32_t FixedRowsInUse() const { return FFixedRowsInUse; }
    int32_t FixedWidth() const { return FFixedWidth; }
    int32_t FixedHeight() const { return FFixedHeight; }
    int32_t CalcHorzFixedWidth();
    int32_t CalcVertFixedHeight();
    void CheckFixedCols();
    void CheckFixedRows();

    bool GetRowBarOn() const;
    void SetRowBarOn(bool Value);
    int32_t GetRowBarWidth() const;
    void SetRowBarWidth(int32_t Value);
    virtual bool GetHeadingOn() const;
    virtual void SetHeadingOn(bool Value);
    int32_t GetHeadingHeight() const;
    void SetHeadingHeight(int32_t Value);
    // The remembered row bar width and heading height.
    virtual void RowBarWidthChanged(int32_t Value);
    virtual void HeadingHeightChanged(int32_t Value);

    TtsGridLines GridLines() const { return FGridLines; }
    void SetGridLines(TtsGridLines Value);
    bool HorzLinesOn() const { return FHorzLines; }
    bool VertLinesOn() const { return FVertLines; }
    TtsDrawOverlap DrawOverlap() const { return FDrawOverlap; }
    void SetDrawOverlap(TtsDrawOverlap Value);

    TColor LineColor() const { return FLineColor; }
    void SetLineColor(TColor Value);
    TColor FixedLineColor() const { return FFixedLineColor; }
    void SetFixedLineColor(TColor Value);
    TColor HeadingColor() const { return FHeadingColor; }
    void SetHeadingColor(TColor Value);
    TColor EditColor() const { return FEditColor; }
    void SetEditColor(TColor Value);
    TColor EditFontColor() const { return FEditFontColor; }
    void SetEditFontColor(TColor Value);
    TColor SelectionColor() const { return FSelectionColor; }
    void SetSelectionColor(TColor Value);
    TColor SelectionFontColor() const { return FSelectionFontColor; }
    void SetSelectionFontColor(TColor Value);
    TtsSelectionType SelectionType() const { return FSelectionType; }
    void SetSelectionType(TtsSelectionType Value);
    TtsFocusBorder FocusBorder() const { return FFocusBorder; }
    void SetFocusBorder(TtsFocusBorder Value);
    TColor FocusColor() const { return FFocusColor; }
    void SetFocusColor(TColor Value);
    TColor FocusBorderColor() const { return FFocusBorderColor; }
    void SetFocusBorderColor(TColor Value);
    TColor FocusFontColor() const { return FFocusFontColor; }
    void SetFocusFontColor(TColor Value);
    TColor TransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(TColor Value);

    // Sizes of the default buttons and of the spin buttons; a change makes
    // the buttons that follow them again at their next use.
    int32_t DefaultButtonHeight() const { return FDefaultButtonHeight; }
    void SetDefaultButtonHeight(int32_t Value);
    int32_t DefaultButtonWidth() const { return FDefaultButtonWidth; }
    void SetDefaultButtonWidth(int32_t Value);
    int32_t SpinButtonHeight() const { return FSpinButtonHeight; }
    void SetSpinButtonHeight(int32_t Value);
    int32_t SpinButtonWidth() const { return FSpinButtonWidth; }
    void SetSpinButtonWidth(int32_t Value);
    TtsWordWrap WordWrap() const { return FWordWrap; }
    void SetWordWrap(TtsWordWrap Value);
    TtsWordWrap HeadingWordWrap() const { return FHeadingWordWrap; }
    void SetHeadingWordWrap(TtsWordWrap Value);
    TtsHorzAlignment HorzAlignment() const { return FHorzAlignment; }
    void SetHorzAlignment(TtsHorzAlignment Value);
    TtsVertAlignment VertAlignment() const { return FVertAlignment; }
    void SetVertAlignment(TtsVertAlignment Value);
    TtsHorzAlignment HeadingHorzAlignment() const { return FHeadingHorzAlignment; }
    void SetHeadingHorzAlignment(TtsHorzAlignment Value);
    TtsVertAlignment HeadingVertAlignment() const { return FHeadingVertAlignment; }
    void SetHeadingVertAlignment(TtsVertAlignment Value);
    TtsVertAlignment RowBarAlignment() const { return FRowBarAlignment; }
    void SetRowBarAlignment(TtsVertAlignment Value);
    TtsHeadingButton HeadingButton() const { return FHeadingButton; }
    void SetHeadingButton(TtsHeadingButton Value);
    bool Is3D() const { return FIs3D; }
    void SetIs3D(bool Value);
    bool Heading3D() const { return FHeading3D; }
    void SetHeading3D(bool Value);
    bool ReadOnlyButton() const { return FReadOnlyButton; }
    void SetReadOnlyButton(bool Value);
    bool ThumbTracking() const { return FThumbTracking; }
    void SetThumbTracking(bool Value);

    TtsCheckBoxStyle CheckBoxStyle() const { return FCheckBoxStyle; }
    void SetCheckBoxStyle(TtsCheckBoxStyle Value);
    AnsiString CheckBoxValues() const { return FCheckBoxValues; }
    void SetCheckBoxValues(const AnsiString &Value);

    bool StretchPicture() const { return FStretchPicture; }
    void SetStretchPicture(bool Value);
    bool ShrinkPicture() const { return FShrinkPicture; }
    void SetShrinkPicture(bool Value);
    bool CenterPicture() const { return FCenterPicture; }
    void SetCenterPicture(bool Value);
    bool KeepAspectRatio() const { return FKeepAspectRatio; }
    void SetKeepAspectRatio(bool Value);

    virtual TFont *HeadingFont() const { return FHeadingFont.get(); }
    void SetHeadingFont(const TFont *Value);
    bool HeadingParentFont() const { return FHeadingParentFont; }
    void SetHeadingParentFont(bool Value);

    bool AlwaysShowEditor() const { return FAlwaysShowEditor; }
    // Switched on, the editor opens on the current cell (unless a cell
    // edit is open); switched off, it closes with the whole text selected.
    void SetAlwaysShowEditor(bool Value);
    bool AlwaysShowFocus() const { return FAlwaysShowFocus; }
    void SetAlwaysShowFocus(bool Value) { FAlwaysShowFocus = Value; }
    TScrollStyle AlwaysShowScrollBar() const { return FAlwaysShowScrollBar; }
    void SetAlwaysShowScrollBar(TScrollStyle Value) { SetGridAlwaysShowScrollBar(Value); }
    bool SkipReadOnly() const { return FSkipReadOnly; }
    void SetSkipReadOnly(bool Value) { FSkipReadOnly = Value; }
    // The scroll bars the grid shows itself; the base grid's own are off.
    TScrollStyle ScrollBars() const { return FScrollBarsValue; }
    void SetScrollBars(TScrollStyle Value) { SetGridScrollBars(Value); }
    bool LoadFieldState() const { return FLoadFieldState; }
    void SetLoadFieldState(bool Value) { FLoadFieldState = Value; }
    bool AutoScale() const { return FAutoScale; }
    void SetAutoScale(bool Value);

    // Fields only stored.
    bool CheckMouseFocus = true;
    bool ColMoving = true;
    TCursor DragCursor = -12;
    AnsiString ExportDelimiter = ",";
    AnsiString PrintTitle;
    bool PrintTotals = true;
    int32_t PrintCols = 0;
    bool PrintWithGridFormats = true;
    bool ProvideGridMenu = false;
    bool AlwaysDetectButton = false;
    int32_t PrintLinesPerPage = 40;
    TtsPrintMode PrintOrientation = pmLandscape;
    TtsResizeCols ResizeCols = rcSingle;
    bool ResizeColsInGrid = false;
    TtsResizeRows ResizeRows = rrAll;
    bool ResizeRowsInGrid = false;
    TtsScrollSpeed ScrollSpeed = spVariable;
    TCursor SelectedAreaCursor = 0;
    int32_t SpinRepeatDelay = 80;
    int32_t SpinStartDelay = 500;
    bool TabRowWrap = true;
    bool WantTabs = true;
    bool FlatButtons = true;
    bool RowBarIndicator = true;
    int32_t ButtonEdgeWidth = 2;
    TtsInactiveButtonState InactiveButtonState = ibsBackGround;

    // The control settings the grid publishes as plain values.
    TControlFields ControlFields;

    // The components the grid links to; the image list, mask, date-time and
    // report code gives them their effect.
    TComponent *DateTimeDef() const { return FDateTimeDef; }
    // The grid registers with the definition it names, so that a freed
    // definition is forgotten (TtsBaseGridDateTime.cpp).
    void SetDateTimeDef(TComponent *Value);
    // A definition the grid names is going: every reference to it goes.
    virtual void DateTimeDefDeleted(TComponent *Definition);
    // The grid links to its image list and mask definitions, so that it
    // hears when they change or go (TtsBaseGridLinks.cpp).
    TComponent *ImageList() const { return FImageList; }
    void SetImageList(TComponent *Value);
    virtual void ImageChanged(TtsImage *Image);
    virtual void ImageListDeleted();
    virtual TComponent *GetMaskDefs() const { return FMaskDefs; }
    virtual void SetMaskDefs(TComponent *Value);
    virtual void MaskDefsDeleted();
    TComponent *GridReport() const { return FGridReport; }
    // A report of another form may go first: the grid is told and forgets
    // it.
    void SetGridReport(TComponent *Value);

    virtual AnsiString GetVersion() const { return SGridVersion; }
    virtual void SetVersion(const AnsiString &) {}

    // ---- Copying ----------------------------------------------------------------
    void Assign(const TPersistent *Source) override;
    // The older "EditMode" a stream may still carry becomes the grid mode.
    void DefineProperties(TFiler &Filer) override;
    // Copies the named kinds of properties (bit i for TtsPropKind i) from
    // another grid, with its values when AssignData.
    virtual void AssignPropKinds(const TtsBaseGrid *Source, TtsPropKinds Kinds, bool AssignData);
    // Returns the named kinds to the defaults of a fresh grid of this class.
    void ResetPropKinds(TtsPropKinds Kinds);
    virtual void AssignProperties(const TtsBaseGrid *Source, const AnsiString &Exclude);
    virtual void AssignColProperties(const TtsBaseGrid *Source);
    virtual void AssignRowProperties(const TtsBaseGrid *Source);
    void AssignRowOrder(const TtsBaseGrid *Source, bool Moved);
    virtual void AssignChangedRows(const TtsBaseGrid *Source);
    virtual void AssignCellProperties(const TtsBaseGrid *Source);
    virtual void AssignSelections(const TtsBaseGrid *Source, TtsPropKinds Kinds);
    virtual void AssignGridData(const TtsBaseGrid *Source);
    virtual void CopyData(const TtsBaseGrid *Source);
    void CheckGridStatus();
    // A new, hidden grid of this grid's own class, for resets and copies.
    virtual TtsBaseGrid *CreateSameGrid(TComponent *AOwner) const;

    // ---- Saved layouts (TtsBaseGridLayoutStore.cpp) ---------------------------------
    // While the layout carrier writes the grid's own properties it raises
    // this count, so that the grid writes neither its collections nor its
    // values: the carrier writes those itself.
    void SetSaveAllProps(bool Value);
    bool GetSaveAllProps() const { return FSaveAllPropsCount == 0; }
    bool LayoutReading() const { return FLayoutReading; }
    bool LayoutWriting() const { return FLayoutWriting; }
    // How the columns of the layout being loaded find the grid's columns;
    // cmaNone outside a load.
    TtsColMatch LoadColMatch() const;
    virtual TtsGridStreamComponent *CreateStreamComponent();
    virtual void SaveToStream(TStream &Stream, bool SaveData);
    virtual void SavePropToStream(TStream &Stream, TtsPropKinds Kinds, TtsProperties Props,
                                  bool SaveData);
    // Files are written beside the target and take its name at the end, so
    // a failed save leaves the old layout whole.
    void SaveToFile(const AnsiString &FileName, bool SaveData);
    virtual void SavePropToFile(const AnsiString &FileName, TtsPropKinds Kinds, TtsProperties Props,
                                bool SaveData);
    virtual void SaveToRegistry(const AnsiString &Key, const AnsiString &ValueName,
                                const AnsiString &FileName, bool SaveData);
    virtual void SavePropToRegistry(const AnsiString &Key, const AnsiString &ValueName,
                                    const AnsiString &FileName, TtsPropKinds Kinds,
                                    TtsProperties Props, bool SaveData);
    virtual void LoadFromStream(TStream &Stream, TtsColMatch ColMatch);
    virtual void LoadFromFile(const AnsiString &FileName, TtsColMatch ColMatch);
    // Whether a layout was found under the key's value.
    virtual bool LoadFromRegistry(const AnsiString &Key, const AnsiString &ValueName,
                                  TtsColMatch ColMatch);
    bool ReadStreamFromRegistry(TRegistry &Registry, const AnsiString &ValueName,
                                TtsColMatch ColMatch);
    bool ReadFileFromRegistry(TRegistry &Registry, const AnsiString &ValueName,
                              TtsColMatch ColMatch);
    // The two properties older form descriptions still carry.
    virtual void ReadEditMode(TReader &Reader);
    virtual void ReadHeadingAlignment(TReader &Reader);
    // 0 left, 1 right, 2 centre; the heading's horizontal alignment follows.
    int32_t HeadingAlignment() const { return FHeadingAlignment; }
    void SetHeadingAlignment(int32_t Value);
    // "ColWidths", "RowHeights", "EditMode", "HeadingAlignment",
    // "ImageListIds", the column, row and cell items and "Data".
    void DefineLayoutProperties(TFiler &Filer);
    virtual bool StoreCols() const { return true; }
    virtual bool StoreRows() const { return true; }

    // ---- Print, export and the grid menu (TtsBaseGridPrint.cpp) ----------------------
    // The published grid prints through its report component and exports
    // through the save dialog.
    virtual void Print();
    virtual void PrintPreview();
    virtual void ExportGrid();
    // The grid's own menu, made on first use; none at first.
    TPopupMenu *GridMenu() const { return FGridMenu; }
    virtual void ConfigureGridMenu();
    virtual void AddGridMenuItems(TPopupMenu *Menu);
    virtual void ShowGridMenu(int32_t X, int32_t Y);
    void OnPreviewGridClick(TObject *Sender);
    void OnPrintGridClick(TObject *Sender);
    void OnExportGridClick(TObject *Sender);
    // The tag of the menu items the grid adds.
    static constexpr int32_t GridMenuTag = 999;

    // ---- Combo lists (TtsBaseGridCombo.cpp) ------------------------------------------
    // The grid's own combo settings, made on first use.
    TtsCombo *GetCombo();
    bool HasCombo() const { return FCombo != nullptr; }
    // A new list for a combo of this grid.
    virtual TtsComboGrid *CreateComboGrid();
    // Gives a new list the grid's looks and the settings of a list.
    virtual void InitializeComboSettings(TtsComboGrid *ComboGrid);
    // The default list settings of a new combo; the list keeps no values of
    // its own until the program turns StoreData on.
    virtual void InitCombo(TtsCombo *Combo);

    // ---- Combo, date-time and button settings of columns, rows and cells ----------
    // (TtsBaseGridCellParts.cpp) Which settings apply to a cell, the row and
    // cell accessors for them, and the marks of what was last applied, which
    // the parts clear when their settings change or go.
    virtual TtsCombo *CreateCombo();
    virtual TtsCombo *GiveCellCombo(int32_t DataCol, int32_t DataRow);
    virtual TtsCombo *ActiveCombo(int32_t DataCol, const Variant &DataRow);
    virtual TComponent *GiveCellDateTime(int32_t DataCol, int32_t DataRow);
    TtsCombo *LastUsedCombo() const;
    bool ComboInitDone() const;

    // ---- The drop-down list's life (TtsGridComboDropDown.cpp; the grid's side in
    // TtsBaseGridCombo.cpp) -----------------------------------------------------------
    // The list the combo events name: the grid's combo's, none before the
    // grid has a combo.
    TtsComboGrid *ActiveComboGrid();
    // The borderless form the list shows in, made on first use.
    TtsDropDownForm *GetComboForm();
    // The combo settings that apply to a cell: its own, its column's or its
    // row's; none means the grid's combo with default settings.
    virtual void InitializeDropDownForm(TtsDropDownForm *Form);
    // Whether a cell may open a drop-down of one of the button types.
    bool CanDropDown(int32_t DataCol, int32_t DataRow, std::initializer_list<TtsButtonType> Types);
    void ShowCombo();
    void DisplayCombo(int32_t DataCol, int32_t DataRow);
    void HideCombo() { CheckDropDownOff(false); }
    // F4 and Alt+Down: presses the current cell's drop-down button.
    bool KeyDropDown();
    bool KeyDropDownCombo();
    bool KeyDropDownDateTime();
    virtual void ComboInit(int32_t DataCol, int32_t DataRow);
    virtual void InitComboData() {}
    virtual void ComboDropDown(int32_t DataCol, int32_t DataRow);
    void ComboRollUp();
    virtual void ActivateComboInit(int32_t DataCol, int32_t DataRow);
    virtual void ActivateComboDropDown(int32_t DataCol, int32_t DataRow);
    virtual void ActivateComboRollUp(int32_t DataCol, int32_t DataRow);
    bool TurnComboOff(bool ActivateForm, bool UpdateNow);
    void CheckDropDownOff(bool ActivateForm);
    virtual bool ComboVisible();
    bool DropDownVisible();
    int32_t ComboDataCol() const { return FComboDataCol; }
    int32_t ComboDataRow() const { return FComboDataRow; }
    // Sizes: the list's width for its drop-down columns and height for its
    // drop-down rows.
    virtual int32_t ComboInitWidth(TtsComboGrid *List, int32_t ACols);
    virtual int32_t ComboInitHeight(TtsComboGrid *List, int32_t ARows);
    void GetComboGridExtents(TtsComboGrid *List, int32_t ACols, int32_t ARows, int32_t &AHeight,
                             int32_t &AWidth);
    virtual void SetComboGridExtents(int32_t ACols, int32_t ARows);
    virtual void SetComboFormExtents();
    void SetComboFormGridExtents(TtsComboGrid *List, int32_t AWidth, int32_t AHeight);
    void UpdateComboExtents(int32_t ACols, int32_t ARows, bool Force);
    void InitComboColWidth(int32_t AWidth);
    // Moves the point so that a window of Size stays on the work area:
    // left when it passes the right edge, above the cell when it passes the
    // bottom.
    virtual void PositionDropDownForm(int32_t DataCol, int32_t DataRow, TPoint &Point, TPoint Size);
    int32_t TotalColWidth();
    // A click in the list (or Enter in it) picks its current row.
    void ComboClickCell(TtsComboGrid *List, int32_t DownCol, int32_t DownRow, int32_t UpCol,
                        int32_t UpRow);
    virtual void GetComboValue(int32_t ValueCol, int32_t DataCol, int32_t DataRow, Variant &Value);
    virtual bool IsLookupCombo() { return false; }
    virtual void SetComboValue(const Variant &Value);
    virtual void SetCurrentValue(const Variant &Value, bool SelectText, bool Flag);
    void ResetCombo();
    virtual void ResetComboInit(bool ResetSettings);
    virtual void CheckResetComboInit(TtsCombo *Combo, bool ResetSettings);
    void ResetLastUsedCombo();
    virtual void CheckLastUsedCombo(TtsCombo *Combo);
    void SetComboPoint();
    bool CaptureToCombo() const;
    // A drag from the combo button into the list: the list takes the mouse.
    void MouseCaptureToCombo();
    // Enter, Escape and Tab while the list is open; true when consumed.
    bool ProcessKeyDownCombo(uint16_t &Key, TShiftState Shift);
    // A typed character in a cell whose list takes no free text.
    void ProcessKeyDropDownList(char Key);

    // The list side of a drag from the combo button: a row selection starts
    // on its current cell as if the button had gone down there.
    void StartComboListDrag();

    // ---- Searching the list (TtsGridComboSearch.cpp; the grid's side in
    // TtsBaseGridCombo.cpp) -----------------------------------------------------------
    // Comparisons of a list value (A) with looked-for text (B) over at most
    // MaxLen bytes, cut back to whole characters: <0, 0, >0.
    int32_t CompCaseSensitive(const AnsiString &A, const AnsiString &B, int32_t MaxLen);
    int32_t CompCaseInsensitive(const AnsiString &A, const AnsiString &B, int32_t MaxLen);
    int32_t CompOwn(const AnsiString &A, const AnsiString &B, int32_t MaxLen);
    int32_t ComboCompare(const AnsiString &A, const AnsiString &B, int32_t MaxLen);
    bool ComboValueEqual(const AnsiString &A, const AnsiString &B);
    void SearchBinary(int32_t Lo, int32_t Hi, bool &Found, int32_t &Row, int32_t &MaxLen,
                      const AnsiString &Text);
    void SearchLinear(int32_t Lo, int32_t Hi, bool &Found, int32_t &Row, const AnsiString &Text);
    int32_t FindComboRow(const AnsiString &Text, bool FullLength, bool &Found);
    int32_t FindNextComboRow(const AnsiString &Char, bool &Found);
    int32_t FindComboFirstChar(const AnsiString &Char, bool &Found);
    int32_t FindComboString(const AnsiString &Char, bool &Found);
    void SetComboRow(int32_t Row);
    virtual void PositionComboRow();
    virtual Variant PositionDropDownList(const AnsiString &Char);
    virtual bool PositionAutoFill(bool Exiting);
    void SetAutoFillValue(const Variant &Value, TtsConvertCase ConvertCase, bool Exiting);
    void CheckSetAutoFillValue();
    // After a change of the in-cell editor's text: completes typed text from
    // the list and keeps the list on the row of the text.
    void ComboFollowsText(bool Typed);
    void ResetComboSearchValue();
    void CheckResetComboSearchValue();
    const AnsiString &ComboSearchText() const;
    // The list value of a data row in the value column, as text.
    AnsiString ComboRowValue(int32_t Row);
    // The text of the current cell, as the in-cell editor holds it.
    virtual AnsiString CurrentCellText();
    // Whether the current cell holds an edited value for a data cell.
    bool CurrentCellValueSet(int32_t DataCol, int32_t DataRow) const;

    // ---- The date-time drop-down (TtsGridDateTimeDropDown.cpp; the grid's
    // side in TtsBaseGridDateTime.cpp) ----------------------------------------------
    TtsDropDownForm *GetDateTimeForm();
    TtsDateTimeDefComponent *DateTimePicker() const;
    void CheckCreateDateTime(int32_t DataCol, int32_t DataRow);
    void DateTimeInit(int32_t DataCol, int32_t DataRow, TtsButtonType ButtonType);
    void ShowDateTime();
    void DisplayDateTime(int32_t DataCol, int32_t DataRow);
    void HideDateTime() { CheckDropDownOff(false); }
    bool DateTimeButtonDown(int32_t DataCol, int32_t DataRow);
    void InternalShowDateTime(int32_t DataCol, int32_t DataRow);
    void InitDateTimeForm(TtsButtonType ButtonType);
    void SetdateTimeFormExtents(int32_t DataCol, int32_t DataRow);
    void SetDateTimeVisible();
    void PositionPopupForm(TPoint &Point, TPoint Size);
    void DateTimeDropDown(int32_t DataCol, int32_t DataRow);
    void DateTimeRollUp();
    virtual void ActivateDateTimeInit(int32_t DataCol, int32_t DataRow);
    virtual void ActivateDateTimeDropDown(int32_t DataCol, int32_t DataRow);
    virtual void ActivateDateTimeRollUp(int32_t DataCol, int32_t DataRow);
    virtual void ActivateDateTimeGetValue(int32_t DataCol, int32_t DataRow, Variant &Value);
    void DateTimeSelect(TObject *Sender);
    void DateTimeCancel(TObject *Sender);
    void SetDateTimeSelection();
    void CancelDateTimeSelection();
    void GetDateTimeValue(int32_t DataCol, int32_t DataRow, Variant &Value);
    virtual void GetCurrentDateTime(Variant &DateTime);
    bool TurnDateTimeOff(bool ActivateForm, bool UpdateNow);
    bool DateTimeVisible();
    bool IsDateTimeHandle(TWinControl *Window);
    bool DateTimeControlAssigned();
    bool DateTimeModal() const;
    TComponent *LastUsedDateTime() const;
    bool DateTimeInitDone() const;
    virtual void ResetDateTimeInit();
    virtual void CheckResetDateTimeInit(TComponent *Def);
    void ResetLastUsedDateTime();
    virtual void CheckLastUsedDateTime(TComponent *Def);
    // One registration with the definition per reference the grid's parts
    // hold (TtsBaseGridDateTime.cpp).
    virtual void AddDateTime(TComponent *Def);
    virtual void RemoveDateTime(TComponent *Def);
    void RemoveRowDateTimeDef(TComponent *Def);
    void RemoveCellDateTimeDef(TComponent *Def);

    virtual TtsCombo *GetRowCombo(int32_t DataRow);
    virtual void SetRowCombo(int32_t DataRow, TtsCombo *Value);
    virtual void AssignRowCombo(int32_t DataRow);
    void ResetRowCombo(int32_t DataRow) { SetRowCombo(DataRow, nullptr); }
    virtual bool GetRowParentCombo(int32_t DataRow);
    virtual void SetRowParentCombo(int32_t DataRow, bool Value);
    virtual TComponent *GetRowDateTimeDef(int32_t DataRow);
    virtual void SetRowDateTimeDef(int32_t DataRow, TComponent *Value);
    virtual TtsDrawOption GetRowShrinkPicture(int32_t DataRow);
    virtual void SetRowShrinkPicture(int32_t DataRow, TtsDrawOption Value);
    virtual TtsDrawOption GetRowCenterPicture(int32_t DataRow);
    virtual void SetRowCenterPicture(int32_t DataRow, TtsDrawOption Value);
    virtual TtsDrawOption GetRowKeepAspectRatio(int32_t DataRow);
    virtual void SetRowKeepAspectRatio(int32_t DataRow, TtsDrawOption Value);
    virtual bool GetRowAutoCreateFont(int32_t DataRow);
    virtual void SetRowAutoCreateFont(int32_t DataRow, bool Value);
    virtual bool GetRowSelected(int32_t DataRow);
    virtual void SetRowSelected(int32_t DataRow, bool Value);

    virtual TtsCombo *GetCellCombo(int32_t DataCol, int32_t DataRow);
    virtual void SetCellCombo(int32_t DataCol, int32_t DataRow, TtsCombo *Value);
    virtual void AssignCellCombo(int32_t DataCol, int32_t DataRow);
    void ResetCellCombo(int32_t DataCol, int32_t DataRow)
    {
        SetCellCombo(DataCol, DataRow, nullptr);
    }
    virtual void SetCellParentCombo(int32_t DataCol, int32_t DataRow, bool Value);
    virtual TComponent *GetCellDateTimeDef(int32_t DataCol, int32_t DataRow);
    virtual void SetCellDateTimeDef(int32_t DataCol, int32_t DataRow, TComponent *Value);
    virtual bool GetCellAutoCreateFont(int32_t DataCol, int32_t DataRow);
    virtual void SetCellAutoCreateFont(int32_t DataCol, int32_t DataRow, bool Value);
    void ResetCellTag(int32_t DataCol, int32_t DataRow) { SetCellTag(DataCol, DataRow, 0); }
    void ResetCellData(int32_t DataCol, int32_t DataRow) { SetCellData(DataCol, DataRow, nullptr); }

    // ---- Design mode, loading and errors ------------------------------------------
    virtual bool GetInDesignMode() const;
    bool SetInDesignMode(bool Value);
    bool IsComboGrid() const { return FComboGrid; }
    virtual TtsBaseGrid *GetParentGrid() const { return nullptr; }
    virtual bool CanActivateEvent() const;
    bool Reading() const { return FLayoutReading || InState(csReading) || InState(csLoading); }
    bool Writing() const { return FLayoutWriting || InState(csWriting); }
    virtual bool Destroying() const { return InState(csDestroying); }
    bool CreatingDefaults() const { return FCreatingDefaults; }

    [[noreturn]] virtual void InvalidOp(const AnsiString &Message) const;
    virtual void CheckRaise(const AnsiString &Message) const;
    virtual bool CheckIndex(TtsIndexType Kind, int32_t Index, int32_t High, int32_t Low) const;
    bool CheckGetCell() const;
    void CheckVarType(TtsControlType ControlType, const Variant &Value) const;
    // The name an error message starts with.
    AnsiString ErrorPrefix() const;

    // ---- Timers and the picture mask ------------------------------------------
    void StartTimer(uint32_t &Timer, uint32_t Id, bool Restart, uint32_t Interval);
    bool StopTimer(uint32_t &Timer);
    void StartButtonTimer();
    void StartSpinTimer(bool First);
    void CheckRestartSpinTimer();
    uint32_t ButtonTimer() const { return FButtonTimer; }
    // The interval the spin timer was last started with.
    void CheckPictureMask(bool Build);
    TBitmap *GetPictureColorMask();
    void InitPictureMaskColor(TColor Color);
    void CheckPictureMaskColor(TColor Color);

    // ---- Redraw requests ------------------------------------------------------------
    // What a cell shows may have changed beyond its stored value (a control
    // type): texts read from the grid and kept are read again.
    virtual void ShownChanged() { ++FShownChanges; }
    uint64_t ShownChanges() const { return FShownChanges; }
    // Redraws the display column when any of it is on screen.
    virtual bool CheckInvalidateCol(int32_t DisplayCol);
    virtual bool CheckInvalidateRow(int32_t DisplayRow);
    virtual void CheckInvalidateCell(int32_t DisplayCol, int32_t DisplayRow);
    bool Painting() const { return FPaintingGrid; }
    virtual bool FastAssign() const { return FFastAssign > 0; }

    // The in-cell control and the current cell's focus, filled in by the
    // editing and painting code; the parts call them at the moments given.
    virtual void RedisplayControl(bool Refresh);
    virtual void ClearCurrentFocusRect();
    virtual void DrawCurrentFocusRect();
    virtual bool CheckEndEdit(int32_t DataCol, int32_t DataRow);
    // The current column goes, ColsLeft data columns staying: the edit of
    // its cell ends, and with the last column the row's edit too, since no
    // cell would be left to end it. False when the edit refuses to end.
    bool EndEditAsColGoes(int32_t ColsLeft);
    virtual void SetControlMask();
    virtual void SetMaxTextLength(int32_t DataCol);
    virtual void SetControlCheckBoxValues();
    virtual void InitDateTime();
    virtual void MoveToNewCol();
    virtual void MoveToNewRow();
    virtual void CheckTopLeft();
    virtual void SelectCols(int32_t From, int32_t To, bool Select);
    virtual void SelectRows(int32_t From, int32_t To, bool Select);
    virtual void SelectionsChanged();
    virtual void GridStatusChanged();
    virtual void CheckRowSelection(bool Redraw);
    virtual void ColResized(int32_t DataCol);
    virtual void RowResized(int32_t DataRow);
    virtual void DeleteAllAtCol(int32_t DataCol);
    virtual void DeleteAllAtRow(int32_t DataRow);
    virtual void CheckSetMask(int32_t DataCol, int32_t DataRow);
    virtual void DoColMoved(int32_t ToDisplayCol, int32_t Count, bool ByUser);
    virtual void DoRowMoved(int32_t ToDisplayRow, int32_t Count, bool ByUser);
    virtual void DoInsertCol(int32_t DataCol, bool ByUser);
    virtual void RowInserted(int32_t DataRow, bool ByUser);
    virtual void DoColCountChanged(int32_t OldCount, int32_t NewCount);
    virtual void DoRowCountChanged(int32_t OldCount, int32_t NewCount);
    // The cell-loaded event; the published grid fires it.
    virtual void CellLoadedEvent(int32_t DataCol, int32_t DataRow, Variant &Value,
                                 TtsControlType ControlType);

    // ---- Geometry, painting and cell drawing ----------------------------------------
    // Display positions and client pixels; without a window every measure is
    // 0, -1 or the empty rectangle.
    int32_t CalcColOffset(int32_t ACol);
    int32_t CalcRowOffset(int32_t ARow);
    TRect CalcCellRect(int32_t ACol, int32_t ARow);
    TRect CellRect(int32_t ACol, int32_t ARow);
    TRect BoxRect(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom);
    bool InClipRect(const TRect &R);
    void ColFromX(int32_t X, int32_t &ACol);
    void RowFromY(int32_t Y, int32_t &ARow);
    void CellFromXY(int32_t X, int32_t Y, int32_t &ACol, int32_t &ARow);
    void ColRowFromXY(int32_t X, int32_t Y, int32_t &ACol, int32_t &ARow);
    int32_t GetVisibleColCount();
    int32_t GetVisibleRowCount();
    double GetVisibleCols();
    double GetVisibleRows();
    int32_t LastVisibleCol(int32_t ACol);
    int32_t LastVisibleRow(int32_t ARow);
    int32_t MaxVisibleCol();
    int32_t MaxVisibleRow();
    int32_t GetMaxTopRow();
    int32_t GetMaxLeftCol();
    TGridCoord GetMaxTopLeft();
    int32_t MinLeftCol();
    int32_t MinTopRow();
    bool GetVisibleLeftCol(int32_t ACol, int32_t &NewCol);
    bool GetVisibleTopRow(int32_t ARow, int32_t &NewRow);
    void MoveTopLeft(int32_t ALeft, int32_t ATop) override;
    void CheckTopLeft(bool NoPaintLock);
    int32_t GetGridRowHeights(int32_t ARow);
    bool ColInView(int32_t ACol);
    bool RowInView(int32_t ARow);
    bool CellVisible(int32_t ACol, int32_t ARow);
    int32_t VertLineWidth() const { return FVertLines ? 1 : 0; }
    int32_t HorzLineWidth() const { return FHorzLines ? 1 : 0; }

    // Suspending and asking for paints.
    bool CanPaint();
    bool CanDrawCell(int32_t ACol, int32_t ARow);
    void SetEnablePaint(bool Value);
    bool GetEnablePaint() const { return FPaintDisabled == 0; }
    void SetEnableRedraw(bool Value);
    bool GetEnableRedraw() const { return FRedrawDisabled == 0; }
    void BeginUpdate() { SetEnableRedraw(false); }
    void EndUpdate() { SetEnableRedraw(true); }
    void SetFastAssign(bool Value);
    bool GetFastAssign() const { return FFastAssign > 0 || Reading(); }
    void SetFocusRectDisabled(bool Value);
    bool GetFocusRectDisabled() const { return FFocusRectDisabled > 0; }
    void InvalidateRow(int32_t ARow);
    void InvalidateCol(int32_t ACol);
    void InvalidateCell(int32_t ACol, int32_t ARow);
    // The canvas drawing goes to: the shared off-screen canvas while the
    // grid paints through it, else the window's own.
    TCanvas *DrawCanvas();

    // Showing selections by inversion or in the selection colours. A device
    // context of none draws on the window itself.
    void RectInvert(HDC DC, const TRect &R, bool Selected);
    void GridRectInvert(HDC DC, const TGridRect &GridRect, bool Selected, const TRect &Clip);
    void InvertRange(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom,
                     const TRect &Clip, bool Selected, HDC DC);
    void InvertCell(int32_t ACol, int32_t ARow, const TRect &Clip, bool Selected, HDC DC);
    virtual void InvertRow(int32_t ARow, bool Selected, HDC DC);
    void InvertCol(int32_t ACol, TtsInvert Kind, bool Selected, HDC DC);
    void InvertHeading(bool Selected);
    void InvertLabel(bool Selected);
    void InvertGrid(bool Selected);
    void InvertNew(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom);
    void InvertNewRangeSelecting(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom);
    // The cell range shown as selected; the selection code keeps it.
    // Whether a display cell is shown as selected; while a cell is redrawn
    // for a colour-mode selection change, the state being shown.
    virtual bool IsCellSelected(int32_t ACol, int32_t ARow);
    bool SelectionColorEnabled() const;

    // The row bar's marks.
    void DrawCurrent(int32_t ARow);
    void DrawCurrentSelected(int32_t ARow);
    bool DrawRowChangedIndicator(int32_t DataRow);
    void ClearCurrent(int32_t ARow);
    void DrawInsert();
    virtual bool ButtonsActive() { return true; }
    virtual bool CanDrawInsert() { return false; }
    void PositionCell(int32_t ACol, int32_t ARow);

    // One cell.
    void DoDrawCell(int32_t ACol, int32_t ARow, bool Selected, const TRect &ARect);
    void GetDrawData(int32_t ACol, int32_t ARow, bool Full, TtsDrawData &DD);
    void UpdateDrawData(TtsDrawData &DD, bool Editing);
    void SetDrawRect(TtsDrawData &DD);
    void GetHeadDrawData(int32_t ACol, TtsDrawData &DD);
    void GetEditColor(TtsDrawData &DD, bool Editing);
    // A program's cell painting and draw info; the published grid fires them.
    virtual bool PaintCell(TtsDrawData &DD, const TRect &ARect, bool Selected);
    virtual bool ActivateDoGetDrawInfo() { return false; }
    virtual void GetDrawInfo(int32_t DataCol, int32_t DataRow, TtsDrawInfo &Info);
    void FocusChanged(bool WholeFrame);
    bool FocusEnabled() const;
    bool FocusRectActive() const;
    bool DisplayFocusRect(int32_t ACol, int32_t ARow, bool CheckFocus);
    void InvalidateFocusRect(int32_t ACol, int32_t ARow, bool WholeFrame);
    TtsPaintCellState GetPaintCellPars(int32_t ACol, int32_t ARow);
    // The cell last drawn, (-1, -1) when none.
    TGridCoord LastCellDrawn() const { return FLastDrawn; }

    // Rescaling and text measurement. Columns and rows of the text
    // operations are data numbers; row 0 is the heading.
    virtual void ChangeScale(int32_t M, int32_t D);
    virtual void ScaleRows(int32_t M, int32_t D);
    virtual void ScaleCols(int32_t M, int32_t D);
    virtual void ScaleCells(int32_t M, int32_t D);
    int32_t CalcTextHeight();
    void ComputeTextSize(int32_t Width, const AnsiString &Text, TFont *AFont,
                         TtsHorzAlignment Alignment, TtsWordWrap WordWrap, int32_t &Lines,
                         int32_t &Height);
    virtual void GetTextSize(int32_t DataCol, int32_t DataRow, int32_t &Lines, int32_t &Height);
    void GetHeadingTextSize(int32_t DataCol, int32_t &Lines, int32_t &Height);
    int32_t GetCellTextHeight(int32_t DataCol, int32_t DataRow);
    int32_t GetCellTextLines(int32_t DataCol, int32_t DataRow);
    int32_t GetHeadingTextHeight(int32_t DataCol);
    int32_t GetHeadingTextLines(int32_t DataCol);
    // Announces a moved top-left cell once; the published grid fires its
    // event from TopLeftChangedEvent.
    virtual void CheckTopLeftChanged(bool ByUser);
    virtual void TopLeftChangedEvent(int32_t OldCol, int32_t OldRow, int32_t NewCol, int32_t NewRow,
                                     bool ByUser);
    bool Scrolled() const { return FScrolled; }
    void SetScrolled(bool Value) { FScrolled = Value; }
    // Cell buttons: the grid's button object for a kind, made on first use,
    // and the button's looks.
    // A column's own normal button serves its cells in place of the
    // grid's. ACol is a display column.
    TtsCustomButton *GridCellButton(int32_t ACol, TtsButtonType Type);
    // A button object going away is no longer the current one.
    virtual void ButtonDestroyed(const TtsCustomButton *Button);
    // The grid's normal and combo buttons with a picture of the program's
    // (kept as a copy); destroyed, the built-in ones come back on next use.
    void CreateDefaultButton(const TBitmap *Bitmap, TColor TransparentColor, int32_t Width,
                             int32_t Height);
    void CreateDefaultCombo(const TBitmap *Bitmap, TColor TransparentColor, int32_t Width,
                            int32_t Height);
    void DestroyDefaultButton();
    void DestroyDefaultCombo();
    void CheckResizeButtons();
    void CheckResizeSpinButtons();
    void DrawButtonInCell(TtsDrawData &DD, bool Selected);
    void DrawButtonBox(TColor Colour, TtsButtonMode Mode, TtsDrawData &DD, bool Selected);
    void DrawUpButton(TRect R, TColor LineColour, int32_t FullWidth, int32_t FullHeight,
                      bool TopLine, bool LeftLine);
    void DrawDownButton(TRect R, TColor LineColour, int32_t FullWidth, int32_t FullHeight,
                        bool TopLine, bool LeftLine);
    void DrawButtonPicture(const TtsDrawData &DD, TColor Colour, TtsButtonMode Mode);
    TColor ButtonBrushColor(TColor Colour, const TtsDrawData &DD, bool Selected);
    TColor ButtonColor(int32_t ACol, int32_t ARow);
    bool DrawFlatButtonUp(int32_t ACol, int32_t ARow);
    bool CanDrawButton(int32_t ACol, int32_t ARow, bool Check);
    bool DrawCurrentButton(int32_t ACol, int32_t ARow);
    static bool IsSpinButton(TtsButtonType Type)
    {
        return Type == btVertSpin || Type == btHorzSpin;
    }
    // Spin buttons: the increment half is the upper (vertical) or right
    // (horizontal) one.
    void GetVertSpinRects(const TRect &R, TRect &Increment, TRect &Decrement, int32_t &HalfWidth,
                          int32_t &HalfHeight);
    void GetHorzSpinRects(const TRect &R, TRect &Increment, TRect &Decrement, int32_t &HalfWidth,
                          int32_t &HalfHeight);
    void GetSpinRects(TtsButtonType Type, const TRect &R, TRect &Increment, TRect &Decrement,
                      int32_t &HalfWidth, int32_t &HalfHeight);
    void DrawSpinButtons(TtsButtonType Type, TtsSpinButtons Halves, TtsSpinButton Pressed,
                         TColor Colour, TtsDrawData &DD, bool Selected);
    void DrawSpinPicture(TtsButtonType Type, TtsSpinButton Half, const TRect &R, int32_t Width,
                         int32_t Height, TBitmap *Picture, bool Pressed);
    // 1 over the increment half, 2 over the decrement half, else 0.
    int32_t GetSpinButtonXY(int32_t X, int32_t Y, int32_t ACol, int32_t ARow);
    // Picture cells: a bitmap or an image-list picture drawn by the grid's
    // picture options, with the selection or focus colour laid over it.
    void DrawPicture(TBitmap *Bitmap, TtsImage *Item, TtsDrawData &DD, bool Selected);
    void DrawPictureInRect(TBitmap *Bitmap, TtsImage *Item, TtsDrawData &DD, bool Selected);
    TColor PictureTransparentColor(TBitmap *Bitmap, TtsImage *Item);
    void DrawPictureMask(const TRect &R, TColor Colour);

    // ---- Selections, the view, clicks, keys and deleting ----------------------------
    // Display positions unless named data; see TtsBaseGridSelection.cpp,
    // TtsBaseGridScroll.cpp, TtsBaseGridMouse.cpp, TtsBaseGridKeys.cpp and
    // TtsBaseGridDelete.cpp. The selection steps marked virtual are the
    // selection host's: a descendant may override them, and the selection
    // calls them through the host.
    virtual void DoRowSelection(int32_t StartRow, int32_t EndRow, bool Select, bool ByUser);
    void SelectCells(int32_t StartCol, int32_t StartRow, int32_t EndCol, int32_t EndRow);
    void ResetSelection();
    void DeleteSelections(std::initializer_list<TtsGridStatus> Kinds, bool Repaint);
    TGridRect CellRange() const;
    bool CellSelected(int32_t DataCol, int32_t DataRow);
    bool SelectionHolds(int32_t ACol, int32_t ARow) const;
    bool RowRangeSelected(int32_t From, int32_t To);
    bool ColRangeSelected(int32_t From, int32_t To);
    void AddColSelection(int32_t From, int32_t To);
    virtual void DeleteColSelection(int32_t From, int32_t To);
    void ChangeColSelection(int32_t From, int32_t To);
    void DeleteAllColSelection();
    virtual void AddRowSelection(int32_t From, int32_t To);
    virtual void DeleteRowSelection(int32_t From, int32_t To);
    virtual void ChangeRowSelection(int32_t From, int32_t To);
    virtual void DeleteAllRowSelection();
    void SelectChanged(TtsSelectType Kind, bool ByUser);
    void ReportSelections(bool ByUser);
    virtual void DoSelectChanged(TtsSelectType Kind, bool ByUser);
    virtual void DoGridStatusChanged(TtsGridStatus OldStatus, TtsGridStatus NewStatus);
    void SetTopLeft(int32_t ACol, int32_t ARow);
    void SetCurrentCell(int32_t ACol, int32_t ARow);
    virtual void DoKeyDown(uint16_t &Key, TShiftState Shift);
    virtual bool DoClickCell(int32_t DataColDown, int32_t DataRowDown, int32_t DataColUp,
                             int32_t DataRowUp, TtsClickPosition DownPos, TtsClickPosition UpPos);
    static TtsClickPosition ClickPos(int32_t DataCol, int32_t DataRow);
    virtual void DeleteCols(int32_t FromCol, int32_t ToCol);
    virtual void DeleteRows(int32_t FromRow, int32_t ToRow);
    void DeleteSelectedCols();
    void DeleteSelectedRows();
    int32_t NumberOfColsSelected(int32_t From, int32_t To) const;
    int32_t NumberOfRowsSelected(int32_t From, int32_t To) const;
    virtual void DoDeleteCol(int32_t DataCol, bool ByUser);
    virtual void DoDeleteRow(int32_t DataRow, bool ByUser);
    // While columns or rows are deleted, the moves they make are no news.
    bool Deleting() const { return FDeleting > 0; }

    // ---- Scroll bars (TtsBaseGridScrollBars.cpp) ------------------------------
    // The bars count visible scrolling rows and columns only, and map more
    // than 32767 of them in proportion so that a position fits 16 bits.
    void UpdateScrollRange() override;
    void UpdateScrollPos() override;
    virtual void GetVertScrollRange(int32_t &Range, int32_t &Max, int32_t &First, int32_t &Last,
                                    bool &Proportional);
    virtual void GetHorzScrollRange(int32_t &Range, int32_t &Max, int32_t &First, int32_t &Last,
                                    bool &Proportional);
    virtual int32_t GetVertScrollPos();
    int32_t GetHorzScrollPos();
    virtual int32_t VertScrollPageSize(int32_t Max, int32_t Range, int32_t Last);
    int32_t HorzScrollPageSize(int32_t Max, int32_t Range, int32_t Last);
    void GetScrollBarInfo(int32_t Bar, TScrollInfo &Current, TScrollInfo &New);
    void SetHorzVisible(bool Show);
    void SetVertVisible(bool Show);
    virtual bool ShowHorzScrollBar(int32_t Width);
    virtual bool ShowVertScrollBar(int32_t Height);
    virtual bool CanShowHorzScrollBar();
    virtual bool CanShowVertScrollBar();
    bool GetHorzScrollBarVisible();
    bool GetVertScrollBarVisible();
    bool AlwaysShowHorzScrollBar() const;
    bool AlwaysShowVertScrollBar() const;
    int32_t GetHorzScrollBarHeight() const;
    int32_t GetVertScrollBarWidth() const;
    int32_t CalcVertScrollBar(int32_t ScrollCode, int32_t Pos);
    int32_t CalcHorzScrollBar(int32_t ScrollCode, int32_t Pos);
    void ModifyVertScrollBar(TWMScroll &Message);
    void ModifyHorzScrollBar(TWMScroll &Message);
    int32_t GetMaxScrollRow();
    int32_t GetMaxScrollCol();
    int32_t VisibleScrollRows();
    int32_t VisibleScrollCols();
    int32_t PrevScrollRows();
    int32_t PrevScrollCols();
    void SetGridScrollBars(TScrollStyle Value);
    void SetGridAlwaysShowScrollBar(TScrollStyle Value);

    // ---- Window scrolling and the auto-scroll delay (TtsBaseGridWindowScroll.cpp)
    void ScrollDataInfo(int32_t DX, int32_t DY, const TGridDrawInfo &DrawInfo) override;
    void ScrollGrid(int32_t ALeft, int32_t ATop, TtsScrollMode Mode);
    void SetScrollMode(TtsScrollMode Mode);
    void ResetScrollMode() { FScrollMode = smWindow; }
    void SetControlRect(int32_t ACol, int32_t ARow);
    void SetRowSelectRect(int32_t ARow);
    void ScrollWindowArea(int32_t DX, int32_t DY, const TGridDrawInfo &DrawInfo);
    void ScrollControl(int32_t DX, int32_t DY, const TGridDrawInfo &DrawInfo);
    void ScrollRowSelect(int32_t DY);
    void ScrollControlVertical(int32_t DY);
    void ScrollControlHorizontal(int32_t DX);
    void ScrollRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t Amount,
                    bool Horizontal);
    int32_t GetMaxScrollHeight();
    void HideControlBeforeScroll(bool InvalidateCurrent);
    void ShowControlAfterScroll();
    // Direction 0 horizontal, 1 vertical, 2 both; X and Y on the screen.
    bool ScrollDelay(int32_t X, int32_t Y, int32_t Direction);
    uint32_t WaitingTime(int32_t X, int32_t Y, int32_t Direction);
    bool CheckEscape();
    uint32_t FastScrollDelay() const { return FFastDelay; }
    uint32_t SlowScrollDelay() const { return FSlowDelay; }
    uint32_t ScrollWaitStart() const { return FScrollWaitStart; }
    void SetFocusFrameTouchesFixed(bool Top, bool Left)
    {
        FFocusTopFlag = Top;
        FFocusLeftFlag = Left;
    }

    // ---- Mouse status, presses and sizing (TtsBaseGridSizing.cpp,
    // TtsBaseGridMouse.cpp) --------------------------------------------------
    TtsMouseStatus GetSizingState(int32_t X, int32_t Y, int32_t ACol, int32_t ARow);
    bool MDSizing(int32_t X, int32_t Y, int32_t ACol, int32_t ARow);
    void RowBarSizingArea(TRect &R);
    void HeadingSizingArea(TRect &R);
    void MouseDownResize();
    void DrawSizingLine();
    int32_t GridSizingLine() const;

    // Moving columns and rows.
    void MoveColRange(int32_t FromCol, int32_t ToCol);
    void MoveRowRange(int32_t FromRow, int32_t ToRow);
    // The grid or its in-cell control has the focus.
    bool IsFocused();

    // Presses by zone.
    void MDSelectNone(TShiftState Shift, int32_t X, int32_t Y, int32_t ACol, int32_t ARow);
    void MDRangeSelecting(TShiftState Shift, int32_t X, int32_t Y, int32_t ACol, int32_t ARow);
    virtual void MDRowSelect(TShiftState Shift, int32_t X, int32_t Y, int32_t ACol, int32_t ARow);
    void MDColSelect(TShiftState Shift, int32_t X, int32_t Y, int32_t ACol, int32_t ARow);
    virtual void MDSelectAll(bool ByMouse);
    void SelectAll() { MDSelectAll(false); }
    void MouseSelectRows(TShiftState Shift, int32_t ARow, bool &Handled);
    void MouseSelectCols(TShiftState Shift, int32_t ACol);
    void StartCellSelection(int32_t ACol, int32_t ARow);
    void ChangeCellSelection(int32_t ACol, int32_t ARow);
    bool CanSelect(int32_t ACol, int32_t ARow) const;
    bool InDragArea(int32_t ACol, int32_t ARow) const;
    bool FixedColsSelected() const;
    bool FixedRowsSelected() const;
    bool InRowSelectModeSingle() const;

    // Drags and auto-scroll (TtsBaseGridDrag.cpp).
    void MouseMoveColSelecting(int32_t X, int32_t Y, int32_t ACol, int32_t ARow);
    void MouseMoveRowSelecting(int32_t X, int32_t Y, int32_t ACol, int32_t ARow);
    void MouseMoveRangeSelecting(int32_t X, int32_t Y, int32_t ACol, int32_t ARow);
    void MouseMoveSetPosition(int32_t &X, int32_t &Y, int32_t &ACol, int32_t &ARow);
    void EndCellSelecting(bool Apply);
    void CancelMouseAction();
    // One auto-scroll pass as the auto-scroll timer runs it.
    void AutoScrollTick();
    void StopAutoScroll();

    TtsCanStartDragEvent OnCanStartDrag;
    TtsColChangedEvent OnColChanged;
    TtsResizedEvent OnColResized;
    TtsResizedEvent OnRowResized;
    TtsComboCompareValueEvent OnComboCompareValue;
    TtsComboLCompareValueEvent OnComboLCompareValue;
    TtsEditTextResizedEvent OnEditTextResized;
    TtsHeadingClickEvent OnHeadingClick;
    TtsHeadingClickEvent OnHeadingDown;
    TtsHeadingClickEvent OnHeadingUp;
    TtsMouseStatusChangedEvent OnMouseStatusChanged;
    TNotifyEvent OnPaint;

    virtual void DoCanStartDrag();
    virtual void DoColChanged(int32_t OldCol, int32_t NewCol);
    virtual void DoColResized(int32_t RowColnr);
    virtual void DoRowResized(int32_t RowColnr);
    virtual void DoComboCompareValue(const AnsiString &ComboString,
                                     const AnsiString &CurrentCellString, int32_t &CompareRes);
    virtual void DoComboLCompareValue(const AnsiString &ComboString,
                                      const AnsiString &CurrentCellString, int32_t Len,
                                      int32_t &CompareRes);
    virtual void DoKeyUp(uint16_t &Key, TShiftState Shift);
    virtual void DoKeyPress(char &Key);
    virtual void DoEditTextResized(bool ByUser);
    virtual void DoPaint();
    virtual void DoResize();
    virtual void DoHeadingClick(int32_t DataCol);
    // The button is not passed on to the handlers.
    virtual void DoHeadingDown(int32_t DataCol, TMouseButton Button);
    virtual void DoHeadingUp(int32_t DataCol, TMouseButton Button);
    virtual void DoMouseStatusChanged(TtsMouseStatus OldStatus, TtsMouseStatus NewStatus);
    // The mask events for the current cell.
    void ActivateInvalidMaskValue(bool &Accept);
    void ActivateInvalidMaskEdit(const AnsiString &Keys, bool &Accept);

    // Fired by the grid control; the row key is the data row.
    virtual void DoButtonClick(int32_t DataCol, const Variant &DataRow);
    virtual void DoButtonDown(int32_t DataCol, const Variant &DataRow);
    virtual void DoButtonUp(int32_t DataCol, const Variant &DataRow);
    virtual void DoSpinButtonClick(int32_t DataCol, const Variant &DataRow, TtsSpinButton Button);
    virtual void DoSpinButtonDown(int32_t DataCol, const Variant &DataRow, TtsSpinButton Button);
    virtual void DoSpinButtonUp(int32_t DataCol, const Variant &DataRow, TtsSpinButton Button);
    virtual void DoSpinRepeat(int32_t DataCol, const Variant &DataRow, int32_t Count,
                              TtsSpinButton Button);
    // The answers stay as the caller set them when the event is unassigned.
    virtual void DoSpinIncrement(int32_t DataCol, const Variant &DataRow, TtsSpinButton Button,
                                 Variant &Value, int32_t &Pos, int32_t &Len, bool &Accept);
    virtual void DoCellEdit(int32_t DataCol, const Variant &DataRow, bool ByUser);
    virtual void DoComboDropDown(int32_t DataCol, const Variant &DataRow);
    virtual void DoComboGetValue(int32_t DataCol, const Variant &DataRow,
                                 const Variant &ComboDataRow, Variant &Value);
    virtual void DoComboInit(int32_t DataCol, const Variant &DataRow);
    virtual void DoComboRollUp(int32_t DataCol, const Variant &DataRow);
    virtual void DoDateTimeInit(TtsDateTimeDefComponent *Def, int32_t DataCol,
                                const Variant &DataRow);
    virtual void DoDateTimeDropDown(TtsDateTimeDefComponent *Def, int32_t DataCol,
                                    const Variant &DataRow);
    virtual void DoDateTimeRollUp(TtsDateTimeDefComponent *Def, int32_t DataCol,
                                  const Variant &DataRow);
    virtual void DoDateTimeGetValue(TtsDateTimeDefComponent *Def, int32_t DataCol,
                                    const Variant &DataRow, Variant &Value);
    virtual void DoDblClickCell(int32_t DataCol, const Variant &DataRow, TtsClickPosition Pos);
    virtual void DoEndCellEdit(int32_t DataCol, const Variant &DataRow, bool &Cancel);
    virtual void DoEndRowEdit(const Variant &DataRow, bool &Cancel);
    virtual void DoInvalidMaskValue(int32_t DataCol, const Variant &DataRow, bool &Accept);
    virtual void DoInvalidMaskEdit(const AnsiString &Keys, int32_t DataCol, const Variant &DataRow,
                                   bool &Accept);
    virtual void DoCellChanged(int32_t OldCol, int32_t NewCol, const Variant &OldRow,
                               const Variant &NewRow);
    virtual void DoRowChanged(const Variant &OldRow, const Variant &NewRow);
    virtual void DoStartCellEdit(int32_t DataCol, const Variant &DataRow, bool &Cancel);
    virtual void DoStartRowEdit(const Variant &DataRow, bool &Cancel);
    virtual void DoUndoCellEdit(int32_t DataCol, const Variant &DataRow, bool ByUser, bool &Cancel);
    virtual void DoUndoRowEdit(const Variant &DataRow, bool ByUser, bool &Cancel);
    virtual void DoShowEditor(int32_t DataCol, const Variant &DataRow, bool &Cancel);

    // Reports of the current cell's moves, after every move: the column and
    // row last reported are compared with the current ones.
    virtual bool CheckColChanged(int32_t &OldCol);
    virtual bool CheckRowChanged(int32_t &OldRow);
    void CheckRowColChanged();
    virtual void ActivateCellChanged(int32_t OldCol, int32_t OldRow);
    int32_t LastDataCol() const { return FLastDataCol; }
    int32_t LastDataRow() const { return FLastDataRow; }
    // The mouse status, reported to the application when it changes.
    void SetMouseStatus(TtsMouseStatus Status);
    void MouseStatusChanged();

    // ---- Editing (TtsBaseGridEdit.cpp, over TtsGridEditLifeCycle.cpp) ----
    // A cell edit lives inside a row edit; each is opened and ended with
    // events that may refuse. The in-cell editor is open while
    // EditorEnabled. The steps marked virtual are the edit host's: a
    // descendant may override them, and the life cycle calls them through
    // the host.
    bool StartEdit();
    bool Edit() { return StartEdit(); }
    bool EditRow();
    virtual bool StartCellEdit();
    virtual bool StartRowEdit();
    virtual void CellEdit(int32_t DataCol, int32_t DataRow, bool ByUser);
    virtual bool EndCellEdit();
    virtual bool EndRowEdit();
    virtual bool CheckMaskValue();
    virtual bool CanEndCellEdit(bool ByUser);
    virtual bool CanEndRowEdit(bool ByUser);
    virtual bool CanEndEdit(bool ByUser);
    // What must end before the current cell moves to the data cell (-1, -1
    // for any cell); false keeps the current cell where it is.
    bool CheckEndEdit(int32_t DataCol, int32_t DataRow, bool ByUser);
    bool EndEdit(bool Cancel);
    void ResetCellEdit();
    void ResetEdit(int32_t DataRow);
    // Opens the in-cell editor on the current cell when an edit may start;
    // false when it stays closed.
    bool StartShowEditor(bool UpdateNow);
    // Undoes the open cell edit and, with EndAll or when no cell edit is
    // open, the open row edit; false when a handler kept the edit.
    // WasEditing tells whether anything was open, RestoreText whether the
    // control should show its old text again.
    bool UndoEdit(bool EndAll, bool ByUser, bool &WasEditing, bool &RestoreText);
    virtual bool UndoCellEdit(bool ByUser);
    virtual bool UndoRowEdit(bool ByUser, bool Undo);
    virtual void CheckUndoRowEdit(bool EndAll, bool &Undo);
    bool ShowEditor();
    bool InternalShowEditor(TtsTextSelectMode SelectMode, bool UpdateNow);
    bool HideEditor();
    bool EditorActive();
    bool EditorEnabled() const;
    void CheckEnableControl(bool Enable, bool Redisplay, TtsTextSelectMode SelectMode);
    TtsTextSelectMode TextSelectMode() const { return FTextSelectMode; }
    void SetTextSelectMode(TtsTextSelectMode Value) { FTextSelectMode = Value; }
    // Asked before a cell's value may change; a descendant may refuse.
    virtual bool StartCellChange(int32_t, bool) { return true; }
    void SetEnableStartEdit(bool Value);
    // A style attribute for HTML headings after the grid's font, heading
    // colour and heading height.
    void HTMLFont(AnsiString &Style);
    bool GetEnableStartEdit() const;
    // Holds off edits from starting while the grid itself gives the in-cell
    // control a value, for as long as it lives.
    class StartEditOff
    {
    public:
        explicit StartEditOff(TtsBaseGrid *AGrid) : FGrid(AGrid)
        {
            FGrid->SetEnableStartEdit(false);
        }
        ~StartEditOff() { FGrid->SetEnableStartEdit(true); }
        StartEditOff(const StartEditOff &) = delete;
        StartEditOff &operator=(const StartEditOff &) = delete;

    private:
        TtsBaseGrid *FGrid;
    };
    void ClearControlBuffer();
    void ClearCellBuffer();
    void MoveCellBuffer(int32_t DataCol, int32_t DataRow);
    // Gives the current cell's value to the in-cell control, as an edit or
    // as a plain value.
    void SetControlValue(const Variant &Value, bool AsEdit, bool ByKey);
    void GiveCurrentCellValue(int32_t DataCol, int32_t DataRow, TtsControlType ControlType,
                              const Variant &Value);
    bool CellEditing() const;
    // Whether the focus is leaving the grid for a cancel button of its
    // window just now: an end of the edit that is refused then lets the
    // focus go, and need not be told, as the button throws the edit away.
    bool LeavingForCancel() const;
    bool RowEditing() const;
    bool CellEditEnded() const;
    TtsCurrentCell *CurrentCell();

    // ---- The insertion row (TtsBaseGridInsertionRow.cpp; the moves into view in
    // TtsBaseGridScroll.cpp) ----
    // In gmEditInsert the last display row is for appending: the current
    // cell entering it makes it a data row, leaving it untouched takes the
    // row back, a change typed into it shows the next one below.
    bool IsInsertRow(int32_t DisplayRow) const;
    void CheckInsertionRow(bool Redraw);
    void UndoInsertRow();
    // A grid without data rows stands in its insertion row without having
    // entered it: the first edit there enters it, as a move into it would,
    // and places the in-cell control over it. False when nothing changed.
    bool EnterStandingInsertRow();
    bool InsertRowAdded() const;
    // The current cell goes to the insertion row in the data column's
    // display column, scrolled to the bottom of the grid.
    void MoveToInsertRow(int32_t DataCol);
    // Scrolls the current cell into view without moving it.
    void PutCurrentCellInView();
    // Drops the current cell's buffer, puts the column or row order back
    // and the view at its first scrolling column or row, and repaints.
    void RefreshData(TtsResetOrder Order, TtsResetPosition Position);

    // ---- The in-cell control (TtsBaseGridCellControl.cpp) ----
    TtsCustomGridControl *ActiveControl();
    TtsCustomGridControl *GridCellControl(TtsControlType ControlType);
    TtsEditGridControl *EditControl();
    TtsCheckGridControl *CheckControl();
    void ShowGridControl();
    void HideGridControl(bool Invalidate);
    void DoHideControl(bool Invalidate);
    bool CheckHideControl(bool Force);
    void SetGridControl(TtsControlType ControlType);
    virtual void SetControlProperties(TtsCustomGridControl *Adapter);
    bool GridControlActive();
    virtual bool CanSetControl();
    bool ControlDisplayed() const;
    bool ControlShown() const;
    bool CurrentCellInView();
    void MakeGridControlVisible();
    bool FocusToGridControl();
    void SetCanProcessKey(bool Value);
    bool GetCanProcessKey() const { return FKeyLock == 0; }
    // The grid's own key processing after the application heard the key.
    void ProcessKeyDown(uint16_t &Key, TShiftState Shift);

    void SetFocus() override;

    // Whether a cell shows a button of the type that the mouse can hit: a
    // data cell in an editable mode, not read-only, unless the grid detects
    // buttons always.
    bool ValidButton(int32_t X, int32_t Y, int32_t ACol, int32_t ARow, TtsButtonType Type);
    bool MouseOverButton(int32_t X, int32_t Y, int32_t ACol, int32_t ARow);
    // Whether a press there is a button press: on the button, or anywhere
    // in a drop-down-list cell.
    bool DrawButtonDown(int32_t X, int32_t Y, int32_t ACol, int32_t ARow);
    // Whether the point lies over an open drop-down; none opens here.
    virtual bool MouseOverCombo(int32_t X, int32_t Y);
    void MouseMoveDrawButton(int32_t X, int32_t Y, int32_t ACol, int32_t ARow);
    void MouseMoveButtonDown(int32_t X, int32_t Y, int32_t ACol, int32_t ARow);
    void MDButtonDown(TShiftState Shift, int32_t X, int32_t Y, int32_t ACol, int32_t ARow);
    void MUButtonUp(int32_t X, int32_t Y);
    void ResetButton();
    void ResetButtonUp();
    void ResetButtonDown();
    void CheckResetButtons();
    bool SpinTimerActive();
    void ResetSpinTimer();
    TtsSpinButton PressedSpin() const;
    int32_t SpinRepeatCount() const;
    // The button and spin events for a data cell.
    virtual void ButtonClick(int32_t DataCol, int32_t DataRow);
    virtual void ButtonDown(int32_t DataCol, int32_t DataRow);
    virtual void ButtonUp(int32_t DataCol, int32_t DataRow);
    virtual void SpinButtonClick(int32_t DataCol, int32_t DataRow, TtsSpinButton Button);
    virtual void SpinButtonDown(int32_t DataCol, int32_t DataRow, TtsSpinButton Button);
    virtual void SpinButtonUp(int32_t DataCol, int32_t DataRow, TtsSpinButton Button);
    virtual void SpinRepeat(int32_t DataCol, int32_t DataRow, int32_t Count, TtsSpinButton Button);
    // One step of a held spin button on the cell's value, made through the
    // in-cell editor as an edit of the user's.
    virtual void CheckSpinIncrement(int32_t DataCol, int32_t DataRow, TtsSpinButton Button);
    // The stepped value of a text or picture cell, or no value when the step
    // changes nothing; Pos and Len give the changed number's byte place.
    Variant IncrementTextValue(int32_t DataCol, int32_t DataRow, TtsSpinButton Button, int32_t &Len,
                               int32_t &Pos);
    Variant IncrementPictureValue(int32_t DataCol, int32_t DataRow, TtsSpinButton Button);
    void CheckIncrementValue(int32_t DataCol, int32_t DataRow, Variant &Value, int32_t &Len,
                             int32_t &Pos);
    // A combo button pressed: the drop-down opens or closes; a date-time
    // button's drop-down or popup opens. No drop-down exists in this class.
    virtual void ComboButtonDown(int32_t ACol, int32_t ARow);
    virtual void DateTimeDropDownButton(int32_t ACol, int32_t ARow);
    virtual void DateTimePopupButton(int32_t ACol, int32_t ARow);

    // Heading buttons: a small button in the heading, or the whole heading.
    bool ButtonInColHeading(int32_t ACol);
    bool IsColHeadingButton(int32_t ACol);
    bool MouseOverHeadingButton(int32_t X, int32_t Y, int32_t ACol);
    bool CanClickHeading(int32_t X, int32_t Y, int32_t ACol);
    void MUHeadingUp(TMouseButton Button);
    // The data column whose heading is held, -1 when none, and whether it
    // shows pressed.
    // Whether the heading of a display column is held down as a whole cell.
    bool HeadingHeldAsCell(int32_t ACol) const;
    // The heading's small button and sort picture, drawn over its text.
    virtual void DrawHeadingButton(TCanvas *Canvas, int32_t ACol, const TtsDrawData &DD);
    void DrawHeadingButtonUp(TCanvas *Canvas, const TtsDrawData &DD, int32_t ACol);
    void DrawHeadingButtonDown(TCanvas *Canvas, const TtsDrawData &DD, int32_t ACol);

    // Whether the current cell may move there: not below or right of a
    // client area the fixed rows or columns fill.
    virtual bool CanMoveToPos(int32_t ACol, int32_t ARow);
    virtual void DblClickCell(int32_t DataCol, int32_t DataRow);
    bool DblClickSelectNone(TShiftState Shift, int32_t X, int32_t Y, int32_t ACol, int32_t ARow);

protected:
    void DoContextPopup(TPoint MousePos, bool &Handled) override;
    void Notification(TComponent *AComponent, TOperation Operation) override;

    void KeyDown(uint16_t &Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DoDeleteCols(int32_t FromCol, int32_t ToCol);
    void RemoveDataCol(int32_t DataCol);
    void RemoveDataRow(int32_t DataRow);
    void RekeyCellElements(bool Cols, int32_t Index);
    void RekeyCurrentBuffer(bool Cols, int32_t Index);
    void InvertSelectedCols(int32_t From, int32_t To, bool On);
    void InvertSelectedRows(int32_t From, int32_t To, bool On);
    void InvertSelectedRange(bool On);

    virtual TtsGridCols *CreateCols();
    virtual TtsGridRows *CreateRows();
    void CreateDefaultValues();
    void SetNewColCount(int32_t N);
    void SetNewRowCount(int32_t N);
    void SetInternalFixedCols(int32_t N);
    void SetInternalFixedRows(int32_t N);
    void ResizeDisplayMaps();
    void SetDataAllocSize();

    void DrawCell(int32_t ACol, int32_t ARow, const TRect &ARect, TGridDrawState AState) override;
    void SizeChanged(int32_t OldColCount, int32_t OldRowCount) override;
    void WMGetDlgCode(TWMGetDlgCode &Message) override;
    void WMTimer(TWMTimer &Message) override;
    void CMFontChanged(TMessage &Message) override;
    void CMParentFontChanged(TCMParentFontChanged &Message) override;
    // One step of the hot-button check and of a held spin button.
    virtual void CheckMousePosition();
    virtual void SpinTimerEvent();

    // Painting and cell drawing.
    void WMPaint(TWMPaint &Message) override;
    void TopLeftChanged() override;
    void Paint() override;
    void PaintGrid();
    void DrawGridLines(const TRect &Clip, int32_t FirstColPos, int32_t FirstRowPos);
    void DrawHorzLines(TRect Clip, int32_t FirstColPos, int32_t FirstRowPos);
    void DrawVertLines(TRect Clip, int32_t FirstColPos, int32_t FirstRowPos);
    void DrawHorzLine(int32_t ARow, int32_t Y, const TRect &Clip, bool Fixed, int32_t FirstColPos);
    void DrawVertLine(int32_t ACol, int32_t X, const TRect &Clip, bool Fixed, int32_t FirstRowPos);
    void DrawCells(const TRect &Clip, int32_t FirstColPos, int32_t FirstRowPos,
                   int64_t &RightExtent, int64_t &BottomExtent);
    void DrawRowCells(int32_t ARow, int64_t Top, const TRect &Clip, int32_t FirstColPos,
                      int64_t &RightExtent);
    void DrawEmptyArea(int64_t X, int64_t Y);
    void ClearRowBarCell(int32_t ARow);
    void DrawBmpRowBar(int32_t ARow, TBitmap *Bitmap, bool ClearInsertRow, uint32_t Rop);
    void SetGridDc(HDC DC);
    void ResetGridDc();
    void DrawFixedCellSelected(const TRect &R);
    void DrawFixedCellUnselected(const TRect &R, int32_t ACol);
    void DrawGridCellUnselected(const TRect &R);
    void DrawFixedLines(const TRect &R, TColor Color);
    void DrawHeadingText(int32_t ACol, const TRect &R);
    void CellLoaded(TtsDrawData &DD, bool Selected);
    void AssignCellValue(const Variant &Value, TtsDrawData &DD, bool Selected);
    void DrawEmptyCell(TtsDrawData &DD, bool Selected);
    void DrawEmpty(TtsDrawData &DD, TtsControlType ControlType, bool Selected);
    void DrawText(const AnsiString &Text, TtsDrawData &DD, bool Selected);
    void DrawTextInRect(const AnsiString &Text, TtsDrawData &DD, bool Selected, bool Editing);
    // A check-box cell: its state's picture centred in the content area.
    void DrawCheck(const Variant &Value, TtsDrawData &DD, bool Selected);
    TBitmap *GetCheckBoxBitmap(TCheckBoxState State, uint32_t &CopyMode, TRect &Source);
    static TRect CalcCheckRect(bool Is3D, const TRect &Source, const TRect &R, int32_t Margin);
    void DrawCheckOnCanvas(const TRect &Target, TBitmap *Bitmap, const TRect &Source,
                           uint32_t CopyMode);
    // What an empty cell of a kind shows: no text, a grayed check box, no
    // picture.
    static Variant EmptyCellValue(TtsControlType ControlType);
    // The rectangle a cell's text is laid out in: the text rectangle, less
    // the text margin at the bottom for lines wrapped to the bottom.
    TRect WrappedTextRect(TCanvas &C, const TtsDrawData &DD, int32_t Height);
    // The pixels between a cell's edge and its text.
    static constexpr int32_t CellTextMargin = 3;
    void FillCellRect(const TtsDrawData &DD, const TRect &R, TtsControlType ControlType,
                      bool Selected);
    void FillSelectionPart(TtsControlType ControlType, TtsDrawData &DD, bool Selected);
    void FillButtonPart(TtsDrawData &DD, bool Selected);
    void CellColors(const TtsDrawData &DD, bool Selected, TColor &Back, TColor &FontColor);
    void DrawCellFocusRect(int32_t ACol, int32_t ARow);
    void DrawFocusRect(TCanvas *ACanvas, int32_t ACol, int32_t ARow);
    bool CheckCellFocusRect(int32_t ACol, int32_t ARow, bool CheckFocus);
    bool FocusRectVisible(int32_t ACol, int32_t ARow);
    void FetchDrawInfo(TtsDrawData &DD);
    void SetDrawFont(TtsDrawData &DD);

    bool FCreatingDefaults = false;
    bool FComboGrid = false;
    int32_t FSaveAllPropsCount = 0;
    bool FLayoutReading = false;
    bool FLayoutWriting = false;
    uint8_t FLoadColMatch = 1;
    int32_t FHeadingAlignment = 0;
    // The focus rectangle is drawn on the current cell.
    bool FFocusRectShown = false;
    int32_t FCurDisplayCol = 1;
    int32_t FCurDisplayRow = 1;

    void WMHScroll(TWMScroll &Message) override;
    void WMVScroll(TWMScroll &Message) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void WMSetCursor(TWMSetCursor &Message) override;
    void WMCancelMode(TWMCancelMode &Message) override;
    void CMCancelMode(TCMCancelMode &Message) override;

    void KeyUp(uint16_t &Key, TShiftState Shift) override;
    void KeyPress(char &Key) override;
    void Resize() override;

    void DoExit() override;
    void WMSetFocus(TWMSetFocus &Message) override;
    void WMKillFocus(TWMKillFocus &Message) override;
    // A press handed on to the check box keeps the mouse there until its
    // release, wherever the mouse goes meanwhile.
    void WMMouseMove(TWMMouse &Message) override;
    void WMLButtonUp(TWMMouse &Message) override;

    void DblClick() override;
    bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
    bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;

    void RowHeightsChanged() override;
    void ColWidthsChanged() override;

private:
    // The tests look at and set up the inner state through this class.
    friend class TtsBaseGridTestAccess;
    // The answers to what the topics and the parts ask of the grid
    // (TtsBaseGrid_p.h) reach its inner state.
    friend class TtsBaseGridHosts;
    // Sizing, moving and scrolling are written once for columns and rows.
    friend class TtsGridAxis;
    TtsGridAxis ColAxis();
    TtsGridAxis RowAxis();

    // The topic objects (TtsBaseGrid_p.h): the selection, which the grid
    // draws and reports, the mouse, the held buttons, the editing life cycle
    // and the drop-downs.
    std::unique_ptr<TtsBaseGridTopics> FTopics;
    int32_t FDeleting = 0;

    void HeadingFontChange();
    void ResizeVisible(TtsVisibleItems &Items, int32_t OldLast, int32_t NewLast);
    TtsRow *RowForSet(int32_t DataRow, bool IsDefault);
    bool RowIndexOk(int32_t DataRow) const;
    TtsCellElement *CheckedElement(int32_t DataCol, int32_t DataRow);
    void SetCellProp(int32_t DataCol, int32_t DataRow, const Variant &Value, TtsProperty Prop,
                     int32_t SubProp = 0);
    Variant CellProp(int32_t DataCol, int32_t DataRow, TtsProperty Prop, int32_t SubProp = 0);
    void InvalidateDisplay(int32_t DisplayCol, int32_t DisplayRow);
    template <class T, class Get>
    T Resolve(int32_t DataCol, int32_t DataRow, T NotSet, TtsProperty Prop, Get RowColGet,
              int32_t SubProp = 0);

    std::unique_ptr<TtsGridCols> FGridCols;
    std::unique_ptr<TtsGridRows> FGridRows;
    std::unique_ptr<TtsCellPropSet> FCellPropSet;
    TtsIntegerSetList FColPropRows;
    TtsIntegerSetList FRowPropCols;
    TtsIntegerList FColFonts;
    TtsIntegerList FRowFonts;
    TtsCoordList FCellFonts;
    std::vector<int32_t> FDataColMap;
    std::vector<int32_t> FDataRowMap;
    TtsVisibleItems FVisibleCols;
    TtsVisibleItems FVisibleRows;
    TBits FChangedRows;
    std::unique_ptr<Tts2DStorage> FStore;
    TStringList FImageListIds;
    std::unique_ptr<TFont> FHeadingFont;
    // Raised while the grid copies a font into the heading font itself, so
    // that the copy does not count as the user's own heading font.
    int32_t FHeadingFontLock = 0;
    std::unique_ptr<TBitmap> FPictureMask;
    TColor FPictureMaskRGB = -1;

    int32_t FLastCellCol = 0;
    int32_t FLastCellRow = 0;
    TtsCellElement *FLastCell = nullptr;
    bool FLastCellValid = false;

    bool FPaintingGrid = false;
    int32_t FFastAssign = 0;
    uint64_t FShownChanges = 0;
    bool FCanvasPrepared = false;
    bool FCanvasLockedHere = false;
    bool FSurfacePrepared = false;
    bool FLoadFieldState = true;
    TScrollStyle FScrollBarsValue = ssBoth;

    int32_t FWantedCols = 4;
    int32_t FWantedRows = 4;
    int32_t FColsPendingDelete = 0;
    int32_t FRowsPendingDelete = 0;
    int32_t FInsertionRows = 0;
    bool FForcedDesignMode = false;
    bool FRaiseErrors = true;
    uint32_t FButtonTimer = 0;
    uint32_t FSpinTimer = 0;
    bool FSpinRestart = true;
    uint32_t FSpinInterval = 0;
    int32_t FRowBarWidthValue = 14;
    int32_t FHeadingHeightValue = 15;

    TtsGridMode FGridMode = gmEdit;
    TtsEditMode FEditMode = emEdit;
    TtsRowSelectMode FRowSelectMode = rsMulti;
    TtsColSelectMode FColSelectMode = csMulti;
    TtsCellSelectMode FCellSelectMode = cmRange;
    bool FSelectFixed = true;
    TtsRowChangedIndicator FRowChangedIndicator = riOn;
    int32_t FFixedColCount = 0;
    int32_t FFixedRowCount = 0;
    int32_t FFixedColsInUse = 0;
    int32_t FFixedRowsInUse = 0;
    int32_t FFixedWidth = 0;
    int32_t FFixedHeight = 0;
    TtsGridLines FGridLines = glBoth;
    bool FHorzLines = true;
    bool FVertLines = true;
    TtsDrawOverlap FDrawOverlap = doDrawColOnTop;
    TColor FLineColor = 0x00C0C0C0;
    TColor FFixedLineColor = 0x00000000;
    TColor FHeadingColor = clBtnFace;
    TColor FEditColor = clNone;
    TColor FEditFontColor = clNone;
    TColor FSelectionColor = clHighlight;
    TColor FSelectionFontColor = clHighlightText;
    TtsSelectionType FSelectionType = sltDefault;
    TtsFocusBorder FFocusBorder = fbDot;
    TColor FFocusColor = clNone;
    TColor FFocusBorderColor = clNone;
    TColor FFocusFontColor = clNone;
    TColor FTransparentColor = clNone;
    TtsWordWrap FWordWrap = wwDefault;
    TtsWordWrap FHeadingWordWrap = wwDefault;
    TtsHorzAlignment FHorzAlignment = htaDefault;
    TtsVertAlignment FVertAlignment = vtaDefault;
    TtsHorzAlignment FHeadingHorzAlignment = htaDefault;
    TtsVertAlignment FHeadingVertAlignment = vtaDefault;
    TtsVertAlignment FRowBarAlignment = vtaDefault;
    TtsHeadingButton FHeadingButton = hbNone;
    bool FIs3D = false;
    bool FHeading3D = true;
    bool FReadOnlyButton = true;
    bool FThumbTracking = false;
    TtsCheckBoxStyle FCheckBoxStyle = stCheck;
    AnsiString FCheckBoxValues;
    bool FStretchPicture = true;
    bool FShrinkPicture = true;
    bool FCenterPicture = true;
    bool FKeepAspectRatio = false;
    bool FHeadingParentFont = true;
    bool FAlwaysShowEditor = true;
    bool FAlwaysShowFocus = false;
    TScrollStyle FAlwaysShowScrollBar = ssNone;
    bool FSkipReadOnly = true;
    bool FAutoScale = false;
    bool FRowMoving = true;
    TComponent *FDateTimeDef = nullptr;
    TComponent *FImageList = nullptr;
    TComponent *FMaskDefs = nullptr;
    TComponent *FGridReport = nullptr;
    std::unique_ptr<TtsGridDateTimeLink, TtsDateTimeLinkDeleter> FDateTimeLink;
    std::unique_ptr<TtsCombo, TtsComboDeleter> FCombo;
    std::unique_ptr<TtsGridImageLink, TtsGridLinkDeleter> FImageLink;
    std::unique_ptr<TtsGridMaskLink, TtsGridLinkDeleter> FMaskLink;
    // The cell of an open drop-down.
    int32_t FComboDataCol = -1;
    int32_t FComboDataRow = -1;
    TPopupMenu *FGridMenu = nullptr;

    // Painting state.
    bool FFirstPaintDone = false;
    TCanvas *FPaintTarget = nullptr;
    int32_t FPaintDisabled = 0;
    int32_t FRedrawDisabled = 0;
    int32_t FFocusRectDisabled = 0;
    TtsGridActions FPendingActions = 0;
    TGridCoord FLastDrawn{-1, -1};
    std::unique_ptr<TFont> FDrawFont;
    std::unique_ptr<TBitmap> FDrawBitmap;
    bool FColResizing = false;
    bool FRowResizing = false;
    int32_t FTopLeftNesting = 0;
    TGridCoord FAnnouncedTopLeft{-1, -1};
    bool FScrolled = false;
    std::unique_ptr<TtsCustomButton, TtsButtonDeleter> FComboButton;
    int32_t FDefaultButtonHeight = 9;
    int32_t FDefaultButtonWidth = 11;
    int32_t FSpinButtonHeight = 9;
    int32_t FSpinButtonWidth = 11;
    std::unique_ptr<TtsCustomButton, TtsButtonDeleter> FNormalButton;
    std::unique_ptr<TtsCustomButton, TtsButtonDeleter> FVertSpinButton;
    std::unique_ptr<TtsCustomButton, TtsButtonDeleter> FHorzSpinButton;
    std::unique_ptr<TtsCustomButton, TtsButtonDeleter> FDateTimeDropButton;
    std::unique_ptr<TtsCustomButton, TtsButtonDeleter> FDateTimePopupButton;

    // Scroll bars.
    bool FHorzShown = false;
    bool FVertShown = false;
    bool FRangePending = false;
    bool FRangeAgain = false;
    bool FPosPending = false;
    bool FUpdatingRange = false;
    // Window scrolling.
    TtsScrollMode FScrollMode = smWindow;
    TRect FControlRect{};
    TRect FRowSelectRect{};
    bool FFocusTopFlag = false;
    bool FFocusLeftFlag = false;
    uint32_t FFastDelay = 0;
    uint32_t FSlowDelay = 200;
    uint32_t FScrollWaitStart = 0;

    // ---- Events (TtsBaseGridEvents.cpp) ----
    // The grid's own events of geometry, status and keys are fired here; the
    // cell, row, edit, button, combo, date-time, print and paint events are
    // the grid control's (TtsCustomGrid), which overrides the operations
    // declared for them below. Each one does nothing while its event is
    // unassigned; those not fired while the grid is read from a form check
    // CanActivateEvent.

    void InitGridControls();
    void BindControlEvents(TtsCustomGridControl *Adapter);
    // The top-left cell that shows the display cell wholly, the view moved
    // as little as it can from From (the top-left cell when not given).
    TGridCoord ViewShowing(int32_t ACol, int32_t ARow);
    TGridCoord ViewShowing(int32_t ACol, int32_t ARow, TGridCoord From);
    // The last column (row) from ACol (ARow) on that shows whole; ACol
    // (ARow) itself when even that one does not.
    int32_t LastWholeCol(int32_t ACol);
    int32_t LastWholeRow(int32_t ARow);
    // A key's move of the current cell with the view it leaves: a fixed
    // target scrolls its axis back to the start, any other is shown whole.
    void KeyMoveTo(int32_t ACol, int32_t ARow, TGridCoord From);
    // Moves the current cell to (ACol, ARow) with the top-left cell View.
    void MoveCurrentCell(int32_t ACol, int32_t ARow, TGridCoord View);
    // Left or Right without cells to move between: the view scrolls one
    // column (Step 1 or -1) into View, the current column Col in step;
    // false when the view cannot go that way.
    bool ScrollOneCol(int32_t Step, int32_t &Col, TGridCoord &View);
    // Hands a press (or, with WM_LBUTTONDBLCLK, a double click) at grid
    // point (X, Y) to the in-cell control; false when the control is not
    // showing there.
    bool HandPressToControl(int32_t X, int32_t Y, uint32_t Keys, uint32_t Msg = WM_LBUTTONDOWN);
    bool MouseToCheckBox(TWMMouse &Message);
    // The control's reports of keys, the mouse and clicks.
    void CtrlOnKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
    void CtrlOnKeyUp(TObject *Sender, uint16_t &Key, TShiftState Shift);
    void CtrlOnKeyPress(TObject *Sender, char &Key);
    void CtrlOnEndKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
    void CtrlOnEndKeyPress(TObject *Sender, char &Key);
    void CtrlOnMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void CtrlOnMouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void CtrlOnMouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void CtrlOnClick(TObject *Sender);
    void CtrlOnKillFocus(TWinControl *FocusTo);
    void CtrlOnDblClick(TObject *Sender);

    int32_t FLastDataCol = 1;
    int32_t FLastDataRow = 1;
    // Editing state.
    TtsTextSelectMode FTextSelectMode = tsAll;
    std::unique_ptr<TtsCurrentCell> FCurrentCell;
    // The in-cell control and its adapters.
    bool FInGridFocus = false;
    // The control the focus is going to while the grid or its control
    // hears that it left them; nullptr otherwise.
    TWinControl *FExitTo = nullptr;
    int32_t FKeyLock = 0;
    std::unique_ptr<TtsCustomGridControl> FEditControl;
    std::unique_ptr<TtsCustomGridControl> FCheckControl;
    std::unique_ptr<TtsCustomGridControl> FPictureControl;
    std::unique_ptr<TtsCustomGridControl> FDefaultControl;

    // When the spin timer last started or stepped, by the layer's clock: a
    // tick before its interval has passed is early and steps nothing.
    uint32_t FSpinStartTick = 0;

    // ---- Rows and columns kept at their own screen extents (TtsBaseGridRowHeights.cpp)

    bool FKeepingRowHeights = false;
    bool FKeepingColWidths = false;
};
