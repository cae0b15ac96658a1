/*
 * Carries out the steps on locks, record sets and file state that slot files share. The lock
 * functions work on two counts, one in the KqIO and one in the KqFile, which have to rise and fall
 * together. Failures are raised as exceptions, after the locks concerned were let go.
 */
#include "kq/file/KqRecordSlots.h"

#include "kq/core/KqException.h"
#include "kq/core/KqIO.h"
#include "kq/file/KqFamilyWork.h"
#include "kq/file/KqFile.h"
#include "platform/os/OsFile.h"

void KqCheckRecordSlot(int32_t position, int32_t last, const char *className)
{
    if (position < 1 || position > last)
        KqThrowException("Record %d is out of range [1..%d]", className, static_cast<int>(position),
                         static_cast<int>(last));
}

void KqForgetAllRecords(KqFile &file, const std::function<void()> &resetCounts)
{
    // Indexes and record sets are emptied before the counts, and the empty indexes are built last,
    // on a file that already counts as having no records.
    file.ClearIndexes(true);
    file.GetSystemSet().Reset(0, true);
    file.GetAllRecordsSet().Reset(0, true);
    file.CheckSystemSet();
    resetCounts();
    file.BuildEmptyIndexes(nullptr);
}

bool KqWriteBeforeLastWriteUnlock(KqIO &io, KqFile &file, int mode)
{
    // With a write lock count of 2 an outer holder still keeps the lock, so nothing is flushed
    // until the count is down to 1.
    if ((mode & KQLOCK_WRITE) == 0 || file.GetWriteLockCount() != 1 || !io.GetIsOpen())
        return false;
    try {
        io.Flush();
    } catch (...) {
        // Both counts drop before the error goes on. The qualified call runs the base class's
        // Unlock and does not enter an override.
        io.UnLock(mode, 0, 0);
        file.KqFile::Unlock(mode);
        throw;
    }
    return true;
}

bool KqReleaseSlotFileLock(KqIO &io, KqFile &file, int mode, const char *className)
{
    // Both locks are released before the answers are compared, so a mismatch is raised with
    // neither release left out.
    bool released = io.UnLock(mode, 0, 0);
    bool fileReleased = file.KqFile::Unlock(mode);
    if (released != fileReleased)
        KqThrowException("KqIO and KqFile lock counts do not match", className);
    return released;
}

void KqRefuseWritesToUnnamedFile(KqIO &io, int mode, const char *className)
{
    if ((mode & KQLOCK_WRITE) == 0)
        return;
    KqRefuseWritesToUnnamedFile(io, mode, className, io.IsStillNamed());
}

void KqRefuseWritesToUnnamedFile(KqIO &io, int mode, const char *className, bool named)
{
    if ((mode & KQLOCK_WRITE) == 0)
        return;
    const KqString name(io.GetFileName());
    if (named) {
        // A rename or deletion cut short past its point of no return still
        // leaves the files named, but whoever opens them next removes them,
        // and a change written now would go with them.
        if (!KqFamilyWork::SaysRemoval(name.GetCString()))
            return;
        io.UnLock(mode, 0, 0);
        KqThrowFileException("\"%s\" is being renamed or deleted (another process was cut short "
                             "doing so, and the next open finishes it); nothing is written to it",
                             className, name.GetCString(), name.GetCString());
    }
    io.UnLock(mode, 0, 0);
    KqThrowFileException("\"%s\" was renamed, deleted or replaced by another process since it was "
                         "opened; nothing is written to it. Open it again",
                         className, name.GetCString(), name.GetCString());
}

void KqRefuseStreaming(const char *method, const char *className)
{
    KqWithCallpath(method, className, [&] {
        KqThrowNotImplementedError("%s is not streamable", className, className);
    });
}

void KqSeenFileState::Note(KqIO &io, const char *path)
{
    // A file that is not open is noted with size -1, which no open file has.
    m_size = io.GetIsOpen() ? io.GetFileSize64() : -1;
    m_time = os::PathModificationTime(path);
}

bool KqSeenFileState::Moved(KqIO &io, const char *path)
{
    // Note overwrites both members, so the old values are kept for the comparison.
    const int64_t size = m_size;
    const int64_t time = m_time;
    Note(io, path);
    return size != m_size || time != m_time;
}
