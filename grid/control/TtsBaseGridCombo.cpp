// The grid's side of combo lists: making a list and giving it the grid's
// looks and a list's settings, the rules the drop-downs share, and the
// combo operations, which the grid's combo drop-down carries out.
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsBaseGrid_p.h"

#include "grid/control/TtsCurrentCell.h"
#include "grid/control/TtsDropDownForm.h"
#include "grid/parts/TtsCol.h"
#include "grid/control/TtsComboGrid.h"
#include "grid/parts/TtsCustomGridControl.h"
#include "platform/vcl/TScreen.h"

#include <algorithm>

// FCombo deletes its combo through this operator, and GetCombo fills FCombo by reset, so the grid
// owns the combo and code that receives the pointer must not delete it.
void TtsComboDeleter::operator()(TtsCombo *Combo) const { delete Combo; }

// Makes the grid's own combo on the first call and returns the same one from then on, so a caller
// that only wants to know whether a list is open should ask ComboVisible instead of coming here.
TtsCombo *TtsBaseGrid::GetCombo()
{
    if (!FCombo) {
        // FCombo is filled before the form is fetched below, so a nested call to GetCombo during
        // that step finds this combo instead of making a second one.
        FCombo.reset(CreateCombo());
        // The grid's own list is the one shown: it sits visible in the
        // hidden form.
        TtsComboGrid *List = FCombo->GetGrid();
        List->SetParent(GetComboForm());
        // Moves the list to the form's top left corner and keeps the size it already has.
        List->SetBounds(0, 0, List->Width(), List->Height());
        List->Show();
    }
    return FCombo.get();
}

TtsComboGrid *TtsBaseGrid::CreateComboGrid() { return new TtsComboGrid(nullptr, this); }

// Gives a list its settings in three steps: the colours, cursor, button sizes and font are taken
// from this grid, then come fixed values that suit a list, then those that depend on design or run
// time. The looks are copied once, so a later change of the grid's colours or font does not reach
// the list through this method.
void TtsBaseGrid::InitializeComboSettings(TtsComboGrid *ComboGrid)
{
    // Painting stays off while the settings change one after another, so the list is not drawn
    // half set up.
    ComboGrid->SetEnablePaint(false);
    // The destructor of this local turns painting on again on the way out, also when one of the
    // setters raises an exception.
    struct Resume
    {
        TtsComboGrid *Grid;
        ~Resume() { Grid->SetEnablePaint(true); }
    } Guard{ComboGrid};

    ComboGrid->SetColor(Color());
    ComboGrid->SetCursor(Cursor());
    ComboGrid->SetDefaultButtonHeight(FDefaultButtonHeight);
    ComboGrid->SetDefaultButtonWidth(FDefaultButtonWidth);
    ComboGrid->SetEditColor(EditColor());
    ComboGrid->SetEditFontColor(EditFontColor());
    ComboGrid->SetSelectionColor(SelectionColor());
    ComboGrid->SetSelectionFontColor(SelectionFontColor());
    ComboGrid->SetSelectionType(SelectionType());
    // Assign copies the font's properties into the list's own font object; the two grids do not
    // share one.
    ComboGrid->Font()->Assign(Font());
    ComboGrid->SetDefaultRowHeight(14);
    ComboGrid->SetRowChangedIndicator(riAutoReset);
    ComboGrid->SetHeadingOn(false);
    ComboGrid->SetRowBarOn(false);
    ComboGrid->SetHeadingHeight(15);
    ComboGrid->SetRowBarWidth(14);
    // A VCL control takes Ctl3D from its parent while ParentCtl3D is set, so the tie is cut before
    // the list gets its own flat look below.
    ComboGrid->SetParentCtl3D(false);
    ComboGrid->ControlFields.ParentShowHint = false;
    ComboGrid->SetCtl3D(false);
    ComboGrid->SetTabStop(false);
    ComboGrid->SetScrollBars(ssVertical);
    ComboGrid->SetThumbTracking(true);
    // At design time the list is edited in place, so it keeps a grid's
    // ways; at run time it behaves as a list.
    bool Design = GetInDesignMode();
    ComboGrid->SetCols(Design ? 2 : 1);
    // A list refuses mode changes at run time, so its modes are set here.
    ComboGrid->FRowSelectMode = Design ? rsMulti : rsSingle;
    // These fields are written directly, as the row mode above is, because the setters would
    // refuse the change on a list at run time.
    ComboGrid->FColSelectMode = Design ? csMulti : csNone;
    ComboGrid->FGridMode = Design ? gmEdit : gmListBox;
    // The edit mode is derived from the grid mode, so this must follow the assignment above;
    // swapped, it would be worked out from the previous mode.
    ComboGrid->FEditMode = GridModeToEditMode(ComboGrid->FGridMode);
    ComboGrid->SetRowMoving(Design);
    ComboGrid->ColMoving = Design;
    ComboGrid->SetAlwaysShowEditor(!Design);
    ComboGrid->SetAlwaysShowFocus(Design);
    ComboGrid->SetFocusBorder(Design ? fbDouble : fbDot);
    ComboGrid->ResizeCols = Design ? rcSingle : rcNone;
    ComboGrid->ResizeRows = Design ? rrAll : rrNone;
}

