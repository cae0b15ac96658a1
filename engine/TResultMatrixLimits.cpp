// The confidence limits of the life-table engine. They treat every count
// as a Poisson variable: the variance of an estimate sums, over the counts,
// the count times the squared change of the estimate when the count grows
// by one; the limits are those of a gamma distribution with that mean and
// variance. The upper limit is taken at the most unfavourable change of one
// count by one. For its variance the incremental evaluation pmaj
// recomputes, from the current work state, only what one changed count can
// touch, so the order of the evaluations matters and is kept as laid out
// below. The evaluations themselves are those of TResultMatrix.cpp, so that
// every estimate here has the bits of the full evaluation's.

#include "engine/TResultMatrix.h"

#include "engine/ChiSquareQuantile.h"
#include "engine/ProgressSink.h"
#include "engine/TResultMatrixEstimate.h"
#include "kq/core/KqException.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace {

const char *const kClassName = "TResultMatrix";

using result_matrix_detail::Estimate;

// A work table shaped like the result triangle: row j with n - j entries.
template <class T> std::vector<std::vector<T>> MakeWorkTriangle(int32_t n, const T &value)
{
    std::vector<std::vector<T>> triangle;
    triangle.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        triangle.emplace_back(static_cast<size_t>(n - i), value);
    return triangle;
}

// Limits at a gamma distribution of this mean and variance: variance /
// (2 mean) times the chi-square quantile with 2 mean^2 / variance degrees
// of freedom. With a zero mean or variance the scale is 0, so the quantile's
// failure value -1e30 comes out as a (negative) zero.
double GammaLimit(double probability, double mean, double variance)
{
    const double shape = variance == 0.0 ? 0.0 : mean * mean / variance;
    const double scale = mean == 0.0 ? 0.0 : variance / mean;
    return ChiSquareQuantile(probability, 2.0 * shape) * scale * 0.5;
}

} // namespace

TResultMatrix::LimitTables::LimitTables(int32_t n)
    : plus(MakeWorkTriangle(n, EstimatePair())), minus(MakeWorkTriangle(n, EstimatePair())),
      cells(MakeWorkTriangle(n, Cell()))
{
}

// The incremental evaluation of cell (j, k) after count g changed: from the
// current work state it recomputes only the hazard family of g (with total
// mortality for deaths), from one coarse point below the count's row up to
// the cell's end. Counts of one family must therefore be evaluated in
// ascending order, each undoing what the one before left in the state.
TResultMatrix::EstimatePair TResultMatrix::pmaj(int32_t j, int32_t k, int32_t g)
{
    return KqWithCallpath("pmaj(const short, const short, const short)", kClassName, [&] {
        const int32_t n = NumRows();
        const int32_t E = m_coarseIndex[k];
        const int32_t q = RowOfCount(g);

        const unsigned families = FamiliesOf(k, g);
        const int32_t lastCoarse = m_coarseAges[E] == kOpenAge ? E - 1 : E;
        // Within a cell the fine intervals up to the cell's end always hold
        // the hazards of the coarse points they lie between, so only those
        // next to a point that changes now need new hazards.
        int32_t firstChanged = n + 2, lastChanged = -1;
        // Of the points from q - 1 on, only the stale ones can change; point
        // 0 and the points past the last row are computed as they come.
        const int32_t firstPoint = std::max(q - 1, 0);
        std::vector<int32_t> &points = m_pointsToCompute;
        points.clear();
        if (firstPoint == 0)
            points.push_back(0);
        TakeStalePoints(families, firstPoint, lastCoarse, points);
        for (int32_t i = std::max(firstPoint, n + 1); i <= lastCoarse; ++i)
            points.push_back(i);
        std::sort(points.begin(), points.end());
        points.erase(std::unique(points.begin(), points.end()), points.end());
        for (int32_t i : points) {
            if (ComputeCoarsePoint(i, families)) {
                firstChanged = std::min(firstChanged, i);
                lastChanged = i;
            }
        }
        if (CopyToLastCoarsePoint(families)) {
            firstChanged = std::min(firstChanged, n + 1);
            lastChanged = n + 1;
        }

        const int32_t lastFine = m_fineIndex[k];
        if (lastFine > 0)
            ComputeFinePoints(std::max(q - 1, 1), lastFine, families, firstChanged, lastChanged);

        ComputeOutputValues(j, ValuesAt(families, true));
        ComputeOutputValues(k, ValuesAt(families, false));
        return CellEstimates(j, k);
    });
}

