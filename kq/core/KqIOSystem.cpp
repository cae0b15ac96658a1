/*
 * Sets a process-wide capability word once the system's version has been obtained; a failed query
 * throws and leaves the word as it was.
 */
#include "kq/core/KqIOSystem.h"

#include "kq/core/KqException.h"
#include "platform/os/OsTime.h"

namespace {
int capabilities = 0;
}

void KqIOSystem::SetOSCapabilities()
{
    KqWithCallpath("SetOSCapabilities()", "KqIOSystem", [] {
        os::SystemVersion version;
        if (!os::GetSystemVersion(version))
            KqThrowSystemException("Could not retrieve OS version -- ", false, "KqIOSystem");
        capabilities = 7;
    });
}

int KqIOSystem::GetOSCapabilities() { return capabilities; }
