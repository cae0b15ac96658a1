/*
 * Builds a borderless window filled by one panel with the program's name and version; a click on
 * the panel and the timer's tick both lead to Close.
 */
#include "app/TfrmSplashScreen.h"

#include "platform/vcl/FormBuilding.h"
#include "database/Version.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TTimer.h"

TfrmSplashScreen::TfrmSplashScreen(TComponent *AOwner) : TForm(AOwner)
{
    SetName("frmSplashScreen");
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    // Keys typed while it shows go to the main window.
    SetShowWithoutActivation(true);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 446, 305);
    Panel1 = MakeControl<TPanel>(this, this, 0, 0, 446, 305);
    Panel1->SetCaption("Perlix " PERLIX_VERSION);
    Panel1->OnClick = [this](TObject *) { Close(); };
    Timer1 = new TTimer(this);
    Timer1->SetInterval(8000);
    Timer1->OnTimer = [this](TObject *) { Close(); };
    // Stops the timer however the window was closed, so it does not call Close again.
    OnClose = [this](TObject *, TCloseAction &) { Timer1->SetEnabled(false); };
}
