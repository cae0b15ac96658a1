/*
 * Changes the length and the order of a table of cell sizes, keeping the count in entry 0 equal to
 * the number of entries after it.
 */
#include "grid/base/TGridExtentTable.h"

#include "grid/base/EInvalidGridOperation.h"

#include <algorithm>

void TGridExtentTable::Resize(int32_t Index, int32_t Amount, int32_t Default)
{
    if (Amount == 0)
        return;
    int32_t OldCount = Count();
    if (Index < 0 || Index > OldCount)
        throw EInvalidGridOperation(SIndexOutOfRange);
    // Widened to 64 bits so that the sum cannot overflow before the limits are tested.
    int64_t NewCount = static_cast<int64_t>(OldCount) + Amount;
    if (NewCount < 0)
        throw EInvalidGridOperation(STooManyDeleted);
    if (NewCount >= MaxEntries)
        throw EInvalidGridOperation(SGridTooLarge);
    if (NewCount == 0) {
        FBlock.clear();
        return;
    }
    FBlock.resize(static_cast<size_t>(NewCount) + 1);
    // When cells are removed at the end the index lies past the new end and
    // nothing is left to fill.
    if (static_cast<int64_t>(Index) < NewCount)
        std::fill(FBlock.begin() + Index + 1, FBlock.end(), Default);
    FBlock[0] = static_cast<int32_t>(NewCount);
}

void TGridExtentTable::MoveEntry(int32_t From, int32_t To)
{
    if (!Exists() || From == To)
        return;
    auto Size = static_cast<int32_t>(FBlock.size());
    if (From < 1 || To < 1 || From >= Size || To >= Size)
        return;
    // To counts places after the removal: with values 10, 20, 30, moving entry 1 to 3 gives 20,
    // 30, 10.
    int32_t Value = FBlock[static_cast<size_t>(From)];
    FBlock.erase(FBlock.begin() + From);
    FBlock.insert(FBlock.begin() + To, Value);
}
