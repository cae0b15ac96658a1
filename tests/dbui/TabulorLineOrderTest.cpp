// The Tabulor import gives each line the age group of its place in its
// cohort. A line left out or out of its place would shift the ages of every
// later line: the merge refuses it, naming the file, the line, its age code
// and the one its place calls for, in whichever export it lies, plain or
// compressed. Complete exports of every kind merge byte for byte as they
// always did (the expected file was written by the merge before it checked
// the age codes).
#include "TabulorFixtures.h"
#include "dbui/TImportTB.h"
#include "dbui/TabulorMerge.h"
#include "kq/core/KqException.h"
#include "platform/vcl/testing/DialogScript.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tabulortest;

// Named, as the test files are compiled together.
namespace tabulororder {

const char *const kMergePrefix = "Error creating data file for the imported database.  "
                                 "Double-check the selected dictionary files.\r\n";
const char *const kInOrder =
    "The lines of each cohort must follow one another, one for each age group in the order of "
    "the age variable's labels.  Double-check your data.";

// The merge of up to three exports written into a scratch folder: the data
// file's bytes, or the message it was refused with.
struct Merged
{
    std::string Data, Refusal;
};

Merged MergeExports(const ScratchDir &Dir, const Export *Inc, const Export &Cancer,
                    const Export &All, bool Rates, bool MultipleSite)
{
    std::unique_ptr<TImportTB> Dictionaries[3];
    const Export *Exports[3] = {Inc, &Cancer, &All};
    const char *Names[3] = {"inc", "cancer", "all"};
    for (int I = 0; I < 3; ++I)
        if (Exports[I] != nullptr)
            Dictionaries[I] =
                std::make_unique<TImportTB>(WriteExport(Dir / Names[I], *Exports[I]).c_str());
    TabulorExports E;
    E.Incidence = Dictionaries[0].get();
    E.CancerMortality = Dictionaries[1].get();
    E.AllMortality = Dictionaries[2].get();
    E.UseRates = Rates;
    E.MultipleSite = MultipleSite;
    const std::string Out = Dir / "tb000.txd";
    Merged M;
    try {
        EXPECT_TRUE(MergeTabulorExports(E, Out.c_str(), {}));
        M.Data = ReadWholeFile(Out);
    } catch (const KqException &Error) {
        M.Refusal = Error.GetMessage();
        EXPECT_FALSE(std::filesystem::exists(Out)) << "a refused merge leaves its file";
    }
    return M;
}

const Variable kSexes{"Sex", {{"1", "Male"}, {"2", "Female"}}};
const Variable kSites{"Site", {{"1", "Lung"}, {"2", "Breast"}}};
const Variable kThreeAges = Age({"00-04 years", "05-09 years", "10+ years"});

// Two cohorts of three age groups, counts and populations: every line
// sound wherever it lands, so that only its place can be at fault.
std::vector<std::string> SixLines(int Count)
{
    std::vector<std::string> Rows;
    for (int Cohort = 1; Cohort <= 2; ++Cohort)
        for (int Age = 0; Age < 3; ++Age)
            Rows.push_back(std::to_string(Cohort) + "\t" + std::to_string(Age) + "\t" +
                           std::to_string(Count) + "\t1000");
    return Rows;
}

} // namespace tabulororder

using namespace tabulororder;

