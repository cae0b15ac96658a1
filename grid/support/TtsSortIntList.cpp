/*
 * Holds ascending integers in slots 1 to ValueCount of a vector that has one slot more than its
 * capacity. Add and Remove find the place with Locate and leave the shifting to Insert and Delete,
 * which adjust the room through CheckCapacity.
 */
#include "grid/support/TtsSortIntList.h"

#include <algorithm>

void TtsSortIntList::Assign(const TtsSortIntList &other)
{
    if (other.ValueCount == 0) {
        SortedValues.clear();
        SortedValues.shrink_to_fit();
        ValueCount = 0;
        ValueCapacity = 0;
        return;
    }
    CheckCapacity(other.ValueCount);
    std::copy_n(other.SortedValues.begin(), other.ValueCount + 1, SortedValues.begin());
    ValueCount = other.ValueCount;
}

void TtsSortIntList::CheckCapacity(int32_t n)
{
    // An empty list asked for 1 slot gets 101. At capacity 101 a count of 1 keeps them all, and a
    // count of 0 gives them back.
    if (n > ValueCapacity)
        SetCapacity(n + 100);
    else if (n < ValueCapacity - 100)
        SetCapacity(n);
}

void TtsSortIntList::SetCapacity(int32_t n)
{
    if (n == ValueCapacity)
        return;
    if (n < 0)
        n = 0;
    ValueCapacity = n;
    SortedValues.resize(static_cast<size_t>(n) + 1);
    ValueCount = std::min(ValueCount, n);
}

int32_t TtsSortIntList::GetItem(int32_t i) const
{
    if (i < 1 || i > ValueCount)
        return 0;
    return SortedValues[static_cast<size_t>(i)];
}

void TtsSortIntList::SetItem(int32_t i, int32_t v)
{
    if (i >= 1 && i <= ValueCount)
        SortedValues[static_cast<size_t>(i)] = v;
}

void TtsSortIntList::Insert(int32_t i, int32_t v)
{
    // Room is made before the iterators are taken, since a resize could leave them dangling; the
    // shift needs slot ValueCount + 1.
    CheckCapacity(ValueCount + 1);
    i = std::clamp(i, 1, ValueCount + 1);
    auto at = SortedValues.begin() + i;
    std::move_backward(at, SortedValues.begin() + ValueCount + 1,
                       SortedValues.begin() + ValueCount + 2);
    *at = v;
    ++ValueCount;
}

void TtsSortIntList::Delete(int32_t i)
{
    if (i < 1 || i > ValueCount)
        return;
    std::move(SortedValues.begin() + i + 1, SortedValues.begin() + ValueCount + 1,
              SortedValues.begin() + i);
    --ValueCount;
    CheckCapacity(ValueCount);
}

int32_t TtsSortIntList::Locate(int32_t v, bool &found) const
{
    int32_t lo = 1;
    int32_t hi = ValueCount;
    found = false;
    while (lo <= hi) {
        int32_t mid = lo + (hi - lo) / 2;
        int32_t item = GetItem(mid);
        if (v > item) {
            lo = mid + 1;
        } else if (v < item) {
            hi = mid - 1;
        } else {
            found = true;
            return mid;
        }
    }
    // lo ends at the first larger value: in 3, 7, 9 a search for 8 moves lo to 3, and Insert puts
    // it there, before the 9.
    return lo;
}

void TtsSortIntList::Add(int32_t v)
{
    bool found = false;
    int32_t position = Locate(v, found);
    if (!found)
        Insert(position, v);
}

void TtsSortIntList::Remove(int32_t v)
{
    bool found = false;
    int32_t position = Locate(v, found);
    if (found)
        Delete(position);
}
