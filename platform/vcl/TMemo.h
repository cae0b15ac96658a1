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

protected:
    AnsiString GetText() const override;
    void TextChanged() override;
};
