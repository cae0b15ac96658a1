#include "platform/os/OsWriteBeside.h"

#include "platform/os/OsFile.h"
#include "platform/os/OsRangeLock.h"
#include "platform/os/OsTempFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <initializer_list>
#include <map>
#include <set>
#include <sys/stat.h>
#include <utility>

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
    // The written file held open and locked, for a writer of the descriptor.
    int held = -1;
    // That file was made for a target not there yet, with the permissions
    // any new file gets.
    bool madeAsNew = false;
};

void RemoveQuietly(const std::string &path)
{
    if (!path.empty())
        RemoveFile(path);
}

// Removes a file that is no longer needed; false only when it is still
// there, so that whoever left it knows to come back for it.
bool Removed(const std::string &path)
{
    return path.empty() || RemoveFile(path) || errno == ENOENT;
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
    // A file made as new has its permissions, unless a target came since:
    // it then takes that one's, as any file that replaces another.
    bool placed = file.madeAsNew && RenameToNewName(file.target, file.temporary);
    if (!placed && file.madeAsNew && errno != EEXIST)
        return false;
    if (!placed) {
        GiveReplacementMode(file.temporary, file.target);
        if (!RenameFile(file.target, file.temporary))
            return false;
    }
    file.temporary.clear();
    file.placed = true;
    return true;
}

// How many times a step that another copy's work got in the way of is
// tried again.
constexpr int kRaceAttempts = 5;

