/*
 * Asks the user to confirm losing the current reports, and whether the selections should go too.
 * The caller sets up the box with SetCanClear before showing the dialog, then takes the answer
 * from the modal result and from ClearSelections.
 */
#include "app/TdlgClearSel.h"

#include "platform/vcl/FormBuilding.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TLabel.h"

TdlgClearSel::TdlgClearSel(TComponent *AOwner) : TForm(AOwner)
{
    SetName("dlgClearSel");
    SetCaption("Warning");
    SetBorderStyle(bsDialog);
    SetBorderIcons(0);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 320, 120);
    Label1 = MakeControl<TLabel>(this, this, 12, 12, 296, 16);
    Label1->SetCaption("Creating a new session will delete current reports.");
    chkClearSelections = MakeControl<TCheckBox>(this, this, 12, 38, 200, 17);
    chkClearSelections->SetCaption("&Clear selections");
    chkClearSelections->SetHint("If checked, any selections currently made will be cleared.");
    // Each click is copied to ClearSelections, which is how the choice carries over to the next
    // SetCanClear.
    chkClearSelections->OnClick = [this](TObject *) {
        ClearSelections = chkClearSelections->Checked();
    };
    btnOK = MakeControl<TButton>(this, this, 75, 70, 75, 25);
    btnOK->SetCaption("&OK");
    btnOK->SetDefault(true);
    btnOK->SetModalResult(mrOk);
    btnCancel = MakeControl<TButton>(this, this, 160, 70, 75, 25);
    btnCancel->SetCaption("&Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    SetActiveControl(btnOK);
}

void TdlgClearSel::SetCanClear(bool CanClear)
{
    chkClearSelections->SetEnabled(CanClear);
    // A disabled box is shown unchecked even when the remembered choice is true, so it never seems
    // to promise a clearing that cannot happen.
    chkClearSelections->SetChecked(CanClear && ClearSelections);
}
