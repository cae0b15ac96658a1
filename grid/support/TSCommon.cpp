/*
 * Supplies the grid's shared helpers for variants, check box values, dates, numbers inside text,
 * string scanning, controls and the registry. Date and number code reads separators, names and
 * formats from the global FormatSettings at each call, so a change there takes effect at once.
 * StringToDateTime first turns names into plain digits, lets the library read the result and then
 * corrects the century. IncStrAtPos finds the number around a position, steps it through IncStrNum
 * and restores its decimals with PadDecimals. Positions in text count from 0 unless a comment says
 * otherwise.
 */
#include "grid/support/TSCommon.h"

#include "grid/support/Tsmbcs.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TWinControl.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The variant holds the bare address as an integer. It neither owns the object nor keeps it alive,
// so the object must outlast it.
Variant AddressToVariant(const void *address)
{
    return Variant(static_cast<long long>(reinterpret_cast<intptr_t>(address)));
}

void *VariantToAddress(const Variant &value)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(value.AsInt64()));
}

} // namespace

Variant ObjectToVariant(const TObject *object) { return AddressToVariant(object); }

TObject *VariantToObject(const Variant &value)
{
    // A cast from void * adjusts nothing, so the value must come from ObjectToVariant. Bitmap
    // values belong with VariantToBitmap.
    return static_cast<TObject *>(VariantToAddress(value));
}

Variant BitmapToVariant(const TBitmap *bitmap) { return AddressToVariant(bitmap); }

TBitmap *VariantToBitmap(const Variant &value)
{
    return static_cast<TBitmap *>(VariantToAddress(value));
}

// ---- Values ---------------------------------------------------------------

bool IsNumVar(const Variant &value)
{
    // Kinds that are not listed, such as varInt64 and varWord, count as non-numeric, so
    // EqualPropValue does not match them across types.
    switch (value.VarType()) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varByte:
        return true;
    default:
        return false;
    }
}

bool VariantEqual(const Variant &a, const Variant &b)
{
    // An empty variant equals just another empty one, not Null.
    if (a.IsEmpty() || b.IsEmpty())
        return a.IsEmpty() && b.IsEmpty();
    if (a.VarType() != b.VarType())
        return false;
    // The types agree by now, so a Null here means that both are Null.
    if (a.IsNull())
        return true;
    return VarCompareValue(a, b) == TVariantRelationship::vrEqual;
}

bool EqualPropValue(const Variant &a, const Variant &b)
{
    if (VariantEqual(a, b))
        return true;
    // Numbers of different types are compared as doubles, so an integer 5 equals a double 5.0. For
    // equal types VariantEqual has already decided.
    return a.VarType() != b.VarType() && IsNumVar(a) && IsNumVar(b) && a.AsDouble() == b.AsDouble();
}

int32_t CompareVariant(const Variant &a, const Variant &b)
{
    if (a.IsEmpty())
        return b.IsEmpty() ? 0 : -1;
    if (b.IsEmpty())
        return -1;
    if (a.IsNull())
        return b.IsNull() ? 0 : -1;
    if (b.IsNull())
        return -1;
    switch (VarCompareValue(a, b)) {
    case TVariantRelationship::vrLessThan:
        return -1;
    case TVariantRelationship::vrGreaterThan:
        return 1;
    // Equal values and values with no order between them both give 0.
    default:
        return 0;
    }
}

// ---- Alignment ------------------------------------------------------------

TtsHorzAlignment AlignmentToHorzAlignment(TAlignment alignment, bool align)
{
    // Without align the alignment is ignored, so that htaDefault can stand for "no alignment of
    // its own".
    if (!align)
        return htaDefault;
    switch (alignment) {
    case taRightJustify:
        return htaRight;
    case taCenter:
        return htaCenter;
    default:
        return htaLeft;
    }
}

// htaDefault gives left here, just as htaLeft does; HorzAlignmentToAlign tells the two apart.
TAlignment HorzAlignmentToAlignment(TtsHorzAlignment h)
{
    switch (h) {
    case htaRight:
        return taRightJustify;
    case htaCenter:
        return taCenter;
    default:
        return taLeftJustify;
    }
}

bool HorzAlignmentToAlign(TtsHorzAlignment h) { return h != htaDefault; }

// ---- Check boxes ----------------------------------------------------------

