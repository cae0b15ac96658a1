// The grid's topic objects, behind the grid's private pointer: the
// selection, the mouse, the held buttons, the editing life cycle and the
// two drop-downs, with the adapter that answers what they and the grid's
// parts ask of the grid. Only the grid's own sources include this header; the
// grid's header names the topics without their definitions. It also brings
// the grid's column, row and cell-property tables and its value store,
// which the grid's header names only by pointer and its sources use
// throughout.
#pragma once

#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsGridButtonPress.h"
#include "grid/control/TtsGridComboHost.h"
#include "grid/control/TtsGridComboDropDown.h"
#include "grid/control/TtsGridDateTimeDropDown.h"
#include "grid/control/TtsGridEditHost.h"
#include "grid/control/TtsGridEditLifeCycle.h"
#include "grid/control/TtsGridMouse.h"
#include "grid/control/TtsGridMouseHost.h"
#include "grid/control/TtsGridPressHost.h"
#include "grid/control/TtsGridSelection.h"
#include "grid/control/TtsGridSelectionHost.h"
#include "grid/parts/TtsGridPartsLink.h"
#include "grid/parts/TtsCellPropSet.h"
#include "grid/parts/TtsGridCols.h"
#include "grid/parts/TtsGridRows.h"
#include "grid/support/Tts2DStorage.h"
#include "grid/support/TtsSelection.h"

