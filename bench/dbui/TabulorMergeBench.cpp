// The merge of three gzip-compressed Tabulor exports of 200,000 lines each
// (incidence, cancer mortality, all causes: 2 sexes by 500 groups by 200
// age groups, counts and populations) into one data file, beside a plain
// loop that reads the same three files with zlib, splits each line at its
// tabs and writes the same fixed-column lines: the difference is what the
// dictionaries' checks, the tokenizer and the file layer cost.
#include "dbui/TImportTB.h"
#include "dbui/TabulorMerge.h"
#include "platform/vcl/testing/DialogScript.h"
#include "tests/dbui/TabulorFixtures.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Times two ways of joining three exports into fixed-column text, one through the import classes
// and one with bare library calls. Both benchmarks read the same static fixture, written to a
// temporary directory on first use and deleted at process exit along with their outputs. The
// exports list the same keys in the same order, and the plain loop depends on that: it pairs lines
// by position and compares no keys.
constexpr int kSexes = 2;
constexpr int kGroups = 500;
constexpr int kAges = 200;

struct Fixture
{
    std::filesystem::path Dir;
    std::string Dictionaries[3];

    Fixture()
    {
        // The process id keeps concurrent runs apart; clearing the directory first drops leftovers
        // from an earlier process with the same id.
        Dir = std::filesystem::temp_directory_path() /
              ("perlix-bench-tabulor-" + std::to_string(::getpid()));
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
        tabulortest::Variable Sex{"Sex", {{"1", "Male"}, {"2", "Female"}}};
        tabulortest::Variable Group{"Group", {}};
        for (int G = 1; G <= kGroups; ++G)
            Group.Values.emplace_back(std::to_string(G), "Group " + std::to_string(G));
        std::vector<std::string> Labels;
        for (int A = 0; A < kAges; ++A)
            Labels.push_back(std::to_string(A) + " years");
        // This order fixes the index used for the dictionaries and, in the plain loop, for the
        // parsed values: 0 incidence, 1 cancer deaths, 2 all deaths.
        const char *Names[] = {"inc", "cancer", "all"};
        for (int F = 0; F < 3; ++F) {
            tabulortest::Export E({Sex, Group, tabulortest::Age(Labels)}, {"Count", "Population"});
            E.Gzip = true;
            E.Rows.reserve(kSexes * kGroups * kAges);
            // The file index goes into the count, so the files differ: sex 1, group 10, age 4 gets
            // 4 + 0 + 3 = 7 cases, 8 cancer deaths and 9 deaths in all, each with population
            // 100010.
            for (int S = 1; S <= kSexes; ++S)
                for (int G = 1; G <= kGroups; ++G)
                    for (int A = 0; A < kAges; ++A)
                        E.Rows.push_back(std::to_string(S) + "\t" + std::to_string(G) + "\t" +
                                         std::to_string(A) + "\t" + std::to_string(A + F + G % 7) +
                                         "\t" + std::to_string(100000 + G));
            Dictionaries[F] = tabulortest::WriteExport((Dir / Names[F]).string(), E);
        }
    }
    ~Fixture() { std::filesystem::remove_all(Dir); }
};

Fixture &Files()
{
    static Fixture F;
    return F;
}

void BM_MergeThreeGzipExports(benchmark::State &State)
{
    Fixture &F = Files();
    DialogScript::Install();
    // Built once before the timed loop, so construction is not measured and each iteration merges
    // from the same three objects.
    TImportTB Inc(F.Dictionaries[0].c_str()), Cancer(F.Dictionaries[1].c_str()),
        All(F.Dictionaries[2].c_str());
    TabulorExports E;
    E.Incidence = &Inc;
    E.CancerMortality = &Cancer;
    E.AllMortality = &All;
    const std::string Out = (F.Dir / "tb000.txd").string();
    for (auto _ : State) {
        if (!MergeTabulorExports(E, Out.c_str(), {}))
            State.SkipWithError("the merge ended");
    }
    // Items are merged records, 200,000 an iteration, not the 600,000 input lines.
    State.SetItemsProcessed(State.iterations() * kSexes * kGroups * kAges);
    DialogScript::Remove();
}
BENCHMARK(BM_MergeThreeGzipExports)->Unit(benchmark::kMillisecond);

// The same output from the same files with zlib, strtol and snprintf.
void BM_PlainLoopOverThreeGzipFiles(benchmark::State &State)
{
    Fixture &F = Files();
    const std::string Out = (F.Dir / "plain.txd").string();
    const char *Names[] = {"inc.txt.gz", "cancer.txt.gz", "all.txt.gz"};
    for (auto _ : State) {
        gzFile In[3];
        for (int I = 0; I < 3; ++I)
            In[I] = gzopen((F.Dir / Names[I]).string().c_str(), "rb");
        std::FILE *Output = std::fopen(Out.c_str(), "wb");
        char Line[3][256];
        long V[3][5];
        // The cancer file drives the loop; one line from each of the others is read in step with
        // it.
        while (gzgets(In[1], Line[1], sizeof Line[1]) != nullptr) {
            gzgets(In[0], Line[0], sizeof Line[0]);
            gzgets(In[2], Line[2], sizeof Line[2]);
            for (int I = 0; I < 3; ++I) {
                char *P = Line[I];
                // strtol skips the leading tab and moves P past the number, so five calls take the
                // five fields in turn.
                for (long &Value : V[I])
                    Value = std::strtol(P, &P, 10);
            }
            // Keys come from the cancer line, whose own population goes unused. The example above
            // starts "  1 10 004", followed by 7, 100010, 8, 9 and 100010, each ten wide.
            std::fprintf(Output, "%3ld%3ld %03ld%10ld%10ld%10ld%10ld%10ld\r\n", V[1][0], V[1][1],
                         V[1][2], V[0][3], V[0][4], V[1][3], V[2][3], V[2][4]);
        }
        std::fclose(Output);
        for (gzFile G : In)
            gzclose(G);
    }
    State.SetItemsProcessed(State.iterations() * kSexes * kGroups * kAges);
}
BENCHMARK(BM_PlainLoopOverThreeGzipFiles)->Unit(benchmark::kMillisecond);

} // namespace
