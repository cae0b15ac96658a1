// The getters of a result cell.

#include "engine/TResult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The default denominator is 1 and not 0, so an unfilled cell estimates 0 / 1 = 0 instead of the
// -1 that marks a refused quotient. Survival starts at 1, meaning nobody has died yet.
TEST(TResult, DefaultCellEstimatesZeroWithZeroLimits)
{
    const TResult cell;
    for (int16_t kind : {kProbDeveloping, kProbDying}) {
        EXPECT_EQ(cell.GetEstimate(kind), 0.0);
        EXPECT_EQ(cell.GetNumerator(kind), 0.0);
        EXPECT_EQ(cell.GetDenominator(kind), 1.0);
        EXPECT_EQ(cell.GetConfidenceLimit(kind, true), 0.0);
        EXPECT_EQ(cell.GetConfidenceLimit(kind, false), 0.0);
    }
    EXPECT_EQ(cell.survivalAll, 1.0);
    EXPECT_EQ(cell.survivalDisease, 1.0);
    EXPECT_EQ(cell.survivalOther, 1.0);
}

// Eight different values, so a getter that reads the wrong field or swaps upper and lower cannot
// pass.
TEST(TResult, GettersPickTheirKind)
{
    TResult cell;
    cell.upperDeveloping = 1;
    cell.lowerDeveloping = 2;
    cell.upperDying = 3;
    cell.lowerDying = 4;
    cell.numeratorDeveloping = 5;
    cell.denominatorDeveloping = 6;
    cell.numeratorDying = 7;
    cell.denominatorDying = 8;
    EXPECT_EQ(cell.GetConfidenceLimit(kProbDeveloping, true), 1);
    EXPECT_EQ(cell.GetConfidenceLimit(kProbDeveloping, false), 2);
    EXPECT_EQ(cell.GetConfidenceLimit(kProbDying, true), 3);
    EXPECT_EQ(cell.GetConfidenceLimit(kProbDying, false), 4);
    EXPECT_EQ(cell.GetNumerator(kProbDeveloping), 5);
    EXPECT_EQ(cell.GetDenominator(kProbDeveloping), 6);
    EXPECT_EQ(cell.GetNumerator(kProbDying), 7);
    EXPECT_EQ(cell.GetDenominator(kProbDying), 8);
    EXPECT_EQ(cell.GetEstimate(kProbDeveloping), 5.0 / 6.0);
    EXPECT_EQ(cell.GetEstimate(kProbDying), 7.0 / 8.0);
    // One kind on either side of the valid range; all getters answer -1 for them instead of
    // falling back on a valid kind.
    for (int16_t kind : {int16_t(2), int16_t(-1)}) {
        EXPECT_EQ(cell.GetConfidenceLimit(kind, true), -1);
        EXPECT_EQ(cell.GetConfidenceLimit(kind, false), -1);
        EXPECT_EQ(cell.GetNumerator(kind), -1);
        EXPECT_EQ(cell.GetDenominator(kind), -1);
        EXPECT_EQ(cell.GetEstimate(kind), -1);
    }
}

// Only an exact zero is refused, and -0.0 counts as one because it compares equal to 0.0. There is
// no threshold: 1e-300 / 1e-300 gives 1, and 0.2 / 1e-10 gives 2e9. A negative denominator is
// divided as usual, so 0.3 / -0.5 gives -0.6.
TEST(TResult, EstimateRefusesOnlyAZeroOrNaNDenominator)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double numerator;
        double denominator;
        double expected;
    } cases[] = {
        {0.3, 0.0, -1.0}, {0.0, 0.0, -1.0},  {0.3, -0.0, -1.0},     {0.3, nan, -1.0},
        {0.0, 0.5, 0.0},  {0.3, -0.5, -0.6}, {1e-300, 1e-300, 1.0}, {0.2, 1e-10, 2e9},
    };
    for (const auto &c : cases) {
        TResult cell;
        // Both kinds get the same numbers, so each case tests the rule on both.
        cell.numeratorDying = cell.numeratorDeveloping = c.numerator;
        cell.denominatorDying = cell.denominatorDeveloping = c.denominator;
        SCOPED_TRACE(testing::Message() << c.numerator << " / " << c.denominator);
        EXPECT_DOUBLE_EQ(cell.GetEstimate(kProbDeveloping), c.expected);
        EXPECT_DOUBLE_EQ(cell.GetEstimate(kProbDying), c.expected);
    }
}

} // namespace
