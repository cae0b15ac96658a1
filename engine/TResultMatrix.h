// Everything the life-table engine knows about one cohort selection: the
// selection, its input rows, the output ages and options, and the triangle
// of results for every pair of output ages. Calculate turns rows into
// results; the session file stores and restores the results.
#pragma once

#include "engine/OutputAgeStruct.h"
#include "engine/RawDataStruct.h"
#include "engine/TResult.h"
#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class KqIO;
class RawDataSource;

class TResultMatrix
{
public:
    // Loads the rows of the selection from the source (the current database)
    // and lays out an empty result triangle. The caller sets both options
    // (SetAbsenceOfOtherCauses, SetCalculateCI) before Calculate.
    TResultMatrix(const OutputAgeStruct &outputAges, RawDataSource *source, int16_t cohortNumber,
                  const KqString &searchString);
    // Copies everything but the work state of a calculation.
    TResultMatrix(const TResultMatrix &other);
    TResultMatrix &operator=(const TResultMatrix &) = delete;
    ~TResultMatrix() = default;

    // A deep copy owned by the caller.
    std::unique_ptr<TResultMatrix> Clone() const;

    // Stores the statement and, unless it is empty, loads its rows from the
    // source; a source whose last age group is closed gets one more row
    // beyond its end.
    void SetSearchString(const KqString &searchString, RawDataSource *source);
    // With the flag set, other causes of death are taken to be absent.
    bool SetAbsenceOfOtherCauses(bool absence);
    // Whether Calculate computes confidence limits, and at which level (a
    // fraction: 0.95 for 95%).
    void SetCalculateCI(bool calculate, double level);

    // Fills the result triangle from the rows: the estimates of every cell
    // and, when asked for, their confidence limits. Steps the progress sink
    // once per start age, and once per cell for the limits. The work state
    // is released however it ends, a cancel or an error included.
    //
    // The upper limits of a cell that ends before the open age come from the
    // incremental evaluation, which recomputes only the hazards one changed
    // count can reach up to the cell's end and reads every other value from
    // what the evaluations before it stored, in the order the method lays
    // out. They therefore differ from a fresh evaluation of the changed
    // counts (by up to a percent or two); cells that end at the open age,
    // where every hazard is recomputed, and all lower limits agree with one.
    void Calculate();

    // The matrix's record in a session file: label, search statement, the
    // data-found flag and, with data, every cell of the triangle. The reader
    // must have been built with the writer's output ages (the record holds
    // no count of cells) and an empty search statement; reading loads the
    // rows through the stored statement from the source.
    void WriteToFile(KqIO &file) const;
    void ReadFromFile(KqIO &file, RawDataSource *source);

    // The age that stands for "no upper end": an open last output interval,
    // an open last age group, the last point of every age grid.
    static constexpr double kOpenAge = ::kOpenAge;

    // The label of its combination: the selected values' labels joined by
    // " / ".
    void SetLabel(const std::string &label) { m_label = label.c_str(); }

    // What lasts for the matrix's whole life.
    // The output ages, ending with kOpenAge.
    std::span<const double> OutputAges() const { return m_outputAges; }
    // The output ages as the caller gave them: without the open end the
    // matrix appended to finite ages.
    std::span<const double> GivenOutputAges() const
    {
        const size_t appended = m_lastIntervalOpen || m_outputAges.empty() ? 0 : 1;
        return OutputAges().first(m_outputAges.size() - appended);
    }
    // The caller's ages already ended with kOpenAge.
    bool LastIntervalOpen() const { return m_lastIntervalOpen; }
    // kOpenAge included.
    int16_t NumOutputAges() const { return m_numOutputAges; }
    // An AgeIntervalKind, with the first and last age and the interval size
    // of the OutputAgeStruct.
    int16_t OutputKind() const { return m_outputKind; }
    double FirstAge() const { return m_firstAge; }
    double LastAge() const { return m_lastAge; }
    double IntervalSize() const { return m_intervalSize; }
    int16_t CohortNumber() const { return m_cohortNumber; }
    // The input rows of the selection.
    const KqVector<RawDataStruct> &Rows() const { return m_rows; }
    bool DataFound() const { return m_dataFound; }
    std::string Label() const { return m_label.GetCString(); }
    std::string SearchString() const { return m_searchString.GetCString(); }
    // Row i holds NumOutputAges() - i cells; cell c of row i (c from 1) runs
    // from output age i to output age i + c. Cell 0 and the last row are
    // never computed.
    const KqVector<KqVector<TResult>> &Results() const { return m_results; }
    bool AbsenceOfOtherCauses() const { return m_absenceOfOtherCauses; }
    bool CalculateCI() const { return m_calculateCI; }
    bool DbIncludesIncidence() const { return m_dbIncludesIncidence; }
    bool DbUsesRates() const { return m_dbUsesRates; }
    // A fraction, as SetCalculateCI took it.
    double ConfidenceLevel() const { return m_confidenceLevel; }

private:
    KqVector<double> m_outputAges;   // ends with kOpenAge
    bool m_lastIntervalOpen = false; // the caller's ages already ended with kOpenAge
    int16_t m_numOutputAges = 0;     // kOpenAge included
    int16_t m_outputKind = 0;
    double m_firstAge = 0.0;
    double m_lastAge = 0.0;
    double m_intervalSize = 0.0;
    int16_t m_cohortNumber = 0;
    KqVector<RawDataStruct> m_rows;
    bool m_dataFound = false;
    KqString m_label;
    KqString m_searchString;
    // Row i holds m_numOutputAges - i cells; cell c of row i (c from 1) runs
    // from output age i to output age i + c. Cell 0 and the last row are
    // never computed.
    KqVector<KqVector<TResult>> m_results;
    bool m_absenceOfOtherCauses = false;
    bool m_calculateCI = false;
    bool m_dbIncludesIncidence = false;
    bool m_dbUsesRates = false;
    double m_confidenceLevel = 0.0;

