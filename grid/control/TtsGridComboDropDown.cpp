// A combo cell's list: opening and filling the list, its size and place on
// the screen, closing it, and taking the picked row into the cell.
#include "grid/control/TtsGridComboDropDown.h"

#include "grid/control/TtsDropDownForm.h"
#include "grid/control/TtsGridComboHost.h"
#include "grid/parts/TtsCol.h"
#include "grid/control/TtsComboGrid.h"
#include "grid/parts/TtsCustomGridControl.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/TCustomControl.h"
#include "platform/vcl/VirtualKeys.h"
#include "grid/parts/TtsGridCols.h"
#include "grid/support/TtsSelection.h"

#include <algorithm>

// The form is deleted here because deleting needs the complete TtsDropDownForm type, which this
// file includes.
void TtsGridComboDropDown::FormDeleter::operator()(TtsDropDownForm *Form) const { delete Form; }

TtsGridComboDropDown::TtsGridComboDropDown(TtsGridComboHost &Grid) : FGrid(Grid), FSearch(Grid) {}

TtsGridComboDropDown::~TtsGridComboDropDown() = default;

TtsComboGrid *TtsGridComboDropDown::ActiveList()
{
    // Null when the grid has no combo settings. Methods that reach the list through
    // ComboSettings() directly make no such check and need the settings to exist.
    return FGrid.HasComboSettings() ? FGrid.ComboSettings()->GetGrid() : nullptr;
}

TtsDropDownForm *TtsGridComboDropDown::Form()
{
    // The form is made on the first request and then kept. HideForm and Visible look at FForm
    // itself, so asking about the form never creates one.
    if (!FForm)
        FForm.reset(FGrid.NewDropDownForm());
    return FForm.get();
}

void TtsGridComboDropDown::HideForm()
{
    if (FForm)
        FForm->Hide();
}

// ---- Opening ----

void TtsGridComboDropDown::Show()
{
    int32_t DataCol = FGrid.CurrentDataCol();
    int32_t DataRow = FGrid.CurrentDataRow();
    if (!FGrid.CurrentRowInView() || !FGrid.MayDropDown(DataCol, DataRow, {btCombo}))
        return;
    // A list already open for this very cell stays as it is, whereas ButtonDown closes it in the
    // same situation.
    if (Visible() && FGrid.DropDownDataCol() == DataCol && FGrid.DropDownDataRow() == DataRow)
        return;
    FGrid.CloseDropDowns(false);
    Display(DataCol, DataRow);
}

void TtsGridComboDropDown::ButtonDown(int32_t ACol, int32_t ARow)
{
    int32_t DataCol = FGrid.DataColOf(ACol);
    int32_t DataRow = FGrid.DataRowOf(ARow);
    // A second press on the button of the cell whose list is open closes the list, so the button
    // works as a toggle.
    if (Visible() && FGrid.DropDownDataCol() == DataCol && FGrid.DropDownDataRow() == DataRow) {
        FGrid.CloseDropDowns(true);
        return;
    }
    if (FGrid.MayDropDown(DataCol, DataRow, {btCombo}))
        Display(DataCol, DataRow);
}

bool TtsGridComboDropDown::KeyDropDown()
{
    int32_t DataCol = FGrid.CurrentDataCol();
    int32_t DataRow = FGrid.CurrentDataRow();
    // False means that the current cell has no list to drop, so the caller can still use the key
    // for something else.
    if (!FGrid.MayDropDown(DataCol, DataRow, {btCombo}))
        return false;
    FGrid.ComboButtonDown(FGrid.CurrentDisplayCol(), FGrid.CurrentDisplayRow());
    return true;
}

namespace {

// The list's current data row becomes its one selected row.
void SelectListRow(TtsComboGrid *List)
{
    int32_t Row = List->GetCurrentDataRow();
    // Data rows count from 1, so an empty list or one without a valid current row keeps the
    // selection it has.
    if (Row < 1 || Row > List->Rows())
        return;
    int32_t Display = List->GetDisplayRownr(Row);
    // The status is tested as well as the row, because ClickCell takes a value only while the list
    // is in grRowSelect.
    if (!List->RowSelection().GetSelected(Display) || List->GridStatus() != grRowSelect)
        List->SelectRows(Display, Display, true);
}

} // namespace

