// A combo cell's list: which settings apply to a cell, opening and filling
// the list, its size and place on the screen, closing it, and taking the
// picked row into the cell.
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsCurrentCell.h"
#include "grid/parts/TtsCustomGridControl.h"

#include "grid/control/TtsDropDownForm.h"
#include "grid/parts/TtsCol.h"
#include "grid/parts/TtsCombo.h"
#include "grid/parts/TtsCustomButton.h"
#include "grid/parts/TtsRow.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/TCustomControl.h"
#include "platform/vcl/TScreen.h"
#include "platform/vcl/VirtualKeys.h"

#include <algorithm>

void TtsDropDownFormDeleter::operator()(TtsDropDownForm *Form) const { delete Form; }

TtsComboGrid *TtsBaseGrid::ActiveComboGrid()
{
    return HasCombo() ? GetCombo()->GetGrid() : nullptr;
}

TtsDropDownForm *TtsBaseGrid::GetComboForm()
{
    if (!FComboForm) {
        FComboForm.reset(new TtsDropDownForm(this));
        InitializeDropDownForm(FComboForm.get());
    }
    return FComboForm.get();
}

void TtsBaseGrid::InitializeDropDownForm(TtsDropDownForm *Form)
{
    Form->Hide();
    // The form counts as disabled while hidden; its window still takes input
    // once shown.
    Form->SetEnabled(false);
    Form->SetBounds(Left(), Form->Top(), Form->Width(), Form->Height());
    Form->Font()->Assign(Font());
}

bool TtsBaseGrid::CanDropDown(int32_t DataCol, int32_t DataRow,
                              std::initializer_list<TtsButtonType> Types)
{
    TtsButtonType Type = GiveCellButtonType(DataCol, DataRow);
    if (std::find(Types.begin(), Types.end(), Type) == Types.end())
        return false;
    if (CellIsReadOnly(DataCol, DataRow) || (FGridMode != gmEdit && FGridMode != gmEditInsert))
        return false;
    if (Type == btDateTimeDropDown || Type == btDateTimePopup)
        return GiveCellDateTime(DataCol, DataRow) != nullptr;
    return true;
}

// ---- Opening ----

void TtsBaseGrid::ShowCombo()
{
    int32_t DataCol = GetCurrentDataCol();
    int32_t DataRow = GetCurrentDataRow();
    if (!RowInView(FCurDisplayRow) || !CanDropDown(DataCol, DataRow, {btCombo}))
        return;
    if (ComboVisible() && FComboDataCol == DataCol && FComboDataRow == DataRow)
        return;
    CheckDropDownOff(false);
    DisplayCombo(DataCol, DataRow);
}

// The combo button of a display cell was pressed: the list open on this
// cell closes, else it opens.
void TtsBaseGrid::ComboButtonDown(int32_t ACol, int32_t ARow)
{
    int32_t DataCol = GetDataCol(ACol);
    int32_t DataRow = GetDataRow(ARow);
    if (ComboVisible() && FComboDataCol == DataCol && FComboDataRow == DataRow) {
        CheckDropDownOff(true);
        return;
    }
    if (CanDropDown(DataCol, DataRow, {btCombo}))
        DisplayCombo(DataCol, DataRow);
}

bool TtsBaseGrid::KeyDropDown() { return KeyDropDownCombo() || KeyDropDownDateTime(); }

bool TtsBaseGrid::KeyDropDownCombo()
{
    int32_t DataCol = GetCurrentDataCol();
    int32_t DataRow = GetCurrentDataRow();
    if (!CanDropDown(DataCol, DataRow, {btCombo}))
        return false;
    ComboButtonDown(FCurDisplayCol, FCurDisplayRow);
    return true;
}

namespace {

// The list's current data row becomes its one selected row.
void SelectListRow(TtsComboGrid *List)
{
    int32_t Row = List->GetCurrentDataRow();
    if (Row < 1 || Row > List->Rows())
        return;
    int32_t Display = List->GetDisplayRownr(Row);
    if (!List->RowSelection().GetSelected(Display) || List->GridStatus() != grRowSelect)
        List->SelectRows(Display, Display, true);
}

} // namespace

