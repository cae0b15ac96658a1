/*
 * Keeps an ini file's sections in memory, reads their lines on demand and writes the whole file
 * back. Construction opens the file and scans it for bracketed heads; a section's lines are loaded
 * during that scan, when GetSection first hands the section out, or ahead of a Write. The loading
 * methods share the one stream m_io and its position, and hold a read lock on the whole file while
 * they scan. Write replaces the file and reopens it, and m_stamp identifies the file that was
 * opened, so that ChangedOnDisk can tell when another state has taken its place.
 */
#include "kq/core/KqIniFile.h"

#include <string>

#include "kq/core/KqAlloc.h"
#include "kq/core/KqException.h"
#include "kq/core/KqFileName.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqString.h"
#include "kq/core/KqWriteBeside.h"

#include <cstring>

namespace {

const char kClass[] = "KqIniFile";

// Folds only the ASCII letters; other bytes must match exactly. Two strings that end together are
// equal even if count is larger, so neither is read past its terminator.
bool EqualIgnoringCase(const char *a, const char *b, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y)
            return false;
        if (x == '\0')
            return true;
    }
    return true;
}

// Holds a READ lock on the whole file while sections are read; an error on
// the way out still releases it.
class WholeFileReadLock
{
public:
    explicit WholeFileReadLock(KqIOInterface &io) : m_io(io)
    {
        m_io.Lock(KQLOCK_READ, 0, 0);
        m_held = true;
    }
    ~WholeFileReadLock()
    {
        if (!m_held)
            return;
        try {
            m_io.UnLock(KQLOCK_READ, 0, 0);
        } catch (...) {
            // An error is already on its way out.
        }
    }
    void Release()
    {
        // Cleared first, so that the destructor does not unlock again if UnLock throws. An error
        // here reaches the caller, while the destructor swallows it.
        m_held = false;
        m_io.UnLock(KQLOCK_READ, 0, 0);
    }

private:
    KqIOInterface &m_io;
    bool m_held = false;
};

// Expects a line already trimmed. A lone "[" fails, since one character cannot be both brackets,
// while "[]" passes.
bool IsHead(const KqString &line)
{
    int32_t length = line.GetLength();
    return length > 0 && line.GetCharAt(0) == '[' && line.GetCharAt(length - 1) == ']';
}

// A file saved by an editor that marks UTF-8 starts with the byte-order
// mark; the first line is read without it.
void DropByteOrderMark(KqString &line, nativeint at)
{
    // The mark counts only at file offset 0; the same bytes further on are left as text.
    if (at == 0 && line.BeginsWith("\xEF\xBB\xBF"))
        line.Remove(0, 3);
}

// Reads a line at the stream's position as a head or section line would be
// read: without the mark and the blanks around it.
void ReadTrimmedLine(KqIO &io, KqString &line)
{
    // Taken before ReadLine moves the stream, because the mark is recognised by where the line
    // began.
    nativeint at = io.Tell64();
    io.ReadLine(line);
    DropByteOrderMark(line, at);
    line.Deblank();
}

} // namespace

KqIniFile::KqIniFile() {}

KqIniFile::KqIniFile(const char *name, bool loadAll, bool create, int openFlags)
{
    KqWithCallpath("Constructor()", kClass, [&] {
        // The destructor does not run for an object whose constructor threw, so the path has to be
        // freed here.
        try {
            SetName(name, create, openFlags);
            LoadSectionNames(loadAll);
        } catch (...) {
            KqFree(m_path);
            throw;
        }
    });
}

KqIniFile::~KqIniFile()
{
    try {
        m_io.Close();
    } catch (...) {
        // Nothing to be done about a failed close here.
    }
    KqFree(m_path);
}

// Takes ownership only on success: if it throws, the section still belongs to the caller, as the
// two overloads below rely on.
KqIniSection *KqIniFile::AddSection(KqIniSection *section)
{
    return KqWithStdCallpath("AddSection(KqIniSection *pSection)", kClass, [&] {
        if (GetSectionIndex(section->GetName(), 0, false) >= 0)
            KqGenerateException("Section already exists.", kClass);
        // A section added in memory has no lines to fetch from the file; marking it loaded keeps
        // GetSection from looking for them.
        section->SetIsLoaded(true);
        m_sections.push_back(section);
        return section;
    });
}

KqIniSection *KqIniFile::AddSection(const KqIniSection &section)
{
    return KqWithCallpath("AddSection(const KqIniSection& Section)", kClass, [&] {
        std::unique_ptr<KqIniSection> copy = section.Clone();
        KqIniSection *added = AddSection(copy.get());
        // The file holds the copy from here on.
        copy.release();
        return added;
    });
}

KqIniSection *KqIniFile::AddSection(const char *name)
{
    return KqWithCallpath("AddSection(char *sSectionName)", kClass, [&] {
        KqIniSection *section = new KqIniSection(name);
        try {
            return AddSection(section);
        } catch (...) {
            delete section;
            throw;
        }
    });
}

void KqIniFile::Clear()
{
    KqWithCallpath("Clear()", kClass, [&] { m_sections.Erase(); });
}

