// The column table of a grid, indexed by data column: one TtsCol for every
// data column, whatever its place in the display order.
#pragma once

#include "grid/parts/TtsCol.h"
#include "platform/vcl/Variant.h"

#include <cstdint>
#include <vector>

class TtsGridPartsLink;

// One TtsCol for every data column; entry 0 is the row bar column.
class TtsGridCols
{
public:
    TtsGridCols(int32_t ACount, TtsGridPartsLink *AGrid);
    virtual ~TtsGridCols();
    TtsGridCols(const TtsGridCols &) = delete;
    TtsGridCols &operator=(const TtsGridCols &) = delete;

    int32_t Count() const { return FCount; }
    int32_t NextId() const { return FNextId; }
    // The column of data column 0..Count-1, else none.
    TtsCol *Col(int32_t DataCol) const
    {
        return DataCol >= 0 && DataCol < FCount ? FCols[static_cast<size_t>(DataCol)] : nullptr;
    }
    // A text is a field name; anything else a data column number. A number
    // outside the table is reported through the grid.
    TtsCol *GetCol(const Variant &Index) const;
    // The first data column whose field name equals Name, ignoring case.
    TtsCol *FindCol(const AnsiString &Name) const;

    void CreateDefaultValues(int32_t From, int32_t To);
    // Follows the grid's column count.
    void Resize(int32_t OldCount);
    void FreeColProperties(int32_t From, int32_t To);
    // Copies N entries at From to To (overlap allowed) and clears the
    // vacated ones that the copy did not overwrite.
    void CntMoveProperties(int32_t From, int32_t To, int32_t N);
    void SetCol(int32_t DataCol, TtsCol *Col) { FCols[static_cast<size_t>(DataCol)] = Col; }

protected:
    virtual TtsCol *CreateCol();

private:
    std::vector<TtsCol *> FCols;
    TtsGridPartsLink *FGrid;
    int32_t FCount = 0;
    int32_t FNextId = 0;
};
