/*
 * Tracks the visible positions of one axis in two modes. At first FCount alone stands for
 * 1..FCount; the first Remove or CheckSize writes these out into the inherited sorted list and
 * sets FInUse. Places in the list count from 1, and each change of the list must bring FCount up
 * to date, since the lookups read it.
 */
#include "grid/parts/TtsVisibleItems.h"

#include <algorithm>

// ---- Visible positions ----

void TtsVisibleItems::Assign(const TtsSortIntList &Other)
{
    auto Items = dynamic_cast<const TtsVisibleItems *>(&Other);
    if (!Items)
        return;
    TtsSortIntList::Assign(Other);
    FCount = Items->FCount;
    FInUse = Items->FInUse;
}

int32_t TtsVisibleItems::GetItem(int32_t I) const
{
    return FInUse ? TtsSortIntList::GetItem(I) : I;
}

int32_t TtsVisibleItems::Locate(int32_t P, bool &Found) const
{
    // Item P equals P as long as nothing before it is hidden, which spares the search in the list.
    if (FCount >= P && P > 0 && GetItem(P) == P) {
        Found = true;
        return P;
    }
    if (FInUse)
        return TtsSortIntList::Locate(P, Found);
    Found = false;
    // A miss gives the place where P would go: with 5 visible positions, 8 gives 6 and 0 gives 1.
    return P > 0 ? FCount + 1 : 1;
}

void TtsVisibleItems::Add(int32_t P)
{
    if (!FInUse)
        return;
    TtsSortIntList::Add(P);
    FCount = Count();
}

void TtsVisibleItems::Remove(int32_t P)
{
    // The list has to exist before one position can be taken out of it.
    if (!FInUse)
        CheckSize(FCount, 1);
    TtsSortIntList::Remove(P);
    FCount = Count();
}

void TtsVisibleItems::SetSize(int32_t N, int32_t FirstNew)
{
    if (N == FCount)
        return;
    if (FInUse)
        CheckSize(N, FirstNew);
    FCount = N;
}

void TtsVisibleItems::CheckSize(int32_t N, int32_t FirstNew)
{
    if (!FInUse) {
        // Materialise the implicit 1..Count first.
        FInUse = true;
        for (int32_t I = Count() + 1; I <= FCount; ++I)
            TtsSortIntList::Insert(I, I);
    }
    // New positions are appended from FirstNew: items 1, 2, 4 with N = 5 and FirstNew = 5 become
    // 1, 2, 4, 5, 6. Shrinking drops the highest ones.
    int32_t Value = FirstNew;
    while (Count() < N)
        TtsSortIntList::Insert(Count() + 1, Value++);
    while (Count() > N)
        TtsSortIntList::Delete(Count());
    FCount = N;
}

void TtsVisibleItems::MoveItem(int32_t From, int32_t To)
{
    if (!FInUse || From == To)
        return;
    bool Found = false;
    TtsSortIntList::Locate(From, Found);
    if (Found)
        TtsSortIntList::Remove(From);
    // From is out of the list by now, so shifting cannot produce duplicates. With 1, 3, 4 visible,
    // moving 1 to 3 leaves 3, 4, shifts them to 2, 4 and adds 3, giving 2, 3, 4.
    for (int32_t I = 1; I <= Count(); ++I) {
        int32_t V = TtsSortIntList::GetItem(I);
        if (From < To && V > From && V <= To)
            SetItem(I, V - 1);
        else if (From > To && V >= To && V < From)
            SetItem(I, V + 1);
    }
    if (Found)
        TtsSortIntList::Add(To);
    FCount = Count();
}

int32_t TtsVisibleItems::NextShown(int32_t P) const
{
    bool Found = false;
    int32_t Pos = Locate(P, Found);
    return Pos >= 1 && Pos <= VisibleCount() ? GetItem(Pos) : -1;
}

int32_t TtsVisibleItems::PrevShown(int32_t P) const
{
    bool Found = false;
    int32_t Pos = Locate(P, Found);
    // On a miss the place found is that of the next higher item: with 1, 2, 5 visible, 4 gives
    // place 3, so the answer is item 2.
    if (!Found)
        --Pos;
    Pos = std::min(Pos, VisibleCount());
    return Pos >= 1 ? GetItem(Pos) : -1;
}

bool TtsVisibleItems::Shown(int32_t P) const
{
    bool Found = false;
    Locate(P, Found);
    return Found;
}
