/*
 * Converts numbers, dates and times to and from text, with the string and calendar helpers this
 * needs. A date is a double: whole days from 30 December 1899, plus the time of day as a fraction
 * whose sign follows the day's. The Try functions do the parsing and report failure by returning
 * false; their throwing counterparts wrap them and raise EConvertError. Date text goes both ways
 * through the shared FormatSettings, so changing it alters what FormatDateTime writes and what the
 * scanners accept.
 */
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/ConstInit.h"

#include <QDir>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <algorithm>
#include <limits>

#include "platform/vcl/Exception.h"

// Formats in two passes, the first one just measuring the length. An encoding error (negative
// length) or an empty result gives an empty string.
AnsiString Format(const char *Fmt, ...)
{
    va_list Args;
    va_start(Args, Fmt);
    va_list Copy;
    // Each vsnprintf call uses up its argument list, so the measuring pass works on a copy and
    // Args stays fresh for the second.
    va_copy(Copy, Args);
    const int Needed = std::vsnprintf(nullptr, 0, Fmt, Copy);
    va_end(Copy);
    AnsiString Result;
    if (Needed > 0) {
        Result.resize(static_cast<size_t>(Needed));
        // The extra byte is for the terminator, which lands on the string's own.
        std::vsnprintf(Result.data(), Result.size() + 1, Fmt, Args);
    }
    va_end(Args);
    return Result;
}

AnsiString IntToStr(int64_t Value) { return Format("%lld", static_cast<long long>(Value)); }

// Accepts a decimal number with an optional sign and blanks around it. Value is written on success
// alone, which StrToInt and the others built on this rely on.
bool TryStrToInt64(const AnsiString &S, int64_t &Value)
{
    const AnsiString T = Trim(S);
    if (T.empty())
        return false;
    const char *Begin = T.c_str();
    char *End = nullptr;
    // strtoll reports overflow through errno but does not reset it on success, so an old error
    // would otherwise reject a good number.
    errno = 0;
    const long long V = std::strtoll(Begin, &End, 10);
    // End == Begin means no digits were read; anything but the terminator at End means trailing
    // text, as in "12x".
    if (errno != 0 || End == Begin || *End != '\0')
        return false;
    Value = V;
    return true;
}

bool TryStrToInt(const AnsiString &S, int32_t &Value)
{
    int64_t V = 0;
    // The 64-bit value is range-checked before narrowing, so "3000000000" is refused instead of
    // wrapping to a negative number.
    if (!TryStrToInt64(S, V) || V < std::numeric_limits<int32_t>::min() ||
        V > std::numeric_limits<int32_t>::max())
        return false;
    Value = static_cast<int32_t>(V);
    return true;
}

int32_t StrToInt(const AnsiString &S)
{
    int32_t Value = 0;
    if (!TryStrToInt(S, Value))
        throw EConvertError("'" + S + "' is not a valid integer value");
    return Value;
}

int32_t StrToIntDef(const AnsiString &S, int32_t Default)
{
    int32_t Value = 0;
    return TryStrToInt(S, Value) ? Value : Default;
}

// Writes up to 15 significant digits, so the text need not read back as exactly the same double.
// Exponents are shortened: 1e20 comes from Format as "1E+20" and leaves as "1E20", and "1.5E-07"
// becomes "1.5E-7".
AnsiString FloatToStr(double Value)
{
    if (std::isnan(Value))
        return "NAN";
    if (std::isinf(Value))
        return Value > 0 ? "INF" : "-INF";
    AnsiString Text = Format("%.15G", Value);
    // The class library writes exponents without '+' and leading zeros.
    const size_t E = Text.find('E');
    if (E != AnsiString::npos) {
        AnsiString Mantissa = Text.substr(0, E);
        AnsiString Exp = Text.substr(E + 1);
        bool Negative = false;
        if (!Exp.empty() && (Exp[0] == '+' || Exp[0] == '-')) {
            Negative = Exp[0] == '-';
            Exp.erase(0, 1);
        }
        // Stops at one digit, so the exponent can't become empty.
        while (Exp.size() > 1 && Exp[0] == '0')
            Exp.erase(0, 1);
        Text = Mantissa + "E" + (Negative ? "-" : "") + Exp;
    }
    return Text;
}