    friend class TResultMatrixTestAccess;
    // Hand-made matrices of tests.
    friend struct TResultMatrixEdit;

    // The two estimates of one cell under some change of the counts.
    struct EstimatePair
    {
        double developing = 0.0;
        double dying = 0.0;
    };
    using PairTriangle = std::vector<std::vector<EstimatePair>>;

    // The local tables of one calculation with confidence limits, shaped
    // like the result triangle.
    struct LimitTables
    {
        // Per cell: the variances, the largest perturbed estimates, the
        // count that gave each, and the direction of that change (1 one
        // more, -1 one fewer, 0 none).
        struct Cell
        {
            double varDeveloping = 0.0;
            double varDying = 0.0;
            double maxDeveloping = 0.0;
            double maxDying = 0.0;
            int32_t countDeveloping = 0;
            int32_t countDying = 0;
            int8_t directionDeveloping = 0;
            int8_t directionDying = 0;
        };

        explicit LimitTables(int32_t n);

        PairTriangle plus;  // estimates with one count grown by one
        PairTriangle minus; // estimates with one death count shrunk by one
        std::vector<std::vector<Cell>> cells;
    };

    // The coarse points of one hazard family whose hazards may differ from
    // what its counts give now: a count of the family moved after the point
    // was last computed. An incremental evaluation recomputes only those
    // (and point 0, and any point past the last row, as always): every other
    // point of its range would come out bit for bit as it stands, the total
    // hazard included, which is always formed with the disease and other
    // hazards of its point.
    struct StalePoints
    {
        std::vector<char> flag; // by point
        std::vector<int32_t> points;
    };
    // The families with counts of their own: incidence, disease, other.
    static constexpr size_t kCountFamilies = 3;

    // What a full evaluation leaves in the coarse and fine arrays, kept to
    // be put back.
    class WorkStateCopy
    {
    public:
        explicit WorkStateCopy(const TResultMatrix &m);
        // Puts back the coarse points and fine points 0 to fineEnd - 1.
        void RestoreTo(TResultMatrix &m, int32_t fineEnd) const;

    private:
        using Array = std::vector<double> TResultMatrix::*;
        // The coarse arrays and the fine ones.
        static const std::array<Array, 4> kCoarse;
        static const std::array<Array, 15> kFine;
        std::array<std::vector<double>, 4> m_coarse;
        std::array<std::vector<double>, 15> m_fine;
        // The counts the coarse points stand for, and which of them were
        // stale, when the copy was made.
        std::vector<int32_t> m_counts;
        std::array<StalePoints, kCountFamilies> m_stale;
    };

    // Moves count g, and marks the points its row gives stale in its
    // family: every change of a count goes through here.
    void ChangeCount(int32_t g, int32_t delta);
    void MarkAllPointsStale();
    // Takes the stale points within first..last out of the families given.
    void TakeStalePoints(unsigned families, int32_t first, int32_t last,
                         std::vector<int32_t> &into);

    // Hazard families, as bits: which quantities an evaluation recomputes.
    enum : unsigned { kIncidence = 1, kDisease = 2, kOther = 4, kTotal = 8, kAllFamilies = 15 };