unsigned TResultMatrix::FamiliesOf(int32_t k, int32_t g) const
{
    unsigned families;
    if (m_coarseIndex[k] < NumRows() + 1) {
        if (g < m_diseaseStart)
            families = kIncidence;
        else if (g < m_otherStart)
            families = kDisease | kTotal;
        else
            families = kOther | kTotal;
    } else {
        // The cell runs to the open age, which every hazard reaches.
        families = kAllFamilies;
    }
    if (m_absenceOfOtherCauses)
        families &= ~static_cast<unsigned>(kOther);
    return families;
}

unsigned TResultMatrix::ValuesAt(unsigned families, bool start)
{
    unsigned values = kAtDeveloping;
    if (families & (kIncidence | kDisease))
        values |= kAtDevelopingAlone;
    if (families & kTotal)
        values |= kAtDying | kAtSurvAll;
    if (start && (families & kDisease))
        values |= kAtSurvDisease;
    if (families & kOther)
        values |= kAtSurvOther;
    return values;
}

// Every count in turn grows by one (and a death count also shrinks by one):
// the squared changes of the estimates sum to the variances, and the
// largest perturbed estimate of each cell, with the change that gave it, is
// kept for the upper limit.
void TResultMatrix::VariancePass(LimitTables &tables, int32_t lastCoarse, int32_t lastFine)
{
    const int32_t N = m_numOutputAges;
    const int32_t P = NumVariedCounts();
    const int32_t *counts = m_counts.data();
    // The estimates at the counts as they are, which every count's change
    // is measured against.
    std::vector<std::vector<EstimatePair>> estimates(static_cast<size_t>(N));
    for (int32_t j = 0; j <= N - 2; ++j) {
        estimates[j].resize(static_cast<size_t>(N - j));
        for (int32_t c = 1; c <= N - 1 - j; ++c) {
            estimates[j][c] = {m_results[j][c].GetEstimate(kProbDeveloping),
                               m_results[j][c].GetEstimate(kProbDying)};
        }
    }
    // Each evaluation is a full one: it follows a full evaluation, whose
    // fine hazards stand for every interval but those next to the one or
    // two coarse points that the changed count moves.
    auto evaluate = [&](PairTriangle &pairs) {
        EvaluateWorkState(lastCoarse, lastFine, true);
        FillEstimates(2, m_results, pairs);
    };
    for (int32_t g = 0; g < P; ++g) {
        ChangeCount(g, 1);
        evaluate(tables.plus);
        ChangeCount(g, -1);
        const bool death = g >= m_diseaseStart;
        if (death) {
            if (counts[g] == 0) {
                evaluate(tables.minus);
            } else {
                ChangeCount(g, -1);
                evaluate(tables.minus);
                ChangeCount(g, 1);
            }
        }

        const double x = counts[g];
        for (int32_t j = 0; j <= N - 2; ++j) {
            const std::vector<EstimatePair> &at = estimates[j];
            const std::vector<EstimatePair> &plus = tables.plus[j];
            const std::vector<EstimatePair> &minus = tables.minus[j];
            std::vector<LimitTables::Cell> &cells = tables.cells[j];
            for (int32_t c = 1; c <= N - 1 - j; ++c) {
                LimitTables::Cell &cell = cells[c];
                const double p0 = at[c].developing;
                const double p1 = at[c].dying;
                const double up0 = plus[c].developing - p0;
                cell.varDeveloping += x * (up0 * up0);
                if (death) {
                    const double up1 = plus[c].dying - p1;
                    cell.varDying += x * (up1 * up1);
                }
                if (plus[c].developing > cell.maxDeveloping) {
                    cell.maxDeveloping = plus[c].developing;
                    cell.countDeveloping = g;
                    cell.directionDeveloping = 1;
                }
                if (plus[c].dying > cell.maxDying) {
                    cell.maxDying = plus[c].dying;
                    cell.countDying = g;
                    cell.directionDying = 1;
                }
                if (death) {
                    if (minus[c].developing > cell.maxDeveloping) {
                        cell.maxDeveloping = minus[c].developing;
                        cell.countDeveloping = g;
                        cell.directionDeveloping = -1;
                    }
                    if (minus[c].dying > cell.maxDying) {
                        cell.maxDying = minus[c].dying;
                        cell.countDying = g;
                        cell.directionDying = -1;
                    }
                }
            }
        }
    }
}

