// The memo store's one-writer contract: a file with memos has one writer at
// a time, in all processes and objects together; a memo count a line on
// disk relies on is on disk before the line; a store another process's
// recovery put back is opened again; no call waits for a lock its own
// process holds. Each case runs in a child under an alarm, so that a hang
// fails instead of stopping the run.
#include "IndexTestFiles.h"

#include "kq/clustered/PADFileClustered.h"
#include "kq/file/KqBlob.h"
#include "kq/file/KqBlobFile.h"
#include "kq/file/KqFileRecord.h"
#include "kq/file/KqAppendAction.h"
#include "kq/file/KqDeleteAction.h"
#include "kq/file/KqInsertAction.h"
#include "kq/file/KqModifyAction.h"
#include "kq/index/KqCommitFailure.h"
#include "kq/index/KqTransactionNew.h"
#include "platform/os/testing/OsFault.h"
#include "tests/kq/clustered/ClusteredTestFiles.h"
#include "tests/support/FaultSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <memory>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using indextest::Field;
using indextest::Memo;
using indextest::MemoRow;

namespace {

using indextest::kOpenReadWrite;

constexpr unsigned kAlarmSeconds = 20;
const std::vector<Field> kStoreFields = {
    {"k", 'A', 4, true}, {"v", 'A', 6, false}, {"m", 'B', 8, false}};

std::string Key(int id)
{
    std::string key = "000" + std::to_string(id);
    return key.substr(key.size() - 4);
}

void Put(KqFileRecord &record, int id, const char *text, const std::string &memo)
{
    record.PutAlpha(0, Key(id).c_str());
    record.PutAlpha(1, text);
    KqBlob blob(memo.data(), static_cast<uint32_t>(memo.size()));
    record.PutBLOB(2, blob);
}

class MemoStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = SweepScratchDir();
        path = *dir / "t.txd";
        Lay();
    }

    // Three records, each with a memo of its own.
    void Lay()
    {
        for (const char *suffix : {".txd", ".kqb", ".kqs", ".klg"})
            std::remove((*dir / ("t" + std::string(suffix))).c_str());
        dir->Write("t.kqs", indextest::Structure(kStoreFields));
        dir->Write("t.txd", "");
        TXDFile file(path.c_str(), kOpenReadWrite);
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        for (int id = 1; id <= 3; ++id) {
            Put(*record, id, "old", Memo(static_cast<char>('a' + id), 300));
            file.DataAppend(*record);
        }
        file.Close();
    }

    std::vector<MemoRow> Read(int flags = KQIO_READ)
    {
        TXDFile file(path.c_str(), flags);
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        std::vector<MemoRow> rows;
        for (int32_t n = 1; n <= file.GetNumRecords(); ++n) {
            file.GotoRecord(n, record.get());
            rows.push_back(indextest::MemoRowOf(*record, false, true));
        }
        record.reset();
        file.Close();
        return rows;
    }

    // Runs the body in a child under an alarm: "" when it ran through, else
    // what went wrong (a hang shows as the alarm).
    static std::string InChild(const std::function<std::string()> &body)
    {
        int report[2];
        if (::pipe(report) != 0)
            return "no pipe";
        std::cout.flush();
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(report[0]);
            ::alarm(kAlarmSeconds);
            std::string problem;
            try {
                problem = body();
            } catch (const KqException &error) {
                problem = std::string("raised: ") + error.GetMessage();
            }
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
        if (WIFSIGNALED(status))
            return WTERMSIG(status) == SIGALRM ? "hung" : "killed by a signal";
        return problem;
    }

    std::unique_ptr<ScratchDir> dir;
    std::string path;
};

// A writer reads record 1 and appends it again, reported done: both lines
// name memo 1, whose count rose from 1 to 2. Whether the writer then dies
// before its close (its line written by the appends after it) or stays open
// while a second open for writing deletes record 1, the copy reads its memo
// in the end.
TEST_F(MemoStore, ACountRisingFromOneIsOnDiskBeforeTheLineThatReliesOnIt)
{
    auto deleteFirst = [&] {
        TXDFile file(path.c_str(), kOpenReadWrite);
        file.Lock(KQLOCK_WRITE);
        file.DataDelete(1, nullptr);
        file.Unlock(KQLOCK_WRITE);
        file.Close();
    };
    auto appendFirstAgain = [&](TXDFile &file, bool fill) {
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        std::unique_ptr<KqFileRecord> plain(file.GetNewRecord());
        plain->PutAlpha(0, "9999");
        file.Lock(KQLOCK_WRITE);
        file.GotoRecord(1, record.get());
        file.DataAppend(*record);
        // Appends without memos that fill the buffer write the line on the
        // way, with no flush of the file's own.
        const int32_t lines = fill ? TXDFile::kBufferSize / file.GetLineLength() + 1 : 0;
        for (int32_t i = 0; i < lines; ++i)
            file.DataAppend(*plain);
        if (!fill)
            file.Unlock(KQLOCK_WRITE);
    };
    for (bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "the writer killed before its close"
                            : "a second open for writing while the writer is open");
        Lay();
        if (killed) {
            std::cout.flush();
            const pid_t child = ::fork();
            if (child == 0) {
                try {
                    TXDFile file(path.c_str(), kOpenReadWrite);
                    appendFirstAgain(file, true);
                } catch (...) {
                    ::_exit(1);
                }
                ::raise(SIGKILL);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status));
            deleteFirst();
        } else {
            TXDFile file(path.c_str(), kOpenReadWrite);
            appendFirstAgain(file, false);
            const std::string second = MessageOf(deleteFirst);
            EXPECT_NE(second.find("one writer at a time"), std::string::npos) << second;
            file.Close();
            // Refused, the delete comes after the writer's close.
            if (second != "(nothing raised)")
                deleteFirst();
        }
        std::vector<MemoRow> rows;
        ASSERT_EQ(MessageOf([&] { rows = Read(kOpenReadWrite); }), "(nothing raised)");
        ASSERT_GE(rows.size(), 3u);
        EXPECT_EQ(rows[2].key, Key(1));
        EXPECT_EQ(rows[2].memo, Memo('b', 300));
    }
}

// Two objects of one file in one process, and two processes: the second
// open for writing is refused at once, naming the file, and the first
// writer's record keeps its own memo however often it is appended.
TEST_F(MemoStore, ASecondWriterIsRefusedAndARecordKeepsItsOwnMemo)
{
    for (bool otherProcess : {false, true}) {
        SCOPED_TRACE(otherProcess ? "two processes" : "two objects of one process");
        Lay();
        TXDFile first(path.c_str(), kOpenReadWrite);
        std::unique_ptr<KqFileRecord> made(first.GetNewRecord());
        Put(*made, 100, "first", Memo('F', 200));
        auto second = [&] {
            TXDFile other(path.c_str(), kOpenReadWrite);
            std::unique_ptr<KqFileRecord> record(other.GetNewRecord());
            Put(*record, 200, "second", Memo('S', 200));
            other.Lock(KQLOCK_WRITE);
            other.DataAppend(*record);
            other.Unlock(KQLOCK_WRITE);
            record.reset();
            other.Close();
        };
        std::string refusal;
        if (otherProcess)
            refusal = InChild([&] { return MessageOf(second); });
        else
            refusal = MessageOf(second);
        EXPECT_NE(refusal.find("one writer at a time"), std::string::npos) << refusal;
        EXPECT_NE(refusal.find(path), std::string::npos) << refusal;
        // A caller told "not written" tries again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::string problem = MessageOf([&] {
                first.Lock(KQLOCK_WRITE);
                first.DataAppend(*made);
            });
            first.Unlock(KQLOCK_WRITE);
            if (problem == "(nothing raised)")
                break;
        }
        made.reset();
        first.Close();
        for (const MemoRow &row : Read()) {
            if (row.key == Key(100)) {
                EXPECT_EQ(row.memo, Memo('F', 200));
            }
            if (row.key == Key(200)) {
                EXPECT_EQ(row.memo, Memo('S', 200));
            }
        }
    }
}

// A writer is open while another process tries a logged commit of a memo,
// killed at each write in turn, and a third opens, locks and so undoes
// whatever the dead one left: the writer's change, reported done, reaches
// the store the data file names, and every memo reads back.
TEST_F(MemoStore, AStoreAnotherProcessPutBackIsTheOneTheWriterChanges)
{
    const int64_t stride = ThinSweeps() ? 6 : 2;
    int runs = 0;
    for (int64_t n = 1; n < 80; n += stride) {
        SCOPED_TRACE("second writer killed at write " + std::to_string(n));
        Lay();
        TXDFile writer(path.c_str(), kOpenReadWrite);
        std::cout.flush();
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                TXDFile file(path.c_str(), kOpenReadWrite);
                std::unique_ptr<KqTransactionNew> transaction(file.StartTransaction(1, "dies"));
                std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
                file.GotoRecord(1, record.get());
                Put(*record, 1, "dies", Memo('D', 500));
                KqModifyAction modify(1, *record);
                os::ArmCrash(os::kFaultAny, n);
                transaction->AddAction(file, modify);
                transaction->Commit();
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const bool died = WIFSIGNALED(status);
        {
            TXDFile third(path.c_str(), KQIO_READ);
            third.Lock(KQLOCK_READ);
            third.Unlock(KQLOCK_READ);
        }
        std::string problem = MessageOf([&] {
            std::unique_ptr<KqFileRecord> record(writer.GetNewRecord());
            writer.Lock(KQLOCK_WRITE);
            writer.GotoRecord(2, record.get());
            Put(*record, 2, "mine", Memo('M', 400));
            writer.DataModify(2, *record, nullptr);
            writer.Unlock(KQLOCK_WRITE);
            record.reset();
            writer.Close();
        });
        ASSERT_EQ(problem, "(nothing raised)");
        std::vector<MemoRow> rows;
        ASSERT_EQ(MessageOf([&] { rows = Read(kOpenReadWrite); }), "(nothing raised)");
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[1].memo, Memo('M', 400));
        EXPECT_EQ(rows[0].memo, rows[0].text == "dies" ? Memo('D', 500) : Memo('b', 300));
        ++runs;
        if (!died)
            break;
    }
    EXPECT_GT(runs, 0);
}