void TtsGridComboDropDown::Display(int32_t DataCol, int32_t DataRow)
{
    TtsComboGrid *List = FGrid.ComboSettings()->GetGrid();
    // An earlier drop-down has to go first, since DropDown does nothing while a drop-down cell is
    // still recorded.
    FGrid.CloseDropDowns(false);
    TtsDropDownForm *F = Form();
    F->HandleNeeded();
    List->HandleNeeded();
    if (List->Rows() > 0) {
        // Painting is off while the list returns to its first row, so the two moves don't show one
        // after the other.
        List->SetEnablePaint(false);
        List->SetTopRow(1);
        List->SetCurrentDataRow(1);
        List->SetEnablePaint(true);
    }
    // The order matters from here: the settings are loaded and the application's events run before
    // the list is measured, and the form is sized last because it takes its size from the list.
    FGrid.ComboInit(DataCol, DataRow);
    FGrid.ComboDropDown(DataCol, DataRow);
    FGrid.SetComboGridExtents(List->GetDropDownCols(), List->GetDropDownRows());
    FGrid.PositionComboRow();
    SelectListRow(List);
    FGrid.SetComboFormExtents();
    // Arms the hand-over of the mouse press that MouseCapture carries out once per opening; in
    // design mode the press stays with the grid.
    FCaptureToCombo = !FGrid.InDesignMode();
    // TurnOff leaves the form disabled, so a reused form has to be enabled again before it shows.
    F->SetEnabled(true);
    F->Show();
    List->Repaint();
    FGrid.RepaintGrid(false);
    FGrid.FocusGrid(false);
    FGrid.WatchDropDown(true);
}

void TtsGridComboDropDown::Init(int32_t DataCol, int32_t DataRow)
{
    bool Design = FGrid.InDesignMode();
    // Outside design mode the settings are loaded once and kept until the done mark is cleared; in
    // design mode they are loaded on each call.
    if (!Design && InitDone())
        return;
    TtsCombo *Combo = FGrid.ComboSettings();
    TtsComboGrid *List = Combo->GetGrid();
    TtsCombo *Own = FGrid.GiveCellCombo(DataCol, DataRow);
    if (Own) {
        // A cell combo that was also the last one loaded is not copied again, so what the shared
        // settings have taken on since then survives. Design mode copies it regardless.
        if (Own != LastUsed() || Design) {
            SetLastUsed(Own);
            Combo->Assign(Own);
        }
    } else {
        // Settings left over from a cell's own combo are reset; if none was loaded last, the
        // grid's InitCombo prepares them instead.
        if (Design || LastUsed())
            Combo->Reset();
        else
            FGrid.InitCombo(Combo);
        Combo->SetDropDownStyle(FGrid.CellDropDownStyle(DataCol, DataRow));
        // The list's default column is 10 pixels wider than the cell's column, so a 64 pixel
        // column gives 74. The row height is the grid's stored default unless the list's text
        // needs more: 17 against 20 gives 20.
        List->SetDefaultColWidth(FGrid.DataColWidth(DataCol) + 10);
        List->SetDefaultRowHeight(std::max(FGrid.StoredDefaultRowHeight(), List->CalcTextHeight()));
        // Null records that no cell's own combo is loaded, so the next one given is copied in.
        SetLastUsed(nullptr);
    }
    FGrid.InitComboData();
    FGrid.ActivateComboInit(DataCol, DataRow);
    // Marked last, so an exception from the loading or the event leaves the mark unset and the
    // next call tries again.
    SetInitDone(true);
}

