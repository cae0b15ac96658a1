// A reader that opens a fixed-column file again and again while another
// process appends to it, through one writer object, with and without the
// write lock around its appends: the writer's buffer and the system's page
// writes reach the file part of a line at a time, and that part line at the
// end is a line being written, not one cut short. No open is refused, each
// counts only whole lines, and each reads its last record right. The same
// part line in a file that no open writes is refused, naming the line; and
// a writer killed between its writes leaves whole lines that the next open
// reads.
//
// The appends number 200,000 (20,000 under the sanitizers);
// PERLIX_APPEND_RECORDS sets another count for a longer run.
#include "IndexTestFiles.h"

#include "kq/core/KqIO.h"
#include "kq/file/KqFileRecord.h"
#include "platform/os/testing/OsFault.h"
#include "tests/support/FaultSweep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using indextest::Field;

namespace {
// The other tests of the library share one anonymous namespace in a unity
// build; this file's helpers live in one of their own.
namespace appendreader {

// Records of 40 bytes: a key that numbers them and a text.
const std::vector<Field> kFields = {{"k", 'A', 8, false}, {"v", 'A', 32, false}};
constexpr int32_t kFirstRecords = 10;
constexpr int32_t kLineLength = 42;

int32_t AppendCount()
{
    if (const char *text = std::getenv("PERLIX_APPEND_RECORDS")) {
        const long count = std::strtol(text, nullptr, 10);
        if (count > 0)
            return static_cast<int32_t>(count);
    }
    return ThinSweeps() ? 20000 : 200000;
}

std::string Key(int32_t number)
{
    char key[16];
    std::snprintf(key, sizeof key, "%08d", static_cast<int>(number));
    return key;
}

// The file's first records, numbered 1 on.
std::string Lay(const ScratchDir &scratch, const std::string &name)
{
    std::vector<std::vector<std::string>> rows;
    for (int32_t n = 1; n <= kFirstRecords; ++n)
        rows.push_back({Key(n), "first record " + std::to_string(n)});
    return indextest::WriteTextFile(scratch, name, kFields, rows);
}

// Appends records numbered on from the file's count, under the write lock
// in runs of 1,000 when asked; the lines go to the file a buffer at a time.
void AppendRecords(const std::string &path, int32_t count, bool locked)
{
    TXDFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
    const int32_t first = file.GetNumRecords() + 1;
    for (int32_t n = first; n < first + count; ++n) {
        if (locked && (n - first) % 1000 == 0)
            file.Lock(KQLOCK_WRITE);
        file.DataAppend(*indextest::Record(file, Key(n).c_str(), "appended while others read"));
        if (locked && ((n - first) % 1000 == 999 || n == first + count - 1))
            file.Unlock(KQLOCK_WRITE);
    }
    file.Close();
}

// Opens the file for reading and reads its last record: its key is its
// number. Empty when all is right, or what went wrong.
std::string OpenAndReadLast(const std::string &path, int32_t &count)
{
    try {
        TXDFile file(path.c_str(), KQIO_READ);
        count = file.GetNumRecords();
        file.GotoRecord(count, nullptr);
        char key[16] = {};
        file.GetCurrentRecord()->GetAlpha(0, key, sizeof key, true);
        if (key != Key(count))
            return "record " + std::to_string(count) + " reads key " + key;
        return "";
    } catch (const KqException &error) {
        return error.GetMessage();
    }
}

class AppendReader : public ::testing::Test
{
protected:
    std::unique_ptr<ScratchDir> scratch = SweepScratchDir();
};

// One process appends, the other opens in a loop until it is done: every
// open counts whole lines and reads its last one, with and without the
// writer's lock.
TEST_F(AppendReader, OpensBesideAnAppendingWriterAreNeverRefused)
{
    const int32_t appends = AppendCount();
    for (bool locked : {false, true}) {
        const std::string path = Lay(*scratch, locked ? "locked" : "plain");
        std::cout.flush();
        const auto began = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int code = 0;
            try {
                AppendRecords(path, appends, locked);
            } catch (...) {
                code = 1;
            }
            ::_exit(code);
        }
        int opens = 0, refused = 0, partLines = 0;
        std::string first;
        int status = 0;
        for (bool done = false; !done;) {
            done = ::waitpid(child, &status, WNOHANG) == child;
            const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
            int32_t count = 0;
            const std::string problem = OpenAndReadLast(path, count);
            ++opens;
            if (!problem.empty()) {
                ++refused;
                if (first.empty())
                    first = problem;
            } else if (count < kFirstRecords) {
                ++refused;
                first = "the open counts " + std::to_string(count) + " records";
            }
            partLines += size % kLineLength != 0;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(refused, 0) << (locked ? "locked" : "plain") << ": " << first;
        std::cout << (locked ? "under the write lock: " : "without a lock: ") << appends
                  << " appends, " << opens << " opens (" << partLines
                  << " with the file's size in mid-line just before), " << refused << " refused, "
                  << seconds << " s\n";
        int32_t count = 0;
        EXPECT_EQ(OpenAndReadLast(path, count), "");
        EXPECT_EQ(count, kFirstRecords + appends);
    }
}

// The part line the writer leaves on its way, in a file that no open
// writes: refused at the open, naming the line; while an open holds the
// file for writing (in another process, or another object of this one)
// the lines before it are read, and once it is whole it is counted.
TEST_F(AppendReader, APartLineIsALineBeingWrittenOnlyWhileAnOpenWritesTheFile)
{
    const std::string path = Lay(*scratch, "part");
    const std::string part = indextest::Line(kFields, {Key(kFirstRecords + 1), "part"});
    {
        KqIO io(path.c_str(), KQIO_READ | KQIO_WRITE);
        io.WriteTo(kFirstRecords * kLineLength, part.data(), 20);
        io.Close();
    }
    const std::string refusal = "Line " + std::to_string(kFirstRecords + 1) + " of the data file";
    auto opened = [&](const char *who) {
        int32_t count = 0;
        const std::string problem = OpenAndReadLast(path, count);
        EXPECT_EQ(problem, "") << who;
        EXPECT_EQ(count, kFirstRecords) << who;
    };
    auto refused = [&](const char *who) {
        int32_t count = 0;
        const std::string problem = OpenAndReadLast(path, count);
        EXPECT_NE(problem.find(refusal), std::string::npos) << who << ": " << problem;
    };
    refused("no writer");
    {
        KqIO writer(path.c_str(), KQIO_READ | KQIO_WRITE);
        opened("a writer in this process");
        // Open for reading only, it marks nothing.
        KqIO reader(path.c_str(), KQIO_READ);
        opened("a writer and a reader in this process");
    }
    refused("the writer closed");
    {
        int ready[2], finish[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(finish), 0);
        std::cout.flush();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Its own ends closed, a parent gone ends its wait.
            ::close(ready[0]);
            ::close(finish[1]);
            KqIO writer(path.c_str(), KQIO_READ | KQIO_WRITE);
            (void)!::write(ready[1], "r", 1);
            char c;
            (void)!::read(finish[0], &c, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(finish[0]);
        char c;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        opened("a writer in another process");
        // A reader under its lock sees the same.
        {
            TXDFile file(path.c_str(), KQIO_READ);
            file.Lock(KQLOCK_READ);
            EXPECT_EQ(file.GetNumRecords(), kFirstRecords);
            file.Unlock(KQLOCK_READ);
        }
        ASSERT_EQ(::write(finish[1], "f", 1), 1);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(ready[0]);
        ::close(finish[1]);
    }
    refused("the writer's process ended");
    // The rest of the line written, a later open and a Refresh count it.
    {
        KqIO writer(path.c_str(), KQIO_READ | KQIO_WRITE);
        TXDFile file(path.c_str(), KQIO_READ);
        EXPECT_EQ(file.GetNumRecords(), kFirstRecords);
        writer.WriteTo(kFirstRecords * kLineLength + 20, part.data() + 20,
                       static_cast<uint32_t>(part.size() - 20));
        writer.Close();
        file.Refresh();
        EXPECT_EQ(file.GetNumRecords(), kFirstRecords + 1);
    }
    int32_t count = 0;
    EXPECT_EQ(OpenAndReadLast(path, count), "");
    EXPECT_EQ(count, kFirstRecords + 1);
}

// A writer killed between two of its writes, in the middle of a long run
// of appends with and without its lock: the lines on the file are whole,
// and the next open, for reading or for writing, reads every one of them.
TEST_F(AppendReader, AWriterKilledMidAppendLeavesWholeLines)
{
    // Some 20 buffers of lines: every kill point below falls among them.
    constexpr int32_t kKilledAppends = 60000;
    int run = 0;
    for (bool locked : {false, true}) {
        // Kills that cut the appends part way.
        int cut = 0;
        for (int64_t n : {4, 6, 8, 10, 12}) {
            const std::string path = Lay(*scratch, "kill" + std::to_string(run++));
            std::cout.flush();
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                os::ArmCrash(os::kFaultWrite, n);
                try {
                    AppendRecords(path, kKilledAppends, locked);
                } catch (...) {
                }
                os::DisarmFault();
                ::_exit(1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            const std::string label =
                std::string(locked ? "locked" : "plain") + ", killed at write " + std::to_string(n);
            ASSERT_TRUE(WIFSIGNALED(status)) << label;
            const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
            EXPECT_EQ(size % kLineLength, 0) << label;
            int32_t count = 0;
            EXPECT_EQ(OpenAndReadLast(path, count), "") << label;
            EXPECT_GE(count, kFirstRecords) << label;
            cut += count > kFirstRecords && count < kFirstRecords + kKilledAppends;
            // Every record read is its own, and the file takes appends.
            TXDFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
            EXPECT_EQ(file.GetNumRecords(), count) << label;
            for (int32_t r = 1; r <= count; r += 997) {
                file.GotoRecord(r, nullptr);
                char key[16] = {};
                file.GetCurrentRecord()->GetAlpha(0, key, sizeof key, true);
                EXPECT_EQ(key, Key(r)) << label;
            }
            file.DataAppend(*indextest::Record(file, Key(count + 1).c_str(), "after the kill"));
            file.Close();
            EXPECT_EQ(OpenAndReadLast(path, count), "") << label;
        }
        EXPECT_GE(cut, 2) << (locked ? "locked" : "plain");
    }
}

} // namespace appendreader
} // namespace
