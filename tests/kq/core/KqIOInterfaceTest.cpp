/*
 * Runs the static file operations of KqIOInterface, and the 32-bit seeks KqIO offers, on real
 * files, and compares the resulting bytes, positions and error texts. Each test makes its own
 * scratch directory, fills files with WriteWholeFile, acts through KqIO or KqIOInterface, and
 * reads the result back independently. Small subclasses count seeks or stop a copy, and a hook on
 * the lock call stages a race. The umask, the descriptor limit and that hook belong to the whole
 * process, so the tests that change them put them back before they end.
 */
#include "tests/support/KqMessage.h"
#include "kq/core/KqIOInterface.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kq/core/KqException.h"
#include "kq/core/KqFileOpenFailedException.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqIOCanceledException.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqString.h"
#include "platform/os/testing/OsFault.h"
#include "tests/kq/core/IOTestFiles.h"

// gcc names AddressSanitizer builds with a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The __has_feature test stands in an #if of its own because a compiler without it could not parse
// the expression, even behind a defined() on the same line.
#define ADDRESS_SANITIZED 1
#endif
#endif

namespace {

// Counts the seeks it passes on, so that a 32-bit seek is seen to make one.
class CountingIO : public KqIO
{
public:
    using KqIO::KqIO;
    // The qualified call runs the base's seek directly. Should a base seek ever go through another
    // of these virtual functions, it would be counted twice and the test would show it.
    void Seek64Absolute(nativeint position) override
    {
        ++seeks;
        KqIO::Seek64Absolute(position);
    }
    nativeint Seek64FromCurrent(nativeint distance) override
    {
        ++seeks;
        return KqIO::Seek64FromCurrent(distance);
    }
    nativeint Seek64FromEnd(nativeint distance) override
    {
        ++seeks;
        return KqIO::Seek64FromEnd(distance);
    }
    int seeks = 0;
};

TEST(KqIOInterfaceSeek, ThirtyTwoBitSeeksMakeOneSeekEach)
{
    ScratchDir dir;
    WriteWholeFile(dir / "f", std::string(100, 'x'));
    struct Case
    {
        int32_t start, distance;
        int whence;
        int32_t result;
    };
    // The file is 100 bytes long, and whence 0, 1 and 2 count from the start, the current position
    // and the end. So {50, -20, 1} gives 50 - 20 = 30, and {0, 5, 2} gives 100 + 5 = 105, a
    // position past the end, which is allowed.
    const Case cases[] = {{50, 0, 0, 0},    {50, 30, 0, 30},  {50, 10, 1, 60},
                          {50, -20, 1, 30}, {50, -10, 2, 90}, {0, 5, 2, 105}};
    for (const Case &c : cases) {
        CountingIO file((dir / "f").c_str(), KQIO_READ);
        file.Seek64Absolute(c.start);
        // Forgets the seek that set the starting position, so that only those made by Seek() are
        // counted.
        file.seeks = 0;
        EXPECT_EQ(file.Seek(c.distance, c.whence), c.result) << c.distance << "," << c.whence;
        EXPECT_EQ(file.seeks, 1);
        EXPECT_EQ(file.Tell(), c.result);
    }
    CountingIO file((dir / "f").c_str(), KQIO_READ);
    file.Seek64Absolute(7);
    // A bad whence must be refused before anything moves: the position is still 7 afterwards.
    EXPECT_EQ(MessageOf([&] { file.Seek(5, 3); }), "Invalid value for 'iWhence': 3");
    EXPECT_EQ(file.Tell64(), 7);
}

TEST(KqIOInterfaceSeek, ValuesBeyondThirtyTwoBitsAreRefused)
{
    // Both ends of the signed 32-bit range still pass; 2147483648, one above the upper end, is the
    // first positive value refused.
    EXPECT_EQ(KqIOInterface::GetLongRepresentationOfNativeint(2147483647), 2147483647);
    EXPECT_EQ(KqIOInterface::GetLongRepresentationOfNativeint(-2147483648LL), INT32_MIN);
    EXPECT_EQ(MessageOf([] { KqIOInterface::GetLongRepresentationOfNativeint(2147483648LL); }),
              "64-bit value 2147483648 is not representable in 32 bits (signed long).");

    ScratchDir dir;
    KqIO file((dir / "f").c_str(), KQIO_READ | KQIO_WRITE | KQIO_CREATE);
    file.Seek64Absolute(3000000000LL);
    EXPECT_EQ(MessageOf([&] { file.Tell(); }), "The file position is not representable in a long "
                                               "int (32 bits, signed).  Use \"Tell64()\".");
    // Moving by 0 from the current position changes nothing, yet it throws, because the position
    // it would have to return does not fit.
    EXPECT_EQ(MessageOf([&] { file.Seek(0, 1); }),
              "The resulting position (3000000000) is not representable in a long int (32 bits, "
              "signed).  Use "
              "\"Seek64\"().");
    // One byte written at 3000000000 makes the file 3000000001 bytes long. The gap before it is
    // never written, so on file systems with sparse files the test needs hardly any disk space.
    file.Write("x", 1);
    file.Flush();
    EXPECT_EQ(MessageOf([&] { file.GetFileSize(); }),
              "File size, 3000000001, is not representable in 32 bits (signed long).");
}

TEST(KqIOInterfaceCopyBlock, OverlappingRangesAreMovedIntact)
{
    // Each byte's value is its offset, so a byte moved to the wrong place or overwritten too early
    // shows up in the comparison.
    auto bytes = [](int from, int to) {
        std::string s;
        for (int i = from; i < to; ++i)
            s += static_cast<char>(i);
        return s;
    };
    struct Case
    {
        const char *name;
        std::string initial;
        nativeint destination, source, count;
        std::string expected;
    };
    const std::string big = Pattern(20000, 5);
    // Where the destination lies inside the source range, as in 0..19 moved to 10..29, the later
    // bytes have to be read before they are overwritten. The larger rows do the same over more
    // than one block of 8192 bytes: 19999 is two blocks and 3615 bytes. In the last row only the 5
    // bytes from 25 to 29 exist, so bytes 5 to 29 of the file stay as they were.
    const std::vector<Case> cases = {
        {"forward overlap", bytes(0, 30), 10, 0, 20, bytes(0, 10) + bytes(0, 20)},
        {"backward overlap", bytes(0, 30), 0, 10, 20, bytes(10, 30) + bytes(20, 30)},
        {"nothing to move", bytes(0, 30), 5, 5, 20, bytes(0, 30)},
        {"exactly one block", big, 100, 0, 8192,
         big.substr(0, 100) + big.substr(0, 8192) + big.substr(8292)},
        {"several blocks backwards", big, 1, 0, 19999, big.substr(0, 1) + big.substr(0, 19999)},
        {"several blocks forwards", big, 0, 3, 19997, big.substr(3) + big.substr(19997)},
        {"a source that ends early writes only what it had", bytes(0, 30), 0, 25, 10,
         bytes(25, 30) + bytes(5, 30)},
    };
    ScratchDir dir;
    for (const Case &c : cases) {
        WriteWholeFile(dir / "f", c.initial);
        KqIO file((dir / "f").c_str(), KQIO_READ | KQIO_WRITE);
        KqIOInterface::CopyBlock(file, c.destination, c.source, c.count);
        // Closed before the comparison, so that no written bytes are still held in the KqIO when
        // the file is read back.
        file.Close();
        EXPECT_EQ(ReadWholeFile(dir / "f"), c.expected) << c.name;
    }
}

// Says stop after a number of questions.
class StoppingProgress : public KqNullProgress
{
public:
    explicit StoppingProgress(int answers) : m_answers(answers) {}
    // The counter is compared before it is lowered: with 1 answer the first question gets yes and
    // each later one no.
    bool GetContinue() override { return m_answers-- > 0; }

private:
    int m_answers;
};

TEST(KqIOInterfaceCopyBlock, ToAnotherFileWithProgress)
{
    ScratchDir dir;
    const std::string source = Pattern(20000, 9);
    WriteWholeFile(dir / "from", source);
    KqIO from((dir / "from").c_str(), KQIO_READ);
    KqIO to((dir / "to").c_str(), KQIO_READ | KQIO_WRITE | KQIO_CREATE);

    // The destination offset comes before the source offset. From byte 100 the source has 19900
    // bytes, fewer than the 19950 asked for, so the target ends at 10 + 19900 = 19910, its first
    // 10 bytes being zeros.
    KqIOInterface::CopyBlockToFile(from, to, 10, 100, 19950, KqGlobalNullProgress);
    to.Flush();
    // Past the source's end nothing is written.
    EXPECT_EQ(ReadWholeFile(dir / "to"), std::string(10, '\0') + source.substr(100));

    // The first question is answered yes and the second no, by which time two blocks have been
    // copied: 20000 - 2 * 8192 = 3616 bytes remain, the number in the message.
    StoppingProgress progress(1);
    try {
        KqIOInterface::CopyBlockToFile(from, to, 0, 0, 20000, progress);
        FAIL() << "the copy went on";
    } catch (KqIOCanceledException &error) {
        EXPECT_STREQ(error.GetMessage(), "Block copy canceled; 3616 bytes remained to be copied");
        EXPECT_EQ(error.GetLevel(), 3);
    }
}

TEST(KqIOInterfaceFiles, CopyLeavesExactlyTheSourceBytes)
{
    ScratchDir dir;
    const std::string source = Pattern(30000, 2);
    WriteWholeFile(dir / "a", source);
    WriteWholeFile(dir / "b", std::string(50000, 'z'));
    // The destination is the first argument. It starts out longer than the source, so the copy
    // also has to cut off the 20000 bytes left beyond the source's end.
    KqIOInterface::Copy((dir / "b").c_str(), (dir / "a").c_str(), KqGlobalNullProgress);
    EXPECT_EQ(ReadWholeFile(dir / "b"), source);
    KqIOInterface::Copy((dir / "new").c_str(), (dir / "a").c_str(), KqGlobalNullProgress);
    EXPECT_EQ(ReadWholeFile(dir / "new"), source);
}

TEST(KqIOInterfaceFiles, CopyOntoItselfIsRefusedAndKeepsTheFile)
{
    ScratchDir dir;
    WriteWholeFile(dir / "a", "precious");
    ASSERT_EQ(::link((dir / "a").c_str(), (dir / "hard-link").c_str()), 0);
    // Comparing names would catch only the first of these; "./a" and the hard link are other names
    // of the same file, and emptying the destination would destroy the source.
    for (const char *other : {"a", "./a", "hard-link"}) {
        std::string destination = dir / other;
        EXPECT_EQ(MessageOf([&] {
                      KqIOInterface::Copy(destination.c_str(), (dir / "a").c_str(),
                                          KqGlobalNullProgress);
                  }),
                  "Cannot copy file \"" + (dir / "a") + "\" onto itself (\"" + destination + "\")");
    }
    EXPECT_EQ(ReadWholeFile(dir / "a"), "precious");
}

TEST(KqIOInterfaceFiles, RenameReplacesAnExistingTarget)
{
    ScratchDir dir;
    WriteWholeFile(dir / "old", "new content");
    WriteWholeFile(dir / "target", "old content");
    // As with Copy(), the destination comes first: "old" takes the name "target".
    KqIOInterface::Rename((dir / "target").c_str(), (dir / "old").c_str());
    EXPECT_EQ(ReadWholeFile(dir / "target"), "new content");
    EXPECT_FALSE(KqIOInterface::Exists((dir / "old").c_str()));
}

TEST(KqIOInterfaceFiles, RenameAcrossFileSystemsCopiesAndDeletes)
{
    struct stat tmp, shm;
    ScratchDir dir;
    // Both stat calls must succeed before the device numbers are compared. With equal devices a
    // plain rename would do, and the copying path would go untested.
    if (::stat((dir / "").c_str(), &tmp) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        tmp.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second file system to rename across";
    // The target lies outside the scratch directory, so the test unlinks it itself; the process id
    // keeps runs at the same time from sharing the name.
    std::string target = "/dev/shm/kqio-rename-" + std::to_string(::getpid());
    WriteWholeFile(dir / "old", "moved");
    KqIOInterface::Rename(target.c_str(), (dir / "old").c_str());
    EXPECT_EQ(ReadWholeFile(target), "moved");
    EXPECT_FALSE(KqIOInterface::Exists((dir / "old").c_str()));
    ::unlink(target.c_str());
}

TEST(KqIOInterfaceFiles, CreateDeleteExistsAndSize)
{
    ScratchDir dir;
    const std::string path = dir / "f";
    WriteWholeFile(path, "12345");
    EXPECT_TRUE(KqIOInterface::Exists(path.c_str()));
    EXPECT_EQ(KqIOInterface::GetFileSize(path.c_str()), 5u);
    // Creating over an existing file empties it.
    KqIOInterface::Create(path.c_str());
    EXPECT_EQ(ReadWholeFile(path), "");
    KqIOInterface::Delete(path.c_str());
    EXPECT_FALSE(KqIOInterface::Exists(path.c_str()));
    // A missing file has size 0, just like an empty one, so only Exists() can tell the two apart.
    // Deleting what is already gone is no error either.
    EXPECT_EQ(KqIOInterface::GetFileSize(path.c_str()), 0u);
    EXPECT_NO_THROW(KqIOInterface::Delete(path.c_str()));

    EXPECT_FALSE(KqIOInterface::CanOpen(path.c_str(), KQIO_READ));
    // With KQIO_CREATE the question has a lasting effect: the file exists afterwards.
    EXPECT_TRUE(KqIOInterface::CanOpen(path.c_str(), KQIO_WRITE | KQIO_CREATE));
    EXPECT_TRUE(KqIOInterface::Exists(path.c_str()));

    // A directory cannot be removed as a file: it is still there afterwards.
    ::mkdir((dir / "sub").c_str(), 0700);
    EXPECT_THROW(KqIOInterface::Delete((dir / "sub").c_str()), KqFileOpenFailedException);
}

TEST(KqIOInterfaceFiles, OpenFailuresNameTheirReason)
{
    ScratchDir dir;
    WriteWholeFile(dir / "f", "x");
    // Root may open a file whatever its mode, so the refusal can only be seen as another user.
    if (::geteuid() != 0) {
        ::chmod((dir / "f").c_str(), 0);
        EXPECT_EQ(MessageOf([&] { KqIO((dir / "f").c_str(), KQIO_READ); }),
                  "Error in opening file '" + (dir / "f") + "'.  Permission denied.");
        ::chmod((dir / "f").c_str(), 0600);
    }
#ifndef ADDRESS_SANITIZED
    // The sanitizers' runtime needs descriptors of its own to check the
    // objects it meets, so this row runs only in the normal build.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit none = saved;
    // Only the soft limit is lowered, which an ordinary process may raise again up to its hard
    // limit. Descriptors already open keep working.
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    // The message is kept and compared only after the limit is back, so that reporting a failure
    // can open files again.
    std::string message = MessageOf([&] { KqIO((dir / "f").c_str(), KQIO_READ); });
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(message, "Error in opening file '" + (dir / "f") + "'.  Too many open files.");
#endif
    // Here "f" is a regular file used as a directory. The system's error for that is ENOTDIR, but
    // the text expected is that of a missing file.
    EXPECT_EQ(MessageOf([&] { KqIO((dir / "f/x").c_str(), KQIO_READ); }),
              "Error in opening file '" + (dir / "f/x") + "'.  No such file or directory.");
}

TEST(KqIOInterfaceFiles, TemporaryFilesAreCreatedEmptyWithTheirPrefix)
{
    ScratchDir dir;
    KqString name;
    std::string path = KqIOInterface::GetTempFileName(name, (dir / "").c_str(), "kq");
    EXPECT_EQ(path, std::string(name.GetCString()));
    // Searching backwards from position 0 can match only at the very start, so this tests for the
    // prefix.
    EXPECT_EQ(path.rfind(dir / "kq", 0), 0u) << path;
    EXPECT_TRUE(KqIOInterface::Exists(path.c_str()));
    EXPECT_EQ(ReadWholeFile(path), "");

    // The first file still exists, so the same directory and prefix have to yield another name.
    KqString second;
    KqIOInterface::GetTempFileName(second, (dir / "").c_str(), "kq");
    EXPECT_NE(std::string(second.GetCString()), path);

    EXPECT_EQ(MessageOf([&] { KqIOInterface::GetTempFileName(name, (dir / "none").c_str(), "kq"); })
                  .rfind("Could not create a temporary file in \"" + (dir / "none") +
                             "\" -- No such file or directory",
                         0),
              0u);
}

// What is saved beside its name goes in its place readable as any new file
// is (here with the umask 022), or as the file it replaces was.
TEST(KqIOInterfaceFiles, PutInPlaceGivesTheModeOfANewOrOfTheReplacedFile)
{
    ScratchDir dir;
    // The umask applies to the whole process, so the old one is kept and restored at the end. With
    // 022 a new file's 0666 becomes 0644.
    const mode_t saved = ::umask(022);
    const std::string target = dir / "saved";
    // In the first round there is no target and the mode is that of a new file. The round ends by
    // setting the target to 0604, which the second round replaces and must carry over to the new
    // content.
    for (mode_t expected : {mode_t(0644), mode_t(0604)}) {
        KqString written;
        KqIOInterface::GetTempFileName(written, (dir / "").c_str(), "kq");
        WriteWholeFile(written.GetCString(), "new");
        KqIOInterface::PutInPlace(target.c_str(), written);
        struct stat info;
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, expected);
        EXPECT_EQ(ReadWholeFile(target), "new");
        EXPECT_FALSE(KqIOInterface::Exists(written));
        ::chmod(target.c_str(), 0604);
    }
    ::umask(saved);
}

// A work file is made under a name, held write locked while its maker lives,
// and put in its place by a rename; the maker's next one may take the same
// name. The clean-up of abandoned work files opens a file it finds, then
// tries its lock: when, between the two, the maker puts the file it found in
// place and makes the next under that name, the lock is had on a file that
// no longer bears it. What goes is only ever the file that was locked.
TEST(KqIOInterfaceFiles, ACleanUpRemovesOnlyTheFileItLocked)
{
    struct Case
    {
        const char *name;
        // Between the clean-up's find and its lock: the maker puts its file
        // in place; with `next`, then makes the next one under the name.
        bool placed;
        bool next;
        // The name holds a file after the clean-up (the next one's).
        bool named;
    };
    // The clean-up runs in every row against the file it finds under the work name; the rows
    // differ in what has become of that name by the time it tries the lock.
    const Case cases[] = {
        {"its maker died: the file goes", false, false, false},
        {"put in place: nothing is left to take", true, false, false},
        {"put in place and the next made: the next stays", true, true, true},
    };
    for (const Case &c : cases) {
        ScratchDir dir;
        const std::string work = dir / "t.txd~shifting";
        const std::string placed = dir / "t.txd~shift";
        KqIO first(work.c_str(), KQIO_READ | KQIO_WRITE | KQIO_CREATE);
        first.Write("old", 3);
        first.Flush();
        // A maker that died left its file unlocked.
        if (c.placed)
            ASSERT_TRUE(first.TryLock(KQLOCK_WRITE, 0, 0)) << c.name;
        else
            first.Close();
        // Declared outside the hook so that the next maker's file stays open and locked through
        // the clean-up and the checks after it.
        KqIO next;
        // The hook runs at the first lock call after it is armed, which is the clean-up's own; the
        // first maker took its lock earlier. This places the rename exactly between find and lock.
        os::ArmCall(os::kFaultLock, 1, [&] {
            if (!c.placed)
                return;
            ASSERT_EQ(::rename(work.c_str(), placed.c_str()), 0);
            // Closing gives up the first maker's lock, so the clean-up can obtain it on the file
            // it opened, which by now bears the placed name.
            first.Close();
            if (!c.next)
                return;
            next.Open(work.c_str(), KQIO_READ | KQIO_WRITE | KQIO_CREATE);
            ASSERT_TRUE(next.TryLock(KQLOCK_WRITE, 0, 0)) << c.name;
        });
        KqIOInterface::RemoveAbandonedFiles(dir.Path().c_str(), "t.txd~shifting");
        // If the clean-up tried no lock, the hook did not run and the row has proved nothing, so
        // that counts as a failure too.
        const bool paused = os::FaultFired();
        os::DisarmFault();
        EXPECT_TRUE(paused) << c.name << ": the clean-up tried no lock";
        EXPECT_EQ(KqIOInterface::Exists(work.c_str()), c.named) << c.name;
        if (c.next) {
            // Exists() would be content with any file under the name; this asks the next maker's
            // open file whether the name is still its own.
            EXPECT_TRUE(next.IsStillNamed()) << c.name << ": the living maker's file was removed";
        }
        if (c.placed) {
            EXPECT_EQ(ReadWholeFile(placed), "old") << c.name;
        }
    }
}

} // namespace
