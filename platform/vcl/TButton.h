#pragma once
// A push button. Pressing it runs OnClick and then gives its form the
// button's modal result (when not 0). A button with the focus answers
// Enter; elsewhere in its form the default button answers Enter, and the
// cancel button Esc anywhere.
#include "platform/vcl/TStdControl.h"

class TButton : public TStdControl
{
public:
    explicit TButton(TComponent *AOwner);

    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }
    int32_t ModalResult() const { return FModalResult; }
    void SetModalResult(int32_t Value) { FModalResult = Value; }

    // Presses the button as a click of the mouse would.
    void Press();

protected:
    void TextChanged() override;
    void Click() override;

private:
    bool FDefault = false;
    bool FCancel = false;
    int32_t FModalResult = 0;
};
