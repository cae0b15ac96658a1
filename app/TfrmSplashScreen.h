#pragma once
// The splash screen: a borderless window on top that closes when clicked
// or when its timer, running from its creation, expires after 8 seconds.
#include "platform/vcl/TForm.h"

class TPanel;
class TTimer;

class TfrmSplashScreen : public TForm
{
public:
    explicit TfrmSplashScreen(TComponent *AOwner);

    TPanel *Panel1;
    TTimer *Timer1;
};