// Keeps the old file's bytes under the backup name: a second link leaves the
// target named throughout; without links the target is renamed aside.
bool KeepOld(Pending &file)
{
    for (int attempt = 0;; ++attempt) {
        if (LinkFile(file.backup, file.target)) {
            file.backedUp = true;
            return true;
        }
        // Another copy renaming its own file over the target at that moment
        // makes the link fail as if the target were gone, while its name
        // leads to that copy's file: the link is made again, to it.
        const int reason = errno;
        if (reason != ENOENT || attempt + 1 == kRaceAttempts || !PathExists(file.target)) {
            errno = reason;
            break;
        }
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
// errno as the failure left it. False when something could not be put back
// or removed: the set's journal then stays for the next recovery.
bool Undo(std::vector<Pending> &files)
{
    const int reason = errno;
    bool clean = true;
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        if (it->placed || it->movedAside) {
            if (it->backedUp) {
                // What cannot be put back keeps its other name: the old
                // bytes are not lost.
                if (!RenameFile(it->target, it->backup)) {
                    it->keepBackup = true;
                    clean = false;
                    continue;
                }
            } else {
                clean = Removed(it->target) && clean;
            }
        }
        it->placed = false;
        it->movedAside = false;
    }
    for (Pending &file : files) {
        clean = Removed(file.temporary) && clean;
        // A link kept beside a target never replaced is the same file.
        if (!file.keepBackup)
            clean = Removed(file.backup) && clean;
    }
    // Held files are let go once removed.
    for (Pending &file : files) {
        if (file.held >= 0)
            CloseFile(file.held);
        file.held = -1;
    }
    errno = reason;
    return clean;
}

// ---- The journal of a set ---------------------------------------------------------------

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

// The folder itself, absolute and without links, '.' or '..', ending in
// '/'; "" when it cannot be found.
std::string CanonicalFolder(const std::string &folder)
{
    char *real = ::realpath(folder.empty() ? "." : folder.c_str(), nullptr);
    if (real == nullptr)
        return std::string();
    std::string path = real;
    std::free(real);
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// How many times a file that another copy's clean-up takes between its
// making and its lock is made again.
constexpr int kMakeAttempts = 5;

// Makes a uniquely named file in the folder, opens it and locks it, and
// checks that the name still leads to it: a clean-up of abandoned files in
// another copy may take a file between its making and its lock.
bool MakeHeld(const std::string &folder, const std::string &prefix, std::string &name, int &fd)
{
    for (int attempt = 0; attempt < kMakeAttempts; ++attempt) {
        if (!CreateTempFile(folder, prefix, name))
            return false;
        fd = OpenFile(name, OpenMode{true, false, false, false});
        if (fd < 0) {
            if (errno == ENOENT)
                continue;
            return false;
        }
        const bool locked =
            SetRangeLock(fd, RangeLockMode::Exclusive, 0, 0, false) == RangeLockResult::Granted;
        const FileStamp held = HandleStamp(fd);
        const FileStamp named = PathStamp(name);
        if (locked && held.inode == named.inode && held.device == named.device)
            return true;
        CloseFile(fd);
        fd = -1;
    }
    errno = ENOENT;
    return false;
}

// What a folder outside the journal's holds for a set: the journal's folder
// and the part of its name after the prefix, then every name in this folder
// the set may touch (each file's target, written file and kept old file),
// each as its length, ':' and its bytes. A journal's entry in this folder
// that the pointer does not list is no file of the set.
constexpr const char *kPointerHead = "perlix set pointer 1\n";

std::string Counted(const std::string &text) { return std::to_string(text.size()) + ":" + text; }

bool ReadCounted(const std::string &text, size_t &at, std::string &field)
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
    if (length == 0 || length > text.size() - colon - 1)
        return false;
    field = text.substr(colon + 1, length);
    at = colon + 1 + length;
    return true;
}

bool Expect(const std::string &text, size_t &at, char c)
{
    if (at >= text.size() || text[at] != c)
        return false;
    ++at;
    return true;
}

struct Pointer
{
    std::string journalFolder;
    std::string unique;
    std::vector<std::string> names;
};

std::string PointerText(const Pointer &pointer)
{
    std::string text = kPointerHead;
    text += Counted(pointer.journalFolder) + ' ' + Counted(pointer.unique) + '\n';
    for (const std::string &name : pointer.names)
        text += Counted(name) + '\n';
    return text;
}

bool ParsePointer(const std::string &text, Pointer &pointer)
{
    const std::string head = kPointerHead;
    if (text.compare(0, head.size(), head) != 0)
        return false;
    size_t at = head.size();
    if (!ReadCounted(text, at, pointer.journalFolder) || !IsSetFolder(pointer.journalFolder) ||
        !Expect(text, at, ' ') || !ReadCounted(text, at, pointer.unique) ||
        !IsPlainName(pointer.unique) || !Expect(text, at, '\n'))
        return false;
    while (at < text.size()) {
        std::string name;
        if (!ReadCounted(text, at, name) || !IsPlainName(name) || !Expect(text, at, '\n'))
            return false;
        pointer.names.push_back(name);
    }
    return true;
}

// The name of a path in its folder.
std::string NameOf(const std::string &path) { return path.substr(FolderOf(path).size()); }

// The saver's hold on its journal: the file open and locked from before it
// takes its name until it is removed, and in every other folder of the set
// a pointer to it, held the same way, so that a save into that folder
// spares what the set needs there and finishes the set when its saver died.
class Journal
{
public:
    ~Journal() { Close(); }

    // Writes the journal under a temporary name, flushes it, and only then
    // gives it the journal's name, so that a journal found is whole.
    bool Begin(const std::string &folder, const std::string &prefix, std::vector<Pending> &files)
    {
        // The journal's name is reserved among those in the folder, and held
        // so that no recovery in another copy takes the empty file for a
        // dead one; the kept names of the old files follow from it.
        int reserved = -1;
        std::string written;
        bool ok = MakeHeld(folder, kSetJournalPrefix, m_path, reserved);
        if (ok) {
            m_unique = m_path.substr(folder.size() + std::strlen(kSetJournalPrefix));
            for (size_t i = 0; i < files.size(); ++i)
                files[i].backup =
                    files[i].folder + kSetKeptPrefix + m_unique + "-" + std::to_string(i);
        }
        ok = ok && MakeHeld(folder, prefix, written, m_fd);
        std::vector<SetJournalEntry> entries;
        ok = ok && Entries(folder, files, entries) && WriteWhole(m_fd, SetJournalText(entries)) &&
             SyncFile(m_fd) && RenameFile(m_path, written);
        if (reserved >= 0)
            CloseFile(reserved);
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
        if (RenameFile(undo, m_path)) {
            m_path = undo;
            m_undoing = true;
        }
        errno = reason;
    }

    // Ends the save, with the journal left in place where the set is not yet
    // clean (a kept old file or a written file could not be removed, an old
    // file could not be put back): the next recovery in its folders finishes
    // the work, forward when the set is in place, back once marked so. A
    // journal that still says forward after a failure is no longer true (the
    // written files are gone) and goes as ever.
    void EndOrLeave(bool clean, bool inPlace)
    {
        const bool saysSo = inPlace != m_undoing;
        if (clean || !saysSo)
            End();
        else
            Leave();
    }

    // The journal goes before the pointers: a pointer left names no journal
    // and is removed by the next save into its folder. A journal that cannot
    // be removed keeps its pointers, so that its recovery can end it.
    void End()
    {
        if (Removed(m_path))
            m_path.clear();
        Leave();
    }

    // Lets go of the journal and its pointers; those still named stay for
    // the next recovery.
    void Leave()
    {
        if (!m_path.empty()) {
            for (const auto &pointer : m_pointers)
                CloseFile(pointer.second);
            m_pointers.clear();
        }
        m_path.clear();
        Close();
    }

private:
    // The journal's lines, with the pointers of the other folders written
    // on the way.
    bool Entries(const std::string &folder, const std::vector<Pending> &files,
                 std::vector<SetJournalEntry> &entries)
    {
        const std::string home = CanonicalFolder(folder);
        if (home.empty())
            return false;
        std::map<std::string, Pointer> pointers;
        std::map<std::string, std::string> where;
        for (const Pending &file : files) {
            SetJournalEntry entry;
            entry.hadOld = file.hadOld;
            if (file.folder != folder) {
                if (where.count(file.folder) == 0) {
                    where[file.folder] = CanonicalFolder(file.folder);
                    if (where[file.folder].empty())
                        return false;
                }
                if (where[file.folder] != home)
                    entry.folder = where[file.folder];
            }
            entry.target = NameOf(file.target);
            entry.temporary = NameOf(file.temporary);
            entry.backup = NameOf(file.backup);
            if (!entry.folder.empty()) {
                Pointer &pointer = pointers[file.folder];
                for (const std::string *name : {&entry.target, &entry.temporary, &entry.backup})
                    pointer.names.push_back(*name);
            }
            entries.push_back(entry);
        }
        for (auto &[other, pointer] : pointers) {
            pointer.journalFolder = home;
            pointer.unique = m_unique;
            std::string name;
            int fd = -1;
            if (!MakeHeld(other, kSetPointerPrefix, name, fd))
                return false;
            m_pointers.push_back({name, fd});
            if (!WriteWhole(fd, PointerText(pointer)) || !SyncFile(fd))
                return false;
        }
        return true;
    }

    void Close()
    {
        for (const auto &[name, fd] : m_pointers) {
            RemoveFile(name);
            CloseFile(fd);
        }
        m_pointers.clear();
        if (m_fd >= 0)
            CloseFile(m_fd);
        m_fd = -1;
    }

    int m_fd = -1;
    std::string m_path;
    bool m_undoing = false;
    std::string m_unique;
    std::vector<std::pair<std::string, int>> m_pointers;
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
            m_journal.EndOrLeave(Undo(m_files), false);
            throw;
        }
    }

