/*
 * Saves a grid's layout to a stream and loads it back by way of a short-lived carrier component
 * that the streaming system writes or reads in the grid's place. On saving, the carrier lists the
 * columns, rows and cells worth storing as collection items, whose class properties hand out the
 * grid's own objects to be written. On loading, the item setters do the work: each one applies its
 * value to the load grid as soon as it is read, and the items are then dropped. Entries take
 * effect in stored order, so the order in DefineProperties is part of the design: property choice,
 * reset, grid, counts, collections, then data.
 */
#include "grid/control/TtsGridStreamComponent.h"

#include "grid/control/TtsBaseGrid.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TFiler.h"
#include "platform/vcl/TypInfo.h"
#include "grid/parts/TtsCellPropSet.h"
#include "grid/parts/TtsCol.h"
#include "grid/parts/TtsGridCols.h"
#include "grid/parts/TtsGridRows.h"
#include "grid/support/Tts2DStorage.h"

namespace {

const std::vector<const char *> KindNames{"pkGrid", "pkCols", "pkRows", "pkCells"};

// Carries an object pointer through the Variant that property getters return. Only the address
// travels; ownership stays where it was.
Variant Address(const void *P)
{
    return Variant(static_cast<long long>(reinterpret_cast<intptr_t>(P)));
}

// The cast is unchecked, so an item must be created inside a TtsPropCollection, as the factories
// below do.
TtsGridStreamComponent *CarrierOf(const TCollectionItem *Item)
{
    return static_cast<TtsPropCollection *>(Item->Collection())->Carrier;
}

// Fills in only the name, kind and accessors; the other fields keep the defaults of TPropInfo.
TPropInfo IntItem(const char *Name, std::function<Variant(const TPersistent *)> Get,
                  std::function<void(TPersistent *, const Variant &)> Set)
{
    TPropInfo Info;
    Info.Name = Name;
    Info.Kind = tkInteger;
    Info.Get = std::move(Get);
    Info.Set = std::move(Set);
    return Info;
}

} // namespace

// ---- Items ----

const TPropTable *TtsColItem::PublishedProps() const
{
    // DataCol stands first because SetFieldName needs it to find the slot in the column map, and
    // Col stands last because the column it hands out is found by the two setters before it.
    static const TPropTable Table(
        "TtsColItem", nullptr,
        {IntItem(
             "DataCol",
             [](const TPersistent *O) {
                 return Variant(static_cast<const TtsColItem *>(O)->DataCol);
             },
             [](TPersistent *O, const Variant &V) {
                 static_cast<TtsColItem *>(O)->SetDataCol(V.AsInteger());
             }),
         TPropInfo{"FieldName",
                   tkString,
                   {},
                   [](const TPersistent *O) {
                       return Variant(static_cast<const TtsColItem *>(O)->FieldName);
                   },
                   [](TPersistent *O, const Variant &V) {
                       static_cast<TtsColItem *>(O)->SetFieldName(V.AsString());
                   },
                   false,
                   Variant(),
                   {}},
         TPropInfo{"Col",
                   tkClass,
                   {},
                   [](const TPersistent *O) {
                       // With no setter, the object returned here is filled in place. On loading,
                       // the stored settings therefore go straight into the column chosen by
                       // SetDataCol or SetFieldName, or into the spare one.
                       return Address(static_cast<const TtsColItem *>(O)->GetCol());
                   },
                   nullptr,
                   false,
                   Variant(),
                   {}}});
    return &Table;
}

