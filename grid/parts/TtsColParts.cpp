// A column's combo settings, its own button and its date-time definition.
#include "grid/control/TtsBaseGrid.h"
#include "grid/parts/TtsCol.h"
#include "grid/parts/TtsCombo.h"
#include "grid/parts/TtsCustomButton.h"
#include "grid/parts/TtsLineSettings.h"

void TtsCol::AssignCombo()
{
    if (FCombo)
        return;
    FCombo.reset(FGrid->CreateCombo());
    FParentCombo = false;
    FCombo->SetDropDownStyle(FDropDownStyle);
    FCombo->GetGrid()->SetDefaultColWidth(FWidth);
    if (IsCurrentCol())
        FGrid->ResetComboInit(false);
}

void TtsCol::SetCombo(const TtsCombo *Value)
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
    OwnComboChanged(*FGrid, *FCombo, IsCurrentCol());
}

void TtsCol::ResetCombo()
{
    // Back to the grid's settings: a column without a combo of its own
    // follows the grid's.
    FParentCombo = true;
    if (!FCombo)
        return;
    if (IsCurrentCol())
        FGrid->RedisplayControl(true);
    FGrid->CheckResetComboInit(FCombo.get(), false);
    FGrid->CheckLastUsedCombo(FCombo.get());
    FCombo.reset();
}

void TtsCol::SetParentCombo(bool Value)
{
    if (Value == FParentCombo)
        return;
    if (Value)
        ResetCombo();
    else
        FParentCombo = false;
}

void TtsCol::CreateButton(const TBitmap *Bitmap, TColor TransparentColor, int32_t Width,
                          int32_t Height)
{
    FButton = std::make_unique<TtsNormalButton>(FGrid, Bitmap, TransparentColor, Width, Height);
    Redraw(true);
}

void TtsCol::DestroyButton()
{
    if (!FButton)
        return;
    FButton.reset();
    Redraw(true);
}

void TtsCol::SetButton(const TtsCustomButton *Value)
{
    if (Value == FButton.get())
        return;
    if (!Value)
        DestroyButton();
    else
        CreateButton(Value->GetBitmap(), Value->GetTransparentColor(), Value->GetWidth(),
                     Value->GetHeight());
}

void TtsCol::SetDateTimeDef(TComponent *Value)
{
    SetOwnDateTimeDef(*FGrid, FDateTimeDef, Value, IsCurrentCol());
}
