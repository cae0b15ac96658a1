// Appending to a fixed-column text file, beside plain writes of the same
// lines: a long run of appends through one open, written back a buffer at
// a time; appends each under its own write lock, each written back at the
// unlock; and an open for writing that appends one record and closes.
#include "kq/file/KqFileRecord.h"
#include "kq/text/TXDFile.h"
#include "tests/support/ScratchDir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Records of 40 bytes, as the program's cohort files hold.
constexpr const char *kStructure =
    "[FileInfo]\r\nNumberOfFields=2\r\nRecordLength=40\r\nUse CR=Y\r\nUse LF=Y\r\n"
    "[Field1]\r\nFieldName=Key\r\nType=A\r\nLength=8\r\nByteOffset=0\r\n"
    "[Field2]\r\nFieldName=Text\r\nType=A\r\nLength=32\r\nByteOffset=8\r\n";

// Gives the bytes of one line as kStructure lays them out: 8 digits, the text padded with blanks
// to 32, then CR LF, 42 bytes in all. The remainder keeps the key at eight digits: 7 gives
// 00000007, and 100000005 gives 00000005.
std::string LineOf(int64_t n)
{
    char line[64];
    std::snprintf(line, sizeof line, "%08lld%-32s\r\n", static_cast<long long>(n % 100000000),
                  "appended");
    return line;
}

// Owns the scratch directory and the path string. The pointers from Fresh() and Path() point into
// m_path, so they hold only while this object lives.
class AppendFile
{
public:
    AppendFile() : m_dir("bench-append") { m_path = m_dir / "a.txd"; }
    // An empty file, its structure beside it.
    const char *Fresh()
    {
        m_dir.Write("a.kqs", kStructure);
        m_dir.Write("a.txd", "");
        return m_path.c_str();
    }
    // Unlike Fresh(), leaves the file's contents as they are.
    const char *Path() const { return m_path.c_str(); }

private:
    ScratchDir m_dir;
    std::string m_path;
};

// Sets the same key and text that LineOf() prints, so both sides append equal data. Field numbers
// count from 0 here, while the structure's sections count from Field1. Both fields are set on each
// call, which lets one record object serve a whole run.
void Fill(KqFileRecord &record, int64_t n)
{
    char key[16];
    std::snprintf(key, sizeof key, "%08lld", static_cast<long long>(n % 100000000));
    record.PutAlpha(0, key);
    record.PutAlpha(1, "appended");
}

void BM_TXDAppendRun(benchmark::State &state)
{
    const auto count = state.range(0);
    AppendFile file;
    for (auto _ : state) {
        // Rewriting the two files is kept out of the time; opening, appending and closing are all
        // inside it.
        state.PauseTiming();
        const char *path = file.Fresh();
        state.ResumeTiming();
        TXDFile txd(path, KQIO_READ | KQIO_WRITE);
        // The caller owns the new record. Being declared after txd, it is destroyed before it.
        std::unique_ptr<KqFileRecord> record(txd.GetNewRecord());
        for (int64_t n = 0; n < count; ++n) {
            Fill(*record, n);
            txd.DataAppend(*record);
        }
        txd.Close();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TXDAppendRun)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PlainAppendRun(benchmark::State &state)
{
    const auto count = state.range(0);
    AppendFile file;
    for (auto _ : state) {
        state.PauseTiming();
        const char *path = file.Fresh();
        state.ResumeTiming();
        // The stream gathers the 42-byte lines in its buffer and fclose writes out the rest, so
        // the close has to stay inside the timed part.
        std::FILE *out = std::fopen(path, "ab");
        for (int64_t n = 0; n < count; ++n) {
            const std::string line = LineOf(n);
            std::fwrite(line.data(), 1, line.size(), out);
        }
        std::fclose(out);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PlainAppendRun)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TXDAppendEachLocked(benchmark::State &state)
{
    const auto count = state.range(0);
    AppendFile file;
    for (auto _ : state) {
        state.PauseTiming();
        const char *path = file.Fresh();
        state.ResumeTiming();
        TXDFile txd(path, KQIO_READ | KQIO_WRITE);
        std::unique_ptr<KqFileRecord> record(txd.GetNewRecord());
        for (int64_t n = 0; n < count; ++n) {
            // The record is filled before the lock is taken, so the lock spans the append alone.
            Fill(*record, n);
            txd.Lock(KQLOCK_WRITE);
            txd.DataAppend(*record);
            txd.Unlock(KQLOCK_WRITE);
        }
        txd.Close();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
// The count matches BM_PlainAppendEachWritten, so the two times can be compared directly.
BENCHMARK(BM_TXDAppendEachLocked)->Arg(2000)->Unit(benchmark::kMillisecond);

// Each line written as it comes, as the locked appends write it back.
void BM_PlainAppendEachWritten(benchmark::State &state)
{
    const auto count = state.range(0);
    AppendFile file;
    for (auto _ : state) {
        state.PauseTiming();
        const char *path = file.Fresh();
        state.ResumeTiming();
        // There is no O_CREAT because Fresh() has already made the file. With no buffer in
        // between, each line costs one system call.
        const int out = ::open(path, O_WRONLY | O_APPEND);
        for (int64_t n = 0; n < count; ++n) {
            const std::string line = LineOf(n);
            benchmark::DoNotOptimize(::write(out, line.data(), line.size()));
        }
        ::close(out);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PlainAppendEachWritten)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_TXDOpenAppendOneClose(benchmark::State &state)
{
    AppendFile file;
    // Called once, before the loop, so the file is not emptied between iterations: the first opens
    // an empty file, and the thousandth opens one that already holds 999 records.
    file.Fresh();
    int64_t n = 0;
    for (auto _ : state) {
        TXDFile txd(file.Path(), KQIO_READ | KQIO_WRITE);
        std::unique_ptr<KqFileRecord> record(txd.GetNewRecord());
        // n runs on across iterations, so the keys continue from 00000000 upwards as the file
        // grows.
        Fill(*record, n++);
        txd.DataAppend(*record);
        txd.Close();
    }
}
// One iteration is one open, append and close, so the reported time is already the cost per record
// and needs no item count.
BENCHMARK(BM_TXDOpenAppendOneClose);

} // namespace
