/*
 * Checks how DbMgr keeps the lists of user-defined and sensitivity analysis databases. A test
 * writes descriptor text into a scratch folder, opens it with SetDbDir and calls the manager, then
 * compares its answers with the files on disk, so that a change which reached only one of the two
 * shows. The later tests have the system refuse something: a removal fails by an armed fault, a
 * folder is missing or a descriptor is read-only. Tests that load a database skip themselves when
 * the build has no search.
 */
#include "database/DbMgr.h"

#include "DatabaseFixtures.h"

#include "database/TLMSADatabase.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqIniFile.h"
#include "platform/os/testing/OsFault.h"
#include "tests/support/KqMessage.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace dbtest;

namespace {

// OpenAll opens only kinds 1 and 2; kind 0 stays without a folder, so it adds nothing to the
// combined numbering.
class DbList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *kind : {"p", "u", "s"})
            std::filesystem::create_directories(scratch.Path() / kind);
    }
    std::string Dir(const char *kind) const { return scratch.Path().string() + "/" + kind + "/"; }
    // Both descriptors have to be on disk before SetDbDir, which reads them. Empty text still
    // makes a file, and the kind then opens with no databases.
    void OpenAll(const std::string &user, const std::string &sa)
    {
        scratch.Write("u/user.des", Crlf(user));
        scratch.Write("s/SA.des", Crlf(sa));
        manager.SetDbDir(1, Dir("u").c_str());
        manager.SetDbDir(2, Dir("s").c_str());
    }
    // Declared before the manager and so destroyed after it: the folders outlast the manager that
    // has them open.
    ScratchDir scratch;
    DbMgr manager;
};

// Numbers run from 1 without a gap, because the manager's list ends at the first missing one.
// Databases("u", 2) gives [Database1] with Name=u1 and [Database2] with Name=u2; a name alone is
// enough to be counted.
std::string Databases(const char *prefix, int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "[Database" + std::to_string(i) + "]\nName=" + prefix + std::to_string(i) + "\n";
    return text;
}

} // namespace

TEST_F(DbList, CombinedIndexCountsProtectedThenUserThenSA)
{
    // Protected: none here, so the user-defined databases come first.
    OpenAll(Databases("u", 3), Databases("s", 3));
    // With three databases of each kind, combined 4 is 4 - 3 = 1 of type 2, and 6 is its third.
    // Combined 7 lies past the six there are: the number becomes -1 and the type is expected to be
    // the 99 passed in.
    struct Case
    {
        int16_t combined, number, type;
    } cases[] = {{1, 1, 1}, {3, 3, 1}, {4, 1, 2}, {6, 3, 2}, {7, -1, 99}};
    for (const Case &c : cases) {
        int16_t number = 0, type = 99;
        manager.TranslateCombinedDbIndex(c.combined, number, type);
        EXPECT_EQ(number, c.number) << c.combined;
        EXPECT_EQ(type, c.type) << c.combined;
    }
}

