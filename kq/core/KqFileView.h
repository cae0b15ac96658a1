// One window of a mapped file: length bytes from a file offset, mapped from
// the page that holds the offset. The view's bytes begin at GetAddress() +
// GetDelta().
#pragma once

#include <cstddef>
#include <cstdint>

class KqFileMapping;

class KqFileView
{
public:
    // Maps the range (raising when it cannot) and registers with the mapping,
    // which must outlive the view.
    KqFileView(KqFileMapping &mapping, uint32_t offset, int32_t length, bool readOnly);
    virtual ~KqFileView();
    KqFileView(const KqFileView &) = delete;
    KqFileView &operator=(const KqFileView &) = delete;

    // Maps another range.
    void Reset(uint32_t offset, int32_t length);
    // Maps the same length at another offset.
    void SetOffset(uint32_t offset, bool readOnly);
    // Makes the view length bytes long from the same offset, all of them
    // within the file. Its address stays while the new length fits the
    // address room it holds; otherwise it is mapped again with room ahead
    // for as many bytes more, so that a view that follows a growing file
    // (KqFileMapping::ResizeFile) is mapped again only each time the file
    // has doubled, and the pages it holds stay mapped in between.
    void Resize(int32_t length);
    // Writes the view's changed pages to the file.
    void Flush();

    // The start of the mapped pages; null while unmapped.
    char *GetAddress() const { return m_address; }
    // The view's first byte, or null while unmapped.
    char *GetData() const { return m_address ? m_address + m_delta : nullptr; }
    uint32_t GetOffset() const { return m_offset; }
    int32_t GetLength() const { return m_length; }
    uint32_t GetDelta() const { return m_delta; }
    bool GetReadOnly() const { return m_readOnly; }
    // Set by users that lock the view's region; cleared when it is unmapped.
    bool GetHeld() const { return m_held; }
    void SetHeld(bool held) { m_held = held; }

private:
    friend class KqFileMapping;

    // A silent failure leaves the view unmapped instead of raising.
    void Map(bool silent);
    void Unmap();
    size_t MappedBytes() const;

    char *m_address = nullptr;
    uint32_t m_offset;
    int32_t m_length;
    // Address room mapped beyond the view's bytes, which its pages past the
    // end of the file never touch; 0 unless the view has been resized.
    int64_t m_room = 0;
    uint32_t m_delta = 0;
    bool m_readOnly;
    bool m_held = false;
    KqFileMapping &m_mapping;
};