// No call waits for a lock its own process holds through another object:
// a writer's close while a reader of the same file holds its read lock,
// and a copy of a file another object holds write locked, return at once.
TEST_F(MemoStore, NoCallWaitsForALockOfItsOwnProcess)
{
    EXPECT_EQ(InChild([&] {
                  TXDFile writer(path.c_str(), kOpenReadWrite);
                  TXDFile reader(path.c_str(), KQIO_READ);
                  reader.Lock(KQLOCK_READ);
                  std::unique_ptr<KqFileRecord> record(writer.GetNewRecord());
                  writer.GotoRecord(2, record.get());
                  Put(*record, 2, "new", Memo('N', 300));
                  writer.DataModify(2, *record, nullptr);
                  record.reset();
                  writer.Close();
                  reader.Unlock(KQLOCK_READ);
                  return std::string();
              }),
              "");
    EXPECT_EQ(Read()[1].memo, Memo('N', 300));
    const std::string copied = *dir / "c.txd";
    const std::string copy = InChild([&] {
        TXDFile writer(path.c_str(), kOpenReadWrite);
        writer.Lock(KQLOCK_WRITE);
        TXDFile other(path.c_str(), KQIO_READ);
        return MessageOf([&] { other.Copy(copied.c_str(), path.c_str(), 0, true, true); });
    });
    EXPECT_NE(copy.find("locked by another open of it in this process"), std::string::npos) << copy;
}

// A writer's close writes its last lines and memo table under its write
// lock, taking it where the object holds none: an object that holds its
// own read or write lock as it closes keeps it for those writes, and the
// change is there after the close.
TEST_F(MemoStore, AWriterClosesWhateverLockItHolds)
{
    for (int held : {0, KQLOCK_READ, KQLOCK_WRITE}) {
        SCOPED_TRACE(held == 0             ? "no lock"
                     : held == KQLOCK_READ ? "its read lock"
                                           : "its write lock");
        Lay();
        EXPECT_EQ(InChild([&] {
                      TXDFile writer(path.c_str(), kOpenReadWrite);
                      std::unique_ptr<KqFileRecord> record(writer.GetNewRecord());
                      writer.GotoRecord(2, record.get());
                      Put(*record, 2, "new", Memo('H', 300));
                      writer.DataModify(2, *record, nullptr);
                      if (held != 0)
                          writer.Lock(held);
                      record.reset();
                      const std::string closed = MessageOf([&] { writer.Close(); });
                      return closed == "(nothing raised)" ? std::string() : closed;
                  }),
                  "");
        EXPECT_EQ(Read()[1].memo, Memo('H', 300));
    }
}

// One writer gives record after record a new memo of the old one's size,
// each change under its lock: the area of a memo replaced and written away
// serves a later memo, and the store stays within its first size, the
// room of the memos not yet given back and a table more, however many
// changes follow.
TEST_F(MemoStore, ChangesLeaveTheStoreNoBiggerThanTheReplacedMemosAndOneTableMore)
{
    constexpr int kRecords = 200;
    constexpr size_t kNewMemo = 4000;
    dir->Write("t.kqb", "");
    std::remove((*dir / "t.kqb").c_str());
    dir->Write("t.txd", "");
    TXDFile file(path.c_str(), kOpenReadWrite);
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    for (int id = 1; id <= kRecords; ++id) {
        Put(*record, id, "old", Memo(static_cast<char>('a' + id % 26), kNewMemo));
        file.DataAppend(*record);
    }
    file.Flush();
    const auto first = static_cast<int64_t>(std::filesystem::file_size(*dir / "t.kqb"));
    const int64_t table = 12 + 16 * (kRecords + 4);
    int64_t largest = first;
    for (int change = 0; change < 40; ++change) {
        file.Lock(KQLOCK_WRITE);
        file.GotoRecord(change % 20 + 1, record.get());
        record->PutAlpha(1, "new");
        KqBlob blob(Memo(static_cast<char>('A' + change % 26), kNewMemo).data(),
                    static_cast<uint32_t>(kNewMemo));
        record->PutBLOB(2, blob);
        file.DataModify(change % 20 + 1, *record, nullptr);
        file.Unlock(KQLOCK_WRITE);
        largest =
            std::max(largest, static_cast<int64_t>(std::filesystem::file_size(*dir / "t.kqb")));
    }
    record.reset();
    file.Close();
    std::cout << "store: first " << first << ", largest " << largest << "\n";
    // A change's memo goes where a memo two changes before was given back.
    EXPECT_LE(largest, first + 3 * static_cast<int64_t>(kNewMemo) + 3 * table);
    EXPECT_EQ(Read().size(), static_cast<size_t>(kRecords));
}

// A reader's open takes no lock, and a writer may rewrite the memo table
// in place while a read of it goes on: a table larger than one read of the
// store's buffer is then half old and half new, ending with the new table's
// mark. Such a table, emulated by two descriptors swapped behind the
// library's back (the mark kept) while the reader opens, reads a memo with
// no lock, reads the store again with no lock, or undoes a dead writer's
// commit at its first lock (which lets the lock go before the store is
// read again), and then put back, never stands for the table under the
// reader's lock: there each record reads its own memo.
TEST_F(MemoStore, ATableReadWithNoLockNeverStandsForTheTableUnderTheLock)
{
    const std::string store = *dir / "t.kqb";
    auto torn = [](const std::string &bytes) {
        const auto table = static_cast<size_t>(static_cast<unsigned char>(bytes[0]) |
                                               static_cast<unsigned char>(bytes[1]) << 8 |
                                               static_cast<unsigned char>(bytes[2]) << 16);
        std::string swapped = bytes;
        const size_t first = table + 12;
        swapped.replace(first, 16, bytes, first + 16, 16);
        swapped.replace(first + 16, 16, bytes, first, 16);
        return swapped;
    };
    enum class Row { kNothingRead, kMemoRead, kReload, kRecovery };
    const char *rows[] = {
        "nothing read before the lock", "a memo read with no lock before the lock",
        "the store read again with no lock", "the store read again by the undo at the first lock"};
    for (Row row : {Row::kNothingRead, Row::kMemoRead, Row::kReload, Row::kRecovery}) {
        SCOPED_TRACE(rows[static_cast<int>(row)]);
        Lay();
        const std::string bytes = ReadWholeFile(store);
        std::unique_ptr<TXDFile> reader;
        if (row == Row::kNothingRead || row == Row::kMemoRead) {
            WriteWholeFile(store, torn(bytes));
            reader = std::make_unique<TXDFile>(path.c_str(), KQIO_READ);
        }
        std::unique_ptr<KqFileRecord> record;
        switch (row) {
        case Row::kNothingRead:
            WriteWholeFile(store, bytes);
            break;
        case Row::kMemoRead:
            record.reset(reader->GetNewRecord());
            reader->GotoRecord(1, record.get());
            EXPECT_EQ(indextest::MemoRowOf(*record, false, true).memo, Memo('c', 300))
                << "the table as it was read, with no lock";
            WriteWholeFile(store, bytes);
            break;
        case Row::kReload:
            reader = std::make_unique<TXDFile>(path.c_str(), KQIO_READ);
            WriteWholeFile(store, torn(bytes));
            reader->GetBlobFile()->Reload();
            WriteWholeFile(store, bytes);
            break;
        case Row::kRecovery:
            // A writer changes record 3's text in a logged transaction and
            // dies in its commit once its copies are made, after the reader
            // opened; the reader's first lock undoes the commit.
            for (int64_t n = 1; n < 200 && reader == nullptr; ++n) {
                Lay();
                reader = std::make_unique<TXDFile>(path.c_str(), KQIO_READ);
                std::cout.flush();
                const pid_t child = ::fork();
                if (child == 0) {
                    try {
                        TXDFile file(path.c_str(), kOpenReadWrite);
                        std::unique_ptr<KqTransactionNew> transaction(
                            file.StartTransaction(1, "dies"));
                        std::unique_ptr<KqFileRecord> changed(file.GetNewRecord());
                        file.GotoRecord(3, changed.get());
                        changed->PutAlpha(1, "dies");
                        KqModifyAction modify(3, *changed);
                        transaction->AddAction(file, modify);
                        os::ArmCrash(os::kFaultAny, n);
                        transaction->Commit();
                    } catch (...) {
                        ::_exit(2);
                    }
                    ::_exit(0);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                if (!WIFSIGNALED(status) || !std::filesystem::exists(path + "~commit") ||
                    !std::filesystem::exists(store + "~commit"))
                    reader.reset();
            }
            ASSERT_NE(reader, nullptr) << "no writer died with its copies made";
            break;
        }
        // The undo's last disk calls put the store back and then remove the
        // data file's copy. Once the store's copy is gone the store is torn,
        // and another dead writer's work is left (a journal of a change
        // that moves nothing), which the same first lock undoes next: there
        // the store is put right again, after it was read.
        bool tore = false;
        bool putRight = false;
        std::string right;
        const unsigned kinds = os::kFaultAny | os::kFaultRemove;
        std::function<void()> putBack = [&] {
            if (std::filesystem::exists(path + "~commit")) {
                os::ArmCall(kinds, 1, putBack);
                return;
            }
            WriteWholeFile(store, right);
            putRight = true;
        };
        std::function<void()> tear = [&] {
            if (std::filesystem::exists(store + "~commit")) {
                os::ArmCall(kinds, 1, tear);
                return;
            }
            right = ReadWholeFile(store);
            WriteWholeFile(store, torn(right));
            std::string journal(16, '\0');
            const auto size = static_cast<uint64_t>(std::filesystem::file_size(path));
            for (int i = 0; i < 8; ++i)
                journal[static_cast<size_t>(i)] = journal[static_cast<size_t>(8 + i)] =
                    static_cast<char>(size >> (8 * i));
            WriteWholeFile(path + "~shift", journal);
            tore = true;
            os::ArmCall(kinds, 1, putBack);
        };
        if (row == Row::kRecovery)
            os::ArmCall(kinds, 1, tear);
        const std::string locked = MessageOf([&] { reader->Lock(KQLOCK_READ); });
        os::DisarmFault();
        ASSERT_EQ(locked, "(nothing raised)");
        if (row == Row::kRecovery) {
            EXPECT_TRUE(tore && putRight) << "the undo made no disk call where expected";
            EXPECT_FALSE(std::filesystem::exists(path + "~shift"));
        }
        record.reset(reader->GetNewRecord());
        for (int32_t n = 1; n <= 3; ++n) {
            reader->GotoRecord(n, record.get());
            EXPECT_EQ(indextest::MemoRowOf(*record, false, true).memo,
                      Memo(static_cast<char>('a' + n), 300))
                << "record " << n;
        }
        reader->Unlock(KQLOCK_READ);
        record.reset();
        reader->Close();
    }
}

// A reader's first lock after the one that read the table looks at the
// store and reads its table only when the writer changed it: table bytes
// changed behind the library's back, with the store's size and time kept,
// are not read; a writer's change is.
TEST_F(MemoStore, AReadersLockReadsTheTableOnlyWhenTheStoreChanged)
{
    const std::string store = *dir / "t.kqb";
    const std::string bytes = ReadWholeFile(store);
    struct stat status
    {};
    ASSERT_EQ(::stat(store.c_str(), &status), 0);
    // An hour old, so that no later write could share its time.
    timespec times[2] = {status.st_atim, status.st_mtim};
    times[0].tv_sec -= 3600;
    times[1].tv_sec -= 3600;
    auto keepTimes = [&] { ASSERT_EQ(::utimensat(AT_FDCWD, store.c_str(), times, 0), 0); };
    keepTimes();
    TXDFile reader(path.c_str(), KQIO_READ);
    std::unique_ptr<KqFileRecord> record(reader.GetNewRecord());
    // The open reads no table; the first lock does.
    reader.Lock(KQLOCK_READ);
    reader.Unlock(KQLOCK_READ);
    // The table's descriptor count, made impossible.
    std::string damaged = bytes;
    const auto table = static_cast<size_t>(static_cast<unsigned char>(bytes[0]) |
                                           static_cast<unsigned char>(bytes[1]) << 8 |
                                           static_cast<unsigned char>(bytes[2]) << 16);
    damaged.replace(table + 8, 4, "\xff\xff\xff\x7f");
    WriteWholeFile(store, damaged);
    keepTimes();
    EXPECT_EQ(MessageOf([&] {
                  reader.Lock(KQLOCK_READ);
                  reader.Unlock(KQLOCK_READ);
              }),
              "(nothing raised)");
    WriteWholeFile(store, bytes);
    keepTimes();
    {
        TXDFile writer(path.c_str(), kOpenReadWrite);
        std::unique_ptr<KqFileRecord> changed(writer.GetNewRecord());
        writer.GotoRecord(2, changed.get());
        Put(*changed, 2, "new", Memo('N', 500));
        writer.DataModify(2, *changed, nullptr);
        changed.reset();
        writer.Close();
    }
    reader.Lock(KQLOCK_READ);
    reader.GotoRecord(2, record.get());
    EXPECT_EQ(indextest::MemoRowOf(*record, false, true).memo, Memo('N', 500));
    reader.Unlock(KQLOCK_READ);
    record.reset();
    reader.Close();
}

} // namespace

