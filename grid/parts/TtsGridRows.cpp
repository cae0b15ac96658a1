/*
 * Keeps one slot per data row in parallel tables of row objects, ids and optional display numbers.
 * Row objects are owned here and made on demand, and most setters drop one again once it is empty,
 * so a null slot means the grid's default height. Growing and shrinking both pass through
 * CreateDefaultValues, which must keep the tables and FCount in step.
 */
#include "grid/parts/TtsGridRows.h"

#include "grid/parts/TtsGridPartsLink.h"

#include <algorithm>

// ---- Rows ----

TtsGridRows::TtsGridRows(int32_t ACount, TtsGridPartsLink *AGrid) : FGrid(AGrid)
{
    // Creating row 0 already asks the grid for its height, so with a nonzero count the grid must
    // be able to answer by now.
    CreateDefaultValues(0, ACount);
}

TtsGridRows::~TtsGridRows() { FreeRowProperties(0, FCount); }

TtsRow *TtsGridRows::CreateRow() { return new TtsRow(FGrid->LinkedGrid()); }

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
    // Must run while FCount still holds the old count, because FreeRowProperties clamps to it; the
    // resize below would otherwise drop the pointers undeleted.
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
        // Ids are not reused: going from 5 rows to 3 and back to 5 gives rows 3 and 4 the ids 5
        // and 6.
        FRowIds[static_cast<size_t>(I)] = FNextId++;
        if (I == 0)
            CreateDataRow(0);
    }
}

void TtsGridRows::Resize(int32_t OldCount)
{
    // The new count is read from the grid, so the grid changes its own count first and passes the
    // previous one.
    CreateDefaultValues(OldCount, FGrid->DisplayRowCount());
}

int32_t TtsGridRows::ObjectCount() const
{
    return static_cast<int32_t>(
        std::count_if(FRows.begin(), FRows.end(), [](const TtsRow *R) { return R != nullptr; }));
}

TtsRow *TtsGridRows::CreateDataRow(int32_t DataRow)
{
    // The index is unchecked here, unlike in GetRow, so it must lie in 0..Count-1.
    TtsRow *&Slot = FRows[static_cast<size_t>(DataRow)];
    if (!Slot) {
        Slot = CreateRow();
        Slot->SetDataRow(DataRow);
        // Starts from the height the grid now shows at this row's display position, so creating
        // the object does not change it.
        Slot->InitHeight(FGrid->DisplayRowHeight(GetDisplayRowNumber(DataRow)));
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
    // May delete the object, so pointers to it must not be kept across this call; row 0 always
    // stays.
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
    // An empty table means display order equals data order.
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
    return Row ? Row->Height() : FGrid->GridDefaultRowHeight();
}

int32_t TtsGridRows::GetOldRowHeight(int32_t DataRow) const
{
    TtsRow *Row = GetRow(DataRow);
    return Row ? Row->OldHeight() : FGrid->GridDefaultRowHeight();
}

void TtsGridRows::SetRowHeight(int32_t DataRow, int32_t Value)
{
    // A row without an object already reports the default, so none is made just to store it.
    if (!GetRow(DataRow) && Value == FGrid->GridDefaultRowHeight())
        return;
    CreateDataRow(DataRow)->SetHeight(Value);
    CheckRemoveDataRow(DataRow);
}

void TtsGridRows::SetOldRowHeight(int32_t DataRow, int32_t Value)
{
    if (!GetRow(DataRow) && Value == FGrid->GridDefaultRowHeight())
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
        // The block is copied out first because the ranges may overlap: with From 2, To 4, N 3,
        // row 4 is both source and target.
        std::vector<T> Block(Table.begin() + From, Table.begin() + From + N);
        if (Clear)
            for (int32_t I = From; I < From + N; ++I)
                Table[static_cast<size_t>(I)] = Empty;
        std::copy(Block.begin(), Block.end(), Table.begin() + To);
    };
    // Source slots are nulled so that each object keeps a single owner. Target slots are
    // overwritten without a delete, so they must hold no other objects beforehand.
    Move(FRows, static_cast<TtsRow *>(nullptr), true);
    Move(FRowIds, 0, false);
    if (!FDisplayNumbers.empty())
        Move(FDisplayNumbers, 0, false);
}
