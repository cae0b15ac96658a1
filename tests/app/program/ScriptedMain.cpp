// The test build of the program: the program's own run with the keys of
// PERLIX_INPUT played into it (see ScriptedInput.h). With
// PERLIX_FIRST_PAINT_CPU it also writes to that file the processor time used
// by the end of its first paint, for the start-up benchmark.
#include "app/ProgramMain.h"
#include "platform/vcl/testing/FirstPaintProbe.h"
#include "tests/app/program/ScriptedInput.h"

#include <cstdlib>
#include <memory>

int main(int argc, char **argv)
{
    return RunProgram(argc, argv, [] {
        const char *Probe = std::getenv("PERLIX_FIRST_PAINT_CPU");
        WatchFirstPaint(Probe ? Probe : "");
        const char *Keys = std::getenv("PERLIX_INPUT");
        return std::unique_ptr<TObject>(std::make_unique<ScriptedInput>(Keys ? Keys : ""));
    });
}
