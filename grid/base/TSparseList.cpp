/*
 * Keeps a sparse array and a cached count in step. Put takes the count anew from the array's
 * highest used position, while Insert and Delete shift items and adjust it themselves; Move is
 * built from the two.
 */
#include "grid/base/TSparseList.h"

#include "platform/vcl/Exception.h"
#include "platform/vcl/SysUtils.h"

TSparseList::TSparseList(bool LargeSections)
    : FItems(std::make_unique<TSparsePointerArray>(LargeSections)), FLargeSections(LargeSections)
{
}

void TSparseList::CheckIndex(int32_t Index) const
{
    // The bound is the array's limit, not FCount, so places past the last item can be read and
    // written.
    if (Index < 0 || Index >= FItems->Limit())
        throw EListError(Format("List index out of bounds (%d)", Index));
}

void *TSparseList::Get(int32_t Index)
{
    CheckIndex(Index);
    return FItems->ItemAt(Index);
}

void TSparseList::Put(int32_t Index, void *Item)
{
    CheckIndex(Index);
    FItems->StoreAt(Index, Item);
    FCount = FItems->HighBound() + 1;
}

void TSparseList::Insert(int32_t Index, void *Item)
{
    CheckIndex(Index);
    // The last item moves up by one: it must still have a place.
    if (FCount >= FItems->Limit())
        throw EListError(Format("List index out of bounds (%d)", FCount));
    // From the top down, so that no item is overwritten before it has moved.
    for (int32_t I = FCount - 1; I >= Index; --I)
        FItems->StoreAt(I + 1, FItems->ItemAt(I));
    FItems->StoreAt(Index, Item);
    // Count 3 with index 1 gives 4; with index 7 nothing shifts and it gives 8.
    FCount = std::max(FCount, Index) + 1;
}

void TSparseList::Delete(int32_t Index)
{
    if (Index < 0 || Index >= FCount)
        return;
    for (int32_t I = Index; I < FCount - 1; ++I)
        FItems->StoreAt(I, FItems->ItemAt(I + 1));
    FItems->StoreAt(FCount - 1, nullptr);
    --FCount;
}

void TSparseList::Exchange(int32_t Index1, int32_t Index2)
{
    void *A = Get(Index1);
    void *B = Get(Index2);
    Put(Index1, B);
    Put(Index2, A);
}

void TSparseList::Move(int32_t CurIndex, int32_t NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    // Checked before the removal, so a bad target raises while the item is still in the list.
    CheckIndex(NewIndex);
    void *Item = Get(CurIndex);
    Delete(CurIndex);
    Insert(NewIndex, Item);
}

void TSparseList::Clear()
{
    FItems = std::make_unique<TSparsePointerArray>(FLargeSections);
    FCount = 0;
}

int32_t TSparseList::ForEachItem(const std::function<int32_t(int32_t, void *)> &F) const
{
    return FItems->ForEachItem(F);
}