bool TryStrToFloat(const AnsiString &S, double &Value)
{
    const AnsiString T = Trim(S);
    if (T.empty())
        return false;
    const char *Begin = T.c_str();
    char *End = nullptr;
    const double V = std::strtod(Begin, &End);
    if (End == Begin || *End != '\0')
        return false;
    // strtod also reads hexadecimal numbers, "inf" and "nan"; the class
    // library reads plain decimal numbers only.
    for (const char C : T)
        if (!(std::isdigit(static_cast<unsigned char>(C)) || C == '.' || C == '+' || C == '-' ||
              C == 'e' || C == 'E'))
            return false;
    Value = V;
    return true;
}

double StrToFloat(const AnsiString &S)
{
    double Value = 0;
    if (!TryStrToFloat(S, Value))
        throw EConvertError("'" + S + "' is not a valid floating point value");
    return Value;
}

// Changes ASCII letters alone, whatever the locale; bytes of multi-byte characters pass through
// untouched.
AnsiString UpperCase(const AnsiString &S)
{
    AnsiString R = S;
    for (char &C : R)
        if (C >= 'a' && C <= 'z')
            C = static_cast<char>(C - 'a' + 'A');
    return R;
}

AnsiString LowerCase(const AnsiString &S)
{
    AnsiString R = S;
    for (char &C : R)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return R;
}

// Control characters count as blanks too. The unsigned cast keeps bytes from 0x80 up from looking
// negative and being trimmed.
static bool IsBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }

AnsiString TrimLeft(const AnsiString &S)
{
    size_t I = 0;
    while (I < S.size() && IsBlank(S[I]))
        ++I;
    return S.substr(I);
}

AnsiString TrimRight(const AnsiString &S)
{
    size_t N = S.size();
    while (N > 0 && IsBlank(S[N - 1]))
        --N;
    return S.substr(0, N);
}

AnsiString Trim(const AnsiString &S) { return TrimLeft(TrimRight(S)); }

int CompareStr(const AnsiString &A, const AnsiString &B) { return A.compare(B); }

// Both sides are folded to upper case, which also fixes the order around punctuation: '_' (95)
// sorts after 'B' (66), though it is below 'b' (98).
int CompareText(const AnsiString &A, const AnsiString &B)
{
    return UpperCase(A).compare(UpperCase(B));
}

bool SameText(const AnsiString &A, const AnsiString &B) { return CompareText(A, B) == 0; }

// ---- Dates ---------------------------------------------------------------

VCL_CONSTINIT TFormatSettings FormatSettings;

// Day 0 of the date scale, 30 December 1899, counted from 1 March of year 0
// in the proleptic Gregorian calendar.
static constexpr int64_t DaysFromCivil(int64_t Y, int M, int D)
{
    // The year is taken to start in March, so January and February belong to the year before and a
    // leap day falls at the year's end, where it shifts no other month.
    Y -= M <= 2;
    const int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
    const int64_t Yoe = Y - Era * 400;
    // The term with 153 gives the days before a month counted from March: for 30 December it is
    // (153 * 9 + 2) / 5 = 275, and adding 29 makes day 304 of that year.
    const int64_t Doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
    const int64_t Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
    // An era is 400 years, always 146097 days. For 30 December 1899 the era is 4 and Doe 109511,
    // giving 584388 + 109511 = 693899, the value of DateScaleOrigin.
    return Era * 146097 + Doe;
}

static constexpr int64_t DateScaleOrigin = DaysFromCivil(1899, 12, 30);

// The inverse of DaysFromCivil; Z counts from 1 March of year 0, so callers add DateScaleOrigin
// first.
static void CivilFromDays(int64_t Z, int &Year, int &Month, int &Day)
{
    const int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
    const int64_t Doe = Z - Era * 146097;
    // Takes out the leap days before dividing by 365. For Doe 109511 this is (109511 - 75 + 2 - 0)
    // / 365 = 299, so era 4 gives the year 1899.
    const int64_t Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
    const int64_t Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
    const int64_t Mp = (5 * Doy + 2) / 153;
    Day = static_cast<int>(Doy - (153 * Mp + 2) / 5 + 1);
    // Mp is 0 for March, so 10 and 11 are January and February, and the next line moves those back
    // into the following calendar year.
    Month = static_cast<int>(Mp < 10 ? Mp + 3 : Mp - 9);
    Year = static_cast<int>(Yoe + Era * 400 + (Month <= 2));
}

