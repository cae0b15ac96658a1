#pragma once
// A list of pointers over a sparse array: positions may be far apart and
// only the sections that hold items take memory. Count is the highest used
// position plus one. Every index must lie in 0 .. Limit - 1; anything else
// raises "List index out of bounds (%d)" before anything moves.
#include "grid/base/TSparsePointerArray.h"

class TSparseList
{
public:
    explicit TSparseList(bool LargeSections);

    void *Get(int32_t Index);
    void Put(int32_t Index, void *Item);
    void Insert(int32_t Index, void *Item);
    void Delete(int32_t Index);
    void Exchange(int32_t Index1, int32_t Index2);
    void Move(int32_t CurIndex, int32_t NewIndex);
    void Clear();
    int32_t ForEachItem(const std::function<int32_t(int32_t, void *)> &F) const;

    int32_t Count() const { return FCount; }
    int32_t Limit() const { return FItems->Limit(); }
    bool LargeSections() const { return FLargeSections; }

private:
    void CheckIndex(int32_t Index) const;

    std::unique_ptr<TSparsePointerArray> FItems;
    int32_t FCount = 0;
    bool FLargeSections;
};
