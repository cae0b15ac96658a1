// A million compressed binary records read and decoded (three fields each),
// and a million encoded and appended, beside a plain stdio loop that reads
// or writes the same record bytes a block of records at a time, as the file
// does inside, and decodes or encodes the same fields: the difference is
// what the file and record layers cost.
#include "kq/clustered/CBFFile.h"
#include "kq/file/KqFileRecord.h"
#include "tests/support/ScratchDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRecords = 1000000;
constexpr size_t kRecordLength = 12;
// The file layer's buffer, given to stdio too.
constexpr size_t kBuffer = CBFFile::kBufferSize;

// Records of 12 bytes: a number scaled by 100, a 7-bit short at the top of
// the next word, and six letters.
constexpr const char *kStructure =
    "[FileInfo]\r\nNumberOfFields=3\r\nRecordLength=12\r\n"
    "[Field1]\r\nFieldName=Rate\r\nType=3\r\nLength=4\r\nByteOffset=0\r\nNumberOfBits=32\r\n"
    "Divisor=100\r\n"
    "[Field2]\r\nFieldName=Age\r\nType=0\r\nLength=2\r\nByteOffset=4\r\nStartingBit=1\r\n"
    "NumberOfBits=7\r\n"
    "[Field3]\r\nFieldName=Label\r\nType=A\r\nLength=6\r\nByteOffset=6\r\nNumberOfBits=48\r\n";

std::string MillionRecords()
{
    std::string bytes(static_cast<size_t>(kRecords) * kRecordLength, '\0');
    for (int32_t i = 0; i < kRecords; ++i) {
        char *record = bytes.data() + static_cast<size_t>(i) * kRecordLength;
        record[2] = static_cast<char>(i >> 8);
        record[3] = static_cast<char>(i);
        record[4] = static_cast<char>((i % 100) << 1);
        std::copy_n("label", 5, record + 6);
    }
    return bytes;
}

// The directory holds the structure and a million records, made once.
const ScratchDir &Directory()
{
    static const ScratchDir directory("bench-cbf");
    static const bool written = [] {
        directory.Write("rates.kqs", kStructure);
        directory.Write("rates.cbf", MillionRecords());
        return true;
    }();
    (void)written;
    return directory;
}

// Both sides read every record's 12 bytes from the same file, a buffer at a
// time, and decode the scaled number, the 7-bit short and the six letters.
void BM_CBFRead(benchmark::State &state)
{
    const std::string name = Directory() / "rates.cbf";
    for (auto _ : state) {
        CBFFile file(name.c_str(), KQIO_READ);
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
BENCHMARK(BM_CBFRead)->Unit(benchmark::kMillisecond);

void BM_PlainFreadDecode(benchmark::State &state)
{
    const std::string name = Directory() / "rates.cbf";
    // Whole records a read: the file layer's buffer, rounded down.
    std::vector<unsigned char> block(kBuffer / kRecordLength * kRecordLength);
    for (auto _ : state) {
        std::FILE *file = std::fopen(name.c_str(), "rb");
        std::setvbuf(file, nullptr, _IONBF, 0);
        double sum = 0;
        char label[8];
        int32_t n = 0;
        while (n < kRecords) {
            const size_t got = std::fread(block.data(), 1, block.size(), file);
            if (got == 0 || got % kRecordLength != 0) {
                state.SkipWithError("short read");
                break;
            }
            for (size_t at = 0; at < got; at += kRecordLength, ++n) {
                const unsigned char *record = block.data() + at;
                auto raw =
                    static_cast<int32_t>(uint32_t{record[0]} << 24 | uint32_t{record[1]} << 16 |
                                         uint32_t{record[2]} << 8 | record[3]);
                sum += raw / 100.0 + ((uint32_t{record[4]} << 8 | record[5]) >> 9 & 0x7F);
                std::memcpy(label, record + 6, 6);
                label[6] = '\0';
                sum += label[0];
            }
        }
        std::fclose(file);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainFreadDecode)->Unit(benchmark::kMillisecond);

// Both sides encode the same three fields of every record into its 12
// bytes and append them to a new file, a buffer at a time.
void BM_CBFWrite(benchmark::State &state)
{
    const std::string name = Directory() / "written.cbf";
    const std::string structure = Directory() / "written.kqs";
    WriteWholeFile(structure, kStructure);
    for (auto _ : state) {
        WriteWholeFile(name, "");
        {
            CBFFile file(name.c_str(), KQIO_READ | KQIO_WRITE);
            std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
            for (int32_t i = 0; i < kRecords; ++i) {
                record->PutNumber(0, i / 100.0);
                record->PutShort(1, static_cast<int16_t>(i % 100));
                record->PutAlpha(2, "label");
                file.DataAppend(*record);
            }
            file.Flush();
        }
    }
}
BENCHMARK(BM_CBFWrite)->Unit(benchmark::kMillisecond);

void BM_PlainFwriteEncode(benchmark::State &state)
{
    const std::string name = Directory() / "plain.cbf";
    std::vector<unsigned char> block(kBuffer / kRecordLength * kRecordLength);
    for (auto _ : state) {
        std::FILE *file = std::fopen(name.c_str(), "wb");
        std::setvbuf(file, nullptr, _IONBF, 0);
        size_t filled = 0;
        auto flush = [&] {
            if (std::fwrite(block.data(), 1, filled, file) != filled)
                state.SkipWithError("short write");
            filled = 0;
        };
        for (int32_t i = 0; i < kRecords; ++i) {
            unsigned char *record = block.data() + filled;
            std::memset(record, 0, kRecordLength);
            auto raw = static_cast<uint32_t>(static_cast<int32_t>(i / 100.0 * 100));
            record[0] = static_cast<unsigned char>(raw >> 24);
            record[1] = static_cast<unsigned char>(raw >> 16);
            record[2] = static_cast<unsigned char>(raw >> 8);
            record[3] = static_cast<unsigned char>(raw);
            record[4] = static_cast<unsigned char>((i % 100) << 1);
            std::memcpy(record + 6, "label", 5);
            filled += kRecordLength;
            if (filled == block.size())
                flush();
        }
        flush();
        std::fclose(file);
    }
}
BENCHMARK(BM_PlainFwriteEncode)->Unit(benchmark::kMillisecond);

} // namespace
