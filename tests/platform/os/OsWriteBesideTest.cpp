#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/os/testing/OsFault.h"
#include "platform/os/OsFile.h"
#include "platform/os/OsWriteBeside.h"
#include "tests/support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> Snapshot(const fs::path &dir)
{
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::directory_iterator(dir))
        files[entry.path().filename().string()] = ReadWholeFile(entry.path().string());
    return files;
}

// Writes the bytes into the temporary file through the file layer.
std::function<bool(const std::string &)> Writes(const std::string &bytes)
{
    return [bytes](const std::string &written) {
        os::OpenMode mode;
        mode.write = true;
        const int fd = os::OpenFile(written, mode);
        if (fd < 0)
            return false;
        const bool whole =
            os::WriteFile(fd, bytes.data(), bytes.size()) == static_cast<int64_t>(bytes.size());
        const int error = errno;
        os::CloseFile(fd);
        errno = error;
        return whole;
    };
}

} // namespace

// Whatever step fails, the old file stays as it was, nothing else is left in
// the folder, and the caller learns which step failed and why.
TEST(OsWriteBeside, AFailedStepLeavesTheOldFileAndNoTemporaryFile)
{
    struct Case
    {
        const char *name;
        // Where the file is saved, in the scratch folder.
        const char *target;
        std::function<bool(const std::string &)> write;
        unsigned fault; // the fault seam's kind, armed at its first call; 0 for none
        os::BesideStep step;
        int error;
    };
    const Case cases[] = {
        {"the folder is missing", "none/a.txt", Writes("new"), 0, os::BesideStep::NoFolder, ENOENT},
        {"no temporary file can be made", "a.txt", Writes("new"), os::kFaultWrite,
         os::BesideStep::MakeTemporary, ENOSPC},
        {"the writer fails", "a.txt",
         [](const std::string &) {
             errno = EIO;
             return false;
         },
         0, os::BesideStep::Write, EIO},
        {"the flush fails", "a.txt", Writes("new"), os::kFaultSync, os::BesideStep::Sync, ENOSPC},
        {"the rename fails", "a.txt", Writes("new"), os::kFaultRename, os::BesideStep::Place,
         ENOSPC},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir("beside");
        dir.Write("a.txt", "old");
        os::BesideFailure failure;
        bool saved;
        {
            os::FaultScope fault(c.fault, 1, ENOSPC);
            saved = os::WriteBeside({dir / c.target, c.write}, {}, &failure);
        }
        const int error = errno;
        EXPECT_FALSE(saved);
        EXPECT_EQ(failure.step, c.step);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(Snapshot(dir.Path()), (std::map<std::string, std::string>{{"a.txt", "old"}}));
    }
}

// A writer that throws is undone the same way, and its exception reaches the
// caller.
TEST(OsWriteBeside, AWriterThatThrowsLeavesTheOldFile)
{
    ScratchDir dir("beside");
    dir.Write("a.txt", "old");
    std::string seen;
    EXPECT_THROW(os::WriteBeside({dir / "a.txt",
                                  [&](const std::string &written) -> bool {
                                      Writes("half")(written);
                                      seen = written;
                                      throw std::runtime_error("stop");
                                  }}),
                 std::runtime_error);
    EXPECT_EQ(os::FolderOf(seen), dir.Path().string() + "/");
    EXPECT_EQ(Snapshot(dir.Path()), (std::map<std::string, std::string>{{"a.txt", "old"}}));
}

// A set whose second rename fails puts the first file back: the folder holds
// the old set, and nothing else.
TEST(OsWriteBeside, ASetIsOldOrNew)
{
    ScratchDir dir("beside");
    dir.Write("a.txt", "old a");
    dir.Write("b.txt", "old b");
    const std::vector<os::FileBeside> files = {{dir / "a.txt", Writes("new a")},
                                               {dir / "b.txt", Writes("new b")},
                                               {dir / "c.txt", Writes("new c")}};
    const std::map<std::string, std::string> before = Snapshot(dir.Path());
    os::BesideFailure failure;
    {
        // The renames are: the journal takes its name, a kept, a placed, b
        // kept, then b placed fails.
        os::FaultScope fault(os::kFaultRename, 5, EIO);
        EXPECT_FALSE(os::WriteAllBeside(files, {}, &failure));
    }
    EXPECT_EQ(failure.step, os::BesideStep::Place);
    EXPECT_EQ(failure.file, 1u);
    EXPECT_EQ(Snapshot(dir.Path()), before);

    EXPECT_TRUE(os::WriteAllBeside(files));
    EXPECT_EQ(Snapshot(dir.Path()),
              (std::map<std::string, std::string>{
                  {"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}}));
}
