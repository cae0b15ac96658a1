// The canvas operations a grid's paint cycle and scrolling spend their time
// in, on a window-sized image: cell fills, clipped cell texts, inverting a
// selected row, and moving the window's pixels by one row.
#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdlib>

#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/private/QtBridge.h"

namespace {

// A pass starts cells at X = 0, 64, ... 768 and Y = 0, 18, ... 594: 13 columns by 34 rows, 442
// cells, with the last column and row running over the image's edge.
constexpr int Width = 800, Height = 600, ColWidth = 64, RowHeight = 18;

void NeedApplication()
{
    // Static because the application keeps referring to Argc and Argv for as long as it lives.
    static int Argc = 1;
    static char Name[] = "bench_platform_vcl";
    static char *Argv[] = {Name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication App(Argc, Argv);
}

struct Window
{
    // Declared before Canvas so that it is destroyed after it: the canvas is given this image's
    // address as its target.
    QImage Image{Width, Height, QImage::Format_RGB32};
    TCanvas Canvas;
    Window()
    {
        NeedApplication();
        Image.fill(Qt::white);
        QtBridge::SetTarget(Canvas, &Image);
    }
};

void BM_FillCells(benchmark::State &State)
{
    Window W;
    for (auto _ : State)
        for (int Y = 0; Y < Height; Y += RowHeight)
            for (int X = 0; X < Width; X += ColWidth) {
                // With 13 columns the colour changes at every fill, across row ends too: cell 12
                // of row 0 is silver (12 is even), cell 0 of row 1 white.
                W.Canvas.Brush()->SetColor((X / ColWidth + Y / RowHeight) % 2 ? clWhite : clSilver);
                W.Canvas.FillRect(Bounds(X, Y, ColWidth - 1, RowHeight - 1));
            }
    // The + 1 counts the partly visible last column and row; it would count one too many if a cell
    // size divided the image's size evenly.
    State.SetItemsProcessed(State.iterations() * (Width / ColWidth + 1) * (Height / RowHeight + 1));
}
BENCHMARK(BM_FillCells);

void BM_CellTexts(benchmark::State &State)
{
    Window W;
    W.Canvas.SetBkMode(TRANSPARENT);
    int64_t Cells = 0;
    for (auto _ : State)
        for (int Y = 0; Y < Height; Y += RowHeight)
            for (int X = 0; X < Width; X += ColWidth) {
                // Each cell of a pass gets a text of its own, for instance 64 * 7 + 18 = 466 at
                // column 1, row 1.
                const AnsiString Text = IntToStr(X * 7 + Y);
                const TRect R = Bounds(X, Y, ColWidth - 1, RowHeight - 1);
                W.Canvas.ExtTextOut(X + 2, Y + 2, ETO_CLIPPED, &R, Text.data(),
                                    static_cast<int32_t>(Text.size()));
                ++Cells;
            }
    State.SetItemsProcessed(Cells);
}
BENCHMARK(BM_CellTexts);

void BM_TextWidth(benchmark::State &State)
{
    Window W;
    for (auto _ : State)
        benchmark::DoNotOptimize(W.Canvas.TextExtent("Cancer incidence 12345", 22));
}
BENCHMARK(BM_TextWidth);

void BM_InvertRow(benchmark::State &State)
{
    Window W;
    for (auto _ : State)
        W.Canvas.PatBlt(0, RowHeight, Width, RowHeight, DSTINVERT);
}
BENCHMARK(BM_InvertRow);

void BM_ScrollOneRow(benchmark::State &State)
{
    Window W;
    // Source rows 36 to 599 land on 18 to 581, so the two areas overlap within one image. The top
    // row and the last 18 pixel rows stay as they are.
    for (auto _ : State)
        W.Canvas.BitBlt(0, RowHeight, Width, Height - 2 * RowHeight, &W.Canvas, 0, 2 * RowHeight,
                        SRCCOPY);
}
BENCHMARK(BM_ScrollOneRow);

void BM_DottedXorLine(benchmark::State &State)
{
    Window W;
    W.Canvas.Pen()->SetStyle(psDot);
    W.Canvas.Pen()->SetMode(pmXor);
    for (auto _ : State) {
        // LineTo leaves the pen position at the line's end, so each round has to go back to the
        // top.
        W.Canvas.MoveTo(100, 0);
        W.Canvas.LineTo(100, Height);
    }
}
BENCHMARK(BM_DottedXorLine);

} // namespace