// Without a load grid the number is only kept. With cmaNone the stored number is the grid's own
// column number and gives Col at once; otherwise Col stays unset here and the number is only
// checked against the stored column count.
void TtsColItem::SetDataCol(int32_t Value)
{
    TtsGridStreamComponent *Carrier = CarrierOf(this);
    TtsBaseGrid *Grid = Carrier->LoadGrid();
    DataCol = Value;
    if (!Grid)
        return;
    // The grid already has the stored number of columns here, because the Cols entry resized it
    // earlier in the stream. With 5 columns, 1 to 5 are accepted and 0 or 6 raises.
    if (Carrier->ColMatch() == cmaNone) {
        // A stored column outside the grid names no column.
        if (Value < 1 || Value > Grid->Cols())
            throw EReadError(
                Format("Stored column %d is outside the grid", static_cast<int>(Value)));
        Col = Grid->GridCols()->Col(Value);
        return;
    }
    // The column map grows to the stored column: only columns the layout
    // said it holds are accepted.
    if (Value < 1 || (Carrier->StoredCols() >= 0 && Value > Carrier->StoredCols()))
        throw EReadError(Format("Stored column %d is outside the layout", static_cast<int>(Value)));
}

// When matching by field name, this finds the grid's column for a stored one and records the pair
// in the carrier's column map, which the Data entry later uses to put cell values in the right
// columns. In other modes the name is only kept.
void TtsColItem::SetFieldName(const AnsiString &Value)
{
    TtsGridStreamComponent *Carrier = CarrierOf(this);
    TtsBaseGrid *Grid = Carrier->LoadGrid();
    FieldName = Value;
    if (!Grid || Carrier->ColMatch() != cmaFieldName || DataCol < 1)
        return;
    // The map is indexed from 0 by stored column and holds the grid's data column, or 0 for none.
    // Columns left out of the layout get 0 as filler: if the map has 1 entry and DataCol is 4,
    // three zeros are added and slot 3 is then set.
    TtsIntegerList &Map = Carrier->ColumnMap();
    while (Map.Count() < DataCol)
        Map.AddItem(0);
    if (TtsCol *Found = Grid->GridCols()->FindCol(Value)) {
        // ResetGrid leaves columns alone when they are matched, so a matched column is reset here,
        // before its Col settings are read. Doing it later would wipe them; grid columns the
        // layout does not name keep their settings.
        Found->Reset(Carrier->Props());
        Col = Found;
        Map.SetItem(DataCol - 1, Grid->GetIDDataCol(Found->Id()));
    } else {
        // The stored settings must still be read to get past them in the stream, so they go into a
        // column that is thrown away.
        Col = Carrier->SpareCol();
        Map.SetItem(DataCol - 1, 0);
    }
}

// Falls back to the spare column so that the reader has an object to fill even when no setter
// found a column.
TtsCol *TtsColItem::GetCol() const { return Col ? Col : CarrierOf(this)->SpareCol(); }

const TPropTable *TtsRowItem::PublishedProps() const
{
    // DataRow comes first because the accessors of DisplayRow and Selected look the row up by it,
    // and DisplayRow comes before Selected because selecting works on display positions.
    static const TPropTable Table(
        "TtsRowItem", nullptr,
        {IntItem(
             "DataRow",
             [](const TPersistent *O) {
                 return Variant(static_cast<const TtsRowItem *>(O)->DataRow);
             },
             [](TPersistent *O, const Variant &V) {
                 static_cast<TtsRowItem *>(O)->SetDataRow(V.AsInteger());
             }),
         IntItem(
             "DisplayRow",
             [](const TPersistent *O) {
                 auto Item = static_cast<const TtsRowItem *>(O);
                 return Variant(CarrierOf(Item)->Grid()->GetDisplayRow(Item->DataRow));
             },
             [](TPersistent *O, const Variant &V) {
                 auto Item = static_cast<TtsRowItem *>(O);
                 if (TtsBaseGrid *Grid = CarrierOf(Item)->LoadGrid())
                     Grid->SetDisplayRownr(Item->DataRow, V.AsInteger());
             }),
         TPropInfo{"Selected",
                   tkBool,
                   {"False", "True"},
                   [](const TPersistent *O) {
                       auto Item = static_cast<const TtsRowItem *>(O);
                       return Variant(CarrierOf(Item)->Grid()->IsRowSelected(Item->DataRow));
                   },
                   [](TPersistent *O, const Variant &V) {
                       auto Item = static_cast<TtsRowItem *>(O);
                       if (TtsBaseGrid *Grid = CarrierOf(Item)->LoadGrid()) {
                           // SelectRows takes display positions while the item holds a data row.
                           // The position is looked up now, after DisplayRow has been applied, so
                           // the selection lands on the row where it ends up.
                           int32_t Display = Grid->GetDisplayRow(Item->DataRow);
                           Grid->SelectRows(Display, Display, V.AsBoolean());
                       }
                   },
                   true,
                   Variant(false),
                   {}},
         TPropInfo{
             "Row",
             tkClass,
             {},
             [](const TPersistent *O) { return Address(static_cast<const TtsRowItem *>(O)->Row); },
             nullptr,
             false,
             Variant(),
             {}}});
    return &Table;
}

