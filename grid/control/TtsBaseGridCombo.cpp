// The grid's side of combo lists: making a list and giving it the grid's
// looks and a list's settings.
#include "grid/control/TtsBaseGrid.h"

#include "grid/control/TtsDropDownForm.h"
#include "grid/parts/TtsCombo.h"

void TtsComboDeleter::operator()(TtsCombo *Combo) const { delete Combo; }

TtsCombo *TtsBaseGrid::GetCombo()
{
    if (!FCombo) {
        FCombo.reset(CreateCombo());
        // The grid's own list is the one shown: it sits visible in the
        // hidden form.
        TtsComboGrid *List = FCombo->GetGrid();
        List->SetParent(GetComboForm());
        List->SetBounds(0, 0, List->Width(), List->Height());
        List->Show();
    }
    return FCombo.get();
}

TtsComboGrid *TtsBaseGrid::CreateComboGrid() { return new TtsComboGrid(nullptr, this); }

void TtsBaseGrid::InitializeComboSettings(TtsComboGrid *ComboGrid)
{
    ComboGrid->SetEnablePaint(false);
    struct Resume
    {
        TtsComboGrid *Grid;
        ~Resume() { Grid->SetEnablePaint(true); }
    } Guard{ComboGrid};

    ComboGrid->SetColor(Color());
    ComboGrid->SetCursor(Cursor());
    ComboGrid->SetDefaultButtonHeight(FDefaultButtonHeight);
    ComboGrid->SetDefaultButtonWidth(FDefaultButtonWidth);
    ComboGrid->SetEditColor(EditColor());
    ComboGrid->SetEditFontColor(EditFontColor());
    ComboGrid->SetSelectionColor(SelectionColor());
    ComboGrid->SetSelectionFontColor(SelectionFontColor());
    ComboGrid->SetSelectionType(SelectionType());
    ComboGrid->Font()->Assign(Font());
    ComboGrid->SetDefaultRowHeight(14);
    ComboGrid->SetRowChangedIndicator(riAutoReset);
    ComboGrid->SetHeadingOn(false);
    ComboGrid->SetRowBarOn(false);
    ComboGrid->SetHeadingHeight(15);
    ComboGrid->SetRowBarWidth(14);
    ComboGrid->SetParentCtl3D(false);
    ComboGrid->ControlFields.ParentShowHint = false;
    ComboGrid->SetCtl3D(false);
    ComboGrid->SetTabStop(false);
    ComboGrid->SetScrollBars(ssVertical);
    ComboGrid->SetThumbTracking(true);
    // At design time the list is edited in place, so it keeps a grid's
    // ways; at run time it behaves as a list.
    bool Design = GetInDesignMode();
    ComboGrid->SetCols(Design ? 2 : 1);
    // A list refuses mode changes at run time, so its modes are set here.
    ComboGrid->FRowSelectMode = Design ? rsMulti : rsSingle;
    ComboGrid->FColSelectMode = Design ? csMulti : csNone;
    ComboGrid->FGridMode = Design ? gmEdit : gmListBox;
    ComboGrid->FEditMode = GridModeToEditMode(ComboGrid->FGridMode);
    ComboGrid->SetRowMoving(Design);
    ComboGrid->ColMoving = Design;
    ComboGrid->SetAlwaysShowEditor(!Design);
    ComboGrid->SetAlwaysShowFocus(Design);
    ComboGrid->SetFocusBorder(Design ? fbDouble : fbDot);
    ComboGrid->ResizeCols = Design ? rcSingle : rcNone;
    ComboGrid->ResizeRows = Design ? rrAll : rrNone;
}

void TtsBaseGrid::InitCombo(TtsCombo *Combo)
{
    bool Design = GetInDesignMode();
    TtsComboGrid *List = Combo->GetGrid();
    List->SetRows(Design ? 4 : 0);
    Combo->SetDropDownRows(4);
    List->SetCols(Design ? 2 : 1);
    Combo->SetDropDownCols(Design ? 2 : 1);
    Combo->SetValueCol(1);
    Combo->SetComboDisplayCol(1);
    Combo->SetCompareType(ctCaseInsensitive);
    List->SetStoreData(false);
}
