#pragma once
// A one-line text prompt, and the two prompts for a name no other database
// or cohort uses.
#include "app/MadeOnUse.h"
#include "platform/vcl/TForm.h"

class Catalog;
class TButton;
class TEdit;
class TLabel;

class TdlgTextEntry : public TForm
{
public:
    explicit TdlgTextEntry(TComponent *AOwner);

    // The modal result; the text is in Edit.
    int32_t Ask(const AnsiString &Caption, const AnsiString &Label, const AnsiString &InitialText);
    // Empty on Cancel.
    AnsiString GetUniqueDatabaseName(Catalog &Db, const AnsiString &Caption);
    AnsiString GetUniqueCohortName(Catalog &Db, const AnsiString &Caption, bool CheckUnchanged,
                                   bool IsInitial, const AnsiString &CurrentName);

    TLabel *Label;
    TEdit *Edit;
    TButton *btnOK;
    TButton *btnCancel;

private:
    void btnOKClick(TObject *Sender);
};

extern MadeOnUse<TdlgTextEntry> dlgTextEntry;
