// A second, plain implementation of the calculation, written step by step
// without the engine's shortcuts (decay factors kept with each fine
// interval, fine hazards recomputed only next to a coarse point that
// changed). Every value of every cell, limits included, must agree with the
// engine bit for bit: the upper limits of cells that end before the open
// age depend on the exact evaluation state that each incremental
// evaluation leaves for the next, which only such a comparison shows.

#include "EngineFixtures.h"

#include "engine/ChiSquareQuantile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace engine_test;

constexpr double kOpen = 1000000.0;

// Integral of exp(-h * x) for x from 0 to t, the time lived in an interval of length t under a
// constant hazard h. At h = 0 the quotient would be 0 / 0, so its limit t is returned. With h =
// 0.1 and t = 5 the result is about 3.93.
double A(double h, double t) { return h > 0.0 ? (1.0 - std::exp(-t * h)) / h : t; }

// The -1 for an impossible quotient never wins in Calculate, whose running maxima start at 0 and
// move only to greater values.
double Estimate(double numerator, double denominator)
{
    return (denominator == 0.0 || std::isnan(denominator)) ? -1.0 : numerator / denominator;
}

struct Pair
{
    double developing = 0, dying = 0;
};

// Hazards pass through three levels: Coarse turns counts or rates into hazards at the group
// midpoints, Fine interpolates them onto short intervals and accumulates survival and
// probabilities, and AtAge reads these at the output ages for Cell. Everything is overwritten in
// place in member arrays, so a result can depend on which evaluations ran before it. The order of
// calls in Calculate is therefore part of the calculation.
class PlainEngine
{
public:
    enum { INC = 1, DIS = 2, OTH = 4, TOT = 8, ALL = 15 };

    PlainEngine(const std::vector<RawDataStruct> &rows, const std::vector<double> &ages, bool rates,
                bool absence, bool incidence, double level)
        : r(rows), b(ages), rates(rates), absence(absence), incidence(incidence), level(level)
    {
        n = static_cast<int>(r.size());
        N = static_cast<int>(b.size());
        // Triangular: cells[j][c] runs from output age j to output age j + c, so row j has N - j
        // cells. Cell 0 spans no ages and keeps the defaults of TResult.
        cells.assign(N, {});
        for (int i = 0; i < N; ++i)
            cells[i].assign(N - i, TResult());
    }

    std::vector<std::vector<TResult>> cells;

