#pragma once
// A framed group of controls with a caption.
#include "platform/vcl/TStdControl.h"

class TGroupBox : public TStdControl
{
public:
    explicit TGroupBox(TComponent *AOwner);

protected:
    void TextChanged() override;
};
