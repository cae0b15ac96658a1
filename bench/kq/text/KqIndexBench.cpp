// Building the value index of a million-record column and searching it
// 10,000 times, beside a std::map from value to record numbers built and
// searched over the same values: the difference is what the index's file
// reading, key objects and record sets cost.
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqSet.h"
#include "kq/index/KqIndex.h"
#include "kq/text/TXDFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kRecords = 1000000;
constexpr int kSearches = 10000;
// About 50,000 distinct codes of 8 characters, in random order.
constexpr uint32_t kDistinct = 50000;

class CodeColumn
{
public:
    explicit CodeColumn(int32_t records = kRecords)
        : m_directory(std::filesystem::temp_directory_path() /
                      ("bench-index-" + std::to_string(::getpid()) + "-" + std::to_string(records)))
    {
        std::filesystem::create_directories(m_directory);
        std::ofstream(m_directory / "codes.kqs", std::ios::binary)
            << "[FileInfo]\r\nNumberOfFields=1\r\nRecordLength=8\r\nUse CR=Y\r\nUse LF=Y\r\n"
               "[Field1]\r\nFieldName=Code\r\nType=A\r\nLength=8\r\nByteOffset=0\r\nIndex=1\r\n";
        std::mt19937 random(11);
        std::ofstream data(m_directory / "codes.txd", std::ios::binary);
        char code[16];
        for (int32_t i = 0; i < records; ++i) {
            std::snprintf(code, sizeof code, "C%07u", static_cast<unsigned>(random() % kDistinct));
            values.push_back(code);
            data << code << "\r\n";
        }
        for (int i = 0; i < kSearches; ++i)
            probes.push_back(values[random() % values.size()]);
    }
    ~CodeColumn() { std::filesystem::remove_all(m_directory); }
    std::string Path() const { return (m_directory / "codes.txd").string(); }

    std::vector<std::string> values;
    std::vector<std::string> probes;

private:
    std::filesystem::path m_directory;
};

CodeColumn &Column()
{
    static CodeColumn column;
    return column;
}

void BM_IndexBuild(benchmark::State &state)
{
    TXDFile file(Column().Path().c_str());
    for (auto _ : state) {
        KqIndex index(file, 0, KqGlobalNullProgress);
        benchmark::DoNotOptimize(index.GetNumKeys());
    }
}
BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond);

// The growth of the build: the same column of codes at 10^5 and 10^6
// records. The time for ten times the records should be about ten times.
void BM_IndexBuildGrowth(benchmark::State &state)
{
    static std::map<int64_t, std::unique_ptr<CodeColumn>> columns;
    std::unique_ptr<CodeColumn> &column = columns[state.range(0)];
    if (column == nullptr)
        column = std::make_unique<CodeColumn>(static_cast<int32_t>(state.range(0)));
    TXDFile file(column->Path().c_str());
    for (auto _ : state) {
        KqIndex index(file, 0, KqGlobalNullProgress);
        benchmark::DoNotOptimize(index.GetNumKeys());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IndexBuildGrowth)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_MapBuild(benchmark::State &state)
{
    for (auto _ : state) {
        std::map<std::string, std::vector<int32_t>> map;
        int32_t r = 0;
        for (const std::string &value : Column().values)
            map[value].push_back(++r);
        benchmark::DoNotOptimize(map.size());
    }
}
BENCHMARK(BM_MapBuild)->Unit(benchmark::kMillisecond);

void BM_IndexSearch(benchmark::State &state)
{
    TXDFile file(Column().Path().c_str());
    KqIndex index(file, 0, KqGlobalNullProgress);
    KqSet result(kRecords, false);
    for (auto _ : state) {
        for (const std::string &probe : Column().probes) {
            result.ClearAllRecords();
            index.Search(probe.c_str(), nullptr, result, false);
        }
        benchmark::DoNotOptimize(result.GetCount());
    }
}
BENCHMARK(BM_IndexSearch)->Unit(benchmark::kMillisecond);

void BM_MapSearch(benchmark::State &state)
{
    std::map<std::string, std::vector<int32_t>> map;
    int32_t r = 0;
    for (const std::string &value : Column().values)
        map[value].push_back(++r);
    KqSet result(kRecords, false);
    for (auto _ : state) {
        for (const std::string &probe : Column().probes) {
            result.ClearAllRecords();
            for (int32_t record : map.find(probe)->second)
                result.SelectRecord(record, true);
        }
        benchmark::DoNotOptimize(result.GetCount());
    }
}
BENCHMARK(BM_MapSearch)->Unit(benchmark::kMillisecond);

} // namespace
