/*
 * Keeps one process-wide hook and asks it on demand, answering false while none is installed.
 */
#include "platform/os/OsFault.h"

namespace os {

namespace {
FaultHook &Hook()
{
    static FaultHook hook = nullptr;
    return hook;
}
} // namespace

void SetFaultHook(FaultHook hook) { Hook() = hook; }

bool FaultNow(FaultOn kind)
{
    const FaultHook hook = Hook();
    return hook != nullptr && hook(kind);
}

} // namespace os