namespace {

// Part k (from 0) of a "|"-separated values text; empty when absent.
AnsiString ValuesPart(const AnsiString &values, int k)
{
    // For "Yes|No|Maybe" and k = 1, start moves to 4 and the next bar is at 6, which gives "No".
    size_t start = 0;
    for (int i = 0; i < k; ++i) {
        size_t bar = values.find('|', start);
        if (bar == AnsiString::npos)
            return {};
        start = bar + 1;
    }
    size_t end = values.find('|', start);
    return values.substr(start, end == AnsiString::npos ? AnsiString::npos : end - start);
}

bool IsIntegerKind(TVarType type)
{
    switch (type) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        return true;
    default:
        return false;
    }
}

} // namespace

bool CheckBoxValuesOk(const AnsiString &values)
{
    if (values.empty())
        return true;
    size_t bars = static_cast<size_t>(std::count(values.begin(), values.end(), '|'));
    // Two or three parts are needed, and the unchecked one must not be empty: "Y|N" and "|N" pass,
    // "Y" and "Y||M" do not.
    return bars >= 1 && bars <= 2 && !ValuesPart(values, 1).empty();
}

AnsiString CheckBoxToString(TCheckBoxState state, const AnsiString &values)
{
    switch (state) {
    case cbChecked:
        return ValuesPart(values, 0);
    case cbUnchecked:
        return ValuesPart(values, 1);
    default:
        // The grayed text is optional, so with two parts this gives an empty text.
        return ValuesPart(values, 2);
    }
}

TCheckBoxState StringToCheckBox(const AnsiString &text, const AnsiString &values)
{
    // Without this test an empty text would match the empty first part and read as checked.
    if (values.empty())
        return cbGrayed;
    // Case is ignored, and when both parts are the same text, checked wins.
    if (SameText(text, ValuesPart(values, 0)))
        return cbChecked;
    if (SameText(text, ValuesPart(values, 1)))
        return cbUnchecked;
    return cbGrayed;
}

Variant CheckBoxToVariant(TCheckBoxState state, const AnsiString &values)
{
    // Without texts the state is stored as its number, which VariantToCheckBox reads back in its
    // integer branch.
    if (values.empty())
        return Variant(static_cast<int32_t>(state));
    AnsiString text = CheckBoxToString(state, values);
    // A part spelled Null stands for the Null variant: with "Yes|Null" an unchecked box is stored
    // as Null.
    if (SameText(text, "Null"))
        return Null;
    return Variant(text);
}

TCheckBoxState VariantToCheckBox(const Variant &value, const AnsiString &values)
{
    if (value.IsString())
        return StringToCheckBox(value.AsString(), values);
    if (IsIntegerKind(value.VarType())) {
        int64_t n = value.AsInt64();
        // The range is tested before the cast so that no undefined state comes out: 7 becomes
        // cbGrayed.
        return n >= cbUnchecked && n <= cbGrayed ? static_cast<TCheckBoxState>(n) : cbGrayed;
    }
    if (value.IsNull()) {
        if (ValuesPart(values, 0) == "Null")
            return cbChecked;
        if (ValuesPart(values, 1) == "Null")
            return cbUnchecked;
    }
    return cbGrayed;
}

// ---- Dates ----------------------------------------------------------------

namespace {

// The cast is needed because std::isalnum is undefined for negative char values.
bool IsAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// The place of the first occurrence of name in upper that stands as a word.
size_t FindWord(const AnsiString &upper, const AnsiString &name)
{
    if (name.empty())
        return AnsiString::npos;
    // In "MAYOR 5 MAY" the hit at 0 fails because a letter follows it, and the search goes on to
    // the one at 8.
    for (size_t at = upper.find(name); at != AnsiString::npos; at = upper.find(name, at + 1)) {
        bool before = at == 0 || !IsAlnum(upper[at - 1]);
        size_t end = at + name.size();
        bool after = end >= upper.size() || !IsAlnum(upper[end]);
        if (before && after)
            return at;
    }
    return AnsiString::npos;
}

// Finds the first of the names (long, else short) standing as a word; gives
// its index, place and length.
bool FindName(const AnsiString &text, const AnsiString *longNames, const AnsiString *shortNames,
              int count, int &index, size_t &at, size_t &length)
{
    // The place found in the upper-case copy is applied to the original text, which relies on both
    // having the same length.
    AnsiString upper = UpperCase(text);
    // The order of the name list decides, not the order in the text: with two month names present,
    // the earlier month is taken. An empty name matches nothing.
    for (int i = 0; i < count; ++i) {
        for (const AnsiString *names : {longNames, shortNames}) {
            AnsiString name = UpperCase(names[i]);
            at = FindWord(upper, name);
            if (at != AnsiString::npos) {
                index = i;
                length = name.size();
                return true;
            }
        }
    }
    return false;
}

} // namespace

