// A list of owned integer sets, one slot per column or row; a slot may be nil.
#pragma once

#include "grid/support/TtsIntegerSet.h"
#include "platform/vcl/TList.h"

#include <cstdint>

class TtsIntegerSetList : public TList
{
public:
    ~TtsIntegerSetList() override;

    int32_t AddItem(TtsIntegerSet *set);
    TtsIntegerSet *GetItem(int32_t index) const;
    // Stores set; the set that was there is not freed.
    void SetItem(int32_t index, TtsIntegerSet *set);
    int32_t Remove(TtsIntegerSet *set);
    // Frees every set and leaves nil in its slot; the count stays.
    void FreeItems();
    // Frees this list's sets, then copies each set of the other into the
    // first min(own count, other's count) slots.
    void Assign(const TtsIntegerSetList &other);
};
