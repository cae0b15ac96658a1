#pragma once
// The one clock the window layer reads: the tick count, the time stamps of
// input messages and the double-click time. It runs from the system's
// monotonic clock, and tests can stop it at a set time and move it on by
// hand, so that timing-dependent behaviour (double clicks, auto-scroll
// delays) can be checked without waiting.
#include <cstdint>

class Clock
{
public:
    // Milliseconds since an arbitrary start, wrapping at 2^32 as the
    // platform's tick count does.
    static uint32_t TickCount();
    // Stops the clock at Ticks (tests); Advance moves a stopped clock on.
    static void Set(uint32_t Ticks);
    static void Advance(uint32_t Milliseconds);
    // Lets the clock run from the system clock again.
    static void Release();
    static bool IsSet();

    // The time of the input message being handled; the event translation
    // stamps each message with the tick count when it arrives.
    static uint32_t MessageTime();
    static void SetMessageTime(uint32_t Ticks);

    // The longest interval between the clicks of a double click.
    static uint32_t DoubleClickTime();
    static void SetDoubleClickTime(uint32_t Milliseconds);
};

// The platform's names for the clock's readings.
inline uint32_t GetTickCount() { return Clock::TickCount(); }
inline uint32_t GetMessageTime() { return Clock::MessageTime(); }
inline uint32_t GetDoubleClickTime() { return Clock::DoubleClickTime(); }