TEST(TabulorLineOrder, ALineOutOfItsPlaceIsRefusedInEveryExport)
{
    DialogScript::Install();
    // What is done to the six lines, and what is then refused: the line
    // (from 1) with its cohort and age code, and the code expected, of the
    // cohort before when it is another; a line of 0 says that the file ends
    // after line Code, with Expected of the cohort Before wanted next.
    struct Fault
    {
        const char *Name;
        std::function<void(std::vector<std::string> &)> Change;
        int Line, Code, Expected, Cohort, Before = 0;
    };
    const auto LeaveOut = [](size_t At) {
        return [At](std::vector<std::string> &R) { R.erase(R.begin() + At); };
    };
    const Fault Faults[] = {
        {"the first line of the first cohort left out", LeaveOut(0), 1, 1, 0, 1},
        {"a middle line left out", LeaveOut(1), 2, 2, 1, 1},
        {"the last line of a cohort left out", LeaveOut(2), 3, 0, 2, 2, 1},
        {"the first line of the second cohort left out", LeaveOut(3), 4, 1, 0, 2},
        {"the last line of the file left out", LeaveOut(5), 0, 5, 2, 0, 2},
        {"two lines of a cohort swapped",
         [](std::vector<std::string> &R) { std::swap(R[1], R[2]); }, 2, 2, 1, 1},
        {"the lines of two cohorts swapped",
         [](std::vector<std::string> &R) { std::swap(R[2], R[3]); }, 3, 0, 2, 2, 1},
        {"a cohort's lines reversed",
         [](std::vector<std::string> &R) { std::reverse(R.begin() + 3, R.end()); }, 4, 2, 0, 2},
        // The age code is the place's, the cohort another's.
        {"a cohort cut short to its first line",
         [](std::vector<std::string> &R) { R.erase(R.begin() + 1, R.begin() + 4); }, 2, 1, 1, 2, 1},
        // Lines are counted as an editor counts them.
        {"an empty line, then a line left out",
         [](std::vector<std::string> &R) {
             R.erase(R.begin() + 1);
             R.insert(R.begin(), "");
         },
         3, 2, 1, 1},
    };
    // Where the fault lies: the exports it is made in and the one named.
    struct Kind
    {
        const char *Name;
        bool Incidence, InInc, InCancer, InAll, MultipleSite;
        const char *Named, *File;
    };
    const Kind Kinds[] = {
        {"cancer mortality, no incidence", false, false, true, false, false, "Cancer Mortality",
         "cancer"},
        {"cancer mortality", true, false, true, false, false, "Cancer Mortality", "cancer"},
        {"incidence", true, true, false, false, false, "Incidence", "inc"},
        {"all causes", true, false, false, true, false, "All Causes Mortality", "all"},
        {"all three alike", true, true, true, true, false, "Incidence", "inc"},
        {"both mortality exports alike, no incidence", false, false, true, true, false,
         "Cancer Mortality", "cancer"},
        {"the sites of a multiple-site import", true, true, true, false, true, "Incidence", "inc"},
    };
    const char *const Ages[] = {"00-04 years", "05-09 years", "10+ years"};
    int Refused = 0;
    for (const bool Gzip : {false, true})
        for (const Kind &K : Kinds)
            for (const Fault &F : Faults) {
                SCOPED_TRACE(std::string(Gzip ? "gzip, " : "plain, ") + K.Name + ": " + F.Name);
                ScratchDir Dir("tabulor-order");
                const Variable &Cohort = K.MultipleSite ? kSites : kSexes;
                Export Inc({Cohort, kThreeAges}, {"Count", "Population"}, SixLines(10));
                Export Cancer({Cohort, kThreeAges}, {"Count", "Population"}, SixLines(3));
                Export All({kSexes, kThreeAges}, {"Count", "Population"}, SixLines(8));
                if (K.MultipleSite) {
                    All.Formats = {kThreeAges};
                    All.Rows = {"0\t8\t1000", "1\t8\t1000", "2\t8\t1000"};
                }
                if (K.InInc)
                    F.Change(Inc.Rows);
                if (K.InCancer)
                    F.Change(Cancer.Rows);
                if (K.InAll)
                    F.Change(All.Rows);
                Inc.Gzip = Cancer.Gzip = All.Gzip = Gzip;
                const Merged M = MergeExports(Dir, K.Incidence ? &Inc : nullptr, Cancer, All, false,
                                              K.MultipleSite);
                const std::string Path = Dir / (std::string(K.File) + (Gzip ? ".txt.gz" : ".txt"));
                const auto Named = [&](int Code) {
                    return (K.MultipleSite ? "Site " : "Sex ") + std::to_string(Code);
                };
                const std::string Before =
                    F.Before > 0 ? " of the cohort " + Named(F.Before) : std::string();
                const std::string Why =
                    F.Line > 0
                        ? "Line " + std::to_string(F.Line) + " of the " + K.Named + " data file " +
                              Path + " (cohort " + Named(F.Cohort) + ") has the age code " +
                              std::to_string(F.Code) + " (" + Ages[F.Code] +
                              "), where the age code " + std::to_string(F.Expected) + " (" +
                              Ages[F.Expected] + ")" + Before + " is expected.\r\n"
                        : "The " + std::string(K.Named) + " data file " + Path +
                              " ends after line " + std::to_string(F.Code) +
                              ", where a line with the age code " + std::to_string(F.Expected) +
                              " (" + Ages[F.Expected] + ")" + Before + " is expected.\r\n";
                EXPECT_EQ(M.Refusal, kMergePrefix + Why + kInOrder);
                Refused += !M.Refusal.empty();
            }
    EXPECT_EQ(Refused, 2 * 7 * 10);

    // The all-causes export of a multiple-site import serves each site from
    // its first line: one that ends inside its cohort, or leaves a line
    // out, is refused where it is read, not taken from its start.
    struct Short
    {
        const char *Name;
        std::vector<std::string> Rows;
        std::string Why;
    };
    const Short Shorts[] = {
        {"its last line left out",
         {"0\t8\t1000", "1\t8\t1000"},
         "The All Causes Mortality data file {all} ends after line 2, where a line with the age "
         "code 2 (10+ years) is expected.\r\n"},
        {"its middle line left out",
         {"0\t8\t1000", "2\t8\t1000"},
         "Line 2 of the All Causes Mortality data file {all} has the age code 2 (10+ years), "
         "where the age code 1 (05-09 years) is expected.\r\n"},
    };
    for (const Short &S : Shorts) {
        SCOPED_TRACE(S.Name);
        ScratchDir Dir("tabulor-order");
        const Export Cancer({kSites, kThreeAges}, {"Count", "Population"}, SixLines(3));
        const Export All({kThreeAges}, {"Count", "Population"}, S.Rows);
        const Merged M = MergeExports(Dir, nullptr, Cancer, All, false, true);
        std::string Why = S.Why;
        Why.replace(Why.find("{all}"), 5, Dir / "all.txt");
        EXPECT_EQ(M.Refusal, kMergePrefix + Why + kInOrder);
    }
    DialogScript::Remove();
}

