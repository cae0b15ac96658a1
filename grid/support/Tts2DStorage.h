// The cell values of a grid that keeps its values itself: a sparse table by
// data column and data row (both from 1), where a row has no tables until a
// value is set in it and its tables reach only as far as its highest
// addressed column. Row 0 is the backup row the grid undoes one row's edits
// from. The store reads and writes its own byte form, the grid's "Data".
#pragma once

#include "platform/vcl/Variant.h"

#include <cstdint>
#include <memory>
#include <vector>

class TBitmap;
class TStream;
class TtsIntegerList;

// The kind of a stored value; the numbers are part of the byte form.
enum TtsValueType : uint8_t {
    vtpNone = 0,
    vtpString = 1,
    vtpInteger = 2,
    vtpPicture = 3,
    vtpPictureName = 4,
    vtpNull = 5,
};

class Tts2DStorage
{
public:
    Tts2DStorage(int32_t colAllocSize, int32_t rowAllocSize);
    virtual ~Tts2DStorage();
    Tts2DStorage(const Tts2DStorage &) = delete;
    Tts2DStorage &operator=(const Tts2DStorage &) = delete;

    // Copies rows 1.. of source; bitmaps are shared, not duplicated.
    virtual void Assign(const Tts2DStorage *source);
    virtual void BackupRow(int32_t row);
    virtual void ClearBackupRow();
    virtual void DeleteCols(int32_t first, int32_t last);
    virtual void DeleteRows(int32_t first, int32_t last);
    // Unassigned outside the table.
    virtual Variant GetValue(int32_t col, int32_t row) const;
    virtual TtsValueType GetValueType(int32_t col, int32_t row) const;
    // Reads the byte form. With a map, stream column i lands in data column
    // map[i-1]; an entry of 0 or less drops that column.
    virtual void LoadFromStream(TStream &stream, const TtsIntegerList *map = nullptr);
    virtual void RestoreBackupRow(int32_t row);
    virtual void SaveToStream(TStream &stream) const;
    // Stores a value of the given kind. Columns below 1 and rows below 0 are
    // not part of the table and are refused; a row above MaxStoredRow raises
    // EListError.
    virtual void SetValue(int32_t col, int32_t row, const Variant &value, TtsValueType type);

    // Highest row that has tables, 0 when none.
    int32_t MaxRowSet() const;
    // Highest column of the row holding a value, 0 when none.
    int32_t MaxColValueSet(int32_t row) const;
    void ClearValue(int32_t col, int32_t row);
    // Clears the row's values; with newColCount >= 0 its tables are resized
    // to exactly that many columns (0 frees them).
    void ClearRow(int32_t row, int32_t newColCount);
    // Clears a column in every data row (not the backup row).
    void ClearCol(int32_t col);
    // Clears rows first.. (a first of 1 counts as 0); with shrink the row
    // table shrinks too.
    void Clear(int32_t first, bool shrink);
    void ResizeRows(int32_t count);

    int32_t ColAllocSize;
    int32_t RowAllocSize;

    int32_t RowCount() const { return static_cast<int32_t>(Rows.size()); }
    // Marks the store's contents: a number no other contents of any store
    // had, taken anew by every change, so that what was read from a store
    // can be kept while its mark stays the same.
    uint64_t ContentsMark() const { return FContentsMark; }
    int32_t ColCount(int32_t row) const;
    int32_t ColCapacity(int32_t row) const;

    // The highest row the store keeps. A row number is an index into the row
    // table, so a damaged byte form must not name just any row; the same
    // bound holds for setting a value, so that every form the store writes
    // reads back.
    static constexpr int32_t MaxStoredRow = 1 << 22;

private:
    // One slot per column: the integer, the bitmap's address or the owned
    // text of the cell, by its type byte. Addresses are 64 bits wide here,
    // so a slot is too.
    using Slot = intptr_t;

    struct RowTables
    {
        std::vector<Slot> Values;
        std::vector<TtsValueType> ValueTypes;
        int32_t ColCount = 0;    // addressable columns
        int32_t ColCapacity = 0; // allocated length of both tables
    };

    bool InTable(int32_t col, int32_t row) const;
    void CheckCreateRow(int32_t row);
    void CheckCreateCol(int32_t col, int32_t row);
    void ResizeRowCols(int32_t row, int32_t n);
    void SetBitmapValue(int32_t col, int32_t row, TBitmap *bitmap, TtsValueType old);
    void CopyRow(int32_t from, int32_t to);
    TtsValueType WrittenType(int32_t col, int32_t row) const;
    void FreeRow(int32_t row);

    std::vector<RowTables> Rows;
    uint64_t FContentsMark = 0;
    void Changed();
};
