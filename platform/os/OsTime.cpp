/*
 * Breaks the realtime clock's reading into UTC calendar fields and copies the system's identity
 * strings out of uname.
 */
#include "platform/os/OsTime.h"

#include <ctime>
#include <sys/utsname.h>

namespace os {

SystemTime CurrentTimeUtc()
{
    struct timespec now
    {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct tm parts
    {};
    ::gmtime_r(&now.tv_sec, &parts);
    SystemTime time;
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    time.year = parts.tm_year + 1900;
    time.month = parts.tm_mon + 1;
    time.day = parts.tm_mday;
    time.hour = parts.tm_hour;
    time.minute = parts.tm_min;
    time.second = parts.tm_sec;
    time.milliseconds = static_cast<int>(now.tv_nsec / 1000000);
    return time;
}

bool GetSystemVersion(SystemVersion &version)
{
    struct utsname name
    {};
    // On failure the caller's version is left untouched.
    if (::uname(&name) != 0)
        return false;
    version.name = name.sysname;
    version.release = name.release;
    version.machine = name.machine;
    return true;
}

} // namespace os
