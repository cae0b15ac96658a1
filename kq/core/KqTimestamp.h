// A date and a time of day to the millisecond, kept as the 17 digits
// YYYYMMDDhhmmssttt in which date, time and timestamp fields are stored.
// Every part is set through a setter that refuses values outside its range.
// Dates follow the proleptic Gregorian calendar from 1 January of year 1.
//
// All-zero dates can be stored (a month or a day of 0 is accepted, and a
// month of 0 limits no day beyond 31), but such a date has no day number:
// the operations that count days refuse it.
#pragma once

#include <cstdint>
#include <memory>

class KqTimestamp
{
public:
    // 1 January of year 1, 00:00:00.000.
    KqTimestamp();
    KqTimestamp(const KqTimestamp &other) = default;
    KqTimestamp &operator=(const KqTimestamp &other) = default;
    virtual ~KqTimestamp();
    virtual std::unique_ptr<KqTimestamp> Clone() const;

    bool operator==(const KqTimestamp &other) const;

    // The 17 digits.
    const char *GetString() const { return m_digits; }
    // Takes exactly 17 decimal digits; the parts are not range-tested, so
    // that stored values are taken as they are.
    void SetString(const char *digits);
    // Takes the first 17 characters of a stored value as they are, digits or
    // not: a file's bytes are read back as written, and only a value set
    // from text is checked. The parts of characters other than digits read
    // as whatever their codes give.
    void SetStoredCharacters(const char *characters);

    int16_t GetYear() const;
    int16_t GetMonth() const;
    int16_t GetDay() const;
    int16_t GetHour() const;
    int16_t GetMinute() const;
    int16_t GetSecond() const;
    int16_t GetMilliseconds() const;

    // A year that is not a leap year turns 29 February into 28 February.
    void SetYear(int16_t year);
    // A day beyond the new month's length becomes its last day (February
    // counts 29 days here whatever the year).
    void SetMonth(int16_t month);
    void SetDay(int16_t day);
    void SetHour(int16_t hour);
    void SetMinute(int16_t minute);
    // At 23:59 a leap second (60 and above) is accepted.
    void SetSecond(int16_t second);
    void SetMilliseconds(int16_t milliseconds);

    // The day number of the date, 1 for 1 January of year 1.
    int32_t GetJulianDayFromCalendarStart() const;
    void SetJulianDayFromCalendarStart(int32_t dayNumber);
    // 0 for Sunday to 6 for Saturday.
    int16_t GetDayOfWeek() const;

    int32_t GetTimeInMilliseconds() const;
    void SetTimeInMilliseconds(int32_t milliseconds);

    // Each adds a signed count to its part and carries into the larger parts;
    // carried hours move the date by whole days.
    void AddMilliseconds(int32_t count);
    void AddSeconds(int32_t count);
    void AddMinutes(int32_t count);
    void AddHours(int32_t count);

    // The current UTC time; with zeroMilliseconds the milliseconds are 0.
    void Now(bool zeroMilliseconds);

    static bool IsLeapYear(int32_t year);

private:
    int16_t GetPart(int offset, int width) const;
    void SetPart(int offset, int width, int32_t value);
    void CheckCountableDate() const;
    void SetDayNumber(int64_t dayNumber);

    // YYYYMMDDhhmmssttt and a NUL.
    static constexpr int kDigitCount = 17;
    char m_digits[kDigitCount + 1];
};
