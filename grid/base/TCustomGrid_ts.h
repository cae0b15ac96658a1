#pragma once
// The generic grid window at the bottom of the grid component: a rectangle
// of cells in columns and rows with leading fixed cells, per-column widths
// and per-row heights, a current cell with a selection anchor, a scrolled
// view given by its top-left scrolling cell, and the geometry that maps
// cells to client pixels and back. It moves the view with the scroll bars
// and the keys, and lets the mouse select, size and move columns and rows.
// The per-cell drawing is left to descendants.
#include "grid/base/EInvalidGridOperation.h"
#include "grid/base/Grids_ts.h"
#include "grid/base/TGridExtentTable.h"
#include "platform/vcl/TCustomControl.h"

class TInplaceEdit;

class TCustomGrid_ts : public TCustomControl
{
public:
    explicit TCustomGrid_ts(TComponent *AOwner);
    ~TCustomGrid_ts() override;

    // Counts and fixed cells.
    int32_t ColCount() const { return FColCount; }
    void SetColCount(int32_t Value);
    int32_t RowCount() const { return FRowCount; }
    void SetRowCount(int32_t Value);
    int32_t FixedCols() const { return FFixedCols; }
    void SetFixedCols(int32_t Value);
    int32_t FixedRows() const { return FFixedRows; }
    void SetFixedRows(int32_t Value);

    // Extents.
    int32_t DefaultColWidth() const { return FDefaultColWidth; }
    void SetDefaultColWidth(int32_t Value);
    int32_t DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int32_t Value);
    // Whether any row has a height of its own; a new default height gives
    // every row the default.
    bool RowHeightsSet() const { return FRowHeights.Exists(); }
    bool ColWidthsSet() const { return FColWidths.Exists(); }
    int32_t GetColWidths(int32_t Index) const;
    void SetColWidths(int32_t Index, int32_t Value);
    int32_t GetRowHeights(int32_t Index) const;
    void SetRowHeights(int32_t Index, int32_t Value);
    bool GetTabStops(int32_t Index) const;
    void SetTabStops(int32_t Index, bool Value);
    const TGridExtentTable &ColWidthTable() const { return FColWidths; }
    const TGridExtentTable &RowHeightTable() const { return FRowHeights; }

    // Look.
    int32_t GridLineWidth() const { return FGridLineWidth; }
    void SetGridLineWidth(int32_t Value);
    TColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(TColor Value);
    TGridBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TGridBorderStyle Value);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions Value);
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool Value) { FDefaultDrawing = Value; }

    // The current cell, the view and the selection.
    int32_t Col() const { return FCurrent.X; }
    void SetCol(int32_t Value);
    int32_t Row() const { return FCurrent.Y; }
    void SetRow(int32_t Value);
    int32_t LeftCol() const { return FTopLeft.X; }
    void SetLeftCol(int32_t Value);
    int32_t TopRow() const { return FTopLeft.Y; }
    void SetTopRow(int32_t Value);
    TGridCoord SelectionAnchor() const { return FAnchor; }
    TGridRect Selection() const { return NormalizedGridRect(FCurrent, FAnchor); }
    void SetSelection(const TGridRect &Value);
    int32_t VisibleColCount() const;
    int32_t VisibleRowCount() const;
    int32_t GridWidth() const;
    int32_t GridHeight() const;
    TGridState GridState() const { return FGridState; }
    int32_t PixelColOffset() const { return FPixelColOffset; }
    bool EditorMode() const { return FEditorWanted; }
    void SetEditorMode(bool Value);

    // What the editor shows and where its text goes, for descendants to
    // supply: the cell's mask, its text, the longest text (0: no limit; -1:
    // the cell is read-only), and the text written back on every change.
    virtual AnsiString GetEditMask(int32_t ACol, int32_t ARow);
    virtual AnsiString GetEditText(int32_t ACol, int32_t ARow);
    virtual int32_t GetEditLimit();
    virtual void SetEditText(int32_t ACol, int32_t ARow, const AnsiString &Value);
    // The editor, once made; nil before the first edit.
    TInplaceEdit *InplaceEditor() const { return FInplaceEdit; }
    TGridCoord EditorCell() const { return FEditorCell; }
    // The editor loads the current cell afresh.
    void InvalidateEditor();

    // Geometry.
    void CalcDrawInfo(TGridDrawInfo &Info) const;
    void CalcDrawInfoXY(TGridDrawInfo &Info, int32_t Width, int32_t Height) const;
    void CalcFixedInfo(TGridDrawInfo &Info) const;
    TGridCoord CalcCoordFromPoint(int32_t X, int32_t Y, const TGridDrawInfo &Info) const;
    TGridCoord MouseCoord(int32_t X, int32_t Y) const;
    TGridCoord CalcMaxTopLeft(TGridCoord Coord, const TGridDrawInfo &Info) const;
    void GridRectToScreenRect(const TGridRect &GridRect, TRect &ScreenRect, bool IncludeLine) const;
    TRect BoxRect(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom) const;
    TRect CellRect(int32_t ACol, int32_t ARow) const;

    // Invalidation of cells.
    using TCustomControl::InvalidateRect;
    void InvalidateRect(const TGridRect &ARect);
    void InvalidateCell(int32_t ACol, int32_t ARow);
    void InvalidateCol(int32_t ACol);
    void InvalidateRow(int32_t ARow);
    virtual void InvalidateGrid();

    // Changes of size and order.
    void MoveColumn(int32_t FromIndex, int32_t ToIndex);
    void MoveRow(int32_t FromIndex, int32_t ToIndex);
    virtual void DeleteColumn(int32_t ACol);
    virtual void DeleteRow(int32_t ARow);

    // Moves of the current cell and the view.
    void MoveCurrent(int32_t ACol, int32_t ARow, bool MoveAnchor, bool Show);
    void MoveColRow(int32_t ACol, int32_t ARow, bool MoveAnchor, bool Show)
    {
        MoveCurrent(ACol, ARow, MoveAnchor, Show);
    }
    void FocusCell(int32_t ACol, int32_t ARow, bool MoveAnchor);
    void MoveAnchor(TGridCoord NewAnchor);
    void ClampInView(TGridCoord Coord);
    virtual void MoveTopLeft(int32_t ALeft, int32_t ATop);
    void ScrollData(int32_t DX, int32_t DY);
    void ModifyScrollBar(int32_t ScrollBar, int32_t ScrollCode, int32_t Pos, bool UseRightToLeft);
    // The grid control maps its own bars; the base grid's calls reach it.
    virtual void UpdateScrollPos();
    virtual void UpdateScrollRange();
    bool Sizing(int32_t X, int32_t Y);

    // Hooks for a test or a caller that reads the interaction state.
    int32_t SizingIndex() const { return FSizingIndex; }
    int32_t SizingPos() const { return FSizingPos; }
    int32_t MoveFromIndex() const { return FMoveFromIndex; }
    int32_t MoveToIndex() const { return FMoveToIndex; }

