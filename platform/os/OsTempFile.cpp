#include "platform/os/OsTempFile.h"

#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace os {

std::string TempDirectory()
{
    const char *dir = std::getenv("TMPDIR");
    std::string path = dir && *dir ? dir : "/tmp";
    if (path.back() != '/')
        path += '/';
    return path;
}

bool CreateTempFile(const std::string &directory, const std::string &prefix, std::string &name)
{
    std::string pattern = directory;
    if (!pattern.empty() && pattern.back() != '/')
        pattern += '/';
    pattern += prefix + "XXXXXX";
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    int fd = ::mkstemp(text.data());
    if (fd < 0)
        return false;
    ::close(fd);
    name = text.data();
    return true;
}

} // namespace os
