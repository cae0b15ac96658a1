/*
 * Gives a window an editable grid of a cohort's rows, the choice of the mortality column that
 * follows from the other two, and the steps around a cell edit. A derived window builds its parts
 * with the Make methods first, because the later ones use tsData and the radio buttons.
 * FDependentColumn carries the user's choice to the recalculations. FUndoneRow carries a restored
 * row from the grid's undo event to TakeBackUndoneRow, which the derived window supplies and which
 * runs on a row change or in FinishCellEdit.
 */
#include "dbui/RawDataWindow.h"

#include "dbui/DataWindowHost.h"
#include "dbui/GridColumnWidths.h"
#include "dbui/RawDataGrid.h"
#include "grid/control/TtsCurrentCell.h"
#include "grid/control/TtsGrid.h"
#include "grid/support/TSMask.h"
#include "kq/core/KqException.h"
#include "platform/vcl/FormBuilding.h"
#include "grid/parts/TtsCol.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TRadioButton.h"
#include "platform/vcl/VirtualKeys.h"

namespace {

// MakeDataGrid registers the rate mask under this name and TellInvalidValue recognises a rate
// column by it, so rate columns must carry exactly this mask name.
constexpr const char *kRateMask = "DoubleMask";

void AddMask(TtsMaskDefs *Defs, const char *Name, const char *Picture)
{
    TtsMask *Mask = Defs->Masks().Add();
    Mask->SetName(Name);
    Mask->SetPicture(Picture);
}

} // namespace

// ClassName and HelpTopic are kept as pointers, not copied, so the texts must outlive the window;
// string literals do.
TRawDataWindow::TRawDataWindow(TComponent *AOwner, DataWindowHost *Host, const char *ClassName,
                               const char *HelpTopic)
    : TForm(AOwner), FHost(Host), FDependentColumn(kOtherColumn), FClassName(ClassName),
      FHelpTopic(HelpTopic)
{
}

TRawDataWindow::~TRawDataWindow()
{
    // The window owns both the grid and the masks and frees them after this body. Detaching first
    // keeps the grid from holding masks already destroyed. tsData is null when MakeDataGrid never
    // ran.
    if (tsData)
        tsData->SetMaskDefs(nullptr);
}

void TRawDataWindow::MakeDependentColumnChoice(int32_t Top, int32_t FirstLeft, int32_t Step)
{
    lblDependentCol = MakeControl<TLabel>(this, this, 8, Top + 2, 110, 16);
    lblDependentCol->SetCaption("Dependent Column:");
    rdoCancerDeathsDependent = MakeControl<TRadioButton>(this, this, FirstLeft, Top, 17, 17);
    rdoOtherDeathsDependent = MakeControl<TRadioButton>(this, this, FirstLeft + Step, Top, 17, 17);
    rdoAllDeathsDependent =
        MakeControl<TRadioButton>(this, this, FirstLeft + 2 * Step, Top, 17, 17);
    // Each button stands under its column; the hint names the column.
    rdoCancerDeathsDependent->SetHint("Cancer Mortality");
    rdoOtherDeathsDependent->SetHint("Other Causes Mortality");
    rdoAllDeathsDependent->SetHint("All Causes Mortality");
    // Matches the constructor's kOtherColumn. The handlers are attached only afterwards, so this
    // first check runs none of them.
    rdoOtherDeathsDependent->SetChecked(true);
    // A click only records the column; no cell is recalculated here.
    rdoCancerDeathsDependent->OnClick = [this](TObject *) { FDependentColumn = kCancerColumn; };
    rdoOtherDeathsDependent->OnClick = [this](TObject *) { FDependentColumn = kOtherColumn; };
    rdoAllDeathsDependent->OnClick = [this](TObject *) { FDependentColumn = kAllColumn; };
}

void TRawDataWindow::CheckDependentColumn()
{
    // Should checking a button run its OnClick, the handler stores the value FDependentColumn
    // already has, so the comparisons that follow still hold.
    rdoCancerDeathsDependent->SetChecked(FDependentColumn == kCancerColumn);
    rdoOtherDeathsDependent->SetChecked(FDependentColumn == kOtherColumn);
    rdoAllDeathsDependent->SetChecked(FDependentColumn == kAllColumn);
}

