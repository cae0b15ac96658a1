#pragma once
// A growable list of untyped pointers, indexed from 0: the class library's
// general list, on which the grid's own lists stand.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/vcl/TObject.h"

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

class TList : public TObject
{
public:
    // Orders two items: < 0, 0 or > 0.
    using TListSortCompare = std::function<int(void *Item1, void *Item2)>;

    TList() = default;
    ~TList() override;
    TList(const TList &) = delete;
    TList &operator=(const TList &) = delete;

    int32_t Count() const { return static_cast<int32_t>(m_Items.size()); }
    // Growing appends nil items; shrinking drops trailing ones (they are
    // notified as deleted).
    void SetCount(int32_t NewCount);
    int32_t Capacity() const { return static_cast<int32_t>(m_Items.capacity()); }
    void SetCapacity(int32_t NewCapacity);

    // Index errors raise EListError "List index out of bounds (<i>)".
    void *Get(int32_t Index) const;
    void Put(int32_t Index, void *Item);
    void *operator[](int32_t Index) const { return Get(Index); }

    int32_t Add(void *Item);
    void Insert(int32_t Index, void *Item); // Index may equal Count
    void Delete(int32_t Index);
    int32_t Remove(void *Item); // index it had, or -1
    void *Extract(void *Item);  // removes without the deleted notification
    int32_t IndexOf(void *Item) const;
    void Exchange(int32_t Index1, int32_t Index2);
    void Move(int32_t CurIndex, int32_t NewIndex);
    void *First() const { return Get(0); }
    void *Last() const { return Get(Count() - 1); }
    void Pack();                                // drops the nil items
    void Sort(const TListSortCompare &Compare); // stable
    virtual void Clear();

    const std::vector<void *> &List() const { return m_Items; }

protected:
    // Called after an item joined the list and before one leaves it.
    virtual void Notify(void *Item, TListNotification Action);
    void CheckIndex(int32_t Index, int32_t Limit) const;

private:
    std::vector<void *> m_Items;
};
