#pragma once

#include "grid/support/TtsSortIntList.h"

#include <cstdint>

// The visible display positions of one axis in ascending order. While every
// position 1..Count is visible the list is not kept and item i is i.
class TtsVisibleItems : public TtsSortIntList
{
public:
    void Assign(const TtsSortIntList &Other) override;
    int32_t GetItem(int32_t I) const override;
    void Add(int32_t P) override;
    int32_t Locate(int32_t P, bool &Found) const override;
    void Remove(int32_t P) override;
    void SetSize(int32_t N, int32_t FirstNew);
    void CheckSize(int32_t N, int32_t FirstNew);
    // Renumbers as if display position From had moved to To.
    void MoveItem(int32_t From, int32_t To);

    // The first visible position at or after P, or -1.
    int32_t NextShown(int32_t P) const;
    // The last visible position at or before P, or -1.
    int32_t PrevShown(int32_t P) const;
    bool Shown(int32_t P) const;

    int32_t VisibleCount() const { return FCount; }
    bool InUse() const { return FInUse; }

private:
    int32_t FCount = 0;
    bool FInUse = false;
};