// Without a load grid only the number is kept. The upper limit is the grid's present row count, so
// the row count must have been loaded before the row items.
void TtsRowItem::SetDataRow(int32_t Value)
{
    TtsBaseGrid *Grid = CarrierOf(this)->LoadGrid();
    DataRow = Value;
    if (!Grid)
        return;
    // A row object is made only for a row the grid has.
    if (Value < 1 || Value > Grid->Rows())
        throw EReadError(Format("Stored row %d is outside the grid", static_cast<int>(Value)));
    // The Row property hands out this object, so the settings that follow are read directly into
    // the grid's row.
    Row = Grid->GridRows()->CreateDataRow(Value);
}

const TPropTable *TtsCellItem::PublishedProps() const
{
    // The two coordinates are only stored by their setters; they take effect when Cell is asked
    // for, so both must come before it.
    static const TPropTable Table(
        "TtsCellItem", nullptr,
        {IntItem(
             "DataCol",
             [](const TPersistent *O) {
                 return Variant(static_cast<const TtsCellItem *>(O)->DataCol);
             },
             [](TPersistent *O, const Variant &V) {
                 static_cast<TtsCellItem *>(O)->DataCol = V.AsInteger();
             }),
         IntItem(
             "DataRow",
             [](const TPersistent *O) {
                 return Variant(static_cast<const TtsCellItem *>(O)->DataRow);
             },
             [](TPersistent *O, const Variant &V) {
                 static_cast<TtsCellItem *>(O)->DataRow = V.AsInteger();
             }),
         TPropInfo{"Cell",
                   tkClass,
                   {},
                   [](const TPersistent *O) {
                       return Address(static_cast<const TtsCellItem *>(O)->GetCell());
                   },
                   nullptr,
                   false,
                   Variant(),
                   {}}});
    return &Table;
}

// All items share one cell object that is moved to the item's coordinates on each call. The result
// is good only until the next call for another item, so it must not be kept.
TtsCell *TtsCellItem::GetCell() const
{
    TtsCell *Cell = CarrierOf(this)->SharedCell();
    Cell->DataCol = DataCol;
    Cell->DataRow = DataRow;
    return Cell;
}

// ---- The carrier ----

int32_t TtsGridStreamComponent::CheckStoredCount(int32_t Count, int32_t Max)
{
    // Both limits are allowed values: 0 and Max pass, -1 and Max + 1 raise. The check comes before
    // the count is used, so a refused count never resizes the grid.
    if (Count < 0 || Count > Max)
        throw EReadError(Format("Stored count %d is out of bounds", static_cast<int>(Count)));
    return Count;
}

// The carrier does not own the grid passed in. A null FLoadGrid means nothing is being loaded, and
// the item setters then only keep their values.
TtsGridStreamComponent::TtsGridStreamComponent(TtsBaseGrid *AGrid)
    : TComponent(nullptr), FGrid(AGrid), FLoadGrid(nullptr)
{
}

// Destroying the held grids and the cell needs their complete types, which the includes above
// provide.
TtsGridStreamComponent::~TtsGridStreamComponent() = default;

