// Calculating a result matrix: the age grids, the estimates against the
// closed forms of constant hazards, progress and cancellation, and the
// confidence limits against evaluations made from scratch.

#include "EngineFixtures.h"

#include "engine/ChiSquareQuantile.h"
#include "kq/core/KqException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Reaches into the work state of a calculation.
class TResultMatrixTestAccess
{
public:
    static void PrepareGrids(TResultMatrix &m) { m.PrepareGrids(); }
    static std::vector<double> CoarseAges(const TResultMatrix &m)
    {
        return {m.m_coarseAges.begin(), m.m_coarseAges.end()};
    }
    static std::vector<double> FineAges(const TResultMatrix &m)
    {
        return {m.m_fineAges.begin(), m.m_fineAges.end()};
    }
    static std::vector<int32_t> Steps(const TResultMatrix &m)
    {
        return {m.m_steps.begin(), m.m_steps.end()};
    }
    static int32_t CoarseIndex(const TResultMatrix &m, int32_t o) { return m.m_coarseIndex[o]; }
    static int32_t NumRows(const TResultMatrix &m) { return m.NumRows(); }
    static int32_t NumVariedCounts(const TResultMatrix &m) { return m.NumVariedCounts(); }
    static bool WorkStateIsEmpty(const TResultMatrix &m)
    {
        return m.m_coarseAges.empty() && m.m_fineAges.empty() && m.m_counts.empty() &&
               m.m_survAll.empty() && m.m_cumDeveloping.empty() && m.m_atDying.empty() &&
               m.m_steps.empty() && m.m_fineIndex.empty() && m.m_coarseIndex.empty();
    }

    // A full evaluation at the current counts: the work state and the
    // values at every output age.
    static void Evaluate(TResultMatrix &m)
    {
        TResultMatrix::LimitTables tables(m.m_numOutputAges);
        m.pmaj_all(2, m.NumRows(), static_cast<int32_t>(m.m_fineAges.size()) - 1, m.m_results,
                   tables.plus);
    }
    // The estimates of cell (j, k) with count g grown by one: incrementally
    // from the current work state, or by a full evaluation.
    static std::pair<double, double> Incremental(TResultMatrix &m, int32_t j, int32_t k, int32_t g)
    {
        m.ChangeCount(g, 1);
        const TResultMatrix::EstimatePair r = m.pmaj(j, k, g);
        m.ChangeCount(g, -1);
        return {r.developing, r.dying};
    }
    static std::pair<double, double> Full(TResultMatrix &m, int32_t j, int32_t k, int32_t g)
    {
        TResultMatrix::LimitTables tables(m.m_numOutputAges);
        m.ChangeCount(g, 1);
        m.pmaj_all(2, m.NumRows(), static_cast<int32_t>(m.m_fineAges.size()) - 1, m.m_results,
                   tables.plus);
        m.ChangeCount(g, -1);
        const TResultMatrix::EstimatePair r = tables.plus[j][k - j];
        return {r.developing, r.dying};
    }

    // The upper-limit variances of cell (j, k) over counts first to end - 1,
    // taken about a largest estimate of 0.
    static void Vary(TResultMatrix &m, int32_t j, int32_t k, int32_t first, int32_t end,
                     double &varDeveloping, double &varDying)
    {
        TResultMatrix::LimitTables tables(m.m_numOutputAges);
        m.VaryCounts(j, k, first, end, true, true, tables, varDeveloping, varDying, nullptr, {});
    }
};

