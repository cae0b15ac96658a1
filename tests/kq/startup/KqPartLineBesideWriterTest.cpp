// A writer holds a fixed-column file open while part of a line, with no
// note of the write that left it, appears at the file's end: another writer
// killed on a file system that keeps no notes. The part is the first bytes
// of a line, as a killed write leaves them, 1 to L - 1 of them (L: the line
// with its end); its record's whole text without its end (and a CR LF's CR)
// among them. Whatever the holder then does under its first lock (a write
// under Lock(WRITE) or TryLock, a record action, an old-style or a logged
// transaction, a write after Refresh), it never writes its line after the
// part: the next open, in this process and in another, reads every record
// the holder was told it wrote, the dead writer's record beside them when
// its whole text was there, and refuses the file, naming the part's line,
// only where the holder wrote nowhere near it. A write the device refuses
// leaves the file as the holder found it, or as its change leaves it. A
// reader that held the file reads every record its lock counts.
#include "IndexTestFiles.h"

#include "kq/file/KqAppendAction.h"
#include "kq/file/KqFileRecord.h"
#include "kq/file/KqRecordAction.h"
#include "kq/index/KqTransactionNew.h"
#include "kq/text/TXDFile.h"
#include "platform/os/testing/OsFault.h"

#include "tests/support/FaultSweep.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace partbeside {

constexpr int kRecordLength = 10;
// The lines the file holds before the part; the dead writer's record; the
// holder's.
const std::vector<std::string> kFirst = {"aaaaaaaaaa", "bbbbbbbbbb", "cccccccccc"};
const std::string kDead = "xxxxxxxxxx";
const std::string kHolders = "wwwwwwwwww";

struct LineEnd
{
    const char *name;
    const char *bytes;
    const char *useCr, *useLf;
};
const LineEnd kLineEnds[] = {
    {"CR LF", "\r\n", "Y", "Y"},
    {"LF", "\n", "N", "Y"},
    {"CR", "\r", "Y", "N"},
};

std::string Structure(const LineEnd &end)
{
    return std::string("[FileInfo]\r\nNumberOfFields=1\r\nRecordLength=") +
           std::to_string(kRecordLength) + "\r\nUse CR=" + end.useCr + "\r\nUse LF=" + end.useLf +
           "\r\n[Field1]\r\nFieldName=A\r\nType=A\r\nLength=" + std::to_string(kRecordLength) +
           "\r\nByteOffset=0\r\n";
}

// What the holder does under its first lock after the part appeared; the
// records it leaves from those it counts.
struct Change
{
    const char *name;
    std::function<void(TXDFile &, KqFileRecord &)> run;
    std::function<void(std::vector<std::string> &)> leaves;
    // It writes nowhere near the lines' end: part of a record stays there.
    bool leavesPart = false;
};

void Locked(TXDFile &file, const std::function<void()> &body)
{
    file.Lock(KQLOCK_WRITE);
    body();
    file.Unlock(KQLOCK_WRITE);
}