// Sets the starting size and columns of a combo. At run time the list starts with 0 rows and 1
// column, to be filled later; at design time it has 4 rows and 2 columns, so there are cells to
// edit.
void TtsBaseGrid::InitCombo(TtsCombo *Combo)
{
    bool Design = GetInDesignMode();
    TtsComboGrid *List = Combo->GetGrid();
    List->SetRows(Design ? 4 : 0);
    // This is the number of rows to show when dropped down, set apart from the list's own row
    // count, which is 0 at run time.
    Combo->SetDropDownRows(4);
    List->SetCols(Design ? 2 : 1);
    Combo->SetDropDownCols(Design ? 2 : 1);
    // Column 1 serves both as the source of the picked value and as the column displayed, which
    // suits the single column a list has at run time.
    Combo->SetValueCol(1);
    Combo->SetComboDisplayCol(1);
    Combo->SetCompareType(ctCaseInsensitive);
    // GetComboValue reads this setting: with it off, an empty list cell yields no value, while
    // with it on the same cell yields an empty string.
    List->SetStoreData(false);
}

void TtsBaseGrid::InitializeDropDownForm(TtsDropDownForm *Form)
{
    Form->Hide();
    // The form counts as disabled while hidden; its window still takes input
    // once shown.
    Form->SetEnabled(false);
    // Only the left edge is taken from the grid; top, width and height stay as they are.
    Form->SetBounds(Left(), Form->Top(), Form->Width(), Form->Height());
    Form->Font()->Assign(Font());
}

// Decides whether a cell may open a drop-down of one of the given button types. Three tests must
// pass: the cell's button is among Types, the cell can be edited, and a date-time button has a
// definition behind it. With a date-time type passed in Types, a combo cell fails at the first
// test, so the two kinds of drop-down do not open on each other's cells.
bool TtsBaseGrid::CanDropDown(int32_t DataCol, int32_t DataRow,
                              std::initializer_list<TtsButtonType> Types)
{
    TtsButtonType Type = GiveCellButtonType(DataCol, DataRow);
    if (std::find(Types.begin(), Types.end(), Type) == Types.end())
        return false;
    // The grid must be in one of the two edit modes as well as the cell being writable; in list
    // box mode, for example, nothing drops down even on a writable cell.
    if (CellIsReadOnly(DataCol, DataRow) || (FGridMode != gmEdit && FGridMode != gmEditInsert))
        return false;
    // The date-time types need a definition for the cell, and without one the answer is false.
    // Other types skip this test.
    if (Type == btDateTimeDropDown || Type == btDateTimePopup)
        return GiveCellDateTime(DataCol, DataRow) != nullptr;
    return true;
}

// The combo is asked first, and the date-time drop-down only when the combo returns false, so one
// key press does not open both.
bool TtsBaseGrid::KeyDropDown() { return KeyDropDownCombo() || KeyDropDownDateTime(); }

