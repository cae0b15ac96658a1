// A million compressed binary records decoded (three fields each) beside a
// plain loop over the same bytes. The clustered files' pairs, beside SQLite,
// are in ClusteredSqliteBench.cpp.
#include "kq/clustered/CBFFile.h"
#include "kq/file/KqFileRecord.h"
#include "tests/support/ScratchDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

constexpr int32_t kRecords = 1000000;

// Records of 12 bytes: a scaled number, two shorts sharing a word, and six
// letters.
constexpr const char *kStructure =
    "[FileInfo]\r\nNumberOfFields=3\r\nRecordLength=12\r\n"
    "[Field1]\r\nFieldName=Rate\r\nType=3\r\nLength=4\r\nByteOffset=0\r\nNumberOfBits=32\r\n"
    "Divisor=100\r\n"
    "[Field2]\r\nFieldName=Age\r\nType=0\r\nLength=2\r\nByteOffset=4\r\nStartingBit=1\r\n"
    "NumberOfBits=7\r\n"
    "[Field3]\r\nFieldName=Label\r\nType=A\r\nLength=6\r\nByteOffset=6\r\nNumberOfBits=48\r\n";

std::string MillionRecords()
{
    std::string bytes(static_cast<size_t>(kRecords) * 12, '\0');
    for (int32_t i = 0; i < kRecords; ++i) {
        char *record = bytes.data() + static_cast<size_t>(i) * 12;
        record[2] = static_cast<char>(i >> 8);
        record[3] = static_cast<char>(i);
        record[4] = static_cast<char>((i % 100) << 1);
        std::copy_n("label", 5, record + 6);
    }
    return bytes;
}

void CBFDecode(benchmark::State &state)
{
    ScratchDir directory("bench-cbf");
    directory.Write("rates.kqs", kStructure);
    directory.Write("rates.cbf", MillionRecords());
    for (auto _ : state) {
        CBFFile file((directory / "rates.cbf").c_str(), KQIO_READ);
        KqFileRecord &record = *file.GetCurrentRecord();
        double sum = 0;
        char label[8];
        for (int32_t n = 1; n <= kRecords; ++n) {
            file.GotoRecord(n, nullptr);
            sum += record.GetNumber(0) + record.GetShort(1);
            record.GetAlpha(2, label, sizeof label, false);
            sum += label[0];
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(CBFDecode)->Unit(benchmark::kMillisecond)->Iterations(1);

void PlainDecode(benchmark::State &state)
{
    std::string bytes = MillionRecords();
    for (auto _ : state) {
        double sum = 0;
        for (int32_t i = 0; i < kRecords; ++i) {
            const auto *record =
                reinterpret_cast<const unsigned char *>(bytes.data()) + static_cast<size_t>(i) * 12;
            int32_t raw =
                static_cast<int32_t>(uint32_t{record[0]} << 24 | uint32_t{record[1]} << 16 |
                                     uint32_t{record[2]} << 8 | record[3]);
            sum += raw / 100.0 + (record[4] >> 1);
            sum += static_cast<char>(record[6]);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(PlainDecode)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
