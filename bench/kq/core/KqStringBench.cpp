// KqString beside std::string doing the same work: appending texts and
// numbers, and formatting. The appends run to 65,536 pieces, where a string
// that found its end by scanning would take time growing with its length.
#include "kq/core/KqString.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char kPiece[] = "cohort 12";

void KqStringAppendText(benchmark::State &state)
{
    const int64_t count = state.range(0);
    for (auto _ : state) {
        KqString text;
        for (int64_t i = 0; i < count; ++i)
            text.Append(kPiece);
        benchmark::DoNotOptimize(text.GetCString());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void StdStringAppendText(benchmark::State &state)
{
    const int64_t count = state.range(0);
    for (auto _ : state) {
        std::string text;
        for (int64_t i = 0; i < count; ++i)
            text.append(kPiece);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void KqStringAppendNumber(benchmark::State &state)
{
    const int64_t count = state.range(0);
    for (auto _ : state) {
        KqString text;
        for (int64_t i = 0; i < count; ++i)
            text.Append(static_cast<int>(i)).Append(',');
        benchmark::DoNotOptimize(text.GetCString());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void StdStringAppendNumber(benchmark::State &state)
{
    const int64_t count = state.range(0);
    for (auto _ : state) {
        std::string text;
        for (int64_t i = 0; i < count; ++i) {
            text += std::to_string(static_cast<int>(i));
            text += ',';
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// One report cell's worth of formatting, repeated on one string.
void KqStringFormat(benchmark::State &state)
{
    KqString text;
    int i = 0;
    for (auto _ : state) {
        text.printf("%-10s %6d %12.4f", "Age 40-44", i++, 1234.5678);
        benchmark::DoNotOptimize(text.GetCString());
    }
    state.SetItemsProcessed(state.iterations());
}

// The same strategy as KqString's printf: one snprintf into the room the
// string already has, a second only when the text did not fit.
void StdStringFormat(benchmark::State &state)
{
    std::string text;
    int i = 0;
    for (auto _ : state) {
        const char *format = "%-10s %6d %12.4f";
        text.resize(text.capacity());
        int length = std::snprintf(text.data(), text.size() + 1, format, "Age 40-44", i, 1234.5678);
        if (static_cast<size_t>(length) > text.size()) {
            text.resize(static_cast<size_t>(length));
            std::snprintf(text.data(), text.size() + 1, format, "Age 40-44", i, 1234.5678);
        }
        text.resize(static_cast<size_t>(length));
        ++i;
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(KqStringAppendText)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(StdStringAppendText)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(KqStringAppendNumber)->Arg(1024);
BENCHMARK(StdStringAppendNumber)->Arg(1024);
BENCHMARK(KqStringFormat);
BENCHMARK(StdStringFormat);

} // namespace
