// A change of report tab on the main window after Execute, as a click on
// the tab's label gives it, until the report grid has painted: four
// cohorts with confidence limits, on the database's output ages (0 to 90
// by 5 and an open end: 20) and on 0.1-year output ages (0 to 90 by 0.1
// and an open end: 902). The tab change shows one report, so
// its time and the memory it leaves should not grow with the ages beyond
// what the report shown needs. The resident memory after the changes is
// given as a counter (MB).
#include "bench/app/ShippedWindow.h"
#include "engine/TResultMatrix.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TTabControl.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "grid/control/TtsGrid.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <clocale>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench_app::ShippedWindow;

// The report tabs in the order of their labels.
constexpr int32_t kTabs = 5;

// The main window shown, with four cohorts computed on the ages asked for.
struct TabWindow
{
    TabWindow()
    {
        W.Main->SetBounds(0, 0, 1100, 760);
        W.Main->Show();
    }

    // Computes the cohorts on output ages by Step (the database's own when
    // Step is 0), once for each step asked.
    void Compute(double Step)
    {
        if (Step == Computed)
            return;
        W.Main->ResetWindow(true);
        // Two values of each of the first two variables, one of the rest.
        KqVector<KqVector<bool>> &Bits = W.Main->DbManager()->GetSelection();
        for (size_t V = 0; V < Bits.size(); ++V) {
            Bits[V].assign(Bits[V].size(), false);
            for (size_t I = 0; I < Bits[V].size() && I < (V < 2 ? 2u : 1u); ++I)
                Bits[V][I] = true;
        }
        W.Main->RestoreSelections();
        // The database's ages are 0 to 90 by 5 with an open end; fine ones
        // the same range by Step.
        W.Options->AgeIntervalType = Step == 0 ? 0 : 1;
        W.Options->SetRangeIntervals(Step, W.Options->DbLastAge, 0);
        W.Options->LastIntervalOpen = true;
        Widgets(*W.Main).actExecute()->SetEnabled(true);
        Widgets(*W.Main).actExecute()->Execute();
        Settle();
        Computed = Step;
        Tab = Area().tbcReports()->TabIndex();
    }

    ReportAreaTestAccess Area() { return Widgets(*W.Main).ReportWidgets(); }

    // The tab's label clicked, then the window's messages and paints run.
    void ClickTab(int32_t Index)
    {
        TLabel *Labels[kTabs] = {Area().lblLifeTableInc(), Area().lblAgeCondInc(),
                                 Area().lblRawData(), Area().lblIntResults(),
                                 Area().lblCrossCohortReport()};
        SimulatedInput::Click(Labels[Index]);
        Settle();
        Tab = Index;
    }

    void Settle()
    {
        Application->ProcessMessages();
        Area().tsReportGrid()->Repaint();
    }

    ShippedWindow W;
    double Computed = -1;
    int32_t Tab = 0;
};

std::unique_ptr<TabWindow> TheWindow;

TabWindow &Window()
{
    if (!TheWindow)
        TheWindow = std::make_unique<TabWindow>();
    return *TheWindow;
}

double ResidentMegabytes()
{
    long Pages = 0, Resident = 0;
    if (FILE *F = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(F, "%ld %ld", &Pages, &Resident) != 2)
            Resident = 0;
        std::fclose(F);
    }
    return static_cast<double>(Resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

// Each iteration is one tab change, to the next tab of the five in turn.
void BM_ReportTabChange(benchmark::State &State)
{
    TabWindow &T = Window();
    T.Compute(State.range(0) == 902 ? 0.1 : 0);
    const TResultMatrix *First = T.W.Main->Matrix(0);
    if (T.W.Main->MatrixCount() != 4 || First == nullptr ||
        static_cast<int64_t>(First->GivenOutputAges().size()) != State.range(0))
        State.SkipWithError(("the run did not compute four cohorts on the ages asked for: " +
                             std::to_string(T.W.Main->MatrixCount()) + " of " +
                             std::to_string(First ? First->GivenOutputAges().size() : 0))
                                .c_str());
    for (auto _ : State)
        T.ClickTab((T.Tab + 1) % kTabs);
    State.counters["rss_MB"] = ResidentMegabytes();
}
BENCHMARK(BM_ReportTabChange)
    ->ArgName("ages")
    ->Arg(20)
    ->Arg(902)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

int main(int Argc, char **Argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication App(Argc, Argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&Argc, Argv);
    if (benchmark::ReportUnrecognizedArguments(Argc, Argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    TheWindow.reset();
    benchmark::Shutdown();
    return 0;
}