void TResultMatrix::LowerLimits(LimitTables &tables)
{
    const int32_t N = m_numOutputAges;
    const double z = (1.0 - m_confidenceLevel) * 0.5;
    const int32_t *counts = m_counts.data();
    for (int32_t j = 0; j <= N - 2; ++j) {
        const std::span<TResult> results(m_results[j]);
        std::vector<LimitTables::Cell> &cells = tables.cells[j];
        for (int32_t c = 1; c <= N - 1 - j; ++c) {
            TResult &result = results[c];
            LimitTables::Cell &cell = cells[c];
            result.lowerDeveloping =
                GammaLimit(z, result.GetEstimate(kProbDeveloping), cell.varDeveloping);
            result.lowerDying = GammaLimit(z, result.GetEstimate(kProbDying), cell.varDying);
            // A count is never taken below 0.
            if (cell.directionDying == -1 && counts[cell.countDying] == 0)
                cell.directionDying = 0;
            if (cell.directionDeveloping == -1 && counts[cell.countDeveloping] == 0)
                cell.directionDeveloping = 0;
        }
    }
}

// The variance at the most unfavourable change: with that change applied,
// every count whose row can reach the cell grows by one in turn and the
// cell is evaluated incrementally. The followers' variances are taken on
// the way (see CanFollow).
void TResultMatrix::VaryCounts(int32_t j, int32_t k, int32_t first, int32_t end, bool developing,
                               bool dying, const LimitTables &tables, double &varDeveloping,
                               double &varDying, std::vector<DevelopingTerm> *terms,
                               std::span<Follower> followers)
{
    const int32_t n = NumRows();
    const int32_t E = m_coarseIndex[k];
    const std::vector<LimitTables::Cell> &cells = tables.cells[j];
    const int32_t *counts = m_counts.data();
    // The cumulatives that neither estimate read here needs are not carried:
    // every evaluation of the cell starts the ones it needs again from point
    // 0, and the next cell starts from the restored work state.
    struct CarryOnly
    {
        TResultMatrix &matrix;
        ~CarryOnly() { matrix.m_carried = kCarryDeveloping | kCarryDying; }
    } carryOnly{*this};
    m_carried = (developing ? kCarryDeveloping : 0u) | (dying ? kCarryDying : 0u);
    // Adds what the estimates of cell (j, to) under count g's change give.
    // An evaluation that does not recompute the other-cause hazards reads
    // the survival from other causes at the start age as it stands.
    auto add = [&](int32_t to, const EstimatePair &r, int32_t g, bool withSurvival,
                   std::vector<DevelopingTerm> *into, double &toDying) {
        const LimitTables::Cell &cell = cells[to - j];
        const double x = counts[g];
        if (developing) {
            if (into) {
                into->push_back({x, r.developing, m_atDeveloping[to] - m_atDeveloping[j],
                                 1.0 - m_atDevelopingAlone[j], withSurvival});
            } else {
                const double d0 = r.developing - cell.maxDeveloping;
                varDeveloping += x * (d0 * d0);
            }
        }
        if (dying && g >= m_diseaseStart) {
            const double d1 = r.dying - cell.maxDying;
            toDying += x * (d1 * d1);
        }
    };
    for (int32_t g = first; g < end; ++g) {
        const int32_t q = RowOfCount(g);
        if (q > E)
            continue; // its change cannot reach the cell
        ChangeCount(g, 1);
        const EstimatePair r = pmaj(j, k, g);
        ChangeCount(g, -1);
        const unsigned families = FamiliesOf(k, g);
        const bool withSurvival = !(families & kOther);
        add(k, r, g, withSurvival, terms, varDying);
        if (!followers.empty()) {
            const unsigned atEnd = ValuesAt(families, false);
            for (Follower &follower : followers) {
                // A follower ending in the cell's coarse interval evaluates
                // as the cell does. One ending before it reads every count
                // of rows before its end's interval here; the count of that
                // interval's row, whose changed point its own evaluation
                // leaves as the work state began, it reads once the next
                // row's evaluation has put that point back.
                int32_t counted = g;
                if (follower.end != E && q >= follower.end) {
                    if (q != follower.end + 1)
                        continue;
                    counted = g - 1;
                }
                ComputeOutputValues(follower.k, atEnd);
                add(follower.k, CellEstimates(j, follower.k), counted, withSurvival,
                    follower.developing, follower.varDying);
            }
        }
        // The change of a count of row E lands on a coarse point that this
        // cell's evaluation does not recompute, except at point 0; and when
        // the cell ends beyond the last row's point, the last row's change
        // stays in the points up to the cell's end. Either way the family's
        // hazards go back to the restored counts here, so that the next
        // family starts from a clean state.
        if (q == E || (E == n && q == n - 1)) {
            pmaj(j, k, g);
            // Followers ending in the cell's interval form their values at
            // the end age here too, as their own evaluations would: the
            // cells that start at that age read what is left there.
            for (const Follower &follower : followers) {
                if (follower.end == E)
                    ComputeOutputValues(follower.k, ValuesAt(families, false));
            }
        }
    }
}

