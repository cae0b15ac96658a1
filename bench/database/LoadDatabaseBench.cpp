// Loading a database checks every combination of its values and finds the
// last age start of them all. Reading each file once for all combinations
// beside searching for each combination on its own, as loading did before,
// on databases of n × n values with two age groups each: the one-by-one way
// grows with the number of combinations times the records. Then the whole
// open of a user database as the define window makes it, first and second,
// beside one plain pass that reads, parses, buckets and checks the same
// records: the cost per record should stay flat as the database grows.
// The open is timed on counts of a few values and one population
// throughout, on spread counts, and on values as a registry's are, counts
// across their range and every population its own; each left- and
// right-aligned.
#if __has_include("kq/text/KqSearch.h")

#include "bench/CohortLines.h"
#include "bench/ProgramHeap.h"
#include "database/DbMgr.h"
#include "database/TLMDatabase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kAges = 2;

// A user database of values × values combinations, written once per size.
class Fixture
{
public:
    explicit Fixture(int values, int ages = kAges)
        : m_values(values), m_dir(std::filesystem::temp_directory_path() /
                                  ("perlix-load-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(values) + "-" + std::to_string(ages)))
    {
        std::filesystem::create_directories(m_dir);
        std::string data;
        char line[64];
        for (int a = 1; a <= values; ++a) {
            for (int b = 1; b <= values; ++b) {
                for (int age = 0; age < ages; ++age) {
                    std::snprintf(line, sizeof line, "%-4d%-4d%-5d%-10d%-10d%-10d\r\n", a, b,
                                  age * 5, 1, 10, 1000);
                    data += line;
                }
            }
        }
        Write("m.txd", data);
        std::string structure = "[FileInfo]\r\nNumberOfFields=6\r\nRecordLength=43\r\n";
        const char *fields[][4] = {{"A", "S", "0", "4"},
                                   {"B", "S", "4", "4"},
                                   {"Age", "N", "8", "5"},
                                   {"Cancer Mortality Count", "I", "13", "10"},
                                   {"All Causes Mortality Count", "I", "23", "10"},
                                   {"Mortality Population", "I", "33", "10"}};
        for (int n = 0; n < 6; ++n) {
            structure += "[Field" + std::to_string(n + 1) + "]\r\nFieldName=" + fields[n][0] +
                         "\r\nType=" + fields[n][1] + "\r\nByteOffset=" + fields[n][2] +
                         "\r\nLength=" + fields[n][3] + "\r\nIndex=" + (n < 2 ? "1" : "0") + "\r\n";
        }
        Write("m.kqs", structure);
        std::string des = "[Database1]\r\nName=Load\r\nNumberOfCovars=2\r\nCohortVariable1=A\r\n"
                          "CohortVariable2=B\r\nMortalityFile=m.txd\r\n";
        for (const char *variable : {"A", "B"}) {
            des += std::string("[Format=D1_") + variable + "]\r\n";
            for (int v = 1; v <= values; ++v)
                des += std::to_string(v) + "=v" + std::to_string(v) + "\r\n";
        }
        Write("user.des", des);
        m_manager.SetDbDir(1, (m_dir.string() + "/").c_str());
    }
    ~Fixture() { std::filesystem::remove_all(m_dir); }

    TLMDatabase *Db() { return m_manager.GetDatabase(1, 1); }
    DbMgr &Manager() { return m_manager; }
    int Values() const { return m_values; }
    std::string DataPath() const { return (m_dir / "m.txd").string(); }

private:
    void Write(const char *name, const std::string &bytes)
    {
        std::ofstream out(m_dir / name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    int m_values;
    std::filesystem::path m_dir;
    DbMgr m_manager;
};

Fixture &FixtureOf(int values)
{
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    std::unique_ptr<Fixture> &fixture = fixtures[values];
    if (fixture == nullptr)
        fixture = std::make_unique<Fixture>(values);
    return *fixture;
}

// What loading does now: the checks and the last age start.
void BM_LoadAllCombinationsAtOnce(benchmark::State &state)
{
    Fixture &fixture = FixtureOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        fixture.Manager().VerifyDatabase(fixture.Db());
        benchmark::DoNotOptimize(fixture.Manager().GetLastAgeStart(fixture.Db()));
    }
    state.counters["combinations"] = static_cast<double>(fixture.Values()) * fixture.Values();
}

// The same work searching for each combination on its own.
void BM_LoadOneCombinationAtATime(benchmark::State &state)
{
    Fixture &fixture = FixtureOf(static_cast<int>(state.range(0)));
    TLMDatabase *db = fixture.Db();
    for (auto _ : state) {
        double last = 0.0;
        KqVector<int16_t> picks(2, 0, 0);
        for (int16_t b = 0; b < fixture.Values(); ++b) {
            for (int16_t a = 0; a < fixture.Values(); ++a) {
                picks[0] = a;
                picks[1] = b;
                KqString statement = db->GetSearchString(picks);
                fixture.Manager().VerifyCohort(statement, db);
                bool found = false;
                KqVector<RawDataStruct> rows;
                db->GetRawData(statement, &found, &rows, -1);
                for (const RawDataStruct &row : rows)
                    last = std::max(last, row.age);
            }
        }
        benchmark::DoNotOptimize(last);
    }
    state.counters["combinations"] = static_cast<double>(fixture.Values()) * fixture.Values();
}

// A user database as the define window makes it: every field a whole
// number and indexed, mortality and incidence in one file, 2 sexes by
// `groups` groups of 18 age groups. Sex 0..1, group 2..6, age 7..11, then
// five counts of 8 columns; CR LF. A whole-number field holds at most
// 32,767: more groups than kMostGroups are laid out as more values of the
// first variable (50,000 groups: 4 × 25,000), the same number of cohorts
// and records.
constexpr int kSexes = 2;
constexpr int kMostGroups = 25000;
constexpr int kUserAges = 18;
constexpr size_t kUserLine = 52 + 2;

// The counts and populations of a line: repeating a few values (kFew), or
// spread (kSpread): cancer deaths 2..501, all deaths 600..5,599, incidence
// 5..904, each population its own number counting up by 2; or as a
// registry's are (kRegistry): every population its own, drawn across
// 100..9,999,999, and each count drawn across its whole range, from 0 to
// its population's share (all deaths up to a tenth of it, cancer deaths up
// to all deaths, incidence up to a twentieth), so that no two groups are
// alike. Each left-aligned in its columns, or right-aligned (kRight), as
// the define window writes a user's file.
enum class Values {
    kFew,
    kSpread,
    kSpreadRight,
    kFewRight,
    kRegistry,
    kRegistryRight,
};

class UserDatabase
{
public:
    UserDatabase(int groups, Values values)
        : m_groups(groups), m_sexes(kSexes * ((groups + kMostGroups - 1) / kMostGroups)),
          m_perSex(groups * kSexes / m_sexes),
          m_dir(std::filesystem::temp_directory_path() /
                ("perlix-open-" + std::to_string(::getpid()) + "-" + std::to_string(groups) + "-" +
                 std::to_string(static_cast<int>(values))))
    {
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        // Written a line at a time: a whole file's string freed before the
        // timing would leave the C library keeping megabytes free that the
        // program's heap does not keep.
        std::FILE *data = std::fopen((m_dir / "ud000.txd").c_str(), "wb");
        char line[80];
        std::mt19937 random(7);
        int population = 6000;
        for (int sex = 1; sex <= m_sexes; ++sex)
            for (int group = 1; group <= m_perSex; ++group)
                for (int age = 0; age < kUserAges; ++age) {
                    const bool right = values == Values::kSpreadRight ||
                                       values == Values::kFewRight ||
                                       values == Values::kRegistryRight;
                    const char *format = right ? "%2d%5d%5d%8d%8d%8d%8d%8d\r\n"
                                               : "%-2d%-5d%-5d%-8d%-8d%-8d%-8d%-8d\r\n";
                    if (values == Values::kFew || values == Values::kFewRight) {
                        std::snprintf(line, sizeof line, format, sex, group, age * 5, 2 + age % 7,
                                      40 + age % 11, 20000, 5 + age % 13, 20000);
                    } else if (values == Values::kRegistry || values == Values::kRegistryRight) {
                        const auto own = static_cast<int>(100 + random() % 9999900);
                        const auto all = static_cast<int>(random() % (own / 10 + 1));
                        const auto cancer = static_cast<int>(random() % (all + 1));
                        const auto incidence = static_cast<int>(random() % (own / 20 + 1));
                        const auto atRisk = static_cast<int>(own - random() % (own / 100 + 1));
                        std::snprintf(line, sizeof line, format, sex, group, age * 5, cancer, all,
                                      own, std::min(incidence, atRisk), atRisk);
                    } else {
                        const auto cancer = static_cast<int>(2 + random() % 500);
                        const auto all = static_cast<int>(600 + random() % 5000);
                        const auto incidence = static_cast<int>(5 + random() % 900);
                        std::snprintf(line, sizeof line, format, sex, group, age * 5, cancer, all,
                                      population, incidence, population + 1);
                        population += 2;
                    }
                    std::fputs(line, data);
                }
        std::fclose(data);
        Write("ud000.kqs", CountsDatabaseStructure());
        Write("user.des", CountsDatabaseDescriptor("Open", m_perSex, m_sexes));
    }
    ~UserDatabase() { std::filesystem::remove_all(m_dir); }

    int Groups() const { return m_groups; }
    // The values of the first variable, and the groups of each.
    int Sexes() const { return m_sexes; }
    int GroupsPerSex() const { return m_perSex; }
    int64_t Records() const { return int64_t{m_sexes} * m_perSex * kUserAges; }
    std::string DataPath() const { return (m_dir / "ud000.txd").string(); }
    // Leaves the data, structure and descriptor files only.
    void DropIndexFiles()
    {
        for (const auto &entry : std::filesystem::directory_iterator(m_dir)) {
            const std::string name = entry.path().filename().string();
            if (name != "ud000.txd" && name != "ud000.kqs" && name != "user.des")
                std::filesystem::remove(entry.path());
        }
    }
    // A manager as a new start of the program has it.
    std::unique_ptr<DbMgr> NewManager() const
    {
        auto manager = std::make_unique<DbMgr>();
        manager->SetDbDir(1, (m_dir.string() + "/").c_str());
        return manager;
    }

private:
    void Write(const char *name, const std::string &bytes)
    {
        std::ofstream out(m_dir / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    int m_groups;
    int m_sexes;
    int m_perSex;
    std::filesystem::path m_dir;
};

// The database of state's arguments: groups, and the values (0 few, 1
// spread, 2 spread right-aligned, 3 few right-aligned, 4 as a registry's,
// 5 as a registry's right-aligned).
UserDatabase &UserDatabaseOf(const benchmark::State &state)
{
    static std::map<std::pair<int64_t, int64_t>, std::unique_ptr<UserDatabase>> databases;
    std::unique_ptr<UserDatabase> &database = databases[{state.range(0), state.range(1)}];
    if (database == nullptr)
        database = std::make_unique<UserDatabase>(static_cast<int>(state.range(0)),
                                                  static_cast<Values>(state.range(1)));
    return *database;
}

// Opening the database as the user does, from a new start of the program:
// first with no index files yet (they are built), then with them. The
// manager is made outside the timed part.
void OpenUserDatabase(benchmark::State &state, bool first)
{
    UserDatabase &database = UserDatabaseOf(state);
    if (!first)
        database.NewManager()->LoadDatabase(1, 1, false);
    std::unique_ptr<DbMgr> manager;
    for (auto _ : state) {
        state.PauseTiming();
        manager.reset();
        if (first)
            database.DropIndexFiles();
        manager = database.NewManager();
        state.ResumeTiming();
        manager->LoadDatabase(1, 1, false);
    }
    state.SetItemsProcessed(state.iterations() * database.Records());
}

void BM_OpenUserDatabaseFirst(benchmark::State &state) { OpenUserDatabase(state, true); }
void BM_OpenUserDatabaseSecond(benchmark::State &state) { OpenUserDatabase(state, false); }

// A number of a fixed-width field, left- or right-aligned.
template <typename T> T Field(const char *line, int offset, int length)
{
    T value{};
    const char *from = line + offset;
    const char *to = from + length;
    while (from < to && *from == ' ')
        ++from;
    std::from_chars(from, to, value);
    return value;
}

// The same file read once a buffer at a time: each line's two cohort
// columns and its six numbers parsed into a row, the rows grouped by cohort
// (counted, then put in cohort order by one counting pass), each cohort's
// rows checked as an open checks them (no age twice, an age zero, counts
// within their populations), and the last age start found. The rows, their
// cohorts and their order are three flat arrays that every pass reuses, as a
// program that opens file after file keeps its buffers (the program's own
// heap keeps up to 64 MB freed for reuse; the rows at 1,800,000 records are
// 115 MB). A vector for each cohort, 100,000 of them at that size, made
// anew and freed every pass, was taken back from the system page by page by
// the next pass, and the same pass took from 174 ms to 2.6 s.
struct PlainOpenBuffers
{
    std::vector<RawDataStruct> rows;
    std::vector<uint32_t> cohortOf;
    // Where each cohort's rows begin in `order`, and after the counting
    // pass where they end.
    std::vector<uint32_t> next;
    std::vector<uint32_t> order;
};

void BM_PlainOpenPass(benchmark::State &state)
{
    UserDatabase &database = UserDatabaseOf(state);
    const int sexes = database.Sexes();
    const int groups = database.GroupsPerSex();
    const auto cohorts = static_cast<size_t>(sexes) * groups;
    const std::string path = database.DataPath();
    std::vector<char> buffer(kUserLine * 1200);
    // Kept from one benchmark to the next: Google Benchmark calls this
    // function anew for each repetition, which at 1,800,000 records is one
    // pass.
    static PlainOpenBuffers kept;
    std::vector<RawDataStruct> &rows = kept.rows;
    std::vector<uint32_t> &cohortOf = kept.cohortOf;
    std::vector<uint32_t> &next = kept.next;
    std::vector<uint32_t> &order = kept.order;
    rows.reserve(static_cast<size_t>(database.Records()));
    cohortOf.reserve(static_cast<size_t>(database.Records()));
    next.resize(cohorts + 1);
    for (auto _ : state) {
        rows.clear();
        cohortOf.clear();
        std::FILE *in = std::fopen(path.c_str(), "rb");
        size_t got;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) >= kUserLine) {
            for (size_t at = 0; at + kUserLine <= got; at += kUserLine) {
                const char *line = buffer.data() + at;
                const int sex = Field<int>(line, 0, 2), group = Field<int>(line, 2, 5);
                if (sex < 1 || sex > sexes || group < 1 || group > groups)
                    continue;
                RawDataStruct row;
                row.age = Field<double>(line, 7, 5);
                row.cancerMortalityCount = Field<int32_t>(line, 12, 8);
                row.allMortalityCount = Field<int32_t>(line, 20, 8);
                row.mortalityPopulation = Field<int32_t>(line, 28, 8);
                row.incidenceCount = Field<int32_t>(line, 36, 8);
                row.incidencePopulation = Field<int32_t>(line, 44, 8);
                rows.push_back(row);
                cohortOf.push_back(static_cast<uint32_t>((sex - 1) * groups + group - 1));
            }
        }
        std::fclose(in);
        std::fill(next.begin(), next.end(), 0);
        for (const uint32_t cohort : cohortOf)
            ++next[cohort + 1];
        for (size_t c = 1; c <= cohorts; ++c)
            next[c] += next[c - 1];
        order.resize(rows.size());
        for (uint32_t r = 0; r < rows.size(); ++r)
            order[next[cohortOf[r]]++] = r;
        bool sound = true;
        double lastAgeStart = 0.0;
        uint32_t begin = 0;
        for (size_t c = 0; c < cohorts; ++c) {
            const uint32_t end = next[c];
            bool ageZero = false;
            for (uint32_t r = begin; r < end; ++r) {
                const RawDataStruct &row = rows[order[r]];
                for (uint32_t e = begin; e < r; ++e)
                    sound = sound && rows[order[e]].age != row.age;
                ageZero = ageZero || row.age == 0.0;
                lastAgeStart = std::max(lastAgeStart, row.age);
                sound = sound && row.cancerMortalityCount >= 0 &&
                        row.allMortalityCount >= row.cancerMortalityCount &&
                        row.mortalityPopulation >= row.allMortalityCount &&
                        row.incidenceCount >= 0 && row.incidencePopulation >= row.incidenceCount;
            }
            sound = sound && ageZero;
            begin = end;
        }
        if (!sound)
            state.SkipWithError("a cohort failed its checks");
        benchmark::DoNotOptimize(lastAgeStart);
    }
    state.SetItemsProcessed(state.iterations() * database.Records());
}

BENCHMARK(BM_LoadAllCombinationsAtOnce)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
// The open of a user database and the plain pass over the same records, at
// 1,800, 18,000, 180,000 and 1,800,000 records (2 × 50 to 2 × 50,000
// values), with each kind of values above: few (0 left-, 3 right-aligned),
// spread (1, 2) and as a registry's (4, 5).
// Each is warmed up first, untimed: the first open of a process also takes
// its heap's pages from the system for the first time (some 6,000 page
// faults at 180,000 records), and the plain pass its arrays (115 MB of
// rows at 1,800,000 records), a cost of the process's start that would fall
// on whichever repetition ran first. Google Benchmark 1.7 takes a
// benchmark's own warm-up time only from a benchmark that sets its own
// minimum time as well (else --benchmark_min_warmup_time, 0 unless given):
// each repetition runs for at least 0.2 s, as the tables in bench/README.md
// were taken.
void OpenSizes(benchmark::internal::Benchmark *benchmark)
{
    benchmark->ArgNames({"groups", "spread"})
        ->ArgsProduct({{50, 500, 5000, 50000}, {0, 1, 2, 3, 4, 5}})
        ->MinTime(0.2)
        ->MinWarmUpTime(0.2)
        ->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_OpenUserDatabaseFirst)->Apply(OpenSizes);
BENCHMARK(BM_OpenUserDatabaseSecond)->Apply(OpenSizes);
BENCHMARK(BM_PlainOpenPass)->Apply(OpenSizes);
BENCHMARK(BM_LoadOneCombinationAtATime)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace

#endif