void TRawDataWindow::CentreDependentColumnChoice()
{
    TRadioButton *Radios[] = {rdoCancerDeathsDependent, rdoOtherDeathsDependent,
                              rdoAllDeathsDependent};
    // The grid's cells are measured from its client area, which starts
    // inside its border.
    const int32_t ClientLeft =
        tsData->Left() + static_cast<const TControl *>(tsData)->ClientOffset().X;
    // A grid with fewer columns leaves the remaining buttons where they were: with three columns
    // only the first one moves.
    for (int C = kCancerColumn; C <= kAllColumn && C <= tsData->Cols(); ++C) {
        const TRect Cell = tsData->CellRect(C, 1);
        TRadioButton *R = Radios[C - kCancerColumn];
        // With ClientLeft 10, a cell from 100 to 180 and a button 17 wide, the left becomes 10 +
        // 140 - 8 = 142.
        R->SetLeft(ClientLeft + (Cell.Left + Cell.Right) / 2 - R->Width() / 2);
    }
}

void TRawDataWindow::MakeDataGrid(int32_t Left, int32_t Top, int32_t Width, int32_t Height,
                                  bool TakesCounts)
{
    tsMaskDefs = new TtsMaskDefs(this);
    if (TakesCounts)
        AddMask(tsMaskDefs, "LongMask", "*#");
    AddMask(tsMaskDefs, kRateMask, "#.*8#");
    tsData = MakeControl<TtsGrid>(this, this, Left, Top, Width, Height);
    tsData->SetStoreData(true);
    tsData->SetMaskDefs(tsMaskDefs);
    tsData->SetHeadingHorzAlignment(htaCenter);
    tsData->SetHeadingVertAlignment(vtaBottom);
    tsData->SetHeadingWordWrap(wwOn);
    tsData->SetGridMode(gmEdit);
    // An undone row shows its old values again once the grid has put them
    // back; they are taken into the cohort's rows at the next step.
    tsData->OnUndoRowEdit = [this](TObject *, int32_t R, bool, bool &) { FUndoneRow = R; };
    // A number the mask does not take stays in its cell, and the user
    // learns which and why.
    tsData->OnInvalidMaskValue = [this](TObject *, int32_t C, int32_t R, bool &Accept) {
        Accept = false;
        TellInvalidValue(C, R);
    };
    // Runs on every row change, so TakeBackUndoneRow must cope with FUndoneRow being 0.
    tsData->OnRowChanged = [this](TObject *, int32_t, int32_t) { TakeBackUndoneRow(); };
}

void TRawDataWindow::SizeDataColumns(bool FitWidth, bool NeverNarrower)
{
    // Made on the first call and reused after that. It is hidden before it gets a parent, so it
    // never appears on the window.
    if (!FMeasure) {
        FMeasure = new TListView(this);
        FMeasure->SetVisible(false);
        FMeasure->SetParent(this);
    }
    SetGridColumnWidths(tsData, FMeasure, false, FitWidth, {}, NeverNarrower);
    // The buttons follow their columns to where the new widths put them.
    if (rdoCancerDeathsDependent)
        CentreDependentColumnChoice();
}

void TRawDataWindow::MakeButtons(int32_t Top, const int32_t (&Lefts)[4])
{
    btnOK = MakeControl<TButton>(this, this, Lefts[0], Top, 75, 25);
    btnOK->SetCaption("&OK");
    btnOK->SetDefault(true);
    btnCancel = MakeControl<TButton>(this, this, Lefts[1], Top, 75, 25);
    btnCancel->SetCaption("&Cancel");
    btnCancel->SetCancel(true);
    btnApply = MakeControl<TButton>(this, this, Lefts[2], Top, 75, 25);
    btnApply->SetCaption("&Apply");
    btnHelp = MakeControl<TButton>(this, this, Lefts[3], Top, 75, 25);
    btnHelp->SetCaption("&Help");
    btnHelp->OnClick = [this](TObject *) { ShowHelp(); };
}

