#pragma once

// The inverse of the chi-square distribution function for real (not only
// whole) degrees of freedom, from which the confidence limits of the life
// table are read.

// The x at which the chi-square distribution function with df degrees of
// freedom equals p. Arguments outside 0 < p < 1, df > 0 (a NaN included),
// and a search that does not settle, give -1e30; the callers scale that by a
// factor that is 0 exactly when they pass df = 0.
double ChiSquareQuantile(double p, double df);
