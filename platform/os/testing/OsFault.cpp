#include "platform/os/testing/OsFault.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>
#include <utility>

namespace os {

namespace {
struct Plan
{
    unsigned on = 0;
    int64_t nth = 0;
    int64_t seen = 0;
    int error = 0;
    bool sticky = false;
    bool fired = false;
    bool crash = false;
    std::function<void()> call;
};

Plan &Current()
{
    static Plan plan;
    return plan;
}

bool Answer(FaultOn kind)
{
    Plan &plan = Current();
    if ((plan.on & kind) == 0)
        return false;
    ++plan.seen;
    if (plan.crash && plan.seen == plan.nth)
        ::kill(::getpid(), SIGKILL);
    if (plan.call && plan.seen == plan.nth) {
        // Taken out first: the call may itself make calls that are counted.
        std::function<void()> call = std::move(plan.call);
        plan.call = nullptr;
        plan.fired = true;
        call();
        return false;
    }
    // A device that stays full refuses every later write and sync, but a
    // rename, a removal or a lock needs no space and still goes through.
    const bool stuck = plan.sticky && plan.seen > plan.nth &&
                       (kind & (kFaultRename | kFaultRemove | kFaultLock)) == 0;
    if (plan.seen == plan.nth || stuck) {
        plan.fired = true;
        errno = plan.error;
        return true;
    }
    return false;
}
} // namespace

void ArmFault(unsigned on, int64_t nth, int error, bool sticky)
{
    Current() = Plan{on, nth, 0, error, sticky, false, false, nullptr};
    SetFaultHook(Answer);
}

void ArmCrash(unsigned on, int64_t nth)
{
    Current() = Plan{on, nth, 0, 0, false, false, true, nullptr};
    SetFaultHook(Answer);
}

void ArmCall(unsigned on, int64_t nth, std::function<void()> call)
{
    Current() = Plan{on, nth, 0, 0, false, false, false, std::move(call)};
    SetFaultHook(Answer);
}

void DisarmFault()
{
    Current() = Plan{};
    SetFaultHook(nullptr);
}

bool FaultFired() { return Current().fired; }

} // namespace os