int32_t GetDateOrder()
{
    // The first day, month or year letter decides: "dd/mm/yy" gives 2, "yy-mm-dd" gives 0 and
    // "m/d/yy" gives 1. A format with none of them counts as month first.
    for (char c : FormatSettings.ShortDateFormat) {
        switch (std::toupper(static_cast<unsigned char>(c))) {
        case 'D':
            return 2;
        case 'E':
        case 'Y':
            return 0;
        case 'M':
            return 1;
        default:
            break;
        }
    }
    return 1;
}

AnsiString GetEditDateFormat(bool longYear)
{
    AnsiString format = UpperCase(FormatSettings.ShortDateFormat);
    AnsiString day = format.find("DD") != AnsiString::npos ? "DD" : "D";
    AnsiString month = format.find("MM") != AnsiString::npos ? "MM" : "M";
    // Three or more year letters count as a long year. A short format of "d.m.yy" with a dot as
    // separator gives "D.M.YY", or "D.M.YYYY" when longYear is set.
    AnsiString year = longYear || format.find("YYY") != AnsiString::npos ? "YYYY" : "YY";
    AnsiString sep(1, FormatSettings.DateSeparator);
    switch (GetDateOrder()) {
    case 0:
        return year + sep + month + sep + day;
    case 2:
        return day + sep + month + sep + year;
    default:
        return month + sep + day + sep + year;
    }
}

AnsiString LongYearFormat(const AnsiString &format)
{
    AnsiString upper = UpperCase(format);
    size_t at = upper.find("YY");
    // A third Y means that the year is long already. Otherwise two letters are added, so
    // "dd/mm/yy" becomes "dd/mm/yyyy".
    if (at == AnsiString::npos || (at + 2 < upper.size() && upper[at + 2] == 'Y'))
        return format;
    AnsiString result = format;
    result.insert(at + 2, "yy");
    return result;
}

AnsiString LongHourFormat(const AnsiString &format)
{
    AnsiString lower = LowerCase(format);
    // The search runs in the lower-case copy but the cut is made in the original, which keeps its
    // case: "H:nn AM/PM" becomes "H:nn", with Trim taking the blank left over.
    for (const char *mark : {"am/pm", "a/p", "ampm"}) {
        size_t at = lower.find(mark);
        if (at != AnsiString::npos) {
            AnsiString result = format;
            result.erase(at, std::strlen(mark));
            return Trim(result);
        }
    }
    return Trim(format);
}

bool AMPMFormat()
{
    // One of the two marks is enough to count as a twelve-hour setting.
    return !FormatSettings.TimeAMString.empty() || !FormatSettings.TimePMString.empty();
}

AnsiString DateReplaceMonthName(const AnsiString &text)
{
    int index = 0;
    size_t at = 0;
    size_t length = 0;
    if (!FindName(text, FormatSettings.LongMonthNames, FormatSettings.ShortMonthNames, 12, index,
                  at, length))
        return text;
    AnsiString result = text;
    // The names are indexed from 0 and months from 1, so "5 March" becomes "5 3".
    result.replace(at, length, IntToStr(index + 1));
    return result;
}

AnsiString DateRemoveDayName(const AnsiString &text)
{
    int index = 0;
    size_t at = 0;
    size_t length = 0;
    if (!FindName(text, FormatSettings.LongDayNames, FormatSettings.ShortDayNames, 7, index, at,
                  length))
        return text;
    AnsiString result = text;
    result.erase(at, length);
    return result;
}

namespace {

// The digits of the year as typed: the first run of digits when the year
// comes first, else the third.
AnsiString TypedYear(const AnsiString &text)
{
    // With the day or month in front, the year is the third number: in "5/3/098" the runs are 5, 3
    // and 098. With fewer runs the result is empty, and StringToDateTime then keeps the library's
    // reading.
    int wanted = GetDateOrder() == 0 ? 1 : 3;
    int run = 0;
    for (size_t i = 0; i < text.size();) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        if (++run == wanted)
            return text.substr(start, i - start);
    }
    return {};
}

} // namespace

