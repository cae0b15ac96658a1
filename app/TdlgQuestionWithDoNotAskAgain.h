#pragma once
// A question with "Do not ask me this again". Kind 0 is the export warning
// and kind 1 the zero-age warning, each bound to its setting: once the user
// ticks the box and answers Yes or No, the question is no longer shown and
// its default answer is taken at once. Other kinds are always asked.
#include "app/MadeOnUse.h"
#include "app/OptionsSettings.h"
#include "platform/vcl/TForm.h"

class TButton;
class TCheckBox;
class TLabel;

class TdlgQuestionWithDoNotAskAgain : public TForm
{
public:
    explicit TdlgQuestionWithDoNotAskAgain(TComponent *AOwner);

    // 6 Yes, 7 No or 2 Cancel; DefaultButton is one of those.
    int32_t AskQuestion(const AnsiString &Message, const AnsiString &Caption, int32_t DefaultButton,
                        WarningQuestion Kind);
    // The same on the dialog of the run (made when first needed).
    static int32_t Ask(const AnsiString &Message, const AnsiString &Caption, int32_t DefaultButton,
                       WarningQuestion Kind);

    WarningQuestion QuestionKind = kAskBeforeDiscardingReports;

    TLabel *lblMessage;
    TCheckBox *chkDoNotShowAgain;
    TButton *btnYes;
    TButton *btnNo;
    TButton *btnCancel;

private:
    void SetDefaultButton(int32_t Button);
    bool KindFlag() const;
    void FormShow(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);
};

extern MadeOnUse<TdlgQuestionWithDoNotAskAgain> dlgQuestionWithDoNotAskAgain;
