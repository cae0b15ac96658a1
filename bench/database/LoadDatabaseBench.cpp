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
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kAges = 2;

// A user database of values × values combinations, written once per size.
class Fixture
{
public:
    explicit Fixture(int values)
        : m_values(values),
          m_dir(std::filesystem::temp_directory_path() /
                ("perlix-load-" + std::to_string(::getpid()) + "-" + std::to_string(values)))
    {
        std::filesystem::create_directories(m_dir);
        std::string data;
        char line[64];
        for (int a = 1; a <= values; ++a) {
            for (int b = 1; b <= values; ++b) {
                for (int age = 0; age < kAges; ++age) {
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

BENCHMARK(BM_LoadAllCombinationsAtOnce)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOneCombinationAtATime)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace

#endif
