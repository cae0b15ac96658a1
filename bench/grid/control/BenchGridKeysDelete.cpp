// Paging down through 100,000 rows with the Page Down key, and deleting
// 1,000 selected rows of 10,000, beside a QTableWidget paged by the same key
// and a std::vector of rows erasing the same ones, for scale. In the Page
// Down pair both sides move and repaint their cells the same way: the key,
// then one pass of the event loop paints what changed through the window's
// backing store.
#include "grid/control/TtsGrid.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/testing/OffscreenApp.h"
#include "platform/vcl/VirtualKeys.h"
#include "grid/support/TtsSelection.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTableWidget>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

constexpr int32_t PagedRows = 100000;
constexpr int32_t Cols = 5;
constexpr int32_t DeletedFrom = 10000;
constexpr int32_t Step = 10; // every tenth row is deleted

void BM_GridPageDown(benchmark::State &State)
{
    EnsureOffscreenApplication();
    TtsGrid Grid(nullptr);
    Grid.SetBorderStyle(bsNone);
    Grid.SetBounds(0, 0, 600, 400);
    Grid.SetCols(Cols);
    Grid.SetRows(PagedRows);
    Grid.Show();
    QApplication::processEvents();
    for (auto _ : State) {
        if (Grid.CurDisplayRow() >= PagedRows)
            Grid.SetCurrentCell(1, 1);
        Grid.Perform(WM_KEYDOWN, VK_NEXT, 0);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_GridPageDown)->Unit(benchmark::kMicrosecond);

void BM_QTableWidgetPageDown(benchmark::State &State)
{
    EnsureOffscreenApplication();
    QTableWidget Table(PagedRows, Cols);
    Table.resize(600, 400);
    Table.show();
    Table.setCurrentCell(0, 0);
    QApplication::processEvents();
    for (auto _ : State) {
        if (Table.currentRow() >= PagedRows - 1)
            Table.setCurrentCell(0, 0);
        QKeyEvent Key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(&Table, &Key);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_QTableWidgetPageDown)->Unit(benchmark::kMicrosecond);

void BM_GridDeleteSelectedRows(benchmark::State &State)
{
    EnsureOffscreenApplication();
    for (auto _ : State) {
        State.PauseTiming();
        TtsGrid Grid(nullptr);
        Grid.SetStoreData(true);
        Grid.SetCols(Cols);
        Grid.SetRows(DeletedFrom);
        for (int32_t R = 1; R <= DeletedFrom; ++R)
            Grid.SetCellValue(1, R, Variant(AnsiString(std::to_string(R))));
        for (int32_t R = Step; R <= DeletedFrom; R += Step)
            Grid.RowSelection().SetSelected(R, true);
        Grid.CheckGridStatus();
        State.ResumeTiming();
        Grid.DeleteSelectedRows();
        benchmark::DoNotOptimize(Grid.Rows());
    }
}
BENCHMARK(BM_GridDeleteSelectedRows)->Unit(benchmark::kMillisecond);

void BM_VectorEraseRows(benchmark::State &State)
{
    for (auto _ : State) {
        State.PauseTiming();
        std::vector<std::vector<std::string>> Rows(DeletedFrom);
        for (int32_t R = 0; R < DeletedFrom; ++R)
            Rows[static_cast<size_t>(R)] =
                std::vector<std::string>{std::to_string(R + 1), "", "", "", ""};
        State.ResumeTiming();
        size_t Kept = 0;
        for (size_t R = 0; R < Rows.size(); ++R)
            if ((R + 1) % Step != 0)
                Rows[Kept++] = std::move(Rows[R]);
        Rows.resize(Kept);
        benchmark::DoNotOptimize(Rows.data());
    }
}
BENCHMARK(BM_VectorEraseRows)->Unit(benchmark::kMillisecond);

} // namespace
