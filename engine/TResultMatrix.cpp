// The life-table engine. A piecewise-linear hazard model: every input age
// group contributes its rate at the group's midpoint (a coarse grid point),
// hazards are interpolated linearly between midpoints and held constant
// over the fine intervals of about half a year, on which survival and the
// cumulative probabilities are integrated.
//
// The confidence limits, which evaluate the cells again under changed
// counts through the pieces below, are in TResultMatrixLimits.cpp.

#include "engine/TResultMatrix.h"

#include "engine/ProgressSink.h"
#include "engine/RawDataSource.h"
#include "engine/TResultMatrixEstimate.h"
#include "kq/core/KqException.h"
#include "kq/core/KqIO.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace {

const char *const kClassName = "TResultMatrix";

using result_matrix_detail::Estimate;

// The integral of exp(-h u) over an interval of length t.
inline double IntervalIntegral(double h, double t)
{
    if (h > 0.0)
        return (1.0 - std::exp(-t * h)) / h;
    return t; // h is 0, negative or not a number
}

// The survival factor exp(-h t) across an interval of length t. Written as
// IntervalIntegral writes its exponent, so that both give the same bits;
// and since f(e-1) - f(e) is exactly -(f(e) - f(e-1)), the factor kept with
// an interval is also exactly the one that carries survival across it.
inline double Decay(double h, double t) { return std::exp(-t * h); }

// Decay(h, t) without the exponential where its exponent is a zero: an
// output age on a fine point leaves nothing of its interval, and exp(±0) is
// exactly 1.
inline double DecayOver(double h, double t)
{
    const double x = -t * h;
    return x == 0.0 ? 1.0 : std::exp(x);
}

// Whether two doubles are the same bits (a NaN included, and telling 0 from
// -0), so that a value counts as unchanged only when every result formed
// from it would be.
inline bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The bits of a double, which a memory of computed values is keyed by.
inline uint64_t Bits(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The way of a memo of fine hazards that holds these keys, or -1. Every way
// is compared, so that which one holds them costs no branch.
template <class Memo> inline int FindInMemo(const Memo &m, uint64_t low, uint64_t high)
{
    static_assert(Memo::kWays == 4);
    const unsigned found = static_cast<unsigned>((m.low[0] == low) & (m.high[0] == high)) |
                           static_cast<unsigned>((m.low[1] == low) & (m.high[1] == high)) << 1 |
                           static_cast<unsigned>((m.low[2] == low) & (m.high[2] == high)) << 2 |
                           static_cast<unsigned>((m.low[3] == low) & (m.high[3] == high)) << 3;
    return found == 0 ? -1 : std::countr_zero(found);
}

// The way for new keys: each way in turn, the oldest first.
template <class Memo> inline int AddToMemo(Memo &m, uint8_t &next, uint64_t low, uint64_t high)
{
    const int w = next;
    next = static_cast<uint8_t>((w + 1) % Memo::kWays);
    m.low[w] = low;
    m.high[w] = high;
    return w;
}

// IntervalIntegral from the interval's decay factor.
inline double DecayIntegral(double h, double t, double decay)
{
    if (h > 0.0)
        return (1.0 - decay) / h;
    return t;
}

// A triangle shaped like the result triangle: row j with n - j entries.
template <class T> KqVector<KqVector<T>> MakeTriangle(int32_t n, const T &value)
{
    KqVector<KqVector<T>> triangle;
    triangle.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        triangle.push_back(KqVector<T>(static_cast<size_t>(n - i), 0, value));
    return triangle;
}

// A vector of n copies of a value.
template <class T> std::vector<T> Filled(int32_t n, const T &value)
{
    return std::vector<T>(static_cast<size_t>(n), value);
}

// A fine-interval count can be large for an age grid that runs to the open
// age, but never beyond what 32-bit indexes and memory allow.
constexpr double kMaxFineIntervals = 1.0e8;

} // namespace

TResultMatrix::TResultMatrix(const OutputAgeStruct &outputAges, RawDataSource *source,
                             int16_t cohortNumber, const KqString &searchString)
{
    KqWithCallpath("TResultMatrix(const OutputAgeStruct &, DbMgr *, short)", kClassName, [&] {
        m_cohortNumber = cohortNumber;
        m_dbUsesRates = source->GetUsesRates();
        m_dbIncludesIncidence = source->GetDbIncludesIncidence();
        SetSearchString(searchString, source);

        m_outputAges.assign(outputAges.outputAges.begin(), outputAges.outputAges.end());
        m_outputKind = outputAges.kind;
        m_firstAge = outputAges.firstAge;
        m_lastAge = outputAges.lastAge;
        m_intervalSize = outputAges.intervalSize;
        m_lastIntervalOpen = !m_outputAges.empty() && m_outputAges.back() == kOpenAge;
        if (!m_lastIntervalOpen)
            m_outputAges.push_back(kOpenAge);
        // The count is kept in 16 bits, as the session files store it.
        if (m_outputAges.size() > static_cast<size_t>(INT16_MAX))
            KqGenerateException("There are %zu output ages, the open end included; a calculation "
                                "takes at most %d.",
                                kClassName, m_outputAges.size(), static_cast<int>(INT16_MAX));
        m_numOutputAges = static_cast<int16_t>(m_outputAges.size());
        m_results = MakeTriangle(static_cast<int32_t>(m_numOutputAges), TResult());
    });
}

