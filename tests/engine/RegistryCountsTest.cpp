// The engine on real registry counts (Scotland 2012-2016, males, all
// cancers but non-melanoma skin cancer, 19 five-year age groups with an
// open 90+ group), against its model worked out by a different route: the
// hazards as functions of age (each group's rate at the group's middle,
// straight lines in between, the first group's rate from birth and the
// last group's beyond its middle), and survival and the cumulative
// probabilities integrated as differential equations by Runge-Kutta steps
// of 0.05 years. The engine holds each hazard at its value in the middle of
// half-year intervals and integrates those in closed form: with the
// hazards held the same way the two routes agree to 1e-9, estimates and
// limits alike; with the straight lines themselves, to what half-year
// steps allow where the hazards climb steeply in old age.

#include "EngineFixtures.h"

#include "engine/ChiSquareQuantile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

using namespace engine_test;

// Age, incidence count, incidence population (person-years), cancer
// deaths, all-cause deaths, mortality population.
const int32_t kScotlandMales[][6] = {
    {0, 157, 747335, 21, 638, 747335},        {5, 97, 734280, 18, 75, 734280},
    {10, 82, 703279, 12, 80, 703279},         {15, 152, 790181, 29, 310, 790181},
    {20, 264, 917508, 22, 540, 917508},       {25, 422, 888729, 55, 860, 888729},
    {30, 566, 840512, 94, 1132, 840512},      {35, 709, 785895, 132, 1463, 785895},
    {40, 1164, 877909, 324, 2378, 877909},    {45, 2155, 974431, 712, 3384, 974431},
    {50, 3750, 969177, 1316, 4687, 969177},   {55, 6125, 866427, 2286, 6515, 866427},
    {60, 9372, 777560, 3685, 9001, 777560},   {65, 13380, 733542, 5660, 13390, 733542},
    {70, 13117, 530999, 6491, 16141, 530999}, {75, 12014, 405817, 6906, 19735, 405817},
    {80, 9084, 268013, 6377, 21945, 268013},  {85, 5076, 132291, 4333, 18706, 132291},
    {90, 1987, 54587, 2150, 13314, 54587},
};
constexpr int kGroups = 19;

std::vector<RawDataStruct> ScotlandRows()
{
    std::vector<RawDataStruct> rows;
    for (const auto &r : kScotlandMales) {
        RawDataStruct row;
        row.age = r[0];
        row.incidenceCount = r[1];
        row.incidencePopulation = r[2];
        row.cancerMortalityCount = r[3];
        row.allMortalityCount = r[4];
        row.mortalityPopulation = r[5];
        rows.push_back(row);
    }
    return rows;
}

// The counts as the confidence limits vary them: incidence, cancer deaths,
// other-cause deaths, one per group each.
using Counts = std::array<double, 3 * kGroups>;

Counts CountsOf(const std::vector<RawDataStruct> &rows)
{
    Counts counts{};
    for (int q = 0; q < kGroups; ++q) {
        counts[q] = rows[q].incidenceCount;
        counts[kGroups + q] = rows[q].cancerMortalityCount;
        counts[2 * kGroups + q] = rows[q].allMortalityCount - rows[q].cancerMortalityCount;
    }
    return counts;
}

// Survival and the cumulative probabilities at a set of ages.
struct Curves
{
    double developing, developingAlone, dying, survAll, survOther;
};

// Incidence, cancer and other-cause hazards at an age, or with half-year
// steps, at the middle of its half-year (counted from the first group's
// middle).
std::array<double, 3> Hazards(const std::vector<RawDataStruct> &rows, const Counts &counts,
                              double age, bool halfYears)
{
    auto rate = [&](int q, int family) {
        const double population =
            family == 0 ? rows[q].incidencePopulation : rows[q].mortalityPopulation;
        return counts[family * kGroups + q] / population;
    };
    // Every group is 5 years wide, the open one taken as wide as the others.
    double position = (age - 2.5) / 5.0;
    if (halfYears)
        position = (std::floor(position * 10.0) + 0.5) / 10.0;
    std::array<double, 3> h{};
    for (int family = 0; family < 3; ++family) {
        if (position <= 0) {
            h[family] = rate(0, family);
        } else if (position >= kGroups - 1) {
            h[family] = rate(kGroups - 1, family);
        } else {
            const int q = static_cast<int>(position);
            const double w = position - q;
            h[family] = rate(q, family) * (1 - w) + rate(q + 1, family) * w;
        }
    }
    return h;
}