    void Calculate()
    {
        Prepare();
        const int lastCoarse = n;
        const int lastFine = M;
        std::vector<std::vector<Pair>> none;
        FullEvaluation(0, lastCoarse, lastFine, none);

        // Counts are indexed by family: 0 to n - 1 incidence, n to 2n - 1 deaths from the disease,
        // 2n to 3n - 1 other deaths. Without other causes the last family is all 0 and is left
        // out.
        const int P = absence ? 2 * n : 3 * n;
        struct Local
        {
            // Suffix 0 is for developing, 1 for dying. V sums the variance, m is the largest
            // estimate seen with one count moved, a is the index of that count and d the direction
            // it moved.
            double V0 = 0, V1 = 0, m0 = 0, m1 = 0;
            int a0 = 0, a1 = 0, d0 = 0, d1 = 0;
        };
        std::vector<std::vector<Local>> loc(N);
        std::vector<std::vector<Pair>> plus(N), minus(N);
        for (int i = 0; i < N; ++i) {
            loc[i].assign(N - i, Local());
            plus[i].assign(N - i, Pair());
            minus[i].assign(N - i, Pair());
        }
        for (int g = 0; g < P; ++g) {
            ++cnt[g];
            FullEvaluation(2, lastCoarse, lastFine, plus);
            --cnt[g];
            const bool death = g >= n;
            // One death fewer can also raise an estimate, as more people stay alive to develop the
            // disease, so death counts are tried both ways. A count of 0 cannot go down, and the
            // unchanged counts are evaluated instead.
            if (death) {
                if (cnt[g] == 0) {
                    FullEvaluation(2, lastCoarse, lastFine, minus);
                } else {
                    --cnt[g];
                    FullEvaluation(2, lastCoarse, lastFine, minus);
                    ++cnt[g];
                }
            }
            // Each count serves as its own variance, as for a Poisson variable, and is multiplied
            // by the squared change that one more event makes. A count of 4 and a change of 0.01
            // add 0.0004; a count of 0 adds nothing.
            const double x = cnt[g];
            for (int j = 0; j <= N - 2; ++j) {
                for (int c = 1; c <= N - 1 - j; ++c) {
                    Local &t = loc[j][c];
                    const double p0 = cells[j][c].GetEstimate(0);
                    const double p1 = cells[j][c].GetEstimate(1);
                    t.V0 += x * ((plus[j][c].developing - p0) * (plus[j][c].developing - p0));
                    if (death)
                        t.V1 += x * ((plus[j][c].dying - p1) * (plus[j][c].dying - p1));
                    // Strictly greater, so on a tie the lower index stays, and an increase wins
                    // over a decrease of the same count. The order of these tests decides which
                    // count is moved for the upper limits.
                    if (plus[j][c].developing > t.m0)
                        t.m0 = plus[j][c].developing, t.a0 = g, t.d0 = 1;
                    if (plus[j][c].dying > t.m1)
                        t.m1 = plus[j][c].dying, t.a1 = g, t.d1 = 1;
                    if (death) {
                        if (minus[j][c].developing > t.m0)
                            t.m0 = minus[j][c].developing, t.a0 = g, t.d0 = -1;
                        if (minus[j][c].dying > t.m1)
                            t.m1 = minus[j][c].dying, t.a1 = g, t.d1 = -1;
                    }
                }
            }
        }

        const double z = (1.0 - level) * 0.5;
        // Quantile of a gamma distribution with mean p and variance V, taken through chi-square
        // with 2 * G degrees of freedom. For p = 0.1 and V = 0.0001 the shape G is 100 and the
        // scale H is 0.001. The two guards keep a zero p or V from dividing by zero.
        auto limit = [](double prob, double p, double V) {
            const double G = V == 0.0 ? 0.0 : p * p / V;
            const double H = p == 0.0 ? 0.0 : V / p;
            return ChiSquareQuantile(prob, 2 * G) * H * 0.5;
        };
        for (int j = 0; j <= N - 2; ++j) {
            for (int c = 1; c <= N - 1 - j; ++c) {
                Local &t = loc[j][c];
                cells[j][c].lowerDeveloping = limit(z, cells[j][c].GetEstimate(0), t.V0);
                cells[j][c].lowerDying = limit(z, cells[j][c].GetEstimate(1), t.V1);
                // A decrease recorded for a count of 0 came from the unchanged evaluation. It is
                // cleared here so that the upper limit passes do not take the count below 0.
                if (t.d1 == -1 && cnt[t.a1] == 0)
                    t.d1 = 0;
                if (t.d0 == -1 && cnt[t.a0] == 0)
                    t.d0 = 0;
            }
        }

        auto row = [&](int g) { return g % n; };
        for (int j = 0; j <= N - 2; ++j) {
            for (int k = j + 1; k <= N - 1; ++k) {
                const Local &t = loc[j][k - j];
                // With 18 five-year groups the last midpoint is 87.5, so an end at 90 gives E = 18
                // = n, and there is no row 18. With 19 groups the same end gives E = 18 again, but
                // now row 18 exists.
                const int E = cidx[k];
                // The restoring evaluation: at the row of E, or at the
                // family's last row when the cell ends beyond it short of
                // the open age.
                auto restores = [&](int q) { return q == E || (E == n && q == n - 1); };
                double V0 = 0, V1 = 0;
                // When the same count moved the same way gives both maxima, one pass yields both
                // upper limits. Dying does not depend on incidence, so only the death counts add
                // to V1.
                const bool shared = incidence && t.a1 == t.a0 && t.d1 == t.d0;
                // Brings the hazards and fine arrays back to the real counts before each cell.
                // Mode 1 returns before AtAge, so the values at the output ages stay as they were
                // until Incremental refreshes those its family needs.
                FullEvaluation(1, lastCoarse, lastFine, plus);
                if (incidence) {
                    // Moved after the full evaluation, so the change enters the hazards only as
                    // the incremental evaluations recompute them. The order of these steps belongs
                    // to the state being compared.
                    cnt[t.a0] += t.d0;
                    for (int g = 0; g < P; ++g) {
                        // Row q sets coarse point q + 1, and an age between points E and E + 1
                        // depends on no point past E + 1, so later rows have no bearing on this
                        // cell.
                        if (row(g) > E)
                            continue;
                        ++cnt[g];
                        const Pair res = Incremental(j, k, g);
                        --cnt[g];
                        const double x = cnt[g];
                        V0 += x * ((res.developing - t.m0) * (res.developing - t.m0));
                        if (shared && g >= n)
                            V1 += x * ((res.dying - t.m1) * (res.dying - t.m1));
                        // The count is already back, so this repeat takes the extra event out of
                        // the arrays before another family starts. Between rows of one family the
                        // next call does so itself. For the open age each call recomputes all
                        // families, and no repeat is needed.
                        if (restores(row(g)))
                            Incremental(j, k, g);
                    }
                    cells[j][k - j].upperDeveloping = limit(1 - z, t.m0, V0);
                    if (shared)
                        cells[j][k - j].upperDying = limit(1 - z, t.m1, V1);
                    cnt[t.a0] -= t.d0;
                }
                // Without incidence this is the only pass, and upperDeveloping keeps its default.
                if (!shared) {
                    cnt[t.a1] += t.d1;
                    for (int g = n; g < P; ++g) {
                        if (row(g) > E)
                            continue;
                        ++cnt[g];
                        const Pair res = Incremental(j, k, g);
                        --cnt[g];
                        const double x = cnt[g];
                        V1 += x * ((res.dying - t.m1) * (res.dying - t.m1));
                        if (restores(row(g)))
                            Incremental(j, k, g);
                    }
                    cells[j][k - j].upperDying = limit(1 - z, t.m1, V1);
                    cnt[t.a1] -= t.d1;
                }
            }
        }
    }

private:
    std::vector<RawDataStruct> r;
    std::vector<double> b;
    bool rates, absence, incidence;
    double level;
    int n = 0, N = 0, M = 0;
    // g, L, Md, Mo and Mt are indexed by coarse point, 0 to n + 1, the others by fine point, 0 to
    // M, where e stands for the interval from f[e] to f[e + 1]. Sd, So and St are survival at the
    // start of interval e; C, K and D are sums that already include it.
    std::vector<double> g, f, L, Md, Mo, Mt, Lf, Mdf, Mof, Mtf, Sd, So, St, C, K, D;
    std::vector<double> bC, bK, bD, bSd, bSo, bSt;
    std::vector<int> s, cnt, cidx, fidx;