TResultMatrix::TResultMatrix(const TResultMatrix &other)
    : m_outputAges(other.m_outputAges), m_lastIntervalOpen(other.m_lastIntervalOpen),
      m_numOutputAges(other.m_numOutputAges), m_outputKind(other.m_outputKind),
      m_firstAge(other.m_firstAge), m_lastAge(other.m_lastAge),
      m_intervalSize(other.m_intervalSize), m_cohortNumber(other.m_cohortNumber),
      m_rows(other.m_rows), m_dataFound(other.m_dataFound), m_label(other.m_label),
      m_searchString(other.m_searchString), m_results(other.m_results),
      m_absenceOfOtherCauses(other.m_absenceOfOtherCauses), m_calculateCI(other.m_calculateCI),
      m_dbIncludesIncidence(other.m_dbIncludesIncidence), m_dbUsesRates(other.m_dbUsesRates),
      m_confidenceLevel(other.m_confidenceLevel)
{
}

std::unique_ptr<TResultMatrix> TResultMatrix::Clone() const
{
    return std::make_unique<TResultMatrix>(*this);
}

void TResultMatrix::SetSearchString(const KqString &searchString, RawDataSource *source)
{
    KqWithCallpath("SetSearchString(const KqString &, TLMDatabase *)", kClassName, [&] {
        m_searchString = searchString;
        if (m_searchString.GetIsEmpty())
            return;
        m_rows.clear();
        source->GetRawData(m_searchString, &m_dataFound, &m_rows, m_cohortNumber);
        if (!m_dataFound || m_rows.empty() || source->IsOpenEnded(m_cohortNumber))
            return;

        // Close the last real group: a copy of it that starts 10 years beyond
        // the source's last age end.
        RawDataStruct closing = m_rows.back();
        closing.age = source->GetLastAgeEnd(-1) + 10.0;
        if (!(closing.age > m_rows.back().age)) {
            KqGenerateException("The last age end %g of the database does not lie beyond the "
                                "last age group, which starts at %g.",
                                kClassName, closing.age - 10.0, m_rows.back().age);
        }
        m_rows.push_back(closing);
    });
}

bool TResultMatrix::SetAbsenceOfOtherCauses(bool absence)
{
    m_absenceOfOtherCauses = absence;
    return absence;
}

void TResultMatrix::SetCalculateCI(bool calculate, double level)
{
    m_calculateCI = calculate;
    m_confidenceLevel = level;
}

int32_t TResultMatrix::NumVariedCounts() const
{
    // Other-cause deaths are not varied while other causes are absent.
    return m_absenceOfOtherCauses ? m_otherStart : m_countTotal;
}

int32_t TResultMatrix::RowOfCount(int32_t g) const
{
    if (g >= m_otherStart)
        return g - m_otherStart;
    if (g >= m_diseaseStart)
        return g - m_diseaseStart;
    return g - m_incidenceStart;
}

void TResultMatrix::Calculate()
{
    // The work state is released however Calculate is left: at the end, on
    // a cancel, or on an error.
    struct ReleaseWorkState
    {
        TResultMatrix &matrix;
        ~ReleaseWorkState() { matrix.ClearWorkState(); }
    } release{*this};
    KqWithCallpath("Calculate()", kClassName, [&] {
        PrepareGrids();
        const int32_t N = m_numOutputAges;
        const int32_t lastOutput = N - 1;
        int32_t lastCoarse = m_coarseIndex[lastOutput];
        if (m_coarseAges[lastCoarse] == kOpenAge)
            --lastCoarse;
        const int32_t lastFine = m_fineIndex[lastOutput];

        // The limits evaluate every cell again and again near each varied
        // count; the estimates alone are one evaluation, which the memory
        // of decay factors would not repay. Every slot starts as a true
        // entry: exp(0) is 1.
        if (m_calculateCI) {
            m_decayMemo.assign(size_t(1) << kDecayMemoBits, DecayMemo{0, 1.0});
            if (m_fineAges.size() <= kFineMemoMaxPoints)
                PrepareFineMemo();
        }
        PairTriangle noPairs;
        pmaj_all(0, lastCoarse, lastFine, m_results, noPairs);

        if (m_calculateCI) {
            LimitTables tables(N);
            VariancePass(tables, lastCoarse, lastFine);
            LowerLimits(tables);
            UpperLimits(tables, lastCoarse, lastFine);
        }
    });
}

void TResultMatrix::CheckRowAges() const
{
    const int32_t n = NumRows();
    if (n == 0)
        KqGenerateException("There are no age groups to calculate.", kClassName);
    for (int32_t r = 1; r < n; ++r) {
        // Written so that a NaN age fails as well.
        if (!(m_rows[r].age > m_rows[r - 1].age)) {
            KqGenerateException("The ages of the age groups must rise strictly, but age group "
                                "%d starts at %g after one that starts at %g.",
                                kClassName, static_cast<int>(r + 1), m_rows[r].age,
                                m_rows[r - 1].age);
        }
    }
}

void TResultMatrix::CheckOutputAges() const
{
    for (size_t o = 0; o < m_outputAges.size(); ++o) {
        const double age = m_outputAges[o];
        if (!(age >= 0.0 && age <= kOpenAge))
            KqGenerateException("The output age %g lies outside 0 to %g.", kClassName, age,
                                kOpenAge);
    }
}

