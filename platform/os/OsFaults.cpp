/*
 * Counts calls while armed and fails the chosen one, sharing its state through atomics. Arming
 * restarts the count.
 */
#include "platform/os/OsFaults.h"

#include <atomic>
#include <cerrno>

namespace os {

namespace {

std::atomic<bool> g_armed{false};
std::atomic<int64_t> g_nth{0};
std::atomic<int64_t> g_seen{0};
std::atomic<int> g_error{0};
std::atomic<bool> g_sticky{false};
std::atomic<bool> g_fired{false};

} // namespace

void ArmFault(int64_t nth, int error, bool sticky)
{
    // Disarmed first and armed last, so the settings change while calls pass uncounted.
    g_armed.store(false);
    g_nth.store(nth);
    g_seen.store(0);
    g_error.store(error);
    g_sticky.store(sticky);
    g_fired.store(false);
    g_armed.store(true);
}

void DisarmFault() { g_armed.store(false); }

int64_t FaultCallsSeen() { return g_seen.load(); }

bool FaultFired() { return g_fired.load(); }

bool InjectedFault(bool rename)
{
    if (!g_armed.load(std::memory_order_relaxed))
        return false;
    int64_t call = g_seen.fetch_add(1) + 1;
    // With nth 3 and sticky set, call 3 fails whatever its kind; later renames succeed but still
    // count.
    bool fail = call == g_nth.load() || (g_sticky.load() && !rename && call > g_nth.load());
    if (!fail)
        return false;
    g_fired.store(true);
    errno = g_error.load();
    return true;
}

} // namespace os