bool TtsBaseGrid::DropDownVisible() { return ComboVisible() || DateTimeVisible(); }

// Closes whichever drop-down is open. Each kind is first turned off and is rolled up only if that
// call returned true, so a closed drop-down gets no roll-up. When the combo was the one turned
// off, the method returns without trying the date-time side.
void TtsBaseGrid::CheckDropDownOff(bool ActivateForm)
{
    if (TurnComboOff(ActivateForm, true)) {
        ComboRollUp();
        return;
    }
    if (TurnDateTimeOff(ActivateForm, true))
        DateTimeRollUp();
}

// ---- The combo drop-down: the grid's operations hand on to it ----

TtsComboGrid *TtsBaseGrid::ActiveComboGrid() { return FTopics->ComboDropDown.ActiveList(); }
TtsDropDownForm *TtsBaseGrid::GetComboForm() { return FTopics->ComboDropDown.Form(); }
void TtsBaseGrid::ShowCombo() { FTopics->ComboDropDown.Show(); }
// ACol and ARow are handed on as they come, without the conversion to data numbers that
// DateTimeDropDownButton does for its own button.
void TtsBaseGrid::ComboButtonDown(int32_t ACol, int32_t ARow)
{
    FTopics->ComboDropDown.ButtonDown(ACol, ARow);
}
bool TtsBaseGrid::KeyDropDownCombo() { return FTopics->ComboDropDown.KeyDropDown(); }
void TtsBaseGrid::DisplayCombo(int32_t DataCol, int32_t DataRow)
{
    FTopics->ComboDropDown.Display(DataCol, DataRow);
}
void TtsBaseGrid::ComboInit(int32_t DataCol, int32_t DataRow)
{
    FTopics->ComboDropDown.Init(DataCol, DataRow);
}
void TtsBaseGrid::ComboDropDown(int32_t DataCol, int32_t DataRow)
{
    FTopics->ComboDropDown.DropDown(DataCol, DataRow);
}
void TtsBaseGrid::ComboRollUp() { FTopics->ComboDropDown.RollUp(); }
bool TtsBaseGrid::ComboVisible() { return FTopics->ComboDropDown.Visible(); }
bool TtsBaseGrid::TurnComboOff(bool ActivateForm, bool UpdateNow)
{
    return FTopics->ComboDropDown.TurnOff(ActivateForm, UpdateNow);
}
// The width comes from a static function, so it depends on the list and column count passed in and
// not on this grid's drop-down state.
int32_t TtsBaseGrid::ComboInitWidth(TtsComboGrid *List, int32_t ACols)
{
    return TtsGridComboDropDown::InitWidth(List, ACols);
}
int32_t TtsBaseGrid::ComboInitHeight(TtsComboGrid *List, int32_t ARows)
{
    return TtsGridComboDropDown::InitHeight(List, ARows);
}
void TtsBaseGrid::GetComboGridExtents(TtsComboGrid *List, int32_t ACols, int32_t ARows,
                                      int32_t &AHeight, int32_t &AWidth)
{
    FTopics->ComboDropDown.GetGridExtents(List, ACols, ARows, AHeight, AWidth);
}
void TtsBaseGrid::SetComboGridExtents(int32_t ACols, int32_t ARows)
{
    FTopics->ComboDropDown.SetGridExtents(ACols, ARows);
}
void TtsBaseGrid::UpdateComboExtents(int32_t ACols, int32_t ARows, bool Force)
{
    FTopics->ComboDropDown.UpdateExtents(ACols, ARows, Force);
}
void TtsBaseGrid::SetComboFormExtents() { FTopics->ComboDropDown.SetFormExtents(); }
void TtsBaseGrid::SetComboFormGridExtents(TtsComboGrid *List, int32_t AWidth, int32_t AHeight)
{
    FTopics->ComboDropDown.SetFormGridExtents(List, AWidth, AHeight);
}
void TtsBaseGrid::ComboClickCell(TtsComboGrid *List, int32_t DownCol, int32_t DownRow,
                                 int32_t UpCol, int32_t UpRow)
{
    FTopics->ComboDropDown.ClickCell(List, DownCol, DownRow, UpCol, UpRow);
}
void TtsBaseGrid::ResetCombo() { FTopics->ComboDropDown.Reset(); }
// Passing null makes the drop-down forget its last used combo, and LastUsedCombo then reports
// none.
void TtsBaseGrid::ResetLastUsedCombo() { FTopics->ComboDropDown.SetLastUsed(nullptr); }
TtsCombo *TtsBaseGrid::LastUsedCombo() const { return FTopics->ComboDropDown.LastUsed(); }
bool TtsBaseGrid::ComboInitDone() const { return FTopics->ComboDropDown.InitDone(); }
// Capture is directed to the combo at run time only; in design mode the flag is set to false.
void TtsBaseGrid::SetComboPoint() { FTopics->ComboDropDown.SetCaptureToCombo(!GetInDesignMode()); }
bool TtsBaseGrid::CaptureToCombo() const { return FTopics->ComboDropDown.CaptureToCombo(); }
void TtsBaseGrid::MouseCaptureToCombo() { FTopics->ComboDropDown.MouseCapture(); }
bool TtsBaseGrid::ProcessKeyDownCombo(uint16_t &Key, TShiftState Shift)
{
    return FTopics->ComboDropDown.ProcessKeyDown(Key, Shift);
}
void TtsBaseGrid::ProcessKeyDropDownList(char Key)
{
    FTopics->ComboDropDown.ProcessKeyDropDownList(Key);
}