    void Prepare()
    {
        g.assign(n + 2, 0.0);
        // Group starts 0, 5, 10 give the midpoints 2.5 and 7.5. The last group has no next start
        // and takes the width of the one before it, so at least two rows are needed.
        for (int i = 1; i <= n - 1; ++i)
            g[i] = (r[i - 1].age + r[i].age) * 0.5;
        g[n] = r[n - 1].age + (r[n - 1].age - r[n - 2].age) * 0.5;
        g[n + 1] = kOpen;
        cnt.assign(3 * n, 0);
        for (int q = 0; q < n; ++q) {
            cnt[q] = r[q].incidenceCount;
            cnt[n + q] = r[q].cancerMortalityCount;
            cnt[2 * n + q] = absence ? 0 : r[q].allMortalityCount - r[q].cancerMortalityCount;
        }
        s.assign(n + 1, 0);
        s[0] = 1;
        // Half-year steps: midpoints 5 years apart give 10 intervals, 1 year apart 2, and a
        // fraction is cut off. The stretches before the first midpoint and after the last stay
        // whole, so 18 five-year groups give M = 1 + 170 + 1 = 172.
        for (int l = 1; l <= n - 1; ++l)
            s[l] = static_cast<int>(2 * (g[l + 1] - g[l]));
        s[n] = 1;
        M = 0;
        for (int v : s)
            M += v;
        f.assign(M + 1, 0.0);
        int e = 1;
        for (int l = 1; l <= n; ++l)
            for (int p = 0; p < s[l]; ++p)
                f[e++] = g[l] + p * (g[l + 1] - g[l]) / s[l];
        f[M] = kOpen;
        for (auto *v : {&L, &Md, &Mo, &Mt})
            v->assign(n + 2, 0.0);
        for (auto *v : {&Lf, &Mdf, &Mof, &Mtf, &Sd, &So, &St, &C, &K, &D})
            v->assign(M + 1, 0.0);
        // Fine writes only entries 1 to M - 1, so survival stays 1 at age 0 and stays 0 at the
        // open age.
        Sd[0] = So[0] = St[0] = 1;
        for (auto *v : {&bC, &bK, &bD, &bSd, &bSo, &bSt})
            v->assign(N, 0.0);
        cidx.assign(N, -1);
        fidx.assign(N, -1);
        for (int o = 0; o < N; ++o) {
            for (int i = 0; i <= n + 1; ++i)
                if (g[i] <= b[o])
                    cidx[o] = i;
            for (int i = 0; i <= M; ++i)
                if (f[i] <= b[o])
                    fidx[o] = i;
        }
    }

