// The grid's registration with the date-time definition it names.
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsBaseGrid_p.h"

#include "grid/control/TtsDropDownForm.h"
#include "grid/support/TSCommon.h"
#include "grid/support/TSDateTimeDef.h"

#include <algorithm>
#include <vector>

// The grid's link: it hears that a definition goes, and unregisters from
// every definition it still counts on when the grid goes first.
class TtsGridDateTimeLink : public TtsDateTimeLink
{
public:
    // Grid is a plain back pointer; the grid holds this link in FDateTimeLink and so must outlive
    // it.
    explicit TtsGridDateTimeLink(TtsBaseGrid *AGrid) : Grid(AGrid) {}
    ~TtsGridDateTimeLink() override
    {
        // A definition registered twice appears twice here and gets one RemoveLink call for each
        // entry.
        for (TtsDateTimeDefComponent *Def : Registered)
            Def->RemoveLink(this, true);
    }
    // Does not look for an existing entry: two references to one definition give two entries, and
    // each needs its own Unregister.
    void Register(TtsDateTimeDefComponent *Def)
    {
        Add(Def);
        Registered.push_back(Def);
    }
    void Unregister(TtsDateTimeDefComponent *Def)
    {
        auto It = std::find(Registered.begin(), Registered.end(), Def);
        // A definition with no entry left is ignored, so an extra Unregister does not reach Remove
        // and upset the count.
        if (It == Registered.end())
            return;
        // Erases the one entry found, not all for this definition, so the other references stay
        // registered.
        Registered.erase(It);
        Remove(Def);
    }
    void DateTimeDefDeleted(TtsDateTimeDefComponent *Def) override
    {
        // All entries for the definition go at once, unlike in Unregister, since none of its
        // references can stay. They go before the grid is told, so an Unregister made during the
        // grid's clean-up finds no entry and does nothing.
        Registered.erase(std::remove(Registered.begin(), Registered.end(), Def), Registered.end());
        Def->RemoveLink(this, true);
        Grid->DateTimeDefDeleted(Def);
    }

    TtsBaseGrid *Grid;
    // One entry per reference the grid holds.
    std::vector<TtsDateTimeDefComponent *> Registered;
};

// The link class is defined only in this source file, so the deletion has to be compiled here,
// where its destructor is known.
void TtsDateTimeLinkDeleter::operator()(TtsGridDateTimeLink *Link) const { delete Link; }

// Changes the definition the grid itself names and keeps the link's entries in step: the old one
// loses one entry, the new one gains one. A null Value just clears the reference.
void TtsBaseGrid::SetDateTimeDef(TComponent *Value)
{
    // Setting the same definition again must not add a second entry, which a single later
    // Unregister would leave behind.
    if (Value == FDateTimeDef)
        return;
    if (!FDateTimeLink)
        FDateTimeLink.reset(new TtsGridDateTimeLink(this));
    // The cast gives null both for no definition and for a component of another type, and neither
    // has an entry to take off.
    if (auto Old = dynamic_cast<TtsDateTimeDefComponent *>(FDateTimeDef))
        FDateTimeLink->Unregister(Old);
    FDateTimeDef = Value;
    if (auto New = dynamic_cast<TtsDateTimeDefComponent *>(Value))
        FDateTimeLink->Register(New);
}

// Called through the link when a definition goes away. It clears the references to it on the grid,
// its columns, rows and cells, and then has the drop-down's prepared state checked, so that none
// of them keeps a pointer to the deleted object.
void TtsBaseGrid::DateTimeDefDeleted(TComponent *Definition)
{
    // The field is cleared directly rather than through SetDateTimeDef, because the link has
    // already dropped its entries for this definition.
    if (FDateTimeDef == Definition)
        FDateTimeDef = nullptr;
    for (int32_t DataCol = 1; DataCol <= Cols(); ++DataCol) {
        TtsCol *Col = GridCols()->Col(DataCol);
        if (Col && Col->DateTimeDef() == Definition)
            Col->ClearDateTimeDef();
    }
    RemoveRowDateTimeDef(Definition);
    RemoveCellDateTimeDef(Definition);
    CheckResetDateTimeInit(Definition);
}

// Adds one entry for one more reference to a definition. If two columns name the same one, two
// calls give two entries, and after one RemoveDateTime the grid still hears of its deletion.
void TtsBaseGrid::AddDateTime(TComponent *Def)
{
    auto *Component = dynamic_cast<TtsDateTimeDefComponent *>(Def);
    if (!Component)
        return;
    if (!FDateTimeLink)
        FDateTimeLink.reset(new TtsGridDateTimeLink(this));
    FDateTimeLink->Register(Component);
}

void TtsBaseGrid::RemoveDateTime(TComponent *Def)
{
    auto *Component = dynamic_cast<TtsDateTimeDefComponent *>(Def);
    // Without a link nothing was ever registered, so none is made just to remove from it.
    if (Component && FDateTimeLink)
        FDateTimeLink->Unregister(Component);
}