bool IsLeapYear(int Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

// Month must already be within 1 to 12, as it indexes the table.
static int DaysInMonth(int Year, int Month)
{
    static const int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return Month == 2 && IsLeapYear(Year) ? 29 : Days[Month - 1];
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime &Value)
{
    // The month test has to come before DaysInMonth, which would otherwise read outside its table.
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
        Day > DaysInMonth(Year, Month))
        return false;
    // Subtracting the origin puts the day on the date scale: 1 January 1900 becomes 2.
    Value = static_cast<double>(DaysFromCivil(Year, Month, Day) - DateScaleOrigin);
    return true;
}

TDateTime EncodeDate(int Year, int Month, int Day)
{
    TDateTime Value = 0;
    if (!TryEncodeDate(Year, Month, Day, Value))
        throw EConvertError("Invalid argument to date encode");
    return Value;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime &Value)
{
    if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 ||
        MSec > 999)
        return false;
    // The time is a fraction of the 86400000 milliseconds in a day, so 12:00 is 0.5.
    Value = ((((Hour * 60.0) + Min) * 60.0 + Sec) * 1000.0 + MSec) / 86400000.0;
    return true;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec)
{
    TDateTime Value = 0;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, Value))
        throw EConvertError("Invalid argument to time encode");
    return Value;
}

void DecodeDate(TDateTime Value, int &Year, int &Month, int &Day)
{
    // Truncation goes towards zero, so -1.25 is day -1, 29 December 1899, and DecodeTime reads its
    // fraction as 06:00.
    CivilFromDays(static_cast<int64_t>(std::trunc(Value)) + DateScaleOrigin, Year, Month, Day);
}

void DecodeTime(TDateTime Value, int &Hour, int &Min, int &Sec, int &MSec)
{
    // The time of a negative date is its fraction taken as positive.
    const double Fraction = std::fabs(Value - std::trunc(Value));
    // Rounding to the nearest millisecond absorbs the small error of the binary fraction. A time
    // that rounds up to a full day is held at 23:59:59.999, because DecodeDate would not move on
    // to the next day.
    int64_t Ms = std::llround(Fraction * 86400000.0);
    if (Ms >= 86400000)
        Ms = 86399999;
    MSec = static_cast<int>(Ms % 1000);
    Sec = static_cast<int>(Ms / 1000 % 60);
    Min = static_cast<int>(Ms / 60000 % 60);
    Hour = static_cast<int>(Ms / 3600000);
}

int DayOfWeek(TDateTime Value)
{
    // Day 0 of the scale was a Saturday.
    const int64_t Day = static_cast<int64_t>(std::trunc(Value));
    // Returns 1 for Sunday to 7 for Saturday: day 0 gives 6 + 1 = 7. The second % 7 is for
    // negative days, where the first can leave a negative remainder.
    return static_cast<int>(((Day + 6) % 7 + 7) % 7) + 1;
}

// Local time in whole seconds; the milliseconds are 0.
TDateTime Now()
{
    const std::time_t T = std::time(nullptr);
    std::tm Local{};
    localtime_r(&T, &Local);
    return EncodeDate(Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday) +
           EncodeTime(Local.tm_hour, Local.tm_min, Local.tm_sec, 0);
}

TDateTime Date() { return std::trunc(Now()); }

static bool StartsWithNoCase(const AnsiString &S, size_t At, const char *Prefix)
{
    for (size_t I = 0; Prefix[I] != '\0'; ++I) {
        if (At + I >= S.size())
            return false;
        const char A = S[At + I], B = Prefix[I];
        if (UpperCase(AnsiString(1, A)) != UpperCase(AnsiString(1, B)))
            return false;
    }
    return true;
}

