#include "kq/core/KqWriteBeside.h"

#include "kq/core/KqException.h"
#include "kq/core/KqFileName.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqIOInterface.h"
#include "platform/os/OsFile.h"

#include <cerrno>
#include <memory>

namespace {

constexpr const char *kClass = "KqWriteBeside";

struct Pending
{
    KqString target;
    KqString temporary;
    // Where the old file waits while the new one takes its name.
    KqString backup;
    bool movedAside = false;
    bool placed = false;
    // Holds the temporary file locked, so that no clean-up takes it.
    std::unique_ptr<KqIO> guard;
};

KqString FolderOf(const KqString &path)
{
    KqFileName name(path);
    return KqString(name.GetLocation());
}

void RemoveQuietly(const KqString &path)
{
    try {
        if (!path.GetIsEmpty() && KqIOInterface::Exists(path))
            KqIOInterface::Delete(path);
    } catch (KqException &) {
        // The failure that brought us here is the one to report.
    }
}

// The error speaks of the file the caller knows.
void NameTarget(KqException &error, const Pending &file)
{
    if (file.temporary.GetIsEmpty())
        return;
    KqString message(error.GetMessage());
    message.Replace(file.temporary, file.target, true);
    error.SetMessageText(message);
}

void MakeTemporary(Pending &file, const KqString &hint)
{
    KqString folder = FolderOf(file.target);
    if (!folder.GetIsEmpty() && !KqIOInterface::Exists(folder)) {
        KqGenerateException("Cannot save \"%s\": the folder \"%s\" does not exist.", kClass,
                            file.target.GetCString(), folder.GetCString());
    }
    try {
        KqIOInterface::GetTempFileName(
            file.temporary, folder.GetIsEmpty() ? nullptr : folder.GetCString(), kSavingPrefix);
        file.guard = std::make_unique<KqIO>();
        file.guard->Open(file.temporary, KQIO_READ | KQIO_WRITE | KQIO_CREATE);
        file.guard->Lock(KQLOCK_WRITE, 0, 0);
    } catch (KqException &error) {
        // The system's reason stays; the words around it say what the
        // user tried.
        KqString message(error.GetMessage());
        message.Replace("Could not get temporary file name -- WIN32 : ", "", false);
        KqString prefix;
        prefix.printf("Cannot save \"%s\": no file can be made in \"%s\". ",
                      file.target.GetCString(), folder.GetCString());
        message.Insert(prefix, 0);
        message << hint;
        error.SetMessageText(message);
        throw;
    }
}

// Writes, closes and flushes the temporary file.
void WriteTemporary(Pending &file, const std::function<void(KqIO &)> &write)
{
    {
        KqIO out(file.temporary, KQIO_WRITE | KQIO_CREATE | KQIO_TRUNCATE);
        write(out);
        out.Close();
    }
    int fd = os::OpenFile(file.temporary.GetCString(), os::OpenMode{});
    bool synced = fd >= 0 && os::SyncFile(fd);
    int reason = errno;
    if (fd >= 0)
        os::CloseFile(fd);
    if (!synced) {
        errno = reason;
        KqThrowSystemException("Cannot save \"%s\": ", false, kClass, file.target.GetCString());
    }
}

// Puts back every old file of the set and removes what is left over.
void Undo(std::vector<Pending> &files)
{
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        try {
            if (it->movedAside)
                KqIOInterface::Rename(it->target, it->backup);
            else if (it->placed)
                KqIOInterface::Delete(it->target);
        } catch (KqException &) {
            // What could not be put back keeps its other name: the old
            // bytes are not lost.
            continue;
        }
        it->movedAside = false;
    }
    for (Pending &file : files) {
        RemoveQuietly(file.temporary);
        if (!file.movedAside)
            RemoveQuietly(file.backup);
    }
}

void WriteAll(const std::vector<KqFileToWrite> &wanted)
{
    std::vector<Pending> files(wanted.size());
    size_t current = 0;
    try {
        for (; current < wanted.size(); ++current) {
            files[current].target = wanted[current].path;
            MakeTemporary(files[current], wanted[current].hintWhenNotMade);
            WriteTemporary(files[current], wanted[current].write);
        }
        if (files.size() == 1) {
            current = 0;
            KqIOInterface::PutInPlace(files[0].target, files[0].temporary);
            files[0].temporary.Clear();
            return;
        }
        for (current = 0; current < files.size(); ++current) {
            Pending &file = files[current];
            if (KqIOInterface::Exists(file.target)) {
                KqIOInterface::GetTempFileName(file.backup, FolderOf(file.target), "");
                KqIOInterface::Rename(file.backup, file.target);
                file.movedAside = true;
            }
            KqIOInterface::PutInPlace(file.target, file.temporary);
            file.placed = true;
            file.temporary.Clear();
        }
    } catch (KqException &error) {
        if (current < files.size())
            NameTarget(error, files[current]);
        Undo(files);
        throw;
    } catch (...) {
        Undo(files);
        throw;
    }
    for (Pending &file : files)
        RemoveQuietly(file.backup);
}

} // namespace

void KqRemoveAbandonedSaves(const char *folder)
{
    KqIOInterface::RemoveAbandonedFiles(folder, kSavingPrefix);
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
