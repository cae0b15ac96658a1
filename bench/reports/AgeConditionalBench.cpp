// The age-conditional report with confidence limits for 40 ages: built from
// its matrix, filled into a grid and laid out as text with its header,
// footnotes and footer; beside it a plain snprintf loop writing the same
// cell texts, for scale.
#include "tests/reports/ReportFixtures.h"

#include "grid/control/TtsGrid.h"
#include "platform/vcl/testing/OffscreenApp.h"
#include "reports/ReportMgr.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kAges = 40;

reports_test::MatrixShape Shape()
{
    reports_test::MatrixShape shape;
    shape.ages.clear();
    for (int i = 0; i < kAges - 1; ++i)
        shape.ages.push_back(2.5 * i);
    shape.ages.push_back(1000000.0);
    shape.ci = true;
    return shape;
}

void BM_AgeConditionalReport(benchmark::State &state)
{
    EnsureOffscreenApplication();
    reports_test::FakeDatabase database;
    database.rows = reports_test::MakeRows(19);
    reports_test::FakeDbMgr manager(&database);
    KqVector<bool> one;
    one.push_back(true);
    manager.GetSelection().push_back(one);
    manager.GetSelection().push_back(one);
    auto matrix = reports_test::MakeMatrix(database, Shape());
    TResultMatrixEdit::Rows(*matrix).assign(database.rows.begin(), database.rows.end());
    ReportMgr reports(&manager);
    reports.SetOutputFormat(6);
    reports.SetCIFlag(0.2);
    reports.SetDatabase(&database);
    TtsGrid grid(nullptr);
    grid.SetStoreData(true);
    size_t bytes = 0;
    for (auto _ : state) {
        reports.SetResultMatrix(matrix.get(), 0);
        reports.FillGrid(&grid, kAgeConditionalDeveloping);
        KqString text = reports.GetTextReport(kAgeConditionalDeveloping, true, 0);
        bytes += static_cast<size_t>(text.GetLength());
        benchmark::DoNotOptimize(text.GetCString());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_AgeConditionalReport)->Unit(benchmark::kMillisecond);

// The same cells as one text, each estimate and limit printed straight
// into a buffer, with no table, widths or layout.
void BM_SnprintfLoop(benchmark::State &state)
{
    reports_test::FakeDatabase database;
    auto matrix = reports_test::MakeMatrix(database, Shape());
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text;
        char buffer[64];
        for (int q = 0; q + 1 < kAges; ++q) {
            for (int part = 0; part < 3; ++part) {
                for (int s = q + 1; s < kAges; ++s) {
                    const TResult &cell = matrix->Results()[q][s - q];
                    double value = part == 0   ? cell.GetEstimate(0)
                                   : part == 1 ? cell.lowerDeveloping
                                               : cell.upperDeveloping;
                    int n = std::snprintf(buffer, sizeof buffer, part == 0 ? "%10.3f%%" : "%10.3f,",
                                          value * 100.0);
                    text.append(buffer, static_cast<size_t>(n));
                }
                text += '\n';
            }
        }
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_SnprintfLoop)->Unit(benchmark::kMillisecond);

} // namespace