void TResultMatrix::PrepareGrids()
{
    CheckRowAges();
    CheckOutputAges();
    const int32_t n = NumRows();
    const int32_t N = m_numOutputAges;
    const std::span<const RawDataStruct> rows(m_rows);

    m_incidenceStart = 0;
    m_diseaseStart = n;
    m_otherStart = 2 * n;
    m_countTotal = 3 * n;

    // Coarse grid: 0, the midpoint of each group but the last, the last
    // group's middle taken as wide as the one before it, and the open age.
    // A single (open-ended) group has no width: its rate holds at every age.
    m_coarseAges = Filled(n + 2, 0.0);
    double *g = m_coarseAges.data();
    for (int32_t i = 1; i <= n - 1; ++i)
        g[i] = (rows[i - 1].age + rows[i].age) * 0.5;
    g[n] = n >= 2 ? rows[n - 1].age + (rows[n - 1].age - rows[n - 2].age) * 0.5 : rows[n - 1].age;
    // A closing row beyond the open age (a database whose last age end is
    // the open age itself) would put the last points past the open age, and
    // the fine intervals there would run backwards. The grid ends at the
    // open age instead.
    for (int32_t i = 1; i <= n; ++i)
        g[i] = std::min(g[i], kOpenAge);
    g[n + 1] = kOpenAge;

    m_counts = Filled(m_countTotal, int32_t(0));
    for (int32_t r = 0; r < n; ++r) {
        m_counts[m_incidenceStart + r] = rows[r].incidenceCount;
        m_counts[m_diseaseStart + r] = rows[r].cancerMortalityCount;
        m_counts[m_otherStart + r] =
            m_absenceOfOtherCauses ? 0 : rows[r].allMortalityCount - rows[r].cancerMortalityCount;
    }

    // Two fine intervals a year, truncated; the first and the last coarse
    // interval get one each.
    m_steps = Filled(n + 1, int32_t(0));
    int32_t *s = m_steps.data();
    s[0] = 1;
    double fineTotal = 2.0;
    for (int32_t l = 1; l <= n - 1; ++l) {
        const double steps = std::trunc(2.0 * (g[l + 1] - g[l]));
        fineTotal += steps;
        if (!(fineTotal < kMaxFineIntervals))
            KqGenerateException("The age groups span too many years to calculate.", kClassName);
        s[l] = static_cast<int32_t>(steps);
    }
    s[n] = 1;
    const int32_t M = static_cast<int32_t>(fineTotal);
    // Fine point 0 is interval 0's; interval l's points follow those of the
    // intervals before it.
    m_fineStart = Filled(n + 1, int32_t(0));
    for (int32_t l = 1, e = 1; l <= n; e += s[l], ++l)
        m_fineStart[l] = e;

    m_fineAges = Filled(M + 1, 0.0);
    double *f = m_fineAges.data();
    int32_t e = 1;
    for (int32_t l = 1; l <= n; ++l) {
        const double width = g[l + 1] - g[l];
        for (int32_t p = 0; p < s[l]; ++p)
            f[e++] = g[l] + p * width / s[l];
    }
    f[M] = kOpenAge;

    for (std::vector<double> *v :
         {&m_coarseIncidence, &m_coarseDisease, &m_coarseOther, &m_coarseTotal})
        *v = Filled(n + 2, 0.0);
    for (std::vector<double> *v :
         {&m_fineIncidence, &m_fineDisease, &m_fineOther, &m_fineTotal, &m_survDisease,
          &m_survOther, &m_survAll, &m_cumDeveloping, &m_cumDevelopingAlone, &m_cumDying})
        *v = Filled(M + 1, 0.0);
    m_survDisease[0] = m_survOther[0] = m_survAll[0] = 1.0;
    for (std::vector<double> *v : {&m_decayDisease, &m_decayOther, &m_decayAll})
        *v = Filled(M + 1, 1.0);
    for (std::vector<double> *v : {&m_integralAll, &m_integralDisease})
        *v = Filled(M + 1, 0.0);
    for (std::vector<double> *v : {&m_atDeveloping, &m_atDevelopingAlone, &m_atDying,
                                   &m_atSurvDisease, &m_atSurvOther, &m_atSurvAll})
        *v = Filled(N, 0.0);
    m_coarseIndex = Filled(N, int32_t(-1));
    m_fineIndex = Filled(N, int32_t(-1));
    for (StalePoints &stale : m_stale) {
        stale.flag.assign(static_cast<size_t>(n) + 2, 0);
        stale.points.clear();
    }
    MarkAllPointsStale();

    // Each output age's index is that of the last grid point at or below it,
    // found by one walk over both ascending lists.
    const std::span<const double> b(m_outputAges);
    int32_t coarse = 0, fine = 0;
    for (int32_t o = 0; o < N; ++o) {
        while (coarse + 1 <= n + 1 && g[coarse + 1] <= b[o])
            ++coarse;
        while (fine + 1 <= M && f[fine + 1] <= b[o])
            ++fine;
        m_coarseIndex[o] = coarse;
        m_fineIndex[o] = fine;
    }
    // The open age is the last point of both grids, even where the grid's
    // last group reaches beyond it.
    m_coarseIndex[N - 1] = n + 1;
    m_fineIndex[N - 1] = M;
}

void TResultMatrix::ChangeCount(int32_t g, int32_t delta)
{
    m_counts[static_cast<size_t>(g)] += delta;
    const size_t family = g >= m_otherStart ? 2 : g >= m_diseaseStart ? 1 : 0;
    StalePoints &stale = m_stale[family];
    const int32_t r = RowOfCount(g);
    // Row r gives point r + 1, and row 0 point 0 too.
    for (int32_t point : {r + 1, r == 0 ? 0 : r + 1}) {
        char &flag = stale.flag[static_cast<size_t>(point)];
        if (flag == 0) {
            flag = 1;
            stale.points.push_back(point);
        }
    }
}

