#include "grid/parts/TtsRow.h"

#include "grid/control/TtsBaseGrid.h"
#include "grid/parts/TtsCombo.h"
#include "grid/parts/TtsLineSettings.h"
#include "grid/support/TSCommon.h"

TtsRow::TtsRow(TtsBaseGrid *AGrid) : FGrid(AGrid)
{
    FHeight = AGrid->DefaultRowHeight();
    FOldHeight = FHeight;
}

TtsRow::~TtsRow()
{
    if (FCombo)
        FGrid->CheckResetComboInit(FCombo.get(), false);
    if (FDateTimeDef) {
        FGrid->CheckResetDateTimeInit(FDateTimeDef);
        FGrid->RemoveDateTime(FDateTimeDef);
    }
}

int32_t TtsRow::GetDisplayRow() const { return FGrid->GetDisplayRow(FDataRow); }

void TtsRow::SetDisplayRow(int32_t Value) { FGrid->SetDisplayRownr(FDataRow, Value); }

int32_t TtsRow::GetId() const { return FGrid->GridRows()->GetRowId(FDataRow); }

bool TtsRow::GetFixed() const { return GetDisplayRow() <= FGrid->FixedRowsInUse(); }

bool TtsRow::IsCurrentRow() const
{
    return FDataRow != 0 && FGrid->CurDisplayRow() == GetDisplayRow();
}

void TtsRow::Redraw(bool Control)
{
    bool Drawn = FGrid->CheckInvalidateRow(GetDisplayRow());
    if (Control && IsCurrentRow())
        FGrid->RedisplayControl(Drawn);
}

void TtsRow::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    Redraw(true);
}

void TtsRow::SetAlignment(TAlignment Value)
{
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    FHorzAlignment = AlignmentToHorzAlignment(FAlignment, FAlign);
    Redraw(true);
}

void TtsRow::SetAlign(bool Value)
{
    if (Value == FAlign)
        return;
    FAlign = Value;
    FHorzAlignment = AlignmentToHorzAlignment(FAlignment, FAlign);
    Redraw(true);
}

void TtsRow::SetHorzAlignment(TtsHorzAlignment Value)
{
    if (Value == FHorzAlignment)
        return;
    FHorzAlignment = Value;
    FAlignment = HorzAlignmentToAlignment(Value);
    FAlign = HorzAlignmentToAlign(Value);
    Redraw(true);
}

void TtsRow::SetVertAlignment(TtsVertAlignment Value)
{
    if (Value == FVertAlignment)
        return;
    FVertAlignment = Value;
    Redraw(true);
}

void TtsRow::SetWordWrap(TtsWordWrap Value)
{
    if (Value == FWordWrap)
        return;
    FWordWrap = Value;
    Redraw(true);
}

void TtsRow::SetIs3D(bool Value)
{
    if (Value == FIs3D)
        return;
    FIs3D = Value;
    Redraw(true);
}

void TtsRow::SetStretchPicture(TtsDrawOption Value)
{
    if (Value == FStretchPicture)
        return;
    FStretchPicture = Value;
    Redraw(false);
}

void TtsRow::SetShrinkPicture(TtsDrawOption Value)
{
    if (Value == FShrinkPicture)
        return;
    FShrinkPicture = Value;
    Redraw(false);
}

void TtsRow::SetCenterPicture(TtsDrawOption Value)
{
    if (Value == FCenterPicture)
        return;
    FCenterPicture = Value;
    Redraw(false);
}

void TtsRow::SetKeepAspectRatio(TtsDrawOption Value)
{
    if (Value == FKeepAspectRatio)
        return;
    FKeepAspectRatio = Value;
    Redraw(false);
}

void TtsRow::SetReadOnly(bool Value)
{
    if (Value == FReadOnly)
        return;
    FReadOnly = Value;
    Redraw(false);
    if (IsCurrentRow() || FGrid->CurDisplayRow() < 1)
        FGrid->MoveToNewRow();
}

void TtsRow::SetControlType(TtsControlType Value)
{
    if (Value == FControlType)
        return;
    bool Current = IsCurrentRow();
    if (Current)
        FGrid->ClearCurrentFocusRect();
    FControlType = Value;
    FGrid->ShownChanged();
    bool Drawn = FGrid->CheckInvalidateRow(GetDisplayRow());
    if (Current) {
        FGrid->RedisplayControl(Drawn);
        FGrid->DrawCurrentFocusRect();
    }
    FGrid->CheckGridData(-1, FDataRow);
}

