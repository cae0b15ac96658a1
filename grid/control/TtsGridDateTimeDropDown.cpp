// A date-time cell's picker: a private picker of the applying
// definition's class, shown under the cell in a borderless drop-down form
// or in a small modal tool window, whose picked value is written into the
// cell as text.
#include "grid/control/TtsGridDateTimeDropDown.h"

#include "grid/control/TtsDropDownForm.h"
#include "grid/control/TtsGridDropDownHost.h"
#include "grid/support/TSCommon.h"
#include "grid/support/TSDateTimeDef.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TScreen.h"

#include <typeinfo>

// Opening runs from ButtonDown or Show through Display to InternalShow, which fits the picker to
// the cell, records the cell, places the form and shows it. The picker answers through Select or
// Cancel. In a drop-down they finish at once, while in a modal window they set flags that
// SetVisible acts on once ShowModal returns. SetSelection hides the form, turns the value into
// text, hands it to the grid and rolls up. The form and picker are kept for the next opening, and
// the open cell itself is recorded in the grid host.
void TtsGridDateTimeDropDown::FormDeleter::operator()(TtsDropDownForm *Form) const { delete Form; }

TtsGridDateTimeDropDown::TtsGridDateTimeDropDown(TtsGridDropDownHost &Grid) : FGrid(Grid) {}

TtsGridDateTimeDropDown::~TtsGridDateTimeDropDown() = default;

TtsDropDownForm *TtsGridDateTimeDropDown::Form()
{
    if (!FForm)
        FForm.reset(FGrid.NewDropDownForm());
    return FForm.get();
}

bool TtsGridDateTimeDropDown::FormVisible() const { return FForm && FForm->Visible(); }

void TtsGridDateTimeDropDown::HideForm()
{
    if (FForm)
        FForm->Hide();
}

TtsDateTimeDefComponent *TtsGridDateTimeDropDown::CellDef(int32_t DataCol, int32_t DataRow)
{
    // The cast gives null when the cell has no definition or one of another class; CheckCreate
    // then leaves no picker and InternalShow stops.
    return dynamic_cast<TtsDateTimeDefComponent *>(FGrid.GiveCellDateTime(DataCol, DataRow));
}

void TtsGridDateTimeDropDown::CheckCreate(int32_t DataCol, int32_t DataRow)
{
    TtsDateTimeDefComponent *Def = CellDef(DataCol, DataRow);
    // The exact classes are compared, so a picker of a derived or base class is replaced too.
    // Without a definition the old picker goes and none takes its place.
    if (FPicker && (!Def || typeid(*FPicker) != typeid(*Def))) {
        delete FPicker;
        FPicker = nullptr;
        // What was recorded for the old picker must go with it: if LastUsed still matched the
        // definition, Init would skip Assign and the new picker would open without its settings.
        Forget();
    }
    if (!Def || FPicker)
        return;
    FPicker = Def->NewInstance(Form());
    if (TWinControl *Control = FPicker->GetControl())
        Control->SetParent(Form());
    FPicker->SetSelect([this](TObject *Sender) { Select(Sender); });
    FPicker->SetCancel([this](TObject *Sender) { Cancel(Sender); });
}

void TtsGridDateTimeDropDown::Init(int32_t DataCol, int32_t DataRow, TtsButtonType ButtonType)
{
    if (InitDone())
        return;
    TtsDateTimeDefComponent *Def = CellDef(DataCol, DataRow);
    // Settings are copied only when the definition is another object than last time, so reopening
    // under the same one keeps the picker as it is.
    if (Def && Def != LastUsed()) {
        SetLastUsed(Def);
        FPicker->Assign(Def);
    }
    FPicker->SetPopupForm(ButtonType == btDateTimePopup);
    FPicker->InitializeDisplay();
    FGrid.ActivateDateTimeInit(DataCol, DataRow);
    SetInitDone(true);
}

bool TtsGridDateTimeDropDown::ButtonDown(int32_t DataCol, int32_t DataRow)
{
    // A second press on the same cell closes the picker; a press on another cell goes on to open
    // there.
    if (Visible() && FGrid.DropDownDataCol() == DataCol && FGrid.DropDownDataRow() == DataRow) {
        FGrid.CloseDropDowns(true);
        return true;
    }
    if (!FGrid.MayDropDown(DataCol, DataRow, {btDateTimeDropDown, btDateTimePopup}))
        return false;
    Display(DataCol, DataRow);
    return true;
}

