// Painting a full window of a 1,000-row by 50-column grid and scrolling it
// by one row and by one page, beside a plain QTableWidget doing the same.
// Both draw a filled cell with its text; both run offscreen.
#include "grid/base/TCustomGrid_ts.h"
#include "grid/support/TtsMemoryCanvas.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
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

void EnsureApplication()
{
    static int Argc = 1;
    static char Name[] = "bench_grid_base";
    static char *Argv[] = {Name, nullptr};
    static std::unique_ptr<QApplication> App;
    if (!App) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        App = std::make_unique<QApplication>(Argc, Argv);
    }
}

// The base grid painting the way the grid control does: into the shared
// surface, then one copy to the window.
class TextGrid : public TCustomGrid_ts
{
public:
    TextGrid() : TCustomGrid_ts(nullptr)
    {
        SetColCount(Cols + 1);
        SetRowCount(Rows + 1);
        SetDefaultRowHeight(20);
        SetBounds(0, 0, WindowWidth, WindowHeight);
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
        FDraw->Brush()->SetColor(ACol == 0 || ARow == 0 ? clSilver : clWhite);
        std::string Text = std::to_string(ARow) + "," + std::to_string(ACol);
        FDraw->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, Text);
    }

private:
    TCanvas *FDraw = nullptr;
    bool FPrepared = false;
};

TextGrid &Grid()
{
    EnsureApplication();
    static std::unique_ptr<TextGrid> G;
    if (!G) {
        G = std::make_unique<TextGrid>();
        G->Show();
        G->Update();
    }
    return *G;
}

QTableWidget &Table()
{
    EnsureApplication();
    static std::unique_ptr<QTableWidget> T;
    if (!T) {
        T = std::make_unique<QTableWidget>(Rows, Cols);
        for (int R = 0; R < Rows; ++R)
            for (int C = 0; C < Cols; ++C)
                T->setItem(R, C, new QTableWidgetItem(QString("%1,%2").arg(R + 1).arg(C + 1)));
        T->verticalHeader()->setDefaultSectionSize(20);
        T->resize(WindowWidth, WindowHeight);
        T->show();
        QApplication::processEvents();
    }
    return *T;
}

void BM_BaseGridPaintFullWindow(benchmark::State &State)
{
    TextGrid &G = Grid();
    for (auto _ : State) {
        G.Invalidate();
        G.Update();
    }
}
BENCHMARK(BM_BaseGridPaintFullWindow)->Unit(benchmark::kMicrosecond);

void ScrollGrid(benchmark::State &State, int32_t Code)
{
    TextGrid &G = Grid();
    G.Perform(WM_VSCROLL, SB_TOP);
    G.Update();
    for (auto _ : State) {
        int32_t Before = G.TopRow();
        G.Perform(WM_VSCROLL, Code);
        G.Update();
        if (G.TopRow() == Before) {
            State.PauseTiming();
            G.Perform(WM_VSCROLL, SB_TOP);
            G.Update();
            State.ResumeTiming();
        }
    }
}

void BM_BaseGridScrollOneRow(benchmark::State &State) { ScrollGrid(State, SB_LINEDOWN); }
BENCHMARK(BM_BaseGridScrollOneRow)->Unit(benchmark::kMicrosecond);

void BM_BaseGridScrollOnePage(benchmark::State &State) { ScrollGrid(State, SB_PAGEDOWN); }
BENCHMARK(BM_BaseGridScrollOnePage)->Unit(benchmark::kMicrosecond);

void BM_QTableWidgetPaintFullWindow(benchmark::State &State)
{
    QTableWidget &T = Table();
    for (auto _ : State)
        T.viewport()->repaint();
}
BENCHMARK(BM_QTableWidgetPaintFullWindow)->Unit(benchmark::kMicrosecond);

void ScrollTable(benchmark::State &State, QAbstractSlider::SliderAction Action)
{
    QTableWidget &T = Table();
    QScrollBar *Bar = T.verticalScrollBar();
    Bar->triggerAction(QAbstractSlider::SliderToMinimum);
    QApplication::processEvents();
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
