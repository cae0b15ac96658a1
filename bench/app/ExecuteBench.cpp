// Execute on the real main window, offscreen, over every combination of the
// shipped database's values with confidence limits: the progress window,
// the list of combinations and the report area around the engine. Beside
// it, the same matrices computed in a plain loop with the do-nothing
// progress sink, so the cost of the window around the engine shows.
#include "bench/app/ShippedWindow.h"
#include "database/TLMDatabase.h"
#include "engine/ProgressSink.h"
#include "engine/TResultMatrix.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <clocale>

#include <cstdlib>
#include <memory>

namespace {

using bench_app::ShippedWindow;

// Made on first use, and gone at the end of main while the application and
// Qt's globals still stand.
std::unique_ptr<ShippedWindow> TheShipped;

ShippedWindow &Shipped()
{
    if (!TheShipped)
        TheShipped = std::make_unique<ShippedWindow>();
    return *TheShipped;
}

void BM_ExecuteOnTheMainWindow(benchmark::State &State)
{
    ShippedWindow &W = Shipped();
    int64_t Combinations = 0;
    for (auto _ : State) {
        Widgets(*W.Main).actExecute()->Execute();
        Combinations += W.Main->MatrixCount();
    }
    if (W.Main->MatrixCount() != W.Main->GetNumberCombinations())
        State.SkipWithError("Execute did not compute every combination");
    State.SetItemsProcessed(Combinations);
}
BENCHMARK(BM_ExecuteOnTheMainWindow)->Unit(benchmark::kMillisecond);

// The same combinations in the same order, each matrix made and computed as
// Execute makes it, without a window.
void BM_PlainLoopOfTheEngine(benchmark::State &State)
{
    ShippedWindow &W = Shipped();
    TLMDatabase *Db = W.Main->CurrentDb();
    DbMgr *Manager = W.Main->DbManager();
    W.Options->BuildOutputAges(true);
    OutputAgeStruct Ages;
    W.Options->GetOutputAgeStruct(Ages);
    const int64_t Count = W.Main->GetNumberCombinations();
    ProgressSink *Window = ProgressSink::Install(nullptr);
    int64_t Combinations = 0;
    for (auto _ : State) {
        KqVector<int16_t> Indexes;
        for (const KqVector<bool> &Bits : Manager->GetSelection())
            Indexes.push_back(Manager->GetFirstSelected(Bits));
        for (int64_t I = 0; I < Count; ++I) {
            TResultMatrix M(Ages, Db, 0, Db->GetSearchString(Indexes));
            M.SetCalculateCI(W.Options->CalculateCI, W.Options->CIValue);
            M.SetAbsenceOfOtherCauses(W.Options->AbsenceOfOtherCauses);
            if (M.DataFound())
                M.Calculate();
            benchmark::DoNotOptimize(M.Results().data());
            Manager->GetNextCombination(Indexes, Db);
        }
        Combinations += Count;
    }
    ProgressSink::Install(Window);
    State.SetItemsProcessed(Combinations);
}
BENCHMARK(BM_PlainLoopOfTheEngine)->Unit(benchmark::kMillisecond);

} // namespace

// The application lives on main's stack, so that it goes after the
// program's windows and before Qt's own globals.
int main(int Argc, char **Argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication App(Argc, Argv);
    // Numbers written and read with printf-style formats keep their '.'.
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&Argc, Argv);
    if (benchmark::ReportUnrecognizedArguments(Argc, Argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    TheShipped.reset();
    benchmark::Shutdown();
    return 0;
}
