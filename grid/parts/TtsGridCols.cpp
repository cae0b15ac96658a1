#include "grid/parts/TtsGridCols.h"

#include "grid/control/TtsBaseGrid.h"
#include "platform/vcl/SysUtils.h"

#include <algorithm>

// ---- Columns ----

TtsGridCols::TtsGridCols(int32_t ACount, TtsBaseGrid *AGrid) : FGrid(AGrid)
{
    CreateDefaultValues(0, ACount);
}

TtsGridCols::~TtsGridCols() { FreeColProperties(0, FCount); }

TtsCol *TtsGridCols::CreateCol() { return new TtsCol(FGrid); }

void TtsGridCols::FreeColProperties(int32_t From, int32_t To)
{
    for (int32_t I = std::max(From, 0); I < std::min(To, FCount); ++I) {
        delete FCols[static_cast<size_t>(I)];
        FCols[static_cast<size_t>(I)] = nullptr;
    }
}

void TtsGridCols::CreateDefaultValues(int32_t From, int32_t To)
{
    if (From == To)
        return;
    if (To < From)
        FreeColProperties(To, From);
    FCols.resize(static_cast<size_t>(To), nullptr);
    FCount = To;
    for (int32_t I = From; I < To; ++I) {
        TtsCol *Col = CreateCol();
        Col->StoreDisplayCol(I);
        Col->InitWidth(FGrid->GetColWidths(I));
        Col->SetId(FNextId++);
        FCols[static_cast<size_t>(I)] = Col;
    }
}

void TtsGridCols::Resize(int32_t OldCount) { CreateDefaultValues(OldCount, FGrid->ColCount()); }

TtsCol *TtsGridCols::GetCol(const Variant &Index) const
{
    if (Index.IsString())
        return FindCol(Index.AsString());
    int32_t DataCol = Index.AsInteger();
    if (DataCol >= 0 && DataCol < FCount)
        return FCols[static_cast<size_t>(DataCol)];
    FGrid->CheckRaise(Format(SColIndexOutOfRange, static_cast<int>(DataCol)));
    return nullptr;
}

TtsCol *TtsGridCols::FindCol(const AnsiString &Name) const
{
    for (int32_t I = 1; I < FCount; ++I) {
        TtsCol *Col = FCols[static_cast<size_t>(I)];
        if (Col && CompareText(Col->FieldName(), Name) == 0)
            return Col;
    }
    return nullptr;
}

void TtsGridCols::CntMoveProperties(int32_t From, int32_t To, int32_t N)
{
    if (From == To || N == 0)
        return;
    std::vector<TtsCol *> Block(FCols.begin() + From, FCols.begin() + From + N);
    for (int32_t I = From; I < From + N; ++I)
        FCols[static_cast<size_t>(I)] = nullptr;
    std::copy(Block.begin(), Block.end(), FCols.begin() + To);
}

// ---- Rows ----

TtsGridRows::TtsGridRows(int32_t ACount, TtsBaseGrid *AGrid) : FGrid(AGrid)
{
    CreateDefaultValues(0, ACount);
}

TtsGridRows::~TtsGridRows() { FreeRowProperties(0, FCount); }

TtsRow *TtsGridRows::CreateRow() { return new TtsRow(FGrid); }

void TtsGridRows::FreeRowProperties(int32_t From, int32_t To)
{
    for (int32_t I = std::max(From, 0); I < std::min(To, FCount); ++I) {
        delete FRows[static_cast<size_t>(I)];
        FRows[static_cast<size_t>(I)] = nullptr;
    }
}

void TtsGridRows::CreateDefaultValues(int32_t From, int32_t To)
{
    if (From == To)
        return;
    if (To < From)
        FreeRowProperties(To, From);
    FRows.resize(static_cast<size_t>(To), nullptr);
    FRowIds.resize(static_cast<size_t>(To), 0);
    if (!FDisplayNumbers.empty())
        FDisplayNumbers.resize(static_cast<size_t>(To), 0);
    FCount = To;
    for (int32_t I = From; I < To; ++I) {
        if (!FDisplayNumbers.empty())
            FDisplayNumbers[static_cast<size_t>(I)] = I;
        FRowIds[static_cast<size_t>(I)] = FNextId++;
        if (I == 0)
            CreateDataRow(0);
    }
}

void TtsGridRows::Resize(int32_t OldCount) { CreateDefaultValues(OldCount, FGrid->RowCount()); }

