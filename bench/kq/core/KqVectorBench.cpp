// KqVector beside std::vector doing the same work: appending elements and
// reading them back by index (range-tested in KqVector).
#include "kq/core/KqVector.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The vector is made anew in each pass, so growth from empty and the destructor are timed along
// with the appends.
template <class Vector> void Append(benchmark::State &state)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        Vector vector;
        for (int32_t i = 0; i < count; ++i)
            vector.push_back(i);
        benchmark::DoNotOptimize(vector.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Filled once before the timed loop, so that only the indexed reads are measured.
template <class Vector> void IndexedAccess(benchmark::State &state)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    Vector vector;
    for (int32_t i = 0; i < count; ++i)
        vector.push_back(i);
    for (auto _ : state) {
        // For 65,536 elements the sum is 2,147,450,880, barely within 32 signed bits; 64 bits
        // leave room for larger counts.
        int64_t sum = 0;
        for (int32_t i = 0; i < count; ++i)
            sum += vector[i];
        // Without a use of the sum the compiler could drop the reading loop.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// BENCHMARK reports the function's name, so each instantiation gets a plain one.
void KqVectorAppend(benchmark::State &state) { Append<KqVector<int32_t>>(state); }
void StdVectorAppend(benchmark::State &state) { Append<std::vector<int32_t>>(state); }
void KqVectorIndexedAccess(benchmark::State &state) { IndexedAccess<KqVector<int32_t>>(state); }
void StdVectorIndexedAccess(benchmark::State &state) { IndexedAccess<std::vector<int32_t>>(state); }

// Each Arg arrives as state.range(0); keep a pair's counts equal so its rows compare.
BENCHMARK(KqVectorAppend)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(StdVectorAppend)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(KqVectorIndexedAccess)->Arg(1024)->Arg(65536);
BENCHMARK(StdVectorIndexedAccess)->Arg(1024)->Arg(65536);

} // namespace