void TtsBaseGrid::DisplayCombo(int32_t DataCol, int32_t DataRow)
{
    TtsComboGrid *List = GetCombo()->GetGrid();
    CheckDropDownOff(false);
    TtsDropDownForm *Form = GetComboForm();
    Form->HandleNeeded();
    List->HandleNeeded();
    if (List->Rows() > 0) {
        List->SetEnablePaint(false);
        List->SetTopRow(1);
        List->SetCurrentDataRow(1);
        List->SetEnablePaint(true);
    }
    ComboInit(DataCol, DataRow);
    ComboDropDown(DataCol, DataRow);
    SetComboGridExtents(List->GetDropDownCols(), List->GetDropDownRows());
    PositionComboRow();
    SelectListRow(List);
    SetComboFormExtents();
    SetComboPoint();
    Form->SetEnabled(true);
    Form->Show();
    List->Repaint();
    Repaint();
    if (CanFocus())
        SetFocus();
    AddDropDownGrid(this);
}

void TtsBaseGrid::ComboInit(int32_t DataCol, int32_t DataRow)
{
    auto InInit = FComboDropDown.WhileInitialising();
    bool Design = GetInDesignMode();
    if (!Design && FComboDropDown.InitDone())
        return;
    TtsCombo *Combo = GetCombo();
    TtsComboGrid *List = Combo->GetGrid();
    TtsCombo *Own = GiveCellCombo(DataCol, DataRow);
    if (Own) {
        if (Own != FComboDropDown.LastUsed() || Design) {
            FComboDropDown.SetLastUsed(Own);
            Combo->Assign(Own);
        }
    } else {
        if (Design || FComboDropDown.LastUsed())
            Combo->Reset();
        else
            InitCombo(Combo);
        Combo->SetDropDownStyle(GiveCellDropDownStyle(DataCol, DataRow));
        TtsCol *Col = FGridCols->Col(DataCol);
        List->SetDefaultColWidth((Col ? Col->Width() : DefaultColWidth()) + 10);
        List->SetDefaultRowHeight(
            std::max(FMouse.RowState().StoredDefaultExtent, List->CalcTextHeight()));
        FComboDropDown.SetLastUsed(nullptr);
    }
    InitComboData();
    ActivateComboInit(DataCol, DataRow);
    FComboDropDown.SetInitDone(true);
}

void TtsBaseGrid::ComboDropDown(int32_t DataCol, int32_t DataRow)
{
    if (FComboDataCol != -1 || FComboDataRow != -1)
        return;
    ResetComboSearchValue();
    ActivateComboDropDown(DataCol, DataRow);
    FComboDataCol = DataCol;
    FComboDataRow = DataRow;
}

void TtsBaseGrid::ComboRollUp()
{
    if (FComboDataCol == -1 && FComboDataRow == -1)
        return;
    ResetComboSearchValue();
    int32_t DataCol = FComboDataCol;
    int32_t DataRow = FComboDataRow;
    struct Forget
    {
        TtsBaseGrid *G;
        ~Forget()
        {
            G->FComboDataCol = -1;
            G->FComboDataRow = -1;
        }
    } Guard{this};
    ActivateComboRollUp(DataCol, DataRow);
}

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

// ---- Closing ----

bool TtsBaseGrid::ComboVisible() { return FComboForm && FComboForm->Visible(); }

bool TtsBaseGrid::DropDownVisible() { return ComboVisible() || DateTimeVisible(); }

bool TtsBaseGrid::TurnComboOff(bool ActivateForm, bool UpdateNow)
{
    if (!ComboVisible())
        return false;
    FComboForm->Hide();
    FComboForm->SetEnabled(false);
    FComboDropDown.SetCaptureToCombo(false);
    if (HasCombo()) {
        TtsComboGrid *List = GetCombo()->GetGrid();
        if (List->MouseCapture())
            List->SetMouseCapture(false);
    }
    if (UpdateNow)
        Update();
    RemoveDropDownGrid(this);
    (void)ActivateForm; // the grid's form never lost the activation
    return true;
}

void TtsBaseGrid::CheckDropDownOff(bool ActivateForm)
{
    if (TurnComboOff(ActivateForm, true)) {
        ComboRollUp();
        return;
    }
    if (TurnDateTimeOff(ActivateForm, true))
        DateTimeRollUp();
}

// ---- Size and place ----

