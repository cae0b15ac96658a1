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
#include <cstring>
#include <vector>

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
    // The text's bytes up to the field's length, the rest of the field
    // zeros.
    void PutAlpha(uint16_t fieldNumber, const char *text) override;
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
    // Copies bytes of a record image: a short image in a few moves, where a
    // call to the library's copy would cost more than the copy.
    static void CopyImage(uint8_t *to, const uint8_t *from, size_t length)
    {
        if (length >= 8 && length <= 16) {
            std::memcpy(to, from, 8);
            std::memcpy(to + length - 8, from + length - 8, 8);
        } else if (length >= 4 && length < 8) {
            std::memcpy(to, from, 4);
            std::memcpy(to + length - 4, from + length - 4, 4);
        } else {
            std::memcpy(to, from, length);
        }
    }
    // The file copies a record's bytes straight from its block.
    uint8_t *Image() { return m_buffer.data(); }
    size_t ImageLength() const { return m_buffer.size(); }

    // Where a field's bytes lie, taken from its definition the first time
    // the record reads or writes it, with what the definition allows: the
    // getters and setters of the common types use it in a few instructions
    // and take the full path, which names the fault, for anything else.
    struct Slot
    {
        // The definition the slot was taken from; the slot stands while the
        // field list holds it at the slot's number.
        const KqField *field = nullptr;
        // A number's divisor, or 1 for none: the same value without a test
        // (a slot fits in 32 bytes, so that it is found by a shift).
        double scale = 1;
        int32_t offset = 0;
        // The field's own length, for text and binary fields.
        int32_t length = 0;
        // A short field's bits: the shift right from its word and the mask.
        uint8_t shift = 0;
        uint16_t mask = 0;
        // The four bytes of a number, the field's own bytes and the bits of
        // a short field lie within the record.
        bool word32 = false;
        bool own = false;
        bool bits = false;
    };
    // The field's slot when it stands; null when it is not filled yet, the
    // field list has changed at its number or any field's layout changed.
    inline const Slot *SlotAt(uint16_t fieldNumber);
    // Takes the field's slot from its definition; null when the list holds
    // no CBFField at the number.
    const Slot *FillSlot(uint16_t fieldNumber);
    uint32_t SlotBits(const Slot &slot) const;
    void PutSlotBits(const Slot &slot, uint32_t value);
    // PutAlpha for a field longer than a word.
    [[gnu::noinline]] void PutLongAlpha(uint8_t *to, size_t length, const char *text);
    static bool FitsBits(const Slot &slot, int64_t value);
    uint32_t LoadWord32(int32_t offset) const;
    void StoreWord32(int32_t offset, uint32_t value);

    // The field's definition, after its number and its bytes are checked
    // against the field list and the record.
    inline CBFField &FieldAt(uint16_t fieldNumber, int32_t width);
    CBFField &CheckedFieldAt(uint16_t fieldNumber, int32_t width);
    uint8_t *OwnBytes(uint16_t fieldNumber, int32_t &length) override;
    // A short field's bits within its word, refused when they leave it.
    inline CBFField &ShortAt(uint16_t fieldNumber);
    uint32_t LoadWord32(const CBFField &field) const;
    void StoreWord32(const CBFField &field, uint32_t value);
    uint32_t GetBits(uint16_t fieldNumber);
    void PutBits(uint16_t fieldNumber, int64_t value);
    // The full paths of the getters and setters: they fill the field's slot
    // and check the field as they always have, naming any fault.
    [[gnu::noinline]] uint8_t *CheckedOwnBytes(uint16_t fieldNumber, int32_t &length);
    [[gnu::noinline]] uint32_t CheckedGetBits(uint16_t fieldNumber);
    [[gnu::noinline]] void CheckedPutBits(uint16_t fieldNumber, int64_t value);
    [[gnu::noinline]] void CheckedGetAlpha(uint16_t fieldNumber, char *buffer, uint32_t size,
                                           bool trim);
    [[gnu::noinline]] int32_t CheckedGetLong(uint16_t fieldNumber);
    [[gnu::noinline]] uint32_t CheckedGetUnsignedLong(uint16_t fieldNumber);
    [[gnu::noinline]] double CheckedGetNumber(uint16_t fieldNumber);
    [[gnu::noinline]] void CheckedPutLong(uint16_t fieldNumber, int32_t value);
    [[gnu::noinline]] void CheckedPutUnsignedLong(uint16_t fieldNumber, uint32_t value);
    [[gnu::noinline]] void CheckedPutNumber(uint16_t fieldNumber, double value);
    // The short fields' full paths, under the call-path line of the caller.
    [[gnu::noinline]] uint32_t CheckedGetShort(const char *trailLine, uint16_t fieldNumber);
    [[gnu::noinline]] void CheckedPutShort(const char *trailLine, uint16_t fieldNumber,
                                           int64_t value);

    const KqVector<CBFBits> &m_userBitFields;
    std::vector<Slot> m_slots;
    // Its size, kept apart: one load where the vector's takes two.
    uint32_t m_slotCount = 0;
    // The count of layout changes the slots were taken under.
    uint64_t m_slotsLayout = 0;
};
