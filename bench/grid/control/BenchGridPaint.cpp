// Painting a report grid of 1,000 rows by 20 columns: a full paint, a page
// scroll and a change of the selected range, beside a plain QPainter loop
// that draws the same cells, lines and texts on an image, for scale.
#include "grid/control/TtsGrid.h"
#include "platform/vcl/OffscreenApp.h"

#include <QFont>
#include <QImage>
#include <QPainter>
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
    Grid->Update();
    return Grid;
}

void BM_GridFullPaint(benchmark::State &State)
{
    auto Grid = ReportGrid();
    for (auto _ : State) {
        Grid->Invalidate();
        Grid->Update();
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
        Grid->Update();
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
        Grid->SetShownRange(TGridRect{2, 3, Right, Bottom});
    }
}
BENCHMARK(BM_GridSelectionChange)->Unit(benchmark::kMicrosecond);

// The same visible cells drawn straight with QPainter: fills, lines and
// texts, no grid behind them.
void BM_PlainPainterLoop(benchmark::State &State)
{
    EnsureOffscreenApplication();
    QImage Image(Width, Height, QImage::Format_RGB32);
    QFont Font("Liberation Sans", 8);
    for (auto _ : State) {
        QPainter P(&Image);
        P.setFont(Font);
        P.fillRect(Image.rect(), Qt::white);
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
    benchmark::DoNotOptimize(Image.bits());
}
BENCHMARK(BM_PlainPainterLoop)->Unit(benchmark::kMicrosecond);

} // namespace
