/*
 * The checked and sizing calls of TStream rest on the virtual Read, Write and Seek. TMemoryStream
 * supplies these over a byte vector and a position that may lie past its end, which reading and
 * writing each allow for.
 */
#include "platform/vcl/TStream.h"

#include <algorithm>
#include <cstring>

void TStream::ReadBuffer(void *Buffer, int32_t Count)
{
    if (Count != 0 && Read(Buffer, Count) != Count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void *Buffer, int32_t Count)
{
    if (Count != 0 && Write(Buffer, Count) != Count)
        throw EWriteError("Stream write error");
}

int64_t TStream::Size()
{
    // The size is found by moving to the end, so the position has to be saved and put back.
    int64_t position = Seek(0, soCurrent);
    int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

int32_t TMemoryStream::Read(void *Buffer, int32_t Count)
{
    int64_t size = static_cast<int64_t>(m_Data.size());
    // A position past the end has to stop here, or the count below would turn negative.
    if (Count <= 0 || m_Position >= size)
        return 0;
    // With 10 bytes held and the position at 7, asking for 5 moves 3.
    int32_t n = static_cast<int32_t>(std::min<int64_t>(Count, size - m_Position));
    std::memcpy(Buffer, m_Data.data() + m_Position, static_cast<size_t>(n));
    m_Position += n;
    return n;
}

int32_t TMemoryStream::Write(const void *Buffer, int32_t Count)
{
    if (Count <= 0)
        return 0;
    int64_t end = m_Position + Count;
    // With 4 bytes held and the position at 6, writing 2 grows the data to 8 and leaves bytes 4
    // and 5 at 0.
    if (end > static_cast<int64_t>(m_Data.size()))
        m_Data.resize(static_cast<size_t>(end), 0);
    std::memcpy(m_Data.data() + m_Position, Buffer, static_cast<size_t>(Count));
    m_Position = end;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    int64_t base = Origin == soBeginning ? 0
                   : Origin == soCurrent ? m_Position
                                         : static_cast<int64_t>(m_Data.size());
    m_Position = std::max<int64_t>(0, base + Offset);
    return m_Position;
}

void TMemoryStream::SetSize(int64_t NewSize)
{
    m_Data.resize(static_cast<size_t>(std::max<int64_t>(0, NewSize)), 0);
    // Shrinking pulls the position back to the new end.
    m_Position = std::min(m_Position, static_cast<int64_t>(m_Data.size()));
}

void TMemoryStream::Clear()
{
    m_Data.clear();
    m_Position = 0;
}
