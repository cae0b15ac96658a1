// The selected display positions of one axis of a grid (its columns or its
// rows), with the count and the first and last selected position kept in
// step with the bits so that range questions rarely scan. Position 0, the
// row bar or the heading row, is never selectable.
#pragma once

#include "platform/vcl/TBits.h"

#include <cstdint>

class TtsSelection
{
public:
    TtsSelection() = default;
    virtual ~TtsSelection() = default;
    TtsSelection(const TtsSelection &) = delete;
    TtsSelection &operator=(const TtsSelection &) = delete;

    int32_t GetSize() const { return Bits.Size(); }
    // Shrinking drops the selected positions from n on.
    void SetSize(int32_t n);
    bool GetSelected(int32_t p) const;
    // Positions outside 1..size-1 are ignored.
    void SetSelected(int32_t p, bool flag);
    // The lowest selected position above p, or -1.
    int32_t Next(int32_t p) const;
    // The highest selected position below p, or -1.
    int32_t Previous(int32_t p) const;
    // Selected positions between a and b inclusive, in either order.
    int32_t RangeCount(int32_t a, int32_t b) const;
    // Unselects everything; the size stays.
    void Reset();
    // Copies the other set; answers whether any bit changed.
    virtual bool Assign(const TtsSelection &other);

    int32_t First() const { return FirstSelected; }
    int32_t Last() const { return LastSelected; }
    int32_t Count() const { return SelectedCount; }

private:
    TBits Bits;
    int32_t FirstSelected = -1;
    int32_t LastSelected = -1;
    int32_t SelectedCount = 0;
};
