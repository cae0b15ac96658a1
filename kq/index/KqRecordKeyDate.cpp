/*
 * Reduces dates to day numbers, so that comparing two keys is one unsigned integer comparison. Raw
 * text and record fields both pass through DayNumberOf, which does the validation, while streams
 * and comparable keys supply the number directly. The way back to text or to a record field goes
 * through a timestamp set from the day number.
 */
#include "kq/index/KqRecordKeyDate.h"

#include "kq/core/KqDate.h"
#include "kq/core/KqException.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/core/KqString.h"
#include "kq/core/KqTimestamp.h"
#include "kq/file/KqRecord.h"

#include <cstring>

namespace {
constexpr const char *kClassName = "KqRecordKeyDate";
// The date a blank or unreadable date stands for.
constexpr const char *kEmptyDate = "00010101";
} // namespace

KqRecordKeyDate::~KqRecordKeyDate() = default;

uint32_t KqRecordKeyDate::DayNumberOf(const char *digits)
{
    char date[9];
    // strnlen looks at no more than 8 characters, so the input needs no NUL after the digits, and
    // a shorter text is rejected before the digit loop reads it.
    bool valid = digits != nullptr && strnlen(digits, 8) == 8;
    for (int i = 0; valid && i < 8; ++i)
        valid = digits[i] >= '0' && digits[i] <= '9';
    std::memcpy(date, valid ? digits : kEmptyDate, 8);
    date[8] = '\0';
    KqTimestamp timestamp;
    KqString text(date);
    // The timestamp is given 17 digits, the date followed by nine zeros for the time: 20240315
    // becomes 20240315000000000.
    text << "000000000";
    try {
        timestamp.SetString(text);
        return static_cast<uint32_t>(timestamp.GetJulianDayFromCalendarStart());
    } catch (KqException &) {
        // Digits that are no date of the calendar (month 13, day 0...) are
        // keyed like a blank date rather than refused.
        timestamp.SetString("00010101000000000");
        return static_cast<uint32_t>(timestamp.GetJulianDayFromCalendarStart());
    }
}

bool KqRecordKeyDate::IsLessThan(const KqRecordKey &other) const
{
    return m_dayNumber < dynamic_cast<const KqRecordKeyDate &>(other).m_dayNumber;
}

bool KqRecordKeyDate::IsEqualTo(const KqRecordKey &other) const
{
    return m_dayNumber == dynamic_cast<const KqRecordKeyDate &>(other).m_dayNumber;
}

KqRecordKey *KqRecordKeyDate::Clone() const { return new KqRecordKeyDate(*this); }

void KqRecordKeyDate::GetComparableKey(unsigned char *out) const
{
    // Most significant byte first, so that memcmp agrees with numeric order: day 300 is 0x12C and
    // gives 00 00 01 2C.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(m_dayNumber >> (24 - 8 * i));
}

void KqRecordKeyDate::GetValue(void *out) const
{
    KqWithCallpath("GetValue()", kClassName, [&] {
        KqTimestamp timestamp;
        timestamp.SetJulianDayFromCalendarStart(static_cast<int32_t>(m_dayNumber));
        // Copies the date digits only and adds no NUL, so a caller who wants a C string must
        // supply the ninth byte.
        std::memcpy(out, timestamp.GetString(), 8);
    });
}

void KqRecordKeyDate::GetValue(KqRecord &record, uint16_t fieldNumber) const
{
    KqWithCallpath("GetValue()", kClassName, [&] {
        KqDate date;
        date.GetTimestamp().SetJulianDayFromCalendarStart(static_cast<int32_t>(m_dayNumber));
        record.PutDate(fieldNumber, date);
    });
}

void KqRecordKeyDate::Read(KqInputStreamInterface &stream)
{
    KqWithCallpath("Read()", kClassName, [&] { m_dayNumber = stream.ReadUnsignedLong(); });
}

void KqRecordKeyDate::SetComparableKey(const unsigned char *in)
{
    // Must start from zero, since each step shifts the earlier bytes up and adds the next one
    // below them.
    m_dayNumber = 0;
    for (int i = 0; i < 4; ++i)
        m_dayNumber = (m_dayNumber << 8) | in[i];
}

void KqRecordKeyDate::SetValue(const void *in)
{
    KqWithCallpath("SetValue()", kClassName,
                   [&] { m_dayNumber = DayNumberOf(static_cast<const char *>(in)); });
}

void KqRecordKeyDate::SetValue(KqRecord &record, uint16_t fieldNumber)
{
    KqWithCallpath("SetValue()", kClassName, [&] {
        // A blank field is settled before GetDate is called; the null pointer takes DayNumberOf to
        // its default date.
        if (record.GetIsBlank(fieldNumber)) {
            m_dayNumber = DayNumberOf(nullptr);
            return;
        }
        KqDate date;
        record.GetDate(fieldNumber, date);
        m_dayNumber = DayNumberOf(date.GetTimestamp().GetString());
    });
}

void KqRecordKeyDate::Write(KqOutputStreamInterface &stream) const
{
    KqWithCallpath("Write()", kClassName, [&] { stream.WriteUnsignedLong(m_dayNumber); });
}

void KqRecordKeyDate::Dump(KqString &out) const
{
    // The zeroed ninth byte terminates the 8 characters GetValue writes.
    char digits[9] = {};
    GetValue(digits);
    out << "D:" << digits;
}