const TPropTable *TtsGridStreamComponent::PublishedProps() const
{
    static const TPropTable Table(
        "TtsGridStreamComponent", nullptr,
        {TPropInfo{"SavePropKinds",
                   tkSet,
                   KindNames,
                   [](const TPersistent *O) {
                       return Variant(
                           int32_t{static_cast<const TtsGridStreamComponent *>(O)->SavePropKinds});
                   },
                   [](TPersistent *O, const Variant &V) {
                       // The mask drops stored bits that stand for no known kind.
                       static_cast<TtsGridStreamComponent *>(O)->SavePropKinds =
                           static_cast<TtsPropKinds>(V.AsInteger() & AllPropKinds);
                   },
                   false,
                   Variant(),
                   {}},
         TPropInfo{"SaveData",
                   tkBool,
                   {"False", "True"},
                   [](const TPersistent *O) {
                       return Variant(static_cast<const TtsGridStreamComponent *>(O)->SaveData);
                   },
                   [](TPersistent *O, const Variant &V) {
                       static_cast<TtsGridStreamComponent *>(O)->SaveData = V.AsBoolean();
                   },
                   false,
                   Variant(),
                   {}}});
    return &Table;
}

// Makes a separate grid on first need and lends its first column as a sink for settings with no
// place in the real grid. Every unmatched column shares it, so its contents mean nothing.
TtsCol *TtsGridStreamComponent::SpareCol()
{
    if (!FSpareGrid)
        FSpareGrid.reset(FGrid->CreateSameGrid(nullptr));
    return FSpareGrid->GridCols()->Col(1);
}

TtsCell *TtsGridStreamComponent::SharedCell()
{
    // The cell stays tied to the grid it is made with. Making it on first use matters when saving
    // a partial layout: the first call comes while the cells are written, after CopyGrid has
    // switched FGrid to the copy.
    if (!FCell)
        FCell = std::make_unique<TtsCell>(FLoadGrid ? FLoadGrid : FGrid, 0, 0);
    return FCell.get();
}

// Lets a partial layout be saved without resetting anything in the caller's grid: everything is
// copied, FGrid is pointed at the copy, and the properties not chosen are reset there. If only
// prWidth is chosen, Others holds every property but prWidth, and only widths keep their values.
void TtsGridStreamComponent::CopyGrid()
{
    FOwnedGrid.reset(FGrid->CreateSameGrid(nullptr));
    FOwnedGrid->AssignPropKinds(FGrid, AllPropKinds, SaveData);
    FGrid = FOwnedGrid.get();
    TtsProperties Others;
    for (int P = 0; P < TtsPropertyCount; ++P)
        if (!FProps.Contains(static_cast<TtsProperty>(P)))
            Others.Include(static_cast<TtsProperty>(P));
    ResetGrid(SavePropKinds, Others);
}

// Resets the given properties, kind by kind, in the load grid, or in FGrid when nothing is being
// loaded. Columns are left out unless they go by position, since SetFieldName resets each matched
// column itself. The pkGrid bit has no effect here.
void TtsGridStreamComponent::ResetGrid(TtsPropKinds Kinds, TtsProperties Props)
{
    TtsBaseGrid *Grid = FLoadGrid ? FLoadGrid : FGrid;
    if ((Kinds & PropKindBit(pkCols)) && FColMatch == cmaNone)
        Grid->ResetColProperties(Props);
    if (Kinds & PropKindBit(pkRows))
        Grid->ResetRowProperties(Props);
    if (Kinds & PropKindBit(pkCells))
        Grid->ResetCellProperties(Props);
}

