#include "grid/parts/TtsCol.h"

#include "grid/control/TtsBaseGrid.h"
#include "grid/parts/TtsCombo.h"
#include "grid/parts/TtsCustomButton.h"
#include "grid/support/TSCommon.h"

TtsCol::TtsCol(TtsBaseGrid *AGrid) : FGrid(AGrid) {}

TtsCol::~TtsCol()
{
    if (FCombo)
        FGrid->CheckResetComboInit(FCombo.get(), false);
    if (FDateTimeDef) {
        FGrid->CheckResetDateTimeInit(FDateTimeDef);
        FGrid->RemoveDateTime(FDateTimeDef);
    }
}

int32_t TtsCol::GetDataCol() const { return FGrid->GetDataCol(FDisplayCol); }

bool TtsCol::GetFixed() const { return FDisplayCol <= FGrid->FixedColsInUse(); }

bool TtsCol::IsCurrentCol() const
{
    return FDisplayCol != 0 && FGrid->CurDisplayCol() == FDisplayCol;
}

void TtsCol::SetDisplayCol(int32_t Value)
{
    if (Value == FDisplayCol || Value <= 0 || Value > FGrid->Cols())
        return;
    FGrid->MoveDisplayCol(FDisplayCol, Value);
}

// ---- Redraws ----

void TtsCol::Redraw(bool Control)
{
    bool Drawn = FGrid->CheckInvalidateCol(FDisplayCol);
    if (Control && IsCurrentCol())
        FGrid->RedisplayControl(Drawn);
}

void TtsCol::RedrawHeading() { FGrid->CheckInvalidateCell(FDisplayCol, 0); }

// ---- Look ----

void TtsCol::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    Redraw(true);
}

void TtsCol::SetAlignment(TAlignment Value)
{
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    FHorzAlignment = AlignmentToHorzAlignment(FAlignment, FAlign);
    Redraw(true);
}

void TtsCol::SetAlign(bool Value)
{
    if (Value == FAlign)
        return;
    FAlign = Value;
    FHorzAlignment = AlignmentToHorzAlignment(FAlignment, FAlign);
    Redraw(true);
}

void TtsCol::SetHorzAlignment(TtsHorzAlignment Value)
{
    if (Value == FHorzAlignment)
        return;
    FHorzAlignment = Value;
    FAlignment = HorzAlignmentToAlignment(Value);
    FAlign = HorzAlignmentToAlign(Value);
    Redraw(true);
}

void TtsCol::SetVertAlignment(TtsVertAlignment Value)
{
    if (Value == FVertAlignment)
        return;
    FVertAlignment = Value;
    Redraw(true);
}

void TtsCol::SetWordWrap(TtsWordWrap Value)
{
    if (Value == FWordWrap)
        return;
    FWordWrap = Value;
    Redraw(true);
}

void TtsCol::SetIs3D(bool Value)
{
    if (Value == FIs3D)
        return;
    FIs3D = Value;
    Redraw(true);
}

void TtsCol::SetAllowGrayed(bool Value)
{
    if (Value == FAllowGrayed)
        return;
    FAllowGrayed = Value;
    Redraw(true);
}

void TtsCol::SetStretchPicture(TtsDrawOption Value)
{
    if (Value == FStretchPicture)
        return;
    FStretchPicture = Value;
    Redraw(false);
}

void TtsCol::SetShrinkPicture(TtsDrawOption Value)
{
    if (Value == FShrinkPicture)
        return;
    FShrinkPicture = Value;
    Redraw(false);
}

void TtsCol::SetCenterPicture(TtsDrawOption Value)
{
    if (Value == FCenterPicture)
        return;
    FCenterPicture = Value;
    Redraw(false);
}

void TtsCol::SetKeepAspectRatio(TtsDrawOption Value)
{
    if (Value == FKeepAspectRatio)
        return;
    FKeepAspectRatio = Value;
    Redraw(false);
}

void TtsCol::SetReadOnly(bool Value)
{
    if (Value == FReadOnly)
        return;
    FReadOnly = Value;
    Redraw(false);
    if (IsCurrentCol() || FGrid->CurDisplayCol() < 1)
        FGrid->MoveToNewCol();
}

