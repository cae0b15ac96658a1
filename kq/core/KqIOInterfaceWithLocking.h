// A stream with a table of counted region locks: locking a region the object
// already holds in the same mode only counts a level. Other processes, and
// other objects open on the same file, are kept apart by the operating
// system's byte-range locks, which each object takes through its own
// descriptor.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "kq/core/KqIOInterface.h"
#include "kq/core/KqIOLock.h"

class KqException;
class KqOSLock;

class KqIOInterfaceWithLocking : public KqIOInterface
{
public:
    KqIOInterfaceWithLocking();
    ~KqIOInterfaceWithLocking() override;

    void Lock(int mode, nativeint offset, nativeint length) override;
    bool TryLock(int mode, nativeint offset, nativeint length) override;
    bool UnLock(int mode, nativeint offset, nativeint length) override;

    // A new lock on the descriptor of this file, count 0, owned by the caller.
    virtual KqOSLock *CreateOSLock(int mode, nativeint offset, nativeint length) = 0;

    // The table in its order: one entry per region, with its count.
    using LockTable = std::vector<std::unique_ptr<KqIOLock>>;
    const LockTable &GetLockTable() const { return m_locks; }

protected:
    // Open makes the base lock; Close drops it and every entry, releasing
    // the regions still held.
    void SetupBaseLock();
    void ReleaseLocks();

private:
    KqIOLock &FindLock(int mode, nativeint offset, nativeint length);
    LockTable::iterator Search();
    [[noreturn]] void Rethrow(KqException &error, const char *method);

    std::unique_ptr<KqIOLock> m_baseLock; // the search key and model of new entries
    LockTable m_locks;
    std::mutex m_mutex;
};