// The grid's answers to what its topics (the drop-downs, the editing life
// cycle, the selection, the held buttons and the mouse) and its parts (the
// columns, rows and cells) ask of it. The grid holds one beside its topics
// and hands it to them; each answer reads or drives the grid.
class TtsBaseGridHosts final : public TtsGridComboHost,
                               public TtsGridEditHost,
                               public TtsGridSelectionHost,
                               public TtsGridPressHost,
                               public TtsGridMouseHost,
                               public TtsGridPartsLink
{
public:
    // The adapter keeps a reference to the grid and no state of its own, so an answer shows the
    // grid as it is at the moment of the call. The constructor binds the reference and calls
    // nothing on the grid, so it can run while the grid is still being built. The grid must
    // outlive the adapter.
    explicit TtsBaseGridHosts(TtsBaseGrid &Grid) : grid(Grid) {}

    // ---- What the drop-downs ask of the grid (TtsBaseGridDateTime.cpp and
    // TtsBaseGridCombo.cpp) ----
    int32_t DropDownDataCol() const override { return grid.FComboDataCol; }
    // The cell a drop-down belongs to is held in the grid's FComboDataCol and FComboDataRow. The
    // combo and date-time topics are handed the same adapter, so they share this one pair.
    // CurrentDataCol and CurrentDataRow answer a different question, and neither pair may stand in
    // for the other.
    int32_t DropDownDataRow() const override { return grid.FComboDataRow; }
    void SetDropDownCell(int32_t DataCol, int32_t DataRow) override;
    int32_t CurrentDataCol() const override { return grid.GetCurrentDataCol(); }
    int32_t CurrentDataRow() const override { return grid.GetCurrentDataRow(); }
    // RowInView is given the display row from FCurDisplayRow, not the data row that CurrentDataRow
    // answers with. The two numberings are separate and have to be converted before one is used
    // for the other.
    bool CurrentRowInView() override { return grid.RowInView(grid.FCurDisplayRow); }
    // Types lets one call name several button types. An initializer_list does not own its
    // elements: the array behind it ends with the calling expression, so the list may be read
    // during the call but not kept for later.
    bool MayDropDown(int32_t DataCol, int32_t DataRow,
                     std::initializer_list<TtsButtonType> Types) override;
    void CloseDropDowns(bool ActivateForm) override { grid.CheckDropDownOff(ActivateForm); }
    TtsButtonType CellButtonType(int32_t DataCol, int32_t DataRow) override;
    TtsDropDownForm *NewDropDownForm() override;
    void WatchDropDown(bool Shown) override;
    TPoint DropDownAnchor(int32_t DataCol, int32_t DataRow) override;
    int32_t DropDownColWidth(int32_t DataCol) override;
    TWinControl *OuterWindow() override;
    void RepaintGrid(bool UpdateOnly) override;
    void FocusGrid(bool OnlyWhenLost) override;
    void ShowCellControlAgain() override;
    bool PickChangesNothing() override;
    void PutPickedValue(const Variant &Value) override;
    TtsCombo *ComboSettings() override { return grid.GetCombo(); }
    // This asks HasCombo and is const, so the question can be put without calling GetCombo, which
    // ComboSettings does from a function that is not const.
    bool HasComboSettings() const override { return grid.HasCombo(); }
    TtsDropDownStyle CellDropDownStyle(int32_t DataCol, int32_t DataRow) override;
    // Gives a plain yes or no. IsCellReadOnly further down returns a TtsReadOnly value for the
    // same kind of cell, so a caller that reads or copies the setting itself needs that one.
    bool CellReadOnly(int32_t DataCol, int32_t DataRow) override;
    // InDesignMode and GetInDesignMode both end in the grid's GetInDesignMode. A change to the
    // answer belongs in the grid, where both names follow it; changing one override would let two
    // askers disagree.
    bool InDesignMode() const override { return grid.GetInDesignMode(); }
    // Takes a data column, while DisplayColWidth takes a display column and passes it straight to
    // GetColWidths. Both are int32_t, so the compiler does not notice a mix-up.
    int32_t DataColWidth(int32_t DataCol) override;
    int32_t StoredDefaultRowHeight() override;
    int32_t CurrentDisplayCol() const override { return grid.FCurDisplayCol; }
    int32_t CurrentDisplayRow() const override { return grid.FCurDisplayRow; }
    int32_t DataColOf(int32_t ACol) override { return grid.GetDataCol(ACol); }
    // Turns a display row into a data row; GetDisplayRow goes the other way. If display row 3
    // shows data row 7, DataRowOf(3) gives 7 and GetDisplayRow(7) gives 3. By this header's habit
    // ACol and ARow name display positions, and DataCol and DataRow name positions in the data.
    int32_t DataRowOf(int32_t ARow) override { return grid.GetDataRow(ARow); }
    TtsCustomGridControl *CellControl() override;
    bool CellTextAllSelected() override;
    void EndOwnPress() override;
    int32_t CompareOwn(const AnsiString &A, const AnsiString &B, int32_t MaxLen) override;
    // The signature has no result that tells whether Value was filled in, so the caller should put
    // a usable value there before the call and read it back afterwards.
    void FireComboGetValue(int32_t DataCol, int32_t DataRow, int32_t ListRow,
                           Variant &Value) override;
    bool IsComboList() const override { return grid.IsComboGrid(); }
    TtsCurrentCell *CurrentCellBuffer() override { return grid.CurrentCell(); }

    // ---- What the columns, rows and cells ask of the grid window ----
    TtsBaseGrid *LinkedGrid() override { return &grid; }
    // One override answers each base interface that declares the same signature. The held buttons
    // and the parts therefore get their column count from this line, and a change made for one of
    // them reaches the other as well.
    int32_t DisplayColCount() const override { return grid.ColCount(); }
    int32_t DisplayRowCount() const override { return grid.RowCount(); }
    // The widths and heights in this group are looked up by display position. GetRowHeight and
    // SetRowHeight further down take a data row instead, so a data row passed to DisplayRowHeight
    // or SetDisplayRowHeight would read or resize a different line wherever the two numberings
    // part.
    int32_t DisplayColWidth(int32_t DisplayCol) const override
    {
        return grid.GetColWidths(DisplayCol);
    }
    int32_t DisplayRowHeight(int32_t DisplayRow) const override
    {
        return grid.GetRowHeights(DisplayRow);
    }
    int32_t GridDefaultRowHeight() const override { return grid.DefaultRowHeight(); }
    int32_t CellButtonEdgeWidth() const override { return grid.ButtonEdgeWidth; }
    bool GridReading() const override { return grid.Reading(); }
    bool GridWriting() const override { return grid.Writing(); }
    TFont *GridFont() const override { return grid.Font(); }
    bool IsDrawnProperty(TtsProperty Prop) const override { return grid.IsDrawProp(Prop); }
    void SetDisplayRowHeight(int32_t DisplayRow, int32_t Height) override
    {
        grid.SetRowHeights(DisplayRow, Height);
    }
    // The held buttons ask for the same value through CurrentMouseStatus. Nothing is cached here,
    // so once ChangeMouseStatus has had the grid take a new status, the next question from either
    // side sees it.
    TtsMouseStatus GridMouseStatus() const override { return grid.MouseStatus(); }
    int32_t GridDefaultColWidth() const override { return grid.DefaultColWidth(); }
    void SetDisplayColWidth(int32_t DisplayCol, int32_t Width) override
    {
        grid.SetColWidths(DisplayCol, Width);
    }

    // ---- What the editing life cycle asks of the grid (TtsBaseGridEdit.cpp; the
    // insertion row's steps in TtsBaseGridInsertionRow.cpp) ----
    bool CurrentCellEditable() override;
    bool EditsCells() const override;
    void StoreTypedValue(int32_t DataCol, int32_t DataRow, const Variant &Value) override;
    bool StoredText(int32_t DataCol, int32_t DataRow, Variant &Value) override;
    TtsMaskItem *CurrentCellMask() override;
    void AskInvalidMaskValue(bool &Accept) override;
    // A backup has to exist before RestoreEditedRow can use it, so this call must come before the
    // row's first change. Afterwards the backup is either restored or let go through
    // DropEditedRowBackup; a later backup taken from an already changed row would hold the changed
    // values.
    void BackupEditedRow(int32_t DataRow) override;
    void DropEditedRowBackup() override;
    void RestoreEditedRow(int32_t DataRow) override;
    void MarkRowChanged(int32_t DataRow, bool Changed) override;
    void CompleteFromCombo() override;
    void DropTypedValue() override;
    void TakeBackInsertRow() override;
    bool OnInsertRow() override;
    void InsertRowTyped() override;
    void FollowInsertRow() override;
    bool LeaveInsertRow() override;
    bool EnterStandingInsertRow() override;
    void ComboFollowsEdit(bool Typed) override;
    bool RowIndicatorShown() const override;
    bool MouseDragging() const override;
    void RedrawRowIndicator() override;
    void RedrawCurrentRow() override;
    void RedrawCurrentCell() override;
    void ReloadCellText() override;
    bool CellControlActive() override;
    bool CellControlsMade() const override;
    bool WindowMade() const override;
    TtsCustomGridControl *ServeWithControl(TtsControlType ControlType) override;
    void PlaceCellControl() override;
    bool EditorAlwaysShown() const override;
    TtsTextSelectMode CellTextSelectMode() const override;
    void SetCellTextSelectMode(TtsTextSelectMode Mode) override;
    void SelectEditorText(TtsTextSelectMode Mode) override;
    void RedrawGrid() override;

    // ---- What the selection asks of the grid (TtsBaseGridSelection.cpp) ----
    int32_t LineCount(TtsSelectType Kind) const override;
    // Counts data rows through Rows(), while DisplayRowCount asks RowCount(). Data rows are
    // numbered from 1, as the range handed over by AllRowsSelected shows, so this count is also
    // the number of the last data row: with 20 rows the range is 1 to 20.
    int32_t DataRowCount() const override { return grid.Rows(); }
    // Line has no meaning without Kind, which says what sort of line is being numbered. The two
    // have to travel together here and in ShowLineSelected, since a bare int32_t does not show
    // what it counts.
    bool LineShown(TtsSelectType Kind, int32_t Line) override;
    TtsGridSelectionHost::Modes SelectModes() const override;
    bool CheckDataCell(int32_t DataCol, int32_t DataRow) override;
    TGridCoord DisplayCellOf(int32_t DataCol, int32_t DataRow) override;
    // Takes a display cell and puts the question to IsCellSelected. HeldBySelection, which the
    // mouse uses, goes to SelectionHolds instead; these are two separate grid functions and should
    // not be exchanged without comparing them. The held buttons are served by this same override.
    bool CellShownSelected(int32_t ACol, int32_t ARow) override
    {
        return grid.IsCellSelected(ACol, ARow);
    }
    void PutCurrentRowOn(int32_t ARow) override;
    bool StartSelectionChange() override;
    void CloseEditorForSelection() override;
    // Passes a fixed false to the grid's CheckRowSelection. FollowCurrentRow and the
    // CheckRowSelection override below reach the same function with a flag from their caller, so a
    // change to that function is felt by three host calls.
    void KeepCurrentRowSelected() override { grid.CheckRowSelection(false); }
    bool SelectionInColour() const override { return grid.SelectionColorEnabled(); }
    // A bare switch with nothing to undo it: a caller that passes false has to pass true on each
    // way out, an early return or an exception included, or painting stays off. Where the pause
    // matches a scope, PaintSuspended at the end of this header does that by itself.
    void EnablePainting(bool On) override { grid.SetEnablePaint(On); }
    TtsGridSelectionHost::LinesInView ViewOf(TtsSelectType Kind) override;
    void ShowLineSelected(TtsSelectType Kind, int32_t Line, bool On) override;
    void ShowRangeSelected(const TGridRect &Range, bool On) override;
    // AnnounceGridStatus, ReportGridStatus and GridStatusChanged are three host names for the one
    // grid call, so a caller that reaches two of them for a single change runs the grid's handling
    // twice.
    void AnnounceGridStatus() override { grid.GridStatusChanged(); }

    // ---- What the held buttons ask of the grid (TtsBaseGridButtonPress.cpp) ----
    // DisplayColCount, DisplayRowCount: as the parts ask them, above.
    TGridCoord CellAt(int32_t X, int32_t Y) override;
    bool InClientArea(int32_t X, int32_t Y) override;
    // Uses the grid's own CellRect, the one SetRowSelectRect also uses for the row left out of a
    // blit. BaseCellRect asks the base class instead, and the two rectangles need not be equal.
    TRect DisplayCellRect(int32_t ACol, int32_t ARow) override { return grid.CellRect(ACol, ARow); }
    bool CellBox(int32_t ACol, int32_t ARow, TRect &Box) override;
    // Goes through GetDisplayColnr, while GetDisplayCol further down calls the grid function of
    // that name. Both turn a data column into a display column, but through different functions,
    // so check both before replacing one with the other.
    int32_t DisplayColOf(int32_t DataCol) override { return grid.GetDisplayColnr(DataCol); }
    int32_t LastColInView() override { return grid.MaxVisibleCol(); }
    // A display row number, not a count. GetMaxScrollHeight takes the bottom of this same row plus
    // the horizontal line width as the end of the scrolling area, cut off at the client height.
    // RowsInView is the answer for how many rows there are.
    int32_t LastRowInView() override { return grid.MaxVisibleRow(); }
    int32_t FixedDisplayCols() const override { return grid.FixedCols(); }
    // Display lines count from 0 and the fixed ones come first, so with one fixed row, row 0 is
    // fixed and row 1 is the first that scrolls. FixedRowsInUse is asked of the grid separately
    // and may not be put in place of this number.
    int32_t FixedDisplayRows() const override { return grid.FixedRows(); }
    TtsPressSettings PressSettings() const override;
    bool ButtonsReact() override { return grid.ButtonsActive(); }
    bool ColumnReadOnly(int32_t DataCol) override;
    TtsSpinOptions CellSpinOptions(int32_t DataCol, int32_t DataRow) override;
    double CellSpinIncrement(int32_t DataCol, int32_t DataRow) override;
    TtsControlType CellControlType(int32_t DataCol, int32_t DataRow) override;
    TtsMaskItem *CellMask(int32_t DataCol, int32_t DataRow) override;
    TtsCustomButton *CellButtonObject(int32_t ACol, TtsButtonType Type) override;
    int32_t SpinHalfAt(int32_t X, int32_t Y, int32_t ACol, int32_t ARow) override;
    TtsColHeadingButton ColHeadingButton(int32_t ACol) override;
    TRect HeadingButtonRect(int32_t ACol) override;
    bool HeadingShown() const override { return grid.GetHeadingOn(); }
    int32_t HeadingRowHeight() const override { return grid.GetHeadingHeight(); }
    bool ColSelected(int32_t ACol) override;
    TtsImageList *PictureList() override;
    TtsDropDownForm *OpenDropDownForm() override;
    // Converts from the grid's client coordinates to the screen's. The point comes in by value, so
    // the caller's own copy stays in client coordinates and only the result may be compared with
    // screen positions. WaitingTime uses the same conversion for the corner of the fixed area.
    TPoint ScreenPoint(TPoint Client) override { return grid.ClientToScreen(Client); }
    TPoint PointerPos() override;
    // Accepts either of two tests, and IsFocused is not called when Focused already says yes.
    // WindowFocused asks Focused alone: with Focused false and IsFocused true, this answers true
    // and WindowFocused answers false.
    bool GridFocused() override { return grid.Focused() || grid.IsFocused(); }
    bool Captured() override { return grid.MouseCapture(); }
    // While the mouse is captured, its messages go to the grid even when the pointer has left it,
    // so the release of a held button still arrives. Whoever turns capture on has to see that it
    // is turned off when the press ends, also when the press is broken off.
    void Capture(bool On) override { grid.SetMouseCapture(On); }
    TtsMouseStatus CurrentMouseStatus() const override { return grid.MouseStatus(); }
    bool PressConsumed() const override;
    void ChangeMouseStatus(TtsMouseStatus Status) override { grid.SetMouseStatus(Status); }
    // InvalidateCell marks the cell for repainting and does not draw it. The drawing follows with
    // the next paint message, or at once when PaintNow calls Update, so several cells can be
    // marked first and then painted together.
    void RedrawCell(int32_t ACol, int32_t ARow) override { grid.InvalidateCell(ACol, ARow); }
    void RedrawRect(const TRect &R) override;
    void StopSpinSteps() override { grid.StopTimer(grid.FSpinTimer); }
    void StartSpinSteps(bool First) override { grid.StartSpinTimer(First); }
    void StartHoverTimer() override { grid.StartButtonTimer(); }
    // Hands back what StopTimer reports, which StopSpinSteps drops. The spin side has
    // SpinStepsRunning to ask about its timer, while for the hover timer this result is the only
    // answer in this adapter.
    bool StopHoverTimer() override { return grid.StopTimer(grid.FButtonTimer); }
    // Windows gives out nonzero timer ids, so 0 in FSpinTimer stands for no timer. Code that ends
    // the spin timer must leave the field at 0, or this goes on reporting steps that no longer
    // come.
    bool SpinStepsRunning() const override { return grid.FSpinTimer != 0; }
    bool SpinStepDue() override;
    void OpenDateTimePopup(int32_t DataCol, int32_t DataRow) override;
    // Value, Pos, Len and Accept are passed by reference and can come back changed. The caller has
    // to set all four before the call and use them only after it; a copy taken earlier would miss
    // what was changed.
    void FireSpinIncrement(int32_t DataCol, int32_t DataRow, TtsSpinButton Button, Variant &Value,
                           int32_t &Pos, int32_t &Len, bool &Accept) override;
    void FireHeadingDown(int32_t DataCol, TMouseButton Button) override;
    void FireHeadingUp(int32_t DataCol, TMouseButton Button) override;
    void FireHeadingClick(int32_t DataCol) override { grid.DoHeadingClick(DataCol); }
    void SelectRowsByMouse(int32_t X, int32_t Y, int32_t ACol, int32_t ARow) override;
    // The caller names a row and no column, so -1 goes to CanSelect in the column's place.
    // CanSelect must therefore cope with a column that is no real display column, and must not use
    // it as an index unchecked.
    bool RowSelectable(int32_t ARow) override { return grid.CanSelect(-1, ARow); }
    bool EndEditFor(int32_t DataCol, int32_t DataRow) override;
    // CellShownSelected: as the selection asks it, above.
    void DropSelection() override { grid.ResetSelection(); }
    void MoveCurrentTo(int32_t ACol, int32_t ARow) override { grid.SetCurrentCell(ACol, ARow); }
    // Counts each status other than grNormal as a selection, so a status added later is included
    // without a change here. CellRangeSelected is narrower and accepts grCellSelect alone: under
    // grCellSelect both are true, under another selecting status only this one is.
    bool AnySelected() const override { return grid.GridStatus() != grNormal; }
    void ReportCurrentCellMoves() override { grid.CheckRowColChanged(); }
    void ReportSelectionChange() override { grid.ReportSelections(true); }
    bool EditorOpen() override;
    bool CellEditOpen() override;
    bool EditBoxActive() override;
    TtsGridEditBox *CellEditBox() override;
    bool OpenEditor(TtsTextSelectMode SelectMode, bool UpdateNow) override;
    bool StartEditorEdit(bool UpdateNow) override { return grid.StartShowEditor(UpdateNow); }
    Variant TypeValue(TtsControlType Type, const Variant &Value) override;

    // ---- What the mouse asks of the grid (TtsBaseGridMouse.cpp) ----
    TGridCoord LineAt(int32_t X, int32_t Y) override;
    // The mouse topic is constructed with the adapter and the held buttons but not with the
    // selection, which it gets by asking here. It should ask when it needs it, not from its
    // constructor, while the topics object is still being put together.
    TtsGridSelection &SelectionTopic() override;
    // DataRowCount: as the selection asks it, above.
    TRect BaseCellRect(int32_t ACol, int32_t ARow) override
    {
        // The class name in front makes the call go to the TCustomGrid_ts version, past whatever
        // the grid puts in its place. Without it this would give the same answer as
        // DisplayCellRect. GetMaxScrollHeight measures with the base version too.
        return grid.TCustomGrid_ts::CellRect(ACol, ARow);
    }
    TtsMouseSettings MouseSettings() const override;
    void TakeFocus() override;
    uint32_t EndsRefused() const override;
    void SpendPress() override { grid.SpendPress(); }
    bool WindowFocused() const override { return grid.Focused(); }
    // Reports a drag-and-drop operation of the VCL. Dragging to select or to move lines is another
    // matter and runs through DragSelecting and DragMoving, so false here does not mean that no
    // mouse button is held.
    bool DragDropRunning() const override { return grid.Dragging(); }
    bool Shown() const override { return grid.Visible(); }
    void PaintNow() override { grid.Update(); }
    // An automatic scroll runs across many timer messages: ScrollDelay does not loop but answers
    // false until its wait is over, and the timer asks again. Nothing ends such a scroll by
    // returning from a function, so it has to be stopped by a call such as this one.
    void EndAutoScroll() override { grid.StopAutoScroll(); }
    void BaseMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void BaseMouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void BaseMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    // Calls TControl's Click by name and so runs the plain base step. An unqualified call would go
    // to the most derived Click, which may be the very function that led here. FireDblClick, by
    // contrast, makes the ordinary call and lets an override answer.
    void BaseClick() override { grid.TControl::Click(); }
    bool BaseMouseWheel(bool Down, TShiftState Shift, TPoint MousePos) override;
    void ScrollLine(bool Down) override;
    void EndScroll() override;
    // The wheel movement that TControl has added up but not yet turned into a whole step. Wheels
    // with fine resolution send less than a full notch at a time, so this is often not 0 between
    // messages.
    int32_t WheelRest() const override { return grid.WheelAccumulator(); }
    int32_t RowsInView() override { return grid.GetVisibleRowCount(); }
    void OfferDragStart() override { grid.DoCanStartDrag(); }
    bool HeldBySelection(int32_t ACol, int32_t ARow) const override
    {
        return grid.SelectionHolds(ACol, ARow);
    }
    // True for grCellSelect alone. A selection of another kind gives false here while AnySelected
    // gives true, so false must not be read as nothing being selected.
    bool CellRangeSelected() const override { return grid.GridStatus() == grCellSelect; }
    int32_t FirstSelected(bool Cols) const override;
    void SelectLine(bool Cols, int32_t Line, bool Select) override;
    void StartMovingLines(bool Cols, int32_t Index) override;
    // IsRowVisible takes a data row and the caller has a display row, so the number is converted
    // first. If display row 3 shows data row 7, the question put to the grid is IsRowVisible(7);
    // passing 3 would ask about another row.
    bool RowShown(int32_t ARow) override { return grid.IsRowVisible(grid.GetDataRow(ARow)); }
    // The grid's CheckInvalidateRow returns a bool, which is dropped here. A caller that needs it
    // has the CheckInvalidateRow override further down; both take a display row.
    void RepaintRow(int32_t ARow) override { grid.CheckInvalidateRow(ARow); }
    bool RowSelected(int32_t ARow) const override;
    // Asks about data rows 1 up to Rows(). With no rows at all the range becomes 1 to 0, so
    // RowRangeSelected has to handle an end that lies before the start. SelectAllRows hands over
    // the same range.
    bool AllRowsSelected() override { return grid.RowRangeSelected(1, grid.Rows()); }
    // The last argument is ByUser in DoRowSelection, so selecting or clearing all rows this way
    // counts as the user's doing. Code that changes the rows on the program's behalf should call
    // DoRowSelection and pass false there.
    void SelectAllRows(bool Select) override { grid.DoRowSelection(1, grid.Rows(), Select, true); }
    void FollowCurrentRow(bool NoDraw) override { grid.CheckRowSelection(NoDraw); }
    void ReportGridStatus() override { grid.GridStatusChanged(); }
    // Called with the point and the cell of the press. BeginBorderSizing takes no arguments, so
    // what is to be sized must be known to the grid by the time that is called.
    bool PressOnBorder(int32_t X, int32_t Y, int32_t ACol, int32_t ARow) override
    {
        return grid.MDSizing(X, Y, ACol, ARow);
    }
    void BeginBorderSizing() override { grid.MouseDownResize(); }
    void ToggleSizingLine() override { grid.DrawSizingLine(); }
    // The flag is Rows here and in EndSizing, but Cols in SelectLine, StartMovingLines,
    // DragMoving, EndLineSelecting and EndMoving, so the same line needs opposite values. For a
    // column, EndMoving gets true and EndSizing gets false; a flag copied from one call to the
    // other picks the wrong direction.
    int32_t SizingAlong(bool Rows, int32_t X, int32_t Y) override;
    // ACol and ARow are references and may come back with another cell than the one passed in. The
    // caller should go on with the returned pair and must not hand over variables whose old values
    // it still needs.
    void DragSelecting(TtsMouseStatus Status, int32_t X, int32_t Y, int32_t &ACol,
                       int32_t &ARow) override;
    void DragMoving(bool Cols, int32_t Along, int32_t Index) override;
    // Apply tells a completed drag from an abandoned one, as it does in EndSizing and EndMoving. A
    // drag that is given up still has to come through its end call, with false, rather than be
    // dropped without one.
    void EndLineSelecting(bool Cols, bool Apply) override;
    void EndSizing(bool Rows, int32_t X, int32_t Y, bool Apply) override;
    void EndMoving(bool Cols, bool Apply) override;
    TtsMouseStatus SizingStateAt(int32_t X, int32_t Y, int32_t ACol, int32_t ARow) override
    {
        return grid.GetSizingState(X, Y, ACol, ARow);
    }
    bool PassPressToControl(int32_t X, int32_t Y, uint32_t Keys, uint32_t Msg) override;
    bool ControlMaySet() override { return grid.CanSetControl(); }
    bool ComboTakesDrag() const override { return grid.CaptureToCombo(); }
    // The command that belongs to ComboTakesDrag. The question is const and changes nothing; this
    // call adds no test, so the caller has to ask first.
    void HandDragToCombo() override { grid.MouseCaptureToCombo(); }
    void FireDblClick() override { grid.DblClick(); }
    // Carries the cell of the press and the cell of the release, which may differ when the pointer
    // moved in between. The order is press cell, release cell, press position, release position;
    // the two cells are four int32_t values in a row, so a swap compiles without complaint.
    void FireClickCell(int32_t DownCol, int32_t DownRow, int32_t UpCol, int32_t UpRow,
                       TtsClickPosition DownPos, TtsClickPosition UpPos) override
    {
        grid.DoClickCell(DownCol, DownRow, UpCol, UpRow, DownPos, UpPos);
    }

    // ---- Answered by the grid's own operations ----
    TComponent *GiveCellDateTime(int32_t DataCol, int32_t DataRow) override
    {
        return grid.GiveCellDateTime(DataCol, DataRow);
    }
    // The forwards from here to the end of the section pass their arguments on unchanged and add
    // no check or conversion. Whether an index is in range or a pointer may be null is up to the
    // grid's function. Here Point is a reference through which the position can come back, while
    // Size is a copy.
    void PositionDropDownForm(int32_t DataCol, int32_t DataRow, TPoint &Point, TPoint Size) override
    {
        grid.PositionDropDownForm(DataCol, DataRow, Point, Size);
    }
    void ActivateDateTimeInit(int32_t DataCol, int32_t DataRow) override
    {
        grid.ActivateDateTimeInit(DataCol, DataRow);
    }
    void ActivateDateTimeDropDown(int32_t DataCol, int32_t DataRow) override
    {
        grid.ActivateDateTimeDropDown(DataCol, DataRow);
    }
    void ActivateDateTimeRollUp(int32_t DataCol, int32_t DataRow) override
    {
        grid.ActivateDateTimeRollUp(DataCol, DataRow);
    }
    // The value comes back through the reference and there is no result beside it, so the caller's
    // variable should hold something usable before the call.
    void ActivateDateTimeGetValue(int32_t DataCol, int32_t DataRow, Variant &Value) override
    {
        grid.ActivateDateTimeGetValue(DataCol, DataRow, Value);
    }
    void GetCurrentDateTime(Variant &DateTime) override { grid.GetCurrentDateTime(DateTime); }
    TtsCombo *GiveCellCombo(int32_t DataCol, int32_t DataRow) override
    {
        return grid.GiveCellCombo(DataCol, DataRow);
    }
    void InitCombo(TtsCombo *Combo) override { grid.InitCombo(Combo); }
    void InitComboData() override { grid.InitComboData(); }
    void ComboInit(int32_t DataCol, int32_t DataRow) override { grid.ComboInit(DataCol, DataRow); }
    void ComboDropDown(int32_t DataCol, int32_t DataRow) override
    {
        grid.ComboDropDown(DataCol, DataRow);
    }
    void ActivateComboInit(int32_t DataCol, int32_t DataRow) override
    {
        grid.ActivateComboInit(DataCol, DataRow);
    }
    void ActivateComboDropDown(int32_t DataCol, int32_t DataRow) override
    {
        grid.ActivateComboDropDown(DataCol, DataRow);
    }
    void ActivateComboRollUp(int32_t DataCol, int32_t DataRow) override
    {
        grid.ActivateComboRollUp(DataCol, DataRow);
    }
    int32_t ComboInitWidth(TtsComboGrid *List, int32_t ACols) override
    {
        return grid.ComboInitWidth(List, ACols);
    }
    int32_t ComboInitHeight(TtsComboGrid *List, int32_t ARows) override
    {
        return grid.ComboInitHeight(List, ARows);
    }
    void SetComboGridExtents(int32_t ACols, int32_t ARows) override
    {
        grid.SetComboGridExtents(ACols, ARows);
    }
    void SetComboFormExtents() override { grid.SetComboFormExtents(); }
    void PositionComboRow() override { grid.PositionComboRow(); }
    void GetComboValue(int32_t ValueCol, int32_t DataCol, int32_t DataRow, Variant &Value) override
    {
        grid.GetComboValue(ValueCol, DataCol, DataRow, Value);
    }
    void SetComboValue(const Variant &Value) override { grid.SetComboValue(Value); }
    // Goes straight to the grid and is not const, unlike HasComboSettings, so code that holds the
    // adapter as const cannot ask it.
    bool IsLookupCombo() override { return grid.IsLookupCombo(); }
    Variant PositionDropDownList(const AnsiString &Char) override
    {
        return grid.PositionDropDownList(Char);
    }
    bool PositionAutoFill(bool Exiting) override { return grid.PositionAutoFill(Exiting); }
    void ComboButtonDown(int32_t ACol, int32_t ARow) override { grid.ComboButtonDown(ACol, ARow); }
    bool ComboVisible() override { return grid.ComboVisible(); }
    TtsControlType CurCellControlType() override { return grid.CurCellControlType(); }
    AnsiString CurrentCellText() override { return grid.CurrentCellText(); }
    void SetCurrentValue(const Variant &Value, bool SelectText, bool Flag) override
    {
        grid.SetCurrentValue(Value, SelectText, Flag);
    }
    bool StartCellEdit() override { return grid.StartCellEdit(); }
    bool StartRowEdit() override { return grid.StartRowEdit(); }
    bool EndCellEdit() override { return grid.EndCellEdit(); }
    bool EndRowEdit() override { return grid.EndRowEdit(); }
    bool CheckMaskValue() override { return grid.CheckMaskValue(); }
    // The three CanEnd questions carry ByUser, while EndCellEdit and EndRowEdit take no such flag.
    // A caller for whom it matters who ends the edit has to put that into the question itself.
    bool CanEndCellEdit(bool ByUser) override { return grid.CanEndCellEdit(ByUser); }
    bool CanEndRowEdit(bool ByUser) override { return grid.CanEndRowEdit(ByUser); }
    bool CanEndEdit(bool ByUser) override { return grid.CanEndEdit(ByUser); }
    bool UndoCellEdit(bool ByUser) override { return grid.UndoCellEdit(ByUser); }
    // ByUser and Undo stand side by side as two bools, so swapping them compiles. CheckUndoRowEdit
    // takes Undo by reference and can change it; when that is asked first, the value it leaves is
    // the one to pass here.
    bool UndoRowEdit(bool ByUser, bool Undo) override { return grid.UndoRowEdit(ByUser, Undo); }
    void CheckUndoRowEdit(bool EndAll, bool &Undo) override { grid.CheckUndoRowEdit(EndAll, Undo); }
    void CellEdit(int32_t DataCol, int32_t DataRow, bool ByUser) override
    {
        grid.CellEdit(DataCol, DataRow, ByUser);
    }
    bool StartCellChange(int32_t DataCol, bool ByUser) override
    {
        return grid.StartCellChange(DataCol, ByUser);
    }
    // The row arrives as a Variant, not as the int32_t used by StartCellChange, and an integer
    // converts to it without a cast. Cancel is a reference: the caller sets it to false, makes the
    // call and then looks at it, since there is no return value to show a refusal.
    void DoStartCellEdit(int32_t DataCol, const Variant &DataRow, bool &Cancel) override
    {
        grid.DoStartCellEdit(DataCol, DataRow, Cancel);
    }
    void DoStartRowEdit(const Variant &DataRow, bool &Cancel) override
    {
        grid.DoStartRowEdit(DataRow, Cancel);
    }
    void DoEndCellEdit(int32_t DataCol, const Variant &DataRow, bool &Cancel) override
    {
        grid.DoEndCellEdit(DataCol, DataRow, Cancel);
    }
    void DoEndRowEdit(const Variant &DataRow, bool &Cancel) override
    {
        grid.DoEndRowEdit(DataRow, Cancel);
    }
    void DoUndoCellEdit(int32_t DataCol, const Variant &DataRow, bool ByUser, bool &Cancel) override
    {
        grid.DoUndoCellEdit(DataCol, DataRow, ByUser, Cancel);
    }
    void DoUndoRowEdit(const Variant &DataRow, bool ByUser, bool &Cancel) override
    {
        grid.DoUndoRowEdit(DataRow, ByUser, Cancel);
    }
    void DoShowEditor(int32_t DataCol, const Variant &DataRow, bool &Cancel) override
    {
        grid.DoShowEditor(DataCol, DataRow, Cancel);
    }
    // Unlike the start, end, undo and show events above, this one has no Cancel, so its handler
    // cannot hold back the step through the arguments.
    void DoCellEdit(int32_t DataCol, const Variant &DataRow, bool ByUser) override
    {
        grid.DoCellEdit(DataCol, DataRow, ByUser);
    }
    // The scrolling code uses the same grid function around a scroll: HideControlBeforeScroll
    // passes false and ShowControlAfterScroll passes true. A caller that passes false is
    // responsible for the later call with true.
    void RedisplayControl(bool Refresh) override { grid.RedisplayControl(Refresh); }
    void ClearCurrentFocusRect() override { grid.ClearCurrentFocusRect(); }
    // Neither this nor ClearCurrentFocusRect takes a cell, so both work on what the grid regards
    // as current. To move the frame, clear it before the current cell changes and draw it
    // afterwards; in the other order the old place is no longer the one addressed.
    void DrawCurrentFocusRect() override { grid.DrawCurrentFocusRect(); }
    // Carries both the direction, in Select, and who caused the change, in ByUser. AddRowSelection
    // and DeleteRowSelection have fixed directions and no ByUser, so a caller of those has no way
    // to pass on whether the user did it.
    void DoRowSelection(int32_t StartRow, int32_t EndRow, bool Select, bool ByUser) override
    {
        grid.DoRowSelection(StartRow, EndRow, Select, ByUser);
    }
    void AddRowSelection(int32_t From, int32_t To) override { grid.AddRowSelection(From, To); }
    void DeleteRowSelection(int32_t From, int32_t To) override
    {
        grid.DeleteRowSelection(From, To);
    }
    void DeleteAllRowSelection() override { grid.DeleteAllRowSelection(); }
    void DoSelectChanged(TtsSelectType Kind, bool ByUser) override
    {
        grid.DoSelectChanged(Kind, ByUser);
    }
    // Both arguments have the same type, so their order is all that tells them apart: the status
    // being left comes first. The old one has to be saved before the grid changes, as GridStatus()
    // gives the current one.
    void DoGridStatusChanged(TtsGridStatus OldStatus, TtsGridStatus NewStatus) override
    {
        grid.DoGridStatusChanged(OldStatus, NewStatus);
    }
    bool MouseOverCombo(int32_t X, int32_t Y) override { return grid.MouseOverCombo(X, Y); }
    bool CanMoveToPos(int32_t ACol, int32_t ARow) override { return grid.CanMoveToPos(ACol, ARow); }
    void ButtonClick(int32_t DataCol, int32_t DataRow) override
    {
        grid.ButtonClick(DataCol, DataRow);
    }
    void ButtonDown(int32_t DataCol, int32_t DataRow) override
    {
        grid.ButtonDown(DataCol, DataRow);
    }
    void ButtonUp(int32_t DataCol, int32_t DataRow) override { grid.ButtonUp(DataCol, DataRow); }
    void SpinButtonClick(int32_t DataCol, int32_t DataRow, TtsSpinButton Button) override
    {
        grid.SpinButtonClick(DataCol, DataRow, Button);
    }
    void SpinButtonDown(int32_t DataCol, int32_t DataRow, TtsSpinButton Button) override
    {
        grid.SpinButtonDown(DataCol, DataRow, Button);
    }
    void SpinButtonUp(int32_t DataCol, int32_t DataRow, TtsSpinButton Button) override
    {
        grid.SpinButtonUp(DataCol, DataRow, Button);
    }
    void SpinRepeat(int32_t DataCol, int32_t DataRow, int32_t Count, TtsSpinButton Button) override
    {
        grid.SpinRepeat(DataCol, DataRow, Count, Button);
    }
    // Takes ACol and ARow, the names this header gives to display positions, as do
    // DateTimePopupButton and ComboButtonDown. The button and spin events above take a data cell,
    // so a caller that serves both has to keep the two pairs apart.
    void DateTimeDropDownButton(int32_t ACol, int32_t ARow) override
    {
        grid.DateTimeDropDownButton(ACol, ARow);
    }
    void DateTimePopupButton(int32_t ACol, int32_t ARow) override
    {
        grid.DateTimePopupButton(ACol, ARow);
    }
    void MDRowSelect(TShiftState Shift, int32_t X, int32_t Y, int32_t ACol, int32_t ARow) override
    {
        grid.MDRowSelect(Shift, X, Y, ACol, ARow);
    }
    void MDSelectAll(bool ByMouse) override { grid.MDSelectAll(ByMouse); }
    void DblClickCell(int32_t DataCol, int32_t DataRow) override
    {
        grid.DblClickCell(DataCol, DataRow);
    }
    TtsCombo *GetCellCombo(int32_t DataCol, int32_t DataRow) override
    {
        return grid.GetCellCombo(DataCol, DataRow);
    }
    void SetCellCombo(int32_t DataCol, int32_t DataRow, TtsCombo *Value) override
    {
        grid.SetCellCombo(DataCol, DataRow, Value);
    }
    bool GetCellParentCombo(int32_t DataCol, int32_t DataRow) override
    {
        return grid.GetCellParentCombo(DataCol, DataRow);
    }
    void SetCellParentCombo(int32_t DataCol, int32_t DataRow, bool Value) override
    {
        grid.SetCellParentCombo(DataCol, DataRow, Value);
    }
    TFont *GetCellFont(int32_t DataCol, int32_t DataRow) override
    {
        return grid.GetCellFont(DataCol, DataRow);
    }
    void SetCellFont(int32_t DataCol, int32_t DataRow, const TFont *Value) override
    {
        grid.SetCellFont(DataCol, DataRow, Value);
    }
    bool GetCellParentFont(int32_t DataCol, int32_t DataRow) override
    {
        return grid.GetCellParentFont(DataCol, DataRow);
    }
    void SetCellParentFont(int32_t DataCol, int32_t DataRow, bool Value) override
    {
        grid.SetCellParentFont(DataCol, DataRow, Value);
    }
    bool GetCellAutoCreateFont(int32_t DataCol, int32_t DataRow) override
    {
        return grid.GetCellAutoCreateFont(DataCol, DataRow);
    }
    void SetCellAutoCreateFont(int32_t DataCol, int32_t DataRow, bool Value) override
    {
        grid.SetCellAutoCreateFont(DataCol, DataRow, Value);
    }
    TtsCombo *CreateCombo() override { return grid.CreateCombo(); }
    void CheckResetComboInit(TtsCombo *Combo, bool ResetSettings) override
    {
        grid.CheckResetComboInit(Combo, ResetSettings);
    }
    bool GetInDesignMode() const override { return grid.GetInDesignMode(); }
    void ResetComboInit(bool ResetSettings) override { grid.ResetComboInit(ResetSettings); }
    void CheckLastUsedCombo(TtsCombo *Combo) override { grid.CheckLastUsedCombo(Combo); }
    void ResetDateTimeInit() override { grid.ResetDateTimeInit(); }
    // Def is typed as a plain TComponent, so the compiler accepts a component of another kind.
    // This adapter makes no check of its own either; what is passed here and to AddDateTime and
    // RemoveDateTime is up to the caller.
    void CheckLastUsedDateTime(TComponent *Def) override { grid.CheckLastUsedDateTime(Def); }
    void AddDateTime(TComponent *Def) override { grid.AddDateTime(Def); }
    void RemoveDateTime(TComponent *Def) override { grid.RemoveDateTime(Def); }
    void UpdateCellFonts() override { grid.UpdateCellFonts(); }
    void ShownChanged() override { grid.ShownChanged(); }
    void ReloadCurrentCell() override { grid.ReloadCurrentCell(); }
    void SetControlMask() override { grid.SetControlMask(); }
    void InitDateTime() override { grid.InitDateTime(); }
    void CheckResetDateTimeInit(TComponent *Def) override { grid.CheckResetDateTimeInit(Def); }
    int32_t Cols() const override { return grid.Cols(); }
    TtsCol *Col(int32_t DataCol) override { return grid.Col(DataCol); }
    int32_t GetDisplayCol(int32_t DataCol) const override { return grid.GetDisplayCol(DataCol); }
    int32_t GetDisplayRow(int32_t DataRow) const override { return grid.GetDisplayRow(DataRow); }
    int32_t CurDisplayCol() const override { return grid.CurDisplayCol(); }
    int32_t CurDisplayRow() const override { return grid.CurDisplayRow(); }
    // A different grid function from GetCellFont, just as GiveCellCombo differs from GetCellCombo
    // and GiveCellDateTime from GetCellDateTimeDef. The signatures match, so one can be typed for
    // the other unnoticed; look at both in the grid before choosing.
    TFont *GiveCellFont(int32_t DataCol, int32_t DataRow) override
    {
        return grid.GiveCellFont(DataCol, DataRow);
    }
    // Returns a reference that is not const, so changes made through it act on the list itself and
    // not on a copy. The reference should not be kept longer than the grid lives.
    TtsCoordList &CellFontList() override { return grid.CellFontList(); }
    void AddToPropList(const TtsCellElement *Element) override { grid.AddToPropList(Element); }
    // The element is named by its address, so it has to be taken out while it still exists.
    // AddToPropList is the other half of the pair, and both take a pointer to const: the element
    // is not changed through it.
    void DeleteFromPropList(const TtsCellElement *Element) override
    {
        grid.DeleteFromPropList(Element);
    }
    void ResetLastCell() override { grid.ResetLastCell(); }
    // Takes a display cell, though its neighbours here work with data cells. Code that has just
    // changed a property by DataCol and DataRow needs GetDisplayCol and GetDisplayRow before it
    // can ask for the cell to be repainted.
    void CheckInvalidateCell(int32_t DisplayCol, int32_t DisplayRow) override
    {
        grid.CheckInvalidateCell(DisplayCol, DisplayRow);
    }
    void CheckSetMask(int32_t DataCol, int32_t DataRow) override
    {
        grid.CheckSetMask(DataCol, DataRow);
    }
    bool FastAssign() const override { return grid.FastAssign(); }
    // LinkedGrid returns the address of a referenced grid and so does not turn null while the grid
    // is being torn down. A part that wants to know whether the grid is going away has to ask this
    // instead.
    bool Destroying() const override { return grid.Destroying(); }
    // The cell properties come in pairs of getter and setter, addressed by data column first and
    // data row second. Both are int32_t, so swapped coordinates compile and reach another cell.
    // The row properties further down take the data row alone.
    TtsButtonType GetCellButtonType(int32_t DataCol, int32_t DataRow) override
    {
        return grid.GetCellButtonType(DataCol, DataRow);
    }
    void SetCellButtonType(int32_t DataCol, int32_t DataRow, TtsButtonType Value) override
    {
        grid.SetCellButtonType(DataCol, DataRow, Value);
    }
    TComponent *GetCellDateTimeDef(int32_t DataCol, int32_t DataRow) override
    {
        return grid.GetCellDateTimeDef(DataCol, DataRow);
    }
    void SetCellDateTimeDef(int32_t DataCol, int32_t DataRow, TComponent *Value) override
    {
        grid.SetCellDateTimeDef(DataCol, DataRow, Value);
    }
    TtsDrawOption GetCellCenterPicture(int32_t DataCol, int32_t DataRow) override
    {
        return grid.GetCellCenterPicture(DataCol, DataRow);
    }
    void SetCellCenterPicture(int32_t DataCol, int32_t DataRow, TtsDrawOption Value) override
    {
        grid.SetCellCenterPicture(DataCol, DataRow, Value);
    }
    TColor GetCellColor(int32_t DataCol, int32_t DataRow) override
    {
        return grid.GetCellColor(DataCol, DataRow);
    }
    void SetCellColor(int32_t DataCol, int32_t DataRow, TColor Value) override
    {
        grid.SetCellColor(DataCol, DataRow, Value);
    }
    TtsControlType GetCellControlType(int32_t DataCol, int32_t DataRow) override
    {
        return grid.GetCellControlType(DataCol, DataRow);
    }
    void SetCellControlType(int32_t DataCol, int32_t DataRow, TtsControlType Value) override
    {
        grid.SetCellControlType(DataCol, DataRow, Value);
    }
    TtsDropDownStyle GetCellDropDownStyle(int32_t DataCol, int32_t DataRow) override
    {
        return grid.GetCellDropDownStyle(DataCol, DataRow);
    }
    void SetCellDropDownStyle(int32_t DataCol, int32_t DataRow, TtsDropDownStyle Value) override
    {
        grid.SetCellDropDownStyle(DataCol, DataRow, Value);
    }
    TtsHorzAlignment GetCellHorzAlignment(int32_t DataCol, int32_t DataRow) override
    {
        return grid.GetCellHorzAlignment(DataCol, DataRow);
    }
    void SetCellHorzAlignment(int32_t DataCol, int32_t DataRow, TtsHorzAlignment Value) override
    {
        grid.SetCellHorzAlignment(DataCol, DataRow, Value);
    }
    bool GetCellIs3D(int32_t DataCol, int32_t DataRow) override
    {
        return grid.GetCellIs3D(DataCol, DataRow);
    }
    void SetCellIs3D(int32_t DataCol, int32_t DataRow, bool Value) override
    {
        grid.SetCellIs3D(DataCol, DataRow, Value);
    }
    TtsDrawOption GetCellKeepAspectRatio(int32_t DataCol, int32_t DataRow) override
    {
        return grid.GetCellKeepAspectRatio(DataCol, DataRow);
    }
    void SetCellKeepAspectRatio(int32_t DataCol, int32_t DataRow, TtsDrawOption Value) override
    {
        grid.SetCellKeepAspectRatio(DataCol, DataRow, Value);
    }
    AnsiString GetCellMaskName(int32_t DataCol, int32_t DataRow) override
    {
        return grid.GetCellMaskName(DataCol, DataRow);
    }
    void SetCellMaskName(int32_t DataCol, int32_t DataRow, const AnsiString &Value) override
    {
        grid.SetCellMaskName(DataCol, DataRow, Value);
    }
    TtsDrawOption GetCellShrinkPicture(int32_t DataCol, int32_t DataRow) override
    {
        return grid.GetCellShrinkPicture(DataCol, DataRow);
    }
    void SetCellShrinkPicture(int32_t DataCol, int32_t DataRow, TtsDrawOption Value) override
    {
        grid.SetCellShrinkPicture(DataCol, DataRow, Value);
    }
    double GetCellSpinIncrement(int32_t DataCol, int32_t DataRow) override
    {
        return grid.GetCellSpinIncrement(DataCol, DataRow);
    }
    void SetCellSpinIncrement(int32_t DataCol, int32_t DataRow, double Value) override
    {
        grid.SetCellSpinIncrement(DataCol, DataRow, Value);
    }
    TtsSpinOptions GetCellSpinOptions(int32_t DataCol, int32_t DataRow) override
    {
        return grid.GetCellSpinOptions(DataCol, DataRow);
    }
    void SetCellSpinOptions(int32_t DataCol, int32_t DataRow, TtsSpinOptions Value) override
    {
        grid.SetCellSpinOptions(DataCol, DataRow, Value);
    }
    TtsDrawOption GetCellStretchPicture(int32_t DataCol, int32_t DataRow) override
    {
        return grid.GetCellStretchPicture(DataCol, DataRow);
    }
    void SetCellStretchPicture(int32_t DataCol, int32_t DataRow, TtsDrawOption Value) override
    {
        grid.SetCellStretchPicture(DataCol, DataRow, Value);
    }
    TtsVertAlignment GetCellVertAlignment(int32_t DataCol, int32_t DataRow) override
    {
        return grid.GetCellVertAlignment(DataCol, DataRow);
    }
    void SetCellVertAlignment(int32_t DataCol, int32_t DataRow, TtsVertAlignment Value) override
    {
        grid.SetCellVertAlignment(DataCol, DataRow, Value);
    }
    TtsWordWrap GetCellWordWrap(int32_t DataCol, int32_t DataRow) override
    {
        return grid.GetCellWordWrap(DataCol, DataRow);
    }
    void SetCellWordWrap(int32_t DataCol, int32_t DataRow, TtsWordWrap Value) override
    {
        grid.SetCellWordWrap(DataCol, DataRow, Value);
    }
    // Despite the name this returns a TtsReadOnly setting, not a bool, so compare it with a value
    // of that type instead of testing it as a condition. CellReadOnly gives the yes or no, and for
    // rows both IsRowReadOnly and SetRowReadOnly work with bool.
    TtsReadOnly IsCellReadOnly(int32_t DataCol, int32_t DataRow) override
    {
        return grid.IsCellReadOnly(DataCol, DataRow);
    }
    void SetCellReadOnly(int32_t DataCol, int32_t DataRow, TtsReadOnly Value) override
    {
        grid.SetCellReadOnly(DataCol, DataRow, Value);
    }
    void AssignCellCombo(int32_t DataCol, int32_t DataRow) override
    {
        grid.AssignCellCombo(DataCol, DataRow);
    }
    TtsGridRows *GridRows() const override { return grid.GridRows(); }
    // The upper bound comes before the lower one. To test an index of 5 against the range 1 to 10,
    // the last two arguments are 10 and then 1; written the usual way round they would describe a
    // range that ends before it starts.
    bool CheckIndex(TtsIndexType Kind, int32_t Index, int32_t High, int32_t Low) const override
    {
        return grid.CheckIndex(Kind, Index, High, Low);
    }
    int32_t GetRowId(int32_t DataRow) override { return grid.GetRowId(DataRow); }
    // Mixes the two numberings in one call: the data row says which row is meant, the display row
    // where it is to stand.
    void SetDisplayRownr(int32_t DataRow, int32_t DisplayRow) override
    {
        grid.SetDisplayRownr(DataRow, DisplayRow);
    }
    // Three row settings have nearly the same name and different types: RowAlign is a bool,
    // RowAlignment a TAlignment and RowHorzAlignment a TtsHorzAlignment. A setter has to be given
    // the type of its own setting.
    bool GetRowAlign(int32_t DataRow) override { return grid.GetRowAlign(DataRow); }
    void SetRowAlign(int32_t DataRow, bool Value) override { grid.SetRowAlign(DataRow, Value); }
    TAlignment GetRowAlignment(int32_t DataRow) override { return grid.GetRowAlignment(DataRow); }
    void SetRowAlignment(int32_t DataRow, TAlignment Value) override
    {
        grid.SetRowAlignment(DataRow, Value);
    }
    TtsHorzAlignment GetRowHorzAlignment(int32_t DataRow) override
    {
        return grid.GetRowHorzAlignment(DataRow);
    }
    void SetRowHorzAlignment(int32_t DataRow, TtsHorzAlignment Value) override
    {
        grid.SetRowHorzAlignment(DataRow, Value);
    }
    TtsVertAlignment GetRowVertAlignment(int32_t DataRow) override
    {
        return grid.GetRowVertAlignment(DataRow);
    }
    void SetRowVertAlignment(int32_t DataRow, TtsVertAlignment Value) override
    {
        grid.SetRowVertAlignment(DataRow, Value);
    }
    bool GetRowChanged(int32_t DataRow) override { return grid.GetRowChanged(DataRow); }
    void SetRowChanged(int32_t DataRow, bool Value) override { grid.SetRowChanged(DataRow, Value); }
    TColor GetRowColor(int32_t DataRow) override { return grid.GetRowColor(DataRow); }
    void SetRowColor(int32_t DataRow, TColor Value) override { grid.SetRowColor(DataRow, Value); }
    TFont *GetRowFont(int32_t DataRow) override { return grid.GetRowFont(DataRow); }
    void SetRowFont(int32_t DataRow, const TFont *Value) override
    {
        grid.SetRowFont(DataRow, Value);
    }
    bool GetRowParentFont(int32_t DataRow) override { return grid.GetRowParentFont(DataRow); }
    void SetRowParentFont(int32_t DataRow, bool Value) override
    {
        grid.SetRowParentFont(DataRow, Value);
    }
    bool GetRowAutoCreateFont(int32_t DataRow) override
    {
        return grid.GetRowAutoCreateFont(DataRow);
    }
    void SetRowAutoCreateFont(int32_t DataRow, bool Value) override
    {
        grid.SetRowAutoCreateFont(DataRow, Value);
    }
    TtsCombo *GetRowCombo(int32_t DataRow) override { return grid.GetRowCombo(DataRow); }
    void SetRowCombo(int32_t DataRow, TtsCombo *Value) override
    {
        grid.SetRowCombo(DataRow, Value);
    }
    bool GetRowParentCombo(int32_t DataRow) override { return grid.GetRowParentCombo(DataRow); }
    void SetRowParentCombo(int32_t DataRow, bool Value) override
    {
        grid.SetRowParentCombo(DataRow, Value);
    }
    void AssignRowCombo(int32_t DataRow) override { grid.AssignRowCombo(DataRow); }
    // Takes a data row, so it is not the counterpart of DisplayRowHeight and SetDisplayRowHeight,
    // which take the row's place on the screen.
    int32_t GetRowHeight(int32_t DataRow) override { return grid.GetRowHeight(DataRow); }
    void SetRowHeight(int32_t DataRow, int32_t Value) override
    {
        grid.SetRowHeight(DataRow, Value);
    }
    bool GetRowIs3D(int32_t DataRow) override { return grid.GetRowIs3D(DataRow); }
    void SetRowIs3D(int32_t DataRow, bool Value) override { grid.SetRowIs3D(DataRow, Value); }
    AnsiString GetRowMaskName(int32_t DataRow) override { return grid.GetRowMaskName(DataRow); }
    // Value comes by value here and by const reference in SetCellMaskName. An override has to
    // repeat the parameter types its interface declares, so the two cannot be brought into line in
    // this class alone.
    void SetRowMaskName(int32_t DataRow, AnsiString Value) override
    {
        grid.SetRowMaskName(DataRow, Value);
    }
    bool IsRowReadOnly(int32_t DataRow) const override { return grid.IsRowReadOnly(DataRow); }
    void SetRowReadOnly(int32_t DataRow, bool Value) override
    {
        grid.SetRowReadOnly(DataRow, Value);
    }
    // Asks by data row, whereas RowSelected, which the mouse uses, takes a display row. The names
    // differ by three letters and the types not at all.
    bool GetRowSelected(int32_t DataRow) override { return grid.GetRowSelected(DataRow); }
    void SetRowSelected(int32_t DataRow, bool Value) override
    {
        grid.SetRowSelected(DataRow, Value);
    }
    bool IsRowVisible(int32_t DataRow) const override { return grid.IsRowVisible(DataRow); }
    void SetRowVisible(int32_t DataRow, bool Value) override { grid.SetRowVisible(DataRow, Value); }
    TtsWordWrap GetRowWordWrap(int32_t DataRow) override { return grid.GetRowWordWrap(DataRow); }
    void SetRowWordWrap(int32_t DataRow, TtsWordWrap Value) override
    {
        grid.SetRowWordWrap(DataRow, Value);
    }
    TtsButtonType GetRowButtonType(int32_t DataRow) override
    {
        return grid.GetRowButtonType(DataRow);
    }
    void SetRowButtonType(int32_t DataRow, TtsButtonType Value) override
    {
        grid.SetRowButtonType(DataRow, Value);
    }
    TtsDrawOption GetRowStretchPicture(int32_t DataRow) override
    {
        return grid.GetRowStretchPicture(DataRow);
    }
    void SetRowStretchPicture(int32_t DataRow, TtsDrawOption Value) override
    {
        grid.SetRowStretchPicture(DataRow, Value);
    }
    TtsDrawOption GetRowShrinkPicture(int32_t DataRow) override
    {
        return grid.GetRowShrinkPicture(DataRow);
    }
    void SetRowShrinkPicture(int32_t DataRow, TtsDrawOption Value) override
    {
        grid.SetRowShrinkPicture(DataRow, Value);
    }
    TtsDrawOption GetRowCenterPicture(int32_t DataRow) override
    {
        return grid.GetRowCenterPicture(DataRow);
    }
    void SetRowCenterPicture(int32_t DataRow, TtsDrawOption Value) override
    {
        grid.SetRowCenterPicture(DataRow, Value);
    }
    TtsDrawOption GetRowKeepAspectRatio(int32_t DataRow) override
    {
        return grid.GetRowKeepAspectRatio(DataRow);
    }
    void SetRowKeepAspectRatio(int32_t DataRow, TtsDrawOption Value) override
    {
        grid.SetRowKeepAspectRatio(DataRow, Value);
    }
    TtsControlType GetRowControlType(int32_t DataRow) override
    {
        return grid.GetRowControlType(DataRow);
    }
    void SetRowControlType(int32_t DataRow, TtsControlType Value) override
    {
        grid.SetRowControlType(DataRow, Value);
    }
    TtsSpinOptions GetRowSpinOptions(int32_t DataRow) override
    {
        return grid.GetRowSpinOptions(DataRow);
    }
    void SetRowSpinOptions(int32_t DataRow, TtsSpinOptions Value) override
    {
        grid.SetRowSpinOptions(DataRow, Value);
    }
    double GetRowSpinIncrement(int32_t DataRow) override
    {
        return grid.GetRowSpinIncrement(DataRow);
    }
    void SetRowSpinIncrement(int32_t DataRow, double Value) override
    {
        grid.SetRowSpinIncrement(DataRow, Value);
    }
    TComponent *GetRowDateTimeDef(int32_t DataRow) override
    {
        return grid.GetRowDateTimeDef(DataRow);
    }
    void SetRowDateTimeDef(int32_t DataRow, TComponent *Value) override
    {
        grid.SetRowDateTimeDef(DataRow, Value);
    }
    TtsDropDownStyle GetRowDropDownStyle(int32_t DataRow) override
    {
        return grid.GetRowDropDownStyle(DataRow);
    }
    void SetRowDropDownStyle(int32_t DataRow, TtsDropDownStyle Value) override
    {
        grid.SetRowDropDownStyle(DataRow, Value);
    }
    int32_t FixedRowsInUse() const override { return grid.FixedRowsInUse(); }
    int32_t InsertionRows() const override { return grid.InsertionRows(); }
    int32_t GetCurrentDataCol() const override { return grid.GetCurrentDataCol(); }
    TtsIntegerList &RowFontList() override { return grid.RowFontList(); }
    // Gives access to the grid's object itself, as do RowFontList, ColFontList, VisibleCols and
    // ColSelection. What a part alters through the reference is altered for whoever else uses it.
    TtsVisibleItems &VisibleRows() override { return grid.VisibleRows(); }
    void HeadingHeightChanged(int32_t Value) override { grid.HeadingHeightChanged(Value); }
    void RowResized(int32_t DataRow) override { grid.RowResized(DataRow); }
    bool CheckInvalidateRow(int32_t DisplayRow) override
    {
        return grid.CheckInvalidateRow(DisplayRow);
    }
    void CheckGridData(int32_t DataCol, int32_t DataRow) override
    {
        grid.CheckGridData(DataCol, DataRow);
    }
    bool CheckEndEdit(int32_t DataCol, int32_t DataRow) override
    {
        return grid.CheckEndEdit(DataCol, DataRow);
    }
    void MoveToNewRow() override { grid.MoveToNewRow(); }
    void CheckTopLeft() override { grid.CheckTopLeft(); }
    void UpdateScrollRange() override { grid.UpdateScrollRange(); }
    void CheckRowSelection(bool Redraw) override { grid.CheckRowSelection(Redraw); }
    void SelectionsChanged() override { grid.SelectionsChanged(); }
    void GridStatusChanged() override { grid.GridStatusChanged(); }
    // DataColOf puts the same question for the drop-downs but is not const. Const is part of a
    // signature, so an override for one interface cannot stand in for the other and both have to
    // be there.
    int32_t GetDataCol(int32_t DisplayCol) const override { return grid.GetDataCol(DisplayCol); }
    int32_t FixedColsInUse() const override { return grid.FixedColsInUse(); }
    int32_t GetCurrentDataRow() const override { return grid.GetCurrentDataRow(); }
    TFont *HeadingFont() const override { return grid.HeadingFont(); }
    TtsIntegerList &ColFontList() override { return grid.ColFontList(); }
    TtsVisibleItems &VisibleCols() override { return grid.VisibleCols(); }
    TtsSelection &ColSelection() override { return grid.ColSelection(); }
    // Both ends are display columns, so no data column number belongs here. A column known by its
    // data number has to go through GetDisplayCol first.
    void MoveDisplayCol(int32_t FromDisplay, int32_t ToDisplay) override
    {
        grid.MoveDisplayCol(FromDisplay, ToDisplay);
    }
    void RowBarWidthChanged(int32_t Value) override { grid.RowBarWidthChanged(Value); }
    void ColResized(int32_t DataCol) override { grid.ColResized(DataCol); }
    bool CheckInvalidateCol(int32_t DisplayCol) override
    {
        return grid.CheckInvalidateCol(DisplayCol);
    }
    void MoveToNewCol() override { grid.MoveToNewCol(); }
    void SetMaxTextLength(int32_t DataCol) override { grid.SetMaxTextLength(DataCol); }
    void SetControlCheckBoxValues() override { grid.SetControlCheckBoxValues(); }
    // Select gives the direction, so this can add or clear a range of columns. DeleteColSelection
    // takes a range without a flag.
    void SelectCols(int32_t From, int32_t To, bool Select) override
    {
        grid.SelectCols(From, To, Select);
    }
    void DeleteColSelection(int32_t From, int32_t To) override
    {
        grid.DeleteColSelection(From, To);
    }
    // Tells the grid which button is going away. The address serves to recognise the button and
    // must not be used once the button is gone, so the call has to be made before its memory is
    // released.
    void ButtonDestroyed(const TtsCustomButton *Button) override { grid.ButtonDestroyed(Button); }
    // Unlike InvalidOp below, this carries no promise that control does not come back. Code that
    // calls it needs a sensible path for the case where it returns, such as leaving before the
    // rejected value is used.
    void CheckRaise(const AnsiString &Message) const override { grid.CheckRaise(Message); }
    // Never returns: the grid's own raises whatever its error reporting.
    void InvalidOp(const AnsiString &Message) const override { grid.InvalidOp(Message); }

private:
    // A reference cannot be pointed at another grid later, and it leaves the class without
    // assignment. An adapter serves one grid for its whole life.
    TtsBaseGrid &grid;
};

