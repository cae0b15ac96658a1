#pragma once
// A radio button. The radio buttons with the same parent form one group:
// checking one unchecks the others. OnClick runs whenever the button
// becomes checked, whether the user or the program checked it.
#include "platform/vcl/TStdControl.h"

class TRadioButton : public TStdControl
{
public:
    explicit TRadioButton(TComponent *AOwner);

    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    // Clicks the button as the mouse would.
    void ClickButton();

protected:
    void TextChanged() override;

private:
    void ShowChecked();
    bool FChecked = false;
};
