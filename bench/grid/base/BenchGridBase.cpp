// Painting a full window of a 1,000-row by 50-column grid and scrolling it
// by one row and by one page, beside a plain QTableWidget doing the same.
// Both show the same cells at the same sizes (a heading row and column of
// the grid's fixed cells, 64 by 20 pixels and a one-pixel line), draw a
// filled cell with its text, and reach the screen the same way: through
// Qt's paint event and the window's backing store, offscreen. The "cells"
// counter is the cells each side drew per iteration.
#include "grid/base/TCustomGrid_ts.h"
#include "grid/support/TtsMemoryCanvas.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int32_t Rows = 1000;
constexpr int32_t Cols = 50;
constexpr int32_t WindowWidth = 800;
constexpr int32_t WindowHeight = 600;
constexpr int32_t CellWidth = 64;
constexpr int32_t CellHeight = 20;

// Cells drawn since the counter was last read, on either side.
int64_t CellsDrawn = 0;

// The base grid painting the way the grid control does: into the shared
// surface, then one copy to the window.
class TextGrid : public TCustomGrid_ts
{
public:
    TextGrid() : TCustomGrid_ts(nullptr)
    {
        SetColCount(Cols + 1);
        SetRowCount(Rows + 1);
        SetDefaultColWidth(CellWidth);
        SetDefaultRowHeight(CellHeight);
        SetBounds(0, 0, WindowWidth, WindowHeight);
    }
    ~TextGrid() override
    {
        if (!FPrepared)
            return;
        TtsMemoryCanvas &Shared = TtsMemoryCanvas::GridCanvas();
        Shared.Lock(this);
        Shared.Release();
        Shared.Unlock();
    }

protected:
    void Paint() override
    {
        TtsMemoryCanvas &Shared = TtsMemoryCanvas::GridCanvas();
        Shared.Lock(this);
        if (!FPrepared) {
            Shared.Prepare(Canvas(), ClientWidth(), ClientHeight());
            FPrepared = true;
        } else {
            Shared.Resize(Canvas(), ClientWidth(), ClientHeight());
        }
        TRect Clip;
        Canvas()->GetClipBox(Clip);
        Shared.SetObjects(Clip);
        FDraw = Shared.MemoryContext();
        FDraw->Brush()->SetColor(clWhite);
        FDraw->FillRect(Clip);
        TGridDrawInfo Info;
        CalcDrawInfo(Info);
        int32_t Y = 0;
        for (int32_t Row = 0; Row < RowCount() && Y < Info.Vert.ClientExtent;
             Row = Row == 0 ? TopRow() : Row + 1) {
            int32_t X = 0;
            int32_t H = GetRowHeights(Row);
            for (int32_t Col = 0; Col < ColCount() && X < Info.Horz.ClientExtent;
                 Col = Col == 0 ? LeftCol() : Col + 1) {
                int32_t W = GetColWidths(Col);
                TRect R = Rect(X, Y, X + W, Y + H);
                if (FDraw->RectVisible(R))
                    DrawCell(Col, Row, R, 0);
                X += W + Info.Horz.LineExtent;
            }
            Y += H + Info.Vert.LineExtent;
        }
        BitBlt(Canvas(), Clip.Left, Clip.Top, Clip.Width(), Clip.Height(), FDraw, Clip.Left,
               Clip.Top, SRCCOPY);
        Shared.Unlock();
    }

    void DrawCell(int32_t ACol, int32_t ARow, const TRect &ARect, TGridDrawState) override
    {
        ++CellsDrawn;
        FDraw->Brush()->SetColor(ACol == 0 || ARow == 0 ? clSilver : clWhite);
        std::string Text = std::to_string(ARow) + "," + std::to_string(ACol);
        FDraw->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, Text);
    }

private:
    TCanvas *FDraw = nullptr;
    bool FPrepared = false;
};

// A table cell drawn as the grid draws its cells: the fill, then the text.
class CountingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option,
               const QModelIndex &Index) const override
    {
        ++CellsDrawn;
        QStyledItemDelegate::paint(Painter, Option, Index);
    }
};

// A heading section, which stands for one of the grid's fixed cells.
class CountingHeader : public QHeaderView
{
public:
    using QHeaderView::QHeaderView;

protected:
    void paintSection(QPainter *Painter, const QRect &Rect, int Index) const override
    {
        ++CellsDrawn;
        QHeaderView::paintSection(Painter, Rect, Index);
    }
};

