// Two copies of the program on one data folder: each change of the list
// reads the descriptor again under its lock, so that a database one copy
// made is never taken away by the other, and no data file is left without
// its database.
#include "DatabaseFixtures.h"

#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqWriteBeside.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace dbtest;

namespace {

namespace fs = std::filesystem;

class SharedFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(scratch.Path() / "p");
        fs::create_directories(scratch.Path() / "u");
        scratch.Write("p/protected.des",
                      Crlf("[Database1]\nName=P\nNumberOfCovars=1\nCohortVariable1=Sex\n"
                           "MortalityFile=m.txd\n[Format=D1_Sex]\n1=Male\n2=Female\n"));
        scratch.Write("p/m.txd", "a\r\n");
        scratch.Write("p/m.kqs", "[FileInfo]\r\n");
        scratch.Write("u/user.des", Crlf("[Database1]\nName=Kept\nMortalityFile=k.txd\n"));
        scratch.Write("u/k.txd", "k\r\n");
        DbMgr exporter;
        exporter.SetDbDir(0, Dir("p").c_str());
        exporter.ExportDB(Lmd().c_str(), KqVector<int32_t>(1, 0, 0));
    }
    std::string Dir(const char *kind) const { return scratch.Path().string() + "/" + kind + "/"; }
    std::string Lmd() const { return scratch / "one.lmd"; }

    static void Open(DbMgr &manager, const std::string &user) { manager.SetDbDir(1, user.c_str()); }
    // Imports the exported record as a user-defined database of that name.
    void Import(DbMgr &manager, const char *name)
    {
        KqIO file(Lmd().c_str(), KQIO_READ);
        char magic[16];
        file.Read(magic, 16, true);
        file.ReadShort();
        KqString exported;
        exported.Read(file);
        file.ReadShort();
        manager.ImportDB(Lmd().c_str(), file, 1, name);
    }
    static int16_t Find(DbMgr &manager, const char *name)
    {
        for (int16_t n = 1; n <= manager.GetNumDatabases(1); ++n) {
            if (manager.GetDbName(1, n) == name)
                return n;
        }
        return -1;
    }
    // The names a fresh copy lists, and a check that every data file in
    // the folder belongs to one of them.
    std::set<std::string> Listed()
    {
        DbMgr fresh;
        Open(fresh, Dir("u"));
        std::set<std::string> names, owned;
        for (int16_t n = 1; n <= fresh.GetNumDatabases(1); ++n) {
            names.insert(S(fresh.GetDbName(1, n)));
            for (const KqString &file : fresh.GetDatabase(1, n)->GetDbFiles(-1))
                owned.insert(fs::path(S(file)).filename().string());
        }
        for (const auto &entry : fs::directory_iterator(scratch.Path() / "u")) {
            std::string name = entry.path().filename().string();
            if (name != "user.des" && name != "user.des.lock") {
                EXPECT_EQ(owned.count(name), 1u) << "orphaned: " << name;
            }
        }
        return names;
    }

    ScratchDir scratch;
};

} // namespace

