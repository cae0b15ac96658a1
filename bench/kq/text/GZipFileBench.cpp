// A million fixed-column lines of a gzip text file read in order, and a
// million written, beside zlib's own gzread and gzwrite of the same lines:
// the difference is what the file and record layers cost over the stream.
#include "kq/file/KqFileRecord.h"
#include "kq/text/GZipFile.h"
#include "kq/text/GZipRec.h"
#include "tests/support/ScratchDir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <zlib.h>

namespace {

constexpr int32_t kRecords = 1000000;
// Line layout: code 0..5, name 6..19, number 20..29; CR LF.
constexpr int kRecordLength = 30;
constexpr int kLineLength = kRecordLength + 2;

constexpr const char *kStructure =
    "[FileInfo]\r\nNumberOfFields=3\r\nNumberOfRecords=0\r\nRecordLength=30\r\nUse CR=Y\r\n"
    "Use LF=Y\r\n"
    "[Field1]\r\nFieldName=Code\r\nType=A\r\nLength=6\r\nByteOffset=0\r\n"
    "[Field2]\r\nFieldName=Name\r\nType=A\r\nLength=14\r\nByteOffset=6\r\n"
    "[Field3]\r\nFieldName=Number\r\nType=A\r\nLength=10\r\nByteOffset=20\r\n";

std::string Line(int32_t i)
{
    char line[kLineLength + 1];
    std::snprintf(line, sizeof line, "%06d%-14s%-10d\r\n", i % 1000000, "cohort", i * 7);
    return line;
}

// The directory holds the structure and a million lines, made once.
const ScratchDir &Directory()
{
    static const ScratchDir directory("bench-gzip");
    static const bool written = [] {
        directory.Write("lines.kqs", kStructure);
        directory.Write("written.kqs", kStructure);
        gzFile out = gzopen((directory / "lines.gz").c_str(), "wb");
        for (int32_t i = 0; i < kRecords; ++i)
            gzwrite(out, Line(i).data(), kLineLength);
        gzclose(out);
        return true;
    }();
    (void)written;
    return directory;
}

// Both sides take every line of the same file in order, whole, and look at
// one byte of it.
void BM_GZipFileRead(benchmark::State &state)
{
    const std::string name = Directory() / "lines.gz";
    for (auto _ : state) {
        GZipFile file(name.c_str());
        auto &record = static_cast<TXDRec &>(*file.GetCurrentRecord());
        int64_t sum = 0;
        for (int32_t n = 1; n <= kRecords; ++n) {
            file.GotoRecord(n, nullptr);
            sum += record.GetLine()[5];
        }
        if (file.GetNumRecords() != kRecords)
            state.SkipWithError("wrong record count");
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_GZipFileRead)->Unit(benchmark::kMillisecond);

void BM_PlainGzread(benchmark::State &state)
{
    const std::string name = Directory() / "lines.gz";
    for (auto _ : state) {
        gzFile in = gzopen(name.c_str(), "rb");
        char line[kLineLength];
        int64_t sum = 0;
        for (int32_t n = 1; n <= kRecords; ++n) {
            if (gzread(in, line, kLineLength) != kLineLength)
                state.SkipWithError("short read");
            sum += line[5];
        }
        gzclose(in);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainGzread)->Unit(benchmark::kMillisecond);

// Both sides compress the same million lines into a new file, one line at
// a time, the lines made beforehand.
void BM_GZipFileWrite(benchmark::State &state)
{
    const std::string name = Directory() / "written.gz";
    std::string lines;
    for (int32_t i = 0; i < kRecords; ++i)
        lines += Line(i);
    for (auto _ : state) {
        GZipFile file(name.c_str(), KQIO_READ | KQIO_WRITE);
        auto &record = static_cast<TXDRec &>(*file.GetCurrentRecord());
        for (int32_t i = 0; i < kRecords; ++i) {
            std::memcpy(record.GetLine(), lines.data() + static_cast<size_t>(i) * kLineLength,
                        kLineLength);
            file.DataAppend(record);
        }
        file.Close();
    }
}
BENCHMARK(BM_GZipFileWrite)->Unit(benchmark::kMillisecond);

void BM_PlainGzwrite(benchmark::State &state)
{
    const std::string name = Directory() / "plain.gz";
    std::string lines;
    for (int32_t i = 0; i < kRecords; ++i)
        lines += Line(i);
    for (auto _ : state) {
        gzFile out = gzopen(name.c_str(), "wb");
        for (int32_t i = 0; i < kRecords; ++i)
            if (gzwrite(out, lines.data() + static_cast<size_t>(i) * kLineLength, kLineLength) !=
                kLineLength)
                state.SkipWithError("short write");
        gzclose(out);
    }
}
BENCHMARK(BM_PlainGzwrite)->Unit(benchmark::kMillisecond);

} // namespace
