#include <cerrno>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/vcl/FileReplace.h"
#include "tests/support/FaultSweep.h"

// A window-layer save (pictures, string lists, grid layouts, report text) at
// every failing write, flush or rename: the old file stays whole, no
// temporary file is left, and the caller hears of the failure.
TEST(ReplaceFileContents, EveryFaultLeavesTheOldFile)
{
    auto scratch = SweepScratchDir();
    const std::string path = *scratch / "saved.txt";
    const std::string old = "old text\n";
    const std::string bytes(20000, 'n');
    FaultSweepResult result = SweepFaults(
        ENOSPC, true, [&] { WriteWholeFile(path, old); },
        [&] { ReplaceFileContents(path.c_str(), bytes); },
        [&](int64_t n, bool fired, bool threw) {
            SCOPED_TRACE(n);
            EXPECT_EQ(fired, threw);
            size_t files = 0;
            for ([[maybe_unused]] const auto &entry :
                 std::filesystem::directory_iterator(scratch->Path()))
                ++files;
            EXPECT_EQ(files, 1u);
            EXPECT_EQ(ReadWholeFile(path), threw ? old : bytes);
        });
    EXPECT_TRUE(result.completed);
    EXPECT_GE(result.faulted, 3);
}

TEST(ReplaceFileContents, AMissingFolderIsACreateError)
{
    ScratchDir dir;
    const std::string path = dir / "none/saved.txt";
    try {
        ReplaceFileContents(path.c_str(), "x");
        FAIL() << "no exception";
    } catch (const EFCreateError &error) {
        EXPECT_EQ(std::string(error.Message()),
                  "Cannot create file \"" + path + "\". No such file or directory");
    }
}
