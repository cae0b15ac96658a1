/*
 * Keeps one record as a flat byte image and converts between field values and the bytes at each
 * field's offset. The constructor fixes the layout once: the offsets, the start of the presence
 * bitmap behind the furthest field, and the buffer size. Each typed access goes through
 * FieldBytes, which checks the field number and width, and then either through Load and Store for
 * numbers or through direct copies for texts, digits and blobs. The typed Put methods write the
 * bytes first and then set the presence bit, while PutBlank zeroes the bytes and clears it. The
 * typed getters do not look at the bit, so a caller that must tell a blank from a zero asks
 * GetIsBlank.
 */
#include "kq/clustered/PADRecord.h"
#include "platform/os/LittleEndian.h"

#include "kq/core/KqDate.h"
#include "kq/core/KqException.h"
#include "kq/core/KqString.h"
#include "kq/core/KqTime.h"
#include "kq/core/KqTimestamp.h"
#include "kq/file/KqBlob.h"
#include "kq/file/KqBlobFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
#include <memory>

namespace {
constexpr const char *kClassName = "PADRecord";
constexpr int32_t kTimestampDigits = 17;
constexpr int32_t kTimeDigits = 9;
// One byte of inline length plus the four bytes of a blob number; a narrower field could not hold
// a reference.
constexpr int32_t kMinimumBlobWidth = 5;
} // namespace

int32_t PADRecord::FieldWidth(char type, int32_t length)
{
    switch (type) {
    case '$':
    case 'N':
        return 8;
    case '@':
        return kTimestampDigits;
    case 'A':
    case 'Y':
        return length;
    case 'B':
        // A declared length of 3 still takes 5 bytes, and one of 10 stays 10.
        return std::max(length, kMinimumBlobWidth);
    case 'D':
    case 'I':
    case 'W':
        return 4;
    case 'L':
        return 1;
    case 'S':
    case 'U':
        return 2;
    case 'T':
        return kTimeDigits;
    default:
        return 0;
    }
}

PADRecord::PADRecord(KqPointerVector<KqField> &fields, KqBlobFile *blobFile)
    : KqImageRecord(fields, blobFile, kClassName, 0)
{
    KqWithStdCallpath("Constructor", kClassName, [&] {
        // Fields may come in any order of offset, so the end of the data is the largest offset
        // plus width, not the end of the last field.
        int32_t end = 0;
        for (size_t i = 0; i < fields.size(); ++i) {
            const KqField &field = *fields[i];
            int32_t width = FieldWidth(field.GetType(), field.GetLength());
            // A type letter that FieldWidth does not know takes its declared length, so that its
            // bytes still lie before the bitmap.
            if (width == 0)
                width = field.GetLength();
            if (field.GetByteOffset() < 0 || width < 0)
                KqThrowException("Field %d has no place in the record", kClassName,
                                 static_cast<int>(i));
            // One offset is pushed per field, in field order, so that m_offsets can be indexed by
            // field number.
            m_offsets.push_back(field.GetByteOffset());
            end = std::max(end, field.GetByteOffset() + width);
        }
        m_bitmapPosition = end;
        // Eight fields need (8 - 1) / 8 + 1 = 1 byte and nine need (9 - 1) / 8 + 1 = 2. A record
        // without fields still gets one byte.
        int32_t bitmap = fields.empty() ? 1 : (static_cast<int32_t>(fields.size()) - 1) / 8 + 1;
        // All bytes start at zero, so every field of a new record is blank.
        m_buffer.assign(static_cast<size_t>(end + bitmap), 0);
    });
}

PADRecord::~PADRecord() = default;

// The copy is allocated with new, and its ownership passes to the caller.
KqRecord *PADRecord::Clone() const { return new PADRecord(*this); }

// The bytes go on at the end and m_bitmapPosition stays put, so neither field offsets nor presence
// bits move. Growing the buffer can relocate it, so a pointer got from FieldBytes must not be kept
// across this call. Zero and negative counts do nothing.
void PADRecord::AddUselessBytes(int32_t count)
{
    if (count > 0)
        m_buffer.resize(m_buffer.size() + static_cast<size_t>(count), 0);
}

uint8_t *PADRecord::FieldBytes(uint16_t fieldNumber, int32_t width)
{
    if (fieldNumber >= m_offsets.size())
        KqThrowVectorIndexError(fieldNumber, 0, m_offsets.size());
    int32_t offset = m_offsets[fieldNumber];
    // The limit is the start of the bitmap, so field data cannot run into the presence bits. With
    // the bitmap at 20, a field at offset 16 can give 4 bytes but not 5.
    if (width < 0 || offset + width > m_bitmapPosition)
        KqThrowException("Field %d cannot hold %d bytes", kClassName, static_cast<int>(fieldNumber),
                         static_cast<int>(width));
    return m_buffer.data() + offset;
}

