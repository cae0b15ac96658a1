/*
 * Keeps the built-in field types in one constant table and looks them up by position or by letter.
 * Both lookups return pointers into that table, so a caller must not delete them, and null when
 * nothing matches.
 */
#include "kq/file/KqFieldType.h"

#include <cfloat>

namespace {

// The row order is part of the interface, since GetBuiltIn counts rows from 0: index 2 gives 'I'.
const KqFieldType g_types[KqFieldType::kNumBuiltIn] = {
    {'A', false, 0, 255, true, "Alpha"},
    {'Y', false, 0, 255, true, "Binary"},
    {'I', true, -2147483648.0, 2147483647.0, true, "Long"},
    {'S', true, -32768, 32767, true, "Short"},
    {'U', true, 0, 65535, true, "Unsigned Short"},
    {'W', true, 0, 4294967295.0, true, "Unsigned Long"},
    // The lower bound is the smallest positive double, as stored files expect.
    {'N', true, DBL_MIN, DBL_MAX, true, "Number"},
    {'D', false, 8, 8, true, "Date"},
    {'T', false, 9, 9, true, "Time"},
    {'@', false, 17, 17, true, "Timestamp"},
    {'L', true, 0, 1, false, "Boolean"},
    {'B', false, 0, 4294967295.0, true, "Blob"},
};

} // namespace

KqFieldType::KqFieldType(char letter, bool numeric, double lowerBound, double upperBound, bool last,
                         const char *name)
    : m_numeric(numeric), m_letter(letter), m_name(name), m_lowerBound(lowerBound),
      m_upperBound(upperBound), m_last(last)
{
}

KqFieldType::~KqFieldType() = default;

const KqFieldType *KqFieldType::GetBuiltIn(int index)
{
    return index >= 0 && index < kNumBuiltIn ? &g_types[index] : nullptr;
}

const KqFieldType *KqFieldType::Find(char letter)
{
    // Letters are compared exactly, so 'a' does not find the row of 'A'.
    for (const KqFieldType &type : g_types) {
        if (type.GetLetter() == letter)
            return &type;
    }
    return nullptr;
}
