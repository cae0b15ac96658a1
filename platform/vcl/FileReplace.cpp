/*
 * Saves and loads whole files as byte strings, raising an exception with the system's reason when
 * a step fails. Saving gives os::WriteBeside a callback that fills the file whose name it is
 * handed; the reason for a failure travels back through errno. Loading keeps its first error in a
 * local variable and raises only after the descriptor is closed.
 */
#include "platform/vcl/FileReplace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/OsFile.h"
#include "platform/os/OsWriteBeside.h"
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
    const std::string Target = FileName;
    os::BesideOptions Options;
    // The temporary file is named after its target, so that one left by a
    // process that died is known by its name.
    Options.prefix = Target.substr(os::FolderOf(Target).size()) + ".";
    const bool Saved = os::WriteBeside({Target,
                                        [&Bytes](const std::string &Written) {
                                            const int Fd = os::OpenFile(Written, {.write = true});
                                            if (Fd < 0)
                                                return false;
                                            // A short write counts as a failure too: 4096 of 5000
                                            // bytes written makes Whole false.
                                            const bool Whole =
                                                os::WriteFile(Fd, Bytes.data(), Bytes.size()) ==
                                                static_cast<int64_t>(Bytes.size());
                                            // Closing may change errno, so the write's reason is
                                            // saved first and put back. The reason from closing
                                            // stands only when the write was whole.
                                            const int Error = errno;
                                            const bool Closed = os::CloseFile(Fd);
                                            if (!Whole)
                                                errno = Error;
                                            return Whole && Closed;
                                        }},
                                       Options);
    if (!Saved)
        CreateFailed(FileName, errno);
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
    // One read may bring fewer bytes than asked for, so only a result of 0 ends the loop. A file
    // of 100000 bytes needs at least two reads for its data and one more to see the end; an empty
    // file gives an empty string.
    while (Error == 0) {
        const ssize_t N = ::read(Fd, Buffer, sizeof Buffer);
        if (N < 0) {
            // A signal came before any byte was read; nothing is lost by reading again.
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
