/*
 * Implements the numeric key template through families of small overloads, one overload per value
 * type, so that each template method is written once and the type of m_value picks the conversion.
 * Ordered and FromOrdered turn a value into an unsigned code that sorts like it and back; the
 * comparable-key methods only split that code into bytes and join them. The other families choose
 * the record accessor, the stream call and the printed form. The explicit instantiations at the
 * end produce the code for the supported types.
 */
#include "kq/index/KqRecordKeyNumeric.h"

#include "kq/core/KqException.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/core/KqString.h"
#include "kq/file/KqRecord.h"

#include <cstdio>

namespace {
constexpr const char *kClassName = "KqRecordKeyNumeric";

// The order-preserving unsigned form of each value type.
uint64_t Ordered(int16_t value) { return static_cast<uint16_t>(value) ^ 0x8000u; }
uint64_t Ordered(uint16_t value) { return value; }
// Flipping the sign bit moves negatives below positives: -1 becomes 0x7FFFFFFF, 0 becomes
// 0x80000000 and 1 becomes 0x80000001.
uint64_t Ordered(int32_t value) { return static_cast<uint32_t>(value) ^ 0x80000000u; }
uint64_t Ordered(uint32_t value) { return value; }
uint64_t Ordered(bool value) { return value ? 1 : 0; }
// Inverting a negative reverses its magnitude order: -2.0 gives 0x3FFFFFFFFFFFFFFF, -1.0 gives
// 0x400FFFFFFFFFFFFF, and 1.0 gives 0xBFF0000000000000, so they sort in that order. OrderedBits in
// the header uses the same formula to compare NaNs; the two must change together, or the keys and
// their encodings would order NaNs differently.
uint64_t Ordered(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x8000000000000000ull) != 0 ? ~bits : bits | 0x8000000000000000ull;
}

// The same XOR undoes itself: 0x7FFF becomes 0xFFFF, which is -1 as int16.
void FromOrdered(uint64_t code, int16_t &value)
{
    value = static_cast<int16_t>(static_cast<uint16_t>(code ^ 0x8000u));
}
void FromOrdered(uint64_t code, uint16_t &value) { value = static_cast<uint16_t>(code); }
void FromOrdered(uint64_t code, int32_t &value)
{
    value = static_cast<int32_t>(static_cast<uint32_t>(code ^ 0x80000000u));
}
void FromOrdered(uint64_t code, uint32_t &value) { value = static_cast<uint32_t>(code); }
void FromOrdered(uint64_t code, bool &value) { value = code != 0; }
void FromOrdered(uint64_t code, double &value)
{
    // A set top bit marks a value that was not negative, whose sign bit is cleared again;
    // otherwise all 64 bits were inverted and are inverted back.
    uint64_t bits = (code & 0x8000000000000000ull) != 0 ? code & ~0x8000000000000000ull : ~code;
    std::memcpy(&value, &bits, sizeof value);
}

// The key's value type selects the accessor, not the field's own type, so the key must be created
// with the type that suits the field.
void FromRecord(KqRecord &record, uint16_t field, int16_t &value)
{
    value = record.GetShort(field);
}
void FromRecord(KqRecord &record, uint16_t field, uint16_t &value)
{
    value = record.GetUnsignedShort(field);
}
void FromRecord(KqRecord &record, uint16_t field, int32_t &value) { value = record.GetLong(field); }
void FromRecord(KqRecord &record, uint16_t field, uint32_t &value)
{
    value = record.GetUnsignedLong(field);
}
void FromRecord(KqRecord &record, uint16_t field, double &value)
{
    value = record.GetNumber(field);
}
void FromRecord(KqRecord &record, uint16_t field, bool &value) { value = record.GetBoolean(field); }

void ToRecord(KqRecord &record, uint16_t field, int16_t value) { record.PutShort(field, value); }
void ToRecord(KqRecord &record, uint16_t field, uint16_t value)
{
    record.PutUnsignedShort(field, value);
}
void ToRecord(KqRecord &record, uint16_t field, int32_t value) { record.PutLong(field, value); }
void ToRecord(KqRecord &record, uint16_t field, uint32_t value)
{
    record.PutUnsignedLong(field, value);
}
void ToRecord(KqRecord &record, uint16_t field, double value) { record.PutNumber(field, value); }
void ToRecord(KqRecord &record, uint16_t field, bool value) { record.PutBoolean(field, value); }

