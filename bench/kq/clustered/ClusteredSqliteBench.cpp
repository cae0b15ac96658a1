// Clustered files beside SQLite's clustered table (a table whose INTEGER
// PRIMARY KEY is the key its rows are stored by), at 10^4, 10^5 and 10^6
// records of two 32-bit integers, the first the key. Each pair of the same
// name does the same work on the same records, in the same order: the
// clustered side through the data library's file interface, the SQLite side
// through prepared statements, all its changes in one transaction with
// synchronous=OFF. Both sides create, fill and close their files in the
// same scratch directory. The counter "per_record" is the CPU time of one
// record; the Time and CPU columns give the wall and CPU time of a pass.
//
// Run the pairs interleaved in one process, pinned to one core:
//   taskset -c 3 bench_kq_clustered_sqlite --benchmark_enable_random_interleaving=true
//       --benchmark_repetitions=3
#include "kq/clustered/PADFileClustered.h"
#include "kq/file/KqFileRecord.h"
#include "tests/support/ScratchDir.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRange = 100;

std::vector<int32_t> ShuffledKeys(int32_t count, unsigned seed)
{
    std::vector<int32_t> keys(static_cast<size_t>(count));
    std::iota(keys.begin(), keys.end(), 0);
    std::shuffle(keys.begin(), keys.end(), std::mt19937(seed));
    return keys;
}

