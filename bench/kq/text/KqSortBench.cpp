// The external merge sort of a million 64-byte records through its run
// files, beside std::sort of the same records in memory.
#include "kq/core/KqNullProgress.h"
#include "kq/index/KqSort.h"
#include "kq/index/KqSortCKey.h"
#include "kq/index/KqSortInput.h"
#include "kq/index/KqSortOutput.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

namespace {

constexpr size_t kRecords = 1000000;
// Both the KqSortCKey in BM_KqSort and the memcmp in BM_StdSort take this length, so the two sorts
// stay comparable when it changes.
constexpr uint32_t kKeyLength = 8;
using Record = std::array<unsigned char, 64>;

const std::vector<Record> &Records()
{
    // Built on the first call and kept until exit. The fixed seed gives every run the same
    // records, and callers get a const reference, so no sort can disturb the order the next one
    // starts from.
    static std::vector<Record> records = [] {
        std::mt19937_64 random(5);
        std::vector<Record> made(kRecords);
        for (Record &record : made) {
            // Eight draws of 8 bytes fill the 64. The record size must stay a multiple of 8, or
            // the last memcpy would write past the array.
            for (size_t i = 0; i < record.size(); i += 8) {
                uint64_t bits = random();
                std::memcpy(record.data() + i, &bits, 8);
            }
        }
        return made;
    }();
    return records;
}

class Input : public KqSortInput
{
public:
    bool GetIsAtEnd() override { return m_next >= Records().size(); }
    void GetNextRecord(void *buffer) override
    {
        // There is no bounds check here: the caller must see GetIsAtEnd() return false first, and
        // buffer must have room for GetRecordLength() bytes.
        std::memcpy(buffer, Records()[m_next++].data(), sizeof(Record));
    }
    int32_t GetNumRecords() override { return static_cast<int32_t>(Records().size()); }
    uint32_t GetRecordLength() override { return sizeof(Record); }
    void Rewind() override { m_next = 0; }

private:
    size_t m_next = 0;
};

class Output : public KqSortOutput
{
public:
    void PutNextRecord(uint32_t, const void *buffer) override
    {
        // Sorted records are counted and dropped, so the timing holds no cost of storing the
        // result.
        benchmark::DoNotOptimize(buffer);
        ++count;
    }
    void Rewind() override {}
    size_t count = 0;
};

void BM_KqSort(benchmark::State &state)
{
    std::filesystem::path directory = std::filesystem::temp_directory_path();
    for (auto _ : state) {
        KqSortCKey criterion(kKeyLength);
        KqSort sort(criterion, directory.c_str(), 8, static_cast<uint32_t>(state.range(0)), 0);
        // A new Input starts at record 0 and a new Output at count 0, so nothing carries over
        // between iterations.
        Input input;
        Output output;
        sort.Sort(input, output, KqGlobalNullProgress);
        benchmark::DoNotOptimize(output.count);
    }
}
// Records kept in memory: all of the input (one run, no run file), a tenth
// and a hundredth.
BENCHMARK(BM_KqSort)->Arg(1000000)->Arg(100000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_StdSort(benchmark::State &state)
{
    for (auto _ : state) {
        // std::sort works in place, so each iteration needs its own unsorted copy; copying the
        // 64,000,000 bytes is part of the measured time.
        std::vector<Record> copy = Records();
        std::sort(copy.begin(), copy.end(), [](const Record &a, const Record &b) {
            return std::memcmp(a.data(), b.data(), kKeyLength) < 0;
        });
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_StdSort)->Unit(benchmark::kMillisecond);

} // namespace