TDateTime StringToDateTime(const AnsiString &text)
{
    AnsiString trimmed = Trim(text);
    size_t digits = 0;
    while (digits < trimmed.size() && std::isdigit(static_cast<unsigned char>(trimmed[digits])))
        ++digits;
    // Digits alone are taken as a TDateTime day number, so "2" is two days after day zero and not
    // a day of the month.
    if (!trimmed.empty() && digits == trimmed.size())
        return StrToInt(trimmed);
    // The text is not all digits here, so the character after them exists. A time separator there,
    // as in "10:30", means a time without a date.
    if (digits > 0 && trimmed[digits] == FormatSettings.TimeSeparator)
        return StrToTime(trimmed);

    AnsiString plain = DateRemoveDayName(DateReplaceMonthName(trimmed));
    // A text that cannot be read raises an exception here, which VariantToDateTime catches.
    TDateTime value = StrToDateTime(plain);
    // A year typed with more than two digits is taken as typed, even where
    // the reading put it in the current century.
    int year = 0, month = 0, day = 0, nowYear = 0, nowMonth = 0, nowDay = 0;
    DecodeDate(value, year, month, day);
    DecodeDate(Date(), nowYear, nowMonth, nowDay);
    AnsiString typed = TypedYear(plain);
    // A reading outside the current century or a year of at most two digits needs no correction.
    if (year / 100 != nowYear / 100 || typed.size() <= 2)
        return value;
    // At most four digits count, so that digits running on after the year are ignored. A typed
    // "098" means the year 98.
    int typedYear = StrToIntDef(typed.substr(0, 4), 0);
    TDateTime date = 0;
    // The day may not exist in the typed year, as with 29 February, and then the first reading
    // stands.
    if (typedYear == 0 || !TryEncodeDate(typedYear, month, day, date))
        return value;
    TDateTime time = std::fabs(value - std::trunc(value));
    // In a negative TDateTime the fraction still counts forward within the day, so it is
    // subtracted: day -1 at six o'clock is -1.25, not -0.75.
    return date < 0 ? date - time : date + time;
}

TDateTime VariantToDateTime(const Variant &value)
{
    if (value.IsString() && !Trim(value.AsString()).empty()) {
        try {
            // Text that cannot be read falls back to the present moment, as blank text does below.
            return StringToDateTime(value.AsString());
        } catch (const std::exception &) {
            return Now();
        }
    }
    // Other types, integers included, give the present moment as well.
    if (value.VarType() == varDouble || value.VarType() == varDate)
        return value.AsDouble();
    return Now();
}

// ---- Numbers in text ------------------------------------------------------

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsNumChar(char c)
{
    return IsDigit(c) || c == '+' || c == '-' || c == FormatSettings.ThousandSeparator ||
           c == FormatSettings.DecimalSeparator;
}

// Returns the first position that fails pred, or the one just outside the text (-1 or its size). A
// scan to the left therefore stops one before the run, and its callers add 1. A start outside the
// text is returned unchanged.
template <class Pred>
int32_t Scan(const AnsiString &text, int32_t position, int32_t step, Pred pred)
{
    const int32_t n = static_cast<int32_t>(text.size());
    while (position >= 0 && position < n && pred(text[static_cast<size_t>(position)]))
        position += step;
    return position;
}

// The text without its thousand separators when every one is well placed
// (one to three digits before the first... three digits between and after
// each); removed tells whether there were any.
bool RemoveSeparators(const AnsiString &text, AnsiString &out, bool &removed)
{
    const char sep = FormatSettings.ThousandSeparator;
    out.clear();
    removed = false;
    int32_t run = 0; // digits since the start of the run or the last separator
    bool afterSeparator = false;
    for (char c : text) {
        if (c == sep) {
            // A separator needs a digit before it and, after an earlier separator, exactly three.
            // "1,234.5" gives "1234.5", while "12,34" fails at the end with a run of 2. After a
            // failure out holds just a part of the text and must not be used.
            if (run < 1 || (afterSeparator && run != 3))
                return false;
            removed = true;
            afterSeparator = true;
            run = 0;
            continue;
        }
        if (IsDigit(c)) {
            ++run;
        } else {
            // The decimal separator or a sign closes the group, so the last group is checked here
            // too. Digits after it are not grouped.
            if (afterSeparator && run != 3)
                return false;
            afterSeparator = false;
            run = 0;
        }
        out += c;
    }
    return !afterSeparator || run == 3;
}

