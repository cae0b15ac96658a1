// A date key: the date's day number counted from 1 January of year 1.
//
// Raw value: the 8 characters YYYYMMDD (GetLength 8). Comparable encoding:
// the day number as 4 bytes, most significant first. Stream form: uint32.
#pragma once

#include "kq/index/KqRecordKey.h"

class KqRecordKeyDate final : public KqRecordKey
{
public:
    explicit KqRecordKeyDate(uint32_t dayNumber = 0) : m_dayNumber(dayNumber) {}
    KqRecordKeyDate(const KqRecordKeyDate &other) = default;
    ~KqRecordKeyDate() override;

    bool IsLessThan(const KqRecordKey &other) const override;
    bool IsEqualTo(const KqRecordKey &other) const override;
    KqRecordKey *Clone() const override;
    KqRecordKey *CloneInto(void *space, size_t size) const override
    {
        return PlaceCopy(*this, space, size);
    }
    void GetComparableKey(unsigned char *out) const override;
    uint16_t GetComparableKeyLength() const override { return 4; }
    void GetValue(void *out) const override;
    void GetValue(KqRecord &record, uint16_t fieldNumber) const override;
    uint16_t GetLength() const override { return 8; }
    void Read(KqInputStreamInterface &stream) override;
    void SetComparableKey(const unsigned char *in) override;
    void SetValue(const void *in) override;
    void SetValue(KqRecord &record, uint16_t fieldNumber) override;
    void Write(KqOutputStreamInterface &stream) const override;
    void Dump(KqString &out) const override;

    // The day number of 8 characters YYYYMMDD; anything that is not a date
    // (a blank date is the empty text) counts as 00010101.
    static uint32_t DayNumberOf(const char *digits);

private:
    uint32_t m_dayNumber;
};
