/*
 * Loads and stores where a field's bits lie in a record, on top of what the base field keeps. Read
 * and Write translate between the type letters used in memory and the digits of the structure
 * file. CBFBits holds a similar placement for a bit string that belongs to no field.
 */
#include "kq/clustered/CBFField.h"

#include "kq/core/KqException.h"
#include "kq/core/KqIniSection.h"

namespace {
constexpr const char *kClassName = "CBFField";
constexpr int kWordBits = 16;
} // namespace

CBFField::CBFField(const KqField &other) : KqField(other)
{
    if (const auto *bits = dynamic_cast<const CBFField *>(&other)) {
        m_startingBit = bits->m_startingBit;
        m_numberOfBits = bits->m_numberOfBits;
        m_divisor = bits->m_divisor;
    }
}

CBFField::~CBFField() = default;

void CBFField::Read(uint16_t number, KqIniSection &section,
                    KqPointerVector<KqFlagType> *fileFlagTypes)
{
    KqWithCallpath("Read()", kClassName, [&] {
        KqField::Read(number, section, fileFlagTypes);
        // A mapped field stores no bit placement in its section, so the three values keep what
        // they had.
        if (GetIsMapped())
            return;
        char type[33] = {};
        section.GetString("Type", "", type, sizeof type);
        m_startingBit = static_cast<int16_t>(section.GetInt("StartingBit", 0));
        switch (type[0]) {
        case '0':
            // Alpha fields were once written as "0" too; a short field
            // always starts at bit 1 or later.
            SetType(m_startingBit == 0 ? 'A' : 'S');
            break;
        case '1':
            SetType('S');
            break;
        case '2':
            SetType('U');
            break;
        case '3':
            SetType('N');
            break;
        default:
            // A letter, as Alpha and binary fields are written, stays.
            break;
        }
        m_numberOfBits = static_cast<int16_t>(section.GetInt("NumberOfBits", 0));
        m_divisor = section.GetInt("Divisor", 0);
    });
}

void CBFField::Write(KqIniSection &section, KqPointerVector<KqFlagType> *fileFlagTypes)
{
    KqWithCallpath("Write()", kClassName, [&] {
        KqField::Write(section, fileFlagTypes);
        if (GetIsMapped())
            return;
        section.SetInt("StartingBit", m_startingBit);
        section.SetInt("NumberOfBits", m_numberOfBits);
        section.SetInt("Divisor", m_divisor);
        // Type S goes out as "0" and still reads back as S, because a packed short field has a
        // StartingBit of at least 1.
        const char *digit = "0";
        switch (GetType()) {
        case 'N':
            digit = "3";
            break;
        case 'U':
            digit = "2";
            break;
        case 'A':
            digit = "A";
            break;
        case 'Y':
            digit = "Y";
            break;
        default:
            break;
        }
        section.SetString("Type", digit);
    });
}

std::unique_ptr<KqField> CBFField::Clone() const { return std::make_unique<CBFField>(*this); }

void CBFBits::SetPosition(uint32_t length, uint32_t position)
{
    KqWithCallpath("SetPosition()", "CBFBits", [&] {
        uint32_t last = position + length - 1;
        // Both tests are needed. Position 10 with length 6 ends at bit 15 and fits; length 7 ends
        // at 16, in the next word. A huge length can wrap the unsigned sum back into the same
        // word, and then only the length test refuses it.
        if (position / kWordBits != last / kWordBits || length > kWordBits)
            KqThrowException("Bit string of length %u at offset %u would cross a %u-bit boundary",
                             "CBFBits", length, position, static_cast<unsigned>(kWordBits));
        m_position = position;
        m_length = length;
    });
}