void TtsGridDateTimeDropDown::Show()
{
    int32_t DataCol = FGrid.CurrentDataCol();
    int32_t DataRow = FGrid.CurrentDataRow();
    if (!FGrid.CurrentRowInView() ||
        !FGrid.MayDropDown(DataCol, DataRow, {btDateTimeDropDown, btDateTimePopup}))
        return;
    // Unlike ButtonDown, asking again for the cell that is already open leaves it open.
    if (Visible() && FGrid.DropDownDataCol() == DataCol && FGrid.DropDownDataRow() == DataRow)
        return;
    FGrid.CloseDropDowns(false);
    Display(DataCol, DataRow);
}

void TtsGridDateTimeDropDown::Display(int32_t DataCol, int32_t DataRow)
{
    // The previous drop-down has to be rolled up first, because DropDown records no new cell while
    // one is still recorded.
    FGrid.CloseDropDowns(false);
    InternalShow(DataCol, DataRow);
}

void TtsGridDateTimeDropDown::InternalShow(int32_t DataCol, int32_t DataRow)
{
    Form()->HandleNeeded();
    CheckCreate(DataCol, DataRow);
    if (!FPicker)
        return;
    // The value is emptied before the init and drop-down events, so a date found afterwards was
    // set during this opening and is kept. If it is still empty, the grid's current value is
    // loaded.
    FPicker->SetDateTime(Variant());
    TtsButtonType Type = FGrid.CellButtonType(DataCol, DataRow);
    Init(DataCol, DataRow, Type);
    DropDown(DataCol, DataRow);
    // The form's kind must be settled before SetFormExtents and SetVisible, which both branch on
    // IsDropDown.
    InitForm(Type);
    if (FPicker->GetDateTime().IsEmpty()) {
        Variant Current;
        FGrid.GetCurrentDateTime(Current);
        FPicker->SetDateTime(Current);
    }
    SetFormExtents(DataCol, DataRow);
    if (Form()->IsDropDown())
        FGrid.WatchDropDown(true);
    // For a modal window this returns only after it has closed and its pick or cancel is handled,
    // so the repaint below then comes after the edit.
    SetVisible();
    FGrid.RepaintGrid(false);
}

void TtsGridDateTimeDropDown::InitForm(TtsButtonType ButtonType)
{
    TtsDropDownForm *F = Form();
    // Border and style change only when the kind differs from the last opening.
    if (ButtonType == btDateTimeDropDown && !F->IsDropDown()) {
        F->SetBorderIcons(0);
        F->SetCaption("");
        F->SetBorderStyle(bsNone);
        F->SetIsDropDown(true);
    } else if (ButtonType == btDateTimePopup && F->IsDropDown()) {
        F->SetIsDropDown(false);
        F->SetBorderStyle(bsToolWindow);
        F->SetBorderIcons(biSystemMenu);
    }
    // The caption is set on each modal opening, since the definition may have changed while the
    // kind did not.
    if (ButtonType == btDateTimePopup)
        F->SetCaption(FPicker->GetDateTimeProps()->GetCaption());
}

void TtsGridDateTimeDropDown::SetFormExtents(int32_t DataCol, int32_t DataRow)
{
    TtsDropDownForm *F = Form();
    TWinControl *Control = FPicker ? FPicker->GetControl() : nullptr;
    int32_t ColWidth = FGrid.DropDownColWidth(DataCol);
    int32_t Width = Control ? Control->Width() : ColWidth;
    int32_t Height = Control ? Control->Height() : 15;
    // A frameless form's client is the whole window.
    TPoint P = FGrid.DropDownAnchor(DataCol, DataRow);
    // A picker narrower than its column is moved to line up with the column's right edge: column
    // 120 and picker 90 shift it by 30. A wider one starts at the left edge.
    if (Width < ColWidth)
        P.X += ColWidth - Width;
    if (Control)
        Control->SetBounds(0, 0, Control->Width(), Control->Height());
    if (F->IsDropDown())
        FGrid.PositionDropDownForm(DataCol, DataRow, P, TPoint{Width, Height});
    else
        PositionPopupForm(P, TPoint{Width, Height});
    F->SetBounds(P.X, P.Y, Width, Height);
}

