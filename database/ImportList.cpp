/*
 * Keeps a crash-proof record of the files an import creates and uses it later to delete the
 * leftovers. An importer constructs the list, calls Add before creating each file and ends with
 * Finish; if it dies first, the list stays on disk and CleanUp works through it. The write lock
 * tells the two cases apart: while it is held, CleanUp backs off. File names are compared in lower
 * case and by their data file's name, so a data file and its companions are kept or removed
 * together.
 */
#include "database/ImportList.h"

#include "database/TLMDatabase.h"
#include "kq/core/KqException.h"
#include "kq/core/KqFileName.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniLine.h"
#include "kq/core/KqIniSection.h"

#include <set>
#include <string>

namespace {

std::string Lower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The name of a file's data file: its structure file stands or falls with it.
std::string DataName(const std::string &name)
{
    size_t dot = name.rfind('.');
    // Whatever the extension, the result is the data file's name: "Lung.kqs" and "lung" both give
    // "lung.txd".
    return Lower((dot == std::string::npos ? name : name.substr(0, dot)) + ".txd");
}

} // namespace

KqString ImportList::NameFor(const char *descriptorPath)
{
    KqString name(descriptorPath);
    name << "~import";
    return name;
}

bool ImportList::Left(const char *descriptorPath)
{
    return KqIOInterface::Exists(NameFor(descriptorPath));
}

ImportList::ImportList(const char *descriptorPath) : m_name(NameFor(descriptorPath))
{
    m_list.Open(m_name, KQIO_READ | KQIO_WRITE | KQIO_CREATE | KQIO_TRUNCATE);
    // Held until the list is closed; this is what makes TryLock in CleanUp fail while the import
    // is at work.
    m_list.Lock(KQLOCK_WRITE, 0, 0);
}

ImportList::~ImportList()
{
    try {
        m_list.Close();
    } catch (...) {
    }
}

void ImportList::Add(const KqString &path)
{
    // Only the name is stored, without its folder: CleanUp adds the descriptor's own folder again
    // and skips lines that contain a slash.
    KqString line(KqFileName(path).GetCompleteFileName());
    line << "\n";
    m_list.Write(line.GetCString(), static_cast<uint32_t>(line.GetLength()));
    // Written out at once, because a name still in a buffer when the import dies would leave its
    // file unknown to CleanUp.
    m_list.Flush();
}

void ImportList::Finish()
{
    // A name that could not be written matters no more: the list goes.
    try {
        m_list.Close();
    } catch (KqException &) {
    }
    KqIOInterface::Delete(m_name);
}

namespace {

// The data file names (in lower case) the descriptor's databases name.
std::set<std::string> NamedDataFiles(KqIniFile &descriptor)
{
    std::set<std::string> named;
    for (int32_t s = 0; s < descriptor.GetNumSections(); ++s) {
        KqIniSection *section = descriptor.GetSection(s);
        for (int32_t l = 0; l < section->GetNumLines(); ++l) {
            const KqIniLine *line = section->GetLine(l);
            // Lines without a key or a value are passed over before either pointer is used.
            if (line->GetKey() != nullptr && line->GetValue() != nullptr &&
                IsDataFileKey(line->GetKey()))
                named.insert(Lower(line->GetValue()));
        }
    }
    return named;
}

} // namespace

bool ImportList::Named(KqIniFile &descriptor, const KqString &path)
{
    const std::string file(KqFileName(path).GetCompleteFileName());
    return NamedDataFiles(descriptor).count(DataName(file)) != 0;
}

void ImportList::CleanUp(KqIniFile &descriptor)
{
    KqString name = NameFor(descriptor.GetName());
    if (!KqIOInterface::Exists(name))
        return;
    try {
        KqIO list(name, KQIO_READ | KQIO_WRITE);
        // Tries rather than waits, so opening a folder is not held up by a running import; its
        // list is left untouched.
        if (!list.TryLock(KQLOCK_WRITE, 0, 0))
            return;
        const std::set<std::string> named = NamedDataFiles(descriptor);
        KqString folder(KqFileName(descriptor.GetName()).GetLocation());
        std::string text(static_cast<size_t>(list.GetFileSize64()), '\0');
        list.Read(text.data(), static_cast<uint32_t>(text.size()), true);
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            // A last line without a newline runs to the end of the text. For "a.txd\nb.kqs\n" the
            // names start at 0 and 6, and the loop ends with start at 12, the size.
            if (end == std::string::npos)
                end = text.size();
            std::string file = text.substr(start, end - start);
            start = end + 1;
            // Only plain names in the folder: the list never leads outside it.
            if (file.empty() || file.find_first_of("/\\") != std::string::npos || file == ".." ||
                file == "." || named.count(DataName(file)) != 0)
                continue;
            KqString path(folder);
            path << file.c_str();
            // A listed file may be absent: names are noted before the files are made, and an
            // earlier clean-up may have stopped partway.
            if (KqIOInterface::Exists(path))
                KqIOInterface::Delete(path);
        }
        // The list goes last, so a failure in the loop above keeps it, and the names on it, for
        // another attempt.
        list.Close();
        KqIOInterface::Delete(name);
    } catch (KqException &) {
        // Left for the next open; the databases the descriptor names are
        // whole either way.
    }
}
