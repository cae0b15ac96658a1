// Saving edited cohorts of a counts database through the data window's
// save, beside a plain loop that rewrites the same fields of the same file
// and renames it over the old one: the difference is what selecting each
// cohort's records and checking every field cost. Two sizes: an edit of
// every cohort of 200,000 records (2 sexes by 50 groups, 2,000 age groups
// each), and an edit of one cohort among 10,000 of 180,000 records (2 sexes
// by 5,000 groups, 18 age groups each). Both sides of a pair read the file,
// change the same fields of the same records, write the file beside, flush
// it to the device and rename it over the old one; the plain side streams
// the file through a block.
#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "dbui/CohortEdits.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSexes = 2;
// Sex 0..1, group 2..6, age 7..11, cancer deaths 12..21, all deaths 22..31,
// population 32..41; CR LF.
constexpr int kRecordLength = 42;
constexpr size_t kLine = kRecordLength + 2;

struct Fixture
{
    int Groups, Ages;
    std::filesystem::path Dir;
    std::string Pristine;

    Fixture(int GroupCount, int AgeCount) : Groups(GroupCount), Ages(AgeCount)
    {
        Dir = std::filesystem::temp_directory_path() /
              ("perlix-bench-save-" + std::to_string(::getpid()) + "-" + std::to_string(Groups));
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
        std::string Des = "[Database1]\r\nName=Bench\r\nNumberOfCovars=2\r\n"
                          "CohortVariable1=Sex\r\nCohortVariable2=Group\r\n"
                          "MortalityFile=ud000.txd\r\nUsesRates=false\r\nLastAgeOpen=true\r\n"
                          "[Format=D1_Sex]\r\n1=Male\r\n2=Female\r\n[Format=D1_Group]\r\n";
        for (int G = 1; G <= Groups; ++G)
            Des += std::to_string(G) + "=Group " + std::to_string(G) + "\r\n";
        Write("user.des", Des);
        std::string Kqs =
            "[FileInfo]\r\nNumberOfFields=6\r\nRecordLength=" + std::to_string(kRecordLength) +
            "\r\n";
        const struct
        {
            const char *Name;
            int Offset, Length;
        } Fields[] = {{"Sex", 0, 2},
                      {"Group", 2, 5},
                      {"Age", 7, 5},
                      {"Cancer Mortality Count", 12, 10},
                      {"All Causes Mortality Count", 22, 10},
                      {"Mortality Population", 32, 10}};
        for (int F = 0; F < 6; ++F)
            Kqs += "[Field" + std::to_string(F + 1) + "]\r\nFieldName=" + Fields[F].Name +
                   "\r\nType=S\r\nByteOffset=" + std::to_string(Fields[F].Offset) +
                   "\r\nLength=" + std::to_string(Fields[F].Length) +
                   "\r\nIndex=" + (F < 2 ? "1" : "0") + "\r\n";
        Write("ud000.kqs", Kqs);
        Pristine.reserve(static_cast<size_t>(kSexes) * Groups * Ages * kLine);
        for (int S = 1; S <= kSexes; ++S)
            for (int G = 1; G <= Groups; ++G)
                for (int A = 0; A < Ages; ++A) {
                    char Line[64];
                    std::snprintf(Line, sizeof Line, "%-2d%-5d%-5d%-10d%-10d%-10d\r\n", S, G, A,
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
    int64_t Records() const { return static_cast<int64_t>(kSexes) * Groups * Ages; }
};

Fixture &EveryCohort()
{
    static Fixture F(50, 2000);
    return F;
}

Fixture &OneOfMany()
{
    static Fixture F(5000, 18);
    return F;
}

// Seconds of timed work a repetition: enough iterations for a steady
// median, as each one writes and flushes a whole file.
constexpr double kMinTime = 1.0;

// The cohort of the one-cohort pair: a female group in the middle.
constexpr int16_t kOneSex = 1;
constexpr int16_t kOneGroup = 2499;

// The data window's save of the given cohorts (sex, group positions), each
// with its rows edited, timed from the save's call to its return.
void SaveThroughWindow(benchmark::State &State, Fixture &F,
                       const std::vector<std::pair<int16_t, int16_t>> &Cohorts)
{
    // Made and dropped outside the timed part, as the window has them.
    std::unique_ptr<DbMgr> Manager;
    std::unique_ptr<std::vector<TEditData>> Edits;
    for (auto _ : State) {
        State.PauseTiming();
        Edits.reset();
        Manager.reset();
        F.Write("ud000.txd", F.Pristine);
        Manager = std::make_unique<DbMgr>();
        Manager->SetDbDir(1, (F.Dir.string() + "/").c_str());
        TLMDatabase *Db = Manager->GetDatabase(1, 1);
        Edits = std::make_unique<std::vector<TEditData>>(static_cast<size_t>(kSexes) * F.Groups);
        for (const auto &[S, G] : Cohorts) {
            TEditData &E = (*Edits)[static_cast<size_t>(S + kSexes * G)];
            E.positions.push_back(S);
            E.positions.push_back(G);
            E.selection = Db->GetSearchString(E.positions);
            E.rows = std::make_unique<KqVector<RawDataStruct>>();
            for (int A = 0; A < F.Ages; ++A)
                E.rows->push_back(Fixture::Row(A));
            E.loaded = true;
            E.changed = true;
        }
        State.ResumeTiming();
        if (!SaveCohortEdits(*Db, *Edits))
            State.SkipWithError("the save was refused");
    }
}

// The same fields of the same records rewritten by position in one
// streamed pass (a block of lines read, changed and written beside), then
// renamed over the old file; `Only` limits it to the lines of one cohort,
// found by their key bytes.
void PlainRewrite(benchmark::State &State, Fixture &F, const char *Only)
{
    std::vector<char> Block(kLine * 1500);
    for (auto _ : State) {
        State.PauseTiming();
        F.Write("ud000.txd", F.Pristine);
        State.ResumeTiming();
        const std::filesystem::path Beside = F.Dir / "ud000.new";
        const int In = ::open((F.Dir / "ud000.txd").c_str(), O_RDONLY);
        const int Out = ::open(Beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (In < 0 || Out < 0)
            State.SkipWithError("the plain open failed");
        ssize_t Got;
        while ((Got = ::read(In, Block.data(), Block.size())) > 0) {
            // Whole lines: the block holds a whole number of them, and a
            // short read is finished before the block is written.
            size_t Have = static_cast<size_t>(Got);
            while (Have % kLine != 0) {
                const ssize_t More = ::read(In, Block.data() + Have, kLine - Have % kLine);
                if (More <= 0)
                    break;
                Have += static_cast<size_t>(More);
            }
            for (size_t At = 0; At + kLine <= Have; At += kLine) {
                char *Line = Block.data() + At;
                if (Only != nullptr && std::memcmp(Line, Only, 7) != 0)
                    continue;
                const RawDataStruct R = Fixture::Row(std::atoi(Line + 7));
                char Fields[32];
                std::snprintf(Fields, sizeof Fields, "%-10d%-10d%-10d", R.cancerMortalityCount,
                              R.allMortalityCount, R.mortalityPopulation);
                std::memcpy(Line + 12, Fields, 30);
            }
            if (::write(Out, Block.data(), Have) != static_cast<ssize_t>(Have))
                State.SkipWithError("the plain write failed");
        }
        // Flushed to the device before the rename, as the save does.
        if (::fsync(Out) != 0)
            State.SkipWithError("the plain flush failed");
        ::close(In);
        ::close(Out);
        std::filesystem::rename(Beside, F.Dir / "ud000.txd");
    }
}

void BM_SaveEveryCohort(benchmark::State &State)
{
    Fixture &F = EveryCohort();
    std::vector<std::pair<int16_t, int16_t>> All;
    for (int16_t S = 0; S < kSexes; ++S)
        for (int16_t G = 0; G < F.Groups; ++G)
            All.emplace_back(S, G);
    SaveThroughWindow(State, F, All);
    State.SetItemsProcessed(State.iterations() * F.Records());
}
BENCHMARK(BM_SaveEveryCohort)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);

void BM_PlainRewriteLoop(benchmark::State &State)
{
    PlainRewrite(State, EveryCohort(), nullptr);
    State.SetItemsProcessed(State.iterations() * EveryCohort().Records());
}
BENCHMARK(BM_PlainRewriteLoop)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);

void BM_SaveOneCohort(benchmark::State &State)
{
    SaveThroughWindow(State, OneOfMany(), {{kOneSex, kOneGroup}});
    State.SetItemsProcessed(State.iterations() * OneOfMany().Records());
}
BENCHMARK(BM_SaveOneCohort)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);

void BM_PlainRewriteOneCohort(benchmark::State &State)
{
    char Key[16];
    std::snprintf(Key, sizeof Key, "%-2d%-5d", kOneSex + 1, kOneGroup + 1);
    PlainRewrite(State, OneOfMany(), Key);
    State.SetItemsProcessed(State.iterations() * OneOfMany().Records());
}
BENCHMARK(BM_PlainRewriteOneCohort)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);

} // namespace
