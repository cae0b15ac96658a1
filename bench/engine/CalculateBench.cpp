// The cost of a calculation with confidence limits, per result cell: five-
// year age groups with five-year output intervals, and single years with
// single-year intervals.

#include "tests/engine/EngineFixtures.h"

#include <benchmark/benchmark.h>

namespace {

using namespace engine_test;

void CalculateWithLimits(benchmark::State &state, int groups, double width)
{
    MatrixSetup setup;
    setup.database.rows = CountRows(groups, width);
    // Output ages on the group boundaries; the matrix adds the open end.
    const OutputAgeStruct ages = AgeRange(0, (groups - 1) * width, width);
    int64_t cells = 0;
    for (auto _ : state) {
        auto matrix = setup.Make(ages, true);
        matrix->Calculate();
        const int64_t N = matrix->NumOutputAges();
        cells = N * (N - 1) / 2;
        benchmark::DoNotOptimize(matrix->Results()[0][1].upperDeveloping);
    }
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["per_cell"] = benchmark::Counter(static_cast<double>(cells),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void BM_FiveYearGroups(benchmark::State &state) { CalculateWithLimits(state, 19, 5.0); }
BENCHMARK(BM_FiveYearGroups)->Unit(benchmark::kMillisecond);

void BM_SingleYearGroups(benchmark::State &state) { CalculateWithLimits(state, 101, 1.0); }
BENCHMARK(BM_SingleYearGroups)->Unit(benchmark::kMillisecond);

} // namespace
