/*
 * Keeps a fixed number of raw bytes in a heap block and orders keys by them. The constructor sets
 * the length and no method here changes it, so values move in and out as exactly m_length bytes,
 * or as field parts within them. Bytes arrive from a pointer, a record, a stream or a comparable
 * key, and leave by the mirrored methods.
 */
#include "kq/index/KqRecordKeyBinary.h"

#include "kq/core/KqAlloc.h"
#include "kq/core/KqException.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/core/KqString.h"
#include "kq/file/KqRecord.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
constexpr const char *kClassName = "KqRecordKeyBinary";

// The reference form of dynamic_cast throws std::bad_cast when the other key is of another class,
// so bytes of unlike keys are not compared.
const KqRecordKeyBinary &Same(const KqRecordKey &other)
{
    return dynamic_cast<const KqRecordKeyBinary &>(other);
}

// memcmp takes bytes as unsigned, so 0x80 sorts after 0x7F.
int PlainCompare(const void *left, const void *right, uint16_t length)
{
    return std::memcmp(left, right, length);
}

unsigned char *AllocateZeroed(uint16_t length)
{
    // One byte more than asked, so that a key of length 0 still owns a block.
    auto *bytes = static_cast<unsigned char *>(KqAllocate(static_cast<int32_t>(length) + 1));
    std::memset(bytes, 0, static_cast<size_t>(length) + 1);
    return bytes;
}
} // namespace

KqRecordKeyBinary::KqRecordKeyBinary(uint16_t length, const void *bytes)
    : m_length(length), m_bytes(nullptr)
{
    KqWithCallpath("Constructor()", kClassName, [&] {
        // The block is zeroed before the optional copy, so a key made without bytes compares as
        // m_length zeros until a value is set.
        m_bytes = AllocateZeroed(m_length);
        if (bytes != nullptr)
            std::memcpy(m_bytes, bytes, m_length);
    });
}

KqRecordKeyBinary::KqRecordKeyBinary(KqRecord &record, uint16_t fieldNumber)
    : KqRecordKeyBinary(static_cast<uint16_t>(record.GetFieldLength(fieldNumber)))
{
    try {
        SetValue(record, fieldNumber);
    } catch (KqException &error) {
        KqFree(m_bytes);
        error.AddCallpath("Constructor()", kClassName);
        throw;
    }
}

// Delegates to the byte constructor, so the copy gets a block of its own and either key can be
// destroyed first.
KqRecordKeyBinary::KqRecordKeyBinary(const KqRecordKeyBinary &other)
    : KqRecordKeyBinary(other.m_length, other.m_bytes)
{
}

KqRecordKeyBinary::~KqRecordKeyBinary() { KqFree(m_bytes); }

bool KqRecordKeyBinary::IsLessThan(const KqRecordKey &other) const
{
    const KqRecordKeyBinary &right = Same(other);
    return BytesLess(m_bytes, m_length, right.m_bytes, right.m_length, PlainCompare);
}

bool KqRecordKeyBinary::IsEqualTo(const KqRecordKey &other) const
{
    const KqRecordKeyBinary &right = Same(other);
    return BytesEqual(m_bytes, m_length, right.m_bytes, right.m_length, PlainCompare);
}

KqRecordKey *KqRecordKeyBinary::Clone() const
{
    return KqWithCallpath("Clone()", kClassName, [&] { return new KqRecordKeyBinary(*this); });
}

void KqRecordKeyBinary::GetComparableKey(unsigned char *out) const
{
    // The raw bytes already sort correctly under memcmp and need no transformation. The caller's
    // buffer must hold m_length bytes; no NUL is added.
    std::memcpy(out, m_bytes, m_length);
}

void KqRecordKeyBinary::GetValue(void *out) const { std::memcpy(out, m_bytes, m_length); }

void KqRecordKeyBinary::GetValue(KqRecord &record, uint16_t fieldNumber) const
{
    KqWithCallpath("GetValue()", kClassName, [&] { record.PutBinary(fieldNumber, m_bytes); });
}

void KqRecordKeyBinary::GetValue(KqRecord &record, const KqVector<uint16_t> &fields) const
{
    KqWithCallpath("GetValue()", kClassName, [&] {
        ForEachFieldPart(record, fields, m_length, kClassName,
                         [&](uint16_t field, uint32_t offset, uint32_t) {
                             // The offset is the field's place within the key: a part at offset 4
                             // is taken from m_bytes + 4.
                             record.PutBinary(field, m_bytes + offset);
                         });
    });
}

void KqRecordKeyBinary::Read(KqInputStreamInterface &stream)
{
    // The stream holds no length, so the key must already have been constructed with the length it
    // was written with.
    KqWithCallpath("Read()", kClassName, [&] { stream.Read(m_bytes, m_length, true); });
}

void KqRecordKeyBinary::SetComparableKey(const unsigned char *in)
{
    std::memcpy(m_bytes, in, m_length);
}

void KqRecordKeyBinary::SetValue(const void *in) { std::memcpy(m_bytes, in, m_length); }

void KqRecordKeyBinary::SetValue(KqRecord &record, uint16_t fieldNumber)
{
    KqWithCallpath("SetValue()", kClassName, [&] {
        // GetBinary is told no length, so this check has to come first: with m_length 8, a 10-byte
        // field is refused instead of running past the block.
        if (record.GetFieldLength(fieldNumber) > m_length)
            KqThrowException("Key of length %u is too short for its fields", kClassName,
                             static_cast<unsigned>(m_length));
        record.GetBinary(fieldNumber, m_bytes);
    });
}

void KqRecordKeyBinary::SetValue(KqRecord &record, const KqVector<uint16_t> &fields)
{
    KqWithCallpath("SetValue()", kClassName, [&] {
        ForEachFieldPart(record, fields, m_length, kClassName,
                         [&](uint16_t field, uint32_t offset, uint32_t) {
                             record.GetBinary(field, m_bytes + offset);
                         });
    });
}

void KqRecordKeyBinary::Write(KqOutputStreamInterface &stream) const
{
    KqWithCallpath("Write()", kClassName, [&] { stream.Write(m_bytes, m_length); });
}

void KqRecordKeyBinary::Dump(KqString &out) const
{
    out << "B:0x";
    // Room for two hex digits and a NUL; the bytes 0A FF come out as B:0x0AFF.
    char hex[3];
    for (uint16_t i = 0; i < m_length; ++i) {
        std::snprintf(hex, sizeof hex, "%02X", m_bytes[i]);
        out << hex;
    }
}
