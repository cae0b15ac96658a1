// A writer killed at any of its writes, and a second process that had the
// file open before it died or opens it after: whatever the second does
// under a lock of the file (a change of its own, a read), the dead writer's
// unfinished work is undone first. A change reported done stays, one never
// reported done stays whole or not at all, no open is refused for good, and
// a reader under its lock finds only states a writer passes through. For
// each file type that moves its records in place, with memos and without,
// each kind of change in an old-style transaction and a logged commit.
#include "IndexTestFiles.h"

#include "kq/clustered/CBFFile.h"
#include "kq/file/KqAppendAction.h"
#include "kq/file/KqBlob.h"
#include "kq/file/KqDeleteAction.h"
#include "kq/file/KqFileRecord.h"
#include "kq/file/KqInsertAction.h"
#include "kq/file/KqModifyAction.h"
#include "kq/index/KqTransactionNew.h"
#include "kq/index/KqTransactionOld.h"
#include "platform/os/testing/OsFault.h"
#include "tests/support/FaultSweep.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using indextest::Field;

namespace {
// The other tests of the library give their helpers the same short names
// (Type, Row, State, Sweep ...); in a unity build they all share one
// anonymous namespace, so this file's live in a namespace of their own.
namespace deadwriter {

constexpr int kReadWrite = KQIO_READ | KQIO_WRITE;
// A fork costs many times more under the sanitizers: there the first two
// writes are killed, then every third (every 24th of a logged commit, every
// eighth of a long file's move); the normal build kills at each of the
// first eight, then at every one (every fourth, every third).
const int64_t kEveryFirst = ThinSweeps() ? 2 : 8;
const int64_t kStride = ThinSweeps() ? 3 : 1;
const int64_t kLoggedStride = ThinSweeps() ? 24 : 4;
const int64_t kLongStride = ThinSweeps() ? 8 : 3;

enum class Type { kFixedColumn, kFixedColumnMemos, kCompressed };
enum class Change { kInsert, kDelete, kModify, kAppend, kLogged };
enum class Second { kWriter, kReader };

const char *const kTypeNames[] = {"fixed-column", "fixed-column with memos", "compressed"};
const char *const kChangeNames[] = {"insert", "delete", "modify", "append", "logged commit"};
const char *const kSecondNames[] = {"writer", "reader"};

// Wide records, so that a long file is long in few of them.
const std::vector<Field> kPlainFields = {{"k", 'A', 4, false}, {"v", 'A', 40, false}};
const std::vector<Field> kMemoFields = {
    {"k", 'A', 4, false}, {"v", 'A', 40, false}, {"m", 'B', 8, false}};
constexpr const char *kCompressedStructure =
    "[FileInfo]\r\nNumberOfFields=2\r\nRecordLength=44\r\n"
    "[Field1]\r\nFieldName=k\r\nType=A\r\nLength=4\r\nByteOffset=0\r\nNumberOfBits=32\r\n"
    "[Field2]\r\nFieldName=v\r\nType=A\r\nLength=40\r\nByteOffset=4\r\nNumberOfBits=320\r\n";

// Each record as "key value memo".
using State = std::vector<std::string>;
const State kOld = {"b001 alpha", "b002 bravo", "b003 cat", "b004 delta", "b005 echo"};
// A long file is larger than either type's buffer: its records move in
// several writes, and a writer killed between them leaves some moved.
constexpr int kLongFiller = 3000;

// The file as laid: the five records, then in a long file the filler.
State OldRows(bool longFile)
{
    State plain = kOld;
    for (int i = 0; longFile && i < kLongFiller; ++i) {
        char row[16];
        std::snprintf(row, sizeof row, "f%03d %d", i % 1000, i);
        plain.push_back(row);
    }
    return plain;
}

std::string Row(Type type, const std::string &key, const std::string &value)
{
    std::string row = key + " " + value;
    if (type == Type::kFixedColumnMemos)
        row += " memo of " + key + " " + value + ", longer than its field";
    return row;
}

State Rows(Type type, const State &plain)
{
    State rows;
    for (const std::string &row : plain)
        rows.push_back(Row(type, row.substr(0, 4), row.substr(5)));
    return rows;
}

std::unique_ptr<KqFile> Open(Type type, const std::string &path, int flags)
{
    if (type == Type::kCompressed)
        return std::make_unique<CBFFile>(path.c_str(), flags);
    return std::make_unique<TXDFile>(path.c_str(), flags);
}

std::unique_ptr<KqFileRecord> Record(Type type, KqFile &file, const std::string &key,
                                     const std::string &value)
{
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    record->PutAlpha(0, key.c_str());
    record->PutAlpha(1, value.c_str());
    if (type == Type::kFixedColumnMemos) {
        const std::string row = Row(type, key, value);
        const std::string memo = row.substr(row.find(" memo ") + 1);
        KqBlob blob(memo.data(), static_cast<uint32_t>(memo.size()));
        record->PutBLOB(2, blob);
    }
    return record;
}

// The records as the file object reads them now.
State Read(Type type, KqFile &file)
{
    State state;
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    for (int32_t n = 1; n <= file.GetNumRecords(); ++n) {
        file.GotoRecord(n, record.get());
        char text[48] = {};
        record->GetAlpha(0, text, sizeof text, true);
        std::string row = text;
        record->GetAlpha(1, text, sizeof text, true);
        row += std::string(" ") + text;
        if (type == Type::kFixedColumnMemos && !record->GetIsBlank(2)) {
            KqBlob blob;
            record->GetBLOB(2, blob);
            row += " " +
                   std::string(reinterpret_cast<const char *>(blob.GetBytes()), blob.GetLength());
        }
        state.push_back(row);
    }
    return state;
}

State ReadLocked(Type type, KqFile &file)
{
    file.Lock(KQLOCK_READ);
    State state;
    try {
        state = Read(type, file);
    } catch (...) {
        file.Unlock(KQLOCK_READ);
        throw;
    }
    file.Unlock(KQLOCK_READ);
    return state;
}

// What the first writer's change leaves.
State Made(Type type, Change change, bool longFile)
{
    State plain = OldRows(longFile);
    switch (change) {
    case Change::kInsert:
        plain.insert(plain.begin(), "w001 ins");
        break;
    case Change::kDelete:
        plain.erase(plain.begin());
        break;
    case Change::kModify:
        plain[1] = "b002 mod";
        break;
    case Change::kAppend:
        plain.push_back("w002 app");
        break;
    case Change::kLogged:
        plain.push_back("w003 log");
        plain[2] = "b003 log";
        plain.insert(plain.begin(), "w004 log");
        break;
    }
    return Rows(type, plain);
}

// The first writer's change, made on the file.
void Make(Type type, Change change, KqFile &file)
{
    if (change == Change::kLogged) {
        // Its records move (the insert at line 1), one changes in place and
        // one goes at the end: a reader finding some of it sees a state no
        // writer leaves.
        std::unique_ptr<KqTransactionNew> transaction(file.StartTransaction(1, "first"));
        KqAppendAction append(*Record(type, file, "w003", "log"));
        transaction->AddAction(file, append);
        KqModifyAction modify(3, *Record(type, file, "b003", "log"));
        transaction->AddAction(file, modify);
        KqInsertAction insert(1, *Record(type, file, "w004", "log"));
        transaction->AddAction(file, insert);
        transaction->Commit();
        return;
    }
    indextest::InOldTransaction(file, [&](KqTransaction &t) {
        switch (change) {
        case Change::kInsert: {
            KqInsertAction action(1, *Record(type, file, "w001", "ins"));
            t.AddAction(file, action);
            break;
        }
        case Change::kDelete: {
            KqDeleteAction action(1);
            t.AddAction(file, action);
            break;
        }
        case Change::kModify:
            file.SaveRecord(&t, 2, *Record(type, file, "b002", "mod"));
            break;
        case Change::kAppend:
            file.AppendRecord(&t, Record(type, file, "w002", "app").get());
            break;
        case Change::kLogged:
            break;
        }
    });
}

// The second writer's change: a record at line 1, in the same kind of
// transaction as the first writer's.
void Insert(Type type, Change change, KqFile &file)
{
    if (change == Change::kLogged) {
        std::unique_ptr<KqTransactionNew> transaction(file.StartTransaction(2, "second"));
        KqInsertAction insert(1, *Record(type, file, "v001", "two"));
        transaction->AddAction(file, insert);
        transaction->Commit();
        return;
    }
    indextest::InOldTransaction(file, [&](KqTransaction &t) {
        KqInsertAction action(1, *Record(type, file, "v001", "two"));
        t.AddAction(file, action);
    });
}

// The records' keys and values; a memo that is not its record's own is
// shown after a "!".
std::string Show(Type type, const State &state)
{
    std::string text;
    for (size_t i = 0; i < state.size(); ++i) {
        const std::string &row = state[i];
        if (i == 8 && state.size() > 10) {
            text += "... " + std::to_string(state.size()) + " records";
            break;
        }
        const std::string head = row.substr(0, std::min<size_t>(row.size(), 10));
        const std::string value = row.size() > 5 ? row.substr(5, row.find(' ', 5) - 5) : "";
        const bool own =
            type != Type::kFixedColumnMemos || row == Row(type, row.substr(0, 4), value);
        text +=
            "[" + head + (own ? "" : " !" + row.substr(std::min(row.size(), head.size()))) + "]";
    }
    return text;
}

// A file type, and whether its file is long.
struct Sweep
{
    Type type;
    bool longFile;
};

void PrintTo(const Sweep &sweep, std::ostream *out)
{
    *out << kTypeNames[static_cast<int>(sweep.type)] << (sweep.longFile ? ", long" : "");
}

class DeadWriterFiles : public ::testing::Test
{
protected:
    // The file laid once; each run starts from a copy of its bytes.
    void Prepare(const Sweep &sweep)
    {
        const Type type = sweep.type;
        m_files.clear();
        std::filesystem::remove_all(scratch->Path() / "ref");
        std::filesystem::create_directory(scratch->Path() / "ref");
        const std::string base = (scratch->Path() / "ref/t").string();
        if (type == Type::kCompressed)
            scratch->Write("ref/t.kqs", kCompressedStructure);
        else
            scratch->Write(
                "ref/t.kqs",
                indextest::Structure(type == Type::kFixedColumn ? kPlainFields : kMemoFields));
        m_extension = type == Type::kCompressed ? ".cbf" : ".txd";
        WriteWholeFile(base + m_extension, "");
        {
            std::unique_ptr<KqFile> file = Open(type, base + m_extension, kReadWrite);
            for (const std::string &row : OldRows(sweep.longFile))
                file->DataAppend(*Record(type, *file, row.substr(0, 4), row.substr(5)));
            file->Close();
        }
        for (const auto &entry : std::filesystem::directory_iterator(scratch->Path() / "ref"))
            if (entry.path().filename().string().find('~') == std::string::npos &&
                entry.path().extension() != ".klg")
                m_files[entry.path().filename().string()] = ReadWholeFile(entry.path().string());
    }

