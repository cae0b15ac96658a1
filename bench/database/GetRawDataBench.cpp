// The rows of every combination of a 200,000-record database through
// GetRawData, with the Sex and Group fields indexed and without any index,
// beside a plain pass that reads the same file once into the same rows: the
// difference is what the search and the catalogue cost over the bytes.
#if __has_include("kq/text/KqSearch.h")

#include "database/DbMgr.h"
#include "database/TLMDatabase.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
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
        // Files written an hour ago, as a database in use was: the
        // catalogue trusts an open file only once it has settled.
        auto anHourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        for (const auto &entry : std::filesystem::directory_iterator(m_dir))
            std::filesystem::last_write_time(entry.path(), anHourAgo);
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

// A number of a fixed-width field: its leading digits, as the text file
// stores them left-aligned and padded with blanks.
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

// The same rows read in one pass: the data file read whole with one call
// per iteration, each line's combination and numbers taken from their
// columns into that combination's rows.
void BM_PlainOnePassBuckets(benchmark::State &state)
{
    static Fixture fixture(false);
    const std::string path = fixture.DataPath();
    std::string bytes;
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        in.seekg(0, std::ios::end);
        bytes.resize(static_cast<size_t>(in.tellg()));
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::vector<std::vector<RawDataStruct>> buckets(kSexes * kGroups);
        size_t rows = 0;
        for (size_t at = 0; at + kRecordLength <= bytes.size(); at += kRecordLength + 2) {
            const char *line = bytes.data() + at;
            int sex = Field<int>(line, 0, 2), group = Field<int>(line, 2, 3);
            if (sex < 1 || sex > kSexes || group < 1 || group > kGroups)
                continue;
            RawDataStruct row;
            row.age = Field<double>(line, 5, 5);
            row.cancerMortalityCount = Field<int32_t>(line, 10, 10);
            row.allMortalityCount = Field<int32_t>(line, 20, 10);
            row.mortalityPopulation = Field<int32_t>(line, 30, 10);
            buckets[static_cast<size_t>((group - 1) * kSexes + sex - 1)].push_back(row);
            ++rows;
        }
        if (rows != static_cast<size_t>(kSexes) * kGroups * kAges)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(buckets.data());
    }
    state.counters["records"] = static_cast<double>(kSexes) * kGroups * kAges;
}

// The same rows read as a search without indexes reads them: the whole
// data file read once per combination, a buffer at a time, each line's
// combination columns taken as numbers and the numbers of the lines that
// match decoded into that combination's rows.
void BM_PlainScanPerCombination(benchmark::State &state)
{
    static Fixture fixture(false);
    const std::string path = fixture.DataPath();
    constexpr size_t kLine = kRecordLength + 2;
    std::vector<char> buffer(kLine * 1500);
    for (auto _ : state) {
        size_t rows = 0;
        for (int group = 1; group <= kGroups; ++group) {
            for (int sex = 1; sex <= kSexes; ++sex) {
                std::vector<RawDataStruct> out;
                std::FILE *in = std::fopen(path.c_str(), "rb");
                size_t got;
                while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) >= kLine) {
                    for (size_t at = 0; at + kRecordLength <= got; at += kLine) {
                        const char *line = buffer.data() + at;
                        if (Field<int>(line, 0, 2) != sex || Field<int>(line, 2, 3) != group)
                            continue;
                        RawDataStruct row;
                        row.age = Field<double>(line, 5, 5);
                        row.cancerMortalityCount = Field<int32_t>(line, 10, 10);
                        row.allMortalityCount = Field<int32_t>(line, 20, 10);
                        row.mortalityPopulation = Field<int32_t>(line, 30, 10);
                        out.push_back(row);
                    }
                }
                std::fclose(in);
                rows += out.size();
                benchmark::DoNotOptimize(out.data());
            }
        }
        if (rows != static_cast<size_t>(kSexes) * kGroups * kAges)
            state.SkipWithError("wrong row count");
    }
    state.counters["records"] = static_cast<double>(kSexes) * kGroups * kAges;
}

// Both sides read every combination's rows from the same data file and
// decode their numbers: the catalogue through its searches, the plain side
// in one pass into per-combination buckets. GetRawData without indexes and
// the scan per combination both read the whole file for each combination
// and test its two columns on every line.
BENCHMARK(BM_GetRawDataIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetRawDataWithoutIndexes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainOnePassBuckets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainScanPerCombination)->Unit(benchmark::kMillisecond);

} // namespace

#endif