namespace {
// Names of their own: the library's tests share one anonymous namespace in
// a unity build.
namespace keptmemo {

enum class Kind { kFixedColumn, kClustered };
// The kept object: read from record 1, or made by the caller with a memo of
// its own and not yet written.
enum class Kept { kRead, kMade };
enum class Write { kAppend, kInsert, kWriteBack };
// What becomes of record 1 after the object was kept.
enum class Loss { kDeleted, kNewMemo };
// Empty drops every record and memo of the file; the clustered file has no
// Empty.
enum class Between { kNothing, kFlush, kLockedChange, kCloseAndOpen, kEmpty, kLockedEmpty };
// What is written: the kept object itself, or a copy of it made when it was
// kept, the object itself gone.
enum class Copy { kObject, kCopy };
// How it is written: as it stands, under the caller's write lock, in an
// old-style transaction, or in a logged one (its actions written to the log
// first, the memo with them, and applied at the commit).
enum class Mode { kPlain, kLocked, kOldStyle, kLogged };

struct Cell
{
    Kind kind;
    Kept kept;
    Write write;
    Loss loss;
    Between between;
    int newMemos;
    Copy copy = Copy::kObject;
    Mode mode = Mode::kPlain;
};

std::string Describe(const Cell &cell)
{
    const char *kinds[] = {"fixed-column", "clustered"};
    const char *kept[] = {"read", "made"};
    const char *writes[] = {"append", "insert", "write back"};
    const char *losses[] = {"record deleted", "record given a new memo"};
    const char *between[] = {"nothing",        "Flush",          "a locked change",
                             "close and open", "Empty unlocked", "Empty under the write lock"};
    const char *modes[] = {"", " under a write lock", " in an old-style transaction",
                           " in a logged transaction"};
    return std::string(kinds[static_cast<int>(cell.kind)]) + ", object " +
           kept[static_cast<int>(cell.kept)] + (cell.copy == Copy::kCopy ? " (a copy)" : "") +
           ", " + losses[static_cast<int>(cell.loss)] + ", then " +
           between[static_cast<int>(cell.between)] + ", " + std::to_string(cell.newMemos) +
           " new memos, " + writes[static_cast<int>(cell.write)] +
           modes[static_cast<int>(cell.mode)];
}

// Key to memo, as a fresh record object reads them.
using Memos = std::map<std::string, std::string>;

class KeptObject
{
public:
    KeptObject() : m_dir(SweepScratchDir())
    {
        // The clustered file is made once through its own type; each cell
        // starts from its bytes.
        auto made = clusteredtest::CreateClustered(
            Path(Kind::kClustered), {{"Id", 'I', 4}, {"Name", 'A', 6}, {"Memo", 'B', 5}}, 1);
        made->Close();
        for (const char *suffix : {".kqf", ".kqx", ".kqs", ".kqb"}) {
            const std::string file = *m_dir / ("c" + std::string(suffix));
            if (std::filesystem::exists(file))
                m_clustered[suffix] = ReadWholeFile(file);
        }
    }

    // "" when the cell holds, else what went wrong.
    std::string Run(const Cell &cell)
    {
        Lay(cell.kind);
        const std::string path = Path(cell.kind);
        std::unique_ptr<KqFile> file = Open(cell.kind, path);
        Memos expected;
        for (int id = 1; id <= 2; ++id) {
            std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
            Fill(cell.kind, *record, id, Memo(static_cast<char>('a' + id - 1), 300));
            file->DataAppend(*record);
            expected[KeyOf(cell.kind, id)] = Memo(static_cast<char>('a' + id - 1), 300);
        }
        std::unique_ptr<KqFileRecord> kept(file->GetNewRecord());
        std::string keptMemo = Memo('a', 300);
        if (cell.kept == Kept::kRead) {
            file->GotoRecord(1, kept.get());
        } else {
            keptMemo = Memo('k', 300);
            Fill(cell.kind, *kept, 1, keptMemo);
        }
        if (cell.copy == Copy::kCopy)
            kept.reset(dynamic_cast<KqFileRecord *>(kept->Clone()));
        if (cell.loss == Loss::kDeleted) {
            file->DataDelete(1, nullptr);
            expected.erase(KeyOf(cell.kind, 1));
        } else {
            std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
            file->GotoRecord(1, record.get());
            PutMemo(*record, Memo('c', 300));
            file->DataModify(1, *record, nullptr);
            expected[KeyOf(cell.kind, 1)] = Memo('c', 300);
        }
        switch (cell.between) {
        case Between::kNothing:
            break;
        case Between::kFlush:
            file->Flush();
            break;
        case Between::kLockedChange: {
            file->Lock(KQLOCK_WRITE);
            std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
            const int32_t last = file->GetNumRecords();
            file->GotoRecord(last, record.get());
            record->PutAlpha(1, "locked");
            file->DataModify(last, *record, nullptr);
            file->Unlock(KQLOCK_WRITE);
            break;
        }
        case Between::kCloseAndOpen:
            // The same object, so that the kept record's fields stay its
            // file's.
            file->Close();
            file->Open(path.c_str(), kOpenReadWrite, nullptr, nullptr, nullptr);
            break;
        case Between::kEmpty:
        case Between::kLockedEmpty:
            // A file rebuilt from records read before: read the ones to
            // keep, empty the file, append new ones and the kept ones.
            if (cell.between == Between::kLockedEmpty)
                file->Lock(KQLOCK_WRITE);
            file->Empty();
            if (cell.between == Between::kLockedEmpty)
                file->Unlock(KQLOCK_WRITE);
            expected.clear();
            break;
        }
        for (int i = 0; i < cell.newMemos; ++i) {
            std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
            Fill(cell.kind, *record, 20 + i, Memo(static_cast<char>('p' + i), 300));
            file->DataAppend(*record);
            expected[KeyOf(cell.kind, 20 + i)] = Memo(static_cast<char>('p' + i), 300);
        }
        // Empty gives up every memo, as a close does. Written back over
        // the first record, the kept object finds none where no new one
        // was appended: it is refused all the same, and never as gone.
        const bool emptied =
            cell.between == Between::kEmpty || cell.between == Between::kLockedEmpty;
        const bool noRecordThere = emptied && cell.write == Write::kWriteBack && cell.newMemos == 0;
        const bool refused = cell.between == Between::kCloseAndOpen || emptied;
        Memos written = expected;
        int keptKey = 1;
        if (cell.write != Write::kWriteBack) {
            // A key of its own, which the clustered file places last.
            keptKey = 50;
            PutKey(cell.kind, *kept, keptKey);
        } else {
            // Over the record at position 1: record 1, or the one after it
            // where record 1 was deleted; none in a file emptied since.
            if (!written.empty())
                written.erase(written.begin());
        }
        written[KeyOf(cell.kind, keptKey)] = keptMemo;
        const std::string message = MessageOf([&] { WriteKept(cell, *file, *kept); });
        std::string problem;
        if (noRecordThere) {
            if (message == "(nothing raised)")
                problem = "written back over a record the emptied file lacks";
        } else if (refused) {
            if (message.find("is gone") == std::string::npos)
                problem = "not refused as gone: " + message;
        } else if (message != "(nothing raised)") {
            problem = "refused: " + message;
        }
        if (!refused)
            expected = written;
        kept.reset();
        if (problem.empty())
            problem = Compare("as written", ReadMemos(cell.kind, *file), expected);
        file->Close();
        file.reset();
        if (problem.empty()) {
            std::unique_ptr<KqFile> fresh = Open(cell.kind, path);
            problem = Compare("after a fresh open", ReadMemos(cell.kind, *fresh), expected);
            if (problem.empty())
                problem = StoreHoldsOnlyNamedMemos(*fresh);
            fresh->Close();
        }
        return problem;
    }

    // The close gave up every memo no record names: the store does not
    // grow from one open to the next.
    static std::string StoreHoldsOnlyNamedMemos(KqFile &file)
    {
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        std::set<int32_t> named;
        for (int32_t n = 1; n <= file.GetNumRecords(); ++n) {
            file.GotoRecord(n, record.get());
            named.insert(record->GetBLOBIndex(2));
        }
        KqBlobFile &store = *file.GetBlobFile();
        for (int32_t n = 1; n <= store.GetNumDescriptors(); ++n) {
            if (store.GetDescriptor(n).GetIsInUse() && named.count(n) == 0)
                return "the store keeps memo " + std::to_string(n) + ", which no record names";
        }
        return "";
    }

private:
    std::string Path(Kind kind) const
    {
        return kind == Kind::kClustered ? *m_dir / "c.kqf" : *m_dir / "t.txd";
    }

