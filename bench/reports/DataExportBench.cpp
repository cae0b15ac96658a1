// The age-conditional data export of 500 cohort combinations with 19 output
// ages and confidence limits, written to a file beside and renamed; beside
// it a plain fprintf loop writing the same bytes, for scale.
#include "tests/reports/ReportFixtures.h"

#include "reports/DataExport.h"
#include "tests/support/ScratchDir.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Times DataExport against a hand-written fprintf loop over equal result matrices. Each benchmark
// builds its own Setup before timing starts and writes into a scratch directory, then reads the
// file back with the timer paused to count its bytes. The export benchmark also runs PlainLoop
// once after its timed loop and compares the two files, so a change to the exporter's settings or
// the fake keys needs a matching change in PlainLoop.
constexpr int kSexes = 20;
constexpr int kSites = 25; // 500 combinations

class BenchDatabase : public reports_test::FakeDatabase
{
public:
    int16_t GetVariableFormatCount(int16_t v) override { return v == 0 ? kSexes : kSites; }
    KqString GetVariableKey(int16_t v, int16_t j) override
    {
        KqString key;
        // Gives 1 to 20 for variable 0 and 101 to 125 for variable 1; PlainLoop works out the same
        // codes by itself.
        key << static_cast<int>(v * 100 + j + 1);
        return key;
    }
    KqString GetVariableValue(int16_t, int16_t j) override
    {
        KqString label("Value ");
        label << static_cast<int>(j);
        return label;
    }
};

struct Setup
{
    Setup() : manager(&database)
    {
        manager.GetSelection().push_back(KqVector<bool>(kSexes, 0, true));
        manager.GetSelection().push_back(KqVector<bool>(kSites, 0, true));
        reports_test::MatrixShape shape;
        shape.ages.clear();
        for (int i = 0; i < 18; ++i)
            shape.ages.push_back(5.0 * i);
        shape.ages.push_back(1000000.0);
        shape.ci = true;
        for (double age : shape.ages)
            ages.push_back(age);
        for (int c = 0; c < kSexes * kSites; ++c) {
            matrices.push_back(reports_test::MakeMatrix(database, shape));
            // These plain pointers stay valid while the owning vector grows, because only its
            // owning pointers move, not the matrices.
            view.push_back(matrices.back().get());
        }
    }
    DataExport Exporter(const std::string &path)
    {
        DataExport exporter(&manager, &database, view, 3, kExportAgeConditional);
        exporter.outputAges = ages;
        exporter.settings.flagsIncluded = false;
        exporter.settings.removeThousands = true;
        exporter.dataFileName = path.c_str();
        return exporter;
    }

    BenchDatabase database;
    reports_test::FakeDbMgr manager;
    KqVector<double> ages;
    std::vector<std::unique_ptr<TResultMatrix>> matrices;
    std::vector<const TResultMatrix *> view;
};

std::string ReadFile(const std::string &path)
{
    // Binary mode keeps each "\r\n" as two bytes, so sizes and comparisons are exact; a file that
    // cannot be opened reads as empty.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The same records by hand: codes, age indexes, and "1 in N" of the
// estimate and its limits as rounded whole numbers.
void PlainLoop(Setup &setup, const char *path)
{
    std::FILE *file = std::fopen(path, "wb");
    if (file == nullptr)
        return;
    int n = static_cast<int>(setup.ages.size());
    for (int16_t risk = 0; risk < 2; ++risk) {
        for (int c = 0; c < kSexes * kSites; ++c) {
            const TResultMatrix &m = *setup.view[static_cast<size_t>(c)];
            // Variable 0 runs fastest: c = 0 gives codes 1 and 101, c = 20 gives 1 and 102, c =
            // 499 gives 20 and 125.
            int sex = c % kSexes + 1;
            int site = 100 + c / kSexes + 1;
            for (int k = 0; k < n; ++k) {
                for (int u = k + 1; u < n; ++u) {
                    // The second index is the distance from the starting age. With 19 ages there
                    // are 171 pairs, so one run writes 2 * 500 * 171 = 171000 lines.
                    const TResult &cell = m.Results()[k][u - k];
                    // Adding 0.5 and truncating rounds halves up: 0.4 gives 2.5 and prints 3,
                    // where "%.0f" alone may round the tie to the even 2.
                    std::fprintf(file, "1\t%d\t%d\t%d\t%d\t%d\t%.0f\t%.0f\t%.0f\r\n", risk, sex,
                                 site, k, u, std::trunc(1.0 / cell.GetEstimate(risk) + 0.5),
                                 std::trunc(1.0 / cell.GetConfidenceLimit(risk, false) + 0.5),
                                 std::trunc(1.0 / cell.GetConfidenceLimit(risk, true) + 0.5));
                }
            }
        }
    }
    std::fclose(file);
}

void BM_DataExportAgeConditional(benchmark::State &state)
{
    Setup setup;
    ScratchDir scratch;
    std::string path = (scratch.Path() / "export.txt").string();
    DataExport exporter = setup.Exporter(path);
    size_t bytes = 0;
    for (auto _ : state) {
        exporter.ExportReports();
        state.PauseTiming();
        bytes += ReadFile(path).size();
        state.ResumeTiming();
    }
    // Both writers must give the same bytes for the comparison to mean much.
    std::string plain = (scratch.Path() / "plain.txt").string();
    PlainLoop(setup, plain.c_str());
    if (ReadFile(plain) != ReadFile(path))
        state.SkipWithError("the plain loop writes other bytes");
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_DataExportAgeConditional)->Unit(benchmark::kMillisecond);

void BM_PlainFprintfLoop(benchmark::State &state)
{
    Setup setup;
    ScratchDir scratch;
    std::string path = (scratch.Path() / "plain.txt").string();
    size_t bytes = 0;
    for (auto _ : state) {
        // Opening with "wb" empties the file first, so the size read below is that of one run.
        PlainLoop(setup, path.c_str());
        state.PauseTiming();
        bytes += ReadFile(path).size();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_PlainFprintfLoop)->Unit(benchmark::kMillisecond);

} // namespace
