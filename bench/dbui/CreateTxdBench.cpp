// Converting a user's comma-delimited file of 1,000,000 age groups into a
// database's data file, as OK in the define window does with the columns
// the preview measured (every line checked, right-aligned and written
// beside and renamed), beside a plain loop that splits, pads and writes the
// same lines to a stream: the difference is what the checks and the
// library's line reading cost. Measuring the columns, which the preview
// does once, is timed on its own. One run each.
#include "dbui/UserDbFile.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqWriteBeside.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kLines = 1000000;

struct Fixture
{
    std::filesystem::path Dir;
    std::string Input;
    std::vector<int32_t> Widths;

    Fixture()
    {
        Dir = std::filesystem::temp_directory_path() /
              ("perlix-bench-txd-" + std::to_string(::getpid()));
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
        Input = (Dir / "counts.csv").string();
        std::ofstream Out(Input, std::ios::binary);
        // Sex, site, start age and five counts, the deaths from all causes
        // at least the cancer deaths.
        for (int L = 0; L < kLines; ++L)
            Out << (L % 2 + 1) << ',' << (L / 2 % 50 + 1) << ',' << (L / 100 % 19 * 5) << ','
                << L % 997 << ',' << 700000 + L % 1000 << ',' << L % 89 << ',' << L % 89 + L % 1009
                << ',' << 700000 + L % 1000 << "\r\n";
        Out.close();
        Widths = CalculateColumnWidths(Input, true, ',');
    }
    ~Fixture() { std::filesystem::remove_all(Dir); }
};

// The variables' names, by which the age groups are checked as the
// database checks them when it is opened.
std::vector<std::string> Names()
{
    return {"Sex",
            "Site",
            "Age",
            "Cancer Incidence Count",
            "Incidence Population",
            "Cancer Mortality Count",
            "All Causes Mortality Count",
            "Mortality Population"};
}

Fixture &Shared()
{
    static Fixture F;
    return F;
}

void BM_CreateTxd(benchmark::State &State)
{
    Fixture &F = Shared();
    for (auto _ : State) {
        UserColumns Columns;
        Columns.Delimited = true;
        Columns.Delimiter = ',';
        Columns.Widths = F.Widths;
        Columns.Types = {10, 11, 0, 1, 2, 3, 4, 5};
        Columns.Names = Names();
        KqWriteBeside((F.Dir / "ud000.txd").c_str(), [&](KqIO &Out) {
            ConvertUserFile(
                F.Input, Columns,
                [](void *Context, const std::string &Line) {
                    static_cast<KqIO *>(Context)->Write(Line.data(),
                                                        static_cast<uint32_t>(Line.size()));
                },
                &Out);
        });
    }
    State.SetItemsProcessed(State.iterations() * kLines);
}
BENCHMARK(BM_CreateTxd)->Unit(benchmark::kMillisecond)->Iterations(1);

// The preview's measuring of every line's fields.
void BM_MeasureColumns(benchmark::State &State)
{
    Fixture &F = Shared();
    for (auto _ : State)
        benchmark::DoNotOptimize(CalculateColumnWidths(F.Input, true, ','));
    State.SetItemsProcessed(State.iterations() * kLines);
}
BENCHMARK(BM_MeasureColumns)->Unit(benchmark::kMillisecond)->Iterations(1);

// Split at commas, pad each field to widths known beforehand, write.
void BM_PlainConvertLoop(benchmark::State &State)
{
    Fixture &F = Shared();
    const std::vector<size_t> Widths{1, 2, 2, 3, 6, 2, 4, 6};
    for (auto _ : State) {
        std::ifstream In(F.Input, std::ios::binary);
        std::ofstream Out(F.Dir / "plain.txd", std::ios::binary | std::ios::trunc);
        std::string Line, Record;
        while (std::getline(In, Line)) {
            if (!Line.empty() && Line.back() == '\r')
                Line.pop_back();
            Record.clear();
            size_t Start = 0;
            for (size_t C = 0; C < Widths.size(); ++C) {
                size_t End = Line.find(',', Start);
                if (End == std::string::npos)
                    End = Line.size();
                Record.append(Widths[C] - std::min(Widths[C], End - Start), ' ');
                Record.append(Line, Start, End - Start);
                Start = End + 1;
            }
            Record += "\r\n";
            Out.write(Record.data(), static_cast<std::streamsize>(Record.size()));
        }
        benchmark::DoNotOptimize(Record.data());
    }
    State.SetItemsProcessed(State.iterations() * kLines);
}
BENCHMARK(BM_PlainConvertLoop)->Unit(benchmark::kMillisecond)->Iterations(1);

