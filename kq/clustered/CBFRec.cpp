/*
 * Reads and writes typed field values in the byte image of one fixed-length record. A getter or
 * setter first asks SlotAt for the field's cached place and, when the slot allows the access,
 * works on m_buffer directly. Otherwise the Checked methods refill the slot through FillSlot, test
 * the definition through FieldAt or ShortAt and throw on a fault; PutAlpha alone falls back on its
 * base class. A slot is used while the field list holds the same definition at that number and the
 * count of layout changes has not moved.
 */
#include "kq/clustered/CBFRec.h"

#include "kq/clustered/CBFField.h"
#include "kq/core/KqException.h"
#include "kq/core/KqString.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <typeinfo>

namespace {
constexpr const char *kClassName = "CBFRec";
// The width of a field whose bytes are its length.
constexpr int32_t kOwnLength = -1;

// Stores the word's low bytes, in the order a little-endian machine holds
// them, into the length (at most 8) bytes at to.
void StoreLow(uint8_t *to, uint64_t word, size_t length)
{
    if (length == 8) {
        std::memcpy(to, &word, 8);
        return;
    }
    // A length of 7 is stored as 4, 2 and 1 bytes; the shifts by 32 and then 16 leave bits 48 to
    // 55 for the last byte.
    if (length & 4) {
        const auto low = static_cast<uint32_t>(word);
        std::memcpy(to, &low, 4);
        to += 4;
        word >>= 32;
    }
    if (length & 2) {
        const auto low = static_cast<uint16_t>(word);
        std::memcpy(to, &low, 2);
        to += 2;
        word >>= 16;
    }
    if (length & 1)
        *to = static_cast<uint8_t>(word);
}

// The length bytes at from, at least a Word's and at most two, as the low
// bytes of a word: two overlapping moves, which read no byte past the length.
template <class Word> uint64_t LoadOverlapping(const uint8_t *from, size_t length)
{
    Word low = 0;
    Word high = 0;
    std::memcpy(&low, from, sizeof low);
    std::memcpy(&high, from + length - sizeof high, sizeof high);
    // For six bytes and a 32-bit Word, high holds bytes 2 to 5 and is shifted left by 16. Bytes 2
    // and 3 are then in both halves at the same bits, so the OR leaves them unchanged.
    return low | (uint64_t{high} << (8 * (length - sizeof high)));
}

// The length (at most 8) bytes at from as the low bytes of a word, in the
// order a little-endian machine holds them, the rest zeros.
uint64_t LoadLow(const uint8_t *from, size_t length)
{
    // Lengths 4 to 8 and 2 to 3 keep within the one to two Words that LoadOverlapping needs; a
    // length of 0 gives 0 without touching from.
    if (length >= 4)
        return LoadOverlapping<uint32_t>(from, length);
    if (length >= 2)
        return LoadOverlapping<uint16_t>(from, length);
    return length == 1 ? from[0] : 0;
}

[[noreturn]] void Unsupported(const char *what)
{
    KqThrowException("CBFFiles do not support %s fields", kClassName, what);
}
} // namespace

// The bit fields are kept by reference, so the vector must outlive the record and the copies Clone
// makes of it.
CBFRec::CBFRec(KqPointerVector<KqField> &fields, uint16_t recordLength,
               const KqVector<CBFBits> &userBitFields)
    : KqImageRecord(fields, nullptr, kClassName, recordLength), m_userBitFields(userBitFields)
{
}

CBFRec::~CBFRec() = default;

// The copy carries the slots along as they are; SlotAt tests them against the clone's field list
// before they are used. The caller receives an object made with new.
KqRecord *CBFRec::Clone() const { return new CBFRec(*this); }

