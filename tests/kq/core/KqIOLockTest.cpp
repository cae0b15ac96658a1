/*
 * Checks the region locks of a file object by probing them from a second object on the same file.
 * Each object keeps a table of regions, told apart by offset and length, each with one mode and a
 * count of levels. Lock() and TryLock() add a level; UnLock() takes one away and returns true once
 * none is left. Where regions overlap, each byte must be held in the strongest mode still wanted
 * there, which the tests probe with Free(). A random run compares this with a simple model, and
 * the last test uses a real child process.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kq/core/KqException.h"
#include "kq/core/KqIO.h"
#include "tests/kq/core/IOTestFiles.h"

namespace {

// Two opens of one file: the system's locks keep them apart as they would
// keep two processes apart, so the second object probes what the first holds.
class KqIOLockTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The file has to exist before the two opens, since neither passes KQIO_CREATE.
        WriteWholeFile(m_path, std::string(1000, 'x'));
        m_holder.Open(m_path.c_str(), KQIO_READ | KQIO_WRITE);
        m_other.Open(m_path.c_str(), KQIO_READ | KQIO_WRITE);
    }

    // Whether the other object could take the region now (it lets go at once).
    bool Free(int mode, nativeint offset, nativeint length)
    {
        if (!m_other.TryLock(mode, offset, length)) {
            // A refused try still leaves an entry in the table of m_other. Without this release, a
            // later probe of the same region in the other mode would raise an exception.
            m_other.UnLock(mode, offset, length);
            return false;
        }
        EXPECT_TRUE(m_other.UnLock(mode, offset, length));
        return true;
    }

    // Returns the text of the exception, or a fixed text when none came, so that a missing
    // exception shows up as a plain mismatch.
    std::string Message(const std::function<void()> &action)
    {
        try {
            action();
        } catch (KqException &error) {
            return error.GetMessage();
        }
        return "(nothing raised)";
    }

    ScratchDir m_dir;
    // Made from m_dir, so it must be declared after it.
    std::string m_path = m_dir / "locked.dat";
    KqIO m_holder;
    KqIO m_other;
};

TEST_F(KqIOLockTable, LevelsAreCountedAndTheLastReleaseFreesTheRegion)
{
    m_holder.Lock(KQLOCK_READ, 0, 0);
    m_holder.Lock(KQLOCK_READ, 0, 0);
    EXPECT_TRUE(Free(KQLOCK_READ, 0, 0));
    EXPECT_FALSE(Free(KQLOCK_WRITE, 500, 1));

    // One of two levels is gone, so the region stays locked and the result is false.
    EXPECT_FALSE(m_holder.UnLock(KQLOCK_READ, 0, 0));
    EXPECT_FALSE(Free(KQLOCK_WRITE, 0, 0));
    EXPECT_TRUE(m_holder.UnLock(KQLOCK_READ, 0, 0));
    EXPECT_TRUE(Free(KQLOCK_WRITE, 0, 0));
    // An entry leaves the table together with its last level.
    EXPECT_TRUE(m_holder.GetLockTable().empty());
}

TEST_F(KqIOLockTable, LengthZeroReachesPastTheEndOfTheFile)
{
    m_holder.Lock(KQLOCK_WRITE, 900, 0);
    // The file has 1000 bytes, yet byte 5000000 is locked too, as length 0 sets no upper bound.
    // Byte 899 lies just before the region.
    EXPECT_FALSE(Free(KQLOCK_READ, 5000000, 1));
    EXPECT_TRUE(Free(KQLOCK_READ, 899, 1));
}

TEST_F(KqIOLockTable, ReleasingOneOfTwoOverlappingRangesKeepsTheOther)
{
    m_holder.Lock(KQLOCK_WRITE, 0, 100);
    m_holder.Lock(KQLOCK_WRITE, 50, 100);
    EXPECT_EQ(m_holder.GetLockTable().size(), 2u);

    // The regions cover bytes 0 to 99 and 50 to 149. Releasing the first may free only 0 to 49,
    // because the second still needs 50 to 99.
    EXPECT_TRUE(m_holder.UnLock(KQLOCK_WRITE, 0, 100));
    EXPECT_TRUE(Free(KQLOCK_READ, 0, 50));
    EXPECT_FALSE(Free(KQLOCK_READ, 50, 1));
    EXPECT_FALSE(Free(KQLOCK_READ, 99, 1));
    EXPECT_FALSE(Free(KQLOCK_READ, 149, 1));
    EXPECT_TRUE(Free(KQLOCK_READ, 150, 1));
}

TEST_F(KqIOLockTable, AReadLockInsideAWriteLockDoesNotWeakenIt)
{
    m_holder.Lock(KQLOCK_WRITE, 0, 100);
    // Taken in the system just as asked, this would turn bytes 40 to 59 into a shared lock, so the
    // write mode of the outer region has to win.
    m_holder.Lock(KQLOCK_READ, 40, 20);
    EXPECT_FALSE(Free(KQLOCK_READ, 45, 1));
    EXPECT_TRUE(m_holder.UnLock(KQLOCK_READ, 40, 20));
    EXPECT_FALSE(Free(KQLOCK_READ, 45, 1));
    EXPECT_TRUE(m_holder.UnLock(KQLOCK_WRITE, 0, 100));
    EXPECT_TRUE(Free(KQLOCK_WRITE, 0, 0));
}

TEST_F(KqIOLockTable, ReleasingAWriteRangeLeavesAnOverlappingReadRangeShared)
{
    m_holder.Lock(KQLOCK_READ, 0, 100);
    m_holder.Lock(KQLOCK_WRITE, 50, 100);
    EXPECT_FALSE(Free(KQLOCK_READ, 60, 1));
    // Bytes 50 to 99 fall back from write to read, as the first region still covers them; 100 to
    // 149 have no other holder and become free.
    EXPECT_TRUE(m_holder.UnLock(KQLOCK_WRITE, 50, 100));
    EXPECT_TRUE(Free(KQLOCK_READ, 60, 1));
    EXPECT_FALSE(Free(KQLOCK_WRITE, 60, 1));
    EXPECT_TRUE(Free(KQLOCK_WRITE, 100, 50));
}

TEST_F(KqIOLockTable, ARefusedOrFailedLockKeepsWhatWasHeldAround)
{
    m_holder.Lock(KQLOCK_READ, 0, 100);
    m_other.Lock(KQLOCK_READ, 50, 10);

    // Widening to a write lock over the other's range is refused as a whole.
    EXPECT_FALSE(m_holder.TryLock(KQLOCK_WRITE, 0, 200));
    // A write probe fails and a read probe succeeds: byte 10 is still held for reading, as before
    // the try.
    EXPECT_FALSE(Free(KQLOCK_WRITE, 10, 1));
    EXPECT_TRUE(Free(KQLOCK_READ, 10, 1));
    // Nobody else held bytes 100 to 199, but a refused try must not keep the part it could have
    // had.
    EXPECT_TRUE(Free(KQLOCK_WRITE, 100, 100));
    // Removes the entry that the refused try left in the table.
    EXPECT_TRUE(m_holder.UnLock(KQLOCK_WRITE, 0, 200));

    // A lock the system cannot take at all raises and leaves the rest held.
    EXPECT_EQ(
        Message([&] { m_holder.Lock(KQLOCK_WRITE, -5, 20); }).rfind("Could not lock file -- ", 0),
        0u);
    // The failed region runs from -5 to 14 and so overlaps the read region. Byte 10 lies in both
    // and must still be held.
    EXPECT_FALSE(Free(KQLOCK_WRITE, 10, 1));
    EXPECT_TRUE(m_holder.UnLock(KQLOCK_WRITE, -5, 20));

    m_other.UnLock(KQLOCK_READ, 50, 10);
    // The same widening is granted once the other object has let go. After its release, bytes 0 to
    // 99 return to read mode, so the write probe at 99 fails.
    EXPECT_TRUE(m_holder.TryLock(KQLOCK_WRITE, 0, 200));
    EXPECT_TRUE(m_holder.UnLock(KQLOCK_WRITE, 0, 200));
    EXPECT_FALSE(Free(KQLOCK_WRITE, 99, 1));
    EXPECT_TRUE(m_holder.UnLock(KQLOCK_READ, 0, 100));
    EXPECT_TRUE(Free(KQLOCK_WRITE, 0, 0));
}

// Random runs of counted locks on overlapping regions. After every step the
// other object probes single bytes: each must be as free as the strongest
// region the table still holds over it says.
TEST_F(KqIOLockTable, RandomRunsHoldTheStrongestModeOfEveryHeldRange)
{
    struct Region
    {
        nativeint offset, length;
    };
    // The regions overlap, nest, touch or have no end. A region's index is the number shown in the
    // log.
    const Region regions[] = {{0, 100},  {50, 100}, {40, 20}, {0, 0},
                              {120, 30}, {99, 2},   {150, 0}, {0, 50}};
    struct Held
    {
        int mode = 0;
        int count = 0;
    };
    // The fixed seed repeats the same steps every time, so a failure's log can be followed again.
    std::mt19937 random(7);
    for (int run = 0; run < 40 && !HasFailure(); ++run) {
        Held held[std::size(regions)];
        std::string log;
        for (int step = 0; step < 30 && !HasFailure(); ++step) {
            size_t r = random() % std::size(regions);
            const Region &region = regions[r];
            int mode = random() % 2 ? KQLOCK_WRITE : KQLOCK_READ;
            // Two of three choices lock, so levels pile up and several regions tend to be held at
            // once.
            switch (random() % 3) {
            case 0:
            case 1:
                log += " L" + std::to_string(r) + (mode == KQLOCK_WRITE ? "w" : "r");
                // A region held in one mode cannot be locked in the other. The call must raise and
                // change no count, so the model stays as it is.
                if (held[r].count > 0 && held[r].mode != mode) {
                    EXPECT_NE(Message([&] { m_holder.Lock(mode, region.offset, region.length); }),
                              "(nothing raised)");
                } else {
                    // The other object holds nothing between probes, so neither call can be
                    // refused or made to wait.
                    if (random() % 2)
                        m_holder.Lock(mode, region.offset, region.length);
                    else
                        EXPECT_TRUE(m_holder.TryLock(mode, region.offset, region.length));
                    held[r].mode = mode;
                    ++held[r].count;
                }
                break;
            default:
                log += " U" + std::to_string(r);
                // The mode is random here too, since a release need not match it. True is expected
                // for the last level and also for a region that is not held, hence <= 1.
                EXPECT_EQ(m_holder.UnLock(mode, region.offset, region.length), held[r].count <= 1);
                if (held[r].count > 0)
                    --held[r].count;
                break;
            }
            // These are bytes on either side of the regions' edges, and one far out that only the
            // two regions of length 0 reach.
            for (nativeint at :
                 {0, 39, 40, 49, 50, 59, 60, 98, 99, 100, 101, 119, 120, 149, 150, 151, 100000}) {
                // Zero stands for a byte that no held region covers. Taking the maximum needs
                // KQLOCK_WRITE to be greater than KQLOCK_READ, and both above 0. With region 1
                // held for writing and region 2 for reading, byte 49 lies in region 2 alone and
                // can still be read-locked, while byte 50 lies in both and cannot.
                int strongest = 0;
                for (size_t i = 0; i < std::size(regions); ++i) {
                    nativeint end =
                        regions[i].length == 0 ? INT64_MAX : regions[i].offset + regions[i].length;
                    if (held[i].count > 0 && regions[i].offset <= at && at < end)
                        strongest = std::max(strongest, held[i].mode);
                }
                EXPECT_EQ(Free(KQLOCK_WRITE, at, 1), strongest == 0)
                    << "byte " << at << " after" << log;
                EXPECT_EQ(Free(KQLOCK_READ, at, 1), strongest != KQLOCK_WRITE)
                    << "byte " << at << " after" << log;
            }
        }
        // The holder serves all runs, so the remaining levels are released here and the next run
        // starts with an empty table.
        for (size_t i = 0; i < std::size(regions); ++i)
            while (held[i].count-- > 0)
                m_holder.UnLock(held[i].mode, regions[i].offset, regions[i].length);
        EXPECT_TRUE(m_holder.GetLockTable().empty());
    }
}

TEST_F(KqIOLockTable, RegionsOfOtherLengthAreSeparateEntries)
{
    m_holder.Lock(KQLOCK_READ, 100, 50);
    // If the offset alone named a region, this would only add a level to the first entry.
    m_holder.Lock(KQLOCK_READ, 100, 60);
    ASSERT_EQ(m_holder.GetLockTable().size(), 2u);
    EXPECT_EQ(m_holder.GetLockTable()[0]->GetLength(), 50);
    EXPECT_TRUE(m_holder.UnLock(KQLOCK_READ, 100, 60));
    // Byte 149 is still covered by the shorter region, while 150 to 159 belonged to the longer one
    // alone.
    EXPECT_FALSE(Free(KQLOCK_WRITE, 149, 1));
    EXPECT_TRUE(Free(KQLOCK_WRITE, 150, 10));
}

TEST_F(KqIOLockTable, UnlockingWhatIsNotHeld)
{
    // Releasing an unknown region gives true, just like releasing the last level.
    EXPECT_TRUE(m_holder.UnLock(KQLOCK_READ, 10, 10));
    // The mode of a release does not have to match: the region goes.
    m_holder.Lock(KQLOCK_READ, 10, 10);
    EXPECT_TRUE(m_holder.UnLock(KQLOCK_WRITE, 10, 10));
    EXPECT_TRUE(Free(KQLOCK_WRITE, 10, 10));
}

TEST_F(KqIOLockTable, ConflictsAndMisuseAreRefused)
{
    m_holder.Lock(KQLOCK_READ, 0, 0);
    EXPECT_EQ(
        Message([&] { m_holder.Lock(KQLOCK_WRITE, 0, 0); }),
        "Could not establish a WRITE lock of length 0 at offset 0; READ lock already held! (" +
            m_path + ")");

    // A refused try leaves its entry behind until it is released.
    ASSERT_FALSE(m_other.TryLock(KQLOCK_WRITE, 0, 0));
    EXPECT_EQ(
        Message([&] { m_other.Lock(KQLOCK_READ, 0, 0); }),
        "Could not establish a READ lock of length 0 at offset 0; WRITE lock already held! (" +
            m_path + ")");
    // With the leftover write entry gone, the read lock is granted beside the one m_holder has.
    EXPECT_TRUE(m_other.UnLock(KQLOCK_WRITE, 0, 0));
    m_other.Lock(KQLOCK_READ, 0, 0);

    KqIO readOnly(m_path.c_str(), KQIO_READ);
    EXPECT_EQ(Message([&] { readOnly.Lock(KQLOCK_WRITE, 10, 5); }),
              "Could not establish a WRITE lock of length 5 at offset 10; the file is open for "
              "reading only (" +
                  m_path + ")");
    EXPECT_TRUE(readOnly.TryLock(KQLOCK_READ, 10, 5));

    m_holder.Close();
    // Close() also clears the path, so the brackets in the message are empty.
    EXPECT_EQ(Message([&] { m_holder.Lock(KQLOCK_READ, 0, 0); }), "Base lock not setup ()");
}

TEST_F(KqIOLockTable, ClosingReleasesEveryRegion)
{
    m_holder.Lock(KQLOCK_WRITE, 0, 10);
    m_holder.Lock(KQLOCK_WRITE, 5, 10);
    m_holder.Lock(KQLOCK_READ, 100, 0);
    // No UnLock() comes first, so Close() itself must let go of the overlapping regions and the
    // open-ended one.
    m_holder.Close();
    EXPECT_TRUE(Free(KQLOCK_WRITE, 0, 0));
}

// A second process holds a write lock on the whole file until told to go.
TEST(KqIOLockProcesses, AnotherProcessHoldingAWriteLockRefusesTryLock)
{
    ScratchDir dir;
    const std::string path = dir / "shared.dat";
    WriteWholeFile(path, std::string(100, 'x'));

    // The child reports through the first pipe that it has the lock, and waits on the second for
    // leave to go. Index 0 is the reading end, index 1 the writing end.
    int locked[2], release[2];
    ASSERT_EQ(::pipe(locked), 0);
    ASSERT_EQ(::pipe(release), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child ends with _exit(), so it neither runs on into the parent's part of the test nor
    // destroys its copies of the parent's objects.
    if (child == 0) {
        // The exit status tells which step failed: 1 for an exception, 2 for the report, 3 for the
        // wait.
        int status = 0;
        try {
            KqIO file(path.c_str(), KQIO_READ | KQIO_WRITE);
            file.Lock(KQLOCK_WRITE, 0, 0);
            char c = 'L';
            if (::write(locked[1], &c, 1) != 1)
                status = 2;
            // Blocks until the parent writes, which keeps the file open and the lock held.
            if (::read(release[0], &c, 1) != 1)
                status = 3;
        } catch (...) {
            status = 1;
        }
        ::_exit(status);
    }
    char c;
    // Waits for the child's report, so that the tries below meet a lock that is already held.
    ASSERT_EQ(::read(locked[0], &c, 1), 1);

    KqIO file(path.c_str(), KQIO_READ | KQIO_WRITE);
    EXPECT_FALSE(file.TryLock(KQLOCK_READ, 10, 1));
    EXPECT_TRUE(file.UnLock(KQLOCK_READ, 10, 1));
    EXPECT_FALSE(file.TryLock(KQLOCK_WRITE, 0, 0));
    // Clears the refused entry, as the same region is locked again below and its levels are
    // counted there.
    EXPECT_TRUE(file.UnLock(KQLOCK_WRITE, 0, 0));

    ASSERT_EQ(::write(release[1], "G", 1), 1);
    int status = -1;
    // Once this returns the child has ended, so the next try cannot run into its lock.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The child's locks went with its file.
    EXPECT_TRUE(file.TryLock(KQLOCK_WRITE, 0, 0));
    // A waiting lock on a region the file itself holds only counts a level.
    file.Lock(KQLOCK_WRITE, 0, 0);
    // TryLock() and Lock() made two levels, so only the second release gives true.
    EXPECT_FALSE(file.UnLock(KQLOCK_WRITE, 0, 0));
    EXPECT_TRUE(file.UnLock(KQLOCK_WRITE, 0, 0));
    for (int fd : {locked[0], locked[1], release[0], release[1]})
        ::close(fd);
}

} // namespace