void TtsGridDateTimeDropDown::PositionPopupForm(TPoint &Point, TPoint Size)
{
    if (TWinControl *Outer = FGrid.OuterWindow()) {
        // Centred on the outer window: Left 100, Width 800 and a form 200 wide give 100 + 600 / 2
        // = 400.
        Point.X = Outer->Left() + (Outer->Width() - Size.X) / 2;
        Point.Y = Outer->Top() + (Outer->Height() - Size.Y) / 2;
        return;
    }
    TRect Work = Screen->WorkAreaRect();
    Point.X = (Work.Right - Work.Left - Size.X) / 2;
    Point.Y = (Work.Bottom - Work.Top - Size.Y) / 2;
}

void TtsGridDateTimeDropDown::SetVisible()
{
    TtsDropDownForm *F = Form();
    F->SetEnabled(true);
    if (F->IsDropDown()) {
        F->Show();
        FPicker->InitializeFocus();
        return;
    }
    // The flags must be reset before ShowModal, since the handlers set them while it runs.
    OpenedModal();
    F->OnShow = [this](TObject *) {
        if (FPicker)
            FPicker->InitializeFocus();
    };
    F->OnClose = [this](TObject *Sender, TCloseAction &) { Cancel(Sender); };
    // The handlers come off when the block ends, even by an exception, and before the pick or
    // cancel is processed.
    struct After
    {
        TtsDropDownForm *Form;
        ~After()
        {
            Form->OnShow = nullptr;
            Form->OnClose = nullptr;
        }
    };
    {
        After Guard{F};
        F->ShowModal();
    }
    // The close handler counts a pick's own closing as a cancel: a pick wins.
    if (FSelected)
        SetSelection();
    else if (FCancelled)
        CancelSelection();
    FModal = false;
}

void TtsGridDateTimeDropDown::DropDown(int32_t DataCol, int32_t DataRow)
{
    if (FGrid.DropDownDataCol() != -1 || FGrid.DropDownDataRow() != -1)
        return;
    FGrid.ActivateDateTimeDropDown(DataCol, DataRow);
    FGrid.SetDropDownCell(DataCol, DataRow);
}

void TtsGridDateTimeDropDown::RollUp()
{
    int32_t DataCol = FGrid.DropDownDataCol();
    int32_t DataRow = FGrid.DropDownDataRow();
    if (DataCol == -1 && DataRow == -1)
        return;
    // The cell is cleared before the event fires, so a handler that closes drop-downs finds none
    // recorded and the event is not fired twice.
    FGrid.SetDropDownCell(-1, -1);
    FGrid.ActivateDateTimeRollUp(DataCol, DataRow);
}

// ---- Pick and cancel ----

void TtsGridDateTimeDropDown::Select(TObject *)
{
    FSelected = true;
    if (Form()->IsDropDown())
        SetSelection();
    else
        Form()->Close();
}

void TtsGridDateTimeDropDown::Cancel(TObject *)
{
    // Closing the modal window after a pick also arrives here through OnClose; returning keeps it
    // from being counted as a cancel.
    if (FSelected && !Form()->IsDropDown())
        return;
    FCancelled = true;
    if (Form()->IsDropDown())
        CancelSelection();
}

