/*
 * Keeps and owns one TtsCol per data column, growing or shrinking the table with the grid's column
 * count. CreateDefaultValues does both, using CreateCol and FreeColProperties; lookups go by
 * number or field name.
 */
#include "grid/parts/TtsGridCols.h"

#include "grid/parts/TtsGridPartsLink.h"
#include "platform/vcl/SysUtils.h"

#include <algorithm>

// ---- Columns ----

TtsGridCols::TtsGridCols(int32_t ACount, TtsGridPartsLink *AGrid) : FGrid(AGrid)
{
    CreateDefaultValues(0, ACount);
}

TtsGridCols::~TtsGridCols() { FreeColProperties(0, FCount); }

TtsCol *TtsGridCols::CreateCol() { return new TtsCol(FGrid->LinkedGrid()); }

void TtsGridCols::FreeColProperties(int32_t From, int32_t To)
{
    // Leaves null entries and an unchanged FCount.
    for (int32_t I = std::max(From, 0); I < std::min(To, FCount); ++I) {
        delete FCols[static_cast<size_t>(I)];
        FCols[static_cast<size_t>(I)] = nullptr;
    }
}

void TtsGridCols::CreateDefaultValues(int32_t From, int32_t To)
{
    if (From == To)
        return;
    // Going from 5 to 3 frees entries 3 and 4. This must precede the resize, which would lose
    // their pointers. From has to be the current count.
    if (To < From)
        FreeColProperties(To, From);
    FCols.resize(static_cast<size_t>(To), nullptr);
    FCount = To;
    for (int32_t I = From; I < To; ++I) {
        TtsCol *Col = CreateCol();
        Col->StoreDisplayCol(I);
        Col->InitWidth(FGrid->DisplayColWidth(I));
        // Ids are not reused after shrinking.
        Col->SetId(FNextId++);
        FCols[static_cast<size_t>(I)] = Col;
    }
}

void TtsGridCols::Resize(int32_t OldCount)
{
    CreateDefaultValues(OldCount, FGrid->DisplayColCount());
}

TtsCol *TtsGridCols::GetCol(const Variant &Index) const
{
    if (Index.IsString())
        return FindCol(Index.AsString());
    int32_t DataCol = Index.AsInteger();
    if (DataCol >= 0 && DataCol < FCount)
        return FCols[static_cast<size_t>(DataCol)];
    // Unknown names just give null, without this report.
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
    // The copy makes overlap harmless. Both ranges must fit the table; other columns at To are
    // overwritten, not deleted, so the caller must still hold them.
    std::vector<TtsCol *> Block(FCols.begin() + From, FCols.begin() + From + N);
    for (int32_t I = From; I < From + N; ++I)
        FCols[static_cast<size_t>(I)] = nullptr;
    std::copy(Block.begin(), Block.end(), FCols.begin() + To);
}
