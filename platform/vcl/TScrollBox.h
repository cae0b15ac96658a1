#pragma once
// A sunken box whose controls are clipped to it.
#include "platform/vcl/TStdControl.h"

class TScrollBox : public TStdControl
{
public:
    explicit TScrollBox(TComponent *AOwner);
};