    static void WriteKept(const Cell &cell, KqFile &file, KqFileRecord &kept)
    {
        if (cell.mode == Mode::kPlain || cell.mode == Mode::kLocked) {
            if (cell.mode == Mode::kLocked)
                file.Lock(KQLOCK_WRITE);
            try {
                switch (cell.write) {
                case Write::kAppend:
                    file.DataAppend(kept);
                    break;
                case Write::kInsert:
                    file.DataInsert(1, kept);
                    break;
                case Write::kWriteBack:
                    file.DataModify(1, kept, nullptr);
                    break;
                }
            } catch (...) {
                if (cell.mode == Mode::kLocked)
                    file.Unlock(KQLOCK_WRITE);
                throw;
            }
            if (cell.mode == Mode::kLocked)
                file.Unlock(KQLOCK_WRITE);
            return;
        }
        // The records laid with the plain calls left the file's record sets
        // behind; a transaction's bookkeeping keeps them.
        file.Refresh();
        std::unique_ptr<KqRecordAction> action;
        switch (cell.write) {
        case Write::kAppend:
            action = std::make_unique<KqAppendAction>(kept);
            break;
        case Write::kInsert:
            action = std::make_unique<KqInsertAction>(1, kept);
            break;
        case Write::kWriteBack:
            action = std::make_unique<KqModifyAction>(1, kept);
            break;
        }
        if (cell.mode == Mode::kOldStyle) {
            indextest::InOldTransaction(file,
                                        [&](KqTransaction &t) { t.AddAction(file, *action); });
            return;
        }
        std::unique_ptr<KqTransactionNew> transaction(file.StartTransaction(1, "kept"));
        transaction->AddAction(file, *action);
        transaction->Commit();
    }

    void Lay(Kind kind)
    {
        for (const auto &entry : std::filesystem::directory_iterator(m_dir->Path()))
            std::filesystem::remove(entry.path());
        if (kind == Kind::kClustered) {
            for (const auto &[suffix, bytes] : m_clustered)
                m_dir->Write("c" + suffix, bytes);
            return;
        }
        m_dir->Write("t.kqs",
                     indextest::Structure(
                         {{"k", 'A', 4, false}, {"v", 'A', 6, false}, {"m", 'B', 8, false}}));
        m_dir->Write("t.txd", "");
    }

    static std::unique_ptr<KqFile> Open(Kind kind, const std::string &path)
    {
        if (kind == Kind::kClustered)
            return std::make_unique<PADFileClustered>(path.c_str(), kOpenReadWrite);
        return std::make_unique<TXDFile>(path.c_str(), kOpenReadWrite);
    }

    static std::string KeyOf(Kind kind, int id)
    {
        return kind == Kind::kClustered ? std::to_string(id) : Key(id);
    }

    static void PutKey(Kind kind, KqFileRecord &record, int id)
    {
        if (kind == Kind::kClustered)
            record.PutLong(0, id);
        else
            record.PutAlpha(0, Key(id).c_str());
    }

    static void PutMemo(KqFileRecord &record, const std::string &memo)
    {
        KqBlob blob(memo.data(), static_cast<uint32_t>(memo.size()));
        record.PutBLOB(2, blob);
    }

    static void Fill(Kind kind, KqFileRecord &record, int id, const std::string &memo)
    {
        PutKey(kind, record, id);
        record.PutAlpha(1, "old");
        PutMemo(record, memo);
    }

    static Memos ReadMemos(Kind kind, KqFile &file)
    {
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        Memos memos;
        for (int32_t n = 1; n <= file.GetNumRecords(); ++n) {
            file.GotoRecord(n, record.get());
            MemoRow row = indextest::MemoRowOf(*record, kind == Kind::kClustered, true);
            memos[row.key] = row.memo;
        }
        return memos;
    }

    static std::string Compare(const char *when, const Memos &found, const Memos &expected)
    {
        if (found == expected)
            return "";
        std::string text = std::string(when) + ":";
        for (const auto &[key, memo] : found) {
            auto wanted = expected.find(key);
            if (wanted == expected.end())
                text += " record " + key + " is not expected;";
            else if (wanted->second != memo)
                text += " record " + key + " reads the memo of " + std::to_string(memo.size()) +
                        " '" + memo.substr(1, 1) + "' instead of '" + wanted->second.substr(1, 1) +
                        "';";
        }
        for (const auto &[key, memo] : expected) {
            if (found.count(key) == 0)
                text += " record " + key + " is missing;";
        }
        return text;
    }

