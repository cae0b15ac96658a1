// A stream over bytes in memory, for tests of the typed readers and writers
// and of the objects that stream themselves.
#pragma once

#include "kq/core/KqException.h"
#include "kq/core/KqStreamInterface.h"
#include "kq/core/KqString.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Reads and writes share one position, which starts at 0 and moves past whatever was transferred.
// Writes to a stream built from bytes therefore overwrite from the front, and a test must call
// Rewind() before reading back what it wrote.
class MemoryStream : public KqStreamInterface
{
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<unsigned char> bytes) : m_bytes(std::move(bytes)) {}
    explicit MemoryStream(const std::string &text) : m_bytes(text.begin(), text.end()) {}

    KqString &GetFileName(KqString &name) override
    {
        name = "memory";
        return name;
    }

    uint32_t Read(void *buffer, uint32_t length, bool mustRead) override
    {
        // Cannot wrap below zero: no method moves the position past the end of the bytes.
        size_t available = m_bytes.size() - m_position;
        uint32_t count = static_cast<uint32_t>(std::min<size_t>(length, available));
        if (count > 0)
            std::memcpy(buffer, m_bytes.data() + m_position, count);
        m_position += count;
        // The position has already moved, so the message gives where the data ran out: asking for
        // 8 bytes at 0 of 3 reports offset 3.
        if (mustRead && count < length)
            KqGenerateException("Unable to perform a required read at offset %ld of \"%s\"",
                                "MemoryStream", static_cast<long>(m_position), "memory");
        return count;
    }

    void Write(const void *buffer, uint32_t length) override
    {
        const unsigned char *bytes = static_cast<const unsigned char *>(buffer);
        // Grows only past the end, so an overwrite in the middle keeps the tail: with 10 bytes and
        // position 4, writing 3 leaves 10, writing 8 makes 12.
        if (m_position + length > m_bytes.size())
            m_bytes.resize(m_position + length);
        std::copy(bytes, bytes + length, m_bytes.begin() + static_cast<std::ptrdiff_t>(m_position));
        m_position += length;
    }

    const std::vector<unsigned char> &Bytes() const { return m_bytes; }
    std::string Text() const { return std::string(m_bytes.begin(), m_bytes.end()); }
    size_t Position() const { return m_position; }
    void Rewind() { m_position = 0; }

private:
    std::vector<unsigned char> m_bytes;
    size_t m_position = 0;
};
