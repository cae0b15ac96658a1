// Keeping the in-cell control over the current cell: which adapter serves
// the cell's control type, where the control lies, which look it takes
// from the cell, when it shows, hides and takes the focus, and how its
// keys, mouse and clicks reach the grid as if they happened on the grid.
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsBaseGrid_p.h"
#include "grid/control/TtsCurrentCell.h"
#include "grid/parts/TtsCol.h"
#include "grid/parts/TtsCustomGridControl.h"
#include "grid/support/TSMask.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/VirtualKeys.h"

#include <algorithm>

void TtsBaseGrid::InitGridControls()
{
    if (FEditControl)
        return;
    FEditControl = std::make_unique<TtsEditGridControl>(this);
    auto Check = std::make_unique<TtsCheckGridControl>(this);
    Check->SetCheckBoxStyle(static_cast<TtsGridCheckBoxStyle>(FCheckBoxStyle));
    Check->SetAllowGrayed(false);
    Check->SetCheckBoxValues(FCheckBoxValues);
    FCheckControl = std::move(Check);
    FPictureControl = std::make_unique<TtsDefaultGridControl>(this);
    FDefaultControl = std::make_unique<TtsDefaultGridControl>(this);
    for (TtsCustomGridControl *A :
         {FEditControl.get(), FCheckControl.get(), FPictureControl.get(), FDefaultControl.get()}) {
        A->SetGrid(this);
        A->SetParent(this);
        BindControlEvents(A);
    }
    FTopics->Editing.SetActiveControl(FDefaultControl.get());
}

void TtsBaseGrid::BindControlEvents(TtsCustomGridControl *Adapter)
{
    TtsGridControl *C = Adapter->ControlWindow();
    // What the control reports of its value is the edit life cycle's.
    TtsGridEditLifeCycle &Editing = FTopics->Editing;
    // Only the control serving the current cell speaks for its value: one
    // put aside for another cell type keeps the kind of value it held (a
    // check box its grayed state), which no other type of cell can hold.
    auto Serving = [&Editing, Adapter] { return Editing.ActiveControl() == Adapter; };
    C->OnEdit = [&Editing, Serving](TObject *, bool &Cancel) {
        Cancel = true;
        if (Serving())
            Editing.ControlEdit(Cancel);
    };
    C->OnCanChange = [&Editing](TObject *, bool ByUser, bool &Cancel) {
        Editing.ControlCanChange(ByUser, Cancel);
    };
    C->OnNotifyChanged = [&Editing, Serving](TObject *, bool Changed) {
        if (Serving())
            Editing.ControlNotifyChanged(Changed);
    };
    C->OnChanged = [&Editing, Serving](TObject *, bool Edited, bool ByKey, bool Position) {
        if (Serving())
            Editing.ControlChanged(Edited, ByKey, Position);
    };
    C->OnUndoChanged = [&Editing, Serving](TObject *, bool ByUser, bool &Cancel) {
        Cancel = true;
        if (Serving())
            Editing.ControlUndoChanged(ByUser, Cancel);
    };
    C->OnInvalidKeys = [this](TObject *, const AnsiString &Keys, bool &Accept) {
        ActivateInvalidMaskEdit(Keys, Accept);
    };
    // Escape closes an open list, or clears a search typed into it, before
    // the dialog may have it.
    C->OnWantKey = [this, &Editing](TObject *, uint16_t Key, bool &Want) {
        Editing.ControlWantsKey(Key, Want);
        if (Key == VK_ESCAPE && (DropDownVisible() || !ComboSearchText().empty()))
            Want = true;
    };
    C->OnEditTextResized = [this](TObject *, bool ByUser) { DoEditTextResized(ByUser); };
    C->OnKeyDown = [this](TObject *S, uint16_t &Key, TShiftState Shift) {
        CtrlOnKeyDown(S, Key, Shift);
    };
    C->OnKeyUp = [this](TObject *S, uint16_t &Key, TShiftState Shift) {
        CtrlOnKeyUp(S, Key, Shift);
    };
    C->OnKeyPress = [this](TObject *S, char &Key) { CtrlOnKeyPress(S, Key); };
    C->OnEndKeyDown = [this](TObject *S, uint16_t &Key, TShiftState Shift) {
        CtrlOnEndKeyDown(S, Key, Shift);
    };
    C->OnEndKeyPress = [this](TObject *S, char &Key) { CtrlOnEndKeyPress(S, Key); };
    C->OnMouseDown = [this](TObject *S, TMouseButton B, TShiftState Shift, int X, int Y) {
        CtrlOnMouseDown(S, B, Shift, X, Y);
    };
    C->OnMouseUp = [this](TObject *S, TMouseButton B, TShiftState Shift, int X, int Y) {
        CtrlOnMouseUp(S, B, Shift, X, Y);
    };
    C->OnMouseMove = [this](TObject *S, TShiftState Shift, int X, int Y) {
        CtrlOnMouseMove(S, Shift, X, Y);
    };
    C->OnClick = [this](TObject *S) { CtrlOnClick(S); };
    C->OnKillFocus = [this](TObject *, TWinControl *FocusTo) { CtrlOnKillFocus(FocusTo); };
    C->OnDblClick = [this](TObject *S) { CtrlOnDblClick(S); };
}

