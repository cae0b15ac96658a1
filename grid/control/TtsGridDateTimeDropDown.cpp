// A date-time cell's picker: a private picker of the applying
// definition's class, shown under the cell in a borderless drop-down form
// or in a small modal tool window, whose picked value is written into the
// cell as text.
#include "grid/control/TtsBaseGrid.h"

#include "grid/control/TtsDropDownForm.h"
#include "grid/parts/TtsCol.h"
#include "grid/parts/TtsRow.h"
#include "grid/support/TSCommon.h"
#include "grid/support/TSDateTimeDef.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TScreen.h"

#include <algorithm>
#include <typeinfo>

TtsDropDownForm *TtsBaseGrid::GetDateTimeForm()
{
    if (!FDateTimeForm) {
        FDateTimeForm.reset(new TtsDropDownForm(this));
        InitializeDropDownForm(FDateTimeForm.get());
    }
    return FDateTimeForm.get();
}

TtsDateTimeDefComponent *TtsBaseGrid::CellDateTimeDef(int32_t DataCol, int32_t DataRow)
{
    return dynamic_cast<TtsDateTimeDefComponent *>(GiveCellDateTime(DataCol, DataRow));
}

void TtsBaseGrid::CheckCreateDateTime(int32_t DataCol, int32_t DataRow)
{
    TtsDateTimeDefComponent *Def = CellDateTimeDef(DataCol, DataRow);
    TtsDateTimeDefComponent *Picker = DateTimePicker();
    if (Picker && (!Def || typeid(*Picker) != typeid(*Def))) {
        delete Picker;
        FDateTimeDropDown.SetPicker(nullptr);
        FDateTimeDropDown.Forget();
    }
    if (!Def || DateTimePicker())
        return;
    Picker = Def->NewInstance(GetDateTimeForm());
    FDateTimeDropDown.SetPicker(Picker);
    if (TWinControl *Control = Picker->GetControl())
        Control->SetParent(GetDateTimeForm());
    Picker->SetSelect([this](TObject *Sender) { DateTimeSelect(Sender); });
    Picker->SetCancel([this](TObject *Sender) { DateTimeCancel(Sender); });
}

void TtsBaseGrid::DateTimeInit(int32_t DataCol, int32_t DataRow, TtsButtonType ButtonType)
{
    if (FDateTimeDropDown.InitDone())
        return;
    TtsDateTimeDefComponent *Def = CellDateTimeDef(DataCol, DataRow);
    if (Def && Def != FDateTimeDropDown.LastUsed()) {
        FDateTimeDropDown.SetLastUsed(Def);
        DateTimePicker()->Assign(Def);
    }
    DateTimePicker()->SetPopupForm(ButtonType == btDateTimePopup);
    DateTimePicker()->InitializeDisplay();
    ActivateDateTimeInit(DataCol, DataRow);
    FDateTimeDropDown.SetInitDone(true);
}

void TtsBaseGrid::DateTimeDropDownButton(int32_t ACol, int32_t ARow)
{
    DateTimeButtonDown(GetDataCol(ACol), GetDataRow(ARow));
}

bool TtsBaseGrid::KeyDropDownDateTime()
{
    return DateTimeButtonDown(GetCurrentDataCol(), GetCurrentDataRow());
}

bool TtsBaseGrid::DateTimeButtonDown(int32_t DataCol, int32_t DataRow)
{
    if (DateTimeVisible() && FComboDataCol == DataCol && FComboDataRow == DataRow) {
        CheckDropDownOff(true);
        return true;
    }
    if (!CanDropDown(DataCol, DataRow, {btDateTimeDropDown, btDateTimePopup}))
        return false;
    DisplayDateTime(DataCol, DataRow);
    return true;
}

void TtsBaseGrid::ShowDateTime()
{
    int32_t DataCol = GetCurrentDataCol();
    int32_t DataRow = GetCurrentDataRow();
    if (!RowInView(FCurDisplayRow) ||
        !CanDropDown(DataCol, DataRow, {btDateTimeDropDown, btDateTimePopup}))
        return;
    if (DateTimeVisible() && FComboDataCol == DataCol && FComboDataRow == DataRow)
        return;
    CheckDropDownOff(false);
    DisplayDateTime(DataCol, DataRow);
}

void TtsBaseGrid::DisplayDateTime(int32_t DataCol, int32_t DataRow)
{
    CheckDropDownOff(false);
    InternalShowDateTime(DataCol, DataRow);
}

void TtsBaseGrid::InternalShowDateTime(int32_t DataCol, int32_t DataRow)
{
    GetDateTimeForm()->HandleNeeded();
    CheckCreateDateTime(DataCol, DataRow);
    if (!DateTimePicker())
        return;
    DateTimePicker()->SetDateTime(Variant());
    TtsButtonType Type = GiveCellButtonType(DataCol, DataRow);
    DateTimeInit(DataCol, DataRow, Type);
    DateTimeDropDown(DataCol, DataRow);
    InitDateTimeForm(Type);
    if (DateTimePicker()->GetDateTime().IsEmpty()) {
        Variant Current;
        GetCurrentDateTime(Current);
        DateTimePicker()->SetDateTime(Current);
    }
    SetdateTimeFormExtents(DataCol, DataRow);
    if (GetDateTimeForm()->IsDropDown())
        AddDropDownGrid(this);
    SetDateTimeVisible();
    Repaint();
}