// Puts separators back every three digits, counting left from the end of
// the leading run of digits.
AnsiString InsertSeparators(const AnsiString &text)
{
    if (text.empty() || !IsDigit(text[0]))
        return text; // a sign in front: none
    size_t end = 0;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    AnsiString result = text;
    // Working from the right leaves the places further left valid: "1234567.5" gets a separator at
    // 4 and then at 1, giving "1,234,567.5". The bound of 3 keeps one from landing in front and at
    // from wrapping below zero.
    for (size_t at = end; at > 3; at -= 3)
        result.insert(at - 3, 1, FormatSettings.ThousandSeparator);
    return result;
}

bool ReadsAsNumber(const AnsiString &text)
{
    AnsiString plain;
    bool removed = false;
    double value = 0;
    return !text.empty() && RemoveSeparators(text, plain, removed) && TryStrToFloat(plain, value);
}

} // namespace

int32_t ScanNum(const AnsiString &text, int32_t position, int32_t step)
{
    return Scan(text, position, step, IsDigit);
}

int32_t ScanNumChars(const AnsiString &text, int32_t position, int32_t step)
{
    return Scan(text, position, step, IsNumChar);
}

AnsiString IncStrNum(const AnsiString &text, double delta)
{
    // An empty text counts as zero.
    if (text.empty())
        return FloatToStr(delta);
    AnsiString plain;
    bool removed = false;
    if (!RemoveSeparators(text, plain, removed)) {
        // Misplaced separators may have cut plain short, so the original text is tried instead,
        // and no separators are put back.
        plain = text;
        removed = false;
    }
    double value = 0;
    if (!TryStrToFloat(plain, value))
        return text;
    AnsiString result = FloatToStr(value + delta);
    // Separators return just where the text had some: "1,999" plus 1 gives "2,000", while "1999"
    // gives "2000".
    return removed ? InsertSeparators(result) : result;
}

// Steps the number around position and reports its place in the returned text through start and
// length. The widest run of number characters is tried first, and the plain digits at the position
// when that run is no number. When there is no digit either, the text comes back unchanged with
// length 0.
AnsiString IncStrAtPos(const AnsiString &text, int32_t position, int32_t &start, int32_t &length,
                       double delta)
{
    const int32_t n = static_cast<int32_t>(text.size());
    position = std::clamp(position, 0, n);
    start = position;
    length = 0;

    int32_t first = ScanNumChars(text, position - 1, -1) + 1;
    int32_t end = ScanNumChars(text, position, 1);
    if (!ReadsAsNumber(text.substr(static_cast<size_t>(first), static_cast<size_t>(end - first)))) {
        first = ScanNum(text, position - 1, -1) + 1;
        end = ScanNum(text, position, 1);
        if (first == end)
            return text;
        // A sign right after a digit is a divider and not part of the number. In "12-34" with
        // position 4 the number is 34, so a step of 1 gives "12-35" and not "12-33".
        bool signBefore = first > 0 && (text[static_cast<size_t>(first - 1)] == '+' ||
                                        text[static_cast<size_t>(first - 1)] == '-');
        if (signBefore && !(first > 1 && IsDigit(text[static_cast<size_t>(first - 2)])))
            --first;
    }
    AnsiString number = text.substr(static_cast<size_t>(first), static_cast<size_t>(end - first));
    start = first;
    length = end - first;
    AnsiString replacement = IncStrNum(number, delta);
    // An unchanged number leaves start and length marking the old one.
    if (replacement == number)
        return text;
    // FloatToStr drops trailing zeros, so the decimals are filled up again: "1.50" plus 0.5 gives
    // "2" and then "2.00".
    replacement = PadDecimals(number, replacement);
    // The length may change, as from "9" to "10", and must fit the text that is returned.
    length = static_cast<int32_t>(replacement.size());
    return text.substr(0, static_cast<size_t>(first)) + replacement +
           text.substr(static_cast<size_t>(end));
}