TtsCustomGridControl *TtsBaseGrid::ActiveControl()
{
    InitGridControls();
    return FTopics->Editing.ActiveControl();
}

TtsEditGridControl *TtsBaseGrid::EditControl()
{
    InitGridControls();
    return static_cast<TtsEditGridControl *>(FEditControl.get());
}

TtsCheckGridControl *TtsBaseGrid::CheckControl()
{
    InitGridControls();
    return static_cast<TtsCheckGridControl *>(FCheckControl.get());
}

void TtsBaseGrid::SetControlCheckBoxValues()
{
    if (!FCheckControl || FTopics->Editing.ActiveControl() != FCheckControl.get())
        return;
    AnsiString Values = CurCellCheckBoxValues();
    if (CheckControl()->GetCheckBoxValues() != Values)
        CheckControl()->SetCheckBoxValues(Values);
}

TtsCustomGridControl *TtsBaseGrid::GridCellControl(TtsControlType ControlType)
{
    InitGridControls();
    switch (ControlType) {
    case ctText:
        return FEditControl.get();
    case ctCheck:
        return FCheckControl.get();
    case ctPicture:
        return FPictureControl.get();
    default:
        return FDefaultControl.get();
    }
}

// ---- Conditions ----

bool TtsBaseGrid::GridControlActive()
{
    if (GridStatus() != grNormal || (FGridMode != gmEdit && FGridMode != gmEditInsert))
        return false;
    int32_t Col = GetCurrentDataCol();
    int32_t Row = GetCurrentDataRow();
    if (Col < 1 || Row < 1 || CellIsReadOnly(Col, Row))
        return false;
    // A hidden cell is edited no more than a read-only one.
    const TtsCol *C = FGridCols->Col(Col);
    if ((C && !C->Visible()) || !IsRowVisible(Row))
        return false;
    return !IsCellSelected(FCurDisplayCol, FCurDisplayRow);
}

bool TtsBaseGrid::CurrentCellInView()
{
    if (FCurDisplayRow >= FixedRows() && FCurDisplayRow < TopRow())
        return false;
    if (FCurDisplayCol >= FixedCols() && FCurDisplayCol < LeftCol())
        return false;
    return FCurDisplayRow <= LastVisibleRow(TopRow()) &&
           FCurDisplayCol <= LastVisibleCol(LeftCol()) && FCurDisplayRow > 0 && FCurDisplayCol > 0;
}

bool TtsBaseGrid::CanSetControl()
{
    return !GetInDesignMode() && CurrentCellInView() && GridControlActive();
}

bool TtsBaseGrid::FocusToGridControl()
{
    TtsCustomGridControl *A = ActiveControl();
    return (Focused() || A->Focused()) && A->GetVisible() && !FTopics->Mouse.Forwarding() &&
           !GetInDesignMode();
}

void TtsBaseGrid::SetCanProcessKey(bool Value)
{
    if (!Value)
        ++FKeyLock;
    else if (FKeyLock > 0)
        --FKeyLock;
}

// ---- Placing ----

void TtsBaseGrid::SetGridControl(TtsControlType ControlType)
{
    TtsCustomGridControl *A = GridCellControl(ControlType);
    if (A == FTopics->Editing.ActiveControl())
        return;
    DoHideControl(true);
    FTopics->Editing.SetActiveControl(A);
    ClearControlBuffer();
}

