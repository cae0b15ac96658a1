#pragma once
// The small text and number helpers of the class library's system unit that
// the grid and the windows call. Numbers are written and read with '.' as the
// decimal point whatever the user's locale.
#include <cstdint>

#include "platform/vcl/AnsiString.h"

// A date and time as days since 30 December 1899 (the fraction is the time
// of day), the class library's date scale.
using TDateTime = double;

// printf-style formatting into an AnsiString.
AnsiString Format(const char *Fmt, ...) __attribute__((format(printf, 1, 2)));

AnsiString IntToStr(int64_t Value);
// Raises EConvertError "'<s>' is not a valid integer value" when S (after
// trimming blanks) is not a whole 32-bit number.
int32_t StrToInt(const AnsiString &S);
int32_t StrToIntDef(const AnsiString &S, int32_t Default);
bool TryStrToInt(const AnsiString &S, int32_t &Value);
bool TryStrToInt64(const AnsiString &S, int64_t &Value);

// The shortest text that reads back as the same double, with at most 15
// significant digits, as the class library writes floats ("1.5", "100",
// "1E20", "1.5E-7").
AnsiString FloatToStr(double Value);
// Raises EConvertError "'<s>' is not a valid floating point value".
double StrToFloat(const AnsiString &S);
bool TryStrToFloat(const AnsiString &S, double &Value);

AnsiString UpperCase(const AnsiString &S); // ASCII letters only
AnsiString LowerCase(const AnsiString &S); // ASCII letters only
AnsiString Trim(const AnsiString &S);      // blanks and control characters
AnsiString TrimLeft(const AnsiString &S);
AnsiString TrimRight(const AnsiString &S);
// Byte comparisons: <0, 0, >0. CompareText ignores the case of ASCII letters.
int CompareStr(const AnsiString &A, const AnsiString &B);
int CompareText(const AnsiString &A, const AnsiString &B);
bool SameText(const AnsiString &A, const AnsiString &B);

// The locale variables of dates and numbers. They hold the program's fixed
// (US English) settings; the date helpers of the grid read them.
struct TFormatSettings
{
    AnsiString ShortDateFormat = "m/d/yyyy";
    AnsiString LongTimeFormat = "h:nn:ss AMPM";
    char DateSeparator = '/';
    char TimeSeparator = ':';
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    AnsiString TimeAMString = "AM";
    AnsiString TimePMString = "PM";
    AnsiString ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    AnsiString LongMonthNames[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};
    AnsiString ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    AnsiString LongDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
};
extern TFormatSettings FormatSettings;

// Raise EConvertError for a date or time that does not exist.
TDateTime EncodeDate(int Year, int Month, int Day);
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
bool TryEncodeDate(int Year, int Month, int Day, TDateTime &Value);
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime &Value);
void DecodeDate(TDateTime Value, int &Year, int &Month, int &Day);
void DecodeTime(TDateTime Value, int &Hour, int &Min, int &Sec, int &MSec);
bool IsLeapYear(int Year);
int DayOfWeek(TDateTime Value); // 1 = Sunday .. 7 = Saturday
// The local date and time (the whole days only for Date).
TDateTime Now();
TDateTime Date();
// Date and time by the codes d dd ddd dddd ddddd (the short date) m mm mmm
// mmmm yy yyyy h hh n nn s ss z zzz am/pm a/p ampm c (DateTimeToStr), '/'
// and ':' (the locale's separators) and quoted text; other characters are
// copied.
AnsiString FormatDateTime(const AnsiString &Fmt, TDateTime Value);
// The short date, followed by the long time when the time is not midnight.
AnsiString DateTimeToStr(TDateTime Value);

// Number * Numerator / Denominator with the 64-bit intermediate, rounded
// half away from zero; -1 for a zero denominator or a result that does not
// fit 32 bits (the platform's multiply-divide).
int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator);

// Reads a date, a time or a date followed by a time as the locale writes
// them: up to three numbers separated by the date separator, in the order of
// the short date format (two numbers are month and day, or day and month,
// of the current year); a two-digit year falls within the 100 years that
// start 50 years before now; then hours[:minutes[:seconds[.ms]]] with an
// optional AM or PM. Raises EConvertError "'<s>' is not a valid date and
// time" (or "date", "time").
TDateTime StrToDateTime(const AnsiString &S);
TDateTime StrToDate(const AnsiString &S);
TDateTime StrToTime(const AnsiString &S);
bool TryStrToDateTime(const AnsiString &S, TDateTime &Value);
bool TryStrToDate(const AnsiString &S, TDateTime &Value);
bool TryStrToTime(const AnsiString &S, TDateTime &Value);

// The absolute, normalised path of a file name, taken against the working
// directory; the file need not exist.
AnsiString ExpandFileName(const AnsiString &FileName);