AnsiString PadDecimals(const AnsiString &model, const AnsiString &text)
{
    const char sep = FormatSettings.DecimalSeparator;
    size_t modelAt = model.find(sep);
    // A model without decimals asks for no padding.
    if (modelAt == AnsiString::npos)
        return text;
    AnsiString result = text;
    size_t at = result.find(sep);
    if (at == AnsiString::npos) {
        result += sep;
        at = result.size() - 1;
    }
    // This is a minimum and nothing is cut off: the model "1.50" turns "2" into "2.00" and leaves
    // "2.125" alone.
    size_t wanted = model.size() - modelAt - 1;
    while (result.size() - at - 1 < wanted)
        result += '0';
    return result;
}

AnsiString PadNumber(const AnsiString &model, const AnsiString &text)
{
    AnsiString result = PadDecimals(model, text);
    const char sep = FormatSettings.DecimalSeparator;
    size_t p = model.find(sep);
    size_t q = result.find(sep);
    // 1-based places of the separators, 0 when absent.
    const int64_t mp = p == AnsiString::npos ? 0 : static_cast<int64_t>(p) + 1;
    const int64_t rq = q == AnsiString::npos ? 0 : static_cast<int64_t>(q) + 1;
    const int64_t modelLength = static_cast<int64_t>(model.size());
    // For whole numbers this fills the front up to the model's length: "007" turns "8" into "008".
    while (static_cast<int64_t>(result.size()) - rq < modelLength - mp) {
        // The place in the model that the next character will take, counted from the right, so
        // separators are copied where the model has them: "1,000" turns "5" into "0,005".
        int64_t index = modelLength - 1 - static_cast<int64_t>(result.size());
        bool separator =
            index >= 0 && model[static_cast<size_t>(index)] == FormatSettings.ThousandSeparator;
        result.insert(result.begin(), separator ? FormatSettings.ThousandSeparator : '0');
    }
    return result;
}

// ---- Texts ----------------------------------------------------------------

AnsiString CheckForWhiteSpace(const AnsiString &text)
{
    // Replaces the ampersand and both quotes by their XML entities. An ampersand that already
    // starts an entity is replaced again, so the text must be passed through just once.
    AnsiString result;
    for (char c : text) {
        switch (c) {
        case '&':
            result += "&amp;";
            break;
        case '\'':
            result += "&apos;";
            break;
        case '"':
            result += "&quot;";
            break;
        default:
            result += c;
        }
    }
    return result;
}

AnsiString CheckEscapeChars(const AnsiString &text, char character, char escape)
{
    AnsiString result;
    for (char c : text) {
        // When character and escape are the same, as with two quotes, each occurrence is doubled.
        if (c == character)
            result += escape;
        result += c;
    }
    return result;
}

// Removes the & marks of a caption and gives the 1-based byte position of the first marked
// character in the result, or 0 without one. "Save && E&xit" gives "Save & Exit" with position 9.
AnsiString TextAccelKey(const AnsiString &text, int32_t &position)
{
    AnsiString result;
    position = 0;
    const char *s = text.c_str();
    for (int32_t i = 0; !EndOfText(s, i);) {
        if (s[i] != '&') {
            // At least one byte is taken so that the loop moves on whatever length is reported.
            int32_t k = std::max(1, CharLengthAt(s, i));
            result.append(s + i, static_cast<size_t>(k));
            i += k;
            continue;
        }
        ++i; // the mark itself is dropped
        // A mark at the very end has nothing to mark and is dropped.
        if (EndOfText(s, i))
            break;
        int32_t k = std::max(1, CharLengthAt(s, i));
        // A doubled & stands for the character itself and sets no position.
        if (position == 0 && s[i] != '&')
            position = static_cast<int32_t>(result.size()) + 1;
        result.append(s + i, static_cast<size_t>(k));
        i += k;
    }
    return result;
}

int32_t StrNScan(const char *buffer, char character, int32_t count)
{
    // Compares single bytes and so may hit the inside of a longer character; AnsiStrNScan steps
    // over whole ones. A count of zero gives -1.
    for (int32_t i = 0; i < count; ++i)
        if (buffer[i] == character)
            return i;
    return -1;
}

int32_t StrRNScan(const char *buffer, char character, int32_t count)
{
    for (int32_t i = count - 1; i >= 0; --i)
        if (buffer[i] == character)
            return i;
    return -1;
}