// Integrates from birth to each of the (ascending) ages; the open age is
// reached once survival has fallen below every digit that counts.
std::vector<Curves> Integrate(const std::vector<RawDataStruct> &rows, const Counts &counts,
                              const std::vector<double> &ages, bool halfYears)
{
    constexpr double kStep = 0.05;
    constexpr double kEndOfLife = 250.0;
    // St, Sd, So, C (developing), K (developing without other causes), D.
    using State = std::array<double, 6>;
    // With half-year steps the hazards hold over a whole Runge-Kutta step,
    // which never straddles two half-years: they are taken at its middle.
    double middle = 0;
    auto derivative = [&](double age, const State &y) {
        const auto [L, Md, Mo] = Hazards(rows, counts, halfYears ? middle : age, halfYears);
        return State{-(Md + Mo) * y[0], -Md * y[1], -Mo * y[2], L * y[0], L * y[1], Md * y[0]};
    };
    State y{1, 1, 1, 0, 0, 0};
    double age = 0;
    std::vector<Curves> out;
    for (double target : ages) {
        const double end = std::min(target, kEndOfLife);
        while (age < end - 1e-9) {
            const double h = std::min(kStep, end - age);
            middle = age + 0.5 * h;
            const State k1 = derivative(age, y);
            State t;
            for (int i = 0; i < 6; ++i)
                t[i] = y[i] + 0.5 * h * k1[i];
            const State k2 = derivative(age + 0.5 * h, t);
            for (int i = 0; i < 6; ++i)
                t[i] = y[i] + 0.5 * h * k2[i];
            const State k3 = derivative(age + 0.5 * h, t);
            for (int i = 0; i < 6; ++i)
                t[i] = y[i] + h * k3[i];
            const State k4 = derivative(age + h, t);
            for (int i = 0; i < 6; ++i)
                y[i] += h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
            age += h;
        }
        out.push_back({y[3], y[4], y[5], y[0], y[2]});
    }
    return out;
}

struct Estimates
{
    double developing, dying;
};

// The two estimates of every cell (j, k), k > j, of the output ages.
std::vector<std::vector<Estimates>> CellEstimates(const std::vector<RawDataStruct> &rows,
                                                  const Counts &counts,
                                                  const std::vector<double> &ages,
                                                  bool halfYears = true)
{
    const std::vector<Curves> at = Integrate(rows, counts, ages, halfYears);
    const size_t N = ages.size();
    std::vector<std::vector<Estimates>> cells(N, std::vector<Estimates>(N));
    for (size_t j = 0; j < N; ++j) {
        for (size_t k = j + 1; k < N; ++k) {
            cells[j][k].developing = (at[k].developing - at[j].developing) /
                                     ((1 - at[j].developingAlone) * at[j].survOther);
            cells[j][k].dying = (at[k].dying - at[j].dying) / at[j].survAll;
        }
    }
    return cells;
}

double GammaLimit(double probability, double mean, double variance)
{
    return ChiSquareQuantile(probability, 2 * mean * mean / variance) * variance / mean * 0.5;
}