// Width is the number of bytes the caller will touch from the field's offset, or kOwnLength for
// the field's own length. Callers rely on this check and add no bounds test of their own.
CBFField &CBFRec::FieldAt(uint16_t fieldNumber, int32_t width)
{
    // The common case in a few comparisons, so that it is inlined into each
    // getter; anything else takes the full path, which names the fault.
    KqPointerVector<KqField> &fields = GetFields();
    if (fieldNumber < fields.size() && fields.GetLowerBound() == 0) {
        KqField *any = fields.data()[fieldNumber];
        // Only the exact type passes here; a class derived from CBFField goes on to
        // CheckedFieldAt, whose dynamic_cast accepts it.
        if (any != nullptr && typeid(*any) == typeid(CBFField)) {
            auto *field = static_cast<CBFField *>(any);
            const int32_t size = width == kOwnLength ? field->GetLength() : width;
            const int32_t offset = field->GetByteOffset();
            if (size >= 0 && offset >= 0 && offset + size <= static_cast<int32_t>(m_buffer.size()))
                return *field;
        }
    }
    return CheckedFieldAt(fieldNumber, width);
}

CBFField &CBFRec::CheckedFieldAt(uint16_t fieldNumber, int32_t width)
{
    KqPointerVector<KqField> &fields = GetFields();
    if (fieldNumber >= fields.size())
        KqThrowVectorIndexError(fieldNumber, 0, fields.size());
    // The field list holds CBFFields: their exact type is a comparison,
    // where a cast searches the class tree for every field read.
    KqField *any = fields[fieldNumber];
    // A null entry stays null through the dynamic_cast, so an empty place and a field of another
    // class end in the same exception below.
    auto *field = any != nullptr && typeid(*any) == typeid(CBFField)
                      ? static_cast<CBFField *>(any)
                      : dynamic_cast<CBFField *>(any);
    if (field == nullptr)
        KqThrowException("Field %d is not a CBFField.", kClassName, static_cast<int>(fieldNumber));
    if (width == kOwnLength)
        width = field->GetLength();
    int32_t offset = field->GetByteOffset();
    const auto recordLength = static_cast<int32_t>(m_buffer.size());
    if (width < 0 || offset < 0 || offset + width > recordLength)
        KqThrowException("Field %d (%d bytes at byte %d) lies outside the %d-byte record",
                         kClassName, static_cast<int>(fieldNumber), static_cast<int>(width),
                         static_cast<int>(offset), static_cast<int>(recordLength));
    return *field;
}

// Null sends the caller to its slow path. The result points into m_slots and is good until the
// next FillSlot, which may resize the vector.
const CBFRec::Slot *CBFRec::SlotAt(uint16_t fieldNumber)
{
    KqPointerVector<KqField> &fields = GetFields();
    if (fieldNumber < m_slotCount && fieldNumber < fields.size() && fields.GetLowerBound() == 0 &&
        fields.data()[fieldNumber] == m_slots[fieldNumber].field &&
        m_slotsLayout == KqField::GetLayoutChanges())
        return &m_slots[fieldNumber];
    return nullptr;
}

// The Checked methods ignore the result: the call prepares the next access, and the present one is
// still checked against the definition. A definition that does not fit gets a slot too, with the
// matching flag false, so later accesses keep reaching the path that throws.
const CBFRec::Slot *CBFRec::FillSlot(uint16_t fieldNumber)
{
    KqPointerVector<KqField> &fields = GetFields();
    if (fieldNumber >= fields.size() || fields.GetLowerBound() != 0)
        return nullptr;
    KqField *any = fields.data()[fieldNumber];
    auto *field = any != nullptr && typeid(*any) == typeid(CBFField)
                      ? static_cast<CBFField *>(any)
                      : dynamic_cast<CBFField *>(any);
    if (field == nullptr)
        return nullptr;
    // A layout changed since the slots were taken: none of them stands.
    if (const uint64_t layout = KqField::GetLayoutChanges(); layout != m_slotsLayout) {
        for (Slot &stale : m_slots)
            stale.field = nullptr;
        m_slotsLayout = layout;
    }
    if (m_slots.size() < fields.size()) {
        m_slots.resize(fields.size());
        m_slotCount = static_cast<uint32_t>(m_slots.size());
    }
    Slot &slot = m_slots[fieldNumber];
    const auto recordLength = static_cast<int32_t>(m_buffer.size());
    slot.field = any;
    slot.offset = field->GetByteOffset();
    slot.length = field->GetLength();
    const int32_t divisor = field->GetDivisor();
    slot.scale = divisor != 0 ? divisor : 1.0;
    const bool placed = slot.offset >= 0;
    slot.word32 = placed && slot.offset + 4 <= recordLength;
    slot.own = placed && slot.length >= 0 && slot.offset + slot.length <= recordLength;
    const int32_t start = field->GetStartingBit();
    const int32_t bits = field->GetNumberOfBits();
    // Bits are numbered from 1 at the word's most significant end, so the last one, start + bits -
    // 1, may be at most 16. Both bytes of the word must lie in the record, even if the bits are
    // all in the first.
    slot.bits = placed && slot.offset + 2 <= recordLength && start >= 1 && bits >= 1 &&
                start + bits - 1 <= 16;
    // A start of 3 with 5 bits gives a shift of 17 - 3 - 5 = 9 and a mask of 31, which brings bits
    // 3 to 7 from the top down to the low end.
    slot.shift = slot.bits ? static_cast<uint8_t>(17 - start - bits) : 0;
    slot.mask = slot.bits ? static_cast<uint16_t>((1u << bits) - 1u) : 0;
    return &slot;
}

