// Closing a blob store whose blobs were all let go while frees were delayed
// (as after a sort): the abandoned blobs are freed together at the close.
#include "kq/file/KqBlob.h"
#include "kq/file/KqBlobFile.h"
#include "tests/support/ScratchDir.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_CloseWithAbandonedBlobs(benchmark::State &state)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    ScratchDir dir("kqblobbench");
    const std::string name = dir / "data.txd";
    const std::string bytes(20, 'b');
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<KqBlobFile>(name.c_str(), KQIO_READ | KQIO_WRITE);
        store->Empty();
        for (int32_t n = 0; n < count; ++n)
            store->IncrementReferenceCount(
                store->AddBlob(new KqBlob(bytes.data(), static_cast<uint32_t>(bytes.size()))));
        store->Close();
        store = std::make_unique<KqBlobFile>(name.c_str(), KQIO_READ | KQIO_WRITE);
        store->SetDelayedFree();
        // Every other blob, so that no two freed areas meet.
        for (int32_t n = 1; n <= count; n += 2)
            store->DecrementReferenceCount(n);
        state.ResumeTiming();
        store->Close();
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_CloseWithAbandonedBlobs)->Arg(8000)->Arg(64000)->Unit(benchmark::kMillisecond);

} // namespace