    // A fresh folder with the file as laid; answers the data file's path.
    std::string Lay(const std::string &name)
    {
        std::filesystem::create_directory(scratch->Path() / name);
        for (const auto &[file, bytes] : m_files)
            scratch->Write(name + "/" + file, bytes);
        return (scratch->Path() / name / ("t" + m_extension)).string();
    }

    std::unique_ptr<ScratchDir> scratch = SweepScratchDir();
    std::string m_extension;
    std::map<std::string, std::string> m_files;
};

class DeadWriter : public DeadWriterFiles, public ::testing::WithParamInterface<Sweep>
{
protected:
    void SetUp() override { Prepare(GetParam()); }
};

// One run: the first writer killed at its n-th write (or not killed, when
// its change has fewer), the second opened before or after. Answers
// whether the first was killed; a problem found goes to `problem`.
bool RunOnce(Type type, bool longFile, Change change, bool before, Second second, int64_t n,
             const std::string &path, std::string &problem)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    std::unique_ptr<KqFile> other;
    const int otherFlags = second == Second::kWriter ? kReadWrite : KQIO_READ;
    if (before)
        other = Open(type, path, otherFlags);
    int done[2];
    if (::pipe(done) != 0) {
        problem = "no pipe";
        return false;
    }
    std::cout.flush();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(done[0]);
        int code = 0;
        try {
            std::unique_ptr<KqFile> file = Open(type, path, kReadWrite);
            os::ArmCrash(os::kFaultAny, n);
            Make(type, change, *file);
            (void)!::write(done[1], "d", 1);
            file->Close();
            file.reset();
        } catch (const KqException &error) {
            // A file with memos has one writer at a time: with a writer
            // opened before, this open is refused and changes nothing.
            code = std::string(error.GetMessage()).find("one writer at a time") != std::string::npos
                       ? 4
                       : 2;
        } catch (...) {
            code = 2;
        }
        os::DisarmFault();
        ::_exit(code);
    }
    ::close(done[1]);
    char c = 0;
    const bool reported = ::read(done[0], &c, 1) == 1;
    ::close(done[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const bool killed = WIFSIGNALED(status);
    const bool oneWriter = type == Type::kFixedColumnMemos && before && second == Second::kWriter;
    if (!killed && WIFEXITED(status) && WEXITSTATUS(status) == 4) {
        if (!oneWriter)
            problem = "the first writer was refused as a second writer";
        // The writer opened before goes on alone.
        try {
            Insert(type, change, *other);
            other->Close();
            other.reset();
            std::unique_ptr<KqFile> last = Open(type, path, kReadWrite);
            State expected = Rows(type, OldRows(longFile));
            expected.insert(expected.begin(), Row(type, "v001", "two"));
            if (ReadLocked(type, *last) != expected && problem.empty())
                problem = "the writer opened before left " + Show(type, ReadLocked(type, *last));
            last->Close();
        } catch (const KqException &error) {
            problem = std::string("the writer opened before was refused: ") + error.GetMessage();
        }
        return false;
    }
    if (!killed && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
        problem = "the first writer's change raised";
        return false;
    }
    if (oneWriter && problem.empty())
        problem = "a second writer of a file with memos was opened";
    // The first writer's change is whole or not there, and there once
    // reported done; `prefix` is what the second writer put before it.
    std::vector<State> allowed = {Made(type, change, longFile)};
    if (!reported)
        allowed.push_back(Rows(type, OldRows(longFile)));
    auto isAllowed = [&](const State &state, const State &prefix) {
        for (State candidate : allowed) {
            candidate.insert(candidate.begin(), prefix.begin(), prefix.end());
            if (candidate == state)
                return true;
        }
        return false;
    };
    State seen;
    State prefix;
    try {
        if (!before)
            other = Open(type, path, otherFlags);
        if (second == Second::kWriter) {
            Insert(type, change, *other);
            other->Close();
            prefix = {Row(type, "v001", "two")};
        } else {
            if (!before) {
                // Read at once, as an open that takes no lock does.
                const State unlocked = Read(type, *other);
                if (!isAllowed(unlocked, {}))
                    problem = "a read-only open read " + Show(type, unlocked);
            }
            seen = ReadLocked(type, *other);
            if (!isAllowed(seen, {}) && problem.empty())
                problem = "a reader under its lock read " + Show(type, seen);
            other->Close();
        }
    } catch (const KqException &error) {
        problem = std::string("the second ") + kSecondNames[static_cast<int>(second)] +
                  " was refused: " + error.GetMessage();
    }
    other.reset();
    // Then anyone opens the file for writing, and finds what the two left.
    try {
        std::unique_ptr<KqFile> last = Open(type, path, kReadWrite);
        const State final = ReadLocked(type, *last);
        last->Close();
        bool sound = isAllowed(final, prefix);
        if (sound && second == Second::kReader && !seen.empty())
            sound = final == seen;
        if (!sound && problem.empty())
            problem = "the file holds " + Show(type, final);
    } catch (const KqException &error) {
        if (problem.empty())
            problem = std::string("a later open for writing was refused: ") + error.GetMessage();
    }
    const std::set<std::string> strays = indextest::WorkFilesIn(folder);
    if (!strays.empty() && problem.empty())
        problem = "left " + *strays.begin();
    return killed;
}

// The cells a sweep runs. A long file's records move in several writes
// only for an insert or a delete; an open after the writer died puts them
// back as it does on a short file, and as the kill sweeps of single
// writers show.
bool Runs(const Sweep &sweep, Change change, bool before, Second second)
{
    if (sweep.longFile)
        return before && (change == Change::kInsert || change == Change::kDelete);
    // A writer that opens after the other died has long had the open undo
    // its work: under the sanitizers the readers and the processes opened
    // before are what is run.
    return before || second == Second::kReader || !ThinSweeps();
}

TEST_P(DeadWriter, ItsWorkIsUndoneBeforeAnyoneWorksUnderALock)
{
    const Sweep sweep = GetParam();
    std::ostringstream table;
    int folder = 0;
    for (Change change :
         {Change::kInsert, Change::kDelete, Change::kModify, Change::kAppend, Change::kLogged}) {
        // A logged commit writes its log many times before and after its
        // changes, and a long file's records move in many like writes.
        const int64_t stride = change == Change::kLogged ? kLoggedStride
                               : sweep.longFile          ? kLongStride
                                                         : kStride;
        for (bool before : {true, false}) {
            for (Second second : {Second::kWriter, Second::kReader}) {
                if (!Runs(sweep, change, before, second))
                    continue;
                const std::string name = std::string(kTypeNames[static_cast<int>(sweep.type)]) +
                                         (sweep.longFile ? ", long" : "");
                const std::string cell = name + ", " + kChangeNames[static_cast<int>(change)] +
                                         ", second " + kSecondNames[static_cast<int>(second)] +
                                         " opened " + (before ? "before" : "after");
                int kills = 0;
                int bad = 0;
                bool killed = true;
                for (int64_t n = 1; killed && n < 1000; n += n < kEveryFirst ? 1 : stride) {
                    const std::string path = Lay("r" + std::to_string(folder++));
                    std::string problem;
                    killed = RunOnce(sweep.type, sweep.longFile, change, before, second, n, path,
                                     problem);
                    kills += killed;
                    if (!problem.empty()) {
                        ++bad;
                        ADD_FAILURE() << cell << ", killed at write " << n << ": " << problem;
                    }
                    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
                }
                EXPECT_FALSE(killed) << cell << ": more writes than the test covers";
                table << "| " << name << " | " << kChangeNames[static_cast<int>(change)] << " | "
                      << (before ? "before" : "after") << " | "
                      << kSecondNames[static_cast<int>(second)] << " | " << kills << " | " << bad
                      << " |\n";
            }
        }
    }
    // For the record: type, change, when the second opened, what it did,
    // the kill points run and the bad ones.
    std::cout << table.str();
}

std::string SweepName(const ::testing::TestParamInfo<Sweep> &info)
{
    const char *const names[] = {"FixedColumn", "FixedColumnMemos", "Compressed"};
    return std::string(names[static_cast<int>(info.param.type)]) +
           (info.param.longFile ? "Long" : "");
}

INSTANTIATE_TEST_SUITE_P(Types, DeadWriter,
                         ::testing::Values(Sweep{Type::kFixedColumn, false},
                                           Sweep{Type::kFixedColumnMemos, false},
                                           Sweep{Type::kCompressed, false},
                                           Sweep{Type::kFixedColumn, true},
                                           Sweep{Type::kCompressed, true}),
                         SweepName);

// The records after `turns` turns of two writers: turn t appends a record
// and gives record t % 5 + 1 a new value, and with it a new memo.
State AfterTurns(int turns)
{
    State plain = OldRows(false);
    for (int t = 0; t < turns; ++t) {
        char key[16];
        std::snprintf(key, sizeof key, "t%03d", t % 1000);
        plain.push_back(std::string(key) + " app");
        std::string &row = plain[static_cast<size_t>(t % 5)];
        row = row.substr(0, 4) + " m" + std::to_string(t);
    }
    return plain;
}

// One turn under the file's write lock, the records made under it or
// before it; a record made before another's memo change may be refused
// once, and is then made again. Answers what went wrong, or nothing.
std::string Turn(KqFile &file, int t, bool madeBefore)
{
    const Type type = Type::kFixedColumnMemos;
    char key[16];
    std::snprintf(key, sizeof key, "t%03d", t % 1000);
    const std::string old = AfterTurns(t)[static_cast<size_t>(t % 5)];
    const std::string value = "m" + std::to_string(t);
    std::string problem;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            std::unique_ptr<KqFileRecord> appended, modified;
            auto make = [&] {
                appended = Record(type, file, key, "app");
                modified = Record(type, file, old.substr(0, 4), value);
            };
            if (madeBefore)
                make();
            indextest::InOldTransaction(file, [&](KqTransaction &transaction) {
                if (!madeBefore)
                    make();
                file.AppendRecord(&transaction, appended.get());
                file.SaveRecord(&transaction, t % 5 + 1, *modified);
            });
            const State seen = ReadLocked(type, file);
            if (seen != Rows(type, AfterTurns(t + 1)))
                return "after turn " + std::to_string(t) + " the writer read " + Show(type, seen);
            return "";
        } catch (const KqException &error) {
            problem = "turn " + std::to_string(t) + " was refused: " + error.GetMessage();
            if (!madeBefore || ReadLocked(type, file) != Rows(type, AfterTurns(t)))
                return problem;
        }
    }
    return problem;
}