private:
    bool RunSteps()
    {
        for (size_t i = 0; i < m_files.size(); ++i) {
            Pending &file = m_files[i];
            const FileBeside &wanted = m_wanted[i];
            file.target = wanted.target;
            file.folder = FolderOf(file.target);
            if (!Make(file, wanted.writeHeld != nullptr)) {
                // The folder is looked for only when no file could be made
                // in it.
                const int reason = errno;
                if (!file.folder.empty() && !PathExists(file.folder)) {
                    errno = ENOENT;
                    return Fail(BesideStep::NoFolder, i);
                }
                errno = reason;
                return Fail(BesideStep::MakeTemporary, i);
            }
            if (!(file.held >= 0 ? wanted.writeHeld(file.held, file.temporary)
                                 : wanted.write(file.temporary)))
                return Fail(BesideStep::Write, i);
            if (m_options.sync &&
                !(file.held >= 0 ? SyncFile(file.held) : SyncWritten(file.temporary)))
                return Fail(BesideStep::Sync, i);
        }
        if (m_files.size() == 1) {
            if (!Place(m_files[0]))
                return Fail(BesideStep::Place, 0);
            LetGo();
            return true;
        }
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
        // The journal, held until the end, covers the set from here.
        LetGo();
        if (m_options.placed)
            m_options.placed();
        bool clean = true;
        for (Pending &file : m_files)
            clean = Removed(file.backup) && clean;
        m_journal.EndOrLeave(clean, true);
        LetGo();
        return true;
    }

    // Makes the file the bytes are written into. For a writer by name it is
    // readable by its owner only. For a writer of the descriptor it stays
    // open and locked, and where the target is not there it is made with the
    // permissions any new file gets, so that none need be given before the
    // rename.
    bool Make(Pending &file, bool held)
    {
        if (!held)
            return CreateTempFile(file.folder, m_options.prefix, file.temporary);
        file.madeAsNew = !PathExists(file.target);
        for (int attempt = 0; attempt < kMakeAttempts; ++attempt) {
            file.held = CreateTempFileOpen(file.folder, m_options.prefix,
                                           file.madeAsNew ? 0666u : 0600u, file.temporary);
            if (file.held < 0)
                return false;
            // A clean-up of abandoned files in another copy may take the file
            // between its making and its lock: its name is then gone, and
            // another is made.
            struct stat status;
            const bool locked = SetRangeLock(file.held, RangeLockMode::Exclusive, 0, 0, false) ==
                                RangeLockResult::Granted;
            if (locked && ::fstat(file.held, &status) == 0 && status.st_nlink > 0)
                return true;
            const int reason = errno;
            CloseFile(file.held);
            file.held = -1;
            if (!locked && reason != EAGAIN && reason != EACCES) {
                RemoveQuietly(file.temporary);
                file.temporary.clear();
                errno = reason;
                return false;
            }
        }
        file.temporary.clear();
        errno = ENOENT;
        return false;
    }

    // The written files, in place, need no hold.
    void LetGo()
    {
        for (Pending &file : m_files) {
            if (file.held >= 0)
                CloseFile(file.held);
            file.held = -1;
        }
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
        m_journal.EndOrLeave(Undo(m_files), false);
        return false;
    }

    const std::vector<FileBeside> &m_wanted;
    const BesideOptions &m_options;
    BesideFailure *m_failure;
    std::vector<Pending> m_files;
    Journal m_journal;
};

