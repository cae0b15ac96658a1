#include "platform/os/Os.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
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
        std::vector<char> cwd(PATH_MAX);
        if (!::getcwd(cwd.data(), cwd.size()))
            return std::string();
        joined = std::string(cwd.data()) + "/" + path;
    }

    // Fold "." and ".." textually so that a file that does not exist yet
    // still gets its full name.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= joined.size()) {
        size_t end = joined.find('/', start);
        if (end == std::string::npos)
            end = joined.size();
        std::string part = joined.substr(start, end - start);
        if (part == "..") {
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
    return std::string(buffer.data(), static_cast<size_t>(length));
}

std::string ExecutableDirectory()
{
    std::string path = ExecutablePath();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

namespace {

std::string WithSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

std::string Environment(const char *name)
{
    const char *value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// The value of XDG_DOCUMENTS_DIR in a user-dirs.dirs file: a shell line
// XDG_DOCUMENTS_DIR="$HOME/Documents", where only $HOME is expanded.
std::string DocumentsFromUserDirs(const std::string &file, const std::string &home)
{
    std::ifstream in(file);
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0)
            value = home + value.substr(5);
        return value.empty() || value[0] != '/' ? std::string() : value;
    }
    return std::string();
}

} // namespace

std::string DocumentsDirectory()
{
    std::string explicitDir = Environment("XDG_DOCUMENTS_DIR");
    if (!explicitDir.empty())
        return WithSlash(explicitDir);
    std::string home = Environment("HOME");
    if (home.empty())
        return std::string();
    std::string config = Environment("XDG_CONFIG_HOME");
    if (config.empty())
        config = home + "/.config";
    std::string fromFile = DocumentsFromUserDirs(config + "/user-dirs.dirs", home);
    if (!fromFile.empty())
        return WithSlash(fromFile);
    return WithSlash(home + "/Documents");
}

} // namespace os
