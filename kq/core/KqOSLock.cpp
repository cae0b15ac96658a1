/*
 * Takes, tries and releases a byte-range lock by working out what the owner's whole lock table
 * asks for over the range and setting that state piece by piece at the system. Locking and
 * unlocking both run through Apply and, once it is granted, through Note, which keeps a
 * process-wide count by file and descriptor for HeldThroughAnotherDescriptor to search. Because
 * Apply reads the other entries' counts, ranges and modes, those must be up to date whenever a
 * lock is taken or released.
 */
#include "kq/core/KqOSLock.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "kq/core/KqException.h"
#include "kq/core/KqIOInterfaceWithLocking.h"
#include "platform/os/OsFile.h"
#include "platform/os/OsRangeLock.h"

namespace {

const char *const kClass = "KqOSLock";
constexpr nativeint kEndOfRange = std::numeric_limits<nativeint>::max();

os::RangeLockMode SystemMode(int mode)
{
    return mode == KQLOCK_WRITE ? os::RangeLockMode::Exclusive : os::RangeLockMode::Shared;
}

// The locks this process holds, by file and descriptor: the system's locks
// of one open file never wait for each other, those of two opens of one
// file in one process do.
struct HeldLocks
{
    // Guards the map, which locks of different files and threads share.
    std::mutex mutex;
    std::map<std::tuple<uint64_t, uint64_t, int>, int> count;
};

HeldLocks &Held()
{
    static HeldLocks held;
    return held;
}

struct Segment
{
    // The range is half-open: end is the first offset past it.
    nativeint start;
    nativeint end;
    os::RangeLockMode mode;
};

} // namespace

KqOSLock::KqOSLock(int handle, const KqIOInterfaceWithLocking *owner, int mode, nativeint offset,
                   nativeint length)
    : KqIOLock(mode, offset, length), m_handle(handle), m_owner(owner)
{
    const os::FileStamp stamp = os::HandleStamp(handle);
    m_device = stamp.device;
    m_inode = stamp.inode;
}

KqOSLock::~KqOSLock()
{
    if (m_count > 0) {
        try {
            TrueUnlock();
        } catch (...) {
            // A destructor cannot report; closing the file releases it anyway.
        }
    }
}

KqIOLock *KqOSLock::Clone() const { return new KqOSLock(*this); }

KqOSLock::Outcome KqOSLock::Apply(bool holdSelf, bool wait)
{
    const nativeint start = m_offset;
    const nativeint end = GetEnd();

    // The other ranges held over this one, clipped to it.
    std::vector<const KqIOLock *> held;
    if (m_owner) {
        for (const auto &entry : m_owner->GetLockTable()) {
            // This lock's own entry is skipped, because holdSelf alone says whether it counts.
            // Ranges that only touch this one do not overlap it and are left out.
            if (entry.get() != this && entry->GetCount() > 0 && entry->GetOffset() < end &&
                entry->GetEnd() > start)
                held.push_back(entry.get());
        }
    }
    // Cutting at every start and end makes the set of covering locks constant within each piece. A
    // read lock on 0 to 100 over a held write lock on 40 to 60 gives the cuts 0, 40, 60, 100 and
    // the modes shared, exclusive, shared; releasing it gives unlocked, exclusive, unlocked.
    std::vector<nativeint> cuts{start, end};
    for (const KqIOLock *lock : held) {
        cuts.push_back(std::max(lock->GetOffset(), start));
        cuts.push_back(std::min(lock->GetEnd(), end));
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    // The mode each piece asks for; neighbours that ask the same are joined.
    std::vector<Segment> segments;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        nativeint a = cuts[i], b = cuts[i + 1];
        // 0 stands for no lock, and taking the maximum relies on KQLOCK_WRITE being greater than
        // KQLOCK_READ and both being above 0.
        int strongest = holdSelf ? m_mode : 0;
        for (const KqIOLock *lock : held)
            if (lock->GetOffset() <= a && lock->GetEnd() >= b)
                strongest = std::max(strongest,
                                     lock->GetMode() == KQLOCK_WRITE ? KQLOCK_WRITE : KQLOCK_READ);
        os::RangeLockMode mode =
            strongest == 0 ? os::RangeLockMode::Unlocked : SystemMode(strongest);
        if (!segments.empty() && segments.back().end == a && segments.back().mode == mode)
            segments.back().end = b;
        else
            segments.push_back({a, b, mode});
    }

    // The pieces are set one call at a time, so a refusal at the second leaves the first already
    // changed.
    for (const Segment &segment : segments) {
        // To the end of the file stops short of the writer mark's byte.
        nativeint length = segment.end == kEndOfRange ? os::kWriterMarkByte - segment.start
                                                      : segment.end - segment.start;
        os::RangeLockResult result =
            os::SetRangeLock(m_handle, segment.mode, segment.start, length, wait);
        if (result == os::RangeLockResult::Granted)
            continue;
        if (holdSelf) {
            // Put back what the table held before this lock: that only
            // weakens or drops what was just taken, so it cannot wait.
            int error = errno;
            // With holdSelf false this inner call cannot restore again, so the recursion ends
            // after one level.
            Apply(false, false);
            // The restoring calls may change errno; the caller must see the error of the lock that
            // failed.
            errno = error;
        }
        return result == os::RangeLockResult::Busy ? Outcome::Busy : Outcome::Failed;
    }
    return Outcome::Granted;
}