// Clears what the layout is about to supply, so that settings it omits as empty do not survive
// from before. A partial choice resets just those properties; a full one resets whole kinds,
// except columns when they are matched by name.
void TtsGridStreamComponent::ResetBeforeLoading()
{
    if (!(FProps == TtsProperties::All())) {
        ResetGrid(SavePropKinds, FProps);
        return;
    }
    if (FColMatch == cmaNone) {
        FLoadGrid->ResetPropKinds(SavePropKinds);
        return;
    }
    // The complement is computed as an int, hence the cast back to the set type.
    TtsPropKinds Others = SavePropKinds & static_cast<TtsPropKinds>(~PropKindBit(pkCols));
    if (Others)
        FLoadGrid->ResetPropKinds(Others);
}

// The items point at columns of FGrid, so they must be written while that grid exists. Numbers may
// have gaps: if only columns 1 and 4 have something to store, there are two items, with DataCol 1
// and 4.
std::unique_ptr<TtsPropCollection> TtsGridStreamComponent::FillCols()
{
    auto Items =
        std::make_unique<TtsPropCollection>(this, [](TCollection *C) { return new TtsColItem(C); });
    for (int32_t C = 1; C <= FGrid->Cols(); ++C) {
        TtsCol *Col = FGrid->GridCols()->Col(C);
        // A column with a field name is stored even without settings, because the name is what a
        // load by field name matches on.
        if (Col->Empty() && Col->FieldName().empty())
            continue;
        auto Item = static_cast<TtsColItem *>(Items->Add());
        Item->DataCol = C;
        Item->FieldName = Col->FieldName();
        Item->Col = Col;
    }
    return Items;
}

std::unique_ptr<TtsPropCollection> TtsGridStreamComponent::FillRows()
{
    auto Items =
        std::make_unique<TtsPropCollection>(this, [](TCollection *C) { return new TtsRowItem(C); });
    for (int32_t R = 1; R <= FGrid->Rows(); ++R) {
        TtsRow *Row = FGrid->GridRows()->GetRow(R);
        // A moved or selected row is stored even without settings of its own.
        if (!Row && FGrid->GetDisplayRow(R) == R && !FGrid->IsRowSelected(R))
            continue;
        auto Item = static_cast<TtsRowItem *>(Items->Add());
        Item->DataRow = R;
        // The Row property needs an object to write, so a row that is stored only for its position
        // or selection is given one here.
        Item->Row = Row ? Row : FGrid->GridRows()->CreateDataRow(R);
    }
    return Items;
}

// Only cells present in the property set get an item. The item takes just the coordinates; the
// settings are reached through the shared cell when the item is written.
std::unique_ptr<TtsPropCollection> TtsGridStreamComponent::FillCells()
{
    auto Items = std::make_unique<TtsPropCollection>(
        this, [](TCollection *C) { return new TtsCellItem(C); });
    for (TtsCellElement *Element : FGrid->GetCellPropSet()->Elements()) {
        auto Item = static_cast<TtsCellItem *>(Items->Add());
        Item->DataCol = Element->DataCol;
        Item->DataRow = Element->DataRow;
    }
    return Items;
}

