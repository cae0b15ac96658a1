// The grid benchmarks' own start: the application is made here, before any
// window, and goes at the end of main, after every window and while Qt's
// own globals still stand, so that the run ends cleanly.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <clocale>
#include <cstdlib>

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
    benchmark::Shutdown();
    return 0;
}
