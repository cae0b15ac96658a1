#pragma once
// A text box of several lines. Tab moves the focus on, as in every box.
#include "platform/vcl/TStdControl.h"

class TMemo : public TStdControl
{
public:
    explicit TMemo(TComponent *AOwner);

    bool ReadOnly() const;
    void SetReadOnly(bool Value);
    void SetVerticalScrollBar(bool Value);
    void SetWordWrap(bool Value);

    // Runs after every change of the text, by the user or by the program.
    TNotifyEvent OnChange;

protected:
    // Enter starts a new line in a memo the user can write in, rather than
    // pressing the window's default button.
    void CMWantSpecialKey(TCMWantSpecialKey &Message) override;
    AnsiString GetText() const override;
    void TextChanged() override;
};
