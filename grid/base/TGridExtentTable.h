#pragma once
// Per-cell extents (column widths, row heights, tab stops) of one axis: a
// block whose entry 0 holds the count n and entries 1..n the values of
// cells 0..n-1. An absent table means every cell has the default value.
#include <cstddef>
#include <cstdint>
#include <vector>

class TGridExtentTable
{
public:
    // A table is never allowed to reach this many entries.
    static constexpr int32_t MaxEntries = 134217726;

    bool Exists() const { return !FBlock.empty(); }
    int32_t Count() const { return FBlock.empty() ? 0 : FBlock[0]; }
    // The value of cell Index (0-based); the table must exist and hold it.
    int32_t Value(int32_t Index) const { return FBlock[static_cast<size_t>(Index) + 1]; }
    void SetValue(int32_t Index, int32_t Value) { FBlock[static_cast<size_t>(Index) + 1] = Value; }
    void Free() { FBlock.clear(); }

    // Adds Amount cells at Index (removes for a negative Amount); the cells
    // from Index on all take Default, they are not shifted.
    void Resize(int32_t Index, int32_t Amount, int32_t Default);
    // Grows with default cells or drops trailing ones; 0 frees the table.
    void SetCount(int32_t NewCount, int32_t Default)
    {
        Resize(Count(), NewCount - Count(), Default);
    }
    // Moves raw entry From to raw entry To (cell index + 1), shifting those
    // between; nothing when the table is absent.
    void MoveEntry(int32_t From, int32_t To);
    // Both absent, or the same entries.
    static bool Same(const TGridExtentTable &A, const TGridExtentTable &B)
    {
        return A.FBlock == B.FBlock;
    }

private:
    std::vector<int32_t> FBlock;
};
