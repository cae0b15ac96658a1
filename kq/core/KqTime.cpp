/*
 * Reduces a timestamp to its time of day by overwriting the date digits.
 */
#include "kq/core/KqTime.h"

#include <cstring>

KqTime::KqTime(const KqTimestamp &timestamp) { SetTimestamp(timestamp); }

KqTime::~KqTime() = default;

std::unique_ptr<KqTime> KqTime::Clone() const { return std::make_unique<KqTime>(*this); }

void KqTime::SetTimestamp(const KqTimestamp &timestamp)
{
    char digits[18];
    std::memcpy(digits, "00010101", 8);
    // Ten bytes from offset 8: nine digits of hour to millisecond, then the terminating null.
    std::memcpy(digits + 8, timestamp.GetString() + 8, 10);
    // The timestamp holds its characters as they were taken.
    m_timestamp.SetStoredCharacters(digits);
}
