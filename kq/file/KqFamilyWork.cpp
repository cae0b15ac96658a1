#include "kq/file/KqFamilyWork.h"

#include "kq/core/KqException.h"
#include "platform/os/Os.h"
#include "platform/os/OsFile.h"
#include "platform/os/OsRangeLock.h"

#include <algorithm>
#include <cerrno>
#include <set>

namespace {
constexpr const char *kClassName = "KqFamilyWork";

// The mark's two locks: the work's own, held by the process at work from
// start to end, and the clean-up's, held while a mark a process that died
// left is finished (and while a worker takes the mark), so that an open
// waits for a clean-up but not for a living worker.
constexpr int64_t kWorkByte = 0;
constexpr int64_t kCleanUpByte = 1;

bool LockByte(int fd, int64_t byte, bool wait)
{
    return os::SetRangeLock(fd, os::RangeLockMode::Exclusive, byte, 1, wait) ==
           os::RangeLockResult::Granted;
}

bool StillNamed(int fd, const std::string &path)
{
    const os::FileStamp held = os::HandleStamp(fd);
    const os::FileStamp named = os::PathStamp(path);
    return held.inode == named.inode && held.device == named.device;
}

// The marks this thread holds, by their full names: work within work on
// the same family (an index written while a sort holds the mark) holds it
// already.
thread_local std::set<std::string> t_held;

bool HeldHere(const std::string &path)
{
    return !t_held.empty() && t_held.count(os::FullPath(path)) != 0;
}

// What the mark says is left to do ("" when nothing can be read).
std::string LeftIn(int fd)
{
    std::string left(static_cast<size_t>(std::max<int64_t>(os::FileSize(fd), 0)), '\0');
    if (!left.empty() &&
        os::ReadAt(fd, left.data(), left.size(), 0) != static_cast<int64_t>(left.size()))
        left.clear();
    return left;
}
// Does a mark's work, then removes the mark and lets it go. Work refused
// leaves the mark for the next open to finish.
bool FinishThenRemove(int fd, const std::string &path, const std::function<void()> &work)
{
    try {
        work();
    } catch (...) {
        os::CloseFile(fd);
        throw;
    }
    os::RemoveFile(path);
    os::CloseFile(fd);
    return true;
}

} // namespace

KqString KqFamilyWork::NameFor(const char *dataFileName)
{
    KqString name(dataFileName);
    name << kSuffix;
    return name;
}

KqFamilyWork::KqFamilyWork(const char *dataFileName, const Finish &finish)
    : m_path(NameFor(dataFileName).GetCString())
{
    KqWithCallpath("KqFamilyWork()", kClassName, [&] {
        if (HeldHere(m_path)) {
            m_nested = true;
            return;
        }
        for (;;) {
            // The work goes on under a mark this process made and held
            // before any other did. Between the making and the lock another
            // may take the mark: were that one to work under it and die,
            // nothing would tell the maker, whose locks then come free at
            // once, and the dead one's work files would go with the mark
            // unseen.
            m_fd = os::OpenFile(m_path, os::OpenMode{true, true, false, false, true});
            const bool made = m_fd >= 0;
            if (!made && errno == EEXIST)
                m_fd = os::OpenFile(m_path, os::OpenMode{true, false, false, false});
            // Removed between the two opens: another is made.
            if (m_fd < 0 && !made && errno == ENOENT)
                continue;
            if (m_fd < 0)
                KqThrowSystemException("Unable to mark the work on \"%s\" -- ", false, kClassName,
                                       dataFileName);
            if (!LockByte(m_fd, kCleanUpByte, true) || !LockByte(m_fd, kWorkByte, true)) {
                const int reason = errno;
                os::CloseFile(m_fd);
                m_fd = -1;
                errno = reason;
                KqThrowSystemException("Unable to lock the mark of the work on \"%s\" -- ", false,
                                       kClassName, dataFileName);
            }
            // A mark removed while this waited ended its work: another is
            // made.
            if (!StillNamed(m_fd, m_path)) {
                os::CloseFile(m_fd);
                m_fd = -1;
                continue;
            }
            if (made)
                break;
            // Another's mark, held now: left by a process that died at work
            // (its work files go with it), or made by one not yet holding
            // it, which finds it gone and makes another. It is finished and
            // removed still held, as an open does, and this process makes
            // its own.
            try {
                finish(LeftIn(m_fd));
                if (!os::RemoveFile(m_path))
                    KqThrowSystemException("Unable to clear the mark of the work on \"%s\" -- ",
                                           false, kClassName, dataFileName);
            } catch (...) {
                Release(false);
                throw;
            }
            os::CloseFile(m_fd);
            m_fd = -1;
        }
        os::SetRangeLock(m_fd, os::RangeLockMode::Unlocked, kCleanUpByte, 1, false);
        t_held.insert(os::FullPath(m_path));
    });
}

