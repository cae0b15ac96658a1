// The user's choice of output ages, as the options dialog delivers it, with
// the names and rules every layer shares about output ages and confidence
// levels. The engine computes only from the output ages; the rest travels
// with each result matrix into the session file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The output age that ends an open last interval, and the end of the last
// age group of a database whose last group is open.
constexpr double kOpenAge = 1000000.0;

// How the output ages were chosen. The numbers are what the settings and
// session files store and the options dialog's radio items, so they never
// change.
enum AgeIntervalKind : int16_t {
    kDefaultIntervals = 0, // every age of the database in five-year steps
    kRangeIntervals = 1,   // a range with an interval size
    kCustomIntervals = 2,  // ages the user listed
};

// The confidence level a run starts from, as a fraction.
constexpr double kDefaultConfidenceLevel = 0.95;

// A level strictly between 0 and 1 is used as it is; any other is the
// default.
constexpr double UsableConfidenceLevel(double level)
{
    return level > 0.0 && level < 1.0 ? level : kDefaultConfidenceLevel;
}

// True when two successive ages differ by more than 0 and less than 4:
// estimates over such short intervals are shown with their limits.
inline bool HasShortAgeInterval(std::span<const double> ages)
{
    for (size_t i = 1; i < ages.size(); ++i) {
        const double step = ages[i] - ages[i - 1];
        if (step > 0.0 && step < 4.0)
            return true;
    }
    return false;
}

struct OutputAgeStruct
{
    // How the ages were chosen: an AgeIntervalKind.
    int16_t kind = kDefaultIntervals;
    double firstAge = 0.0;
    double lastAge = 0.0; // the last age that is not the open end
    double intervalSize = 0.0;
    // Ascending output age boundaries; a last value of kOpenAge makes the
    // last interval open-ended.
    std::vector<double> outputAges;
};
