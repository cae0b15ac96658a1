// Loading and saving an ini file of 10,000 lines: 100 heads with 99 key
// lines each, and a comment before every tenth key besides.
#include "kq/core/KqIniFile.h"
#include "tests/support/ScratchDir.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int kOpenFlags = KQIO_READ | KQIO_SHARE_READ | KQIO_SHARE_WRITE;
constexpr int kSections = 100;
constexpr int kKeysPerSection = 99; // with its head, each section is 100 lines

// The file lives in a directory of its own, removed when the benchmark ends.
class IniBenchFile
{
public:
    IniBenchFile()
    {
        m_path = m_directory / "bench.ini";
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        for (int s = 0; s < kSections; ++s) {
            out << "[Section" << s << "]\r\n";
            for (int k = 0; k < kKeysPerSection; ++k) {
                if (k % 10 == 0)
                    out << ";about key " << k << "\r\n";
                out << "Key" << k << " = value number " << k * s << "\r\n";
            }
        }
    }
    const char *Path() const { return m_path.c_str(); }

private:
    ScratchDir m_directory{"bench-ini"};
    std::string m_path;
};

void BM_IniLoad(benchmark::State &state)
{
    IniBenchFile file;
    for (auto _ : state) {
        KqIniFile ini(file.Path(), true, false, kOpenFlags);
        benchmark::DoNotOptimize(ini.GetSection(kSections - 1)->GetString("Key98", ""));
    }
    state.SetItemsProcessed(state.iterations() * kSections * (kKeysPerSection + 1));
}
BENCHMARK(BM_IniLoad)->Unit(benchmark::kMillisecond);

void BM_IniSave(benchmark::State &state)
{
    IniBenchFile file;
    KqIniFile ini(file.Path(), true, false, kOpenFlags);
    for (auto _ : state)
        ini.Write(true, kOpenFlags);
    state.SetItemsProcessed(state.iterations() * kSections * (kKeysPerSection + 1));
}
BENCHMARK(BM_IniSave)->Unit(benchmark::kMillisecond);

} // namespace
