/*
 * Tests memory-mapped files and their views on real files in a scratch directory. A KqFileMapping
 * holds the open file, its length and its name, and a KqFileView maps a window of it at any byte
 * offset. When the mapping changes the length, its views are carried along: they may move, keep
 * their address or become unmapped, so GetData is asked again after a change. The directory is
 * declared first in each test, so views and mappings are destroyed before it.
 */
#include "tests/support/KqMessage.h"
#include "kq/core/KqFileMapping.h"

#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "kq/core/KqException.h"
#include "kq/core/KqFileView.h"
#include "tests/kq/core/IOTestFiles.h"

namespace {

TEST(KqFileMapping, CreatedFilesHaveTheirLengthAndViewsWriteThrough)
{
    ScratchDir dir;
    const std::string path = dir / "blocks.kqf";
    WriteWholeFile(path, "old");
    // Create discards the old content: the file gets the requested length, and the first three
    // bytes read back as zeros instead of "old".
    KqFileMapping mapping(path.c_str(), KQIO_READ | KQIO_WRITE | KQIO_CREATE, 3 * 4096);
    EXPECT_EQ(mapping.GetFileLength(), 3u * 4096);

    // The system maps from multiples of the granularity only. An offset of one page plus 100 makes
    // the view start at the page, with its data 100 bytes further in, which is the delta.
    const int64_t page = KqFileMapping::GetAllocationGranularity();
    const uint32_t offset = static_cast<uint32_t>(page + 100);
    {
        KqFileView view(mapping, offset, 100, false);
        EXPECT_EQ(view.GetDelta(), 100u);
        EXPECT_EQ(view.GetData(), view.GetAddress() + 100);
        std::memcpy(view.GetData(), "mapped bytes", 12);
        // The flush comes before the file is read back through ordinary I/O.
        view.Flush();
    }
    std::string bytes = ReadWholeFile(path);
    ASSERT_EQ(bytes.size(), 3u * 4096);
    EXPECT_EQ(bytes.substr(offset, 12), "mapped bytes");
    EXPECT_EQ(bytes.substr(0, 3), std::string(3, '\0'));
}

TEST(KqFileMapping, TwoMappingsOfOneFileShareTheirPages)
{
    ScratchDir dir;
    const std::string path = dir / "shared.kqf";
    WriteWholeFile(path, std::string(8192, 'x'));
    KqFileMapping first(path.c_str(), KQIO_READ | KQIO_WRITE, 0);
    KqFileMapping second(path.c_str(), KQIO_READ | KQIO_WRITE, 0);
    EXPECT_STREQ(first.GetName(), second.GetName());
    KqFileView writer(first, 5000, 10, false);
    KqFileView reader(second, 4990, 30, true);
    std::memcpy(writer.GetData(), "0123456789", 10);
    // The reader starts at 4990 and the writer at 5000, so the written bytes appear 10 bytes into
    // the reader. Nothing is flushed, because both views share the same pages.
    EXPECT_EQ(std::string(reader.GetData() + 10, 10), "0123456789");
}

TEST(KqFileMapping, NameIsTheAbsolutePathWithSlashes)
{
    ScratchDir dir;
    const std::string path = dir / "a\\b.kqf";
    WriteWholeFile(path, "x");
    KqFileMapping mapping(path.c_str(), KQIO_READ, 0);
    EXPECT_EQ(std::string(mapping.GetName()), "KQMAP(" + (dir / "a/b.kqf") + ")");

    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    // The call replaces the mapping's name. A relative path gets the working directory in front,
    // and backslashes become slashes.
    mapping.CreateMangledName("rel\\x.kqf");
    EXPECT_EQ(std::string(mapping.GetName()), "KQMAP(" + std::string(cwd) + "/rel/x.kqf)");
}

TEST(KqFileMapping, RefusesWhatCannotBeMapped)
{
    ScratchDir dir;
    const std::string path = dir / "f.kqf";
    EXPECT_EQ(MessageOf([&] { KqFileMapping(path.c_str(), KQIO_READ | KQIO_CREATE, 4096); }),
              "Constructor needs to be able to write the file for a create");
    // The contradictory flags must be refused before anything is created on disk.
    EXPECT_FALSE(KqIOInterface::Exists(path.c_str()));
    EXPECT_EQ(MessageOf([&] {
                  // Searching backwards from position 0 returns 0 just when the message begins
                  // with this text. The rest is the system's wording and is left unchecked.
                  KqFileMapping(path.c_str(), KQIO_READ, 0);
              }).rfind("Could not open file \"" + path + "\" -- ", 0),
              0u);

    WriteWholeFile(path, std::string(4096, 'x'));
    KqFileMapping mapping(path.c_str(), KQIO_READ, 0);
    // Past the end of the file the pages would fault when touched.
    EXPECT_EQ(MessageOf([&] {
                  // The range ends at 4000+100=4100, four bytes beyond the 4096 of the file. The
                  // 96-byte view below ends exactly at the limit and is accepted.
                  KqFileView(mapping, 4000, 100, true);
              }).rfind("Unable to map 100 bytes starting at 4000 -- ", 0),
              0u);
    // A file opened for reading gives no writable view.
    EXPECT_EQ(MessageOf([&] {
                  KqFileView(mapping, 0, 100, false);
              }).rfind("Unable to map 100 bytes starting at 0 -- ", 0),
              0u);
    KqFileView view(mapping, 4000, 96, true);
    EXPECT_EQ(std::string(view.GetData(), 96), std::string(96, 'x'));
}

TEST(KqFileMapping, ViewsFollowTheFileAsItsLengthChanges)
{
    ScratchDir dir;
    const std::string path = dir / "g.kqf";
    KqFileMapping mapping(path.c_str(), KQIO_READ | KQIO_WRITE | KQIO_CREATE, 8192);
    KqFileView low(mapping, 10, 20, false);
    KqFileView high(mapping, 8000, 100, false);
    std::memcpy(low.GetData(), "low bytes", 9);
    std::memcpy(high.GetData(), "high bytes", 10);

    // The argument is a change, not a new length: 8192+4096=12288.
    mapping.AdjustFileLength(4096);
    EXPECT_EQ(mapping.GetFileLength(), 12288u);
    ASSERT_NE(low.GetData(), nullptr);
    EXPECT_EQ(std::string(low.GetData(), 9), "low bytes");
    EXPECT_EQ(std::string(high.GetData(), 10), "high bytes");
    // Growing makes room for a view past the old end.
    KqFileView added(mapping, 10000, 100, false);

    // A view that no longer fits stays unmapped until it is moved.
    mapping.AdjustFileLength(-8192);
    // 12288-8192=4096 leaves room for the view at 10 but cuts off those at 8000 and 10000.
    EXPECT_EQ(mapping.GetFileLength(), 4096u);
    EXPECT_EQ(high.GetAddress(), nullptr);
    EXPECT_EQ(added.GetAddress(), nullptr);
    ASSERT_NE(low.GetAddress(), nullptr);
    // Reset takes an offset and a length. "low bytes" starts at file byte 10, so byte 12 begins
    // with "w byt".
    high.Reset(12, 10);
    EXPECT_EQ(std::string(high.GetData(), 5), "w byt");
    // Moving the view to 0 brings it back inside the file, and true makes it read-only from then
    // on.
    added.SetOffset(0, true);
    EXPECT_TRUE(added.GetReadOnly());
    EXPECT_EQ(std::string(added.GetData() + 10, 9), "low bytes");

    mapping.Invalidate();
    EXPECT_EQ(std::string(low.GetData(), 9), "low bytes");
}

TEST(KqFileMapping, AResizedViewKeepsItsAddressWhileTheFileGrowsIntoItsRoom)
{
    ScratchDir dir;
    const std::string path = dir / "r.kqf";
    KqFileMapping mapping(path.c_str(), KQIO_READ | KQIO_WRITE | KQIO_CREATE, 8192);
    KqFileView view(mapping, 0, 8192, false);
    std::memcpy(view.GetData(), "first block", 11);

    // The first resize maps room ahead; growing within it keeps the address
    // and the bytes, and the new bytes are the file's.
    mapping.ResizeFile(8192);
    // The file is lengthened before the view, since a view may not reach past the end of the file.
    view.Resize(16384);
    char *address = view.GetData();
    for (int32_t length = 24576; length <= 65536; length += 8192) {
        mapping.ResizeFile(8192);
        view.Resize(length);
        // A fatal assertion, because the writes and comparisons that follow depend on the address.
        ASSERT_EQ(view.GetData(), address) << length;
        EXPECT_EQ(view.GetLength(), length);
    }
    std::memcpy(view.GetData() + 65536 - 10, "last bytes", 10);
    view.Flush();
    // Shrinking the view, then the file, keeps the address too.
    view.Resize(8192);
    // The view was cut to 8192 first, so it does not extend past the end when the file loses 57344
    // bytes.
    mapping.ResizeFile(-(65536 - 8192));
    EXPECT_EQ(view.GetData(), address);
    EXPECT_EQ(mapping.GetFileLength(), 8192u);
    mapping.ResizeFile(8192);
    view.Resize(16384);
    EXPECT_EQ(view.GetData(), address);
    // The cut bytes are gone: the file grows back with zeros.
    EXPECT_EQ(std::string(view.GetData() + 16384 - 10, 10), std::string(10, '\0'));
    std::string bytes = ReadWholeFile(path);
    ASSERT_EQ(bytes.size(), 16384u);
    EXPECT_EQ(bytes.substr(0, 11), "first block");

    // Outgrowing the room maps the view again, its bytes kept.
    const int32_t beyond = 16384 + (4 << 20);
    // The file grows by 4 MiB, to 4210688 bytes. The address is not compared here, since the view
    // may have moved.
    mapping.ResizeFile(beyond - 16384);
    view.Resize(beyond);
    EXPECT_EQ(view.GetLength(), beyond);
    EXPECT_EQ(std::string(view.GetData(), 11), "first block");
    std::memcpy(view.GetData() + beyond - 4, "end!", 4);
    // Every view, the resized one with its room, survives a remapping.
    mapping.Invalidate();
    EXPECT_EQ(std::string(view.GetData() + beyond - 4, 4), "end!");
}

} // namespace