// Both windows, made after the application and gone before it.
struct Windows
{
    Windows()
    {
        Grid.Show();
        QApplication::processEvents();

        Table.setItemDelegate(&Delegate);
        Table.setHorizontalHeader(new CountingHeader(Qt::Horizontal, &Table));
        Table.setVerticalHeader(new CountingHeader(Qt::Vertical, &Table));
        for (int R = 0; R < Rows; ++R)
            for (int C = 0; C < Cols; ++C)
                Table.setItem(R, C, new QTableWidgetItem(QString("%1,%2").arg(R + 1).arg(C + 1)));
        // A section holds its cell and the line after it, as a grid cell
        // and its line do; the headings stand for the fixed row and column.
        Table.horizontalHeader()->setMinimumSectionSize(1);
        Table.verticalHeader()->setMinimumSectionSize(1);
        Table.horizontalHeader()->setDefaultSectionSize(CellWidth + 1);
        Table.verticalHeader()->setDefaultSectionSize(CellHeight + 1);
        Table.horizontalHeader()->setFixedHeight(CellHeight + 1);
        Table.verticalHeader()->setFixedWidth(CellWidth + 1);
        Table.resize(WindowWidth, WindowHeight);
        Table.show();
        QApplication::processEvents();
    }

    TextGrid Grid;
    CountingDelegate Delegate;
    QTableWidget Table{Rows, Cols};
};

Windows *TheWindows = nullptr;

void ReportCells(benchmark::State &State)
{
    State.counters["cells"] =
        benchmark::Counter(static_cast<double>(CellsDrawn), benchmark::Counter::kAvgIterations);
    CellsDrawn = 0;
}

void BM_BaseGridPaintFullWindow(benchmark::State &State)
{
    TextGrid &G = TheWindows->Grid;
    QApplication::processEvents();
    CellsDrawn = 0;
    for (auto _ : State) {
        // The whole window invalid, then one pass of the event loop paints
        // and composites it.
        G.Invalidate();
        QApplication::processEvents();
    }
    ReportCells(State);
}
BENCHMARK(BM_BaseGridPaintFullWindow)->Unit(benchmark::kMicrosecond);

void ScrollGrid(benchmark::State &State, int32_t Code)
{
    TextGrid &G = TheWindows->Grid;
    G.Perform(WM_VSCROLL, SB_TOP);
    QApplication::processEvents();
    CellsDrawn = 0;
    for (auto _ : State) {
        int32_t Before = G.TopRow();
        G.Perform(WM_VSCROLL, Code);
        // The grid moves its pixels and paints what they uncover.
        QApplication::processEvents();
        if (G.TopRow() == Before) {
            State.PauseTiming();
            G.Perform(WM_VSCROLL, SB_TOP);
            QApplication::processEvents();
            State.ResumeTiming();
        }
    }
    ReportCells(State);
}

void BM_BaseGridScrollOneRow(benchmark::State &State) { ScrollGrid(State, SB_LINEDOWN); }
BENCHMARK(BM_BaseGridScrollOneRow)->Unit(benchmark::kMicrosecond);

void BM_BaseGridScrollOnePage(benchmark::State &State) { ScrollGrid(State, SB_PAGEDOWN); }
BENCHMARK(BM_BaseGridScrollOnePage)->Unit(benchmark::kMicrosecond);

void BM_QTableWidgetPaintFullWindow(benchmark::State &State)
{
    QTableWidget &T = TheWindows->Table;
    QApplication::processEvents();
    CellsDrawn = 0;
    for (auto _ : State) {
        T.viewport()->update();
        T.horizontalHeader()->viewport()->update();
        T.verticalHeader()->viewport()->update();
        QApplication::processEvents();
    }
    ReportCells(State);
}
BENCHMARK(BM_QTableWidgetPaintFullWindow)->Unit(benchmark::kMicrosecond);

void ScrollTable(benchmark::State &State, QAbstractSlider::SliderAction Action)
{
    QTableWidget &T = TheWindows->Table;
    QScrollBar *Bar = T.verticalScrollBar();
    Bar->triggerAction(QAbstractSlider::SliderToMinimum);
    QApplication::processEvents();
    CellsDrawn = 0;
    for (auto _ : State) {
        int Before = Bar->value();
        Bar->triggerAction(Action);
        // The view moves its pixels and paints what they uncover.
        QApplication::processEvents();
        if (Bar->value() == Before) {
            State.PauseTiming();
            Bar->triggerAction(QAbstractSlider::SliderToMinimum);
            QApplication::processEvents();
            State.ResumeTiming();
        }
    }
    ReportCells(State);
}

void BM_QTableWidgetScrollOneRow(benchmark::State &State)
{
    ScrollTable(State, QAbstractSlider::SliderSingleStepAdd);
}
BENCHMARK(BM_QTableWidgetScrollOneRow)->Unit(benchmark::kMicrosecond);

void BM_QTableWidgetScrollOnePage(benchmark::State &State)
{
    ScrollTable(State, QAbstractSlider::SliderPageStepAdd);
}
BENCHMARK(BM_QTableWidgetScrollOnePage)->Unit(benchmark::kMicrosecond);

} // namespace

// The application outlives both windows, and the grid's shared surface is
// released while the application still runs.
int main(int Argc, char **Argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication App(Argc, Argv);
    benchmark::Initialize(&Argc, Argv);
    if (benchmark::ReportUnrecognizedArguments(Argc, Argv))
        return 1;
    {
        Windows Both;
        TheWindows = &Both;
        benchmark::RunSpecifiedBenchmarks();
        TheWindows = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