void TtsGridComboDropDown::DropDown(int32_t DataCol, int32_t DataRow)
{
    // One recorded half is enough to stop here, so the drop-down event isn't raised again before
    // RollUp has cleared the cell.
    if (FGrid.DropDownDataCol() != -1 || FGrid.DropDownDataRow() != -1)
        return;
    FSearch.ResetText();
    FGrid.ActivateComboDropDown(DataCol, DataRow);
    FGrid.SetDropDownCell(DataCol, DataRow);
}

void TtsGridComboDropDown::RollUp()
{
    int32_t DataCol = FGrid.DropDownDataCol();
    int32_t DataRow = FGrid.DropDownDataRow();
    if (DataCol == -1 && DataRow == -1)
        return;
    FSearch.ResetText();
    // The guard clears the drop-down cell after the roll-up event, even if the event throws. The
    // cell is still recorded while the event runs, and DropDown can work again afterwards.
    struct Forget
    {
        TtsGridComboHost &G;
        ~Forget() { G.SetDropDownCell(-1, -1); }
    } Guard{FGrid};
    FGrid.ActivateComboRollUp(DataCol, DataRow);
}

// ---- Closing ----

bool TtsGridComboDropDown::Visible() const { return FForm && FForm->Visible(); }

bool TtsGridComboDropDown::TurnOff(bool ActivateForm, bool UpdateNow)
{
    // The result tells whether a list was open. The roll-up event isn't raised here; ClickCell
    // uses the result to decide whether to call RollUp.
    if (!Visible())
        return false;
    FForm->Hide();
    FForm->SetEnabled(false);
    FCaptureToCombo = false;
    if (FGrid.HasComboSettings()) {
        TtsComboGrid *List = FGrid.ComboSettings()->GetGrid();
        // A hidden list must not keep the mouse capture, or it would go on receiving the mouse
        // messages meant for other windows.
        if (List->MouseCapture())
            List->SetMouseCapture(false);
    }
    if (UpdateNow)
        FGrid.RepaintGrid(true);
    FGrid.WatchDropDown(false);
    (void)ActivateForm; // the grid's form never lost the activation
    return true;
}

// ---- Size and place ----

int32_t TtsGridComboDropDown::InitWidth(TtsComboGrid *List, int32_t ACols)
{
    // A column count of zero or less means no wish, and the list keeps its present width.
    if (ACols <= 0)
        return List->Width();
    int32_t Width = 0;
    int32_t Taken = 0;
    // Adds up the first ACols visible columns in display order; hidden ones are skipped without
    // being counted. With ACols 2 and widths 50, 30 (hidden) and 70, the sum is 120. A column
    // without its own object counts at the default width.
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

int32_t TtsGridComboDropDown::InitHeight(TtsComboGrid *List, int32_t ARows)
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
    // Room is made for the visible rows up to ARows, but for one row at least. At a row height of
    // 17, 3 visible rows with ARows 8 give 51, and an empty list gives 17, plus border and
    // heading.
    return Height + std::min(ARows, std::max(1, Shown)) * List->DefaultRowHeight();
}

void TtsGridComboDropDown::GetGridExtents(TtsComboGrid *List, int32_t ACols, int32_t ARows,
                                          int32_t &AHeight, int32_t &AWidth)
{
    AWidth = FGrid.ComboInitWidth(List, ACols);
    AHeight = FGrid.ComboInitHeight(List, ARows);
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
        // The horizontal bar gets extra height when the visible columns and the row bar don't fit.
        // Without border or row bar, three columns of 60 need 180, while ACols 2 gives a width of
        // 120, so the bar is added.
        if (Total > AWidth || Has(Always, true))
            AHeight += GetSystemMetrics(SM_CYHSCROLL);
    }
    if (ACols > 0 && Has(Bars, false)) {
        int32_t Shown = 0;
        for (int32_t R = 1; R <= List->Rows(); ++R)
            if (List->IsRowVisible(R))
                ++Shown;
        // More visible rows than asked for, say 12 with ARows 8, need a vertical bar, which gets
        // its own width so that it doesn't cover the columns.
        if (Shown > ARows || Has(Always, false))
            AWidth += GetSystemMetrics(SM_CXVSCROLL);
    }
}

