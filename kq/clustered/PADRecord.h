// The record of a PAD file: every field at a fixed offset in its native
// binary form (integers and doubles least significant byte first), then a
// presence bitmap of (n - 1) / 8 + 1 bytes whose bit 0x80 >> (i % 8) of byte
// i / 8 is set when field i holds a value.
//
// Field widths: $ N 8 (double); @ 17 (YYYYMMDDhhmmssttt); A Y the field's
// length; B the field's length, at least 5: byte 0 is an inline length L of
// 1..255 followed by the bytes, or 0 followed by a 32-bit blob number (0 an
// empty blob); D 4 (day number from 1 January of year 1); I W 4; L 1; S U 2;
// T 9 (hhmmssttt).
#pragma once

#include "kq/clustered/KqImageRecord.h"
#include "kq/core/KqVector.h"

#include <cstdint>

class PADRecord : public KqImageRecord
{
public:
    // The record image of the fields as their byte offsets place them.
    PADRecord(KqPointerVector<KqField> &fields, KqBlobFile *blobFile);
    PADRecord(const PADRecord &other) = default;
    PADRecord &operator=(const PADRecord &) = delete;
    ~PADRecord() override;

    // The stored width of a field of that type and length; 0 for a letter
    // the format does not know.
    static int32_t FieldWidth(char type, int32_t length);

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

    // Extra zero bytes after the bitmap, as records of older files carry.
    void AddUselessBytes(int32_t count);
    int32_t GetBitmapPosition() const { return m_bitmapPosition; }

private:
    // The field's bytes after its number and the width asked for are
    // checked against the field list and the record.
    uint8_t *FieldBytes(uint16_t fieldNumber, int32_t width);
    int32_t OwnWidth(uint16_t fieldNumber);
    uint8_t *OwnBytes(uint16_t fieldNumber, int32_t &length) override;
    void MarkPresent(uint16_t fieldNumber) override { SetPresent(fieldNumber, true); }
    void SetPresent(uint16_t fieldNumber, bool present);
    template <class T> T Load(uint16_t fieldNumber);
    template <class T> void Store(uint16_t fieldNumber, T value);

    KqVector<int32_t> m_offsets;
    int32_t m_bitmapPosition = 0;
};
