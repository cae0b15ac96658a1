/*
 * Finds a pointer in two steps: the high bits of an index pick a section in the directory, the low
 * bits a slot inside it. Reading makes nothing, while asking for a slot makes its section and
 * raises the high bound. ItemAt remembers its last answer, so a write has to take its slot from
 * SlotAt, which drops that answer.
 */
#include "grid/base/TSparsePointerArray.h"

TSparsePointerArray::TSparsePointerArray(bool LargeSections)
    : FIndexMask(LargeSections ? 255 : 15), FSectionShift(LargeSections ? 8 : 4),
      FSectionSize(LargeSections ? 256 : 16)
{
}

void *TSparsePointerArray::ItemAt(int32_t Index)
{
    if (Index == FCachedIndex)
        return FCachedItem;
    void *Item = nullptr;
    if (Index >= 0) {
        // With small sections index 37 lies in section 37 >> 4 = 2, at slot 37 & 15 = 5.
        uint32_t Section = static_cast<uint32_t>(Index) >> FSectionShift;
        if (Section < FDirectorySlots && FDirectory[Section])
            Item = FDirectory[Section][Index & FIndexMask];
    }
    FCachedIndex = Index;
    FCachedItem = Item;
    return Item;
}

void **TSparsePointerArray::SlotAt(int32_t Index)
{
    // The callers refuse indices at or beyond the limit; the directory's
    // 16-bit count could not address them.
    uint32_t Section = static_cast<uint32_t>(Index) >> FSectionShift;
    if (Section >= FDirectorySlots) {
        FDirectory.resize(Section + 1);
        FDirectorySlots = static_cast<uint16_t>(Section + 1);
    }
    if (!FDirectory[Section])
        FDirectory[Section] = std::make_unique<void *[]>(FSectionSize);
    if (Index > FHighBound)
        FHighBound = Index;
    FCachedIndex = -1;
    return &FDirectory[Section][Index & FIndexMask];
}

void TSparsePointerArray::StoreAt(int32_t Index, void *Item)
{
    // Clearing a slot that is already empty would otherwise make a section just to hold nothing.
    if (!Item && !ItemAt(Index))
        return;
    *SlotAt(Index) = Item;
    if (!Item)
        RecomputeHighBound();
}

int32_t TSparsePointerArray::ForEachItem(const std::function<int32_t(int32_t, void *)> &F) const
{
    for (uint32_t S = 0; S < FDirectorySlots; ++S) {
        if (!FDirectory[S])
            continue;
        for (uint32_t I = 0; I < FSectionSize; ++I) {
            void *Item = FDirectory[S][I];
            if (!Item)
                continue;
            int32_t Answer = F(static_cast<int32_t>((S << FSectionShift) + I), Item);
            if (Answer != 0)
                return Answer;
        }
    }
    return 0;
}

void TSparsePointerArray::RecomputeHighBound()
{
    // The walk goes upwards, so the last index it meets up to the old bound is the new one; -1
    // stays when no item is left.
    int32_t Old = FHighBound;
    int32_t High = -1;
    ForEachItem([&](int32_t Index, void *) {
        if (Index > Old)
            return 1;
        High = Index;
        return 0;
    });
    FHighBound = High;
}