void TtsGridComboDropDown::SetGridExtents(int32_t ACols, int32_t ARows)
{
    TtsComboGrid *List = FGrid.ComboSettings()->GetGrid();
    int32_t Height = 0;
    int32_t Width = 0;
    GetGridExtents(List, ACols, ARows, Height, Width);
    if (Height != List->Height() || Width != List->Width())
        List->SetBounds(List->Left(), List->Top(), Width, Height);
    // Renewed even when the size stays the same, since the list's rows and columns may have
    // changed.
    List->UpdateScrollRange();
}

void TtsGridComboDropDown::UpdateExtents(int32_t ACols, int32_t ARows, bool Force)
{
    TtsComboGrid *List = FGrid.ComboSettings()->GetGrid();
    int32_t Height = 0;
    int32_t Width = 0;
    GetGridExtents(List, ACols, ARows, Height, Width);
    if (!Force && Height == List->Height() && Width == List->Width())
        return;
    // An open list is resized together with its form, which is also placed anew; a closed one only
    // takes the new size.
    if (Visible())
        SetFormGridExtents(List, Width, Height);
    else
        List->SetBounds(List->Left(), List->Top(), Width, Height);
}

void TtsGridComboDropDown::SetFormExtents()
{
    TtsComboGrid *List = FGrid.ComboSettings()->GetGrid();
    SetFormGridExtents(List, List->Width(), List->Height());
}

void TtsGridComboDropDown::SetFormGridExtents(TtsComboGrid *List, int32_t AWidth, int32_t AHeight)
{
    int32_t DataCol = FGrid.CurrentDataCol();
    int32_t DataRow = FGrid.CurrentDataRow();
    // An open drop-down is placed by the cell it was opened for, which need not be the current
    // cell.
    if (FGrid.DropDownDataCol() != -1 && FGrid.DropDownDataRow() != -1) {
        DataCol = FGrid.DropDownDataCol();
        DataRow = FGrid.DropDownDataRow();
    }
    TPoint P = FGrid.DropDownAnchor(DataCol, DataRow);
    int32_t ColWidth = FGrid.DropDownColWidth(DataCol);
    // A list narrower than the column moves right by the difference: 80 wide under a column of 100
    // shifts by 20. A wider one stays at the anchor.
    if (AWidth < ColWidth)
        P.X += ColWidth - AWidth;
    List->SetBounds(0, 0, AWidth, AHeight);
    FGrid.PositionDropDownForm(DataCol, DataRow, P, TPoint{AWidth, AHeight});
    Form()->SetBounds(P.X, P.Y, AWidth, AHeight);
}

// ---- Taking the picked row ----

void TtsGridComboDropDown::ClickCell(TtsComboGrid *List, int32_t DownCol, int32_t DownRow,
                                     int32_t UpCol, int32_t UpRow)
{
    (void)DownCol;
    // A press that began on row 0, above the data rows, picks nothing and leaves the list open.
    if (DownRow == 0)
        return;
    if (List->Rows() > 0 && List->Cols() > 0 && List->GridStatus() == grRowSelect) {
        int32_t ValueCol = List->GetValueCol();
        // A value column outside the list falls back to 0. In a list of 4 columns, 4 stays, while
        // 5 and -1 become 0.
        int32_t C = ValueCol >= 0 && ValueCol <= List->Cols() ? ValueCol : 0;
        bool WasShown = TurnOff(false, true);
        // The guard runs after the value is set, and also if getting or setting it throws: the
        // cell's control comes back, the roll-up event follows if the list was open, and the grid
        // gets the focus.
        struct After
        {
            TtsGridComboDropDown *D;
            bool WasShown;
            ~After()
            {
                D->FGrid.ShowCellControlAgain();
                if (WasShown)
                    D->RollUp();
                D->FGrid.FocusGrid(false);
            }
        } Guard{this, WasShown};
        Variant Value;
        FGrid.GetComboValue(C, UpCol, UpRow, Value);
        FGrid.SetComboValue(Value);
        return;
    }
    // Without a selected row to take, the list just closes and the cell keeps its value.
    FGrid.ShowCellControlAgain();
    FGrid.CloseDropDowns(false);
    FGrid.FocusGrid(false);
}

