/*
 * Counts nested holds of one file region around the system calls that a derived class supplies.
 * The count changes only after such a call has returned, so a call that throws leaves it as it
 * was. Comparisons look at offset and length, not at mode or count.
 */
#include "kq/core/KqIOLock.h"

#include <cstdint>
#include <limits>

#include "kq/core/KqException.h"

namespace {
const char *const kClass = "KqIOLock";
}

KqIOLock::KqIOLock(int mode, nativeint offset, nativeint length)
    : m_mode(mode), m_offset(offset), m_length(length)
{
}

// The region is copied but not the hold: the copy must take the system lock itself.
KqIOLock::KqIOLock(const KqIOLock &other)
    : m_mode(other.m_mode), m_offset(other.m_offset), m_length(other.m_length), m_count(0)
{
}

KqIOLock::~KqIOLock() = default;

void KqIOLock::Lock()
{
    KqWithCallpath("Lock()", kClass, [&] {
        if (m_count == 0)
            TrueLock();
        ++m_count;
    });
}

bool KqIOLock::TryLock()
{
    return KqWithCallpath("TryLock()", kClass, [&] {
        if (m_count > 0) {
            ++m_count;
            return true;
        }
        if (!TrueTryLock())
            return false;
        m_count = 1;
        return true;
    });
}

bool KqIOLock::Unlock()
{
    return KqWithCallpath("Unlock()", kClass, [&] {
        if (m_count == 0)
            return true;
        if (m_count == 1)
            TrueUnlock();
        --m_count;
        return m_count == 0;
    });
}

void KqIOLock::Reset(int mode, nativeint offset, nativeint length)
{
    KqWithCallpath("Reset()", kClass, [&] {
        // One TrueUnlock is enough for several levels, since only the first took the system lock.
        // It runs while the fields still describe the held region.
        if (m_count > 0)
            TrueUnlock();
        m_mode = mode;
        m_offset = offset;
        m_length = length;
        m_count = 0;
    });
}

nativeint KqIOLock::GetEnd() const
{
    constexpr nativeint kEndOfRange = std::numeric_limits<nativeint>::max();
    // Checked addition: a range that would run past the largest position
    // (also from a negative offset) reaches the end.
    nativeint end;
    // Offset 100 with length 50 ends at 150.
    if (m_length == 0 || __builtin_add_overflow(m_offset, m_length, &end))
        return kEndOfRange;
    return end;
}

bool KqIOLock::operator<(const KqIOLock &other) const
{
    // Seen as unsigned, -1 is the largest value, so negative offsets sort after the others.
    auto offset = static_cast<uint64_t>(m_offset),
         otherOffset = static_cast<uint64_t>(other.m_offset);
    if (offset != otherOffset)
        return offset < otherOffset;
    return static_cast<uint64_t>(m_length) < static_cast<uint64_t>(other.m_length);
}

bool KqIOLock::operator==(const KqIOLock &other) const
{
    return m_offset == other.m_offset && m_length == other.m_length;
}

const char *KqIOLock::ModeName(int mode) { return mode == KQLOCK_WRITE ? "WRITE" : "READ"; }
