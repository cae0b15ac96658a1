// The field definition and the user bit field of compressed binary files.
//
// A CBFField adds to the base field three values that say where its bits lie:
//   StartingBit    for a short field, the first bit of its 16-bit word,
//                  counted from 1 at the most significant bit; 0 otherwise
//   NumberOfBits   the field's width in bits
//   Divisor        the scale of a number field; 0 means no scaling
// In the structure file the Type key holds a digit: "0" or "1" short, "2"
// unsigned short, "3" number. Alpha and binary fields keep their letter, so
// that they read back as what they are; a "0" with StartingBit 0, as Alpha
// fields were once written, reads as Alpha.
#pragma once

#include "kq/file/KqField.h"

#include <cstdint>
#include <memory>

class CBFField : public KqField
{
public:
    CBFField() = default;
    CBFField(const CBFField &other) = default;
    // The base part of any field; a CBFField keeps its three values too.
    explicit CBFField(const KqField &other);
    CBFField &operator=(const CBFField &) = delete;
    ~CBFField() override;

    void Read(uint16_t number, KqIniSection &section,
              KqPointerVector<KqFlagType> *fileFlagTypes) override;
    void Write(KqIniSection &section, KqPointerVector<KqFlagType> *fileFlagTypes) override;
    std::unique_ptr<KqField> Clone() const override;

    int16_t GetStartingBit() const { return m_startingBit; }
    int16_t GetNumberOfBits() const { return m_numberOfBits; }
    int32_t GetDivisor() const { return m_divisor; }
    void SetStartingBit(int16_t bit)
    {
        NoteLayoutChange();
        m_startingBit = bit;
    }
    void SetNumberOfBits(int16_t bits)
    {
        NoteLayoutChange();
        m_numberOfBits = bits;
    }
    void SetDivisor(int32_t divisor)
    {
        NoteLayoutChange();
        m_divisor = divisor;
    }

private:
    int16_t m_startingBit = 0;
    int16_t m_numberOfBits = 0;
    int32_t m_divisor = 0;
};

// A bit string of a record that belongs to the file rather than to a field:
// its first bit counted from the start of the record (bits numbered from the
// most significant bit of each big-endian 16-bit word) and its width. The
// whole string lies in one 16-bit word.
class CBFBits
{
public:
    CBFBits() = default;
    // Refuses a string that would leave its word, a zero-length string at a
    // word boundary included.
    void SetPosition(uint32_t length, uint32_t position);
    uint32_t GetPosition() const { return m_position; }
    uint32_t GetLength() const { return m_length; }

private:
    uint32_t m_position = 0;
    uint32_t m_length = 1;
};
