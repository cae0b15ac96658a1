#pragma once
// Making a control of a form in one line: its owner, parent and bounds, and
// what else its constructor takes.
#include "platform/vcl/TComponent.h"
#include "platform/vcl/TWinControl.h"

#include <cstdint>
#include <utility>

template <class T, class... More>
T *MakeControl(TComponent *Owner, TWinControl *Parent, int32_t Left, int32_t Top, int32_t Width,
               int32_t Height, More &&...Args)
{
    auto *C = new T(Owner, std::forward<More>(Args)...);
    C->SetParent(Parent);
    C->SetBounds(Left, Top, Width, Height);
    return C;
}
