#pragma once
// A check box. OnClick runs whenever the checked state changes, whether the
// user or the program changed it.
#include "platform/vcl/TStdControl.h"

class TCheckBox : public TStdControl
{
public:
    explicit TCheckBox(TComponent *AOwner);

    bool Checked() const;
    void SetChecked(bool Value);
    // Toggles the box as a click of the mouse would.
    void Toggle();

protected:
    void TextChanged() override;
};
