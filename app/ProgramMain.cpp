#include "app/ProgramMain.h"

#include "app/ProgramWindows.h"
#include "app/WindowUtils.h"
#include "database/AppFiles.h"
#include "kq/startup/KqStartUp.h"
#include "platform/os/Os.h"
#include "platform/vcl/TApplication.h"

#include <exception>

int RunProgram(int argc, char **argv, const ProgramDriver &Driver)
{
    // Before any work: the first open of a database and the first search
    // of a file run on the heap every later one has.
    os::KeepFreedMemoryForReuse();
    KqStartUp();
    {
        // The windows go after the library, in the reverse of the order
        // they were made, the main window last.
        ProgramWindows Windows;
        try {
            Application->Initialize(argc, argv);
            ComputeScreenScaleFactor();
            Windows.Make(AnsiString(GetExeDirectory()), argc > 1 ? argv[1] : "");
            const std::unique_ptr<TObject> Driving = Driver ? Driver() : nullptr;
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
