/*
 * Keeps a sorted table of counted region locks for one stream. Lock and TryLock go through
 * FindLock, which sets the base lock to the wanted region, searches the table with it and adds a
 * clone when nothing matches; UnLock erases an entry once its last level is gone. SetupBaseLock
 * must have run before these calls, and ReleaseLocks drops the base lock and the table together.
 * Both are shared state, used by these calls under m_mutex.
 */
#include "kq/core/KqIOInterfaceWithLocking.h"

#include <algorithm>
#include <string>

#include "kq/core/KqException.h"
#include "kq/core/KqOSLock.h"

namespace {
const char *const kClass = "KqIOInterfaceWithLocking";
}

KqIOInterfaceWithLocking::KqIOInterfaceWithLocking() = default;

KqIOInterfaceWithLocking::~KqIOInterfaceWithLocking() { ReleaseLocks(); }

void KqIOInterfaceWithLocking::SetupBaseLock()
{
    // The mode and region given here are placeholders: FindLock and UnLock reset them before each
    // search.
    m_baseLock.reset(CreateOSLock(KQLOCK_READ, 0, 0));
}

void KqIOInterfaceWithLocking::ReleaseLocks()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_baseLock.reset();
    // Taken out of the table first, so that each entry, as it releases its
    // region, no longer finds the others held.
    LockTable entries;
    entries.swap(m_locks);
    entries.clear();
}

KqIOInterfaceWithLocking::LockTable::iterator KqIOInterfaceWithLocking::Search()
{
    // Gives the first entry not below the key, so callers still test for equality, and inserting
    // there keeps the order the binary search needs.
    return std::lower_bound(
        m_locks.begin(), m_locks.end(), *m_baseLock,
        [](const std::unique_ptr<KqIOLock> &entry, const KqIOLock &key) { return *entry < key; });
}

KqIOLock &KqIOInterfaceWithLocking::FindLock(int mode, nativeint offset, nativeint length)
{
    if (!m_baseLock)
        KqThrowException("Base lock not setup", kClass);
    // The system grants an exclusive lock only on a file open for writing.
    if (mode == KQLOCK_WRITE && !(GetOpenFlags() & KQIO_WRITE))
        KqThrowException("Could not establish a WRITE lock of length %lld at offset %lld; "
                         "the file is open for reading only",
                         kClass, static_cast<long long>(length), static_cast<long long>(offset));
    m_baseLock->Reset(mode, offset, length);
    auto at = Search();
    if (at != m_locks.end() && **at == *m_baseLock) {
        if ((*at)->GetMode() != mode)
            KqThrowException("Could not establish a %s lock of length %lld at offset %lld; %s lock "
                             "already held!",
                             kClass, KqIOLock::ModeName(mode), static_cast<long long>(length),
                             static_cast<long long>(offset), KqIOLock::ModeName((*at)->GetMode()));
        return **at;
    }
    // The next call resets the base lock, so the table gets a clone. Entries live on the heap, so
    // the returned reference survives a regrown table.
    at = m_locks.insert(at, std::unique_ptr<KqIOLock>(m_baseLock->Clone()));
    return **at;
}

void KqIOInterfaceWithLocking::Rethrow(KqException &error, const char *method)
{
    // Copied first, since SetMessage replaces the text that GetMessage may point to. The closing
    // throw needs an active handler, so call this only from a catch block.
    std::string message = error.GetMessage();
    error.SetMessage("%s (%s)", message.c_str(), GetFileName());
    error.AddCallpath(method, kClass);
    throw;
}

void KqIOInterfaceWithLocking::Lock(int mode, nativeint offset, nativeint length)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    try {
        FindLock(mode, offset, length).Lock();
    } catch (KqException &error) {
        Rethrow(error, "Lock()");
    }
}

bool KqIOInterfaceWithLocking::TryLock(int mode, nativeint offset, nativeint length)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    try {
        return FindLock(mode, offset, length).TryLock();
    } catch (KqException &error) {
        Rethrow(error, "TryLock()");
    }
}

bool KqIOInterfaceWithLocking::UnLock(int mode, nativeint offset, nativeint length)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    try {
        if (!m_baseLock)
            KqThrowException("Base lock not setup", kClass);
        m_baseLock->Reset(mode, offset, length);
        auto at = Search();
        // A region without an entry counts as released, so an extra UnLock returns true.
        if (at == m_locks.end() || !(**at == *m_baseLock))
            return true;
        if (!(*at)->Unlock())
            return false;
        m_locks.erase(at);
        return true;
    } catch (KqException &error) {
        Rethrow(error, "UnLock()");
    }
}
