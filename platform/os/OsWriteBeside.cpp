#include "platform/os/OsWriteBeside.h"

#include "platform/os/OsFile.h"
#include "platform/os/OsRangeLock.h"
#include "platform/os/OsTempFile.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>

namespace os {

namespace {

struct Pending
{
    std::string target;
    std::string folder;
    std::string temporary;
    // Where the old file's bytes wait while the new one takes its name.
    std::string backup;
    // The target existed when the set began to be put in place.
    bool hadOld = false;
    // The backup holds the old bytes; with movedAside the target's name was
    // emptied for it (no links on this file system).
    bool backedUp = false;
    bool movedAside = false;
    bool placed = false;
    // The old bytes could not be put back and stay under the backup name.
    bool keepBackup = false;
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

// Keeps the old file's bytes under the backup name: a second link leaves the
// target named throughout; without links the target is renamed aside.
bool KeepOld(Pending &file)
{
    if (LinkFile(file.backup, file.target)) {
        file.backedUp = true;
        return true;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EXDEV &&
        errno != EMLINK && errno != ENOSYS)
        return false;
    if (!RenameFile(file.backup, file.target))
        return false;
    file.backedUp = true;
    file.movedAside = true;
    return true;
}

// Puts back every old file of the set and removes what is left over, keeping
// errno as the failure left it.
void Undo(std::vector<Pending> &files)
{
    const int reason = errno;
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        if (it->placed || it->movedAside) {
            if (it->backedUp) {
                // What cannot be put back keeps its other name: the old
                // bytes are not lost.
                if (!RenameFile(it->target, it->backup)) {
                    it->keepBackup = true;
                    continue;
                }
            } else {
                RemoveFile(it->target);
            }
        }
        it->placed = false;
        it->movedAside = false;
    }
    for (Pending &file : files) {
        RemoveQuietly(file.temporary);
        // A link kept beside a target never replaced is the same file.
        if (!file.keepBackup)
            RemoveQuietly(file.backup);
    }
    errno = reason;
}

// ---- The journal of a set ---------------------------------------------------------------

// One line per file: whether it had an old file ('o') or is new ('n'), then
// the target, the written file and the backup, each as its length, ':' and
// its bytes. A file in the journal's folder is named without the folder.
std::string Field(const std::string &path, const std::string &folder)
{
    const std::string name = FolderOf(path) == folder ? path.substr(folder.size()) : path;
    return std::to_string(name.size()) + ":" + name;
}

bool ReadField(const std::string &text, size_t &at, const std::string &folder, std::string &path)
{
    const size_t colon = text.find(':', at);
    if (colon == std::string::npos || colon == at || colon - at > 9)
        return false;
    size_t length = 0;
    for (size_t i = at; i < colon; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        length = length * 10 + static_cast<size_t>(text[i] - '0');
    }
    if (colon + 1 + length > text.size() || length == 0)
        return false;
    const std::string name = text.substr(colon + 1, length);
    at = colon + 1 + length;
    path = name.find('/') == std::string::npos ? folder + name : name;
    return true;
}

constexpr const char *kJournalHead = "perlix set 1\n";

std::string JournalText(const std::vector<Pending> &files, const std::string &folder)
{
    std::string text = kJournalHead;
    for (const Pending &file : files) {
        text += file.hadOld ? 'o' : 'n';
        text += ' ' + Field(file.target, folder) + ' ' + Field(file.temporary, folder) + ' ' +
                Field(file.backup, folder) + '\n';
    }
    return text;
}

bool ParseJournal(const std::string &text, const std::string &folder, std::vector<Pending> &files)
{
    const std::string head = kJournalHead;
    if (text.compare(0, head.size(), head) != 0)
        return false;
    for (size_t at = head.size(); at < text.size();) {
        Pending file;
        if (text[at] != 'o' && text[at] != 'n')
            return false;
        file.hadOld = text[at] == 'o';
        at += 1;
        for (std::string *path : {&file.target, &file.temporary, &file.backup}) {
            if (at >= text.size() || text[at] != ' ')
                return false;
            ++at;
            if (!ReadField(text, at, folder, *path))
                return false;
        }
        if (at >= text.size() || text[at] != '\n')
            return false;
        ++at;
        files.push_back(file);
    }
    return !files.empty();
}

bool WriteWhole(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        const int64_t wrote = WriteFile(fd, text.data() + done, text.size() - done);
        if (wrote <= 0)
            return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// The saver's hold on its journal: the file open and locked from before it
// takes its name until it is removed.
class Journal
{
public:
    ~Journal() { Close(); }

    // Writes the journal under a temporary name, flushes it, and only then
    // gives it the journal's name, so that a journal found is whole.
    bool Begin(const std::string &folder, const std::string &prefix, std::vector<Pending> &files)
    {
        std::string written;
        if (!CreateTempFile(folder, prefix, written))
            return false;
        m_fd = OpenFile(written, OpenMode{true, false, false, false});
        bool ok = m_fd >= 0 && SetRangeLock(m_fd, RangeLockMode::Exclusive, 0, 0, false) ==
                                   RangeLockResult::Granted;
        // The journal's name is reserved among those in the folder; the
        // kept names of the old files follow from it.
        ok = ok && CreateTempFile(folder, kSetJournalPrefix, m_path);
        if (ok) {
            const std::string unique =
                m_path.substr(folder.size() + std::strlen(kSetJournalPrefix));
            for (size_t i = 0; i < files.size(); ++i)
                files[i].backup =
                    files[i].folder + kSetKeptPrefix + unique + "-" + std::to_string(i);
        }
        ok = ok && WriteWhole(m_fd, JournalText(files, folder)) && SyncFile(m_fd) &&
             RenameFile(m_path, written);
        if (ok)
            return true;
        const int reason = errno;
        RemoveQuietly(written);
        RemoveQuietly(m_path);
        m_path.clear();
        Close();
        errno = reason;
        return false;
    }

    // From here the set is to be put back, also by whoever finds the
    // journal after a kill. A rename needs no space on a full device.
    void MarkUndo()
    {
        if (m_path.empty())
            return;
        const int reason = errno;
        const std::string folder = FolderOf(m_path);
        const std::string undo =
            folder + kSetUndoPrefix + m_path.substr(folder.size() + std::strlen(kSetJournalPrefix));
        if (RenameFile(undo, m_path))
            m_path = undo;
        errno = reason;
    }

    void End()
    {
        RemoveQuietly(m_path);
        m_path.clear();
        Close();
    }

private:
    void Close()
    {
        if (m_fd >= 0)
            CloseFile(m_fd);
        m_fd = -1;
    }

    int m_fd = -1;
    std::string m_path;
};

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
            m_journal.MarkUndo();
            Undo(m_files);
            m_journal.End();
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
        for (Pending &file : m_files)
            file.hadOld = PathExists(file.target);
        if (!m_journal.Begin(m_files[0].folder, m_options.prefix, m_files))
            return Fail(BesideStep::Journal, 0);
        for (size_t i = 0; i < m_files.size(); ++i) {
            Pending &file = m_files[i];
            if (file.hadOld && !KeepOld(file))
                return Fail(BesideStep::MoveAside, i);
            if (!Place(file))
                return Fail(BesideStep::Place, i);
        }
        for (Pending &file : m_files)
            RemoveQuietly(file.backup);
        m_journal.End();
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
        m_journal.MarkUndo();
        Undo(m_files);
        m_journal.End();
        return false;
    }

