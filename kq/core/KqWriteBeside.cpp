#include "kq/core/KqWriteBeside.h"

#include "kq/core/KqException.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqIOInterface.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "platform/os/Os.h"
#include "platform/os/OsFile.h"
#include "platform/os/OsRangeLock.h"
#include "platform/os/OsWriteBeside.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace {

constexpr const char *kClass = "KqWriteBeside";

// The error speaks of the file the caller knows.
void NameTarget(KqException &error, const std::string &temporary, const KqString &target)
{
    if (temporary.empty())
        return;
    KqString message(error.GetMessage());
    message.Replace(temporary.c_str(), target, true);
    error.SetMessageText(message);
}

// The absolute folder of a file being saved; only '/' parts folders, as in
// os::FolderOf.
KqString LocationOf(const KqString &path)
{
    std::string folder = os::FullPath(os::FolderOf(path.GetCString()));
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return KqString(folder.c_str());
}

// Throws the error for a step that failed, with errno as the step left it.
[[noreturn]] void ThrowFailure(const os::BesideFailure &failure, const KqString &target,
                               const KqString &hint)
{
    const int reason = errno;
    switch (failure.step) {
    case os::BesideStep::NoFolder:
        KqGenerateException("Cannot save \"%s\": the folder \"%s\" does not exist.", kClass,
                            target.GetCString(), LocationOf(target).GetCString());
        break;
    case os::BesideStep::MakeTemporary: {
        // The system's reason stays; the words around it say what the user
        // tried.
        KqException error("Cannot save \"%s\": no file can be made in \"%s\". ", kClass, 0,
                          target.GetCString(), LocationOf(target).GetCString());
        error.AddSystemErrorText(reason, false);
        error.AddToMessage(hint, false);
        throw error;
    }
    case os::BesideStep::Place:
        KqThrowSystemException("Unable to replace \"%s\" -- ", false, kClass, target.GetCString());
        break;
    default:
        KqThrowSystemException("Cannot save \"%s\": ", false, kClass, target.GetCString());
        break;
    }
    KqThrowException("Cannot save \"%s\"", kClass, target.GetCString());
}

struct Wanted
{
    KqString target;
    KqString hint;
    // The temporary file the writer was given, for the messages.
    std::string written;
};

// What the user is told of a set left unfinished.
KqString Described(const os::UnfinishedSet &set)
{
    KqString message;
    if (set.parts.empty()) {
        message << "The file \"" << set.journal.c_str()
                << "\" is named like the record of a save that was cut short, but it cannot be "
                   "read as one.\r\nPerlix leaves it, and every other file, as it is. Delete it "
                   "if no save of yours left it.";
        return message;
    }
    message << "A save of several files was cut short and could not be finished, so these files "
               "may be a mix of old and new versions:";
    for (const os::SetPart &part : set.parts) {
        message << "\r\n\t" << part.target.c_str();
        if (!part.written.empty())
            message << "\r\n\t\tits new version waits in " << part.written.c_str();
        if (!part.kept.empty())
            message << "\r\n\t\tits old version is kept in " << part.kept.c_str();
    }
    message << "\r\nThe record of the save: " << set.journal.c_str();
    for (const std::string &pointer : set.pointers)
        message << "\r\nIts files in another folder are listed in: " << pointer.c_str();
    message << "\r\n";
    if (!set.missing.empty()) {
        message << "The save expects a folder at " << set.missing.front().c_str()
                << ", which is not there (moved, renamed or not mounted). Put that folder back "
                   "there: the next save into one of its folders, or opening one as a database "
                   "folder, then finishes the save.";
    } else if (set.refused) {
        message << "The record names files that their folder does not list as part of the save, "
                   "so Perlix changes none of them. Keep the versions you want, then delete the "
                   "record and the files beginning with \"~\" that it names.";
    } else {
        message << "Finishing it failed (check that its folders can be written); the next save "
                   "into its folder tries again.";
    }
    return message;
}

std::mutex g_noticeLock;
std::function<void(const KqString &)> g_notice;
// The sets already told of while the program runs, by the part of their
// record's name that is the set's own: a set found from either of its
// folders, or from its record's folder moved, is one set.
std::set<std::string> g_told;

std::string SetOf(const std::string &journal)
{
    const std::string name = journal.substr(os::FolderOf(journal).size());
    for (const char *prefix : {os::kSetJournalPrefix, os::kSetUndoPrefix})
        if (name.rfind(prefix, 0) == 0)
            return name.substr(std::strlen(prefix));
    return journal;
}

