/*
 * Defines the five standard field flags and one shared table of pointers to flag types, sorted by
 * name. A flag's shift is the number of zero bits below its mask, and its width is counted on the
 * shifted mask. The table is built on first use; FillFlagTable empties it and enters the standard
 * types again, which drops flag types added in between.
 */
#include "kq/file/KqFlagType.h"

#include <algorithm>
#include <cstring>

namespace {

KqFlagType g_hidden("Hidden", "Field is invisible", KqFlagType::kHidden, true);
KqFlagType g_required("Required", "Field must have a value", KqFlagType::kRequired, true);
KqFlagType g_system("System", "Field is not used for user data", KqFlagType::kSystem, true);
KqFlagType g_readOnly("ReadOnly", "Field can not be updated", KqFlagType::kReadOnly, true);
KqFlagType g_nonNative("NonNativeDataSource",
                       "Field's data source (e.g. database) storage format differs from its "
                       "memory-buffer storage format",
                       KqFlagType::kNonNativeDataSource, true);

} // namespace

KqFlagType::KqFlagType(const char *name, const char *description, uint32_t mask, bool standard)
    : m_description(description), m_name(name), m_mask(mask), m_shift(0), m_standard(standard)
{
    SetShiftFromMask(mask);
}

KqFlagType::~KqFlagType() = default;

// A mask of 0x18 has shift 3 and shifts down to 3, so its width is 2; a zero mask gives 0.
int16_t KqFlagType::GetWidth() const
{
    uint32_t bits = m_mask >> m_shift;
    int16_t width = 0;
    while (bits != 0) {
        ++width;
        bits >>= 1;
    }
    return width;
}

void KqFlagType::SetShiftFromMask(uint32_t mask)
{
    // __builtin_ctz is undefined for zero, so an empty mask gets shift 0 here.
    m_shift = mask == 0 ? 0 : static_cast<int16_t>(__builtin_ctz(mask));
}

KqVector<KqFlagType *> &KqFlagType::GetStandardFlagTypes()
{
    // Filled from the start, so that fields read their standard flags even
    // before the library's start-up has run.
    static KqVector<KqFlagType *> table = [] {
        KqVector<KqFlagType *> sorted;
        // Listed in name order, because the binary search in AddToFlagTable needs a sorted table.
        for (KqFlagType *flagType : {&g_hidden, &g_nonNative, &g_readOnly, &g_required, &g_system})
            sorted.push_back(flagType);
        return sorted;
    }();
    return table;
}

void KqFlagType::AddToFlagTable(KqFlagType &flagType)
{
    KqVector<KqFlagType *> &table = GetStandardFlagTypes();
    // upper_bound puts a type behind those of equal name; duplicates are kept.
    auto position = std::upper_bound(table.begin(), table.end(), &flagType,
                                     [](const KqFlagType *left, const KqFlagType *right) {
                                         return std::strcmp(left->GetName(), right->GetName()) < 0;
                                     });
    table.insert(position, &flagType);
}

void KqFlagType::FillFlagTable()
{
    ClearFlagTable();
    for (KqFlagType *flagType : {&g_hidden, &g_required, &g_system, &g_readOnly, &g_nonNative})
        AddToFlagTable(*flagType);
}

void KqFlagType::ClearFlagTable() { GetStandardFlagTypes().clear(); }
