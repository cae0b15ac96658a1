#pragma once
// A sparse array of pointers: the index space is cut into sections of 16 or
// 256 slots, and a section exists only once something was stored in it. A
// directory of sections grows to exactly the sections needed. The
// directory's slot count is a 16-bit number, so the array holds indices
// below 65535 sections' worth (Limit); an index at or beyond it is refused
// before anything is stored.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TSparsePointerArray
{
public:
    static constexpr int32_t MaxSections = 65535;

    explicit TSparsePointerArray(bool LargeSections);

    // The item at an index, none when the slot was never filled.
    void *ItemAt(int32_t Index);
    // The slot of an index, made when missing.
    void **SlotAt(int32_t Index);
    // Stores an item; none stored where none was leaves the array alone.
    void StoreAt(int32_t Index, void *Item);
    // Calls F for every item in index order, stopping at the first answer
    // that is not 0, which it returns.
    int32_t ForEachItem(const std::function<int32_t(int32_t, void *)> &F) const;
    void RecomputeHighBound();

    int32_t HighBound() const { return FHighBound; }
    int32_t SectionSize() const { return FSectionSize; }
    // The first index the directory cannot address.
    int32_t Limit() const { return MaxSections * FSectionSize; }
    uint16_t DirectorySlots() const { return FDirectorySlots; }

private:
    std::vector<std::unique_ptr<void *[]>> FDirectory;
    uint16_t FDirectorySlots = 0;
    uint16_t FIndexMask;
    uint16_t FSectionShift;
    uint16_t FSectionSize;
    int32_t FHighBound = -1;
    int32_t FCachedIndex = -1;
    void *FCachedItem = nullptr;
};