    void Coarse(int i, int fam)
    {
        // Point 0 borrows the first row, which keeps the hazard flat up to the first midpoint. A
        // change in row 0 therefore touches points 0 and 1.
        const int q = i == 0 ? 0 : i - 1;
        if (fam & INC)
            L[i] = rates ? r[q].incidenceRate : double(cnt[q]) / double(r[q].incidencePopulation);
        if (fam & DIS)
            Md[i] = rates ? r[q].cancerMortalityRate
                          : double(cnt[n + q]) / double(r[q].mortalityPopulation);
        if (fam & OTH)
            Mo[i] = absence ? 0.0
                    : rates ? r[q].otherMortalityRate
                            : double(cnt[2 * n + q]) / double(r[q].mortalityPopulation);
        if (fam & TOT)
            Mt[i] = Md[i] + Mo[i];
        if (i != 0)
            return;
        const double w = f[1] - f[0];
        if (fam & INC)
            Lf[0] = L[0];
        if (fam & DIS)
            Mdf[0] = Md[0];
        if (fam & OTH)
            Mof[0] = Mo[0];
        if (fam & TOT)
            Mtf[0] = Mt[0];
        // Interval 0 needs no interpolation and is summed here, before Fine builds on it. C[0]
        // depends on incidence and on total mortality, so it is redone whatever the family.
        C[0] = L[0] * A(Mt[0], w);
        if (fam & (INC | DIS))
            K[0] = L[0] * A(Md[0], w);
        if (fam & TOT)
            D[0] = Md[0] * A(Mt[0], w);
    }

    void LastPoint(int fam)
    {
        if (fam & INC)
            L[n + 1] = L[n];
        if (fam & DIS)
            Md[n + 1] = Md[n];
        if (fam & OTH)
            Mo[n + 1] = Mo[n];
        if (fam & TOT)
            Mt[n + 1] = Mt[n];
    }

    // Rewrites the entries from the start of firstInterval to lastFine and leaves later ones as
    // they were. Each entry builds on the one before, so those below the start must already be
    // current.
    void Fine(int firstInterval, int lastFine, int fam)
    {
        int done = 0;
        for (int l = 1; l < firstInterval; ++l)
            done += s[l];
        for (int l = firstInterval; l <= n; ++l) {
            for (int p = 1; p <= s[l]; ++p) {
                const int e = done + p;
                if (e > lastFine || e >= M)
                    return;
                const double d = f[e - 1] - f[e];
                auto interp = [&](const std::vector<double> &h) {
                    // The hazard at the middle of fine interval p: with 10 intervals, p = 1 lies
                    // 1/20 of the way to the next point and p = 10 lies 19/20.
                    return (h[l + 1] - h[l]) * (2 * p - 1) / (2.0 * s[l]) + h[l];
                };
                if (fam & INC)
                    Lf[e] = interp(L);
                if (fam & DIS) {
                    Mdf[e] = interp(Md);
                    Sd[e] = Sd[e - 1] * std::exp(d * Mdf[e - 1]);
                }
                if (fam & OTH) {
                    Mof[e] = interp(Mo);
                    So[e] = So[e - 1] * std::exp(d * Mof[e - 1]);
                }
                const double t = f[e + 1] - f[e];
                if (fam & TOT) {
                    Mtf[e] = Mdf[e] + Mof[e];
                    St[e] = St[e - 1] * std::exp(d * Mtf[e - 1]);
                    D[e] = D[e - 1] + Mdf[e] * (St[e] * A(Mtf[e], t));
                }
                // Needs St and Mtf of this same step, hence its place after the total block.
                // Regrouping the products can change the last bit, and the results are compared by
                // bits.
                C[e] = C[e - 1] + Lf[e] * (St[e] * A(Mtf[e], t));
                if (fam & (INC | DIS))
                    K[e] = K[e - 1] + Lf[e] * Sd[e] * A(Mdf[e], t);
            }
            done += s[l];
        }
    }

