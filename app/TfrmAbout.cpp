/*
 * Builds the about box and answers clicks on its two links. The constructor creates the labels,
 * two read-only text boxes with a popup menu each, and the OK button, and connects their handlers.
 * A click on a link label passes the mail or web address on to be opened. As the form can be shown
 * again, its OnShow handler resets selection and focus.
 */
#include "app/TfrmAbout.h"

#include "platform/vcl/FormBuilding.h"
#include "app/TfrmException.h"
#include "app/WindowUtils.h"
#include "database/Version.h"
#include "platform/vcl/DialogScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TPopupMenu.h"
#include "platform/vcl/TRichEdit.h"

const char *const ProductWebPage = "https://perlix.korvo.example/";

namespace {

const char *const AddressBlock = "Korvo, Inc.\nBiostatistics Software\n";
// VER is a placeholder that the constructor replaces with the version number.
const char *const Citation =
    "Software: Perlix, version VER. Korvo, Inc.\n\nMethods: the probability of developing "
    "or dying of cancer between two ages, estimated from population counts or rates by age "
    "group, with confidence limits.";

// "Select All" and "Copy" for a text box; Copy only while text is
// selected.
TPopupMenu *TextMenu(TForm *Form, TRichEdit *Edit, TMenuItem *&SelectAll, TMenuItem *&Copy)
{
    // The form owns the menu and its items. The handlers keep the Edit pointer, so the text box
    // has to last as long as the menu; both belong to the same form.
    auto *Menu = new TPopupMenu(Form);
    SelectAll = new TMenuItem(Form);
    SelectAll->SetCaption("Select All");
    SelectAll->OnClick = [Edit](TObject *) { Edit->SelectAll(); };
    Copy = new TMenuItem(Form);
    Copy->SetCaption("Copy");
    Copy->OnClick = [Edit](TObject *) { Edit->CopyToClipboard(); };
    Menu->Items()->Add(SelectAll);
    Menu->Items()->Add(Copy);
    // The popup handler captures this pointer by value, so it does not depend on the reference
    // parameter after the function returns.
    TMenuItem *CopyItem = Copy;
    // Worked out at each opening of the menu, because the selection changes between openings.
    Menu->OnPopup = [Edit, CopyItem](TObject *) { CopyItem->SetEnabled(Edit->SelLength() > 0); };
    Edit->SetPopupMenu(Menu);
    return Menu;
}

} // namespace

TfrmAbout::TfrmAbout(TComponent *AOwner) : TForm(AOwner)
{
    SetName("frmAbout");
    SetCaption("About Perlix");
    SetBorderStyle(bsDialog);
    // Without border icons the title bar has no close button, so the box is left through OK.
    SetBorderIcons(0);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 460, 380);
    lblTitle = MakeControl<TLabel>(this, this, 12, 12, 436, 20);
    lblTitle->SetCaption(AnsiString("Perlix") + " " + kPerlixVersion + " - " + "August" + " " +
                         "2008");
    MakeControl<TLabel>(this, this, 12, 44, 200, 16)->SetCaption("More Information:");
    MakeControl<TLabel>(this, this, 24, 64, 120, 16)->SetCaption("Perlix Website:");
    lblWebsite = MakeControl<TLabel>(this, this, 150, 64, 290, 16);
    lblWebsite->SetCaption(ProductWebPage);
    lblWebsite->SetCursor(crHandPoint);
    lblWebsite->SetFontColor(clBlue);
    lblWebsite->OnClick = [this](TObject *S) { lblWebsiteClick(S); };
    MakeControl<TLabel>(this, this, 24, 84, 120, 16)->SetCaption("Technical Support:");
    lblEmail = MakeControl<TLabel>(this, this, 150, 84, 290, 16);
    lblEmail->SetCaption(SupportAddress);
    lblEmail->SetCursor(crHandPoint);
    lblEmail->SetFontColor(clBlue);
    lblEmail->OnClick = [this](TObject *S) { lblEmailClick(S); };
    rteInfo = MakeControl<TRichEdit>(this, this, 12, 112, 436, 60);
    rteInfo->SetText(AddressBlock);
    rteCitation = MakeControl<TRichEdit>(this, this, 12, 180, 436, 140);
    AnsiString Cited = Citation;
    // The search is case-sensitive, so it passes over the "version" in lower case and finds the
    // placeholder. The 3 is the length of VER; a longer or shorter version number still fits.
    const size_t Ver = Cited.find("VER");
    if (Ver != AnsiString::npos)
        Cited.replace(Ver, 3, kPerlixVersion);
    rteCitation->SetText(Cited);
    for (TRichEdit *E : {rteInfo, rteCitation}) {
        E->SetReadOnly(true);
        E->SetBorder(false);
    }
    popInfo = TextMenu(this, rteInfo, mitInfoSelectAll, mitInfoCopy);
    popCitation = TextMenu(this, rteCitation, mitCitationSelectAll, mitCitationCopy);
    btnOK = MakeControl<TButton>(this, this, 192, 336, 75, 25);
    btnOK->SetCaption("&OK");
    btnOK->SetDefault(true);
    // OK is both default and cancel button, so Enter and Esc both close the box.
    btnOK->SetCancel(true);
    btnOK->SetModalResult(mrOk);
    SetActiveControl(btnOK);
    // The box is kept between showings: each starts with OK focused and no
    // text left selected.
    OnShow = [this](TObject *) {
        rteInfo->ClearSelection();
        rteCitation->ClearSelection();
        SetActiveControl(btnOK);
    };
}

// The address is read back from the label, so the mail goes to the address on display. A false
// result from ShellOpen is reported to the user.
void TfrmAbout::lblEmailClick(TObject *)
{
    if (!ShellOpen("mailto:" + lblEmail->Caption()))
        Application->MessageBox("Cannot send mail to " + lblEmail->Caption(), "Error",
                                MB_OK | MB_ICONERROR);
}

void TfrmAbout::lblWebsiteClick(TObject *) { GoToURL(ProductWebPage, "Perlix Web site"); }