int32_t TtsBaseGrid::ComboInitWidth(TtsComboGrid *List, int32_t ACols)
{
    if (ACols <= 0)
        return List->Width();
    int32_t Width = 0;
    int32_t Taken = 0;
    for (int32_t D = 1; D <= List->Cols() && Taken < ACols; ++D) {
        TtsCol *Col = List->GridCols()->Col(List->GetDataCol(D));
        if (Col && !Col->Visible())
            continue;
        Width += Col ? Col->Width() : List->DefaultColWidth();
        ++Taken;
    }
    if (List->BorderStyle() == bsSingle)
        Width += 2 * GetSystemMetrics(SM_CXBORDER);
    if (List->GetRowBarOn())
        Width += List->GetRowBarWidth();
    return Width;
}

int32_t TtsBaseGrid::ComboInitHeight(TtsComboGrid *List, int32_t ARows)
{
    if (ARows <= 0)
        return List->Height();
    int32_t Height = 0;
    if (List->BorderStyle() == bsSingle)
        Height += 2 * GetSystemMetrics(SM_CYBORDER);
    if (List->GetHeadingOn())
        Height += List->GetHeadingHeight();
    int32_t Shown = 0;
    for (int32_t R = 1; R <= List->Rows(); ++R)
        if (List->IsRowVisible(R))
            ++Shown;
    return Height + std::min(ARows, std::max(1, Shown)) * List->DefaultRowHeight();
}

void TtsBaseGrid::GetComboGridExtents(TtsComboGrid *List, int32_t ACols, int32_t ARows,
                                      int32_t &AHeight, int32_t &AWidth)
{
    AWidth = ComboInitWidth(List, ACols);
    AHeight = ComboInitHeight(List, ARows);
    TScrollStyle Bars = List->ScrollBars();
    TScrollStyle Always = List->AlwaysShowScrollBar();
    auto Has = [](TScrollStyle S, bool Horz) {
        return S == ssBoth || S == (Horz ? ssHorizontal : ssVertical);
    };
    if (ARows > 0 && Has(Bars, true)) {
        int32_t Total = List->GetRowBarOn() ? List->GetRowBarWidth() : 0;
        for (int32_t D = 1; D <= List->Cols(); ++D) {
            TtsCol *Col = List->GridCols()->Col(List->GetDataCol(D));
            if (!Col || Col->Visible())
                Total += Col ? Col->Width() : List->DefaultColWidth();
        }
        if (Total > AWidth || Has(Always, true))
            AHeight += GetSystemMetrics(SM_CYHSCROLL);
    }
    if (ACols > 0 && Has(Bars, false)) {
        int32_t Shown = 0;
        for (int32_t R = 1; R <= List->Rows(); ++R)
            if (List->IsRowVisible(R))
                ++Shown;
        if (Shown > ARows || Has(Always, false))
            AWidth += GetSystemMetrics(SM_CXVSCROLL);
    }
}

void TtsBaseGrid::SetComboGridExtents(int32_t ACols, int32_t ARows)
{
    TtsComboGrid *List = GetCombo()->GetGrid();
    int32_t Height = 0;
    int32_t Width = 0;
    GetComboGridExtents(List, ACols, ARows, Height, Width);
    if (Height != List->Height() || Width != List->Width())
        List->SetBounds(List->Left(), List->Top(), Width, Height);
    List->UpdateScrollRange();
}

void TtsBaseGrid::UpdateComboExtents(int32_t ACols, int32_t ARows, bool Force)
{
    TtsComboGrid *List = GetCombo()->GetGrid();
    int32_t Height = 0;
    int32_t Width = 0;
    GetComboGridExtents(List, ACols, ARows, Height, Width);
    if (!Force && Height == List->Height() && Width == List->Width())
        return;
    if (ComboVisible())
        SetComboFormGridExtents(List, Width, Height);
    else
        List->SetBounds(List->Left(), List->Top(), Width, Height);
}

void TtsBaseGrid::InitComboColWidth(int32_t AWidth)
{
    if (IsComboGrid())
        SetDefaultColWidth(AWidth + 10);
}

void TtsBaseGrid::SetComboFormExtents()
{
    TtsComboGrid *List = GetCombo()->GetGrid();
    SetComboFormGridExtents(List, List->Width(), List->Height());
}

