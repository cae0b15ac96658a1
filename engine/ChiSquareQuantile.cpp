// The chi-square quantile: a bracketing search for the zero of the
// distribution function minus p, the distribution function being the
// regularized incomplete gamma ratio at (df / 2, x / 2).

#include "engine/ChiSquareQuantile.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>

namespace {

// What the search hands back when it has no answer.
constexpr double kFailure = -1e30;

// The answer lies in [0, kUpperBound]; a zero beyond it is a failure.
constexpr double kUpperBound = 1e100;

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// Terms of the series and the continued fraction stop adding once they
// change the sum by less than this.
constexpr double kGammaTolerance = 1e-16;

// Upper bound on the iterations of the series or the continued fraction;
// both need about sqrt(a) of them near x = a, far fewer elsewhere.
constexpr int kMaxGammaIterations = 1000000;

// The regularized incomplete gamma ratios P(a, x) (lower) and Q(a, x) =
// 1 - P(a, x) (upper), each computed directly on its own side so that the
// smaller one keeps its digits.
struct GammaRatio {
  double lower;
  double upper;
};

// x^a e^-x / Gamma(a), the common factor of the series and the fraction.
double GammaPrefix(double a, double x) {
  return std::exp(a * std::log(x) - x - std::lgamma(a));
}

// P(a, x) by its power series; converges quickly for x below a + 1.
double LowerBySeries(double a, double x) {
  double term = 1.0 / a;
  double sum = term;
  for (int n = 1; n < kMaxGammaIterations; ++n) {
    term *= x / (a + n);
    sum += term;
    if (std::fabs(term) < std::fabs(sum) * kGammaTolerance) break;
  }
  return sum * GammaPrefix(a, x);
}

// Q(a, x) by its continued fraction (modified Lentz); converges quickly for
// x above a + 1.
double UpperByFraction(double a, double x) {
  constexpr double kTiny = 1e-300;
  double b = x + 1.0 - a;
  double c = 1.0 / kTiny;
  double d = 1.0 / b;
  double h = d;
  for (int i = 1; i < kMaxGammaIterations; ++i) {
    const double an = -i * (i - a);
    b += 2.0;
    d = an * d + b;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = b + an / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1.0 / d;
    const double delta = d * c;
    h *= delta;
    if (std::fabs(delta - 1.0) < kGammaTolerance) break;
  }
  return h * GammaPrefix(a, x);
}

GammaRatio IncompleteGammaRatio(double a, double x) {
  if (x <= 0.0) return {0.0, 1.0};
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
class QuantileEquation {
 public:
  QuantileEquation(double p, double df)
      : m_dHalfDf(df * 0.5), m_bLowerTail(p <= 1.0 - p),
        m_dTarget(m_bLowerTail ? p : 1.0 - p) {}

  // Rises with x on the lower tail and falls on the upper one.
  double operator()(double x) const {
    const GammaRatio r = IncompleteGammaRatio(m_dHalfDf, x * 0.5);
    return (m_bLowerTail ? r.lower : r.upper) - m_dTarget;
  }

 private:
  double m_dHalfDf;
  bool m_bLowerTail;
  double m_dTarget;
};

// A starting point close to the answer (the Wilson-Hilferty cube-root
// normal approximation), so that the bracket is found in a few steps.
double StartingPoint(double p, double df) {
  // The normal quantile by inverting erfc with a few Newton steps from a
  // rough logistic guess; it only needs to be near.
  double z = std::log(p / (1.0 - p)) * 0.6;
  for (int i = 0; i < 6; ++i) {
    const double cdf = 0.5 * std::erfc(-z / std::sqrt(2.0));
    const double pdf = std::exp(-0.5 * z * z) / std::sqrt(2.0 * std::numbers::pi);
    if (pdf < 1e-300) break;
    z -= (cdf - p) / pdf;
  }
  const double v = 2.0 / (9.0 * df);
  const double cube = 1.0 - v + z * std::sqrt(v);
  const double x = df * cube * cube * cube;
  return (std::isfinite(x) && x > 0.0) ? x : 5.0;
}

// Brent's method on a bracket [a, b] whose ends have function values of
// opposite signs (or a zero); returns a point within a few ulps of the zero.
double ZeroInBracket(const QuantileEquation &f, double a, double fa, double b,
                     double fb) {
  double c = a, fc = fa;
  double d = b - a, e = d;
  for (int iteration = 0; iteration < 200; ++iteration) {
    if ((fb > 0.0) == (fc > 0.0) && fb != 0.0 && fc != 0.0) {
      c = a;
      fc = fa;
      d = e = b - a;
    }
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b; b = c; c = a;
      fa = fb; fb = fc; fc = fa;
    }
    const double tolerance = 2.0 * kEpsilon * std::fabs(b) + 1e-300;
    const double half = 0.5 * (c - b);
    if (std::fabs(half) <= tolerance || fb == 0.0) return b;
    if (std::fabs(e) >= tolerance && std::fabs(fa) > std::fabs(fb)) {
      // Secant or inverse quadratic interpolation.
      double p, q;
      const double s = fb / fa;
      if (a == c) {
        p = 2.0 * half * s;
        q = 1.0 - s;
      } else {
        const double r = fb / fc;
        const double t = fa / fc;
        p = s * (2.0 * half * t * (t - r) - (b - a) * (r - 1.0));
        q = (t - 1.0) * (r - 1.0) * (s - 1.0);
      }
      if (p > 0.0) q = -q; else p = -p;
      if (2.0 * p < std::min(3.0 * half * q - std::fabs(tolerance * q),
                             std::fabs(e * q))) {
        e = d;
        d = p / q;
      } else {
        d = half;
        e = d;
      }
    } else {
      d = half;
      e = d;
    }
    a = b;
    fa = fb;
    b += std::fabs(d) > tolerance ? d : (half > 0.0 ? tolerance : -tolerance);
    fb = f(b);
  }
  return b;
}

// The search itself: brackets the zero by stepping away from the starting
// point, each step five times the one before, then closes in on it.
double SolveQuantile(double p, double df) {
  const QuantileEquation f(p, df);
  const double start = StartingPoint(p, df);
  const double fStart = f(start);
  if (fStart == 0.0) return start;

  // On the lower tail the function rises with x: a negative value means the
  // zero lies above. On the upper tail it falls.
  const bool rising = p <= 1.0 - p;
  const bool zeroAbove = rising ? fStart < 0.0 : fStart > 0.0;
  double near = start, fNear = fStart;
  double step = std::max(0.5, 0.5 * start);
  for (;;) {
    double far = zeroAbove ? near + step : near - step;
    if (!zeroAbove && far <= 0.0) {
      // At 0 the distribution function is exactly 0, below every p.
      return ZeroInBracket(f, 0.0, f(0.0), near, fNear);
    }
    if (zeroAbove && far > kUpperBound) {
      far = kUpperBound;
      const double fFar = f(far);
      if ((fFar > 0.0) == (fNear > 0.0) && fFar != 0.0) return kFailure;
      return ZeroInBracket(f, near, fNear, far, fFar);
    }
    const double fFar = f(far);
    if ((fFar > 0.0) != (fNear > 0.0) || fFar == 0.0) {
      return ZeroInBracket(f, near, fNear, far, fFar);
    }
    near = far;
    fNear = fFar;
    step *= 5.0;
  }
}

}  // namespace

double ChiSquareQuantile(double p, double df) {
  // Written so that a NaN fails the tests as well.
  if (!(p > 0.0) || !(p < 1.0) || !(df > 0.0)) return kFailure;
  try {
    const double x = SolveQuantile(p, df);
    return std::isfinite(x) && x >= 0.0 ? x : kFailure;
  } catch (const std::exception &) {
    return kFailure;
  }
}
