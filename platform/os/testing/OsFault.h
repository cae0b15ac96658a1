// A test seam that makes the file layer fail as a full disk or a read-only
// file system does, so that tests can show what every write path leaves
// behind when the device refuses it. It fills the hook the layer asks
// (platform/os/OsFault.h); the program links none of it.
//
// The seam counts the calls that change the disk (writes, syncs and renames
// made through OsFile.h; a temporary file's creation counts as a write) of
// the kinds that are armed. Arming starts the count at 0; the call that
// makes it reach `nth` fails without touching the disk, with errno set to
// `error` (ENOSPC or EROFS), and so does every later armed write and sync
// when `sticky` is set (renames need no space and go through). Armed with
// kFaultLock, the range locks tried are counted too, mostly for ArmCall: a
// lock failed answers as one held elsewhere. Disarming
// stops the counting. A test runs its work with nth = 1, 2, ... until the
// work completes with the fault unspent (`FaultFired` is false): by then
// every armed call of that work has failed once.
//
// The seam is process-wide and meant for single-threaded tests; a child
// made by fork inherits it.
#pragma once

#include "platform/os/OsFault.h"

#include <cstdint>
#include <functional>

namespace os {

void ArmFault(unsigned on, int64_t nth, int error, bool sticky = false);
void DisarmFault();
// Whether a call has been failed since the last ArmFault.
bool FaultFired();

// For crash tests: the call that makes the count reach `nth` is not made;
// the process kills itself (SIGKILL) instead, so that the disk holds what
// the calls before it left. Meant for a child made by fork.
void ArmCrash(unsigned on, int64_t nth);

// For tests of a second process at every step of a first: the call that
// makes the count reach `nth` runs `call` first (once; the count goes on
// while it runs, and a fork it makes should disarm in the child), then is
// made as usual.
void ArmCall(unsigned on, int64_t nth, std::function<void()> call);

// Disarms on leaving a scope, so that a failed assertion leaves no fault
// armed for the next test.
class FaultScope
{
public:
    FaultScope(unsigned on, int64_t nth, int error, bool sticky = false)
    {
        ArmFault(on, nth, error, sticky);
    }
    ~FaultScope() { DisarmFault(); }
    FaultScope(const FaultScope &) = delete;
    FaultScope &operator=(const FaultScope &) = delete;
};

} // namespace os