    enum { VC = 1, VK = 2, VD = 4, VSd = 8, VSo = 16, VSt = 32 };

    void AtAge(int o, int which)
    {
        const double age = b[o];
        if (age == 0.0) {
            if (which & VC)
                bC[o] = 0;
            if (which & VK)
                bK[o] = 0;
            if (which & VD)
                bD[o] = 0;
            if (which & VSt)
                bSt[o] = 1;
            if (which & VSd)
                bSd[o] = 1;
            if (which & VSo)
                bSo[o] = 1;
            return;
        }
        // Before the first midpoint no interval is complete, and m - 1 would be -1. Otherwise the
        // sum up to f[m] is extended by the part u of interval m; at an age that is itself a fine
        // point u is 0 and adds nothing.
        const bool first = age < f[1];
        const int m = first ? 0 : fidx[o];
        const double u = age - f[m];
        if (which & VC)
            bC[o] = (first ? 0.0 : C[m - 1]) + St[m] * Lf[m] * A(Mtf[m], u);
        if (which & VK)
            bK[o] = (first ? 0.0 : K[m - 1]) + Sd[m] * Lf[m] * A(Mdf[m], u);
        if (which & VD)
            bD[o] = (first ? 0.0 : D[m - 1]) + St[m] * Mdf[m] * A(Mtf[m], u);
        if (which & VSt)
            bSt[o] = St[m] * std::exp(-u * Mtf[m]);
        if (which & VSd)
            bSd[o] = Sd[m] * std::exp(-u * Mdf[m]);
        if (which & VSo)
            bSo[o] = So[m] * std::exp(-u * Mof[m]);
    }

    // Developing is conditional on being alive and free of the disease at age j, dying only on
    // being alive then.
    Pair Cell(int j, int k) const
    {
        return {Estimate(bC[k] - bC[j], (1 - bK[j]) * bSo[j]), Estimate(bD[k] - bD[j], bSt[j])};
    }

    // Mode 0 stores numerators, denominators and survival in cells, mode 1 stops after the hazards
    // and fine arrays, and mode 2 writes only the estimates to pairs.
    void FullEvaluation(int mode, int lastCoarse, int lastFine,
                        std::vector<std::vector<Pair>> &pairs)
    {
        for (int i = 0; i <= lastCoarse; ++i)
            Coarse(i, ALL);
        LastPoint(ALL);
        if (lastFine > 0)
            Fine(1, lastFine, ALL);
        if (mode == 1)
            return;
        for (int o = 0; o < N; ++o)
            AtAge(o, 63);
        for (int j = 0; j <= N - 2; ++j) {
            for (int k = j + 1; k <= N - 1; ++k) {
                if (mode == 2) {
                    pairs[j][k - j] = Cell(j, k);
                    continue;
                }
                TResult &c = cells[j][k - j];
                c.numeratorDeveloping = bC[k] - bC[j];
                c.denominatorDeveloping = (1 - bK[j]) * bSo[j];
                c.numeratorDying = bD[k] - bD[j];
                c.denominatorDying = bSt[j];
            }
            if (mode == 0) {
                cells[j][1].survivalAll = bSt[j];
                cells[j][1].survivalDisease = bSd[j];
                cells[j][1].survivalOther = bSo[j];
            }
        }
    }

