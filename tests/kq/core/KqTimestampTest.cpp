/*
 * Checks the calendar arithmetic of KqTimestamp and the way KqDate and KqTime each keep one half
 * of it. Timestamps go in and come out as 17 digits, so an expected value shows date and time at
 * once. The date also has a day number counted from 1 January of year 1, and additions that cross
 * midnight go through that number. The tests therefore cover the conversion both ways, then the
 * setters with their ranges, then the carries and the dates that have no day number.
 */
#include "tests/support/KqMessage.h"
#include "kq/core/KqDate.h"
#include "kq/core/KqException.h"
#include "kq/core/KqTime.h"
#include "kq/core/KqTimestamp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace {

// The digits are year (4), month, day, hour, minute and second (2 each) and milliseconds (3):
// 20010704130509042 is 4 July 2001, 13:05:09.042. SetString also accepts zero months and days,
// which later tests rely on.
KqTimestamp Stamp(const char *digits)
{
    KqTimestamp stamp;
    stamp.SetString(digits);
    return stamp;
}

TEST(KqTimestamp, NewTimestampIsTheFirstDayOfTheCalendar)
{
    KqTimestamp stamp;
    EXPECT_STREQ(stamp.GetString(), "00010101000000000");
    EXPECT_EQ(stamp.GetJulianDayFromCalendarStart(), 1);
    EXPECT_EQ(stamp.GetDayOfWeek(), 1) << "1 January of year 1 is a Monday";
    // The source is a temporary that is gone after this statement, so the clone must hold its own
    // data. The caller owns the clone.
    std::unique_ptr<KqTimestamp> copy(Stamp("20010704130509042").Clone());
    EXPECT_STREQ(copy->GetString(), "20010704130509042");
}

TEST(KqTimestamp, DayNumbersAndWeekdays)
{
    struct Case
    {
        const char *digits;
        int32_t dayNumber;
        int16_t dayOfWeek;
    };
    // Weekdays run from 0 for Sunday to 6 for Saturday and equal the day number modulo 7: 730120
    // leaves 6, a Saturday. The rows around February cover both century rules: 2000 has a 29
    // February, while in 1900 day 693655 is already 1 March.
    const Case cases[] = {
        {"00010101000000000", 1, 1},       {"20000101000000000", 730120, 6},
        {"20000229000000000", 730179, 2},  {"19000301000000000", 693655, 4},
        {"20001231000000000", 730485, 0},  {"24001231000000000", 876582, 0},
        {"99991231000000000", 3652059, 5}, {"19700101000000000", 719163, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.digits);
        KqTimestamp stamp = Stamp(c.digits);
        EXPECT_EQ(stamp.GetJulianDayFromCalendarStart(), c.dayNumber);
        EXPECT_EQ(stamp.GetDayOfWeek(), c.dayOfWeek);
        // Setting a day number gives the date alone. The digits match in full because a new
        // timestamp starts at midnight and so does every row.
        KqTimestamp back;
        back.SetJulianDayFromCalendarStart(c.dayNumber);
        EXPECT_STREQ(back.GetString(), c.digits);
    }
}

// Every day of years 1 to 9999, against the standard library's proleptic
// Gregorian calendar.
TEST(KqTimestamp, DayNumbersRoundTripOverTheWholeCalendar)
{
    using namespace std::chrono;
    const sys_days first = year{1} / January / 1;
    const sys_days last = year{9999} / December / 31;
    KqTimestamp stamp;
    int failures = 0;
    // Stops after five failures, since one wrong rule could otherwise report millions of days.
    for (sys_days day = first; day <= last && failures < 5; day += days{1}) {
        // The difference is 0 for the first day, but day numbers start at 1.
        int32_t number = static_cast<int32_t>((day - first).count()) + 1;
        year_month_day date{day};
        stamp.SetJulianDayFromCalendarStart(number);
        // The same timestamp is reused for all days, so each call must replace year, month and day
        // completely. c_encoding also counts from 0 for Sunday, which allows a direct comparison.
        bool same = stamp.GetYear() == int{date.year()} &&
                    stamp.GetMonth() == static_cast<int>(unsigned{date.month()}) &&
                    stamp.GetDay() == static_cast<int>(unsigned{date.day()}) &&
                    stamp.GetJulianDayFromCalendarStart() == number &&
                    stamp.GetDayOfWeek() == static_cast<int>(weekday{day}.c_encoding());
        if (!same) {
            ++failures;
            ADD_FAILURE() << "day " << number << " gave " << stamp.GetString();
        }
    }
}