// This is the declared length from the field list, not the stored width: the two can differ, as
// for a short blob field, and callers that need the stored width derive it themselves.
int32_t PADRecord::OwnWidth(uint16_t fieldNumber)
{
    if (fieldNumber >= GetFields().size())
        KqThrowVectorIndexError(fieldNumber, 0, GetFields().size());
    return GetFields()[fieldNumber]->GetLength();
}

uint8_t *PADRecord::OwnBytes(uint16_t fieldNumber, int32_t &length)
{
    length = OwnWidth(fieldNumber);
    return FieldBytes(fieldNumber, length);
}

void PADRecord::SetPresent(uint16_t fieldNumber, bool present)
{
    // The field number is not checked here; the Put methods call FieldBytes first. Field 10 has
    // its bit in byte 10 / 8 = 1, under the mask 0x80 >> 2 = 0x20.
    uint8_t &byte = m_buffer[static_cast<size_t>(m_bitmapPosition + fieldNumber / 8)];
    auto bit = static_cast<uint8_t>(0x80u >> (fieldNumber % 8));
    byte = present ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

bool PADRecord::GetIsBlank(uint16_t fieldNumber)
{
    return KqWithCallpath("GetIsBlank()", kClassName, [&] {
        // Called only for its check of the field number: a width of 0 fits at every offset, and
        // the pointer is not used. Without it a bad number would index past the bitmap.
        FieldBytes(fieldNumber, 0);
        uint8_t byte = m_buffer[static_cast<size_t>(m_bitmapPosition + fieldNumber / 8)];
        return (byte & (0x80u >> (fieldNumber % 8))) == 0;
    });
}

// Numbers are stored least significant byte first whatever the machine's
// order; a double as the bits of its IEEE 754 form.
template <class T> T PADRecord::Load(uint16_t fieldNumber)
{
    // The cast to T below keeps the low bytes, which restores the sign: the stored bytes FE FF
    // read as int16_t give -2. The bit_cast branch compiles only for an 8-byte type, since both
    // sides must have the same size.
    uint64_t bits = os::LoadLittleEndian(FieldBytes(fieldNumber, sizeof(T)), sizeof(T));
    if constexpr (std::is_floating_point_v<T>)
        return std::bit_cast<T>(bits);
    else
        return static_cast<T>(bits);
}

template <class T> void PADRecord::Store(uint16_t fieldNumber, T value)
{
    uint64_t bits;
    if constexpr (std::is_floating_point_v<T>)
        bits = std::bit_cast<uint64_t>(value);
    else
        bits = static_cast<uint64_t>(value);
    // A negative integer was sign-extended to 64 bits, and its low sizeof(T) bytes are its two's
    // complement form. FieldBytes raises before anything is written, so a bad field number leaves
    // both data and bitmap unchanged.
    os::StoreLittleEndian(FieldBytes(fieldNumber, sizeof(T)), bits, sizeof(T));
    SetPresent(fieldNumber, true);
}

void PADRecord::GetAlpha(uint16_t fieldNumber, char *buffer, uint32_t size, bool trim)
{
    KqWithCallpath("GetAlpha()", kClassName, [&] {
        if (buffer == nullptr)
            KqThrowException("Invalid (null) parameter", kClassName);
        if (size == 0)
            KqThrowException("Buffer too small", kClassName);
        int32_t length = OwnWidth(fieldNumber);
        const uint8_t *from = FieldBytes(fieldNumber, length);
        // One byte of the caller's buffer is kept for the terminator. A field of 10 bytes holding
        // "ABC" read into a buffer of 3 gives min(10, 2) = 2, hence "AB"; longer texts are cut
        // without an error.
        size_t count = std::min<size_t>(static_cast<size_t>(length), size - 1);
        // A text that fills its field has no terminator there, so the search for one is bounded by
        // the count.
        count = strnlen(reinterpret_cast<const char *>(from), count);
        std::memcpy(buffer, from, count);
        buffer[count] = '\0';
        if (trim)
            KqDeblank(buffer, true, true);
    });
}

bool PADRecord::GetBoolean(uint16_t fieldNumber)
{
    return KqWithCallpath("GetBoolean()", kClassName,
                          [&] { return Load<uint8_t>(fieldNumber) != 0; });
}

void PADRecord::PutBoolean(uint16_t fieldNumber, bool value)
{
    KqWithCallpath("PutBoolean()", kClassName, [&] { Store<uint8_t>(fieldNumber, value ? 1 : 0); });
}

int32_t PADRecord::GetLong(uint16_t fieldNumber)
{
    return KqWithCallpath("GetLong()", kClassName, [&] { return Load<int32_t>(fieldNumber); });
}

void PADRecord::PutLong(uint16_t fieldNumber, int32_t value)
{
    KqWithCallpath("PutLong()", kClassName, [&] { Store(fieldNumber, value); });
}

uint32_t PADRecord::GetUnsignedLong(uint16_t fieldNumber)
{
    return KqWithCallpath("GetUnsignedLong()", kClassName,
                          [&] { return Load<uint32_t>(fieldNumber); });
}

void PADRecord::PutUnsignedLong(uint16_t fieldNumber, uint32_t value)
{
    KqWithCallpath("PutUnsignedLong()", kClassName, [&] { Store(fieldNumber, value); });
}

int16_t PADRecord::GetShort(uint16_t fieldNumber)
{
    return KqWithCallpath("GetShort()", kClassName, [&] { return Load<int16_t>(fieldNumber); });
}

void PADRecord::PutShort(uint16_t fieldNumber, int16_t value)
{
    KqWithCallpath("PutShort()", kClassName, [&] { Store(fieldNumber, value); });
}

uint16_t PADRecord::GetUnsignedShort(uint16_t fieldNumber)
{
    return KqWithCallpath("GetUnsignedShort()", kClassName,
                          [&] { return Load<uint16_t>(fieldNumber); });
}

void PADRecord::PutUnsignedShort(uint16_t fieldNumber, uint16_t value)
{
    KqWithCallpath("PutUnsignedShort()", kClassName, [&] { Store(fieldNumber, value); });
}

double PADRecord::GetNumber(uint16_t fieldNumber)
{
    return KqWithCallpath("GetNumber()", kClassName, [&] { return Load<double>(fieldNumber); });
}

void PADRecord::PutNumber(uint16_t fieldNumber, double value)
{
    KqWithCallpath("PutNumber()", kClassName, [&] { Store(fieldNumber, value); });
}

void PADRecord::GetDate(uint16_t fieldNumber, KqDate &date)
{
    KqWithCallpath("GetDate()", kClassName, [&] {
        KqTimestamp stamp;
        // The stored number is a plain day count; going through a timestamp leaves the calendar
        // arithmetic to KqTimestamp.
        stamp.SetJulianDayFromCalendarStart(static_cast<int32_t>(Load<uint32_t>(fieldNumber)));
        date.SetTimestamp(stamp);
    });
}

void PADRecord::PutDate(uint16_t fieldNumber, const KqDate &date)
{
    KqWithCallpath("PutDate()", kClassName, [&] {
        Store(fieldNumber,
              static_cast<uint32_t>(date.GetTimestamp().GetJulianDayFromCalendarStart()));
    });
}

void PADRecord::GetTime(uint16_t fieldNumber, KqTime &time)
{
    KqWithCallpath("GetTime()", kClassName, [&] {
        // The nine stored digits hhmmssttt are the time part of a timestamp.
        char digits[kTimestampDigits + 1] = "00010101";
        // The digits fill positions 8 to 16 behind a fixed date, and the zero-initialised last
        // byte ends the text. A stored 134500250 becomes "00010101134500250".
        std::memcpy(digits + 8, FieldBytes(fieldNumber, kTimeDigits), kTimeDigits);
        KqTimestamp stamp;
        stamp.SetStoredCharacters(digits);
        time.SetTimestamp(stamp);
    });
}

void PADRecord::PutTime(uint16_t fieldNumber, const KqTime &time)
{
    KqWithCallpath("PutTime()", kClassName, [&] {
        // Skips the eight date digits of the timestamp text, so only hhmmssttt is stored.
        std::memcpy(FieldBytes(fieldNumber, kTimeDigits), time.GetTimestamp().GetString() + 8,
                    kTimeDigits);
        SetPresent(fieldNumber, true);
    });
}

void PADRecord::GetTimestamp(uint16_t fieldNumber, KqTimestamp &timestamp)
{
    KqWithCallpath("GetTimestamp()", kClassName, [&] {
        // The record holds 17 digits without a terminator; the extra zeroed byte supplies it.
        char digits[kTimestampDigits + 1] = {};
        std::memcpy(digits, FieldBytes(fieldNumber, kTimestampDigits), kTimestampDigits);
        timestamp.SetStoredCharacters(digits);
    });
}

void PADRecord::PutTimestamp(uint16_t fieldNumber, const KqTimestamp &timestamp)
{
    KqWithCallpath("PutTimestamp()", kClassName, [&] {
        std::memcpy(FieldBytes(fieldNumber, kTimestampDigits), timestamp.GetString(),
                    kTimestampDigits);
        SetPresent(fieldNumber, true);
    });
}

void PADRecord::PutBlank(uint16_t fieldNumber)
{
    KqWithCallpath("PutBlank()", kClassName, [&] {
        int32_t length = OwnWidth(fieldNumber);
        // Clears the stored width rather than the declared length, so a blob field declared with
        // length 3 loses all 5 bytes, including its blob number.
        int32_t width = FieldWidth(GetFields()[fieldNumber]->GetType(), length);
        std::memset(FieldBytes(fieldNumber, width), 0, static_cast<size_t>(width));
        SetPresent(fieldNumber, false);
    });
}

void PADRecord::GetBLOB(uint16_t fieldNumber, KqBlob &blob)
{
    KqWithCallpath("GetBLOB()", kClassName, [&] {
        int32_t width = std::max(OwnWidth(fieldNumber), kMinimumBlobWidth);
        const uint8_t *field = FieldBytes(fieldNumber, width);
        // A nonzero first byte means inline data, and the blob file is not needed.
        if (field[0] != 0) {
            // The inline bytes must lie inside the field.
            if (field[0] > width - 1)
                KqThrowException("Blob field %d holds %d inline bytes in %d", kClassName,
                                 static_cast<int>(fieldNumber), static_cast<int>(field[0]),
                                 static_cast<int>(width - 1));
            blob.SetBlob(field + 1, field[0]);
            return;
        }
        auto number = static_cast<int32_t>(os::LoadLittleEndian32(field + 1));
        // Number 0 is an empty blob, so it must be handled before the blob file is required: a
        // blank field reads as empty even without one.
        if (number == 0) {
            blob.SetBlob(nullptr, 0);
            return;
        }
        if (GetBlobFile() == nullptr)
            KqThrowException("Blob field %d refers to blob %d, but the file has no blob file",
                             kClassName, static_cast<int>(fieldNumber), static_cast<int>(number));
        GetBlobFile()->GetBlob(number, blob);
    });
}

void PADRecord::PutBLOB(uint16_t fieldNumber, KqBlob &blob)
{
    KqWithCallpath("PutBLOB()", kClassName, [&] {
        // An empty blob is stored as a blank field, so it cannot be told apart from one
        // afterwards.
        if (blob.GetLength() == 0) {
            PutBlank(fieldNumber);
            return;
        }
        int32_t width = std::max(OwnWidth(fieldNumber), kMinimumBlobWidth);
        uint8_t *field = FieldBytes(fieldNumber, width);
        // The length must fit in one byte and leave room for that byte. A field of 10 takes up to
        // 9 bytes inline; one of 300 takes up to 255, and a blob of 256 goes to the blob file.
        if (blob.GetLength() < 256 && blob.GetLength() < static_cast<uint32_t>(width)) {
            std::memset(field, 0, static_cast<size_t>(width));
            field[0] = static_cast<uint8_t>(blob.GetLength());
            std::memcpy(field + 1, blob.GetBytes(), blob.GetLength());
        } else {
            if (GetBlobFile() == nullptr)
                KqThrowException("Blob field %d needs a blob file", kClassName,
                                 static_cast<int>(fieldNumber));
            // The blob file is handed a heap copy of its own, so the caller's blob stays with the
            // caller. AddBlob runs before the field is cleared: if it raises, the field keeps its
            // old content.
            auto copy = std::make_unique<KqBlob>(blob);
            int32_t number = GetBlobFile()->AddBlob(copy.release());
            // Clearing the whole field also sets byte 0 to 0, which marks the next four bytes as a
            // blob number.
            std::memset(field, 0, static_cast<size_t>(width));
            os::StoreLittleEndian(field + 1, static_cast<uint32_t>(number), 4);
        }
        SetPresent(fieldNumber, true);
    });
}

int32_t PADRecord::GetBLOBIndex(uint16_t fieldNumber)
{
    return KqWithCallpath("GetBLOBIndex()", kClassName, [&] {
        const uint8_t *field =
            FieldBytes(fieldNumber, std::max(OwnWidth(fieldNumber), kMinimumBlobWidth));
        // An inline blob has no number in the blob file, so it gives 0, the same answer as an
        // empty blob.
        if (field[0] != 0)
            return int32_t{0};
        return static_cast<int32_t>(os::LoadLittleEndian32(field + 1));
    });
}