void TtsBaseGrid::InitDateTimeForm(TtsButtonType ButtonType)
{
    TtsDropDownForm *Form = GetDateTimeForm();
    if (ButtonType == btDateTimeDropDown && !Form->IsDropDown()) {
        Form->SetBorderIcons(0);
        Form->SetCaption("");
        Form->SetBorderStyle(bsNone);
        Form->SetIsDropDown(true);
    } else if (ButtonType == btDateTimePopup && Form->IsDropDown()) {
        Form->SetIsDropDown(false);
        Form->SetBorderStyle(bsToolWindow);
        Form->SetBorderIcons(biSystemMenu);
    }
    if (ButtonType == btDateTimePopup)
        Form->SetCaption(DateTimePicker()->GetDateTimeProps()->GetCaption());
}

void TtsBaseGrid::SetdateTimeFormExtents(int32_t DataCol, int32_t DataRow)
{
    TtsDropDownForm *Form = GetDateTimeForm();
    TWinControl *Control = DateTimePicker() ? DateTimePicker()->GetControl() : nullptr;
    int32_t Col = GetDisplayColnr(DataCol);
    int32_t Row = GetDisplayRownr(DataRow);
    TRect Cell = CellRect(Col, Row);
    int32_t ColWidth = GetColWidths(Col);
    int32_t Width = Control ? Control->Width() : ColWidth;
    int32_t Height = Control ? Control->Height() : 15;
    // A frameless form's client is the whole window.
    TPoint P = ClientToScreen(TPoint{Cell.Left, Cell.Bottom});
    if (Width < ColWidth)
        P.X += ColWidth - Width;
    if (Control)
        Control->SetBounds(0, 0, Control->Width(), Control->Height());
    if (Form->IsDropDown())
        PositionDropDownForm(DataCol, DataRow, P, TPoint{Width, Height});
    else
        PositionPopupForm(P, TPoint{Width, Height});
    Form->SetBounds(P.X, P.Y, Width, Height);
}

void TtsBaseGrid::PositionPopupForm(TPoint &Point, TPoint Size)
{
    TWinControl *Form = Parent();
    while (Form && Form->Parent())
        Form = Form->Parent();
    if (Form) {
        Point.X = Form->Left() + (Form->Width() - Size.X) / 2;
        Point.Y = Form->Top() + (Form->Height() - Size.Y) / 2;
        return;
    }
    TRect Work = Screen->WorkAreaRect();
    Point.X = (Work.Right - Work.Left - Size.X) / 2;
    Point.Y = (Work.Bottom - Work.Top - Size.Y) / 2;
}

void TtsBaseGrid::SetDateTimeVisible()
{
    TtsDropDownForm *Form = GetDateTimeForm();
    Form->SetEnabled(true);
    if (Form->IsDropDown()) {
        Form->Show();
        DateTimePicker()->InitializeFocus();
        return;
    }
    FDateTimeDropDown.OpenedModal();
    Form->OnShow = [this](TObject *) {
        if (DateTimePicker())
            DateTimePicker()->InitializeFocus();
    };
    Form->OnClose = [this](TObject *Sender, TCloseAction &) { DateTimeCancel(Sender); };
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
        After Guard{Form};
        Form->ShowModal();
    }
    // The close handler counts a pick's own closing as a cancel: a pick wins.
    if (FDateTimeDropDown.Selected())
        SetDateTimeSelection();
    else if (FDateTimeDropDown.Cancelled())
        CancelDateTimeSelection();
    FDateTimeDropDown.SetModal(false);
}

void TtsBaseGrid::DateTimeDropDown(int32_t DataCol, int32_t DataRow)
{
    if (FComboDataCol != -1 || FComboDataRow != -1)
        return;
    ActivateDateTimeDropDown(DataCol, DataRow);
    FComboDataCol = DataCol;
    FComboDataRow = DataRow;
}

void TtsBaseGrid::DateTimeRollUp()
{
    if (FComboDataCol == -1 && FComboDataRow == -1)
        return;
    int32_t DataCol = FComboDataCol;
    int32_t DataRow = FComboDataRow;
    FComboDataCol = -1;
    FComboDataRow = -1;
    ActivateDateTimeRollUp(DataCol, DataRow);
}

void TtsBaseGrid::ActivateDateTimeInit(int32_t DataCol, int32_t DataRow)
{
    DoDateTimeInit(DateTimePicker(), DataCol, Variant(DataRow));
}

void TtsBaseGrid::ActivateDateTimeDropDown(int32_t DataCol, int32_t DataRow)
{
    DoDateTimeDropDown(DateTimePicker(), DataCol, Variant(DataRow));
}