    // The steps of a calculation.
    void PrepareGrids();
    void CheckRowAges() const;
    void CheckOutputAges() const;
    void pmaj_all(char mode, int32_t lastCoarse, int32_t lastFine,
                  KqVector<KqVector<TResult>> &results, PairTriangle &pairs);
    // The work state at the current counts, up to the given points. With
    // nextToChanges, the fine hazards are recomputed only next to the coarse
    // points whose hazards changed, which gives a full evaluation's bits
    // where a full evaluation left the state before.
    void EvaluateWorkState(int32_t lastCoarse, int32_t lastFine, bool nextToChanges);
    // The values at every output age, and from them the estimates of the
    // result triangle (mode 0) or the pair triangle (mode 2).
    void FillEstimates(char mode, KqVector<KqVector<TResult>> &results, PairTriangle &pairs);
    EstimatePair pmaj(int32_t j, int32_t k, int32_t g);
    void VariancePass(LimitTables &tables, int32_t lastCoarse, int32_t lastFine);
    void LowerLimits(LimitTables &tables);
    void UpperLimits(LimitTables &tables, int32_t lastCoarse, int32_t lastFine);
    // A cell of the start age of a longer cell with the same most
    // unfavourable changes, whose evaluations the longer cell's give on the
    // way: its end age's values are read from the longer cell's work state.
    // One evaluation's term of the variance of developing, kept to be summed
    // once the survival from other causes at the start age that it reads
    // is known (see UpperLimits): with `numerator` and `alone` (1 less the
    // cumulative without other causes) the estimate is formed then;
    // otherwise it is `estimate`.
    struct DevelopingTerm
    {
        double count;
        double estimate;
        double numerator;
        double alone;
        bool withSurvival;
    };
    struct Follower
    {
        int32_t k = 0;
        int32_t end = 0; // the coarse index of its end age
        std::vector<DevelopingTerm> *developing = nullptr;
        double varDying = 0.0;
    };
    // Without `terms` the developing variance is summed into varDeveloping
    // at once.
    void VaryCounts(int32_t j, int32_t k, int32_t first, int32_t end, bool developing, bool dying,
                    const LimitTables &tables, double &varDeveloping, double &varDying,
                    std::vector<DevelopingTerm> *terms, std::span<Follower> followers);
    bool CanFollow(const LimitTables::Cell &leader, int32_t leaderEnd,
                   const LimitTables::Cell &cell, int32_t cellEnd) const;
    // The hazard families that the evaluation of a cell ending at output age
    // k recomputes for a change of count g, and the values it then forms at
    // the cell's start or end age.
    unsigned FamiliesOf(int32_t k, int32_t g) const;
    static unsigned ValuesAt(unsigned families, bool start);
    void ClearWorkState();

    // The pieces that the full and the incremental evaluation share, so
    // that both give the same bits.
    // Both return whether a hazard they set took a new value.
    bool ComputeCoarsePoint(int32_t i, unsigned families);
    bool CopyToLastCoarsePoint(unsigned families);
    // The coarse points from firstChanged to lastChanged are the only ones
    // whose hazards may differ from those the fine intervals were last
    // computed from; a fine interval between two other points keeps its
    // hazards, and only survival and the cumulatives are carried across it.
    void ComputeFinePoints(int32_t firstInterval, int32_t lastFine, unsigned families,
                           int32_t firstChanged, int32_t lastChanged);
    // Decay(h, t), remembered by its exponent's bits: the incremental
    // evaluations of every cell recompute the same few hazards near each
    // varied count, and the exponential is most of their cost.
    double RememberedDecay(double h, double t);
    // Sizes the memory of fine hazards to the grid, every entry true.
    void PrepareFineMemo();
    // The hazards, decay factors and integrals of coarse interval l's fine
    // points up to last.
    void ComputeFineHazards(int32_t l, int32_t last, unsigned families);
    // Survival and the cumulatives of the fine points first to last.
    void CarryFinePoints(int32_t first, int32_t last, unsigned families);
    // What CarryFinePoints carries besides survival: the cumulatives of
    // developing (and the survival from the disease alone), of dying.
    enum : unsigned { kCarryDeveloping = 16, kCarryDying = 32 };
    // Bits of ComputeOutputValues: which values at an output age to form.
    enum : unsigned {
        kAtDeveloping = 1,
        kAtDevelopingAlone = 2,
        kAtDying = 4,
        kAtSurvDisease = 8,
        kAtSurvOther = 16,
        kAtSurvAll = 32,
        kAtAll = 63
    };
    void ComputeOutputValues(int32_t o, unsigned values);
    EstimatePair CellEstimates(int32_t j, int32_t k) const;
    int32_t NumRows() const { return static_cast<int32_t>(m_rows.size()); }
    int32_t NumVariedCounts() const;
    int32_t RowOfCount(int32_t g) const;

