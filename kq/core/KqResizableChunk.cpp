/*
 * Manages one heap block and its size, where the pointer is null exactly when the size is 0.
 * Constructors, assignment and CopyFrom reach Resize through ResizeChunk, which adds the filling.
 * Resize alone reallocates, and it changes the members only once the new block is there.
 */
#include "kq/core/KqResizableChunk.h"

#include "kq/core/KqAlloc.h"
#include "kq/core/KqException.h"
#include "kq/core/KqMemoryException.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

const char kClass[] = "KqResizableChunk";

} // namespace

KqResizableChunk::KqResizableChunk() : m_pBuffer(nullptr), m_size(0) {}

// Delegating first sets the members to null and 0, which Resize reads before it allocates.
KqResizableChunk::KqResizableChunk(int32_t size) : KqResizableChunk()
{
    ResizeChunk(size, true, 0);
}

KqResizableChunk::KqResizableChunk(int32_t size, uint8_t fill) : KqResizableChunk()
{
    ResizeChunk(size, true, fill);
}

KqResizableChunk::KqResizableChunk(const KqResizableChunk &other) : KqResizableChunk()
{
    *this = other;
}

KqResizableChunk &KqResizableChunk::operator=(const KqResizableChunk &other)
{
    // Source and target of the memcpy below must not be the same buffer.
    if (this == &other)
        return *this;
    ResizeChunk(static_cast<int32_t>(other.m_size), false, 0);
    if (m_size != 0)
        std::memcpy(m_pBuffer, other.m_pBuffer, m_size);
    return *this;
}

KqResizableChunk::~KqResizableChunk() { std::free(m_pBuffer); }

std::unique_ptr<KqResizableChunk> KqResizableChunk::Clone() const
{
    return std::make_unique<KqResizableChunk>(*this);
}

void KqResizableChunk::Resize(int32_t newSize)
{
    KqWithCallpath("Resize()", kClass, [&] {
        if (static_cast<int64_t>(newSize) == static_cast<int64_t>(m_size))
            return;
        if (newSize < 0)
            KqThrowException("lNewSize, value %d, must be non-negative.", kClass, newSize);
        // Size 0 is kept away from realloc, whose null result would otherwise read as a failure.
        if (newSize == 0) {
            std::free(m_pBuffer);
            m_pBuffer = nullptr;
            m_size = 0;
            return;
        }
        // The result stays in a local until it is known: a failed realloc leaves the old block
        // valid, and m_pBuffer must still own it.
        void *grown = nullptr;
        if (!kq_alloc_detail::HeapRefuses(static_cast<size_t>(newSize)))
            grown = std::realloc(m_pBuffer, static_cast<size_t>(newSize));
        if (grown == nullptr) {
            KqReleaseEmergencyReserve();
            char message[128];
            std::snprintf(message, sizeof message,
                          "Could not reallocate chunk - tried to allocate %d bytes.", newSize);
            throw KqMemoryException(message);
        }
        m_pBuffer = static_cast<uint8_t *>(grown);
        m_size = static_cast<uint32_t>(newSize);
    });
}

void KqResizableChunk::ResizeChunk(int32_t newSize, bool fillAll, uint8_t fill)
{
    KqWithCallpath("ResizeChunk()", kClass, [&] {
        // Taken before Resize overwrites m_size. Growing from 4 to 10 without fillAll fills the 6
        // bytes from offset 4; shrinking fills none.
        uint32_t oldSize = m_size;
        Resize(newSize);
        if (m_size == 0)
            return;
        if (fillAll)
            std::memset(m_pBuffer, fill, m_size);
        else if (m_size > oldSize)
            std::memset(m_pBuffer + oldSize, fill, m_size - oldSize);
    });
}

void KqResizableChunk::CheckOffset(int32_t offset, const char *method) const
{
    // With 8 bytes, offsets 0 to 7 pass and 8 raises; an empty chunk refuses every offset.
    if (offset < 0 || static_cast<uint32_t>(offset) >= m_size) {
        KqWithCallpath(method, kClass, [&] {
            // The message names the size itself as the upper bound.
            KqThrowException("index (value=%d) is out of range [%d, %d]", kClass, offset, 0,
                             static_cast<int32_t>(m_size));
        });
    }
}

void KqResizableChunk::CheckEmpty(bool mustBeEmpty) const
{
    if (mustBeEmpty && m_size != 0)
        KqThrowException("chunk must be empty", kClass);
    if (!mustBeEmpty && m_size == 0)
        KqThrowException("chunk must not be empty", kClass);
}

void KqResizableChunk::CopyFrom(const KqResizableChunk &source, int32_t count, int32_t sourceOffset,
                                int32_t targetOffset)
{
    // Signed and wide, so that an offset past the source's end gives a negative count and nothing
    // is copied. With 10 bytes, offset 7 and count 5, 3 are left to copy.
    int64_t available = static_cast<int64_t>(source.m_size) - sourceOffset;
    if (count > available)
        count = static_cast<int32_t>(available);
    if (count <= 0)
        return;
    // A target of 4 bytes taking 3 at offset 6 grows to 9, and the gap at 4 and 5 becomes zero.
    if (static_cast<int64_t>(m_size) - targetOffset < count)
        ResizeChunk(targetOffset + count, false, 0);
    // The source may be this chunk, so ranges can overlap, and both pointers are read only after
    // the resize, which may move the buffer.
    std::memmove(m_pBuffer + targetOffset, source.m_pBuffer + sourceOffset,
                 static_cast<size_t>(count));
}

// No bytes are copied and nothing is allocated; KqSet::PrivateExpand uses this to take over its
// decoded bitmap, leaving the old code to be freed with the local chunk.
void KqResizableChunk::Swap(KqResizableChunk &other)
{
    std::swap(m_pBuffer, other.m_pBuffer);
    std::swap(m_size, other.m_size);
}
