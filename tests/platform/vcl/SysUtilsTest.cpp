// Text, number and date helpers.
#include <gtest/gtest.h>

#include "platform/vcl/Exception.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/Variant.h"

namespace {

// Text keeps at most 15 significant digits, so 1.0 / 3 ends after fifteen threes and 0.1 shows no
// binary tail. 123456789012345 has just 15 digits and stays plain, while 1e20 and 1.5e-7 switch to
// an exponent without plus sign or padding.
TEST(SysUtils, FloatToStrWritesTheShortestText)
{
    const std::pair<double, const char *> Cases[] = {
        {0, "0"},
        {1.5, "1.5"},
        {100, "100"},
        {-2.25, "-2.25"},
        {1e20, "1E20"},
        {1.5e-7, "1.5E-7"},
        {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},
        {123456789012345.0, "123456789012345"},
    };
    for (const auto &[Value, Text] : Cases)
        EXPECT_EQ(FloatToStr(Value), Text);
}

TEST(SysUtils, NumbersFromText)
{
    EXPECT_EQ(StrToInt(" 42 "), 42);
    EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
    // One above INT32_MAX, so the default comes back instead of a wrapped value.
    EXPECT_EQ(StrToIntDef("2147483648", -1), -1);
    // C notation for hexadecimal is not a number here.
    EXPECT_EQ(StrToIntDef("0x10", -1), -1);
    EXPECT_EQ(StrToIntDef("", -1), -1);
    try {
        StrToInt("4a");
        // Reached only when StrToInt returns normally. FAIL records the failure and leaves the
        // test; it throws nothing the handler below could take for success.
        FAIL();
    } catch (const EConvertError &E) {
        EXPECT_EQ(E.Message(), "'4a' is not a valid integer value");
    }
    EXPECT_DOUBLE_EQ(StrToFloat("2.5e3"), 2500);
    double D = 0;
    // The C library's strtod would accept both "inf" and "0x1p3", so handing the text straight to
    // it is not enough.
    EXPECT_FALSE(TryStrToFloat("inf", D));
    EXPECT_FALSE(TryStrToFloat("0x1p3", D));
    EXPECT_FALSE(TryStrToFloat("1,5", D));
    EXPECT_THROW(StrToFloat("x"), EConvertError);
}

// The product needs more than 32 bits: 65536 * 65536 / 4 still gives 1073741824. A zero divisor or
// a result that does not fit, such as 65536 * 65536 / 1, answers -1. Halves move away from zero,
// so 3 / 2 gives 2 and -7 / 2 gives -4.
TEST(SysUtils, MulDivRoundsHalfAwayFromZero)
{
    struct Case
    {
        int32_t N, Num, Den, Result;
    };
    const Case Cases[] = {
        {8, 96, 72, 11}, {-8, 96, 72, -11},     {3, 1, 2, 2},
        {-3, 1, 2, -2},  {5, 127, 0, -1},       {0, 127, 10, 0},
        {1, 127, 3, 42}, {65536, 65536, 1, -1}, {65536, 65536, 4, 1073741824},
        {7, -1, 2, -4},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(MulDiv(C.N, C.Num, C.Den), C.Result) << C.N << "*" << C.Num << "/" << C.Den;
}

TEST(SysUtils, TextHelpers)
{
    EXPECT_EQ(Trim("\t a b \r\n"), "a b");
    // Only ASCII letters change; the two bytes of the UTF-8 character must pass through untouched.
    EXPECT_EQ(UpperCase("abc\xC3\xA9"), "ABC\xC3\xA9");
    // By plain byte order 'a' comes after 'A' and the result would be positive; with case ignored,
    // c before d decides.
    EXPECT_EQ(CompareText("abc", "ABD") < 0, true);
    EXPECT_TRUE(SameText("Null", "NULL"));
    EXPECT_EQ(Format("%d-%s", 5, "x"), "5-x");
}

TEST(SysUtils, DatesEncodeAndDecode)
{
    // Day 0 is 30 December 1899, so 1 January 1900 is day 2 and earlier dates are negative.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(2000, 3, 1), 36586);
    EXPECT_EQ(EncodeDate(1800, 1, 1), -36522);
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    int Y, M, D, H, N, S, Ms;
    // The fraction of a negative value still counts forwards within its day: -36522.25 is day
    // -36522 at 0.25, which is 6:00 on 1 January 1800, not 18:00 on the day before.
    DecodeDate(-36522.25, Y, M, D);
    DecodeTime(-36522.25, H, N, S, Ms);
    EXPECT_EQ((std::vector<int>{Y, M, D, H, N, S, Ms}), (std::vector<int>{1800, 1, 1, 6, 0, 0, 0}));
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 12)), 7); // a Saturday
    EXPECT_EQ(DayOfWeek(0), 7);
}