void TtsGridStreamComponent::DefineProperties(TFiler &Filer)
{
    // Null while reading, which keeps the copy further down to saving alone.
    auto Writer = dynamic_cast<TWriter *>(&Filer);
    bool Cols = SavePropKinds & PropKindBit(pkCols);
    bool Rows = SavePropKinds & PropKindBit(pkRows);
    bool Cells = SavePropKinds & PropKindBit(pkCells);
    bool WithGrid = SavePropKinds & PropKindBit(pkGrid);

    Filer.DefineProperty(
        "Properties",
        [this](TReader &R) {
            if (R.NextValue() == vaSet) {
                // The older form: a set of names, read and dropped.
                R.SkipValue();
                // The names are not interpreted, so such a layout counts as holding all
                // properties.
                FProps = TtsProperties::All();
                return;
            }
            AnsiString Bytes = R.ReadString();
            FProps = TtsProperties();
            // Starting from an empty set, a shorter string leaves the rest unchosen: 3 bytes fill
            // bytes 0 to 2, and 3 and 4 stay clear. Bytes past the fifth are ignored.
            for (size_t K = 0; K < Bytes.size() && K < 5; ++K)
                FProps.SetByte(static_cast<int>(K), static_cast<uint8_t>(Bytes[K]));
        },
        [this](TWriter &W) {
            AnsiString Bytes;
            // All five bytes are written, zeros included, so the position of a byte in the string
            // is its index in the set.
            for (int K = 0; K < 5; ++K)
                Bytes += static_cast<char>(FProps.Byte(K));
            W.WriteString(Bytes);
        },
        true);
    Filer.DefineProperty(
        "AllProperties",
        [this](TReader &R) {
            // Stored after Properties so that true overrides the bytes just read; false leaves
            // them as they are.
            AllProperties = R.ReadBoolean();
            if (AllProperties)
                FProps = TtsProperties::All();
        },
        [this](TWriter &W) { W.WriteBoolean(AllProperties); }, true);
    Filer.DefineProperty(
        "ResetProps",
        [this](TReader &R) {
            // This entry must stay after the property choice, which tells what to reset, and
            // before the grid, counts and collections, whose loaded values a later reset would
            // wipe out.
            if (R.ReadBoolean() && FLoadGrid)
                ResetBeforeLoading();
        },
        [](TWriter &W) { W.WriteBoolean(true); }, true);
    Filer.DefineBinaryProperty(
        "Grid", [this](TStream &S) { ReadComponent(S, FLoadGrid); },
        [this](TStream &S) {
            // The carrier writes the collections and values itself.
            FGrid->SetSaveAllProps(false);
            try {
                // The flag is switched back on along both ways out; the exception is passed on
                // after that.
                WriteComponent(S, FGrid);
            } catch (...) {
                FGrid->SetSaveAllProps(true);
                throw;
            }
            FGrid->SetSaveAllProps(true);
        },
        WithGrid);
    // Everything after the grid comes from a copy in which the properties
    // not chosen are back at their defaults.
    if (Writer && !FOwnedGrid && !(FProps == TtsProperties::All()))
        CopyGrid();
    Filer.DefineProperty(
        "Cols",
        [this](TReader &R) {
            // The stored count is kept even when the grid is not resized: SetDataCol checks column
            // numbers against it when columns are matched, and the grid then keeps its own
            // columns. That is why Cols is written beside a Grid entry too, unlike Rows.
            FStoredCols = CheckStoredCount(R.ReadInteger(), MaxLayoutCols);
            if (FColMatch == cmaNone)
                FLoadGrid->SetCols(FStoredCols);
        },
        [this](TWriter &W) { W.WriteInteger(FGrid->Cols()); }, Cols);
    Filer.DefineProperty(
        "Rows",
        [this](TReader &R) {
            FLoadGrid->SetRows(CheckStoredCount(R.ReadInteger(), MaxLayoutRows));
        },
        [this](TWriter &W) { W.WriteInteger(FGrid->Rows()); }, Rows && !WithGrid);
    Filer.DefineProperty(
        "DefaultColWidth", [this](TReader &R) { FLoadGrid->SetDefaultColWidth(R.ReadInteger()); },
        [this](TWriter &W) { W.WriteInteger(FGrid->DefaultColWidth()); },
        Cols && !WithGrid && FProps.Contains(prWidth));
    Filer.DefineProperty(
        "DefaultRowHeight", [this](TReader &R) { FLoadGrid->SetDefaultRowHeight(R.ReadInteger()); },
        [this](TWriter &W) { W.WriteInteger(FGrid->DefaultRowHeight()); },
        Rows && !WithGrid && FProps.Contains(prHeight));
    // Pairs the reader and writer of one collection. Both procedures outlive this call, so they
    // capture the factory and the fill method by value.
    auto Collection = [this](std::unique_ptr<TtsPropCollection> (TtsGridStreamComponent::*Fill)(),
                             TCollection::TItemFactory Factory) {
        return std::make_pair(
            TReaderProc([this, Factory](TReader &R) {
                // A temporary collection is enough, since the setters have applied each item to
                // the grid by the time reading ends. The writer likewise fills its collection only
                // when the entry is written.
                TtsPropCollection Items(this, Factory);
                R.ReadCollection(&Items);
            }),
            TWriterProc([this, Fill](TWriter &W) { W.WriteCollection((this->*Fill)().get()); }));
    };
    auto ColProcs = Collection(&TtsGridStreamComponent::FillCols,
                               [](TCollection *C) { return new TtsColItem(C); });
    // ColProperties must precede Data, because reading its items builds the column map that the
    // data is loaded with.
    Filer.DefineProperty("ColProperties", ColProcs.first, ColProcs.second, Cols);
    auto RowProcs = Collection(&TtsGridStreamComponent::FillRows,
                               [](TCollection *C) { return new TtsRowItem(C); });
    Filer.DefineProperty("RowProperties", RowProcs.first, RowProcs.second, Rows);
    auto CellProcs = Collection(&TtsGridStreamComponent::FillCells,
                                [](TCollection *C) { return new TtsCellItem(C); });
    Filer.DefineProperty("CellProperties", CellProcs.first, CellProcs.second, Cells);
    Filer.DefineBinaryProperty(
        "Data",
        [this](TStream &S) {
            // The grid is switched to storing its own data before its store is used. The map is
            // passed only when columns go by field name and at least one was mapped; otherwise the
            // store gets null.
            FLoadGrid->SetStoreData(true);
            bool Mapped = FColMatch == cmaFieldName && FColumnMap.Count() > 0;
            FLoadGrid->Store()->LoadFromStream(S, Mapped ? &FColumnMap : nullptr);
        },
        [this](TStream &S) { FGrid->Store()->SaveToStream(S); }, SaveData && FGrid->StoreData());
}

