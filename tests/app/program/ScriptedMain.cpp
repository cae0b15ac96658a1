// The test build of the program: the program's own run with the keys of
// PERLIX_INPUT played into it (see ScriptedInput.h).
#include "app/ProgramMain.h"
#include "tests/app/program/ScriptedInput.h"

#include <cstdlib>
#include <memory>

int main(int argc, char **argv)
{
    return RunProgram(argc, argv, [] {
        const char *Keys = std::getenv("PERLIX_INPUT");
        return std::unique_ptr<TObject>(std::make_unique<ScriptedInput>(Keys ? Keys : ""));
    });
}
