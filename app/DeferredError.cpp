#include "app/DeferredError.h"

#include "platform/vcl/TApplication.h"
#include "platform/vcl/TTimer.h"

#include <utility>

namespace {

constexpr const char *FatalMark = "Fatal Error: ";

} // namespace

DeferredError::DeferredError(TComponent *AOwner, std::function<void()> Close)
    : TComponent(AOwner), FClose(std::move(Close))
{
    tmrErrorMessage = new TTimer(this);
    tmrErrorMessage->SetEnabled(false);
    tmrErrorMessage->SetInterval(1);
    tmrErrorMessage->OnTimer = [this](TObject *) { tmrErrorMessageTimer(); };
}

void DeferredError::Show(const AnsiString &Text)
{
    // Lines end with CR LF, as the program's other messages do.
    FText.clear();
    for (size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == '\n' && (I == 0 || Text[I - 1] != '\r'))
            FText += '\r';
        FText += Text[I];
    }
    tmrErrorMessage->SetEnabled(true);
}

bool DeferredError::FatalWaiting() const { return FText.find(FatalMark) != AnsiString::npos; }

void DeferredError::tmrErrorMessageTimer()
{
    tmrErrorMessage->SetEnabled(false);
    // The text waits until its message is answered, so that the splash
    // screen does not show over a fatal one.
    const AnsiString Text = FText;
    if (!Text.empty()) {
        Application->MessageBox(Text, "Error", MB_OK);
        if (Text.find(FatalMark) != AnsiString::npos && FClose)
            FClose();
    }
    FText.clear();
}