// The code mm means minutes after an hour code and months elsewhere. An am/pm mark turns the hour
// to the 12-hour clock even though it stands behind it, and its letters keep the case written in
// the format.
TEST(SysUtils, FormatDateTimeCodes)
{
    const TDateTime T = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
    const std::pair<const char *, const char *> Cases[] = {
        {"d/m/yy", "5/3/24"},
        {"dd/mm/yyyy", "05/03/2024"},
        {"ddd dddd", "Tue Tuesday"},
        {"mmm mmmm", "Mar March"},
        {"h:mm", "14:07"},
        {"hh:nn:ss.zzz", "14:07:09.045"},
        {"h:nn am/pm", "2:07 pm"},
        {"h:nn AMPM", "2:07 PM"},
        {"h a/p", "2 p"},
        {"'at' h", "at 14"},
        {"yyyy-mm-dd", "2024-03-05"},
    };
    for (const auto &[Fmt, Text] : Cases)
        EXPECT_EQ(FormatDateTime(Fmt, T), Text) << Fmt;
    // A value at midnight is written without its time.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "3/5/2024");
    EXPECT_EQ(DateTimeToStr(T), "3/5/2024 2:07:09 PM");
}

TEST(SysUtils, DatesFromText)
{
    int Year, M, D;
    // A date without a year, such as "3/5", is read as one in the current year.
    DecodeDate(Now(), Year, M, D);
    const std::pair<const char *, TDateTime> Good[] = {
        {"3/5/2024", EncodeDate(2024, 3, 5)},
        {" 12/31/1999 ", EncodeDate(1999, 12, 31)},
        {"3/5/2024 14:07", EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 0, 0)},
        {"3/5/2024 2:07:09 PM", EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0)},
        {"12:00 AM", 0},
        {"9:30", EncodeTime(9, 30, 0, 0)},
        {"3/5", EncodeDate(Year, 3, 5)},
    };
    for (const auto &[Text, Value] : Good) {
        // Preset to a value no case expects, so a call that reports success without storing a
        // result is noticed.
        TDateTime V = -1;
        EXPECT_TRUE(TryStrToDateTime(Text, V)) << Text;
        EXPECT_NEAR(V, Value, 1e-9) << Text;
    }
    for (const char *Bad : {"", "2/30/2024", "13/1/2024", "3/5/2024 25:00", "13:00 PM", "3-5-2024",
                            "3/5/2024 x", "abc"}) {
        TDateTime V = 0;
        EXPECT_FALSE(TryStrToDateTime(Bad, V)) << Bad;
    }
    EXPECT_THROW(StrToDate("9:30"), EConvertError);
    EXPECT_THROW(StrToTime("3/5/2024"), EConvertError);
    // Two-digit years fall in the window from 50 years back.
    DecodeDate(StrToDate("1/1/" + Format("%02d", (Year + 49) % 100)), Year, M, D);
    int Now_, M2, D2;
    // Year now holds the parsed year, so the current one is read again.
    DecodeDate(Now(), Now_, M2, D2);
    // The last year of the window: if the current year were 2024, "73" would have to give 2073,
    // while "74" would give 1974.
    EXPECT_EQ(Year, Now_ + 49);
}

TEST(SysUtils, DayMonthYearOrderFollowsTheShortDateFormat)
{
    // The settings are global to the program, so they are copied here and put back at the end for
    // the tests that rely on month/day/year.
    const TFormatSettings Saved = FormatSettings;
    FormatSettings.ShortDateFormat = "dd.mm.yyyy";
    FormatSettings.DateSeparator = '.';
    // The order of day and month comes from ShortDateFormat, so 5.3 is 5 March here.
    EXPECT_EQ(StrToDate("5.3.2024"), EncodeDate(2024, 3, 5));
    // Five d's stand for the whole ShortDateFormat.
    EXPECT_EQ(FormatDateTime("ddddd", EncodeDate(2024, 3, 5)), "05.03.2024");
    FormatSettings.ShortDateFormat = "yyyy/mm/dd";
    FormatSettings.DateSeparator = '/';
    EXPECT_EQ(StrToDate("2024/3/5"), EncodeDate(2024, 3, 5));
    // A variant's text is converted under the same settings.
    EXPECT_EQ(Variant("2024/3/5").AsDateTime(), EncodeDate(2024, 3, 5));
    FormatSettings = Saved;
}

} // namespace