const std::vector<Change> &Changes()
{
    auto append = [](std::vector<std::string> &records) { records.push_back(kHolders); };
    static const std::vector<Change> changes = {
        {"Lock(WRITE) and an append",
         [](TXDFile &f, KqFileRecord &r) { Locked(f, [&] { f.DataAppend(r); }); }, append},
        {"TryLock(WRITE) and an append",
         [](TXDFile &f, KqFileRecord &r) {
             ASSERT_TRUE(f.TryLock(KQLOCK_WRITE));
             f.DataAppend(r);
             f.Unlock(KQLOCK_WRITE);
         },
         append},
        {"Refresh and an append with no lock",
         [](TXDFile &f, KqFileRecord &r) {
             f.Refresh();
             f.DataAppend(r);
         },
         append},
        {"Lock(WRITE) and a line inserted first",
         [](TXDFile &f, KqFileRecord &r) { Locked(f, [&] { f.DataInsert(1, r); }); },
         [](std::vector<std::string> &records) { records.insert(records.begin(), kHolders); }},
        {"Lock(WRITE) and a line inserted after the last",
         [](TXDFile &f, KqFileRecord &r) {
             Locked(f, [&] { f.DataInsert(f.GetNumRecords() + 1, r); });
         },
         append},
        {"Lock(WRITE) and the first line modified",
         [](TXDFile &f, KqFileRecord &r) { Locked(f, [&] { f.DataModify(1, r, nullptr); }); },
         [](std::vector<std::string> &records) { records[0] = kHolders; }, true},
        {"Lock(WRITE) and the first line deleted",
         [](TXDFile &f, KqFileRecord &) { Locked(f, [&] { f.DataDelete(1, nullptr); }); },
         [](std::vector<std::string> &records) { records.erase(records.begin()); }},
        {"Lock(WRITE) and a record action's append",
         [](TXDFile &f, KqFileRecord &r) {
             Locked(f, [&] { KqRecordAction::AtomicAppend(f, r); });
         },
         append},
        {"an old-style transaction's append",
         [](TXDFile &f, KqFileRecord &r) {
             indextest::InOldTransaction(f, [&](KqTransaction &t) { f.AppendRecord(&t, &r); });
         },
         append},
        {"Lock(WRITE) and a logged transaction's append",
         [](TXDFile &f, KqFileRecord &r) {
             Locked(f, [&] {
                 std::unique_ptr<KqTransactionNew> transaction(f.StartTransaction(1, "part"));
                 KqAppendAction action(r);
                 transaction->AddAction(f, action);
                 transaction->Commit();
             });
         },
         append},
    };
    return changes;
}

// The records the file counts, as it reads them.
void ReadCounted(TXDFile &file, std::vector<std::string> &records)
{
    for (int32_t n = 1; n <= file.GetNumRecords(); ++n) {
        file.GotoRecord(n, nullptr);
        char text[kRecordLength + 1] = {};
        file.GetCurrentRecord()->GetAlpha(0, text, sizeof text, true);
        records.emplace_back(text);
    }
}

// The records an open reads, or why it refused.
std::string ReadAll(const std::string &path, std::vector<std::string> &records)
{
    records.clear();
    return MessageOf([&] {
        TXDFile file(path.c_str(), KQIO_READ);
        ReadCounted(file, records);
    });
}

// Every line end, with each length a part may have: 1 to L - 1.
void EachPart(const std::function<void(const LineEnd &, int part)> &visit)
{
    for (const LineEnd &end : kLineEnds) {
        const int lineLength = kRecordLength + static_cast<int>(std::string(end.bytes).size());
        for (int part = 1; part < lineLength; ++part)
            visit(end, part);
    }
}

