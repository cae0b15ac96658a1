// Building the value index of a million-record column and searching it
// 10,000 times, beside a std::map from value to record numbers built and
// searched over the same values: the difference is what the index's file
// reading, key objects and record sets cost. Then a column whose values are
// all distinct, as a registry's counts and populations nearly are, beside a
// plain build that reads the file a block at a time, sorts its (value,
// record) pairs and groups them; and a text column wider than 8 bytes whose
// values are all distinct (identifiers), beside the same plain build of
// its (text, record) pairs. Then appends through the record actions, which
// keep a loaded index in step, to a file of 100,000 records; last, the open
// and first search of a small file with its index file.
#include "bench/ProgramHeap.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqSet.h"
#include "kq/file/KqFileRecord.h"
#include "kq/file/KqRecordAction.h"
#include "kq/index/KqIndex.h"
#include "kq/text/TXDFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kRecords = 1000000;
constexpr int kSearches = 10000;
// About 50,000 distinct codes of 8 characters, in random order.
constexpr uint32_t kDistinct = 50000;
// A line of the column: the code and CR LF.
constexpr size_t kLine = 10;
// The wide column's identifiers: "ID" and 10 digits.
constexpr size_t kWide = 12;

// The values a column holds: codes drawn from 50,000, or every record's code
// its own (a shuffled numbering), or every record's identifier of 12 bytes
// its own (a shuffled numbering).
enum class Spread {
    kFiftyThousand,
    kAllDistinct,
    kWideDistinct,
};

size_t WidthOf(Spread spread) { return spread == Spread::kWideDistinct ? kWide : 8; }