void TtsGridDateTimeDropDown::SetSelection()
{
    // The pick flag is cleared on every way out, including the early return and exceptions.
    struct Clear
    {
        bool &Selected;
        ~Clear() { Selected = false; }
    } Guard{FSelected};
    // With no date picked, or where a pick may change nothing, the drop-down closes without
    // writing to the cell.
    if (!FPicker || FPicker->GetDateTime().IsEmpty() || FGrid.PickChangesNothing()) {
        FGrid.ShowCellControlAgain();
        FGrid.CloseDropDowns(false);
        FGrid.FocusGrid(false);
        return;
    }
    bool WasShown = TurnOff(false, true);
    // TurnOff leaves the recorded cell alone, so it can still be read here; RollUp must come later
    // because it resets it to -1. The current cell stands in when none is recorded.
    int32_t DataCol =
        FGrid.DropDownDataCol() != -1 ? FGrid.DropDownDataCol() : FGrid.CurrentDataCol();
    int32_t DataRow =
        FGrid.DropDownDataRow() != -1 ? FGrid.DropDownDataRow() : FGrid.CurrentDataRow();
    {
        struct Show
        {
            TtsGridDropDownHost &G;
            ~Show() { G.ShowCellControlAgain(); }
        } ShowAgain{FGrid};
        Variant Value;
        GetValue(DataCol, DataRow, Value);
        FGrid.PutPickedValue(Value);
    }
    if (WasShown || FModal)
        RollUp();
    FGrid.FocusGrid(false);
}

void TtsGridDateTimeDropDown::CancelSelection()
{
    FGrid.ShowCellControlAgain();
    FGrid.CloseDropDowns(false);
    FGrid.FocusGrid(true);
    FCancelled = false;
}

void TtsGridDateTimeDropDown::GetValue(int32_t DataCol, int32_t DataRow, Variant &Value)
{
    Value = FPicker->GetDateTime();
    FGrid.ActivateDateTimeGetValue(DataCol, DataRow, Value);
    // The event may have replaced the date with something else, such as finished text, which is
    // passed on unformatted.
    if (Value.VarType() != varDouble && Value.VarType() != varDate)
        return;
    double When = Value.AsDouble();
    AnsiString Date = GetEditDateFormat(true);
    AnsiString Time = FormatSettings.LongTimeFormat;
    AnsiString Format;
    switch (FPicker->GetDateTimeProps()->GetDateTimeDisplay()) {
    case dtTime:
        Format = Time;
        break;
    case dtDateTime: {
        double Frac = When - static_cast<double>(static_cast<int64_t>(When));
        // The day's fraction is rounded to whole seconds: 45000.25 gives 21600, so the time is
        // added, while 45000.0 gives 0 and shows the date alone.
        int64_t Seconds = static_cast<int64_t>(Frac * 86400.0 + 0.5);
        Format = Date;
        if (Seconds % 86400 != 0)
            Format = Trim(Date) + " " + Time;
        break;
    }
    case dtDate:
    default:
        Format = Date;
        break;
    }
    Format = LongYearFormat(Format);
    if (!AMPMFormat())
        Format = LongHourFormat(Format);
    Value = Variant(FormatDateTime(Format, When));
}

// ---- Closing ----

bool TtsGridDateTimeDropDown::Visible() const
{
    if (FormVisible())
        return true;
    // With the form hidden, a picker control whose parent is not the form still counts as open.
    if (FPicker)
        if (TWinControl *Control = FPicker->GetControl())
            return FForm && Control->Parent() != FForm.get();
    return false;
}

bool TtsGridDateTimeDropDown::ControlAssigned() const { return FPicker && FPicker->GetControl(); }

bool TtsGridDateTimeDropDown::IsHandle(TWinControl *Window) const
{
    if (!ControlAssigned() || !Window)
        return false;
    TWinControl *Control = FPicker->GetControl();
    // The climb through the parents makes the picker's control and the windows inside it match,
    // but not the form around it.
    for (TWinControl *W = Window; W; W = W->Parent())
        if (W == Control)
            return true;
    return false;
}

bool TtsGridDateTimeDropDown::TurnOff(bool, bool UpdateNow)
{
    // FModal is tested too because after ShowModal returns the form is hidden while the opening is
    // still being finished. The result tells SetSelection whether to roll up.
    if (!Visible() && !FModal)
        return false;
    TtsDropDownForm *F = Form();
    if (F->IsDropDown()) {
        F->Hide();
        FGrid.WatchDropDown(false);
    } else if (F->Modal()) {
        // Setting a modal result ends the ShowModal loop, and SetVisible then carries on after it.
        F->SetModalResult(mrCancel);
    }
    F->SetEnabled(false);
    FModal = false;
    if (UpdateNow)
        FGrid.RepaintGrid(true);
    return true;
}