void TtsBaseGrid::SetControlProperties(TtsCustomGridControl *Adapter)
{
    if (!HandleAllocated() || GetInDesignMode())
        return;
    int32_t Col = GetCurrentDataCol();
    int32_t Row = GetCurrentDataRow();
    bool Cell3D = GiveCell3D(Col, Row);
    TFont *CellFont = GiveCellFont(Col, Row);
    TColor Colour = GiveCellColor(Col, Row, Cell3D);
    TColor FontColour = CellFont ? CellFont->Color() : clNone;
    if (Adapter->IsEditControl()) {
        if (EditColor() != clNone)
            Colour = EditColor();
        if (EditFontColor() != clNone)
            FontColour = EditFontColor();
    }
    int32_t W = GetColWidths(FCurDisplayCol) - VertLineWidth() - 3;
    int32_t H = GetRowHeights(FCurDisplayRow) - HorzLineWidth();
    Adapter->SetKeyEdit(true);
    Adapter->SetMouseSelect(true);
    TtsDropDownStyle Style = ddDropDown;
    TtsButtonType Button = GiveCellButton(Col, Row, Style);
    if (Button != btNone) {
        FTopics->Press.SetCurrentButton(GridCellButton(FCurDisplayCol, Button));
        W = std::max(0, W - FDefaultButtonWidth);
        if (IsSpinButton(Button)) {
            TtsSpinOptions Options = GiveCellSpinOptions(Col, Row);
            Adapter->SetKeyEdit((Options & (1u << spoKeyEdit)) != 0);
        } else if (Button == btCombo || Button == btDateTimeDropDown || Button == btDateTimePopup) {
            Adapter->SetKeyEdit(Style != ddDropDownList);
            Adapter->SetMouseSelect(Style != ddDropDownList);
        }
    } else if (Cell3D && !VertLinesOn()) {
        --W;
    }
    if (Cell3D && !HorzLinesOn())
        --H;
    W = std::max(W, 0);
    H = std::max(H, 0);
    if (CanSetControl()) {
        TRect R = CellRect(FCurDisplayCol, FCurDisplayRow);
        Adapter->SetBounds(R.Left + 3, R.Top, W, H);
    }
    Adapter->SetColor(Colour);
    Adapter->SetCtl3D(Cell3D);
    if (CellFont) {
        Adapter->SetFont(CellFont);
        if (FontColour != clNone)
            Adapter->GetFont()->SetColor(FontColour);
    }
    Adapter->SetAlignment(GiveCellAlignment(Col, Row));
    Adapter->SetVertAlignment(GiveCellVertAlignment(Col, Row));
    Adapter->SetWordWrap(GiveCellWordWrap(Col, Row) == wwOn ? wwOn : wwOff);
    if (TtsCol *C = this->Col(Col))
        Adapter->SetMaxLength(C->MaxLength());
    Adapter->SetWantTabs(WantTabs);
    Adapter->SetAlwaysShowFocus(AlwaysShowFocus());
    if (Adapter == FCheckControl.get()) {
        auto *Check = static_cast<TtsCheckGridControl *>(Adapter);
        TtsCol *C = this->Col(Col);
        Check->SetAllowGrayed(C && C->GetAllowGrayed());
        Check->SetCheckBoxValues(CurCellCheckBoxValues());
        Check->SetCheckBoxStyle(static_cast<TtsGridCheckBoxStyle>(FCheckBoxStyle));
    }
}

void TtsBaseGrid::SetControlMask()
{
    TtsCustomGridControl *A = ActiveControl();
    A->SetMaskDefs(dynamic_cast<TtsMaskDefsComponent *>(GetMaskDefs()));
    A->SetMaskName(CurCellMaskName());
}

void TtsBaseGrid::SetMaxTextLength(int32_t DataCol)
{
    if (DataCol != GetCurrentDataCol() || (FGridMode != gmEdit && FGridMode != gmEditInsert))
        return;
    if (TtsCol *C = Col(DataCol))
        ActiveControl()->SetMaxLength(C->MaxLength());
}

