// Walking every record of a fixed-column text file of a million records and
// reading three numeric fields from each, beside a plain loop that parses
// the same columns from the same file: the difference is what the file and
// record layers cost over reading the bytes.
#include "kq/file/KqFileRecord.h"
#include "kq/text/TXDFile.h"
#include "tests/support/ScratchDir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRecords = 1000000;
// Line layout: age 0..2, count 3..10, population 11..22, rate 23..32 (four
// decimals), label 33..39; CR LF.
constexpr int kRecordLength = 40;
constexpr int kLineLength = kRecordLength + 2;
struct Column
{
    int offset;
    int length;
};
constexpr Column kCount{3, 8};
constexpr Column kPopulation{11, 12};
constexpr Column kRate{23, 10};

constexpr const char *kStructure =
    "[FileInfo]\r\nNumberOfFields=5\r\nRecordLength=40\r\nStartingCol=0\r\nUse CR=Y\r\nUse LF=Y\r\n"
    "[Field1]\r\nFieldName=Age\r\nType=I\r\nLength=3\r\nByteOffset=0\r\n"
    "[Field2]\r\nFieldName=Count\r\nType=I\r\nLength=8\r\nByteOffset=3\r\n"
    "[Field3]\r\nFieldName=Population\r\nType=N\r\nLength=12\r\nByteOffset=11\r\n"
    "[Field4]\r\nFieldName=Rate\r\nType=N\r\nLength=10\r\nByteOffset=23\r\nPrecision=4\r\n"
    "[Field5]\r\nFieldName=Label\r\nType=A\r\nLength=7\r\nByteOffset=33\r\n";

// The file lives in a directory of its own, made once for every benchmark of
// the run and removed at exit.
class MillionRecordFile
{
public:
    MillionRecordFile()
    {
        m_path = m_directory / "rates.txd";
        m_directory.Write("rates.kqs", kStructure);
        std::FILE *out = std::fopen(m_path.c_str(), "wb");
        char line[kLineLength + 1];
        for (int32_t i = 0; i < kRecords; ++i) {
            std::snprintf(line, sizeof line, "%-3d%-8d%-12.0f%-10.4f%-7s\r\n", i % 100, i % 99991,
                          1000.0 + i, (i % 1000) / 7.0, "cohort");
            std::fwrite(line, 1, kLineLength, out);
        }
        std::fclose(out);
    }
    const char *Path() const { return m_path.c_str(); }

private:
    ScratchDir m_directory{"bench-txd"};
    std::string m_path;
};

const MillionRecordFile &File()
{
    static MillionRecordFile file;
    return file;
}

void BM_TXDFileWalkThreeNumbers(benchmark::State &state)
{
    const char *path = File().Path();
    for (auto _ : state) {
        TXDFile file(path, KQIO_READ);
        KqFileRecord &record = *file.GetCurrentRecord();
        double sum = 0;
        int32_t seen = 0;
        for (int32_t n = file.GotoFirstRecord(nullptr); n != 0; n = file.NextRecord(nullptr)) {
            sum += record.GetLong(1) + record.GetNumber(2) + record.GetNumber(3);
            ++seen;
        }
        if (seen != kRecords)
            state.SkipWithError("not every record was read");
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_TXDFileWalkThreeNumbers)->Unit(benchmark::kMillisecond);

// The same columns parsed straight from the bytes, a buffer at a time.
double ParseColumn(const char *line, Column column)
{
    char text[32];
    std::memcpy(text, line + column.offset, static_cast<size_t>(column.length));
    text[column.length] = '\0';
    return std::strtod(text, nullptr);
}

void BM_PlainLoopThreeNumbers(benchmark::State &state)
{
    const char *path = File().Path();
    constexpr size_t kLinesPerRead = 131072 / kLineLength;
    std::vector<char> buffer(kLinesPerRead * kLineLength);
    for (auto _ : state) {
        std::FILE *in = std::fopen(path, "rb");
        double sum = 0;
        int32_t seen = 0;
        size_t got;
        while ((got = std::fread(buffer.data(), kLineLength, kLinesPerRead, in)) > 0) {
            for (size_t i = 0; i < got; ++i) {
                const char *line = buffer.data() + i * kLineLength;
                sum += std::strtol(line + kCount.offset, nullptr, 10) +
                       ParseColumn(line, kPopulation) + ParseColumn(line, kRate);
                ++seen;
            }
        }
        std::fclose(in);
        if (seen != kRecords)
            state.SkipWithError("not every record was read");
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_PlainLoopThreeNumbers)->Unit(benchmark::kMillisecond);

} // namespace