void TtsRow::SetButtonType(TtsButtonType Value)
{
    if (Value == FButtonType || FGrid->IsComboGrid())
        return;
    FButtonType = Value;
    Redraw(true);
    if (Value == btDateTimeDropDown || Value == btDateTimePopup)
        FGrid->InitDateTime();
}

TtsDropDownStyle TtsRow::GetDropDownStyle() const
{
    return FCombo ? FCombo->GetDropDownStyle() : FDropDownStyle;
}

void TtsRow::SetDropDownStyle(TtsDropDownStyle Value)
{
    if (Value == GetDropDownStyle() && Value == FDropDownStyle)
        return;
    FDropDownStyle = Value;
    if (FCombo)
        FCombo->SetDropDownStyle(Value);
    if (IsCurrentRow())
        FGrid->RedisplayControl(true);
}

void TtsRow::AssignCombo()
{
    if (FCombo)
        return;
    FCombo.reset(FGrid->CreateCombo());
    FParentCombo = false;
    FCombo->SetDropDownStyle(FDropDownStyle);
    if (IsCurrentRow()) {
        FGrid->RedisplayControl(true);
        FGrid->ResetComboInit(false);
    }
}

void TtsRow::SetCombo(const TtsCombo *Value)
{
    if (FGrid->IsComboGrid())
        return;
    if (!Value) {
        ResetCombo();
        return;
    }
    AssignCombo();
    if (Value != FCombo.get())
        FCombo->Assign(Value);
    FDropDownStyle = FCombo->GetDropDownStyle();
    OwnComboChanged(*FGrid, *FCombo, IsCurrentRow());
}

void TtsRow::ResetCombo()
{
    // A row without a combo of its own follows the grid's.
    FParentCombo = true;
    if (!FCombo)
        return;
    if (IsCurrentRow()) {
        FGrid->RedisplayControl(true);
        FGrid->CheckResetComboInit(FCombo.get(), false);
    } else {
        FGrid->CheckLastUsedCombo(FCombo.get());
    }
    FCombo.reset();
}

void TtsRow::SetParentCombo(bool Value)
{
    if (Value == FParentCombo)
        return;
    if (Value)
        ResetCombo();
    else
        FParentCombo = false;
}

void TtsRow::SetDateTimeDef(TComponent *Value)
{
    SetOwnDateTimeDef(*FGrid, FDateTimeDef, Value, IsCurrentRow());
}

void TtsRow::SetMaskName(const AnsiString &Value)
{
    if (Value == FMaskName)
        return;
    FMaskName = Value;
    if (IsCurrentRow())
        FGrid->SetControlMask();
}

// ---- Fonts ----

void TtsRow::MakeOwnFont(const TFont *From)
{
    if (!FFont) {
        FFont = std::make_unique<TFont>();
        FFont->OnChange = [this](TObject *) { FontChange(); };
    }
    ++FChangeFontLock;
    FFont->Assign(From);
    --FChangeFontLock;
}

TFont *TtsRow::GetFont()
{
    if (FParentFont && FGrid->Writing())
        return nullptr;
    if (!FFont && (FGrid->Reading() || FAutoCreateFont)) {
        MakeOwnFont(FGrid->Font());
        return FFont.get();
    }
    if (FFont && FParentFont && !FAutoCreateFont && !FGrid->Reading()) {
        FFont.reset();
        return nullptr;
    }
    return FFont.get();
}

void TtsRow::SetFont(const TFont *Value)
{
    if (Value)
        MakeOwnFont(Value);
    else
        FFont.reset();
    FParentFont = FFont == nullptr;
    Redraw(true);
}

void TtsRow::FontChange()
{
    if (FChangeFontLock != 0)
        return;
    FParentFont = false;
    Redraw(true);
    FGrid->UpdateCellFonts();
}

void TtsRow::SetParentFont(bool Value)
{
    if (Value == FParentFont)
        return;
    FParentFont = Value;
    if (Value) {
        if (!FAutoCreateFont)
            FFont.reset();
        else if (FFont)
            MakeOwnFont(FGrid->Font());
        Redraw(true);
    } else {
        MakeOwnFont(FGrid->Font());
    }
}

void TtsRow::SetAutoCreateFont(bool Value)
{
    if (Value == FAutoCreateFont)
        return;
    FAutoCreateFont = Value;
    if (Value)
        FGrid->RowFontList().AddItem(FDataRow);
    else {
        FGrid->RowFontList().Remove(FDataRow);
        RemoveFonts();
    }
}

void TtsRow::CheckFont()
{
    if (FFont && FParentFont)
        MakeOwnFont(FGrid->Font());
}