// Walks the format one code at a time. A code is a run of the same letter in either case, and its
// length picks the form, such as d, dd, ddd or dddd. Each branch sets Run to what it used up, and
// any rest of the run is read as a new code. ShortDateFormat and LongTimeFormat are themselves
// expanded here for C and ddddd, so they must not contain those codes, or the calls would not end.
AnsiString FormatDateTime(const AnsiString &Fmt, TDateTime Value)
{
    int Year, Month, Day, Hour, Min, Sec, MSec;
    DecodeDate(Value, Year, Month, Day);
    DecodeTime(Value, Hour, Min, Sec, MSec);
    const TFormatSettings &FS = FormatSettings;
    // With an am/pm code anywhere the hours run 1..12.
    const AnsiString Upper = UpperCase(Fmt);
    const bool TwelveHours = Upper.find("AM/PM") != AnsiString::npos ||
                             Upper.find("A/P") != AnsiString::npos ||
                             Upper.find("AMPM") != AnsiString::npos;
    AnsiString R;
    bool AfterHour = false; // an 'm' right after an hour code is minutes
    size_t I = 0;
    while (I < Fmt.size()) {
        const char C = Fmt[I];
        const char U = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
        size_t Run = 1;
        while (I + Run < Fmt.size() && std::toupper(static_cast<unsigned char>(Fmt[I + Run])) ==
                                           static_cast<unsigned char>(U))
            ++Run;
        if (C == '"' || C == '\'') {
            // Quoted text is copied without its quotes and not read as codes. Without a closing
            // quote it runs to the end of the format.
            const size_t End = Fmt.find(C, I + 1);
            R += Fmt.substr(I + 1, (End == AnsiString::npos ? Fmt.size() : End) - I - 1);
            I = End == AnsiString::npos ? Fmt.size() : End + 1;
            continue;
        }
        // The am/pm markers are tested before the switch, which would otherwise copy the A and
        // read the M as a month. The text is cut from the format itself, so "am/pm" gives "am" or
        // "pm" in the case it was written; AMPM uses the configured strings instead.
        if (StartsWithNoCase(Fmt, I, "AM/PM")) {
            R += Hour < 12 ? Fmt.substr(I, 2) : Fmt.substr(I + 3, 2);
            I += 5;
            continue;
        }
        if (StartsWithNoCase(Fmt, I, "A/P")) {
            R += Hour < 12 ? Fmt.substr(I, 1) : Fmt.substr(I + 2, 1);
            I += 3;
            continue;
        }
        if (StartsWithNoCase(Fmt, I, "AMPM")) {
            R += Hour < 12 ? FS.TimeAMString : FS.TimePMString;
            I += 4;
            continue;
        }
        switch (U) {
        case 'C':
            R += DateTimeToStr(Value);
            Run = 1;
            break;
        case 'D':
            if (Run >= 5) {
                R += FormatDateTime(FS.ShortDateFormat, Value);
                Run = 5;
                break;
            }
            if (Run == 1)
                R += IntToStr(Day);
            else if (Run == 2)
                R += Format("%02d", Day);
            else if (Run == 3)
                R += FS.ShortDayNames[DayOfWeek(Value) - 1];
            else
                R += FS.LongDayNames[DayOfWeek(Value) - 1];
            Run = std::min<size_t>(Run, 4);
            break;
        case 'M':
            // Three or more M's name the month even after an hour.
            if (AfterHour && Run <= 2) {
                R += Run == 1 ? IntToStr(Min) : Format("%02d", Min);
            } else if (Run == 1) {
                R += IntToStr(Month);
            } else if (Run == 2) {
                R += Format("%02d", Month);
            } else if (Run == 3) {
                R += FS.ShortMonthNames[Month - 1];
            } else {
                R += FS.LongMonthNames[Month - 1];
                Run = 4;
            }
            break;
        case 'Y':
            R += Run <= 2 ? Format("%02d", Year % 100) : Format("%04d", Year);
            break;
        case 'H': {
            int H = Hour;
            if (TwelveHours) {
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                H %= 12;
                if (H == 0)
                    H = 12;
            }
            R += Run == 1 ? IntToStr(H) : Format("%02d", H);
            Run = std::min<size_t>(Run, 2);
            break;
        }
        case 'N':
            R += Run == 1 ? IntToStr(Min) : Format("%02d", Min);
            Run = std::min<size_t>(Run, 2);
            break;
        case 'S':
            R += Run == 1 ? IntToStr(Sec) : Format("%02d", Sec);
            Run = std::min<size_t>(Run, 2);
            break;
        case 'Z':
            R += Run < 3 ? IntToStr(MSec) : Format("%03d", MSec);
            Run = std::min<size_t>(Run, 3);
            break;
        case '/':
            R += FS.DateSeparator;
            Run = 1;
            break;
        case ':':
            R += FS.TimeSeparator;
            Run = 1;
            break;
        default:
            R += C;
            Run = 1;
            break;
        }
        // Colons and blanks keep the flag, so "hh:mm" reads mm as minutes. Another code clears it,
        // as do other literal characters, so a later mm is the month again.
        if (U == 'H')
            AfterHour = true;
        else if (U != ':' && U != ' ')
            AfterHour = false;
        I += Run;
    }
    return R;
}

// A value at exactly midnight is written as the date alone.
AnsiString DateTimeToStr(TDateTime Value)
{
    AnsiString R = FormatDateTime(FormatSettings.ShortDateFormat, Value);
    if (Value - std::trunc(Value) != 0)
        R += " " + FormatDateTime(FormatSettings.LongTimeFormat, Value);
    return R;
}

