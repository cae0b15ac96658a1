/*
 * Keeps a record as a single byte vector, so reading, writing and clearing act on the whole image
 * at once. Field access goes through CallerBytes, which refuses a null caller's buffer and then
 * asks the format's OwnBytes for the field's place and length. The put methods call MarkPresent
 * after the copy, so a refused call marks nothing.
 */
#include "kq/clustered/KqImageRecord.h"

#include "kq/core/KqException.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"

#include <algorithm>
#include <cstring>

KqImageRecord::KqImageRecord(KqPointerVector<KqField> &fields, KqBlobFile *blobFile,
                             const char *className, size_t length)
    : KqFileRecord(fields, blobFile), m_buffer(length, 0), m_className(className)
{
}

KqImageRecord::~KqImageRecord() = default;

void KqImageRecord::Clear() { std::fill(m_buffer.begin(), m_buffer.end(), 0); }

uint8_t *KqImageRecord::CallerBytes(uint16_t fieldNumber, const void *callers, int32_t &length)
{
    if (callers == nullptr)
        KqThrowException("Invalid (null) parameter", m_className);
    return OwnBytes(fieldNumber, length);
}

// The caller's buffer must hold the field's full length, because that many bytes are copied
// whatever the value is.
void KqImageRecord::GetBinary(uint16_t fieldNumber, void *buffer)
{
    KqWithCallpath("GetBinary()", m_className, [&] {
        int32_t length = 0;
        const uint8_t *from = CallerBytes(fieldNumber, buffer, length);
        std::memcpy(buffer, from, static_cast<size_t>(length));
    });
}

void KqImageRecord::PutBinary(uint16_t fieldNumber, const void *bytes)
{
    KqWithCallpath("PutBinary()", m_className, [&] {
        int32_t length = 0;
        uint8_t *to = CallerBytes(fieldNumber, bytes, length);
        std::memcpy(to, bytes, static_cast<size_t>(length));
        MarkPresent(fieldNumber);
    });
}

void KqImageRecord::PutAlpha(uint16_t fieldNumber, const char *text)
{
    KqWithCallpath("PutAlpha()", m_className, [&] {
        int32_t length = 0;
        uint8_t *to = CallerBytes(fieldNumber, text, length);
        // The text needs a NUL only when it is shorter than the field. In a field of 5 bytes "AB"
        // gives 2 bytes and 3 zeros, while "ABCDEFG" is cut to "ABCDE".
        size_t used = strnlen(text, static_cast<size_t>(length));
        std::memcpy(to, text, used);
        std::memset(to + used, 0, static_cast<size_t>(length) - used);
        MarkPresent(fieldNumber);
    });
}

void KqImageRecord::SetRecordData(const void *data)
{
    std::memcpy(m_buffer.data(), data, m_buffer.size());
}

void KqImageRecord::GetRecordData(void *data)
{
    std::memcpy(data, m_buffer.data(), m_buffer.size());
}

void KqImageRecord::ReadRecord(KqInputStreamInterface &stream)
{
    // A short image is read beside the record and taken whole once it is
    // complete; a long one goes the common way.
    constexpr size_t kLocal = 512;
    // The stack buffer holds 512 bytes, so an image of 512 still goes through it and one of 513
    // does not.
    if (m_buffer.size() > kLocal) {
        KqFileRecord::ReadRecord(stream);
        return;
    }
    KqWithStdCallpath("ReadRecord()", "KqFileRecord", [&] {
        uint8_t bytes[kLocal];
        stream.Read(bytes, static_cast<uint32_t>(m_buffer.size()), true);
        std::memcpy(m_buffer.data(), bytes, m_buffer.size());
    });
}

void KqImageRecord::WriteRecord(KqOutputStreamInterface &stream)
{
    KqWithStdCallpath("WriteRecord()", "KqFileRecord", [&] {
        stream.Write(m_buffer.data(), static_cast<uint32_t>(m_buffer.size()));
    });
}