TEST_F(DbList, CreateAndDeleteRenumber)
{
    if (!kHaveSearch)
        GTEST_SKIP() << "loading a database needs the search";
    // Unlike those of Databases(), these sections carry a variable, a label and a data file, since
    // number 3 is really loaded below.
    std::string four;
    for (int i = 1; i <= 4; ++i)
        four += "[Database" + std::to_string(i) + "]\nName=u" + std::to_string(i) +
                "\nNumberOfCovars=1\nCohortVariable1=Sex\nMortalityFile=m.txd\n[Format=D" +
                std::to_string(i) + "_Sex]\n1=Male\n";
    WriteDataFile(Dir("u") + "m.txd", false, false, {{1, 1, 0, 1, 2, 10}});
    OpenAll(four, "");
    TLMDatabase *created = manager.CreateDb("u5", 1);
    EXPECT_EQ(created->GetDbNumber(), 5);
    EXPECT_TRUE(manager.GetDbNameIsInUse("u5", false));
    EXPECT_FALSE(manager.GetDbNameIsInUse("U5", false));

    manager.LoadDatabase(1, 3, false);
    // False leaves the data files alone. Taking out number 2 moves those behind it down by one: u3
    // becomes 2, u4 becomes 3 and u5 becomes 4, in memory and in the descriptor, where no
    // [Database5] may remain.
    manager.DeleteDb(false, 1, 2);
    EXPECT_EQ(manager.GetNumDatabases(1), 4);
    EXPECT_EQ(S(manager.GetDbName(1, 2)), "u3");
    EXPECT_EQ(S(manager.GetDbName(1, 3)), "u4");
    std::string text = ReadWholeFile(scratch / "u/user.des");
    EXPECT_NE(text.find("[Database2]\r\nName=u3"), std::string::npos);
    EXPECT_EQ(text.find("[Database5]"), std::string::npos);
    // Regression: the current database followed its old number.
    EXPECT_EQ(manager.GetCurrentDbNumber(), 2);
    EXPECT_EQ(S(manager.GetDbName(-1, -1)), "u3");
    EXPECT_TRUE(manager.GetDbNameIsInUse("u4", true));
    // With true the current database's own name does not count as taken: u3 is current and free,
    // while u4 belongs to another.
    EXPECT_FALSE(manager.GetDbNameIsInUse("u3", true));

    manager.DeleteDb(false, -1, -1);
    // Nothing takes the place of a deleted current database: number and type both fall to -1.
    EXPECT_EQ(manager.GetCurrentDbNumber(), -1);
    EXPECT_EQ(manager.GetCurrentDbType(), -1);
    EXPECT_EQ(manager.GetNumDatabases(1), 3);
}

TEST_F(DbList, NewSensitivityAnalysisDatabaseHasOneCohort)
{
    OpenAll("", "");
    manager.CreateDb("Workspace", 2);
    TLMSADatabase *sa = manager.GetSADatabase(1);
    ASSERT_EQ(sa->GetNumCohorts(), 1);
    EXPECT_EQ(S(sa->GetCohortName(0)), "New Cohort");
    EXPECT_TRUE(sa->GetUsesRates());
    EXPECT_TRUE(sa->GetDbIncludesIncidence());
    EXPECT_EQ(sa->GetNumCohortVariables(), 1);
    EXPECT_EQ(S(sa->GetVariableName(0)), "Cohort");
    EXPECT_EQ(sa->GetVariableFormatCount(0), 0);
    // The whole file is compared, so key order, blank lines and CR LF ends matter too. The first
    // cohort is made along with the database; its section [D1_SA1] names one data file for both
    // incidence and mortality.
    EXPECT_EQ(ReadWholeFile(scratch / "s/SA.des"),
              "[Database1]\r\nName=Workspace\r\nUsesRates=true\r\nLastAgeOpen=true\r\n"
              "NumberOfCovars=1\r\nCohortVariable1=SA\r\n\r\n"
              "[D1_SA1]\r\nName=New Cohort\r\nColumnDefined=false\r\nLastAgeOpen=true\r\n"
              "UsesRates=true\r\nIncidenceFile=sa000.txd\r\nMortalityFile=sa000.txd\r\n\r\n");
    // Offsets count from 1 here and follow from the lengths before them: 1 + 1 = 2, 2 + 2 = 4, 4 +
    // 10 = 14, 14 + 10 = 24. A changed length has to move the offsets behind it.
    EXPECT_EQ(ReadWholeFile(scratch / "s/sa000.kqs"),
              Crlf("[FileInfo]\nNumberOfFields=5\nStartingCol=1\nRecordLength=34\n"
                   "FileTitle=Sensitivity Analysis\n\n"
                   "[Field1]\nType=S\nByteOffset=1\nLength=1\nFieldName=SA\nIndex=1\nHidden=1\n"
                   "Required=0\n\n"
                   "[Field2]\nType=S\nByteOffset=2\nLength=2\nFieldName=Age\nIndex=1\nHidden=1\n"
                   "Required=0\n\n"
                   "[Field3]\nType=I\nByteOffset=4\nLength=10\nPrecision=8\n"
                   "FieldName=Cancer Incidence Rate\nIndex=0\nHidden=1\nRequired=0\n\n"
                   "[Field4]\nType=I\nByteOffset=14\nLength=10\nPrecision=8\n"
                   "FieldName=Cancer Mortality Rate\nIndex=0\nHidden=1\nRequired=0\n\n"
                   "[Field5]\nType=I\nByteOffset=24\nLength=10\nPrecision=8\n"
                   "FieldName=All Causes Mortality Rate\nIndex=0\nHidden=1\nRequired=0\n\n"));
    EXPECT_EQ(ReadWholeFile(scratch / "s/sa000.txd"), "");
}

