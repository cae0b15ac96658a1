/*
 * Checks a buffered file stream against what really stands on the disk: its window, positions,
 * open flags, locks, line reading and error texts. The window cases run each step on the stream
 * and on a plain string in parallel, comparing bytes read and position as they go and the whole
 * file after closing. Other tests open the same path several times, to show when one stream's
 * bytes become visible to another and what a write back may touch. The error tests run one failing
 * action after another and compare message, call trail or class. Each test works in a scratch
 * directory of its own, so none depends on another.
 */
#include "tests/support/KqMessage.h"
#include "kq/core/KqIO.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

#include "kq/core/KqException.h"
#include "kq/core/KqFileOpenFailedException.h"
#include "kq/core/KqIOProxy.h"
#include "platform/os/Os.h"
#include "platform/os/OsFault.h"
#include "platform/os/OsFile.h"
#include "platform/os/OsRangeLock.h"
#include "tests/kq/core/IOTestFiles.h"

namespace {

// One step of a window case. Each step runs on the file and on a plain
// string that stands for the file, and what the file answers must match.
struct Step
{
    // Write, Read and Seek use or move the current position; WriteTo and ReadFrom name their own
    // and must leave the current one alone.
    enum Kind { Write, Read, Seek, SeekFromEnd, Truncate, WriteTo, ReadFrom, Flush, Size } kind;
    // For Truncate this is the number of bytes cut from the end, with 0 standing for emptying the
    // file; for SeekFromEnd it is added to the size, so -10 in a file of 100 bytes means position
    // 90.
    long long a = 0; // a count, a position or a distance
    long long b = 0; // the count of the positioned steps
};

// The file as it should be, and where the position should stand.
struct Model
{
    std::string bytes;
    long long position = 0;
    // Goes up by one with each Put, so that successive writes ask for different patterns and stale
    // bytes from an earlier write can show up. It starts away from the seed 1 that RunCase uses
    // for the initial content.
    unsigned seed = 100;

    // Applies a write to the string and returns the bytes, which the caller must then hand to the
    // real file. It does not move the position, since positioned writes share it; RunCase adds the
    // count itself for plain ones.
    std::string Put(long long at, long long n)
    {
        std::string data = Pattern(static_cast<size_t>(n), seed++);
        // A write past the end first grows the string with zeros, as the file is expected to do.
        // With 100 bytes, 10 written at 20000 make it 20010 long, and the bytes from 100 to 19999
        // are zero.
        if (at + n > static_cast<long long>(bytes.size()))
            bytes.resize(static_cast<size_t>(at + n), '\0');
        bytes.replace(static_cast<size_t>(at), static_cast<size_t>(n), data);
        return data;
    }
    std::string Get(long long at, long long n) const
    {
        // A position past the end is allowed after a seek or a truncation, but substr would throw
        // there, so this answers with nothing. A range that only runs over the end is cut short by
        // substr itself.
        if (at >= static_cast<long long>(bytes.size()))
            return std::string();
        return bytes.substr(static_cast<size_t>(at), static_cast<size_t>(n));
    }
};

// One named run: a file of initialSize patterned bytes, then the steps in order on a single open
// stream, so each step meets the window the earlier ones left.
struct WindowCase
{
    const char *name;
    size_t initialSize;
    std::vector<Step> steps;
};

// Runs one case from a freshly written file. Steps that write change the model first and pass the
// same bytes on; steps that read compute the expected answer from the model and compare.
void RunCase(const WindowCase &c, const std::string &path)
{
    SCOPED_TRACE(c.name);
    Model model;
    model.bytes = Pattern(c.initialSize, 1);
    WriteWholeFile(path, model.bytes);

    KqIO file(path.c_str(), KQIO_READ | KQIO_WRITE);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step &s = c.steps[i];
        // Lives until the end of the loop body, so a failure in a step, including the position
        // check after the switch, names both the case and the step.
        SCOPED_TRACE("step " + std::to_string(i));
        switch (s.kind) {
        case Step::Write: {
            std::string data = model.Put(model.position, s.a);
            file.Write(data.data(), static_cast<uint32_t>(data.size()));
            model.position += s.a;
            break;
        }
        case Step::Read: {
            std::string expected = model.Get(model.position, s.a);
            std::string got(static_cast<size_t>(s.a), '\0');
            // The read is not a required one, so running into the end of the file gives a smaller
            // count instead of an exception.
            uint32_t n = file.Read(got.data(), static_cast<uint32_t>(s.a), false);
            // Cutting the string to the count returned lets one comparison check both the count
            // and the bytes.
            got.resize(n);
            EXPECT_EQ(got, expected);
            // Moves by what the model could give, not by what was asked for or returned: after a
            // read of 200 bytes from the start of 115, the position must be 115.
            model.position += static_cast<long long>(expected.size());
            break;
        }
        case Step::Seek:
            file.Seek64Absolute(s.a);
            model.position = s.a;
            break;
        case Step::SeekFromEnd:
            // Uses the model's size, which includes bytes the stream may not have written back
            // yet. After 20 bytes written at 95 in a file of 100, the end must be 115.
            model.position = static_cast<long long>(model.bytes.size()) + s.a;
            EXPECT_EQ(file.Seek64FromEnd(s.a), model.position);
            break;
        case Step::Truncate:
            file.Truncate64(s.a);
            // Zero empties the file, while any other count is taken off the end: 3500 cut from
            // 20000 leaves 16500. Cases must not cut more than the model holds, since the
            // subtraction is unsigned.
            model.bytes.resize(s.a == 0 ? 0 : model.bytes.size() - static_cast<size_t>(s.a));
            // Truncation sends the position back to the start, wherever it stood before, so a case
            // that wants to read elsewhere must seek again.
            model.position = 0;
            break;
        // The position is left out of the model change on purpose: the check after the switch then
        // shows whether the positioned write moved it.
        case Step::WriteTo: {
            std::string data = model.Put(s.a, s.b);
            file.WriteTo(s.a, data.data(), static_cast<uint32_t>(data.size()));
            break;
        }
        case Step::ReadFrom: {
            std::string expected = model.Get(s.a, s.b);
            std::string got(static_cast<size_t>(s.b), '\0');
            uint32_t n = file.ReadFrom(s.a, got.data(), static_cast<uint32_t>(s.b), false);
            got.resize(n);
            EXPECT_EQ(got, expected);
            break;
        }
        case Step::Flush:
            file.Flush();
            // Reads the path apart from the stream, so the bytes must have left the window by now
            // and not merely be readable through it.
            EXPECT_EQ(ReadWholeFile(path), model.bytes);
            break;
        case Step::Size:
            EXPECT_EQ(file.GetFileSize64(), static_cast<long long>(model.bytes.size()));
            break;
        }
        // Checked after every step, also those that should not move the position, so a wrong move
        // is reported where it happens and not at a later read.
        EXPECT_EQ(file.Tell64(), model.position);
    }
    file.Close();
    // Catches changed bytes that were still in the window at the end and had to reach the file
    // through Close, for the many cases that have no Flush step.
    EXPECT_EQ(ReadWholeFile(path), model.bytes);
}