void TtsBaseGrid::ActivateDateTimeRollUp(int32_t DataCol, int32_t DataRow)
{
    DoDateTimeRollUp(DateTimePicker(), DataCol, Variant(DataRow));
}

void TtsBaseGrid::ActivateDateTimeGetValue(int32_t DataCol, int32_t DataRow, Variant &Value)
{
    DoDateTimeGetValue(DateTimePicker(), DataCol, Variant(DataRow), Value);
}

// ---- Pick and cancel ----

void TtsBaseGrid::DateTimeSelect(TObject *)
{
    FDateTimeDropDown.SetSelected(true);
    if (GetDateTimeForm()->IsDropDown())
        SetDateTimeSelection();
    else
        GetDateTimeForm()->Close();
}

void TtsBaseGrid::DateTimeCancel(TObject *)
{
    if (FDateTimeDropDown.Selected() && !GetDateTimeForm()->IsDropDown())
        return;
    FDateTimeDropDown.SetCancelled(true);
    if (GetDateTimeForm()->IsDropDown())
        CancelDateTimeSelection();
}

void TtsBaseGrid::SetDateTimeSelection()
{
    struct Clear
    {
        TtsGridDateTimeDropDown &D;
        ~Clear() { D.SetSelected(false); }
    } Guard{FDateTimeDropDown};
    if (!DateTimePicker() || DateTimePicker()->GetDateTime().IsEmpty() ||
        (GetInDesignMode() && !StoreData())) {
        RedisplayControl(true);
        CheckDropDownOff(false);
        if (CanFocus())
            SetFocus();
        return;
    }
    bool WasShown = TurnDateTimeOff(false, true);
    int32_t DataCol = FComboDataCol != -1 ? FComboDataCol : GetCurrentDataCol();
    int32_t DataRow = FComboDataRow != -1 ? FComboDataRow : GetCurrentDataRow();
    {
        struct Show
        {
            TtsBaseGrid *G;
            ~Show() { G->RedisplayControl(true); }
        } ShowAgain{this};
        Variant Value;
        GetDateTimeValue(DataCol, DataRow, Value);
        CheckVarType(CurCellControlType(), Value);
        SetCurrentValue(Value, true, true);
    }
    if (WasShown || FDateTimeDropDown.Modal())
        DateTimeRollUp();
    if (CanFocus())
        SetFocus();
}

void TtsBaseGrid::CancelDateTimeSelection()
{
    RedisplayControl(true);
    CheckDropDownOff(false);
    if (CanFocus() && !Focused())
        SetFocus();
    FDateTimeDropDown.SetCancelled(false);
}

void TtsBaseGrid::GetDateTimeValue(int32_t DataCol, int32_t DataRow, Variant &Value)
{
    Value = DateTimePicker()->GetDateTime();
    ActivateDateTimeGetValue(DataCol, DataRow, Value);
    if (Value.VarType() != varDouble && Value.VarType() != varDate)
        return;
    double When = Value.AsDouble();
    AnsiString Date = GetEditDateFormat(true);
    AnsiString Time = FormatSettings.LongTimeFormat;
    AnsiString Format;
    switch (DateTimePicker()->GetDateTimeProps()->GetDateTimeDisplay()) {
    case dtTime:
        Format = Time;
        break;
    case dtDateTime: {
        double Frac = When - static_cast<double>(static_cast<int64_t>(When));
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

void TtsBaseGrid::GetCurrentDateTime(Variant &DateTime)
{
    DateTime = Variant();
    DateTime = Variant::FromDateTime(
        VariantToDateTime(GetCellValue(GetCurrentDataCol(), GetCurrentDataRow())));
}

// ---- Closing ----

bool TtsBaseGrid::DateTimeVisible()
{
    if (FDateTimeForm && FDateTimeForm->Visible())
        return true;
    if (DateTimePicker())
        if (TWinControl *Control = DateTimePicker()->GetControl())
            return FDateTimeForm && Control->Parent() != FDateTimeForm.get();
    return false;
}

bool TtsBaseGrid::DateTimeControlAssigned()
{
    return DateTimePicker() && DateTimePicker()->GetControl();
}

bool TtsBaseGrid::IsDateTimeHandle(TWinControl *Window)
{
    if (!DateTimeControlAssigned() || !Window)
        return false;
    TWinControl *Control = DateTimePicker()->GetControl();
    for (TWinControl *W = Window; W; W = W->Parent())
        if (W == Control)
            return true;
    return false;
}

bool TtsBaseGrid::TurnDateTimeOff(bool, bool UpdateNow)
{
    if (!DateTimeVisible() && !FDateTimeDropDown.Modal())
        return false;
    TtsDropDownForm *Form = GetDateTimeForm();
    if (Form->IsDropDown()) {
        Form->Hide();
        RemoveDropDownGrid(this);
    } else if (Form->Modal()) {
        Form->SetModalResult(mrCancel);
    }
    Form->SetEnabled(false);
    FDateTimeDropDown.SetModal(false);
    if (UpdateNow)
        Update();
    return true;
}