// Regression: a creation that failed half-way left a section that came back
// as a database at the next reload.
TEST_F(DbList, FailedCreationLeavesNothing)
{
    OpenAll("", "");
    std::string before = ReadWholeFile(scratch / "s/SA.des");
    // The cohort's structure file cannot be made where a directory stands.
    std::filesystem::create_directories(scratch.Path() / "s" / "sa000.kqs");
    std::string message = MessageOf([&] { manager.CreateDb("W", 2); });
    // Only the start is compared, since the cause follows it. The cohort's failure is wrapped in
    // that of the database, so the message tells both.
    EXPECT_EQ(message.rfind("Error creating database \"W\":\r\nError creating cohort \"New "
                            "Cohort\":\r\n",
                            0),
              0u)
        << message;
    EXPECT_EQ(manager.GetNumDatabases(2), 0);
    EXPECT_EQ(ReadWholeFile(scratch / "s/SA.des"), before);
    // Reads the descriptor from disk again: a section left behind would turn up here as a database
    // even if the list in memory looked right.
    manager.RefreshGlobalDes(2);
    EXPECT_EQ(manager.GetNumDatabases(2), 0);
    EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "s" / "sa000.txd"));
}

TEST_F(DbList, CohortsAreCreatedRenamedAndRenumbered)
{
    OpenAll("", "[Database1]\nName=S\nUsesRates=true\nNumberOfCovars=1\nCohortVariable1=SA\n");
    TLMSADatabase *sa = manager.GetSADatabase(1);
    // Files are numbered from 0 in order of creation, so a, b and c get sa000, sa001 and sa002.
    for (const char *name : {"a", "b", "c"})
        manager.CreateSACohort(1, name);
    for (const char *file : {"sa000.txd", "sa001.txd", "sa002.txd", "sa000.kqs", "sa002.kqs"})
        EXPECT_TRUE(std::filesystem::exists(scratch.Path() / "s" / file)) << file;
    EXPECT_TRUE(manager.GetSACohortNameInUse("b", 1));
    EXPECT_FALSE(manager.GetSACohortNameInUse("A", 1));

    sa->SetLastAgeEnd(85, 0);
    sa->SetOpenEnded(false, 0);
    sa->SetLastAgeEnd(90, 1);
    sa->SetOpenEnded(false, 1);
    // Here -1 asks for the database as a whole: cohorts closed at 85 and 90 give 85.
    EXPECT_EQ(sa->GetLastAgeEnd(-1), 85.0);

    // Regression: -1 named the database itself and deleted every file.
    EXPECT_NE(MessageOf([&] { manager.DeleteSACohort(1, -1, true); }), "(nothing raised)");
    EXPECT_TRUE(std::filesystem::exists(scratch.Path() / "s" / "sa000.txd"));
    EXPECT_EQ(sa->GetNumCohorts(), 3);

    // Cohorts are counted from 0 but their sections from 1. With cohort 0 gone, b moves to index 0
    // and [D1_SA1], c to index 1 and [D1_SA2]. The pointer taken earlier is used on, so deleting a
    // cohort must not replace the database object.
    manager.DeleteSACohort(1, 0, true);
    EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "s" / "sa000.txd"));
    EXPECT_EQ(sa->GetNumCohorts(), 2);
    EXPECT_EQ(S(sa->GetCohortName(0)), "b");
    std::string text = ReadWholeFile(scratch / "s/SA.des");
    EXPECT_NE(text.find("[D1_SA1]\r\nName=b"), std::string::npos);
    EXPECT_NE(text.find("[D1_SA2]\r\nName=c"), std::string::npos);
    EXPECT_EQ(text.find("[D1_SA3]"), std::string::npos);

    sa->SetNotes(KqVector<KqString>(1, 0, KqString("note")), 0);
    // No separate save is called: setting the notes has to reach the descriptor at once.
    EXPECT_NE(ReadWholeFile(scratch / "s/SA.des").find("Note1=note"), std::string::npos);
    manager.RefreshGlobalDes(2);
    EXPECT_EQ(manager.GetSADatabase(1)->GetNumCohorts(), 2);
    EXPECT_EQ(S(manager.GetSADatabase(1)->GetNotes(false, 0)), "note\n\n");
}