TEST(KqIOWindow, MatchesTheFileAfterEveryStep)
{
    using S = Step;
    // Many sizes lie around 8000, the length at which the next test expects a full window to be
    // written back. Truncating 20000 bytes by 3500 leaves 16500, so the read of 500 at 16400 must
    // give 100. In the last case 20000 bytes are written to an empty file, and reading 19950 from
    // position 100 must give only 19900.
    const std::vector<WindowCase> cases = {
        {"a short write inside a longer file keeps the rest", 100, {{S::Write, 10}}},
        {"a write across the buffer refills it with the bytes after it",
         20000,
         {{S::Write, 8000}, {S::Read, 100}, {S::Seek, 3000}, {S::Write, 10000}, {S::Read, 50}}},
        {"a write that ends exactly at the buffer's end", 20000, {{S::Write, 8000}, {S::Write, 1}}},
        {"reading the whole buffer, then one byte more",
         9000,
         {{S::Read, 8000}, {S::Read, 1}, {S::Read, 2000}}},
        {"truncation to nothing", 100, {{S::Seek, 40}, {S::Truncate, 0}, {S::Size}, {S::Read, 10}}},
        {"truncation inside the file",
         100,
         {{S::Seek, 95}, {S::Truncate, 10}, {S::Size}, {S::Read, 100}}},
        {"truncation inside the window of a later part",
         20000,
         {{S::Seek, 16000},
          {S::Read, 10},
          {S::Truncate, 3500},
          {S::Size},
          {S::Seek, 16400},
          {S::Read, 500}}},
        {"truncation after writes that reached past the end",
         100,
         {{S::Seek, 90}, {S::Write, 30}, {S::Truncate, 5}, {S::Size}, {S::Read, 200}}},
        {"reads over a dirty window see the written bytes",
         100,
         {{S::Seek, 10}, {S::Write, 50}, {S::Seek, 0}, {S::Read, 100}, {S::ReadFrom, 5, 90}}},
        {"a positioned read across a dirty window's end",
         20000,
         {{S::Seek, 7990}, {S::Write, 5}, {S::ReadFrom, 7000, 3000}, {S::Read, 10}}},
        {"a positioned write over the whole window",
         30000,
         {{S::Seek, 9000}, {S::Read, 10}, {S::WriteTo, 8000, 12000}, {S::Read, 100}, {S::Flush}}},
        {"positioned writes before and after a dirty window",
         30000,
         {{S::Seek, 10000},
          {S::Write, 20},
          {S::WriteTo, 0, 50},
          {S::WriteTo, 25000, 5000},
          {S::Seek, 0},
          {S::Read, 60},
          {S::Flush}}},
        {"the end after writing past it",
         100,
         {{S::Seek, 95}, {S::Write, 20}, {S::SeekFromEnd, 0}, {S::Size}}},
        {"seeking back from the end", 100, {{S::SeekFromEnd, -10}, {S::Read, 20}}},
        {"a write far past the end leaves zeros between",
         100,
         {{S::Seek, 50},
          {S::Write, 10},
          {S::Seek, 20000},
          {S::Write, 10},
          {S::Seek, 90},
          {S::Read, 50}}},
        {"an empty file grows by writes and reads them back",
         0,
         {{S::Write, 20000}, {S::Seek, 100}, {S::Read, 19950}, {S::Flush}}},
    };
    ScratchDir dir;
    // All cases share one path; RunCase writes the file anew each time, and the stream of the case
    // before is closed by then.
    for (const WindowCase &c : cases)
        RunCase(c, dir / "window.dat");
}

