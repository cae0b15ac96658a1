/*
 * Checks how paths are made absolute, how error numbers become text, and that the program's folder
 * is a prefix of its own path.
 */
#include "platform/os/Os.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(OsFullPath, FoldsDotsAndKeepsFilesThatDoNotExist)
{
    struct Case
    {
        const char *path;
        const char *full;
    };
    // Folding keeps a trailing slash, and ".." at the root stays at the root.
    const Case cases[] = {
        {"/a/b/c.txt", "/a/b/c.txt"},
        {"/a/./b/../c.txt", "/a/c.txt"},
        {"/a//b/", "/a/b/"},
        {"/..", "/"},
        {"/no/such/dir/new.des", "/no/such/dir/new.des"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(os::FullPath(c.path), c.full) << c.path;
}

TEST(OsFullPath, RelativePathsStartAtTheWorkingDirectory)
{
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    std::string expected = std::string(cwd) + "/not-yet-there.txt";
    // "sub/.." cancels out, leaving the name directly under the working directory.
    EXPECT_EQ(os::FullPath("sub/../not-yet-there.txt"), expected);
}

TEST(OsErrors, TextOfAnErrorNumber)
{
    EXPECT_EQ(os::SystemErrorText(ENOENT), "No such file or directory");
    errno = EACCES;
    EXPECT_EQ(os::LastErrorText(), "Permission denied");
}

TEST(OsPaths, ExecutableDirectoryHoldsTheTestProgram)
{
    std::string dir = os::ExecutableDirectory();
    ASSERT_FALSE(dir.empty());
    // The closing slash lets callers append a file name directly.
    EXPECT_EQ(dir.back(), '/');
    EXPECT_EQ(os::ExecutablePath().substr(0, dir.size()), dir);
}

} // namespace