TEST_F(DbList, LoadCarriesThePicksByLabel)
{
    OpenAll("[Database1]\nName=A\nNumberOfCovars=1\nCohortVariable1=Sex\nMortalityFile=a.txd\n"
            "[Format=D1_Sex]\n1=Male\n2=Female\n"
            "[Database2]\nName=B\nNumberOfCovars=1\nCohortVariable1=Sex\nMortalityFile=a.txd\n"
            "[Format=D2_Sex]\n1=Males\n2=Female\n",
            "");
    if (!kHaveSearch)
        GTEST_SKIP() << "loading a database needs the search";
    WriteDataFile(Dir("u") + "a.txd", false, false, {{1, 1, 0, 1, 2, 10}, {2, 1, 0, 1, 2, 10}});
    ScriptedQuestions questions;
    manager.SetQuestions(&questions);
    manager.LoadDatabase(1, 1, false);
    // Picks are indexed by variable and then by value, both from 0, so [0][0] is Sex with code 1,
    // Male, and [0][1] is Female.
    manager.GetSelection()[0][0] = true;
    manager.GetSelection()[0][1] = true;
    // True carries the picks over by label, not by position. Female is in both databases and stays
    // picked; Male has no equal in the second, where code 1 is Males, so its pick is dropped and
    // the user is told.
    manager.LoadDatabase(1, 2, true);
    EXPECT_FALSE(manager.GetSelection()[0][0]);
    EXPECT_TRUE(manager.GetSelection()[0][1]);
    ASSERT_EQ(questions.alerts.size(), 1u);
    EXPECT_EQ(questions.alerts[0], "Alert|The following values of the variable \"Sex\" were not "
                                   "found\r\nin the new database, and have been deselected:\r\n\r\n"
                                   "Male\r\n");
}

