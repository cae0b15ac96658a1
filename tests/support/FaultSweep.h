// Runs a piece of work again and again with the I/O layer's fault seam
// armed at the 1st, 2nd, 3rd ... write, resize, sync or rename, until a run
// completes without the fault being given. After each run check(n, fired,
// threw) looks at what the work left: whether the fault was given and
// whether the work reported it. prepare() puts the files back to their
// state before the work before every run.
#pragma once

#include "platform/os/testing/OsFault.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/Sweeps.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <unistd.h>

struct FaultSweepResult
{
    // The runs with a fault given, and whether the last run (without one)
    // completed.
    int64_t faulted = 0;
    bool completed = false;
};

inline FaultSweepResult SweepFaults(
    int error, bool sticky, const std::function<void()> &prepare, const std::function<void()> &work,
    const std::function<void(int64_t n, bool fired, bool threw)> &check, int64_t limit = 10000)
{
    FaultSweepResult result;
    for (int64_t n = 1; n <= limit; ++n) {
        prepare();
        bool threw = false;
        os::ArmFault(os::kFaultAny, n, error, sticky);
        try {
            work();
        } catch (...) {
            threw = true;
        }
        bool fired = os::FaultFired();
        os::DisarmFault();
        check(n, fired, threw);
        if (!fired) {
            result.completed = !threw;
            return result;
        }
        ++result.faulted;
    }
    return result;
}

// A scratch directory for sweeps, which flush every file they save: in
// memory (/dev/shm) where the machine has it, so that hundreds of flushes
// stay quick; the system's temporary directory otherwise.
inline std::unique_ptr<ScratchDir> SweepScratchDir()
{
    if (::access("/dev/shm", W_OK | X_OK) == 0)
        return std::make_unique<ScratchDir>("/dev/shm/perlix-sweep");
    return std::make_unique<ScratchDir>("perlix-sweep");
}
