/*
 * Asks a Yes/No/Cancel question that a setting for its kind can silence. Ask picks the dialog
 * object, and AskQuestion stores the kind, prepares the buttons and texts, and then either answers
 * from the setting or runs the form modally. FormShow and FormClose move the same setting into and
 * out of the check box, so QuestionKind has to be set before the form is shown.
 */
#include "app/TdlgQuestionWithDoNotAskAgain.h"

#include "app/OptionsSettings.h"
#include "platform/vcl/FormBuilding.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TLabel.h"

#include <memory>

MadeOnUse<TdlgQuestionWithDoNotAskAgain> dlgQuestionWithDoNotAskAgain;

namespace {

template <class T> T *Make(TForm *Form, int32_t Left, int32_t Top, int32_t Width, int32_t Height)
{
    return MakeControl<T>(Form, Form, Left, Top, Width, Height);
}

} // namespace

TdlgQuestionWithDoNotAskAgain::TdlgQuestionWithDoNotAskAgain(TComponent *AOwner) : TForm(AOwner)
{
    SetName("dlgQuestionWithDoNotAskAgain");
    SetCaption("Warning");
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 370, 150);
    lblMessage = Make<TLabel>(this, 12, 10, 346, 60);
    lblMessage->SetWordWrap(true);
    chkDoNotShowAgain = Make<TCheckBox>(this, 12, 78, 250, 17);
    chkDoNotShowAgain->SetCaption("Do not ask me this again");
    btnYes = Make<TButton>(this, 60, 108, 75, 25);
    btnYes->SetCaption("&Yes");
    btnYes->SetModalResult(mrYes);
    btnNo = Make<TButton>(this, 145, 108, 75, 25);
    btnNo->SetCaption("&No");
    btnNo->SetModalResult(mrNo);
    btnCancel = Make<TButton>(this, 230, 108, 75, 25);
    btnCancel->SetCaption("&Cancel");
    btnCancel->SetModalResult(mrCancel);
    btnCancel->SetCancel(true);
    OnShow = [this](TObject *S) { FormShow(S); };
    OnClose = [this](TObject *S, TCloseAction &A) { FormClose(S, A); };
}

// Every button is set or cleared, since a reused dialog still carries the default of its last
// question. A value matching none of the three leaves no default, and FormShow then moves the
// focus nowhere.
void TdlgQuestionWithDoNotAskAgain::SetDefaultButton(int32_t Button)
{
    for (TButton *B : {btnYes, btnNo, btnCancel})
        B->SetDefault(B->ModalResult() == Button);
}

// True means the question has to be shown. With no settings object, or a kind without a setting,
// the answer leans towards asking.
bool TdlgQuestionWithDoNotAskAgain::KindFlag() const
{
    if (!appSettings)
        return true;
    if (QuestionKind == kAskBeforeDiscardingReports)
        return appSettings->ShowExportWarning;
    if (QuestionKind == kAskBeforeZeroAge)
        return appSettings->ShowZeroAgeWarning;
    return true;
}

int32_t TdlgQuestionWithDoNotAskAgain::AskQuestion(const AnsiString &Message,
                                                   const AnsiString &Caption, int32_t DefaultButton,
                                                   WarningQuestion Kind)
{
    QuestionKind = Kind;
    SetDefaultButton(DefaultButton);
    lblMessage->SetCaption(Message);
    SetCaption(Caption);
    // A silenced question yields Yes or No: a default of mrCancel comes back as mrNo.
    if (!KindFlag())
        return DefaultButton == mrYes ? mrYes : mrNo;
    return ShowModal();
}

int32_t TdlgQuestionWithDoNotAskAgain::Ask(const AnsiString &Message, const AnsiString &Caption,
                                           int32_t DefaultButton, WarningQuestion Kind)
{
    if (dlgQuestionWithDoNotAskAgain)
        return dlgQuestionWithDoNotAskAgain->AskQuestion(Message, Caption, DefaultButton, Kind);
    TdlgQuestionWithDoNotAskAgain Dialog(nullptr);
    return Dialog.AskQuestion(Message, Caption, DefaultButton, Kind);
}

void TdlgQuestionWithDoNotAskAgain::FormShow(TObject *)
{
    // Set afresh at each showing, which clears a tick left over from an earlier question.
    chkDoNotShowAgain->SetChecked(!KindFlag());
    for (TButton *B : {btnYes, btnNo, btnCancel})
        if (B->Default())
            B->SetFocus();
}

void TdlgQuestionWithDoNotAskAgain::FormClose(TObject *, TCloseAction &)
{
    // Cancel leaves the setting as it was, even with the box ticked. The sense is reversed: a
    // ticked box stores false.
    if ((ModalResult() == mrYes || ModalResult() == mrNo) && appSettings)
        appSettings->SetShowWarning(QuestionKind, !chkDoNotShowAgain->Checked());
}
