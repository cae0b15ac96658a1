// A reading stream over bytes already in memory, under a name for messages:
// a file read whole is taken apart here without a call to the system per
// value, and a reader that knows a stored object's length can take its bytes
// where they lie (Here, Skip) instead of copying them.
#pragma once

#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqString.h"

#include <cstddef>
#include <cstdint>

class KqMemoryInputStream : public KqInputStreamInterface
{
public:
    // The bytes must outlive the stream.
    KqMemoryInputStream(const unsigned char *bytes, size_t size, const char *name);

    KqString &GetFileName(KqString &name) override;
    uint32_t Read(void *buffer, uint32_t length, bool mustRead) override;

    // The unread bytes.
    const unsigned char *Here() const { return m_bytes + m_position; }
    size_t GetRemaining() const { return m_size - m_position; }
    size_t GetPosition() const { return m_position; }
    // Passes over count bytes, which must be there.
    void Skip(size_t count);

private:
    const unsigned char *m_bytes;
    size_t m_size;
    size_t m_position = 0;
    KqString m_name;
};
