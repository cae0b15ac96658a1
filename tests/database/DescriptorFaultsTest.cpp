// The catalogue's files when the device refuses a write, a flush or a
// rename at any step of a change, and descriptors that come damaged or
// marked from an editor.
#include "DatabaseFixtures.h"

#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "database/TLMSADatabase.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqWriteBeside.h"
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

// A folder of two user databases and an old export, and the six changes
// of the catalogue (import, export, delete, create, rename, and a definition
// that writes its own data and structure files and sets the database's
// values one by one, as the define window does) made to it: the
// state before a change, and the state after it, for the fault and kill
// sweeps to compare with.
class CatalogueChange : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        scratch = SweepScratchDir();
        dir = scratch->Path().string() + "/";
        // The record the import reads lies outside the folder.
        record = elsewhere / "one.lmd";
        Prepare();
        manager->ExportDB(record.c_str(), KqVector<int32_t>(1, 0, 0));
    }

    // The folder as it was before any change, and a fresh manager over it.
    void Prepare()
    {
        manager.reset();
        for (const auto &entry : fs::directory_iterator(scratch->Path()))
            fs::remove(entry.path());
        for (const auto &[name, bytes] : originals)
            scratch->Write(name, bytes);
        manager = std::make_unique<DbMgr>();
        manager->SetDbDir(1, dir.c_str());
    }

    static const char *What(int change)
    {
        static const char *const names[] = {"import", "export", "delete the first with its files",
                                            "create", "rename", "define"};
        return names[change];
    }

    void Run(int change)
    {
        DbMgr &m = *manager;
        switch (change) {
        case 0:
            ImportRecord(m, record, "Three");
            break;
        case 1: {
            KqVector<int32_t> both(2, 0, 0);
            both[1] = 1;
            m.ExportDB((dir + "out.lmd").c_str(), both);
            break;
        }
        case 2:
            m.DeleteDb(true, 1, 1);
            break;
        case 3:
            m.CreateDb("New", 1);
            break;
        case 4:
            m.GetDatabase(1, 2)->SetDbName("Renamed");
            break;
        default: {
            KqVector<KqString> files;
            files.push_back(KqString((dir + "ud007.txd").c_str()));
            files.push_back(KqString((dir + "ud007.kqs").c_str()));
            m.DefineDb("Defined", 1, files, [&](TLMDatabase *db) {
                KqWriteBeside(files[1], [](KqIO &out) { out.Write("[FileInfo]\r\n", 12); });
                KqWriteBeside(files[0], [](KqIO &out) { out.Write("1 1 0\r\n", 7); });
                db->SetFilePath(1, "ud007.txd", -1);
                db->SetNumCohortVariables(1, -1);
                db->SetCovarName(1, "Sex");
                db->SetUsesRates(false, -1);
                db->SetOpenEnded(true, -1);
            });
            break;
        }
        }
    }

    // Runs the change once, whole, and notes what it leaves.
    void RunWhole()
    {
        Prepare();
        oldNames = Names(dir);
        Run(GetParam());
        after = Snapshot(scratch->Path());
        newNames = Names(dir);
    }

    std::unique_ptr<ScratchDir> scratch;
    std::string dir;
    ScratchDir elsewhere;
    std::string record;
    const Files originals = {{"user.des", Crlf("[Database1]\nName=One\nNumberOfCovars=1\n"
                                               "CohortVariable1=Sex\nMortalityFile=m1.txd\n"
                                               "[Format=D1_Sex]\n1=Male\n2=Female\n"
                                               "[Database2]\nName=Two\nMortalityFile=m2.txd\n")},
                             {"m1.txd", "1 1 0\r\n2 1 0\r\n"},
                             {"m1.kqs", "[FileInfo]\r\nNumberOfFields=3\r\n"},
                             {"m2.txd", "two\r\n"},
                             {"m2.kqs", "[FileInfo]\r\n"},
                             {"out.lmd", "old export"}};
    std::unique_ptr<DbMgr> manager;
    std::set<std::string> oldNames, newNames;
    Files after;
};

// Every change of the catalogue, with the device refusing its n-th write,
// flush or rename for n = 1, 2, ... until it completes: the folder holds the
// files from before the change or those after it, never a mix nor a
// temporary file, a fresh copy lists the old databases or the new, and the
// caller hears of every refusal.
using CatalogueFaults = CatalogueChange;

