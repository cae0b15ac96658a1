#pragma once
// An error met where no message box may stop the program yet (while the
// main window is made, while a session named at start-up loads): its text
// waits and is shown once the message loop runs. A later text replaces one
// not shown yet. After a fatal error's message ("Fatal Error: ..."), the
// main window closes.
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TComponent.h"

#include <functional>

class TTimer;

class DeferredError : public TComponent
{
public:
    // Close runs after a fatal error's message.
    DeferredError(TComponent *AOwner, std::function<void()> Close);

    // Replaces a text not shown yet.
    void Show(const AnsiString &Text);
    // A fatal error waits to be shown: the splash screen stays away.
    bool FatalWaiting() const;

private:
    // Tests fire the timer as the loop would.
    friend class TfrmMainTestAccess;

    void tmrErrorMessageTimer();

    TTimer *tmrErrorMessage;
    AnsiString FText;
    std::function<void()> FClose;
};
