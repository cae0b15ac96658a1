// Loading a database checks every combination of its values and finds the
// last age start of them all. Reading each file once for all combinations
// beside searching for each combination on its own, as loading did before,
// on databases of n × n values with two age groups each: the one-by-one way
// grows with the number of combinations times the records.
#if __has_include("kq/text/KqSearch.h")

#include "database/DbMgr.h"
#include "database/TLMDatabase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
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

// A user database of 100 × 100 cohorts of 18 age groups: 180,000 records.
constexpr int kCohortValues = 100;
constexpr int kCohortAges = 18;

Fixture &UserDatabase()
{
    static Fixture fixture(kCohortValues, kCohortAges);
    return fixture;
}

// Opening the database: every cohort's rows read and checked.
void BM_VerifyUserDatabase(benchmark::State &state)
{
    Fixture &fixture = UserDatabase();
    for (auto _ : state)
        fixture.Manager().VerifyDatabase(fixture.Db());
    state.counters["records"] = static_cast<double>(kCohortValues) * kCohortValues * kCohortAges;
}

// A number of a fixed-width, left-aligned field.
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

// The same file read once a buffer at a time, each line's two cohort
// columns and its numbers taken into its cohort's rows, and each cohort's
// rows checked: no age twice, an age zero, counts and populations in order.
void BM_PlainVerifyPass(benchmark::State &state)
{
    Fixture &fixture = UserDatabase();
    const std::string path = fixture.DataPath();
    constexpr size_t kLine = 45;
    std::vector<char> buffer(kLine * 1500);
    for (auto _ : state) {
        std::vector<std::vector<RawDataStruct>> cohorts(static_cast<size_t>(kCohortValues) *
                                                        kCohortValues);
        std::FILE *in = std::fopen(path.c_str(), "rb");
        size_t got;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) >= kLine) {
            for (size_t at = 0; at + kLine <= got; at += kLine) {
                const char *line = buffer.data() + at;
                const int a = Field<int>(line, 0, 4), b = Field<int>(line, 4, 4);
                if (a < 1 || a > kCohortValues || b < 1 || b > kCohortValues)
                    continue;
                RawDataStruct row;
                row.age = Field<double>(line, 8, 5);
                row.cancerMortalityCount = Field<int32_t>(line, 13, 10);
                row.allMortalityCount = Field<int32_t>(line, 23, 10);
                row.mortalityPopulation = Field<int32_t>(line, 33, 10);
                cohorts[static_cast<size_t>((a - 1) * kCohortValues + b - 1)].push_back(row);
            }
        }
        std::fclose(in);
        bool sound = true;
        for (const std::vector<RawDataStruct> &rows : cohorts) {
            bool ageZero = false;
            for (size_t r = 0; r < rows.size(); ++r) {
                for (size_t e = 0; e < r; ++e)
                    sound = sound && rows[e].age != rows[r].age;
                ageZero = ageZero || rows[r].age == 0.0;
                sound = sound && rows[r].cancerMortalityCount >= 0 &&
                        rows[r].allMortalityCount >= rows[r].cancerMortalityCount &&
                        rows[r].mortalityPopulation >= rows[r].allMortalityCount;
            }
            sound = sound && ageZero;
        }
        if (!sound)
            state.SkipWithError("a cohort failed its checks");
    }
    state.counters["records"] = static_cast<double>(kCohortValues) * kCohortValues * kCohortAges;
}

BENCHMARK(BM_LoadAllCombinationsAtOnce)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
// Both sides read the same file whole and check every cohort's rows.
BENCHMARK(BM_VerifyUserDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainVerifyPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOneCombinationAtATime)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace

#endif