// Computes Number * Numerator / Denominator, rounding halves away from zero: 5 * 1 / 2 gives 3 and
// -5 * 1 / 2 gives -3. It returns -1 for a zero denominator or a result that doesn't fit, which a
// caller can't tell from a true -1.
int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator)
{
    if (Denominator == 0)
        return -1;
    // The 64-bit product of two 32-bit values can't overflow. Sign and magnitude are then handled
    // apart, so that adding half the divisor rounds both signs alike.
    const int64_t Product = static_cast<int64_t>(Number) * Numerator;
    const bool Negative = (Product < 0) != (Denominator < 0);
    const uint64_t P =
        Product < 0 ? static_cast<uint64_t>(-Product) : static_cast<uint64_t>(Product);
    const uint64_t D = Denominator < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(Denominator))
                                       : static_cast<uint64_t>(Denominator);
    const uint64_t Q = (P + D / 2) / D;
    if (Q > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return -1;
    return Negative ? -static_cast<int32_t>(Q) : static_cast<int32_t>(Q);
}

// ---- Reading dates ----------------------------------------------------------

namespace {

// A reader over the text with the position it has come to.
struct DateScanner
{
    // A reference, so the text must outlive the scanner.
    const AnsiString &S;
    size_t P = 0;

    void SkipBlanks()
    {
        while (P < S.size() && S[P] == ' ')
            ++P;
    }
    bool AtEnd() const { return P >= S.size(); }
    bool Take(char C)
    {
        // Blanks stay skipped even when the character doesn't match.
        SkipBlanks();
        if (P < S.size() && S[P] == C) {
            ++P;
            return true;
        }
        return false;
    }
    // A run of up to 9 digits; Digits gets its length.
    bool Number(int &Value, int &Digits)
    {
        SkipBlanks();
        Value = 0;
        Digits = 0;
        // Nine digits at most keep Value within an int; a tenth is left for the next read.
        while (P < S.size() && std::isdigit(static_cast<unsigned char>(S[P])) && Digits < 9) {
            Value = Value * 10 + (S[P] - '0');
            ++P;
            ++Digits;
        }
        return Digits > 0;
    }
    bool TakeWord(const AnsiString &Word)
    {
        SkipBlanks();
        // An empty word never matches, so a blank am/pm setting can't be taken as found. P stays
        // at or below the size, so the subtraction doesn't wrap.
        if (Word.empty() || S.size() - P < Word.size() || !SameText(S.substr(P, Word.size()), Word))
            return false;
        P += Word.size();
        return true;
    }
};

// 0: year, month, day; 1: month, day, year; 2: day, month, year.
int DateOrder()
{
    // The first y, m or d in the short date format decides the order; with none of them it is
    // month, day, year.
    for (const char C : FormatSettings.ShortDateFormat) {
        switch (std::toupper(static_cast<unsigned char>(C))) {
        case 'Y':
            return 0;
        case 'M':
            return 1;
        case 'D':
            return 2;
        default:
            break;
        }
    }
    return 1;
}

// Reads two or three numbers with the date separator between them. Two are a month and day of the
// current year.
bool ScanDate(DateScanner &In, TDateTime &Value)
{
    int N[3] = {0, 0, 0}, Digits[3] = {0, 0, 0};
    if (!In.Number(N[0], Digits[0]) || !In.Take(FormatSettings.DateSeparator) ||
        !In.Number(N[1], Digits[1]))
        return false;
    int Count = 2;
    const size_t Back = In.P;
    if (In.Take(FormatSettings.DateSeparator)) {
        if (In.Number(N[2], Digits[2]))
            Count = 3;
        else
            In.P = Back;
    }
    int CurYear, CurMonth, CurDay;
    DecodeDate(Now(), CurYear, CurMonth, CurDay);
    int Year = CurYear, Month, Day, YearDigits = 4;
    const int Order = DateOrder();
    if (Count == 2) {
        Month = Order == 2 ? N[1] : N[0];
        Day = Order == 2 ? N[0] : N[1];
    } else if (Order == 0) {
        Year = N[0], Month = N[1], Day = N[2], YearDigits = Digits[0];
    } else if (Order == 1) {
        Month = N[0], Day = N[1], Year = N[2], YearDigits = Digits[2];
    } else {
        Day = N[0], Month = N[1], Year = N[2], YearDigits = Digits[2];
    }
    // Years of one or two digits fall in the hundred years from 50 before the current one. If that
    // is 2024 the base is 1974: 75 becomes 1975, while 73 gives 1973, below the base, and moves to
    // 2073.
    if (Count == 3 && YearDigits <= 2) {
        const int CenturyBase = CurYear - 50;
        Year += CenturyBase / 100 * 100;
        if (Year < CenturyBase)
            Year += 100;
    }
    return TryEncodeDate(Year, Month, Day, Value);
}

// Minutes, seconds and milliseconds are each optional, so "7 PM" is 19:00. Upper limits are left
// to TryEncodeTime.
bool ScanTime(DateScanner &In, TDateTime &Value)
{
    int Hour = 0, Min = 0, Sec = 0, MSec = 0, Digits = 0;
    if (!In.Number(Hour, Digits))
        return false;
    if (In.Take(FormatSettings.TimeSeparator)) {
        if (!In.Number(Min, Digits))
            return false;
        if (In.Take(FormatSettings.TimeSeparator)) {
            if (!In.Number(Sec, Digits))
                return false;
            // The digits after the decimal separator are a count of milliseconds, so they need to
            // be written as .500 for half a second.
            if (In.Take(FormatSettings.DecimalSeparator) && !In.Number(MSec, Digits))
                return false;
        }
    }
    int Half = -1; // 0 morning, 1 afternoon
    if (In.TakeWord(FormatSettings.TimeAMString) || In.TakeWord("AM"))
        Half = 0;
    else if (In.TakeWord(FormatSettings.TimePMString) || In.TakeWord("PM"))
        Half = 1;
    if (Half >= 0) {
        if (Hour < 1 || Hour > 12)
            return false;
        // 12 AM becomes 0 and 12 PM stays 12.
        Hour = Hour % 12 + (Half == 1 ? 12 : 0);
    }
    return TryEncodeTime(Hour, Min, Sec, MSec, Value);
}

} // namespace

