// The note of a write that makes a file longer: on the file while such a
// write is under way (seen from the write itself, through the fault seam's
// call), naming the size before it, its end and the page of memory it
// copies from; gone once it returns, never set for a write the system
// cannot stop part way or one that leaves the size as it was. A write that
// did not return is named for its own file and range only, and for a file
// that ends where the system can stop a write: a page end of the file or
// of the memory the write copied from.
#include "kq/core/KqGrowthNote.h"
#include "kq/core/KqIO.h"
#include "platform/os/LittleEndian.h"
#include "platform/os/OsMapping.h"
#include "platform/os/testing/OsFault.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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

// The fields of a note (KqGrowthNote.h); the page is 0 in a note of 16
// bytes.
struct NoteFields
{
    int64_t before = -1;
    int64_t end = -1;
    int64_t memory = -1;
    int64_t page = 0;
    int64_t limit = 0;
};

NoteFields ReadNote(const std::string &path)
{
    uint8_t bytes[KqGrowthNote::kSize] = {};
    NoteFields note;
    const ssize_t length = ::getxattr(path.c_str(), KqGrowthNote::kName, bytes, sizeof bytes);
    if (length != KqGrowthNote::kSize && length != KqGrowthNote::kPagelessSize)
        return note;
    note.before = static_cast<int64_t>(os::LoadLittleEndian(bytes, 8));
    note.end = static_cast<int64_t>(os::LoadLittleEndian(bytes + 8, 8));
    if (length == KqGrowthNote::kSize) {
        note.memory = static_cast<int64_t>(os::LoadLittleEndian(bytes + 16, 4));
        note.page = static_cast<int64_t>(os::LoadLittleEndian(bytes + 20, 4));
        note.limit = static_cast<int64_t>(os::LoadLittleEndian(bytes + 24, 8));
    }
    return note;
}

void SetNote(const std::string &path, const NoteFields &note, int length)
{
    uint8_t bytes[KqGrowthNote::kSize] = {};
    os::StoreLittleEndian(bytes, static_cast<uint64_t>(note.before), 8);
    os::StoreLittleEndian(bytes + 8, static_cast<uint64_t>(note.end), 8);
    os::StoreLittleEndian(bytes + 16, static_cast<uint64_t>(note.memory), 4);
    os::StoreLittleEndian(bytes + 20, static_cast<uint64_t>(note.page), 4);
    os::StoreLittleEndian(bytes + 24, static_cast<uint64_t>(note.limit), 8);
    ASSERT_EQ(::setxattr(path.c_str(), KqGrowthNote::kName, bytes, static_cast<size_t>(length), 0),
              0);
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
        NoteFields seen;
        os::ArmCall(os::kFaultWrite, 1, [&] { seen = ReadNote(path); });
        io.WriteTo(c.offset, buffer.bytes + c.bufferAt, c.length);
        os::DisarmFault();
        EXPECT_EQ(seen.before >= 0, c.noted) << c.name;
        if (c.noted) {
            // The byte the write puts at the size before, and the page of
            // memory it comes from.
            const int64_t before = std::min(c.fileSize, c.offset);
            const auto source = reinterpret_cast<uintptr_t>(buffer.bytes + c.bufferAt) -
                                static_cast<uintptr_t>(c.offset - before);
            EXPECT_EQ(seen.before, before) << c.name;
            EXPECT_EQ(seen.end, c.offset + c.length) << c.name;
            EXPECT_EQ(seen.page, os::PageSize()) << c.name;
            EXPECT_EQ(seen.memory, static_cast<int64_t>(source % os::PageSize())) << c.name;
        }
        // Returned, the write leaves no note.
        EXPECT_FALSE(HasNote(path)) << c.name;
        io.Close();
    }
}