// Fills the window with exactly 8000 bytes and looks at the disk without a flush, then reads on,
// to show that the next window starts at the right place.
TEST(KqIOWindow, AWriteThatFillsTheWindowWritesItBackAtOnce)
{
    ScratchDir dir;
    const std::string path = dir / "f";
    std::string bytes = Pattern(20000, 6);
    WriteWholeFile(path, bytes);
    KqIO file(path.c_str(), KQIO_READ | KQIO_WRITE);
    const std::string written(8000, 'A');
    file.Write(written.data(), 8000);
    EXPECT_EQ(file.Tell64(), 8000);
    bytes.replace(0, 8000, written);
    // There has been no Flush or Close yet, so the bytes can only be there because Write itself
    // sent them. The 12000 bytes after them must be unchanged.
    EXPECT_EQ(ReadWholeFile(path), bytes);
    char next[3];
    // Position 8000 is the first byte beyond the filled window, so these three bytes have to come
    // from the file's old content.
    file.Read(next, 3, true);
    EXPECT_EQ(std::string(next, 3), bytes.substr(8000, 3));
}

// Records written one after another with a write unit of their length go
// back to the file whole, each time the window fills, also from a window
// that starts between two of them.
TEST(KqIOWindow, ItsWriteUnitKeepsWhatReachesTheFileToWholeRecords)
{
    ScratchDir dir;
    const std::string path = dir / "f";
    // 0 and 126 are whole multiples of the record length, 7 is not. A window of 8000 bytes has
    // room for 190 records, 7980 bytes, and for 20 bytes of the next; without the write unit,
    // those 20 could reach the file alone.
    for (nativeint start : {0, 42 * 3, 7}) {
        WriteWholeFile(path, std::string(static_cast<size_t>(start), 'x'));
        KqIO file(path.c_str(), KQIO_READ | KQIO_WRITE);
        // Set before the first write, so that it already holds the first time the window fills.
        file.SetWriteUnit(42);
        file.Seek64Absolute(start);
        std::string expected(static_cast<size_t>(start), 'x');
        for (int n = 0; n < 1000; ++n) {
            const std::string record = Pattern(42, static_cast<unsigned>(n));
            file.Write(record.data(), 42);
            expected += record;
            // Measured after each record and on the path itself, so a moment when half a record
            // stands in the file is caught even if the next write back would complete it.
            const nativeint size = os::PathFileSize(path);
            // Only when the start is a multiple of 42 does a file of whole records have a size
            // that is one as well. Starting at 7, whole records give 49, 91 and so on, so this
            // check is left out and the content is compared at the end.
            if (start % 42 == 0) {
                ASSERT_EQ(size % 42, 0) << "record " << n;
            }
            // The file may lag behind what was written, but must not be longer, so records are not
            // filled out with bytes nobody wrote.
            ASSERT_LE(size, static_cast<nativeint>(expected.size()));
        }
        file.Close();
        EXPECT_EQ(ReadWholeFile(path), expected);
    }
}

// An open for writing holds a mark that other opens see, in this process or
// another, and that stands in the way of no lock; it goes when it closes.
TEST(KqIOWriterMark, AnOpenForWritingIsSeenByOthersAndInNoLocksWay)
{
    ScratchDir dir;
    const std::string path = dir / "f";
    WriteWholeFile(path, "abc");
    KqIO reader(path.c_str(), KQIO_READ);
    EXPECT_FALSE(reader.IsWrittenElsewhere());
    auto writer = std::make_unique<KqIO>(path.c_str(), KQIO_READ | KQIO_WRITE);
    EXPECT_TRUE(reader.IsWrittenElsewhere());
    // A stream does not count its own mark: the writer sees one only once a second stream is open
    // for writing.
    EXPECT_FALSE(writer->IsWrittenElsewhere());
    KqIO second(path.c_str(), KQIO_READ | KQIO_WRITE);
    EXPECT_TRUE(writer->IsWrittenElsewhere());
    // Whole-file locks of every kind, each writer's in turn.
    EXPECT_TRUE(second.TryLock(KQLOCK_WRITE, 0, 0));
    second.UnLock(KQLOCK_WRITE, 0, 0);
    EXPECT_TRUE(writer->TryLock(KQLOCK_WRITE, 0, 0));
    writer->UnLock(KQLOCK_WRITE, 0, 0);
    EXPECT_TRUE(reader.TryLock(KQLOCK_READ, 0, 0));
    reader.UnLock(KQLOCK_READ, 0, 0);
    // One mark goes through Close and the other through the destructor; the reader must see
    // neither, so both ways of ending have to remove it.
    second.Close();
    writer.reset();
    EXPECT_FALSE(reader.IsWrittenElsewhere());
}