namespace tabulororder {

// The lines of complete exports: every cohort (the first variable's codes
// varying slowest) with each of its age groups in order. Cycle is the
// number of lines after which the all-causes export starts again (its
// cohorts lack the site of a multiple-site import); a line's populations
// and deaths follow its place in that cycle, so that the exports agree.
struct ExportLines
{
    std::vector<Variable> Cohorts;
    size_t Groups = 0;
    size_t Cycle = 0;

    size_t Count() const
    {
        size_t N = Groups;
        for (const Variable &V : Cohorts)
            N *= V.Values.size();
        return N;
    }
    std::string Codes(size_t Line, const std::string &Sep) const
    {
        std::string Text;
        size_t Rest = Line / Groups;
        std::vector<std::string> Each(Cohorts.size());
        for (size_t J = Cohorts.size(); J-- > 0;) {
            Each[J] = Cohorts[J].Values[Rest % Cohorts[J].Values.size()].first;
            Rest /= Cohorts[J].Values.size();
        }
        for (const std::string &Code : Each)
            Text += Code + Sep;
        return Text + std::to_string(Line % Groups);
    }
    static long Population(size_t Key) { return 20000 + static_cast<long>(Key * 7919 % 60000); }
    static long AllDeaths(size_t Key) { return 10 + static_cast<long>(Key * 104729 % 900); }
    long Value(const std::string &What, size_t Line) const
    {
        const size_t Key = Cycle > 0 ? Line % Cycle : Line;
        if (What == "population")
            return Population(Key);
        if (What == "all")
            return AllDeaths(Key);
        if (What == "cancer")
            return static_cast<long>(Line * 31 % static_cast<size_t>(AllDeaths(Key) + 1));
        return static_cast<long>(Line * 53 % 2000); // cases
    }
    static std::string Rate(long Count, long Population, int Decimals)
    {
        char Text[64];
        std::snprintf(Text, sizeof Text, "%.*f", Decimals, Count * 100000.0 / Population);
        return Text;
    }
    // One export's lines: each statistic's value after the codes.
    std::vector<std::string> Make(const std::string &What, const std::vector<std::string> &Stats,
                                  const std::string &Sep) const
    {
        std::vector<std::string> Rows;
        for (size_t L = 0; L < Count(); ++L) {
            std::string Row = Codes(L, Sep);
            const long N = Value(What, L), P = Value("population", L);
            for (const std::string &S : Stats)
                Row += Sep + (S == "Crude Rate"   ? Rate(N, P, static_cast<int>(L % 5))
                              : S == "Count"      ? std::to_string(N)
                              : S == "Population" ? std::to_string(P)
                                                  : std::string("7"));
            Rows.push_back(Row);
        }
        return Rows;
    }
};

// Five-year age groups from 0 to Last and over.
Variable FiveYearAges(int Last)
{
    std::vector<std::string> Labels;
    for (int A = 0; A < Last; A += 5) {
        char Text[32];
        std::snprintf(Text, sizeof Text, "%02d-%02d years", A, A + 4);
        Labels.emplace_back(Text);
    }
    Labels.push_back(std::to_string(Last) + "+ years");
    return Age(Labels);
}

struct CompleteExport
{
    const char *Name;
    bool Incidence = true, Rates = false, MultipleSite = false;
    std::vector<Variable> Cohorts;
    Variable Ages;
    std::vector<std::string> Stats = {"Count", "Population"};
    std::string Delimiter = "tab";
    bool Gzip = false;
    // Lines of the age groups that have none ("Invalid Value(s)") are not
    // written; Change alters the written lines of each export.
    size_t Written = 0;
    std::function<void(std::vector<std::string> &)> Change;
};

std::vector<CompleteExport> CompleteExports()
{
    const Variable Race{"Race", {{"1", "White"}, {"2", "Black"}, {"3", "Other"}}};
    const Variable Registry{"Registry", {{"10", "A"}, {"200", "B"}, {"-5", "C"}, {"7", "D"}}};
    const Variable Site{"Site", {{"1", "Lung"}, {"2", "Breast"}, {"3", "Colon"}}};
    std::vector<CompleteExport> Cases;
    // Counts with incidence of the sexes in 18 age groups, but for what
    // the case changes.
    auto Add = [&](const char *Name, const std::function<void(CompleteExport &)> &Change) {
        CompleteExport C;
        C.Name = Name;
        C.Cohorts = {kSexes};
        C.Ages = FiveYearAges(85);
        Change(C);
        Cases.push_back(std::move(C));
    };
    Add("counts with incidence", [](CompleteExport &) {});
    Add("counts with incidence, gzip", [](CompleteExport &C) { C.Gzip = true; });
    Add("counts, two cohort variables, comma", [&](CompleteExport &C) {
        C.Incidence = false;
        C.Cohorts = {kSexes, Race};
        C.Ages = FiveYearAges(15);
        C.Delimiter = "comma";
    });
    Add("rates, semi-colon, gzip", [](CompleteExport &C) {
        C.Incidence = false;
        C.Rates = true;
        C.Ages = FiveYearAges(20);
        C.Stats = {"Crude Rate"};
        C.Delimiter = "semi-colon";
        C.Gzip = true;
    });
    Add("rates with incidence, space", [&](CompleteExport &C) {
        C.Rates = true;
        C.Cohorts = {Race};
        C.Ages = FiveYearAges(10);
        C.Stats = {"Crude Rate"};
        C.Delimiter = "space";
    });
    Add("rates, counts and populations: the counts", [](CompleteExport &C) {
        C.Ages = FiveYearAges(10);
        C.Stats = {"Crude Rate", "Count", "Population"};
    });
    Add("rates, counts and populations: the rates", [](CompleteExport &C) {
        C.Rates = true;
        C.Ages = FiveYearAges(10);
        C.Stats = {"Crude Rate", "Count", "Population"};
    });
    Add("multiple site", [&](CompleteExport &C) {
        C.MultipleSite = true;
        C.Cohorts = {Site, kSexes};
        C.Ages = FiveYearAges(15);
    });
    Add("multiple site, rates, gzip", [&](CompleteExport &C) {
        C.Incidence = false;
        C.Rates = true;
        C.MultipleSite = true;
        C.Cohorts = {Site, kSexes};
        C.Ages = FiveYearAges(15);
        C.Stats = {"Crude Rate"};
        C.Gzip = true;
    });
    Add("\"Invalid Value(s)\" without lines", [&](CompleteExport &C) {
        C.Cohorts = {kSexes, Race};
        C.Ages = Age({"00-14 years", "15-49 years", "50+ years", "Invalid Value(s)"});
        C.Written = 3;
    });
    Add("no cohort variables", [](CompleteExport &C) {
        C.Incidence = false;
        C.Cohorts.clear();
    });
    Add("age codes from the oldest group", [](CompleteExport &C) {
        C.Ages = Age({"65+ years", "15-64 years", "00-14 years"});
    });
    Add("codes of three characters, a registry of many", [&](CompleteExport &C) {
        C.Cohorts = {Registry, kSexes};
    });
    Add("empty lines and delimiters at the ends of lines", [](CompleteExport &C) {
        C.Ages = FiveYearAges(10);
        C.Change = [](std::vector<std::string> &R) {
            for (size_t I = R.size(); I-- > 0;) {
                R[I] += "\t";
                if (I % 3 == 0)
                    R.insert(R.begin() + static_cast<std::ptrdiff_t>(I), "");
            }
        };
    });
    return Cases;
}

// Every complete export, merged, as one text: each case's name, then its
// data file.
std::string MergeCompleteExports()
{
    std::string All;
    for (const CompleteExport &C : CompleteExports()) {
        ScratchDir Dir("tabulor-complete");
        ExportLines L{C.Cohorts, C.Ages.Values.size(), 0};
        // Only the written age groups have lines.
        if (C.Written > 0)
            L.Groups = C.Written;
        std::vector<Variable> Formats = C.Cohorts;
        Formats.push_back(C.Ages);
        std::vector<Variable> AllFormats = Formats;
        ExportLines AllLines = L;
        if (C.MultipleSite) {
            AllFormats.erase(AllFormats.begin());
            AllLines.Cohorts.erase(AllLines.Cohorts.begin());
            L.Cycle = AllLines.Count();
        }
        const std::string Sep = C.Delimiter == "comma"        ? ","
                                : C.Delimiter == "semi-colon" ? ";"
                                : C.Delimiter == "space"      ? " "
                                                              : "\t";
        Export Inc(Formats, C.Stats, L.Make("cases", C.Stats, Sep), C.Delimiter);
        Export Cancer(Formats, C.Stats, L.Make("cancer", C.Stats, Sep), C.Delimiter);
        Export AllCauses(AllFormats, C.Stats, AllLines.Make("all", C.Stats, Sep), C.Delimiter);
        for (Export *E : {&Inc, &Cancer, &AllCauses}) {
            E->Gzip = C.Gzip;
            if (C.Change)
                C.Change(E->Rows);
        }
        DialogScript::ClearMessages();
        const Merged M = MergeExports(Dir, C.Incidence ? &Inc : nullptr, Cancer, AllCauses, C.Rates,
                                      C.MultipleSite);
        EXPECT_EQ(M.Refusal, "") << C.Name;
        All += std::string("== ") + C.Name + "\r\n" + M.Data;
    }
    return All;
}

} // namespace tabulororder

TEST(TabulorLineOrder, CompleteExportsMergeAsTheyAlwaysDid)
{
    DialogScript::Install();
    const std::string Merged = MergeCompleteExports();
    const std::string Expected =
        ReadWholeFile(std::string(PERLIX_DBUI_TEST_DIR) + "/TabulorCompleteExports.txd");
    EXPECT_EQ(Merged.size(), Expected.size());
    EXPECT_TRUE(Merged == Expected);
    DialogScript::Remove();
}