// ---- Searching the list: the grid's operations hand on to the combo's search ----

int32_t TtsBaseGrid::CompCaseSensitive(const AnsiString &A, const AnsiString &B, int32_t MaxLen)
{
    // This comparison and the case-insensitive one are static and keep no state, whereas CompOwn
    // and Compare below need the search object of this grid's drop-down.
    return TtsGridComboSearch::CompCaseSensitive(A, B, MaxLen);
}
int32_t TtsBaseGrid::CompCaseInsensitive(const AnsiString &A, const AnsiString &B, int32_t MaxLen)
{
    return TtsGridComboSearch::CompCaseInsensitive(A, B, MaxLen);
}
int32_t TtsBaseGrid::CompOwn(const AnsiString &A, const AnsiString &B, int32_t MaxLen)
{
    return FTopics->ComboDropDown.Search().CompOwn(A, B, MaxLen);
}
int32_t TtsBaseGrid::ComboCompare(const AnsiString &A, const AnsiString &B, int32_t MaxLen)
{
    return FTopics->ComboDropDown.Search().Compare(A, B, MaxLen);
}
bool TtsBaseGrid::ComboValueEqual(const AnsiString &A, const AnsiString &B)
{
    return FTopics->ComboDropDown.Search().ValueEqual(A, B);
}
void TtsBaseGrid::SearchBinary(int32_t Lo, int32_t Hi, bool &Found, int32_t &Row, int32_t &MaxLen,
                               const AnsiString &Text)
{
    FTopics->ComboDropDown.Search().SearchBinary(Lo, Hi, Found, Row, MaxLen, Text);
}
void TtsBaseGrid::SearchLinear(int32_t Lo, int32_t Hi, bool &Found, int32_t &Row,
                               const AnsiString &Text)
{
    FTopics->ComboDropDown.Search().SearchLinear(Lo, Hi, Found, Row, Text);
}
int32_t TtsBaseGrid::FindComboRow(const AnsiString &Text, bool FullLength, bool &Found)
{
    return FTopics->ComboDropDown.Search().FindRow(Text, FullLength, Found);
}
int32_t TtsBaseGrid::FindNextComboRow(const AnsiString &Char, bool &Found)
{
    return FTopics->ComboDropDown.Search().FindNextRow(Char, Found);
}
int32_t TtsBaseGrid::FindComboFirstChar(const AnsiString &Char, bool &Found)
{
    return FTopics->ComboDropDown.Search().FindFirstChar(Char, Found);
}
int32_t TtsBaseGrid::FindComboString(const AnsiString &Char, bool &Found)
{
    return FTopics->ComboDropDown.Search().FindString(Char, Found);
}
void TtsBaseGrid::SetComboRow(int32_t Row) { FTopics->ComboDropDown.Search().SetRow(Row); }
void TtsBaseGrid::PositionComboRow() { FTopics->ComboDropDown.Search().PositionRow(); }
Variant TtsBaseGrid::PositionDropDownList(const AnsiString &Char)
{
    return FTopics->ComboDropDown.Search().PositionDropDownList(Char);
}
bool TtsBaseGrid::PositionAutoFill(bool Exiting)
{
    return FTopics->ComboDropDown.Search().PositionAutoFill(Exiting);
}
void TtsBaseGrid::SetAutoFillValue(const Variant &Value, TtsConvertCase ConvertCase, bool Exiting)
{
    FTopics->ComboDropDown.Search().SetAutoFillValue(Value, ConvertCase, Exiting);
}
void TtsBaseGrid::CheckSetAutoFillValue()
{
    FTopics->ComboDropDown.Search().CheckSetAutoFillValue();
}
void TtsBaseGrid::ComboFollowsText(bool Typed)
{
    FTopics->ComboDropDown.Search().FollowsText(Typed);
}
void TtsBaseGrid::ResetComboSearchValue() { FTopics->ComboDropDown.Search().ResetText(); }
void TtsBaseGrid::CheckResetComboSearchValue() { FTopics->ComboDropDown.Search().CheckResetText(); }
const AnsiString &TtsBaseGrid::ComboSearchText() const
{
    return FTopics->ComboDropDown.Search().Text();
}
AnsiString TtsBaseGrid::ComboRowValue(int32_t Row)
{
    return FTopics->ComboDropDown.Search().RowValue(Row);
}

