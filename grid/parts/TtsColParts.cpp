// A column's own combo settings and its own button.
#include "grid/parts/TtsCol.h"
#include "grid/parts/TtsCombo.h"
#include "grid/parts/TtsCustomButton.h"
#include "grid/parts/TtsGridPartsLink.h"

// Does nothing if the column already has a combo. A new one starts with the column's drop-down
// style and width, and the grid's combo state is reset if this column is current.
void TtsCol::AssignCombo()
{
    if (FCombo)
        return;
    TtsGridPartsLink &Grid = PartsLinkOf(*FGrid);
    FCombo.reset(Grid.CreateCombo());
    FParentCombo = false;
    FCombo->SetDropDownStyle(FLook.DropDownStyle);
    FCombo->SetDefaultColWidth(FWidth);
    if (IsCurrent())
        Grid.ResetComboInit(false);
}

void TtsCol::ResetCombo()
{
    // Back to the grid's settings: a column without a combo of its own
    // follows the grid's.
    FParentCombo = true;
    if (!FCombo)
        return;
    TtsGridPartsLink &Grid = PartsLinkOf(*FGrid);
    if (IsCurrent())
        Grid.RedisplayControl(true);
    // The grid is told about the combo while it still exists; resetting FCombo first would hand it
    // a dead pointer.
    Grid.CheckResetComboInit(FCombo.get(), false);
    Grid.CheckLastUsedCombo(FCombo.get());
    FCombo.reset();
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

// Builds a new button from Value's picture, colour and size, so Value stays the caller's. The
// identity test also covers null on a column without a button.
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
