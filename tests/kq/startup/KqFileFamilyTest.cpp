#include "kq/file/KqFile.h"

#include "IndexTestFiles.h"

#include "kq/core/KqIO.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqSet.h"
#include "kq/core/KqTailJournal.h"
#include "kq/file/KqFamilyWork.h"
#include "kq/file/KqFileCanceledException.h"
#include "kq/index/KqIndex.h"
#include "platform/os/Os.h"
#include "platform/os/OsFile.h"
#include "platform/os/OsRangeLock.h"
#include "platform/os/testing/OsFault.h"
#include "tests/support/FaultSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using indextest::Field;

namespace {

class FileFamilyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source = indextest::WriteTextFile(scratch, "src", fields, {{"ann", "7"}, {"bob", "3"}});
        {
            TXDFile file(source.c_str());
            file.GetIndex(0, false); // src.000 only
        }
        scratch.Write("src.kqb", "blobs");
        scratch.Write("dst.001", "stale");
    }
    std::set<std::string> Files()
    {
        std::set<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(scratch.Path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    ScratchDir scratch;
    std::vector<Field> fields = {{"Name", 'A', 5}, {"Age", 'I', 3}};
    std::string source;
};

TEST_F(FileFamilyTest, CopyRenameAndDeleteMoveTheWholeFamily)
{
    std::string target = scratch / "dst";
    std::string from = scratch / "src";
    struct Case
    {
        const char *what;
        std::function<void(TXDFile &)> run;
        std::set<std::string> left;
    } cases[] = {
        {"copy both: the stale index the source lacks goes",
         [&](TXDFile &file) { file.Copy(target.c_str(), from.c_str(), 0, true, true); },
         {"src.txd", "src.kqs", "src.000", "src.kqb", "dst.txd", "dst.kqs", "dst.000", "dst.kqb"}},
        {"copy the structure only",
         [&](TXDFile &file) { file.Copy(target.c_str(), from.c_str(), 0, true, false); },
         {"src.txd", "src.kqs", "src.000", "src.kqb", "dst.kqs", "dst.001"}},
        {"rename takes index files and blobs along; the stale index the source lacks goes",
         [&](TXDFile &file) { file.Rename(target.c_str(), from.c_str(), ""); },
         {"dst.txd", "dst.kqs", "dst.000", "dst.kqb"}},
        {"delete the data",
         [&](TXDFile &file) { file.DeleteFile(from.c_str(), 0, false, true); },
         {"src.kqs", "dst.001"}},
        {"delete the structure only",
         [&](TXDFile &file) { file.DeleteFile(from.c_str(), 0, true, false); },
         {"src.txd", "src.000", "src.kqb", "dst.001"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto &name : Files())
            std::filesystem::remove(scratch.Path() / name);
        SetUp();
        {
            // The operations work on names; the object only gives the format.
            TXDFile file(source.c_str());
            EXPECT_EQ(MessageOf([&] { c.run(file); }), "(nothing raised)");
        }
        EXPECT_EQ(Files(), c.left);
    }
    // A renamed file keeps its blobs and its index.
    for (const auto &name : Files())
        std::filesystem::remove(scratch.Path() / name);
    SetUp();
    TXDFile(source.c_str()).Rename(target.c_str(), from.c_str(), "");
    TXDFile renamed((scratch / "dst.txd").c_str());
    EXPECT_EQ(ReadWholeFile(scratch / "dst.kqb"), "blobs");
    KqSet found(2, false);
    renamed.Search(0, "bob", nullptr, found, 0, false);
    EXPECT_EQ(found.GetNextInSet(0), 2);
}

TEST_F(FileFamilyTest, DeleteWithoutStructureTakesEveryIndexNumber)
{
    std::filesystem::remove(scratch / "src.kqs");
    scratch.Write("src.499", "x");
    scratch.Write("src.500", "y");
    TXDFile format;
    format.DeleteFile((scratch / "src").c_str(), 0, true, true);
    EXPECT_EQ(Files(), (std::set<std::string>{"src.500", "dst.001"}));
}

class StopAt : public KqNullProgress
{
public:
    explicit StopAt(int poll) : m_stopAt(poll) {}
    bool GetContinue() override { return ++m_polls < m_stopAt; }
    int m_polls = 0;

private:
    int m_stopAt;
};

TEST_F(FileFamilyTest, CreateFromCopiesRecordsAndBuildsIndexes)
{
    TXDFile from(source.c_str());
    TXDFile made;
    std::string name = scratch / "made.txd";
    ASSERT_EQ(
        MessageOf([&] { made.CreateFrom(name.c_str(), from, KqGlobalNullProgress, nullptr); }),
        "(nothing raised)");
    EXPECT_EQ(made.GetNumRecords(), 2);
    int32_t three = 3;
    KqSet found(2, false);
    made.Search(1, &three, nullptr, found, 0, false);
    EXPECT_EQ(found.GetNextInSet(0), 2);
    made.Close();
    EXPECT_TRUE(std::filesystem::exists(scratch / "made.000"));
    EXPECT_EQ(ReadWholeFile(name), ReadWholeFile(source));

    std::vector<std::vector<std::string>> rows(2500, {"x", "1"});
    std::string big = indextest::WriteTextFile(scratch, "big", fields, rows);
    TXDFile bigFile(big.c_str());
    TXDFile part;
    StopAt progress(2);
    std::string partName = scratch / "part.txd";
    bool canceled = false;
    try {
        part.CreateFrom(partName.c_str(), bigFile, progress, nullptr);
    } catch (const KqFileCanceledException &error) {
        canceled = true;
        EXPECT_STREQ(error.GetMessage(),
                     ("Copying from \"big\" to \"" + partName + "\" canceled by user").c_str());
    }
    EXPECT_TRUE(canceled);
    EXPECT_EQ(part.GetNumRecords(), 2000);
}

// A first lock that finds the data file's folder as it was at the last one
// that found the family whole looks no further; whatever comes to the
// folder between two first locks of one open object is still seen: another
// file put in the data file's place, the name removed, a mark saying the
// family goes, a dead writer's journal. The folder is settled before the
// first lock, so that its stamp is one the look keeps.
TEST(FamilyLook, AFirstLockAfterOneThatFoundTheFamilyWholeSeesWhatCameMeanwhile)
{
    const std::vector<Field> fields = {{"Name", 'A', 5, false}, {"Age", 'I', 3, false}};
    struct Case
    {
        const char *what;
        int mode;
        std::function<void(const std::string &)> meanwhile;
        // Refused with this, or else what the lock leaves to read.
        const char *refusal;
        int32_t records;
        const char *first;
    };
    auto killedInsideJournal = [](const std::string &path) {
        std::cout.flush();
        const pid_t child = ::fork();
        if (child == 0) {
            KqIO data;
            data.Open(path.c_str(), KQIO_READ | KQIO_WRITE);
            KqTailJournal::Guard(
                data, 0, true,
                [&] {
                    data.Seek64Absolute(0);
                    data.Write("zzzzz", 5);
                    data.Flush();
                    ::raise(SIGKILL);
                },
                [] {});
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
    };
    const Case cases[] = {
        {"another file put in its place", KQLOCK_READ,
         [&](const std::string &path) {
             const std::string other = path + ".new";
             WriteWholeFile(other, indextest::Line(fields, {"cat", "1"}) +
                                       indextest::Line(fields, {"dan", "2"}) +
                                       indextest::Line(fields, {"eve", "3"}));
             std::filesystem::rename(other, path);
         },
         nullptr, 3, "cat"},
        {"the name removed", KQLOCK_WRITE,
         [](const std::string &path) { std::filesystem::remove(path); },
         "renamed, deleted or replaced", 0, nullptr},
        {"a mark saying the family goes", KQLOCK_WRITE,
         [](const std::string &path) { WriteWholeFile(path + "~family", "remove " + path); },
         "is being renamed or deleted", 0, nullptr},
        {"a dead writer's journal", KQLOCK_READ, killedInsideJournal, nullptr, 2, "ann"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string path =
            indextest::WriteTextFile(dir, "t", fields, {{"ann", "7"}, {"bob", "3"}});
        TXDFile file(path.c_str(), indextest::kOpenReadWrite);
        // The open made the log beside the file.
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        file.Lock(c.mode);
        file.Unlock(c.mode);
        c.meanwhile(path);
        const std::string message = MessageOf([&] { file.Lock(c.mode); });
        if (c.refusal != nullptr) {
            EXPECT_NE(message.find(c.refusal), std::string::npos) << message;
            continue;
        }
        ASSERT_EQ(message, "(nothing raised)");
        EXPECT_EQ(file.GetNumRecords(), c.records);
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        file.GotoRecord(1, record.get());
        char name[8] = {};
        record->GetAlpha(0, name, sizeof name, true);
        EXPECT_STREQ(name, c.first);
        record.reset();
        file.Unlock(c.mode);
    }
}

// Another process has made the family's mark and not yet locked it when a
// sort takes the mark, and the sort is killed at each of its writes in
// turn. The maker, once it holds the mark it made, works under it if it is
// still named there and removes it when done; the open after that finds
// nothing the sort left beside the family.
TEST(FamilyMark, AMarkMadeByAnotherNotYetHoldingItIsNeverWorkedUnder)
{
    const std::vector<Field> fields = {{"Name", 'A', 5, false}, {"Age", 'I', 3, false}};
    int kills = 0;
    for (int64_t n = 1; n < 200; ++n) {
        SCOPED_TRACE(n);
        ScratchDir dir;
        const std::string path = indextest::WriteTextFile(
            dir, "s", fields,
            {{"eve", "5"}, {"dan", "4"}, {"cat", "3"}, {"bob", "2"}, {"ann", "1"}, {"fay", "6"}});
        const std::string mark = KqFamilyWork::NameFor(path.c_str()).GetCString();
        int ready[2];
        int go[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(go), 0);
        std::cout.flush();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The sort's own open comes first: it would take a mark left
            // free as one a process that died left.
            TXDFile file(path.c_str(), indextest::kOpenReadWrite);
            char byte = 0;
            if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1)
                ::_exit(2);
            os::ArmCrash(os::kFaultAny, n);
            KqVector<uint16_t> keys;
            keys.push_back(0);
            const bool failed = MessageOf([&] {
                                    file.Sort(keys, KqGlobalNullProgress, nullptr, 4, 0, true);
                                }) != "(nothing raised)";
            ::_exit(failed ? 1 : 0);
        }
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        const int made = os::OpenFile(mark, os::OpenMode{true, true, false, false, true});
        ASSERT_GE(made, 0);
        ASSERT_EQ(::write(go[1], &byte, 1), 1);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        for (int fd : {ready[0], ready[1], go[0], go[1]})
            ::close(fd);
        const bool killed = WIFSIGNALED(status);
        ASSERT_TRUE(killed || WEXITSTATUS(status) == 0);
        // The maker goes on: it takes its locks, and works under a mark
        // still named as its own, which goes once its work is done.
        ASSERT_EQ(os::SetRangeLock(made, os::RangeLockMode::Exclusive, 0, 2, false),
                  os::RangeLockResult::Granted);
        const os::FileStamp held = os::HandleStamp(made);
        const os::FileStamp named = os::PathStamp(mark);
        if (held.inode == named.inode && held.device == named.device) {
            EXPECT_TRUE(os::RemoveFile(mark));
        }
        os::CloseFile(made);
        {
            TXDFile file(path.c_str());
            EXPECT_EQ(file.GetNumRecords(), 6);
        }
        for (const auto &entry : std::filesystem::directory_iterator(dir.Path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find("s.txd~"), std::string::npos) << name;
        }
        if (!killed)
            break;
        ++kills;
    }
    // The sort was killed with its sorted file made.
    EXPECT_GT(kills, 4);
}

} // namespace

namespace {
// Whether a byte of a mark is held by another open of it; false when the
// mark is not there.
bool MarkByteHeld(const std::string &mark, int64_t byte)
{
    const int fd = os::OpenFile(mark, os::OpenMode{true, false, false, false});
    if (fd < 0)
        return false;
    const bool held = os::SetRangeLock(fd, os::RangeLockMode::Exclusive, byte, 1, false) ==
                      os::RangeLockResult::Busy;
    os::CloseFile(fd);
    return held;
}

// Waits (at most a minute) until `ready` holds.
bool Eventually(const std::function<bool()> &ready)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
} // namespace

// A rename of c to d killed past its point of no return leaves both marks
// saying that c goes. Another rename of c to d (X) takes c's mark, finishing
// that removal, and makes its own; d's mark, held meanwhile by a process
// finishing it, comes free once a copy over c (Y) waits for X's mark. X
// finishes d's mark, which names c's removal too: that is not X's to wait
// for, since the mark of c it would wait on is its own, and Y, holding that
// mark's clean-up lock, waits for X. Both end: X refused (c is gone), Y's
// copy in place; d keeps the renamed records.
TEST(FamilyMark, WorkLeftOnTwoNamesNeverWaitsOnAMarkItsFinisherHolds)
{
    const std::vector<Field> fields = {{"Name", 'A', 5, false}, {"Age", 'I', 3, false}};
    ScratchDir dir;
    const std::string s = indextest::WriteTextFile(dir, "s", fields, {{"sue", "1"}, {"sam", "2"}});
    const std::string c = indextest::WriteTextFile(dir, "c", fields, {{"ann", "7"}, {"bob", "3"}});
    const std::string d = indextest::WriteTextFile(dir, "d", fields, {{"ann", "7"}, {"bob", "3"}});
    const std::string cMark = KqFamilyWork::NameFor(c.c_str()).GetCString();
    const std::string dMark = KqFamilyWork::NameFor(d.c_str()).GetCString();
    // The marks as the dead rename left them: each says that c goes.
    const std::string removal = "remove 11\n.txd\n" + os::FullPath(c) + "\n";
    WriteWholeFile(cMark, removal);
    WriteWholeFile(dMark, removal);
    const int finishing = os::OpenFile(dMark, os::OpenMode{true, false, false, false});
    ASSERT_GE(finishing, 0);
    ASSERT_EQ(os::SetRangeLock(finishing, os::RangeLockMode::Exclusive, 0, 2, false),
              os::RangeLockResult::Granted);
    auto start = [finishing](const std::function<void()> &work) {
        std::cout.flush();
        const pid_t child = ::fork();
        if (child == 0) {
            // The lock goes with its last open: the children's copies of it
            // would keep it.
            os::CloseFile(finishing);
            const std::string message = MessageOf(work);
            ::_exit(message == "(nothing raised)" ? 0 : 1);
        }
        return child;
    };
    const pid_t x = start([&] { TXDFile().Rename(d.c_str(), c.c_str(), ""); });
    ASSERT_GT(x, 0);
    // X holds a mark of c of its own: the dead one went with c's files.
    const bool xHolds =
        Eventually([&] { return !std::filesystem::exists(c) && MarkByteHeld(cMark, 0); });
    const pid_t y =
        xHolds ? start([&] { TXDFile(s.c_str()).Copy(c.c_str(), s.c_str(), 0, true, true); }) : -1;
    const bool yWaits = y > 0 && Eventually([&] { return MarkByteHeld(cMark, 1); });
    os::CloseFile(finishing);
    // Both end within the limit, or are stopped.
    std::vector<int> statuses;
    for (const pid_t child : {x, y}) {
        if (child <= 0)
            continue;
        int status = -1;
        const bool ended = Eventually([&] { return ::waitpid(child, &status, WNOHANG) == child; });
        if (!ended) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        statuses.push_back(ended ? status : -1);
    }
    ASSERT_TRUE(xHolds && yWaits);
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_NE(statuses[0], -1) << "the rename waited for ever";
    EXPECT_NE(statuses[1], -1) << "the copy waited for ever";
    EXPECT_TRUE(WIFEXITED(statuses[0]) && WEXITSTATUS(statuses[0]) == 1)
        << "the rename of a gone c";
    EXPECT_TRUE(WIFEXITED(statuses[1]) && WEXITSTATUS(statuses[1]) == 0) << "the copy";
    EXPECT_EQ(TXDFile(c.c_str()).GetNumRecords(), 2);
    EXPECT_EQ(ReadWholeFile(c), ReadWholeFile(s));
    EXPECT_EQ(TXDFile(d.c_str()).GetNumRecords(), 2);
    EXPECT_FALSE(std::filesystem::exists(cMark));
    EXPECT_FALSE(std::filesystem::exists(dMark));
}

// A rename of c to d killed once both marks say that c goes; then c's files
// go, as a removal cut short between its deletions leaves the name, and a
// new family is put under the name. Opening either name finishes the dead
// rename, and spares the new family: its files are not the ones the
// removal found.
TEST(FamilyMark, ARemovalLeftByADeadRenameSparesAFamilyMadeSinceUnderTheName)
{
    const std::vector<Field> fields = {{"Name", 'A', 5, false}, {"Age", 'I', 3, false}};
    bool found = false;
    for (int64_t n = 1; n < 100 && !found; ++n) {
        SCOPED_TRACE(n);
        ScratchDir dir;
        const std::string c =
            indextest::WriteTextFile(dir, "c", fields, {{"ann", "7"}, {"bob", "3"}});
        const std::string d = dir / "d.txd";
        std::cout.flush();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            os::ArmCrash(os::kFaultAny, n);
            MessageOf([&] { TXDFile().Rename(d.c_str(), c.c_str(), ""); });
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "no kill left both marks saying that c goes";
        const std::string cMark = KqFamilyWork::NameFor(c.c_str()).GetCString();
        const std::string dMark = KqFamilyWork::NameFor(d.c_str()).GetCString();
        if (ReadWholeFile(cMark).rfind("remove ", 0) != 0 ||
            ReadWholeFile(dMark).rfind("remove ", 0) != 0)
            continue;
        found = true;
        std::filesystem::remove(c);
        std::filesystem::remove(dir / "c.kqs");
        indextest::WriteTextFile(dir, "c", fields, {{"new", "1"}});
        for (const std::string &opened : {c, d, c}) {
            const std::string message = MessageOf([&] { TXDFile file(opened.c_str()); });
            EXPECT_EQ(message, "(nothing raised)") << opened;
        }
        EXPECT_EQ(TXDFile(c.c_str()).GetNumRecords(), 1);
        EXPECT_EQ(TXDFile(d.c_str()).GetNumRecords(), 2);
        EXPECT_FALSE(std::filesystem::exists(cMark));
        EXPECT_FALSE(std::filesystem::exists(dMark));
    }
    EXPECT_TRUE(found);
}

// Processes at work on one family at once (a sort with and without building
// the indexes again, a copy over another family c, the deletion of c, a
// rename of c to d and back, an append under the write lock), each killed
// now and then at a random write and started again. Every operation ends,
// done or refused with a message; a watchdog stops the processes of a run
// that does not end. Afterwards the family reads every record once, every
// append reported done among them and none reported refused, its index
// answers as a scan does, and c and d, where there, read whole.
namespace familywork {

enum class Work { kSort, kSortBuildingIndexes, kCopyOver, kDelete, kRename, kRenameBack, kAppend };

const char *WorkName(Work work)
{
    switch (work) {
    case Work::kSort:
        return "sort";
    case Work::kSortBuildingIndexes:
        return "sort building the indexes";
    case Work::kCopyOver:
        return "copy over c";
    case Work::kDelete:
        return "delete c";
    case Work::kRename:
        return "rename c to d";
    case Work::kRenameBack:
        return "rename d to c";
    default:
        return "append";
    }
}

const std::vector<Field> kFields = {{"k", 'A', 6, true}, {"v", 'A', 6, true}};

// A line of the worker's log, written past the I/O layer (whose writes the
// kills count) and whole or not at all.
void Note(int log, const std::string &line)
{
    const std::string whole = line + "\n";
    if (::write(log, whole.data(), whole.size()) != static_cast<ssize_t>(whole.size()))
        ::_exit(3);
}

// One operation, in a process of its own killed at write `kill` (0: none).
void RunOne(const std::string &folder, Work work, const std::string &key, int64_t kill, int log)
{
    const std::string s = folder + "/s.txd";
    const std::string c = folder + "/c.txd";
    const std::string d = folder + "/d.txd";
    if (kill > 0)
        os::ArmCrash(os::kFaultAny, kill);
    const std::string message = MessageOf([&] {
        switch (work) {
        case Work::kSort:
        case Work::kSortBuildingIndexes: {
            TXDFile file(s.c_str(), indextest::kOpenReadWrite);
            KqVector<uint16_t> keys;
            keys.push_back(key.back() % 2 == 0 ? 0 : 1);
            file.Sort(keys, KqGlobalNullProgress, nullptr, 200, 0,
                      work == Work::kSortBuildingIndexes);
            file.Close();
            break;
        }
        case Work::kCopyOver:
            TXDFile(s.c_str()).Copy(c.c_str(), s.c_str(), 0, true, true);
            break;
        case Work::kDelete:
            TXDFile().DeleteFile(c.c_str(), 0, true, true);
            break;
        case Work::kRename:
            TXDFile().Rename(d.c_str(), c.c_str(), "");
            break;
        case Work::kRenameBack:
            TXDFile().Rename(c.c_str(), d.c_str(), "");
            break;
        case Work::kAppend: {
            TXDFile file(s.c_str(), indextest::kOpenReadWrite);
            file.Lock(KQLOCK_WRITE);
            file.DataAppend(*indextest::Record(file, key.c_str(), "new"));
            file.Unlock(KQLOCK_WRITE);
            file.Close();
            break;
        }
        }
    });
    os::DisarmFault();
    const bool done = message == "(nothing raised)";
    if (work == Work::kAppend)
        Note(log, (done ? "done " : "refused ") + key + (done ? "" : " " + message));
    else if (!done)
        Note(log, std::string("told ") + WorkName(work) + ": " + message);
}

// A worker: `count` operations drawn at random, about every other one
// killed at a write from 1 to 40, each in a process of its own.
void Worker(const std::string &folder, int worker, int count, uint32_t seed, int log)
{
    // Most of the work moves c and d about, where one process's left work
    // meets another's under way.
    std::discrete_distribution<int> pick({1, 1, 3, 1, 4, 4, 2});
    std::mt19937 random(seed + static_cast<uint32_t>(worker));
    for (int i = 0; i < count; ++i) {
        const Work work = static_cast<Work>(pick(random));
        const int64_t kill = random() % 2 == 0 ? 1 + static_cast<int64_t>(random() % 40) : 0;
        char key[24];
        std::snprintf(key, sizeof key, "a%d%04d", worker % 10, i % 10000);
        Note(log, std::string("doing ") + WorkName(work) +
                      (kill > 0 ? ", killed at write " + std::to_string(kill) : ""));
        std::cout.flush();
        const pid_t child = ::fork();
        if (child < 0)
            ::_exit(4);
        if (child == 0) {
            RunOne(folder, work, key, kill, log);
            ::_exit(0);
        }
        int status = 0;
        if (::waitpid(child, &status, 0) != child)
            ::_exit(5);
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && kill > 0;
        if (killed && work == Work::kAppend)
            Note(log, std::string("killed ") + key);
        else if (!killed && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
            Note(log, "ended badly");
    }
}

struct Outcome
{
    bool ended = true;
    std::string hung;
    std::vector<std::string> logs;
};

// Runs the workers, each in a process group of its own; a run that has not
// ended by the time limit is stopped whole and answered as hung.
Outcome RunWorkers(const std::string &folder, int workers, int count, uint32_t seed,
                   std::chrono::seconds limit)
{
    std::vector<pid_t> groups;
    std::vector<std::string> logs;
    for (int w = 0; w < workers; ++w) {
        logs.push_back(folder + "/../log" + std::to_string(w));
        std::filesystem::remove(logs.back());
        std::cout.flush();
        const pid_t child = ::fork();
        if (child == 0) {
            ::setpgid(0, 0);
            const int log = ::open(logs.back().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            Worker(folder, w, count, seed, log);
            ::_exit(0);
        }
        ::setpgid(child, child);
        groups.push_back(child);
    }
    Outcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<bool> running(groups.size(), true);
    for (size_t left = groups.size(); left > 0;) {
        for (size_t w = 0; w < groups.size(); ++w) {
            int status = 0;
            if (running[w] && ::waitpid(groups[w], &status, WNOHANG) == groups[w]) {
                running[w] = false;
                --left;
            }
        }
        if (left == 0)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            outcome.ended = false;
            for (size_t w = 0; w < groups.size(); ++w) {
                if (!running[w])
                    continue;
                const std::string log = ReadWholeFile(logs[w]);
                const size_t last = log.rfind("doing ");
                outcome.hung += "\n  process " + std::to_string(w) + " at " +
                                (last == std::string::npos ? "its start" : log.substr(last));
                ::kill(-groups[w], SIGKILL);
                ::waitpid(groups[w], nullptr, 0);
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (const std::string &log : logs)
        outcome.logs.push_back(ReadWholeFile(log));
    return outcome;
}

std::vector<std::string> Keys(TXDFile &file)
{
    std::vector<std::string> keys;
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    for (int32_t r = 1; r <= file.GetNumRecords(); ++r) {
        file.GotoRecord(r, record.get());
        char key[8] = {};
        record->GetAlpha(0, key, sizeof key, true);
        keys.push_back(key);
    }
    return keys;
}

// What the family, and c and d beside it, hold wrong after the run.
std::string Problem(const std::string &folder, const std::vector<std::string> &logs, int records)
{
    std::map<std::string, int> expected;
    std::set<std::string> maybe;
    for (int r = 0; r < records; ++r)
        expected["r" + std::to_string(10000 + r)] = 1;
    for (const std::string &log : logs) {
        std::istringstream lines(log);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("done ", 0) == 0)
                expected[line.substr(5)] = 1;
            else if (line.rfind("refused ", 0) == 0)
                expected[line.substr(8, line.find(' ', 8) - 8)] = 0;
            else if (line.rfind("killed ", 0) == 0)
                maybe.insert(line.substr(7));
            else if (line == "ended badly")
                return "a process ended badly";
        }
    }
    std::string problem;
    const std::string message = MessageOf([&] {
        TXDFile file((folder + "/s.txd").c_str());
        std::map<std::string, int> found;
        for (const std::string &key : Keys(file))
            ++found[key];
        for (const auto &[key, count] : found) {
            const auto it = expected.find(key);
            if (maybe.count(key) != 0 && count == 1)
                continue;
            if (it == expected.end() || it->second != count)
                problem += " " + key + " is there " + std::to_string(count) + " times;";
        }
        for (const auto &[key, count] : expected)
            if (count != 0 && found.count(key) == 0)
                problem += " " + key + " is lost;";
        // Every key the index finds is the record it names.
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        for (const auto &[key, count] : found) {
            KqSet set(file.GetNumRecords(), false);
            file.Search(0, key.c_str(), nullptr, set, 0, false);
            const std::vector<int32_t> members = indextest::Members(set);
            bool right = static_cast<int>(members.size()) == count;
            for (int32_t r : members) {
                file.GotoRecord(r, record.get());
                char named[8] = {};
                record->GetAlpha(0, named, sizeof named, true);
                right = right && key == named;
            }
            if (!right) {
                problem += " the index finds " + key + " in " + std::to_string(members.size()) +
                           " records;";
                break;
            }
        }
    });
    if (message != "(nothing raised)")
        return "the family reads: " + message;
    for (const char *other : {"c", "d"}) {
        const std::string path = folder + "/" + other + ".txd";
        if (!std::filesystem::exists(path))
            continue;
        const std::string read = MessageOf([&] {
            TXDFile file(path.c_str());
            std::set<std::string> keys;
            for (const std::string &key : Keys(file))
                if (!keys.insert(key).second)
                    problem += std::string(" ") + other + " holds " + key + " twice;";
        });
        // A rename under way in none of the processes now is finished by
        // this open: the name may be gone with it.
        if (read != "(nothing raised)" && std::filesystem::exists(path))
            problem += std::string(" ") + other + " reads: " + read + ";";
    }
    return problem;
}

} // namespace familywork

TEST(FamilyWorkTogether, ProcessesKilledAtRandomWritesNeverWaitForEachOtherForEver)
{
    using namespace familywork;
    // A few seconds in the usual run; PERLIX_FAMILY_WORK_ROUNDS runs more.
    const char *more = std::getenv("PERLIX_FAMILY_WORK_ROUNDS");
    const int rounds = more != nullptr ? std::max(1, std::atoi(more)) : 1;
    const char *given = std::getenv("PERLIX_FAMILY_WORK_SEED");
    const uint32_t first = given != nullptr
                               ? static_cast<uint32_t>(std::strtoul(given, nullptr, 10))
                               : static_cast<uint32_t>(std::random_device()());
    // A run ends within seconds; one that has not within the limit waits
    // for ever.
    const char *limitGiven = std::getenv("PERLIX_FAMILY_WORK_LIMIT");
    const int limit = limitGiven != nullptr ? std::atoi(limitGiven) : 120;
    constexpr int kRecords = 800;
    const int kOperations = ThinSweeps() ? 8 : 24;
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < kRecords; ++r)
        rows.push_back({"r" + std::to_string(10000 + (r * 7919) % kRecords), std::to_string(r)});
    for (int round = 0; round < rounds; ++round) {
        for (int workers : {2, 3}) {
            const uint32_t seed = first + static_cast<uint32_t>(round * 10 + workers);
            SCOPED_TRACE(std::to_string(workers) + " processes, seed " + std::to_string(seed));
            std::unique_ptr<ScratchDir> dir = SweepScratchDir();
            std::filesystem::create_directory(dir->Path() / "f");
            const std::string folder = (dir->Path() / "f").string();
            WriteWholeFile(folder + "/s.kqs", indextest::Structure(kFields));
            std::string data;
            for (const auto &row : rows)
                data += indextest::Line(kFields, row);
            WriteWholeFile(folder + "/s.txd", data);
            {
                TXDFile file((folder + "/s.txd").c_str());
                file.GetIndex(0, false);
                file.GetIndex(1, false);
            }
            const Outcome outcome =
                RunWorkers(folder, workers, kOperations, seed, std::chrono::seconds(limit));
            ASSERT_TRUE(outcome.ended) << "the processes waited for each other:" << outcome.hung;
            EXPECT_EQ(Problem(folder, outcome.logs, kRecords), "");
        }
    }
}