// The pair below does the same work on both sides, as OK in the define
// window after showing its preview does: every line's fields measured, then
// every line split, each count and population checked as a whole number
// that fits, each age as a number, the counts against each other and their
// populations, each cohort for its age zero, each value right-aligned in
// its column and the line written. One side goes through the program's functions
// (the measuring, the conversion, the write beside and rename), the other
// is a plain loop over std::getline, std::from_chars and a std::ofstream.
void BM_DefineChecked(benchmark::State &State)
{
    Fixture &F = Shared();
    for (auto _ : State) {
        UserColumns Columns;
        Columns.Delimited = true;
        Columns.Delimiter = ',';
        Columns.Widths = CalculateColumnWidths(F.Input, true, ',');
        Columns.Types = {10, 11, 0, 1, 2, 3, 4, 5};
        Columns.Names = Names();
        KqWriteBeside((F.Dir / "ud001.txd").c_str(), [&](KqIO &Out) {
            ConvertUserFile(
                F.Input, Columns,
                [](void *Context, const std::string &Line) {
                    static_cast<KqIO *>(Context)->Write(Line.data(),
                                                        static_cast<uint32_t>(Line.size()));
                },
                &Out);
        });
    }
    State.SetItemsProcessed(State.iterations() * kLines);
}
BENCHMARK(BM_DefineChecked)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PlainDefineCheckedLoop(benchmark::State &State)
{
    Fixture &F = Shared();
    const auto Split = [](const std::string &Line, std::vector<std::string_view> &Fields) {
        Fields.clear();
        size_t Start = 0;
        for (size_t End; (End = Line.find(',', Start)) != std::string::npos; Start = End + 1)
            Fields.emplace_back(Line.data() + Start, End - Start);
        Fields.emplace_back(Line.data() + Start, Line.size() - Start);
    };
    for (auto _ : State) {
        std::vector<std::string_view> Fields;
        std::string Line, Record;
        std::vector<size_t> Widths;
        // Each cohort, and whether it has its age zero.
        std::map<std::string, bool> Cohorts;
        {
            std::ifstream In(F.Input, std::ios::binary);
            while (std::getline(In, Line)) {
                if (!Line.empty() && Line.back() == '\r')
                    Line.pop_back();
                Split(Line, Fields);
                Widths.resize(std::max(Widths.size(), Fields.size()), 0);
                for (size_t C = 0; C < Fields.size(); ++C)
                    Widths[C] = std::max(Widths[C], Fields[C].size());
            }
        }
        std::ifstream In(F.Input, std::ios::binary);
        std::ofstream Out(F.Dir / "plain.txd", std::ios::binary | std::ios::trunc);
        while (std::getline(In, Line)) {
            if (!Line.empty() && Line.back() == '\r')
                Line.pop_back();
            Split(Line, Fields);
            if (Fields.size() != Widths.size())
                State.SkipWithError("a line with another number of fields");
            Record.clear();
            int32_t Counts[8] = {};
            double Age = 0;
            for (size_t C = 0; C < Fields.size(); ++C) {
                const std::string_view V = Fields[C];
                if (C == 2) {
                    if (V.empty() || std::from_chars(V.data(), V.data() + V.size(), Age).ptr !=
                                         V.data() + V.size())
                        State.SkipWithError("an age that is no number");
                } else if (C > 2) {
                    int32_t &Count = Counts[C];
                    const auto [End, Error] = std::from_chars(V.data(), V.data() + V.size(), Count);
                    if (V.empty() || Error != std::errc() || End != V.data() + V.size() ||
                        Count < 0)
                        State.SkipWithError("a count that is no whole number");
                } else if (V.empty()) {
                    State.SkipWithError("a blank value");
                }
                Record.append(Widths[C] - V.size(), ' ');
                Record += V;
            }
            if (Counts[4] < 1 || Counts[3] > Counts[4] || Counts[7] < 1 || Counts[5] > Counts[6] ||
                Counts[6] > Counts[7])
                State.SkipWithError("counts beyond their populations");
            Cohorts[std::string(Fields[0]) + ',' + std::string(Fields[1])] |= Age == 0;
            Record += "\r\n";
            Out.write(Record.data(), static_cast<std::streamsize>(Record.size()));
        }
        for (const auto &[Cohort, AgeZero] : Cohorts)
            if (!AgeZero)
                State.SkipWithError("a cohort without its age zero");
        benchmark::DoNotOptimize(Record.data());
    }
    State.SetItemsProcessed(State.iterations() * kLines);
}
BENCHMARK(BM_PlainDefineCheckedLoop)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
