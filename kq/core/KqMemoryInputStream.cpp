/*
 * Serves reads by copying from a caller's byte block. The position never passes the block's size,
 * since Read clips its count and Skip refuses one that is too large.
 */
#include "kq/core/KqMemoryInputStream.h"

#include "kq/core/KqException.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr const char *kClass = "KqMemoryInputStream";
}

KqMemoryInputStream::KqMemoryInputStream(const unsigned char *bytes, size_t size, const char *name)
    : m_bytes(bytes), m_size(size), m_name(name)
{
}

KqString &KqMemoryInputStream::GetFileName(KqString &name)
{
    name = m_name;
    return name;
}

uint32_t KqMemoryInputStream::Read(void *buffer, uint32_t length, bool mustRead)
{
    // The minimum is taken in size_t, so a remainder above 32 bits is not truncated before the
    // comparison.
    auto count = static_cast<uint32_t>(std::min<size_t>(length, GetRemaining()));
    // A failing required read throws before anything is copied, leaving the buffer and position
    // unchanged.
    if (mustRead && count < length)
        KqThrowException("Unable to perform a required read at offset %lld of \"%s\"", kClass,
                         static_cast<long long>(m_position + count), m_name.GetCString());
    if (count > 0)
        std::memcpy(buffer, Here(), count);
    m_position += count;
    return count;
}

void KqMemoryInputStream::Skip(size_t count)
{
    if (count > GetRemaining())
        KqThrowException("Unable to perform a required read at offset %lld of \"%s\"", kClass,
                         static_cast<long long>(m_size), m_name.GetCString());
    m_position += count;
}
