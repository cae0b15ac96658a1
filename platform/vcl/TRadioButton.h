#pragma once
// A radio button. The radio buttons with the same parent form one group:
// checking one unchecks the others, the group is one Tab stop (its checked
// button) and the arrow keys move within it, checking the button they
// reach. OnClick runs whenever the button becomes checked, whether the
// user or the program checked it.
#include "platform/vcl/TStdControl.h"

class TRadioButton : public TStdControl
{
public:
    explicit TRadioButton(TComponent *AOwner);

    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    // Clicks the button as the mouse would.
    void ClickButton();

    void SetParent(TWinControl *AParent) override;

protected:
    void TextChanged() override;

private:
    void ShowChecked();

    bool FChecked = false;
};
