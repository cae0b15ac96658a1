#pragma once
// A sunken frame that only groups controls to the eye.
#include "platform/vcl/TStdControl.h"

class TBevel : public TStdControl
{
public:
    explicit TBevel(TComponent *AOwner);
};
