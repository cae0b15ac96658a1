#pragma once
// A text box of several lines.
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
    AnsiString GetText() const override;
    void TextChanged() override;
};