void TtsBaseGrid::SetComboFormGridExtents(TtsComboGrid *List, int32_t AWidth, int32_t AHeight)
{
    int32_t DataCol = GetCurrentDataCol();
    int32_t DataRow = GetCurrentDataRow();
    if (FComboDataCol != -1 && FComboDataRow != -1) {
        DataCol = FComboDataCol;
        DataRow = FComboDataRow;
    }
    int32_t Col = GetDisplayColnr(DataCol);
    int32_t Row = GetDisplayRownr(DataRow);
    TRect Cell = CellRect(Col, Row);
    TPoint P = ClientToScreen(TPoint{Cell.Left, Cell.Bottom});
    int32_t ColWidth = GetColWidths(Col);
    if (AWidth < ColWidth)
        P.X += ColWidth - AWidth;
    List->SetBounds(0, 0, AWidth, AHeight);
    PositionDropDownForm(DataCol, DataRow, P, TPoint{AWidth, AHeight});
    GetComboForm()->SetBounds(P.X, P.Y, AWidth, AHeight);
}

void TtsBaseGrid::PositionDropDownForm(int32_t DataCol, int32_t DataRow, TPoint &Point, TPoint Size)
{
    TRect Work = Screen->WorkAreaRect();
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
        if (Display >= 0 && Display < RowCount())
            RowHeight = GetRowHeights(Display);
        (void)DataCol;
        Point.Y = std::max(Work.Top, Point.Y - RowHeight + VertLineWidth() - Size.Y);
    }
}

int32_t TtsBaseGrid::TotalColWidth()
{
    int32_t Total = 0;
    for (int32_t C = 1; C <= Cols(); ++C)
        if (TtsCol *Col = FGridCols->Col(C))
            Total += Col->Width();
    return Total;
}

// ---- Taking the picked row ----

void TtsBaseGrid::ComboClickCell(TtsComboGrid *List, int32_t DownCol, int32_t DownRow,
                                 int32_t UpCol, int32_t UpRow)
{
    (void)DownCol;
    if (DownRow == 0)
        return;
    if (List->Rows() > 0 && List->Cols() > 0 && List->GridStatus() == grRowSelect) {
        int32_t ValueCol = List->GetValueCol();
        int32_t C = ValueCol >= 0 && ValueCol <= List->Cols() ? ValueCol : 0;
        bool WasShown = TurnComboOff(false, true);
        struct After
        {
            TtsBaseGrid *G;
            bool WasShown;
            ~After()
            {
                G->RedisplayControl(true);
                if (WasShown)
                    G->ComboRollUp();
                if (G->CanFocus())
                    G->SetFocus();
            }
        } Guard{this, WasShown};
        Variant Value;
        GetComboValue(C, UpCol, UpRow, Value);
        SetComboValue(Value);
        return;
    }
    RedisplayControl(true);
    CheckDropDownOff(false);
    if (CanFocus())
        SetFocus();
}

void TtsBaseGrid::GetComboValue(int32_t ValueCol, int32_t, int32_t, Variant &Value)
{
    Value = Variant();
    TtsComboGrid *List = GetCombo()->GetGrid();
    int32_t R = List->GetCurrentDataRow();
    if (R <= 0 || !(R > List->FixedRows() - 1 || List->SelectFixed()))
        return;
    DoComboGetValue(GetCurrentDataCol(), Variant(GetCurrentDataRow()), Variant(R), Value);
    TtsControlType Type = CurCellControlType();
    if (Value.IsEmpty() && Type != ctNone && ValueCol != 0) {
        Value = List->GetCellValue(ValueCol, R);
        if (Value.IsEmpty() && List->StoreData())
            Value = Variant(AnsiString());
    }
    if (Type == ctText && !Value.IsEmpty() && !Value.IsNull())
        Value = Variant(VarToStr(Value));
}

void TtsBaseGrid::SetComboValue(const Variant &Value)
{
    if (Value.IsEmpty())
        return;
    CheckVarType(CurCellControlType(), Value);
    SetCurrentValue(Value, true, true);
}

void TtsBaseGrid::SetCurrentValue(const Variant &Value, bool SelectText, bool Flag)
{
    if (Value.IsEmpty())
        return;
    if (GetCurrentDataCol() < 1 || GetCurrentDataRow() < 1)
        return;
    TtsCurrentCell *Cell = CurrentCell();
    const Variant Old = Cell->GetValue();
    if (VarToStr(Old) == VarToStr(Value) && Old.IsEmpty() == Value.IsEmpty())
        return;
    if (!Cell->SetEditValue(Value, Flag, true))
        return;
    // A pick is an edit of the cell like a typed change, which the grid
    // stores as it is made.
    SetCellValue(GetCurrentDataCol(), GetCurrentDataRow(), Value);
    if (SelectText && CurCellControlType() == ctText) {
        TtsCustomGridControl *Control = ActiveControl();
        Control->SelectAll();
        Cell->SetSelection(Control->GetSelStart(), Control->GetSelLength());
    }
}