void TtsGridComboDropDown::Reset()
{
    if (FGrid.HasComboSettings())
        FGrid.ComboSettings()->Reset();
    Forget();
}

// ---- Mouse and keys ----

void TtsGridComboDropDown::MouseCapture()
{
    // Works once per opening: Display arms the flag, and it is cleared before the press is handed
    // over, so later calls do nothing.
    if (!FCaptureToCombo || !Visible())
        return;
    FCaptureToCombo = false;
    // The list takes the press over and hears its release: the grid's own
    // press ends here, its button drawn flat again.
    FGrid.EndOwnPress();
    FGrid.ComboSettings()->GetGrid()->StartComboListDrag();
}

bool TtsGridComboDropDown::ProcessKeyDown(uint16_t &Key, TShiftState Shift)
{
    // The result tells whether the key was used up, in which case Key is also set to 0. False
    // leaves the key to the caller.
    if (!Visible())
        return false;
    TtsComboGrid *List = FGrid.ComboSettings()->GetGrid();
    TtsCustomGridControl *Control = FGrid.CellControl();
    // While the user is editing the cell's text, keys that move a caret
    // belong to the editor; with the text wholly selected (or nothing being
    // typed) they move the list instead.
    const bool KeyEdit = Control && Control->GetKeyEdit();
    const bool SingleLine = !Control || !Control->MultiLine();
    const bool AllSelected = FGrid.CellTextAllSelected();
    // The key is passed by value, so whatever the list does with it, the caller's Key changes only
    // through Consume.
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
        // Shift+Tab closes the list but is not used up, so it can still move on from the cell;
        // plain Tab below does the same.
        if (Key == VK_TAB && !Shift.Contains(ssAlt))
            FGrid.CloseDropDowns(false);
        return false;
    }
    if (Shift != TShiftState{})
        return false;
    switch (Key) {
    case VK_TAB:
        FGrid.CloseDropDowns(false);
        return false;
    case VK_RETURN:
        // Enter acts as a click that goes down and up on the list's current cell. In design mode
        // it is used up without picking a value.
        if (!FGrid.InDesignMode()) {
            int32_t Row = List->GetCurrentDataRow();
            ClickCell(List, List->GetCurrentDataCol(), Row, List->GetCurrentDataCol(), Row);
        }
        return Consume();
    case VK_ESCAPE:
        FGrid.CloseDropDowns(false);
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
        // With no text being edited, End and Home reach the list as Ctrl+Down and Ctrl+Up.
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

void TtsGridComboDropDown::ProcessKeyDropDownList(char Key)
{
    int32_t DataCol = FGrid.CurrentDataCol();
    int32_t DataRow = FGrid.CurrentDataRow();
    if (FGrid.CellButtonType(DataCol, DataRow) != btCombo || FGrid.CellReadOnly(DataCol, DataRow))
        return;
    // Character 27 is Escape: it drops the search text typed so far and leaves the cell's value
    // alone.
    if (Key == 27) {
        FSearch.ResetText();
        return;
    }
    // The cell's settings have to be loaded before the style is read, because the shared list may
    // still carry those of another cell. The list needn't be open for this.
    FGrid.ComboInit(DataCol, DataRow);
    TtsComboGrid *List = FGrid.ComboSettings()->GetGrid();
    if (List->GetDropDownStyle() != ddDropDownList && !FGrid.IsLookupCombo())
        return;
    // The typed character moves the list to a row, and the value that comes back goes straight
    // into the cell, even with the list closed.
    FGrid.SetComboValue(FGrid.PositionDropDownList(AnsiString(1, Key)));
    if (Visible())
        List->Repaint();
}