// The same, from a process of its own: "" when it reads `want`.
std::string ReadElsewhere(const std::string &path, const std::vector<std::string> &want)
{
    std::cout.flush();
    const pid_t child = ::fork();
    if (child < 0)
        return "no fork";
    if (child == 0) {
        std::vector<std::string> records;
        ::_exit(ReadAll(path, records) == "(nothing raised)" && records == want ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "another process reads otherwise";
}

std::string Joined(const std::vector<std::string> &records)
{
    std::string text;
    for (const std::string &record : records)
        text += " '" + record + "'";
    return text;
}

// The file's lines, the last one ended by a ^Z where eofEnd is set.
std::string Lines(const LineEnd &end, bool eofEnd)
{
    std::string lines;
    for (const std::string &line : kFirst)
        lines += line + end.bytes;
    if (eofEnd)
        lines.replace(lines.size() - std::string(end.bytes).size(), std::string::npos, "\x1A");
    return lines;
}

// Ends the lines as a writer of this library does before it writes after
// a ^Z, then adds the first `part` bytes of the dead writer's line.
void AddPart(const std::string &path, const LineEnd &end, bool eofEnd, int part)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(0, std::ios::end);
    if (eofEnd) {
        file.seekp(-1, std::ios::cur);
        file << end.bytes;
    }
    file << (kDead + end.bytes).substr(0, static_cast<size_t>(part));
}

// Whether the part holds the dead writer's whole record: its text, and at
// most a CR LF's CR.
bool WholeRecord(const LineEnd &end, int part)
{
    return part == kRecordLength || (std::string(end.bytes) == "\r\n" && part == kRecordLength + 1);
}

// The holder's part of a cell: "" when the next open reads what it should.
std::string RunCell(const ScratchDir &dir, const LineEnd &end, bool eofEnd, int part,
                    const Change &change, bool elsewhere)
{
    dir.Write("p.kqs", Structure(end));
    const std::string path = dir.Write("p.txd", Lines(end, eofEnd));
    std::vector<std::string> want = kFirst;
    if (WholeRecord(end, part))
        want.push_back(kDead);
    change.leaves(want);
    std::string problem;
    const std::string raised = MessageOf([&] {
        TXDFile holder(path.c_str(), KQIO_READ | KQIO_WRITE);
        AddPart(path, end, eofEnd, part);
        std::unique_ptr<KqFileRecord> record(holder.GetNewRecord());
        record->PutAlpha(0, kHolders.c_str());
        change.run(holder, *record);
        if (holder.GetNumRecords() != static_cast<int32_t>(want.size()))
            problem = "the holder counts " + std::to_string(holder.GetNumRecords()) + " records";
        // Beside the holder, in a process of its own.
        if (problem.empty() && elsewhere)
            problem = ReadElsewhere(path, want);
        holder.Close();
    });
    if (raised != "(nothing raised)")
        return "the holder is refused: " + raised;
    if (!problem.empty())
        return problem;
    std::vector<std::string> read;
    const std::string opened = ReadAll(path, read);
    // Part of a line that no write reached stays where it was: the file is
    // refused at its line, as before the holder wrote.
    if (change.leavesPart && !WholeRecord(end, part)) {
        const std::string naming =
            "Line " + std::to_string(kFirst.size() + 1) + " of the data file";
        return opened.find(naming) != std::string::npos ? "" : "the next open: " + opened;
    }
    if (opened != "(nothing raised)")
        return "the next open is refused: " + opened;
    if (read != want)
        return "the next open reads" + Joined(read) + ", not" + Joined(want);
    return "";
}

TEST(PartLineBesideAWriter, TheNextOpenReadsEveryRecordTheHolderWrote)
{
    int cells = 0, wrong = 0;
    EachPart([&](const LineEnd &end, int part) {
        for (const bool eofEnd : {false, true}) {
            for (const Change &change : Changes()) {
                ScratchDir dir;
                // Another process reads beside the holder after its appends
                // under the lock (a fork each: only there, and under the
                // sanitizers, whose forks cost many times more, only beside
                // a dead writer's whole record).
                const bool elsewhere =
                    &change == &Changes().front() && (!ThinSweeps() || WholeRecord(end, part));
                const std::string problem = RunCell(dir, end, eofEnd, part, change, elsewhere);
                ++cells;
                if (problem.empty())
                    continue;
                ++wrong;
                ADD_FAILURE() << end.name << (eofEnd ? ", the last line ended by a ^Z" : "")
                              << ", a part of " << part << " bytes, " << change.name << ": "
                              << problem;
            }
        }
    });
    std::cout << wrong << " of " << cells << " cells wrong\n";
    EXPECT_EQ(wrong, 0) << "of " << cells;
}

// The dead writer's whole record without its end, which the holder ends
// before its write: the device refusing each write, sync and rename of the
// holder's change in turn, the file is as the holder found it or as the
// whole change leaves it, and the holder was told unless the whole change
// is there.
TEST(PartLineBesideAWriter, ARefusedWriteLeavesTheFileAsTheHolderFoundItOrAsItsChangeLeavesIt)
{
    int cells = 0, wrong = 0;
    for (const LineEnd &end : kLineEnds) {
        const bool crlf = std::string(end.bytes) == "\r\n";
        for (const int part : crlf ? std::vector<int>{kRecordLength, kRecordLength + 1}
                                   : std::vector<int>{kRecordLength}) {
            for (const Change &change : Changes()) {
                const std::string label = std::string(end.name) + ", a part of " +
                                          std::to_string(part) + " bytes, " + change.name;
                // The file as the holder found it, and as its whole change
                // leaves it.
                ScratchDir reference;
                ASSERT_EQ(RunCell(reference, end, false, part, change, false), "") << label;
                const std::string fresh = ReadWholeFile(reference / "p.txd");
                for (int64_t n = 1; n < 100; ++n) {
                    ScratchDir dir;
                    dir.Write("p.kqs", Structure(end));
                    const std::string path = dir.Write("p.txd", Lines(end, false));
                    std::string found;
                    std::string raised;
                    bool fired = false;
                    {
                        TXDFile holder(path.c_str(), KQIO_READ | KQIO_WRITE);
                        AddPart(path, end, false, part);
                        found = ReadWholeFile(path);
                        std::unique_ptr<KqFileRecord> record(holder.GetNewRecord());
                        record->PutAlpha(0, kHolders.c_str());
                        {
                            os::FaultScope fault(os::kFaultAny, n, ENOSPC);
                            raised = MessageOf([&] {
                                change.run(holder, *record);
                                holder.Close();
                            });
                            fired = os::FaultFired();
                        }
                        if (holder.GetWriteLockCount() > 0)
                            (void)MessageOf([&] { holder.Unlock(KQLOCK_WRITE); });
                    }
                    const std::string after = ReadWholeFile(path);
                    ++cells;
                    const bool told = raised != "(nothing raised)";
                    std::string problem;
                    if (after != found && after != fresh)
                        problem = "the file holds neither what the holder found nor what its "
                                  "change leaves";
                    else if (!told && after != fresh)
                        problem = "the refusal was not told";
                    if (!problem.empty()) {
                        ++wrong;
                        ADD_FAILURE() << label << ", refused at call " << n << ": " << problem;
                    }
                    if (!fired)
                        break;
                }
            }
        }
    }
    std::cout << wrong << " of " << cells << " refusals wrong\n";
    EXPECT_EQ(wrong, 0) << "of " << cells;
}

// A reader that held the file open when the part appeared: its next lock
// (or Refresh) counts the lines before the part and reads each of them.
TEST(PartLineBesideAWriter, AReaderThatHeldTheFileReadsEveryRecordItCounts)
{
    int cells = 0, wrong = 0;
    EachPart([&](const LineEnd &end, int part) {
        for (const bool refresh : {false, true}) {
            ScratchDir dir;
            dir.Write("p.kqs", Structure(end));
            const std::string path = dir.Write("p.txd", Lines(end, false));
            std::vector<std::string> read;
            const std::string raised = MessageOf([&] {
                TXDFile reader(path.c_str(), KQIO_READ);
                AddPart(path, end, false, part);
                if (refresh)
                    reader.Refresh();
                else
                    reader.Lock(KQLOCK_READ);
                ReadCounted(reader, read);
                if (!refresh)
                    reader.Unlock(KQLOCK_READ);
            });
            ++cells;
            if (raised == "(nothing raised)" && read == kFirst)
                continue;
            ++wrong;
            ADD_FAILURE() << end.name << ", a part of " << part << " bytes, "
                          << (refresh ? "Refresh" : "Lock(READ)") << ": reads" << Joined(read)
                          << "; " << raised;
        }
    });
    std::cout << wrong << " of " << cells << " cells wrong\n";
    EXPECT_EQ(wrong, 0) << "of " << cells;
}

} // namespace partbeside
