// Saving an edit of every cohort of a 200,000-record counts database (2
// sexes by 50 groups, 2,000 age groups each) through the data window's save,
// beside a plain loop that rewrites the same fields of the same file and
// renames it over the old one: the difference is what selecting each
// cohort's records and checking every field cost.
#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "dbui/CohortEdits.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSexes = 2;
constexpr int kGroups = 50;
constexpr int kAges = 2000;
// Sex 0..1, group 2..4, age 5..9, cancer deaths 10..19, all deaths 20..29,
// population 30..39; CR LF.
constexpr int kRecordLength = 40;

struct Fixture
{
    std::filesystem::path Dir;
    std::string Pristine;

    Fixture()
    {
        Dir = std::filesystem::temp_directory_path() /
              ("perlix-bench-save-" + std::to_string(::getpid()));
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
        std::string Des = "[Database1]\r\nName=Bench\r\nNumberOfCovars=2\r\n"
                          "CohortVariable1=Sex\r\nCohortVariable2=Group\r\n"
                          "MortalityFile=ud000.txd\r\nUsesRates=false\r\nLastAgeOpen=true\r\n"
                          "[Format=D1_Sex]\r\n1=Male\r\n2=Female\r\n[Format=D1_Group]\r\n";
        for (int G = 1; G <= kGroups; ++G)
            Des += std::to_string(G) + "=Group " + std::to_string(G) + "\r\n";
        Write("user.des", Des);
        std::string Kqs = "[FileInfo]\r\nNumberOfFields=6\r\nRecordLength=40\r\n";
        const struct
        {
            const char *Name;
            int Offset, Length;
        } Fields[] = {{"Sex", 0, 2},
                      {"Group", 2, 3},
                      {"Age", 5, 5},
                      {"Cancer Mortality Count", 10, 10},
                      {"All Causes Mortality Count", 20, 10},
                      {"Mortality Population", 30, 10}};
        for (int F = 0; F < 6; ++F)
            Kqs += "[Field" + std::to_string(F + 1) + "]\r\nFieldName=" + Fields[F].Name +
                   "\r\nType=S\r\nByteOffset=" + std::to_string(Fields[F].Offset) +
                   "\r\nLength=" + std::to_string(Fields[F].Length) +
                   "\r\nIndex=" + (F < 2 ? "1" : "0") + "\r\n";
        Write("ud000.kqs", Kqs);
        Pristine.reserve(static_cast<size_t>(kSexes) * kGroups * kAges * (kRecordLength + 2));
        for (int S = 1; S <= kSexes; ++S)
            for (int G = 1; G <= kGroups; ++G)
                for (int A = 0; A < kAges; ++A) {
                    char Line[64];
                    std::snprintf(Line, sizeof Line, "%-2d%-3d%-5d%-10d%-10d%-10d\r\n", S, G, A,
                                  3 + A % 7, 40 + A % 11, 100000);
                    Pristine += Line;
                }
    }
    ~Fixture() { std::filesystem::remove_all(Dir); }
    void Write(const char *Name, const std::string &Bytes)
    {
        std::ofstream(Dir / Name, std::ios::binary | std::ios::trunc) << Bytes;
    }
    // The rows every cohort is saved with: one more cancer death each.
    static RawDataStruct Row(int A)
    {
        RawDataStruct R;
        R.age = A;
        R.cancerMortalityCount = 4 + A % 7;
        R.allMortalityCount = 40 + A % 11;
        R.mortalityPopulation = 100000;
        R.incidencePopulation = 100000;
        return R;
    }
};

Fixture &Shared()
{
    static Fixture F;
    return F;
}

void BM_SaveEveryCohort(benchmark::State &State)
{
    Fixture &F = Shared();
    for (auto _ : State) {
        State.PauseTiming();
        F.Write("ud000.txd", F.Pristine);
        DbMgr Manager;
        Manager.SetDbDir(1, (F.Dir.string() + "/").c_str());
        TLMDatabase *Db = Manager.GetDatabase(1, 1);
        std::vector<TEditData> Edits(static_cast<size_t>(kSexes) * kGroups);
        for (int16_t S = 0; S < kSexes; ++S)
            for (int16_t G = 0; G < kGroups; ++G) {
                TEditData &E = Edits[static_cast<size_t>(S + kSexes * G)];
                E.positions.push_back(S);
                E.positions.push_back(G);
                E.selection = Db->GetSearchString(E.positions);
                E.rows = std::make_unique<KqVector<RawDataStruct>>();
                for (int A = 0; A < kAges; ++A)
                    E.rows->push_back(Fixture::Row(A));
                E.loaded = true;
                E.changed = true;
            }
        State.ResumeTiming();
        if (!SaveCohortEdits(*Db, Edits))
            State.SkipWithError("the save was refused");
    }
    State.SetItemsProcessed(State.iterations() * kSexes * kGroups * kAges);
}
BENCHMARK(BM_SaveEveryCohort)->Unit(benchmark::kMillisecond);

// The same fields rewritten by position in one pass, written beside and
// renamed.
void BM_PlainRewriteLoop(benchmark::State &State)
{
    Fixture &F = Shared();
    for (auto _ : State) {
        State.PauseTiming();
        F.Write("ud000.txd", F.Pristine);
        State.ResumeTiming();
        std::ifstream In(F.Dir / "ud000.txd", std::ios::binary);
        std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        const size_t Line = kRecordLength + 2;
        for (size_t At = 0; At + Line <= Bytes.size(); At += Line) {
            const RawDataStruct R = Fixture::Row(std::atoi(Bytes.c_str() + At + 5));
            char Fields[32];
            std::snprintf(Fields, sizeof Fields, "%-10d%-10d%-10d", R.cancerMortalityCount,
                          R.allMortalityCount, R.mortalityPopulation);
            Bytes.replace(At + 10, 30, Fields);
        }
        const std::filesystem::path Beside = F.Dir / "ud000.new";
        std::ofstream(Beside, std::ios::binary | std::ios::trunc) << Bytes;
        std::filesystem::rename(Beside, F.Dir / "ud000.txd");
        benchmark::DoNotOptimize(Bytes.data());
    }
    State.SetItemsProcessed(State.iterations() * kSexes * kGroups * kAges);
}
BENCHMARK(BM_PlainRewriteLoop)->Unit(benchmark::kMillisecond);

} // namespace