// On an empty file the stream is at its end at once. An optional read then returns 0, while a
// required one raises an error naming the offset and the file.
TEST(KqIOWindow, EmptyFileReadsNothingAndRequiredReadsFail)
{
    ScratchDir dir;
    WriteWholeFile(dir / "empty", "");
    KqIO file((dir / "empty").c_str(), KQIO_READ);
    EXPECT_TRUE(file.GetIsEOF());
    char byte;
    EXPECT_EQ(file.Read(&byte, 1, false), 0u);
    try {
        file.Read(&byte, 1, true);
        // Reached only if the read returns without raising; FAIL then ends the test.
        FAIL() << "a required read past the end passed";
    } catch (KqException &error) {
        EXPECT_EQ(std::string(error.GetMessage()),
                  "Unable to perform a required read at offset 0 of \"" + (dir / "empty") + "\"");
    }
}

TEST(KqIOWindow, AppendStartsAtTheEnd)
{
    ScratchDir dir;
    WriteWholeFile(dir / "log", "abc");
    KqIO file((dir / "log").c_str(), KQIO_READ | KQIO_WRITE | KQIO_APPEND);
    EXPECT_EQ(file.Tell64(), 3);
    file.Write("de", 2);
    file.Close();
    EXPECT_EQ(ReadWholeFile(dir / "log"), "abcde");

    // Appends across the window's end, with flushes and a reopening between.
    std::string expected = "abcde";
    // The first round brings the 5 bytes there to exactly 8000, so the second starts on a window's
    // length; the lengths then go to 8010, 28010 and 28011. With 1, half is 0, so the first Write
    // is given no bytes and the Flush follows an empty write.
    for (size_t n : {7995u, 10u, 20000u, 1u}) {
        KqIO appender((dir / "log").c_str(), KQIO_WRITE | KQIO_APPEND);
        // Also checks the round before: its second half was left to the destructor, and only if
        // that wrote it does the new stream start at the expected length.
        EXPECT_EQ(appender.Tell64(), static_cast<nativeint>(expected.size()));
        std::string data = Pattern(n, static_cast<unsigned>(n));
        appender.Write(data.data(), static_cast<uint32_t>(n / 2));
        appender.Flush();
        appender.Write(data.data() + n / 2, static_cast<uint32_t>(n - n / 2));
        expected += data;
        // The second half has not been flushed, so the end must take in bytes that may still be in
        // the window.
        EXPECT_EQ(appender.Seek64FromEnd(0), static_cast<nativeint>(expected.size()));
    }
    EXPECT_EQ(ReadWholeFile(dir / "log"), expected);
}

// Create, truncate and append reach the system only together with the write
// flag: a file opened for reading alone is never created or emptied (append
// still starts it at its end).
TEST(KqIOOpenFlags, CreateTruncateAndAppendNeedTheWriteFlag)
{
    struct Case
    {
        const char *name;
        int flags;
        bool exists;
        bool opens;
        // Only checked when the open succeeds; for the others the 0 is a filler.
        nativeint position;
        // The content after the stream has closed, or the text "(missing)" if there must be no
        // file.
        std::string after;
    };
    const std::vector<Case> cases = {
        {"read, create on a missing file", KQIO_READ | KQIO_CREATE, false, false, 0, "(missing)"},
        {"read, truncate", KQIO_READ | KQIO_TRUNCATE, true, true, 0, "abcdef"},
        {"read, append", KQIO_READ | KQIO_APPEND, true, true, 6, "abcdef"},
        {"read, create, truncate, append", KQIO_READ | KQIO_CREATE | KQIO_TRUNCATE | KQIO_APPEND,
         true, true, 6, "abcdef"},
        {"write on a missing file", KQIO_WRITE, false, false, 0, "(missing)"},
        {"write, create on a missing file", KQIO_WRITE | KQIO_CREATE, false, true, 0, ""},
        {"write, create keeps an existing file", KQIO_WRITE | KQIO_CREATE, true, true, 0, "abcdef"},
        {"write, truncate", KQIO_WRITE | KQIO_TRUNCATE, true, true, 0, ""},
        {"write, append", KQIO_WRITE | KQIO_APPEND, true, true, 6, "abcdef"},
        {"write only still reads its window", KQIO_WRITE, true, true, 0, "abcdef"},
    };
    ScratchDir dir;
    const std::string path = dir / "flags";
    for (const Case &c : cases) {
        ::unlink(path.c_str());
        if (c.exists)
            WriteWholeFile(path, "abcdef");
        // The probe gets a file of its own: it is removed and set up again before the real open,
        // so nothing the probe did to it can be mistaken for an effect of the open.
        EXPECT_EQ(KqIOInterface::CanOpen(path.c_str(), c.flags), c.opens) << c.name;
        ::unlink(path.c_str());
        if (c.exists)
            WriteWholeFile(path, "abcdef");
        try {
            KqIO file(path.c_str(), c.flags);
            EXPECT_TRUE(c.opens) << c.name;
            EXPECT_EQ(file.Tell64(), c.position) << c.name;
            // The flags come back as they were passed, including create and truncate on a
            // read-only stream, where they have no effect on the file.
            EXPECT_EQ(file.GetOpenFlags(), c.flags) << c.name;
        } catch (KqFileOpenFailedException &) {
            EXPECT_FALSE(c.opens) << c.name;
        }
        // The stream's scope ended with the try block, so the file is looked at after closing.
        EXPECT_EQ(KqIOInterface::Exists(path.c_str()) ? ReadWholeFile(path) : "(missing)", c.after)
            << c.name;
    }
}

