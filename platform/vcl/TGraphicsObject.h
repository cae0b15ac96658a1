#pragma once
// The base of fonts, pens and brushes: a persistent object that tells its
// owner (a canvas, a control) when it changed.
#include "platform/vcl/TPersistent.h"

class TGraphicsObject : public TPersistent
{
public:
    TNotifyEvent OnChange;

protected:
    void Changed()
    {
        if (OnChange)
            OnChange(this);
    }
};
