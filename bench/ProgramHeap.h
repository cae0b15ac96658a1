#pragma once

// The program sets its heap to keep the memory its work frees before it does
// any work (os::KeepFreedMemoryForReuse, at the start of RunProgram); a
// benchmark of the program's work sets it at the same moment, as its
// process starts, before any fixture is made.
#include "platform/os/Os.h"

inline const bool kProgramHeapSet = [] {
    os::KeepFreedMemoryForReuse();
    return true;
}();