// Whether another open of the file could take a shared lock on it at each
// write the layer makes.
std::string g_watched;
// One entry for each write noticed, so its length also tells how many writes were made.
std::vector<bool> g_freeAtWrite;

// Called as the fault hook while a write is under way, and tries the lock through a descriptor of
// its own, as another user of the file would. Answering false lets the operation go on: the test
// below finds the bytes in the file.
bool NoteLockAtWrite(os::FaultOn kind)
{
    if (kind == os::kFaultWrite) {
        const int fd = ::open(g_watched.c_str(), O_RDWR | O_CLOEXEC);
        g_freeAtWrite.push_back(fd >= 0 && os::SetRangeLock(fd, os::RangeLockMode::Shared, 0, 0,
                                                            false) == os::RangeLockResult::Granted);
        // Closing the descriptor also gives up a lock that was granted, so the probe leaves
        // nothing behind.
        if (fd >= 0)
            ::close(fd);
    }
    return false;
}

// A file closed, or dropped, with bytes in its window writes them while its
// write lock still stands: another copy waiting for the lock reads them.
TEST(KqIOLocks, TheLastBytesReachTheFileBeforeTheWriteLockGoes)
{
    // The endings take the owning pointer by reference, because one closes the stream and keeps
    // the object while the other destroys it.
    const std::vector<std::pair<const char *, std::function<void(std::unique_ptr<KqIO> &)>>>
        endings = {{"close", [](std::unique_ptr<KqIO> &io) { io->Close(); }},
                   {"destroy", [](std::unique_ptr<KqIO> &io) { io.reset(); }}};
    for (const auto &[name, end] : endings) {
        SCOPED_TRACE(name);
        ScratchDir dir;
        WriteWholeFile(dir / "f", std::string(100, 'x'));
        auto io = std::make_unique<KqIO>((dir / "f").c_str(), KQIO_READ | KQIO_WRITE);
        io->Lock(KQLOCK_WRITE, 0, 0);
        // Five bytes do not fill the window, so they stay there and the write to the file is left
        // to the ending.
        io->Write("hello", 5);
        g_watched = dir / "f";
        g_freeAtWrite.clear();
        // Set after the write into the window and taken away right after the ending, so that what
        // is recorded belongs to the ending alone.
        os::SetFaultHook(NoteLockAtWrite);
        end(io);
        os::SetFaultHook(nullptr);
        // Exactly one write, made while a shared lock was refused. An empty list would mean no
        // write was seen, and true that the lock had gone too early.
        EXPECT_EQ(g_freeAtWrite, std::vector<bool>{false});
        EXPECT_EQ(ReadWholeFile(dir / "f").substr(0, 6), "hellox");
    }
}

// Shows both sides of buffering: a second stream gets the old bytes while the new ones wait in the
// writer's window, and the new ones after both have flushed.
TEST(KqIOWindow, OthersSeeWritesOnlyOnceWrittenBack)
{
    ScratchDir dir;
    WriteWholeFile(dir / "f", std::string(100, 'x'));
    KqIO writer((dir / "f").c_str(), KQIO_READ | KQIO_WRITE);
    writer.Write("hello", 5);
    // The clone is a separate stream on the same file and does not take over the writer's
    // unwritten bytes. It belongs to the caller, who deletes it.
    KqIOInterface *reader = writer.Clone();
    char got[5];
    reader->Seek64Absolute(0);
    reader->Read(got, 5, true);
    EXPECT_EQ(std::string(got, 5), "xxxxx");
    writer.Flush();
    // The reader has to flush as well as the writer, since its own window may still hold the x
    // bytes from the first read.
    reader->Flush();
    reader->Seek64Absolute(0);
    reader->Read(got, 5, true);
    EXPECT_EQ(std::string(got, 5), "hello");
    EXPECT_EQ(reader->Tell64(), 5);
    delete reader;
}

// Two open files share bytes of one window: writing one window back must not
// put back the other's bytes as they were when the window was read.
TEST(KqIOWindow, WritingBackKeepsWhatOthersWroteBesideTheChangedBytes)
{
    ScratchDir dir;
    WriteWholeFile(dir / "f", std::string(3000, 'x'));
    for (bool positioned : {false, true}) {
        SCOPED_TRACE(positioned ? "positioned write" : "write");
        KqIO first((dir / "f").c_str(), KQIO_READ | KQIO_WRITE);
        KqIO second((dir / "f").c_str(), KQIO_READ | KQIO_WRITE);
        second.SetBufferSize(KqIO::kMaximumBufferSize);
        char got[10];
        second.Read(got, 10, true); // the window now holds the whole file
        // Changes the file after the second stream has read it, so the second one's window now
        // holds outdated bytes at 2000.
        first.WriteTo(2000, "other", 5);
        first.Flush();
        if (positioned) {
            second.WriteTo(100, "mine", 4);
        } else {
            second.Seek64Absolute(100);
            second.Write("mine", 4);
        }
        // Only the four bytes from 100 on were changed through this stream. Writing the whole
        // window back would put the old bytes over "other".
        second.Flush();
        std::string bytes = ReadWholeFile(dir / "f");
        EXPECT_EQ(bytes.substr(100, 4), "mine");
        EXPECT_EQ(bytes.substr(2000, 5), "other");
        EXPECT_EQ(bytes.size(), 3000u);
    }
}

