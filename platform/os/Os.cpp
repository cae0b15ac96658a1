/*
 * Answers questions about the system with plain strings and numbers: error texts, absolute paths,
 * the running program's place and the memory to be had. A system query that fails comes back as an
 * empty string or -1, so callers test the result. Paths are folded as text alone, without looking
 * at the disk, so symbolic links stay unresolved.
 */
#include "platform/os/Os.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>
#include <vector>

namespace os {

std::string SystemErrorText(int error)
{
    char buffer[256];
    // The GNU strerror_r returns its text, which may or may not live in the
    // buffer; the XSI one fills the buffer. Cover both.
    auto result = strerror_r(error, buffer, sizeof buffer);
    if constexpr (std::is_same_v<decltype(result), char *>)
        return result ? std::string(result) : std::string();
    else
        return result == 0 ? std::string(buffer) : std::string("Unknown error");
}

std::string LastErrorText() { return SystemErrorText(errno); }

std::string FullPath(const std::string &path)
{
    std::string joined;
    if (!path.empty() && path[0] == '/') {
        joined = path;
    } else {
        // An empty path also comes here and yields the working directory with a slash at its end.
        std::vector<char> cwd(PATH_MAX);
        if (!::getcwd(cwd.data(), cwd.size()))
            return std::string();
        joined = std::string(cwd.data()) + "/" + path;
    }

    // Fold "." and ".." textually so that a file that does not exist yet
    // still gets its full name.
    std::vector<std::string> parts;
    size_t start = 0;
    // The bound is inclusive so that the piece after the last slash is handled too; start then
    // becomes size + 1 and ends the loop. "/a/./b/../c" leaves the parts a and c, giving "/a/c".
    while (start <= joined.size()) {
        size_t end = joined.find('/', start);
        if (end == std::string::npos)
            end = joined.size();
        std::string part = joined.substr(start, end - start);
        if (part == "..") {
            // A ".." at the root has nothing to remove and is dropped: "/../x" becomes "/x".
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }

    std::string full;
    for (const std::string &part : parts) {
        full += '/';
        full += part;
    }
    // The root has no parts and still needs its slash; otherwise a slash at the end of the input
    // is kept, so "/a/b/" stays "/a/b/".
    if (full.empty() || joined.back() == '/')
        full += '/';
    return full;
}

std::string ExecutablePath()
{
    std::vector<char> buffer(PATH_MAX + 1);
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), PATH_MAX);
    if (length <= 0)
        return std::string();
    // readlink writes no terminating NUL, so the length it returns marks the end of the text.
    return std::string(buffer.data(), static_cast<size_t>(length));
}

std::string ExecutableDirectory()
{
    std::string path = ExecutablePath();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace os

int64_t os::AvailableMemory()
{
    std::ifstream Info("/proc/meminfo");
    std::string Name;
    int64_t Kilobytes = 0;
    std::string Unit;
    // Each pass takes a name, a number and a unit. The reading stops at the first line that does
    // not fit this shape, or at once when the file cannot be opened, and the page counts below
    // then answer.
    while (Info >> Name >> Kilobytes >> Unit)
        if (Name == "MemAvailable:")
            return Kilobytes * 1024;
    const long Pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long PageSize = ::sysconf(_SC_PAGESIZE);
    if (Pages < 0 || PageSize <= 0)
        return -1;
    return static_cast<int64_t>(Pages) * PageSize;
}

void os::KeepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    static const bool Kept = [] {
        constexpr int MB = 1024 * 1024;
        mallopt(M_MMAP_THRESHOLD, 32 * MB);
        mallopt(M_TRIM_THRESHOLD, 64 * MB);
        return true;
    }();
    (void)Kept;
#endif
}