void KqIniFile::DeleteSection(const char *name)
{
    // Matches the full name without regard to case; an unknown name is no error and changes
    // nothing.
    int32_t index = GetSectionIndex(name, 0, false);
    if (index >= 0)
        m_sections.Erase(m_sections.begin() + index, m_sections.begin() + index + 1);
}

int32_t KqIniFile::GetNumSections() const { return static_cast<int32_t>(m_sections.size()); }

KqIniSection *KqIniFile::GetSection(const char *name)
{
    return KqWithCallpath("GetSection(char *sSectionName)", kClass, [&]() -> KqIniSection * {
        if (name == nullptr || *name == '\0')
            return nullptr;
        int32_t index = GetSectionIndex(name, 0, false);
        // Asking for a missing section creates it in memory. The file does not have it until the
        // next Write.
        if (index < 0)
            return AddSection(name);
        return GetSection(index);
    });
}

KqIniSection *KqIniFile::GetSection(int32_t index)
{
    return KqWithCallpath("GetSection(long lIndex)", kClass, [&] {
        KqIniSection *section = m_sections[index];
        // The first access to a section known only by its head reads its lines; later calls return
        // the same object without touching the file.
        if (!section->GetIsLoaded()) {
            if (m_path == nullptr)
                KqGenerateException("Cannot load section %ld without a file", kClass,
                                    static_cast<long>(index));
            LoadSection(*section);
        }
        return section;
    });
}

const KqIniSection *KqIniFile::GetSection(int32_t index) const
{
    // Reading a section's lines on first access fills a cache; the file's
    // contents do not change.
    return KqWithCallpath("GetSection()", kClass,
                          [&] { return const_cast<KqIniFile *>(this)->GetSection(index); });
}

int32_t KqIniFile::GetSectionIndex(const char *name, int32_t start, bool prefix) const
{
    return KqWithCallpath("GetSectionIndex()", kClass, [&]() -> int32_t {
        if (name == nullptr)
            return -1;
        KqString pattern;
        // Names may come with or without brackets. For an exact search "net" becomes "[net]"; for
        // a prefix search both "net" and "[net]" become "[net", which also finds "[network]".
        if (name[0] == '[') {
            pattern = name;
            if (prefix && pattern.EndsWith("]"))
                pattern.Truncate(static_cast<uint32_t>(pattern.GetLength() - 1));
        } else {
            pattern = "[";
            pattern.Append(name);
            if (!prefix)
                pattern.Append("]");
        }
        size_t length = static_cast<size_t>(pattern.GetLength());
        // A negative start means 0. Passing the last result plus 1 finds the next match.
        for (int32_t i = start < 0 ? 0 : start; i < GetNumSections(); ++i) {
            const char *sectionName = m_sections.at(static_cast<size_t>(i))->GetName();
            if (sectionName == nullptr)
                continue;
            // An exact match compares the terminator as well (length + 1), so a longer name with
            // the same beginning does not match. A prefix match first makes sure that the name is
            // long enough.
            bool matches = prefix
                               ? std::strlen(sectionName) >= length &&
                                     EqualIgnoringCase(sectionName, pattern.GetCString(), length)
                               : EqualIgnoringCase(sectionName, pattern.GetCString(), length + 1);
            if (matches)
                return i;
        }
        return -1;
    });
}

const char *KqIniFile::GetSectionName(int32_t index) const
{
    return KqWithCallpath("GetSectionName()", kClass, [&] { return m_sections[index]->GetName(); });
}

// Opens the file but reads no sections; the constructor calls LoadSectionNames afterwards. A
// missing file is an error unless create is set.
void KqIniFile::SetName(const char *name, bool create, int openFlags)
{
    KqWithCallpath("SetName()", kClass, [&] {
        KqFileName fileName(name);
        KqCopyString(&m_path, fileName.GetFullPath());
        if (!KqIOInterface::Exists(m_path)) {
            if (!create)
                KqThrowFileException("\"%s\" does not exist.", kClass, name, name);
            KqIOInterface::Create(m_path);
        }
        OpenAndStamp(openFlags);
    });
}

void KqIniFile::OpenAndStamp(int openFlags)
{
    // The file may be replaced under its name between the stamp and the open. Equal inode and
    // device on both sides of Open show that m_io has the file that m_stamp describes; otherwise
    // the open is repeated. A failing Open ends the loop by throwing.
    for (;;) {
        os::FileStamp before = os::PathStamp(m_path);
        m_io.Open(m_path, openFlags);
        m_stamp = os::PathStamp(m_path);
        if (m_stamp.inode == before.inode && m_stamp.device == before.device)
            return;
    }
}

bool KqIniFile::ChangedOnDisk() const
{
    // False when no path is set. Otherwise any difference in the stamp counts, including another
    // file under the same name.
    return m_path != nullptr && !(os::PathStamp(m_path) == m_stamp);
}