AnsiString TtsBaseGrid::CurrentCellText()
{
    // The in-cell editor's text while the cell is edited, else the cell's
    // value, through the current cell's buffer.
    return VarToStr(CurrentCell()->GetValue());
}

// The pointer is tested first, so the answer is false while the grid has no current cell object,
// and this const method does not have to make one.
bool TtsBaseGrid::CurrentCellValueSet(int32_t DataCol, int32_t DataRow) const
{
    return FCurrentCell && FCurrentCell->ValueSet(DataCol, DataRow);
}

// ---- The combo events ----

void TtsBaseGrid::ActivateComboInit(int32_t DataCol, int32_t DataRow)
{
    DoComboInit(DataCol, Variant(DataRow));
}

void TtsBaseGrid::ActivateComboDropDown(int32_t DataCol, int32_t DataRow)
{
    DoComboDropDown(DataCol, Variant(DataRow));
}

void TtsBaseGrid::ActivateComboRollUp(int32_t DataCol, int32_t DataRow)
{
    DoComboRollUp(DataCol, Variant(DataRow));
}

// ---- The grid's side of a list ----

void TtsBaseGrid::InitComboColWidth(int32_t AWidth)
{
    // Acts only when this grid is itself a combo list; an ordinary grid keeps its default width.
    // The list's columns become 10 wider than asked, so 100 gives 110.
    if (IsComboGrid())
        SetDefaultColWidth(AWidth + 10);
}