void TResultMatrix::MarkAllPointsStale()
{
    for (StalePoints &stale : m_stale) {
        stale.points.clear();
        for (size_t p = 0; p < stale.flag.size(); ++p) {
            stale.flag[p] = 1;
            stale.points.push_back(static_cast<int32_t>(p));
        }
    }
}

void TResultMatrix::TakeStalePoints(unsigned families, int32_t first, int32_t last,
                                    std::vector<int32_t> &into)
{
    constexpr unsigned kBits[kCountFamilies] = {kIncidence, kDisease, kOther};
    for (size_t f = 0; f < kCountFamilies; ++f) {
        if (!(families & kBits[f]))
            continue;
        StalePoints &stale = m_stale[f];
        size_t kept = 0;
        for (int32_t point : stale.points) {
            if (point >= first && point <= last) {
                into.push_back(point);
                stale.flag[static_cast<size_t>(point)] = 0;
            } else {
                stale.points[kept++] = point;
            }
        }
        stale.points.resize(kept);
    }
}

bool TResultMatrix::ComputeCoarsePoint(int32_t i, unsigned families)
{
    const int32_t r = i > 0 ? i - 1 : 0;
    const RawDataStruct &row = m_rows[r];
    const int32_t *counts = m_counts.data();
    double *L = m_coarseIncidence.data();
    double *Md = m_coarseDisease.data();
    double *Mo = m_coarseOther.data();
    double *Mt = m_coarseTotal.data();
    bool changed = false;
    auto set = [&changed](double &target, double value) {
        changed = changed || !SameBits(target, value);
        target = value;
    };

    if (families & kIncidence) {
        set(L[i], m_dbUsesRates ? row.incidenceRate
                                : static_cast<double>(counts[m_incidenceStart + r]) /
                                      static_cast<double>(row.incidencePopulation));
    }
    if (families & kDisease) {
        set(Md[i], m_dbUsesRates ? row.cancerMortalityRate
                                 : static_cast<double>(counts[m_diseaseStart + r]) /
                                       static_cast<double>(row.mortalityPopulation));
    }
    if (families & kOther) {
        if (m_absenceOfOtherCauses)
            set(Mo[i], 0.0);
        else
            set(Mo[i], m_dbUsesRates ? row.otherMortalityRate
                                     : static_cast<double>(counts[m_otherStart + r]) /
                                           static_cast<double>(row.mortalityPopulation));
    }
    if (families & kTotal)
        set(Mt[i], Md[i] + Mo[i]);

    if (i != 0)
        return changed;
    // Interval 0 runs from 0 to the first fine point with the hazards of
    // point 0.
    const double width = m_fineAges[1] - m_fineAges[0];
    if (families & kIncidence)
        m_fineIncidence[0] = L[0];
    if (families & kDisease) {
        m_fineDisease[0] = Md[0];
        m_decayDisease[0] = Decay(Md[0], width);
    }
    if (families & kOther) {
        m_fineOther[0] = Mo[0];
        m_decayOther[0] = Decay(Mo[0], width);
    }
    if (families & kTotal) {
        m_fineTotal[0] = Mt[0];
        m_decayAll[0] = Decay(Mt[0], width);
    }
    m_cumDeveloping[0] = L[0] * IntervalIntegral(Mt[0], width);
    if (families & (kIncidence | kDisease))
        m_cumDevelopingAlone[0] = L[0] * IntervalIntegral(Md[0], width);
    if (families & kTotal)
        m_cumDying[0] = Md[0] * IntervalIntegral(Mt[0], width);
    return changed;
}

bool TResultMatrix::CopyToLastCoarsePoint(unsigned families)
{
    // Hazards stay constant beyond the last midpoint.
    const int32_t last = NumRows() + 1;
    bool changed = false;
    for (auto [family, hazards] :
         {std::pair{kIncidence, &m_coarseIncidence}, std::pair{kDisease, &m_coarseDisease},
          std::pair{kOther, &m_coarseOther}, std::pair{kTotal, &m_coarseTotal}}) {
        if (!(families & family))
            continue;
        double *h = hazards->data();
        changed = changed || !SameBits(h[last], h[last - 1]);
        h[last] = h[last - 1];
    }
    return changed;
}

void TResultMatrix::ComputeFinePoints(int32_t firstInterval, int32_t lastFine, unsigned families,
                                      int32_t firstChanged, int32_t lastChanged)
{
    const int32_t n = NumRows();
    const int32_t M = static_cast<int32_t>(m_fineAges.size()) - 1;
    if (firstInterval > n)
        return;
    // The last fine point (the open age) is never computed: the cumulatives
    // of the point before it already run to the open age.
    const int32_t last = std::min(lastFine, M - 1);
    const int32_t first = m_fineStart[firstInterval];
    if (first > last)
        return;

    // Interval l interpolates the points l and l + 1, so only the intervals
    // next to a changed point take new hazards.
    const int32_t firstHazards = std::max(firstInterval, firstChanged - 1);
    const int32_t lastHazards = std::min(lastChanged, n);
    for (int32_t l = firstHazards; l <= lastHazards; ++l)
        ComputeFineHazards(l, last, families);
    CarryFinePoints(first, last, families);
}

