/*
 * Tracks selected positions as bits, together with their count and the two outermost ones.
 * SetSelected and SetSize keep all of these in step, Next and Previous search only between the
 * outermost positions, and RangeCount steps with Next. With nothing selected the count is 0 and
 * both ends are -1.
 */
#include "grid/support/TtsSelection.h"

#include <algorithm>

bool TtsSelection::GetSelected(int32_t p) const
{
    if (p <= 0 || p > GetSize() - 1)
        return false;
    return Bits.Bits(p);
}

void TtsSelection::SetSelected(int32_t p, bool flag)
{
    // A flag that equals the stored bit has to return here, or one position would change the count
    // twice.
    if (p < 1 || p > GetSize() - 1 || Bits.Bits(p) == flag)
        return;
    Bits.SetBits(p, flag);
    SelectedCount += flag ? 1 : -1;
    if (flag) {
        if (FirstSelected == -1 || p < FirstSelected)
            FirstSelected = p;
        if (p > LastSelected)
            LastSelected = p;
        return;
    }
    // Next and Previous read First and Last, so each is moved on from the
    // old value that still bounds the search.
    if (p == FirstSelected)
        FirstSelected = SelectedCount == 0 ? -1 : Next(p);
    if (p == LastSelected)
        LastSelected = SelectedCount == 0 ? -1 : Previous(p);
}

int32_t TtsSelection::Next(int32_t p) const
{
    if (SelectedCount == 0 || p >= LastSelected)
        return -1;
    for (int32_t i = std::max(p + 1, FirstSelected); i <= LastSelected; ++i)
        if (Bits.Bits(i))
            return i;
    return -1;
}

int32_t TtsSelection::Previous(int32_t p) const
{
    if (SelectedCount == 0 || p <= FirstSelected)
        return -1;
    for (int32_t i = std::min(p - 1, LastSelected); i >= FirstSelected; --i)
        if (Bits.Bits(i))
            return i;
    return -1;
}

int32_t TtsSelection::RangeCount(int32_t a, int32_t b) const
{
    if (b < a)
        std::swap(a, b);
    a = std::max(a, 1);
    b = std::min(b, GetSize() - 1);
    if (SelectedCount == 0 || a > LastSelected || b < FirstSelected || a > b)
        return 0;
    if (a <= FirstSelected && b >= LastSelected)
        return SelectedCount;
    // Next looks strictly above its argument, so a itself is counted first. With 2, 5 and 9
    // selected, RangeCount(5, 8) starts at 1, Next(5) gives 9, which is past b, and the answer is
    // 1.
    int32_t count = Bits.Bits(a) ? 1 : 0;
    for (int32_t p = Next(a); p != -1 && p <= b; p = Next(p))
        ++count;
    return count;
}

void TtsSelection::SetSize(int32_t n)
{
    n = std::max(n, 0);
    if (n == GetSize())
        return;
    if (n < GetSize()) {
        // Counted while the bits from n on still exist. Previous(n) below likewise needs the old
        // ends to bound its search.
        SelectedCount -= RangeCount(n, GetSize() - 1);
        if (LastSelected >= n)
            LastSelected = SelectedCount == 0 ? -1 : Previous(n);
        if (FirstSelected >= n)
            FirstSelected = -1;
    }
    Bits.SetSize(n);
}

void TtsSelection::Reset()
{
    int32_t size = GetSize();
    Bits.SetSize(0);
    Bits.SetSize(size);
    SelectedCount = 0;
    FirstSelected = -1;
    LastSelected = -1;
}

bool TtsSelection::Assign(const TtsSelection &other)
{
    int32_t before = SelectedCount;
    FirstSelected = other.FirstSelected;
    LastSelected = other.LastSelected;
    SelectedCount = other.SelectedCount;
    if (before == 0 && SelectedCount == 0) {
        Bits.SetSize(other.GetSize());
        return false;
    }
    bool changed = false;
    int32_t size = std::max(GetSize(), other.GetSize());
    for (int32_t p = 0; p < size; ++p) {
        bool bit = other.Bits.Bits(p);
        if (Bits.Bits(p) != bit) {
            changed = true;
            Bits.SetBits(p, bit);
        }
    }
    // The answer covers bits only: sets that differ just in size give false, though the size is
    // taken over.
    Bits.SetSize(other.GetSize());
    return changed;
}
