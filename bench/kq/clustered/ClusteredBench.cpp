// A million random-key inserts into a clustered file, then every key and
// every position read back, beside the same work on a std::map.
#include "kq/clustered/PADFileClustered.h"
#include "kq/file/KqFileRecord.h"
#include "tests/support/ScratchDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// Times one pass of filling a file of two integers and reading it back, first by key and then by
// position, and the same steps on a std::map. Both sides take the keys 0 to 999999 in the same
// shuffled order and store twice the key as the value. The shuffle is outside the timed loop,
// while making the directory and the file is inside it.
constexpr int32_t kRecords = 1000000;

std::vector<int32_t> ShuffledKeys()
{
    std::vector<int32_t> keys(kRecords);
    std::iota(keys.begin(), keys.end(), 0);
    std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
    return keys;
}

void ClusteredInsertAndRead(benchmark::State &state)
{
    std::vector<int32_t> keys = ShuffledKeys();
    for (auto _ : state) {
        ScratchDir directory("bench-clustered");
        std::string name = directory / "keys.kqf";
        KqPointerVector<KqField> fields;
        for (const char *fieldName : {"Key", "Value"}) {
            auto *field = new KqField;
            field->SetName(fieldName, nullptr, nullptr, -1);
            // The size is read before push_back, so "Key" gets 0 and "Value" gets 1, the numbers
            // PutLong is given below.
            field->SetAttributes(static_cast<uint16_t>(fields.size()), 'I', 4, 0, -1);
            fields.push_back(field);
        }
        PADFileClustered maker;
        maker.PackFields(fields);
        maker.Create(name.c_str(), fields, 1, false);
        PADFileClustered file(name.c_str(), KQIO_READ | KQIO_WRITE);
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        for (int32_t key : keys) {
            record->PutLong(0, key);
            record->PutLong(1, key * 2);
            file.DataAdd(*record);
        }
        int64_t sum = 0;
        for (int32_t key : keys) {
            // Only the key is set for the search; field 1 still holds the last value inserted.
            record->PutLong(0, key);
            sum += file.GotoRecordByPrimaryKeys(*record, nullptr);
        }
        // Positions count from 1, so the last record is kRecords itself.
        for (int32_t n = 1; n <= kRecords; ++n) {
            file.GotoRecord(n, nullptr);
            sum += file.GetCurrentRecord()->GetLong(1);
        }
        benchmark::DoNotOptimize(sum);
    }
}
// The count is fixed at one, or the library would choose how often to repeat the whole million.
BENCHMARK(ClusteredInsertAndRead)->Unit(benchmark::kMillisecond)->Iterations(1);

void MapInsertAndRead(benchmark::State &state)
{
    std::vector<int32_t> keys = ShuffledKeys();
    for (auto _ : state) {
        std::map<int32_t, int32_t> map;
        for (int32_t key : keys)
            map.emplace(key, key * 2);
        int64_t sum = 0;
        for (int32_t key : keys)
            sum += map.find(key)->second;
        for (const auto &entry : map)
            sum += entry.second;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(MapInsertAndRead)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