double TResultMatrix::RememberedDecay(double h, double t)
{
    if (m_decayMemo.empty())
        return Decay(h, t);
    // Decay's exponent, formed as Decay forms it.
    const double x = -t * h;
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    DecayMemo &memo = m_decayMemo[(bits * 0x9E3779B97F4A7C15ull) >> (64 - kDecayMemoBits)];
    if (memo.exponent != bits) {
        memo.exponent = bits;
        memo.decay = std::exp(x);
    }
    return memo.decay;
}

void TResultMatrix::ComputeFineHazards(int32_t l, int32_t last, unsigned families)
{
    const int32_t steps = m_steps[l];
    const int32_t start = m_fineStart[l];
    const int32_t end = std::min(start + steps - 1, last);
    const double *f = m_fineAges.data();
    const double *L = m_coarseIncidence.data();
    const double *Md = m_coarseDisease.data();
    const double *Mo = m_coarseOther.data();
    double *Lf = m_fineIncidence.data();
    double *Mdf = m_fineDisease.data();
    double *Mof = m_fineOther.data();
    double *Mtf = m_fineTotal.data();
    // Fine point e is the p-th of coarse interval l, which it shares with
    // s(l) - 1 others; its hazard is the one at the middle of the fine
    // interval, interpolated between the coarse points l and l + 1.
    auto interpolate = [&](const double *coarse, int32_t p) {
        return (coarse[l + 1] - coarse[l]) * (2 * p - 1) / (2.0 * steps) + coarse[l];
    };
    if (m_fineMemo.empty()) {
        for (int32_t e = start, p = 1; e <= end; ++e, ++p) {
            const double width = f[e + 1] - f[e];
            if (families & kIncidence)
                Lf[e] = interpolate(L, p);
            if (families & kDisease) {
                Mdf[e] = interpolate(Md, p);
                m_decayDisease[e] = RememberedDecay(Mdf[e], width);
                m_integralDisease[e] = DecayIntegral(Mdf[e], width, m_decayDisease[e]);
            }
            if (families & kOther) {
                Mof[e] = interpolate(Mo, p);
                m_decayOther[e] = RememberedDecay(Mof[e], width);
            }
            if (families & kTotal) {
                Mtf[e] = Mdf[e] + Mof[e];
                m_decayAll[e] = RememberedDecay(Mtf[e], width);
                m_integralAll[e] = DecayIntegral(Mtf[e], width, m_decayAll[e]);
            }
        }
        return;
    }

    // The same values, each taken from the point's memory when the hazards
    // it is formed from are the same bits as those of a value remembered
    // there. The total's decay factor and integral are remembered with the
    // disease or other hazard whose family is formed here, under the bits
    // of the other one it was added to.
    const uint64_t incidenceKey[2] = {Bits(L[l]), Bits(L[l + 1])};
    const uint64_t diseaseKey[2] = {Bits(Md[l]), Bits(Md[l + 1])};
    const uint64_t otherKey[2] = {Bits(Mo[l]), Bits(Mo[l + 1])};
    // The total's values of a way, formed from the disease and other hazard
    // in the order of ComputeFineHazards above.
    auto formTotal = [this](FineMemo::Value &v, uint64_t partner, double disease, double other,
                            double width) {
        const double total = disease + other;
        v.partner = partner;
        v.totalDecay = RememberedDecay(total, width);
        v.totalIntegral = DecayIntegral(total, width, v.totalDecay);
    };
    for (int32_t e = start, p = 1; e <= end; ++e, ++p) {
        const double width = f[e + 1] - f[e];
        const size_t at = static_cast<size_t>(e) * kFineMemoFamilies;
        FineMemo *memo = &m_fineMemo[at];
        uint8_t *next = &m_fineMemoNext[at];
        if (families & kIncidence) {
            FineMemo &m = memo[0];
            int w = FindInMemo(m, incidenceKey[0], incidenceKey[1]);
            if (w < 0) {
                w = AddToMemo(m, next[0], incidenceKey[0], incidenceKey[1]);
                m.value[w].hazard = interpolate(L, p);
            }
            Lf[e] = m.value[w].hazard;
        }
        FineMemo::Value *withTotal = nullptr;
        bool totalOfDisease = false;
        if (families & kDisease) {
            FineMemo &m = memo[1];
            int w = FindInMemo(m, diseaseKey[0], diseaseKey[1]);
            if (w < 0) {
                w = AddToMemo(m, next[1], diseaseKey[0], diseaseKey[1]);
                FineMemo::Value &fresh = m.value[w];
                fresh.hazard = interpolate(Md, p);
                fresh.decay = RememberedDecay(fresh.hazard, width);
                fresh.integral = DecayIntegral(fresh.hazard, width, fresh.decay);
                formTotal(fresh, Bits(Mof[e]), fresh.hazard, Mof[e], width);
            }
            FineMemo::Value &v = m.value[w];
            Mdf[e] = v.hazard;
            m_decayDisease[e] = v.decay;
            m_integralDisease[e] = v.integral;
            withTotal = &v;
            totalOfDisease = true;
        }
        if (families & kOther) {
            FineMemo &m = memo[2];
            int w = FindInMemo(m, otherKey[0], otherKey[1]);
            if (w < 0) {
                w = AddToMemo(m, next[2], otherKey[0], otherKey[1]);
                FineMemo::Value &fresh = m.value[w];
                fresh.hazard = interpolate(Mo, p);
                fresh.decay = RememberedDecay(fresh.hazard, width);
                formTotal(fresh, Bits(Mdf[e]), Mdf[e], fresh.hazard, width);
            }
            FineMemo::Value &v = m.value[w];
            Mof[e] = v.hazard;
            m_decayOther[e] = v.decay;
            if (!withTotal)
                withTotal = &v;
        }
        if (families & kTotal) {
            const double total = Mdf[e] + Mof[e];
            Mtf[e] = total;
            if (!withTotal) {
                m_decayAll[e] = RememberedDecay(total, width);
                m_integralAll[e] = DecayIntegral(total, width, m_decayAll[e]);
                continue;
            }
            const uint64_t partner = totalOfDisease ? Bits(Mof[e]) : Bits(Mdf[e]);
            if (withTotal->partner != partner)
                formTotal(*withTotal, partner, Mdf[e], Mof[e], width);
            m_decayAll[e] = withTotal->totalDecay;
            m_integralAll[e] = withTotal->totalIntegral;
        }
    }
}

