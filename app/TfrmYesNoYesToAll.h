#pragma once
// A question with four answers: Yes, No, Yes To All and No To All. Closing
// it any other way shows it again.
#include "platform/vcl/TForm.h"

class TButton;
class TLabel;

class TfrmYesNoYesToAll : public TForm
{
public:
    explicit TfrmYesNoYesToAll(TComponent *AOwner);

    // 1 Yes, 2 No, 3 Yes To All, 4 No To All.
    int16_t Ask(const AnsiString &Message, const AnsiString &Caption);

    int16_t Answer = 0;
    TLabel *lblMessage;
    TButton *btnYes;
    TButton *btnNo;
    TButton *btnYesToAll;
    TButton *btnNoToAll;
};