void TtsRow::RemoveFonts()
{
    if (FParentFont && !FAutoCreateFont)
        FFont.reset();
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
    if (IsCurrentRow())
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
    if (IsCurrentRow() && !FGrid->CheckEndEdit(FGrid->GetCurrentDataCol(), FDataRow))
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
        if (IsCurrentRow())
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
    return FColor == clNone && !FFont && FParentFont && FAlignment == taLeftJustify && !FAlign &&
           FHorzAlignment == htaDefault && FVertAlignment == vtaDefault && FWordWrap == wwDefault &&
           FHeight == FGrid->DefaultRowHeight() && FOldHeight == FHeight && FVisible &&
           !FReadOnly && !FIs3D && FMaskName.empty() && !FAutoCreateFont &&
           FButtonType == btDefault && FDropDownStyle == ddDropDown && !FCombo && FParentCombo &&
           FStretchPicture == dopDefault && FShrinkPicture == dopDefault &&
           FCenterPicture == dopDefault && FKeepAspectRatio == dopDefault &&
           FControlType == ctDefault && FSpinOptions == AllSpinOptions && FSpinIncrement == 1.0 &&
           !FDateTimeDef;
}

void TtsRow::AssignProperties(const TtsRow &Source)
{
    FColor = Source.FColor;
    FAlignment = Source.FAlignment;
    FAlign = Source.FAlign;
    FHorzAlignment = Source.FHorzAlignment;
    FVertAlignment = Source.FVertAlignment;
    FWordWrap = Source.FWordWrap;
    FHeight = Source.FHeight;
    FOldHeight = Source.FHeight;
    FVisible = Source.FVisible;
    FReadOnly = Source.FReadOnly;
    FIs3D = Source.FIs3D;
    FMaskName = Source.FMaskName;
    FDropDownStyle = Source.FDropDownStyle;
    FControlType = Source.FControlType;
    FStretchPicture = Source.FStretchPicture;
    FShrinkPicture = Source.FShrinkPicture;
    FCenterPicture = Source.FCenterPicture;
    FKeepAspectRatio = Source.FKeepAspectRatio;
    FParentCombo = Source.FParentCombo;
    FSpinOptions = Source.FSpinOptions;
    FSpinIncrement = Source.FSpinIncrement;
    SetButtonType(Source.FButtonType);
    SetDateTimeDef(Source.FDateTimeDef);
    SetCombo(Source.FCombo.get());
    if (!Source.FParentCombo && !Source.FCombo)
        FParentCombo = false;
    if (Source.FParentFont) {
        FParentFont = true;
        CheckFont();
        if (!FAutoCreateFont)
            FFont.reset();
    } else {
        FParentFont = false;
        MakeOwnFont(Source.FFont ? Source.FFont.get() : Source.FGrid->Font());
    }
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
    if (Props.Contains(prColor))
        SetColor(clNone);
    if (Props.Contains(prFont))
        SetFont(nullptr);
    if (Props.Contains(prIs3D))
        SetIs3D(false);
    if (Props.Contains(prVisible))
        SetVisible(true);
    if (Props.Contains(prChanged) && FDataRow > 0)
        FGrid->SetRowChanged(FDataRow, false);
    if (Props.Contains(prHeight))
        CopyHeight(FOldHeight);
    if (Props.Contains(prDisplayNumber) && FDataRow > 0)
        SetDisplayRow(FDataRow);
    if (Props.Contains(prAlign))
        SetAlign(false);
    if (Props.Contains(prAlignment))
        SetAlignment(taLeftJustify);
    if (Props.Contains(prHorzAlignment))
        SetHorzAlignment(htaDefault);
    if (Props.Contains(prVertAlignment))
        SetVertAlignment(vtaDefault);
    if (Props.Contains(prReadOnly))
        SetReadOnly(false);
    if (Props.Contains(prWordWrap))
        SetWordWrap(wwDefault);
    if (Props.Contains(prMask))
        SetMaskName("");
    if (Props.Contains(prButtonType))
        SetButtonType(btDefault);
    if (Props.Contains(prCombo))
        ResetCombo();
    if (Props.Contains(prParentCombo))
        SetParentCombo(true);
    if (Props.Contains(prPicture)) {
        SetStretchPicture(dopDefault);
        SetShrinkPicture(dopDefault);
        SetCenterPicture(dopDefault);
        SetKeepAspectRatio(dopDefault);
    }
    if (Props.Contains(prSpinOptions))
        FSpinOptions = AllSpinOptions;
    if (Props.Contains(prSpinIncrement))
        FSpinIncrement = 1.0;
    if (Props.Contains(prDateTime))
        SetDateTimeDef(nullptr);
    if (Props.Contains(prDropDownStyle))
        SetDropDownStyle(ddDropDown);
}