int32_t TtsGridRows::ObjectCount() const
{
    return static_cast<int32_t>(
        std::count_if(FRows.begin(), FRows.end(), [](const TtsRow *R) { return R != nullptr; }));
}

TtsRow *TtsGridRows::CreateDataRow(int32_t DataRow)
{
    TtsRow *&Slot = FRows[static_cast<size_t>(DataRow)];
    if (!Slot) {
        Slot = CreateRow();
        Slot->SetDataRow(DataRow);
        Slot->InitHeight(FGrid->GetRowHeights(GetDisplayRowNumber(DataRow)));
    }
    return Slot;
}

void TtsGridRows::RemoveDataRow(int32_t DataRow)
{
    delete FRows[static_cast<size_t>(DataRow)];
    FRows[static_cast<size_t>(DataRow)] = nullptr;
}

void TtsGridRows::CheckRemoveDataRow(int32_t DataRow)
{
    TtsRow *Row = GetRow(DataRow);
    if (DataRow != 0 && Row && Row->Empty())
        RemoveDataRow(DataRow);
}

void TtsGridRows::CreateDisplayRowNumber()
{
    if (!FDisplayNumbers.empty())
        return;
    FDisplayNumbers.resize(static_cast<size_t>(FCount));
    for (int32_t I = 0; I < FCount; ++I)
        FDisplayNumbers[static_cast<size_t>(I)] = I;
}

int32_t TtsGridRows::GetDisplayRowNumber(int32_t DataRow) const
{
    if (FDisplayNumbers.empty() || DataRow < 0 || DataRow >= FCount)
        return DataRow;
    return FDisplayNumbers[static_cast<size_t>(DataRow)];
}

void TtsGridRows::SetDisplayRowNumber(int32_t DataRow, int32_t Value)
{
    if (!FDisplayNumbers.empty() && DataRow >= 0 && DataRow < FCount)
        FDisplayNumbers[static_cast<size_t>(DataRow)] = Value;
}

int32_t TtsGridRows::GetRowHeight(int32_t DataRow) const
{
    TtsRow *Row = GetRow(DataRow);
    return Row ? Row->Height() : FGrid->DefaultRowHeight();
}

int32_t TtsGridRows::GetOldRowHeight(int32_t DataRow) const
{
    TtsRow *Row = GetRow(DataRow);
    return Row ? Row->OldHeight() : FGrid->DefaultRowHeight();
}

void TtsGridRows::SetRowHeight(int32_t DataRow, int32_t Value)
{
    if (!GetRow(DataRow) && Value == FGrid->DefaultRowHeight())
        return;
    CreateDataRow(DataRow)->SetHeight(Value);
    CheckRemoveDataRow(DataRow);
}

void TtsGridRows::SetOldRowHeight(int32_t DataRow, int32_t Value)
{
    if (!GetRow(DataRow) && Value == FGrid->DefaultRowHeight())
        return;
    CreateDataRow(DataRow)->SetOldHeight(Value);
    CheckRemoveDataRow(DataRow);
}

void TtsGridRows::CopyRowHeight(int32_t DataRow, int32_t Value)
{
    CreateDataRow(DataRow)->CopyHeight(Value);
    CheckRemoveDataRow(DataRow);
}

void TtsGridRows::CntMoveProperties(int32_t From, int32_t To, int32_t N)
{
    if (From == To || N <= 0)
        return;
    auto Move = [&](auto &Table, auto Empty, bool Clear) {
        using T = typename std::decay_t<decltype(Table)>::value_type;
        std::vector<T> Block(Table.begin() + From, Table.begin() + From + N);
        if (Clear)
            for (int32_t I = From; I < From + N; ++I)
                Table[static_cast<size_t>(I)] = Empty;
        std::copy(Block.begin(), Block.end(), Table.begin() + To);
    };
    Move(FRows, static_cast<TtsRow *>(nullptr), true);
    Move(FRowIds, 0, false);
    if (!FDisplayNumbers.empty())
        Move(FDisplayNumbers, 0, false);
}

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
    if (FCount >= P && P > 0 && GetItem(P) == P) {
        Found = true;
        return P;
    }
    if (FInUse)
        return TtsSortIntList::Locate(P, Found);
    Found = false;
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
            Delete(I + 1);
            Delete(I);
            return;
        }
}

void TtsCoordList::UpdateCoord(int32_t Index, int32_t Col, int32_t Row)
{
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
