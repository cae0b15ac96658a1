// The program's entry: the data library, the application object, the
// windows of the shell with the start-up (see ProgramWindows), the message
// loop until the main window closes, and the library's shut-down.
#include "app/ProgramWindows.h"
#include "app/ScriptedInput.h"
#include "app/WindowUtils.h"
#include "database/AppFiles.h"
#include "kq/startup/KqStartUp.h"
#include "platform/vcl/TApplication.h"

#include <cstdlib>
#include <exception>

int main(int argc, char **argv)
{
    KqStartUp();
    {
        // The windows go after the library, in the reverse of the order
        // they were made, the main window last.
        ProgramWindows Windows;
        try {
            Application->Initialize(argc, argv);
            ComputeScreenScaleFactor();
            Windows.Make(AnsiString(GetExeDirectory()), argc > 1 ? argv[1] : "");
            const char *Keys = std::getenv("PERLIX_INPUT");
            ScriptedInput Input(Keys ? Keys : "");
            Application->Run();
        } catch (const std::exception &E) {
            Application->ShowException(E);
        }
        KqShutDown();
    }
    // The window system goes last, before the program's globals do.
    Application->Finalize();
    return 0;
}