    // Work state of Calculate; empty outside it. Indexes are 32-bit, so an
    // age grid reaching to the open age (two fine points a year up to a
    // million years) still fits. Plain vectors, sized once by PrepareGrids
    // from the rows and the output ages: every index the loops form lies
    // within those sizes by construction, so the inner loops index them
    // without a range test.
    std::vector<double> m_coarseAges;      // g(0) .. g(n+1)
    std::vector<double> m_fineAges;        // f(0) .. f(M)
    std::vector<int32_t> m_counts;         // incidence, disease deaths, other deaths
    std::vector<double> m_coarseIncidence; // hazards at the coarse points
    std::vector<double> m_coarseDisease;
    std::vector<double> m_coarseOther;
    std::vector<double> m_coarseTotal;
    std::vector<double> m_fineIncidence; // hazards of the fine intervals
    std::vector<double> m_fineDisease;
    std::vector<double> m_fineOther;
    std::vector<double> m_fineTotal;
    std::vector<double> m_survDisease; // survivals at the fine points
    std::vector<double> m_survOther;
    std::vector<double> m_survAll;
    std::vector<double> m_cumDeveloping;      // cumulatives over (0, f(e+1))
    std::vector<double> m_cumDevelopingAlone; // without other causes of death
    std::vector<double> m_cumDying;
    // exp(-h t) of each fine interval for the disease, other-cause and
    // total hazard, kept beside the hazard so that survival and the
    // interval integrals share one exponential.
    std::vector<double> m_decayDisease;
    std::vector<double> m_decayOther;
    std::vector<double> m_decayAll;
    // IntervalIntegral of each fine interval for the total and the disease
    // hazard, formed with the decay factor.
    std::vector<double> m_integralAll;
    std::vector<double> m_integralDisease;
    std::vector<double> m_atDeveloping; // the six values at each output age
    std::vector<double> m_atDevelopingAlone;
    std::vector<double> m_atDying;
    std::vector<double> m_atSurvDisease;
    std::vector<double> m_atSurvOther;
    std::vector<double> m_atSurvAll;
    std::vector<int32_t> m_steps;       // fine intervals of each coarse interval
    std::vector<int32_t> m_fineStart;   // first fine point of each coarse interval
    std::vector<int32_t> m_fineIndex;   // of each output age
    std::vector<int32_t> m_coarseIndex; // of each output age
    std::array<StalePoints, kCountFamilies> m_stale;
    std::vector<int32_t> m_pointsToCompute;
    // The exponentials of the fine intervals' decay factors, in slots chosen
    // by a hash of the exponent's bits; a slot holds the last exponent that
    // came to it and its exponential. Made only for a calculation with
    // limits.
    struct DecayMemo
    {
        uint64_t exponent = 0;
        double decay = 1.0;
    };
    static constexpr int kDecayMemoBits = 14;
    std::vector<DecayMemo> m_decayMemo;
    // The last few hazards of one family at one fine point, with their
    // decay factor and integral, each under the bits of the coarse hazards
    // it was interpolated from: the evaluations of every cell go back and
    // forth between the same few values near each varied count. The keys
    // fill one cache line. Made only for a calculation with limits, and
    // only for a grid of moderate size.
    struct alignas(64) FineMemo
    {
        static constexpr int kWays = 4;
        uint64_t low[kWays];
        uint64_t high[kWays];
        struct Value
        {
            double hazard;
            double decay;
            double integral;
            // The bits of the other hazard of the total (the other-cause
            // hazard for the disease, and the reverse) and the total's
            // decay factor and integral.
            uint64_t partner;
            double totalDecay;
            double totalIntegral;
        } value[kWays];
    };
    // Incidence, disease and other at each fine point.
    static constexpr size_t kFineMemoFamilies = 3;
    static constexpr size_t kFineMemoMaxPoints = size_t(1) << 12;
    std::vector<FineMemo> m_fineMemo;
    std::vector<uint8_t> m_fineMemoNext; // the way each memo fills next
    // What CarryFinePoints carries now; less only while VaryCounts runs.
    unsigned m_carried = kCarryDeveloping | kCarryDying;
    // Block starts: incidence (0), disease deaths (n), other deaths (2n),
    // and the number of counts (3n).
    int32_t m_incidenceStart = 0;
    int32_t m_diseaseStart = 0;
    int32_t m_otherStart = 0;
    int32_t m_countTotal = 0;
};