    Pair Incremental(int j, int k, int gi)
    {
        const int q = gi % n;
        const int E = cidx[k];
        int fam;
        if (E == n + 1)
            fam = ALL;
        else if (gi < n)
            fam = INC;
        else if (gi < 2 * n)
            fam = DIS | TOT;
        else
            fam = OTH | TOT;
        // Point n + 1 has no row of its own; LastPoint copies it from point n.
        const int lastCoarse = g[E] == kOpen ? E - 1 : E;
        // Row q sets point q + 1, yet the loop starts at q - 1: the previous call changed point q,
        // whose count is now back, and that point also shapes the fine interval stretch starting
        // at q - 1.
        for (int i = std::max(q - 1, 0); i <= lastCoarse; ++i)
            Coarse(i, fam);
        LastPoint(fam);
        if (fidx[k] > 0)
            Fine(std::max(q - 1, 1), fidx[k], fam);
        // Only values the family can change are refreshed; the rest stay as earlier evaluations
        // left them.
        int atJ = VC, atK = VC;
        if (fam & (INC | DIS))
            atJ |= VK, atK |= VK;
        if (fam & TOT)
            atJ |= VD | VSt, atK |= VD | VSt;
        if (fam & DIS)
            atJ |= VSd;
        if (fam & OTH)
            atJ |= VSo, atK |= VSo;
        AtAge(j, atJ);
        AtAge(k, atK);
        return Cell(j, k);
    }
};

// Unlike ==, this tells 0.0 from -0.0 and accepts two NaNs with the same bits.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(StepByStep, EveryValueOfEveryCellAgreesBitForBit)
{
    const struct
    {
        const char *name;
        bool absence;
        bool incidence;
        bool openEnded;
        std::vector<double> ages;
        int groups = 18;
        double width = 5;
    } cases[] = {
        // 90 lies beyond the last group's point (87.5): no row at its end.
        {"open-ended, cells ending inside and beyond the groups",
         false,
         true,
         true,
         {0, 1, 12, 40, 67.5, 70, 90}},
        {"without other causes", true, true, true, {0, 12, 40, 70, 90}},
        {"without incidence", false, false, true, {0, 12, 40, 70, 90}},
        {"closed at 85", false, true, false, {3, 20, 50, 84, 88, 93}},
        // Every group boundary an output age, as the usual five-year report
        // asks: many cells share an end and a start.
        {"19 five-year groups, an output age at each",
         false,
         true,
         true,
         {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90},
         19,
         5},
        // Two fine intervals a group, and rows whose death counts are 0.
        {"single-year groups", false, true, true, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20}, 21, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MatrixSetup setup;
        setup.database.rows = CountRows(c.groups, c.width);
        setup.database.includesIncidence = c.incidence;
        setup.database.openEnded = c.openEnded;
        setup.database.lastAgeEnd = 85;
        OutputAgeStruct ages;
        for (double age : c.ages)
            ages.outputAges.push_back(age);
        auto matrix = setup.Make(ages, true, c.absence, 0.9);
        matrix->Calculate();

        // Takes the rows and ages from the matrix, not from the setup, because the matrix adds a
        // closing row to a closed database and the open age to the output ages.
        PlainEngine plain({matrix->Rows().begin(), matrix->Rows().end()},
                          {matrix->OutputAges().begin(), matrix->OutputAges().end()}, false,
                          c.absence, c.incidence, 0.9);
        plain.Calculate();

        const int N = matrix->NumOutputAges();
        for (int j = 0; j < N; ++j) {
            for (int cell = 0; cell < N - j; ++cell) {
                SCOPED_TRACE(testing::Message() << "row " << j << " cell " << cell);
                const TResult &got = matrix->Results()[j][cell];
                const TResult &want = plain.cells[j][cell];
                const double TResult::*fields[] = {
                    &TResult::upperDeveloping,     &TResult::lowerDeveloping,
                    &TResult::upperDying,          &TResult::lowerDying,
                    &TResult::numeratorDeveloping, &TResult::denominatorDeveloping,
                    &TResult::numeratorDying,      &TResult::denominatorDying,
                    &TResult::survivalAll,         &TResult::survivalDisease,
                    &TResult::survivalOther};
                for (size_t i = 0; i < std::size(fields); ++i)
                    EXPECT_TRUE(SameBits(got.*fields[i], want.*fields[i]))
                        << "field " << i << ": " << got.*fields[i] << " against "
                        << want.*fields[i];
            }
        }
    }
}

} // namespace