// A file held whole answers every read from memory, at the end of the file
// and after it as well; a file open for writing or larger than the limit
// keeps its buffer.
TEST(KqIOBuffer, AFileHeldWholeReadsLikeTheFile)
{
    ScratchDir dir;
    const std::string bytes = Pattern(50000, 3);
    WriteWholeFile(dir / "f", bytes);
    KqIO file((dir / "f").c_str(), KQIO_READ);
    char got[3000];
    file.Read(got, 10, true);
    // Called after a read has moved the position: the buffer grows to the file's 50000 bytes, but
    // the position must stay at 10.
    file.HoldWholeFile(1 << 20);
    EXPECT_EQ(file.GetBufferSize(), 50000);
    EXPECT_EQ(file.Tell64(), 10);
    const struct
    {
        long long at;
        uint32_t length;
        uint32_t read;
    } reads[] = {{10, 3000, 3000}, {40000, 2500, 2500}, {49000, 3000, 1000},
                 {50000, 5, 0},    {0, 100, 100},       {48000, 2000, 2000}};
    for (const auto &r : reads) {
        file.Seek64Absolute(r.at);
        ASSERT_EQ(file.Read(got, r.length, false), r.read) << r.at;
        EXPECT_EQ(std::string(got, r.read), bytes.substr(static_cast<size_t>(r.at), r.read))
            << r.at;
    }

    KqIO writable((dir / "f").c_str(), KQIO_READ | KQIO_WRITE);
    writable.HoldWholeFile(1 << 20);
    EXPECT_EQ(writable.GetBufferSize(), KqIO::kDefaultBufferSize);
    KqIO large((dir / "f").c_str(), KQIO_READ);
    // The limit of 40000 is below the file's 50000 bytes, so the request changes nothing and
    // raises no error.
    large.HoldWholeFile(40000);
    EXPECT_EQ(large.GetBufferSize(), KqIO::kDefaultBufferSize);
}

TEST(KqIOBuffer, SizeIsClampedAndKeepsTheWindow)
{
    struct Case
    {
        int32_t asked, given;
    };
    // Sizes below 8000 are raised to it, sizes above 1024000 lowered to it, and 50000, between the
    // two, is taken as it is. The size can be set before a file is open.
    for (Case c : {Case{100, 8000}, Case{2000000, 1024000}, Case{50000, 50000}}) {
        KqIO file;
        file.SetBufferSize(c.asked);
        EXPECT_EQ(file.GetBufferSize(), c.given) << c.asked;
    }

    ScratchDir dir;
    std::string bytes = Pattern(100000, 3);
    WriteWholeFile(dir / "f", bytes);
    KqIO file((dir / "f").c_str(), KQIO_READ | KQIO_WRITE);
    file.Seek64Absolute(10);
    file.Write("ABC", 3);
    file.SetBufferSize(60000); // growing keeps the dirty window
    file.SetBufferSize(9000);  // shrinking writes it back and starts at the position
    EXPECT_EQ(file.Tell64(), 13);
    std::string got(20000, '\0');
    file.Read(got.data(), 20000, true);
    // The position is 10 + 3 = 13, just behind the changed bytes, so the old content is expected
    // here; "ABC" is put into the expected bytes only for the last check.
    EXPECT_EQ(got, bytes.substr(13, 20000));
    file.Close();
    bytes.replace(10, 3, "ABC");
    EXPECT_EQ(ReadWholeFile(dir / "f"), bytes);
}

// A clone opens the file again with the same flags, truncation included. Whoever clones such a
// stream loses what was already written, here the ten flushed bytes.
TEST(KqIOBuffer, CloneOfATruncatingOpenEmptiesTheFileAgain)
{
    ScratchDir dir;
    KqIO file((dir / "f").c_str(), KQIO_READ | KQIO_WRITE | KQIO_CREATE | KQIO_TRUNCATE);
    file.Write("0123456789", 10);
    file.Flush();
    KqIOInterface *copy = file.Clone();
    EXPECT_EQ(copy->GetFileSize64(), 0);
    delete copy;
}

