// One entry of a blob store's table. Its stored form is four signed 32-bit
// words: reference count (or the next descriptor of its list), offset of the
// blob's area in the store, the blob's length, and the area's size.
//
//   state               count/next   offset   length   disk space
//   in use, on disk     count >= 0   >= 4     >= 0     area size
//   in use, in memory   0            -1       >= 0     (owns the KqBlob)
//   free space          next free    >= 4     -1       area size
//   unused              next unused  -1       -1       -1
#pragma once

#include <array>
#include <cstdint>
#include <memory>

class KqBlob;
class KqOutputStreamInterface;

class KqBlobDescriptor
{
public:
    KqBlobDescriptor() = default;
    KqBlobDescriptor(const KqBlobDescriptor &) = delete;
    KqBlobDescriptor &operator=(const KqBlobDescriptor &) = delete;
    // Movable, so that a store keeps its table in one block.
    KqBlobDescriptor(KqBlobDescriptor &&) noexcept;
    KqBlobDescriptor &operator=(KqBlobDescriptor &&) noexcept;
    ~KqBlobDescriptor();

    bool GetIsInUse() const { return m_length >= 0; }
    bool GetIsInMemory() const { return m_blob != nullptr; }
    bool GetIsUnused() const { return m_length < 0 && m_offset < 0; }
    // Marks the descriptor unused (all four words -1) and drops a blob held
    // in memory.
    void MakeUnused();
    // Takes a blob held in memory; the descriptor owns it from now on.
    void TakeBlob(std::unique_ptr<KqBlob> blob);
    std::unique_ptr<KqBlob> ReleaseBlob();
    KqBlob *GetBlob() const { return m_blob.get(); }
    // Checks that the descriptor may be linked into a free or unused list.
    void CheckLinkable() const;

    // Takes the four words from their 16 stored bytes.
    void Read(const uint8_t *bytes);
    void Write(KqOutputStreamInterface &stream) const;
    // The four words as stored; a blob in use must have its area.
    std::array<int32_t, 4> StoredWords() const;

    int32_t m_countOrNext = 0;
    int32_t m_offset = 0;
    int32_t m_length = 0;
    int32_t m_diskSpace = 0;
    // Not stored: references the count let go whose records are not yet on
    // disk. The stored count keeps them, so that the records on disk keep
    // their blob should the process end before those records are written.
    int32_t m_releasesAhead = 0;
    // Not stored: the count the table on disk holds for the blob, 0 while
    // the table on disk has it unused.
    int32_t m_diskCount = 0;
    // The count as the table stores it.
    int32_t StoredCount() const { return m_countOrNext + m_releasesAhead; }

private:
    std::unique_ptr<KqBlob> m_blob;
};
