#pragma once
// The window in which a failure that reached a window's handler is shown:
// its message, its call trail on demand, and an e-mail of both to the
// support team. A message holding "Fatal Error: " closes the main window
// once the user presses OK.
#include "app/MadeOnUse.h"
#include "platform/vcl/TForm.h"

class KqException;
class TButton;
class TLabel;
class TMemo;

// Where error reports are mailed.
extern const char *const SupportAddress;

class TfrmException : public TForm
{
public:
    explicit TfrmException(TComponent *AOwner);

    // Shows the message and the trail and returns when the window closes.
    void ShowException(const KqException &E);

    // The "mailto:" link of the error report: the support address, the
    // subject and the body, each encoded for the link.
    AnsiString MailLink() const;

    TMemo *memError;
    TLabel *Label1;
    TMemo *memCallpath;
    TButton *btnOK;
    TButton *btnDetails;
    TButton *btnEmail;

private:
    void btnDetailsClick(TObject *Sender);
    void ShowDetails(bool Show);
    void btnOKClick(TObject *Sender);
    void btnEmailClick(TObject *Sender);
};

extern MadeOnUse<TfrmException> frmException;
