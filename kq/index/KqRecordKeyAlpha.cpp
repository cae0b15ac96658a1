/*
 * Holds a text as a fixed number of bytes, m_length, padded with NULs and closed by one more.
 * Comparisons, the comparable encoding and the stream form cover just the m_length bytes, padding
 * included. Short texts live in m_short inside the object and longer ones in allocated memory,
 * with m_text pointing at either. A key over several fields keeps each at a fixed offset, handed
 * out by ForEachFieldPart.
 */
#include "kq/index/KqRecordKeyAlpha.h"

#include "kq/core/KqAlloc.h"
#include "kq/core/KqException.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/core/KqString.h"
#include "kq/file/KqRecord.h"

#include <cstring>
#include <vector>

namespace {
constexpr const char *kClassName = "KqRecordKeyAlpha";

// A key of another class raises std::bad_cast here, which KqMultiRecordKey::FindFirstNotEqual
// turns into a readable error.
const KqRecordKeyAlpha &Same(const KqRecordKey &other)
{
    return dynamic_cast<const KqRecordKeyAlpha &>(other);
}

int PlainCompare(const void *left, const void *right, uint16_t length)
{
    return std::memcmp(left, right, length);
}

int FoldedCompare(const void *left, const void *right, uint16_t length)
{
    return KqRecordKeyAlpha::AltCompare(static_cast<const char *>(left),
                                        static_cast<const char *>(right), length);
}
} // namespace

void KqRecordKeyAlpha::AllocateText()
{
    // The extra byte is for the closing NUL, so m_short serves texts of up to sizeof m_short - 1
    // bytes.
    m_text = static_cast<size_t>(m_length) + 1 <= sizeof m_short
                 ? m_short
                 : static_cast<char *>(KqAllocate(static_cast<int32_t>(m_length) + 1));
}

KqRecordKeyAlpha::KqRecordKeyAlpha(uint16_t length, const char *text)
    : m_text(nullptr), m_length(length)
{
    KqWithCallpath("Constructor()", kClassName, [&] {
        AllocateText();
        std::memset(m_text, 0, static_cast<size_t>(m_length) + 1);
        if (text != nullptr)
            SetValue(text);
    });
}

KqRecordKeyAlpha::KqRecordKeyAlpha(KqRecord &record, uint16_t fieldNumber)
    : KqRecordKeyAlpha(static_cast<uint16_t>(record.GetFieldLength(fieldNumber)))
{
    // The key is whole once the constructor it hands on to returns: should
    // the value fail, the destructor frees the text.
    try {
        SetValue(record, fieldNumber);
    } catch (KqException &error) {
        error.AddCallpath("Constructor()", kClassName);
        throw;
    }
}

KqRecordKeyAlpha::KqRecordKeyAlpha(const KqRecordKeyAlpha &other)
    : KqRecordKey(other), m_text(nullptr), m_length(other.m_length)
{
    KqWithCallpath("Constructor()", kClassName, [&] {
        // The copy needs room of its own: taking over the pointer would leave it pointing into the
        // other key or freeing the same memory twice.
        AllocateText();
        std::memcpy(m_text, other.m_text, static_cast<size_t>(m_length) + 1);
    });
}

KqRecordKeyAlpha::~KqRecordKeyAlpha()
{
    // The address tells where the text lives; m_short is part of the object and must not go to
    // KqFree.
    if (m_text != m_short)
        KqFree(m_text);
}

bool KqRecordKeyAlpha::IsLessThan(const KqRecordKey &other) const
{
    const KqRecordKeyAlpha &right = Same(other);
    // For "ab" in a 2-byte key against "abc" in a 3-byte key, the 2 common bytes tie and the
    // shorter key is less.
    return BytesLess(m_text, m_length, right.m_text, right.m_length, PlainCompare);
}

bool KqRecordKeyAlpha::IsEqualTo(const KqRecordKey &other) const
{
    const KqRecordKeyAlpha &right = Same(other);
    return BytesEqual(m_text, m_length, right.m_text, right.m_length, PlainCompare);
}

