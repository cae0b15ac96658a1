// A report grid of 1,000 rows by 50 columns painted in full and scrolled by
// one row and by one page, beside a QTableWidget of the same cells doing the
// same. Each pair does the same work: both windows are shown at 800 by 600
// with cells of the grid's default size (64 by 14 and a one-pixel line) and
// a heading row, and both reach the screen the same way, through Qt's paint
// event and the window's backing store, in one pass of the event loop.
#include "grid/control/TtsGrid.h"
#include "platform/vcl/Messages.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace {

constexpr int32_t Rows = 1000;
constexpr int32_t Cols = 50;
constexpr int32_t Width = 800;
constexpr int32_t Height = 600;

std::unique_ptr<TtsGrid> ReportGrid()
{
    auto Grid = std::make_unique<TtsGrid>(nullptr);
    Grid->SetBounds(0, 0, Width, Height);
    Grid->SetStoreData(true);
    Grid->SetCols(Cols);
    Grid->SetRows(Rows);
    for (int32_t R = 1; R <= Rows; ++R)
        for (int32_t C = 1; C <= Cols; ++C)
            Grid->SetCellValue(C, R,
                               Variant(AnsiString(std::to_string(R) + "," + std::to_string(C))));
    Grid->Show();
    QApplication::processEvents();
    return Grid;
}

std::unique_ptr<QTableWidget> Table()
{
    auto T = std::make_unique<QTableWidget>(Rows, Cols);
    for (int R = 0; R < Rows; ++R)
        for (int C = 0; C < Cols; ++C)
            T->setItem(R, C, new QTableWidgetItem(QString("%1,%2").arg(R + 1).arg(C + 1)));
    // A section holds its cell and the line after it, as a grid cell and
    // its line do.
    T->horizontalHeader()->setMinimumSectionSize(1);
    T->verticalHeader()->setMinimumSectionSize(1);
    T->horizontalHeader()->setDefaultSectionSize(64 + 1);
    T->verticalHeader()->setDefaultSectionSize(14 + 1);
    T->resize(Width, Height);
    T->show();
    QApplication::processEvents();
    return T;
}

void BM_GridPaint(benchmark::State &State)
{
    auto Grid = ReportGrid();
    for (auto _ : State) {
        Grid->Invalidate();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_GridPaint)->Unit(benchmark::kMicrosecond);

void BM_QTableWidgetPaint(benchmark::State &State)
{
    auto T = Table();
    for (auto _ : State) {
        T->viewport()->update();
        T->horizontalHeader()->viewport()->update();
        T->verticalHeader()->viewport()->update();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_QTableWidgetPaint)->Unit(benchmark::kMicrosecond);

void ScrollGrid(benchmark::State &State, int32_t Code)
{
    auto Grid = ReportGrid();
    for (auto _ : State) {
        const int32_t Before = Grid->TopRow();
        Grid->Perform(WM_VSCROLL, Code);
        QApplication::processEvents();
        if (Grid->TopRow() == Before) {
            State.PauseTiming();
            Grid->Perform(WM_VSCROLL, SB_TOP);
            QApplication::processEvents();
            State.ResumeTiming();
        }
    }
}

void ScrollTable(benchmark::State &State, QAbstractSlider::SliderAction Action)
{
    auto T = Table();
    QScrollBar *Bar = T->verticalScrollBar();
    for (auto _ : State) {
        const int Before = Bar->value();
        Bar->triggerAction(Action);
        QApplication::processEvents();
        if (Bar->value() == Before) {
            State.PauseTiming();
            Bar->triggerAction(QAbstractSlider::SliderToMinimum);
            QApplication::processEvents();
            State.ResumeTiming();
        }
    }
}

void BM_GridScrollOneRow(benchmark::State &State) { ScrollGrid(State, SB_LINEDOWN); }
BENCHMARK(BM_GridScrollOneRow)->Unit(benchmark::kMicrosecond);

void BM_QTableWidgetScrollOneRow(benchmark::State &State)
{
    ScrollTable(State, QAbstractSlider::SliderSingleStepAdd);
}
BENCHMARK(BM_QTableWidgetScrollOneRow)->Unit(benchmark::kMicrosecond);

void BM_GridScrollPage(benchmark::State &State) { ScrollGrid(State, SB_PAGEDOWN); }
BENCHMARK(BM_GridScrollPage)->Unit(benchmark::kMicrosecond);

void BM_QTableWidgetScrollPage(benchmark::State &State)
{
    ScrollTable(State, QAbstractSlider::SliderPageStepAdd);
}
BENCHMARK(BM_QTableWidgetScrollPage)->Unit(benchmark::kMicrosecond);

} // namespace
