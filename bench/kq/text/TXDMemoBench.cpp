// Appending records with memos to a fixed-column text file, one change
// after another on one open file and then closing it: every line reaches
// the disk after the memo store's table that counts its memo. The plain
// loop beside it writes the same lines and memo bytes to two files and one
// table at the end, with no order between them: what the ordering costs.
#include "kq/file/KqBlob.h"
#include "kq/file/KqBlobFile.h"
#include "kq/file/KqFileRecord.h"
#include "kq/index/KqTransactionOld.h"
#include "kq/text/TXDFile.h"
#include "tests/support/ScratchDir.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Line layout: key 0..3, memo's blob number and preview 4..11; CR LF.
constexpr const char *kStructure =
    "[FileInfo]\r\nNumberOfFields=2\r\nRecordLength=12\r\nUse CR=Y\r\nUse LF=Y\r\n"
    "[Field1]\r\nFieldName=k\r\nType=A\r\nLength=4\r\nByteOffset=0\r\n"
    "[Field2]\r\nFieldName=m\r\nType=B\r\nLength=8\r\nByteOffset=4\r\n";
// A memo of a few lines of text.
constexpr size_t kMemoBytes = 300;

// Appends records 0, 1, ... each with the memo, to the open file.
void AppendRecordsWithMemo(TXDFile &file, int32_t count, const std::string &memo)
{
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    for (int32_t n = 0; n < count; ++n) {
        record->PutAlpha(0, std::to_string(n).c_str());
        KqBlob blob(memo.data(), static_cast<uint32_t>(memo.size()));
        record->PutBLOB(1, blob);
        file.DataAppend(*record);
    }
}

