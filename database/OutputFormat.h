// Output formats: a probability converted to the user's chosen form, one
// value printed as report text with its markers, and the texts of ages and
// counts.
#pragma once

#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"

#include <cstdint>
#include <span>

// The value an undefined estimate carries.
constexpr double kUndefinedEstimate = -654.321;

// Output format codes: the user's choices come first, then the kinds of
// input data. Settings and sessions store the number, so the order stays.
enum OutputFormatCode : int16_t {
    kFormatPer10000 = 0,
    kFormatPer100000 = 1,
    kFormatPerMillion = 2,
    kFormatOneInN = 3,
    kFormatPercent1 = 4, // xx.x%
    kFormatPercent2 = 5,
    kFormatPercent3 = 6,
    kFormatPercent4 = 7, // xx.xxxx%
    kFormatNothing = 8,  // nothing is printed
    kFormatPlainValue = 9,
    kFormatRates = 10,
    kFormatCounts = 11,
};

// How many formats the user chooses from: kFormatPer10000 to
// kFormatPercent4, in the order of the output-format lists.
constexpr int16_t kChoosableFormatCount = kFormatPercent4 + 1;

bool IsPercentFormat(int16_t format);
double ConvertToOutputFormat(int16_t format, double probability);
// One value as report text: part 0 opens a confidence interval "(x,", part
// 1 closes it "x)", any other part is the estimate itself with its "*" and
// "%" markers.
KqString FormatEstimate(int16_t format, int16_t part, bool flagged, double value, bool keepMinus);
int16_t GetFormatDecimals(int16_t format);
KqString GetOutputFormatName(int16_t format);
// 0, 1 or 2: the decimals an age needs.
int16_t GetDecimalPlaces(double age);
int16_t GetMaxDecimalPlaces(std::span<const double> ages);
// The value rounded half up to a whole number, with a comma every three
// digits; every digit is kept however large the value. A value that is not a
// number (NaN or infinite) shows "^".
KqString AddCommas(double value);
KqString GetNoDataMessage(int16_t kind);