// Whether the evaluations of a cell can be read from those of a longer cell
// of the same start age (the leader), which end at or beyond its end. Both
// start from the same work state and apply the same changes; up to the
// cell's end they then recompute the same points and carry the same values
// in the same order, so the values at the cell's end are its own to the
// bit. Only where the leader goes on past the cell's end interval do they
// part: the cell's own evaluation never recomputes the coarse point after
// its end interval, which keeps the value of the restored work state. That
// is the leader's value too once the next row's evaluation has put it back,
// unless one of the most unfavourable changes lies in the row that gives
// that point.
bool TResultMatrix::CanFollow(const LimitTables::Cell &leader, int32_t leaderEnd,
                              const LimitTables::Cell &cell, int32_t cellEnd) const
{
    const int32_t n = NumRows();
    if (leaderEnd >= n + 1 || cellEnd > leaderEnd)
        return false; // a cell to the open age recomputes every family
    if (cell.countDeveloping != leader.countDeveloping ||
        cell.directionDeveloping != leader.directionDeveloping ||
        cell.countDying != leader.countDying || cell.directionDying != leader.directionDying)
        return false;
    if (cellEnd == leaderEnd)
        return true;
    // Away from point 0 and from the last rows, whose evaluations recompute
    // points of their own; and with a next row for the leader to evaluate.
    return cellEnd >= 2 && cellEnd <= n - 2 && RowOfCount(cell.countDeveloping) != cellEnd &&
           RowOfCount(cell.countDying) != cellEnd;
}

const std::array<TResultMatrix::WorkStateCopy::Array, 4> TResultMatrix::WorkStateCopy::kCoarse{
    &TResultMatrix::m_coarseIncidence, &TResultMatrix::m_coarseDisease,
    &TResultMatrix::m_coarseOther, &TResultMatrix::m_coarseTotal};
const std::array<TResultMatrix::WorkStateCopy::Array, 15> TResultMatrix::WorkStateCopy::kFine{
    &TResultMatrix::m_fineIncidence,
    &TResultMatrix::m_fineDisease,
    &TResultMatrix::m_fineOther,
    &TResultMatrix::m_fineTotal,
    &TResultMatrix::m_survDisease,
    &TResultMatrix::m_survOther,
    &TResultMatrix::m_survAll,
    &TResultMatrix::m_cumDeveloping,
    &TResultMatrix::m_cumDevelopingAlone,
    &TResultMatrix::m_cumDying,
    &TResultMatrix::m_decayDisease,
    &TResultMatrix::m_decayOther,
    &TResultMatrix::m_decayAll,
    &TResultMatrix::m_integralAll,
    &TResultMatrix::m_integralDisease};

TResultMatrix::WorkStateCopy::WorkStateCopy(const TResultMatrix &m)
{
    for (size_t a = 0; a < kCoarse.size(); ++a)
        m_coarse[a] = m.*kCoarse[a];
    for (size_t a = 0; a < kFine.size(); ++a)
        m_fine[a] = m.*kFine[a];
    m_counts = m.m_counts;
    m_stale = m.m_stale;
}

void TResultMatrix::WorkStateCopy::RestoreTo(TResultMatrix &m, int32_t fineEnd) const
{
    for (size_t a = 0; a < kCoarse.size(); ++a)
        std::copy(m_coarse[a].begin(), m_coarse[a].end(), (m.*kCoarse[a]).begin());
    for (size_t a = 0; a < kFine.size(); ++a)
        std::copy_n(m_fine[a].begin(), fineEnd, (m.*kFine[a]).begin());
    // The points put back stand for the counts of the copy: stale where
    // they were then, when the counts are those again.
    if (m.m_counts == m_counts)
        m.m_stale = m_stale;
    else
        m.MarkAllPointsStale();
}

