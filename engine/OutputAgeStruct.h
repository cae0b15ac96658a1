// The user's choice of output ages, as the options dialog delivers it. The
// engine computes only from the output ages; the rest travels with each
// result matrix into the session file.
#pragma once

#include "kq/core/KqVector.h"

#include <cstdint>

// The output age that ends an open last interval, and the end of the last
// age group of a database whose last group is open.
constexpr double kOpenAge = 1000000.0;

struct OutputAgeStruct
{
    // How the ages were chosen: 0 default intervals, 1 a range with an
    // interval size, 2 custom intervals.
    int16_t kind = 0;
    double firstAge = 0.0;
    double lastAge = 0.0; // the last age that is not the open end
    double intervalSize = 0.0;
    // Ascending output age boundaries; a last value of kOpenAge makes the
    // last interval open-ended.
    KqVector<double> outputAges;
};