void TtsBaseGrid::ShowGridControl()
{
    if (GetInDesignMode() || !HandleAllocated() || FastAssign())
        return;
    InitGridControls();
    FTopics->Editing.SetControlHidden(false);
    if (CanSetControl()) {
        bool WasShown = FTopics->Editing.ControlShown();
        FTopics->Editing.SetControlShown(true);
        SetGridControl(CurCellControlType());
        TtsCustomGridControl *A = FTopics->Editing.ActiveControl();
        if (A->GetVisible() || WasShown) {
            int32_t OldCol = -1;
            int32_t OldRow = -1;
            CellFromXY(A->GetLeft(), A->GetTop(), OldCol, OldRow);
            DoHideControl(false);
            if ((OldCol != FCurDisplayCol || OldRow != FCurDisplayRow) && OldCol > 0 &&
                OldRow > 0 && !Scrolled())
                CheckInvalidateCell(OldCol, OldRow);
        }
        SetControlProperties(A);
        SetControlMask();
        if (!Painting() && !FTopics->Editing.PlacingAfterPaint())
            CheckInvalidateCell(FCurDisplayCol, FCurDisplayRow);
        return;
    }
    // Parked or placed, a control of another type takes over as it does
    // everywhere: the one left over the old cell goes, with the value it
    // buffered, so that no key or click reaches it there.
    SetGridControl(CurCellControlType());
    TtsCustomGridControl *A = FTopics->Editing.ActiveControl();
    // Its whole window above and left of the grid, out of sight.
    A->ControlWindow()->SetBounds(-A->GetWidth(), -A->GetHeight(), A->GetWidth(), A->GetHeight());
    SetControlMask();
}

// ---- Hiding ----

void TtsBaseGrid::DoHideControl(bool Invalidate)
{
    if (!HandleAllocated() || FastAssign() || !FTopics->Editing.ActiveControl())
        return;
    auto Guard = FTopics->Editing.WhileHiding();
    TtsCustomGridControl *A = FTopics->Editing.ActiveControl();
    bool HadFocus = A->Focused();
    A->SetVisible(false);
    if (HadFocus && Visible())
        TWinControl::SetFocus();
    if (Invalidate) {
        int32_t Col = -1;
        int32_t Row = -1;
        CellFromXY(A->GetLeft(), A->GetTop(), Col, Row);
        if (Col > 0 && Row > 0)
            CheckInvalidateCell(Col, Row);
    }
}

void TtsBaseGrid::HideGridControl(bool Invalidate)
{
    if (GetInDesignMode() || !HandleAllocated() || FastAssign())
        return;
    FTopics->Editing.SetControlHidden(true);
    FTopics->Editing.SetControlShown(false);
    DoHideControl(Invalidate);
}

bool TtsBaseGrid::CheckHideControl(bool Force)
{
    bool Was = FTopics->Editing.ControlShown();
    if (!FastAssign() && (Force || FTopics->Editing.ControlShown())) {
        FTopics->Editing.SetControlShown(false);
        DoHideControl(Force);
    }
    return Was;
}

void TtsBaseGrid::RedisplayControl(bool Force)
{
    if (!FEditControl)
        return;
    CheckHideControl(Force);
    ShowGridControl();
}

void TtsBaseGrid::MakeGridControlVisible()
{
    if (GetInDesignMode() || !HandleAllocated() ||
        (FGridMode != gmEdit && FGridMode != gmEditInsert) || !FTopics->Editing.EditorEnabled() ||
        !CurrentCellInView())
        return;
    // The first paint places the control over the first current cell.
    if (!FTopics->Editing.ControlShown() && !FTopics->Editing.ControlHidden() && !FastAssign()) {
        // The paint just done drew the cell: placing asks for no new one.
        {
            auto Placing = FTopics->Editing.WhilePlacingAfterPaint();
            ShowGridControl();
        }
        if (FTopics->Editing.ControlShown() && FTopics->Editing.ActiveControl()->IsEditControl())
            CurrentCell()->FetchCellValue();
    }
    if (!FTopics->Editing.ControlShown() || !FTopics->Editing.ActiveControl())
        return;
    TtsCustomGridControl *A = FTopics->Editing.ActiveControl();
    if (!A->GetVisible()) {
        // The control shows what the cell holds; the buffer keeps an edit
        // in progress.
        if (A->IsEditControl())
            CurrentCell()->FetchCellValue();
        A->SetVisible(true);
        if (FTextSelectMode == tsAll)
            A->SelectAll();
    }
    if (FocusToGridControl() && !FInGridFocus)
        A->SetFocus();
    A->Invalidate();
}

