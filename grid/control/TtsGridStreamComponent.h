#pragma once
// The layout carrier: a small component that stands in front of a grid
// while its layout goes through a property stream. It says which kinds of
// properties and which column, row and cell properties were saved, and
// carries the grid, its counts and default sizes, one item per column, row
// and cell with settings of its own, and the cell values. When only some
// properties are chosen it writes from a copy of the grid in which the
// others are back at their defaults; when loading it first resets what the
// stream is about to set.
#include "grid/parts/TtsCell.h"
#include "grid/parts/TtsGridTypes.h"
#include "grid/support/TtsIntegerList.h"
#include "platform/vcl/TCollection.h"
#include "platform/vcl/TComponent.h"

#include <memory>

class TFiler;
class TReader;
class TStream;
class TtsBaseGrid;
class TtsCol;
class TtsRow;

// How stored columns find their grid columns when a layout is loaded.
enum TtsColMatch : uint8_t { cmaFieldName = 0, cmaNone = 1 };

class TtsGridStreamComponent;

class TtsPropCollection : public TCollection
{
public:
    TtsPropCollection(TtsGridStreamComponent *ACarrier, TItemFactory AFactory)
        : TCollection(std::move(AFactory)), Carrier(ACarrier)
    {
    }
    TtsGridStreamComponent *Carrier;
};

class TtsColItem : public TCollectionItem
{
public:
    using TCollectionItem::TCollectionItem;
    const TPropTable *PublishedProps() const override;
    void SetDataCol(int32_t Value);
    void SetFieldName(const AnsiString &Value);
    TtsCol *GetCol() const;

    int32_t DataCol = 0;
    AnsiString FieldName;
    TtsCol *Col = nullptr;
};

class TtsRowItem : public TCollectionItem
{
public:
    using TCollectionItem::TCollectionItem;
    const TPropTable *PublishedProps() const override;
    void SetDataRow(int32_t Value);

    int32_t DataRow = 0;
    TtsRow *Row = nullptr;
};

class TtsCellItem : public TCollectionItem
{
public:
    using TCollectionItem::TCollectionItem;
    const TPropTable *PublishedProps() const override;
    TtsCell *GetCell() const;

    int32_t DataCol = 0;
    int32_t DataRow = 0;
};

class TtsGridStreamComponent : public TComponent
{
public:
    // The largest counts a stored layout may ask for: as many rows as a
    // stored value form may hold, and columns to match. A damaged layout
    // must not make the grid take all memory.
    static constexpr int32_t MaxLayoutRows = 1 << 20;
    static constexpr int32_t MaxLayoutCols = 1 << 14;
    // The count read from a stream, or EReadError when it is out of bounds.
    static int32_t CheckStoredCount(int32_t Count, int32_t Max);

    explicit TtsGridStreamComponent(TtsBaseGrid *AGrid);
    ~TtsGridStreamComponent() override;

    const TPropTable *PublishedProps() const override;
    void DefineProperties(TFiler &Filer) override;

    // Writes the grid's layout: the kinds, the chosen properties and, with
    // SaveData, the stored values.
    static void SaveLayout(TtsBaseGrid &Grid, TStream &Stream, TtsPropKinds Kinds,
                           TtsProperties Props, bool SaveData);
    // Reads a layout into the grid.
    static void LoadLayout(TtsBaseGrid &Grid, TStream &Stream, TtsColMatch Match);

    TtsBaseGrid *Grid() const { return FGrid; }
    TtsBaseGrid *LoadGrid() const { return FLoadGrid; }
    TtsColMatch ColMatch() const { return FColMatch; }
    TtsProperties Props() const { return FProps; }
    int32_t StoredCols() const { return FStoredCols; }
    // Where stored column d goes (entry d - 1); 0 drops it.
    TtsIntegerList &ColumnMap() { return FColumnMap; }
    TtsCol *SpareCol();
    TtsCell *SharedCell();

    TtsPropKinds SavePropKinds = 0;
    bool SaveData = false;
    bool AllProperties = false;

    // The grid's own form description stores its columns, rows and cells
    // through a carrier as well: one item per column, row and cell with
    // settings of its own, read back by column number.
    void SetLoadGrid(TtsBaseGrid *Grid, TtsColMatch Match);
    std::unique_ptr<TtsPropCollection> FillCols();
    std::unique_ptr<TtsPropCollection> FillRows();
    std::unique_ptr<TtsPropCollection> FillCells();
    void ReadItems(TReader &Reader, TtsPropKind Kind);

private:
    void CopyGrid();
    void ResetGrid(TtsPropKinds Kinds, TtsProperties Props);
    void ResetBeforeLoading();

    TtsBaseGrid *FGrid;     // the grid written from, possibly a private copy
    TtsBaseGrid *FLoadGrid; // the grid a load goes into
    std::unique_ptr<TtsBaseGrid> FOwnedGrid;
    std::unique_ptr<TtsBaseGrid> FSpareGrid;
    std::unique_ptr<TtsCell> FCell;
    TtsProperties FProps;
    TtsColMatch FColMatch = cmaNone;
    int32_t FStoredCols = -1;
    TtsIntegerList FColumnMap;
    bool FWriting = false;
};
