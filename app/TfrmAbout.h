#pragma once
// The about box: the product's title and version, its web page and
// support address as links, and the maker's address and the citations in
// text boxes that can be selected and copied.
#include "platform/vcl/TForm.h"

class TButton;
class TLabel;
class TMenuItem;
class TPopupMenu;
class TRichEdit;

extern const char *const ProductWebPage;

class TfrmAbout : public TForm
{
public:
    explicit TfrmAbout(TComponent *AOwner);

    TLabel *lblTitle;
    TLabel *lblWebsite;
    TLabel *lblEmail;
    TRichEdit *rteInfo;
    TRichEdit *rteCitation;
    TPopupMenu *popInfo;
    TMenuItem *mitInfoSelectAll;
    TMenuItem *mitInfoCopy;
    TPopupMenu *popCitation;
    TMenuItem *mitCitationSelectAll;
    TMenuItem *mitCitationCopy;
    TButton *btnOK;

private:
    void lblEmailClick(TObject *Sender);
    void lblWebsiteClick(TObject *Sender);
};
