/*
 * Exercises the file, lock, mapping, temporary file and clock calls of the os layer against the
 * real system. The file tests share a fixture that gives each test its own scratch folder, and
 * they hand descriptors from one os call to the next, closing them at the end. Several tests
 * compare the os layer with a direct system call such as stat, mincore or open. Two of them change
 * state of the whole process, the TMPDIR variable and the umask, and put it back afterwards.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/OsFile.h"
#include "platform/os/OsMapping.h"
#include "platform/os/OsRangeLock.h"
#include "platform/os/OsTempFile.h"
#include "platform/os/OsTime.h"
#include "tests/support/ScratchDir.h"

namespace {

class OsFiles : public ::testing::Test
{
protected:
    void SetUp() override { m_dir = m_scratch.Path().string() + "/"; }

    // Creates the file with these bytes and answers a descriptor open for writing, which the
    // caller must close. The stream is a temporary that is destroyed at the end of its statement,
    // so the bytes are in the file before it is opened again.
    int OpenWith(const std::string &name, const std::string &bytes)
    {
        std::ofstream(m_dir + name, std::ios::binary) << bytes;
        os::OpenMode mode;
        mode.write = true;
        return os::OpenFile(m_dir + name, mode);
    }

    ScratchDir m_scratch{"osfiles"};
    // Ends in a slash, so tests append a file name directly.
    std::string m_dir;
};

TEST_F(OsFiles, ErrorsAreSortedByWhatWentWrong)
{
    struct Case
    {
        int error;
        os::ErrorKind kind;
    };
    const Case cases[] = {{ENOENT, os::ErrorKind::Missing},
                          {ENOTDIR, os::ErrorKind::Missing},
                          {EMFILE, os::ErrorKind::TooManyOpenFiles},
                          {ENFILE, os::ErrorKind::TooManyOpenFiles},
                          {EACCES, os::ErrorKind::NoPermission},
                          {EROFS, os::ErrorKind::NoPermission},
                          {EIO, os::ErrorKind::Other}};
    for (const Case &c : cases) {
        // LastErrorKind reads errno, so nothing that could change it may come between this line
        // and the check.
        errno = c.error;
        EXPECT_EQ(os::LastErrorKind(), c.kind) << c.error;
    }
    EXPECT_EQ(os::OpenFile(m_dir + "missing", os::OpenMode{}), -1);
    EXPECT_EQ(os::LastErrorKind(), os::ErrorKind::Missing);
}

TEST_F(OsFiles, PositionedTransfersLeaveThePositionAlone)
{
    int fd = OpenWith("f", "0123456789");
    ASSERT_GE(fd, 0);
    char got[4] = {};
    // Position 2 is the mark: the reads and the write at explicit offsets below must leave it
    // there, as the seek by 0 from the current position confirms.
    EXPECT_EQ(os::SeekFile(fd, 2, os::SeekFrom::Start), 2);
    EXPECT_EQ(os::ReadAt(fd, got, 4, 6), 4);
    EXPECT_EQ(std::string(got, 4), "6789");
    // Only bytes 8 and 9 are left, so a request for 4 gives 2.
    EXPECT_EQ(os::ReadAt(fd, got, 4, 8), 2);
    // The write starts two bytes past the end of the 10-byte file, which therefore grows to 12 + 2
    // = 14.
    EXPECT_EQ(os::WriteAt(fd, "ab", 2, 12), 2);
    EXPECT_EQ(os::SeekFile(fd, 0, os::SeekFrom::Current), 2);
    EXPECT_EQ(os::FileSize(fd), 14);
    EXPECT_EQ(os::ReadFile(fd, got, 4), 4);
    EXPECT_EQ(std::string(got, 4), "2345");
    EXPECT_TRUE(os::SetFileSize(fd, 3));
    EXPECT_EQ(os::SeekFile(fd, 0, os::SeekFrom::End), 3);
    EXPECT_EQ(os::ReadFile(fd, got, 4), 0);
    EXPECT_TRUE(os::CloseFile(fd));
}

TEST_F(OsFiles, NamedFiles)
{
    ::close(OpenWith("a", "first"));
    ::close(OpenWith("b", "second"));
    ASSERT_EQ(::link((m_dir + "a").c_str(), (m_dir + "link").c_str()), 0);
    // A hard link gives one file two names, and the extra "./" makes the paths differ as text too,
    // so only the file's identity can match them.
    EXPECT_TRUE(os::SameFile(m_dir + "a", m_dir + "./link"));
    EXPECT_FALSE(os::SameFile(m_dir + "a", m_dir + "b"));
    EXPECT_FALSE(os::SameFile(m_dir + "a", m_dir + "missing"));

    // The destination comes first: "a" takes the name "b", replacing "second", so "b" then has the
    // 5 bytes of "first".
    EXPECT_TRUE(os::RenameFile(m_dir + "b", m_dir + "a"));
    EXPECT_EQ(os::PathFileSize(m_dir + "b"), 5);
    EXPECT_FALSE(os::PathExists(m_dir + "a"));
    EXPECT_TRUE(os::RemoveFile(m_dir + "b"));
    EXPECT_EQ(os::PathFileSize(m_dir + "b"), -1);
}

// Both descriptors belong to this one process, so the locks must be owned by each open of the
// file; locks owned by the process would never conflict here.
TEST_F(OsFiles, RangeLocksConflictBetweenTwoOpensOfOneFile)
{
    int first = OpenWith("f", std::string(100, 'x'));
    os::OpenMode mode;
    mode.write = true;
    int second = os::OpenFile(m_dir + "f", mode);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    using M = os::RangeLockMode;
    using R = os::RangeLockResult;

    // Length 0 locks from byte 10 without an end, which is why byte 1000000 is busy although the
    // file has 100 bytes. Bytes 0 to 9 stay free for the other open.
    EXPECT_EQ(os::SetRangeLock(first, M::Exclusive, 10, 0, false), R::Granted);
    EXPECT_EQ(os::SetRangeLock(second, M::Shared, 1000000, 1, false), R::Busy);
    EXPECT_EQ(os::SetRangeLock(second, M::Exclusive, 0, 10, false), R::Granted);
    // A new mode replaces the old one over its range.
    EXPECT_EQ(os::SetRangeLock(first, M::Shared, 10, 0, false), R::Granted);
    EXPECT_EQ(os::SetRangeLock(second, M::Shared, 50, 1, false), R::Granted);
    EXPECT_EQ(os::SetRangeLock(second, M::Exclusive, 60, 1, false), R::Busy);
    EXPECT_EQ(os::SetRangeLock(first, M::Unlocked, 10, 0, false), R::Granted);
    EXPECT_EQ(os::SetRangeLock(second, M::Exclusive, 60, 1, false), R::Granted);

    // A read-only open cannot hold an exclusive lock.
    int reader = os::OpenFile(m_dir + "f", os::OpenMode{});
    // The second open still holds bytes 0 to 9, yet the answer must be Failed and not Busy:
    // waiting would not help a read-only open.
    EXPECT_EQ(os::SetRangeLock(reader, M::Exclusive, 0, 1, false), R::Failed);
    for (int fd : {first, second, reader})
        os::CloseFile(fd);
}

TEST_F(OsFiles, MappingsOfOneFileShareTheirPages)
{
    const int64_t page = os::PageSize();
    ASSERT_GT(page, 0);
    // A power of two shares no bit with the number below it, such as 4096 and 4095.
    EXPECT_EQ(page & (page - 1), 0);
    int fd = OpenWith("m", std::string(static_cast<size_t>(2 * page), 'x'));
    // This view starts at the file's second page, so its byte 1 is byte page + 1 of the view of
    // the whole file.
    char *a = static_cast<char *>(os::MapFile(fd, page, static_cast<size_t>(page), true));
    char *b = static_cast<char *>(os::MapFile(fd, 0, static_cast<size_t>(2 * page), false));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::memcpy(a + 1, "shared", 6);
    EXPECT_EQ(std::string(b + page + 1, 6), "shared");
    EXPECT_TRUE(os::SyncMapping(a, static_cast<size_t>(page)));
    char got[6];
    EXPECT_EQ(os::ReadAt(fd, got, 6, page + 1), 6);
    EXPECT_EQ(std::string(got, 6), "shared");
    EXPECT_TRUE(os::UnmapFile(a, static_cast<size_t>(page)));
    EXPECT_TRUE(os::UnmapFile(b, static_cast<size_t>(2 * page)));
    // A mapping must start on a page boundary, so offset 1 is turned down.
    EXPECT_EQ(os::MapFile(fd, 1, 10, false), nullptr);
    os::CloseFile(fd);
}

TEST(OsMemory, PrefaultingSuppliesTheWholePagesInsideTheRange)
{
    const auto page = static_cast<size_t>(os::PageSize());
    const size_t pages = 16;
    void *block = ::mmap(nullptr, (pages + 1) * page, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    // Draws one character for each page, '#' when the low bit that mincore sets says it is in
    // memory.
    auto resident = [&] {
        std::vector<unsigned char> in(pages + 1);
        EXPECT_EQ(::mincore(block, (pages + 1) * page, in.data()), 0);
        std::string shown;
        for (unsigned char b : in)
            shown += (b & 1) ? '#' : '.';
        return shown;
    };
    // Fresh anonymous memory has no pages until it is touched.
    EXPECT_EQ(resident(), std::string(pages + 1, '.'));
    // Starting 100 bytes in, a range of 16 pages ends 100 bytes into the 17th, so 15 whole pages
    // lie inside.
    char *start = static_cast<char *>(block) + 100;
    // A range holding no whole page asks for none.
    EXPECT_FALSE(os::PrefaultForWriting(start, page - 200));
    if (!os::PrefaultForWriting(start, pages * page))
        GTEST_SKIP() << "this system supplies no pages ahead";
    // The first and the last pages are only partly inside.
    EXPECT_EQ(resident(), "." + std::string(pages - 1, '#') + ".");
    ::munmap(block, (pages + 1) * page);
}

TEST_F(OsFiles, TemporaryFilesLieInTheTemporaryDirectory)
{
    const char *saved = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer that getenv gave.
    std::string savedValue = saved ? saved : "";
    ::setenv("TMPDIR", m_dir.substr(0, m_dir.size() - 1).c_str(), 1);
    EXPECT_EQ(os::TempDirectory(), m_dir);
    ::setenv("TMPDIR", "", 1);
    // An empty variable counts as unset.
    EXPECT_EQ(os::TempDirectory(), "/tmp/");
    if (saved)
        ::setenv("TMPDIR", savedValue.c_str(), 1);
    else
        ::unsetenv("TMPDIR");

    std::string first, second;
    ASSERT_TRUE(os::CreateTempFile(m_dir, "pre", first));
    ASSERT_TRUE(os::CreateTempFile(m_dir, "pre", second));
    EXPECT_NE(first, second);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(first.rfind(m_dir + "pre", 0), 0u);
    EXPECT_EQ(os::PathFileSize(first), 0);
    EXPECT_FALSE(os::CreateTempFile(m_dir + "none", "pre", first));
}

// A file saved beside its name and renamed is made by mkstemp, which gives
// its owner alone the right to read it. A new file must end up as any new
// file would under the umask; a replaced one keeps the old file's mode.
TEST_F(OsFiles, SavedFilesTakeTheModeOfANewFileOrOfTheFileTheyReplace)
{
    const mode_t saved = ::umask(022);
    // The last mask leaves 0666 & ~0277 = 0400, a file that even its owner may not write.
    for (mode_t mask : {mode_t(022), mode_t(077), mode_t(002), mode_t(0), mode_t(0277)}) {
        SCOPED_TRACE(mask);
        ::umask(mask);
        const std::string plain = m_dir + "plain";
        // The system itself applies the umask here, which gives the expected mode without
        // computing it.
        const int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        ASSERT_GE(fd, 0);
        ::close(fd);
        struct stat expected;
        ASSERT_EQ(::stat(plain.c_str(), &expected), 0);
        ASSERT_TRUE(os::RemoveFile(plain));

        std::string written;
        ASSERT_TRUE(os::CreateTempFile(m_dir, "new", written));
        // The plain file is gone by now, so this must be the mode of a new file.
        EXPECT_EQ(os::ReplacementMode(plain), expected.st_mode & 07777);
        ASSERT_TRUE(os::GiveReplacementMode(written, plain));
        ASSERT_TRUE(os::RenameFile(plain, written));
        struct stat made;
        ASSERT_EQ(::stat(plain.c_str(), &made), 0);
        EXPECT_EQ(made.st_mode & 07777, expected.st_mode & 07777);

        // None of the masks turns 0666 into 0640, so finding it after the rename proves that it
        // came from the old file.
        ASSERT_EQ(::chmod(plain.c_str(), 0640), 0);
        ASSERT_TRUE(os::CreateTempFile(m_dir, "again", written));
        ASSERT_TRUE(os::GiveReplacementMode(written, plain));
        ASSERT_TRUE(os::RenameFile(plain, written));
        ASSERT_EQ(::stat(plain.c_str(), &made), 0);
        EXPECT_EQ(made.st_mode & 07777, 0640u);
        ASSERT_TRUE(os::RemoveFile(plain));
    }
    ::umask(saved);
    EXPECT_FALSE(os::GiveReplacementMode(m_dir + "missing", m_dir + "plain"));
}

TEST(OsTime, TheClockIsUtcAndTheSystemHasAName)
{
    std::time_t before = std::time(nullptr);
    os::SystemTime now = os::CurrentTimeUtc();
    std::tm parts{};
    parts.tm_year = now.year - 1900;
    parts.tm_mon = now.month - 1;
    parts.tm_mday = now.day;
    parts.tm_hour = now.hour;
    parts.tm_min = now.minute;
    parts.tm_sec = now.second;
    // timegm reads the fields as UTC, whereas mktime would apply the local zone and hide a clock
    // given in local time.
    std::time_t read = ::timegm(&parts);
    EXPECT_GE(read, before);
    // The slack allows for a slow run between the two readings.
    EXPECT_LE(read, before + 5);
    EXPECT_GE(now.milliseconds, 0);
    EXPECT_LT(now.milliseconds, 1000);

    os::SystemVersion version;
    ASSERT_TRUE(os::GetSystemVersion(version));
    EXPECT_EQ(version.name, "Linux");
    EXPECT_FALSE(version.release.empty());
}

} // namespace