// Each overload must read what the ToStream overload of the same type writes, or later data in the
// stream would be misread.
void FromStream(KqInputStreamInterface &stream, int16_t &value) { value = stream.ReadShort(); }
void FromStream(KqInputStreamInterface &stream, uint16_t &value)
{
    value = stream.ReadUnsignedShort();
}
void FromStream(KqInputStreamInterface &stream, int32_t &value) { value = stream.ReadLong(); }
void FromStream(KqInputStreamInterface &stream, uint32_t &value)
{
    value = stream.ReadUnsignedLong();
}
void FromStream(KqInputStreamInterface &stream, double &value) { value = stream.ReadDouble(); }
void FromStream(KqInputStreamInterface &stream, bool &value) { value = stream.ReadBool(); }

void ToStream(KqOutputStreamInterface &stream, int16_t value) { stream.WriteShort(value); }
void ToStream(KqOutputStreamInterface &stream, uint16_t value) { stream.WriteUnsignedShort(value); }
void ToStream(KqOutputStreamInterface &stream, int32_t value) { stream.WriteLong(value); }
void ToStream(KqOutputStreamInterface &stream, uint32_t value) { stream.WriteUnsignedLong(value); }
void ToStream(KqOutputStreamInterface &stream, double value) { stream.WriteDouble(value); }
void ToStream(KqOutputStreamInterface &stream, bool value) { stream.WriteBool(value); }

void Print(KqString &out, int16_t value) { out << static_cast<int>(value); }
void Print(KqString &out, uint16_t value) { out << static_cast<unsigned>(value); }
void Print(KqString &out, int32_t value) { out << static_cast<int>(value); }
void Print(KqString &out, uint32_t value) { out << static_cast<unsigned>(value); }
void Print(KqString &out, bool value) { out << (value ? "true" : "false"); }
void Print(KqString &out, double value)
{
    // Fixed notation prints large values in full: the largest double has 309 digits before the
    // point, which with a sign, the point and six decimals still fits.
    char text[512];
    std::snprintf(text, sizeof text, "%-lf", value);
    out << text;
}
} // namespace

template <class T> void KqRecordKeyNumeric<T>::GetComparableKey(unsigned char *out) const
{
    uint64_t code = Ordered(m_value);
    // Emits the low sizeof(T) bytes of the code, highest first: an int16 of 300 has the code
    // 0x812C and gives 81 2C.
    for (size_t i = 0; i < sizeof(T); ++i)
        out[i] = static_cast<unsigned char>(code >> (8 * (sizeof(T) - 1 - i)));
}

template <class T> void KqRecordKeyNumeric<T>::SetComparableKey(const unsigned char *in)
{
    // All 64 bits start at zero, so for the narrower types the bits above sizeof(T) stay clear
    // when FromOrdered gets the code.
    uint64_t code = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        code = (code << 8) | in[i];
    FromOrdered(code, m_value);
}

template <class T> void KqRecordKeyNumeric<T>::SetValue(const void *in)
{
    // A bool is tested rather than copied, because a byte other than 0 or 1 is no valid bool; here
    // 2 counts as true. The other types are copied bytewise, so the source need not be aligned.
    if constexpr (std::is_same_v<T, bool>)
        m_value = *static_cast<const unsigned char *>(in) != 0;
    else
        std::memcpy(&m_value, in, sizeof(T));
}

template <class T> void KqRecordKeyNumeric<T>::GetValue(KqRecord &record, uint16_t field) const
{
    KqWithCallpath("GetValue()", kClassName, [&] { ToRecord(record, field, m_value); });
}

template <class T> void KqRecordKeyNumeric<T>::SetValue(KqRecord &record, uint16_t field)
{
    KqWithCallpath("SetValue()", kClassName, [&] { FromRecord(record, field, m_value); });
}

template <class T> void KqRecordKeyNumeric<T>::Read(KqInputStreamInterface &stream)
{
    KqWithCallpath("Read()", kClassName, [&] { FromStream(stream, m_value); });
}

template <class T> void KqRecordKeyNumeric<T>::Write(KqOutputStreamInterface &stream) const
{
    KqWithCallpath("Write()", kClassName, [&] { ToStream(stream, m_value); });
}

template <class T> void KqRecordKeyNumeric<T>::Dump(KqString &out) const
{
    out << "N:";
    Print(out, m_value);
}

// The method bodies above are visible only in this source, and the header declares these
// instantiations extern. A new value type needs a line in both places and an overload in each
// family.
template class KqRecordKeyNumeric<int16_t>;
template class KqRecordKeyNumeric<uint16_t>;
template class KqRecordKeyNumeric<int32_t>;
template class KqRecordKeyNumeric<uint32_t>;
template class KqRecordKeyNumeric<double>;
template class KqRecordKeyNumeric<bool>;