// ---- The date-time drop-down: the grid's operations hand on to it ----

TtsDropDownForm *TtsBaseGrid::GetDateTimeForm() { return FTopics->DateTimeDropDown.Form(); }
TtsDateTimeDefComponent *TtsBaseGrid::DateTimePicker() const
{
    return FTopics->DateTimeDropDown.Picker();
}
void TtsBaseGrid::CheckCreateDateTime(int32_t DataCol, int32_t DataRow)
{
    FTopics->DateTimeDropDown.CheckCreate(DataCol, DataRow);
}
void TtsBaseGrid::DateTimeInit(int32_t DataCol, int32_t DataRow, TtsButtonType ButtonType)
{
    FTopics->DateTimeDropDown.Init(DataCol, DataRow, ButtonType);
}
void TtsBaseGrid::DateTimeDropDownButton(int32_t ACol, int32_t ARow)
{
    // The button reports a display position, while the drop-down works with data numbers, so both
    // are converted here. The keyboard route below starts from the current data cell and reaches
    // the same ButtonDown.
    FTopics->DateTimeDropDown.ButtonDown(GetDataCol(ACol), GetDataRow(ARow));
}
bool TtsBaseGrid::KeyDropDownDateTime()
{
    return FTopics->DateTimeDropDown.ButtonDown(GetCurrentDataCol(), GetCurrentDataRow());
}
bool TtsBaseGrid::DateTimeButtonDown(int32_t DataCol, int32_t DataRow)
{
    return FTopics->DateTimeDropDown.ButtonDown(DataCol, DataRow);
}
void TtsBaseGrid::ShowDateTime() { FTopics->DateTimeDropDown.Show(); }
void TtsBaseGrid::DisplayDateTime(int32_t DataCol, int32_t DataRow)
{
    FTopics->DateTimeDropDown.Display(DataCol, DataRow);
}
void TtsBaseGrid::InternalShowDateTime(int32_t DataCol, int32_t DataRow)
{
    FTopics->DateTimeDropDown.InternalShow(DataCol, DataRow);
}
void TtsBaseGrid::InitDateTimeForm(TtsButtonType ButtonType)
{
    FTopics->DateTimeDropDown.InitForm(ButtonType);
}
void TtsBaseGrid::SetdateTimeFormExtents(int32_t DataCol, int32_t DataRow)
{
    FTopics->DateTimeDropDown.SetFormExtents(DataCol, DataRow);
}
void TtsBaseGrid::PositionPopupForm(TPoint &Point, TPoint Size)
{
    FTopics->DateTimeDropDown.PositionPopupForm(Point, Size);
}
void TtsBaseGrid::SetDateTimeVisible() { FTopics->DateTimeDropDown.SetVisible(); }
void TtsBaseGrid::DateTimeDropDown(int32_t DataCol, int32_t DataRow)
{
    FTopics->DateTimeDropDown.DropDown(DataCol, DataRow);
}
void TtsBaseGrid::DateTimeRollUp() { FTopics->DateTimeDropDown.RollUp(); }
void TtsBaseGrid::DateTimeSelect(TObject *Sender) { FTopics->DateTimeDropDown.Select(Sender); }
void TtsBaseGrid::DateTimeCancel(TObject *Sender) { FTopics->DateTimeDropDown.Cancel(Sender); }
void TtsBaseGrid::SetDateTimeSelection() { FTopics->DateTimeDropDown.SetSelection(); }
void TtsBaseGrid::CancelDateTimeSelection() { FTopics->DateTimeDropDown.CancelSelection(); }
void TtsBaseGrid::GetDateTimeValue(int32_t DataCol, int32_t DataRow, Variant &Value)
{
    FTopics->DateTimeDropDown.GetValue(DataCol, DataRow, Value);
}
bool TtsBaseGrid::TurnDateTimeOff(bool ActivateForm, bool UpdateNow)
{
    return FTopics->DateTimeDropDown.TurnOff(ActivateForm, UpdateNow);
}
bool TtsBaseGrid::DateTimeVisible() { return FTopics->DateTimeDropDown.Visible(); }
bool TtsBaseGrid::IsDateTimeHandle(TWinControl *Window)
{
    return FTopics->DateTimeDropDown.IsHandle(Window);
}
bool TtsBaseGrid::DateTimeControlAssigned() { return FTopics->DateTimeDropDown.ControlAssigned(); }
bool TtsBaseGrid::DateTimeModal() const { return FTopics->DateTimeDropDown.Modal(); }
TComponent *TtsBaseGrid::LastUsedDateTime() const { return FTopics->DateTimeDropDown.LastUsed(); }
bool TtsBaseGrid::DateTimeInitDone() const { return FTopics->DateTimeDropDown.InitDone(); }
void TtsBaseGrid::ResetLastUsedDateTime() { FTopics->DateTimeDropDown.SetLastUsed(nullptr); }

