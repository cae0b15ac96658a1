/*
 * Checks the stream that keeps no window, writes the system cuts short, and proxies that share one
 * stream. Two unbuffered streams on one path must see each other's bytes without a flush. For
 * short writes, a process-wide file size limit is lowered, the messages are collected, and the
 * limit is restored before they are compared. The proxy test reads and writes through several
 * positions on one stream and checks that its own position is not disturbed.
 */
#include "tests/support/KqMessage.h"
#include "kq/core/KqIOUnbuffered.h"

#include <csignal>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "kq/core/KqException.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqIOProxy.h"
#include "tests/kq/core/IOTestFiles.h"

namespace {

TEST(KqIOUnbuffered, TwoObjectsSeeEachOthersBytesAtOnce)
{
    ScratchDir dir;
    const std::string path = dir / "log";
    KqIOUnbuffered writer(path.c_str(), KQIO_READ | KQIO_WRITE | KQIO_CREATE);
    KqIOUnbuffered reader(path.c_str(), KQIO_READ);
    writer.Write("hello world", 11);
    char got[5];
    // Nothing was flushed in between, so the bytes must already be in the file. The positioned
    // read leaves the reader at 0, which is why the plain read further down starts with the first
    // byte.
    EXPECT_EQ(reader.ReadFrom(6, got, 5, true), 5u);
    EXPECT_EQ(std::string(got, 5), "world");
    EXPECT_EQ(reader.Tell64(), 0);
    writer.WriteTo(0, "HELLO", 5);
    EXPECT_EQ(writer.Tell64(), 11);
    EXPECT_EQ(reader.Read(got, 5, true), 5u);
    EXPECT_EQ(std::string(got, 5), "HELLO");
    EXPECT_FALSE(reader.GetIsEOF());
    // Of 11 bytes, one back from the end is 10, and one forward is 11, where the end is reported
    // without a read having failed first.
    EXPECT_EQ(reader.Seek64FromEnd(-1), 10);
    EXPECT_EQ(reader.Seek64FromCurrent(1), 11);
    EXPECT_TRUE(reader.GetIsEOF());

    // Cuts 6 of the 11 bytes and leaves the first 5; the position goes back to the start, as in
    // the buffered stream.
    writer.Truncate64(6);
    EXPECT_EQ(writer.Tell64(), 0);
    EXPECT_EQ(ReadWholeFile(path), "HELLO");
}

TEST(KqIOUnbuffered, ShortReadsAndMisuse)
{
    ScratchDir dir;
    const std::string path = dir / "f";
    WriteWholeFile(path, std::string(100, 'x'));
    KqIOUnbuffered file(path.c_str(), KQIO_READ | KQIO_WRITE);
    char buffer[10];
    file.Seek64Absolute(95);
    EXPECT_EQ(MessageOf([&] { file.Read(buffer, 10, true); }),
              "Unable to read 10 bytes from \"" + path + "\"");
    // Seeks again so that the next read does not depend on where the failed one left the position.
    // The same ten bytes are now optional, and the five that exist are returned.
    file.Seek64Absolute(95);
    EXPECT_EQ(file.Read(buffer, 10, false), 5u);
    EXPECT_EQ(MessageOf([&] { file.WriteTo(-1, buffer, 1); }),
              "Cannot write to a negative offset, -1");
    EXPECT_EQ(MessageOf([&] { file.ReadFrom(95, buffer, 10, true); }),
              "Unable to read 10 bytes from position 95 of file \"" + path +
                  "\"; file length is 100");
    EXPECT_EQ(MessageOf([&] { file.Truncate64(101); }),
              "Attempt to truncate 101 bytes from a file which is 100 bytes long");

    // Closing keeps the name, which the calls below rely on, but asking for the end of the file is
    // now an error.
    file.Close();
    EXPECT_STREQ(file.GetFileName(), path.c_str());
    EXPECT_EQ(MessageOf([&] { file.GetIsEOF(); }), "Cannot check for EOF on unopened file.");
    // A copy of a closed object opens the name it kept.
    KqIOInterface *copy = file.Clone();
    EXPECT_TRUE(copy->GetIsOpen());
    EXPECT_EQ(copy->GetFileSize64(), 100);
    delete copy;
}

// Writes that the system stops short must not pass for complete ones. A
// file size limit makes the system refuse the bytes past it.
TEST(KqIOShortWrites, AreFinishedOrReported)
{
    ScratchDir dir;
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises this signal, which by default ends the process. Ignored, it
    // leaves the write to fail with an error the stream can report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered; with the hard one untouched, the process may raise it again
    // afterwards.
    small.rlim_cur = 10000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    const std::string bytes = Pattern(12000, 4);
    std::string unbuffered = MessageOf([&] {
        KqIOUnbuffered file((dir / "u").c_str(), KQIO_WRITE | KQIO_CREATE);
        file.Write(bytes.data(), 12000);
    });
    std::string positioned = MessageOf([&] {
        KqIOUnbuffered file((dir / "p").c_str(), KQIO_WRITE | KQIO_CREATE);
        file.WriteTo(0, bytes.data(), 12000);
    });
    std::string buffered = MessageOf([&] {
        KqIO file((dir / "b").c_str(), KQIO_WRITE | KQIO_CREATE);
        // Starts 1000 bytes below the limit, so of 2000 bytes the first 1000 fit and the rest are
        // refused.
        file.Seek64Absolute(9000);
        file.Write(bytes.data(), 2000);
        // The bytes may still wait in the window after Write; flushing here makes the failure come
        // out of this call, where MessageOf can catch it.
        file.Flush();
    });

    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    // Each says why: the system's text follows.
    const std::string why = " -- File too large\r\n";
    EXPECT_EQ(unbuffered,
              "Only wrote 10000 bytes out of 12000 to file \"" + (dir / "u") + "\"" + why);
    EXPECT_EQ(positioned,
              "Only wrote 10000 bytes out of 12000 to file \"" + (dir / "p") + "\"" + why);
    EXPECT_EQ(buffered, "Only able to write 1000 bytes of 2000 bytes at offset 9000 of file \"" +
                            (dir / "b") + "\"" + why);
}

TEST(KqIOProxy, ProxiesWalkOneStreamEachAtItsOwnPosition)
{
    ScratchDir dir;
    const std::string bytes = Pattern(200, 8);
    WriteWholeFile(dir / "f", bytes);
    KqIO file((dir / "f").c_str(), KQIO_READ | KQIO_WRITE);
    file.Seek64Absolute(50);
    KqIOProxy first(file, 0), second(file, 100);
    char got[10];
    first.Read(got, 10, true);
    EXPECT_EQ(std::string(got, 10), bytes.substr(0, 10));
    second.Read(got, 10, true);
    EXPECT_EQ(std::string(got, 10), bytes.substr(100, 10));
    EXPECT_EQ(first.Tell64(), 10);
    EXPECT_EQ(second.Tell64(), 110);
    // Both proxies have read through the stream, at 0 and at 100, yet it still stands where it was
    // put before they were made.
    EXPECT_EQ(file.Tell64(), 50);

    second.Write("ABCD", 4);
    EXPECT_EQ(second.Tell64(), 114);
    file.Seek64Absolute(110);
    file.Read(got, 4, true);
    EXPECT_EQ(std::string(got, 4), "ABCD");

    KqIOProxy third(file, 4);
    // 4 - 8 gives -4 and the proxy accepts it, while the buffered stream refuses such a move with
    // an error.
    EXPECT_EQ(third.Seek64FromCurrent(-8), -4);
    EXPECT_EQ(third.Seek64FromEnd(-1), 199);
    EXPECT_FALSE(third.GetIsEOF());
    third.Seek64Absolute(200);
    EXPECT_TRUE(third.GetIsEOF());

    KqIO other((dir / "f").c_str(), KQIO_READ);
    KqIOProxy elsewhere(other, 7);
    // Exchanges the stream as well as the position: the first proxy now stands at 7 on the
    // read-only stream, and the other takes over position 10 on the writable one.
    first.Swap(elsewhere);
    EXPECT_EQ(first.Tell64(), 7);
    EXPECT_EQ(elsewhere.Tell64(), 10);
    EXPECT_EQ(first.GetOpenFlags(), KQIO_READ);
    EXPECT_EQ(elsewhere.GetOpenFlags(), KQIO_READ | KQIO_WRITE);
}

} // namespace
