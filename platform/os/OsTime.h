// The system's clock and its name and version.
#pragma once

#include <string>

namespace os {

struct SystemTime
{
    int year = 0;
    int month = 0; // 1 to 12
    int day = 0;   // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliseconds = 0;
};

// The current time in UTC.
SystemTime CurrentTimeUtc();

struct SystemVersion
{
    std::string name;    // "Linux"
    std::string release; // the kernel's release
    std::string machine; // the hardware's name
};

// False with errno set when the system does not tell.
bool GetSystemVersion(SystemVersion &version);

} // namespace os