bool TryStrToDate(const AnsiString &S, TDateTime &Value)
{
    DateScanner In{S};
    TDateTime D = 0;
    if (!ScanDate(In, D))
        return false;
    // Trailing blanks are allowed, but other text after the date makes the whole string invalid.
    // Value is set after that check, so a failed call leaves it alone.
    In.SkipBlanks();
    if (!In.AtEnd())
        return false;
    Value = D;
    return true;
}

bool TryStrToTime(const AnsiString &S, TDateTime &Value)
{
    DateScanner In{S};
    TDateTime T = 0;
    if (!ScanTime(In, T))
        return false;
    In.SkipBlanks();
    if (!In.AtEnd())
        return false;
    Value = T;
    return true;
}

// Accepts a date, a date followed by a time, or a time alone. The last case starts again from S,
// because ScanDate has already moved the scanner: for "10:30" it takes the 10 before missing its
// separator.
bool TryStrToDateTime(const AnsiString &S, TDateTime &Value)
{
    DateScanner In{S};
    TDateTime D = 0, T = 0;
    if (!ScanDate(In, D)) {
        // Not a date: perhaps a time of day alone.
        return TryStrToTime(S, Value);
    }
    In.SkipBlanks();
    if (!In.AtEnd() && !ScanTime(In, T))
        return false;
    In.SkipBlanks();
    if (!In.AtEnd())
        return false;
    // The time runs forward from the date's midnight, also before 1899.
    Value = D < 0 ? D - T : D + T;
    return true;
}

TDateTime StrToDateTime(const AnsiString &S)
{
    TDateTime V = 0;
    if (!TryStrToDateTime(S, V))
        throw EConvertError("'" + S + "' is not a valid date and time");
    return V;
}

TDateTime StrToDate(const AnsiString &S)
{
    TDateTime V = 0;
    if (!TryStrToDate(S, V))
        throw EConvertError("'" + S + "' is not a valid date");
    return V;
}

TDateTime StrToTime(const AnsiString &S)
{
    TDateTime V = 0;
    if (!TryStrToTime(S, V))
        throw EConvertError("'" + S + "' is not a valid time");
    return V;
}

AnsiString ExpandFileName(const AnsiString &FileName)
{
    // An empty name stays empty; it would otherwise turn into the current directory.
    if (FileName.empty())
        return FileName;
    // The path is made absolute from the current directory and its "." and ".." parts are removed
    // in the text alone, so the file need not exist and symbolic links are not followed.
    return QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromStdString(FileName)))
        .toStdString();
}