// Must be called before ReadItems, since without a load grid the item setters apply nothing.
void TtsGridStreamComponent::SetLoadGrid(TtsBaseGrid *Grid, TtsColMatch Match)
{
    FLoadGrid = Grid;
    FColMatch = Match;
}

// Reads a single collection outside the full layout, with the same effect on the load grid as the
// matching entry in DefineProperties. Any kind other than pkCols and pkRows is read as cells.
void TtsGridStreamComponent::ReadItems(TReader &Reader, TtsPropKind Kind)
{
    TtsPropCollection Items(this, [Kind](TCollection *C) -> TCollectionItem * {
        if (Kind == pkCols)
            return new TtsColItem(C);
        if (Kind == pkRows)
            return new TtsRowItem(C);
        return new TtsCellItem(C);
    });
    Reader.ReadCollection(&Items);
}

// The carrier lives only for this call. AllProperties is worked out from Props so that the two
// stored entries agree, and a choice short of all properties makes DefineProperties write from a
// copy.
void TtsGridStreamComponent::SaveLayout(TtsBaseGrid &Grid, TStream &Stream, TtsPropKinds Kinds,
                                        TtsProperties Props, bool SaveData)
{
    TtsGridStreamComponent Carrier(&Grid);
    Carrier.SavePropKinds = Kinds;
    Carrier.SaveData = SaveData;
    Carrier.FProps = Props;
    Carrier.AllProperties = Props == TtsProperties::All();
    WriteComponent(Stream, &Carrier);
}

// The kinds and properties come from the stream, not the caller, who chooses only how columns are
// matched. The load grid must be set before reading starts, as the entries write into it directly.
// A read error reaches the caller with the earlier entries already applied.
void TtsGridStreamComponent::LoadLayout(TtsBaseGrid &Grid, TStream &Stream, TtsColMatch Match)
{
    TtsGridStreamComponent Carrier(&Grid);
    Carrier.FLoadGrid = &Grid;
    Carrier.FColMatch = Match;
    ReadComponent(Stream, &Carrier);
}