// Builds the adapter and the topics that depend on it as one unit, so that they come and go
// together. Members are constructed in the order of their declaration and destroyed in reverse,
// whatever the initialiser list says: Hosts is there before the first topic is handed it and goes
// after the last one. A new topic has to be declared below Hosts.
struct TtsBaseGridTopics
{
    // Mouse is handed Press before Press has been constructed, since Mouse is declared first. Its
    // constructor may keep the reference but must not call anything on it. The same holds at the
    // end: Press is destroyed before Mouse, so the mouse's destructor must leave it alone.
    explicit TtsBaseGridTopics(TtsBaseGrid &Grid)
        : Hosts(Grid), Selection(Hosts), Mouse(Hosts, Press), Editing(Hosts), Press(Hosts),
          ComboDropDown(Hosts), DateTimeDropDown(Hosts)
    {
    }

    // What the topics below and the grid's parts ask of the grid.
    TtsBaseGridHosts Hosts;
    // Built ahead of the mouse topic, which reaches it through the adapter's SelectionTopic and
    // not through a constructor argument.
    TtsGridSelection Selection;
    TtsGridMouse Mouse;
    TtsGridEditLifeCycle Editing;
    // The mouse topic holds on to this one object, so it must stay a direct member at a fixed
    // address; replacing it during the grid's life would leave the mouse with the old one.
    TtsGridButtonPress Press;
    // The drop-downs kept between openings, with their forms.
    TtsGridComboDropDown ComboDropDown;
    // Last in the order, so it is the first to be destroyed, and the other topics and the adapter
    // still exist while its destructor runs.
    TtsGridDateTimeDropDown DateTimeDropDown;
};

// Painting of a grid is off while one lives, and back on when an exception
// passes.
class PaintSuspended
{
public:
    // Painting goes off as soon as the guard exists, so declare it as a named local ahead of the
    // changes it covers. An unnamed temporary would end with its own statement and cover nothing
    // after it.
    explicit PaintSuspended(TtsBaseGrid &OfGrid) : Grid(OfGrid) { Grid.SetEnablePaint(false); }
    // Passes true without looking at how painting stood before the guard was made, as no earlier
    // state is kept. Code that nests guards, or that starts with painting already off, depends on
    // how SetEnablePaint treats repeated calls.
    ~PaintSuspended() { Grid.SetEnablePaint(true); }
    // A copy would bring a second destructor, and the first of the two to run would turn painting
    // on while the other guard is still alive.
    PaintSuspended(const PaintSuspended &) = delete;
    PaintSuspended &operator=(const PaintSuspended &) = delete;

private:
    // Refers to the grid without owning it, so the grid has to exist until the guard's scope ends;
    // the destructor makes its last call on it.
    TtsBaseGrid &Grid;
};
