// A writer killed by a real signal at a random moment of a long run of
// appends: the 128 KB buffer's appends at two record lengths and with both
// ends of line, single appends of a line longer than a page, and one large
// old-style transaction under its write lock. The system may stop the
// buffer's write part way (at a page, in practice), leaving part of a line
// at the end. After the kill, an open for reading in another process and
// an open for writing read every whole line the file holds, the writer's
// next append leaves only whole lines, and a later open reads them all; a
// file cut short by hand, which no writer was writing, is still refused at
// the open, naming its line.
//
// Writers killed by a real signal sent as their write begins show where
// the system stops a write (each run tells where); a table then cuts the
// writes at chosen bytes, as a kill, or anything that cuts the file later,
// would: a file that ends where the system can stop a write (a page end of
// the file or of the memory the write copied from) is read without its
// part line, any other is refused naming the line, whatever note the
// killed writer left. A writer's open cuts a dead writer's part line only
// while no other open writes the file: a second writer that opens between
// its count and its cut keeps the bytes its write has put there. A few
// rounds a row by default; PERLIX_APPEND_KILL_ROUNDS sets another count (40
// or more for a thorough run), PERLIX_APPEND_KILL_SEED the seed.
#include "IndexTestFiles.h"

#include "kq/core/KqGrowthNote.h"
#include "kq/file/KqAppendAction.h"
#include "kq/file/KqFileRecord.h"
#include "kq/index/KqTransactionOld.h"
#include "platform/os/LittleEndian.h"
#include "platform/os/OsMapping.h"
#include "platform/os/OsRangeLock.h"
#include "platform/os/testing/OsFault.h"
#include "tests/support/FaultSweep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <poll.h>
#include <random>
#include <set>
#include <string>
#include <sys/resource.h>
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

// Lines go to the file through the 128 KB buffer (plain), one write each
// (single), or in one old-style transaction.
enum class Way { kPlain, kSingle, kOldStyle };

struct Row
{
    const char *name;
    int recordLength;
    const char *eol;
    Way way;
};