namespace {

// Bytes of the character at i of a buffer of count bytes (no terminator
// needed): a lead byte with the continuation bytes that follow it.
int32_t BufferCharLength(const char *buffer, int32_t i, int32_t count)
{
    if (!IsLeadByte(static_cast<unsigned char>(buffer[i])))
        return 1;
    int32_t k = 1;
    // Stops at four bytes or at the end of the buffer, so a character that is cut off there is not
    // read past count.
    while (k < 4 && i + k < count && IsTrailByte(static_cast<unsigned char>(buffer[i + k])))
        ++k;
    return k;
}

} // namespace

int32_t AnsiStrNScan(const char *buffer, char character, int32_t count)
{
    for (int32_t i = 0; i < count;) {
        int32_t k = BufferCharLength(buffer, i, count);
        // Just single-byte characters can match, so a byte within a longer one is never taken for
        // the character sought.
        if (k == 1 && buffer[i] == character)
            return i;
        i += k;
    }
    return -1;
}

int32_t AnsiStrRNScan(const char *buffer, char character, int32_t count)
{
    // Character boundaries are found from the front, so the scan runs forward and remembers the
    // last match.
    int32_t found = -1;
    for (int32_t i = 0; i < count;) {
        int32_t k = BufferCharLength(buffer, i, count);
        if (k == 1 && buffer[i] == character)
            found = i;
        i += k;
    }
    return found;
}

void SeparateFirstPart(AnsiString &text, AnsiString &first, char separator)
{
    // "a;b" leaves "a" in first and "b" in text. Without a separator all of it moves to first and
    // text ends up empty, which lets callers loop until it is. The two arguments must be different
    // strings.
    size_t at = text.find(separator);
    if (at == AnsiString::npos) {
        first = text;
        text.clear();
        return;
    }
    first = text.substr(0, at);
    text.erase(0, at + 1);
}

AnsiString AddPictureIds(const AnsiString &name, int32_t set, int32_t picture)
{
    // The name must not hold the \x01 character itself, as SeparatePictureIds splits at the first
    // one.
    return name + '\x01' + IntToStr(set) + '\x01' + IntToStr(picture);
}

void SeparatePictureIds(const AnsiString &text, int32_t &set, int32_t &picture, AnsiString &name)
{
    AnsiString rest = text;
    SeparateFirstPart(rest, name, '\x01');
    // A separator would have made the name shorter, so equal sizes mean that no ids were attached.
    if (name.size() == text.size()) {
        set = -1;
        picture = -1;
        return;
    }
    AnsiString setText;
    SeparateFirstPart(rest, setText, '\x01');
    // An id that is not a number is reported as -1, the same as a missing one.
    set = StrToIntDef(setText, -1);
    picture = StrToIntDef(rest, -1);
}

// The caller owns the list returned. Parts are trimmed and blank ones left out, so "a; ;b" gives
// two entries.
TStringList *CreateStringList(const AnsiString &text)
{
    auto list = std::make_unique<TStringList>();
    AnsiString rest = text;
    while (!rest.empty()) {
        AnsiString part;
        SeparateFirstPart(rest, part, ';');
        part = Trim(part);
        if (!part.empty())
            list->Add(part);
    }
    return list.release();
}

bool StringInList(const AnsiString &name, TStringList &list)
{
    // The caller's list itself is sorted, so its order may change through this call.
    if (!list.Sorted())
        list.Sort();
    for (int32_t i = 0; i < list.Count(); ++i) {
        AnsiString entry = list.Get(i);
        if (SameText(entry, name))
            return true;
        // Comparing just the common length ends the search early: for "beta" the entry "gamma" is
        // compared as "gamm", which is already greater. This relies on the list being sorted in
        // the order of CompareText.
        size_t shorter = std::min(entry.size(), name.size());
        if (CompareText(entry.substr(0, shorter), name.substr(0, shorter)) > 0)
            return false; // the sorted entries have passed the name
    }
    return false;
}

// ---- Controls -------------------------------------------------------------

bool ControlFocused(TWinControl *control)
{
    // This also ends the recursion, as the dynamic_cast below gives null for children that are not
    // windowed controls.
    if (!control)
        return false;
    if (control->Focused())
        return true;
    for (int i = 0; i < control->ControlCount(); ++i)
        if (ControlFocused(dynamic_cast<TWinControl *>(control->Controls(i))))
            return true;
    return false;
}

