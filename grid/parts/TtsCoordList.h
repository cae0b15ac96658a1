/*
 * A walk over the pairs starts NextCoord at index 0 and repeats until false; each successful call
 * advances the index.
 */
#pragma once

#include "grid/support/TtsIntegerList.h"

#include <cstdint>

// Pairs of (column, row) stored flat.
class TtsCoordList : public TtsIntegerList
{
public:
    void AddCoord(int32_t Col, int32_t Row);
    void RemoveCoord(int32_t Col, int32_t Row);
    void UpdateCoord(int32_t Index, int32_t Col, int32_t Row);
    bool NextCoord(int32_t &Index, int32_t &Col, int32_t &Row) const;
};