void TtsCol::SetControlType(TtsControlType Value)
{
    if (Value == FControlType)
        return;
    bool Current = IsCurrentCol();
    if (Current)
        FGrid->ClearCurrentFocusRect();
    FControlType = Value;
    FGrid->ShownChanged();
    bool Drawn = FGrid->CheckInvalidateCol(FDisplayCol);
    if (Current) {
        FGrid->RedisplayControl(Drawn);
        FGrid->DrawCurrentFocusRect();
    }
    FGrid->CheckGridData(GetDataCol(), -1);
}

void TtsCol::SetButtonType(TtsButtonType Value)
{
    if (Value == FButtonType || FGrid->IsComboGrid())
        return;
    FButtonType = Value;
    Redraw(true);
    if (Value == btDateTimeDropDown || Value == btDateTimePopup)
        FGrid->InitDateTime();
}

TtsDropDownStyle TtsCol::GetDropDownStyle() const
{
    return FCombo ? FCombo->GetDropDownStyle() : FDropDownStyle;
}

void TtsCol::SetDropDownStyle(TtsDropDownStyle Value)
{
    if (Value == GetDropDownStyle() && Value == FDropDownStyle)
        return;
    FDropDownStyle = Value;
    if (FCombo)
        FCombo->SetDropDownStyle(Value);
    if (IsCurrentCol())
        FGrid->RedisplayControl(true);
}

void TtsCol::SetMaxLength(int32_t Value)
{
    if (Value < 0)
        Value = 0;
    if (Value == FMaxLength)
        return;
    FMaxLength = Value;
    FGrid->SetMaxTextLength(GetDataCol());
}

void TtsCol::SetFieldName(const AnsiString &Value) { FFieldName = Value; }

void TtsCol::SetMaskName(const AnsiString &Value)
{
    if (Value == FMaskName)
        return;
    FMaskName = Value;
    if (IsCurrentCol())
        FGrid->SetControlMask();
}

void TtsCol::SetCheckBoxValues(const AnsiString &Value)
{
    if (Value == FCheckBoxValues)
        return;
    if (!CheckBoxValuesOk(Value))
        FGrid->InvalidOp(SInvalidCheckBoxValues);
    FCheckBoxValues = Value;
    if (IsCurrentCol()) {
        FGrid->SetControlCheckBoxValues();
        Redraw(false);
    }
}

// ---- Heading ----

AnsiString TtsCol::GetHeading() const { return FHeading.empty() ? FFieldName : FHeading; }

void TtsCol::SetHeading(const AnsiString &Value)
{
    if (Value == FHeading)
        return;
    int32_t Pos = 0;
    TextAccelKey(Value, Pos);
    FAccelPos = Pos;
    FHeading = Value;
    RedrawHeading();
}

void TtsCol::SetHeadingButton(TtsColHeadingButton Value)
{
    if (Value == FHeadingButton)
        return;
    FHeadingButton = Value;
    RedrawHeading();
}

void TtsCol::SetHeadingAlignment(TAlignment Value)
{
    if (Value == FHeadingAlignment)
        return;
    FHeadingAlignment = Value;
    FHeadingHorzAlignment = AlignmentToHorzAlignment(FHeadingAlignment, FHeadingAlign);
    RedrawHeading();
}

void TtsCol::SetHeadingAlign(bool Value)
{
    if (Value == FHeadingAlign)
        return;
    FHeadingAlign = Value;
    FHeadingHorzAlignment = AlignmentToHorzAlignment(FHeadingAlignment, FHeadingAlign);
    RedrawHeading();
}

void TtsCol::SetHeadingHorzAlignment(TtsHorzAlignment Value)
{
    if (Value == FHeadingHorzAlignment)
        return;
    FHeadingHorzAlignment = Value;
    FHeadingAlignment = HorzAlignmentToAlignment(Value);
    FHeadingAlign = HorzAlignmentToAlign(Value);
    RedrawHeading();
}

void TtsCol::SetHeadingVertAlignment(TtsVertAlignment Value)
{
    if (Value == FHeadingVertAlignment)
        return;
    FHeadingVertAlignment = Value;
    RedrawHeading();
}

void TtsCol::SetHeadingWordWrap(TtsWordWrap Value)
{
    if (Value == FHeadingWordWrap)
        return;
    FHeadingWordWrap = Value;
    RedrawHeading();
}