    std::unique_ptr<ScratchDir> m_dir;
    std::map<std::string, std::string> m_clustered;
};

} // namespace keptmemo

// A record object its caller keeps, read from record 1 or made with a memo
// of its own (the object itself, or only a copy of it), is appended,
// inserted or written back (an undo) after record 1 was deleted or given a
// new memo, with nothing, a Flush, a locked change, a close and open, or
// Empty (locked or not) between, and after none to three records with new
// memos, as it stands, under a write lock, in an old-style transaction or in
// a logged one: within the open it carries its own memo, also after a fresh
// open; after a close or Empty it is refused, told that its memo is gone,
// and the file is as it was. It never reads another record's memo. Under the sanitizers
// the table runs with none and two new memos only: none leaves a number
// unused, two give it to another memo.
TEST(KeptMemo, AKeptRecordObjectCarriesItsOwnMemoOrIsRefusedAfterAClose)
{
    using namespace keptmemo;
    KeptObject table;
    int cells = 0;
    std::vector<std::string> wrong;
    for (Kind kind : {Kind::kFixedColumn, Kind::kClustered})
        for (Kept kept : {Kept::kRead, Kept::kMade})
            for (Write write : {Write::kAppend, Write::kInsert, Write::kWriteBack})
                for (Loss loss : {Loss::kDeleted, Loss::kNewMemo})
                    for (Between between :
                         {Between::kNothing, Between::kFlush, Between::kLockedChange,
                          Between::kCloseAndOpen, Between::kEmpty, Between::kLockedEmpty})
                        for (int newMemos = 0; newMemos <= 3; newMemos += ThinSweeps() ? 2 : 1)
                            for (Copy copy : {Copy::kObject, Copy::kCopy})
                                for (Mode mode : {Mode::kPlain, Mode::kLocked, Mode::kOldStyle,
                                                  Mode::kLogged}) {
                                    if (kind == Kind::kClustered &&
                                        (between == Between::kEmpty ||
                                         between == Between::kLockedEmpty))
                                        continue;
                                    const Cell cell{kind,    kept,     write, loss,
                                                    between, newMemos, copy,  mode};
                                    ++cells;
                                    std::string problem;
                                    try {
                                        problem = table.Run(cell);
                                    } catch (const KqException &error) {
                                        problem = std::string("raised: ") + error.GetMessage();
                                    }
                                    if (!problem.empty())
                                        wrong.push_back(Describe(cell) + ": " + problem);
                                }
    std::cout << wrong.size() << " of " << cells << " cells wrong\n";
    for (const std::string &line : wrong)
        ADD_FAILURE() << line;
}

// A record read through another open file, of the same layout, that names
// a memo is refused by the file it is written to, which is named: its
// memo's number counts in the other file's store. The file keeps its
// records and memos.
TEST(KeptMemo, ARecordOfAnotherOpenFileIsRefusedNamingTheFile)
{
    auto dir = SweepScratchDir();
    const std::vector<Field> fields = {
        {"k", 'A', 4, false}, {"v", 'A', 6, false}, {"m", 'B', 8, false}};
    std::vector<std::string> paths;
    for (const char *name : {"a", "b"}) {
        dir->Write(std::string(name) + ".kqs", indextest::Structure(fields));
        paths.push_back(dir->Write(std::string(name) + ".txd", ""));
        TXDFile file(paths.back().c_str(), kOpenReadWrite);
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        Put(*record, 1, name, Memo(name[0], 300));
        file.DataAppend(*record);
        record.reset();
        file.Close();
    }
    TXDFile source(paths[0].c_str(), KQIO_READ);
    TXDFile target(paths[1].c_str(), kOpenReadWrite);
    std::unique_ptr<KqFileRecord> record(source.GetNewRecord());
    source.GotoRecord(1, record.get());
    const std::string message = MessageOf([&] { target.DataAppend(*record); });
    EXPECT_NE(message.find("is not one of \"" + paths[1] + "\""), std::string::npos) << message;
    record.reset();
    target.Close();
    source.Close();
    TXDFile check(paths[1].c_str(), KQIO_READ);
    ASSERT_EQ(check.GetNumRecords(), 1);
    std::unique_ptr<KqFileRecord> read(check.GetNewRecord());
    check.GotoRecord(1, read.get());
    EXPECT_EQ(indextest::MemoRowOf(*read, false, true).memo, Memo('b', 300));
    read.reset();
    check.Close();
}

namespace memoreaders {

constexpr int kRecords = 8;
constexpr auto kRunTime = std::chrono::milliseconds(1500);

// The memo of a record's version: its key and version, at a length that
// moves with the version, so that the writer's memos take and give back
// areas of many sizes.
std::string MemoOf(const std::string &key, int version)
{
    std::string memo = "<" + key + ":" + std::to_string(version) + ">";
    memo.resize(40 + static_cast<size_t>(version * 37 % 500),
                static_cast<char>('a' + version % 26));
    return memo;
}

void PutVersion(KqFileRecord &record, int id, int version)
{
    record.PutAlpha(0, Key(id).c_str());
    record.PutAlpha(1, std::to_string(version).c_str());
    const std::string memo = MemoOf(Key(id), version);
    KqBlob blob(memo.data(), static_cast<uint32_t>(memo.size()));
    record.PutBLOB(2, blob);
}

// A fresh file of kRecords records, each at the version of its number.
void LayVersions(ScratchDir &dir, const std::string &path)
{
    std::remove((dir / "t.kqb").c_str());
    dir.Write("t.txd", "");
    TXDFile file(path.c_str(), kOpenReadWrite);
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    for (int id = 1; id <= kRecords; ++id) {
        PutVersion(*record, id, id);
        file.DataAppend(*record);
    }
    record.reset();
    file.Close();
}

struct Tally
{
    int looks = 0;
    int refused = 0;
    int wrong = 0;
    std::string first;
};

// Counts a look's problem, "" when none: "wrong: ..." or "refused: ...".
void Count(Tally &tally, const std::string &problem)
{
    if (problem.empty())
        return;
    ++(problem[0] == 'w' ? tally.wrong : tally.refused);
    if (tally.first.empty())
        tally.first = problem;
}

// One look under the read lock: every record's memo is the one its line's
// version names.
void Look(TXDFile &file, Tally &tally)
{
    ++tally.looks;
    std::string problem;
    try {
        file.Lock(KQLOCK_READ);
        try {
            std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
            if (file.GetNumRecords() != kRecords)
                problem = "wrong: " + std::to_string(file.GetNumRecords()) + " records";
            for (int32_t n = 1; n <= file.GetNumRecords() && problem.empty(); ++n) {
                file.GotoRecord(n, record.get());
                MemoRow row = indextest::MemoRowOf(*record, false, true);
                if (row.memo != MemoOf(row.key, std::atoi(row.text.c_str())))
                    problem = "wrong: record " + std::to_string(n) + " version " + row.text +
                              " reads a memo of " + std::to_string(row.memo.size()) + " bytes";
            }
        } catch (...) {
            file.Unlock(KQLOCK_READ);
            throw;
        }
        file.Unlock(KQLOCK_READ);
    } catch (const KqException &error) {
        problem = std::string("refused: ") + error.GetMessage();
    }
    Count(tally, problem);
}

// Runs the body in a child until the deadline; its tally comes back
// through a pipe as "looks refused wrong first".
pid_t Start(int (&report)[2], const std::function<void(Tally &)> &body)
{
    if (::pipe(report) != 0)
        return -1;
    std::cout.flush();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        ::alarm(kAlarmSeconds);
        Tally tally;
        try {
            body(tally);
        } catch (const KqException &error) {
            ++tally.refused;
            tally.first = std::string("raised: ") + error.GetMessage();
        }
        const std::string text = std::to_string(tally.looks) + " " + std::to_string(tally.refused) +
                                 " " + std::to_string(tally.wrong) + " " + tally.first;
        (void)!::write(report[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(report[1]);
    return child;
}

Tally Finish(pid_t child, int (&report)[2])
{
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    Tally tally;
    if (!WIFEXITED(status)) {
        tally.refused = 1;
        tally.first = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM ? "hung" : "died";
        return tally;
    }
    std::istringstream in(text);
    in >> tally.looks >> tally.refused >> tally.wrong;
    std::getline(in, tally.first);
    return tally;
}

} // namespace memoreaders

// One writer gives records new memos under its write lock, closing and
// opening again every few changes; beside it one reader keeps its file
// open all along and another opens a new object for every look, each look
// under the read lock. No open and no look is refused, and every memo read
// is the one its record's line names.
TEST(MemoReaders, ReadersBesideAWriterThatClosesAreNeverRefusedAndReadNothingWrong)
{
    using namespace memoreaders;
    auto dir = SweepScratchDir();
    dir->Write("t.kqs", indextest::Structure(kStoreFields));
    const std::string path = *dir / "t.txd";
    LayVersions(*dir, path);
    const auto deadline = std::chrono::steady_clock::now() + kRunTime;
    auto running = [&] { return std::chrono::steady_clock::now() < deadline; };
    int writerReport[2], keptReport[2], freshReport[2];
    const pid_t writer = Start(writerReport, [&](Tally &tally) {
        for (int version = kRecords + 1; running();) {
            TXDFile file(path.c_str(), kOpenReadWrite);
            std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
            for (int change = 0; change < 2; ++change, ++version) {
                const int id = version % kRecords + 1;
                file.Lock(KQLOCK_WRITE);
                file.GotoRecord(id, record.get());
                PutVersion(*record, id, version);
                file.DataModify(id, *record, nullptr);
                file.Unlock(KQLOCK_WRITE);
                ++tally.looks;
            }
            record.reset();
            file.Close();
        }
    });
    const pid_t kept = Start(keptReport, [&](Tally &tally) {
        TXDFile file(path.c_str(), KQIO_READ);
        while (running())
            Look(file, tally);
        file.Close();
    });
    const pid_t fresh = Start(freshReport, [&](Tally &tally) {
        while (running()) {
            try {
                TXDFile file(path.c_str(), KQIO_READ);
                Look(file, tally);
                file.Close();
            } catch (const KqException &error) {
                ++tally.looks;
                ++tally.refused;
                if (tally.first.empty())
                    tally.first = std::string("open refused: ") + error.GetMessage();
            }
        }
    });
    ASSERT_GT(writer, 0);
    ASSERT_GT(kept, 0);
    ASSERT_GT(fresh, 0);
    const Tally written = Finish(writer, writerReport);
    const Tally keptLooks = Finish(kept, keptReport);
    const Tally freshLooks = Finish(fresh, freshReport);
    std::cout << "writer: " << written.looks
              << " changes; reader open all along: " << keptLooks.looks << " looks, "
              << keptLooks.refused << " refused, " << keptLooks.wrong
              << " wrong; reader opening for every look: " << freshLooks.looks << " looks, "
              << freshLooks.refused << " refused, " << freshLooks.wrong << " wrong\n";
    EXPECT_EQ(written.refused, 0) << written.first;
    EXPECT_GT(written.looks, 0);
    EXPECT_GT(keptLooks.looks, 0);
    EXPECT_GT(freshLooks.looks, 0);
    EXPECT_EQ(keptLooks.refused + keptLooks.wrong, 0) << keptLooks.first;
    EXPECT_EQ(freshLooks.refused + freshLooks.wrong, 0) << freshLooks.first;
}

} // namespace

namespace {

// A file system with whole-second times gives a store changed twice in one
// second the same time, and a memo replaced by one of its size leaves the
// store's size as it was. With the store's time set back to one whole
// second after every change, a reader open all along reads, under each of
// its locks, the memos the writer's last change left.
TEST_F(MemoStore, AReaderReadsEveryChangeWhateverTheGrainOfTheStoresTimes)
{
    const std::string store = *dir / "t.kqb";
    struct stat status
    {};
    ASSERT_EQ(::stat(store.c_str(), &status), 0);
    const timespec second = {status.st_mtim.tv_sec - 1, 0};
    const timespec times[2] = {second, second};
    auto wholeSecond = [&] { ASSERT_EQ(::utimensat(AT_FDCWD, store.c_str(), times, 0), 0); };
    wholeSecond();
    std::vector<MemoRow> expected = Read();
    TXDFile reader(path.c_str(), KQIO_READ);
    std::unique_ptr<KqFileRecord> seen(reader.GetNewRecord());
    auto look = [&](const std::string &when) {
        std::vector<MemoRow> rows;
        reader.Lock(KQLOCK_READ);
        EXPECT_EQ(MessageOf([&] {
                      for (int32_t n = 1; n <= reader.GetNumRecords(); ++n) {
                          reader.GotoRecord(n, seen.get());
                          rows.push_back(indextest::MemoRowOf(*seen, false, true));
                      }
                  }),
                  "(nothing raised)")
            << when;
        reader.Unlock(KQLOCK_READ);
        EXPECT_EQ(rows, expected) << when;
    };
    look("before any change");
    TXDFile writer(path.c_str(), kOpenReadWrite);
    std::unique_ptr<KqFileRecord> record(writer.GetNewRecord());
    int sameSize = 0;
    for (int change = 0; change < 12; ++change) {
        const int id = change % 3 + 1;
        // Most memos keep the size of the one they replace; every fourth
        // is longer.
        const std::string memo = Memo(static_cast<char>('A' + change), change % 4 == 3 ? 700 : 300);
        const auto before = std::filesystem::file_size(store);
        writer.Lock(KQLOCK_WRITE);
        writer.GotoRecord(id, record.get());
        Put(*record, id, "new", memo);
        writer.DataModify(id, *record, nullptr);
        writer.Unlock(KQLOCK_WRITE);
        wholeSecond();
        sameSize += std::filesystem::file_size(store) == before;
        expected[static_cast<size_t>(id - 1)] = {Key(id), "new", memo};
        look("after change " + std::to_string(change + 1));
    }
    // The changes the store's size and time cannot tell apart.
    EXPECT_GE(sameSize, 1);
    record.reset();
    writer.Close();
    seen.reset();
    reader.Close();
}

// After Empty, with or without a lock around it, records given their
// memos before or after the write lock are appended or inserted: the
// writer's next first lock does not take its own emptying for another
// writer's change. Both records read back after a fresh open, and the
// store holds no memo that no record names.
TEST_F(MemoStore, RecordsWithMemosAreWrittenAfterEmpty)
{
    enum class Given { kBeforeLock, kAfterLock };
    enum class Emptied { kLocked, kUnlocked };
    enum class Second { kAppend, kInsert };
    for (Given given : {Given::kBeforeLock, Given::kAfterLock})
        for (Emptied emptied : {Emptied::kLocked, Emptied::kUnlocked})
            for (Second second : {Second::kAppend, Second::kInsert}) {
                const std::string label =
                    std::string(given == Given::kBeforeLock ? "memo before the lock"
                                                            : "memo after the lock") +
                    (emptied == Emptied::kLocked ? ", Empty locked" : ", Empty unlocked") +
                    (second == Second::kAppend ? ", append" : ", insert");
                SCOPED_TRACE(label);
                Lay();
                std::vector<MemoRow> expected;
                const std::string problem = MessageOf([&] {
                    TXDFile file(path.c_str(), kOpenReadWrite);
                    if (emptied == Emptied::kLocked)
                        file.Lock(KQLOCK_WRITE);
                    file.Empty();
                    if (emptied == Emptied::kLocked)
                        file.Unlock(KQLOCK_WRITE);
                    for (int id : {1, 2}) {
                        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
                        const std::string memo = Memo(static_cast<char>('p' + id), 300 + id);
                        if (given == Given::kBeforeLock)
                            Put(*record, id, "new", memo);
                        file.Lock(KQLOCK_WRITE);
                        if (given == Given::kAfterLock)
                            Put(*record, id, "new", memo);
                        if (id == 2 && second == Second::kInsert) {
                            file.DataInsert(1, *record);
                            expected.insert(expected.begin(), {Key(id), "new", memo});
                        } else {
                            file.DataAppend(*record);
                            expected.push_back({Key(id), "new", memo});
                        }
                        file.Unlock(KQLOCK_WRITE);
                    }
                    file.Close();
                });
                EXPECT_EQ(problem, "(nothing raised)");
                EXPECT_EQ(Read(), expected);
                TXDFile fresh(path.c_str(), KQIO_READ);
                EXPECT_EQ(keptmemo::KeptObject::StoreHoldsOnlyNamedMemos(fresh), "");
                fresh.Close();
            }
}

// A writer of a file of 300 records with memos reads records with its own
// current record or keeps record objects, empties the file and appends
// new memos. The numbers the current record and the objects name stay
// refused to them, but the new memos are numbered from the lowest number
// none names, not past the highest: after the close, once the objects are
// gone, the table holds no more descriptors than the new memos and those
// numbers need, and every record reads its own memo.
TEST_F(MemoStore, AnEmptiedFilesTableHoldsNoMoreThanItsMemosAndTheNamedNumbersNeed)
{
    constexpr int kRecords = 300;
    enum class Reading { kNone, kFirst, kEveryAsCurrent, kLastKept, kEveryTenthKept };
    const char *names[] = {"nothing read", "record 1 read as current",
                           "every record read as current", "record 300 kept",
                           "every tenth record kept"};
    for (Reading reading : {Reading::kNone, Reading::kFirst, Reading::kEveryAsCurrent,
                            Reading::kLastKept, Reading::kEveryTenthKept})
        for (int newMemos : {1, 3}) {
            SCOPED_TRACE(std::string(names[static_cast<int>(reading)]) + ", " +
                         std::to_string(newMemos) + " new memos");
            for (const char *suffix : {".txd", ".kqb"})
                std::remove((*dir / ("t" + std::string(suffix))).c_str());
            dir->Write("t.txd", "");
            {
                TXDFile file(path.c_str(), kOpenReadWrite);
                std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
                for (int id = 1; id <= kRecords; ++id) {
                    Put(*record, id, "old", Memo('a', 100));
                    file.DataAppend(*record);
                }
                record.reset();
                file.Close();
            }
            TXDFile file(path.c_str(), kOpenReadWrite);
            std::vector<std::unique_ptr<KqFileRecord>> kept;
            switch (reading) {
            case Reading::kNone:
                break;
            case Reading::kFirst:
                file.GotoRecord(1, nullptr);
                break;
            case Reading::kEveryAsCurrent:
                for (int32_t n = 1; n <= kRecords; ++n)
                    file.GotoRecord(n, nullptr);
                break;
            case Reading::kLastKept:
            case Reading::kEveryTenthKept:
                for (int32_t n = reading == Reading::kLastKept ? kRecords : 10; n <= kRecords;
                     n += 10) {
                    kept.emplace_back(file.GetNewRecord());
                    file.GotoRecord(n, kept.back().get());
                }
                break;
            }
            std::set<int32_t> named = {file.GetCurrentRecord()->GetBLOBIndex(2)};
            for (const auto &object : kept)
                named.insert(object->GetBLOBIndex(2));
            file.Empty();
            std::vector<MemoRow> expected;
            for (int id = 1; id <= newMemos; ++id) {
                std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
                const std::string memo = Memo(static_cast<char>('p' + id), 100);
                Put(*record, id, "new", memo);
                file.DataAppend(*record);
                expected.push_back({Key(id), "new", memo});
            }
            kept.clear();
            file.Close();
            EXPECT_EQ(Read(), expected);
            TXDFile fresh(path.c_str(), KQIO_READ);
            fresh.Lock(KQLOCK_READ);
            EXPECT_LE(fresh.GetBlobFile()->GetNumDescriptors(),
                      newMemos + static_cast<int32_t>(named.size()))
                << named.size() << " numbers named at the emptying";
            fresh.Unlock(KQLOCK_READ);
            fresh.Close();
        }
}

// A logged commit of 200 records with new memos fails at its last action
// and is undone, the store put back from its copy; the writer then appends
// one record with a memo. The memos the undo dropped are numbered again
// once no record object names them: after the close the table holds the
// four memos and free areas, and no unused number.
TEST_F(MemoStore, AnUndoneCommitOfManyMemosLeavesTheTableTheSizeOfTheMemosHeld)
{
    TXDFile file(path.c_str(), kOpenReadWrite);
    {
        std::unique_ptr<KqTransactionNew> transaction(file.StartTransaction(1, "undone"));
        std::vector<std::unique_ptr<KqAppendAction>> appends;
        for (int id = 10; id < 210; ++id) {
            std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
            Put(*record, id, "undo", Memo('u', 100));
            appends.push_back(std::make_unique<KqAppendAction>(*record));
            transaction->AddAction(file, *appends.back());
        }
        KqDeleteAction missing(900);
        transaction->AddAction(file, missing);
        EXPECT_THROW(transaction->Commit(), KqCommitFailure);
    }
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    Put(*record, 4, "new", Memo('n', 100));
    file.DataAppend(*record);
    record.reset();
    file.Close();
    std::vector<MemoRow> expected;
    for (int id = 1; id <= 3; ++id)
        expected.push_back({Key(id), "old", Memo(static_cast<char>('a' + id), 300)});
    expected.push_back({Key(4), "new", Memo('n', 100)});
    EXPECT_EQ(Read(), expected);
    TXDFile fresh(path.c_str(), KQIO_READ);
    fresh.Lock(KQLOCK_READ);
    // Free areas may have descriptors of their own; no number is unused.
    KqBlobFile &store = *fresh.GetBlobFile();
    int32_t unused = 0;
    for (int32_t n = 1; n <= store.GetNumDescriptors(); ++n)
        unused += store.GetDescriptor(n).GetIsUnused() ? 1 : 0;
    EXPECT_EQ(unused, 0) << "of " << store.GetNumDescriptors() << " descriptors";
    fresh.Unlock(KQLOCK_READ);
    fresh.Close();
}

} // namespace

namespace {

// A writer closes while its own process holds a read lock on the file:
// the writer itself, or another object of the process. Before each write
// of the close, one reader of another process that had the file open all
// along, and one that opens it then, each take the read lock and read
// every record and its memo. None is refused and none reads a memo other
// than the one its line names, at any write of the close. And since a
// reader's own reads may straddle writes of the close: the table the
// store's header names before any write stays whole, byte for byte, at
// every later write and after the close.
TEST(MemoReaders, AWriterClosingUnderItsProcesssReadLockLeavesReadersTheTableWhole)
{
    using namespace memoreaders;
    auto word = [](const std::string &bytes, size_t at) -> int64_t {
        if (at + 4 > bytes.size())
            return -1;
        uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
        return static_cast<int32_t>(value);
    };
    // The bytes of the table the header names: its own header and its
    // descriptors.
    auto namedTable = [&](const std::string &bytes) -> std::pair<int64_t, int64_t> {
        const int64_t table = word(bytes, 0);
        const int64_t count = table < 0 ? -1 : word(bytes, static_cast<size_t>(table) + 8);
        return {table, count < 0 ? -1 : 12 + 16 * count};
    };
    auto dir = SweepScratchDir();
    dir->Write("t.kqs", indextest::Structure(kStoreFields));
    const std::string path = *dir / "t.txd";
    for (bool itself : {true, false}) {
        std::vector<std::string> stores;
        int steps = 0;
        bool reached = true;
        for (int64_t n = 1; reached && n < 100; ++n) {
            const std::string label =
                std::string(itself ? "the writer's own read lock" : "another object's read lock") +
                ", before write " + std::to_string(n);
            LayVersions(*dir, path);
            // The reader open all along looks whenever it is sent a byte,
            // and answers with what went wrong, "-" when nothing did.
            int ask[2], answer[2];
            ASSERT_EQ(::pipe(ask), 0);
            ASSERT_EQ(::pipe(answer), 0);
            std::cout.flush();
            const pid_t kept = ::fork();
            if (kept == 0) {
                ::close(ask[1]);
                ::close(answer[0]);
                ::alarm(kAlarmSeconds);
                TXDFile file(path.c_str(), KQIO_READ);
                Tally tally;
                Look(file, tally);
                for (char c; ::read(ask[0], &c, 1) == 1;) {
                    Look(file, tally);
                    const std::string text = tally.first.empty() ? "-" : tally.first;
                    (void)!::write(answer[1], text.data(), text.size());
                }
                ::_exit(0);
            }
            ::close(ask[0]);
            ::close(answer[1]);
            std::vector<std::string> problems;
            bool called = false;
            {
                TXDFile writer(path.c_str(), kOpenReadWrite);
                std::unique_ptr<KqFileRecord> record(writer.GetNewRecord());
                for (int version = kRecords + 1; version <= kRecords + 4; ++version) {
                    const int id = version % 3 + 1;
                    writer.Lock(KQLOCK_WRITE);
                    writer.GotoRecord(id, record.get());
                    PutVersion(*record, id, version);
                    writer.DataModify(id, *record, nullptr);
                    writer.Unlock(KQLOCK_WRITE);
                }
                record.reset();
                TXDFile other(path.c_str(), KQIO_READ);
                (itself ? static_cast<KqFile &>(writer) : other).Lock(KQLOCK_READ);
                os::ArmCall(os::kFaultAny, n, [&] {
                    called = true;
                    stores.push_back(ReadWholeFile(*dir / "t.kqb"));
                    char c = 'l';
                    (void)!::write(ask[1], &c, 1);
                    char buffer[512];
                    const ssize_t got = ::read(answer[0], buffer, sizeof buffer);
                    const std::string keptSaw(buffer,
                                              static_cast<size_t>(std::max<ssize_t>(got, 0)));
                    if (keptSaw != "-")
                        problems.push_back("the reader open all along: " + keptSaw);
                    int report[2];
                    const pid_t fresh = Start(report, [&](Tally &tally) {
                        os::DisarmFault();
                        TXDFile file(path.c_str(), KQIO_READ);
                        Look(file, tally);
                    });
                    const Tally seen = Finish(fresh, report);
                    if (seen.refused + seen.wrong != 0)
                        problems.push_back("a reader opening now: " + seen.first);
                });
                const std::string closed = MessageOf([&] { writer.Close(); });
                os::DisarmFault();
                EXPECT_EQ(closed, "(nothing raised)") << label;
            }
            ::close(ask[1]);
            ::close(answer[0]);
            int status = 0;
            ::waitpid(kept, &status, 0);
            reached = called;
            steps += called;
            if (!called)
                stores.push_back(ReadWholeFile(*dir / "t.kqb"));
            for (const std::string &problem : problems)
                ADD_FAILURE() << label << ": " << problem;
        }
        for (size_t i = 0; i < stores.size(); ++i) {
            const auto [table, size] = namedTable(stores[i]);
            ASSERT_GE(size, 12) << "before write " << i + 1 << ": no table named";
            const std::string named =
                stores[i].substr(static_cast<size_t>(table), static_cast<size_t>(size));
            for (size_t j = i + 1; j < stores.size(); ++j) {
                const std::string later =
                    static_cast<size_t>(table) < stores[j].size()
                        ? stores[j].substr(static_cast<size_t>(table), static_cast<size_t>(size))
                        : std::string();
                EXPECT_EQ(later, named)
                    << (itself ? "its own read lock" : "another object's read lock")
                    << ": the table named before write " << i + 1 << " is "
                    << (later.size() < named.size() ? "cut short" : "overwritten")
                    << (j + 1 == stores.size() && !reached
                            ? " after the close"
                            : " before write " + std::to_string(j + 1));
            }
        }
        EXPECT_FALSE(reached) << "more writes than the test covers";
        std::cout << (itself ? "its own read lock: " : "another object's read lock: ") << steps
                  << " writes of the close, readers looked before each\n";
    }
}

} // namespace

namespace {
namespace longopen {

enum class Kind { kFixedColumn, kClustered };
// Who keeps record 1's first memo while the others are replaced: nobody,
// the record object read before the changes, or only a copy of it.
enum class Keeper { kNobody, kObject, kCopy };
// A clustered file's lines reach the disk only at a flush (a transaction's
// end flushes): until then the areas of the memos it replaced stay.
enum class Change { kLocked, kLockedAndFlushed, kOldTransaction };

constexpr int kRecords = 20;
constexpr size_t kMemoBytes = 500;

std::string MemoOf(int change) { return Memo(static_cast<char>('a' + change % 26), kMemoBytes); }

void Fill(Kind kind, KqFileRecord &record, int id, const std::string &memo)
{
    if (kind == Kind::kClustered)
        record.PutLong(0, id);
    else
        record.PutAlpha(0, Key(id).c_str());
    record.PutAlpha(1, "v");
    KqBlob blob(memo.data(), static_cast<uint32_t>(memo.size()));
    record.PutBLOB(2, blob);
}

std::unique_ptr<KqFile> OpenForWriting(Kind kind, const std::string &path)
{
    if (kind == Kind::kClustered)
        return std::make_unique<PADFileClustered>(path.c_str(), kOpenReadWrite);
    return std::make_unique<TXDFile>(path.c_str(), kOpenReadWrite);
}

// Key to memo, as a fresh record object reads them.
std::map<std::string, std::string> ReadMemos(Kind kind, KqFile &file)
{
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    std::map<std::string, std::string> memos;
    for (int32_t n = 1; n <= file.GetNumRecords(); ++n) {
        file.GotoRecord(n, record.get());
        MemoRow row = indextest::MemoRowOf(*record, kind == Kind::kClustered, true);
        memos[row.key] = row.memo;
    }
    return memos;
}

} // namespace longopen

// One writer open all along gives its records new memos, hundreds of times
// over: the table keeps the size of the memos the records and the record
// objects hold, not of every memo replaced, and after the close the store
// holds little more than the live memos. A record object the caller kept
// (or only a copy of it) still carries its first memo, which no new memo
// took the number of, and writing it back puts that memo back.
TEST(LongOpen, AWriterThatReplacesMemosKeepsItsTableTheSizeOfTheMemosHeld)
{
    using namespace longopen;
    const int changes = ThinSweeps() ? 150 : 600;
    auto dir = SweepScratchDir();
    std::vector<std::string> wrong;
    for (Kind kind : {Kind::kFixedColumn, Kind::kClustered})
        for (Keeper keeper : {Keeper::kNobody, Keeper::kObject, Keeper::kCopy})
            for (Change how :
                 {Change::kLocked, Change::kLockedAndFlushed, Change::kOldTransaction}) {
                if (kind == Kind::kClustered && how == Change::kLocked)
                    continue;
                const std::string cell =
                    std::string(kind == Kind::kClustered ? "clustered" : "fixed-column") +
                    (keeper == Keeper::kNobody   ? ", nothing kept"
                     : keeper == Keeper::kObject ? ", the object kept"
                                                 : ", a copy kept") +
                    (how == Change::kLocked             ? ", locked changes"
                     : how == Change::kLockedAndFlushed ? ", locked changes and a flush each"
                                                        : ", old-style transactions");
                for (const auto &entry : std::filesystem::directory_iterator(dir->Path()))
                    std::filesystem::remove(entry.path());
                std::string path;
                if (kind == Kind::kClustered) {
                    path = *dir / "c.kqf";
                    clusteredtest::CreateClustered(
                        path, {{"Id", 'I', 4}, {"Name", 'A', 6}, {"Memo", 'B', 5}}, 1)
                        ->Close();
                } else {
                    path = *dir / "t.txd";
                    dir->Write("t.kqs", indextest::Structure(kStoreFields));
                    dir->Write("t.txd", "");
                }
                const std::string store = path.substr(0, path.size() - 4) + ".kqb";
                std::map<std::string, std::string> expected;
                std::unique_ptr<KqFile> file = OpenForWriting(kind, path);
                std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
                for (int id = 1; id <= kRecords; ++id) {
                    Fill(kind, *record, id, MemoOf(id));
                    file->DataAppend(*record);
                    expected[kind == Kind::kClustered ? std::to_string(id) : Key(id)] = MemoOf(id);
                }
                std::unique_ptr<KqFileRecord> kept;
                if (keeper != Keeper::kNobody) {
                    kept.reset(file->GetNewRecord());
                    file->GotoRecord(1, kept.get());
                    if (keeper == Keeper::kCopy)
                        kept.reset(static_cast<KqFileRecord *>(kept->Clone()));
                }
                int32_t mostDescriptors = 0;
                for (int change = 0; change < changes; ++change) {
                    const int32_t number = change % kRecords + 1;
                    file->GotoRecord(number, record.get());
                    const std::string memo = MemoOf(change);
                    KqBlob blob(memo.data(), static_cast<uint32_t>(memo.size()));
                    record->PutBLOB(2, blob);
                    if (how != Change::kOldTransaction) {
                        file->Lock(KQLOCK_WRITE);
                        file->DataModify(number, *record, nullptr);
                        file->Unlock(KQLOCK_WRITE);
                        if (how == Change::kLockedAndFlushed)
                            file->Flush();
                    } else {
                        KqTransactionOld *transaction = file->BeginTransaction(true);
                        file->SaveRecord(transaction, number, *record);
                        file->EndTransaction(transaction);
                    }
                    expected[indextest::MemoRowOf(*record, kind == Kind::kClustered, false).key] =
                        memo;
                    mostDescriptors =
                        std::max(mostDescriptors, file->GetBlobFile()->GetNumDescriptors());
                }
                if (kept != nullptr) {
                    file->DataModify(1, *kept, nullptr);
                    expected[indextest::MemoRowOf(*kept, kind == Kind::kClustered, false).key] =
                        MemoOf(1);
                    kept.reset();
                }
                record.reset();
                file->Close();
                file.reset();
                // The memos held, a copy being written, free areas and the
                // numbers of the held memos still on disk: a bound that
                // does not grow with the changes.
                const int32_t bound = 3 * kRecords + 8;
                if (mostDescriptors > bound)
                    wrong.push_back(cell + ": the table reached " +
                                    std::to_string(mostDescriptors) + " descriptors for " +
                                    std::to_string(kRecords) + " memos");
                const double live = static_cast<double>(kRecords * kMemoBytes);
                const auto size = static_cast<double>(std::filesystem::file_size(store));
                if (size > 1.5 * live)
                    wrong.push_back(cell + ": the store holds " + std::to_string(size / live) +
                                    " times the live memos after the close");
                std::unique_ptr<KqFile> fresh = OpenForWriting(kind, path);
                if (ReadMemos(kind, *fresh) != expected)
                    wrong.push_back(cell + ": the memos read after a fresh open are not the "
                                           "ones written");
                fresh->Close();
            }
    for (const std::string &line : wrong)
        ADD_FAILURE() << line;
}

// The store read again in one long open (put back by a rollback's undo)
// drops the numbers of the memos held only in memory, time after time: a
// record object kept naming one is still refused as its memo gone, while a
// number no record object names any more is given out again, so that the
// table keeps the size of the memos held.
TEST(LongOpen, NumbersDroppedByAStoreReadAgainAreGivenOutOnceNoRecordObjectNamesThem)
{
    using namespace longopen;
    const int rounds = ThinSweeps() ? 60 : 300;
    auto dir = SweepScratchDir();
    for (Kind kind : {Kind::kFixedColumn, Kind::kClustered}) {
        const std::string cell = kind == Kind::kClustered ? "clustered" : "fixed-column";
        for (const auto &entry : std::filesystem::directory_iterator(dir->Path()))
            std::filesystem::remove(entry.path());
        std::string path;
        if (kind == Kind::kClustered) {
            path = *dir / "c.kqf";
            clusteredtest::CreateClustered(path,
                                           {{"Id", 'I', 4}, {"Name", 'A', 6}, {"Memo", 'B', 5}}, 1)
                ->Close();
        } else {
            path = *dir / "t.txd";
            dir->Write("t.kqs", indextest::Structure(kStoreFields));
            dir->Write("t.txd", "");
        }
        std::map<std::string, std::string> expected;
        std::unique_ptr<KqFile> file = OpenForWriting(kind, path);
        std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
        for (int id = 1; id <= kRecords; ++id) {
            Fill(kind, *record, id, MemoOf(id));
            file->DataAppend(*record);
            expected[kind == Kind::kClustered ? std::to_string(id) : Key(id)] = MemoOf(id);
        }
        file->Flush();
        file->GetBlobFile()->WriteDescriptors();
        std::unique_ptr<KqFileRecord> kept(file->GetNewRecord());
        Fill(kind, *kept, kRecords + 1, MemoOf(0));
        file->GetBlobFile()->Reload();
        int32_t mostDescriptors = 0;
        for (int round = 0; round < rounds; ++round) {
            const int32_t number = round % kRecords + 1;
            const std::string memo = MemoOf(round);
            KqBlob blob(memo.data(), static_cast<uint32_t>(memo.size()));
            record->PutBLOB(2, blob);
            file->GetBlobFile()->Reload();
            file->GotoRecord(number, record.get());
            record->PutBLOB(2, blob);
            file->Lock(KQLOCK_WRITE);
            file->DataModify(number, *record, nullptr);
            file->Unlock(KQLOCK_WRITE);
            // The table on disk agrees with the lines, as in a store a
            // rollback puts back beside the lines it puts back.
            file->Flush();
            file->GetBlobFile()->WriteDescriptors();
            expected[indextest::MemoRowOf(*record, kind == Kind::kClustered, false).key] = memo;
            mostDescriptors = std::max(mostDescriptors, file->GetBlobFile()->GetNumDescriptors());
        }
        const std::string message = MessageOf([&] { file->DataAppend(*kept); });
        EXPECT_NE(message.find("is gone"), std::string::npos) << cell << ": " << message;
        kept.reset();
        record.reset();
        file->Close();
        file.reset();
        EXPECT_LE(mostDescriptors, 3 * kRecords + 8)
            << cell << ": the table grew with the stores read again";
        std::unique_ptr<KqFile> fresh = OpenForWriting(kind, path);
        EXPECT_EQ(ReadMemos(kind, *fresh), expected) << cell;
        fresh->Close();
    }
}

// A memo's number and area given back and taken by a new memo of the same
// length leave the table as it was: a reader that read the store before,
// at its open or at an earlier lock, reads the new memo under its next
// lock, not the bytes it took in before. The writer replaces record 1's
// memo until the table is again the one the reader holds.
TEST(LongOpen, AReaderReadsTheMemoThatTookTheAreaOfAnotherWhenTheTableIsAsItWas)
{
    using namespace longopen;
    auto dir = SweepScratchDir();
    const std::string path = *dir / "t.txd";
    const std::string store = *dir / "t.kqb";
    dir->Write("t.kqs", indextest::Structure(kStoreFields));
    dir->Write("t.txd", "");
    TXDFile writer(path.c_str(), kOpenReadWrite);
    std::unique_ptr<KqFileRecord> record(writer.GetNewRecord());
    for (int id = 1; id <= 3; ++id) {
        Fill(Kind::kFixedColumn, *record, id, MemoOf(id));
        writer.DataAppend(*record);
    }
    // Record 1 given new memos until the store has settled into the cycle
    // of tables such changes go round.
    auto change = [&](int letter) {
        const std::string memo = MemoOf(letter);
        writer.Lock(KQLOCK_WRITE);
        writer.GotoRecord(1, record.get());
        KqBlob blob(memo.data(), static_cast<uint32_t>(memo.size()));
        record->PutBLOB(2, blob);
        writer.DataModify(1, *record, nullptr);
        writer.Unlock(KQLOCK_WRITE);
        writer.Flush();
        return memo;
    };
    for (int letter = 4; letter < 8; ++letter)
        change(letter);
    // Whether the reader object reads it at its open or at a lock.
    for (bool openedBefore : {true, false}) {
        TXDFile reader(path.c_str(), KQIO_READ);
        std::unique_ptr<KqFileRecord> read(reader.GetNewRecord());
        if (!openedBefore) {
            reader.Lock(KQLOCK_READ);
            reader.GotoRecord(1, read.get());
            indextest::MemoRowOf(*read, false, true);
            reader.Unlock(KQLOCK_READ);
        }
        const std::string seen = ReadWholeFile(store);
        const std::string seenTable = seen.substr(seen.size() - 12);
        bool asItWas = false;
        for (int step = 1; step <= 8 && !asItWas; ++step) {
            const std::string memo = change(10 + step + (openedBefore ? 0 : 8));
            const std::string now = ReadWholeFile(store);
            if (now.substr(now.size() - 12) != seenTable)
                continue;
            asItWas = true;
            reader.Lock(KQLOCK_READ);
            reader.GotoRecord(1, read.get());
            EXPECT_EQ(indextest::MemoRowOf(*read, false, true).memo, memo)
                << (openedBefore ? "read at the open" : "read at a lock") << ", change " << step;
            reader.Unlock(KQLOCK_READ);
        }
        EXPECT_TRUE(asItWas) << "the table never came back to the one the reader holds";
        read.reset();
        reader.Close();
    }
    record.reset();
    writer.Close();
}

} // namespace

namespace {
namespace freshreaders {

constexpr int kRecords = 200;

// A memo of 20 to 4,000 bytes that names its key and version.
std::string MemoOf(const std::string &key, int version)
{
    std::string memo = "<" + key + ":" + std::to_string(version) + ">";
    memo.resize(20 + static_cast<size_t>(version) * 7919 % 3981,
                static_cast<char>('a' + version % 26));
    return memo;
}

void PutVersion(KqFileRecord &record, const std::string &key, int version)
{
    record.PutAlpha(0, key.c_str());
    record.PutAlpha(1, std::to_string(version).c_str());
    const std::string memo = MemoOf(key, version);
    KqBlob blob(memo.data(), static_cast<uint32_t>(memo.size()));
    record.PutBLOB(2, blob);
}

// Reads every record and its memo: "" when there are kRecords and each memo
// is the one its line's version names; the lines read go to rows.
std::string ReadAll(TXDFile &file, std::vector<std::string> &rows)
{
    rows.clear();
    if (file.GetNumRecords() != kRecords)
        return std::to_string(file.GetNumRecords()) + " records";
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    for (int32_t n = 1; n <= file.GetNumRecords(); ++n) {
        file.GotoRecord(n, record.get());
        MemoRow row = indextest::MemoRowOf(*record, false, true);
        if (row.memo != MemoOf(row.key, std::atoi(row.text.c_str())))
            return "record " + std::to_string(n) + " version " + row.text + " reads a memo of " +
                   std::to_string(row.memo.size()) + " bytes";
        rows.push_back(row.key + ":" + row.text);
    }
    return "";
}

// A look as a second program takes one: a new object of the file, its read
// lock, every record and memo, the lock let go and the object closed. Now
// and then the object reads a memo with no lock before its lock. Every
// tenth look a second new object, opened while the first holds the lock,
// reads the file too, under a read lock of its own or with none, and must
// read what the first read.
void Look(const std::string &path, int look, memoreaders::Tally &tally)
{
    ++tally.looks;
    std::string problem;
    try {
        TXDFile file(path.c_str(), KQIO_READ);
        if (look % 10 == 4) {
            // A memo read before the lock, with none: whatever it reads,
            // the table it took must not stand for the one under the lock.
            try {
                std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
                file.GotoRecord(kRecords / 2, record.get());
                indextest::MemoRowOf(*record, false, true);
            } catch (const KqException &) {
            }
        }
        file.Lock(KQLOCK_READ);
        try {
            std::vector<std::string> rows;
            problem = ReadAll(file, rows);
            if (problem.empty() && look % 10 == 9) {
                TXDFile second(path.c_str(), KQIO_READ);
                const bool locks = look % 20 == 9;
                if (locks)
                    second.Lock(KQLOCK_READ);
                std::vector<std::string> secondRows;
                problem = ReadAll(second, secondRows);
                if (locks)
                    second.Unlock(KQLOCK_READ);
                if (problem.empty() && secondRows != rows)
                    problem = "a second object opened under the lock reads other lines";
                else if (!problem.empty())
                    problem = "a second object opened under the lock: " + problem;
                second.Close();
            }
        } catch (...) {
            file.Unlock(KQLOCK_READ);
            throw;
        }
        file.Unlock(KQLOCK_READ);
        file.Close();
        if (!problem.empty())
            problem = "wrong: " + problem;
    } catch (const KqException &error) {
        problem = std::string("refused: ") + error.GetMessage();
    }
    memoreaders::Count(tally, problem);
}

} // namespace freshreaders

// A writer open all along, or closing and opening again every five
// changes, changes the memos of a file of 200 records under its write lock:
// a memo replaced by one of another length, a record deleted and appended
// again with a new memo, three records at once. Beside it two programs
// each open a new object for every look, as a second program reads a file
// another is changing. No look is refused, none reads a memo other than the
// one its line names, and a second object opened under a look's lock reads
// what the first read. The table of 200 memos spans more than one read of
// the store's buffer, where a table taken with no lock may be half old.
TEST(MemoReaders, ReadersOpeningANewObjectForEveryLookReadNothingWrongBesideAWriter)
{
    using namespace freshreaders;
    const auto runTime = std::chrono::milliseconds(ThinSweeps() ? 2500 : 4000);
    for (int closeEvery : {0, 5}) {
        SCOPED_TRACE(closeEvery == 0 ? "writer open all along" : "writer closing every 5 changes");
        auto dir = SweepScratchDir();
        dir->Write("t.kqs",
                   indextest::Structure(
                       {{"k", 'A', 4, false}, {"v", 'A', 6, false}, {"m", 'B', 8, false}}));
        dir->Write("t.txd", "");
        const std::string path = *dir / "t.txd";
        {
            TXDFile file(path.c_str(), kOpenReadWrite);
            std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
            // A file that held more records once: its memo table keeps
            // the numbers of the memos deleted before the last ones, and
            // is larger than one read of the store's buffer.
            for (int id = 1; id <= 3 * kRecords; ++id) {
                PutVersion(*record, Key(id), id);
                file.DataAppend(*record);
            }
            for (int id = 1; id <= 2 * kRecords; ++id)
                file.DataDelete(1, nullptr);
            record.reset();
            file.Close();
        }
        const auto deadline = std::chrono::steady_clock::now() + runTime;
        auto running = [&] { return std::chrono::steady_clock::now() < deadline; };
        int writerReport[2], firstReport[2], secondReport[2];
        const pid_t writer = memoreaders::Start(writerReport, [&](memoreaders::Tally &tally) {
            int version = kRecords + 1;
            while (running()) {
                TXDFile file(path.c_str(), kOpenReadWrite);
                std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
                for (int change = 0; (closeEvery == 0 || change < closeEvery) && running();
                     ++change) {
                    file.Lock(KQLOCK_WRITE);
                    const int kind = version % 3;
                    const int32_t at = version * 37 % kRecords + 1;
                    for (int i = 0; i < (kind == 2 ? 3 : 1); ++i, ++version) {
                        const int32_t n = (at + i * 61 - 1) % kRecords + 1;
                        file.GotoRecord(n, record.get());
                        MemoRow row = indextest::MemoRowOf(*record, false, false);
                        PutVersion(*record, row.key, version);
                        if (kind == 1) {
                            file.DataDelete(n, nullptr);
                            file.DataAppend(*record);
                        } else {
                            file.DataModify(n, *record, nullptr);
                        }
                    }
                    file.Unlock(KQLOCK_WRITE);
                    ++tally.looks;
                }
                record.reset();
                file.Close();
            }
        });
        auto reader = [&](memoreaders::Tally &tally) {
            for (int look = 0; running(); ++look)
                Look(path, look, tally);
        };
        const pid_t first = memoreaders::Start(firstReport, reader);
        const pid_t second = memoreaders::Start(secondReport, reader);
        ASSERT_GT(writer, 0);
        ASSERT_GT(first, 0);
        ASSERT_GT(second, 0);
        const memoreaders::Tally written = memoreaders::Finish(writer, writerReport);
        const memoreaders::Tally looks[] = {memoreaders::Finish(first, firstReport),
                                            memoreaders::Finish(second, secondReport)};
        std::cout << (closeEvery == 0 ? "writer open all along: " : "writer closing every 5: ")
                  << written.looks << " changes";
        for (const memoreaders::Tally &tally : looks)
            std::cout << "; a reader: " << tally.looks << " looks, " << tally.refused
                      << " refused, " << tally.wrong << " wrong";
        std::cout << "\n";
        EXPECT_EQ(written.refused, 0) << written.first;
        EXPECT_GT(written.looks, 0);
        for (const memoreaders::Tally &tally : looks) {
            EXPECT_GT(tally.looks, 0);
            EXPECT_EQ(tally.refused + tally.wrong, 0) << tally.first;
        }
    }
}

} // namespace
