/*
 * Splits a path into drive, directory, file name and extension, and joins the parts again on
 * request. Set makes the path absolute and cuts it from the right: extension first, then file
 * name, and SplitLocation divides what is left into drive and directory. The setters keep each
 * part in a fixed form, with the colon after a drive letter, the slash after a directory and the
 * period before an extension, so the getters can join parts without adding separators. The joined
 * texts share one buffer, m_scratch.
 */
#include "kq/core/KqFileName.h"

#include "kq/core/KqException.h"
#include "platform/os/Os.h"

#include <string>

namespace {

const char *const kClassName = "KqFileName";

// path must not be null, as std::string is built straight from it; the public setters call
// RequireText first.
std::string WithSlashes(const char *path)
{
    std::string text(path);
    for (char &c : text) {
        if (c == '\\')
            c = '/';
    }
    return text;
}

// Cuts blanks and control characters from both ends, as stored paths may
// carry them. Bytes of 128 and above are text, not blanks.
std::string Trimmed(const std::string &text)
{
    size_t end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    size_t start = 0;
    while (start < end && static_cast<unsigned char>(text[start]) <= 32)
        ++start;
    return text.substr(start, end - start);
}

void RequireText(const char *text, const char *message)
{
    if (text == nullptr)
        KqGenerateException("%s", kClassName, message);
}

} // namespace

KqFileName::KqFileName(const char *path)
{
    KqWithCallpath("Constructor", kClassName, [&] {
        if (path != nullptr)
            Set(path);
    });
}

KqFileName::KqFileName(const KqFileName &other)
{
    KqWithCallpath("Copy Constructor", kClassName, [&] { Copy(other); });
}

KqFileName &KqFileName::operator=(const KqFileName &other)
{
    KqWithCallpath("Assignment operator", kClassName, [&] {
        if (this != &other)
            Copy(other);
    });
    return *this;
}

KqFileName::~KqFileName() = default;

bool KqFileName::operator==(const KqFileName &other) const
{
    // Two names are equal when their four stored parts are. The file system is not asked, so two
    // paths that lead to one file through a link still differ, and m_scratch plays no role.
    return m_drive == other.m_drive && m_directory == other.m_directory &&
           m_fileName == other.m_fileName && m_extension == other.m_extension;
}

void KqFileName::Copy(const KqFileName &other)
{
    KqWithCallpath("Copy", "KqFilename", [&] {
        SetDrive(other.GetDrive());
        SetDirectory(other.GetDirectory());
        SetFileName(other.GetFileName());
        SetExtension(other.GetExtension());
    });
}

// If the absolute path is "/data/list.txt", the extension becomes ".txt", the file name "list",
// the directory "/data/" and the drive stays empty. An empty path skips os::FullPath and clears
// all four parts.
void KqFileName::Set(const char *path)
{
    KqWithCallpath("Set()", kClassName, [&] {
        RequireText(path, "Null pointer");
        std::string text;
        if (*path != '\0') {
            text = os::FullPath(Trimmed(WithSlashes(path)));
            if (text.empty())
                KqThrowSystemException("Could not get full path name -- ", false, kClassName);
            text = Trimmed(text);
        }

        // The extension runs from the last period, unless that period lies
        // in a directory or drive part.
        size_t period = text.rfind('.');
        std::string extension;
        if (period != std::string::npos) {
            extension = text.substr(period);
            // A separator after the last period means that the period belongs to a directory: for
            // "/a.b/c" the candidate ".b/c" holds a slash, so the extension is empty and "c"
            // becomes the file name.
            for (char c : extension) {
                if (IsReservedCharacter(c)) {
                    extension.clear();
                    break;
                }
            }
            if (!extension.empty())
                text.erase(period);
        }
        SetExtension(extension.c_str());

        size_t separator = text.find_last_of("/\\");
        // With no slash at all, a drive colon ends the location, so "C:list" would split into "C:"
        // and "list".
        if (separator == std::string::npos)
            separator = text.rfind(':');
        if (separator == std::string::npos) {
            SetFileName(text.c_str());
            text.clear();
        } else {
            // The file name is taken before the erase, which cuts it off and leaves the location
            // with its closing separator.
            SetFileName(text.c_str() + separator + 1);
            text.erase(separator + 1);
        }
        SplitLocation(text.c_str());
    });
}

void KqFileName::SetLocation(const char *path)
{
    KqWithCallpath("SetLocation()", kClassName, [&] {
        RequireText(path, "Null pointer");
        // The whole path counts as location, so its last component becomes a directory: "/data/in"
        // gives the directory "/data/in/". File name and extension keep their values.
        SplitLocation(Trimmed(path).c_str());
    });
}

