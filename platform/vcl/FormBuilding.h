#pragma once
// Making a control of a form in one line: its owner, parent and bounds.
#include "platform/vcl/TComponent.h"
#include "platform/vcl/TWinControl.h"

#include <cstdint>

template <class T>
T *MakeControl(TComponent *Owner, TWinControl *Parent, int32_t Left, int32_t Top, int32_t Width,
               int32_t Height)
{
    auto *C = new T(Owner);
    C->SetParent(Parent);
    C->SetBounds(Left, Top, Width, Height);
    return C;
}