// Compares full message texts for misuse that is refused. Most actions build a stream for a single
// call, so each one starts at position 0.
TEST(KqIOErrors, MessagesSayWhatWentWrong)
{
    ScratchDir dir;
    const std::string path = dir / "f";
    WriteWholeFile(path, std::string(100, 'x'));
    char buffer[16] = {};

    struct Case
    {
        const char *name;
        std::function<void()> action;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"null name", [] { KqIO().Open(nullptr, KQIO_READ); }, "Null pointer to filename"},
        {"no access flags", [&] { KqIO(path.c_str(), KQIO_TEXT); }, "Invalid file flags"},
        {"missing file", [&] { KqIO((dir / "none").c_str(), KQIO_READ); },
         "Error in opening file '" + (dir / "none") + "'.  No such file or directory."},
        {"missing directory for a created file",
         [&] { KqIO((dir / "no/f").c_str(), KQIO_WRITE | KQIO_CREATE); },
         "Error in opening file '" + (dir / "no/f") + "'.  No such file or directory."},
        {"read without the read flag",
         [&] { KqIO(path.c_str(), KQIO_WRITE).Read(buffer, 1, false); },
         "Attempt to read from a write-only file"},
        {"write without the write flag", [&] { KqIO(path.c_str(), KQIO_READ).Write(buffer, 1); },
         "Attempt to write to a read-only file"},
        {"negative truncation", [&] { KqIO(path.c_str(), KQIO_WRITE).Truncate64(-1); },
         "Cannot truncate -1 bytes from file, " + path + "."},
        {"truncation past the start", [&] { KqIO(path.c_str(), KQIO_WRITE).Truncate64(101); },
         "Attempt to truncate 101 bytes from a file which is 100 bytes long"},
        {"truncation of a read-only file", [&] { KqIO(path.c_str(), KQIO_READ).Truncate64(1); },
         "Attempt to truncate file \"" + path + "\" without write permission."},
        {"seek before the start",
         [&] {
             KqIO f(path.c_str(), KQIO_READ);
             f.Seek64Absolute(5);
             // 5 - 6 is -1, the nearest position that must be refused; the message gives the
             // distance and the position before the move.
             f.Seek64FromCurrent(-6);
         },
         "Cannot seek -6 bytes from current position, 5."},
        {"seek by the most negative distance",
         [&] {
             KqIO f(path.c_str(), KQIO_READ);
             f.Seek64Absolute(5);
             f.Seek64FromCurrent(INT64_MIN);
         },
         "Cannot seek -9223372036854775808 bytes from current position, 5."},
        {"seek past the largest position",
         [&] {
             KqIO f(path.c_str(), KQIO_READ);
             f.Seek64Absolute(5);
             // Adding 5 to INT64_MAX - 4 gives one more than the largest 64-bit position, so the
             // refusal has to come without relying on an overflowed sum.
             f.Seek64FromCurrent(INT64_MAX - 4);
         },
         "Cannot seek 9223372036854775803 bytes from current position, 5."},
        {"required positioned read past the end",
         [&] { KqIO(path.c_str(), KQIO_READ).ReadFrom(95, buffer, 10, true); },
         "Unable to read 10 bytes from position 95 of file \"" + path + "\"; file length is 100"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MessageOf(c.action), c.message) << c.name;
    // None of the refused writes and truncations may have changed the file they share.
    EXPECT_EQ(ReadWholeFile(path), std::string(100, 'x'));
}

// Each operation names itself in the call trail as the system always has.
TEST(KqIOErrors, TrailLinesNameTheOperations)
{
    ScratchDir dir;
    const std::string path = dir / "f";
    WriteWholeFile(path, std::string(10, 'x'));
    char buffer[16] = {};
    struct Case
    {
        std::function<void(KqIO &)> action;
        // Each action is made to fail on 10 bytes opened for writing only, at position 0: reading
        // lacks its flag, the seeks all lead to -1, and the truncation asks for one byte too many.
        const char *trail;
    } cases[] = {
        {[&](KqIO &f) { f.Read(buffer, 1, false); }, "Read of KqIO"},
        {[](KqIO &f) { f.Seek64Absolute(-1); }, "Seek64Absolute(nativeint) of KqIO"},
        {[](KqIO &f) { f.Seek64FromCurrent(-1); }, "Seek64FromCurrent(nativeint) of KqIO"},
        {[](KqIO &f) { f.Seek64FromEnd(-11); }, "Seek64FromEnd(nativeint) of KqIO"},
        {[](KqIO &f) { f.Truncate64(11); }, "Truncate64(nativeint) of KqIO"},
    };
    for (const Case &c : cases) {
        KqIO file(path.c_str(), KQIO_WRITE);
        // Stays in place if the action returns normally, so the comparison fails with a readable
        // text.
        std::string trail = "(nothing raised)";
        try {
            c.action(file);
        } catch (const KqException &error) {
            trail = error.GetCallpath();
        }
        EXPECT_EQ(trail, c.trail);
    }
}