void TResultMatrix::PrepareFineMemo()
{
    // Every way starts as a true entry: the keys of hazards that are all +0,
    // whose interpolation is +0, with the decay factor and integral a miss
    // would form for them.
    // Hazards are formed for every fine point but the last (the open age).
    const size_t points = m_fineAges.size() - 1;
    m_fineMemo.assign(points * kFineMemoFamilies, FineMemo());
    m_fineMemoNext.assign(points * kFineMemoFamilies, 0);
    for (size_t e = 0; e < points; ++e) {
        const double width = m_fineAges[e + 1] - m_fineAges[e];
        const double decay = Decay(0.0, width);
        // The total of two +0 hazards is +0 as well.
        const double integral = DecayIntegral(0.0, width, decay);
        const FineMemo::Value zero{0.0, decay, integral, 0, decay, integral};
        for (size_t family = 0; family < kFineMemoFamilies; ++family) {
            FineMemo &m = m_fineMemo[e * kFineMemoFamilies + family];
            for (int w = 0; w < FineMemo::kWays; ++w) {
                m.low[w] = m.high[w] = 0;
                m.value[w] = zero;
            }
        }
    }
}

namespace {

// The arrays that survival and the cumulatives are carried through.
struct CarryArrays
{
    const double *Lf, *Mdf, *decayDisease, *decayOther, *decayAll, *integralDisease, *integralAll;
    double *Sd, *So, *St, *C, *K, *D;
};

// Survival and the cumulatives from fine point first to last, each carried
// from the point before: a survival across the previous fine interval by
// that interval's decay factor, a cumulative by what the interval adds.
// Written for each set of families, so that the running values stay in
// registers; the operations and their order are those of one point at a
// time. Without `developing` the cumulatives of developing and the
// survival from the disease alone are left as they stand, and without
// `dying` the cumulative of dying: an evaluation whose estimate of that
// kind nobody reads need not carry them.
template <bool disease, bool other, bool total, bool alone, bool developing, bool dying>
void Carry(const CarryArrays &a, int32_t first, int32_t last)
{
    const double *__restrict Lf = a.Lf;
    const double *__restrict Mdf = a.Mdf;
    const double *__restrict decayDisease = a.decayDisease;
    const double *__restrict decayOther = a.decayOther;
    const double *__restrict decayAll = a.decayAll;
    const double *__restrict integralDisease = a.integralDisease;
    const double *__restrict integralAll = a.integralAll;
    double *__restrict Sd = a.Sd;
    double *__restrict So = a.So;
    double *__restrict St = a.St;
    double *__restrict C = a.C;
    double *__restrict K = a.K;
    double *__restrict D = a.D;
    constexpr bool withDying = total && dying;
    constexpr bool withAlone = alone && developing;
    double sd = Sd[first - 1], so = So[first - 1], st = St[first - 1];
    double c = C[first - 1], k = K[first - 1], d = D[first - 1];
    for (int32_t e = first; e <= last; ++e) {
        if constexpr (disease && developing) {
            sd = sd * decayDisease[e - 1];
            Sd[e] = sd;
        } else if constexpr (withAlone) {
            sd = Sd[e];
        }
        if constexpr (other) {
            so = so * decayOther[e - 1];
            So[e] = so;
        }
        if constexpr (total) {
            st = st * decayAll[e - 1];
            St[e] = st;
        } else if constexpr (developing) {
            st = St[e];
        }
        if constexpr (withDying || developing) {
            const double alive = st * integralAll[e];
            if constexpr (withDying) {
                d = d + Mdf[e] * alive;
                D[e] = d;
            }
            if constexpr (developing) {
                c = c + Lf[e] * alive;
                C[e] = c;
            }
        }
        if constexpr (withAlone) {
            k = k + Lf[e] * sd * integralDisease[e];
            K[e] = k;
        }
    }
}

// The entry of the table of Carry for one index: the bits of the hazard
// families (incidence 1, disease 2, other 4, total 8), then 16 for the
// cumulatives of developing and 32 for that of dying.
template <unsigned index> void CarryFor(const CarryArrays &a, int32_t first, int32_t last)
{
    Carry<(index & 2) != 0, (index & 4) != 0, (index & 8) != 0, (index & 3) != 0, (index & 16) != 0,
          (index & 32) != 0>(a, first, last);
}

template <unsigned... index>
constexpr auto MakeCarryTable(std::integer_sequence<unsigned, index...>)
{
    return std::array{&CarryFor<index>...};
}

} // namespace

