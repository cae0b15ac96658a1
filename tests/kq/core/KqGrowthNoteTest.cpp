// The note of a write that makes a file longer: on the file while such a
// write is under way (seen from the write itself, through the fault seam's
// call), gone once it returns, never set for a write the system cannot
// stop part way or one that leaves the size as it was; a write that did
// not return is named for its own file and range only.
#include "kq/core/KqGrowthNote.h"
#include "kq/core/KqIO.h"
#include "platform/os/testing/OsFault.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// A buffer that starts a page of memory, so that which writes stay inside
// one page of it is known.
struct alignas(4096) PageBuffer
{
    char bytes[3 * 4096];
};

struct NoteCase
{
    const char *name;
    int64_t fileSize; // the file's size before the write
    int64_t offset;   // where the write begins
    uint32_t length;
    int64_t bufferAt; // where its bytes begin in the page-aligned buffer
    bool noted;
};

const NoteCase kCases[] = {
    {"two pages past the end", 100, 100, 8192, 0, true},
    {"across a page of the file past the end", 4000, 4000, 200, 0, true},
    {"across a page of memory past the end", 100, 100, 200, 4000, true},
    {"inside one page of each past the end", 100, 100, 200, 0, false},
    {"one byte past the end", 4095, 4095, 1, 4095, false},
    {"two pages in place", 20000, 100, 8192, 0, false},
    {"from inside the file on past its end", 5000, 100, 8192, 0, true},
};

bool HasNote(const std::string &path)
{
    return ::getxattr(path.c_str(), KqGrowthNote::kName, nullptr, 0) >= 0;
}

class GrowthNote : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string probe = scratch.Write("probe", "");
        if (::setxattr(probe.c_str(), "user.perlix.probe", "1", 1, 0) != 0)
            GTEST_SKIP() << "the file system of " << scratch.Path() << " keeps no notes on files";
    }
    ScratchDir scratch{"perlix-growth"};
};

TEST_F(GrowthNote, IsOnTheFileWhileAWriteThatMakesItLongerIsUnderWay)
{
    static PageBuffer buffer;
    int n = 0;
    for (const NoteCase &c : kCases) {
        const std::string path = scratch / ("f" + std::to_string(n++));
        WriteWholeFile(path, std::string(static_cast<size_t>(c.fileSize), 'x'));
        KqIO io(path.c_str(), KQIO_READ | KQIO_WRITE);
        io.SetGrowthNoted(true);
        // Far from the window, so that the bytes go to the file at once.
        io.Seek64Absolute(c.fileSize + 1000000);
        bool seen = false;
        os::ArmCall(os::kFaultWrite, 1,
                    [&] { seen = io.GrowthCutShort(c.fileSize, c.fileSize + 1); });
        io.WriteTo(c.offset, buffer.bytes + c.bufferAt, c.length);
        os::DisarmFault();
        EXPECT_EQ(seen, c.noted) << c.name;
        // Returned, the write leaves no note.
        EXPECT_FALSE(HasNote(path)) << c.name;
        io.Close();
    }
}

// A write whose writer was killed as it began stays noted, naming the size
// before it and its end; a part before that size or past that end, or
// another file put in its place, is not what it names. A writer removes it
// only while no other open writes the file.
TEST_F(GrowthNote, AWriteThatDidNotReturnIsNamedForItsOwnFileAndRange)
{
    static PageBuffer buffer;
    const std::string path = scratch / "refused";
    WriteWholeFile(path, std::string(420, 'x'));
    // The writer killed as the write begins.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        KqIO io(path.c_str(), KQIO_READ | KQIO_WRITE);
        io.SetGrowthNoted(true);
        io.Seek64Absolute(1000000);
        os::ArmCrash(os::kFaultWrite, 1);
        io.WriteTo(420, buffer.bytes, 8400);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(HasNote(path));
    {
        KqIO reader(path.c_str(), KQIO_READ);
        EXPECT_TRUE(reader.GrowthCutShort(420, 500));
        EXPECT_TRUE(reader.GrowthCutShort(440, 8819));
        EXPECT_FALSE(reader.GrowthCutShort(400, 500));
        EXPECT_FALSE(reader.GrowthCutShort(420, 8820));
    }
    {
        KqIO writer(path.c_str(), KQIO_READ | KQIO_WRITE);
        KqIO other(path.c_str(), KQIO_READ | KQIO_WRITE);
        writer.RemoveAbandonedGrowthNote();
        EXPECT_TRUE(HasNote(path));
        other.Close();
        writer.RemoveAbandonedGrowthNote();
        EXPECT_FALSE(HasNote(path));
    }
    // A write the device refuses whole left nothing, and leaves no note.
    {
        KqIO io(path.c_str(), KQIO_READ | KQIO_WRITE);
        io.SetGrowthNoted(true);
        io.Seek64Absolute(1000000);
        os::ArmFault(os::kFaultWrite, 1, ENOSPC);
        EXPECT_THROW(io.WriteTo(420, buffer.bytes, 8400), KqException);
        os::DisarmFault();
        EXPECT_FALSE(HasNote(path));
    }
    // A copy put in the file's place holds no note.
    const std::string copy = scratch / "copy";
    WriteWholeFile(copy, std::string(500, 'y'));
    ASSERT_EQ(
        ::setxattr(copy.c_str(), KqGrowthNote::kName, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16, 0),
        0);
    std::filesystem::copy_file(copy, path, std::filesystem::copy_options::overwrite_existing);
    EXPECT_FALSE(HasNote(path));
}

} // namespace
