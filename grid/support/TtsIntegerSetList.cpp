/*
 * Owns integer sets through a TList's raw pointers; FreeItems deletes them for the destructor and
 * before Assign fills slots with copies.
 */
#include "grid/support/TtsIntegerSetList.h"

#include <algorithm>
#include <memory>

TtsIntegerSetList::~TtsIntegerSetList() { FreeItems(); }

int32_t TtsIntegerSetList::AddItem(TtsIntegerSet *set) { return Add(set); }

TtsIntegerSet *TtsIntegerSetList::GetItem(int32_t index) const
{
    return static_cast<TtsIntegerSet *>(Get(index));
}

void TtsIntegerSetList::SetItem(int32_t index, TtsIntegerSet *set) { Put(index, set); }

int32_t TtsIntegerSetList::Remove(TtsIntegerSet *set) { return TList::Remove(set); }

void TtsIntegerSetList::FreeItems()
{
    for (int32_t i = 0; i < Count(); ++i) {
        delete GetItem(i);
        // Without this, a later FreeItems, such as the destructor's, would delete the set again.
        Put(i, nullptr);
    }
}

void TtsIntegerSetList::Assign(const TtsIntegerSetList &other)
{
    FreeItems();
    int32_t n = std::min(Count(), other.Count());
    for (int32_t i = 0; i < n; ++i) {
        if (TtsIntegerSet *source = other.GetItem(i)) {
            // Until release the unique_ptr owns the copy, so an exception in Assign does not leak
            // it.
            auto copy = std::make_unique<TtsIntegerSet>();
            copy->Assign(*source);
            Put(i, copy.release());
        }
    }
}
