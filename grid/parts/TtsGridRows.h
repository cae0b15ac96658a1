// The row table of a grid, indexed by data row. Data rows keep their
// numbers when rows are reordered; only their display positions change.
#pragma once

#include "grid/parts/TtsRow.h"

#include <cstdint>
#include <vector>

class TtsGridPartsLink;

// A TtsRow only for rows with own properties (always for the heading), and
// each data row's display position and id.
class TtsGridRows
{
public:
    TtsGridRows(int32_t ACount, TtsGridPartsLink *AGrid);
    virtual ~TtsGridRows();
    TtsGridRows(const TtsGridRows &) = delete;
    TtsGridRows &operator=(const TtsGridRows &) = delete;

    int32_t Count() const { return FCount; }
    int32_t NextId() const { return FNextId; }
    // The row object for 0..Count-1, none otherwise (no error).
    TtsRow *GetRow(int32_t DataRow) const
    {
        return DataRow >= 0 && DataRow < FCount ? FRows[static_cast<size_t>(DataRow)] : nullptr;
    }
    TtsRow *CreateDataRow(int32_t DataRow);
    void RemoveDataRow(int32_t DataRow);
    void CheckRemoveDataRow(int32_t DataRow);
    // How many rows have an object (the heading included).
    int32_t ObjectCount() const;

    bool HasDisplayNumbers() const { return !FDisplayNumbers.empty(); }
    void CreateDisplayRowNumber();
    int32_t GetDisplayRowNumber(int32_t DataRow) const;
    void SetDisplayRowNumber(int32_t DataRow, int32_t Value);
    void DropDisplayRowNumbers() { FDisplayNumbers.clear(); }
    int32_t GetRowId(int32_t DataRow) const { return FRowIds[static_cast<size_t>(DataRow)]; }

    int32_t GetRowHeight(int32_t DataRow) const;
    void SetRowHeight(int32_t DataRow, int32_t Value);
    int32_t GetOldRowHeight(int32_t DataRow) const;
    void SetOldRowHeight(int32_t DataRow, int32_t Value);
    void CopyRowHeight(int32_t DataRow, int32_t Value);

    void CreateDefaultValues(int32_t From, int32_t To);
    void Resize(int32_t OldCount);
    void FreeRowProperties(int32_t From, int32_t To);
    void CntMoveProperties(int32_t From, int32_t To, int32_t N);

protected:
    virtual TtsRow *CreateRow();

private:
    std::vector<TtsRow *> FRows;
    std::vector<int32_t> FDisplayNumbers;
    std::vector<int32_t> FRowIds;
    TtsGridPartsLink *FGrid;
    int32_t FCount = 0;
    int32_t FNextId = 0;
};