void PerRecord(benchmark::State &state, int64_t records)
{
    state.counters["per_record"] = benchmark::Counter(
        static_cast<double>(records),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---- The clustered file -------------------------------------------------------------------

class Clustered
{
public:
    explicit Clustered(const std::string &name)
    {
        KqPointerVector<KqField> fields;
        for (const char *fieldName : {"Key", "Value"}) {
            auto *field = new KqField;
            field->SetName(fieldName, nullptr, nullptr, -1);
            field->SetAttributes(static_cast<uint16_t>(fields.size()), 'I', 4, 0, -1);
            fields.push_back(field);
        }
        PADFileClustered maker;
        maker.PackFields(fields);
        maker.Create(name.c_str(), fields, 1, false);
        m_file = std::make_unique<PADFileClustered>(name.c_str(), KQIO_READ | KQIO_WRITE);
        m_record.reset(m_file->GetNewRecord());
    }

    void Insert(int32_t key)
    {
        m_record->PutLong(0, key);
        m_record->PutLong(1, key * 2);
        m_file->DataAdd(*m_record);
    }
    void Delete(int32_t key)
    {
        m_record->PutLong(0, key);
        m_file->DataRemove(*m_record, nullptr);
    }
    int64_t Find(int32_t key)
    {
        m_record->PutLong(0, key);
        m_file->GotoRecordByPrimaryKeys(*m_record, m_record.get());
        return m_record->GetLong(1);
    }
    // The values of the count records from the first key not below key.
    int64_t Range(int32_t key, int32_t count)
    {
        m_record->PutLong(0, key);
        int32_t at = m_file->GotoRecordByPrimaryKeys(*m_record, m_record.get());
        int64_t sum = m_record->GetLong(1);
        int32_t last = std::min(at + count - 1, m_file->GetNumRecords());
        for (int32_t n = at + 1; n <= last; ++n) {
            m_file->GotoRecord(n, m_record.get());
            sum += m_record->GetLong(1);
        }
        return sum;
    }
    int64_t Scan()
    {
        int64_t sum = 0;
        int32_t count = m_file->GetNumRecords();
        for (int32_t n = 1; n <= count; ++n) {
            m_file->GotoRecord(n, m_record.get());
            sum += m_record->GetLong(1);
        }
        return sum;
    }
    void Close()
    {
        m_record.reset();
        m_file.reset();
    }

private:
    std::unique_ptr<PADFileClustered> m_file;
    std::unique_ptr<KqFileRecord> m_record;
};

// ---- SQLite -------------------------------------------------------------------------------

class Sqlite
{
public:
    explicit Sqlite(const std::string &name)
    {
        if (sqlite3_open(name.c_str(), &m_db) != SQLITE_OK)
            throw std::runtime_error("sqlite3_open");
        Exec("PRAGMA synchronous=OFF");
        Exec("CREATE TABLE IF NOT EXISTS t(key INTEGER PRIMARY KEY, value INTEGER)");
        m_insert = Prepare("INSERT INTO t(key, value) VALUES(?, ?)");
        m_delete = Prepare("DELETE FROM t WHERE key = ?");
        m_find = Prepare("SELECT value FROM t WHERE key = ?");
        m_range = Prepare("SELECT value FROM t WHERE key >= ? ORDER BY key LIMIT ?");
        m_scan = Prepare("SELECT value FROM t ORDER BY key");
    }
    ~Sqlite() { Close(); }

    void Begin() { Exec("BEGIN"); }
    void Commit() { Exec("COMMIT"); }
    void Insert(int32_t key)
    {
        sqlite3_bind_int(m_insert, 1, key);
        sqlite3_bind_int(m_insert, 2, key * 2);
        Done(m_insert);
    }
    void Delete(int32_t key)
    {
        sqlite3_bind_int(m_delete, 1, key);
        Done(m_delete);
    }
    int64_t Find(int32_t key)
    {
        sqlite3_bind_int(m_find, 1, key);
        int64_t value = sqlite3_step(m_find) == SQLITE_ROW ? sqlite3_column_int(m_find, 0) : 0;
        sqlite3_reset(m_find);
        return value;
    }
    int64_t Range(int32_t key, int32_t count)
    {
        sqlite3_bind_int(m_range, 1, key);
        sqlite3_bind_int(m_range, 2, count);
        int64_t sum = 0;
        while (sqlite3_step(m_range) == SQLITE_ROW)
            sum += sqlite3_column_int(m_range, 0);
        sqlite3_reset(m_range);
        return sum;
    }
    int64_t Scan()
    {
        int64_t sum = 0;
        while (sqlite3_step(m_scan) == SQLITE_ROW)
            sum += sqlite3_column_int(m_scan, 0);
        sqlite3_reset(m_scan);
        return sum;
    }
    void Close()
    {
        for (sqlite3_stmt *statement : {m_insert, m_delete, m_find, m_range, m_scan})
            sqlite3_finalize(statement);
        m_insert = m_delete = m_find = m_range = m_scan = nullptr;
        if (m_db != nullptr)
            sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    void Exec(const char *sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    sqlite3_stmt *Prepare(const char *sql)
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        return statement;
    }
    void Done(sqlite3_stmt *statement)
    {
        if (sqlite3_step(statement) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        sqlite3_reset(statement);
    }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    sqlite3_stmt *m_delete = nullptr;
    sqlite3_stmt *m_find = nullptr;
    sqlite3_stmt *m_range = nullptr;
    sqlite3_stmt *m_scan = nullptr;
};

// A store filled with the keys 0 .. count - 1 in random order, outside the
// timed part.
template <class Store> std::unique_ptr<Store> Filled(const std::string &name, int32_t count);

template <> std::unique_ptr<Clustered> Filled<Clustered>(const std::string &name, int32_t count)
{
    auto store = std::make_unique<Clustered>(name);
    for (int32_t key : ShuffledKeys(count, 42))
        store->Insert(key);
    return store;
}

template <> std::unique_ptr<Sqlite> Filled<Sqlite>(const std::string &name, int32_t count)
{
    auto store = std::make_unique<Sqlite>(name);
    store->Begin();
    for (int32_t key : ShuffledKeys(count, 42))
        store->Insert(key);
    store->Commit();
    return store;
}

const char *FileName(const Clustered *) { return "keys.kqf"; }
const char *FileName(const Sqlite *) { return "keys.db"; }

// Each pass runs in one transaction on the SQLite side, so that it locks
// and checks its file once, not once a statement; the clustered file has
// its changes on disk when it is closed and takes no locks.
void Begin(Clustered &) {}
void Commit(Clustered &) {}
void Begin(Sqlite &store) { store.Begin(); }
void Commit(Sqlite &store) { store.Commit(); }

// ---- The pairs ------------------------------------------------------------------------------

// Makes a new file, insert the records in random key order,
// close it.
template <class Store> void Insert(benchmark::State &state)
{
    auto count = static_cast<int32_t>(state.range(0));
    std::vector<int32_t> keys = ShuffledKeys(count, 42);
    for (auto _ : state) {
        state.PauseTiming();
        auto directory = std::make_unique<ScratchDir>("bench-clustered");
        state.ResumeTiming();
        {
            Store store(*directory / FileName(static_cast<Store *>(nullptr)));
            Begin(store);
            for (int32_t key : keys)
                store.Insert(key);
            Commit(store);
            store.Close();
        }
        state.PauseTiming();
        directory.reset();
        state.ResumeTiming();
    }
    PerRecord(state, count);
}

// Deletes every record of a full file by key, in another random
// order, and close it.
template <class Store> void Delete(benchmark::State &state)
{
    auto count = static_cast<int32_t>(state.range(0));
    std::vector<int32_t> keys = ShuffledKeys(count, 7);
    for (auto _ : state) {
        state.PauseTiming();
        auto directory = std::make_unique<ScratchDir>("bench-clustered");
        std::unique_ptr<Store> store =
            Filled<Store>(*directory / FileName(static_cast<Store *>(nullptr)), count);
        state.ResumeTiming();
        Begin(*store);
        for (int32_t key : keys)
            store->Delete(key);
        Commit(*store);
        store->Close();
        state.PauseTiming();
        store.reset();
        directory.reset();
        state.ResumeTiming();
    }
    PerRecord(state, count);
}

// Finds every record by key, in random order, and sum a field.
template <class Store> void Search(benchmark::State &state)
{
    auto count = static_cast<int32_t>(state.range(0));
    ScratchDir directory("bench-clustered");
    std::unique_ptr<Store> store =
        Filled<Store>(directory / FileName(static_cast<Store *>(nullptr)), count);
    std::vector<int32_t> keys = ShuffledKeys(count, 7);
    for (auto _ : state) {
        int64_t sum = 0;
        Begin(*store);
        for (int32_t key : keys)
            sum += store->Find(key);
        Commit(*store);
        benchmark::DoNotOptimize(sum);
    }
    PerRecord(state, count);
}

// Reads count / 100 runs of 100 records in key order, each from a
// random key, summing a field.
template <class Store> void Range(benchmark::State &state)
{
    auto count = static_cast<int32_t>(state.range(0));
    ScratchDir directory("bench-clustered");
    std::unique_ptr<Store> store =
        Filled<Store>(directory / FileName(static_cast<Store *>(nullptr)), count);
    std::vector<int32_t> starts = ShuffledKeys(count, 7);
    starts.resize(static_cast<size_t>(count / kRange));
    for (auto _ : state) {
        int64_t sum = 0;
        Begin(*store);
        for (int32_t key : starts)
            sum += store->Range(key, kRange);
        Commit(*store);
        benchmark::DoNotOptimize(sum);
    }
    PerRecord(state, static_cast<int64_t>(starts.size()) * kRange);
}

// Reads every record in key order, summing a field.
template <class Store> void Scan(benchmark::State &state)
{
    auto count = static_cast<int32_t>(state.range(0));
    ScratchDir directory("bench-clustered");
    std::unique_ptr<Store> store =
        Filled<Store>(directory / FileName(static_cast<Store *>(nullptr)), count);
    for (auto _ : state) {
        Begin(*store);
        benchmark::DoNotOptimize(store->Scan());
        Commit(*store);
    }
    PerRecord(state, count);
}

void Sizes(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

// Both sides do the same work: a new file, the same records inserted in the
// same random key order, closed.
BENCHMARK(Insert<Clustered>)->Apply(Sizes);
BENCHMARK(Insert<Sqlite>)->Apply(Sizes);
// Both sides do the same work: every record of the same full file deleted by
// key in the same random order, closed.
BENCHMARK(Delete<Clustered>)->Apply(Sizes);
BENCHMARK(Delete<Sqlite>)->Apply(Sizes);
// Both sides do the same work: every record found by key in the same random
// order.
BENCHMARK(Search<Clustered>)->Apply(Sizes);
BENCHMARK(Search<Sqlite>)->Apply(Sizes);
// Both sides do the same work: the same runs of 100 records in key order.
BENCHMARK(Range<Clustered>)->Apply(Sizes);
BENCHMARK(Range<Sqlite>)->Apply(Sizes);
// Both sides do the same work: every record in key order.
BENCHMARK(Scan<Clustered>)->Apply(Sizes);
BENCHMARK(Scan<Sqlite>)->Apply(Sizes);

} // namespace