// ---- Forgetting applied settings ----

void TtsBaseGrid::ResetCombo()
{
    if (HasCombo())
        GetCombo()->Reset();
    FComboDropDown.Forget();
}

// ---- Mouse and keys ----

void TtsBaseGrid::MouseCaptureToCombo()
{
    if (!FComboDropDown.CaptureToCombo() || !ComboVisible())
        return;
    FComboDropDown.SetCaptureToCombo(false);
    // The list takes the press over and hears its release: the grid's own
    // press ends here, its button drawn flat again.
    ResetButtonDown();
    SetMouseStatus(msNormal);
    GetCombo()->GetGrid()->StartComboListDrag();
}

void TtsBaseGrid::StartComboListDrag()
{
    FMouse.SetDownCell(TGridCoord{FCurDisplayCol, FCurDisplayRow});
    FMouse.BeginPress();
    MDRowSelect(TShiftState(ssLeft), 0, 0, FCurDisplayCol, FCurDisplayRow);
    SetMouseCapture(true);
}

bool TtsBaseGrid::ProcessKeyDownCombo(uint16_t &Key, TShiftState Shift)
{
    if (!ComboVisible())
        return false;
    TtsComboGrid *List = GetCombo()->GetGrid();
    TtsCustomGridControl *Control = ActiveControl();
    // While the user is editing the cell's text, keys that move a caret
    // belong to the editor; with the text wholly selected (or nothing being
    // typed) they move the list instead.
    const bool KeyEdit = Control && Control->GetKeyEdit();
    const bool SingleLine = !Control || !Control->MultiLine();
    const bool AllSelected = CurrentCell()->AllSelected();
    auto Forward = [&](uint16_t ListKey, const TShiftState &ListShift) {
        // The list's own key handling moves its current row, which is its
        // selected row.
        static_cast<TtsBaseGrid *>(List)->ProcessKeyDown(ListKey, ListShift);
        SelectListRow(List);
    };
    auto Consume = [&Key] {
        Key = 0;
        return true;
    };
    if (Shift.Contains(ssCtrl)) {
        if (AllSelected || SingleLine)
            Forward(Key, Shift);
        return Consume();
    }
    if (Shift.Contains(ssShift)) {
        if (Key == VK_TAB && !Shift.Contains(ssAlt))
            CheckDropDownOff(false);
        return false;
    }
    if (Shift != TShiftState{})
        return false;
    switch (Key) {
    case VK_TAB:
        CheckDropDownOff(false);
        return false;
    case VK_RETURN:
        if (!GetInDesignMode()) {
            int32_t Row = List->GetCurrentDataRow();
            ComboClickCell(List, List->GetCurrentDataCol(), Row, List->GetCurrentDataCol(), Row);
        }
        return Consume();
    case VK_ESCAPE:
        CheckDropDownOff(false);
        return Consume();
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
        if (AllSelected || SingleLine || !KeyEdit)
            Forward(Key, Shift);
        return Consume();
    case VK_END:
    case VK_HOME:
        if (KeyEdit)
            return false;
        Forward(Key == VK_END ? VK_DOWN : VK_UP, TShiftState(ssCtrl));
        return Consume();
    case VK_LEFT:
    case VK_RIGHT:
        if (AllSelected || !KeyEdit)
            Forward(Key, Shift);
        return Consume();
    default:
        return false;
    }
}

void TtsBaseGrid::ProcessKeyDropDownList(char Key)
{
    int32_t DataCol = GetCurrentDataCol();
    int32_t DataRow = GetCurrentDataRow();
    if (GiveCellButtonType(DataCol, DataRow) != btCombo || CellIsReadOnly(DataCol, DataRow))
        return;
    if (Key == 27) {
        ResetComboSearchValue();
        return;
    }
    ComboInit(DataCol, DataRow);
    TtsComboGrid *List = GetCombo()->GetGrid();
    if (List->GetDropDownStyle() != ddDropDownList && !IsLookupCombo())
        return;
    SetComboValue(PositionDropDownList(AnsiString(1, Key)));
    if (ComboVisible())
        List->Repaint();
}
