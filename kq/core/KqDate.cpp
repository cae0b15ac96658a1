/*
 * Reduces a timestamp to its date by keeping the first eight digits and zeroing the time, so
 * "20240229134500250" is held as "20240229000000000".
 */
#include "kq/core/KqDate.h"

#include <cstring>

KqDate::KqDate(const KqTimestamp &timestamp) { SetTimestamp(timestamp); }

KqDate::~KqDate() = default;

std::unique_ptr<KqDate> KqDate::Clone() const { return std::make_unique<KqDate>(*this); }

void KqDate::SetTimestamp(const KqTimestamp &timestamp)
{
    char digits[18];
    std::memcpy(digits, timestamp.GetString(), 8);
    // Ten bytes are the nine time zeros and the terminator, which fill digits exactly.
    std::memcpy(digits + 8, "000000000", 10);
    // The timestamp holds its characters as they were taken.
    m_timestamp.SetStoredCharacters(digits);
}