int KqRecordKeyAlpha::AltCompare(const char *left, const char *right, uint16_t length)
{
    for (uint16_t i = 0; i < length; ++i) {
        // The bytes go through unsigned char, as in memcmp; plain char may be signed and would put
        // bytes from 128 up first.
        unsigned char a = Fold(static_cast<unsigned char>(left[i]));
        unsigned char b = Fold(static_cast<unsigned char>(right[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}

bool KqRecordKeyAlpha::IsAltLessThan(const KqRecordKey &other) const
{
    const KqRecordKeyAlpha &right = Same(other);
    return BytesLess(m_text, m_length, right.m_text, right.m_length, FoldedCompare);
}

bool KqRecordKeyAlpha::IsAltEqualTo(const KqRecordKey &other) const
{
    const KqRecordKeyAlpha &right = Same(other);
    return BytesEqual(m_text, m_length, right.m_text, right.m_length, FoldedCompare);
}

KqRecordKey *KqRecordKeyAlpha::Clone() const
{
    return KqWithCallpath("Clone()", kClassName, [&] { return new KqRecordKeyAlpha(*this); });
}

void KqRecordKeyAlpha::GetComparableKey(unsigned char *out) const
{
    // The closing NUL stays out. Between keys of one length the padding puts a shorter text first,
    // as "ab" and a NUL come before "abc".
    std::memcpy(out, m_text, m_length);
}

void KqRecordKeyAlpha::GetValue(void *out) const
{
    std::memcpy(out, m_text, static_cast<size_t>(m_length) + 1);
}

void KqRecordKeyAlpha::GetValue(KqRecord &record, uint16_t fieldNumber) const
{
    KqWithCallpath("GetValue()", kClassName, [&] { record.PutAlpha(fieldNumber, m_text); });
}

void KqRecordKeyAlpha::GetValue(KqRecord &record, const KqVector<uint16_t> &fields) const
{
    KqWithCallpath("GetValue()", kClassName, [&] {
        std::vector<char> part;
        ForEachFieldPart(record, fields, m_length, kClassName,
                         [&](uint16_t field, uint32_t offset, uint32_t width) {
                             // A field that fills its width has no NUL after it in m_text, so each
                             // part is copied out and closed before PutAlpha takes it.
                             part.assign(m_text + offset, m_text + offset + width);
                             part.push_back('\0');
                             record.PutAlpha(field, part.data());
                         });
    });
}

void KqRecordKeyAlpha::Read(KqInputStreamInterface &stream)
{
    KqWithCallpath("Read()", kClassName, [&] {
        // The stream holds the bare m_length bytes that Write puts out, with no length in front,
        // so this key must already have the writer's length.
        stream.Read(m_text, m_length, true);
        m_text[m_length] = '\0';
    });
}

void KqRecordKeyAlpha::SetComparableKey(const unsigned char *in)
{
    std::memcpy(m_text, in, m_length);
    m_text[m_length] = '\0';
}

void KqRecordKeyAlpha::SetValue(const void *in)
{
    const char *text = static_cast<const char *>(in);
    // For a length of 5 and the text "ab", 2 bytes are copied and 6 - 2 = 4 are zeroed, so nothing
    // of a longer earlier value is left to disturb comparisons. The strnlen bound cuts longer
    // texts and lets a source of m_length bytes lack a NUL.
    size_t taken = text != nullptr ? strnlen(text, m_length) : 0;
    std::memcpy(m_text, text, taken);
    std::memset(m_text + taken, 0, static_cast<size_t>(m_length) + 1 - taken);
}

void KqRecordKeyAlpha::SetValue(KqRecord &record, uint16_t fieldNumber)
{
    KqWithCallpath("SetValue()", kClassName, [&] {
        KqVector<uint16_t> fields;
        fields.push_back(fieldNumber);
        SetValue(record, fields);
    });
}

void KqRecordKeyAlpha::SetValue(KqRecord &record, const KqVector<uint16_t> &fields)
{
    KqWithCallpath("SetValue()", kClassName, [&] {
        // Each field's text is NUL-padded to its width, so that the fields
        // after it keep their places and every byte takes part in the order.
        std::memset(m_text, 0, static_cast<size_t>(m_length) + 1);
        std::vector<char> part;
        ForEachFieldPart(record, fields, m_length, kClassName,
                         [&](uint16_t field, uint32_t offset, uint32_t width) {
                             // Fields of 3 and 4 bytes holding "ab" and "xyz" give ab, NUL, xyz,
                             // NUL in a 7-byte key. The detour through a buffer of width + 1 gives
                             // GetAlpha room for a NUL that must not land on the next field's
                             // first byte.
                             part.assign(width + 1, '\0');
                             record.GetAlpha(field, part.data(), width + 1, true);
                             std::memcpy(m_text + offset, part.data(), strnlen(part.data(), width));
                         });
    });
}

void KqRecordKeyAlpha::Write(KqOutputStreamInterface &stream) const
{
    KqWithCallpath("Write()", kClassName, [&] { stream.Write(m_text, m_length); });
}

void KqRecordKeyAlpha::Dump(KqString &out) const { out << "A:" << m_text; }
