// The data windows' two masks ("*#" and "#.*8#") over 100,000 texts, beside
// the standard regular expressions that mean the same.
#include "grid/support/TSMask.h"

#include <benchmark/benchmark.h>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

// Times how fast a picture mask and a std::regex judge the same list of texts. Both benchmarks
// build the list here before their timed loop, and the fixed seed gives them equal lists. A text
// is one digit, a point when i is odd, then 0 to 9 more digits, such as "7", "7." or "7.12345678".
// The count of matches goes to DoNotOptimize, so that the matching cannot be dropped as unused
// work.
std::vector<std::string> Texts()
{
    std::mt19937 rng(7);
    std::vector<std::string> texts;
    for (int i = 0; i < 100000; ++i) {
        std::string text = std::to_string(rng() % 10) + (i % 2 ? "." : "");
        const int digits = static_cast<int>(rng() % 10);
        for (int d = 0; d < digits; ++d)
            text += static_cast<char>('0' + rng() % 10);
        texts.push_back(text);
    }
    return texts;
}

void BM_MaskValidText(benchmark::State &state, const char *picture)
{
    const std::vector<std::string> texts = Texts();
    TtsTextMask mask(nullptr);
    mask.SetPicture(picture);
    for (auto _ : state) {
        int valid = 0;
        for (const std::string &text : texts)
            valid += mask.ValidText(text, true);
        benchmark::DoNotOptimize(valid);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}

void BM_RegexMatch(benchmark::State &state, const char *pattern)
{
    const std::vector<std::string> texts = Texts();
    // Built once outside the loop, so the time is that of matching and not of parsing the pattern.
    const std::regex re(pattern);
    for (auto _ : state) {
        int valid = 0;
        for (const std::string &text : texts)
            valid += std::regex_match(text, re);
        benchmark::DoNotOptimize(valid);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}

BENCHMARK_CAPTURE(BM_MaskValidText, LongMask, "*#")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RegexMatch, LongMask, "[0-9]+")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MaskValidText, DoubleMask, "#.*8#")->Unit(benchmark::kMillisecond);
// About one text in twenty matches: half have the point, and one in ten of those has exactly eight
// digits after it.
BENCHMARK_CAPTURE(BM_RegexMatch, DoubleMask, "[0-9]\\.[0-9]{8}")->Unit(benchmark::kMillisecond);

} // namespace
