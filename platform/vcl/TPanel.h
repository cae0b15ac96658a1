#pragma once
// A panel: a plain area holding controls, with an optional bevel and a
// centred caption.
#include "platform/vcl/TStdControl.h"

enum TPanelBevel { bvNone, bvLowered, bvRaised };

class TPanel : public TStdControl
{
public:
    explicit TPanel(TComponent *AOwner);
    void SetBevelOuter(TPanelBevel Value);

protected:
    void TextChanged() override;
};
