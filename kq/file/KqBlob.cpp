/*
 * Keeps a growable run of bytes in memory behind the file interface. Read and Write work at
 * m_position and move it, while ReadFrom and WriteTo take an offset and leave the position alone.
 * A seek may go past the end without changing the length: a read there finds nothing, and a write
 * there grows the blob first. SetBlob, Truncate64 and the Read that takes a stream put the
 * position back to 0.
 */
#include "kq/file/KqBlob.h"

#include "kq/core/KqIO.h"
#include "kq/core/KqIOLock.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr const char *kClassName = "KqBlob";
constexpr const char *kShortRead =
    "Could not read %u bytes at position %u; only %u bytes in the buffer at that point";
} // namespace

KqBlob::KqBlob(const void *bytes, uint32_t length) : m_name("BLOB()")
{
    KqWithCallpath("Constructor()", kClassName, [&] { SetBlob(bytes, length); });
}

// The copy takes the position too, so a blob from Clone() reads on from where this one stood.
KqBlob::KqBlob(const KqBlob &other)
    : KqIOInterface(other), m_bytes(other.m_bytes), m_position(other.m_position),
      m_name(other.m_name)
{
}

KqBlob::~KqBlob() = default;

void KqBlob::SetBlob(const void *bytes, uint32_t length)
{
    KqWithCallpath("SetBlob()", kClassName, [&] {
        m_bytes.ResizeChunk(GetLongRepresentationOfNativeint(length), true, 0);
        // memcpy needs valid pointers even for a length of 0, so it is skipped for an empty blob.
        if (bytes != nullptr && length != 0)
            std::memcpy(m_bytes.AsPtr<unsigned char>(), bytes, length);
        m_position = 0;
    });
}

// Only lengthens: a write that ends inside the blob leaves its length as it is. The length is
// 64-bit because a 32-bit position plus a 32-bit count can pass 4294967295.
void KqBlob::GrowTo(uint64_t length)
{
    if (length > GetLength())
        m_bytes.ResizeChunk(GetLongRepresentationOfNativeint(static_cast<nativeint>(length)), false,
                            0);
}

uint32_t KqBlob::Read(void *buffer, uint32_t length, bool mustRead)
{
    return KqWithCallpath("Read()", kClassName, [&] {
        // Past the end the plain subtraction would wrap to a huge unsigned number, so 0 is taken.
        // With 10 bytes and the position at 8, a read of 5 gets 2 and moves to 10; with mustRead
        // it throws and the position stays at 8.
        uint32_t available = m_position < GetLength() ? GetLength() - m_position : 0;
        uint32_t count = std::min(available, length);
        if (mustRead && count != length)
            KqThrowException(kShortRead, kClassName, length, m_position, count);
        if (count != 0)
            std::memcpy(buffer, GetBytes() + m_position, count);
        m_position += count;
        return count;
    });
}

void KqBlob::Write(const void *buffer, uint32_t length)
{
    KqWithCallpath("Write()", kClassName, [&] {
        // After a seek to 12 in a blob of 10 bytes, a write of 4 grows it to 16, and bytes 10 and
        // 11 become part of the blob.
        GrowTo(static_cast<uint64_t>(m_position) + length);
        if (length != 0)
            std::memcpy(m_bytes.AsPtr<unsigned char>() + m_position, buffer, length);
        m_position += length;
    });
}

KqIOInterface *KqBlob::Clone()
{
    return KqWithStdCallpath("Clone()", kClassName, [&] { return new KqBlob(*this); });
}

KqIOInterface *KqBlob::Clone(const char *, int)
{
    return KqWithStdCallpath("Clone()", kClassName, [] { return new KqBlob(); });
}

void KqBlob::Open(const char *name, int)
{
    KqWithCallpath("Open()", kClassName, [&] {
        KqIO file(name, KQIO_READ | KQIO_SHARE_READ | KQIO_SHARE_WRITE);
        // The size is taken and the bytes are read under one read lock, since the file is opened
        // shared with writers. Both ways out release it.
        file.Lock(KQLOCK_READ, 0, 0);
        try {
            int32_t size = GetLongRepresentationOfNativeint(file.GetFileSize64());
            m_bytes.ResizeChunk(size, true, 0);
            if (size != 0)
                file.Read(m_bytes.AsPtr<unsigned char>(), static_cast<uint32_t>(size), true);
        } catch (...) {
            file.UnLock(KQLOCK_READ, 0, 0);
            throw;
        }
        file.UnLock(KQLOCK_READ, 0, 0);
        // Reached only once the whole file was read, so a failed open leaves the old name.
        m_name = "BLOB(";
        m_name << name << ")";
    });
}

