// The column and row tables of a grid, indexed by data position, and the
// lists of visible display positions. Data positions never change when the
// user reorders columns or rows; only display positions do.
#pragma once

#include "grid/parts/TtsCol.h"
#include "grid/parts/TtsRow.h"
#include "grid/support/TtsIntegerList.h"
#include "grid/support/TtsSortIntList.h"
#include "platform/vcl/Variant.h"

#include <cstdint>
#include <vector>

class TtsBaseGrid;

// One TtsCol for every data column; entry 0 is the row bar column.
class TtsGridCols
{
public:
    TtsGridCols(int32_t ACount, TtsBaseGrid *AGrid);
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
    TtsBaseGrid *FGrid;
    int32_t FCount = 0;
    int32_t FNextId = 0;
};

// A TtsRow only for rows with own properties (always for the heading), and
// each data row's display position and id.
class TtsGridRows
{
public:
    TtsGridRows(int32_t ACount, TtsBaseGrid *AGrid);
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
    TtsBaseGrid *FGrid;
    int32_t FCount = 0;
    int32_t FNextId = 0;
};

// The visible display positions of one axis in ascending order. While every
// position 1..Count is visible the list is not kept and item i is i.
class TtsVisibleItems : public TtsSortIntList
{
public:
    void Assign(const TtsSortIntList &Other) override;
    int32_t GetItem(int32_t I) const override;
    void Add(int32_t P) override;
    int32_t Locate(int32_t P, bool &Found) const override;
    void Remove(int32_t P) override;
    void SetSize(int32_t N, int32_t FirstNew);
    void CheckSize(int32_t N, int32_t FirstNew);
    // Renumbers as if display position From had moved to To.
    void MoveItem(int32_t From, int32_t To);

    int32_t VisibleCount() const { return FCount; }
    bool InUse() const { return FInUse; }

private:
    int32_t FCount = 0;
    bool FInUse = false;
};

// Pairs of (column, row) stored flat.
class TtsCoordList : public TtsIntegerList
{
public:
    void AddCoord(int32_t Col, int32_t Row);
    void RemoveCoord(int32_t Col, int32_t Row);
    void UpdateCoord(int32_t Index, int32_t Col, int32_t Row);
    bool NextCoord(int32_t &Index, int32_t &Col, int32_t &Row) const;
};