// Finishes one set whose saver died: forward, where the journal still says
// so (every new file was whole before it was written), else back.
bool Recover(std::vector<Pending> &files, bool forward)
{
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
                whole = Removed(file.backup) && whole;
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
            whole = Removed(file.backup) && whole;
        } else if (!file.hadOld) {
            whole = Removed(file.target) && whole;
        }
        whole = Removed(file.temporary) && whole;
    }
    return whole;
}

bool IsRegularFile(const std::string &path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool Lists(const std::string &path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

// The names in a folder that begin with one of the prefixes.
std::vector<std::string> NamesIn(const std::string &where,
                                 std::initializer_list<const char *> prefixes)
{
    std::vector<std::string> names;
    DIR *dir = ::opendir(where.empty() ? "." : where.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        for (const char *prefix : prefixes)
            if (name.rfind(prefix, 0) == 0) {
                names.push_back(name);
                break;
            }
    }
    ::closedir(dir);
    return names;
}

// The whole of a small file open on fd; false when it cannot be read or is
// larger than any this program writes.
bool ReadSmall(int fd, std::string &text)
{
    const int64_t size = FileSize(fd);
    if (size < 0 || size > (1 << 20))
        return false;
    text.assign(static_cast<size_t>(size), '\0');
    return ReadAt(fd, text.data(), text.size(), 0) == size;
}

// Opens and locks a file found in a folder. Answers false when its maker
// holds it (fd stays open to read it), and -1 in fd when it is gone or its
// name now leads to another file. With `wait` the lock is waited for: a
// holder ends its work before the file is looked at.
bool Take(const std::string &path, int &fd, bool wait = false)
{
    fd = OpenFile(path, OpenMode{true, false, false, false});
    if (fd < 0)
        return false;
    if (SetRangeLock(fd, RangeLockMode::Exclusive, 0, 0, wait) != RangeLockResult::Granted)
        return false;
    const FileStamp held = HandleStamp(fd);
    const FileStamp named = PathStamp(path);
    if (held.inode == named.inode && held.device == named.device)
        return true;
    CloseFile(fd);
    fd = -1;
    return false;
}

// The pointers in a folder to the journal of that folder and unique part,
// each by its path; to a journal of that unique part in any folder where
// journalFolder is "".
std::map<std::string, Pointer>
PointersTo(const std::string &folder, const std::string &journalFolder, const std::string &unique)
{
    std::map<std::string, Pointer> found;
    for (const std::string &name : NamesIn(folder, {kSetPointerPrefix})) {
        const std::string path = folder + name;
        if (!IsRegularFile(path))
            continue;
        const int fd = OpenFile(path, OpenMode{});
        if (fd < 0)
            continue;
        std::string text;
        Pointer pointer;
        if (ReadSmall(fd, text) && ParsePointer(text, pointer) &&
            (journalFolder.empty() || pointer.journalFolder == journalFolder) &&
            pointer.unique == unique)
            found[path] = pointer;
        CloseFile(fd);
    }
    return found;
}

// The set whose journal is `path` as one left unfinished, with the files of
// it that are there now.
UnfinishedSet Unfinished(const std::string &path, bool refused, const std::vector<Pending> &files,
                         const std::set<std::string> &missing)
{
    UnfinishedSet set;
    set.journal = path;
    set.refused = refused;
    set.missing.assign(missing.begin(), missing.end());
    const auto there = [](const std::string &name) { return Lists(name) ? name : std::string(); };
    for (const Pending &file : files)
        set.parts.push_back({file.target, there(file.temporary), there(file.backup)});
    return set;
}

// Finishes or undoes the set whose journal is `name` in the folder `where`
// when its saver died; a journal that names anything but files of its own
// set is refused and stays. The names in `where` that a set left unfinished
// still needs are added to `needed`.
void RecoverJournal(const std::string &where, const std::string &name, SetsFound &found,
                    std::set<std::string> *needed)
{
    const std::string path = where + name;
    const auto refuse = [&found, &path] {
        found.refused.push_back(path);
        found.unfinished.push_back(Unfinished(path, true, {}, {}));
    };
    // A link in the journal's place could lead to a journal of another
    // folder, whose names would then be read in this one.
    if (!IsRegularFile(path)) {
        if (Lists(path))
            refuse();
        return;
    }
    // A saver at work holds its journal locked until its set is in place,
    // and so does another copy finishing or undoing a set its saver left:
    // its end is waited for, so that no one removes the written files that
    // set still puts in place, nor reads its files half put back. Once the
    // journal is had, it is gone (the set ended) or its holder died.
    // The holder is never this process: a saver holds its journal only from
    // its making to the set's end inside one save, which meanwhile calls out
    // only to let go of its written files and opens no other file, and no
    // thread of the program saves. Were that to change, this wait would be
    // on itself (the locks are per open file, not per process).
    int fd = -1;
    if (!Take(path, fd, true)) {
        if (fd >= 0)
            CloseFile(fd);
        return;
    }
    std::string text;
    const bool read = ReadSmall(fd, text);
    if (read && text.empty()) {
        // The reserved name of a saver that died before its journal was
        // written.
        RemoveFile(path);
        CloseFile(fd);
        return;
    }
    const bool forward = name.rfind(kSetJournalPrefix, 0) == 0;
    const std::string unique =
        name.substr(std::strlen(forward ? kSetJournalPrefix : kSetUndoPrefix));
    std::vector<SetJournalEntry> entries;
    if (!read || !ReadSetJournal(text, unique, entries)) {
        if (read)
            refuse();
        CloseFile(fd);
        return;
    }
    // A folder other than the journal's belongs to the set only when it
    // holds a pointer back to this journal, and a name there only when that
    // pointer lists it: the set's saver wrote the pointer with every name
    // the set may touch in that folder.
    const std::string home = CanonicalFolder(where);
    std::map<std::string, std::set<std::string>> listed;
    std::set<std::string> missing;
    bool ours = !home.empty();
    for (const SetJournalEntry &entry : entries) {
        if (entry.folder.empty() || listed.count(entry.folder) != 0)
            continue;
        std::set<std::string> &names = listed[entry.folder];
        const std::string real = CanonicalFolder(entry.folder);
        if (real.empty())
            missing.insert(entry.folder);
        if (entry.folder == home || real != entry.folder) {
            ours = false;
            continue;
        }
        for (const auto &[pointer, lists] : PointersTo(entry.folder, home, unique))
            names.insert(lists.names.begin(), lists.names.end());
        // A pointer back to a journal of this name in a folder that is not
        // there: the journal's own folder was moved here from that one.
        if (names.empty())
            for (const auto &[pointer, lists] : PointersTo(entry.folder, "", unique))
                if (CanonicalFolder(lists.journalFolder).empty())
                    missing.insert(lists.journalFolder);
    }
    for (const SetJournalEntry &entry : entries)
        if (!entry.folder.empty())
            for (const std::string *name : {&entry.target, &entry.temporary, &entry.backup})
                ours = ours && listed[entry.folder].count(*name) != 0;
    std::vector<Pending> files;
    for (const SetJournalEntry &entry : entries) {
        const std::string folder = !entry.folder.empty() ? entry.folder
                                   : home.empty()        ? where
                                                         : home;
        Pending file;
        file.hadOld = entry.hadOld;
        file.target = folder + entry.target;
        file.temporary = folder + entry.temporary;
        file.backup = folder + entry.backup;
        files.push_back(file);
    }
    if (ours && Recover(files, forward)) {
        RemoveFile(path);
        CloseFile(fd);
        // Each pointer goes while held here, as every file a clean-up
        // removes. One held elsewhere is another recovery's, following it
        // here: that one removes it, now that it names no journal.
        for (const auto &[other, names] : listed)
            for (const auto &[pointer, lists] : PointersTo(other, home, unique)) {
                int held = -1;
                if (Take(pointer, held))
                    RemoveFile(pointer);
                if (held >= 0)
                    CloseFile(held);
            }
        ++found.recovered;
        return;
    }
    if (!ours)
        found.refused.push_back(path);
    found.unfinished.push_back(Unfinished(path, !ours, files, missing));
    CloseFile(fd);
    if (needed != nullptr)
        for (const SetJournalEntry &entry : entries)
            if (entry.folder.empty()) {
                needed->insert(entry.temporary);
                needed->insert(entry.backup);
            }
}

// A pointer to a set's journal in another folder: a set whose saver died is
// finished from here; what a set still needs here is spared.
void FollowPointer(const std::string &where, const std::string &name, SetsFound &found)
{
    const std::string path = where + name;
    if (!IsRegularFile(path))
        return;
    int fd = -1;
    const bool taken = Take(path, fd);
    if (fd < 0)
        return;
    std::string text;
    Pointer pointer;
    const bool parsed = ReadSmall(fd, text) && ParsePointer(text, pointer);
    // A pointer taken is held until it is removed or left: a saver that
    // made one of this name after it was found then finds it held, or gone,
    // never free at its lock and gone the moment after.
    const auto done = [&fd] {
        CloseFile(fd);
        fd = -1;
    };
    if (!taken)
        done();
    if (taken && !parsed) {
        // Its saver died while writing it, before any file was replaced.
        RemoveFile(path);
        done();
        return;
    }
    if (taken) {
        auto journals = [&pointer] {
            std::vector<std::string> names;
            for (const char *prefix : {kSetJournalPrefix, kSetUndoPrefix})
                if (Lists(pointer.journalFolder + prefix + pointer.unique))
                    names.push_back(prefix + pointer.unique);
            return names;
        };
        const size_t before = found.unfinished.size();
        for (const std::string &journal : journals())
            RecoverJournal(pointer.journalFolder, journal, found, nullptr);
        for (size_t i = before; i < found.unfinished.size(); ++i)
            found.unfinished[i].pointers.push_back(path);
        if (journals().empty()) {
            // Without its journal the set was never begun or is over, unless
            // the journal's folder is not there: moved away with the journal
            // in it, the set is finished once it is back.
            if (!CanonicalFolder(pointer.journalFolder).empty()) {
                RemoveFile(path);
                done();
                return;
            }
            UnfinishedSet set;
            set.journal = pointer.journalFolder + kSetJournalPrefix + pointer.unique;
            set.refused = true;
            set.missing.push_back(pointer.journalFolder);
            set.pointers.push_back(path);
            // The pointer lists each file's target, written and kept names.
            const auto there = [&where](const std::string &name) {
                return Lists(where + name) ? where + name : std::string();
            };
            for (size_t i = 0; pointer.names.size() % 3 == 0 && i < pointer.names.size(); i += 3)
                set.parts.push_back({where + pointer.names[i], there(pointer.names[i + 1]),
                                     there(pointer.names[i + 2])});
            found.unfinished.push_back(set);
        }
        done();
    }
    if (parsed && Lists(path))
        found.needed.insert(pointer.names.begin(), pointer.names.end());
}

} // namespace

bool IsPlainName(const std::string &name)
{
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == '/' || c == '\\' || c == 0x7f)
            return false;
    return true;
}

