// A million fixed-column lines of a gzip text file read in order, their
// fields taken, and a million written, beside zlib's own gzread (a block of
// lines at a time, the same fields taken) and gzwrite of the same lines:
// the difference is what the file and record layers cost over the stream.
#include "kq/file/KqFileRecord.h"
#include "kq/text/GZipFile.h"
#include "kq/text/GZipRec.h"
#include "tests/support/ScratchDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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
    "[Field3]\r\nFieldName=Number\r\nType=I\r\nLength=10\r\nByteOffset=20\r\n";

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

// Both sides take every line of the same file in order and read its three
// fields: the code and the name as texts without their trailing blanks, the
// number as a number.
void BM_GZipFileRead(benchmark::State &state)
{
    const std::string name = Directory() / "lines.gz";
    for (auto _ : state) {
        GZipFile file(name.c_str());
        KqFileRecord &record = *file.GetCurrentRecord();
        int64_t sum = 0;
        char code[8], text[16];
        for (int32_t n = 1; n <= kRecords; ++n) {
            file.GotoRecord(n, nullptr);
            record.GetAlpha(0, code, sizeof code, true);
            record.GetAlpha(1, text, sizeof text, true);
            sum += code[5] + text[0] + record.GetLong(2);
        }
        if (file.GetNumRecords() != kRecords)
            state.SkipWithError("wrong record count");
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_GZipFileRead)->Unit(benchmark::kMillisecond);

// A field's text without its trailing blanks, as a NUL-terminated copy.
void CopyTrimmed(const char *from, int length, char *to)
{
    while (length > 0 && from[length - 1] == ' ')
        --length;
    std::memcpy(to, from, static_cast<size_t>(length));
    to[length] = '\0';
}

// The blocks differ on purpose: the file reads 16,000 bytes a call, which
// zlib inflates through its own buffer in the steps a read of one line
// takes (so that a damaged stream gives the lines it always gave), where
// this side's blocks are inflated straight into place. That costs the file
// side some 35 instructions a line in zlib (568 against 533) and a copy out
// of zlib's buffer: part of the pair's ratio that no record layer can win.
void BM_PlainGzread(benchmark::State &state)
{
    const std::string name = Directory() / "lines.gz";
    // Whole lines a read, about as many bytes as the file reads at once.
    constexpr int kLinesPerRead = 2048;
    std::vector<char> block(static_cast<size_t>(kLinesPerRead) * kLineLength);
    for (auto _ : state) {
        gzFile in = gzopen(name.c_str(), "rb");
        int64_t sum = 0;
        char code[8], text[16];
        for (int32_t n = 0; n < kRecords;) {
            const int want =
                static_cast<int>(std::min<int64_t>(kLinesPerRead, kRecords - n) * kLineLength);
            if (gzread(in, block.data(), static_cast<unsigned>(want)) != want) {
                state.SkipWithError("short read");
                break;
            }
            for (int at = 0; at < want; at += kLineLength, ++n) {
                const char *line = block.data() + at;
                CopyTrimmed(line, 6, code);
                CopyTrimmed(line + 6, 14, text);
                const char *from = line + 20;
                const char *to = from + 10;
                while (from < to && *from == ' ')
                    ++from;
                int32_t number = 0;
                std::from_chars(from, to, number);
                sum += code[5] + text[0] + number;
            }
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