// What a note found vouches for: a part from no earlier than the size
// before the write to a page end of the file, or of the memory the write
// copied from, short of the write's end. A note of 16 bytes, as writers
// left before the page was noted, vouches for the file's page ends alone;
// one that names the writer's size limit, for that size too;
// a note of another length, or with a page no system has, for nothing.
struct VouchCase
{
    const char *name;
    int length;     // of the note
    int64_t memory; // where the byte at the size before lies in its page
    int64_t page;   // the page size it names
    int64_t start;  // where the part line begins
    int64_t size;   // where the file ends
    bool vouched;
    int64_t limit = 0; // the writer's size limit noted
};

// Each note names a write from 420 to 8820, its byte at 420 copied from
// the 100th byte of a page (so that the memory's pages end at 4416 and
// 8512 of the file) unless told otherwise.
const VouchCase kVouchCases[] = {
    {"a page end of the file", 32, 100, 4096, 420, 4096, true},
    {"a later page end of the file", 32, 100, 4096, 4200, 8192, true},
    {"a page end of the memory", 32, 100, 4096, 4200, 4416, true},
    {"a later page end of the memory", 32, 100, 4096, 8400, 8512, true},
    {"a byte no page ends at", 32, 100, 4096, 420, 500, false},
    {"the byte after a page end", 32, 100, 4096, 4096, 4097, false},
    {"a part that begins before the write", 32, 100, 4096, 400, 4096, false},
    {"the write's end", 32, 100, 4096, 8400, 8820, false},
    {"past the write's end", 32, 100, 4096, 8400, 12288, false},
    {"16 bytes: a page end of the file", 16, 0, 0, 420, 4096, true},
    {"16 bytes: where the memory's page ended", 16, 0, 0, 4200, 4416, false},
    {"16 bytes: a byte no page ends at", 16, 0, 0, 420, 500, false},
    {"a page of 0 bytes", 32, 0, 0, 420, 4096, false},
    {"a page of no power of two", 32, 100, 3000, 420, 3420, false},
    {"the memory past its page", 32, 5000, 4096, 420, 4096, false},
    {"20 bytes", 20, 100, 4096, 420, 4096, false},
    {"24 bytes", 24, 100, 4096, 420, 4096, false},
    {"the writer's size limit", 32, 100, 4096, 420, 1000, true, 1000},
    {"a byte short of the writer's size limit", 32, 100, 4096, 420, 999, false, 1000},
    {"no size limit noted", 32, 100, 4096, 420, 1000, false, 0},
};

TEST_F(GrowthNote, VouchesOnlyForAFileThatEndsWhereTheSystemCanStopAWrite)
{
    if (os::PageSize() != 4096)
        GTEST_SKIP() << "the rows are laid out for pages of 4096 bytes";
    const std::string path = scratch / "vouch";
    WriteWholeFile(path, std::string(420, 'x'));
    for (const VouchCase &c : kVouchCases) {
        SetNote(path, {420, 8820, c.memory, c.page, c.limit}, c.length);
        KqIO reader(path.c_str(), KQIO_READ);
        EXPECT_EQ(reader.GrowthCutShort(c.start, c.size), c.vouched) << c.name;
    }
}

// A write whose writer was killed as it began stays noted, naming the size
// before it and its end; a part before that size or past that end, or
// another file put in its place, is not what it names. A writer removes it
// only while no other open writes the file.
TEST_F(GrowthNote, AWriteThatDidNotReturnIsNamedForItsOwnFileAndRange)
{
    if (os::PageSize() != 4096)
        GTEST_SKIP() << "the places checked are laid out for pages of 4096 bytes";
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
        // The write's bytes begin a page of memory at byte 420 of the file.
        KqIO reader(path.c_str(), KQIO_READ);
        EXPECT_TRUE(reader.GrowthCutShort(420, 4096));
        EXPECT_TRUE(reader.GrowthCutShort(440, 8192));
        EXPECT_TRUE(reader.GrowthCutShort(4200, 4516));
        EXPECT_FALSE(reader.GrowthCutShort(420, 500));
        EXPECT_FALSE(reader.GrowthCutShort(400, 4096));
        EXPECT_FALSE(reader.GrowthCutShort(8400, 8820));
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