uint32_t KqBlob::ReadFrom(nativeint offset, void *buffer, uint32_t length, bool mustRead)
{
    return KqWithCallpath("ReadFrom()", kClassName, [&] {
        if (offset < 0)
            KqThrowException("invalid position: %ld", kClassName, static_cast<long>(offset));
        // An offset equal to the length passes and reads 0 bytes; one past it throws even without
        // mustRead, where Read would answer 0.
        if (offset > static_cast<nativeint>(GetLength()))
            KqThrowException("Offset is past the end of allocated memory", kClassName);
        uint32_t start = static_cast<uint32_t>(offset);
        uint32_t count = std::min(GetLength() - start, length);
        if (mustRead && count != length)
            KqThrowException(kShortRead, kClassName, length, start, count);
        if (count != 0)
            std::memcpy(buffer, GetBytes() + start, count);
        return count;
    });
}

void KqBlob::WriteTo(nativeint offset, const void *buffer, uint32_t length)
{
    KqWithCallpath("WriteTo()", kClassName, [&] {
        if (offset < 0)
            KqThrowException("invalid position: %ld", kClassName, static_cast<long>(offset));
        if (offset >= (static_cast<nativeint>(1) << 32))
            KqThrowException("KqResizableChunk only supports 32-bit offsets", kClassName);
        GrowTo(static_cast<uint64_t>(offset) + length);
        if (length != 0)
            std::memcpy(m_bytes.AsPtr<unsigned char>() + offset, buffer, length);
    });
}

void KqBlob::Seek64Absolute(nativeint position)
{
    KqWithCallpath("Seek64Absolute()", kClassName, [&] {
        int32_t target = GetLongRepresentationOfNativeint(position);
        if (target < 0)
            KqThrowException("Cannot seek to %d from the beginning of the chunk", kClassName,
                             target);
        m_position = static_cast<uint32_t>(target);
    });
}

nativeint KqBlob::Seek64FromCurrent(nativeint distance)
{
    return KqWithCallpath("Seek64FromCurrent()", kClassName, [&] {
        int32_t d = GetLongRepresentationOfNativeint(distance);
        // Widened to 64 bits because the lowest distance, -2147483648, has no positive 32-bit
        // counterpart. From position 5, -5 leads to 0 and -6 throws.
        if (d < 0 && static_cast<int64_t>(m_position) < -static_cast<int64_t>(d))
            KqThrowException("Cannot seek to %d from offset %u, before beginning of the chunk",
                             kClassName, d, m_position);
        m_position = static_cast<uint32_t>(static_cast<int64_t>(m_position) + d);
        return static_cast<nativeint>(m_position);
    });
}

nativeint KqBlob::Seek64FromEnd(nativeint distance)
{
    return KqWithCallpath("Seek64FromEnd()", kClassName, [&] {
        int32_t d = GetLongRepresentationOfNativeint(distance);
        if (d < 0 && static_cast<int64_t>(GetLength()) < -static_cast<int64_t>(d))
            KqThrowException("Cannot seek to %d from end of the chunk, only %u bytes available",
                             kClassName, d, GetLength());
        // The distance is added to the length: in a blob of 10 bytes, -3 leads to 7 and 2 leads to
        // 12, past the end.
        m_position = static_cast<uint32_t>(static_cast<int64_t>(GetLength()) + d);
        return static_cast<nativeint>(m_position);
    });
}

void KqBlob::Truncate64(nativeint count)
{
    KqWithCallpath("Truncate()", kClassName, [&] {
        if (count < INT32_MIN || count > INT32_MAX)
            KqThrowException("Blob cannot be more than %ld bytes", kClassName, 2147483647L);
        int32_t cut = static_cast<int32_t>(count);
        // A count of 0 is a case of its own and empties the blob; a count of 3 leaves 7 of 10
        // bytes.
        int64_t newLength = cut == 0 ? 0 : static_cast<int64_t>(GetLength()) - cut;
        m_bytes.Resize(static_cast<int32_t>(std::max<int64_t>(newLength, INT32_MIN)));
        m_position = 0;
    });
}

void KqBlob::Read(KqInputStreamInterface &stream, uint32_t length)
{
    KqWithCallpath("Read()", kClassName, [&] {
        m_bytes.ResizeChunk(GetLongRepresentationOfNativeint(length), true, 0);
        if (length != 0)
            stream.Read(m_bytes.AsPtr<unsigned char>(), length, true);
        m_position = 0;
    });
}

void KqBlob::Write(KqOutputStreamInterface &stream)
{
    KqWithCallpath("Write()", kClassName, [&] {
        // The whole blob goes out wherever the position is, and the position does not move; an
        // empty blob makes no call on the stream.
        if (GetLength() != 0)
            stream.Write(GetBytes(), GetLength());
    });
}
