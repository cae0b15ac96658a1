#pragma once
// The program's run from start to end: the data library, the application
// object, the windows of the shell with the start-up (see ProgramWindows),
// the message loop until the main window closes, and the library's
// shut-down.
#include "platform/vcl/TObject.h"

#include <functional>
#include <memory>

// Made once the windows are, just before the message loop, and kept until
// the loop ends: what a test build of the program plays into it. The
// program itself has none.
using ProgramDriver = std::function<std::unique_ptr<TObject>()>;

// The program's exit status.
int RunProgram(int argc, char **argv, const ProgramDriver &Driver = {});