const Row kRows[] = {
    {"plain appends, record length 40", 40, "\r\n", Way::kPlain},
    {"plain appends, record length 200", 200, "\r\n", Way::kPlain},
    {"plain appends, record length 200, LF", 200, "\n", Way::kPlain},
    {"a large old-style transaction, record length 40", 40, "\r\n", Way::kOldStyle},
    {"single appends, record length 5000", 5000, "\r\n", Way::kSingle},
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

int64_t LineLength(const Row &row)
{
    return row.recordLength + static_cast<int64_t>(std::strlen(row.eol));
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

std::string LineOf(const Row &row, int32_t number, const std::string &text)
{
    std::string line = indextest::Line(FieldsOf(row), {Key(number), text});
    line.resize(static_cast<size_t>(row.recordLength));
    return line + row.eol;
}

std::string LineOf(const Row &row, int32_t number) { return LineOf(row, number, Text(number)); }

// The bytes from `from` to `to` of the file the writer writes: record n on
// line n.
std::string WrittenBytes(const Row &row, int64_t from, int64_t to)
{
    const int64_t length = LineLength(row);
    std::string bytes;
    for (int64_t n = from / length; n * length < to; ++n)
        bytes += LineOf(row, static_cast<int32_t>(n + 1));
    return bytes.substr(static_cast<size_t>(from % length), static_cast<size_t>(to - from));
}

std::string Lay(const ScratchDir &scratch, const Row &row, const std::string &name,
                int32_t records = kFirstRecords)
{
    scratch.Write(name + ".kqs", indextest::Structure(FieldsOf(row)));
    return scratch.Write(name + ".txd", WrittenBytes(row, 0, records * LineLength(row)));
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
            if (way == Way::kSingle)
                file.Flush();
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
    if (key != number || std::memcmp(line + length, row.eol, std::strlen(row.eol)) != 0)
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

// Runs the work in a process of its own and answers what it reported.
std::string Elsewhere(const std::function<std::string()> &work)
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
        const std::string problem = work();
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
        return "the other process failed";
    return problem;
}

// The same, read-only, in a process of its own.
std::string CheckOpenElsewhere(const std::string &path, int32_t whole, const std::string &disk)
{
    return Elsewhere([&] { return CheckOpen(path, KQIO_READ, whole, disk); });
}

// The note of a write on the file (KqGrowthNote.h) as stored, and its
// fields; the page is 0 in a note of 16 bytes.
struct Note
{
    std::string bytes;
    int64_t before = 0;
    int64_t end = 0;
    int64_t memory = 0;
    int64_t page = 0;
};

bool ReadNote(const std::string &path, Note &note)
{
    uint8_t bytes[KqGrowthNote::kSize];
    const ssize_t length = ::getxattr(path.c_str(), KqGrowthNote::kName, bytes, sizeof bytes);
    if (length != KqGrowthNote::kSize && length != KqGrowthNote::kPagelessSize)
        return false;
    note.bytes.assign(reinterpret_cast<const char *>(bytes), static_cast<size_t>(length));
    note.before = static_cast<int64_t>(os::LoadLittleEndian(bytes, 8));
    note.end = static_cast<int64_t>(os::LoadLittleEndian(bytes + 8, 8));
    note.memory = 0;
    note.page = 0;
    if (length == KqGrowthNote::kSize) {
        note.memory = static_cast<int64_t>(os::LoadLittleEndian(bytes + 16, 4));
        note.page = static_cast<int64_t>(os::LoadLittleEndian(bytes + 20, 4));
    }
    return true;
}

bool HasNote(const std::string &path)
{
    Note note;
    return ReadNote(path, note);
}

// Where a file that a noted write made longer ends, as the write's pages
// tell.
enum class Stop { kFilePageEnd, kMemoryPageEnd, kNoPageEnd };

Stop StopOf(const Note &note, int64_t size)
{
    const int64_t page = note.page > 0 ? note.page : os::PageSize();
    if (size % page == 0)
        return Stop::kFilePageEnd;
    if (note.page > 0 && (note.memory + size - note.before) % page == 0)
        return Stop::kMemoryPageEnd;
    return Stop::kNoPageEnd;
}

const char *NameOf(Stop stop)
{
    switch (stop) {
    case Stop::kFilePageEnd:
        return "a page end of the file";
    case Stop::kMemoryPageEnd:
        return "a page end of the memory";
    case Stop::kNoPageEnd:
        break;
    }
    return "no page end";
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

// What one round found wrong, empty when nothing; whether the kill left
// part of a line at the end, and where that part ends.
struct Round
{
    std::string problem;
    bool partLine = false;
    int64_t size = 0;
    bool noted = false;
    Note note;
};

Round Failed(const std::string &problem)
{
    Round round;
    round.problem = problem;
    return round;
}

// What every open after the writer's death finds, the file on disk as it
// left it.
Round CheckAfterDeath(const std::string &path, const Row &row)
{
    Round round;
    const std::string bytes = ReadWholeFile(path);
    const auto length = static_cast<size_t>(LineLength(row));
    const auto whole = static_cast<int32_t>(bytes.size() / length);
    round.size = static_cast<int64_t>(bytes.size());
    round.partLine = bytes.size() % length != 0;
    round.noted = ReadNote(path, round.note);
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
    if (HasNote(path))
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
        return Failed("no fork");
    if (child == 0)
        AppendUntilKilled(path, row.way);
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    ::kill(child, signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFSIGNALED(status))
        return Failed("the writer ended before the signal");
    return CheckAfterDeath(path, row);
}

// Where the part lines the kills of a row left end, for the run's report.
struct Stops
{
    int parts = 0;
    int byStop[3] = {};
    std::string places;

    void Add(const Round &round)
    {
        if (!round.partLine || !round.noted)
            return;
        const Stop stop = StopOf(round.note, round.size);
        ++parts;
        ++byStop[static_cast<int>(stop)];
        if (places.size() < 400)
            places += " " + std::to_string(round.size) + " (write from " +
                      std::to_string(round.note.before) + ", " + NameOf(stop) + ")";
    }
    std::string Report() const
    {
        return std::to_string(byStop[0]) + " at a page end of the file, " +
               std::to_string(byStop[1]) + " of the memory, " + std::to_string(byStop[2]) +
               " at no page end;" + places;
    }
};

// The message of an open that refuses the file, for reading or for writing;
// what it opened otherwise.
std::string RefusalOf(const std::string &path, int flags)
{
    try {
        TXDFile file(path.c_str(), flags);
        return "opened with " + std::to_string(file.GetNumRecords()) + " records";
    } catch (const KqException &error) {
        return error.GetMessage();
    }
}

// Refused at the open for reading and for writing, naming the line: empty,
// or what an open did instead.
std::string RefusedProblem(const std::string &path, int32_t line)
{
    const std::string naming = "Line " + std::to_string(line) + " of the data file";
    for (int flags : {KQIO_READ, KQIO_READ | KQIO_WRITE}) {
        const std::string problem = RefusalOf(path, flags);
        if (problem.find(naming) == std::string::npos)
            return (flags == KQIO_READ ? "for reading: " : "for writing: ") + problem;
    }
    return "";
}

void ExpectRefused(const std::string &path, int32_t line, const std::string &label)
{
    EXPECT_EQ(RefusedProblem(path, line), "") << label;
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
    const long rounds = FromEnvironment("PERLIX_APPEND_KILL_ROUNDS", ThinSweeps() ? 1 : 2);
    const bool thorough = std::getenv("PERLIX_APPEND_KILL_ROUNDS") != nullptr;
    const auto seed = static_cast<unsigned>(
        FromEnvironment("PERLIX_APPEND_KILL_SEED", static_cast<long>(std::random_device{}() >> 1)));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> wait(20, thorough ? 400 : 80);
    int named = 0;
    for (const Row &row : kRows) {
        int failed = 0;
        Stops stops;
        std::string first;
        for (long r = 0; r < rounds; ++r) {
            // Every fourth kill a SIGTERM, which the writer does not catch.
            const int signal = r % 4 == 3 ? SIGTERM : SIGKILL;
            const int waitMs = wait(random);
            const Round round =
                KillAndOpen(scratch, row, "k" + std::to_string(named++), waitMs, signal);
            stops.Add(round);
            if (!round.problem.empty()) {
                ++failed;
                if (first.empty())
                    first = "round " + std::to_string(r + 1) + " (" + std::to_string(waitMs) +
                            " ms, " + (signal == SIGKILL ? "SIGKILL" : "SIGTERM") +
                            "): " + round.problem;
            }
        }
        std::cout << row.name << ": " << rounds << " kills, " << stops.parts
                  << " left part of a line (" << stops.Report() << "), " << failed
                  << " rounds wrong (seed " << seed << ")\n";
        EXPECT_EQ(failed, 0) << row.name << ", seed " << seed << ": " << first;
    }
}

// Runs `act` as the nth write noted on the file begins: its note is on the
// file, none of its bytes yet.
void AtNotedWrite(const std::string &path, int nth, const std::function<void()> &act)
{
    os::ArmCall(os::kFaultWrite, 1, [path, nth, act] {
        const bool noted = HasNote(path);
        if (noted && nth == 1) {
            act();
            return;
        }
        AtNotedWrite(path, noted ? nth - 1 : nth, act);
    });
}

// Waits that many microseconds, busy, so that a signal's moment is not
// left to the scheduler's ticks.
void Spin(int micros)
{
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(micros);
         std::chrono::steady_clock::now() < until;) {}
}

// A writer killed by SIGKILL from this process as its second noted write
// begins, `delay` microseconds after it says so: the signal lands in the
// write or soon after, wherever the system takes it. The writer may wait
// `pause` microseconds before it goes on with the write, so that a signal
// late on a busy machine still finds it under way.
Round KillInNotedWrite(const std::string &path, const Row &row, int delay, int pause = 0)
{
    int told[2];
    if (::pipe(told) != 0)
        return Failed("no pipe");
    std::cout.flush();
    const pid_t child = ::fork();
    if (child < 0)
        return Failed("no fork");
    if (child == 0) {
        ::close(told[0]);
        const int tell = told[1];
        AtNotedWrite(path, 2, [tell, pause] {
            (void)!::write(tell, "w", 1);
            Spin(pause);
        });
        AppendUntilKilled(path, row.way);
    }
    ::close(told[1]);
    char c = 0;
    const bool began = ::read(told[0], &c, 1) == 1;
    ::close(told[0]);
    Spin(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!began || !WIFSIGNALED(status))
        return Failed("the writer ended before the signal");
    Round round;
    round.size = static_cast<int64_t>(std::filesystem::file_size(path));
    round.partLine = round.size % LineLength(row) != 0;
    round.noted = ReadNote(path, round.note);
    return round;
}

// Writers killed as a noted write of theirs is under way: every part line
// they leave ends at a page end of the file or of the memory the write
// copied from, and is recovered as every part a kill leaves.
TEST_F(AppendKill, AWriteKilledPartWayStopsAtAPageEnd)
{
    if (!KeepsNotes(scratch))
        GTEST_SKIP() << "the file system of " << scratch.Path() << " keeps no notes on files";
    const long rounds = FromEnvironment("PERLIX_APPEND_KILL_ROUNDS", ThinSweeps() ? 2 : 6);
    const auto seed = static_cast<unsigned>(
        FromEnvironment("PERLIX_APPEND_KILL_SEED", static_cast<long>(std::random_device{}() >> 1)));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(0, 120);
    int named = 0;
    for (const Row &row : kRows) {
        int failed = 0, wholeNoted = 0;
        Stops stops;
        std::string first;
        for (long r = 0; r < rounds; ++r) {
            const std::string path = Lay(scratch, row, "t" + std::to_string(named++));
            const int micros = delay(random);
            Round killed = KillInNotedWrite(path, row, micros);
            if (killed.problem.empty()) {
                stops.Add(killed);
                wholeNoted += killed.noted && !killed.partLine;
                killed.problem = CheckAfterDeath(path, row).problem;
            }
            if (!killed.problem.empty() && first.empty())
                first = "round " + std::to_string(r + 1) + " (" + std::to_string(micros) +
                        " us, the file's size " + std::to_string(killed.size) +
                        "): " + killed.problem;
            failed += !killed.problem.empty();
        }
        std::cout << row.name << ": " << rounds << " kills in a write, " << stops.parts
                  << " left part of a line (" << stops.Report() << "), " << wholeNoted
                  << " a note over whole lines, " << failed << " rounds wrong (seed " << seed
                  << ")\n";
        EXPECT_EQ(stops.byStop[static_cast<int>(Stop::kNoPageEnd)], 0) << row.name;
        EXPECT_EQ(failed, 0) << row.name << ", seed " << seed << ": " << first;
    }
}

// A writer whose file size limit stops its write part way: the system
// writes up to the limit, at any byte, and ends the writer with SIGXFSZ at
// its next write. The part line it leaves is read as a killed write's, for
// each way of writing, and with limits at a byte of a line, at a byte just
// past a page end and one short of it.
TEST_F(AppendKill, AWriterStoppedByItsFileSizeLimitLeavesAFileTheNextOpenReads)
{
    if (!KeepsNotes(scratch))
        GTEST_SKIP() << "the file system of " << scratch.Path() << " keeps no notes on files";
    const int64_t page = os::PageSize();
    const int64_t past[] = {3 * page + 17, 5 * page + 1, 7 * page - 1};
    int named = 0;
    for (const Row &row : kRows) {
        for (const int64_t over : past) {
            const std::string path = Lay(scratch, row, "limit" + std::to_string(named++));
            const int64_t limit = static_cast<int64_t>(std::filesystem::file_size(path)) + over;
            const std::string label = std::string(row.name) + ", limit " + std::to_string(limit);
            std::cout.flush();
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                const rlimit most{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
                if (::setrlimit(RLIMIT_FSIZE, &most) != 0)
                    ::_exit(3);
                AppendUntilKilled(path, row.way);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ)
                << label << ": the writer ended with status " << status;
            ASSERT_EQ(static_cast<int64_t>(std::filesystem::file_size(path)), limit) << label;
            if (limit % LineLength(row) == 0)
                continue;
            EXPECT_EQ(CheckAfterDeath(path, row).problem, "") << label;
        }
    }
}

// What left the note the table cuts under, and what it vouches for.
enum class Source { kWriteBegins, kNoteRemoval, kRealKill, kPageless, kInsert };
enum class Vouches { kPageEnds, kFilePageEnds, kNothing };

struct SourceRow
{
    const char *name;
    Source source;
    Vouches vouches;
};

const SourceRow kSources[] = {
    {"killed as its write begins", Source::kWriteBegins, Vouches::kPageEnds},
    {"killed before its note was removed", Source::kNoteRemoval, Vouches::kPageEnds},
    {"killed in its write by a real signal", Source::kRealKill, Vouches::kPageEnds},
    // The note as writers before the page was noted left it.
    {"its note of 16 bytes", Source::kPageless, Vouches::kFilePageEnds},
    // The lines a killed insert moved are put back by the next open: the
    // write noted is undone.
    {"an insert killed before its note was removed, opened since", Source::kInsert,
     Vouches::kNothing},
};

// Where a cut leaves the file's end, inside the write a note names.
enum class Cut {
    kShortOfTheEnd,
    kIntoTheWrite,
    kPastAFilePageEnd,
    kFilePageEnd,
    kMemoryPageEnd,
    kLineEnd
};

struct CutRow
{
    const char *name;
    Cut cut;
};

const CutRow kCuts[] = {
    {"20 bytes short of the write's end", Cut::kShortOfTheEnd},
    {"1 byte into the write", Cut::kIntoTheWrite},
    {"1 byte past a page end of the file", Cut::kPastAFilePageEnd},
    {"at a page end of the file", Cut::kFilePageEnd},
    {"at a page end of the memory", Cut::kMemoryPageEnd},
    {"at a line's end", Cut::kLineEnd},
};

// Where the cut leaves the file, inside the write `note` names (a note of
// 32 bytes); -1 where the write holds no such place.
int64_t CutAt(const Note &note, const Row &row, Cut cut)
{
    const int64_t length = LineLength(row), page = note.page;
    auto filePageEnd = [&](int64_t x) { return x % page == 0; };
    auto memoryPageEnd = [&](int64_t x) { return (note.memory + x - note.before) % page == 0; };
    // Part of a line, shorter than the record's text: a record without its
    // end of line is refused in words of its own.
    auto part = [&](int64_t x) { return x % length != 0 && x % length < row.recordLength; };
    auto noPageEnd = [&](int64_t x) { return !filePageEnd(x) && !memoryPageEnd(x) && part(x); };
    auto first = [&](int64_t from, const std::function<bool(int64_t)> &wanted) {
        for (int64_t x = std::max(from, note.before + 1); x < note.end; ++x)
            if (wanted(x))
                return x;
        return int64_t{-1};
    };
    switch (cut) {
    case Cut::kShortOfTheEnd:
        for (int64_t x = note.end - 20; x > note.before; --x)
            if (noPageEnd(x))
                return x;
        return -1;
    case Cut::kIntoTheWrite:
        return first(note.before + 1, noPageEnd);
    case Cut::kPastAFilePageEnd: {
        const int64_t end = first(note.before + 1, filePageEnd);
        return end < 0 ? -1 : first(end + 1, noPageEnd);
    }
    case Cut::kFilePageEnd:
        return first(note.before + 1, [&](int64_t x) { return filePageEnd(x) && part(x); });
    case Cut::kMemoryPageEnd:
        return first(note.before + 1,
                     [&](int64_t x) { return memoryPageEnd(x) && !filePageEnd(x) && part(x); });
    case Cut::kLineEnd:
        return first(note.before + 1, [&](int64_t x) { return x % length == 0; });
    }
    return -1;
}

// Whether the file a cut leaves is read whole, its part line left out.
bool ReadWhole(Vouches vouches, Cut cut)
{
    switch (cut) {
    case Cut::kLineEnd:
        return true;
    case Cut::kFilePageEnd:
        return vouches != Vouches::kNothing;
    case Cut::kMemoryPageEnd:
        return vouches == Vouches::kPageEnds;
    default:
        return false;
    }
}

// What a killed writer left: its note (of 24 bytes), and the note a copy
// of the file keeps: the note as the writer left it (its first 16 bytes
// for an older writer's), or, after a killed insert, what the next open
// left on the file.
struct Left
{
    std::string problem;
    Note note;
    std::string noteKept;
};

Left NoteNotLeft(const std::string &problem)
{
    Left left;
    left.problem = problem;
    return left;
}

Left LeaveNote(const ScratchDir &scratch, const Row &row, const SourceRow &source,
               const std::string &name)
{
    // An insert's lines move in blocks of 8 KB: its write that makes the
    // file longer crosses pages once the file holds a few blocks.
    const int32_t records = source.source == Source::kInsert
                                ? static_cast<int32_t>(3 * 8192 / LineLength(row)) + kFirstRecords
                                : kFirstRecords;
    std::string path = Lay(scratch, row, name, records);
    Left left;
    if (source.source == Source::kRealKill) {
        // Kills that land after the note was removed leave none: again,
        // the signal a little sooner, and then with the writer waiting
        // longer before its write goes on.
        for (int attempt = 0; attempt < 40; ++attempt) {
            if (attempt > 0)
                path = Lay(scratch, row, name, records);
            const Round killed = KillInNotedWrite(path, row, std::max(0, 40 - 4 * attempt),
                                                  attempt < 10 ? 0 : (attempt - 9) * 5000);
            if (!killed.problem.empty())
                return NoteNotLeft(killed.problem);
            if (killed.noted)
                break;
        }
    } else {
        std::cout.flush();
        const pid_t child = ::fork();
        if (child < 0)
            return NoteNotLeft("no fork");
        if (child == 0) {
            if (source.source == Source::kWriteBegins)
                AtNotedWrite(path, 2, [] { ::kill(::getpid(), SIGKILL); });
            else
                os::ArmCrash(os::kFaultNote, 2);
            if (source.source == Source::kInsert) {
                try {
                    TXDFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
                    file.DataInsert(2, *indextest::Record(file, Key(0).c_str(), "inserted"));
                } catch (...) {
                }
                ::_exit(2);
            }
            AppendUntilKilled(path, row.way);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFSIGNALED(status))
            return NoteNotLeft("the writer ended before it was killed");
    }
    if (!ReadNote(path, left.note) || left.note.page == 0)
        return NoteNotLeft("the killed writer left no note");
    // The file the killed insert left is opened: its lines are put back.
    if (source.source == Source::kInsert) {
        const std::string problem = RefusalOf(path, KQIO_READ);
        if (problem != "opened with " + std::to_string(records) + " records")
            return NoteNotLeft("the open after the insert: " + problem);
    } else {
        const std::string bytes = ReadWholeFile(path);
        if (bytes != WrittenBytes(row, 0, static_cast<int64_t>(bytes.size())))
            return NoteNotLeft("the file is not the writer's lines");
    }
    Note kept;
    if (ReadNote(path, kept))
        left.noteKept = source.source == Source::kPageless
                            ? kept.bytes.substr(0, KqGrowthNote::kPagelessSize)
                            : kept.bytes;
    return left;
}

// A killed writer's note, and a file cut where a kill could have stopped
// the write or anywhere else, the note kept (a copy cut short, a truncate):
// a file that ends at a page end of the file, or of the memory the write
// copied from, is read without its part line, and the next writer cuts it;
// a file that ends anywhere else is refused naming the line, for reading
// and for writing, note or not. A note of 16 bytes vouches for the file's
// page ends only, and one a journal's undoing of its write outlived for
// nothing.
TEST_F(AppendKill, ANoteVouchesOnlyForAPartEndingWhereTheSystemStopsAWrite)
{
    if (!KeepsNotes(scratch))
        GTEST_SKIP() << "the file system of " << scratch.Path() << " keeps no notes on files";
    int cells = 0, wrong = 0, named = 0;
    std::string problems;
    std::set<int> lengths;
    for (const Row &row : kRows) {
        // Under the sanitizers, where a fork costs many times more, one
        // row of each record length.
        if (!lengths.insert(row.recordLength).second && ThinSweeps())
            continue;
        const int64_t length = LineLength(row);
        for (const SourceRow &source : kSources) {
            const std::string label = std::string(row.name) + ", " + source.name;
            const Left left = LeaveNote(scratch, row, source, "s" + std::to_string(named++));
            ASSERT_EQ(left.problem, "") << label;
            for (const CutRow &c : kCuts) {
                const int64_t at = CutAt(left.note, row, c.cut);
                if (at < 0)
                    continue;
                const std::string cell = label + ", cut " + c.name + " (at byte " +
                                         std::to_string(at) + " of a write from " +
                                         std::to_string(left.note.before) + " to " +
                                         std::to_string(left.note.end) + ")";
                // A copy of the file cut there, which keeps its note.
                const std::string name = "c" + std::to_string(named++);
                const std::string path = Lay(scratch, row, name, 0);
                WriteWholeFile(path, WrittenBytes(row, 0, at));
                if (!left.noteKept.empty()) {
                    ASSERT_EQ(::setxattr(path.c_str(), KqGrowthNote::kName, left.noteKept.data(),
                                         left.noteKept.size(), 0),
                              0);
                }
                std::string problem;
                if (ReadWhole(source.vouches, c.cut)) {
                    problem = CheckAfterDeath(path, row).problem;
                } else {
                    problem = RefusedProblem(path, static_cast<int32_t>(at / length) + 1);
                    if (problem.empty() &&
                        static_cast<int64_t>(std::filesystem::file_size(path)) != at)
                        problem = "a refused open changed the file";
                }
                ++cells;
                if (!problem.empty()) {
                    ++wrong;
                    if (problems.size() < 4000)
                        problems += "\n  " + cell + ": " + problem;
                }
            }
        }
    }
    std::cout << cells << " cuts, " << wrong << " wrong\n";
    EXPECT_EQ(wrong, 0) << problems;
}

// The second writer's records, told from the dead writer's by their text.
std::string SecondWritersLine(const Row &row, int32_t number)
{
    return LineOf(row, number, "the second writer's");
}

// A second writer in a process of its own: once `start` says so, it opens
// the file for writing and appends a buffer's worth of lines and more. As
// its first write begins, the system is taken to have written its first
// page (up to the first page end of the file): those bytes are put on the
// file first, `told` is told, and the write goes on once `goOn` says so.
// Exits 0 once every line is written and the file closed.
[[noreturn]] void WriteAsSecondWriter(const std::string &path, const Row &row, int start, int told,
                                      int goOn)
{
    char c = 0;
    if (::read(start, &c, 1) != 1)
        ::_exit(0);
    int code = 1;
    try {
        TXDFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
        const int32_t first = file.GetNumRecords() + 1;
        const int64_t at = (first - 1) * LineLength(row);
        os::ArmCall(os::kFaultWrite, 1, [&] {
            const int64_t pageEnd = (at / os::PageSize() + 1) * os::PageSize();
            const std::string line = SecondWritersLine(row, first);
            const int data = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            (void)!::pwrite(data, line.data(),
                            static_cast<size_t>(std::min<int64_t>(pageEnd - at, line.size())), at);
            ::close(data);
            (void)!::write(told, "w", 1);
            (void)!::read(goOn, &c, 1);
        });
        for (int32_t n = first; n < first + 4000; ++n)
            file.DataAppend(*indextest::Record(file, Key(n).c_str(), "the second writer's"));
        file.Close();
        code = 0;
    } catch (...) {
    }
    os::DisarmFault();
    ::_exit(code);
}

// A dead writer's part line, and a writer's open that counts the lines
// before it: at each lock that open tries once it holds the file for
// writing (its count before, its cut after), a second writer opens the
// file and begins to append, its first page on the file. The open leaves the bytes of that write under way alone (the
// system goes on writing after them, and bytes cut under it come back as
// zeros), and once the second writer is done every line it wrote is read.
TEST_F(AppendKill, AnOpenCutsADeadWritersPartOnlyWhileNoOtherOpenWritesTheFile)
{
    if (!KeepsNotes(scratch))
        GTEST_SKIP() << "the file system of " << scratch.Path() << " keeps no notes on files";
    // A second writer that was never started has ended by the time it is
    // told to go on: writing to its pipe then must not end this process.
    struct IgnoredBrokenPipes
    {
        void (*previous)(int) = std::signal(SIGPIPE, SIG_IGN);
        ~IgnoredBrokenPipes() { std::signal(SIGPIPE, previous); }
    } ignored;
    const Row &row = kRows[0];
    const int64_t length = LineLength(row);
    const Left left = LeaveNote(scratch, row, kSources[0], "dead");
    ASSERT_EQ(left.problem, "");
    const int64_t part = CutAt(left.note, row, Cut::kFilePageEnd);
    ASSERT_GT(part, 0);
    const int64_t at = part / length * length;
    int steps = 0;
    for (int64_t n = 1;; ++n) {
        const std::string label = "a second writer at lock " + std::to_string(n);
        const std::string path = Lay(scratch, row, "two" + std::to_string(n), 0);
        WriteWholeFile(path, WrittenBytes(row, 0, part));
        ASSERT_EQ(::setxattr(path.c_str(), KqGrowthNote::kName, left.noteKept.data(),
                             left.noteKept.size(), 0),
                  0);
        int start[2], told[2], goOn[2];
        ASSERT_EQ(::pipe(start), 0);
        ASSERT_EQ(::pipe(told), 0);
        ASSERT_EQ(::pipe(goOn), 0);
        std::cout.flush();
        const pid_t second = ::fork();
        ASSERT_GE(second, 0);
        if (second == 0) {
            ::close(start[1]);
            ::close(told[0]);
            ::close(goOn[1]);
            WriteAsSecondWriter(path, row, start[0], told[1], goOn[0]);
        }
        ::close(start[0]);
        ::close(told[1]);
        ::close(goOn[0]);
        // From the moment the open holds the file for writing: before it,
        // the second writer is one opened before, which the count sees.
        bool started = false, begun = false;
        os::ArmCall(os::kFaultLock, n, [&] {
            const int probe = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            started = probe >= 0 && os::RangeLockedElsewhere(probe, os::kWriterMarkByte, 1);
            ::close(probe);
            if (!started)
                return;
            (void)!::write(start[1], "s", 1);
            pollfd wait{told[0], POLLIN, 0};
            char c = 0;
            begun = ::poll(&wait, 1, 20000) == 1 && ::read(told[0], &c, 1) == 1;
        });
        std::string problem;
        std::unique_ptr<TXDFile> file;
        try {
            file = std::make_unique<TXDFile>(path.c_str(), KQIO_READ | KQIO_WRITE);
        } catch (const KqException &error) {
            problem = std::string("the open: ") + error.GetMessage();
        }
        const bool fired = os::FaultFired();
        os::DisarmFault();
        ::close(start[1]);
        if (started && !begun && problem.empty())
            problem = "the second writer did not begin its write";
        if (begun && problem.empty()) {
            const std::string bytes = ReadWholeFile(path);
            const std::string line = SecondWritersLine(row, static_cast<int32_t>(at / length) + 1);
            if (static_cast<int64_t>(bytes.size()) < part ||
                bytes.compare(static_cast<size_t>(at), static_cast<size_t>(part - at), line, 0,
                              static_cast<size_t>(part - at)) != 0)
                problem = "the open cut the bytes of the second writer's write under way: the "
                          "file holds " +
                          std::to_string(bytes.size()) + " bytes";
        }
        (void)!::write(goOn[1], "g", 1);
        ::close(goOn[1]);
        ::close(told[0]);
        int status = 0;
        ::waitpid(second, &status, 0);
        if (file != nullptr)
            file->Close();
        if (started && problem.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            problem = "the second writer failed";
        if (started && problem.empty()) {
            // The lines before the part, and every line the second writer
            // wrote.
            const int32_t whole = static_cast<int32_t>(at / length) + 4000;
            std::string expected = WrittenBytes(row, 0, at);
            for (int32_t r = static_cast<int32_t>(at / length) + 1; r <= whole; ++r)
                expected += SecondWritersLine(row, r);
            problem = CheckOpenElsewhere(path, whole, expected);
        }
        EXPECT_EQ(problem, "") << label;
        if (!fired)
            break;
        steps += started;
    }
    std::cout << "a second writer at each of " << steps << " locks of the open\n";
    EXPECT_GT(steps, 0);
}

// A file cut short by hand, mid-line, with no writer before it, and one
// cut by hand after the writer that appended to it closed or was killed
// and the next writer finished its work: refused, naming the line.
TEST_F(AppendKill, AFileCutByHandIsStillRefusedNamingItsLine)
{
    int named = 0;
    for (const Row &row : kRows) {
        const int64_t length = LineLength(row);
        const std::string label = row.name;
        const std::string plain = Lay(scratch, row, "cut" + std::to_string(named++));
        std::filesystem::resize_file(plain, kFirstRecords * length - length / 2);
        ExpectRefused(plain, kFirstRecords, label + ", never written");

        // Appended to, closed, then cut by hand in the last line written.
        const std::string written = Lay(scratch, row, "closed" + std::to_string(named++));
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
        const std::string name = "killed" + std::to_string(named++);
        const Round round = KillAndOpen(scratch, row, name, 40, SIGKILL);
        EXPECT_EQ(round.problem, "") << label;
        const std::string killed = scratch / (name + ".txd");
        const auto size = static_cast<int64_t>(std::filesystem::file_size(killed));
        std::filesystem::resize_file(killed, size - 3);
        ExpectRefused(killed, static_cast<int32_t>(size / length),
                      label + ", cut after the next writer");
    }
}

} // namespace appendkill
} // namespace