namespace {

using namespace engine_test;
using Access = TResultMatrixTestAccess;

// Relative agreement, with a floor for values that are exactly 0.
void ExpectClose(double actual, double expected, double relative, const char *what)
{
    EXPECT_NEAR(actual, expected, relative * std::max(std::fabs(expected), 1e-300)) << what;
}

TEST(Calculate, AgeGridsOfThreeGroups)
{
    MatrixSetup setup;
    setup.database.rows = ConstantRateRows(3, 5, 0.001, 0.001, 0.001);
    setup.database.usesRates = true;
    auto matrix = setup.Make(Ages({0, 1, 7.5, 11}));
    Access::PrepareGrids(*matrix);

    EXPECT_EQ(Access::CoarseAges(*matrix), (std::vector<double>{0, 2.5, 7.5, 12.5, 1000000}));
    EXPECT_EQ(Access::Steps(*matrix), (std::vector<int32_t>{1, 10, 10, 1}));
    std::vector<double> fine{0};
    for (double age = 2.5; age <= 12.0; age += 0.5)
        fine.push_back(age);
    fine.push_back(12.5);
    fine.push_back(1000000);
    EXPECT_EQ(Access::FineAges(*matrix), fine); // M = 22
    // An age on a coarse point takes that point's index.
    const int32_t expected[] = {0, 0, 2, 2, 4};
    for (int32_t o = 0; o < 5; ++o)
        EXPECT_EQ(Access::CoarseIndex(*matrix, o), expected[o]) << "output age " << o;
}

// The closed forms of constant hazards L (incidence), Md (disease) and Mo
// (other causes), with Mt = Md + Mo.
struct ConstantHazards
{
    double L, Md, Mo;
    double Mt() const { return Md + Mo; }
    double Developing(double x) const { return L * -std::expm1(-Mt() * x) / Mt(); }
    double DevelopingAlone(double x) const { return L * -std::expm1(-Md * x) / Md; }
    double Dying(double x) const { return Md * -std::expm1(-Mt() * x) / Mt(); }
    double SurvAll(double x) const { return std::exp(-Mt() * x); }
    double SurvDisease(double x) const { return std::exp(-Md * x); }
    double SurvOther(double x) const { return std::exp(-Mo * x); }
    // Differences taken in closed form, so that the reference keeps its
    // digits in narrow cells.
    double DevelopingBetween(double a, double b) const
    {
        return L / Mt() * (std::exp(-Mt() * a) - std::exp(-Mt() * b));
    }
    double DyingBetween(double a, double b) const
    {
        return Md / Mt() * (std::exp(-Mt() * a) - std::exp(-Mt() * b));
    }
};

TEST(Calculate, ConstantHazardsMatchTheClosedFormsInEveryCell)
{
    const double L = 0.004, Md = 0.002, Mo = 0.01;
    const struct
    {
        const char *name;
        bool rates;
        bool absence;
        bool openEnded;
        double lastAgeEnd;
        int rowCount;
    } cases[] = {
        {"rates", true, false, true, 0, 18},
        {"counts", false, false, true, 0, 18},
        {"rates without other causes", true, true, true, 0, 18},
        {"counts without other causes", false, true, true, 0, 18},
        {"closed at 85", false, false, false, 85, 17},
        // The closing row then starts at 1000010: two fine points a year to
        // there overflow 16-bit step counts.
        {"closed at the open age", true, false, false, 1000000, 17},
        // Its midpoint with the group before lies beyond the open age.
        {"closed beyond the open age", true, false, false, 3000000, 17},
        // One open group has no width to take a middle from: its rate holds
        // from birth on.
        {"a single open group", false, false, true, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MatrixSetup setup;
        setup.database.usesRates = c.rates;
        setup.database.openEnded = c.openEnded;
        setup.database.lastAgeEnd = c.lastAgeEnd;
        setup.database.rows = ConstantRateRows(c.rowCount, 5, L, Md, Mo);
        for (RawDataStruct &row : setup.database.rows) {
            row.incidencePopulation = row.mortalityPopulation = 100000;
            row.incidenceCount = 400;
            row.cancerMortalityCount = 200;
            row.allMortalityCount = 1200;
        }
        auto matrix =
            setup.Make(Ages({0, 1, 2.5, 7.3, 10, 25, 40, 55, 70, 85, 90}), false, c.absence);
        matrix->Calculate();

        const ConstantHazards h{L, Md, c.absence ? 0.0 : Mo};
        const int32_t N = matrix->NumOutputAges();
        const double *b = matrix->OutputAges().data();
        for (int32_t j = 0; j <= N - 2; ++j) {
            for (int32_t k = j + 1; k <= N - 1; ++k) {
                SCOPED_TRACE(testing::Message() << "cell " << b[j] << " to " << b[k]);
                const TResult &cell = matrix->Results()[j][k - j];
                ExpectClose(cell.numeratorDeveloping, h.DevelopingBetween(b[j], b[k]), 1e-12,
                            "numerator developing");
                ExpectClose(cell.denominatorDeveloping,
                            (1.0 - h.DevelopingAlone(b[j])) * h.SurvOther(b[j]), 1e-12,
                            "denominator developing");
                ExpectClose(cell.numeratorDying, h.DyingBetween(b[j], b[k]), 1e-12,
                            "numerator dying");
                ExpectClose(cell.denominatorDying, h.SurvAll(b[j]), 1e-12, "denominator dying");
            }
            const TResult &first = matrix->Results()[j][1];
            ExpectClose(first.survivalAll, h.SurvAll(b[j]), 1e-12, "survival all causes");
            ExpectClose(first.survivalDisease, h.SurvDisease(b[j]), 1e-12, "survival disease");
            ExpectClose(first.survivalOther, h.SurvOther(b[j]), 1e-12, "survival other causes");
            if (c.absence && j > 0) {
                // Developing equals developing in the absence of other
                // causes, and survival from all causes that from the disease.
                ExpectClose(first.denominatorDeveloping,
                            1.0 - matrix->Results()[0][j].numeratorDeveloping, 1e-13,
                            "developing alone");
                EXPECT_EQ(first.survivalOther, 1.0);
                EXPECT_EQ(first.survivalAll, first.survivalDisease);
            }
        }
        // The open end: everyone is diagnosed or dies eventually.
        ExpectClose(matrix->Results()[0][N - 1].numeratorDying, Md / h.Mt(), 1e-12,
                    "dying by the open end");
        EXPECT_TRUE(Access::WorkStateIsEmpty(*matrix));
    }
}

TEST(Calculate, CellsNeverComputedKeepTheirDefaults)
{
    MatrixSetup setup;
    setup.database.rows = CountRows(8, 5);
    auto matrix = setup.Make(Ages({0, 10, 20}), true);
    matrix->Calculate();
    const int32_t N = matrix->NumOutputAges();
    for (int32_t i = 0; i < N; ++i) {
        const TResult &cell0 = matrix->Results()[i][0];
        EXPECT_EQ(cell0.numeratorDeveloping, 0.0);
        EXPECT_EQ(cell0.denominatorDying, 1.0);
        EXPECT_EQ(cell0.upperDying, 0.0);
        EXPECT_EQ(cell0.survivalAll, 1.0);
    }
    // Survival values only in cell 1 of a row.
    EXPECT_EQ(matrix->Results()[1][2].survivalAll, 1.0);
    EXPECT_LT(matrix->Results()[1][1].survivalAll, 1.0);
}

TEST(Calculate, RowsWhoseAgesDoNotRiseAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> cases[] = {{0, 5, 5, 10}, {0, 10, 5, 15}, {0, nan, 10}};
    for (const auto &ages : cases) {
        MatrixSetup setup;
        setup.database.rows = CountRows(static_cast<int>(ages.size()), 5);
        for (size_t r = 0; r < ages.size(); ++r)
            setup.database.rows[r].age = ages[r];
        auto matrix = setup.Make(Ages({0, 10}), true);
        try {
            matrix->Calculate();
            ADD_FAILURE() << "no exception for age " << ages[2];
        } catch (const KqException &error) {
            EXPECT_NE(std::string(error.GetMessage()).find("must rise strictly"),
                      std::string::npos);
            EXPECT_STREQ(error.GetCallpath(), "Calculate() of TResultMatrix");
        }
    }
}

TEST(Calculate, OutputAgesOutsideTheAgeRangeAreRefused)
{
    // An age below 0 has no grid point at or below it.
    for (const OutputAgeStruct &ages : {Ages({-5, 10}), Ages({0, 2000000})}) {
        MatrixSetup setup;
        setup.database.rows = CountRows(4, 5);
        auto matrix = setup.Make(ages);
        EXPECT_THROW(matrix->Calculate(), KqException);
    }
}

TEST(Calculate, ProgressStepsOncePerStartAgeAndOncePerCellForLimits)
{
    for (bool ci : {false, true}) {
        MatrixSetup setup;
        setup.database.rows = CountRows(10, 5);
        auto matrix = setup.Make(Ages({0, 10, 20, 30}), ci);
        CountingSink sink;
        matrix->Calculate();
        const int N = matrix->NumOutputAges();
        EXPECT_EQ(sink.steps, ci ? N - 1 + N * (N - 1) / 2 : N - 1) << "ci " << ci;
    }
}

TEST(Calculate, LeavingByCancelOrErrorReleasesTheWorkStateAndNamesTheSteps)
{
    // A sink that fails at a chosen step, as a progress window might.
    class FailingSink : public CountingSink
    {
    public:
        int failAt = 0;
        void Step() override
        {
            CountingSink::Step();
            if (steps == failAt)
                KqGenerateException("The window went away.", "ProgressSink");
        }
    };
    const int N = 5; // output ages 0, 10, 20, 30 and the open end
    const struct
    {
        const char *what;
        int cancelAt;
        int failAt;
        const char *trail; // for an error
    } cases[] = {
        {"cancel in the estimates", 2, 0, nullptr},
        {"cancel in the upper limits", N + 1, 0, nullptr},
        {"error in the estimates", 0, 2,
         "pmaj_all(const char, const short, const long, KqVector< KqVector<TResult> > &, "
         "KqVector< KqVector< KqVector <double> > > &) of TResultMatrix\r\nCalculate() of "
         "TResultMatrix"},
        {"error in the upper limits", 0, N + 1, "Calculate() of TResultMatrix"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MatrixSetup setup;
        setup.database.rows = CountRows(10, 5);
        auto matrix = setup.Make(Ages({0, 10, 20, 30}), true);
        ASSERT_EQ(matrix->NumOutputAges(), N);
        FailingSink sink;
        sink.cancelAt = c.cancelAt;
        sink.failAt = c.failAt;
        if (c.trail == nullptr) {
            EXPECT_THROW(matrix->Calculate(), CancelException);
        } else {
            try {
                matrix->Calculate();
                ADD_FAILURE() << "no exception";
            } catch (const KqException &error) {
                EXPECT_STREQ(error.GetCallpath(), c.trail);
            }
        }
        EXPECT_TRUE(Access::WorkStateIsEmpty(*matrix));
        // And the matrix calculates again from there.
        sink.cancelAt = sink.failAt = 0;
        matrix->Calculate();
        EXPECT_TRUE(Access::WorkStateIsEmpty(*matrix));
        EXPECT_GT(matrix->Results()[0][1].upperDying, matrix->Results()[0][1].lowerDying);
    }
}

TEST(Calculate, CancellingDuringTheEstimatesLeavesTheRowsBefore)
{
    MatrixSetup setup;
    setup.database.rows = CountRows(10, 5);
    auto matrix = setup.Make(Ages({0, 10, 20, 30}), true);
    CountingSink sink;
    sink.cancelAt = 2;
    EXPECT_THROW(matrix->Calculate(), CancelException);
    EXPECT_GT(matrix->Results()[1][1].numeratorDeveloping, 0.0);
    EXPECT_EQ(matrix->Results()[2][1].numeratorDeveloping, 0.0);
    EXPECT_EQ(matrix->Results()[0][1].lowerDeveloping, 0.0);
}

TEST(Calculate, CancellingDuringTheUpperLimitsKeepsEveryLowerLimit)
{
    MatrixSetup setup;
    setup.database.rows = CountRows(10, 5);
    auto matrix = setup.Make(Ages({0, 10, 20, 30}), true);
    const int N = matrix->NumOutputAges(); // 5: ten cells
    const int cellsDone = 3;
    CountingSink sink;
    sink.cancelAt = (N - 1) + cellsDone;
    EXPECT_THROW(matrix->Calculate(), CancelException);

    int cell = 0;
    for (int j = 0; j <= N - 2; ++j) {
        for (int k = j + 1; k <= N - 1; ++k, ++cell) {
            SCOPED_TRACE(testing::Message() << "cell " << j << "," << k);
            const TResult &r = matrix->Results()[j][k - j];
            EXPECT_GT(r.lowerDeveloping, 0.0);
            EXPECT_GT(r.lowerDying, 0.0);
            if (cell < cellsDone) {
                EXPECT_GT(r.upperDeveloping, r.GetEstimate(kProbDeveloping));
                EXPECT_GT(r.upperDying, r.GetEstimate(kProbDying));
            } else {
                EXPECT_EQ(r.upperDeveloping, 0.0);
                EXPECT_EQ(r.upperDying, 0.0);
            }
        }
    }
}

TEST(Calculate, RatesGiveZeroLimits)
{
    MatrixSetup setup;
    setup.database.usesRates = true;
    setup.database.rows = ConstantRateRows(10, 5, 0.003, 0.001, 0.02);
    auto matrix = setup.Make(Ages({0, 10, 20, 30}), true);
    matrix->Calculate();
    const int N = matrix->NumOutputAges();
    for (int j = 0; j <= N - 2; ++j) {
        for (int c = 1; c < N - j; ++c) {
            const TResult &r = matrix->Results()[j][c];
            EXPECT_GT(r.GetEstimate(kProbDeveloping), 0.0);
            for (int16_t kind : {kProbDeveloping, kProbDying}) {
                EXPECT_EQ(r.GetConfidenceLimit(kind, true), 0.0);
                EXPECT_EQ(r.GetConfidenceLimit(kind, false), 0.0);
            }
        }
    }
}

TEST(Calculate, WithoutIncidenceOnlyTheUpperDevelopingLimitsStayZero)
{
    MatrixSetup setup;
    setup.database.includesIncidence = false;
    setup.database.rows = CountRows(10, 5);
    auto matrix = setup.Make(Ages({0, 20, 40}), true);
    matrix->Calculate();
    const int N = matrix->NumOutputAges();
    for (int j = 0; j <= N - 2; ++j) {
        for (int c = 1; c < N - j; ++c) {
            const TResult &r = matrix->Results()[j][c];
            EXPECT_EQ(r.upperDeveloping, 0.0);
            EXPECT_GT(r.lowerDeveloping, 0.0);
            EXPECT_LT(r.lowerDying, r.GetEstimate(kProbDying));
            EXPECT_GT(r.upperDying, r.GetEstimate(kProbDying));
        }
    }
}

// The confidence limits worked out from scratch: every count changed by
// rebuilding the rows and calculating the estimates anew.
class LimitsFromScratch
{
public:
    LimitsFromScratch(const std::vector<RawDataStruct> &rows, const OutputAgeStruct &ages,
                      bool absence)
        : m_rows(rows), m_ages(ages), m_absence(absence)
    {
    }

    // The count of index g (incidence, disease deaths, other deaths) as the
    // engine numbers them, changed by delta in the rows.
    static void Change(std::vector<RawDataStruct> &rows, int g, int delta)
    {
        const int n = static_cast<int>(rows.size());
        RawDataStruct &row = rows[g % n];
        if (g < n) {
            row.incidenceCount += delta;
        } else if (g < 2 * n) {
            row.cancerMortalityCount += delta;
            row.allMortalityCount += delta;
        } else {
            row.allMortalityCount += delta;
        }
    }
    static int Count(const std::vector<RawDataStruct> &rows, int g)
    {
        const int n = static_cast<int>(rows.size());
        const RawDataStruct &row = rows[g % n];
        if (g < n)
            return row.incidenceCount;
        if (g < 2 * n)
            return row.cancerMortalityCount;
        return row.allMortalityCount - row.cancerMortalityCount;
    }

    KqVector<KqVector<TResult>> Estimates(const std::vector<RawDataStruct> &rows) const
    {
        MatrixSetup setup;
        setup.database.rows = rows;
        auto matrix = setup.Make(m_ages, false, m_absence);
        matrix->Calculate();
        return matrix->Results();
    }

    static double Limit(double probability, double mean, double variance)
    {
        const double shape = variance == 0.0 ? 0.0 : mean * mean / variance;
        const double scale = mean == 0.0 ? 0.0 : variance / mean;
        return ChiSquareQuantile(probability, 2.0 * shape) * scale * 0.5;
    }

    struct CellLimits
    {
        double lowerDeveloping, lowerDying, upperDeveloping, upperDying;
    };

    // The limits of cell (j, k) at a confidence level.
    CellLimits Of(int j, int k, double level) const
    {
        const int c = k - j;
        const int n = static_cast<int>(m_rows.size());
        // Without other causes their deaths are not varied.
        const int P = (m_absence ? 2 : 3) * n;
        const TResult base = Estimates(m_rows)[j][c];
        const double p0 = base.GetEstimate(kProbDeveloping);
        const double p1 = base.GetEstimate(kProbDying);

        double v0 = 0, v1 = 0, m0 = 0, m1 = 0;
        int a0 = 0, a1 = 0, d0 = 0, d1 = 0;
        for (int g = 0; g < P; ++g) {
            const bool death = g >= n;
            std::vector<RawDataStruct> plusRows = m_rows;
            Change(plusRows, g, 1);
            const TResult plus = Estimates(plusRows)[j][c];
            std::vector<RawDataStruct> minusRows = m_rows;
            if (death && Count(m_rows, g) > 0)
                Change(minusRows, g, -1);
            const TResult minus = Estimates(minusRows)[j][c];
            const double x = Count(m_rows, g);
            const double up0 = plus.GetEstimate(kProbDeveloping) - p0;
            v0 += x * (up0 * up0);
            if (death) {
                const double up1 = plus.GetEstimate(kProbDying) - p1;
                v1 += x * (up1 * up1);
            }
            if (plus.GetEstimate(kProbDeveloping) > m0)
                m0 = plus.GetEstimate(kProbDeveloping), a0 = g, d0 = 1;
            if (plus.GetEstimate(kProbDying) > m1)
                m1 = plus.GetEstimate(kProbDying), a1 = g, d1 = 1;
            if (death && minus.GetEstimate(kProbDeveloping) > m0)
                m0 = minus.GetEstimate(kProbDeveloping), a0 = g, d0 = -1;
            if (death && minus.GetEstimate(kProbDying) > m1)
                m1 = minus.GetEstimate(kProbDying), a1 = g, d1 = -1;
        }
        const double z = (1.0 - level) * 0.5;
        CellLimits limits{Limit(z, p0, v0), Limit(z, p1, v1), 0, 0};
        if (d1 == -1 && Count(m_rows, a1) == 0)
            d1 = 0;
        if (d0 == -1 && Count(m_rows, a0) == 0)
            d0 = 0;

        // The upper limits: the variance again, about the largest estimate,
        // with its change applied.
        auto variance = [&](int a, int d, double mean, bool developing, int first) {
            std::vector<RawDataStruct> changed = m_rows;
            Change(changed, a, d);
            double v = 0;
            for (int g = first; g < P; ++g) {
                std::vector<RawDataStruct> plusRows = changed;
                Change(plusRows, g, 1);
                const double r = Estimates(plusRows)[j][c].GetEstimate(developing ? kProbDeveloping
                                                                                  : kProbDying);
                v += Count(changed, g) * ((r - mean) * (r - mean));
            }
            return v;
        };
        limits.upperDeveloping = Limit(1.0 - z, m0, variance(a0, d0, m0, true, 0));
        limits.upperDying = Limit(1.0 - z, m1, variance(a1, d1, m1, false, n));
        return limits;
    }

private:
    std::vector<RawDataStruct> m_rows;
    OutputAgeStruct m_ages;
    bool m_absence;
};

TEST(Calculate, LimitsAgreeWithEvaluationsFromScratch)
{
    // The upper limits are checked where the incremental evaluation
    // recomputes every hazard: cells that end at the open age. In a cell
    // that ends before it, the incremental evaluation reads values that
    // earlier evaluations stored, as the method lays out, so its upper
    // limits differ from a fresh evaluation of the changed counts (by up to
    // a percent or two: 1.4% in this very case) and are left out here.
    const std::vector<RawDataStruct> rows = CountRows(7, 5);
    const OutputAgeStruct ages = Ages({0, 10, 20});
    for (bool absence : {false, true}) {
        SCOPED_TRACE(absence ? "without other causes" : "with other causes");
        MatrixSetup setup;
        setup.database.rows = rows;
        auto matrix = setup.Make(ages, true, absence, 0.9);
        matrix->Calculate();

        const LimitsFromScratch scratch(rows, ages, absence);
        const int N = matrix->NumOutputAges();
        for (int j = 0; j <= N - 2; ++j) {
            for (int k = j + 1; k <= N - 1; ++k) {
                SCOPED_TRACE(testing::Message() << "cell " << j << "," << k);
                const TResult &r = matrix->Results()[j][k - j];
                const auto expected = scratch.Of(j, k, 0.9);
                ExpectClose(r.lowerDeveloping, expected.lowerDeveloping, 1e-9, "lower developing");
                ExpectClose(r.lowerDying, expected.lowerDying, 1e-9, "lower dying");
                if (k == N - 1) {
                    ExpectClose(r.upperDeveloping, expected.upperDeveloping, 1e-9,
                                "upper developing");
                    ExpectClose(r.upperDying, expected.upperDying, 1e-9, "upper dying");
                }
                EXPECT_LT(r.lowerDeveloping, r.GetEstimate(kProbDeveloping));
                EXPECT_GT(r.upperDeveloping, r.GetEstimate(kProbDeveloping));
                EXPECT_LT(r.lowerDying, r.GetEstimate(kProbDying));
                EXPECT_GT(r.upperDying, r.GetEstimate(kProbDying));
            }
        }
    }
}

TEST(Calculate, IncrementalEvaluationsMatchFullOnesForRowsBeforeTheCellsEnd)
{
    // Each family from a clean state, its counts in ascending order: then a
    // count whose change lands inside the cell's span gives, incrementally,
    // the very estimates a full evaluation gives.
    MatrixSetup setup;
    setup.database.rows = CountRows(18, 5);
    auto matrix = setup.Make(Ages({0, 12, 40, 70}), true);
    Access::PrepareGrids(*matrix);
    const int32_t n = Access::NumRows(*matrix);
    for (auto [j, k] : {std::pair{1, 3}, std::pair{0, 2}}) {
        const int32_t E = Access::CoarseIndex(*matrix, k);
        ASSERT_LT(E, n);
        for (int32_t family = 0; family < 3; ++family) {
            Access::Evaluate(*matrix);
            std::vector<std::pair<double, double>> incremental;
            for (int32_t q = 0; q < E; ++q)
                incremental.push_back(Access::Incremental(*matrix, j, k, family * n + q));
            for (int32_t q = 0; q < E; ++q) {
                SCOPED_TRACE(testing::Message()
                             << "cell " << j << "," << k << " family " << family << " row " << q);
                const auto full = Access::Full(*matrix, j, k, family * n + q);
                EXPECT_EQ(incremental[q].first, full.first);
                EXPECT_EQ(incremental[q].second, full.second);
            }
        }
    }
}

TEST(Calculate, AFamilyEndingBeforeTheCellsEndLeavesNoChangeForTheNextFamily)
{
    // An open-ended database with groups from 0 to 85 and an output age of
    // 90: the cell from 0 to 90 ends beyond the last group's point (87.5)
    // but not at the open age, so no row lies at its end.
    MatrixSetup setup;
    setup.database.rows = CountRows(18, 5);
    auto matrix = setup.Make(Ages({0, 90}), true);
    Access::PrepareGrids(*matrix);
    const int32_t n = Access::NumRows(*matrix);
    ASSERT_EQ(Access::CoarseIndex(*matrix, 1), n);

    // All families in one pass, as the calculation runs them...
    double varDeveloping = 0, varDying = 0;
    Access::Evaluate(*matrix);
    Access::Vary(*matrix, 0, 1, 0, Access::NumVariedCounts(*matrix), varDeveloping, varDying);

    // ...and each family from a clean state.
    double cleanDeveloping = 0, cleanDying = 0;
    for (int32_t family = 0; family < 3; ++family) {
        Access::Evaluate(*matrix);
        Access::Vary(*matrix, 0, 1, family * n, (family + 1) * n, cleanDeveloping, cleanDying);
    }
    EXPECT_EQ(varDeveloping, cleanDeveloping);
    EXPECT_EQ(varDying, cleanDying);

    auto calculated = setup.Make(Ages({0, 90}), true);
    calculated->Calculate();
    const TResult &cell = calculated->Results()[0][1];
    EXPECT_LT(cell.lowerDeveloping, cell.GetEstimate(kProbDeveloping));
    EXPECT_GT(cell.upperDeveloping, cell.GetEstimate(kProbDeveloping));
    EXPECT_GT(cell.upperDying, cell.GetEstimate(kProbDying));
}

// The bits of a cell's limits as the calculation gave them when they were
// recorded: the upper and lower limits of developing, then of dying.
struct LimitBits
{
    int row;
    int cell;
    uint64_t bits[4];
};

void ExpectLimitBits(const TResultMatrix &matrix, std::span<const LimitBits> cases)
{
    for (const LimitBits &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " cell " << c.cell);
        const TResult &result = matrix.Results()[c.row][c.cell];
        const double limits[] = {result.upperDeveloping, result.lowerDeveloping, result.upperDying,
                                 result.lowerDying};
        for (size_t i = 0; i < std::size(limits); ++i) {
            uint64_t bits;
            std::memcpy(&bits, &limits[i], sizeof bits);
            EXPECT_EQ(bits, c.bits[i]) << "limit " << i << ": " << limits[i];
        }
    }
}

TEST(Calculate, LimitsOfManySingleYearGroupsKeepTheirBits)
{
    // 101 single-year groups with an output age at each: the upper limits
    // depend on the exact state each incremental evaluation leaves for the
    // next, so any change to the order of the operations that form them
    // shows here. The bits are those the calculation gave when they were
    // recorded: the upper and lower limits of developing, then of dying.
    MatrixSetup setup;
    setup.database.rows = CountRows(101, 1.0);
    auto matrix = setup.Make(AgeRange(0, 100, 1), true);
    matrix->Calculate();
    ASSERT_EQ(matrix->NumOutputAges(), 102);

    const LimitBits cases[] = {
        {0, 1, {0x3f111379ceeeed3f, 0x3ecc9f654a07e83d, 0x3f00eb2eb41d58a3, 0x8000000000000000}},
        {0, 50, {0x3f9838a8510fc59f, 0x3f969d0fe7ddf9f9, 0x3f81aec353eb77a1, 0x3f7f8a783bd70834}},
        {0, 101, {0x3fbbdef4cabb85fa, 0x3fbaf1aa33b1d1a5, 0x3fa4c90cd5eb8e20, 0x3fa3b6500cfefedd}},
        {10, 80, {0x3fb46818f8f417c3, 0x3fb3c8efb23805c4, 0x3f9e5f1fdacf6db7, 0x3f9ce76ec3ea33b6}},
        {20, 40, {0x3fa1f30e46a981a9, 0x3fa10396464b2500, 0x3f8abe62bce5bfc5, 0x3f887ebf6cc8330d}},
        {50, 1, {0x3f58cd3c5dcba95a, 0x3f5400dd4051fc47, 0x3f436970c36d3de7, 0x3f3b2d99234a5ded}},
        {60, 30, {0x3fad6a2ed8be2f0f, 0x3fac668fa2594c74, 0x3f9592f707e872bf, 0x3f946439a5f4889b}},
        {99, 1, {0x3f726e909c267e58, 0x3f708a4568ea1c46, 0x3f59c33e1b2e282e, 0x3f5592977188b8a9}},
    };
    ExpectLimitBits(*matrix, cases);
}

TEST(Calculate, LimitsOfYearlyAgesInFiveYearGroupsKeepTheirBits)
{
    // Several output ages in each group: cells whose ends share a coarse
    // interval, and start ages whose first cell reads what the cells
    // ending there left (row 1 and the last rows).
    MatrixSetup setup;
    setup.database.rows = CountRows(19, 5.0);
    auto matrix = setup.Make(AgeRange(0, 90, 1), true);
    matrix->Calculate();
    ASSERT_EQ(matrix->NumOutputAges(), 92);

    const LimitBits cases[] = {
        {0, 1, {0x3f12ef31a5456252, 0x3ec4501ac03c376e, 0x3f0355d348a11c19, 0x8000000000000000}},
        {0, 45, {0x3f95925f8a7517b2, 0x3f91ec72f3fc0b7d, 0x3f801e3de0407066, 0x3f779068384ed2cb}},
        {0, 91, {0x3fbe9eae0a80e2aa, 0x3fbca26a18f9f050, 0x3fa6fb5918089291, 0x3fa4b4bb184759dc}},
        {1, 1, {0x3f12ef78b2c6509f, 0x3ec44fb7d62c773d, 0x3f0355d348a11c88, 0x8000000000000000}},
        {30, 20, {0x3f970c4774a4436d, 0x3f9362cf652e08ba, 0x3f81baad88478af5, 0x3f7a9bf3ec0574c7}},
        {88, 1, {0x3f77deac0994afac, 0x3f74de6f1336c957, 0x3f60b5c934d7e595, 0x3f5aee38e1ab536d}},
        {88, 2, {0x3f8741854c1e3947, 0x3f849cabb1ee09c9, 0x3f70334649d08340, 0x3f6ab58982d032a0}},
        {89, 1, {0x3f780fb9566e0e3b, 0x3f7592bb8faa06fc, 0x3f609c1b561088ef, 0x3f5bef2ab500ceff}},
        {90, 1, {0x3fba8681b7aaa9c1, 0x3fb6a818641c93a8, 0x3fa286183cee4641, 0x3f9d0ec3bed2e8da}},
    };
    ExpectLimitBits(*matrix, cases);
}

} // namespace
