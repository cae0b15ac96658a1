/*
 * Shows a caught failure's message in a modal window, with its call path folded away until asked
 * for, and turns both into an e-mail report. ShowException fills the two memos, and the rest works
 * from their text: MailLink builds the report from them and btnOKClick searches the message for
 * the fatal mark. The memos must therefore be filled before either runs, and a change to the shown
 * text changes the report too. Whether the details are open is kept nowhere but in the window's
 * height.
 */
#include "app/TfrmException.h"

#include "app/MainWindow.h"
#include "app/WindowUtils.h"
#include "kq/core/KqException.h"
#include "platform/vcl/FormBuilding.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMemo.h"

const char *const SupportAddress = "perlix-support@korvo.example";

MadeOnUse<TfrmException> frmException;

namespace {

template <class T> T *Make(TForm *Form, int32_t Left, int32_t Top, int32_t Width, int32_t Height)
{
    return MakeControl<T>(Form, Form, Left, Top, Width, Height);
}

// Cuts off the fraction: a height of 175 at a scale of 1.25 gives 218, not 218.75.
int32_t Scaled(int32_t Height) { return static_cast<int32_t>(Height * ScreenScaleFactor()); }

// Percent-encodes all but the unreserved characters, as a link's query
// needs.
AnsiString Encoded(const AnsiString &Text)
{
    static const char Hex[] = "0123456789ABCDEF";
    AnsiString Out;
    // The bytes are taken as unsigned: where char is signed, one above 127 would be negative and C
    // >> 4 would index outside Hex.
    for (unsigned char C : Text) {
        if ((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') ||
            C == '-' || C == '.' || C == '_' || C == '~') {
            Out += static_cast<char>(C);
        } else {
            // The high four bits give the first digit and the low four the second: a line feed,
            // 10, becomes %0A and a blank, 32, becomes %20. A character of several bytes becomes
            // several such groups.
            Out += '%';
            Out += Hex[C >> 4];
            Out += Hex[C & 15];
        }
    }
    return Out;
}

} // namespace

TfrmException::TfrmException(TComponent *AOwner) : TForm(AOwner)
{
    SetName("frmException");
    SetCaption("Error");
    SetBorderStyle(bsSingle);
    SetBorderIcons(biSystemMenu);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 450, Scaled(175));

    memError = Make<TMemo>(this, 8, 8, 344, 130);
    memError->SetReadOnly(true);
    memError->SetVerticalScrollBar(true);
    btnOK = Make<TButton>(this, 364, 8, 75, 25);
    btnOK->SetCaption("&OK");
    btnOK->SetDefault(true);
    // OK is both the default and the cancel button, so Enter and Escape both go through btnOKClick
    // and its test for a fatal error.
    btnOK->SetCancel(true);
    btnOK->OnClick = [this](TObject *S) { btnOKClick(S); };
    btnDetails = Make<TButton>(this, 364, 40, 75, 25);
    btnDetails->SetCaption("&Details >>");
    btnDetails->OnClick = [this](TObject *S) { btnDetailsClick(S); };
    btnEmail = Make<TButton>(this, 364, 72, 75, 25);
    btnEmail->SetCaption("&E-mail");
    btnEmail->OnClick = [this](TObject *S) { btnEmailClick(S); };
    Label1 = Make<TLabel>(this, 8, 148, 200, 13);
    Label1->SetCaption("Debugging information:");
    memCallpath = Make<TMemo>(this, 8, 166, 431, 120);
    memCallpath->SetReadOnly(true);
    memCallpath->SetVerticalScrollBar(true);
    // The window's height counts only its inside here, so the collapsed
    // window would still show the top of the details under the buttons.
    ShowDetails(false);
    SetActiveControl(btnOK);
}

void TfrmException::ShowException(const KqException &E)
{
    // Both memos are overwritten before the window shows, so nothing of an earlier failure
    // remains. ShowModal returns when the user closes the window.
    memError->SetText(E.GetMessage());
    memCallpath->SetText(E.GetCallpath());
    ShowModal();
}

void TfrmException::btnDetailsClick(TObject *)
{
    // The height tells the state: 175 folded and 323 open, with 300 between them. At a scale of
    // 1.5 that is 262 and 484 against 450. Changed heights in ShowDetails must stay on either side
    // of 300.
    ShowDetails(Height() <= static_cast<int32_t>(300 * ScreenScaleFactor()));
}

void TfrmException::ShowDetails(bool Show)
{
    btnDetails->SetCaption(Show ? "&Details <<" : "&Details >>");
    SetHeight(Scaled(Show ? 323 : 175));
    Label1->SetVisible(Show);
    memCallpath->SetVisible(Show);
}

void TfrmException::btnOKClick(TObject *)
{
    // The window closes first; a fatal error then ends the program.
    SetModalResult(mrOk);
    Close();
    // The mark is looked for anywhere in the message, since handlers may put text of their own in
    // front of it.
    if (memError->Text().find("Fatal Error: ") != AnsiString::npos && frmMain)
        frmMain->Close();
}

AnsiString TfrmException::MailLink() const
{
    const AnsiString Subject = Application->Title() + " -- Automated Error Message";
    const AnsiString Body = "--User Info--\n" + memError->Text() + "\n\n" + "--Extended Info--\n" +
                            memCallpath->Text() + "\n--End Of Error Message--";
    // Subject and body are encoded one by one, so that the "?", "&" and "=" joining them keep
    // their meaning. A "&" inside the message becomes %26 and doesn't cut the body short.
    return AnsiString("mailto:") + SupportAddress + "?subject=" + Encoded(Subject) +
           "&body=" + Encoded(Body);
}

void TfrmException::btnEmailClick(TObject *)
{
    Application->MessageBox(
        AnsiString("This will prepare an email to send to the Perlix support team (") +
            SupportAddress + ").\n" + "\n" +
            "Your desktop's mail program opens with the error report as a new message.\n" +
            "Look it over, add what you were doing if you like, and send it from there;\n" +
            "nothing is sent until you do.\n",
        "Warning", MB_OK | MB_ICONWARNING);
    // Without a mail program the user still has what to send and where.
    if (!ShellOpen(MailLink()))
        Application->MessageBox(AnsiString("E-mail was not able to be sent.\n\nPlease write to ") +
                                    SupportAddress +
                                    " with the message and the debugging information of this "
                                    "window, which can be selected and copied.",
                                "Warning", MB_OKCANCEL | MB_ICONWARNING);
}