void TtsCol::SetHeadingColor(TColor Value)
{
    if (Value == FHeadingColor)
        return;
    FHeadingColor = Value;
    RedrawHeading();
}

void TtsCol::SetSortPicture(TtsSortPicture Value)
{
    if (Value == FSortPicture)
        return;
    FSortPicture = Value;
    RedrawHeading();
}

// ---- Fonts ----

void TtsCol::MakeOwnFont(const TFont *From)
{
    if (!FFont) {
        FFont = std::make_unique<TFont>();
        FFont->OnChange = [this](TObject *) { FontChange(); };
    }
    ++FChangeFontLock;
    FFont->Assign(From);
    --FChangeFontLock;
}

void TtsCol::MakeOwnHeadingFont(const TFont *From)
{
    if (!FHeadingFont) {
        FHeadingFont = std::make_unique<TFont>();
        FHeadingFont->OnChange = [this](TObject *) { HeadingFontChange(); };
    }
    ++FChangeFontLock;
    FHeadingFont->Assign(From);
    --FChangeFontLock;
}

TFont *TtsCol::GetFont()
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

void TtsCol::SetFont(const TFont *Value)
{
    if (Value)
        MakeOwnFont(Value);
    else
        FFont.reset();
    bool Parent = FFont == nullptr;
    if (FParentFont != Parent) {
        FParentFont = Parent;
        FGrid->UpdateCellFonts();
    }
    Redraw(true);
}

void TtsCol::FontChange()
{
    if (FChangeFontLock != 0)
        return;
    FParentFont = false;
    Redraw(true);
    FGrid->UpdateCellFonts();
}

void TtsCol::SetParentFont(bool Value)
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
    FGrid->UpdateCellFonts();
}

void TtsCol::SetAutoCreateFont(bool Value)
{
    if (Value == FAutoCreateFont)
        return;
    FAutoCreateFont = Value;
    int32_t DataCol = GetDataCol();
    if (Value)
        FGrid->ColFontList().AddItem(DataCol);
    else {
        FGrid->ColFontList().Remove(DataCol);
        RemoveFonts();
    }
}

void TtsCol::CheckFont()
{
    if (FFont && FParentFont)
        MakeOwnFont(FGrid->Font());
}

void TtsCol::RemoveFonts()
{
    if (FParentFont && !FAutoCreateFont)
        FFont.reset();
    if (FHeadingParentFont && !FAutoCreateFont)
        FHeadingFont.reset();
}

TFont *TtsCol::GetHeadingFont()
{
    if (FHeadingParentFont && FGrid->Writing())
        return nullptr;
    if (!FHeadingFont && (FGrid->Reading() || FAutoCreateFont)) {
        MakeOwnHeadingFont(FGrid->HeadingFont());
        return FHeadingFont.get();
    }
    if (FHeadingFont && FHeadingParentFont && !FAutoCreateFont && !FGrid->Reading()) {
        FHeadingFont.reset();
        return nullptr;
    }
    return FHeadingFont.get();
}

void TtsCol::SetHeadingFont(const TFont *Value)
{
    if (Value)
        MakeOwnHeadingFont(Value);
    else
        FHeadingFont.reset();
    FHeadingParentFont = FHeadingFont == nullptr;
    RedrawHeading();
}

void TtsCol::HeadingFontChange()
{
    if (FChangeFontLock != 0)
        return;
    FHeadingParentFont = false;
    RedrawHeading();
}

void TtsCol::SetHeadingParentFont(bool Value)
{
    if (Value == FHeadingParentFont)
        return;
    FHeadingParentFont = Value;
    if (Value) {
        if (!FAutoCreateFont)
            FHeadingFont.reset();
        else if (FHeadingFont)
            MakeOwnHeadingFont(FGrid->HeadingFont());
        RedrawHeading();
    } else {
        MakeOwnHeadingFont(FGrid->HeadingFont());
    }
}

void TtsCol::CheckHeadingFont()
{
    if (FHeadingFont && FHeadingParentFont)
        MakeOwnHeadingFont(FGrid->HeadingFont());
}

// ---- Width and visibility ----

void TtsCol::SetWidth(int32_t Value)
{
    FOldWidth = Value;
    CopyWidth(Value);
}