void TResultMatrix::UpperLimits(LimitTables &tables, int32_t lastCoarse, int32_t lastFine)
{
    const int32_t N = m_numOutputAges;
    const int32_t P = NumVariedCounts();
    const double z = (1.0 - m_confidenceLevel) * 0.5;
    // Every cell starts from the full evaluation at the counts as they are,
    // which is the same for every cell: it is made once, and each cell
    // after the first gets back what the one before changed.
    pmaj_all(1, lastCoarse, lastFine, m_results, tables.plus);
    const WorkStateCopy start(*this);
    int32_t changedEnd = 0;
    // By end age, for one start age: the terms of the variance of
    // developing, the upper limit of dying, the cell that led the cell's
    // evaluations, and the survival from other causes at the start age
    // that a leader's evaluations leave.
    std::vector<std::vector<DevelopingTerm>> terms(static_cast<size_t>(N));
    std::vector<double> upperDying(static_cast<size_t>(N));
    std::vector<int32_t> leaderOf(static_cast<size_t>(N));
    std::vector<double> survivalLeft(static_cast<size_t>(N));
    std::vector<Follower> followers;
    for (int32_t j = 0; j <= N - 2; ++j) {
        // The survival from other causes at the start age that the first
        // cell's evaluations read where they leave it as it stands.
        const double survivalBefore = m_atSurvOther[j];
        for (int32_t k = j + 1; k <= N - 1; ++k) {
            terms[k].clear();
            leaderOf[k] = -1;
            upperDying[k] = m_results[j][k - j].upperDying;
        }
        // The longest cells lead, each taking along the shorter cells that
        // can follow it.
        for (int32_t k = N - 1; k > j; --k) {
            if (leaderOf[k] >= 0)
                continue;
            leaderOf[k] = k;
            const LimitTables::Cell &cell = tables.cells[j][k - j];
            const int32_t E = m_coarseIndex[k];
            followers.clear();
            for (int32_t f = k - 1; f > j; --f) {
                if (leaderOf[f] < 0 &&
                    CanFollow(cell, E, tables.cells[j][f - j], m_coarseIndex[f])) {
                    followers.push_back(Follower{f, m_coarseIndex[f], &terms[f], 0.0});
                    leaderOf[f] = k;
                }
            }
            double varDeveloping = 0.0;
            double varDying = 0.0;
            const bool shared = m_dbIncludesIncidence && cell.countDying == cell.countDeveloping &&
                                cell.directionDying == cell.directionDeveloping;
            // The followers' upper limits of dying, which a pass sets as the
            // cell's.
            auto setFollowers = [&] {
                for (const Follower &follower : followers) {
                    upperDying[follower.k] = GammaLimit(
                        1.0 - z, tables.cells[j][follower.k - j].maxDying, follower.varDying);
                }
            };

            start.RestoreTo(*this, changedEnd);
            // An incremental evaluation of the cell changes fine points up
            // to the cell's end only, and point 0.
            changedEnd = std::min(m_fineIndex[k], static_cast<int32_t>(m_fineAges.size()) - 2) + 1;
            if (m_dbIncludesIncidence) {
                ChangeCount(cell.countDeveloping, cell.directionDeveloping);
                VaryCounts(j, k, 0, P, true, shared, tables, varDeveloping, varDying, &terms[k],
                           followers);
                if (shared) {
                    upperDying[k] = GammaLimit(1.0 - z, cell.maxDying, varDying);
                    setFollowers();
                }
                ChangeCount(cell.countDeveloping, -cell.directionDeveloping);
            }
            if (!shared) {
                // Goes on from the state the developing pass left.
                ChangeCount(cell.countDying, cell.directionDying);
                VaryCounts(j, k, m_diseaseStart, P, false, true, tables, varDeveloping, varDying,
                           nullptr, followers);
                upperDying[k] = GammaLimit(1.0 - z, cell.maxDying, varDying);
                setFollowers();
                ChangeCount(cell.countDying, -cell.directionDying);
            }
            survivalLeft[k] = m_atSurvOther[j];
        }

        // The cells in order: each reads the survival from other causes
        // that the cell before it left, which is its leader's (the
        // evaluations of a cell and of its leader leave the same values at
        // the start age). Without other causes it never changes.
        double survival = survivalBefore;
        for (int32_t k = j + 1; k <= N - 1; ++k) {
            TResult &result = m_results[j][k - j];
            if (m_dbIncludesIncidence) {
                const LimitTables::Cell &cell = tables.cells[j][k - j];
                double varDeveloping = 0.0;
                for (const DevelopingTerm &term : terms[k]) {
                    const double estimate = term.withSurvival
                                                ? Estimate(term.numerator, term.alone * survival)
                                                : term.estimate;
                    const double d0 = estimate - cell.maxDeveloping;
                    varDeveloping += term.count * (d0 * d0);
                }
                result.upperDeveloping = GammaLimit(1.0 - z, cell.maxDeveloping, varDeveloping);
            }
            result.upperDying = upperDying[k];
            if (!m_absenceOfOtherCauses)
                survival = survivalLeft[leaderOf[k]];
            ProgressSink::Current().Step();
        }
    }
}