TEST_F(DbList, SelectionAndCombinations)
{
    if (!kHaveSearch)
        GTEST_SKIP() << "loading a database needs the search";
    WriteDataFile(Dir("u") + "m.txd", false, false, {{1, 1, 0, 1, 2, 10}});
    OpenAll(kTwoVariables, "");
    manager.LoadDatabase(1, 1, false);
    TLMDatabase *db = manager.GetDatabase(-1, -1);
    KqVector<KqString> captions = manager.GetCoVarCaptions(nullptr);
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(S(captions[1]), "Race");
    EXPECT_EQ(manager.GetVariableIndex("Race"), 1);
    EXPECT_EQ(manager.GetVariableIndex("race"), -1);

    KqVector<KqString> texts;
    for (const char *text : {"Male", "Female"})
        texts.push_back(KqString(text));
    KqVector<bool> picked(2, 0, false);
    picked[0] = true;
    EXPECT_EQ(S(manager.GetSelectedCovarString(texts, picked, 0)), "Male");
    KqVector<KqString> races;
    for (const char *text : {"White", "Black", "Other"})
        races.push_back(KqString(text));
    KqVector<bool> racePicks(3, 0, true);
    racePicks[1] = false;
    EXPECT_EQ(S(manager.GetSelectedCovarString(races, racePicks, 1)), "White, Other");

    // The odometer against a brute-force product of the picks.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::vector<int16_t>> picks(2);
        for (int v = 0; v < 2; ++v) {
            KqVector<bool> &bits = manager.GetSelection()[v];
            // Draws again until at least one value is picked: with none, the variable would have
            // no first value to start from and the product would be empty.
            do {
                for (size_t j = 0; j < bits.size(); ++j) {
                    bits[static_cast<int32_t>(j)] = random() % 2 == 0;
                }
            } while (std::find(bits.begin(), bits.end(), true) == bits.end());
            picks[v].clear();
            for (size_t j = 0; j < bits.size(); ++j) {
                if (bits[static_cast<int32_t>(j)])
                    picks[v].push_back(static_cast<int16_t>(j));
            }
        }
        // The first variable turns fastest, so Race is the outer loop. With Sex picks 0 and 1 and
        // Race picks 0 and 2 the order is (0,0), (1,0), (0,2), (1,2).
        std::vector<std::pair<int16_t, int16_t>> expected;
        for (int16_t b : picks[1])
            for (int16_t a : picks[0])
                expected.emplace_back(a, b);
        // The walk starts from the first pick of each variable, as GetNextCombination moves on
        // from the combination it is given and changes it in place.
        KqVector<int16_t> combination;
        combination.push_back(manager.GetFirstSelected(manager.GetSelection()[0]));
        combination.push_back(manager.GetFirstSelected(manager.GetSelection()[1]));
        std::vector<std::pair<int16_t, int16_t>> visited;
        for (size_t n = 0; n < expected.size(); ++n) {
            visited.emplace_back(combination[0], combination[1]);
            manager.GetNextCombination(combination, db);
        }
        EXPECT_EQ(visited, expected);
        // One step past the last combination wraps round to the first, so the loop above goes by
        // the number of combinations.
        EXPECT_EQ(std::make_pair(combination[0], combination[1]), expected.front());
    }
}

// Two databases naming one data file (as a folder that two copies once
// defined into at the same moment may hold): deleting one with its files
// keeps what the other still names, and takes its own.
TEST_F(DbList, DeletingWithFilesKeepsWhatAnotherDatabaseNames)
{
    for (const char *name : {"shared.txd", "shared.kqs", "own.txd", "own.kqs"})
        scratch.Write(std::string("u/") + name, name);
    OpenAll("[Database1]\nName=A\nMortalityFile=shared.txd\nIncidenceFile=own.txd\n"
            "[Database2]\nName=B\nMortalityFile=shared.txd\n",
            "");
    // True asks for the files too. A structure file shares the fate of its data file: own.txd
    // takes own.kqs with it, while shared.txd, which B still names, keeps shared.kqs.
    manager.DeleteDb(true, 1, 1);
    EXPECT_EQ(manager.GetNumDatabases(1), 1);
    for (const char *name : {"shared.txd", "shared.kqs"})
        EXPECT_TRUE(std::filesystem::exists(scratch.Path() / "u" / name)) << name;
    for (const char *name : {"own.txd", "own.kqs"})
        EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "u" / name)) << name;
}

