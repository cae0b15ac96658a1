// Selecting by the application in a shown grid: all 100,000 rows selected
// one call at a time and removed again, and 1,000 columns selected and
// deselected, with what changes in view drawn, and a cell range moved over
// the grid.
#include "grid/control/TtsGrid.h"
#include "platform/vcl/testing/OffscreenApp.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int32_t ManyRows = 100000;
constexpr int32_t ManyCols = 1000;

std::unique_ptr<TtsGrid> ShownGrid(int32_t Cols, int32_t Rows)
{
    EnsureOffscreenApplication();
    auto Grid = std::make_unique<TtsGrid>(nullptr);
    Grid->SetBorderStyle(bsNone);
    Grid->SetBounds(0, 0, 800, 600);
    Grid->SetCols(Cols);
    Grid->SetRows(Rows);
    Grid->SetSelectionType(sltInvert);
    Grid->Show();
    QApplication::processEvents();
    return Grid;
}

void BM_GridSelectAllRowsOneByOne(benchmark::State &State)
{
    const std::unique_ptr<TtsGrid> Grid = ShownGrid(5, ManyRows);
    for (auto _ : State) {
        for (int32_t R = 1; R <= ManyRows; ++R)
            Grid->SelectRows(R, R, true);
        Grid->ResetSelection();
        benchmark::DoNotOptimize(Grid->GridStatus());
    }
}
BENCHMARK(BM_GridSelectAllRowsOneByOne)->Unit(benchmark::kMillisecond);

void BM_GridSelectAndDeselectCols(benchmark::State &State)
{
    const std::unique_ptr<TtsGrid> Grid = ShownGrid(ManyCols, 20);
    for (auto _ : State) {
        Grid->SelectCols(1, ManyCols, true);
        Grid->SelectCols(1, ManyCols, false);
        benchmark::DoNotOptimize(Grid->GridStatus());
    }
}
BENCHMARK(BM_GridSelectAndDeselectCols)->Unit(benchmark::kMicrosecond);

void BM_GridMoveCellRange(benchmark::State &State)
{
    const std::unique_ptr<TtsGrid> Grid = ShownGrid(20, 1000);
    int32_t At = 1;
    for (auto _ : State) {
        Grid->SelectCells(At, At, At + 4, At + 9);
        At = At % 15 + 1;
        benchmark::DoNotOptimize(Grid->CellRange());
    }
}
BENCHMARK(BM_GridMoveCellRange)->Unit(benchmark::kMicrosecond);

} // namespace
