// The record of a compressed binary file: one record image of the file's
// record length. Number fields are big-endian 32-bit integers scaled by the
// field's divisor, short fields bit strings in big-endian 16-bit words, and
// Alpha and binary fields the bytes as stored. The format has no blank
// value: every field always holds one. Every access is bounded by the record:
// a field that would reach outside it is refused.
#pragma once

#include "kq/clustered/KqImageRecord.h"
#include "kq/core/KqVector.h"

#include <cstdint>

class CBFBits;
class CBFField;

class CBFRec : public KqImageRecord
{
public:
    CBFRec(KqPointerVector<KqField> &fields, uint16_t recordLength,
           const KqVector<CBFBits> &userBitFields);
    CBFRec(const CBFRec &other) = default;
    CBFRec &operator=(const CBFRec &) = delete;
    ~CBFRec() override;

    KqRecord *Clone() const override;
    void GetAlpha(uint16_t fieldNumber, char *buffer, uint32_t size, bool trim) override;
    bool GetBoolean(uint16_t fieldNumber) override;
    void GetDate(uint16_t fieldNumber, KqDate &date) override;
    bool GetIsBlank(uint16_t fieldNumber) override;
    int32_t GetLong(uint16_t fieldNumber) override;
    double GetNumber(uint16_t fieldNumber) override;
    int16_t GetShort(uint16_t fieldNumber) override;
    void GetTime(uint16_t fieldNumber, KqTime &time) override;
    void GetTimestamp(uint16_t fieldNumber, KqTimestamp &timestamp) override;
    uint32_t GetUnsignedLong(uint16_t fieldNumber) override;
    uint16_t GetUnsignedShort(uint16_t fieldNumber) override;
    void PutBlank(uint16_t fieldNumber) override;
    void PutBoolean(uint16_t fieldNumber, bool value) override;
    void PutDate(uint16_t fieldNumber, const KqDate &date) override;
    void PutLong(uint16_t fieldNumber, int32_t value) override;
    void PutNumber(uint16_t fieldNumber, double value) override;
    void PutShort(uint16_t fieldNumber, int16_t value) override;
    void PutTime(uint16_t fieldNumber, const KqTime &time) override;
    void PutTimestamp(uint16_t fieldNumber, const KqTimestamp &timestamp) override;
    void PutUnsignedLong(uint16_t fieldNumber, uint32_t value) override;
    void PutUnsignedShort(uint16_t fieldNumber, uint16_t value) override;
    void GetBLOB(uint16_t fieldNumber, KqBlob &blob) override;
    void PutBLOB(uint16_t fieldNumber, KqBlob &blob) override;
    int32_t GetBLOBIndex(uint16_t fieldNumber) override;

    const KqVector<CBFBits> &GetUserBitFields() const { return m_userBitFields; }

private:
    friend class CBFFile;
    // The file copies a record's bytes straight from its block.
    uint8_t *Image() { return m_buffer.data(); }
    size_t ImageLength() const { return m_buffer.size(); }

    // The field's definition, after its number and its bytes are checked
    // against the field list and the record.
    inline CBFField &FieldAt(uint16_t fieldNumber, int32_t width);
    CBFField &CheckedFieldAt(uint16_t fieldNumber, int32_t width);
    uint8_t *OwnBytes(uint16_t fieldNumber, int32_t &length) override;
    // A short field's bits within its word, refused when they leave it.
    CBFField &ShortAt(uint16_t fieldNumber);
    uint32_t LoadWord32(const CBFField &field) const;
    void StoreWord32(const CBFField &field, uint32_t value);
    uint32_t GetBits(uint16_t fieldNumber);
    void PutBits(uint16_t fieldNumber, int64_t value);

    const KqVector<CBFBits> &m_userBitFields;
};
