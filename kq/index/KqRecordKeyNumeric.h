// A numeric key: int16 ('S'), uint16 ('U'), int32 ('I'), uint32 ('W'),
// double ('N' and '$') or bool ('L'), compared by value.
//
// Comparable encoding, most significant byte first:
//   int16, int32    the value with its sign bit flipped (2 or 4 bytes)
//   uint16, uint32  the value (2 or 4 bytes)
//   double          the IEEE bits; when the sign bit is set all 64 bits are
//                   inverted, otherwise the sign bit is set (8 bytes), so
//                   that negatives come first, larger magnitudes first
//   bool            one byte, 0 or 1
// Raw value and stream form: the native value, little-endian in streams.
#pragma once

#include "kq/index/KqRecordKey.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

template <class T> class KqRecordKeyNumeric final : public KqRecordKey
{
    static_assert(std::is_arithmetic_v<T>);

public:
    explicit KqRecordKeyNumeric(T value = T()) : m_value(value) {}
    KqRecordKeyNumeric(const KqRecordKeyNumeric &other) = default;
    ~KqRecordKeyNumeric() override = default;

    bool IsLessThan(const KqRecordKey &other) const override
    {
        T value = dynamic_cast<const KqRecordKeyNumeric &>(other).m_value;
        if constexpr (std::is_floating_point_v<T>) {
            if (std::isnan(m_value) || std::isnan(value))
                return OrderedBits(m_value) < OrderedBits(value);
        }
        return m_value < value;
    }
    bool IsEqualTo(const KqRecordKey &other) const override
    {
        T value = dynamic_cast<const KqRecordKeyNumeric &>(other).m_value;
        if constexpr (std::is_floating_point_v<T>) {
            if (std::isnan(m_value) || std::isnan(value))
                return OrderedBits(m_value) == OrderedBits(value);
        }
        return m_value == value;
    }
    KqRecordKey *Clone() const override { return new KqRecordKeyNumeric(*this); }
    KqRecordKey *CloneInto(void *space, size_t size) const override
    {
        return PlaceCopy(*this, space, size);
    }
    void GetComparableKey(unsigned char *out) const override;
    uint16_t GetComparableKeyLength() const override { return sizeof(T); }
    void GetValue(void *out) const override { std::memcpy(out, &m_value, sizeof(T)); }
    void GetValue(KqRecord &record, uint16_t fieldNumber) const override;
    uint16_t GetLength() const override { return sizeof(T); }
    void Read(KqInputStreamInterface &stream) override;
    void SetComparableKey(const unsigned char *in) override;
    void SetValue(const void *in) override;
    void SetValue(KqRecord &record, uint16_t fieldNumber) override;
    void Write(KqOutputStreamInterface &stream) const override;
    void Dump(KqString &out) const override;

    T GetNumber() const { return m_value; }

private:
    // A NaN (a number field that reads "nan", as files other programs write
    // may hold) compares with no value, not even with itself. Keys order it
    // as their comparable encoding does, a positive NaN above every number
    // and a negative one below, so that the index holds one key per NaN and
    // a range of numbers never takes it in, as a record-by-record test
    // would not.
    static uint64_t OrderedBits(double value)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return (bits & 0x8000000000000000ull) != 0 ? ~bits : bits | 0x8000000000000000ull;
    }

    T m_value;
};

extern template class KqRecordKeyNumeric<int16_t>;
extern template class KqRecordKeyNumeric<uint16_t>;
extern template class KqRecordKeyNumeric<int32_t>;
extern template class KqRecordKeyNumeric<uint32_t>;
extern template class KqRecordKeyNumeric<double>;
extern template class KqRecordKeyNumeric<bool>;
