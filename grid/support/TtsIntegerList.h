// A list of signed 32-bit integers on the class library's list: each
// pointer slot holds one value. Indices are 0-based and checked by the list.
#pragma once

#include "platform/vcl/TList.h"

#include <cstdint>

class TtsIntegerList : public TList
{
public:
    // Appends value; answers its index.
    int32_t AddItem(int32_t value);
    int32_t GetItem(int32_t index) const;
    void SetItem(int32_t index, int32_t value);
    // Removes the first slot equal to value; answers its index, or -1.
    int32_t Remove(int32_t value);
};
