#include "platform/os/OsWriteBeside.h"

#include "platform/os/OsFile.h"
#include "platform/os/OsTempFile.h"

#include <cerrno>

namespace os {

namespace {

struct Pending
{
    std::string target;
    std::string folder;
    std::string temporary;
    // Where the old file waits while the new one takes its name.
    std::string backup;
    bool movedAside = false;
    bool placed = false;
};

void RemoveQuietly(const std::string &path)
{
    if (!path.empty())
        RemoveFile(path);
}

// Flushes the closed, written file to the device.
bool SyncWritten(const std::string &path)
{
    const int fd = OpenFile(path, OpenMode{});
    const bool synced = fd >= 0 && SyncFile(fd);
    const int reason = errno;
    if (fd >= 0)
        CloseFile(fd);
    errno = reason;
    return synced;
}

// Where permissions cannot be set (some shared file systems), the file keeps
// what it has: it is saved all the same. Beside its target the file is on
// the same file system, so the rename replaces the target in one step or
// not at all.
bool Place(Pending &file)
{
    GiveReplacementMode(file.temporary, file.target);
    if (!RenameFile(file.target, file.temporary))
        return false;
    file.temporary.clear();
    file.placed = true;
    return true;
}

// Puts back every old file of the set and removes what is left over, keeping
// errno as the failure left it.
void Undo(std::vector<Pending> &files)
{
    const int reason = errno;
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        if (it->movedAside) {
            // What cannot be put back keeps its other name: the old bytes
            // are not lost.
            if (!RenameFile(it->target, it->backup))
                continue;
        } else if (it->placed) {
            RemoveFile(it->target);
        }
        it->movedAside = false;
    }
    for (Pending &file : files) {
        RemoveQuietly(file.temporary);
        if (!file.movedAside)
            RemoveQuietly(file.backup);
    }
    errno = reason;
}

class Save
{
public:
    Save(const std::vector<FileBeside> &wanted, const BesideOptions &options,
         BesideFailure *failure)
        : m_wanted(wanted), m_options(options), m_failure(failure), m_files(wanted.size())
    {
    }

    bool Run()
    {
        try {
            return RunSteps();
        } catch (...) {
            Undo(m_files);
            throw;
        }
    }

private:
    bool RunSteps()
    {
        for (size_t i = 0; i < m_files.size(); ++i) {
            Pending &file = m_files[i];
            file.target = m_wanted[i].target;
            file.folder = FolderOf(file.target);
            if (!file.folder.empty() && !PathExists(file.folder)) {
                errno = ENOENT;
                return Fail(BesideStep::NoFolder, i);
            }
            if (!CreateTempFile(file.folder, m_options.prefix, file.temporary))
                return Fail(BesideStep::MakeTemporary, i);
            if (!m_wanted[i].write(file.temporary))
                return Fail(BesideStep::Write, i);
            if (m_options.sync && !SyncWritten(file.temporary))
                return Fail(BesideStep::Sync, i);
        }
        if (m_files.size() == 1)
            return Place(m_files[0]) || Fail(BesideStep::Place, 0);
        for (size_t i = 0; i < m_files.size(); ++i) {
            Pending &file = m_files[i];
            if (PathExists(file.target)) {
                if (!CreateTempFile(file.folder, "", file.backup))
                    return Fail(BesideStep::MoveAside, i);
                if (!RenameFile(file.backup, file.target))
                    return Fail(BesideStep::MoveAside, i);
                file.movedAside = true;
            }
            if (!Place(file))
                return Fail(BesideStep::Place, i);
        }
        for (Pending &file : m_files)
            RemoveQuietly(file.backup);
        return true;
    }

    bool Fail(BesideStep step, size_t index)
    {
        if (m_failure != nullptr) {
            m_failure->step = step;
            m_failure->file = index;
            m_failure->folder = m_files[index].folder;
            m_failure->temporary = m_files[index].temporary;
        }
        Undo(m_files);
        return false;
    }

    const std::vector<FileBeside> &m_wanted;
    const BesideOptions &m_options;
    BesideFailure *m_failure;
    std::vector<Pending> m_files;
};

} // namespace

std::string FolderOf(const std::string &path)
{
    // Paths read from stored files may hold '\'.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool WriteBeside(const FileBeside &file, const BesideOptions &options, BesideFailure *failure)
{
    return WriteAllBeside({file}, options, failure);
}

bool WriteAllBeside(const std::vector<FileBeside> &files, const BesideOptions &options,
                    BesideFailure *failure)
{
    return Save(files, options, failure).Run();
}

} // namespace os
