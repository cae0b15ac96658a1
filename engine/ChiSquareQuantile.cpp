// The chi-square quantile: a bracketing search for the zero of the
// distribution function minus p, the distribution function being the
// regularized incomplete gamma ratio at (df / 2, x / 2).

#include "engine/ChiSquareQuantile.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>

namespace {

// What the search hands back when it has no answer.
constexpr double kFailure = -1e30;

// The answer lies in [0, kUpperBound]; a zero beyond it is a failure.
constexpr double kUpperBound = 1e100;

// The search stops once its step, or its bracket, is this small relative to
// the answer: far beyond the six digits the limits are shown with, and at
// the level where the gamma ratio of large degrees of freedom is no more
// than rounding noise.
constexpr double kSearchTolerance = 1e-13;

// The series stops adding once a term changes the sum by less than this;
// the continued fraction once a factor differs from 1 by less than this
// (a few units in the last place: closer than that, rounding alone may keep
// it from ever reaching 1).
constexpr double kGammaTolerance = 1e-15;

// Upper bound on the iterations of the series or the continued fraction;
// both need about sqrt(a) of them near x = a, far fewer elsewhere.
constexpr int kMaxGammaIterations = 1000000;

// Enough halvings to reach from 1e100 down to the smallest double, for a
// zero that lies at 0 in all but name (tiny degrees of freedom).
constexpr int kMaxSearchSteps = 2500;

// The regularized incomplete gamma ratios P(a, x) (lower) and Q(a, x) =
// 1 - P(a, x) (upper), each computed directly on its own side so that the
// smaller one keeps its digits.
struct GammaRatio
{
    double lower;
    double upper;
};

// x^a e^-x / Gamma(a), the common factor of the series and the fraction.
double GammaPrefix(double a, double x) { return std::exp(a * std::log(x) - x - std::lgamma(a)); }

// P(a, x) by its power series; converges quickly for x below a + 1.
double LowerBySeries(double a, double x)
{
    double term = 1.0 / a;
    double sum = term;
    for (int n = 1; n < kMaxGammaIterations; ++n) {
        term *= x / (a + n);
        sum += term;
        if (std::fabs(term) < std::fabs(sum) * kGammaTolerance)
            break;
    }
    return sum * GammaPrefix(a, x);
}

// Q(a, x) by its continued fraction (modified Lentz); converges quickly for
// x above a + 1.
double UpperByFraction(double a, double x)
{
    constexpr double kTiny = 1e-300;
    double b = x + 1.0 - a;
    double c = 1.0 / kTiny;
    double d = 1.0 / b;
    double h = d;
    for (int i = 1; i < kMaxGammaIterations; ++i) {
        const double an = -i * (i - a);
        b += 2.0;
        d = an * d + b;
        if (std::fabs(d) < kTiny)
            d = kTiny;
        c = b + an / c;
        if (std::fabs(c) < kTiny)
            c = kTiny;
        d = 1.0 / d;
        const double delta = d * c;
        h *= delta;
        if (std::fabs(delta - 1.0) < kGammaTolerance)
            break;
    }
    return h * GammaPrefix(a, x);
}

GammaRatio IncompleteGammaRatio(double a, double x)
{
    if (x <= 0.0)
        return {0.0, 1.0};
    if (x < a + 1.0) {
        const double lower = LowerBySeries(a, x);
        return {lower, 1.0 - lower};
    }
    const double upper = UpperByFraction(a, x);
    return {1.0 - upper, upper};
}

// The function whose zero is the quantile. It works on the smaller of p and
// q = 1 - p, so that a probability close to 1 is matched on the upper tail
// with its own digits rather than through 1 - p.
class QuantileEquation
{
public:
    QuantileEquation(double p, double df)
        : m_halfDf(df * 0.5), m_lowerTail(p <= 1.0 - p), m_target(m_lowerTail ? p : 1.0 - p)
    {
    }

    // Rises with x on the lower tail and falls on the upper one.
    bool Rising() const { return m_lowerTail; }
    double HalfDf() const { return m_halfDf; }