// The slot's bits flag must have been tested, as the two bytes are read here without a check. With
// shift 9 and mask 31 the word 0x0A00 gives 5.
uint32_t CBFRec::SlotBits(const Slot &slot) const
{
    const uint8_t *p = m_buffer.data() + slot.offset;
    return (((uint32_t{p[0]} << 8) | p[1]) >> slot.shift) & uint32_t{slot.mask};
}

// The mask doubles as the largest value the field holds, 31 for five bits. Negative values are
// refused, as the bits carry no sign.
bool CBFRec::FitsBits(const Slot &slot, int64_t value) { return value >= 0 && value <= slot.mask; }

// The value must have passed FitsBits: it is shifted in unmasked, and a larger one would change
// the neighbouring bits.
void CBFRec::PutSlotBits(const Slot &slot, uint32_t value)
{
    uint8_t *p = m_buffer.data() + slot.offset;
    uint32_t word = (uint32_t{p[0]} << 8) | p[1];
    // The field's bits are cleared and the others kept: writing 5 with shift 9 and mask 31 into
    // 0xFFFF gives 0x0A00 | 0xC1FF = 0xCBFF.
    word = (value << slot.shift) | (word & ~(uint32_t{slot.mask} << slot.shift));
    p[0] = static_cast<uint8_t>(word >> 8);
    p[1] = static_cast<uint8_t>(word);
}

// A slot that is missing or does not fit, or a null text, goes to the base class. A text as long
// as the field or longer leaves no terminator in it, so readers must go by the field's length.
void CBFRec::PutAlpha(uint16_t fieldNumber, const char *text)
{
    if (const Slot *slot = SlotAt(fieldNumber); slot != nullptr && slot->own && text != nullptr) {
        uint8_t *to = m_buffer.data() + slot->offset;
        const size_t length = static_cast<size_t>(slot->length);
        // A field of up to eight bytes is gathered in a word and stored in
        // a few moves: calls to the library would cost more than its bytes.
        if constexpr (std::endian::native == std::endian::little) {
            if (length <= 8) {
                size_t used = 0;
                while (used < length && text[used] != '\0')
                    ++used;
                // LoadLow leaves zeros above the text's bytes and StoreLow writes the whole field,
                // which does the padding: "AB" in a five-byte field is stored as 41 42 00 00 00 in
                // hexadecimal.
                StoreLow(to, LoadLow(reinterpret_cast<const uint8_t *>(text), used), length);
                return;
            }
        }
        PutLongAlpha(to, length, text);
        return;
    }
    KqImageRecord::PutAlpha(fieldNumber, text);
}

void CBFRec::PutLongAlpha(uint8_t *to, size_t length, const char *text)
{
    const size_t used = strnlen(text, length);
    std::memcpy(to, text, used);
    std::memset(to + used, 0, length - used);
}

