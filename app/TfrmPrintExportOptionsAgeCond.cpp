/*
 * Keeps a set of ticked output formats that outlives each showing of the dialog. SetDefaults fills
 * the boxes from outside, FormShow records them as the user finds them, and FormClose puts that
 * record back unless the dialog ended with OK. Other code reads the result straight from the
 * boxes.
 */
#include "app/TfrmPrintExportOptionsAgeCond.h"

#include "platform/vcl/FormBuilding.h"
#include "database/OutputFormat.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TGroupBox.h"
#include "reports/ReportSlot.h"

MadeOnUse<TfrmPrintExportOptionsAgeCond> frmPrintExportOptionsAgeCond;

TfrmPrintExportOptionsAgeCond::TfrmPrintExportOptionsAgeCond(TComponent *AOwner) : TForm(AOwner)
{
    SetName("frmPrintExportOptionsAgeCond");
    SetCaption("Age Conditional Table Options");
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 236, 282);
    gbxFormat = MakeControl<TGroupBox>(this, this, 8, 8, 218, 220);
    gbxFormat->SetCaption("Select Output Format");
    TCheckBox **Named[FormatCount] = {&chkNumIn10000, &chkNumIn100000, &chkNumIn1mill, &chk1InNum,
                                      &chk1DecPt,     &chk2DecPts,     &chk3DecPts,    &chk4DecPts};
    for (int16_t I = 0; I < FormatCount; ++I) {
        FBoxes[I] = MakeControl<TCheckBox>(this, gbxFormat, 16, 24 + 24 * I, 190, 17);
        FBoxes[I]->SetCaption(GetOutputFormatName(I).GetCString());
        *Named[I] = FBoxes[I];
    }
    btnOK = MakeControl<TButton>(this, this, 38, 238, 80, 25);
    btnOK->SetCaption("&OK");
    btnOK->SetDefault(true);
    btnOK->SetModalResult(mrOk);
    btnCancel = MakeControl<TButton>(this, this, 126, 238, 80, 25);
    btnCancel->SetCaption("&Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    OnShow = [this](TObject *S) { FormShow(S); };
    OnClose = [this](TObject *S, TCloseAction &A) { FormClose(S, A); };
}

void TfrmPrintExportOptionsAgeCond::SetDefaults(ReportSlot Slot, int16_t Format)
{
    const bool AgeConditional = Slot == kAgeConditionalDeveloping || Slot == kAgeConditionalDying;
    // Every box is written, so earlier ticks go: format 3 leaves only box 3 ticked, and another
    // kind of slot leaves none.
    for (int16_t I = 0; I < FormatCount; ++I)
        FBoxes[I]->SetChecked(AgeConditional && I == Format);
}

int16_t TfrmPrintExportOptionsAgeCond::CheckedCount() const
{
    int16_t Count = 0;
    for (TCheckBox *Box : FBoxes)
        Count += Box->Checked() ? 1 : 0;
    return Count;
}

void TfrmPrintExportOptionsAgeCond::FormShow(TObject *)
{
    // Taken anew at each showing, because SetDefaults may have changed the boxes since the last
    // one.
    for (int16_t I = 0; I < FormatCount; ++I)
        FShown[I] = FBoxes[I]->Checked();
}

// Cancel, Escape and the close box all leave the formats as they were shown.
void TfrmPrintExportOptionsAgeCond::FormClose(TObject *, TCloseAction &)
{
    if (ModalResult() == mrOk)
        return;
    for (int16_t I = 0; I < FormatCount; ++I)
        FBoxes[I]->SetChecked(FShown[I]);
}
