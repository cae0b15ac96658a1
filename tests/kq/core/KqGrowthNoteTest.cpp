// The note of a write that makes a file longer: set while such a write is
// under way (seen from the write itself, through the fault seam's call),
// cleared once it returns, never made for a write the system cannot stop
// part way or one that leaves the size as it was, and removed at the close
// of its last writer.
#include "kq/core/KqGrowthNote.h"
#include "kq/core/KqIO.h"
#include "platform/os/testing/OsFault.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

class GrowthNote : public ::testing::Test
{
protected:
    ScratchDir scratch{"perlix-growth"};
};

TEST_F(GrowthNote, IsSetWhileAWriteThatMakesTheFileLongerIsUnderWay)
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
        // Returned, the write is no longer named.
        EXPECT_FALSE(io.GrowthCutShort(c.fileSize, c.offset + c.length - 1)) << c.name;
        io.Close();
        EXPECT_FALSE(std::filesystem::exists(KqGrowthNote::NameFor(path))) << c.name;
    }
}

// A write killed as it begins leaves the note set, naming the file, the
// size before the write and its end; another file under the same name,
// or a part before that size or past that end, is not what it names.
TEST_F(GrowthNote, AWriteThatDidNotReturnIsNamedForItsOwnFileAndRange)
{
    static PageBuffer buffer;
    const std::string path = scratch / "killed";
    WriteWholeFile(path, std::string(420, 'x'));
    {
        KqIO io(path.c_str(), KQIO_READ | KQIO_WRITE);
        io.SetGrowthNoted(true);
        io.Seek64Absolute(1000000);
        // Refused as the device refuses a write: noted, and not returned.
        os::ArmFault(os::kFaultWrite, 1, ENOSPC);
        EXPECT_THROW(io.WriteTo(420, buffer.bytes, 8400), KqException);
        os::DisarmFault();
        io.Close();
    }
    ASSERT_TRUE(std::filesystem::exists(KqGrowthNote::NameFor(path)));
    KqIO reader(path.c_str(), KQIO_READ);
    EXPECT_TRUE(reader.GrowthCutShort(420, 500));
    EXPECT_TRUE(reader.GrowthCutShort(440, 8819));
    EXPECT_FALSE(reader.GrowthCutShort(400, 500));
    EXPECT_FALSE(reader.GrowthCutShort(420, 8820));
    reader.Close();
    // A file put in its place since is another file (made while the old
    // one stands, so that it is another inode).
    WriteWholeFile(path + ".new", std::string(500, 'y'));
    std::filesystem::rename(path + ".new", path);
    KqIO other(path.c_str(), KQIO_READ);
    EXPECT_FALSE(other.GrowthCutShort(420, 500));
    other.Close();
    // A writer that finds it removes it, unless another writer holds it.
    KqIO holder(path.c_str(), KQIO_READ | KQIO_WRITE);
    holder.SetGrowthNoted(true);
    holder.WriteTo(500, buffer.bytes, 8192);
    KqIO second(path.c_str(), KQIO_READ | KQIO_WRITE);
    second.RemoveAbandonedGrowthNote();
    EXPECT_TRUE(std::filesystem::exists(KqGrowthNote::NameFor(path)));
    second.Close();
    holder.Close();
    EXPECT_FALSE(std::filesystem::exists(KqGrowthNote::NameFor(path)));
}

} // namespace
