// An owned, growable byte buffer: the storage under strings, record sets,
// blobs and record buffers. Its bytes come from the C runtime's realloc;
// a failed reallocation releases the allocator's emergency reserve and raises
// KqMemoryException, leaving the chunk as it was.
#pragma once

#include <cstdint>
#include <memory>

class KqResizableChunk
{
public:
    KqResizableChunk();
    explicit KqResizableChunk(int32_t size);
    KqResizableChunk(int32_t size, uint8_t fill);
    KqResizableChunk(const KqResizableChunk &other);
    KqResizableChunk &operator=(const KqResizableChunk &other);

    virtual ~KqResizableChunk();
    virtual std::unique_ptr<KqResizableChunk> Clone() const;

    uint32_t GetSize() const { return m_size; }

    // New bytes are undefined; kept bytes stay. Size 0 releases the buffer.
    void Resize(int32_t newSize);
    // Resize, then fill all bytes (fillAll) or only the bytes added.
    void ResizeChunk(int32_t newSize, bool fillAll, uint8_t fill);

    // The buffer, null while the size is 0.
    template <class T> T *AsPtr() { return reinterpret_cast<T *>(m_pBuffer); }
    template <class T> const T *AsPtr() const { return reinterpret_cast<const T *>(m_pBuffer); }
    // The byte at offset, which must lie inside the chunk.
    template <class T> T *AsPtrAtOffset(int32_t offset);
    template <class T> const T *AsPtrAtOffset(int32_t offset) const;

    // Raises unless the chunk's emptiness is what mustBeEmpty asks for.
    void CheckEmpty(bool mustBeEmpty) const;

    // Copies count bytes from source at sourceOffset to targetOffset here,
    // growing this chunk when needed. The count is cut to what the source
    // holds; the offsets are the caller's to keep within the chunks.
    void CopyFrom(const KqResizableChunk &source, int32_t count, int32_t sourceOffset,
                  int32_t targetOffset);

    // Exchanges buffers and sizes with another chunk.
    void Swap(KqResizableChunk &other);

private:
    void CheckOffset(int32_t offset, const char *method) const;

    uint8_t *m_pBuffer;
    uint32_t m_size;
};

template <> inline char *KqResizableChunk::AsPtrAtOffset<char>(int32_t offset)
{
    CheckOffset(offset, "AsPtrAtOffset<char>()");
    return reinterpret_cast<char *>(m_pBuffer + offset);
}

template <> inline const char *KqResizableChunk::AsPtrAtOffset<char>(int32_t offset) const
{
    CheckOffset(offset, "AsPtrAtOffset<char>()");
    return reinterpret_cast<const char *>(m_pBuffer + offset);
}

template <> inline void *KqResizableChunk::AsPtrAtOffset<void>(int32_t offset)
{
    CheckOffset(offset, "AsPtrAtOffset<void>()");
    return m_pBuffer + offset;
}

template <> inline const void *KqResizableChunk::AsPtrAtOffset<void>(int32_t offset) const
{
    CheckOffset(offset, "AsPtrAtOffset<void>()");
    return m_pBuffer + offset;
}
