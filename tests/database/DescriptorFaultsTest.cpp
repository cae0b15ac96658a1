// The catalogue's files when the device refuses a write, a flush or a
// rename at any step of a change, and descriptors that come damaged or
// marked from an editor.
#include "DatabaseFixtures.h"

#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "kq/core/KqIO.h"
#include "tests/support/FaultSweep.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace dbtest;

namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

Files Snapshot(const fs::path &dir)
{
    Files files;
    for (const auto &entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".lock")
            files[entry.path().filename().string()] = ReadWholeFile(entry.path().string());
    }
    return files;
}

std::set<std::string> Names(const std::string &dir)
{
    DbMgr fresh;
    fresh.SetDbDir(1, dir.c_str());
    std::set<std::string> names;
    for (int16_t n = 1; n <= fresh.GetNumDatabases(1); ++n)
        names.insert(S(fresh.GetDbName(1, n)));
    return names;
}

void ImportRecord(DbMgr &manager, const std::string &path, const char *name)
{
    KqIO file(path.c_str(), KQIO_READ);
    char magic[16];
    file.Read(magic, 16, true);
    file.ReadShort();
    KqString exported;
    exported.Read(file);
    file.ReadShort();
    manager.ImportDB(path.c_str(), file, 1, name);
}

} // namespace

// Every change of the catalogue, with the device refusing its n-th write,
// flush or rename for n = 1, 2, ... until it completes: the folder holds the
// files from before the change or those after it, never a mix nor a
// temporary file, a fresh copy lists the old databases or the new, and the
// caller hears of every refusal.
class CatalogueFaults : public ::testing::TestWithParam<int>
{};

