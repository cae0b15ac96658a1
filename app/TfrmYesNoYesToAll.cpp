/*
 * Asks a question with four buttons and returns the number of the one pressed. Each button stores
 * its number in Answer and ends the modal loop, and Ask reads Answer afterwards.
 */
#include "app/TfrmYesNoYesToAll.h"

#include "platform/vcl/FormBuilding.h"
#include "platform/vcl/DialogScript.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TLabel.h"

TfrmYesNoYesToAll::TfrmYesNoYesToAll(TComponent *AOwner) : TForm(AOwner)
{
    SetName("frmYesNoYesToAll");
    SetBorderStyle(bsDialog);
    SetBorderIcons(0);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 372, 130);
    lblMessage = MakeControl<TLabel>(this, this, 12, 12, 348, 60);
    lblMessage->SetWordWrap(true);
    struct Choice
    {
        // The address of the member, as the loop below creates the button and stores it there.
        TButton **Button;
        const char *Caption;
        int16_t Answer;
    };
    const Choice Choices[] = {{&btnYes, "&Yes", 1},
                              {&btnNo, "&No", 2},
                              {&btnYesToAll, "Yes To &All", 3},
                              {&btnNoToAll, "N&o To All", 4}};
    int32_t Left = 12;
    for (const Choice &C : Choices) {
        *C.Button = MakeControl<TButton>(this, this, Left, 88, 80, 25);
        (*C.Button)->SetCaption(C.Caption);
        // Copied for the handler, since Choices is gone by the time a button is clicked.
        const int16_t A = C.Answer;
        (*C.Button)->OnClick = [this, A](TObject *) {
            Answer = A;
            SetModalResult(mrOk);
        };
        Left += 88;
    }
    btnYes->SetDefault(true);
}

int16_t TfrmYesNoYesToAll::Ask(const AnsiString &Message, const AnsiString &Caption)
{
    lblMessage->SetCaption(Message);
    SetCaption(Caption);
    // 0 means no answer yet and keeps the loop going; it is returned only when an installed script
    // has no modal step left.
    Answer = 0;
    // A question asked again starts on Yes, whichever button answered the
    // last one.
    SetActiveControl(btnYes);
    // Only a button answers; a test whose script ran out stops asking.
    do
        ShowModal();
    while (Answer == 0 && (!DialogScript::Installed() || DialogScript::HasModal()));
    return Answer;
}
