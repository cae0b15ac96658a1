// The data files of a database kept open from one read of a cohort's rows
// to the next: opening a file and loading its indexes costs far more than a
// search in it, and the engine reads every combination of a database one
// after the other. A file is opened again when it, its structure or its
// transaction log is not the file it was when opened (saved anew, changed,
// removed), and at every read while it was changed only just before it was
// opened.
#pragma once

#include "kq/core/KqString.h"
#include "platform/os/OsFile.h"

#include <functional>
#include <memory>
#include <vector>

class TXDFile;

class OpenDataFiles
{
public:
    using Opener = std::function<std::unique_ptr<TXDFile>(const KqString &path)>;

    OpenDataFiles();
    OpenDataFiles(const OpenDataFiles &) = delete;
    OpenDataFiles &operator=(const OpenDataFiles &) = delete;
    ~OpenDataFiles();

    // The file at the path as the opener leaves it; opened again when it
    // changed since.
    TXDFile &Get(const KqString &path, const Opener &open);
    // Closes the file: a failure left it in a state not to be trusted.
    void Forget(const KqString &path);

    // The stamps of a data file and of the companions that decide what it
    // holds: its structure (its own or the folder's "default.kqs") and its
    // transaction log.
    static std::vector<os::FileStamp> StampsOf(const KqString &path);
    // Whether stamps taken now are of files changed long enough ago that
    // any later change shows in their stamps: a file changed only just
    // before may change again within the same tick of the file system's
    // clock without its stamp showing it.
    static bool Settled(const std::vector<os::FileStamp> &stamps);

private:
    struct Entry;
    // Closes an entry's file. Indexes it built are written only while the
    // files still stand as they were when it opened them: an index of the
    // old records written after the data changed would be trusted as newer.
    // Index files already there are left alone: the next open checks them.
    static void Close(std::unique_ptr<Entry> entry);

    std::vector<std::unique_ptr<Entry>> m_entries; // the most recently used last
};