TEST(KqIOErrors, SystemFailuresCarryTheSystemsTextAndTheirClass)
{
    ScratchDir dir;
    const std::string path = dir / "f";
    WriteWholeFile(path, std::string(100, 'x'));
    struct Case
    {
        const char *name;
        std::function<void()> action;
        std::string message;
        // The class the error reports is not always that of the object: asking a closed stream for
        // its size names KqIOInterface.
        const char *className;
    };
    // The position in the seek messages is the computed one: 100 - 101 gives -1. With INT64_MAX
    // from the end, the sum would overflow, and the message gives the largest position instead of
    // a wrapped negative number.
    const std::vector<Case> cases = {
        {"seek before the start", [&] { KqIO(path.c_str(), KQIO_READ).Seek64Absolute(-1); },
         "Unable to position file pointer of \"" + path + "\" to byte -1" +
             os::SystemErrorText(EINVAL) + "\r\n",
         "KqIO"},
        {"seek from the end before the start",
         [&] { KqIO(path.c_str(), KQIO_READ).Seek64FromEnd(-101); },
         "Unable to position file pointer of \"" + path + "\" to byte -1" +
             os::SystemErrorText(EINVAL) + "\r\n",
         "KqIO"},
        {"seek from the end past the largest position",
         [&] { KqIO(path.c_str(), KQIO_READ).Seek64FromEnd(INT64_MAX); },
         "Unable to position file pointer of \"" + path + "\" to byte 9223372036854775807" +
             os::SystemErrorText(EINVAL) + "\r\n",
         "KqIO"},
        {"positioned read before the start",
         [&] {
             char b[4];
             KqIO(path.c_str(), KQIO_READ).ReadFrom(INT64_MIN, b, 4, false);
         },
         "Could not read 4 bytes at -9223372036854775808 in file \"" + path + "\"" +
             os::SystemErrorText(EINVAL) + "\r\n",
         "KqIO"},
        {"positioned read past the largest position",
         [&] {
             char b[4];
             // The start, INT64_MAX - 2, is still a valid number, but four bytes from there run
             // past the largest position.
             KqIO(path.c_str(), KQIO_READ).ReadFrom(INT64_MAX - 2, b, 4, false);
         },
         "Could not read 4 bytes at 9223372036854775805 in file \"" + path + "\"" +
             os::SystemErrorText(EINVAL) + "\r\n",
         "KqIO"},
        {"positioned write before the start",
         [&] { KqIO(path.c_str(), KQIO_WRITE).WriteTo(-1, "abcd", 4); },
         "Unable to write 4 bytes at position -1 of file \"" + path + "\"" +
             os::SystemErrorText(EINVAL) + "\r\n",
         "KqIO"},
        {"size of a closed file", [] { KqIO().GetFileSize64(); },
         "Unable to get file size of file \"\" --" + os::SystemErrorText(EBADF) + "\r\n",
         "KqIOInterface"},
    };
    for (const Case &c : cases) {
        try {
            c.action();
            // Unlike FAIL, this does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": nothing raised";
        } catch (KqException &error) {
            EXPECT_EQ(std::string(error.GetMessage()), c.message) << c.name;
            EXPECT_STREQ(error.GetClassName(), c.className) << c.name;
        }
    }
}

// The message tests would accept any error with the right text; here the type counts, because
// callers can catch a failed open apart from other errors.
TEST(KqIOErrors, FailedOpensAreFileOpenFailures)
{
    ScratchDir dir;
    EXPECT_THROW(KqIO((dir / "none").c_str(), KQIO_READ), KqFileOpenFailedException);
}

} // namespace

namespace {
// Every line of the file as ReadLine gives it with room for `size` bytes:
// the bytes taken, the text and the position after it, until the end of
// the file or the error that stops the reading.
std::string LinesRead(KqIOInterface &in, uint32_t size)
{
    std::string seen;
    // Filled with a visible character so that bytes ReadLine left untouched show up in the text,
    // with one byte more than the room it is told about.
    std::vector<char> buffer(size + 1, '#');
    try {
        // The cap ends the loop even if the position never moves on. With little room and long
        // lines both streams stop after the same 100 calls, so the results can still be compared.
        for (int lines = 0; lines < 100; ++lines) {
            const uint32_t taken = in.ReadLine(buffer.data(), size);
            // The text ends at the first zero byte, so a line with a zero inside shows only its
            // beginning; the count and the position still cover the rest.
            seen += std::to_string(taken) + ":" + std::string(buffer.data()) + "@" +
                    std::to_string(in.Tell64()) + " ";
            if (taken == 0)
                break;
        }
    } catch (KqException &error) {
        // Added to what was read before, so two streams agree only if they fail at the same line
        // with the same message.
        seen += std::string("error: ") + error.GetMessage();
    }
    return seen;
}
} // namespace

// A line read from the bytes the file's window holds, a piece at a time, is
// the line read a byte at a time through a stream that holds none: the same
// bytes taken, the same text cut at the same room, the same position after
// it and the same refusal of a CR alone, also across the window's end.
TEST(KqIOLines, ReadFromTheWindowAsAByteAtATime)
{
    // In the last text the CR is byte 7999 and the LF byte 8000, so a window of 8000 bytes splits
    // the pair. The next line, 8005 bytes from 8001 on, crosses 16000. The text with a zero byte
    // needs its length given, or it would end there.
    const std::string texts[] = {
        "",
        "a\nbc\n\nd",
        "a\r\nbc\r\n\r\n",
        "abc\rd\n",
        "abc\r",
        std::string("a\0b\nc\n", 6),
        std::string(7999, 'x') + "\r\n" + std::string(8005, 'y') + "\nz",
    };
    for (const std::string &text : texts) {
        // The small sizes cut lines and split line ends at different places; 9000 has room for
        // even the longest line.
        for (const uint32_t size : {1u, 2u, 3u, 4u, 1024u, 9000u}) {
            SCOPED_TRACE(text.substr(0, 12) + " in " + std::to_string(size));
            ScratchDir dir;
            WriteWholeFile(dir / "f", text);
            KqIO windowed((dir / "f").c_str(), KQIO_READ);
            KqIO underlying((dir / "f").c_str(), KQIO_READ);
            // The proxy works on the second stream, which must outlive it; being declared later,
            // it is destroyed first.
            KqIOProxy byByte(underlying);
            EXPECT_EQ(LinesRead(windowed, size), LinesRead(byByte, size));
        }
    }
}
