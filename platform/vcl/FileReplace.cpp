#include "platform/vcl/FileReplace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/OsTempFile.h"
#include "platform/vcl/SysUtils.h"

namespace {

[[noreturn]] void CreateFailed(const AnsiString &FileName, int Error)
{
    throw EFCreateError(
        Format("Cannot create file \"%s\". %s", FileName.c_str(), std::strerror(Error)));
}

} // namespace

void ReplaceFileContents(const AnsiString &FileName, const std::string &Bytes)
{
    std::string Temp = FileName + ".XXXXXX";
    const int Fd = ::mkstemp(Temp.data());
    if (Fd < 0)
        CreateFailed(FileName, errno);
    size_t Done = 0;
    int Error = 0;
    while (Done < Bytes.size()) {
        const ssize_t N = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
        if (N < 0) {
            if (errno == EINTR)
                continue;
            Error = errno;
            break;
        }
        Done += static_cast<size_t>(N);
    }
    if (Error == 0 && ::fchmod(Fd, os::ReplacementMode(FileName)) != 0)
        Error = errno;
    if (Error == 0 && ::fsync(Fd) != 0)
        Error = errno;
    if (::close(Fd) != 0 && Error == 0)
        Error = errno;
    if (Error == 0 && std::rename(Temp.c_str(), FileName.c_str()) != 0)
        Error = errno;
    if (Error != 0) {
        ::unlink(Temp.c_str());
        CreateFailed(FileName, Error);
    }
}

std::string ReadFileContents(const AnsiString &FileName)
{
    const int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    int Error = Fd < 0 ? errno : 0;
    std::string Bytes;
    struct stat Info;
    if (Error == 0 && (::fstat(Fd, &Info) != 0 || S_ISDIR(Info.st_mode)))
        Error = S_ISDIR(Info.st_mode) ? EISDIR : errno;
    char Buffer[65536];
    while (Error == 0) {
        const ssize_t N = ::read(Fd, Buffer, sizeof Buffer);
        if (N < 0) {
            if (errno == EINTR)
                continue;
            Error = errno;
        } else if (N == 0) {
            break;
        } else {
            Bytes.append(Buffer, static_cast<size_t>(N));
        }
    }
    if (Fd >= 0)
        ::close(Fd);
    if (Error != 0)
        throw EFOpenError(
            Format("Cannot open file \"%s\". %s", FileName.c_str(), std::strerror(Error)));
    return Bytes;
}