void TResultMatrix::CarryFinePoints(int32_t first, int32_t last, unsigned families)
{
    static_assert(kIncidence == 1 && kDisease == 2 && kOther == 4 && kTotal == 8);
    static_assert(kCarryDeveloping == 16 && kCarryDying == 32);
    static constexpr auto kCarry = MakeCarryTable(std::make_integer_sequence<unsigned, 64>());
    const CarryArrays arrays{
        m_fineIncidence.data(), m_fineDisease.data(),   m_decayDisease.data(),
        m_decayOther.data(),    m_decayAll.data(),      m_integralDisease.data(),
        m_integralAll.data(),   m_survDisease.data(),   m_survOther.data(),
        m_survAll.data(),       m_cumDeveloping.data(), m_cumDevelopingAlone.data(),
        m_cumDying.data()};
    kCarry[(families & kAllFamilies) | m_carried](arrays, first, last);
}

void TResultMatrix::ComputeOutputValues(int32_t o, unsigned values)
{
    const double b = m_outputAges[o];
    if (b == 0.0) {
        if (values & kAtDeveloping)
            m_atDeveloping[o] = 0.0;
        if (values & kAtDevelopingAlone)
            m_atDevelopingAlone[o] = 0.0;
        if (values & kAtDying)
            m_atDying[o] = 0.0;
        if (values & kAtSurvAll)
            m_atSurvAll[o] = 1.0;
        if (values & kAtSurvDisease)
            m_atSurvDisease[o] = 1.0;
        if (values & kAtSurvOther)
            m_atSurvOther[o] = 1.0;
        return;
    }

    // From the fine point at or below the age (the first fine interval when
    // the age lies inside it) over the rest of that interval.
    const bool inFirst = b < m_fineAges[1];
    const int32_t m = inFirst ? 0 : m_fineIndex[o];
    const double u = b - m_fineAges[m];
    auto before = [&](const std::vector<double> &cumulative) {
        return inFirst ? 0.0 : cumulative[m - 1];
    };
    const double Lf = m_fineIncidence[m];
    const double Mdf = m_fineDisease[m];
    const double Mtf = m_fineTotal[m];
    const double St = m_survAll[m];
    const double Sd = m_survDisease[m];

    // Each hazard's decay over the rest of the interval is formed once, for
    // the survival and for the integral alike (IntervalIntegral's exponent
    // is the same product).
    if (values & (kAtDeveloping | kAtDying | kAtSurvAll)) {
        const double decay = DecayOver(Mtf, u);
        const double integral = DecayIntegral(Mtf, u, decay);
        if (values & kAtDeveloping)
            m_atDeveloping[o] = before(m_cumDeveloping) + St * Lf * integral;
        if (values & kAtDying)
            m_atDying[o] = before(m_cumDying) + St * Mdf * integral;
        if (values & kAtSurvAll)
            m_atSurvAll[o] = St * decay;
    }
    if (values & (kAtDevelopingAlone | kAtSurvDisease)) {
        const double decay = DecayOver(Mdf, u);
        if (values & kAtDevelopingAlone) {
            m_atDevelopingAlone[o] =
                before(m_cumDevelopingAlone) + Sd * Lf * DecayIntegral(Mdf, u, decay);
        }
        if (values & kAtSurvDisease)
            m_atSurvDisease[o] = Sd * decay;
    }
    if (values & kAtSurvOther)
        m_atSurvOther[o] = m_survOther[m] * DecayOver(m_fineOther[m], u);
}

TResultMatrix::EstimatePair TResultMatrix::CellEstimates(int32_t j, int32_t k) const
{
    const double developing = m_atDeveloping[k] - m_atDeveloping[j];
    const double free = (1.0 - m_atDevelopingAlone[j]) * m_atSurvOther[j];
    const double dying = m_atDying[k] - m_atDying[j];
    return {Estimate(developing, free), Estimate(dying, m_atSurvAll[j])};
}

// The full evaluation at the current counts. Mode 1 builds the work state
// only; mode 0 also fills the estimates of the result triangle, stepping
// the progress sink once per start age; mode 2 fills the pair triangle with
// the estimates instead.
void TResultMatrix::pmaj_all(char mode, int32_t lastCoarse, int32_t lastFine,
                             KqVector<KqVector<TResult>> &results, PairTriangle &pairs)
{
    KqWithCallpath("pmaj_all(const char, const short, const long, KqVector< KqVector<TResult> > &, "
                   "KqVector< KqVector< KqVector <double> > > &)",
                   kClassName, [&] {
                       EvaluateWorkState(lastCoarse, lastFine, false);
                       if (mode != 1)
                           FillEstimates(mode, results, pairs);
                   });
}

void TResultMatrix::EvaluateWorkState(int32_t lastCoarse, int32_t lastFine, bool nextToChanges)
{
    int32_t firstChanged = 0, lastChanged = NumRows() + 1;
    if (nextToChanges) {
        firstChanged = NumRows() + 2;
        lastChanged = -1;
    }
    for (int32_t i = 0; i <= lastCoarse; ++i) {
        if (ComputeCoarsePoint(i, kAllFamilies)) {
            firstChanged = std::min(firstChanged, i);
            lastChanged = std::max(lastChanged, i);
        }
    }
    m_pointsToCompute.clear();
    TakeStalePoints(kAllFamilies, 0, lastCoarse, m_pointsToCompute);
    if (CopyToLastCoarsePoint(kAllFamilies)) {
        firstChanged = std::min(firstChanged, NumRows() + 1);
        lastChanged = NumRows() + 1;
    }
    if (lastFine > 0)
        ComputeFinePoints(1, lastFine, kAllFamilies, firstChanged, lastChanged);
}

