#include "kq/file/KqFile.h"

#include "IndexTestFiles.h"

#include "kq/core/KqIO.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqSet.h"
#include "kq/core/KqTailJournal.h"
#include "kq/file/KqFamilyWork.h"
#include "kq/file/KqFileCanceledException.h"
#include "kq/index/KqIndex.h"
#include "platform/os/OsFile.h"
#include "platform/os/OsRangeLock.h"
#include "platform/os/testing/OsFault.h"

#include <gtest/gtest.h>

#include <chrono>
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
