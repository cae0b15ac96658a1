/*
 * Supplies a 32-bit millisecond tick count, from the steady clock or, once stopped, from a stored
 * value moved by hand. The message time and double-click interval are separate stored values that
 * stopping and releasing leave alone.
 */
#include "platform/vcl/Clock.h"

#include <chrono>

namespace {
bool Stopped = false;
uint32_t StoppedAt = 0;
uint32_t LastMessageTime = 0;
uint32_t DoubleClickInterval = 500;
} // namespace

uint32_t Clock::TickCount()
{
    if (Stopped)
        return StoppedAt;
    const auto Since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Since).count());
}

void Clock::Set(uint32_t Ticks)
{
    Stopped = true;
    StoppedAt = Ticks;
}

void Clock::Advance(uint32_t Milliseconds)
{
    // A running clock is first frozen at its current reading, so the step counts from now.
    if (!Stopped)
        Set(TickCount());
    StoppedAt += Milliseconds;
}

void Clock::Release() { Stopped = false; }

bool Clock::IsSet() { return Stopped; }

uint32_t Clock::MessageTime() { return LastMessageTime; }

void Clock::SetMessageTime(uint32_t Ticks) { LastMessageTime = Ticks; }

uint32_t Clock::DoubleClickTime() { return DoubleClickInterval; }

void Clock::SetDoubleClickTime(uint32_t Milliseconds) { DoubleClickInterval = Milliseconds; }
