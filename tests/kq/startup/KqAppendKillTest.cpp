// A writer killed by a real signal at a random moment of a long run of
// appends: plain DataAppend at two record lengths, and one large old-style
// transaction under its write lock. The system may stop the buffer's write
// part way (at a page, in practice), leaving part of a line at the end.
// After the kill, an open for reading in another process and an open for
// writing read every whole line the file holds, the writer's next append
// leaves only whole lines, and a later open reads them all; a file cut
// short by hand, which no writer was writing, is still refused at the
// open, naming its line.
//
// The kills come at random; a table then cuts the writes by hand at chosen
// bytes, as the system would: a writer killed as a write begins, the part
// of the write it would have left written after. A few random rounds a row
// by default; PERLIX_APPEND_KILL_ROUNDS sets another count (40 or more for
// a thorough run), PERLIX_APPEND_KILL_SEED the seed.
#include "IndexTestFiles.h"

#include "kq/file/KqAppendAction.h"
#include "kq/file/KqFileRecord.h"
#include "kq/index/KqTransactionOld.h"
#include "platform/os/testing/OsFault.h"
#include "tests/support/FaultSweep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

using indextest::Field;

namespace {
// The other tests of the library share one anonymous namespace in a unity
// build; this file's helpers live in one of their own.
namespace appendkill {

constexpr int32_t kFirstRecords = 10;

enum class Way { kPlain, kOldStyle };

struct Row
{
    const char *name;
    int recordLength;
    Way way;
};

const Row kRows[] = {
    {"plain appends, record length 40", 40, Way::kPlain},
    {"plain appends, record length 200", 200, Way::kPlain},
    {"a large old-style transaction, record length 40", 40, Way::kOldStyle},
};

long FromEnvironment(const char *name, long otherwise)
{
    if (const char *text = std::getenv(name)) {
        const long value = std::strtol(text, nullptr, 10);
        if (value > 0)
            return value;
    }
    return otherwise;
}

std::vector<Field> FieldsOf(const Row &row)
{
    return {{"k", 'A', 8, false}, {"v", 'A', row.recordLength - 8, false}};
}

std::string Key(int32_t number)
{
    char key[16];
    std::snprintf(key, sizeof key, "%08d", static_cast<int>(number));
    return key;
}

// Each record's text tells it from its neighbours all along its line.
std::string Text(int32_t number) { return "record " + std::to_string(number) + " of the run"; }

std::string LineOf(const Row &row, int32_t number)
{
    return indextest::Line(FieldsOf(row), {Key(number), Text(number)});
}

std::string Lay(const ScratchDir &scratch, const Row &row, const std::string &name)
{
    std::vector<std::vector<std::string>> rows;
    for (int32_t n = 1; n <= kFirstRecords; ++n)
        rows.push_back({Key(n), Text(n)});
    return indextest::WriteTextFile(scratch, name, FieldsOf(row), rows);
}

// The child's work until the signal comes: records numbered on from the
// file's count, without end.
[[noreturn]] void AppendUntilKilled(const std::string &path, Way way)
{
    try {
        TXDFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
        int32_t n = file.GetNumRecords();
        if (way == Way::kOldStyle) {
            KqTransactionOld *transaction = file.BeginTransaction(true);
            for (;;) {
                ++n;
                std::unique_ptr<KqFileRecord> record =
                    indextest::Record(file, Key(n).c_str(), Text(n).c_str());
                KqAppendAction append(*record);
                transaction->AddAction(file, append);
            }
        }
        for (;;) {
            ++n;
            file.DataAppend(*indextest::Record(file, Key(n).c_str(), Text(n).c_str()));
        }
    } catch (...) {
    }
    ::_exit(2);
}

// Whether the line holds record n as the writer wrote it: its number in
// its key and its end of line for every line, the whole line for every
// 1,000th (a full comparison of millions of lines would take long).
bool IsLineOf(const Row &row, const char *line, int32_t number)
{
    int32_t key = 0;
    for (int i = 0; i < 8; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return false;
        key = key * 10 + (line[i] - '0');
    }
    const size_t length = static_cast<size_t>(row.recordLength);
    if (key != number || line[length] != '\r' || line[length + 1] != '\n')
        return false;
    if (number % 1000 != 0)
        return true;
    const std::string expected = LineOf(row, number);
    return std::memcmp(line, expected.data(), expected.size()) == 0;
}

// Opens the file as a new object, for reading or for writing, and checks
// that it counts `whole` records and reads them as the disk holds them.
// Empty when all is right, or what went wrong.
std::string CheckOpen(const std::string &path, int flags, int32_t whole, const std::string &disk)
{
    try {
        TXDFile file(path.c_str(), flags);
        if (file.GetNumRecords() != whole)
            return "the open counts " + std::to_string(file.GetNumRecords()) + " records of " +
                   std::to_string(whole) + " whole lines";
        const auto length = static_cast<size_t>(file.GetLineLength());
        std::vector<char> lines(static_cast<size_t>(whole) * length);
        if (whole > 0 && !file.ReadLines(1, whole, lines.data()))
            return "the lines cannot be read in a run";
        if (std::memcmp(lines.data(), disk.data(), lines.size()) != 0)
            return "the lines read differ from the lines on disk";
        file.GotoRecord(whole, nullptr);
        return "";
    } catch (const KqException &error) {
        return error.GetMessage();
    }
}

// The same, read-only, in a process of its own.
std::string CheckOpenElsewhere(const std::string &path, int32_t whole, const std::string &disk)
{
    int report[2];
    if (::pipe(report) != 0)
        return "no pipe";
    std::cout.flush();
    const pid_t child = ::fork();
    if (child < 0)
        return "no fork";
    if (child == 0) {
        ::close(report[0]);
        const std::string problem = CheckOpen(path, KQIO_READ, whole, disk);
        (void)!::write(report[1], problem.data(), problem.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string problem;
    char buffer[512];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
        problem.append(buffer, static_cast<size_t>(got));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the reading process failed";
    return problem;
}

// What one round found wrong, empty when nothing; whether the kill left
// part of a line at the end.
struct Round
{
    std::string problem;
    bool partLine = false;
};

// The size before the write and the end of the write that the note on the
// file names (its bytes 0 to 16, little-endian); false without one.
bool NotedWrite(const std::string &path, int64_t &from, int64_t &to)
{
    unsigned char note[16];
    if (::getxattr(path.c_str(), "user.perlix.grows", note, sizeof note) != 16)
        return false;
    auto at = [&](size_t offset) {
        uint64_t value = 0;
        for (size_t i = 8; i-- > 0;)
            value = (value << 8) | note[offset + i];
        return static_cast<int64_t>(value);
    };
    from = at(0);
    to = at(8);
    return to > from;
}

// Whether the scratch folder's file system keeps notes on files, which
// tell a killed writer's part line from a file cut short.
bool KeepsNotes(const ScratchDir &scratch)
{
    const std::string probe = scratch.Write("probe", "");
    const bool kept = ::setxattr(probe.c_str(), "user.perlix.probe", "1", 1, 0) == 0;
    std::filesystem::remove(probe);
    return kept;
}

// What every open after the writer's death finds, the file on disk as it
// left it.
Round CheckAfterDeath(const std::string &path, const Row &row)
{
    Round round;
    const std::string bytes = ReadWholeFile(path);
    const auto length = static_cast<size_t>(row.recordLength + 2);
    const auto whole = static_cast<int32_t>(bytes.size() / length);
    round.partLine = bytes.size() % length != 0;
    // The lines on disk are the writer's, in order.
    for (int32_t n = 1; n <= whole && round.problem.empty(); ++n)
        if (!IsLineOf(row, bytes.data() + (n - 1) * length, n))
            round.problem = "line " + std::to_string(n) + " on disk is not the writer's";
    auto check = [&](const char *who, const std::string &problem) {
        if (round.problem.empty() && !problem.empty())
            round.problem = std::string(who) + ": " + problem;
    };
    check("reading in another process", CheckOpenElsewhere(path, whole, bytes));
    check("reading", CheckOpen(path, KQIO_READ, whole, bytes));
    // The next writer appends after the whole lines and leaves only whole
    // lines; every open after reads them.
    try {
        TXDFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
        if (file.GetNumRecords() != whole)
            check("writing", "the open counts " + std::to_string(file.GetNumRecords()) +
                                 " records of " + std::to_string(whole) + " whole lines");
        file.DataAppend(*indextest::Record(file, Key(whole + 1).c_str(), Text(whole + 1).c_str()));
        file.Close();
    } catch (const KqException &error) {
        check("writing", error.GetMessage());
    }
    if (std::filesystem::file_size(path) != (static_cast<size_t>(whole) + 1) * length)
        check("after the next writer", "the file holds " +
                                           std::to_string(std::filesystem::file_size(path)) +
                                           " bytes, not whole lines");
    check("after the next writer",
          CheckOpenElsewhere(path, whole + 1,
                             bytes.substr(0, whole * length) + LineOf(row, whole + 1)));
    int64_t from = 0, to = 0;
    if (NotedWrite(path, from, to))
        check("after the next writer", "the note of the dead writer's write is still there");
    return round;
}

Round KillAndOpen(const ScratchDir &scratch, const Row &row, const std::string &name, int waitMs,
                  int signal)
{
    const std::string path = Lay(scratch, row, name);
    std::cout.flush();
    const pid_t child = ::fork();
    if (child < 0)
        return {"no fork", false};
    if (child == 0)
        AppendUntilKilled(path, row.way);
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    ::kill(child, signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFSIGNALED(status))
        return {"the writer ended before the signal", false};
    return CheckAfterDeath(path, row);
}

// Refused at the open for reading and for writing, naming the line.
void ExpectRefused(const std::string &path, int32_t line, const std::string &label)
{
    const std::string naming = "Line " + std::to_string(line) + " of the data file";
    for (int flags : {KQIO_READ, KQIO_READ | KQIO_WRITE}) {
        std::string problem;
        try {
            TXDFile file(path.c_str(), flags);
            problem = "opened with " + std::to_string(file.GetNumRecords()) + " records";
        } catch (const KqException &error) {
            problem = error.GetMessage();
        }
        EXPECT_NE(problem.find(naming), std::string::npos)
            << label << (flags == KQIO_READ ? ", for reading: " : ", for writing: ") << problem;
    }
}

class AppendKill : public ::testing::Test
{
protected:
    ScratchDir scratch{"perlix-append-kill"};
};

TEST_F(AppendKill, EveryOpenAfterAWriterKilledMidAppendReadsEveryWholeLine)
{
    if (!KeepsNotes(scratch))
        GTEST_SKIP() << "the file system of " << scratch.Path() << " keeps no notes on files";
    // By default a short run each time, so that the files stay small.
    const long rounds = FromEnvironment("PERLIX_APPEND_KILL_ROUNDS", kSanitizedBuild ? 1 : 2);
    const bool thorough = std::getenv("PERLIX_APPEND_KILL_ROUNDS") != nullptr;
    const auto seed = static_cast<unsigned>(
        FromEnvironment("PERLIX_APPEND_KILL_SEED", static_cast<long>(std::random_device{}() >> 1)));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> wait(20, thorough ? 400 : 80);
    int named = 0;
    for (const Row &row : kRows) {
        int failed = 0, parts = 0;
        std::string first;
        for (long r = 0; r < rounds; ++r) {
            // Every fourth kill a SIGTERM, which the writer does not catch.
            const int signal = r % 4 == 3 ? SIGTERM : SIGKILL;
            const int waitMs = wait(random);
            const Round round =
                KillAndOpen(scratch, row, "k" + std::to_string(named++), waitMs, signal);
            parts += round.partLine;
            if (!round.problem.empty()) {
                ++failed;
                if (first.empty())
                    first = "round " + std::to_string(r + 1) + " (" + std::to_string(waitMs) +
                            " ms, " + (signal == SIGKILL ? "SIGKILL" : "SIGTERM") +
                            "): " + round.problem;
            }
        }
        std::cout << row.name << ": " << rounds << " kills, " << parts << " left part of a line, "
                  << failed << " rounds wrong (seed " << seed << ")\n";
        EXPECT_EQ(failed, 0) << row.name << ", seed " << seed << ": " << first;
    }
}

// Kills this process as the nth write noted beside the file begins.
void KillAtNotedWrite(const std::string &path, int nth)
{
    os::ArmCall(os::kFaultWrite, 1, [path, nth] {
        int64_t from = 0, to = 0;
        if (NotedWrite(path, from, to) && nth == 1)
            ::kill(::getpid(), SIGKILL);
        KillAtNotedWrite(path, NotedWrite(path, from, to) ? nth - 1 : nth);
    });
}

// The writer killed as its second write-back begins (the first one for a
// short run), then the part of that write the system would have left when
// the signal stopped it after `cut` bytes, written after its death.
TEST_F(AppendKill, APartOfAKilledWriteCutAtAnyByteIsGivenUp)
{
    if (!KeepsNotes(scratch))
        GTEST_SKIP() << "the file system of " << scratch.Path() << " keeps no notes on files";
    for (const Row &row : kRows) {
        const int64_t length = row.recordLength + 2;
        for (int64_t cut :
             {int64_t{1}, length / 2, length + 1, int64_t{4096}, int64_t{4096} * 3 + length / 3}) {
            const std::string label = std::string(row.name) + ", cut after " + std::to_string(cut) +
                                      " bytes of the write";
            const std::string path =
                Lay(scratch, row,
                    "c" + std::to_string(row.recordLength) + (row.way == Way::kPlain ? "p" : "o") +
                        std::to_string(cut));
            std::cout.flush();
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                KillAtNotedWrite(path, 2);
                AppendUntilKilled(path, row.way);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status)) << label;
            int64_t from = 0, to = 0;
            ASSERT_TRUE(NotedWrite(path, from, to)) << label;
            ASSERT_EQ(from % length, 0) << label;
            ASSERT_EQ(static_cast<int64_t>(std::filesystem::file_size(path)), from) << label;
            ASSERT_GT(to - from, cut) << label;
            // The lines the write held, from the record after the last one
            // on disk, cut where the signal stopped it.
            std::string lines;
            for (int32_t n = static_cast<int32_t>(from / length) + 1;
                 static_cast<int64_t>(lines.size()) < cut; ++n)
                lines += LineOf(row, n);
            lines.resize(static_cast<size_t>(cut));
            {
                std::ofstream out(path, std::ios::binary | std::ios::app);
                out << lines;
            }
            const Round round = CheckAfterDeath(path, row);
            EXPECT_EQ(round.partLine, cut % length != 0) << label;
            EXPECT_EQ(round.problem, "") << label;
        }
    }
}

// A file cut short by hand, mid-line, with no writer before it, and one
// cut by hand after the writer that appended to it closed or was killed
// and the next writer finished its work: refused, naming the line.
TEST_F(AppendKill, AFileCutByHandIsStillRefusedNamingItsLine)
{
    for (const Row &row : kRows) {
        const auto length = static_cast<int64_t>(row.recordLength + 2);
        const std::string label = row.name;
        const std::string plain =
            Lay(scratch, row,
                "cut" + std::to_string(row.recordLength) + (row.way == Way::kPlain ? "p" : "o"));
        std::filesystem::resize_file(plain, kFirstRecords * length - length / 2);
        ExpectRefused(plain, kFirstRecords, label + ", never written");

        // Appended to, closed, then cut by hand in the last line written.
        const std::string written =
            Lay(scratch, row,
                "closed" + std::to_string(row.recordLength) + (row.way == Way::kPlain ? "p" : "o"));
        {
            TXDFile file(written.c_str(), KQIO_READ | KQIO_WRITE);
            for (int32_t n = kFirstRecords + 1; n <= 5000; ++n)
                file.DataAppend(*indextest::Record(file, Key(n).c_str(), Text(n).c_str()));
            file.Close();
        }
        std::filesystem::resize_file(written, 5000 * length - 3);
        ExpectRefused(written, 5000, label + ", cut after the writer closed");

        // Killed, opened and written again, then cut by hand.
        if (!KeepsNotes(scratch))
            continue;
        const Round round = KillAndOpen(scratch, row,
                                        "killed" + std::to_string(row.recordLength) +
                                            (row.way == Way::kPlain ? "p" : "o"),
                                        40, SIGKILL);
        EXPECT_EQ(round.problem, "") << label;
        const std::string killed = scratch / ("killed" + std::to_string(row.recordLength) +
                                              (row.way == Way::kPlain ? "p" : "o") + ".txd");
        const auto size = static_cast<int64_t>(std::filesystem::file_size(killed));
        std::filesystem::resize_file(killed, size - 3);
        ExpectRefused(killed, static_cast<int32_t>(size / length),
                      label + ", cut after the next writer");
    }
}

} // namespace appendkill
} // namespace