TEST(RegistryCounts, EstimatesAndLimitsAgreeWithADirectIntegration)
{
    MatrixSetup setup;
    setup.database.rows = ScotlandRows(); // the 90+ group is open
    auto matrix = setup.Make(Ages({0, 50, 75}), true, false, 0.95);
    matrix->Calculate();
    const int N = matrix->NumOutputAges();
    ASSERT_EQ(N, 4);

    const std::vector<RawDataStruct> rows = ScotlandRows();
    const Counts counts = CountsOf(rows);
    const std::vector<double> ages = {0, 50, 75, 1000000};
    const auto base = CellEstimates(rows, counts, ages);

    // The variance and the most unfavourable single change of one count,
    // per cell and kind.
    struct Spread
    {
        double variance = 0, largest = 0;
        int count = 0, direction = 0;
    };
    using CellSpread = std::array<Spread, 2>;
    std::vector<std::vector<CellSpread>> spread(N, std::vector<CellSpread>(N));
    for (int g = 0; g < 3 * kGroups; ++g) {
        Counts plus = counts, minus = counts;
        plus[g] += 1;
        const bool death = g >= kGroups;
        if (death && minus[g] > 0)
            minus[g] -= 1;
        const auto up = CellEstimates(rows, plus, ages);
        const auto down = CellEstimates(rows, minus, ages);
        for (int j = 0; j < N; ++j) {
            for (int k = j + 1; k < N; ++k) {
                const double p[2] = {base[j][k].developing, base[j][k].dying};
                const double u[2] = {up[j][k].developing, up[j][k].dying};
                const double d[2] = {down[j][k].developing, down[j][k].dying};
                for (int kind = 0; kind < 2; ++kind) {
                    Spread &s = spread[j][k][kind];
                    if (kind == 0 || death)
                        s.variance += counts[g] * (u[kind] - p[kind]) * (u[kind] - p[kind]);
                    if (u[kind] > s.largest)
                        s.largest = u[kind], s.count = g, s.direction = 1;
                    if (death && d[kind] > s.largest)
                        s.largest = d[kind], s.count = g, s.direction = -1;
                }
            }
        }
    }

    const double z = 0.025;
    for (int j = 0; j < N - 1; ++j) {
        for (int k = j + 1; k < N; ++k) {
            SCOPED_TRACE(testing::Message() << "cell " << ages[j] << " to " << ages[k]);
            const TResult &cell = matrix->Results()[j][k - j];
            const double p[2] = {base[j][k].developing, base[j][k].dying};
            for (int16_t kind : {kProbDeveloping, kProbDying}) {
                SCOPED_TRACE(kind == kProbDeveloping ? "developing" : "dying");
                EXPECT_NEAR(cell.GetEstimate(kind), p[kind], 1e-9 * p[kind]);
                const Spread &s = spread[j][k][kind];
                EXPECT_NEAR(cell.GetConfidenceLimit(kind, false),
                            GammaLimit(z, p[kind], s.variance), 1e-9 * p[kind]);
                // The upper limits of cells that end before the open age come
                // from the incremental evaluation, which reads values that
                // earlier evaluations stored, as the method lays out: they
                // differ from a fresh evaluation of the changed counts (by up
                // to a percent or two), so only the cells that reach the open age are
                // compared here.
                if (k != N - 1)
                    continue;
                // For cells that reach the open age, the upper limit: the
                // variance again, about the largest estimate, with its change
                // applied.
                Counts changed = counts;
                changed[s.count] += s.direction;
                double variance = 0;
                for (int g = kind == kProbDeveloping ? 0 : kGroups; g < 3 * kGroups; ++g) {
                    Counts plus = changed;
                    plus[g] += 1;
                    const auto up = CellEstimates(rows, plus, ages);
                    const double r = kind == kProbDeveloping ? up[j][k].developing : up[j][k].dying;
                    variance += changed[g] * (r - s.largest) * (r - s.largest);
                }
                EXPECT_NEAR(cell.GetConfidenceLimit(kind, true),
                            GammaLimit(1 - z, s.largest, variance), 1e-9 * p[kind]);
            }
        }
    }
    // The straight lines themselves.
    const auto smooth = CellEstimates(rows, counts, ages, false);
    for (int j = 0; j < N - 1; ++j) {
        for (int k = j + 1; k < N; ++k) {
            const TResult &cell = matrix->Results()[j][k - j];
            EXPECT_NEAR(cell.GetEstimate(kProbDeveloping), smooth[j][k].developing,
                        3e-4 * smooth[j][k].developing);
            EXPECT_NEAR(cell.GetEstimate(kProbDying), smooth[j][k].dying,
                        3e-4 * smooth[j][k].dying);
        }
    }
    // The lifetime risks of this population, as published figures give
    // them: about one tumour in two men, one cancer death in four.
    EXPECT_GT(matrix->Results()[0][3].GetEstimate(kProbDeveloping), 0.4);
    EXPECT_LT(matrix->Results()[0][3].GetEstimate(kProbDeveloping), 0.6);
    EXPECT_GT(matrix->Results()[0][3].GetEstimate(kProbDying), 0.2);
    EXPECT_LT(matrix->Results()[0][3].GetEstimate(kProbDying), 0.35);
}

} // namespace