TEST_P(CatalogueFaults, EveryChangeLeavesTheOldStateOrTheNew)
{
    auto scratch = SweepScratchDir();
    const std::string dir = scratch->Path().string() + "/";
    const std::string descriptor = Crlf("[Database1]\nName=One\nNumberOfCovars=1\n"
                                        "CohortVariable1=Sex\nMortalityFile=m1.txd\n"
                                        "[Format=D1_Sex]\n1=Male\n2=Female\n"
                                        "[Database2]\nName=Two\nMortalityFile=m2.txd\n");
    const Files originals = {{"user.des", descriptor},
                             {"m1.txd", "1 1 0\r\n2 1 0\r\n"},
                             {"m1.kqs", "[FileInfo]\r\nNumberOfFields=3\r\n"},
                             {"m2.txd", "two\r\n"},
                             {"m2.kqs", "[FileInfo]\r\n"},
                             {"out.lmd", "old export"}};
    std::unique_ptr<DbMgr> manager;
    auto prepare = [&] {
        manager.reset();
        for (const auto &entry : fs::directory_iterator(scratch->Path()))
            fs::remove(entry.path());
        for (const auto &[name, bytes] : originals)
            scratch->Write(name, bytes);
        manager = std::make_unique<DbMgr>();
        manager->SetDbDir(1, dir.c_str());
    };
    // The record the import reads lies outside the folder.
    ScratchDir elsewhere;
    const std::string record = elsewhere / "one.lmd";
    prepare();
    manager->ExportDB(record.c_str(), KqVector<int32_t>(1, 0, 0));

    struct Change
    {
        const char *what;
        std::function<void(DbMgr &)> run;
    } changes[] = {
        {"import", [&](DbMgr &m) { ImportRecord(m, record, "Three"); }},
        {"export",
         [&](DbMgr &m) {
             KqVector<int32_t> both(2, 0, 0);
             both[1] = 1;
             m.ExportDB((dir + "out.lmd").c_str(), both);
         }},
        {"delete the first with its files", [&](DbMgr &m) { m.DeleteDb(true, 1, 1); }},
        {"create", [&](DbMgr &m) { m.CreateDb("New", 1); }},
        {"rename", [&](DbMgr &m) { m.GetDatabase(1, 2)->SetDbName("Renamed"); }},
    };
    {
        const Change &change = changes[GetParam()];
        prepare();
        const std::set<std::string> oldNames = Names(dir);
        change.run(*manager);
        const Files after = Snapshot(scratch->Path());
        const std::set<std::string> newNames = Names(dir);
        ASSERT_NE(after, originals) << change.what;
        for (const auto &[error, sticky] : {std::pair{ENOSPC, true}, std::pair{EROFS, false}}) {
            SCOPED_TRACE(std::string(change.what) + (sticky ? ", full disk" : ", read-only"));
            FaultSweepResult result = SweepFaults(
                error, sticky, prepare, [&] { change.run(*manager); },
                [&](int64_t n, bool fired, bool threw) {
                    SCOPED_TRACE(n);
                    EXPECT_EQ(fired, threw);
                    EXPECT_TRUE(Snapshot(scratch->Path()) == (threw ? originals : after));
                    EXPECT_EQ(Names(dir), threw ? oldNames : newNames);
                });
            EXPECT_TRUE(result.completed);
            EXPECT_GT(result.faulted, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ImportExportDeleteCreateRename, CatalogueFaults, ::testing::Range(0, 5));

// Every change of the catalogue made by a child process that is killed at
// its n-th write, flush or rename, for n = 1, 2, ... until it runs through:
// once a fresh copy has opened the folder, the folder holds the files from
// before the change or those after it, and the copy lists the old
// databases or the new.
class CatalogueKilled : public ::testing::TestWithParam<int>
{};

TEST_P(CatalogueKilled, AChangeKilledAtAnyStepLeavesTheOldStateOrTheNew)
{
    auto scratch = SweepScratchDir();
    const std::string dir = scratch->Path().string() + "/";
    const std::string descriptor = Crlf("[Database1]\nName=One\nNumberOfCovars=1\n"
                                        "CohortVariable1=Sex\nMortalityFile=m1.txd\n"
                                        "[Format=D1_Sex]\n1=Male\n2=Female\n"
                                        "[Database2]\nName=Two\nMortalityFile=m2.txd\n");
    const Files originals = {{"user.des", descriptor},
                             {"m1.txd", "1 1 0\r\n2 1 0\r\n"},
                             {"m1.kqs", "[FileInfo]\r\nNumberOfFields=3\r\n"},
                             {"m2.txd", "two\r\n"},
                             {"m2.kqs", "[FileInfo]\r\n"},
                             {"out.lmd", "old export"}};
    std::unique_ptr<DbMgr> manager;
    auto prepare = [&] {
        manager.reset();
        for (const auto &entry : fs::directory_iterator(scratch->Path()))
            fs::remove(entry.path());
        for (const auto &[name, bytes] : originals)
            scratch->Write(name, bytes);
        manager = std::make_unique<DbMgr>();
        manager->SetDbDir(1, dir.c_str());
    };
    ScratchDir elsewhere;
    const std::string record = elsewhere / "one.lmd";
    prepare();
    manager->ExportDB(record.c_str(), KqVector<int32_t>(1, 0, 0));
    const std::function<void(DbMgr &)> changes[] = {
        [&](DbMgr &m) { ImportRecord(m, record, "Three"); },
        [&](DbMgr &m) {
            KqVector<int32_t> both(2, 0, 0);
            both[1] = 1;
            m.ExportDB((dir + "out.lmd").c_str(), both);
        },
        [&](DbMgr &m) { m.DeleteDb(true, 1, 1); },
        [&](DbMgr &m) { m.CreateDb("New", 1); },
        [&](DbMgr &m) { m.GetDatabase(1, 2)->SetDbName("Renamed"); },
    };
    const auto &change = changes[GetParam()];
    prepare();
    const std::set<std::string> oldNames = Names(dir);
    change(*manager);
    const Files after = Snapshot(scratch->Path());
    const std::set<std::string> newNames = Names(dir);
    bool finished = false;
    for (int64_t n = 1; n < 100 && !finished; ++n) {
        SCOPED_TRACE(n);
        prepare();
        std::cout.flush();
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            os::ArmCrash(os::kFaultAny, n);
            try {
                change(*manager);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            finished = true;
        } else {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        }
        manager.reset();
        const std::set<std::string> names = Names(dir);
        const Files files = Snapshot(scratch->Path());
        EXPECT_TRUE(files == originals || files == after) << ::testing::PrintToString(files);
        EXPECT_EQ(names, files == after ? newNames : oldNames);
        if (finished) {
            EXPECT_EQ(files, after);
        }
    }
    EXPECT_TRUE(finished);
}

INSTANTIATE_TEST_SUITE_P(ImportExportDeleteCreateRename, CatalogueKilled, ::testing::Range(0, 5));

// Descriptors as an editor or a crash may leave them: a byte-order mark is
// read past, and damage that hides databases is told to the user.
TEST(CatalogueDescriptors, MarkedOrDamagedDescriptors)
{
    struct Case
    {
        const char *what;
        std::string text;
        std::set<std::string> listed;
        const char *alert; // "" for none; "@" stands for the descriptor's path
    } cases[] = {
        {"a byte-order mark",
         "\xEF\xBB\xBF[Database1]\nName=a\n[Database2]\nName=b\n",
         {"a", "b"},
         ""},
        {"a damaged first head",
         "[Database1\nName=a\n[Database2]\nName=b\n",
         {},
         "Database descriptor|The database descriptor file @ is damaged: the line "
         "\"[Database1\" belongs to no section.\r\nThe user-defined databases from number 1 on "
         "are not shown."},
        {"bytes before the first head",
         "\x01\x02junk\n[Database1]\nName=a\n",
         {"a"},
         "Database descriptor|The database descriptor file @ is damaged: the line "
         "\"junk\" belongs to no section.\r\nSome of the user-defined databases it "
         "describes may be incomplete."},
        {"a mark and a missing number",
         "\xEF\xBB\xBF[Database1]\nName=a\n[Database3]\nName=c\n",
         {"a"},
         "Database descriptor|The database descriptor file @ is damaged.\r\nThe user-defined "
         "databases from number 2 on are not shown."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        scratch.Write("user.des", Crlf(c.text));
        DbMgr manager;
        ScriptedQuestions questions;
        manager.SetQuestions(&questions);
        manager.SetDbDir(1, (scratch.Path().string() + "/").c_str());
        std::set<std::string> listed;
        for (int16_t n = 1; n <= manager.GetNumDatabases(1); ++n)
            listed.insert(S(manager.GetDbName(1, n)));
        EXPECT_EQ(listed, c.listed);
        std::string alert = c.alert;
        if (size_t at = alert.find('@'); at != std::string::npos)
            alert.replace(at, 1, scratch / "user.des");
        EXPECT_EQ(questions.alerts,
                  alert.empty() ? std::vector<std::string>{} : std::vector<std::string>{alert});
    }
}