// A deletion whose files the device refuses to remove (the n-th removal,
// once or from then on): the database is off the list, the user is told
// which file stayed and why, the others go, and the next open of the
// folder removes what stayed. A database another names keeps its files.
TEST_F(DbList, ARefusedRemovalOfADeletedDatabasesFilesIsToldAndFinishedLater)
{
    // The descriptor names im001.txd, which is not written; its structure file is there alone and
    // has to go all the same.
    const char *const own[] = {"own.txd", "own.kqs", "im001.kqs"};
    for (const auto &[error, reason] :
         {std::pair{EBUSY, "Device or resource busy."}, std::pair{EACCES, "Permission denied."}}) {
        for (const bool sticky : {false, true}) {
            bool done = false;
            // Each round makes the n-th removal fail, so the refusal falls on one step of the
            // deletion after another. The first round in which the fault does not fire has gone
            // past the last removal and ends the loop.
            for (int64_t n = 1; n < 10 && !done; ++n) {
                SCOPED_TRACE(std::string(reason) + (sticky ? " from then on, " : " once, ") +
                             std::to_string(n));
                // The round before has deleted A, so the files, the descriptor and the manager are
                // all set up afresh.
                DbMgr fresh;
                ScriptedQuestions questions;
                fresh.SetQuestions(&questions);
                for (const char *name : {"own.txd", "own.kqs", "im001.kqs", "b.txd"})
                    scratch.Write(std::string("u/") + name, name);
                scratch.Write("u/user.des", Crlf("[Database1]\nName=A\nMortalityFile=own.txd\n"
                                                 "IncidenceFile=im001.txd\n[Database2]\nName=B\n"
                                                 "MortalityFile=b.txd\n"));
                fresh.SetDbDir(1, Dir("u").c_str());
                // Armed only after the folder is open, so that n counts the removals of the
                // deletion and not those of opening.
                os::ArmFault(os::kFaultRemove, n, error, sticky);
                // An exception is noted as a failure and not let out of the test, so the fault is
                // still disarmed below.
                try {
                    fresh.DeleteDb(true, 1, 1);
                } catch (const KqException &failure) {
                    ADD_FAILURE() << failure.GetMessage();
                }
                done = !os::FaultFired();
                os::DisarmFault();
                ASSERT_EQ(fresh.GetNumDatabases(1), 1);
                EXPECT_EQ(S(fresh.GetDbName(1, 1)), "B");
                // Told when a file stayed (not when the list of the files to
                // go is what could not be removed).
                bool stayed = false;
                // The disk decides what to expect, as the refused removal may have been of a file
                // that is not among A's own.
                for (const char *name : own)
                    stayed = stayed || std::filesystem::exists(scratch.Path() / "u" / name);
                if (!stayed) {
                    EXPECT_TRUE(questions.alerts.empty());
                } else {
                    ASSERT_EQ(questions.alerts.size(), 1u);
                    const std::string &told = questions.alerts[0];
                    EXPECT_EQ(told.rfind("Delete Database|The database \"A\" was deleted, but ", 0),
                              0u)
                        << told;
                    EXPECT_NE(told.find(reason), std::string::npos) << told;
                    EXPECT_NE(told.find("removed the next time the folder is opened."),
                              std::string::npos)
                        << told;
                }
                // The next open takes what stayed.
                DbMgr next;
                next.SetDbDir(1, Dir("u").c_str());
                EXPECT_EQ(next.GetNumDatabases(1), 1);
                for (const char *name : own)
                    EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "u" / name)) << name;
                EXPECT_TRUE(std::filesystem::exists(scratch.Path() / "u" / "b.txd"));
            }
            // Fails if the fault still fired in round 9, for then a later removal may not have
            // been tried.
            EXPECT_TRUE(done);
        }
    }
}

namespace {

// What every change of a kind's list answers while the kind has no
// descriptor, after the folder was refused with that reason.
std::string NoFolder(const char *kind, const std::string &reason)
{
    return std::string("No folder of ") + kind + " databases is in use: the one chosen was " +
           "refused.\r\n" + reason;
}

} // namespace

