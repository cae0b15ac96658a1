// Filling a report-sized grid (2,000 rows of 20 columns) with values and
// colours, then reading each cell back and resolving its colour, font and
// alignment, as painting does; beside it the same work on plain standard
// containers, for scale.
#include "grid/control/TtsGrid.h"
#include "platform/vcl/testing/OffscreenApp.h"

#include <benchmark/benchmark.h>

#include <map>
#include <vector>

namespace {

constexpr int32_t Cols = 20;
constexpr int32_t Rows = 2000;

// The grid is made and destroyed inside the timed loop, so the time covers its construction,
// filling, reading and destruction.
void BM_GridFillAndResolve(benchmark::State &State)
{
    EnsureOffscreenApplication();
    for (auto _ : State) {
        TtsGrid Grid(nullptr);
        Grid.SetStoreData(true);
        Grid.SetCols(Cols);
        Grid.SetRows(Rows);
        for (int32_t R = 1; R <= Rows; ++R)
            for (int32_t C = 1; C <= Cols; ++C) {
                // Columns stay below 100, so each cell gets its own number: row 12, column 5 holds
                // 1205. It is stored as a number and turned into text when read back.
                Grid.SetCellValue(C, R, Variant(R * 100 + C));
                // Colours about one cell in seven, in row 1 columns 6, 13 and 20; the rest have no
                // colour set here.
                if ((R + C) % 7 == 0)
                    Grid.SetCellColor(C, R, clRed);
            }
        int64_t Sum = 0;
        for (int32_t R = 1; R <= Rows; ++R)
            for (int32_t C = 1; C <= Cols; ++C) {
                Sum += static_cast<int64_t>(Grid.GetCellValue(C, R).AsString().size());
                Sum += Grid.GiveCellColor(C, R, false);
                // Uses the font pointer without reading the font, so that the lookup counts
                // towards the result.
                Sum += reinterpret_cast<intptr_t>(Grid.GiveCellFont(C, R)) & 1;
                Sum += Grid.GiveCellHorzAlignment(C, R);
            }
        benchmark::DoNotOptimize(Sum);
    }
    // Each iteration handles 40,000 cells, and the rate is given in cells.
    State.SetItemsProcessed(State.iterations() * Cols * Rows);
}
BENCHMARK(BM_GridFillAndResolve)->Unit(benchmark::kMillisecond);

void BM_ContainersFillAndResolve(benchmark::State &State)
{
    for (auto _ : State) {
        // The extra row and column leave index 0 unused, so the loops can count from 1 as the
        // grid's do.
        std::vector<std::vector<std::string>> Values(Rows + 1, std::vector<std::string>(Cols + 1));
        std::map<std::pair<int32_t, int32_t>, TColor> Colours;
        for (int32_t R = 1; R <= Rows; ++R)
            for (int32_t C = 1; C <= Cols; ++C) {
                Values[R][C] = std::to_string(R * 100 + C);
                if ((R + C) % 7 == 0)
                    Colours[{C, R}] = clRed;
            }
        int64_t Sum = 0;
        for (int32_t R = 1; R <= Rows; ++R)
            for (int32_t C = 1; C <= Cols; ++C) {
                Sum += static_cast<int64_t>(Values[R][C].size());
                // find() leaves the map as it is, where operator[] would add an entry for each
                // uncoloured cell.
                auto Found = Colours.find({C, R});
                // A cell without an entry falls back to clWindow. Font and alignment have no
                // counterpart on this side.
                Sum += Found == Colours.end() ? clWindow : Found->second;
            }
        benchmark::DoNotOptimize(Sum);
    }
    State.SetItemsProcessed(State.iterations() * Cols * Rows);
}
BENCHMARK(BM_ContainersFillAndResolve)->Unit(benchmark::kMillisecond);

} // namespace