void TtsCol::CopyWidth(int32_t Value)
{
    int32_t Previous = FWidth;
    FWidth = Value;
    CheckWidth(Previous);
    if (IsCurrentCol())
        FGrid->RedisplayControl(true);
}

void TtsCol::CheckWidth(int32_t Previous)
{
    if (FWidth == Previous)
        return;
    if (FDisplayCol >= 0 && FDisplayCol < FGrid->ColCount()) {
        if (FVisible)
            FGrid->SetColWidths(FDisplayCol, FWidth);
        else if (FGrid->GetColWidths(FDisplayCol) != 0)
            FGrid->SetColWidths(FDisplayCol, 0);
    }
    FGrid->ColResized(GetDataCol());
    if (FDisplayCol == 0 && FGrid->MouseStatus() != msRowBarResize)
        FGrid->RowBarWidthChanged(FWidth);
}

void TtsCol::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    if (IsCurrentCol() && !FGrid->CheckEndEdit(GetDataCol(), FGrid->GetCurrentDataRow()))
        return;
    FVisible = Value;
    if (FDisplayCol >= FGrid->ColCount())
        return;
    if (Value) {
        if (FDisplayCol > 0)
            FGrid->VisibleCols().Add(FDisplayCol);
        FGrid->SetColWidths(FDisplayCol, FWidth);
        FGrid->CheckTopLeft();
        if (FGrid->CurDisplayCol() < 1)
            FGrid->MoveToNewCol();
    } else {
        if (FDisplayCol > 0) {
            FGrid->VisibleCols().Remove(FDisplayCol);
            // Through the grid, so that an emptied selection ends its status.
            FGrid->DeleteColSelection(FDisplayCol, FDisplayCol);
        }
        FGrid->SetColWidths(FDisplayCol, 0);
        if (IsCurrentCol())
            FGrid->MoveToNewCol();
        FGrid->CheckTopLeft();
    }
    FGrid->UpdateScrollRange();
    FGrid->RedisplayControl(true);
    FGrid->SelectionsChanged();
    FGrid->GridStatusChanged();
}

bool TtsCol::GetSelected() const { return FGrid->ColSelection().GetSelected(FDisplayCol); }

// ---- Copying and resetting ----

bool TtsCol::DefaultProps() const
{
    return FColor == clNone && !FFont && FParentFont && FAlignment == taLeftJustify &&
           FHorzAlignment == htaDefault && FVertAlignment == vtaDefault && FWordWrap == wwDefault &&
           !FAlign && FHeading.empty() && FControlType == ctDefault && FVisible && !FReadOnly &&
           !FIs3D && FButtonType == btDefault && FDropDownStyle == ddDropDown && !FAllowGrayed &&
           FHeadingButton == cbGrid && FHeadingAlignment == taLeftJustify && !FHeadingAlign &&
           FHeadingHorzAlignment == htaDefault && FHeadingVertAlignment == vtaDefault &&
           FHeadingWordWrap == wwDefault && !FHeadingFont && FHeadingParentFont &&
           FHeadingColor == clNone && FSortPicture == spNone && FMaxLength == 0 &&
           FFieldName.empty() && FMaskName.empty() && !FCombo && FParentCombo &&
           FStretchPicture == dopDefault && FShrinkPicture == dopDefault &&
           FCenterPicture == dopDefault && FKeepAspectRatio == dopDefault &&
           FSpinOptions == AllSpinOptions && FSpinIncrement == 1.0 && !FDateTimeDef &&
           FCheckBoxValues.empty() && FDisplayCol == GetDataCol() &&
           FWidth == FGrid->DefaultColWidth();
}