void TResultMatrix::FillEstimates(char mode, KqVector<KqVector<TResult>> &results,
                                  PairTriangle &pairs)
{
    const int32_t N = m_numOutputAges;
    for (int32_t o = 0; o < N; ++o)
        ComputeOutputValues(o, kAtAll);
    for (int32_t j = 0; j <= N - 2; ++j) {
        if (mode == 2) {
            std::vector<EstimatePair> &row = pairs[j];
            for (int32_t k = j + 1; k <= N - 1; ++k)
                row[k - j] = CellEstimates(j, k);
            continue;
        }
        const std::span<TResult> row(results[j]);
        for (int32_t k = j + 1; k <= N - 1; ++k) {
            TResult &cell = row[k - j];
            cell.numeratorDeveloping = m_atDeveloping[k] - m_atDeveloping[j];
            cell.denominatorDeveloping = (1.0 - m_atDevelopingAlone[j]) * m_atSurvOther[j];
            cell.numeratorDying = m_atDying[k] - m_atDying[j];
            cell.denominatorDying = m_atSurvAll[j];
        }
        row[1].survivalAll = m_atSurvAll[j];
        row[1].survivalDisease = m_atSurvDisease[j];
        row[1].survivalOther = m_atSurvOther[j];
        ProgressSink::Current().Step();
    }
}

// A cell of the session record: eleven doubles, the dying limits first.
//   upper dying, lower dying, upper developing, lower developing,
//   numerator developing, denominator developing, numerator dying,
//   denominator dying, survival all causes, survival disease, survival other
// Each is 8 bytes (IEEE 754, little-endian), so a cell takes 88 bytes.
namespace {

void WriteCell(KqIO &file, const TResult &cell)
{
    for (double value :
         {cell.upperDying, cell.lowerDying, cell.upperDeveloping, cell.lowerDeveloping,
          cell.numeratorDeveloping, cell.denominatorDeveloping, cell.numeratorDying,
          cell.denominatorDying, cell.survivalAll, cell.survivalDisease, cell.survivalOther})
        file.WriteDouble(value);
}

void ReadCell(KqIO &file, TResult &cell)
{
    for (double *value :
         {&cell.upperDying, &cell.lowerDying, &cell.upperDeveloping, &cell.lowerDeveloping,
          &cell.numeratorDeveloping, &cell.denominatorDeveloping, &cell.numeratorDying,
          &cell.denominatorDying, &cell.survivalAll, &cell.survivalDisease, &cell.survivalOther})
        *value = file.ReadDouble();
}

} // namespace

void TResultMatrix::WriteToFile(KqIO &file) const
{
    KqWithCallpath("WriteToFile(KqIO &)", kClassName, [&] {
        m_label.Write(file);
        m_searchString.Write(file);
        file.WriteBool(m_dataFound);
        if (!m_dataFound)
            return;
        for (const KqVector<TResult> &row : m_results)
            for (const TResult &cell : row)
                WriteCell(file, cell);
    });
}

void TResultMatrix::ReadFromFile(KqIO &file, RawDataSource *source)
{
    KqWithCallpath("ReadFromFile(KqIO &)", kClassName, [&] {
        m_label.Read(file);
        KqString searchString;
        searchString.Read(file);
        SetSearchString(searchString, source);
        // The stored flag holds, whatever the source reports today.
        m_dataFound = file.ReadBool();

        ProgressSink &progress = ProgressSink::Current();
        progress.SetSubLabelColor(m_dataFound);
        progress.SetSubLabel(m_label);
        if (!m_dataFound) {
            progress.Skip();
            return;
        }
        for (KqVector<TResult> &row : m_results) {
            for (TResult &cell : row)
                ReadCell(file, cell);
            progress.Step();
        }
    });
}

// Gives the memory back; swapping with an empty vector cannot throw, so this
// is safe on the way out of an exception.
void TResultMatrix::ClearWorkState()
{
    for (StalePoints &stale : m_stale) {
        std::vector<char>().swap(stale.flag);
        std::vector<int32_t>().swap(stale.points);
    }
    std::vector<int32_t>().swap(m_pointsToCompute);
    for (std::vector<double> *v : {&m_coarseAges,    &m_fineAges,      &m_coarseIncidence,
                                   &m_coarseDisease, &m_coarseOther,   &m_coarseTotal,
                                   &m_fineIncidence, &m_fineDisease,   &m_fineOther,
                                   &m_fineTotal,     &m_survDisease,   &m_survOther,
                                   &m_survAll,       &m_cumDeveloping, &m_cumDevelopingAlone,
                                   &m_cumDying,      &m_atDeveloping,  &m_atDevelopingAlone,
                                   &m_atDying,       &m_atSurvDisease, &m_atSurvOther,
                                   &m_atSurvAll,     &m_decayDisease,  &m_decayOther,
                                   &m_decayAll,      &m_integralAll,   &m_integralDisease}) {
        std::vector<double>().swap(*v);
    }
    for (std::vector<int32_t> *v :
         {&m_counts, &m_steps, &m_fineStart, &m_fineIndex, &m_coarseIndex}) {
        std::vector<int32_t>().swap(*v);
    }
    std::vector<DecayMemo>().swap(m_decayMemo);
    std::vector<FineMemo>().swap(m_fineMemo);
    std::vector<uint8_t>().swap(m_fineMemoNext);
}