KqFamilyWork::~KqFamilyWork() { Release(!m_says); }

void KqFamilyWork::Say(const std::string &left)
{
    KqWithCallpath("Say()", kClassName, [&] {
        if (m_nested)
            return;
        if (os::SetFileSize(m_fd, 0) &&
            os::WriteAt(m_fd, left.data(), left.size(), 0) == static_cast<int64_t>(left.size()) &&
            os::SyncFile(m_fd)) {
            m_says = true;
            return;
        }
        // A mark half written says nothing: it goes as the work is given up.
        const int reason = errno;
        os::SetFileSize(m_fd, 0);
        errno = reason;
        KqThrowSystemException("Unable to write the mark of the work \"%s\" -- ", false, kClassName,
                               m_path.c_str());
    });
}

void KqFamilyWork::Done() { Release(true); }

void KqFamilyWork::Release(bool remove)
{
    if (m_fd < 0)
        return;
    t_held.erase(os::FullPath(m_path));
    // Removed while held, so that no one finds it named and free.
    if (remove)
        os::RemoveFile(m_path);
    os::CloseFile(m_fd);
    m_fd = -1;
}

bool KqFamilyWork::FinishLeftWork(const char *dataFileName, const Finish &finish)
{
    return KqWithCallpath("FinishLeftWork()", kClassName, [&] {
        const std::string path = NameFor(dataFileName).GetCString();
        // The thread's own work, under way: nothing was left, and a process
        // finishing the mark's clean-up would wait for this one.
        if (HeldHere(path) || !os::PathExists(path))
            return false;
        for (;;) {
            const int fd = os::OpenFile(path, os::OpenMode{true, false, false, false});
            if (fd < 0)
                return true;
            if (!LockByte(fd, kCleanUpByte, false)) {
                // Another process finishes what a dead one left: its end is
                // waited for, then the mark looked at again.
                LockByte(fd, kCleanUpByte, true);
                os::CloseFile(fd);
                continue;
            }
            // A living worker holds the work's lock: the open goes on beside
            // it, as beside any writer.
            if (!LockByte(fd, kWorkByte, false)) {
                os::CloseFile(fd);
                return false;
            }
            if (!StillNamed(fd, path)) {
                os::CloseFile(fd);
                return true;
            }
            return FinishThenRemove(fd, path, [&] { finish(LeftIn(fd)); });
        }
    });
}

bool KqFamilyWork::FinishSameLeftWork(const char *dataFileName, const std::string &left,
                                      const Finish &finish)
{
    return KqWithCallpath("FinishSameLeftWork()", kClassName, [&] {
        const std::string path = NameFor(dataFileName).GetCString();
        // The thread's own mark: it said nothing of the other's work, since
        // a mark that did was finished before this one was made.
        if (HeldHere(path) || !os::PathExists(path))
            return false;
        const int fd = os::OpenFile(path, os::OpenMode{true, false, false, false});
        if (fd < 0)
            return false;
        // Neither lock is waited for: the caller holds a mark already, and a
        // process that holds this one may be waiting for that.
        const bool same = LockByte(fd, kCleanUpByte, false) && LockByte(fd, kWorkByte, false) &&
                          StillNamed(fd, path) && LeftIn(fd) == left;
        if (!same) {
            os::CloseFile(fd);
            return false;
        }
        return FinishThenRemove(fd, path, [&] { finish(left); });
    });
}

bool KqFamilyWork::SaysRemoval(const char *dataFileName)
{
    const std::string path = NameFor(dataFileName).GetCString();
    const int fd = os::OpenFile(path, os::OpenMode{true, false, false, false});
    if (fd < 0)
        return false;
    const bool says = StillNamed(fd, path) && LeftIn(fd).rfind("remove ", 0) == 0;
    os::CloseFile(fd);
    return says;
}