// ---- The date-time events, each naming the picker as the definition ----

void TtsBaseGrid::ActivateDateTimeInit(int32_t DataCol, int32_t DataRow)
{
    // The event gets the picker as its definition, not FDateTimeDef, since a column, row or cell
    // may name a definition of its own.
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

void TtsBaseGrid::GetCurrentDateTime(Variant &DateTime)
{
    // The result is cleared first, so if the conversion below raises an exception the caller is
    // left with an empty value and not an old date.
    DateTime = Variant();
    DateTime = Variant::FromDateTime(
        VariantToDateTime(GetCellValue(GetCurrentDataCol(), GetCurrentDataRow())));
}

// ---- What the drop-downs ask of the grid ----

void TtsBaseGridHosts::SetDropDownCell(int32_t DataCol, int32_t DataRow)
{
    // Both kinds of drop-down record their cell in this one pair of fields, so it holds the cell
    // set last, whichever kind set it.
    grid.FComboDataCol = DataCol;
    grid.FComboDataRow = DataRow;
}

bool TtsBaseGridHosts::MayDropDown(int32_t DataCol, int32_t DataRow,
                                   std::initializer_list<TtsButtonType> Types)
{
    return grid.CanDropDown(DataCol, DataRow, Types);
}

TtsButtonType TtsBaseGridHosts::CellButtonType(int32_t DataCol, int32_t DataRow)
{
    return grid.GiveCellButtonType(DataCol, DataRow);
}

// Makes a hidden form with the grid's font and left edge, and hands it to the caller, who takes
// over the pointer.
TtsDropDownForm *TtsBaseGridHosts::NewDropDownForm()
{
    // The smart pointer holds the form until it is set up, so an exception in
    // InitializeDropDownForm does not leak it.
    std::unique_ptr<TtsDropDownForm> Form(new TtsDropDownForm(&grid));
    grid.InitializeDropDownForm(Form.get());
    return Form.release();
}

// Enters the grid in the shared register of grids with an open drop-down, or takes it out. Calls
// with true and false must come in pairs, or a closed grid would stay listed.
void TtsBaseGridHosts::WatchDropDown(bool Shown)
{
    if (Shown)
        AddDropDownGrid(&grid);
    else
        RemoveDropDownGrid(&grid);
}

// Gives the bottom left corner of the cell in screen coordinates. PositionDropDownForm counts on
// the bottom edge, since it subtracts the row height to get above the cell.
TPoint TtsBaseGridHosts::DropDownAnchor(int32_t DataCol, int32_t DataRow)
{
    TRect Cell = grid.CellRect(grid.GetDisplayColnr(DataCol), grid.GetDisplayRownr(DataRow));
    return grid.ClientToScreen(TPoint{Cell.Left, Cell.Bottom});
}

int32_t TtsBaseGridHosts::DropDownColWidth(int32_t DataCol)
{
    // The width is that of the display column where the data column now stands, whereas
    // DataColWidth reads it from the column object.
    return grid.GetColWidths(grid.GetDisplayColnr(DataCol));
}

// Climbs the parents to the outermost window; the result is null when the grid has no parent.
TWinControl *TtsBaseGridHosts::OuterWindow()
{
    TWinControl *Outer = grid.Parent();
    while (Outer && Outer->Parent())
        Outer = Outer->Parent();
    return Outer;
}

void TtsBaseGridHosts::RepaintGrid(bool UpdateOnly)
{
    // Update paints only what is already marked invalid, while Repaint marks the whole grid
    // invalid and paints it at once.
    if (UpdateOnly)
        grid.Update();
    else
        grid.Repaint();
}

void TtsBaseGridHosts::FocusGrid(bool OnlyWhenLost)
{
    // With OnlyWhenLost set, a grid that still has the focus is left alone. CanFocus is tested
    // first because SetFocus raises an exception in the VCL on a control that cannot take the
    // focus.
    if (grid.CanFocus() && !(OnlyWhenLost && grid.Focused()))
        grid.SetFocus();
}

void TtsBaseGridHosts::ShowCellControlAgain() { grid.RedisplayControl(true); }

// In design mode a grid that does not store its data has nowhere to keep a picked value.
bool TtsBaseGridHosts::PickChangesNothing() { return grid.GetInDesignMode() && !grid.StoreData(); }

// Stores a pick the way SetComboValue does, with the type check first. An empty value is not
// stopped here but in SetCurrentValue, after that check.
void TtsBaseGridHosts::PutPickedValue(const Variant &Value)
{
    grid.CheckVarType(grid.CurCellControlType(), Value);
    grid.SetCurrentValue(Value, true, true);
}
