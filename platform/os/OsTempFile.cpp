#include "platform/os/OsTempFile.h"

#include "platform/os/OsFault.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <cstring>
#include <random>
#include <sys/stat.h>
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
    if (FaultNow(kFaultWrite))
        return false;
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    int fd = ::mkstemp(text.data());
    if (fd < 0)
        return false;
    ::close(fd);
    name = text.data();
    return true;
}

namespace {

// The unique part of a name: six letters or digits, as mkstemp makes them.
std::string UniquePart()
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<uint64_t> calls{0};
    thread_local std::mt19937_64 random(
        std::random_device{}() ^ static_cast<uint64_t>(::getpid()) ^
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    uint64_t bits = random() ^ calls.fetch_add(1);
    std::string part(6, 'X');
    for (char &c : part) {
        c = kLetters[bits % (sizeof kLetters - 1)];
        bits /= sizeof kLetters - 1;
    }
    return part;
}

} // namespace

int CreateTempFileOpen(const std::string &directory, const std::string &prefix, unsigned mode,
                       std::string &name)
{
    std::string start = directory;
    if (!start.empty() && start.back() != '/')
        start += '/';
    start += prefix;
    if (FaultNow(kFaultWrite))
        return -1;
    // As many tries as mkstemp makes before it gives up on a crowded folder.
    for (int attempt = 0; attempt < 238328; ++attempt) {
        const std::string path = start + UniquePart();
        int fd;
        do
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                        static_cast<mode_t>(mode & 07777));
        while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            name = path;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

bool CreateNewFile(const std::string &path)
{
    if (FaultNow(kFaultWrite))
        return false;
    int fd;
    do
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

namespace {

// The process's umask. The system's own report is read where there is one:
// asking umask() sets it, and for that moment another thread's new files
// would be made without it.
mode_t CurrentUmask()
{
    // One read: the report is short, and this runs for each file saved.
    char text[4096];
    ssize_t length = -1;
    int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        do
            length = ::read(fd, text, sizeof text - 1);
        while (length < 0 && errno == EINTR);
        ::close(fd);
    }
    if (length > 0) {
        text[length] = '\0';
        const char *line = std::strstr(text, "\nUmask:");
        if (line != nullptr)
            return static_cast<mode_t>(std::strtoul(line + 7, nullptr, 8) & 0777);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

unsigned ReplacementMode(const std::string &target)
{
    struct stat info;
    if (::stat(target.c_str(), &info) == 0)
        return info.st_mode & 07777;
    return 0666 & ~CurrentUmask();
}

bool GiveReplacementMode(const std::string &written, const std::string &target)
{
    return ::chmod(written.c_str(), static_cast<mode_t>(ReplacementMode(target))) == 0;
}

} // namespace os