// A kind whose folder was refused has no descriptor: every change of its
// list is refused with the reason, and none runs on the missing file.
TEST_F(DbList, ARefusedFolderRefusesEveryChangeWithItsReason)
{
    const std::string userRefusal =
        MessageOf([&] { manager.SetDbDir(1, (Dir("u") + "gone/").c_str()); });
    const std::string saRefusal =
        MessageOf([&] { manager.SetDbDir(2, (Dir("s") + "gone/").c_str()); });
    ASSERT_NE(userRefusal, "(nothing raised)");
    ASSERT_NE(saRefusal, "(nothing raised)");
    const std::string record = scratch.Write("any.lmd", "PERLIX_DATABASE");
    KqVector<KqString> files;
    files.push_back(KqString((Dir("u") + "gone/ud000.txd").c_str()));
    const auto nothing = [](TLMDatabase *, const KqString &) {};
    // The calls are wrapped so that each can run inside MessageOf under its own trace. The two
    // deletions put a line of their own before NoFolder's text; the other changes give that text
    // alone.
    struct Case
    {
        const char *what;
        std::function<void()> run;
        std::string message;
    } cases[] = {
        {"create", [&] { manager.CreateDb("New", 1); }, NoFolder("user-defined", userRefusal)},
        {"define, named by the manager", [&] { manager.DefineDb("New", 1, "ud", nothing); },
         NoFolder("user-defined", userRefusal)},
        {"define, named by the caller",
         [&] { manager.DefineDb("New", 1, files, [](TLMDatabase *) {}); },
         NoFolder("user-defined", userRefusal)},
        {"change", [&] { manager.ChangeDb(1, [] {}); }, NoFolder("user-defined", userRefusal)},
        {"delete", [&] { manager.DeleteDb(true, 1, 1); },
         "Error deleting database:\r\n" + NoFolder("user-defined", userRefusal)},
        {"import",
         [&] {
             KqIO file(record.c_str(), KQIO_READ);
             manager.ImportDB(record.c_str(), file, 1, "New");
         },
         NoFolder("user-defined", userRefusal)},
        {"new cohort", [&] { manager.CreateSACohort(1, "New"); },
         NoFolder("sensitivity analysis ", saRefusal)},
        {"cohort deleted", [&] { manager.DeleteSACohort(1, 0, true); },
         "Error deleting cohort:\r\n" + NoFolder("sensitivity analysis ", saRefusal)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MessageOf(c.run), c.message);
    }
    // A folder that can be used ends it.
    manager.SetDbDir(1, Dir("u").c_str());
    manager.CreateDb("New", 1);
    EXPECT_EQ(manager.GetNumDatabases(1), 1);
}

// As a user who may not write the descriptor: the folder is refused, and a
// definition after it is refused with that reason instead of ending the
// program. Root writes read-only files, so a root run tries it as "nobody".
TEST_F(DbList, AReadOnlyDescriptorRefusesTheFolderAndEveryDefinitionAfter)
{
    scratch.Write("u/user.des", Crlf("[Database1]\nName=One\nMortalityFile=one.txd\n"));
    // Others may pass through the scratch directory and write in the folder itself, so that only
    // the descriptor's read-only mode can be the cause of the refusal.
    std::filesystem::permissions(scratch.Path(), std::filesystem::perms::owner_all |
                                                     std::filesystem::perms::group_exec |
                                                     std::filesystem::perms::others_exec);
    std::filesystem::permissions(scratch.Path() / "u", std::filesystem::perms::all);
    std::filesystem::permissions(scratch.Path() / "u/user.des",
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read);
    std::fflush(nullptr);
    // Giving up root cannot be taken back, so it is done in a child process and the test's own
    // keeps its rights.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The group is changed first, because after setuid the right to change it is gone. The child
    // leaves by _exit, which runs no destructors, so its copy of the fixture cleans up nothing the
    // parent still uses; the exit code carries the result.
    if (child == 0) {
        // 77: this user cannot be left; anything else is what went wrong.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(77);
        DbMgr copy;
        const std::string refusal = MessageOf([&] { copy.SetDbDir(1, Dir("u").c_str()); });
        if (refusal.rfind("You must have write access to ", 0) != 0)
            ::_exit(2);
        // Code 2 stands for a wrong or missing refusal of the folder, 3 for a definition answered
        // otherwise than with that refusal.
        const std::string defined = MessageOf(
            [&] { copy.DefineDb("New", 1, "ud", [](TLMDatabase *, const KqString &) {}); });
        ::_exit(defined == NoFolder("user-defined", refusal) ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A crash in the child shows here as a signal, not as an exit code; this test fails and the
    // run goes on.
    ASSERT_TRUE(WIFEXITED(status)) << "the copy ended with signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "cannot run as another user";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadWholeFile(scratch / "u/user.des"),
              Crlf("[Database1]\nName=One\nMortalityFile=one.txd\n"));
}