bool ControlVisible(const TControl *control)
{
    if (!control)
        return false;
    // One hidden parent is enough to hide the control, so the whole chain is checked.
    for (const TControl *c = control; c; c = c->Parent())
        if (!c->Visible())
            return false;
    return true;
}

bool IsControlHandle(HWND handle, TWinControl *control)
{
    if (!control)
        return false;
    // HandleAllocated comes first because asking a VCL control for its Handle creates the window
    // when there is none yet.
    if (control->HandleAllocated() && control->Handle() == handle)
        return true;
    for (int i = 0; i < control->ControlCount(); ++i)
        if (IsControlHandle(handle, dynamic_cast<TWinControl *>(control->Controls(i))))
            return true;
    return false;
}

// ---- TtsStack -------------------------------------------------------------

TtsStack::~TtsStack() = default;

TList *TtsStack::GetValueList()
{
    // The list is made on first use, and the pointers in it are not owned by the stack.
    if (!Values)
        Values = std::make_unique<TList>();
    return Values.get();
}

void TtsStack::Push(void *value) { GetValueList()->Add(value); }

void *TtsStack::Pop()
{
    TList *list = GetValueList();
    // The top is the last entry, so Pop and CurValue need at least one value on the stack.
    void *value = list->Get(list->Count() - 1);
    list->Delete(list->Count() - 1);
    return value;
}

void *TtsStack::CurValue()
{
    TList *list = GetValueList();
    return list->Get(list->Count() - 1);
}

// ---- TosMaskEntry ---------------------------------------------------------

AnsiString TosMaskEntry::GetDisplayName() const { return Name + "     (" + Mask + ")"; }

AnsiString TosMaskEntry::GetStorageText() const { return Name + "~" + Mask + "\r"; }

void TosMaskEntry::SetStorageText(const AnsiString &text)
{
    // The split is at the first '~', so a mask may contain that character but a name may not. Text
    // without one sets the name and leaves Mask as it was.
    size_t at = text.find('~');
    if (at == AnsiString::npos) {
        Name = text;
        return;
    }
    Name = text.substr(0, at);
    Mask = text.substr(at + 1);
    // Takes off the end mark that GetStorageText adds; text without it is accepted too.
    if (!Mask.empty() && Mask.back() == '\r')
        Mask.pop_back();
}

// ---- Registry ---------------------------------------------------------------

std::unique_ptr<TRegistry> OpenRegistryKey(const AnsiString &path, bool create)
{
    auto registry = std::make_unique<TRegistry>();
    AnsiString key = path;
    // Two leading backslashes introduce a root name, as in \\HKEY_USERS\Abc. Other paths stay
    // under the root that TRegistry starts with.
    if (path.compare(0, 2, "\\\\") == 0) {
        size_t end = path.find('\\', 2);
        AnsiString rootName =
            UpperCase(path.substr(2, end == AnsiString::npos ? AnsiString::npos : end - 2));
        static const struct
        {
            const char *name;
            HKEY root;
        } roots[] = {
            {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
            {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
            {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
            {"HKEY_USERS", HKEY_USERS},
        };
        const auto *found = std::find_if(std::begin(roots), std::end(roots),
                                         [&](const auto &r) { return rootName == r.name; });
        // An unknown root is an error and raises an exception, unlike a key that cannot be opened,
        // which gives null.
        if (found == std::end(roots))
            throw ERegistryException(Format("Unknown registry key %s", rootName.c_str()));
        registry->SetRootKey(found->root);
        // The backslash before the rest is kept, so that TRegistry takes the key from the root:
        // the example above gives \Abc. A root on its own gives a single backslash.
        key =
            end == AnsiString::npos || end + 1 == path.size() ? AnsiString("\\") : path.substr(end);
    }
    // A new key is closed again after its creation, so new and existing keys are both opened by
    // the same call below.
    if (create && !registry->KeyExists(key)) {
        registry->OpenKey(key, true);
        registry->CloseKey();
    }
    if (!registry->OpenKey(key, false))
        return nullptr;
    return registry;
}

AnsiString GetRegStrValue(HKEY root, const AnsiString &key, const AnsiString &name)
{
    TRegistry registry;
    registry.SetRootKey(root);
    // A missing key or value gives an empty text, which callers cannot tell from a stored empty
    // one.
    if (!registry.OpenKey(key, false) || !registry.ValueExists(name))
        return AnsiString();
    return registry.ReadString(name);
}
