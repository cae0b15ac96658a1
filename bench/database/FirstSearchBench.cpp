// The first search of a cohort after a million-record file is opened, its
// four fields indexed: opening the file, loading the indexes the statement
// needs and searching them, beside a plain pass that reads the same file's
// bytes once and tests the same columns. Both sides start from a closed
// file whose bytes the system already caches. Then the first search of a
// file with no index files yet, which builds its four indexes, at 10^4,
// 10^5 and 10^6 records: its time for ten times the records should be
// about ten times. The program's side runs on the heap as the program has
// it: its own settings, made as the process starts (bench/ProgramHeap.h),
// and no memory freed by a fixture (which writes its file a block at a
// time) kept for it.
#if __has_include("kq/text/KqSearch.h")

#include "bench/CohortLines.h"
#include "bench/ProgramHeap.h"
#include "kq/core/KqException.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqSet.h"
#include "kq/text/KqSearch.h"
#include "kq/text/TXDFile.h"
#include "tests/support/ScratchDir.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kRecords = 1000000;
// Line layout: age 0..1, sex 2, site 3..5, year 6..9, count 10..17; CR LF.
constexpr int kLineLength = 20;
constexpr const char *kStatement =
    "{AGE}=03\r\n AND {SEX}=1\r\n AND {SITE}=C18\r\n AND {YEAR}=2014\r\n";

constexpr const char *kStructure =
    "[FileInfo]\r\nNumberOfFields=5\r\nRecordLength=18\r\nUse CR=Y\r\nUse LF=Y\r\n"
    "[Field1]\r\nFieldName=AGE\r\nType=A\r\nLength=2\r\nByteOffset=0\r\nIndex=1\r\n"
    "[Field2]\r\nFieldName=SEX\r\nType=A\r\nLength=1\r\nByteOffset=2\r\nIndex=1\r\n"
    "[Field3]\r\nFieldName=SITE\r\nType=A\r\nLength=3\r\nByteOffset=3\r\nIndex=1\r\n"
    "[Field4]\r\nFieldName=YEAR\r\nType=A\r\nLength=4\r\nByteOffset=6\r\nIndex=1\r\n"
    "[Field5]\r\nFieldName=COUNT\r\nType=I\r\nLength=8\r\nByteOffset=10\r\n";

// The file and its index files, made once for the run and removed at exit.
class IndexedFile
{
public:
    IndexedFile() : m_directory("bench-first-search")
    {
        m_directory.Write("cohort.kqs", kStructure);
        WriteCohortFile(Path(), kRecords, false);
        // The first search builds the index files; every later open finds them.
        TXDFile file(Path().c_str(), KQIO_READ);
        KqSearchFile(file, kStatement, false, KqGlobalNullProgress);
    }
    std::string Path() const { return m_directory / "cohort.txd"; }

private:
    ScratchDir m_directory;
};

const IndexedFile &File()
{
    static IndexedFile file;
    return file;
}

// Opens the file, runs the statement and counts what it found; false, with
// the benchmark skipped, when the search fails.
bool SearchOnce(benchmark::State &state, const std::string &path, int32_t &found)
{
    try {
        TXDFile file(path.c_str(), KQIO_READ);
        KqSearchFile(file, kStatement, false, KqGlobalNullProgress);
        found = file.GetSystemSet().GetCount();
        return true;
    } catch (const KqException &error) {
        state.SkipWithError(error.GetMessage());
        return false;
    }
}

void BM_FirstIndexedSearchAfterOpen(benchmark::State &state)
{
    const std::string path = File().Path();
    int32_t found = 0;
    for (auto _ : state)
        if (!SearchOnce(state, path, found))
            return;
    state.counters["found"] = found;
}

// The file read whole a buffer at a time, each line's four columns compared
// with the statement's values, the matches counted.
void BM_FirstSearchPlainPass(benchmark::State &state)
{
    const std::string path = File().Path();
    int32_t found = 0;
    for (auto _ : state)
        found = CountPlainCohortLines(path, kLineLength);
    state.counters["found"] = found;
}

// Both sides open the same file and find the same records: the search
// through the indexes it loads, the plain pass through every line.
BENCHMARK(BM_FirstIndexedSearchAfterOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSearchPlainPass)->Unit(benchmark::kMillisecond);

// A file of that many records, its lines as CohortFileLines writes them
// (spread 0) or with their values spread at random (spread 1), with no
// index files until a search builds them.
class UnindexedFile
{
public:
    UnindexedFile(int32_t records, bool spread) : m_directory("bench-first-build")
    {
        m_directory.Write("cohort.kqs", kStructure);
        WriteCohortFile(Path(), records, spread);
    }
    std::string Path() const { return m_directory / "cohort.txd"; }
    void DropIndexFiles() const
    {
        for (const auto &entry : std::filesystem::directory_iterator(m_directory.Path())) {
            const std::string name = entry.path().filename().string();
            if (name != "cohort.txd" && name != "cohort.kqs")
                std::filesystem::remove(entry.path());
        }
    }

private:
    ScratchDir m_directory;
};

const UnindexedFile &UnindexedFileOf(const benchmark::State &state)
{
    static std::map<std::pair<int64_t, int64_t>, std::unique_ptr<UnindexedFile>> files;
    std::unique_ptr<UnindexedFile> &file = files[{state.range(0), state.range(1)}];
    if (file == nullptr)
        file = std::make_unique<UnindexedFile>(static_cast<int32_t>(state.range(0)),
                                               state.range(1) != 0);
    return *file;
}

// The first search of the file, which builds its four indexes and writes
// their files as the file closes; the files go again before each search.
void BM_FirstSearchBuildingIndexes(benchmark::State &state)
{
    const UnindexedFile &unindexed = UnindexedFileOf(state);
    const std::string path = unindexed.Path();
    int32_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        unindexed.DropIndexFiles();
        state.ResumeTiming();
        if (!SearchOnce(state, path, found))
            return;
    }
    state.counters["found"] = found;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The plain pass over the same file.
void BM_FirstBuildPlainPass(benchmark::State &state)
{
    const std::string path = UnindexedFileOf(state).Path();
    int32_t found = 0;
    for (auto _ : state)
        found = CountPlainCohortLines(path, kLineLength);
    state.counters["found"] = found;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BuildSizes(benchmark::internal::Benchmark *benchmark)
{
    benchmark->ArgNames({"records", "spread"})
        ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
        ->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_FirstSearchBuildingIndexes)->Apply(BuildSizes);
BENCHMARK(BM_FirstBuildPlainPass)->Apply(BuildSizes);

} // namespace

#endif
