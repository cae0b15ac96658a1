#include "kq/file/KqFamilyWork.h"

#include "kq/core/KqException.h"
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

// The marks this thread holds: work within work on the same family (an
// index written while a sort holds the mark) holds it already.
thread_local std::set<std::string> t_held;

// What the mark says is left to do ("" when nothing can be read).
std::string LeftIn(int fd)
{
    std::string left(static_cast<size_t>(std::max<int64_t>(os::FileSize(fd), 0)), '\0');
    if (!left.empty() &&
        os::ReadAt(fd, left.data(), left.size(), 0) != static_cast<int64_t>(left.size()))
        left.clear();
    return left;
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
        if (t_held.count(m_path) != 0) {
            m_nested = true;
            return;
        }
        bool found = false;
        for (;;) {
            // A mark this process did not make itself was another's: one
            // that died at work leaves its work files with it.
            m_fd = os::OpenFile(m_path, os::OpenMode{true, true, false, false, true});
            found = m_fd < 0 && errno == EEXIST;
            if (found)
                m_fd = os::OpenFile(m_path, os::OpenMode{true, true, false, false});
            if (m_fd < 0)
                KqThrowSystemException("Unable to mark the work on \"%s\" -- ", false, kClassName,
                                       dataFileName);
            // One made here may have been taken first by another, and one
            // waited for was held by a process that may have died at work.
            const auto lock = [&](int64_t byte) {
                if (LockByte(m_fd, byte, false))
                    return true;
                found = true;
                return LockByte(m_fd, byte, true);
            };
            if (!lock(kCleanUpByte) || !lock(kWorkByte)) {
                const int reason = errno;
                os::CloseFile(m_fd);
                m_fd = -1;
                errno = reason;
                KqThrowSystemException("Unable to lock the mark of the work on \"%s\" -- ", false,
                                       kClassName, dataFileName);
            }
            // A mark removed while this waited ended its work: another is
            // made.
            if (StillNamed(m_fd, m_path))
                break;
            os::CloseFile(m_fd);
            m_fd = -1;
        }
        // Held and named: the mark is this process's own now, or one that a
        // process that died left.
        const std::string left = LeftIn(m_fd);
        try {
            if (found || !left.empty())
                finish(left);
            if (!left.empty() && (!os::SetFileSize(m_fd, 0) || !os::SyncFile(m_fd)))
                KqThrowSystemException("Unable to clear the mark of the work on \"%s\" -- ", false,
                                       kClassName, dataFileName);
        } catch (...) {
            Release(false);
            throw;
        }
        os::SetRangeLock(m_fd, os::RangeLockMode::Unlocked, kCleanUpByte, 1, false);
        t_held.insert(m_path);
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
    t_held.erase(m_path);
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
        if (!os::PathExists(path))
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
            try {
                finish(LeftIn(fd));
            } catch (...) {
                os::CloseFile(fd);
                throw;
            }
            os::RemoveFile(path);
            os::CloseFile(fd);
            return true;
        }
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
