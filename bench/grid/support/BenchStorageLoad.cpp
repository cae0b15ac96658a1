// Loading the stored "Data" form of a cell value store that holds many
// small pictures. Each picture should cost its own bytes, so the time per
// picture stays flat as the form grows.
#include "grid/support/TSCommon.h"
#include "grid/support/Tts2DStorage.h"
#include "grid/support/TtsBitmapSet.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/TStream.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

void BM_LoadPictures(benchmark::State &state)
{
    const auto pictures = static_cast<int32_t>(state.range(0));
    std::vector<std::unique_ptr<TBitmap>> bitmaps;
    Tts2DStorage source(0, 0);
    for (int32_t i = 0; i < pictures; ++i) {
        bitmaps.push_back(std::make_unique<TBitmap>(16, 16));
        bitmaps.back()->Canvas()->Brush()->SetColor(static_cast<TColor>(i & 0xFFFFFF));
        bitmaps.back()->Canvas()->FillRect(TRect{0, 0, 16, 16});
        source.SetValue(i % 10 + 1, i / 10 + 1, BitmapToVariant(bitmaps.back().get()), vtpPicture);
    }
    TMemoryStream stream;
    source.SaveToStream(stream);
    for (auto _ : state) {
        stream.SetPosition(0);
        Tts2DStorage loaded(0, 0);
        loaded.LoadFromStream(stream, nullptr);
        benchmark::DoNotOptimize(loaded.MaxRowSet());
    }
    state.SetItemsProcessed(state.iterations() * pictures);
    state.SetBytesProcessed(state.iterations() * stream.Size());
    FreeSharedBitmaps();
}

} // namespace

BENCHMARK(BM_LoadPictures)->RangeMultiplier(4)->Range(16, 4096);