class CodeColumn
{
public:
    explicit CodeColumn(int32_t records = kRecords, Spread spread = Spread::kFiftyThousand)
        : m_directory(std::filesystem::temp_directory_path() /
                      ("bench-index-" + std::to_string(::getpid()) + "-" + std::to_string(records) +
                       "-" + std::to_string(static_cast<int>(spread))))
    {
        std::filesystem::create_directories(m_directory);
        const std::string width = std::to_string(WidthOf(spread));
        std::ofstream(m_directory / "codes.kqs", std::ios::binary)
            << "[FileInfo]\r\nNumberOfFields=1\r\nRecordLength=" << width
            << "\r\nUse CR=Y\r\nUse LF=Y\r\n[Field1]\r\nFieldName=Code\r\nType=A\r\nLength="
            << width << "\r\nByteOffset=0\r\nIndex=1\r\n";
        std::mt19937 random(11);
        std::vector<uint32_t> numbers(static_cast<size_t>(records));
        std::iota(numbers.begin(), numbers.end(), 0u);
        if (spread != Spread::kFiftyThousand)
            std::shuffle(numbers.begin(), numbers.end(), random);
        std::ofstream data(m_directory / "codes.txd", std::ios::binary);
        char code[16];
        for (int32_t i = 0; i < records; ++i) {
            const uint32_t number = spread != Spread::kFiftyThousand
                                        ? numbers[static_cast<size_t>(i)]
                                        : random() % kDistinct;
            std::snprintf(code, sizeof code, spread == Spread::kWideDistinct ? "ID%010u" : "C%07u",
                          static_cast<unsigned>(number));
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

CodeColumn &ColumnOf(int64_t records, int64_t spread)
{
    static std::map<std::pair<int64_t, int64_t>, std::unique_ptr<CodeColumn>> columns;
    std::unique_ptr<CodeColumn> &column = columns[{records, spread}];
    if (column == nullptr)
        column = std::make_unique<CodeColumn>(static_cast<int32_t>(records),
                                              static_cast<Spread>(spread));
    return *column;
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

// The growth of the build from 10^4 to 10^5 to 10^6 records, with codes
// drawn from 50,000 (spread 0), with every code distinct (spread 1) and
// with every 12-byte identifier distinct (spread 2): the time for ten times
// the records should be about ten times, however many distinct values the
// records hold.
void BM_IndexBuildGrowth(benchmark::State &state)
{
    CodeColumn &column = ColumnOf(state.range(0), state.range(1));
    TXDFile file(column.Path().c_str());
    for (auto _ : state) {
        KqIndex index(file, 0, KqGlobalNullProgress);
        benchmark::DoNotOptimize(index.GetNumKeys());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IndexBuildGrowth)
    ->ArgNames({"records", "spread"})
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

// The plain build of the same column: the file read a block at a time, each
// line's code and record number taken as a pair, the pairs sorted, and each
// run of one code made a key with its records.
// One identifier of the wide column with its record, ordered by its bytes,
// then by its record.
struct WideEntry
{
    std::array<char, kWide> code;
    int32_t record;
    bool operator<(const WideEntry &other) const
    {
        const int order = std::memcmp(code.data(), other.code.data(), kWide);
        return order != 0 ? order < 0 : record < other.record;
    }
};

// The plain build of the wide column: as below, the entries the
// identifiers themselves, 16 bytes each, sorted in place.
void PlainWideSortBuild(benchmark::State &state, const std::string &path)
{
    constexpr size_t kWideLine = kWide + 2;
    std::vector<char> buffer(kWideLine * 8192);
    for (auto _ : state) {
        std::vector<WideEntry> entries;
        std::FILE *in = std::fopen(path.c_str(), "rb");
        int32_t record = 0;
        size_t got;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) >= kWideLine) {
            for (size_t at = 0; at + kWideLine <= got; at += kWideLine) {
                WideEntry entry{};
                std::memcpy(entry.code.data(), buffer.data() + at, kWide);
                entry.record = ++record;
                entries.push_back(entry);
            }
        }
        std::fclose(in);
        std::sort(entries.begin(), entries.end());
        std::vector<std::array<char, kWide>> keys;
        std::vector<size_t> firsts;
        for (size_t e = 0; e < entries.size(); ++e) {
            if (e == 0 || entries[e].code != entries[e - 1].code) {
                keys.push_back(entries[e].code);
                firsts.push_back(e);
            }
        }
        std::vector<int32_t> records(entries.size());
        for (size_t e = 0; e < entries.size(); ++e)
            records[e] = entries[e].record;
        benchmark::DoNotOptimize(keys.data());
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainSortBuild(benchmark::State &state)
{
    CodeColumn &column = ColumnOf(state.range(0), state.range(1));
    const std::string path = column.Path();
    if (static_cast<Spread>(state.range(1)) == Spread::kWideDistinct) {
        PlainWideSortBuild(state, path);
        return;
    }
    std::vector<char> buffer(kLine * 8192);
    for (auto _ : state) {
        std::vector<std::pair<uint64_t, int32_t>> pairs;
        std::FILE *in = std::fopen(path.c_str(), "rb");
        int32_t record = 0;
        size_t got;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) >= kLine) {
            for (size_t at = 0; at + kLine <= got; at += kLine) {
                uint64_t code = 0;
                for (size_t b = 0; b < 8; ++b)
                    code = code << 8 | static_cast<unsigned char>(buffer[at + b]);
                pairs.emplace_back(code, ++record);
            }
        }
        std::fclose(in);
        std::sort(pairs.begin(), pairs.end());
        std::vector<uint64_t> keys;
        std::vector<size_t> firsts;
        for (size_t p = 0; p < pairs.size(); ++p) {
            if (p == 0 || pairs[p].first != pairs[p - 1].first) {
                keys.push_back(pairs[p].first);
                firsts.push_back(p);
            }
        }
        std::vector<int32_t> records(pairs.size());
        for (size_t p = 0; p < pairs.size(); ++p)
            records[p] = pairs[p].second;
        benchmark::DoNotOptimize(keys.data());
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainSortBuild)
    ->ArgNames({"records", "spread"})
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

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

// 1,000 appends through the record action, which inserts each record in
// the loaded index, to a copy of a 100,000-record column under the write
// lock; the copy, the index's load and the close are not timed.
void BM_IndexedAppendAction(benchmark::State &state)
{
    CodeColumn &column = ColumnOf(100000, 0);
    const std::filesystem::path source(column.Path());
    const std::filesystem::path work = source.parent_path() / "append";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(work);
        std::filesystem::create_directories(work);
        for (const char *name : {"codes.kqs", "codes.txd"})
            std::filesystem::copy_file(source.parent_path() / name, work / name);
        {
            TXDFile file((work / "codes.txd").string().c_str(), KQIO_READ | KQIO_WRITE);
            file.Lock(KQLOCK_WRITE);
            KqSet found(file.GetNumRecords(), false);
            file.Search(0, column.probes[0].c_str(), nullptr, found, 0, false);
            std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
            state.ResumeTiming();
            for (int i = 0; i < 1000; ++i) {
                record->PutAlpha(0, column.probes[static_cast<size_t>(i)].c_str());
                KqRecordAction::AtomicAppend(file, *record);
            }
            state.PauseTiming();
            file.Unlock(KQLOCK_WRITE);
        }
        state.ResumeTiming();
    }
    std::filesystem::remove_all(work);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_IndexedAppendAction)->Unit(benchmark::kMillisecond);

// An open of a 1,000-record column whose index file is current, its first
// search (which reads the index file) and the close: what a user's first
// look at a small file costs, the index file's checks included.
void BM_OpenAndFirstIndexedSearch(benchmark::State &state)
{
    CodeColumn &column = ColumnOf(1000, 0);
    {
        TXDFile file(column.Path().c_str());
        file.LoadIndexes();
    }
    for (auto _ : state) {
        TXDFile file(column.Path().c_str());
        KqSet found(file.GetNumRecords(), false);
        file.Search(0, column.probes[0].c_str(), nullptr, found, 0, false);
        benchmark::DoNotOptimize(found.GetCount());
        file.Close();
    }
}
BENCHMARK(BM_OpenAndFirstIndexedSearch)->Unit(benchmark::kMicrosecond);

} // namespace