// Keeps a drop-down on the screen. Point comes in as the wished top left corner in screen
// coordinates, just below the cell, and is changed in place. A form that would pass the right side
// is moved left; one that would pass the bottom is put above the cell's row instead.
void TtsBaseGrid::PositionDropDownForm(int32_t DataCol, int32_t DataRow, TPoint &Point, TPoint Size)
{
    TRect Work = Screen->WorkAreaRect();
    // With several monitors the limits are widened to the whole desktop, so a form may open on a
    // second screen. For a 1920 by 1080 primary screen with a 40 high task bar and a 3840 by 1080
    // desktop, the right limit becomes 3840 and the bottom limit 1040.
    if (Screen->MonitorCount() > 1) {
        // The task bar takes its room from the primary screen only.
        int32_t TaskWidth = Screen->Width() - (Work.Right - Work.Left);
        int32_t TaskHeight = Screen->Height() - (Work.Bottom - Work.Top);
        Work.Right = Screen->DesktopWidth() - std::max(0, TaskWidth);
        Work.Bottom = Screen->DesktopHeight() - std::max(0, TaskHeight);
    }
    if (Point.X + Size.X > Work.Right - Work.Left)
        Point.X = std::max(Work.Left, Work.Right - Work.Left - Size.X);
    if (Point.Y + Size.Y > Work.Bottom - Work.Top) {
        int32_t RowHeight = 0;
        int32_t Display = GetDisplayRownr(DataRow);
        // A row without a display position inside the grid keeps height 0, so the heights are not
        // read with an index out of range.
        if (Display >= 0 && Display < RowCount())
            RowHeight = GetRowHeights(Display);
        (void)DataCol;
        // Point.Y is the bottom of the cell, so the row height is taken off to reach its top, then
        // the form's height. With Y 1000, a row of 20, a line of 1 and a form of 100, the form
        // starts at 881 and ends at 981, overlapping the row by the line. The maximum keeps its
        // top inside the work area when the form is too tall.
        Point.Y = std::max(Work.Top, Point.Y - RowHeight + VertLineWidth() - Size.Y);
    }
}

int32_t TtsBaseGrid::TotalColWidth()
{
    int32_t Total = 0;
    // Runs over data columns, which count from 1; a column without an object adds nothing to the
    // sum.
    for (int32_t C = 1; C <= Cols(); ++C)
        if (TtsCol *Col = FGridCols->Col(C))
            Total += Col->Width();
    return Total;
}

// Works out the value a pick in the list stands for. The get-value event is asked first, and the
// list's own cell in ValueCol is read only when the event leaves the value empty. An empty result
// means nothing was picked, and SetComboValue then leaves the cell alone.
void TtsBaseGrid::GetComboValue(int32_t ValueCol, int32_t, int32_t, Variant &Value)
{
    Value = Variant();
    TtsComboGrid *List = GetCombo()->GetGrid();
    int32_t R = List->GetCurrentDataRow();
    // The list needs a current row, and a fixed row counts only when the list lets fixed rows be
    // selected. With FixedRows at 2, row 1 is refused unless SelectFixed is on, while row 2
    // passes.
    if (R <= 0 || !(R > List->FixedRows() - 1 || List->SelectFixed()))
        return;
    DoComboGetValue(GetCurrentDataCol(), Variant(GetCurrentDataRow()), Variant(R), Value);
    TtsControlType Type = CurCellControlType();
    // A ValueCol of 0 switches the fallback off, so the value then comes from the event alone.
    if (Value.IsEmpty() && Type != ctNone && ValueCol != 0) {
        Value = List->GetCellValue(ValueCol, R);
        // In a list that stores its data an empty cell is a real choice, so it becomes an empty
        // string, which can clear the grid's cell; left empty it would be taken as no pick.
        if (Value.IsEmpty() && List->StoreData())
            Value = Variant(AnsiString());
    }
    // Text cells get their value as a string, so a picked number 5 arrives as "5". Null is left
    // out because turning it into text would lose the difference between null and an empty string.
    if (Type == ctText && !Value.IsEmpty() && !Value.IsNull())
        Value = Variant(VarToStr(Value));
}

void TtsBaseGrid::SetComboValue(const Variant &Value)
{
    if (Value.IsEmpty())
        return;
    // The type is checked against the current cell's control type before the value reaches the
    // cell.
    CheckVarType(CurCellControlType(), Value);
    SetCurrentValue(Value, true, true);
}