TEST_P(CatalogueFaults, EveryChangeLeavesTheOldStateOrTheNew)
{
    RunWhole();
    ASSERT_NE(after, originals) << What(GetParam());
    for (const auto &[error, sticky] : {std::pair{ENOSPC, true}, std::pair{EROFS, false}}) {
        SCOPED_TRACE(std::string(What(GetParam())) + (sticky ? ", full disk" : ", read-only"));
        FaultSweepResult result = SweepFaults(
            error, sticky, [&] { Prepare(); }, [&] { Run(GetParam()); },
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

INSTANTIATE_TEST_SUITE_P(ImportExportDeleteCreateRenameDefine, CatalogueFaults,
                         ::testing::Range(0, 6));

// Every change of the catalogue made by a child process that is killed at
// its n-th write, flush, rename or removal of a file, for n = 1, 2, ...
// until it runs through (a deletion killed between its descriptor and its
// files included):
// once a fresh copy has opened the folder, the folder holds the files from
// before the change or those after it, and the copy lists the old
// databases or the new.
using CatalogueKilled = CatalogueChange;

TEST_P(CatalogueKilled, AChangeKilledAtAnyStepLeavesTheOldStateOrTheNew)
{
    RunWhole();
    bool finished = false;
    for (int64_t n = 1; n < 100 && !finished; ++n) {
        SCOPED_TRACE(n);
        Prepare();
        std::cout.flush();
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            os::ArmCrash(os::kFaultAny | os::kFaultRemove, n);
            try {
                Run(GetParam());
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

INSTANTIATE_TEST_SUITE_P(ImportExportDeleteCreateRenameDefine, CatalogueKilled,
                         ::testing::Range(0, 6));

// A sensitivity-analysis cohort deleted with its files by a child killed
// at its n-th write, flush, rename or removal, for n = 1, 2, ... until it
// runs through: once a fresh copy has opened the folder, the cohort is
// listed with its files whole, or gone with none of them.
TEST(CohortDeletionKilled, ACohortKilledWhileDeletedKeepsItsFilesOrLosesThemAll)
{
    ScratchDir scratch;
    const std::string dir = scratch.Path().string() + "/";
    const Files originals = {
        {"SA.des", Crlf("[Database1]\nName=W\n[D1_SA1]\nName=First\nMortalityFile=sa000.txd\n"
                        "IncidenceFile=sa000.txd\n[D1_SA2]\nName=Second\n"
                        "MortalityFile=sa001.txd\nIncidenceFile=sa001.txd\n")},
        {"sa000.txd", "first\r\n"},
        {"sa000.kqs", "[FileInfo]\r\n"},
        {"sa001.txd", "second\r\n"},
        {"sa001.kqs", "[FileInfo]\r\n"}};
    const auto prepare = [&] {
        for (const auto &entry : fs::directory_iterator(scratch.Path()))
            fs::remove(entry.path());
        for (const auto &[name, bytes] : originals)
            scratch.Write(name, bytes);
    };
    const auto cohorts = [&] {
        DbMgr fresh;
        fresh.SetDbDir(2, dir.c_str());
        std::vector<std::string> names;
        for (int16_t c = 0; c < fresh.GetSADatabase(1)->GetNumCohorts(); ++c)
            names.push_back(S(fresh.GetSADatabase(1)->GetCohortName(c)));
        return names;
    };
    prepare();
    {
        DbMgr whole;
        whole.SetDbDir(2, dir.c_str());
        whole.DeleteSACohort(1, 0, true);
    }
    const Files after = Snapshot(scratch.Path());
    ASSERT_EQ(after.count("sa000.txd") + after.count("sa000.kqs"), 0u);
    bool finished = false;
    for (int64_t n = 1; n < 100 && !finished; ++n) {
        SCOPED_TRACE(n);
        prepare();
        std::cout.flush();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                DbMgr copy;
                copy.SetDbDir(2, dir.c_str());
                os::ArmCrash(os::kFaultAny | os::kFaultRemove, n);
                copy.DeleteSACohort(1, 0, true);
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
        const std::vector<std::string> names = cohorts();
        const Files files = Snapshot(scratch.Path());
        EXPECT_TRUE(files == originals || files == after) << ::testing::PrintToString(files);
        const std::vector<std::string> both = {"First", "Second"}, second = {"Second"};
        EXPECT_EQ(names, files == after ? second : both);
    }
    EXPECT_TRUE(finished);
}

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