    const std::vector<FileBeside> &m_wanted;
    const BesideOptions &m_options;
    BesideFailure *m_failure;
    std::vector<Pending> m_files;
    Journal m_journal;
};

// Finishes one set whose saver died, with the journal open and locked.
bool Recover(int fd, const std::string &folder, bool forward)
{
    const int64_t size = FileSize(fd);
    if (size <= 0 || size > (1 << 20))
        return size == 0;
    std::string text(static_cast<size_t>(size), '\0');
    if (ReadAt(fd, text.data(), text.size(), 0) != size)
        return false;
    std::vector<Pending> files;
    if (!ParseJournal(text, folder, files))
        return false;
    bool whole = true;
    for (Pending &file : files) {
        if (forward) {
            // Every written file was whole and flushed before the journal
            // took its name: one still waiting takes its place.
            if (PathExists(file.temporary) && !RenameFile(file.target, file.temporary)) {
                whole = false;
                continue;
            }
            if (PathExists(file.target))
                RemoveQuietly(file.backup);
            else if (PathExists(file.backup) && !RenameFile(file.target, file.backup))
                whole = false;
            continue;
        }
        if (PathExists(file.backup)) {
            if (!RenameFile(file.target, file.backup)) {
                whole = false;
                continue;
            }
            // Renaming a link over the file it names changes nothing.
            RemoveQuietly(file.backup);
        } else if (!file.hadOld) {
            RemoveQuietly(file.target);
        }
        RemoveQuietly(file.temporary);
    }
    return whole;
}

} // namespace

int RecoverSets(const std::string &folder)
{
    const std::string where = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    DIR *dir = ::opendir(where.empty() ? "." : where.c_str());
    if (dir == nullptr)
        return 0;
    std::vector<std::string> journals;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind(kSetJournalPrefix, 0) == 0 || name.rfind(kSetUndoPrefix, 0) == 0)
            journals.push_back(name);
    }
    ::closedir(dir);
    int recovered = 0;
    for (const std::string &name : journals) {
        const std::string path = where + name;
        const int fd = OpenFile(path, OpenMode{true, false, false, false});
        if (fd < 0)
            continue;
        // A saver at work holds its journal locked.
        if (SetRangeLock(fd, RangeLockMode::Exclusive, 0, 0, false) == RangeLockResult::Granted &&
            Recover(fd, where, name.rfind(kSetJournalPrefix, 0) == 0)) {
            RemoveFile(path);
            ++recovered;
        }
        CloseFile(fd);
    }
    return recovered;
}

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
