// A cohort's four-term search statement over a fixed-column file of a
// million records, with no field indexed and with the four fields indexed,
// beside a plain loop that tests the same columns of the same file's bytes.
#include "bench/CohortLines.h"
#include "kq/core/KqException.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqSet.h"
#include "kq/text/KqSearch.h"
#include "kq/text/TXDFile.h"
#include "tests/support/ScratchDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int32_t kRecords = 1000000;
// Line layout: age 0..1, sex 2, site 3..5, year 6..9, count 10..17; CR LF.
constexpr int kRecordLength = 18;
constexpr int kLineLength = kRecordLength + 2;
constexpr const char *kStatement =
    "{AGE}=03\r\n AND {SEX}=1\r\n AND {SITE}=C18\r\n AND {YEAR}=2014\r\n";

std::string Structure(bool indexed)
{
    const char *index = indexed ? "Index=1\r\n" : "";
    std::string text = "[FileInfo]\r\nNumberOfFields=5\r\nRecordLength=18\r\nUse CR=Y\r\nUse "
                       "LF=Y\r\n";
    struct
    {
        const char *name;
        char type;
        int offset;
        int length;
    } fields[] = {{"AGE", 'A', 0, 2},
                  {"SEX", 'A', 2, 1},
                  {"SITE", 'A', 3, 3},
                  {"YEAR", 'A', 6, 4},
                  {"COUNT", 'I', 10, 8}};
    int number = 1;
    for (const auto &f : fields) {
        text += "[Field" + std::to_string(number++) + "]\r\nFieldName=" + f.name +
                "\r\nType=" + f.type + "\r\nLength=" + std::to_string(f.length) +
                "\r\nByteOffset=" + std::to_string(f.offset) + "\r\n";
        if (f.type == 'A')
            text += index;
    }
    return text;
}

// Two copies of one file, one described with indexes; both live in a
// directory of their own, made once for the run and removed at exit.
class CohortFiles
{
public:
    CohortFiles() : m_directory("bench-search")
    {
        const std::string data = CohortFileLines(kRecords);
        for (bool indexed : {false, true}) {
            std::string name = indexed ? "indexed" : "plain";
            m_directory.Write(name + ".kqs", Structure(indexed));
            m_directory.Write(name + ".txd", data);
        }
    }
    std::string Path(bool indexed) const
    {
        return m_directory / (indexed ? "indexed.txd" : "plain.txd");
    }

private:
    ScratchDir m_directory;
};

const CohortFiles &Files()
{
    static CohortFiles files;
    return files;
}

void RunSearch(benchmark::State &state, bool indexed)
{
    TXDFile file(Files().Path(indexed).c_str(), KQIO_READ);
    int32_t found = 0;
    for (auto _ : state) {
        file.GetSystemSet().AllRecords();
        try {
            KqSearchFile(file, kStatement, true, KqGlobalNullProgress);
        } catch (const KqException &error) {
            state.SkipWithError(error.GetMessage());
            return;
        }
        found = file.GetSystemSet().GetCount();
    }
    state.counters["found"] = found;
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_CohortSearchUnindexed(benchmark::State &state) { RunSearch(state, false); }
BENCHMARK(BM_CohortSearchUnindexed)->Unit(benchmark::kMillisecond);

void BM_CohortSearchIndexed(benchmark::State &state) { RunSearch(state, true); }
BENCHMARK(BM_CohortSearchIndexed)->Unit(benchmark::kMillisecond);

// The same four columns compared straight on the bytes, a buffer at a time.
void BM_CohortPlainLoop(benchmark::State &state)
{
    std::string path = Files().Path(false);
    int32_t found = 0;
    for (auto _ : state)
        found = CountPlainCohortLines(path, kLineLength);
    state.counters["found"] = found;
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_CohortPlainLoop)->Unit(benchmark::kMillisecond);

// The same work as the unindexed search: every iteration reads the file
// from its start, a buffer at a time, through the page cache as the search
// does (nothing read is kept between iterations); each record's four
// columns are compared without letter case (trailing blanks dropped)
// against operands folded once, in order until one fails, and the record's
// bit is set in a result bitmap whose members are counted.
bool FieldEqualsFolded(const char *field, size_t width, std::string_view folded)
{
    while (width > 0 && field[width - 1] == ' ')
        --width;
    if (width != folded.size())
        return false;
    for (size_t i = 0; i < width; ++i) {
        auto c = static_cast<unsigned char>(field[i]);
        if (c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - ('a' - 'A'));
        if (c != static_cast<unsigned char>(folded[i]))
            return false;
    }
    return true;
}

void BM_CohortFairLoop(benchmark::State &state)
{
    std::string path = Files().Path(false);
    constexpr size_t kLinesPerRead = 131072 / kLineLength;
    std::vector<char> buffer(kLinesPerRead * kLineLength);
    std::vector<uint64_t> bits(kRecords / 64 + 1);
    int32_t found = 0;
    for (auto _ : state) {
        std::FILE *in = std::fopen(path.c_str(), "rb");
        std::fill(bits.begin(), bits.end(), 0);
        size_t record = 0;
        size_t got;
        while ((got = std::fread(buffer.data(), kLineLength, kLinesPerRead, in)) > 0) {
            for (size_t i = 0; i < got; ++i, ++record) {
                const char *line = buffer.data() + i * kLineLength;
                if (FieldEqualsFolded(line, 2, "03") && FieldEqualsFolded(line + 2, 1, "1") &&
                    FieldEqualsFolded(line + 3, 3, "C18") && FieldEqualsFolded(line + 6, 4, "2014"))
                    bits[record / 64] |= uint64_t{1} << (record % 64);
            }
        }
        std::fclose(in);
        found = 0;
        for (uint64_t word : bits)
            found += __builtin_popcountll(word);
        benchmark::DoNotOptimize(bits.data());
    }
    state.counters["found"] = found;
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_CohortFairLoop)->Unit(benchmark::kMillisecond);

} // namespace