bool IsSetFolder(const std::string &folder)
{
    if (folder.empty() || folder.front() != '/' || folder.back() != '/')
        return false;
    for (size_t at = 1; at < folder.size();) {
        const size_t slash = folder.find('/', at);
        if (!IsPlainName(folder.substr(at, slash - at)))
            return false;
        at = slash + 1;
    }
    return true;
}

// One line per file: whether it had an old file ('o') or is new ('n'), then
// the target, the written file and the backup, each as its length, ':' and
// its bytes. A file in the journal's folder is named without the folder,
// one in another folder of the set with that folder's absolute path.
namespace {
constexpr const char *kJournalHead = "perlix set 1\n";
} // namespace

std::string SetJournalText(const std::vector<SetJournalEntry> &entries)
{
    std::string text = kJournalHead;
    for (const SetJournalEntry &entry : entries) {
        text += entry.hadOld ? 'o' : 'n';
        for (const std::string *name : {&entry.target, &entry.temporary, &entry.backup})
            text += ' ' + Counted(entry.folder + *name);
        text += '\n';
    }
    return text;
}

bool ReadSetJournal(const std::string &text, const std::string &unique,
                    std::vector<SetJournalEntry> &entries)
{
    entries.clear();
    const std::string head = kJournalHead;
    if (text.compare(0, head.size(), head) != 0)
        return false;
    // Names another set or this program's own files use are never a file
    // of a set.
    auto reserved = [](const std::string &name) {
        for (const char *prefix :
             {kSetJournalPrefix, kSetUndoPrefix, kSetKeptPrefix, kSetPointerPrefix})
            if (name.rfind(prefix, 0) == 0)
                return true;
        return false;
    };
    std::set<std::string> used;
    for (size_t at = head.size(); at < text.size();) {
        SetJournalEntry entry;
        if (text[at] != 'o' && text[at] != 'n')
            return false;
        entry.hadOld = text[at] == 'o';
        ++at;
        std::string folders[3];
        std::string *names[3] = {&entry.target, &entry.temporary, &entry.backup};
        for (int i = 0; i < 3; ++i) {
            std::string field;
            if (!Expect(text, at, ' ') || !ReadCounted(text, at, field))
                return false;
            const size_t slash = field.rfind('/');
            if (slash != std::string::npos) {
                folders[i] = field.substr(0, slash + 1);
                if (!IsSetFolder(folders[i]))
                    return false;
            }
            *names[i] = field.substr(slash == std::string::npos ? 0 : slash + 1);
            if (!IsPlainName(*names[i]))
                return false;
        }
        if (!Expect(text, at, '\n') || folders[1] != folders[0] || folders[2] != folders[0])
            return false;
        entry.folder = folders[0];
        const std::string kept =
            std::string(kSetKeptPrefix) + unique + "-" + std::to_string(entries.size());
        if (entry.backup != kept || reserved(entry.target) || reserved(entry.temporary) ||
            entry.target == entry.temporary ||
            !used.insert(entry.folder + '/' + entry.target).second ||
            !used.insert(entry.folder + '/' + entry.temporary).second)
            return false;
        entries.push_back(entry);
    }
    return !entries.empty();
}

SetsFound RecoverSetsIn(const std::string &folder)
{
    SetsFound found;
    const std::string where = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    const std::vector<std::string> names =
        NamesIn(where, {kSetJournalPrefix, kSetUndoPrefix, kSetPointerPrefix});
    for (const std::string &name : names)
        if (name.rfind(kSetPointerPrefix, 0) != 0)
            RecoverJournal(where, name, found, &found.needed);
    for (const std::string &name : names)
        if (name.rfind(kSetPointerPrefix, 0) == 0)
            FollowPointer(where, name, found);
    return found;
}

int RecoverSets(const std::string &folder) { return RecoverSetsIn(folder).recovered; }

std::string FolderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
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
