#include "app/ProgramMain.h"

#include "app/ProgramWindows.h"
#include "app/WindowUtils.h"
#include "database/AppFiles.h"
#include "kq/startup/KqStartUp.h"
#include "platform/os/Os.h"
#include "platform/vcl/TApplication.h"

#include <exception>

namespace {

// What a start without a display is told, with the way to give it one.
AnsiString NoDisplayText(const char *Program)
{
    return AnsiString("Perlix needs a graphical session (X11 or Wayland) to show its windows, "
                      "and it found none: no display is named (DISPLAY, WAYLAND_DISPLAY), or "
                      "the one named cannot be reached.\n"
                      "Start it from a desktop session (or over \"ssh -X\"), or on a virtual "
                      "X server without a screen:\n    xvfb-run -a ") +
           (Program && *Program ? Program : "perlix");
}

} // namespace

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
            Application->Initialize(argc, argv, NoDisplayText(argc > 0 ? argv[0] : nullptr));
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