bool TtsBaseGrid::HandPressToControl(int32_t X, int32_t Y, uint32_t Keys, uint32_t Msg)
{
    if (!FTopics->Editing.ControlDisplayed() || !FTopics->Editing.ActiveControl())
        return false;
    MakeGridControlVisible();
    TtsCustomGridControl *A = FTopics->Editing.ActiveControl();
    if (!A->GetVisible())
        return false;
    TRect B = A->GetBoundsRect();
    if (X < B.Left || X >= B.Right || Y < B.Top || Y >= B.Bottom)
        return false;
    // The press the grid had becomes the control's, so that the caret goes
    // where the user pointed and a second press forms a double click.
    auto Guard = FTopics->Mouse.WhileForwarding();
    intptr_t Pos = ((X - B.Left) & 0xFFFF) | (static_cast<intptr_t>((Y - B.Top) & 0xFFFF) << 16);
    A->ControlWindow()->Perform(Msg, Keys, Pos);
    A->ControlWindow()->MouseDownInControl = false;
    return true;
}

// The check box that took a press from the grid holds the mouse as the
// window system would: the moves and the release the grid's window still
// gets are the check box's, in its own coordinates.
bool TtsBaseGrid::MouseToCheckBox(TWMMouse &Message)
{
    if (!FCheckControl || FTopics->Editing.ActiveControl() != FCheckControl.get() ||
        !FCheckControl->GetMouseCapture())
        return false;
    TtsGridControl *C = FCheckControl->ControlWindow();
    int32_t X = Message.XPos - FCheckControl->GetLeft();
    int32_t Y = Message.YPos - FCheckControl->GetTop();
    intptr_t Pos = (X & 0xFFFF) | (static_cast<intptr_t>(Y & 0xFFFF) << 16);
    Message.Result = C->Perform(Message.Msg, Message.Keys, Pos);
    return true;
}

void TtsBaseGrid::WMMouseMove(TWMMouse &Message)
{
    if (!MouseToCheckBox(Message))
        TCustomGrid_ts::WMMouseMove(Message);
}

void TtsBaseGrid::WMLButtonUp(TWMMouse &Message)
{
    if (!MouseToCheckBox(Message)) {
        TCustomGrid_ts::WMLButtonUp(Message);
        return;
    }
    // The click is the check box's to report.
    FTopics->Mouse.ForgoClick();
}

// ---- Focus ----

void TtsBaseGrid::SetFocus()
{
    struct InFocus
    {
        bool &Flag;
        explicit InFocus(bool &F) : Flag(F) { Flag = true; }
        ~InFocus() { Flag = false; }
    } Guard(FInGridFocus);
    TCustomGrid_ts::SetFocus();
}

void TtsBaseGrid::WMSetFocus(TWMSetFocus &Message)
{
    TCustomGrid_ts::WMSetFocus(Message);
    if (FTopics->Editing.HidingControl())
        return;
    // The focus goes on to the control while it stands over the cell.
    TtsCustomGridControl *A = FTopics->Editing.ActiveControl();
    if (A && FTopics->Editing.ControlDisplayed() && A->GetVisible() &&
        !FTopics->Editing.ControlHidden())
        A->SetFocus();
}

void TtsBaseGrid::DoExit()
{
    if (FTopics->Editing.HidingControl())
        return;
    // Focus passing to the grid's own control is no exit.
    TtsCustomGridControl *A = FTopics->Editing.ActiveControl();
    if (A && A->Focused())
        return;
    if (!CanEndCellEdit(true)) {
        // The click or key that moved the focus away is spent with it; but
        // a window's cancel button throws the edits away, the refused one
        // with them, and its click goes on.
        if (!LeavingForCancel())
            KeepFocus();
        return;
    }
    TCustomGrid_ts::DoExit();
}

bool TtsBaseGrid::LeavingForCancel() const
{
    const auto *Button = dynamic_cast<const TButton *>(FExitTo);
    return Button && Button->Cancel();
}

void TtsBaseGrid::WMKillFocus(TWMKillFocus &Message)
{
    TWinControl *Before = FExitTo;
    FExitTo = reinterpret_cast<TWinControl *>(Message.FocusedWnd);
    TCustomGrid_ts::WMKillFocus(Message);
    FExitTo = Before;
}