bool TRawDataWindow::FinishCellEdit()
{
    // Outside edit mode there is no edit to end, yet an undone row is still taken back. On a
    // refusal FUndoneRow stays set for a later step.
    if (tsData->GridMode() == gmEdit && !tsData->EndEdit(false))
        return false;
    TakeBackUndoneRow();
    return true;
}

void TRawDataWindow::OpenRefusedCell(int32_t Col, int32_t Row, const RawDataStruct *Saved,
                                     bool UsesRates, bool IncludesIncidence)
{
    // Column 0, which GridColumnOf answers for no field, or a row outside the grid leaves the grid
    // untouched.
    if (Col < 1 || Row < 1 || Row > tsData->Rows())
        return;
    const int32_t Cols = tsData->Cols();
    // Dereferences Saved, so it may be called only after Saved was found not null.
    const auto SavedText = [&](int32_t C) {
        return RowCellText(*Saved, C, FDependentColumn, UsesRates, IncludesIncidence, Cols);
    };
    const auto Shown = [&](int32_t C) { return VarToStr(tsData->GetCellValue(C, Row)); };
    // With column 4 dependent, a changed column 3 is opened in its place; if 3 and 5 both changed,
    // 3 wins. If neither differs from its saved text, the dependent cell itself stays the target.
    if (Col == FDependentColumn && Saved) {
        for (int32_t C = kCancerColumn; C <= kAllColumn; ++C) {
            if (C != FDependentColumn && Shown(C) != SavedText(C)) {
                Col = C;
                break;
            }
        }
    }
    tsData->CurrentCell()->MoveTo(Col, Row);
    tsData->CurrentCell()->PutInView();
    if (!Saved || tsData->GridMode() != gmEdit)
        return;
    // Read before the saved text overwrites the cell. The dependent cell is then recalculated from
    // the saved value, so the row underneath is consistent if Escape drops the typed text.
    const AnsiString Typed = Shown(Col);
    tsData->SetCellValue(Col, Row, Variant(SavedText(Col)));
    UpdateDependentTsCell(tsData, FDependentColumn, Row, UsesRates);
    if (tsData->CurrentCell()->SetEditValue(Variant(Typed), true, true)) {
        tsData->CurrentCell()->SelectAll();
        return;
    }
    // A cell that takes no edit keeps what was typed.
    tsData->SetCellValue(Col, Row, Variant(Typed));
    // The dependent cell still reflects the saved value put in above, so it has to follow the
    // typed one again.
    UpdateDependentTsCell(tsData, FDependentColumn, Row, UsesRates);
}

void TRawDataWindow::TellInvalidValue(int32_t Col, int32_t Row)
{
    // Cancel throws the value away with the window: a message would only
    // stand in the way of its click.
    if (tsData->LeavingForCancel())
        return;
    const AnsiString Value = VarToStr(tsData->GetCellValue(Col, Row));
    const AnsiString Age = VarToStr(tsData->GetCellValue(1, Row));
    // Every mask other than the rate mask is described to the user as a count.
    const bool Rate = tsData->Col(Col)->MaskName() == kRateMask;
    AnsiString Text =
        "\"" + Value + "\" (" + tsData->Col(Col)->GetHeading() + ", " + Age + ") is not ";
    Text += Rate ? "a rate as the grid takes it: type one digit, a point and eight decimals, for "
                   "example 0.00250000."
                 : "a count: type a whole number, 0 or more.";
    Application->MessageBox(Text, "Invalid Data", MB_OK | MB_ICONWARNING);
}

void TRawDataWindow::ShowError(const KqException &Failure, const char *Method)
{
    // Failure is const, so the call path is added to a copy.
    KqException E(Failure);
    E.AddCallpath(Method, FClassName);
    FHost->ShowError(E);
}

void TRawDataWindow::ShowHelp() { FHost->ShowHelp(this, FHelpTopic); }

void TRawDataWindow::HandleDialogKey(uint16_t &Key, TShiftState Shift)
{
    // F1 is taken before the base class sees it, and the zeroed Key marks it as handled.
    if (Key == VK_F1) {
        ShowHelp();
        Key = 0;
        return;
    }
    TForm::HandleDialogKey(Key, Shift);
}
