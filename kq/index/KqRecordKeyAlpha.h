// A text key of a fixed length n: n + 1 bytes, the text NUL-padded to n and
// a NUL. Every byte counts, so that a key consolidated from several text
// fields, each padded with NULs to its width, orders by all its fields in
// turn; for a single text the order is that of the NUL-terminated texts.
// The alternate order folds a-z to upper case and nothing else, whatever
// the locale, the same fold the search uses.
//
// Comparable encoding: the n bytes. Stream form: the n bytes.
#pragma once

#include "kq/index/KqRecordKey.h"

class KqRecordKeyAlpha final : public KqRecordKey
{
public:
    explicit KqRecordKeyAlpha(uint16_t length, const char *text = nullptr);
    KqRecordKeyAlpha(KqRecord &record, uint16_t fieldNumber);
    KqRecordKeyAlpha(const KqRecordKeyAlpha &other);
    ~KqRecordKeyAlpha() override;

    bool IsLessThan(const KqRecordKey &other) const override;
    bool IsEqualTo(const KqRecordKey &other) const override;
    bool IsAltLessThan(const KqRecordKey &other) const override;
    bool IsAltEqualTo(const KqRecordKey &other) const override;
    KqRecordKey *Clone() const override;
    KqRecordKey *CloneInto(void *space, size_t size) const override
    {
        return PlaceCopy(*this, space, size);
    }
    void GetComparableKey(unsigned char *out) const override;
    uint16_t GetComparableKeyLength() const override { return m_length; }
    void GetValue(void *out) const override;
    void GetValue(KqRecord &record, uint16_t fieldNumber) const override;
    void GetValue(KqRecord &record, const KqVector<uint16_t> &fields) const override;
    uint16_t GetLength() const override { return static_cast<uint16_t>(m_length + 1); }
    void Read(KqInputStreamInterface &stream) override;
    void SetComparableKey(const unsigned char *in) override;
    void SetValue(const void *in) override;
    void SetValue(KqRecord &record, uint16_t fieldNumber) override;
    void SetValue(KqRecord &record, const KqVector<uint16_t> &fields) override;
    void Write(KqOutputStreamInterface &stream) const override;
    void Dump(KqString &out) const override;

    const char *GetText() const { return m_text; }
    // The case-blind fold of the alternate order.
    static unsigned char Fold(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
    static int AltCompare(const char *left, const char *right, uint16_t length);

private:
    // The n + 1 bytes: in the key itself when they fit, so that an index of
    // short texts makes one allocation less per value.
    void AllocateText();

    char *m_text;
    uint16_t m_length;
    // Texts of up to 13 bytes: the key is then 32 bytes, as a value index
    // holds one for every distinct value.
    char m_short[14];
};