// Two managers on one folder taking turns, each with the list it read
// before the other's change: every step finds the other's databases.
TEST_F(SharedFolder, TwoCopiesTakingTurnsKeepEveryDatabase)
{
    DbMgr a, b;
    Open(a, Dir("u"));
    Open(b, Dir("u"));
    struct Step
    {
        char who;
        char what; // i import, d delete, e export
        const char *name;
        std::set<std::string> listed;
    } steps[] = {
        {'a', 'i', "A1", {"Kept", "A1"}},
        {'b', 'i', "B1", {"Kept", "A1", "B1"}},
        {'a', 'i', "A2", {"Kept", "A1", "B1", "A2"}},
        {'b', 'd', "A1", {"Kept", "B1", "A2"}},
        {'a', 'e', "B1", {"Kept", "B1", "A2"}},
        {'a', 'd', "B1", {"Kept", "A2"}},
        {'b', 'i', "B2", {"Kept", "A2", "B2"}},
        {'b', 'd', "Kept", {"A2", "B2"}},
        {'a', 'i', "A3", {"A2", "B2", "A3"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(std::string(1, step.who) + step.what + " " + step.name);
        DbMgr &manager = step.who == 'a' ? a : b;
        if (step.what == 'i') {
            Import(manager, step.name);
        } else if (step.what == 'd') {
            // The number this copy shows, before it sees the other's change.
            int16_t number = Find(manager, step.name);
            ASSERT_GT(number, 0);
            manager.DeleteDb(true, 1, number);
        } else {
            manager.ReloadIfChanged(1);
            int16_t number = Find(manager, step.name);
            ASSERT_GT(number, 0);
            std::string out = scratch / "out.lmd";
            manager.ExportDB(out.c_str(),
                             KqVector<int32_t>(1, 0, manager.GetNumDatabases(0) + number - 1));
            EXPECT_GT(fs::file_size(out), 100u);
        }
        EXPECT_EQ(Listed(), step.listed);
        // Both copies show the same list once they look again.
        for (DbMgr *copy : {&a, &b}) {
            copy->ReloadIfChanged(1);
            std::set<std::string> shown;
            for (int16_t n = 1; n <= copy->GetNumDatabases(1); ++n)
                shown.insert(S(copy->GetDbName(1, n)));
            EXPECT_EQ(shown, step.listed);
        }
    }
}

// A manager whose current database a test can set.
class CurrentMgr : public DbMgr
{
public:
    void SetCurrent(int16_t type, int16_t number)
    {
        m_currentDbType = type;
        m_currentDbNumber = number;
    }
};

// A copy working on a list that is out of date neither writes it over the
// other's nor acts on the wrong database.
TEST_F(SharedFolder, StaleCopyNeverWritesOverTheOther)
{
    DbMgr a;
    CurrentMgr b;
    Open(a, Dir("u"));
    Open(b, Dir("u"));
    Import(a, "Theirs");
    // "Kept" is number 1 in both lists; a deletes it, then b, still showing
    // it, asks for the same.
    a.DeleteDb(true, 1, 1);
    EXPECT_EQ(MessageOf([&] { b.DeleteDb(true, 1, 1); }),
              "Error deleting database:\r\nThe user-defined database \"Kept\" was deleted by "
              "another copy of Perlix.");
    EXPECT_EQ(b.GetNumDatabases(1), 1);

    // b lists "Theirs" alone; renaming it from that stale list would write
    // the descriptor without a's new "More".
    Import(a, "More");
    TLMDatabase *stale = b.GetDatabase(1, 1);
    EXPECT_EQ(MessageOf([&] { stale->SetDbName("Renamed"); })
                  .rfind("The database descriptor file " + Dir("u") +
                             "user.des was changed by another copy of Perlix",
                         0),
              0u);
    EXPECT_EQ(Listed(), (std::set<std::string>{"Theirs", "More"}));

    // The current database stays current across a reload while it is
    // still there, under its new number.
    b.ReloadIfChanged(1);
    b.SetCurrent(1, Find(b, "More"));
    ASSERT_EQ(b.GetCurrentDbNumber(), 2);
    a.DeleteDb(true, 1, Find(a, "Theirs"));
    EXPECT_TRUE(b.ReloadIfChanged(1));
    EXPECT_EQ(b.GetCurrentDbType(), 1);
    EXPECT_EQ(b.GetCurrentDbNumber(), 1);
    a.DeleteDb(true, 1, Find(a, "More"));
    EXPECT_TRUE(b.ReloadIfChanged(1));
    EXPECT_EQ(b.GetCurrentDbType(), -1);
    EXPECT_FALSE(b.ReloadIfChanged(1));
}

// Two processes importing, exporting and deleting in turn under the
// descriptor's lock: every database either made is listed at the end, and
// no file is orphaned.
TEST_F(SharedFolder, TwoProcessesImportExportAndDelete)
{
    constexpr int kRounds = 2;
    std::vector<pid_t> children;
    for (int child = 0; child < 2; ++child) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int status = 0;
            try {
                DbMgr manager;
                Open(manager, Dir("u"));
                for (int round = 0; round < kRounds; ++round) {
                    std::string name = "c" + std::to_string(child) + "-" + std::to_string(round);
                    Import(manager, name.c_str());
                    std::string out = scratch / ("c" + std::to_string(child) + ".lmd");
                    manager.ReloadIfChanged(1);
                    int16_t mine = Find(manager, name.c_str());
                    manager.ExportDB(out.c_str(), KqVector<int32_t>(
                                                      1, 0, manager.GetNumDatabases(0) + mine - 1));
                    // Every odd round takes the even round's database away.
                    if (round % 2 == 1) {
                        std::string old =
                            "c" + std::to_string(child) + "-" + std::to_string(round - 1);
                        manager.DeleteDb(true, 1, Find(manager, old.c_str()));
                    }
                }
            } catch (KqException &e) {
                // What went wrong is all a failure here has to tell.
                std::fprintf(stderr, "copy %d: %s\n", child, e.GetMessage());
                status = 1;
            } catch (...) {
                status = 1;
            }
            ::_exit(status);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(Listed(), (std::set<std::string>{"Kept", "c0-1", "c1-1"}));
}

// Copies of the program defining databases in one folder at the same
// moment, each data file named by the manager: every definition is listed,
// each database's files hold its own data and no other database's, and no
// copy is refused.
TEST_F(SharedFolder, CopiesDefiningAtOnceEachKeepTheirOwnFiles)
{
    constexpr int kDefines = 6;
    for (int copies : {2, 3}) {
        SCOPED_TRACE(std::to_string(copies) + " copies");
        fs::remove_all(scratch.Path() / "u");
        fs::create_directories(scratch.Path() / "u");
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        std::vector<pid_t> children;
        for (int copy = 0; copy < copies; ++copy) {
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(start[1]);
                int refused = 0;
                DbMgr manager;
                try {
                    Open(manager, Dir("u"));
                } catch (...) {
                    ::_exit(100);
                }
                char go = 0;
                // All copies begin together, once the parent lets them.
                (void)!::read(start[0], &go, 1);
                for (int n = 0; n < kDefines; ++n) {
                    const std::string name = "c" + std::to_string(copy) + "-" + std::to_string(n);
                    try {
                        manager.DefineDb(
                            name.c_str(), 1, "ud", [&](TLMDatabase *db, const KqString &data) {
                                KqWriteBeside(data, [&](KqIO &out) {
                                    out.Write(name.c_str(), static_cast<uint32_t>(name.size()));
                                });
                                KqString structure(data);
                                structure.Replace(".txd", ".kqs", false);
                                KqWriteBeside(structure,
                                              [](KqIO &out) { out.Write("[FileInfo]\r\n", 12); });
                                db->SetFilePath(1, fs::path(S(data)).filename().c_str(), -1);
                            });
                    } catch (KqException &e) {
                        std::fprintf(stderr, "copy %d: %s\n", copy, e.GetMessage());
                        ++refused;
                    }
                }
                ::_exit(refused);
            }
            children.push_back(pid);
        }
        ::close(start[0]);
        ::close(start[1]);
        int refused = 0;
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status));
            refused += WEXITSTATUS(status);
        }
        // Each database's data file holds its own name: a file two
        // databases name, or data of another, is mixed.
        DbMgr fresh;
        Open(fresh, Dir("u"));
        std::set<std::string> listed, files;
        int mixed = 0;
        for (int16_t n = 1; n <= fresh.GetNumDatabases(1); ++n) {
            const std::string name = S(fresh.GetDbName(1, n));
            KqString data;
            fresh.GetDatabase(1, n)->GetFilePath(TLMDatabase::kMortalityFile, -1, data, true);
            listed.insert(name);
            if (!files.insert(S(data)).second || ReadWholeFile(S(data)) != name)
                ++mixed;
        }
        const int lost = copies * kDefines - static_cast<int>(listed.size());
        std::printf("%d copies: %d defines, %d lost, %d mixed, %d refused\n", copies,
                    copies * kDefines, lost, mixed, refused);
        EXPECT_EQ(lost, 0);
        EXPECT_EQ(mixed, 0);
        EXPECT_EQ(refused, 0);
        Listed();
    }
}
