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

private:
    struct Entry;
    static std::vector<os::FileStamp> StampsOf(const KqString &path);
    // Closes an entry's file. Indexes it built are written only while the
    // files still stand as they were when it opened them: an index of the
    // old records written after the data changed would be trusted as newer.
    // Index files already there are left alone: the next open checks them.
    static void Close(std::unique_ptr<Entry> entry);

    std::vector<std::unique_ptr<Entry>> m_entries; // the most recently used last
};
