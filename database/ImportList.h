// The files an import is making, listed beside the descriptor (its name +
// "~import"), each before it is made. The importer holds the list write
// locked while it works and removes it once the descriptor names the new
// database or the import was taken back. A list left by an import that died
// is handled by the next open of the folder: of the files on it, those the
// descriptor does not name are removed, then the list.
#pragma once

#include "kq/core/KqIO.h"
#include "kq/core/KqString.h"

class KqIniFile;

class ImportList
{
public:
    explicit ImportList(const char *descriptorPath);
    ImportList(const ImportList &) = delete;
    ImportList &operator=(const ImportList &) = delete;
    // A list not finished stays for the next open.
    ~ImportList();

    // Notes a file (a path in the descriptor's folder) before it is made.
    void Add(const KqString &path);
    // The import ended, kept or taken back: the list goes.
    void Finish();

    static KqString NameFor(const char *descriptorPath);
    // Whether an import, at work or dead, left its list beside the descriptor.
    static bool Left(const char *descriptorPath);
    // Removes what an import that died left: the files on its list that
    // the descriptor does not name, then the list. Nothing happens while an
    // import at work holds the list.
    static void CleanUp(KqIniFile &descriptor);
    // Whether a database of the descriptor names the file (a path or a
    // plain name in its folder), or the data file a structure file goes
    // with: such a file is never removed on another database's behalf.
    static bool Named(KqIniFile &descriptor, const KqString &path);

private:
    KqIO m_list;
    KqString m_name;
};