void KqOSLock::Note(bool held)
{
    HeldLocks &locks = Held();
    std::lock_guard<std::mutex> guard(locks.mutex);
    const auto key = std::make_tuple(m_device, m_inode, m_handle);
    if (held) {
        ++locks.count[key];
        return;
    }
    // An entry is erased when its count reaches zero, because HeldThroughAnotherDescriptor takes
    // the mere presence of a key as a held lock.
    auto found = locks.count.find(key);
    if (found != locks.count.end() && --found->second <= 0)
        locks.count.erase(found);
}

bool KqOSLock::HeldThroughAnotherDescriptor(int handle)
{
    const os::FileStamp stamp = os::HandleStamp(handle);
    HeldLocks &locks = Held();
    std::lock_guard<std::mutex> guard(locks.mutex);
    // Descriptor -1 sorts before every real one, so the search starts at the file's first entry.
    // With entries for descriptors 3 and 7 of one file, asking for 3 passes over the first and
    // answers true at the second.
    auto it = locks.count.lower_bound(std::make_tuple(stamp.device, stamp.inode, -1));
    for (; it != locks.count.end() && std::get<0>(it->first) == stamp.device &&
           std::get<1>(it->first) == stamp.inode;
         ++it) {
        if (std::get<2>(it->first) != handle)
            return true;
    }
    return false;
}

void KqOSLock::TrueLock()
{
    KqWithCallpath("TrueLock()", kClass, [&] {
        if (Apply(true, true) != Outcome::Granted)
            KqThrowSystemException("Could not lock file -- ", false, "KqIO");
        // Noted only after the grant, so a failure that throws leaves the count as it was.
        Note(true);
    });
}

bool KqOSLock::TrueTryLock()
{
    return KqWithCallpath("TrueTryLock()", kClass, [&] {
        // A range held elsewhere gives false; only a failed system call throws.
        Outcome outcome = Apply(true, false);
        if (outcome == Outcome::Failed)
            KqThrowSystemException("Could not lock file -- ", false, "KqIO");
        if (outcome == Outcome::Granted)
            Note(true);
        return outcome == Outcome::Granted;
    });
}

void KqOSLock::TrueUnlock()
{
    KqWithCallpath("TrueUnlock()", kClass, [&] {
        if (Apply(false, false) != Outcome::Granted)
            KqThrowSystemException("Could not unlock file -- ", false, "KqIO");
        Note(false);
    });
}
