// A key made of several component keys, compared component by component;
// the sort and the clustered files use it for keys over fields of mixed
// types.
#pragma once

#include "kq/core/KqPointerVector.h"
#include "kq/index/KqRecordKey.h"

class KqMultiRecordKey final : public KqRecordKey
{
public:
    KqMultiRecordKey() = default;
    KqMultiRecordKey(const KqMultiRecordKey &other);
    ~KqMultiRecordKey() override;

    // Takes ownership of the component.
    void AddComponent(KqRecordKey *component);
    int32_t GetNumComponents() const { return static_cast<int32_t>(m_components.size()); }
    // The number of the first component that differs from the other's, or
    // the component count.
    int32_t FindFirstNotEqual(const KqMultiRecordKey &other) const;

    bool IsLessThan(const KqRecordKey &other) const override;
    bool IsEqualTo(const KqRecordKey &other) const override;
    KqRecordKey *Clone() const override;
    void GetComparableKey(unsigned char *out) const override;
    uint16_t GetComparableKeyLength() const override;
    void GetValue(void *out) const override;
    void GetValue(KqRecord &record, uint16_t fieldNumber) const override;
    void GetValue(KqRecord &record, const KqVector<uint16_t> &fields) const override;
    uint16_t GetLength() const override;
    void Read(KqInputStreamInterface &stream) override;
    void SetComparableKey(const unsigned char *in) override;
    void SetValue(const void *in) override;
    void SetValue(KqRecord &record, uint16_t fieldNumber) override;
    void SetValue(KqRecord &record, const KqVector<uint16_t> &fields) override;
    void Write(KqOutputStreamInterface &stream) const override;
    void Dump(KqString &out) const override;

private:
    KqPointerVector<KqRecordKey> m_components;
};
