// A region lock taken at the operating system on a file's descriptor.
//
// The system's byte-range locks of one open file merge and split overlapping
// ranges, while the lock table keeps each range apart, counted on its own.
// So a lock does not simply lock or unlock its own range: it sets the
// system's state over its range to what the table still holds there (the
// write mode where any held range asks for it, else the read mode, else
// nothing). Releasing a range thus keeps every overlapping range that is
// still held, and a read lock never weakens a write lock it overlaps.
#pragma once

#include "kq/core/KqIOLock.h"

#include <cstdint>

class KqIOInterfaceWithLocking;

class KqOSLock : public KqIOLock
{
public:
    // The descriptor is not owned. The owner's table is consulted for the
    // ranges held beside this one; without an owner the lock stands alone.
    KqOSLock(int handle, const KqIOInterfaceWithLocking *owner, int mode, nativeint offset,
             nativeint length);
    // Releases the region when a level is still held.
    ~KqOSLock() override;

    void TrueLock() override;
    bool TrueTryLock() override;
    void TrueUnlock() override;
    KqIOLock *Clone() const override;
    // Whether a descriptor of this process other than this one holds a
    // lock on the file the descriptor leads to: waiting for a lock there
    // could wait for this very process.
    static bool HeldThroughAnotherDescriptor(int handle);

private:
    KqOSLock(const KqOSLock &other) = default;

    enum class Outcome { Granted, Busy, Failed };
    // Sets the system's state over this lock's range, counting this lock as
    // held or not; a refused or failed step puts back what was there.
    Outcome Apply(bool holdSelf, bool wait);
    // Counts the lock as held, or held no more, by this process.
    void Note(bool held);

    int m_handle;
    const KqIOInterfaceWithLocking *m_owner;
    // The file the descriptor leads to, which stays the same while it is
    // open: looked up once, when the file's first lock object is made, and
    // copied to the entries cloned from it.
    uint64_t m_device = 0;
    uint64_t m_inode = 0;
};
