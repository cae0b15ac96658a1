// A named flag of a field: one bit, or a group of adjacent bits holding a
// small number. Five standard flag types exist for the whole run; a data file
// may define more of its own in its structure file.
#pragma once

#include "kq/core/KqArrayPointerObject.h"
#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"

#include <cstdint>

class KqFlagType : public KqArrayPointerObject
{
public:
    // The standard flag bits of a field's standard flag word.
    static constexpr uint32_t kHidden = 1;
    static constexpr uint32_t kRequired = 2;
    static constexpr uint32_t kSystem = 4;
    static constexpr uint32_t kReadOnly = 8;
    static constexpr uint32_t kNonNativeDataSource = 16;

    KqFlagType(const char *name, const char *description, uint32_t mask, bool standard);
    KqFlagType(const KqFlagType &other) = default;
    KqFlagType &operator=(const KqFlagType &other) = default;
    ~KqFlagType() override;

    const char *GetName() const { return m_name; }
    const char *GetDescription() const { return m_description; }
    uint32_t GetMask() const { return m_mask; }
    int16_t GetShift() const { return m_shift; }
    bool GetIsStandard() const { return m_standard; }
    // Bit positions up to the highest set bit of the mask shifted down.
    int16_t GetWidth() const;
    bool GetIsOneBit() const { return (m_mask >> m_shift) == 1; }
    void SetShiftFromMask(uint32_t mask);

    // The library's table of flag types, sorted by name (byte-wise). It does
    // not own its members. Start-up fills it with the standard flag types.
    static KqVector<KqFlagType *> &GetStandardFlagTypes();
    static void AddToFlagTable(KqFlagType &flagType);
    static void FillFlagTable();
    static void ClearFlagTable();

private:
    KqString m_description;
    KqString m_name;
    uint32_t m_mask;
    int16_t m_shift;
    bool m_standard;
};
