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
#include "bench/CohortLines.h"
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
#include <iterator>
#include <sys/resource.h>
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

// One streamed rewrite of a data file: a block of whole lines read at a
// time, each line given to Edit with its record number (from 0), the block
// written beside, the file flushed to the device (as the save does) and
// renamed over the old one.
template <class EditLine>
void StreamRewrite(benchmark::State &State, const std::filesystem::path &Dir, size_t LineLength,
                   std::vector<char> &Block, const EditLine &Edit)
{
    const std::filesystem::path Beside = Dir / "ud000.new";
    const int In = ::open((Dir / "ud000.txd").c_str(), O_RDONLY);
    const int Out = ::open(Beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (In < 0 || Out < 0)
        State.SkipWithError("the plain open failed");
    int64_t Record = 0;
    ssize_t Got;
    while ((Got = ::read(In, Block.data(), Block.size())) > 0) {
        // Whole lines: the block holds a whole number of them, and a short
        // read is finished before the block is written.
        size_t Have = static_cast<size_t>(Got);
        while (Have % LineLength != 0) {
            const ssize_t More = ::read(In, Block.data() + Have, LineLength - Have % LineLength);
            if (More <= 0)
                break;
            Have += static_cast<size_t>(More);
        }
        for (size_t At = 0; At + LineLength <= Have; At += LineLength, ++Record)
            Edit(Block.data() + At, Record);
        if (::write(Out, Block.data(), Have) != static_cast<ssize_t>(Have))
            State.SkipWithError("the plain write failed");
    }
    if (::fsync(Out) != 0)
        State.SkipWithError("the plain flush failed");
    ::close(In);
    ::close(Out);
    std::filesystem::rename(Beside, Dir / "ud000.txd");
}

// The same fields of the same records rewritten by position in one
// streamed pass, then renamed over the old file; `Only` limits it to the
// lines of one cohort, found by their key bytes.
void PlainRewrite(benchmark::State &State, Fixture &F, const char *Only)
{
    std::vector<char> Block(kLine * 1500);
    for (auto _ : State) {
        State.PauseTiming();
        F.Write("ud000.txd", F.Pristine);
        State.ResumeTiming();
        StreamRewrite(State, F.Dir, kLine, Block, [Only](char *Line, int64_t) {
            if (Only != nullptr && std::memcmp(Line, Only, 7) != 0)
                return;
            const RawDataStruct R = Fixture::Row(std::atoi(Line + 7));
            char Fields[32];
            std::snprintf(Fields, sizeof Fields, "%-10d%-10d%-10d", R.cancerMortalityCount,
                          R.allMortalityCount, R.mortalityPopulation);
            std::memcpy(Line + 12, Fields, 30);
        });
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

// The save as the data window makes it: the database loaded (its eight
// index files built, one a field, incidence and mortality in one file),
// with counts spread over their range and every record's populations its
// own, at 1,800, 18,000 and 180,000 records (N = 50, 500, 5,000 groups of
// two sexes, 18 age groups each). The save removes the index files; the
// plain side removes the same ones, and both leave the same bytes.
constexpr int kLoadedAges = 18;
constexpr int kLoadedLength = 52;
constexpr size_t kLoadedLine = kLoadedLength + 2;

// A record's numbers: populations distinct over the file, counts anywhere
// from none to a few per cent of them.
struct Numbers
{
    int32_t CancerDeaths, AllDeaths, MortalityPopulation, Cases, IncidencePopulation;
};

Numbers NumbersOf(int64_t Record, int64_t Records, int Edit)
{
    // A multiplier prime to the count spreads the populations over their
    // range in no order; the residue keeps every one distinct.
    const int64_t Spread = (Record * 7919) % Records;
    const auto Mortality = static_cast<int32_t>(1000 + 13 * Spread + Record % 13);
    const auto Incidence = static_cast<int32_t>(Mortality + 7 + Record % 5);
    uint64_t Mix = static_cast<uint64_t>(Record) * 0x9E3779B97F4A7C15ULL;
    Mix ^= Mix >> 29;
    const auto Cancer = static_cast<int32_t>(Mix % static_cast<uint64_t>(Mortality / 40 + 1));
    const auto Other =
        static_cast<int32_t>((Mix >> 20) % static_cast<uint64_t>(Mortality / 12 + 1));
    const auto Cases =
        static_cast<int32_t>((Mix >> 40) % static_cast<uint64_t>(Incidence / 30 + 1));
    // An edit adds a death of the disease and a case.
    return {Cancer + Edit, Cancer + Other + Edit, Mortality, Cases + Edit, Incidence};
}

void PutLine(char *Line, int Sex, int Group, int Age, const Numbers &N)
{
    char Text[80];
    std::snprintf(Text, sizeof Text, "%-2d%-5d%-5d%-8d%-8d%-8d%-8d%-8d\r\n", Sex, Group, Age * 5,
                  N.CancerDeaths, N.AllDeaths, N.MortalityPopulation, N.Cases,
                  N.IncidencePopulation);
    std::memcpy(Line, Text, kLoadedLine);
}

struct LoadedFixture
{
    int Groups;
    std::filesystem::path Dir;
    std::string Pristine;
    // The index files the open builds, by name, as it left them.
    std::vector<std::pair<std::string, std::string>> IndexFiles;

    explicit LoadedFixture(int GroupCount) : Groups(GroupCount)
    {
        Dir = std::filesystem::temp_directory_path() /
              ("perlix-bench-loaded-" + std::to_string(::getpid()) + "-" + std::to_string(Groups));
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
        Pristine.resize(static_cast<size_t>(Records()) * kLoadedLine);
        for (int64_t R = 0; R < Records(); ++R)
            PutLine(Pristine.data() + R * kLoadedLine, Sex(R) + 1, Group(R) + 1,
                    static_cast<int>(R % kLoadedAges), NumbersOf(R, Records(), 0));
        Write("ud000.txd", Pristine);
        Write("ud000.kqs", CountsDatabaseStructure());
        Write("user.des", CountsDatabaseDescriptor("Loaded", Groups));
        // One open builds the index files; each iteration starts with them.
        NewManager()->LoadDatabase(1, 1, false);
        for (const auto &Entry : std::filesystem::directory_iterator(Dir)) {
            const std::string Name = Entry.path().filename().string();
            if (Name == "ud000.txd" || Name == "ud000.kqs" || Name == "user.des")
                continue;
            std::ifstream In(Entry.path(), std::ios::binary);
            IndexFiles.emplace_back(Name, std::string(std::istreambuf_iterator<char>(In), {}));
        }
    }
    ~LoadedFixture() { std::filesystem::remove_all(Dir); }
    int64_t Records() const { return static_cast<int64_t>(kSexes) * Groups * kLoadedAges; }
    int Sex(int64_t Record) const { return static_cast<int>(Record / (Groups * kLoadedAges)); }
    int Group(int64_t Record) const { return static_cast<int>(Record / kLoadedAges % Groups); }
    void Write(const std::string &Name, const std::string &Bytes)
    {
        std::ofstream(Dir / Name, std::ios::binary | std::ios::trunc) << Bytes;
    }
    // The data file as it was, the index files an open left, and the
    // database loaded as the window has it (the open builds again those
    // its checks find older than the data file). All is flushed, so that no
    // write-back of it is charged to the save that follows; each side of a
    // pair starts from this.
    std::unique_ptr<DbMgr> Restore()
    {
        Write("ud000.txd", Pristine);
        for (const auto &[Name, Bytes] : IndexFiles)
            Write(Name, Bytes);
        std::unique_ptr<DbMgr> Manager = NewManager();
        Manager->LoadDatabase(1, 1, false);
        ::sync();
        return Manager;
    }
    std::unique_ptr<DbMgr> NewManager() const
    {
        auto Manager = std::make_unique<DbMgr>();
        Manager->SetDbDir(1, (Dir.string() + "/").c_str());
        return Manager;
    }
    // The rows of one cohort as edited: each with one more death of the
    // disease and one more case.
    KqVector<RawDataStruct> EditedRows(int S, int G) const
    {
        KqVector<RawDataStruct> Rows;
        const int64_t First = (static_cast<int64_t>(S) * Groups + G) * kLoadedAges;
        for (int A = 0; A < kLoadedAges; ++A) {
            const Numbers N = NumbersOf(First + A, Records(), 1);
            RawDataStruct R;
            R.age = A * 5;
            R.cancerMortalityCount = N.CancerDeaths;
            R.allMortalityCount = N.AllDeaths;
            R.mortalityPopulation = N.MortalityPopulation;
            R.incidenceCount = N.Cases;
            R.incidencePopulation = N.IncidencePopulation;
            Rows.push_back(R);
        }
        return Rows;
    }
    // The file both sides must leave: the given cohorts' records edited.
    std::string Expected(const std::vector<std::pair<int, int>> &Cohorts) const
    {
        std::string Bytes = Pristine;
        for (const auto &[S, G] : Cohorts) {
            const int64_t First = (static_cast<int64_t>(S) * Groups + G) * kLoadedAges;
            for (int A = 0; A < kLoadedAges; ++A)
                PutLine(Bytes.data() + (First + A) * kLoadedLine, S + 1, G + 1, A,
                        NumbersOf(First + A, Records(), 1));
        }
        return Bytes;
    }
    // The data file holds the expected bytes and no index file is left.
    bool Left(const std::string &Bytes) const
    {
        for (const auto &[Name, Unused] : IndexFiles) {
            if (std::filesystem::exists(Dir / Name))
                return false;
        }
        std::ifstream In(Dir / "ud000.txd", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(In), {}) == Bytes;
    }
};

LoadedFixture &LoadedOf(int Groups)
{
    static std::map<int, std::unique_ptr<LoadedFixture>> Fixtures;
    std::unique_ptr<LoadedFixture> &F = Fixtures[Groups];
    if (F == nullptr)
        F = std::make_unique<LoadedFixture>(Groups);
    return *F;
}

std::vector<std::pair<int, int>> CohortsOf(const LoadedFixture &F, bool Every)
{
    std::vector<std::pair<int, int>> Cohorts;
    if (!Every)
        return {{1, F.Groups / 2 - 1}};
    for (int S = 0; S < kSexes; ++S)
        for (int G = 0; G < F.Groups; ++G)
            Cohorts.emplace_back(S, G);
    return Cohorts;
}

// The page faults of the process so far: memory the kernel hands over,
// charged to the side that touches it first.
long MinorFaults()
{
    rusage Usage{};
    ::getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_minflt;
}

// The window's save of the cohorts, the database loaded as the window has
// it, timed from the save's call to its return.
void SaveLoaded(benchmark::State &State, bool Every)
{
    LoadedFixture &F = LoadedOf(static_cast<int>(State.range(0)));
    const std::vector<std::pair<int, int>> Cohorts = CohortsOf(F, Every);
    std::unique_ptr<DbMgr> Manager;
    std::unique_ptr<std::vector<TEditData>> Edits;
    long Faults = 0;
    for (auto _ : State) {
        State.PauseTiming();
        Edits.reset();
        Manager.reset();
        Manager = F.Restore();
        TLMDatabase *Db = Manager->GetDatabase(1, 1);
        Edits = std::make_unique<std::vector<TEditData>>(static_cast<size_t>(kSexes) * F.Groups);
        for (const auto &[S, G] : Cohorts) {
            TEditData &E = (*Edits)[static_cast<size_t>(S + kSexes * G)];
            E.positions.push_back(static_cast<int16_t>(S));
            E.positions.push_back(static_cast<int16_t>(G));
            E.selection = Db->GetSearchString(E.positions);
            E.rows = std::make_unique<KqVector<RawDataStruct>>(F.EditedRows(S, G));
            E.loaded = true;
            E.changed = true;
        }
        const long Before = MinorFaults();
        State.ResumeTiming();
        if (!SaveCohortEdits(*Db, *Edits))
            State.SkipWithError("the save was refused");
        State.PauseTiming();
        Faults += MinorFaults() - Before;
        State.ResumeTiming();
    }
    if (!F.Left(F.Expected(Cohorts)))
        State.SkipWithError("the save left other bytes or an index file");
    State.SetItemsProcessed(State.iterations() * F.Records());
    State.counters["faults"] =
        benchmark::Counter(static_cast<double>(Faults), benchmark::Counter::kAvgIterations);
}

// The same records rewritten in one streamed pass over the file (a block
// of lines read, the cohorts' lines given their new numbers, written
// beside), flushed, renamed over the old file, and the same index files
// removed.
void PlainLoaded(benchmark::State &State, bool Every)
{
    LoadedFixture &F = LoadedOf(static_cast<int>(State.range(0)));
    const std::vector<std::pair<int, int>> Cohorts = CohortsOf(F, Every);
    std::vector<char> Edited(static_cast<size_t>(kSexes) * F.Groups, 0);
    for (const auto &[S, G] : Cohorts)
        Edited[static_cast<size_t>(S * F.Groups + G)] = 1;
    std::vector<char> Block(kLoadedLine * 1200);
    std::unique_ptr<DbMgr> Manager;
    long Faults = 0;
    for (auto _ : State) {
        State.PauseTiming();
        Manager.reset();
        Manager = F.Restore();
        const long Before = MinorFaults();
        State.ResumeTiming();
        StreamRewrite(State, F.Dir, kLoadedLine, Block, [&](char *Line, int64_t Record) {
            const int S = std::atoi(Line) - 1, G = std::atoi(Line + 2) - 1;
            if (Edited[static_cast<size_t>(S * F.Groups + G)] != 0)
                PutLine(Line, S + 1, G + 1, std::atoi(Line + 7) / 5,
                        NumbersOf(Record, F.Records(), 1));
        });
        for (const auto &[Name, Unused] : F.IndexFiles)
            ::unlink((F.Dir / Name).c_str());
        State.PauseTiming();
        Faults += MinorFaults() - Before;
        State.ResumeTiming();
    }
    if (!F.Left(F.Expected(Cohorts)))
        State.SkipWithError("the plain side left other bytes or an index file");
    State.SetItemsProcessed(State.iterations() * F.Records());
    State.counters["faults"] =
        benchmark::Counter(static_cast<double>(Faults), benchmark::Counter::kAvgIterations);
}

void BM_SaveLoadedOneCohort(benchmark::State &State) { SaveLoaded(State, false); }
void BM_PlainLoadedOneCohort(benchmark::State &State) { PlainLoaded(State, false); }
void BM_SaveLoadedEveryCohort(benchmark::State &State) { SaveLoaded(State, true); }
void BM_PlainLoadedEveryCohort(benchmark::State &State) { PlainLoaded(State, true); }
BENCHMARK(BM_SaveLoadedOneCohort)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoadedOneCohort)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveLoadedEveryCohort)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoadedEveryCohort)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