// Drive and directory from a path that holds no file name.
void KqFileName::SplitLocation(const char *path)
{
    std::string text = WithSlashes(path);
    std::string drive;
    if (text.size() >= 2 && text[0] == '/' && text[1] == '/') {
        // A network path: the drive is "//server/share", the directory
        // begins with the separator after the share.
        size_t serverEnd = text.find('/', 2);
        // In "//srv/share/dir/" the server ends at index 5 and the share at 11, which gives the
        // drive "//srv/share" and the directory "/dir/". The slash after the share is required:
        // "//srv/share" alone is refused.
        size_t shareEnd =
            serverEnd == std::string::npos ? std::string::npos : text.find('/', serverEnd + 3);
        if (serverEnd == std::string::npos || shareEnd == std::string::npos)
            KqGenerateException("Invalid UNC name", kClassName);
        drive = text.substr(0, shareEnd);
        text.erase(0, shareEnd);
    } else if (text.find(':') == 1) {
        drive = text.substr(0, 2);
        text.erase(0, 2);
    }
    SetDrive(drive.c_str());
    SetDirectory(text.c_str());
}

void KqFileName::SetDrive(const char *drive)
{
    KqWithCallpath("SetDrive()", kClassName, [&] {
        RequireText(drive, "Null parameter");
        std::string text = WithSlashes(drive);
        bool network = text.size() >= 2 && text[0] == '/' && text[1] == '/';
        // "C" is stored as "C:", while a network drive such as "//srv/share" takes no colon. An
        // empty drive stays empty.
        if (!text.empty() && !network && text.back() != ':')
            text += ':';
        m_drive = text.c_str();
    });
}

void KqFileName::SetDirectory(const char *directory)
{
    KqWithCallpath("SetDirectory()", kClassName, [&] {
        RequireText(directory, "Null parameter");
        std::string text = WithSlashes(directory);
        // An empty directory gets no slash, as that would turn a relative name into one that
        // starts at the root.
        if (!text.empty() && text.back() != '/')
            text += '/';
        m_directory = text.c_str();
    });
}

void KqFileName::SetFileName(const char *fileName)
{
    KqWithCallpath("SetFileName()", kClassName, [&] {
        RequireText(fileName, "Null parameter");
        m_fileName = fileName;
    });
}

void KqFileName::SetExtension(const char *extension)
{
    KqWithCallpath("SetExtension()", kClassName, [&] {
        RequireText(extension, "Null parameter");
        m_extension.Clear();
        // "txt" and ".txt" are both stored as ".txt"; an empty text means no extension and gets no
        // period.
        if (*extension != '\0' && *extension != '.')
            m_extension.Append(".");
        m_extension.Append(extension);
    });
}

void KqFileName::ConvertToAbsolutePath()
{
    KqWithCallpath("ConvertToAbsolutePath()", kClassName, [&] {
        // The joined path is copied out of m_scratch because it is still needed for the error text
        // after further calls.
        std::string composed = GetFullPath();
        std::string full = os::FullPath(WithSlashes(composed.c_str()));
        if (full.empty())
            KqThrowSystemException("Could not convert \"%s\" into an absolute name -- ", false,
                                   kClassName, composed.c_str());
        Set(full.c_str());
    });
}

// The result is the text of m_scratch, which GetLocation and GetCompleteFileName rebuild too. It
// holds until the next call of any of the three on this object, so a caller that needs two of them
// at once must copy the first.
const char *KqFileName::GetFullPath()
{
    m_scratch = m_drive.GetCString();
    m_scratch.Append(m_directory.GetCString());
    m_scratch.Append(m_fileName.GetCString());
    m_scratch.Append(m_extension.GetCString());
    return m_scratch.GetCString();
}

const char *KqFileName::GetLocation()
{
    m_scratch = m_drive.GetCString();
    m_scratch.Append(m_directory.GetCString());
    return m_scratch.GetCString();
}

const char *KqFileName::GetCompleteFileName()
{
    m_scratch = m_fileName.GetCString();
    m_scratch.Append(m_extension.GetCString());
    return m_scratch.GetCString();
}

// Set uses this to tell a real extension from a period inside a directory or drive part. The
// period itself is not in the list, since the text tested there begins with one.
bool KqFileName::IsReservedCharacter(char c)
{
    switch (c) {
    case '"':
    case '/':
    case ':':
    case '<':
    case '>':
    case '\\':
    case '|':
        return true;
    default:
        return false;
    }
}
