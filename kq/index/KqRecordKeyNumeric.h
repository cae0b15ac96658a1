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
        return m_value < dynamic_cast<const KqRecordKeyNumeric &>(other).m_value;
    }
    bool IsEqualTo(const KqRecordKey &other) const override
    {
        return m_value == dynamic_cast<const KqRecordKeyNumeric &>(other).m_value;
    }
    KqRecordKey *Clone() const override { return new KqRecordKeyNumeric(*this); }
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
    T m_value;
};

extern template class KqRecordKeyNumeric<int16_t>;
extern template class KqRecordKeyNumeric<uint16_t>;
extern template class KqRecordKeyNumeric<int32_t>;
extern template class KqRecordKeyNumeric<uint32_t>;
extern template class KqRecordKeyNumeric<double>;
extern template class KqRecordKeyNumeric<bool>;