TEST(KqTimestamp, SettersRefuseValuesOutsideTheirRange)
{
    struct Case
    {
        const char *start;
        std::function<void(KqTimestamp &)> set;
        const char *message;
    };
    // The start value matters where a limit depends on the other fields. Second 60 is refused at
    // 12:00 but accepted at 23:59, as the next test shows, while 100 is refused even there.
    // 86400000 milliseconds is exactly 24 hours, hence the complaint about the hour.
    const Case cases[] = {
        {"20000101000000000", [](KqTimestamp &t) { t.SetYear(10000); },
         "10000 is too large; 9999 is the maximum year"},
        {"20000101000000000", [](KqTimestamp &t) { t.SetYear(-1); },
         "-1 is too large; 9999 is the maximum year"},
        {"20000101000000000", [](KqTimestamp &t) { t.SetMonth(13); }, "13 is not a valid month"},
        {"20000401000000000", [](KqTimestamp &t) { t.SetDay(31); },
         "31 is not a valid day in month 4"},
        {"20010201000000000", [](KqTimestamp &t) { t.SetDay(30); },
         "30 is not a valid day in month 2"},
        {"20000101000000000", [](KqTimestamp &t) { t.SetHour(24); }, "24 is not a valid hour"},
        {"20000101000000000", [](KqTimestamp &t) { t.SetMinute(60); }, "60 is not a valid minute"},
        {"20000101120000000", [](KqTimestamp &t) { t.SetSecond(60); }, "60 is not a valid second"},
        {"20000101235900000", [](KqTimestamp &t) { t.SetSecond(100); },
         "100 is not a valid second"},
        {"20000101000000000", [](KqTimestamp &t) { t.SetMilliseconds(1000); },
         "1000 is not a valid millisecond"},
        {"20000101000000000", [](KqTimestamp &t) { t.SetTimeInMilliseconds(86400000); },
         "24 is not a valid hour"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        KqTimestamp stamp = Stamp(c.start);
        EXPECT_EQ(MessageOf([&] { c.set(stamp); }), c.message);
        EXPECT_STREQ(stamp.GetString(), c.start) << "a refused value changes nothing";
    }
}

TEST(KqTimestamp, SettersKeepTheDayWithinTheMonth)
{
    struct Case
    {
        const char *start;
        std::function<void(KqTimestamp &)> set;
        const char *result;
    };
    // A day that the new month or year lacks is lowered rather than refused: 29 February 2000
    // becomes 28 February in 2001 but stays in 2004, and 31 March becomes 30 April. The time in
    // milliseconds counts from midnight: 3723004 is 3600000 + 120000 + 3000 + 4, or 01:02:03.004.
    const Case cases[] = {
        {"20000229000000000", [](KqTimestamp &t) { t.SetYear(2001); }, "20010228000000000"},
        {"20000229000000000", [](KqTimestamp &t) { t.SetYear(2004); }, "20040229000000000"},
        {"20000331000000000", [](KqTimestamp &t) { t.SetMonth(4); }, "20000430000000000"},
        {"20010130000000000", [](KqTimestamp &t) { t.SetMonth(2); }, "20010229000000000"},
        {"20000101235900000", [](KqTimestamp &t) { t.SetSecond(60); }, "20000101235960000"},
        {"20000101000000000", [](KqTimestamp &t) { t.SetTimeInMilliseconds(86399999); },
         "20000101235959999"},
        {"20000101000000000", [](KqTimestamp &t) { t.SetTimeInMilliseconds(3723004); },
         "20000101010203004"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        KqTimestamp stamp = Stamp(c.start);
        c.set(stamp);
        EXPECT_STREQ(stamp.GetString(), c.result);
    }
    EXPECT_EQ(Stamp("20000101010203004").GetTimeInMilliseconds(), 3723004);
}

TEST(KqTimestamp, AdditionsCarryIntoTheDate)
{
    struct Case
    {
        const char *start;
        std::function<void(KqTimestamp &)> add;
        const char *result;
    };
    // Negative amounts borrow from the date: 3601 seconds before midnight is 22:59:59 of the day
    // before. The last row adds the largest 32-bit value, 24 days 20:31:23.647, to noon; the sum
    // in milliseconds no longer fits 32 bits, yet must come out as 26 January 08:31:23.647.
    const Case cases[] = {
        {"20040228000000000", [](KqTimestamp &t) { t.AddHours(24); }, "20040229000000000"},
        {"20000101000000000", [](KqTimestamp &t) { t.AddMilliseconds(-1); }, "19991231235959999"},
        {"19991231235959999", [](KqTimestamp &t) { t.AddMilliseconds(1); }, "20000101000000000"},
        {"20000101000000000", [](KqTimestamp &t) { t.AddSeconds(-3601); }, "19991231225959000"},
        {"20000301000000000", [](KqTimestamp &t) { t.AddMinutes(-1); }, "20000229235900000"},
        {"20000101120000000", [](KqTimestamp &t) { t.AddHours(-24 * 366); }, "19981231120000000"},
        {"20000101120000000", [](KqTimestamp &t) { t.AddMinutes(30); }, "20000101123000000"},
        {"20000101120000000", [](KqTimestamp &t) { t.AddMilliseconds(2147483647); },
         "20000126083123647"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        KqTimestamp stamp = Stamp(c.start);
        c.add(stamp);
        EXPECT_STREQ(stamp.GetString(), c.result);
    }
}

TEST(KqTimestamp, DatesOutsideTheDigitsAreRefused)
{
    KqTimestamp last = Stamp("99991231235959999");
    EXPECT_EQ(MessageOf([&] { last.AddMilliseconds(1); }),
              "3652060 is not a valid day number; 1 to 3652059 are");
    KqTimestamp first;
    // One hour before midnight is 23:00 on day 0, which does not exist. The time is stored before
    // the day number is checked, so after this exception the timestamp holds the new hour with the
    // old date.
    EXPECT_EQ(MessageOf([&] { first.AddHours(-1); }),
              "0 is not a valid day number; 1 to 3652059 are");
    EXPECT_EQ(MessageOf([&] { first.SetJulianDayFromCalendarStart(3652060); }),
              "3652060 is not a valid day number; 1 to 3652059 are");
    EXPECT_STREQ(first.GetString(), "00010101230000000")
        << "the hour was set before the day failed";
}

// An all-zero date can be stored, as the filters make one from a text of
// zeros, but it has no day number: counting days from it used to read the
// month tables before their start.
TEST(KqTimestamp, ZeroMonthIsStoredButNotCounted)
{
    KqTimestamp stamp = Stamp("20000115000000000");
    stamp.SetMonth(0);
    EXPECT_STREQ(stamp.GetString(), "20000015000000000") << "month 0 cuts no day";
    // Month 0 allows days up to 31, so this call passes and 32 is the first value refused.
    stamp.SetDay(31);
    EXPECT_EQ(MessageOf([&] { stamp.SetDay(32); }), "32 is not a valid day in month 0");
    stamp.SetYear(0);
    stamp.SetDay(0);
    EXPECT_STREQ(stamp.GetString(), "00000000000000000");

    struct Case
    {
        const char *digits;
        const char *message;
    };
    // The rows have zero in all fields, in the month, in the day and in the year. Each one alone
    // is enough to leave the date without a day number.
    const Case cases[] = {
        {"00000000000000000", "0000-00-00 is not a date of the calendar"},
        {"20000015000000000", "2000-00-15 is not a date of the calendar"},
        {"20000300000000000", "2000-03-00 is not a date of the calendar"},
        {"00000101000000000", "0000-01-01 is not a date of the calendar"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.digits);
        KqTimestamp zero = Stamp(c.digits);
        EXPECT_EQ(MessageOf([&] { zero.GetJulianDayFromCalendarStart(); }), c.message);
        EXPECT_EQ(MessageOf([&] { zero.GetDayOfWeek(); }), c.message);
        // 24 hours carry one day and so need the day number, which fails. The hour is 0 either
        // way, so the next addition gives 1.
        EXPECT_EQ(MessageOf([&] { zero.AddHours(24); }), c.message);
        zero.AddHours(1);
        EXPECT_EQ(zero.GetHour(), 1) << "time without a carry needs no day number";
    }
}

TEST(KqTimestamp, SetStringTakesSeventeenDigitsOnly)
{
    KqTimestamp stamp;
    // One digit short, one too many, the right length with a letter at the end, and empty: both
    // the length and each character count.
    for (const char *bad : {"2000010100000000", "200001010000000000", "2000010100000000x", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(MessageOf([&] { stamp.SetString(bad); }),
                  "\"" + std::string(bad) + "\" is not a timestamp of 17 digits");
    }
    // The four failed calls shared this timestamp, and none of them altered it.
    EXPECT_STREQ(stamp.GetString(), "00010101000000000");
}

TEST(KqTimestamp, NowIsTheCurrentUtcTime)
{
    using namespace std::chrono;
    // Days are taken before and after the call because midnight may pass in between; the result
    // must lie within the two. system_clock days are UTC days, so a local date could fall outside
    // them.
    auto before = floor<days>(system_clock::now());
    KqTimestamp stamp;
    stamp.Now(true);
    auto after = floor<days>(system_clock::now());
    int32_t first = static_cast<int32_t>((before - sys_days{year{1} / January / 1}).count()) + 1;
    int32_t last = static_cast<int32_t>((after - sys_days{year{1} / January / 1}).count()) + 1;
    EXPECT_GE(stamp.GetJulianDayFromCalendarStart(), first);
    EXPECT_LE(stamp.GetJulianDayFromCalendarStart(), last);
    // Now leaves the milliseconds at zero, so its result is exact to the second at best.
    EXPECT_EQ(stamp.GetMilliseconds(), 0);
}

TEST(KqDateAndTime, KeepOnlyTheirPart)
{
    KqTimestamp stamp = Stamp("20010704130509042");
    KqDate date(stamp);
    // The dropped half takes the value it has in a new timestamp: midnight for a date, 1 January
    // of year 1 for a time. Two times taken on different days can therefore be compared without
    // their dates getting in the way.
    EXPECT_STREQ(date.GetTimestamp().GetString(), "20010704000000000");
    KqTime time(stamp);
    EXPECT_STREQ(time.GetTimestamp().GetString(), "00010101130509042");

    std::unique_ptr<KqDate> dateCopy(date.Clone());
    EXPECT_TRUE(*dateCopy == date);
    std::unique_ptr<KqTime> timeCopy(time.Clone());
    EXPECT_TRUE(*timeCopy == time);
    EXPECT_STREQ(KqDate().GetTimestamp().GetString(), "00010101000000000");
    EXPECT_STREQ(KqTime().GetTimestamp().GetString(), "00010101000000000");
}

} // namespace