    double operator()(double x) const
    {
        const GammaRatio r = IncompleteGammaRatio(m_halfDf, x * 0.5);
        return (m_lowerTail ? r.lower : r.upper) - m_target;
    }

private:
    double m_halfDf;
    bool m_lowerTail;
    double m_target;
};

// The standard normal quantile, worked out on the smaller tail: a rational
// first guess (good to about 5e-4), then Newton steps on erfc, which
// converge to full precision (the answer for huge degrees of freedom needs
// it).
double NormalQuantile(double p)
{
    const double tail = std::min(p, 1.0 - p);
    const double t = std::sqrt(-2.0 * std::log(tail));
    double z = -(t - (2.515517 + 0.802853 * t + 0.010328 * t * t) /
                         (1.0 + 1.432788 * t + 0.189269 * t * t + 0.001308 * t * t * t));
    for (int i = 0; i < 4; ++i) {
        const double cdf = 0.5 * std::erfc(-z / std::numbers::sqrt2);
        const double pdf = std::exp(-0.5 * z * z) / std::sqrt(2.0 * std::numbers::pi);
        if (!(pdf > 0.0))
            break;
        z -= (cdf - tail) / pdf;
    }
    return p <= 0.5 ? z : -z;
}

// A starting point close to the answer (the Wilson-Hilferty cube-root
// normal approximation), so that the bracket is found in a few steps.
double StartingPoint(double p, double df)
{
    const double z = NormalQuantile(p);
    const double v = 2.0 / (9.0 * df);
    const double cube = 1.0 - v + z * std::sqrt(v);
    const double x = df * cube * cube * cube;
    return (std::isfinite(x) && x > 0.0) ? x : 5.0;
}

// The chi-square density at x, the derivative of the lower-tail function.
double Density(double halfDf, double x)
{
    if (x <= 0.0)
        return 0.0;
    const double half = x * 0.5;
    return 0.5 * std::exp((halfDf - 1.0) * std::log(half) - half - std::lgamma(halfDf));
}

// Closes in on the zero inside the bracket [low, high], whose ends have
// function values of opposite signs: a Newton step from the best point so
// far where it stays inside the bracket, else the bracket is halved. Every
// evaluation narrows the bracket, so the search ends however rough the
// function is at its last digits.
double ZeroInBracket(const QuantileEquation &f, double low, double fLow, double high, double x,
                     double fx)
{
    const bool rising = f.Rising();
    for (int iteration = 0; iteration < kMaxSearchSteps; ++iteration) {
        if (fx == 0.0)
            return x;
        // Keep the sign change between low and high.
        if ((fx > 0.0) == (fLow > 0.0)) {
            low = x;
            fLow = fx;
        } else {
            high = x;
        }
        if (high - low <= kSearchTolerance * high)
            return 0.5 * (low + high);
        const double slope = rising ? Density(f.HalfDf(), x) : -Density(f.HalfDf(), x);
        double next = slope != 0.0 ? x - fx / slope : low;
        if (!(next > low && next < high) || std::isnan(next))
            next = 0.5 * (low + high);
        if (std::fabs(next - x) <= kSearchTolerance * std::fabs(x))
            return next;
        x = next;
        fx = f(x);
    }
    return x;
}

// The search itself: brackets the zero by stepping away from the starting
// point, each step five times the one before, then closes in on it.
double SolveQuantile(double p, double df)
{
    const QuantileEquation f(p, df);
    const double start = StartingPoint(p, df);
    const double fStart = f(start);
    if (fStart == 0.0)
        return start;

    // A negative value on the rising (lower-tail) function means the zero
    // lies above; on the falling one, below.
    const bool zeroAbove = f.Rising() ? fStart < 0.0 : fStart > 0.0;
    double near = start, fNear = fStart;
    // The first step is twice a Newton step from the start, so that a good
    // start is bracketed at once; each further step is five times the one
    // before.
    const double slope = Density(f.HalfDf(), start);
    double step = 2.0 * std::fabs(fStart / slope);
    if (!std::isfinite(step) || step < kSearchTolerance * start)
        step = std::max(0.5, 0.5 * start);
    for (;;) {
        double far = zeroAbove ? near + step : near - step;
        if (!zeroAbove && far <= 0.0) {
            // At 0 the distribution function is exactly 0, below every p.
            return ZeroInBracket(f, 0.0, f(0.0), near, near, fNear);
        }
        if (zeroAbove && far > kUpperBound)
            far = kUpperBound;
        const double fFar = f(far);
        if ((fFar > 0.0) != (fNear > 0.0) || fFar == 0.0) {
            return zeroAbove ? ZeroInBracket(f, near, fNear, far, far, fFar)
                             : ZeroInBracket(f, far, fFar, near, far, fFar);
        }
        if (far == kUpperBound)
            return kFailure;
        near = far;
        fNear = fFar;
        step *= 5.0;
    }
}

} // namespace

double ChiSquareQuantile(double p, double df)
{
    // Written so that a NaN fails the tests as well.
    if (!(p > 0.0) || !(p < 1.0) || !(df > 0.0))
        return kFailure;
    try {
        // Beyond this the cube-root normal approximation is exact to double
        // precision (its relative error falls as df^-1.5: about 4e-11 at
        // df = 1e6), while the gamma ratio's series would need tens of
        // thousands of terms per evaluation.
        constexpr double kApproximationExactAbove = 1e8;
        const double x =
            df > kApproximationExactAbove ? StartingPoint(p, df) : SolveQuantile(p, df);
        return std::isfinite(x) && x >= 0.0 ? x : kFailure;
    } catch (const std::exception &) {
        return kFailure;
    }
}