bool KqIniFile::SeekToNextSection()
{
    return KqWithCallpath("SeekToNextSection()", kClass, [&] {
        if (m_path == nullptr)
            KqGenerateException("Cannot find section without a file", kClass);
        KqString line;
        // Holds the offset where the line about to be read begins. After a 7-byte comment line at
        // 0 and a head at 7, start is 7 and the stream goes back there, so that the caller reads
        // the head itself. When no head is left, the stream stays at the end.
        nativeint start = m_io.Tell64();
        while (m_io.ReadLine(line) != 0) {
            DropByteOrderMark(line, start);
            line.Deblank();
            if (IsHead(line)) {
                m_io.Seek64Absolute(start);
                return true;
            }
            // A line that is neither blank nor a comment belongs to no
            // section: the file is damaged there.
            if (m_countStrays && !line.GetIsEmpty() && line.GetCharAt(0) != ';') {
                if (m_strays++ == 0)
                    m_firstStray = line;
            }
            start = m_io.Tell64();
        }
        return false;
    });
}

void KqIniFile::LoadSectionNames(bool loadAll)
{
    KqWithStdCallpath("LoadSectionNames()", kClass, [&] {
        // The scan begins where m_io stands, without rewinding as LoadSection does, and appends to
        // m_sections without clearing it. It is meant to follow directly on an open.
        WholeFileReadLock lock(m_io);
        KqString head;
        m_strays = 0;
        m_firstStray.Clear();
        // Strays are counted during this scan only. StopCounting clears the flag on a throw too,
        // so later rescans by the other loading methods do not add to the count.
        m_countStrays = true;
        struct StopCounting
        {
            bool &flag;
            ~StopCounting() { flag = false; }
        } stop{m_countStrays};
        while (SeekToNextSection()) {
            ReadTrimmedLine(m_io, head);
            KqIniSection *section = new KqIniSection(head.GetCString());
            try {
                if (loadAll)
                    section->LoadSection(m_io);
                // Until this succeeds the section belongs to this method, hence the delete in the
                // handler.
                m_sections.push_back(section);
            } catch (...) {
                delete section;
                throw;
            }
        }
        lock.Release();
    });
}

void KqIniFile::LoadSection(KqIniSection &section)
{
    KqWithCallpath("LoadSection()", kClass, [&] {
        // The scan must start from the top, because earlier reads may have left the stream
        // anywhere.
        m_io.Seek64Absolute(0);
        WholeFileReadLock lock(m_io);
        KqString head;
        while (SeekToNextSection()) {
            ReadTrimmedLine(m_io, head);
            // Compares with case, as the name was itself taken from a head line. The first equal
            // head wins; if there is none, the section is left as it was and no error is raised.
            if (std::strcmp(head.GetCString(), section.GetName()) == 0) {
                section.LoadSection(m_io);
                break;
            }
        }
        lock.Release();
    });
}

void KqIniFile::LoadUnLoadedSections()
{
    KqWithCallpath("LoadUnLoadedSections()", kClass, [&] {
        WholeFileReadLock lock(m_io);
        m_io.Seek64Absolute(0);
        KqString head;
        // The sections read from the file stand in file order ahead of
        // those added in memory, which are loaded already.
        int32_t i = 0;
        // One pass walks file and memory in step, and i advances only on a matching head. With
        // [a], [b], [c] in the file and b deleted in memory, [a] matches 0, [b] is passed over and
        // [c] matches 1. A section added in memory normally finds no head, so the loop runs on to
        // the end of the file.
        while (i < GetNumSections() && SeekToNextSection()) {
            ReadTrimmedLine(m_io, head);
            KqIniSection *section = m_sections.at(static_cast<size_t>(i));
            const char *name = section->GetName();
            if (name != nullptr && std::strcmp(head.GetCString(), name) == 0) {
                if (!section->GetIsLoaded())
                    section->LoadSection(m_io);
                ++i;
            }
        }
        lock.Release();
    });
}

void KqIniFile::Write(bool loadFirst, int openFlags) { Write(loadFirst, openFlags, {}); }

void KqIniFile::Write(bool loadFirst, int openFlags, const std::vector<KqFileToWrite> &with)
{
    KqWithCallpath("Write()", kClass, [&] {
        if (m_path == nullptr)
            KqGenerateException("Cannot find section without a file", kClass);
        // The new file is written from memory alone, so lines not yet loaded have to be fetched
        // while the old file is still open.
        if (loadFirst)
            LoadUnLoadedSections();
        // The old file stays open and whole until the new one, written
        // beside it, takes its name.
        const auto sections = [&](KqIO &out) {
            for (KqIniSection *section : m_sections)
                section->Write(out);
        };
        if (with.empty()) {
            KqWriteBeside(m_path, sections);
        } else {
            // The ini file leads the set, and the caller's files follow in their given order.
            std::vector<KqFileToWrite> set{KqFileToWrite{m_path, sections, KqString()}};
            set.insert(set.end(), with.begin(), with.end());
            KqWriteAllBeside(set);
        }
        // m_io still refers to the old file, so it is closed and opened again by path. This also
        // renews m_stamp, so that ChangedOnDisk does not report this object's own write. If
        // writing throws, neither step runs and the old file stays open.
        m_io.Close();
        OpenAndStamp(openFlags);
    });
}