void BM_TXDFileAppendWithMemos(benchmark::State &state)
{
    const auto count = static_cast<int32_t>(state.range(0));
    ScratchDir dir("bench-memo");
    const std::string path = dir / "m.txd";
    const std::string memo(kMemoBytes, 'm');
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(dir / "m.kqb");
        dir.Write("m.kqs", kStructure);
        dir.Write("m.txd", "");
        state.ResumeTiming();
        TXDFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
        AppendRecordsWithMemo(file, count, memo);
        file.Close();
    }
    state.SetItemsProcessed(state.iterations() * count);
    // What the store takes on disk: its table and the memos' areas, and
    // the free areas left where tables stood.
    state.counters["store_bytes"] = static_cast<double>(std::filesystem::file_size(dir / "m.kqb"));
}
BENCHMARK(BM_TXDFileAppendWithMemos)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same lines and memos: each line and each memo written as it comes,
// the table of the memos' places once at the end.
void BM_PlainAppendWithMemos(benchmark::State &state)
{
    const auto count = static_cast<int32_t>(state.range(0));
    ScratchDir dir("bench-memo-plain");
    const std::string lines = dir / "m.txt";
    const std::string memos = dir / "m.bin";
    const std::string memo(kMemoBytes, 'm');
    for (auto _ : state) {
        std::FILE *text = std::fopen(lines.c_str(), "wb");
        std::FILE *store = std::fopen(memos.c_str(), "wb");
        std::vector<int32_t> table;
        int32_t offset = 4;
        std::fwrite(&offset, sizeof offset, 1, store);
        for (int32_t n = 0; n < count; ++n) {
            std::fwrite(memo.data(), 1, memo.size(), store);
            std::fflush(store);
            table.push_back(offset);
            offset += static_cast<int32_t>(memo.size());
            char line[32];
            std::snprintf(line, sizeof line, "%-4d%8d\r\n", n % 10000, n + 1);
            std::fwrite(line, 1, 14, text);
            std::fflush(text);
        }
        std::fwrite(table.data(), sizeof(int32_t), table.size(), store);
        std::fclose(store);
        std::fclose(text);
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["store_bytes"] = static_cast<double>(std::filesystem::file_size(memos));
}
BENCHMARK(BM_PlainAppendWithMemos)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// A reader's lock and unlock, 10,000 pairs, on a file of N records whose
// store nobody changes meanwhile: with a memo on every record, and the same
// file with a text field in the memo's place. The lock costs the same
// either way: the store is looked at, not read.
constexpr int32_t kLockPairs = 10000;

constexpr const char *kTextStructure =
    "[FileInfo]\r\nNumberOfFields=2\r\nRecordLength=12\r\nUse CR=Y\r\nUse LF=Y\r\n"
    "[Field1]\r\nFieldName=k\r\nType=A\r\nLength=4\r\nByteOffset=0\r\n"
    "[Field2]\r\nFieldName=m\r\nType=A\r\nLength=8\r\nByteOffset=4\r\n";

// The file of N records, made once per size and kept for every run.
std::string LockFile(ScratchDir &dir, int32_t count, bool memos)
{
    const std::string name = (memos ? "m" : "t") + std::to_string(count);
    const std::string path = dir / (name + ".txd");
    if (std::filesystem::exists(path))
        return path;
    dir.Write(name + ".kqs", memos ? kStructure : kTextStructure);
    dir.Write(name + ".txd", "");
    TXDFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    const std::string memo(40, 'm');
    for (int32_t n = 0; n < count; ++n) {
        record->PutAlpha(0, std::to_string(n % 10000).c_str());
        if (memos) {
            KqBlob blob(memo.data(), static_cast<uint32_t>(memo.size()));
            record->PutBLOB(1, blob);
        } else {
            record->PutAlpha(1, "text");
        }
        file.DataAppend(*record);
    }
    record.reset();
    file.Close();
    return path;
}

// The folder of the files of N records, kept for every run.
ScratchDir &LockDir()
{
    static ScratchDir dir("bench-memo-lock");
    return dir;
}

void LockPairs(benchmark::State &state, bool memos, int mode)
{
    const std::string path = LockFile(LockDir(), static_cast<int32_t>(state.range(0)), memos);
    TXDFile file(path.c_str(), mode == KQLOCK_WRITE ? KQIO_READ | KQIO_WRITE : KQIO_READ);
    for (auto _ : state) {
        for (int32_t i = 0; i < kLockPairs; ++i) {
            file.Lock(mode);
            file.Unlock(mode);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLockPairs);
}

void BM_TXDReadLockWithMemos(benchmark::State &state) { LockPairs(state, true, KQLOCK_READ); }
BENCHMARK(BM_TXDReadLockWithMemos)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TXDReadLockWithoutMemos(benchmark::State &state) { LockPairs(state, false, KQLOCK_READ); }
BENCHMARK(BM_TXDReadLockWithoutMemos)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A writer's lock and unlock, 10,000 pairs with nothing changed between,
// on the file open for writing: with memos and without.
void BM_TXDWriteLockWithMemos(benchmark::State &state) { LockPairs(state, true, KQLOCK_WRITE); }
BENCHMARK(BM_TXDWriteLockWithMemos)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_TXDWriteLockWithoutMemos(benchmark::State &state) { LockPairs(state, false, KQLOCK_WRITE); }
BENCHMARK(BM_TXDWriteLockWithoutMemos)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// One writer open all along on 100 records with a 1 KB memo each gives a
// random record a new 1 KB memo, an old-style transaction each change:
// 20,000 changes. Counters: the CPU cost of a change over the first and
// the last 1,000 changes, the heap in use after the changes and after the
// close beside the heap before the open, and the store's size after the
// close beside the live memos' bytes.
constexpr int32_t kReplacedRecords = 100;
constexpr size_t kReplacedMemo = 1024;

double HeapInUse() { return static_cast<double>(mallinfo2().uordblks); }

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Change number change: the record's memo, of memo's length, filled anew,
// in an old-style transaction.
void ReplaceMemo(TXDFile &file, KqFileRecord &record, int32_t number, std::string &memo,
                 int32_t change)
{
    for (size_t i = 0; i < memo.size(); ++i)
        memo[i] = static_cast<char>('a' + (change + static_cast<int32_t>(i)) % 26);
    KqTransactionOld *transaction = file.BeginTransaction(true);
    file.GotoRecord(number, &record);
    KqBlob blob(memo.data(), static_cast<uint32_t>(memo.size()));
    record.PutBLOB(1, blob);
    file.SaveRecord(transaction, number, record);
    file.EndTransaction(transaction);
}

void BM_TXDMemoReplacementsInOneOpen(benchmark::State &state)
{
    const auto changes = static_cast<int32_t>(state.range(0));
    constexpr int32_t kWindow = 1000;
    ScratchDir dir("bench-memo-replace");
    const std::string path = dir / "r.txd";
    double first = 0, last = 0, heapGrowth = 0, heapKept = 0, storeRatio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(dir / "r.kqb");
        dir.Write("r.kqs", kStructure);
        dir.Write("r.txd", "");
        {
            TXDFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
            AppendRecordsWithMemo(file, kReplacedRecords, std::string(kReplacedMemo, 'm'));
            file.Close();
        }
        const double heapBefore = HeapInUse();
        state.ResumeTiming();
        TXDFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        std::string memo(kReplacedMemo, ' ');
        uint32_t random = 12345;
        double windowStart = CpuSeconds();
        for (int32_t change = 0; change < changes; ++change) {
            random = random * 1103515245u + 12345u;
            const int32_t number = static_cast<int32_t>(random >> 16) % kReplacedRecords + 1;
            ReplaceMemo(file, *record, number, memo, change);
            if (change + 1 == kWindow || change + 1 == changes) {
                const double spent = (CpuSeconds() - windowStart) / kWindow;
                (change + 1 == kWindow ? first : last) = spent;
            }
            if (change + 1 == changes - kWindow)
                windowStart = CpuSeconds();
        }
        heapGrowth = HeapInUse() - heapBefore;
        record.reset();
        file.Close();
        heapKept = HeapInUse() - heapBefore;
        storeRatio = static_cast<double>(std::filesystem::file_size(dir / "r.kqb")) /
                     static_cast<double>(kReplacedRecords * kReplacedMemo);
    }
    state.counters["first_change_ms"] = first * 1e3;
    state.counters["last_change_ms"] = last * 1e3;
    state.counters["heap_growth_MB"] = heapGrowth / 1e6;
    state.counters["heap_after_close_MB"] = heapKept / 1e6;
    state.counters["store_to_live"] = storeRatio;
}
BENCHMARK(BM_TXDMemoReplacementsInOneOpen)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

namespace {

// One writer open all along on a file of N records, each with a memo,
// gives a random record a new memo of the same length, an old-style
// transaction each change: the time of one change, which should grow
// little with the store's table.
void BM_TXDMemoReplacement(benchmark::State &state)
{
    const auto count = static_cast<int32_t>(state.range(0));
    // A copy of the kept file of N records, changed by this run only.
    const std::string kept = LockFile(LockDir(), count, true);
    ScratchDir dir("bench-memo-change");
    const std::string path = dir / "c.txd";
    const std::filesystem::path from(kept);
    for (const char *extension : {".txd", ".kqs", ".kqb"}) {
        std::filesystem::path source = from;
        source.replace_extension(extension);
        std::filesystem::copy_file(source, dir / (std::string("c") + extension));
    }
    TXDFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    std::string memo(40, ' ');
    uint32_t random = 12345;
    int32_t change = 0;
    for (auto _ : state) {
        random = random * 1103515245u + 12345u;
        const int32_t number = static_cast<int32_t>(random >> 8) % count + 1;
        ReplaceMemo(file, *record, number, memo, change++);
    }
    record.reset();
    file.Close();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TXDMemoReplacement)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A new reader object opened for one look under a read lock at one record's
// memo, on a file of N records each with a memo, in a process that opened
// one before: the heap the earlier opens left is the one each open takes
// its table from. This binary keeps the C library's default heap settings.
void BM_TXDMemoOpenForOneLook(benchmark::State &state)
{
    const auto count = static_cast<int32_t>(state.range(0));
    const std::string path = LockFile(LockDir(), count, true);
    auto look = [&](int32_t number) {
        TXDFile file(path.c_str(), KQIO_READ);
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        file.Lock(KQLOCK_READ);
        file.GotoRecord(number, record.get());
        KqBlob blob;
        record->GetBLOB(1, blob);
        file.Unlock(KQLOCK_READ);
        benchmark::DoNotOptimize(blob.GetLength());
    };
    look(1);
    int32_t number = 0;
    for (auto _ : state) {
        number = number % count + 1;
        look(number);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TXDMemoOpenForOneLook)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// A writer open on a file of N records, each with a 100-byte memo, reads
// every record with the file's own current record, as any reader does,
// then empties the file and appends one record with a new memo, and
// closes: the emptying, the one append and the close. The record read
// last names an old memo the emptying gives up; the new memo must not
// take its number, and the table it leaves need be no larger than the one
// memo. Counter: the descriptors of the store's table after the close.
constexpr size_t kEmptiedMemo = 100;

// The file of N records with 100-byte memos, made once per size.
std::string EmptiedSource(int32_t count)
{
    ScratchDir &dir = LockDir();
    const std::string name = "e" + std::to_string(count);
    const std::string path = dir / (name + ".txd");
    if (std::filesystem::exists(path))
        return path;
    dir.Write(name + ".kqs", kStructure);
    dir.Write(name + ".txd", "");
    TXDFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    const std::string memo(kEmptiedMemo, 'm');
    for (int32_t n = 0; n < count; ++n) {
        record->PutAlpha(0, std::to_string(n % 10000).c_str());
        KqBlob blob(memo.data(), static_cast<uint32_t>(memo.size()));
        record->PutBLOB(1, blob);
        file.DataAppend(*record);
    }
    record.reset();
    file.Close();
    return path;
}

void BM_TXDMemoFirstAfterEmpty(benchmark::State &state)
{
    const auto count = static_cast<int32_t>(state.range(0));
    const std::filesystem::path source(EmptiedSource(count));
    ScratchDir dir("bench-memo-empty");
    const std::string path = dir / "e.txd";
    const std::string memo(kEmptiedMemo, 'n');
    double descriptors = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const char *extension : {".txd", ".kqs", ".kqb"}) {
            std::filesystem::path from = source;
            from.replace_extension(extension);
            std::filesystem::copy_file(from, dir / (std::string("e") + extension),
                                       std::filesystem::copy_options::overwrite_existing);
        }
        auto file = std::make_unique<TXDFile>(path.c_str(), KQIO_READ | KQIO_WRITE);
        for (int32_t i = 1; i <= count; ++i)
            file->GotoRecord(i, nullptr);
        std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
        state.ResumeTiming();
        file->Empty();
        record->PutAlpha(0, "new");
        KqBlob blob(memo.data(), static_cast<uint32_t>(memo.size()));
        record->PutBLOB(1, blob);
        file->DataAppend(*record);
        record.reset();
        file->Close();
        state.PauseTiming();
        file.reset();
        TXDFile reader(path.c_str(), KQIO_READ);
        reader.Lock(KQLOCK_READ);
        descriptors = static_cast<double>(reader.GetBlobFile()->GetNumDescriptors());
        reader.Unlock(KQLOCK_READ);
        reader.Close();
        state.ResumeTiming();
    }
    state.counters["descriptors_after"] = descriptors;
}
BENCHMARK(BM_TXDMemoFirstAfterEmpty)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
