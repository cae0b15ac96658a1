// The user's choice of output ages, as the options dialog delivers it. The
// engine computes only from the output ages; the rest travels with each
// result matrix into the session file.
#pragma once

#include "kq/core/KqVector.h"

#include <cstdint>

struct OutputAgeStruct
{
    // How the ages were chosen: 0 default intervals, 1 a range with an
    // interval size, 2 custom intervals.
    int16_t kind = 0;
    double firstAge = 0.0;
    double lastAge = 0.0; // the last age that is not the open end
    double intervalSize = 0.0;
    // Ascending output age boundaries; a last value of 1000000 makes the
    // last interval open-ended.
    KqVector<double> outputAges;
};
