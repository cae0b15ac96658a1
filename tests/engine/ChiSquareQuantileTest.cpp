// The chi-square quantile against reference values.

#include "engine/ChiSquareQuantile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct QuantileCase
{
    double p;
    double df;
    double expected;
};

// Reference values from a 30-digit evaluation of the regularized incomplete
// gamma function, solved for x (arbitrary-precision arithmetic); every digit
// given is exact. The test demands 1e-9 relative.
const QuantileCase kQuantileCases[] = {
    {0.5, 2.0, 1.3862943611198906188}, // 2 ln 2
    {0.95, 1.0, 3.8414588206941244691},
    {0.025, 10.0, 3.2469727802368411248},
    {0.975, 10.0, 20.483177350807393835},
    {0.5, 2.5, 1.8738477677808791784},
    {0.5, 3.0, 2.3659738843753382661},
    {0.001, 50.0, 24.673905271877262428},
    {0.999, 0.5, 8.7528885157733728385},
    {0.025, 2000.0, 1877.9460368153904327},
    {0.975, 200000.0, 201241.48328154747264},
    // Where the cube-root normal approximation takes over from the search;
    // its own error there is below 1e-13 relative.
    {0.025, 2e8, 199960802.61464641552},
    {0.975, 2e8, 200039201.17396534119},
    {1e-12, 2e8, 199859342.64386990238},
    {0.999999, 5e8, 500150330.87207539279},
};

TEST(ChiSquareQuantile, MatchesReferenceValues)
{
    for (const QuantileCase &c : kQuantileCases) {
        SCOPED_TRACE(testing::Message() << "p=" << c.p << " df=" << c.df);
        EXPECT_NEAR(ChiSquareQuantile(c.p, c.df), c.expected, c.expected * 1e-9);
    }
    EXPECT_NEAR(ChiSquareQuantile(0.5, 2.0), 2.0 * std::log(2.0), 1e-12);
}

TEST(ChiSquareQuantile, ArgumentsOutsideTheRangeGiveTheFailureValue)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double cases[][2] = {{0.0, 2.0},  {1.0, 2.0}, {1.5, 2.0}, {-0.1, 2.0}, {0.5, 0.0},
                               {0.5, -1.0}, {nan, 2.0}, {0.5, nan}, {0.5, -inf}, {-inf, 3.0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "p=" << c[0] << " df=" << c[1]);
        EXPECT_EQ(ChiSquareQuantile(c[0], c[1]), -1e30);
    }
}

TEST(ChiSquareQuantile, TinyDegreesOfFreedomGiveNearlyZeroNeverNegative)
{
    const double x = ChiSquareQuantile(0.025, 1e-6);
    EXPECT_GE(x, 0.0);
    EXPECT_LT(x, 1e-30);
}

TEST(ChiSquareQuantile, RisesWithProbabilityAndDegreesOfFreedom)
{
    double previous = 0.0;
    for (double p = 0.01; p < 1.0; p += 0.01) {
        const double x = ChiSquareQuantile(p, 7.3);
        EXPECT_GT(x, previous) << "p=" << p;
        previous = x;
    }
    EXPECT_LT(ChiSquareQuantile(0.5, 2.0), ChiSquareQuantile(0.5, 2.5));
    EXPECT_LT(ChiSquareQuantile(0.5, 2.5), ChiSquareQuantile(0.5, 3.0));
}

} // namespace
