// Output formats: a probability converted to the user's chosen form, and one
// value printed as report text with its markers.
#include "database/OutputFormat.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr const char *kClassName = "lmUtils";

struct FormatInfo
{
    const char *name;
    int16_t decimals;
};

// Indexed by format code; codes past the table have no name, 0 decimals.
constexpr FormatInfo kFormats[] = {
    {"Number in 10,000", 0},    // 0
    {"Number in 100,000", 0},   // 1
    {"Number in 1,000,000", 0}, // 2
    {"1 in Number", 0},         // 3
    {"xx.x%", 1},               // 4
    {"xx.xx%", 2},              // 5
    {"xx.xxx%", 3},             // 6
    {"xx.xxxx%", 4},            // 7
    {"", 0},                    // 8: nothing is printed
    {"", 15},                   // 9: a plain value
    {"", 8},                    // 10: rates
    {"", 0},                    // 11: counts
};
// Taken from the table itself, so the bounds check in Info follows when a row is added.
constexpr int16_t kFormatCount = static_cast<int16_t>(sizeof kFormats / sizeof kFormats[0]);

// Null for a code outside the table, negative ones included; callers then fall back to 0 decimals
// or an empty name.
const FormatInfo *Info(int16_t format)
{
    return format >= 0 && format < kFormatCount ? &kFormats[format] : nullptr;
}

// Finds texts such as "-0" or "-0.00000000", whose minus sign would mean nothing. Parsing stops at
// the first comma, which does no harm: "-1,234" reads as -1, not zero.
bool ReadsAsZero(const KqString &text) { return std::strtod(text.GetCString(), nullptr) == 0.0; }

} // namespace

bool IsPercentFormat(int16_t format)
{
    return format >= kFormatPercent1 && format <= kFormatPercent4;
}

double ConvertToOutputFormat(int16_t format, double probability)
{
    switch (format) {
    case kFormatPer10000:
        return probability * 10000.0;
    case kFormatPer100000:
        return probability * 100000.0;
    case kFormatPerMillion:
        return probability * 1000000.0;
    case kFormatOneInN:
        // Zero has no reciprocal, so -1 stands in for it. FormatEstimate catches zero before it
        // converts and does not print this value.
        return probability != 0.0 ? 1.0 / probability : -1.0;
    case kFormatPercent1:
    case kFormatPercent2:
    case kFormatPercent3:
    case kFormatPercent4: {
        // One more decimal for each later percent format.
        double scale = std::pow(10.0, format - kFormatOneInN);
        // Rounds half up at the last printed decimal. For format 5 the scale is 10^(5-3) = 100, so
        // 0.12346 becomes 12.346, then 1234.6, and floor(1235.1) / 100 gives 12.35.
        double percent = probability * 100.0;
        return std::floor(percent * scale + 0.5) / scale;
    }
    default:
        return probability;
    }
}

int16_t GetFormatDecimals(int16_t format)
{
    const FormatInfo *info = Info(format);
    return info != nullptr ? info->decimals : 0;
}

KqString GetOutputFormatName(int16_t format)
{
    const FormatInfo *info = Info(format);
    return KqString(info != nullptr ? info->name : "");
}

KqString AddCommas(double value)
{
    return KqWithCallpath("AddCommas(double)", kClassName, [&] {
        // Must come before the digits are printed, since infinity and NaN would give letters for
        // the loop to put commas in.
        if (!std::isfinite(value))
            return KqString("^");
        // Rounded half up, then cut toward zero, as whole digits of any length.
        double whole = std::trunc(value + 0.5);
        KqString digitsText;
        digitsText.printf("%.0f", std::fabs(whole));
        std::string digits(digitsText.GetCString());
        // Works from the right, so an inserted comma does not shift the positions still to come:
        // "1234568" gets one at 4, then one at 1, giving "1,234,568".
        for (int32_t at = static_cast<int32_t>(digits.size()) - 3; at > 0; at -= 3)
            digits.insert(static_cast<size_t>(at), 1, ',');
        KqString result;
        // The sign comes from the unrounded value, so -0.3 gives "-0"; FormatEstimate removes that
        // minus.
        if (!(value >= 0.0))
            result << "-";
        result << digits.c_str();
        return result;
    });
}

// Builds the bare number first, then strips an unwanted minus, and adds brackets or markers last,
// so that the minus test sees the number's own first character.
KqString FormatEstimate(int16_t format, int16_t part, bool flagged, double value, bool keepMinus)
{
    KqString text;
    bool undefined = false;
    if (format == kFormatOneInN && value == 0.0) {
        text = "-";
    } else if (value == kUndefinedEstimate) {
        // An exact comparison: the marker value must arrive unchanged, for after any arithmetic it
        // would print as an ordinary number. The flag is dropped, so "^" appears without "*".
        text = "^";
        flagged = false;
        undefined = true;
    } else if ((format >= kFormatPer10000 && format <= kFormatOneInN) || format == kFormatCounts) {
        text = AddCommas(ConvertToOutputFormat(format, value));
    } else if (IsPercentFormat(format) || format == kFormatPlainValue || format == kFormatRates) {
        text.printf("%.*f", GetFormatDecimals(format), ConvertToOutputFormat(format, value));
    }

    // Here "-" is the whole text and not a sign, so it must survive the stripping below.
    bool zeroMarker = format == kFormatOneInN && value == 0.0;
    if (!zeroMarker && text.BeginsWith("-") && (!keepMinus || ReadsAsZero(text)))
        text.Remove(0, 1);

    KqString result;
    // The two ends of an interval are made by separate calls and join up as "(1.2,3.4)"; neither
    // carries "*" or "%".
    if (part == 0) {
        result << "(" << text << ",";
    } else if (part == 1) {
        result << text << ")";
    } else {
        if (flagged)
            result << "*";
        result << text;
        // With format 4, a flagged 0.1234 comes out as "*12.3%", while an undefined estimate stays
        // a bare "^".
        if (IsPercentFormat(format) && !undefined)
            result << "%";
    }
    return result;
}

int16_t GetDecimalPlaces(double age)
{
    // Looks for the first power of ten that makes the age whole: 45 needs 0 places, 45.5 needs 1
    // (455), and 45.25 is still 452.5 after one, so it gets 2, the upper limit.
    for (int16_t places = 0; places < 2; ++places) {
        double scaled = age * std::pow(10.0, places);
        if (scaled == std::floor(scaled))
            return places;
    }
    return 2;
}

int16_t GetMaxDecimalPlaces(std::span<const double> ages)
{
    // Also the answer for an empty list.
    int16_t most = 0;
    for (double age : ages)
        most = std::max(most, GetDecimalPlaces(age));
    return most;
}

KqString GetNoDataMessage(int16_t kind)
{
    switch (kind) {
    case 0:
        return KqString("The database does not contain incidence information.");
    case 1:
        return KqString("There is no valid data for the above selection.");
    default:
        return KqString();
    }
}
