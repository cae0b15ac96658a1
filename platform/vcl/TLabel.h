#pragma once
// A line or block of static text.
#include "platform/vcl/TAlignment.h"
#include "platform/vcl/TStdControl.h"

class TLabel : public TStdControl
{
public:
    explicit TLabel(TComponent *AOwner);

    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    void SetAlignment(TAlignment Value);
    // Makes the label as wide and high as its text (on one line).
    void FitToText();

protected:
    void TextChanged() override;

private:
    bool FWordWrap = false;
};