// Before a save into a folder, what dead saves left there goes: sets cut
// short are finished or undone, then their written files removed. A set
// that stays unfinished is told of, once.
void SweepFoldersOf(const std::vector<KqFileToWrite> &files)
{
    std::set<std::string> folders;
    for (const KqFileToWrite &file : files) {
        const std::string folder = os::FolderOf(file.path.GetCString());
        folders.insert(folder.empty() ? "./" : folder);
    }
    for (const std::string &folder : folders)
        for (const KqUnfinishedSave &set : KqRemoveAbandonedSaves(folder.c_str())) {
            std::function<void(const KqString &)> notice;
            {
                std::lock_guard<std::mutex> lock(g_noticeLock);
                if (!g_notice || !g_told.insert(SetOf(set.journal)).second)
                    continue;
                notice = g_notice;
            }
            notice(set.message);
        }
}

// A written file held open and write locked until its save ends, so that
// no clean-up of abandoned saves takes it.
class Hold
{
public:
    Hold() = default;
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;
    ~Hold() { Release(); }

    // False when the file could not be locked, or when it is no longer the
    // file of that name: another copy's clean-up took it between its making
    // and this lock.
    bool Take(const std::string &name, bool &taken)
    {
        Release();
        m_fd = os::OpenFile(name, os::OpenMode{true, false, false, false});
        if (m_fd < 0) {
            taken = errno == ENOENT;
            return false;
        }
        if (os::SetRangeLock(m_fd, os::RangeLockMode::Exclusive, 0, 0, true) !=
            os::RangeLockResult::Granted)
            return false;
        const os::FileStamp held = os::HandleStamp(m_fd);
        const os::FileStamp named = os::PathStamp(name);
        if (held.inode != named.inode || held.device != named.device) {
            taken = true;
            errno = ENOENT;
            return false;
        }
        return true;
    }

