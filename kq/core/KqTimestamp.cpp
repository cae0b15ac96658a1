#include "kq/core/KqTimestamp.h"

#include "kq/core/KqException.h"

#include <chrono>
#include <cstring>

namespace {

const char *const kClassName = "KqTimestamp";

// Offsets and widths of the parts in the digits.
constexpr int kYearAt = 0, kYearWidth = 4;
constexpr int kMonthAt = 4, kMonthWidth = 2;
constexpr int kDayAt = 6, kDayWidth = 2;
constexpr int kHourAt = 8, kHourWidth = 2;
constexpr int kMinuteAt = 10, kMinuteWidth = 2;
constexpr int kSecondAt = 12, kSecondWidth = 2;
constexpr int kMillisecondAt = 14, kMillisecondWidth = 3;

// The longest each month may be, for the setters: February counts 29 days
// whatever the year. Index 0 stands for the month 0 of an all-zero date,
// which limits the day no further than the longest month.
constexpr int16_t kMonthLength[13] = {31, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Days before each month (1 to 12) in a year that is not a leap year.
constexpr int32_t kDaysBeforeMonth[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

constexpr int32_t kDaysPer400Years = 146097;
constexpr int32_t kDaysPer100Years = 36524;
constexpr int32_t kDaysPer4Years = 1461;
// The day number of 31 December 9999, the last date the digits hold.
constexpr int64_t kLastDayNumber = 3652059;

// Division that rounds toward minus infinity, so that a negative sum gives
// a value counted back from the top and a negative carry.
int64_t FloorDivide(int64_t value, int64_t divisor)
{
    int64_t quotient = value / divisor;
    if (value % divisor != 0 && value < 0)
        --quotient;
    return quotient;
}

// Setters compare their 16-bit argument as unsigned, so a negative value is
// refused as too large.
bool IsAbove(int16_t value, int32_t maximum) { return static_cast<uint16_t>(value) > maximum; }

} // namespace

KqTimestamp::KqTimestamp() { std::memcpy(m_digits, "00010101000000000", sizeof m_digits); }

KqTimestamp::~KqTimestamp() = default;

std::unique_ptr<KqTimestamp> KqTimestamp::Clone() const
{
    return std::make_unique<KqTimestamp>(*this);
}

bool KqTimestamp::operator==(const KqTimestamp &other) const
{
    return std::memcmp(m_digits, other.m_digits, kDigitCount) == 0;
}

void KqTimestamp::SetString(const char *digits)
{
    bool valid = digits != nullptr && std::strlen(digits) == kDigitCount;
    for (int i = 0; valid && i < kDigitCount; ++i)
        valid = digits[i] >= '0' && digits[i] <= '9';
    if (!valid)
        KqGenerateException("\"%s\" is not a timestamp of 17 digits", kClassName,
                            digits ? digits : "");
    std::memcpy(m_digits, digits, sizeof m_digits);
}

void KqTimestamp::SetStoredCharacters(const char *characters)
{
    std::memcpy(m_digits, characters, kDigitCount);
    m_digits[kDigitCount] = '\0';
}

int16_t KqTimestamp::GetPart(int offset, int width) const
{
    int16_t value = 0;
    for (int i = 0; i < width; ++i)
        value = static_cast<int16_t>(value * 10 + (m_digits[offset + i] - '0'));
    return value;
}

void KqTimestamp::SetPart(int offset, int width, int32_t value)
{
    for (int i = width - 1; i >= 0; --i) {
        m_digits[offset + i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

int16_t KqTimestamp::GetYear() const { return GetPart(kYearAt, kYearWidth); }
int16_t KqTimestamp::GetMonth() const { return GetPart(kMonthAt, kMonthWidth); }
int16_t KqTimestamp::GetDay() const { return GetPart(kDayAt, kDayWidth); }
int16_t KqTimestamp::GetHour() const { return GetPart(kHourAt, kHourWidth); }
int16_t KqTimestamp::GetMinute() const { return GetPart(kMinuteAt, kMinuteWidth); }
int16_t KqTimestamp::GetSecond() const { return GetPart(kSecondAt, kSecondWidth); }
int16_t KqTimestamp::GetMilliseconds() const { return GetPart(kMillisecondAt, kMillisecondWidth); }

bool KqTimestamp::IsLeapYear(int32_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

void KqTimestamp::SetYear(int16_t year)
{
    KqWithCallpath("SetYear()", kClassName, [&] {
        if (IsAbove(year, 9999))
            KqGenerateException("%hd is too large; 9999 is the maximum year", kClassName, year);
        if (GetMonth() == 2 && GetDay() == 29 && !IsLeapYear(year))
            SetPart(kDayAt, kDayWidth, 28);
        SetPart(kYearAt, kYearWidth, year);
    });
}

void KqTimestamp::SetMonth(int16_t month)
{
    KqWithCallpath("SetMonth()", kClassName, [&] {
        if (IsAbove(month, 12))
            KqGenerateException("%hd is not a valid month", kClassName, month);
        if (GetDay() > kMonthLength[month])
            SetPart(kDayAt, kDayWidth, kMonthLength[month]);
        SetPart(kMonthAt, kMonthWidth, month);
    });
}

void KqTimestamp::SetDay(int16_t day)
{
    KqWithCallpath("SetDay()", kClassName, [&] {
        int16_t month = GetMonth();
        // Stored characters may hold a month outside 0 to 12; it has no
        // length at all.
        int32_t length = month >= 0 && month <= 12 ? kMonthLength[month] : -1;
        if (IsAbove(day, length) || length < 0)
            KqGenerateException("%hd is not a valid day in month %hd", kClassName, day, month);
        SetPart(kDayAt, kDayWidth, day);
    });
}

void KqTimestamp::SetHour(int16_t hour)
{
    KqWithCallpath("SetHour()", kClassName, [&] {
        if (IsAbove(hour, 23))
            KqGenerateException("%hd is not a valid hour", kClassName, hour);
        SetPart(kHourAt, kHourWidth, hour);
    });
}

void KqTimestamp::SetMinute(int16_t minute)
{
    KqWithCallpath("SetMinute()", kClassName, [&] {
        if (IsAbove(minute, 59))
            KqGenerateException("%hd is not a valid minute", kClassName, minute);
        SetPart(kMinuteAt, kMinuteWidth, minute);
    });
}

void KqTimestamp::SetSecond(int16_t second)
{
    KqWithCallpath("SetSecond()", kClassName, [&] {
        // The last minute of a day may hold a leap second, up to what the
        // two digits hold.
        bool lastMinute = GetHour() == 23 && GetMinute() == 59;
        if (IsAbove(second, lastMinute ? 99 : 59))
            KqGenerateException("%hd is not a valid second", kClassName, second);
        SetPart(kSecondAt, kSecondWidth, second);
    });
}

void KqTimestamp::SetMilliseconds(int16_t milliseconds)
{
    KqWithCallpath("SetMilliseconds()", kClassName, [&] {
        if (IsAbove(milliseconds, 999))
            KqGenerateException("%hd is not a valid millisecond", kClassName, milliseconds);
        SetPart(kMillisecondAt, kMillisecondWidth, milliseconds);
    });
}

// Day numbers exist for dates of the calendar only: an all-zero date, or
// one with a zero part, has none.
void KqTimestamp::CheckCountableDate() const
{
    int16_t year = GetYear(), month = GetMonth(), day = GetDay();
    if (year < 1 || month < 1 || month > 12 || day < 1)
        KqGenerateException("%04hd-%02hd-%02hd is not a date of the calendar", kClassName, year,
                            month, day);
}

int32_t KqTimestamp::GetJulianDayFromCalendarStart() const
{
    return KqWithCallpath("GetJulianDayFromCalendarStart()", kClassName, [&]() -> int32_t {
        CheckCountableDate();
        int32_t year = GetYear(), month = GetMonth(), day = GetDay();
        // The leap days up to this date: those of the years before it, and
        // this year's own once February is past.
        int32_t e = year - 1 + (month > 2 ? 1 : 0);
        return 365 * year + kDaysBeforeMonth[month] + day - 365 + e / 4 - e / 100 + e / 400;
    });
}

void KqTimestamp::SetJulianDayFromCalendarStart(int32_t dayNumber)
{
    KqWithCallpath("SetJulianDayFromCalendarStart()", kClassName, [&] { SetDayNumber(dayNumber); });
}

void KqTimestamp::SetDayNumber(int64_t dayNumber)
{
    if (dayNumber < 1 || dayNumber > kLastDayNumber)
        KqGenerateException("%lld is not a valid day number; 1 to %lld are", kClassName,
                            static_cast<long long>(dayNumber),
                            static_cast<long long>(kLastDayNumber));
    int32_t days = static_cast<int32_t>(dayNumber - 1);
    int32_t cycles = days / kDaysPer400Years;
    days %= kDaysPer400Years;
    // The last century of a cycle is a day longer; its last day would make
    // a fifth century.
    int32_t centuries = days / kDaysPer100Years;
    if (centuries == 4)
        centuries = 3;
    days -= centuries * kDaysPer100Years;
    int32_t groups = days / kDaysPer4Years;
    days %= kDaysPer4Years;
    // Likewise the last year of a four-year group.
    int32_t years = days / 365;
    if (years == 4)
        years = 3;
    days -= years * 365;

    int32_t year = 400 * cycles + 100 * centuries + 4 * groups + years + 1;
    int32_t leapDay = IsLeapYear(year) ? 1 : 0;
    int32_t month = 12;
    while (month > 1 && days < kDaysBeforeMonth[month] + (month > 2 ? leapDay : 0))
        --month;
    int32_t day = days - kDaysBeforeMonth[month] - (month > 2 ? leapDay : 0) + 1;

    SetYear(static_cast<int16_t>(year));
    SetMonth(static_cast<int16_t>(month));
    SetDay(static_cast<int16_t>(day));
}

int16_t KqTimestamp::GetDayOfWeek() const
{
    return KqWithCallpath("GetDayOfWeek()", kClassName, [&]() -> int16_t {
        CheckCountableDate();
        // Months counted from March, so that the leap day ends the year.
        int32_t year = GetYear(), month = GetMonth(), day = GetDay();
        int32_t shiftedMonth = month > 2 ? month - 2 : month + 10;
        int32_t shiftedYear = month > 2 ? year : year - 1;
        return static_cast<int16_t>((day + shiftedYear + shiftedYear / 4 - shiftedYear / 100 +
                                     shiftedYear / 400 + 31 * shiftedMonth / 12) %
                                    7);
    });
}

int32_t KqTimestamp::GetTimeInMilliseconds() const
{
    return GetHour() * 3600000 + GetMinute() * 60000 + GetSecond() * 1000 + GetMilliseconds();
}

void KqTimestamp::SetTimeInMilliseconds(int32_t milliseconds)
{
    KqWithCallpath("SetTimeInMilliseconds()", kClassName, [&] {
        SetHour(static_cast<int16_t>(milliseconds / 3600000));
        SetMinute(static_cast<int16_t>(milliseconds % 3600000 / 60000));
        SetSecond(static_cast<int16_t>(milliseconds % 60000 / 1000));
        SetMilliseconds(static_cast<int16_t>(milliseconds % 1000));
    });
}

void KqTimestamp::AddMilliseconds(int32_t count)
{
    KqWithCallpath("AddMilliseconds()", kClassName, [&] {
        int64_t sum = int64_t{GetMilliseconds()} + count;
        int64_t carry = FloorDivide(sum, 1000);
        SetMilliseconds(static_cast<int16_t>(sum - carry * 1000));
        if (carry != 0)
            AddSeconds(static_cast<int32_t>(carry));
    });
}

void KqTimestamp::AddSeconds(int32_t count)
{
    KqWithCallpath("AddSeconds()", kClassName, [&] {
        int64_t sum = int64_t{GetSecond()} + count;
        int64_t carry = FloorDivide(sum, 60);
        SetSecond(static_cast<int16_t>(sum - carry * 60));
        if (carry != 0)
            AddMinutes(static_cast<int32_t>(carry));
    });
}

void KqTimestamp::AddMinutes(int32_t count)
{
    KqWithCallpath("AddMinutes()", kClassName, [&] {
        int64_t sum = int64_t{GetMinute()} + count;
        int64_t carry = FloorDivide(sum, 60);
        SetMinute(static_cast<int16_t>(sum - carry * 60));
        if (carry != 0)
            AddHours(static_cast<int32_t>(carry));
    });
}

void KqTimestamp::AddHours(int32_t count)
{
    KqWithCallpath("AddHours()", kClassName, [&] {
        int64_t sum = int64_t{GetHour()} + count;
        int64_t days = FloorDivide(sum, 24);
        SetHour(static_cast<int16_t>(sum - days * 24));
        if (days != 0)
            SetDayNumber(GetJulianDayFromCalendarStart() + days);
    });
}

void KqTimestamp::Now(bool zeroMilliseconds)
{
    KqWithCallpath("Now()", kClassName, [&] {
        using namespace std::chrono;
        auto now = floor<milliseconds>(system_clock::now());
        auto today = floor<days>(now);
        year_month_day date{today};
        hh_mm_ss<milliseconds> time{now - today};
        SetYear(static_cast<int16_t>(int{date.year()}));
        SetMonth(static_cast<int16_t>(unsigned{date.month()}));
        SetDay(static_cast<int16_t>(unsigned{date.day()}));
        SetHour(static_cast<int16_t>(time.hours().count()));
        SetMinute(static_cast<int16_t>(time.minutes().count()));
        SetSecond(static_cast<int16_t>(time.seconds().count()));
        SetMilliseconds(zeroMilliseconds ? 0 : static_cast<int16_t>(time.subseconds().count()));
    });
}
