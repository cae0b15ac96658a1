// The estimate of a conditional probability as the engine forms it in its
// evaluations, shared by the estimates and the confidence limits of the
// result matrix. Only the engine's own sources include it.
#pragma once

#include <cmath>

namespace result_matrix_detail {

// ResultEstimate, written out so that the evaluations of the limits, which
// form two estimates each, call nothing.
inline double Estimate(double numerator, double denominator)
{
    if (denominator == 0.0 || std::isnan(denominator))
        return -1.0;
    return numerator / denominator;
}

} // namespace result_matrix_detail