void TtsCol::AssignProperties(const TtsCol &Source)
{
    FColor = Source.FColor;
    FAlignment = Source.FAlignment;
    FAlign = Source.FAlign;
    FHorzAlignment = Source.FHorzAlignment;
    FVertAlignment = Source.FVertAlignment;
    FHeading = Source.FHeading;
    FWidth = Source.FWidth;
    FOldWidth = Source.FWidth;
    FIs3D = Source.FIs3D;
    FVisible = Source.FVisible;
    FReadOnly = Source.FReadOnly;
    FDropDownStyle = Source.FDropDownStyle;
    FHeadingButton = Source.FHeadingButton;
    FSortPicture = Source.FSortPicture;
    FSpinOptions = Source.FSpinOptions;
    FSpinIncrement = Source.FSpinIncrement;
    FWordWrap = Source.FWordWrap;
    FAllowGrayed = Source.FAllowGrayed;
    FHeadingAlignment = Source.FHeadingAlignment;
    FHeadingAlign = Source.FHeadingAlign;
    FHeadingHorzAlignment = Source.FHeadingHorzAlignment;
    FHeadingVertAlignment = Source.FHeadingVertAlignment;
    FHeadingWordWrap = Source.FHeadingWordWrap;
    FHeadingColor = Source.FHeadingColor;
    FMaxLength = Source.FMaxLength;
    FAccelPos = Source.FAccelPos;
    FMaskName = Source.FMaskName;
    FControlType = Source.FControlType;
    FStretchPicture = Source.FStretchPicture;
    FShrinkPicture = Source.FShrinkPicture;
    FCenterPicture = Source.FCenterPicture;
    FKeepAspectRatio = Source.FKeepAspectRatio;
    FParentCombo = Source.FParentCombo;
    FFieldName = Source.FFieldName;
    FCheckBoxValues = Source.FCheckBoxValues;
    SetButtonType(Source.FButtonType);
    SetDateTimeDef(Source.FDateTimeDef);
    SetCombo(Source.FCombo.get());
    if (!Source.FParentCombo && !Source.FCombo)
        FParentCombo = false;
    SetButton(Source.FButton.get());
    if (Source.FParentFont) {
        FParentFont = true;
        CheckFont();
        if (!FAutoCreateFont)
            FFont.reset();
    } else {
        FParentFont = false;
        MakeOwnFont(Source.FFont ? Source.FFont.get() : Source.FGrid->Font());
    }
    if (Source.FHeadingParentFont) {
        FHeadingParentFont = true;
        CheckHeadingFont();
        if (!FAutoCreateFont)
            FHeadingFont.reset();
    } else {
        FHeadingParentFont = false;
        MakeOwnHeadingFont(Source.FHeadingFont ? Source.FHeadingFont.get()
                                               : Source.FGrid->HeadingFont());
    }
}

void TtsCol::Assign(const TPersistent *Source)
{
    auto Col = dynamic_cast<const TtsCol *>(Source);
    if (!Col) {
        TPersistent::Assign(Source);
        return;
    }
    int32_t Previous = FWidth;
    AssignProperties(*Col);
    CheckWidth(Previous);
    Redraw(true);
}

void TtsCol::Reset(TtsProperties Props)
{
    if (Props.Contains(prColor)) {
        SetColor(clNone);
        SetHeadingColor(clNone);
    }
    if (Props.Contains(prFont))
        SetFont(nullptr);
    if (Props.Contains(prIs3D))
        SetIs3D(false);
    if (Props.Contains(prVisible))
        SetVisible(true);
    if (Props.Contains(prWidth))
        CopyWidth(FOldWidth);
    if (Props.Contains(prDisplayNumber))
        SetDisplayCol(FGrid->GetDataCol(FDisplayCol));
    if (Props.Contains(prAlign))
        SetAlign(false);
    if (Props.Contains(prAlignment))
        SetAlignment(taLeftJustify);
    if (Props.Contains(prHorzAlignment))
        SetHorzAlignment(htaDefault);
    if (Props.Contains(prVertAlignment))
        SetVertAlignment(vtaDefault);
    if (Props.Contains(prSortPicture))
        SetSortPicture(spNone);
    if (Props.Contains(prHeadingButton))
        SetHeadingButton(cbGrid);
    if (Props.Contains(prMaxLength))
        SetMaxLength(0);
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
    if (Props.Contains(prSelected) && GetSelected())
        FGrid->SelectCols(FDisplayCol, FDisplayCol, false);
    if (Props.Contains(prTag))
        FTag = 0;
    if (Props.Contains(prData))
        FData = 0;
}

AnsiString TtsCol::XMLHeading() const
{
    AnsiString Result = FFieldName.empty() ? FHeading : FFieldName;
    for (char &C : Result)
        if (C == ' ')
            C = '_';
    return Result;
}