// The window system tells only the control that loses the focus, so the
// grid hears it from its control: focus passing from the control to another
// control of the grid's form leaves the grid as surely as from the grid
// itself. The grid, its own children, the drop-downs' forms and the
// date-time picker wherever it stands are the edit's own windows; another form (a dialog, an activated window) leaves
// the edit open, as the grid keeps it open while its form is inactive.
void TtsBaseGrid::CtrlOnKillFocus(TWinControl *FocusTo)
{
    if (!FocusTo || FTopics->Editing.HidingControl() || IsDateTimeHandle(FocusTo))
        return;
    for (TWinControl *W = FocusTo; W; W = W->Parent())
        if (W == this)
            return;
    TForm *Form = GetParentForm(this);
    if (!Form || GetParentForm(FocusTo) != Form)
        return;
    TWinControl *Before = FExitTo;
    FExitTo = FocusTo;
    DoExit();
    FExitTo = Before;
}

// ---- Forwarding ----

void TtsBaseGrid::CtrlOnKeyDown(TObject *, uint16_t &Key, TShiftState Shift)
{
    struct Locked
    {
        TtsBaseGrid *G;
        explicit Locked(TtsBaseGrid *AG) : G(AG) { G->SetCanProcessKey(false); }
        ~Locked() { G->SetCanProcessKey(true); }
    } Guard(this);
    KeyDown(Key, Shift);
}

void TtsBaseGrid::CtrlOnKeyUp(TObject *, uint16_t &Key, TShiftState Shift) { KeyUp(Key, Shift); }

void TtsBaseGrid::CtrlOnKeyPress(TObject *, char &Key)
{
    struct Locked
    {
        TtsBaseGrid *G;
        explicit Locked(TtsBaseGrid *AG) : G(AG) { G->SetCanProcessKey(false); }
        ~Locked() { G->SetCanProcessKey(true); }
    } Guard(this);
    KeyPress(Key);
}

void TtsBaseGrid::CtrlOnEndKeyDown(TObject *, uint16_t &Key, TShiftState Shift)
{
    ProcessKeyDown(Key, Shift);
}

void TtsBaseGrid::CtrlOnEndKeyPress(TObject *, char &Key)
{
    // A character the control did not take searches a list that takes no
    // free text.
    if (static_cast<unsigned char>(Key) >= ' ')
        ProcessKeyDropDownList(Key);
}

namespace {

TPoint ToGrid(TtsCustomGridControl *A, int X, int Y)
{
    return TPoint{X + A->GetLeft(), Y + A->GetTop()};
}

} // namespace

void TtsBaseGrid::CtrlOnMouseDown(TObject *, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (FTopics->Mouse.Forwarding() ||
        (!Focused() && !FTopics->Editing.ActiveControl()->Focused() && CheckMouseFocus))
        return;
    TPoint P = ToGrid(FTopics->Editing.ActiveControl(), X, Y);
    if (Button == mbLeft) {
        TGridCoord Down{-1, -1};
        CellFromXY(P.X, P.Y, Down.X, Down.Y);
        FTopics->Mouse.SetDownCell(Down);
    }
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, P.X, P.Y);
}

void TtsBaseGrid::CtrlOnMouseUp(TObject *, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TPoint P = ToGrid(FTopics->Editing.ActiveControl(), X, Y);
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, P.X, P.Y);
}

void TtsBaseGrid::CtrlOnMouseMove(TObject *, TShiftState Shift, int X, int Y)
{
    TPoint P = ToGrid(FTopics->Editing.ActiveControl(), X, Y);
    if (OnMouseMove)
        OnMouseMove(this, Shift, P.X, P.Y);
}

void TtsBaseGrid::CtrlOnClick(TObject *)
{
    if (OnClick)
        OnClick(this);
    int32_t Col = GetCurrentDataCol();
    int32_t Row = GetCurrentDataRow();
    DoClickCell(Col, Row, Col, Row, cpCell, cpCell);
}

void TtsBaseGrid::CtrlOnDblClick(TObject *)
{
    if (OnDblClick)
        OnDblClick(this);
    DoDblClickCell(GetCurrentDataCol(), Variant(GetCurrentDataRow()), cpCell);
}
