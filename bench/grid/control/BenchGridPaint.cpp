// Painting a report grid of 1,000 rows by 20 columns: a full paint, a page
// scroll and a change of the selected range, beside a plain QPainter loop
// that draws the same cells, lines and texts in a widget's paint event, for
// scale. Both sides reach the screen the same way: through Qt's paint event
// and the window's backing store, in one pass of the event loop.
#include "grid/control/TtsGrid.h"
#include "platform/vcl/testing/OffscreenApp.h"
#include "tests/grid/control/TtsBaseGridTestAccess.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QWidget>
#include <benchmark/benchmark.h>

namespace {

constexpr int32_t Cols = 20;
constexpr int32_t Rows = 1000;
constexpr int32_t Width = 1200;
constexpr int32_t Height = 800;

std::unique_ptr<TtsGrid> ReportGrid()
{
    EnsureOffscreenApplication();
    auto Grid = std::make_unique<TtsGrid>(nullptr);
    Grid->SetBorderStyle(bsNone);
    Grid->SetBounds(0, 0, Width, Height);
    Grid->SetStoreData(true);
    Grid->SetCols(Cols);
    Grid->SetRows(Rows);
    for (int32_t R = 1; R <= Rows; ++R)
        for (int32_t C = 1; C <= Cols; ++C)
            Grid->SetCellValue(
                C, R, Variant(AnsiString(std::to_string(R * 37 % 1000) + "." + std::to_string(C))));
    Grid->SetSelectionType(sltInvert);
    Grid->Show();
    QApplication::processEvents();
    return Grid;
}

void BM_GridFullPaint(benchmark::State &State)
{
    auto Grid = ReportGrid();
    for (auto _ : State) {
        Grid->Invalidate();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_GridFullPaint)->Unit(benchmark::kMicrosecond);

void BM_GridPageScroll(benchmark::State &State)
{
    auto Grid = ReportGrid();
    int32_t Page = std::max(1, Grid->GetVisibleRowCount());
    for (auto _ : State) {
        int32_t Next = Grid->TopRow() + Page;
        if (Next > Grid->GetMaxTopRow())
            Next = 1;
        Grid->SetTopRow(Next);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_GridPageScroll)->Unit(benchmark::kMicrosecond);

void BM_GridSelectionChange(benchmark::State &State)
{
    auto Grid = ReportGrid();
    bool Wide = false;
    for (auto _ : State) {
        Wide = !Wide;
        int32_t Right = Wide ? 10 : 4;
        int32_t Bottom = Wide ? 30 : 12;
        Grid->InvertNewRangeSelecting(2, 3, Right, Bottom);
        TtsBaseGridTestAccess::SetShownRange(*Grid, TGridRect{2, 3, Right, Bottom});
        QApplication::processEvents();
    }
}
BENCHMARK(BM_GridSelectionChange)->Unit(benchmark::kMicrosecond);

// The same visible cells drawn straight with QPainter in a widget's paint
// event: fills, lines and texts, no grid behind them.
class PlainCells : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter P(this);
        P.setFont(QFont("Liberation Sans", 8));
        P.fillRect(rect(), Qt::white);
        int Y = 15;
        for (int32_t R = 1; R <= Rows && Y < Height; ++R, Y += 14) {
            int X = 14;
            for (int32_t C = 1; C <= Cols && X < Width; ++C, X += 64) {
                P.setPen(QColor(0xC0, 0xC0, 0xC0));
                P.drawLine(X, Y + 13, X + 63, Y + 13);
                P.drawLine(X + 63, Y, X + 63, Y + 13);
                P.setPen(Qt::black);
                P.drawText(QRect(X + 3, Y, 60, 13), Qt::AlignLeft | Qt::AlignTop,
                           QString::fromStdString(std::to_string(R * 37 % 1000) + "." +
                                                  std::to_string(C)));
            }
        }
    }
};

void BM_PlainPainterLoop(benchmark::State &State)
{
    EnsureOffscreenApplication();
    PlainCells Window;
    Window.resize(Width, Height);
    Window.show();
    QApplication::processEvents();
    for (auto _ : State) {
        Window.update();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_PlainPainterLoop)->Unit(benchmark::kMicrosecond);

} // namespace