    void Release()
    {
        if (m_fd >= 0)
            os::CloseFile(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// How often a save begins anew when another copy's clean-up took its
// written file before it was locked.
constexpr int kSaveAttempts = 5;

void WriteAll(const std::vector<KqFileToWrite> &files)
{
    SweepFoldersOf(files);
    std::vector<Wanted> wanted(files.size());
    std::vector<Hold> holds(files.size());
    bool taken = false;
    std::vector<os::FileBeside> steps;
    steps.reserve(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        wanted[i].target = files[i].path;
        wanted[i].hint = files[i].hintWhenNotMade;
        const std::function<void(KqIO &)> &write = files[i].write;
        std::string &written = wanted[i].written;
        Hold &hold = holds[i];
        steps.push_back({files[i].path.GetCString(),
                         [&write, &written, &hold, &taken](const std::string &name) {
                             written = name;
                             // The writer runs only once the file is ours.
                             if (!hold.Take(name, taken))
                                 return false;
                             KqIO out(name.c_str(), KQIO_WRITE | KQIO_CREATE | KQIO_TRUNCATE);
                             write(out);
                             out.Close();
                             return true;
                         }});
    }
    os::BesideOptions options;
    options.prefix = kSavingPrefix;
    options.placed = [&holds] {
        for (Hold &hold : holds)
            hold.Release();
    };
    try {
        for (int attempt = 1;; ++attempt) {
            taken = false;
            os::BesideFailure failure;
            const bool saved = os::WriteAllBeside(steps, options, &failure);
            for (Hold &hold : holds)
                hold.Release();
            if (saved)
                return;
            if (!taken || attempt == kSaveAttempts)
                ThrowFailure(failure, wanted[failure.file].target, wanted[failure.file].hint);
        }
    } catch (KqException &error) {
        // Only a writer's error can name a temporary file.
        for (const Wanted &file : wanted)
            NameTarget(error, file.written, file.target);
        throw;
    }
}

// The stream a held file is written through: its bytes gather in a block
// and go to the file a block at a time.
class HeldFileStream : public KqOutputStreamInterface
{
public:
    HeldFileStream(int fd, const std::string &name)
        : m_fd(fd), m_name(name), m_block(new char[kBlock])
    {
    }

    KqString &GetFileName(KqString &name) override
    {
        name = m_name.c_str();
        return name;
    }

    void Write(const void *buffer, uint32_t length) override
    {
        const char *from = static_cast<const char *>(buffer);
        if (m_used + length > kBlock) {
            Flush();
            if (length >= kBlock) {
                Put(from, length);
                return;
            }
        }
        std::memcpy(m_block.get() + m_used, from, length);
        m_used += length;
    }

    void Flush()
    {
        Put(m_block.get(), m_used);
        m_used = 0;
    }

private:
    static constexpr size_t kBlock = 64 * 1024;

    void Put(const char *bytes, size_t length)
    {
        if (length == 0)
            return;
        const int64_t written = os::WriteAt(m_fd, bytes, length, m_offset);
        // The system's reason (a full disk, a read-only file system) follows.
        if (written < 0)
            KqThrowSystemException("Unable to write %lld bytes at offset %lld of file \"%s\" -- ",
                                   false, "KqIO", static_cast<long long>(length),
                                   static_cast<long long>(m_offset), m_name.c_str());
        if (static_cast<size_t>(written) != length)
            KqThrowSystemException(
                "Only able to write %lld bytes of %lld bytes at offset %lld of file \"%s\" -- ",
                false, "KqIO", static_cast<long long>(written), static_cast<long long>(length),
                static_cast<long long>(m_offset), m_name.c_str());
        m_offset += written;
    }

    int m_fd;
    const std::string &m_name;
    std::unique_ptr<char[]> m_block;
    size_t m_used = 0;
    int64_t m_offset = 0;
};

} // namespace

std::vector<KqUnfinishedSave> KqRemoveAbandonedSaves(const char *folder)
{
    if (folder == nullptr || *folder == '\0')
        return {};
    // A set's journal names written files: it is finished before they go.
    // What a set not yet finished still needs (its saver at work in another
    // folder, or its recovery refused or cut short) is held locked, as its
    // saver would hold it, while the clean-up runs.
    os::SetsFound sets = os::RecoverSetsIn(folder);
    const std::string where = os::FolderOf(std::string(folder) + "/x");
    std::vector<int> held;
    for (const std::string &name : sets.needed) {
        // Only the written files are the clean-up's to take.
        if (name.rfind(kSavingPrefix, 0) != 0)
            continue;
        const int fd = os::OpenFile(where + name, os::OpenMode{true, false, false, false});
        if (fd < 0)
            continue;
        if (os::SetRangeLock(fd, os::RangeLockMode::Exclusive, 0, 0, false) ==
            os::RangeLockResult::Granted)
            held.push_back(fd);
        else
            os::CloseFile(fd);
    }
    KqIOInterface::RemoveAbandonedFiles(folder, kSavingPrefix);
    for (const int fd : held)
        os::CloseFile(fd);
    std::vector<KqUnfinishedSave> unfinished;
    for (const os::UnfinishedSet &set : sets.unfinished)
        unfinished.push_back({set.journal, set.refused, Described(set)});
    return unfinished;
}

void KqSetUnfinishedSaveNotice(std::function<void(const KqString &message)> notice)
{
    std::lock_guard<std::mutex> lock(g_noticeLock);
    g_notice = std::move(notice);
}

void KqWriteBeside(const char *path, const std::function<void(KqIO &)> &write)
{
    KqWithCallpath("KqWriteBeside()", kClass, [&] {
        WriteAll({KqFileToWrite{path, write, KqString()}});
    });
}

void KqWriteAllBeside(const std::vector<KqFileToWrite> &files)
{
    KqWithCallpath("KqWriteAllBeside()", kClass, [&] { WriteAll(files); });
}

namespace {
// Saves one file beside its name; a failure names the target, and the file
// written beside it once the writer has been given one.
void WriteOneBeside(const os::FileBeside &file, const char *prefix, bool sync,
                    const std::string &written)
{
    KqString target(file.target.c_str());
    os::BesideOptions options;
    options.prefix = prefix != nullptr ? prefix : "";
    options.sync = sync;
    os::BesideFailure failure;
    try {
        if (os::WriteBeside(file, options, &failure))
            return;
        ThrowFailure(failure, target, KqString());
    } catch (KqException &error) {
        NameTarget(error, written, target);
        throw;
    }
}
} // namespace

void KqWriteBesideNamed(const char *path, const char *prefix, bool sync,
                        const std::function<void(const char *written)> &write)
{
    KqWithCallpath("KqWriteBesideNamed()", kClass, [&] {
        std::string written;
        os::FileBeside file;
        file.target = path;
        file.write = [&](const std::string &name) {
            written = name;
            write(name.c_str());
            return true;
        };
        WriteOneBeside(file, prefix, sync, written);
    });
}

void KqWriteBesideHeld(const char *path, const char *prefix, bool sync,
                       const std::function<void(KqOutputStreamInterface &)> &write)
{
    KqWithCallpath("KqWriteBesideHeld()", kClass, [&] {
        std::string written;
        os::FileBeside file;
        file.target = path;
        file.writeHeld = [&](int fd, const std::string &name) {
            written = name;
            HeldFileStream out(fd, name);
            write(out);
            out.Flush();
            return true;
        };
        WriteOneBeside(file, prefix, sync, written);
    });
}