protected:
    // Per-cell drawing, supplied by every descendant.
    virtual void DrawCell(int32_t ACol, int32_t ARow, const TRect &ARect,
                          TGridDrawState AState) = 0;

    void CreateParams(TCreateParams &Params) override;
    void Initialize();
    // Lines, fixed and scrolling cells around DrawCell, and the window's
    // colour beyond the last cell.
    void Paint() override;
    // Mirrors the canvas's mapping while a right-to-left grid paints.
    void ChangeGridOrientation(bool RightToLeft);

    virtual void ScrollDataInfo(int32_t DX, int32_t DY, const TGridDrawInfo &Info);
    virtual void TopLeftMoved(TGridCoord OldTopLeft);
    virtual void CalcSizingState(int32_t X, int32_t Y, TGridState &State, int32_t &Index,
                                 int32_t &SizingPos, int32_t &SizingOfs, TGridDrawInfo &FixedInfo);
    virtual bool CanEditShow();
    virtual bool SelectCell(int32_t ACol, int32_t ARow);
    virtual void AdjustSize(int32_t Index, int32_t Amount, bool Rows);
    virtual bool CanGridAcceptKey(uint16_t Key, TShiftState Shift);
    virtual void ColumnMoved(int32_t FromIndex, int32_t ToIndex);
    virtual void RowMoved(int32_t FromIndex, int32_t ToIndex);
    virtual void SizeChanged(int32_t OldColCount, int32_t OldRowCount);
    virtual void TopLeftChanged();
    virtual void TimedScroll(TGridScrollDirection Direction);
    virtual void ColWidthsChanged();
    virtual void RowHeightsChanged();
    virtual bool BeginColumnDrag(int32_t &Origin, int32_t &Destination, TPoint MousePt);
    virtual bool BeginRowDrag(int32_t &Origin, int32_t &Destination, TPoint MousePt);
    virtual bool CheckColumnDrag(int32_t &Origin, int32_t &Destination, TPoint MousePt);
    virtual bool CheckRowDrag(int32_t &Origin, int32_t &Destination, TPoint MousePt);
    virtual bool EndColumnDrag(int32_t &Origin, int32_t &Destination, TPoint MousePt);
    virtual bool EndRowDrag(int32_t &Origin, int32_t &Destination, TPoint MousePt);

    // The in-place editor's side, which the editor's own unit fills in;
    // here the grid only keeps the editor mode.
    // Not virtual: the grid control opens and closes its own in-cell editor
    // through a pair of the same names that answers whether it could.
    void ShowEditor();
    void HideEditor();
    virtual TInplaceEdit *CreateEditor();
    virtual bool CanEditModify();
    virtual bool CanEditAcceptKey(char Key);
    // The grid, or its editor, has the focus of its form.
    bool IsActiveControl();
    virtual void ShowEditorChar(char Ch);
    virtual void HideEdit();
    virtual void UpdateEdit();
    virtual void UpdateText();

    void ChangeSize(int32_t NewColCount, int32_t NewRowCount);
    virtual void ResizeCol(int32_t Index, int32_t OldSize, int32_t NewSize);
    virtual void ResizeRow(int32_t Index, int32_t OldSize, int32_t NewSize);
    void SelectionMoved(const TGridRect &OldSel);
    void DrawSizingLine(const TGridDrawInfo &DrawInfo);
    void DrawMove();
    void MoveAndScroll(int32_t Mouse, int32_t CellHit, TGridDrawInfo &DrawInfo,
                       TGridAxisDrawInfo &Axis, int32_t ScrollBar, TPoint MousePt);
    void CancelMode();
    void UpdateDesigner();

    void KeyDown(uint16_t &Key, TShiftState Shift) override;
    void KeyPress(char &Key) override;
    void DoExit() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

    void WMSize(TWMSize &Message) override;
    void WMSetFocus(TWMSetFocus &Message) override;
    void WMKillFocus(TWMKillFocus &Message) override;
    void WMCancelMode(TWMCancelMode &Message) override;
    void WMSetCursor(TWMSetCursor &Message) override;
    void WMNCHitTest(TWMNCHitTest &Message) override;
    void WMGetDlgCode(TWMGetDlgCode &Message) override;
    void WMChar(TWMChar &Message) override;
    void WMCommand(TWMCommand &Message) override;
    void WMLButtonDown(TWMMouse &Message) override;
    void CMFontChanged(TMessage &Message) override;
    // A new look takes a new frame.
    void CMCtl3DChanged(TMessage &Message) override;
    void WMTimer(TWMTimer &Message) override;
    void WMHScroll(TWMScroll &Message) override;
    void WMVScroll(TWMScroll &Message) override;
    void CMCancelMode(TCMCancelMode &Message) override;
    void CMDesignHitTest(TCMDesignHitTest &Message) override;
    void CMWantSpecialKey(TCMWantSpecialKey &Message) override;
    void CMShowingChanged(TMessage &Message) override;

    // Fields the descendants reach directly, as the grid control does.
    TGridCoord FAnchor;
    TGridCoord FCurrent;
    TGridCoord FTopLeft;
    TGridOptions FOptions = DefaultGridOptions;
    TGridOptions FDesignOptions = goRowSizing | goColSizing;
    TGridState FGridState = gsNormal;
    int32_t FSizingIndex = 0;
    int32_t FSizingPos = 0;
    int32_t FSizingOfs = 0;
    int32_t FMoveFromIndex = 0;
    int32_t FMoveToIndex = 0;
    TPoint FHitTest;
    int32_t FPixelColOffset = 0;
    bool FEditorWanted = false;
    bool FStoreExtents = true;
    bool FCanEditModify = true;
    TGridCoord FEditorCell{-1, -1};
    TInplaceEdit *FInplaceEdit = nullptr;
    // While a right-to-left grid paints, its canvas draws mirrored.
    bool FCanvasMirrored = false;

private:
    friend class TInplaceEdit;
    bool IsEditorWindow(const void *Wnd) const;
    int32_t AxisStart(const TGridAxisDrawInfo &Axis, int32_t Index) const;
    bool AxisSpan(const TGridAxisDrawInfo &Axis, int32_t A, int32_t B, int32_t &Min, int32_t &Max,
                  bool IncludeLine) const;
    int32_t ScrollBarPosition(int32_t Bar, const TGridCoord &MaxTopLeft) const;
    void PixelScroll(int32_t Code, int32_t Pos, int32_t Direction);
    void XorLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Width);

    TGridBorderStyle FBorderStyle = bsSingle;
    int32_t FColCount = 5;
    TGridExtentTable FColWidths;
    TGridExtentTable FTabStops;
    int32_t FDefaultColWidth = 64;
    int32_t FDefaultRowHeight = 24;
    int32_t FFixedCols = 1;
    int32_t FFixedRows = 1;
    TColor FFixedColor = clBtnFace;
    int32_t FGridLineWidth = 1;
    int32_t FRowCount = 5;
    TGridExtentTable FRowHeights;
    TScrollStyle FScrollBars = ssBoth;
    bool FDefaultDrawing = true;
};
