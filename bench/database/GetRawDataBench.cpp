// The rows of every combination of a 200,000-record database through
// GetRawData, with the Sex and Group fields indexed and without any index,
// beside a plain loop that picks the same lines from the same file: the
// difference is what the search and the catalogue cost over the bytes.
#if __has_include("kq/text/KqSearch.h")

#include "database/DbMgr.h"
#include "database/TLMDatabase.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSexes = 2;
constexpr int kGroups = 50;
constexpr int kAges = 2000; // records per combination
// Line layout: sex 0..1, group 2..4, age 5..9, cancer deaths 10..19, all
// deaths 20..29, population 30..39; CR LF.
constexpr int kRecordLength = 40;

std::string Structure(bool indexed)
{
    const char *index = indexed ? "1" : "0";
    std::string text = "[FileInfo]\r\nNumberOfFields=6\r\nRecordLength=40\r\n";
    struct
    {
        const char *name, *type;
        int offset, length;
        bool key;
    } fields[] = {{"Sex", "S", 0, 2, true},
                  {"Group", "S", 2, 3, true},
                  {"Age", "N", 5, 5, false},
                  {"Cancer Mortality Count", "I", 10, 10, false},
                  {"All Causes Mortality Count", "I", 20, 10, false},
                  {"Mortality Population", "I", 30, 10, false}};
    int n = 1;
    for (const auto &field : fields) {
        text += "[Field" + std::to_string(n++) + "]\r\nFieldName=" + field.name +
                "\r\nType=" + field.type + "\r\nLength=" + std::to_string(field.length) +
                "\r\nByteOffset=" + std::to_string(field.offset) +
                "\r\nIndex=" + (field.key ? index : "0") + "\r\n";
    }
    return text;
}

// One database directory, indexed or not, written once per process.
class Fixture
{
public:
    explicit Fixture(bool indexed)
        : m_dir(std::filesystem::temp_directory_path() /
                ("perlix-rawdata-" + std::to_string(::getpid()) + (indexed ? "-i" : "-n")))
    {
        std::filesystem::create_directories(m_dir);
        std::string data;
        data.reserve(static_cast<size_t>(kSexes) * kGroups * kAges * (kRecordLength + 2));
        char line[64];
        // Combinations interleaved, so that each one's lines are spread out.
        for (int age = 0; age < kAges; ++age) {
            for (int group = 1; group <= kGroups; ++group) {
                for (int sex = 1; sex <= kSexes; ++sex) {
                    std::snprintf(line, sizeof line, "%-2d%-3d%-5d%-10d%-10d%-10d\r\n", sex, group,
                                  age, age % 7, age % 7 + 10, 1000 + age);
                    data += line;
                }
            }
        }
        Write("m.txd", data);
        Write("m.kqs", Structure(indexed));
        std::string des = "[Database1]\r\nName=Bench\r\nNumberOfCovars=2\r\nCohortVariable1=Sex\r\n"
                          "CohortVariable2=Group\r\nMortalityFile=m.txd\r\n[Format=D1_Sex]\r\n";
        for (int sex = 1; sex <= kSexes; ++sex)
            des += std::to_string(sex) + "=s\r\n";
        des += "[Format=D1_Group]\r\n";
        for (int group = 1; group <= kGroups; ++group)
            des += std::to_string(group) + "=g" + std::to_string(group) + "\r\n";
        Write("user.des", des);
        m_manager.SetDbDir(1, (m_dir.string() + "/").c_str());
    }
    ~Fixture() { std::filesystem::remove_all(m_dir); }

    TLMDatabase *Db() { return m_manager.GetDatabase(1, 1); }
    std::string DataPath() const { return (m_dir / "m.txd").string(); }

private:
    void Write(const char *name, const std::string &bytes)
    {
        std::ofstream out(m_dir / name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path m_dir;
    DbMgr m_manager;
};

void AllCombinations(benchmark::State &state, bool indexed)
{
    static Fixture indexedDb(true);
    static Fixture plainDb(false);
    Fixture &fixture = indexed ? indexedDb : plainDb;
    TLMDatabase *db = fixture.Db();
    std::vector<KqString> statements;
    for (int16_t group = 0; group < kGroups; ++group) {
        for (int16_t sex = 0; sex < kSexes; ++sex) {
            KqVector<int16_t> picks;
            picks.push_back(sex);
            picks.push_back(group);
            statements.push_back(db->GetSearchString(picks));
        }
    }
    for (auto _ : state) {
        size_t rows = 0;
        for (const KqString &statement : statements) {
            bool found = false;
            KqVector<RawDataStruct> out;
            db->GetRawData(statement, &found, &out, -1);
            rows += out.size();
        }
        if (rows != static_cast<size_t>(kSexes) * kGroups * kAges)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows);
    }
    state.counters["records"] = static_cast<double>(kSexes) * kGroups * kAges;
}

void BM_GetRawDataIndexed(benchmark::State &state) { AllCombinations(state, true); }
void BM_GetRawDataWithoutIndexes(benchmark::State &state) { AllCombinations(state, false); }

// The same lines picked by a loop over the file's bytes, one pass per
// combination as the search makes.
void BM_PlainLoop(benchmark::State &state)
{
    static Fixture fixture(false);
    std::ifstream in(fixture.DataPath(), std::ios::binary);
    for (auto _ : state) {
        size_t rows = 0;
        for (int group = 1; group <= kGroups; ++group) {
            for (int sex = 1; sex <= kSexes; ++sex) {
                in.clear();
                in.seekg(0);
                std::string line;
                std::vector<RawDataStruct> out;
                while (std::getline(in, line)) {
                    if (std::atoi(line.substr(0, 2).c_str()) != sex ||
                        std::atoi(line.substr(2, 3).c_str()) != group)
                        continue;
                    RawDataStruct row;
                    row.age = std::atof(line.substr(5, 5).c_str());
                    row.cancerMortalityCount = std::atoi(line.substr(10, 10).c_str());
                    row.allMortalityCount = std::atoi(line.substr(20, 10).c_str());
                    row.mortalityPopulation = std::atoi(line.substr(30, 10).c_str());
                    out.push_back(row);
                }
                rows += out.size();
            }
        }
        benchmark::DoNotOptimize(rows);
    }
}

BENCHMARK(BM_GetRawDataIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetRawDataWithoutIndexes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);

} // namespace

#endif
