#include "grid/parts/TtsRow.h"

#include "grid/control/TtsBaseGrid.h"
#include "grid/parts/TtsCombo.h"
#include "grid/parts/TtsLineSettings.h"
#include "grid/support/TSCommon.h"
#include "grid/parts/TtsGridRows.h"

TtsRow::TtsRow(TtsBaseGrid *AGrid) : TtsLine(AGrid)
{
    FHeight = AGrid->DefaultRowHeight();
    FOldHeight = FHeight;
}

TtsRow::~TtsRow() = default;

int32_t TtsRow::GetDisplayRow() const { return FGrid->GetDisplayRow(FDataRow); }

void TtsRow::SetDisplayRow(int32_t Value) { FGrid->SetDisplayRownr(FDataRow, Value); }

int32_t TtsRow::GetId() const { return FGrid->GridRows()->GetRowId(FDataRow); }

bool TtsRow::GetFixed() const { return GetDisplayRow() <= FGrid->FixedRowsInUse(); }

bool TtsRow::IsCurrent() const
{
    return FDataRow != 0 && FGrid->CurDisplayRow() == GetDisplayRow();
}

bool TtsRow::InvalidateCells() { return FGrid->CheckInvalidateRow(GetDisplayRow()); }

void TtsRow::CheckCellData() { FGrid->CheckGridData(-1, FDataRow); }

void TtsRow::ReadOnlyChanged()
{
    if (IsCurrent() || FGrid->CurDisplayRow() < 1)
        FGrid->MoveToNewRow();
}

TtsIntegerList &TtsRow::FontList() { return FGrid->RowFontList(); }

void TtsRow::AssignCombo()
{
    if (FCombo)
        return;
    FCombo.reset(FGrid->CreateCombo());
    FParentCombo = false;
    FCombo->SetDropDownStyle(FLook.DropDownStyle);
    if (IsCurrent()) {
        FGrid->RedisplayControl(true);
        FGrid->ResetComboInit(false);
    }
}

void TtsRow::ResetCombo()
{
    // A row without a combo of its own follows the grid's.
    FParentCombo = true;
    if (!FCombo)
        return;
    if (IsCurrent()) {
        FGrid->RedisplayControl(true);
        FGrid->CheckResetComboInit(FCombo.get(), false);
    } else {
        FGrid->CheckLastUsedCombo(FCombo.get());
    }
    FCombo.reset();
}

// ---- Height and visibility ----

void TtsRow::SetHeight(int32_t Value)
{
    FOldHeight = Value;
    CopyHeight(Value);
}

void TtsRow::CopyHeight(int32_t Value)
{
    int32_t Previous = FHeight;
    FHeight = Value;
    CheckHeight(Previous);
    if (IsCurrent())
        FGrid->RedisplayControl(true);
}

void TtsRow::CheckHeight(int32_t Previous)
{
    if (FHeight == Previous)
        return;
    int32_t Display = GetDisplayRow();
    if (Display >= 0 && Display < FGrid->RowCount()) {
        if (FVisible)
            FGrid->SetRowHeights(Display, FHeight);
        else if (FGrid->GetRowHeights(Display) != 0)
            FGrid->SetRowHeights(Display, 0);
    }
    FGrid->RowResized(FDataRow);
    if (FDataRow == 0 && FGrid->MouseStatus() != msHeadingResize)
        FGrid->HeadingHeightChanged(FHeight);
}

void TtsRow::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    int32_t Display = GetDisplayRow();
    // The row for appending is not a data row and is never hidden.
    if (FGrid->InsertionRows() > 0 && Display == FGrid->RowCount() - 1)
        return;
    if (IsCurrent() && !FGrid->CheckEndEdit(FGrid->GetCurrentDataCol(), FDataRow))
        return;
    FVisible = Value;
    if (Display >= FGrid->RowCount())
        return;
    if (Value) {
        if (Display > 0)
            FGrid->VisibleRows().Add(Display);
        FGrid->SetRowHeights(Display, FHeight);
        FGrid->CheckTopLeft();
        if (FGrid->CurDisplayRow() < 1)
            FGrid->MoveToNewRow();
    } else {
        if (Display > 0) {
            FGrid->VisibleRows().Remove(Display);
            // Through the grid, so that an emptied selection ends its status.
            FGrid->DeleteRowSelection(Display, Display);
        }
        FGrid->SetRowHeights(Display, 0);
        if (IsCurrent())
            FGrid->MoveToNewRow();
        FGrid->CheckTopLeft();
    }
    FGrid->UpdateScrollRange();
    FGrid->RedisplayControl(true);
    FGrid->CheckRowSelection(false);
    FGrid->SelectionsChanged();
    FGrid->GridStatusChanged();
}

// ---- Copying and resetting ----

bool TtsRow::DefaultProps() const
{
    return LineDefault() && FHeight == FGrid->DefaultRowHeight() && FOldHeight == FHeight &&
           FVisible && !FAutoCreateFont;
}

void TtsRow::AssignProperties(const TtsRow &Source)
{
    FHeight = Source.FHeight;
    FOldHeight = Source.FHeight;
    FVisible = Source.FVisible;
    AssignLine(Source);
}

void TtsRow::Assign(const TPersistent *Source)
{
    auto Row = dynamic_cast<const TtsRow *>(Source);
    if (!Row) {
        TPersistent::Assign(Source);
        return;
    }
    SetDisplayRow(Row->GetDisplayRow());
    int32_t Previous = FHeight;
    AssignProperties(*Row);
    CheckHeight(Previous);
    Redraw(true);
}

void TtsRow::Reset(TtsProperties Props)
{
    if (Props.Contains(prVisible))
        SetVisible(true);
    if (Props.Contains(prChanged) && FDataRow > 0)
        FGrid->SetRowChanged(FDataRow, false);
    if (Props.Contains(prHeight))
        CopyHeight(FOldHeight);
    if (Props.Contains(prDisplayNumber) && FDataRow > 0)
        SetDisplayRow(FDataRow);
    ResetLine(Props);
    if (Props.Contains(prDropDownStyle))
        SetDropDownStyle(ddDropDown);
}