// Puts a value into the current cell as an edit: first into the current cell's editor, then into
// the grid's data. Nothing is stored when the value is empty, there is no current data cell, the
// value is unchanged, or the editor refuses it.
void TtsBaseGrid::SetCurrentValue(const Variant &Value, bool SelectText, bool Flag)
{
    if (Value.IsEmpty())
        return;
    if (GetCurrentDataCol() < 1 || GetCurrentDataRow() < 1)
        return;
    TtsCurrentCell *Cell = CurrentCell();
    const Variant Old = Cell->GetValue();
    // Values are compared as text, so the number 5 and the string "5" count as equal and nothing
    // is stored. The second test keeps an empty value apart from an empty string, which have the
    // same text.
    if (VarToStr(Old) == VarToStr(Value) && Old.IsEmpty() == Value.IsEmpty())
        return;
    // The edit comes before the store, so a refused edit leaves the grid's data as it was.
    if (!Cell->SetEditValue(Value, Flag, true))
        return;
    // A pick is an edit of the cell like a typed change, which the grid
    // stores as it is made.
    SetCellValue(GetCurrentDataCol(), GetCurrentDataRow(), Value);
    if (SelectText && CurCellControlType() == ctText) {
        TtsCustomGridControl *Control = ActiveControl();
        Control->SelectAll();
        // The control's new selection is copied to the current cell, so both hold the same start
        // and length after SelectAll.
        Cell->SetSelection(Control->GetSelStart(), Control->GetSelLength());
    }
}

// The list side of a drag from the combo button: a row selection starts on
// its current cell as if the button had gone down there.
void TtsBaseGrid::StartComboListDrag()
{
    // The down cell and the press are recorded before the row selection starts, in the order of a
    // real button press.
    FTopics->Mouse.SetDownCell(TGridCoord{FCurDisplayCol, FCurDisplayRow});
    FTopics->Mouse.BeginPress();
    MDRowSelect(TShiftState(ssLeft), 0, 0, FCurDisplayCol, FCurDisplayRow);
    // With the capture, mouse moves keep coming to this list even when the pointer leaves it, so
    // the drag goes on.
    SetMouseCapture(true);
}

// ---- What the combo asks of the grid ----

TtsDropDownStyle TtsBaseGridHosts::CellDropDownStyle(int32_t DataCol, int32_t DataRow)
{
    return grid.GiveCellDropDownStyle(DataCol, DataRow);
}

bool TtsBaseGridHosts::CellReadOnly(int32_t DataCol, int32_t DataRow)
{
    return grid.CellIsReadOnly(DataCol, DataRow);
}

int32_t TtsBaseGridHosts::DataColWidth(int32_t DataCol)
{
    TtsCol *Col = grid.FGridCols->Col(DataCol);
    // A column without an object of its own has the grid's default width.
    return Col ? Col->Width() : grid.DefaultColWidth();
}

int32_t TtsBaseGridHosts::StoredDefaultRowHeight()
{
    return grid.FTopics->Mouse.RowState().StoredDefaultExtent;
}

TtsCustomGridControl *TtsBaseGridHosts::CellControl() { return grid.ActiveControl(); }

bool TtsBaseGridHosts::CellTextAllSelected() { return grid.CurrentCell()->AllSelected(); }

int32_t TtsBaseGridHosts::CompareOwn(const AnsiString &A, const AnsiString &B, int32_t MaxLen)
{
    // Both events work on the same Result, so the one that gets the length runs last and can
    // replace the other's answer. If neither sets it, 0 remains and the texts count as equal.
    int32_t Result = 0;
    grid.DoComboCompareValue(A, B, Result);
    grid.DoComboLCompareValue(A, B, MaxLen, Result);
    return Result;
}

void TtsBaseGridHosts::FireComboGetValue(int32_t DataCol, int32_t DataRow, int32_t ListRow,
                                         Variant &Value)
{
    grid.DoComboGetValue(DataCol, Variant(DataRow), Variant(ListRow), Value);
}

// Ends the grid's own handling of a mouse press by clearing the pressed button and returning the
// mouse status to normal, so the grid does not go on treating the press as its own.
void TtsBaseGridHosts::EndOwnPress()
{
    grid.ResetButtonDown();
    grid.SetMouseStatus(msNormal);
}
