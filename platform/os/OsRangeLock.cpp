/*
 * Turns a lock mode and byte range into one fcntl request on the open file description, and sorts
 * the outcome into granted, busy or failed. The query goes through the same system interface but
 * changes no lock.
 */
#include "platform/os/OsRangeLock.h"

#include "platform/os/OsFault.h"

#include <cerrno>
#include <fcntl.h>

namespace os {

RangeLockResult SetRangeLock(int fd, RangeLockMode mode, int64_t offset, int64_t length, bool wait)
{
    struct flock region
    {};
    region.l_type = mode == RangeLockMode::Exclusive ? F_WRLCK
                    : mode == RangeLockMode::Shared  ? F_RDLCK
                                                     : F_UNLCK;
    region.l_whence = SEEK_SET;
    region.l_start = static_cast<off_t>(offset);
    region.l_len = static_cast<off_t>(length);
    region.l_pid = 0; // required for open-file-description locks

    if (mode != RangeLockMode::Unlocked && FaultNow(kFaultLock))
        return wait || (errno != EAGAIN && errno != EACCES) ? RangeLockResult::Failed
                                                            : RangeLockResult::Busy;
    // Releasing never has to wait, so it uses the non-blocking command even when wait is set.
    int command = wait && mode != RangeLockMode::Unlocked ? F_OFD_SETLKW : F_OFD_SETLK;
    for (;;) {
        if (::fcntl(fd, command, &region) == 0)
            return RangeLockResult::Granted;
        // A signal broke the wait; ask again.
        if (errno == EINTR)
            continue;
        if (!wait && (errno == EAGAIN || errno == EACCES))
            return RangeLockResult::Busy;
        return RangeLockResult::Failed;
    }
}

bool RangeLockedElsewhere(int fd, int64_t offset, int64_t length)
{
    struct flock region
    {};
    // Probing as a writer finds shared and exclusive holders alike; the call sets l_type to
    // F_UNLCK when nothing conflicts.
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    region.l_start = static_cast<off_t>(offset);
    region.l_len = static_cast<off_t>(length);
    region.l_pid = 0;
    return ::fcntl(fd, F_OFD_GETLK, &region) == 0 && region.l_type != F_UNLCK;
}

} // namespace os
