// An ini file: the ordered sections of one disk file, read through a
// buffered file and written back as a whole. Every head read from the file
// gives its own section, duplicates included; lookups find the first.
// Changes live in memory until Write.
#pragma once

#include "kq/core/KqIO.h"
#include "kq/core/KqIniSection.h"
#include "kq/core/KqPointerVector.h"
#include "kq/core/KqString.h"
#include "kq/core/KqWriteBeside.h"
#include "platform/os/OsFile.h"

#include <cstdint>
#include <vector>

class KqIniFile
{
public:
    // No file and no sections.
    KqIniFile();
    // Binds to a file and reads its section list; with loadAll every
    // section's lines too, otherwise each on its first access.
    KqIniFile(const char *name, bool loadAll, bool create, int openFlags);
    virtual ~KqIniFile();

    KqIniFile(const KqIniFile &) = delete;
    KqIniFile &operator=(const KqIniFile &) = delete;

    // Takes ownership; a name already present (ignoring case) raises and
    // the object is not taken.
    KqIniSection *AddSection(KqIniSection *section);
    // Appends a copy.
    KqIniSection *AddSection(const KqIniSection &section);
    // Appends and returns a new empty section.
    KqIniSection *AddSection(const char *name);
    void Clear();
    void DeleteSection(const char *name);

    // The file's full path, or null.
    const char *GetName() const { return m_path; }
    int32_t GetNumSections() const;
    // The first section of that name (brackets optional, case ignored); a
    // missing one is added empty. A null or empty name gives null.
    KqIniSection *GetSection(const char *name);
    // The section at index, read from the file first when it is not yet.
    KqIniSection *GetSection(int32_t index);
    const KqIniSection *GetSection(int32_t index) const;
    // The index of the first section at or after start whose name equals
    // name, or with prefix begins with it (brackets optional, case
    // ignored); -1 when none.
    int32_t GetSectionIndex(const char *name, int32_t start, bool prefix) const;
    const char *GetSectionName(int32_t index) const;

    // Binds the object to a file and opens it.
    void SetName(const char *name, bool create, int openFlags);
    void LoadSectionNames(bool loadAll);
    void LoadSection(KqIniSection &section);
    void LoadUnLoadedSections();
    // True when a head line was found; the file then stands at its start.
    bool SeekToNextSection();

    // Writes every section back to the file and opens it again with the
    // open flags. Without loadFirst, sections not yet read are lost.
    void Write(bool loadFirst, int openFlags);
    // The same, with other files that belong with it saved as one set
    // (KqWriteAllBeside): the ini file and all of them are replaced, or
    // none is.
    void Write(bool loadFirst, int openFlags, const std::vector<KqFileToWrite> &with);

    // The lines of the file that belong to no section (neither blank nor
    // comments, before the first head or after a damaged one), as the
    // section list was last read, and the first of them.
    int32_t GetStrayLineCount() const { return m_strays; }
    const KqString &GetFirstStrayLine() const { return m_firstStray; }

    // True when the file at the name is no longer the one this object read
    // or wrote last: another writer has saved it since.
    bool ChangedOnDisk() const;

private:
    // Opens the file at the name and takes its stamp, again while a writer
    // replaces it between the two, so that the stamp is the open file's.
    void OpenAndStamp(int openFlags);

    KqIO m_io;
    os::FileStamp m_stamp;
    bool m_countStrays = false;
    int32_t m_strays = 0;
    KqString m_firstStray;
    char *m_path = nullptr;
    KqPointerVector<KqIniSection> m_sections;
};
