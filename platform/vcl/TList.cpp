/*
 * Keeps untyped pointers in a vector and tells derived classes through the virtual Notify when
 * items join or leave. The vector is changed before Notify runs, so an override already sees the
 * new contents. Exchange, Move, Sort and Pack notify nothing, and the list itself does not free
 * what its pointers refer to.
 */
#include "platform/vcl/TList.h"

#include <algorithm>

#include "platform/vcl/Exception.h"
#include "platform/vcl/SysUtils.h"

// A derived class that wants its remaining items notified has to call Clear in its own destructor,
// while its Notify still takes part.
TList::~TList()
{
    // Derived lists have already gone: no notification from here.
    m_Items.clear();
}

// Limit is exclusive: Insert passes Count() + 1, so with 3 items index 3 is accepted there and
// appends, while Get refuses it.
void TList::CheckIndex(int32_t Index, int32_t Limit) const
{
    if (Index < 0 || Index >= Limit)
        throw EListError(Format("List index out of bounds (%d)", Index));
}

void TList::SetCount(int32_t NewCount)
{
    if (NewCount < 0)
        throw EListError(Format("List count out of bounds (%d)", NewCount));
    // Shrinking goes through Delete so that dropped items are notified: from 5 to 2 it takes out
    // 4, 3 and 2. After that resize can only grow.
    while (Count() > NewCount)
        Delete(Count() - 1);
    m_Items.resize(static_cast<size_t>(NewCount), nullptr);
}

void TList::SetCapacity(int32_t NewCapacity)
{
    if (NewCapacity < Count())
        throw EListError(Format("List capacity out of bounds (%d)", NewCapacity));
    m_Items.reserve(static_cast<size_t>(NewCapacity));
}

void *TList::Get(int32_t Index) const
{
    CheckIndex(Index, Count());
    return m_Items[static_cast<size_t>(Index)];
}

void TList::Put(int32_t Index, void *Item)
{
    CheckIndex(Index, Count());
    void *&Slot = m_Items[static_cast<size_t>(Index)];
    // Storing the same pointer again must not notify, or an override that frees on lnDeleted would
    // free the item still in the slot.
    if (Slot == Item)
        return;
    void *Old = Slot;
    Slot = Item;
    if (Old != nullptr)
        Notify(Old, TListNotification::lnDeleted);
    if (Item != nullptr)
        Notify(Item, TListNotification::lnAdded);
}

int32_t TList::Add(void *Item)
{
    m_Items.push_back(Item);
    if (Item != nullptr)
        Notify(Item, TListNotification::lnAdded);
    return Count() - 1;
}

void TList::Insert(int32_t Index, void *Item)
{
    CheckIndex(Index, Count() + 1);
    m_Items.insert(m_Items.begin() + Index, Item);
    if (Item != nullptr)
        Notify(Item, TListNotification::lnAdded);
}

void TList::Delete(int32_t Index)
{
    CheckIndex(Index, Count());
    void *Item = m_Items[static_cast<size_t>(Index)];
    m_Items.erase(m_Items.begin() + Index);
    if (Item != nullptr)
        Notify(Item, TListNotification::lnDeleted);
}

int32_t TList::Remove(void *Item)
{
    const int32_t Index = IndexOf(Item);
    if (Index >= 0)
        Delete(Index);
    return Index;
}

void *TList::Extract(void *Item)
{
    const int32_t Index = IndexOf(Item);
    if (Index < 0)
        return nullptr;
    m_Items.erase(m_Items.begin() + Index);
    Notify(Item, TListNotification::lnExtracted);
    return Item;
}

int32_t TList::IndexOf(void *Item) const
{
    const auto It = std::find(m_Items.begin(), m_Items.end(), Item);
    return It == m_Items.end() ? -1 : static_cast<int32_t>(It - m_Items.begin());
}

void TList::Exchange(int32_t Index1, int32_t Index2)
{
    CheckIndex(Index1, Count());
    CheckIndex(Index2, Count());
    std::swap(m_Items[static_cast<size_t>(Index1)], m_Items[static_cast<size_t>(Index2)]);
}

void TList::Move(int32_t CurIndex, int32_t NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    CheckIndex(CurIndex, Count());
    CheckIndex(NewIndex, Count());
    void *Item = m_Items[static_cast<size_t>(CurIndex)];
    m_Items.erase(m_Items.begin() + CurIndex);
    // NewIndex is the final position, counted after the removal: in A B C D, Move(0, 2) gives B C
    // A D.
    m_Items.insert(m_Items.begin() + NewIndex, Item);
}

void TList::Pack()
{
    m_Items.erase(std::remove(m_Items.begin(), m_Items.end(), nullptr), m_Items.end());
}

void TList::Sort(const TListSortCompare &Compare)
{
    std::stable_sort(m_Items.begin(), m_Items.end(),
                     [&](void *A, void *B) { return Compare(A, B) < 0; });
}

void TList::Clear()
{
    // Count is read again each round, in case an override of Notify removes further items.
    while (Count() > 0)
        Delete(Count() - 1);
    m_Items.shrink_to_fit();
}

void TList::Notify(void * /*Item*/, TListNotification /*Action*/) {}