// Shifts put the bytes together in big-endian order on any machine and at any alignment: 00 00 01
// 02 gives 258. The offset must have been checked before, by the slot's word32 flag or by FieldAt.
uint32_t CBFRec::LoadWord32(int32_t offset) const
{
    const uint8_t *p = m_buffer.data() + offset;
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void CBFRec::StoreWord32(int32_t offset, uint32_t value)
{
    uint8_t *p = m_buffer.data() + offset;
    p[0] = static_cast<uint8_t>(value >> 24);
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
}

uint8_t *CBFRec::OwnBytes(uint16_t fieldNumber, int32_t &length)
{
    if (const Slot *slot = SlotAt(fieldNumber); slot != nullptr && slot->own) {
        length = slot->length;
        return m_buffer.data() + slot->offset;
    }
    return CheckedOwnBytes(fieldNumber, length);
}

// The slot is filled for the next call, while this one reads the definition itself. A field that
// does not fit makes FieldAt throw before length is set.
uint8_t *CBFRec::CheckedOwnBytes(uint16_t fieldNumber, int32_t &length)
{
    FillSlot(fieldNumber);
    CBFField &field = FieldAt(fieldNumber, kOwnLength);
    length = field.GetLength();
    return m_buffer.data() + field.GetByteOffset();
}

// Checks first that the 16-bit word lies in the record, whatever the field's own length, and then
// that the bits stay within that word. The callers' shift of 17 - (start + bits) would wrap around
// if they did not.
CBFField &CBFRec::ShortAt(uint16_t fieldNumber)
{
    CBFField &field = FieldAt(fieldNumber, 2);
    const int32_t start = field.GetStartingBit();
    const int32_t bits = field.GetNumberOfBits();
    if (start >= 1 && bits >= 1 && start + bits - 1 <= 16) [[likely]]
        return field;
    KqThrowException("Field %d has %d bits from bit %d, which leave its 16-bit word", kClassName,
                     static_cast<int>(fieldNumber), static_cast<int>(bits),
                     static_cast<int>(start));
}

uint32_t CBFRec::LoadWord32(const CBFField &field) const
{
    return LoadWord32(field.GetByteOffset());
}

void CBFRec::StoreWord32(const CBFField &field, uint32_t value)
{
    StoreWord32(field.GetByteOffset(), value);
}

uint32_t CBFRec::GetBits(uint16_t fieldNumber)
{
    if (const Slot *slot = SlotAt(fieldNumber); slot != nullptr && slot->bits)
        return SlotBits(*slot);
    return CheckedGetBits(fieldNumber);
}

uint32_t CBFRec::CheckedGetBits(uint16_t fieldNumber)
{
    FillSlot(fieldNumber);
    CBFField &field = ShortAt(fieldNumber);
    const uint8_t *p = m_buffer.data() + field.GetByteOffset();
    uint32_t word = (uint32_t{p[0]} << 8) | p[1];
    uint32_t shift = 17u - static_cast<uint32_t>(field.GetStartingBit() + field.GetNumberOfBits());
    return (word >> shift) & ((1u << field.GetNumberOfBits()) - 1u);
}

void CBFRec::PutBits(uint16_t fieldNumber, int64_t value)
{
    if (const Slot *slot = SlotAt(fieldNumber);
        slot != nullptr && slot->bits && FitsBits(*slot, value)) {
        PutSlotBits(*slot, static_cast<uint32_t>(value));
        return;
    }
    CheckedPutBits(fieldNumber, value);
}

// PutBits also comes here with a value that does not fit a valid slot, so the range is tested
// again, and the exception is thrown before the word is changed.
void CBFRec::CheckedPutBits(uint16_t fieldNumber, int64_t value)
{
    FillSlot(fieldNumber);
    CBFField &field = ShortAt(fieldNumber);
    uint32_t mask = (1u << field.GetNumberOfBits()) - 1u;
    if (value < 0 || value > mask)
        KqThrowException("Number out of range", kClassName);
    uint8_t *p = m_buffer.data() + field.GetByteOffset();
    uint32_t shift = 17u - static_cast<uint32_t>(field.GetStartingBit() + field.GetNumberOfBits());
    uint32_t word = (uint32_t{p[0]} << 8) | p[1];
    word = (static_cast<uint32_t>(value) << shift) | (word & ~(mask << shift));
    p[0] = static_cast<uint8_t>(word >> 8);
    p[1] = static_cast<uint8_t>(word);
}

// The fast path needs room for a terminator, hence a size greater than the length; a buffer of
// exactly the field's length is left to CheckedGetAlpha, which fills it without one.
void CBFRec::GetAlpha(uint16_t fieldNumber, char *buffer, uint32_t size, bool trim)
{
    if (const Slot *slot = SlotAt(fieldNumber); slot != nullptr && slot->own && buffer != nullptr &&
                                                size > static_cast<uint32_t>(slot->length)) {
        CopyImage(reinterpret_cast<uint8_t *>(buffer), m_buffer.data() + slot->offset,
                  static_cast<size_t>(slot->length));
        buffer[slot->length] = '\0';
        if (trim)
            KqDeblank(buffer, true, true);
        return;
    }
    CheckedGetAlpha(fieldNumber, buffer, size, trim);
}

void CBFRec::CheckedGetAlpha(uint16_t fieldNumber, char *buffer, uint32_t size, bool trim)
{
    FillSlot(fieldNumber);
    KqWithCallpath("GetAlpha()", kClassName, [&] {
        if (buffer == nullptr)
            KqThrowException("Invalid (null) parameter", kClassName);
        CBFField &field = FieldAt(fieldNumber, kOwnLength);
        int32_t length = field.GetLength();
        if (size < static_cast<uint32_t>(length))
            KqThrowException("Buffer too small", kClassName);
        std::memcpy(buffer, m_buffer.data() + field.GetByteOffset(), static_cast<size_t>(length));
        if (size > static_cast<uint32_t>(length)) {
            buffer[length] = '\0';
            if (trim)
                KqDeblank(buffer, true, true);
        } else if (trim) {
            // Unterminated bytes are trimmed in a terminated copy, so that the
            // trim never reads past the caller's buffer.
            std::vector<char> copy(buffer, buffer + length);
            copy.push_back('\0');
            KqDeblank(copy.data(), true, true);
            // The buffer is cleared first, so that places freed by the trim hold zeros. If the
            // trim removes nothing, the text fills the buffer and has no terminator.
            std::memset(buffer, 0, static_cast<size_t>(length));
            std::memcpy(buffer, copy.data(), std::strlen(copy.data()));
        }
    });
}

bool CBFRec::GetIsBlank(uint16_t fieldNumber)
{
    KqWithCallpath("GetIsBlank()", kClassName, [&] { CheckFieldIndexRange(fieldNumber); });
    return false;
}

// Returns the stored integer undivided: with a divisor of 100, bytes that GetNumber reads as
// 123.45 come back as 12345.
int32_t CBFRec::GetLong(uint16_t fieldNumber)
{
    if (const Slot *slot = SlotAt(fieldNumber); slot != nullptr && slot->word32)
        return static_cast<int32_t>(LoadWord32(slot->offset));
    return CheckedGetLong(fieldNumber);
}

int32_t CBFRec::CheckedGetLong(uint16_t fieldNumber)
{
    FillSlot(fieldNumber);
    return KqWithCallpath("GetLong()", kClassName, [&] {
        return static_cast<int32_t>(LoadWord32(FieldAt(fieldNumber, 4)));
    });
}

uint32_t CBFRec::GetUnsignedLong(uint16_t fieldNumber)
{
    if (const Slot *slot = SlotAt(fieldNumber); slot != nullptr && slot->word32)
        return LoadWord32(slot->offset);
    return CheckedGetUnsignedLong(fieldNumber);
}

uint32_t CBFRec::CheckedGetUnsignedLong(uint16_t fieldNumber)
{
    FillSlot(fieldNumber);
    return KqWithCallpath("GetUnsignedLong()", kClassName,
                          [&] { return LoadWord32(FieldAt(fieldNumber, 4)); });
}

// The slot's scale is 1 where the divisor is 0, so the division here gives the same value as the
// separate cases in CheckedGetNumber.
double CBFRec::GetNumber(uint16_t fieldNumber)
{
    if (const Slot *slot = SlotAt(fieldNumber); slot != nullptr && slot->word32) {
        auto raw = static_cast<int32_t>(LoadWord32(slot->offset));
        return static_cast<double>(raw) / slot->scale;
    }
    return CheckedGetNumber(fieldNumber);
}

double CBFRec::CheckedGetNumber(uint16_t fieldNumber)
{
    FillSlot(fieldNumber);
    return KqWithCallpath("GetNumber()", kClassName, [&] {
        CBFField &field = FieldAt(fieldNumber, 4);
        // Negative values are two's complement, as PutNumber writes them.
        auto raw = static_cast<int32_t>(LoadWord32(field));
        if (field.GetDivisor() == 0)
            return static_cast<double>(raw);
        return static_cast<double>(raw) / field.GetDivisor();
    });
}

// No sign is extended from a narrow field: five set bits read as 31. Only a field of the full 16
// bits can come out negative through the cast.
int16_t CBFRec::GetShort(uint16_t fieldNumber)
{
    if (const Slot *slot = SlotAt(fieldNumber); slot != nullptr && slot->bits)
        return static_cast<int16_t>(SlotBits(*slot));
    return static_cast<int16_t>(CheckedGetShort("GetShort()", fieldNumber));
}

uint16_t CBFRec::GetUnsignedShort(uint16_t fieldNumber)
{
    if (const Slot *slot = SlotAt(fieldNumber); slot != nullptr && slot->bits)
        return static_cast<uint16_t>(SlotBits(*slot));
    return static_cast<uint16_t>(CheckedGetShort("GetUnsignedShort()", fieldNumber));
}

uint32_t CBFRec::CheckedGetShort(const char *trailLine, uint16_t fieldNumber)
{
    return KqWithCallpath(trailLine, kClassName, [&] { return GetBits(fieldNumber); });
}

// The value travels as int64_t, so a negative short arrives negative and is refused by the range
// test, and an unsigned 65535 is not taken for -1.
void CBFRec::CheckedPutShort(const char *trailLine, uint16_t fieldNumber, int64_t value)
{
    KqWithCallpath(trailLine, kClassName, [&] { PutBits(fieldNumber, value); });
}

void CBFRec::PutLong(uint16_t fieldNumber, int32_t value)
{
    if (const Slot *slot = SlotAt(fieldNumber); slot != nullptr && slot->word32) {
        StoreWord32(slot->offset, static_cast<uint32_t>(value));
        return;
    }
    CheckedPutLong(fieldNumber, value);
}

void CBFRec::CheckedPutLong(uint16_t fieldNumber, int32_t value)
{
    FillSlot(fieldNumber);
    KqWithCallpath("PutLong()", kClassName,
                   [&] { StoreWord32(FieldAt(fieldNumber, 4), static_cast<uint32_t>(value)); });
}

void CBFRec::PutUnsignedLong(uint16_t fieldNumber, uint32_t value)
{
    if (const Slot *slot = SlotAt(fieldNumber); slot != nullptr && slot->word32) {
        StoreWord32(slot->offset, value);
        return;
    }
    CheckedPutUnsignedLong(fieldNumber, value);
}

void CBFRec::CheckedPutUnsignedLong(uint16_t fieldNumber, uint32_t value)
{
    FillSlot(fieldNumber);
    KqWithCallpath("PutUnsignedLong()", kClassName,
                   [&] { StoreWord32(FieldAt(fieldNumber, 4), value); });
}

void CBFRec::PutNumber(uint16_t fieldNumber, double value)
{
    if (const Slot *slot = SlotAt(fieldNumber); slot != nullptr && slot->word32) {
        const double scaled = value * slot->scale;
        // The range is tested before the conversion, as casting a double outside the range of
        // int32_t is undefined in C++. A NaN or a value outside falls through to CheckedPutNumber,
        // which throws.
        if (scaled >= -2147483648.0 && scaled <= 2147483647.0) {
            // The cast drops the fraction toward zero, like the trunc in CheckedPutNumber: 1.239
            // with a divisor of 100 is stored as 123, -1.239 as -123.
            StoreWord32(slot->offset, static_cast<uint32_t>(static_cast<int32_t>(scaled)));
            return;
        }
    }
    CheckedPutNumber(fieldNumber, value);
}

void CBFRec::CheckedPutNumber(uint16_t fieldNumber, double value)
{
    FillSlot(fieldNumber);
    KqWithCallpath("PutNumber()", kClassName, [&] {
        CBFField &field = FieldAt(fieldNumber, 4);
        double scaled = field.GetDivisor() != 0 ? value * field.GetDivisor() : value;
        // NaN fails both comparisons, so it is refused by asking for the
        // range rather than for its outside.
        if (!(scaled >= -2147483648.0 && scaled <= 2147483647.0))
            KqThrowException("Number out of range", kClassName);
        StoreWord32(field, static_cast<uint32_t>(static_cast<int32_t>(std::trunc(scaled))));
    });
}

void CBFRec::PutShort(uint16_t fieldNumber, int16_t value)
{
    if (const Slot *slot = SlotAt(fieldNumber);
        slot != nullptr && slot->bits && FitsBits(*slot, value)) {
        PutSlotBits(*slot, static_cast<uint32_t>(value));
        return;
    }
    CheckedPutShort("PutShort()", fieldNumber, value);
}

void CBFRec::PutUnsignedShort(uint16_t fieldNumber, uint16_t value)
{
    if (const Slot *slot = SlotAt(fieldNumber);
        slot != nullptr && slot->bits && FitsBits(*slot, value)) {
        PutSlotBits(*slot, static_cast<uint32_t>(value));
        return;
    }
    CheckedPutShort("PutUnsignedShort()", fieldNumber, value);
}

// The format has no blank, so zero is written in its place, by the setter that the type letter
// chooses. A type without a case here throws.
void CBFRec::PutBlank(uint16_t fieldNumber)
{
    KqWithCallpath("PutBlank()", kClassName, [&] {
        switch (GetFieldType(fieldNumber)) {
        case 'N':
            PutNumber(fieldNumber, 0);
            break;
        case 'S':
            PutShort(fieldNumber, 0);
            break;
        case 'U':
            PutUnsignedShort(fieldNumber, 0);
            break;
        case 'W':
            PutUnsignedLong(fieldNumber, 0);
            break;
        default:
            KqThrowException("Invalid field type", kClassName);
        }
    });
}

// Unsupported does not return, so the functions below with a result need no return statement.
bool CBFRec::GetBoolean(uint16_t) { Unsupported("BOOLEAN"); }
void CBFRec::PutBoolean(uint16_t, bool) { Unsupported("BOOLEAN"); }
void CBFRec::GetDate(uint16_t, KqDate &) { Unsupported("DATE"); }
void CBFRec::PutDate(uint16_t, const KqDate &) { Unsupported("DATE"); }
void CBFRec::GetTime(uint16_t, KqTime &) { Unsupported("TIME"); }
void CBFRec::PutTime(uint16_t, const KqTime &) { Unsupported("TIME"); }
void CBFRec::GetTimestamp(uint16_t, KqTimestamp &) { Unsupported("TIMESTAMP"); }
void CBFRec::PutTimestamp(uint16_t, const KqTimestamp &) { Unsupported("TIMESTAMP"); }
void CBFRec::GetBLOB(uint16_t, KqBlob &) { Unsupported("BLOB"); }
void CBFRec::PutBLOB(uint16_t, KqBlob &) { Unsupported("BLOB"); }
int32_t CBFRec::GetBLOBIndex(uint16_t) { Unsupported("BLOB"); }
