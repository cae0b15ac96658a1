/*
 * Picks a cell's stored values by kind and forms its estimate from them on request, with -1
 * standing for no answer.
 */
#include "engine/TResult.h"

#include <cmath>

double ResultEstimate(double numerator, double denominator)
{
    // Only the denominator is tested, so a NaN numerator passes through as NaN.
    if (denominator == 0.0 || std::isnan(denominator))
        return -1.0;
    return numerator / denominator;
}

double TResult::GetConfidenceLimit(int16_t kind, bool upper) const
{
    switch (kind) {
    case kProbDeveloping:
        return upper ? upperDeveloping : lowerDeveloping;
    case kProbDying:
        return upper ? upperDying : lowerDying;
    default:
        return -1.0;
    }
}

double TResult::GetNumerator(int16_t kind) const
{
    switch (kind) {
    case kProbDeveloping:
        return numeratorDeveloping;
    case kProbDying:
        return numeratorDying;
    default:
        return -1.0;
    }
}

double TResult::GetDenominator(int16_t kind) const
{
    switch (kind) {
    case kProbDeveloping:
        return denominatorDeveloping;
    case kProbDying:
        return denominatorDying;
    default:
        return -1.0;
    }
}

double TResult::GetEstimate(int16_t kind) const
{
    // Without this test an unknown kind would divide -1 by -1 and return 1, which looks like a
    // real probability.
    if (kind != kProbDeveloping && kind != kProbDying)
        return -1.0;
    return ResultEstimate(GetNumerator(kind), GetDenominator(kind));
}
