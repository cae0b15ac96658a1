/*
 * Each pair takes two neighbouring entries, column first, and indexes count entries, not pairs.
 */
#include "grid/parts/TtsCoordList.h"

// ---- Coordinates ----

void TtsCoordList::AddCoord(int32_t Col, int32_t Row)
{
    AddItem(Col);
    AddItem(Row);
}

void TtsCoordList::RemoveCoord(int32_t Col, int32_t Row)
{
    for (int32_t I = 0; I + 1 < Count(); I += 2)
        if (GetItem(I) == Col && GetItem(I + 1) == Row) {
            // The row goes first, because deleting the column would shift it down by one. Only the
            // first matching pair is removed.
            Delete(I + 1);
            Delete(I);
            return;
        }
}

void TtsCoordList::UpdateCoord(int32_t Index, int32_t Col, int32_t Row)
{
    // Index must point at a pair's column: with 4 entries, 0 and 2 are the pairs' starts, and 3 is
    // refused.
    if (Index < 0 || Index >= Count() - 1)
        return;
    SetItem(Index, Col);
    SetItem(Index + 1, Row);
}

bool TtsCoordList::NextCoord(int32_t &Index, int32_t &Col, int32_t &Row) const
{
    if (Index < 0 || Index >= Count() - 1) {
        Col = 0;
        Row = 0;
        return false;
    }
    Col = GetItem(Index);
    Row = GetItem(Index + 1);
    Index += 2;
    return true;
}
