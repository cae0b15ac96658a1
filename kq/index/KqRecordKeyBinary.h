// A binary key: the n bytes of a field, compared with memcmp.
//
// Comparable encoding, raw value and stream form: the n bytes.
#pragma once

#include "kq/index/KqRecordKey.h"

class KqRecordKeyBinary final : public KqRecordKey
{
public:
    explicit KqRecordKeyBinary(uint16_t length, const void *bytes = nullptr);
    KqRecordKeyBinary(KqRecord &record, uint16_t fieldNumber);
    KqRecordKeyBinary(const KqRecordKeyBinary &other);
    ~KqRecordKeyBinary() override;

    bool IsLessThan(const KqRecordKey &other) const override;
    bool IsEqualTo(const KqRecordKey &other) const override;
    KqRecordKey *Clone() const override;
    // A placed copy still keeps its bytes in a separate heap block, so its destructor has to run
    // even though the space belongs to the caller.
    KqRecordKey *CloneInto(void *space, size_t size) const override
    {
        return PlaceCopy(*this, space, size);
    }
    void GetComparableKey(unsigned char *out) const override;
    // The same as GetLength, because the encoding and the raw value are the same bytes; a text key
    // differs, as its raw value has a NUL more.
    uint16_t GetComparableKeyLength() const override { return m_length; }
    void GetValue(void *out) const override;
    void GetValue(KqRecord &record, uint16_t fieldNumber) const override;
    void GetValue(KqRecord &record, const KqVector<uint16_t> &fields) const override;
    uint16_t GetLength() const override { return m_length; }
    void Read(KqInputStreamInterface &stream) override;
    void SetComparableKey(const unsigned char *in) override;
    void SetValue(const void *in) override;
    void SetValue(KqRecord &record, uint16_t fieldNumber) override;
    void SetValue(KqRecord &record, const KqVector<uint16_t> &fields) override;
    void Write(KqOutputStreamInterface &stream) const override;
    void Dump(KqString &out) const override;

private:
    // One less than the block really holds. Buffers passed to GetValue and SetValue must have at
    // least this many bytes.
    uint16_t m_length;
    // Owned by the key and released in the destructor; it points to a block even when m_length is
    // 0.
    unsigned char *m_bytes;
};