// A file with memos has one writer at a time: a second process's open for
// writing is refused at once, naming the file, while the first writer takes
// its turns; every memo then reads back as its own record's, in the writer
// and in a fresh open.
TEST_F(DeadWriterFiles, ASecondLiveWriterIsRefusedAndTheFirstKeepsEveryMemo)
{
    const Type type = Type::kFixedColumnMemos;
    Prepare({type, false});
    constexpr int kTurns = 6;
    for (bool madeBefore : {false, true}) {
        const std::string label =
            madeBefore ? "records made before the lock" : "records made under the lock";
        const std::string path = Lay(madeBefore ? "before" : "under");
        std::unique_ptr<KqFile> first = Open(type, path, kReadWrite);
        std::cout.flush();
        const pid_t child = ::fork();
        if (child == 0) {
            // Not closed here: a close would let go of the locks the parent
            // holds through the descriptions the child shares.
            (void)first.release();
            int code = 1;
            try {
                std::unique_ptr<KqFile> second = Open(type, path, kReadWrite);
            } catch (const KqException &error) {
                const std::string message = error.GetMessage();
                if (message.find("one writer at a time") != std::string::npos)
                    code = 0;
                else
                    std::cerr << label << ", second writer: " << message << "\n";
            }
            ::_exit(code);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << label << ", second writer";
        for (int t = 0; t < kTurns; ++t) {
            EXPECT_EQ(Turn(*first, t, madeBefore), "") << label << ", turn " << t;
        }
        EXPECT_EQ(MessageOf([&] {
                      first->Close();
                      first.reset();
                      std::unique_ptr<KqFile> last = Open(type, path, kReadWrite);
                      EXPECT_EQ(ReadLocked(type, *last), Rows(type, AfterTurns(kTurns))) << label;
                      last->Close();
                  }),
                  "(nothing raised)")
            << label;
    }
}

// A process that writes without a lock, having opened the file before a
// writer died part way through moving its records, is refused: its own
// move never takes the place of the dead writer's saved records. The next
// lock puts them back.
TEST_F(DeadWriterFiles, AMoveWithoutALockNeverReplacesADeadWritersJournal)
{
    for (Type type : {Type::kFixedColumn, Type::kCompressed}) {
        Prepare({type, true});
        const State old = Rows(type, OldRows(true));
        int found = 0;
        // Two kill points that leave a journal are enough: all such are alike.
        for (int64_t n = 1; n < 40 && found < 2; ++n) {
            const std::string path = Lay("g" + std::to_string(n));
            std::unique_ptr<KqFile> other = Open(type, path, kReadWrite);
            std::cout.flush();
            const pid_t child = ::fork();
            if (child == 0) {
                std::unique_ptr<KqFile> file = Open(type, path, kReadWrite);
                os::ArmCrash(os::kFaultAny, n);
                Make(type, Change::kInsert, *file);
                os::DisarmFault();
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            if (!WIFSIGNALED(status))
                break;
            if (!std::filesystem::exists(path + "~shift"))
                continue;
            ++found;
            const std::string label = std::string(kTypeNames[static_cast<int>(type)]) +
                                      ", killed at write " + std::to_string(n);
            EXPECT_NE(MessageOf([&] {
                          other->DataInsert(1, *Record(type, *other, "v001", "two"));
                      }).find("waits to be undone"),
                      std::string::npos)
                << label;
            EXPECT_EQ(ReadLocked(type, *other), old) << label;
            other->Close();
        }
        EXPECT_GT(found, 0) << kTypeNames[static_cast<int>(type)];
    }
}

} // namespace deadwriter
} // namespace
