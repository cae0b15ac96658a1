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

#include <filesystem>
#include <fstream>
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
        // Sex, site, start age and five counts.
        for (int L = 0; L < kLines; ++L)
            Out << (L % 2 + 1) << ',' << (L / 2 % 50 + 1) << ',' << (L / 100 % 19 * 5) << ','
                << L % 997 << ',' << 700000 + L % 1000 << ',' << L % 89 << ',' << L % 1009 << ','
                << 700000 + L % 1000 << "\r\n";
        Out.close();
        Widths = CalculateColumnWidths(Input, true, ',');
    }
    ~Fixture() { std::filesystem::remove_all(Dir); }
};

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

} // namespace
