// A sorted list of distinct 32-bit integers, 1-based, searched by halving.
// The grid keeps the display positions of its visible columns and rows in
// descendants that decide through GetItem what a slot compares as.
#pragma once

#include <cstdint>
#include <vector>

class TtsSortIntList
{
public:
    TtsSortIntList() = default;
    virtual ~TtsSortIntList() = default;

    // An empty other empties this list; else its values are copied.
    virtual void Assign(const TtsSortIntList &other);
    // Grows to n + 100 slots when n exceeds the capacity, shrinks to n when
    // more than 100 slots would be spare.
    virtual void CheckCapacity(int32_t n);
    // Slot i for 1 <= i <= ValueCount, else 0.
    virtual int32_t GetItem(int32_t i) const;
    // Inserts v at position i (0 counts as 1); the order is not checked.
    virtual void Insert(int32_t i, int32_t v);
    // Removes position i; nothing outside 1..ValueCount.
    virtual void Delete(int32_t i);
    virtual void SetCapacity(int32_t n);
    // Adds v unless it is already present.
    virtual void Add(int32_t v);
    // The position of v when found, else the position where it belongs.
    virtual int32_t Locate(int32_t v, bool &found) const;
    virtual void Remove(int32_t v);

    // Stores v at 1 <= i <= ValueCount (the order is not checked).
    void SetItem(int32_t i, int32_t v);
    int32_t Count() const { return ValueCount; }
    int32_t Capacity() const { return ValueCapacity; }

private:
    // Slot 0 carries no value; slots 1..ValueCount ascend strictly.
    std::vector<int32_t> SortedValues;
    int32_t ValueCount = 0;
    int32_t ValueCapacity = 0;
};

// Orders two integers for sorting a list of them.
inline int32_t IntCompare(int32_t a, int32_t b) { return a < b ? -1 : a > b ? 1 : 0; }
