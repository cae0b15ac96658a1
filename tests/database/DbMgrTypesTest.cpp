/*
 * Checks the rules for the folders of the database kinds: where they lie by default, what a folder
 * must hold to be accepted, and how old descriptors are upgraded. A test writes descriptor text
 * into a scratch folder, has the manager test or open it, and compares exact messages and the
 * files left on disk. Opening an old descriptor asks first and then rewrites it, keeping a copy; a
 * declined question leaves the previous folder in use. The first-run merge goes before the opening
 * and makes the upgrade silent.
 */
#include "database/DbMgr.h"

#include "DatabaseFixtures.h"

#include "database/TLMDatabase.h"
#include "kq/core/KqIniFile.h"

#include <cstdlib>
#include <filesystem>
#include <map>

using namespace dbtest;

namespace {

// Two marks of an old descriptor are here: a variable under Covariate1 and a mortality file with a
// whole path. Database2 is the counterpart: its mortality file is a bare name, so its incidence
// path is not to be cut. Three tests share this text, so a change alters what all three expect.
constexpr const char *kOldProtected = "[Database1]\n"
                                      "Name=Old\n"
                                      "Covariate1=Sex\n"
                                      "NumberOfCovars=1\n"
                                      "MortalityFile=C:\\old\\data\\m.txd\n"
                                      "IncidenceFile=C:\\old\\data\\i.txd\n"
                                      "[Format=D1_Sex]\n"
                                      "1=Male\n"
                                      "[Database2]\n"
                                      "Name=Third\n"
                                      "MortalityFile=plain.txd\n"
                                      "IncidenceFile=C:\\keep\\i.txd\n";

// The scratch directory itself serves as the folder of whichever kind is opened; the manager looks
// there for protected.des (kind 0), user.des (1) or SA.des (2).
class DbKinds : public ::testing::Test
{
protected:
    std::string Dir() const { return scratch.Path().string() + "/"; }
    ScratchDir scratch;
    DbMgr manager;
};

} // namespace

TEST_F(DbKinds, DefaultDirectories)
{
    const char *saved = std::getenv("XDG_DOCUMENTS_DIR");
    // Copied, because the setenv below may make the pointer from getenv useless.
    std::string keep = saved != nullptr ? saved : "";
    ::setenv("XDG_DOCUMENTS_DIR", "/home/u/Docs", 1);
    EXPECT_EQ(S(manager.GetDefaultDbDir(0)), "/home/u/Docs/Perlix/data/protected/");
    EXPECT_EQ(S(manager.GetDefaultDbDir(1)), "/home/u/Docs/Perlix/data/user/");
    EXPECT_EQ(S(manager.GetDefaultDbDir(7)), "/home/u/Docs/Perlix/data/SA/");
    // Restores the variable for the tests that follow; one that was not set is removed again, as
    // empty is not the same as unset.
    if (saved != nullptr)
        ::setenv("XDG_DOCUMENTS_DIR", keep.c_str(), 1);
    else
        ::unsetenv("XDG_DOCUMENTS_DIR");
    // A type of -1 is refused when the number with it is 1, and numbers start at 1. No folder is
    // open, so neither check may depend on a list.
    EXPECT_EQ(MessageOf([&] { manager.GetDatabase(-1, 1); }),
              "The database type must be non-negative.");
    EXPECT_EQ(MessageOf([&] { manager.GetDatabase(1, 0); }),
              "The database index must be greater than zero.");
}

TEST_F(DbKinds, DatabasesStopAtTheFirstGap)
{
    // [Database3] is missing, so the count stops at 2 and the fourth section is not seen. This is
    // why deleting a database has to close the gap it makes.
    scratch.Write("user.des", Crlf("[Database1]\nName=a\n[Database2]\nName=b\n[Database4]\n"
                                   "Name=d\n"));
    manager.SetDbDir(1, Dir().c_str());
    EXPECT_EQ(manager.GetNumDatabases(1), 2);
    EXPECT_EQ(S(manager.GetDbName(1, 2)), "b");
}

TEST_F(DbKinds, DirectoryTests)
{
    std::filesystem::create_directories(scratch.Path() / "user");
    std::filesystem::create_directories(scratch.Path() / "prot");
    std::string missing = Dir() + "nowhere/";
    EXPECT_EQ(MessageOf([&] { manager.TestDbDir(1, missing.c_str()); }),
              "\"" + missing +
                  "\" does not exist.  Cannot set the directory for user-defined databases.");
    // The path may lack its closing slash. For user-defined databases the test also makes the
    // missing descriptor, so an empty folder passes; a protected folder without one is refused
    // below.
    EXPECT_TRUE(manager.TestDbDir(1, (Dir() + "user").c_str()));
    EXPECT_TRUE(std::filesystem::exists(scratch.Path() / "user" / "user.des"));

    std::string prot = Dir() + "prot/";
    EXPECT_EQ(MessageOf([&] { manager.TestDbDir(0, prot.c_str()); }),
              "The database description file " + prot +
                  "protected.des does not exist.\r\nThis file must exist in order to use " + prot +
                  " as a protected database directory.");

    // The first database needs a mortality file that is named and present, and a variable with
    // labels. The cases lack the name, the file and the labels in turn, then have all three. In
    // the old descriptor C:\old\data\m.txd passes because m.txd is looked for in the folder
    // itself.
    struct Case
    {
        const char *descriptor;
        const char *files;
        const char *expectedTail; // after the descriptor path; empty when it passes
    } cases[] = {
        {"[Database1]\nCohortVariable1=Sex\nMortalityFile=\n[Format=D1_Sex]\n1=M\n", "",
         " is not a valid protected database description file.\r\n\tMake sure the first "
         "database is properly defined."},
        {"[Database1]\nCohortVariable1=Sex\nMortalityFile=m.txd\n[Format=D1_Sex]\n1=M\n", "",
         " is not a valid protected database description file.\r\n\tMake sure the first "
         "database is properly defined and the file:\r\n\t@m.txd\r\n\texists."},
        {"[Database1]\nCohortVariable1=Sex\nMortalityFile=m.txd\n", "m.txd",
         " is not a valid protected database description file.\r\n\tMake sure the first "
         "database is properly defined."},
        {"[Database1]\nCohortVariable1=Sex\nMortalityFile=m.txd\n[Format=D1_Sex]\n1=M\n", "m.txd",
         ""},
        // An old descriptor: the variable under Covariate1 and a whole path.
        {kOldProtected, "m.txd", ""},
    };
    for (const Case &c : cases) {
        // A case before may have left the file, which would hide that it is missing; removing a
        // file that is not there is no error.
        std::filesystem::remove(scratch.Path() / "prot" / "m.txd");
        scratch.Write("prot/protected.des", Crlf(c.descriptor));
        if (*c.files != '\0')
            scratch.Write(std::string("prot/") + c.files, "");
        // The table holds plain literals, so @ marks where the scratch folder's path has to go.
        std::string tail = c.expectedTail;
        size_t at = tail.find('@');
        if (at != std::string::npos)
            tail.replace(at, 1, prot);
        std::string expected = tail.empty() ? "(nothing raised)" : prot + "protected.des" + tail;
        EXPECT_EQ(MessageOf([&] { manager.TestDbDir(0, prot.c_str()); }), expected) << c.descriptor;
    }
}

TEST_F(DbKinds, DeclinedUpgradeKeepsThePreviousDirectory)
{
    std::filesystem::create_directories(scratch.Path() / "a");
    std::filesystem::create_directories(scratch.Path() / "b");
    scratch.Write("a/user.des", Crlf("[Database1]\nName=First\n"));
    // Covariate1 is what makes this descriptor old and leads to the question; the one in a has no
    // old key and opens unasked.
    scratch.Write("b/user.des", Crlf("[Database1]\nName=Second\nCovariate1=Sex\n"));
    ScriptedQuestions questions;
    manager.SetQuestions(&questions);
    manager.SetDbDir(1, (Dir() + "a").c_str());
    std::string b = Dir() + "b/";
    EXPECT_EQ(MessageOf([&] { manager.SetDbDir(1, b.c_str()); }),
              "Cannot set the directory for user-defined databases to " + b + ".");
    ASSERT_EQ(questions.asked.size(), 1u);
    std::string path = b + "user.des";
    EXPECT_EQ(
        questions.asked[0],
        "Update database|The database description file:\r\n" + path +
            "\r\nneeds to be updated to work properly with Perlix 6.3.1.\r\n\r\nNote that by "
            "updating the file, the user-defined databases defined in this file will\r\nno "
            "longer be usable with earlier versions of Perlix.\r\n\r\nThe existing file will "
            "be saved as:\r\n" +
            path +
            ".old.\r\nIn order to use the user-defined databases defined in this file with an "
            "earlier\r\nversion of Perlix, you must rename the backup file (user.des.old) to "
            "user.des.\r\n\r\nUpdate file?");
    // The new folder may take over only once the upgrade is accepted: path and list are still
    // those of a. The path comes back with a closing slash though it was set without one.
    EXPECT_EQ(S(manager.GetDbDir(1)), Dir() + "a/");
    EXPECT_EQ(S(manager.GetDbName(1, 1)), "First");

    // Without anyone to ask, the upgrade is declined as well.
    manager.SetQuestions(nullptr);
    EXPECT_NE(MessageOf([&] { manager.SetDbDir(1, b.c_str()); }), "(nothing raised)");
    EXPECT_EQ(S(manager.GetDbDir(1)), Dir() + "a/");
}

TEST_F(DbKinds, UpgradeRewritesOldKeysAndKeepsACopy)
{
    scratch.Write("protected.des",
                  Crlf(std::string(kOldProtected) + "[Database3]\nMortalityFile=x.txd\n"
                                                    "IncidenceFile=C:\\keep\\i.txd\n"));
    scratch.Write("m.txd", "");
    ScriptedQuestions questions;
    questions.answer = true;
    manager.SetQuestions(&questions);
    manager.SetDbDir(0, Dir().c_str());
    EXPECT_EQ(questions.asked.size(), 1u);
    std::string text = ReadWholeFile(scratch / "protected.des");
    EXPECT_NE(text.find("CohortVariable1=Sex\r\n"), std::string::npos);
    // Database1's mortality file holds a backslash, so both its paths are cut to the bare name:
    // C:\old\data\i.txd becomes i.txd.
    EXPECT_NE(text.find("MortalityFile=m.txd\r\nIncidenceFile=i.txd\r\n"), std::string::npos);
    // A section whose mortality file holds no backslash is left whole.
    EXPECT_NE(text.find("MortalityFile=plain.txd\r\nIncidenceFile=C:\\keep\\i.txd"),
              std::string::npos);
    EXPECT_NE(text.find("MortalityFile=x.txd\r\nIncidenceFile=C:\\keep\\i.txd"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(scratch.Path() / "protected.des.old"));
    // False although C:\keep\i.txd is still in the file: a path in the incidence file alone does
    // not call for an upgrade, or the question would come back at the next opening.
    EXPECT_FALSE(manager.DoesDesNeedUpgrading(0));
    EXPECT_EQ(S(manager.GetDatabase(0, 1)->GetVariableName(0)), "Sex");
}

TEST_F(DbKinds, OnlyCohortSectionsCountForSensitivityAnalysis)
{
    // A backslash counts only in a cohort's section of a numbered database. D0 is below the first
    // database and X1 is not a cohort's name, so neither calls for an upgrade.
    scratch.Write("SA.des", Crlf("[Database1]\nName=s\n[D0_SA1]\nMortalityFile=a\\b.txd\n"
                                 "[D1_X1]\nMortalityFile=a\\b.txd\n"));
    manager.SetDbDir(2, Dir().c_str());
    EXPECT_FALSE(manager.DoesDesNeedUpgrading(2));
    // The same path under [D1_SA1] does count. Refreshing reads the changed file but does not
    // upgrade it, so the need is still there to be seen.
    scratch.Write("SA.des", Crlf("[Database1]\nName=s\n[D1_SA1]\nMortalityFile=a\\b.txd\n"));
    manager.RefreshGlobalDes(2);
    EXPECT_TRUE(manager.DoesDesNeedUpgrading(2));
}

// Regression: the merge looked for the mortality file in the working
// directory, ignored old variable keys, and deleted the old file even when
// the merge broke off.
TEST_F(DbKinds, FirstRunMergeReadsOldKeysInTheDirectory)
{
    // This database keeps its place and the old file's are added behind it: Old goes from 1 to 2
    // and Third from 2 to 3, with [Format=D1_Sex] becoming [Format=D2_Sex].
    scratch.Write("protected.des", Crlf("[Database1]\nName=Current\nCohortVariable1=Sex\n"
                                        "MortalityFile=m.txd\n[Format=D1_Sex]\n1=M\n"));
    scratch.Write(
        "protected.des.previousversions",
        Crlf(std::string(kOldProtected) + "[Database3]\nName=Lost\nMortalityFile=no.txd\n"));
    scratch.Write("m.txd", "");
    scratch.Write("i.txd", "");
    scratch.Write("plain.txd", "");
    manager.MergePreviousVersionsIn(Dir().c_str());
    // Set by the merge so that the opening below passes with no questions object; with nobody to
    // ask, an upgrade is otherwise declined.
    EXPECT_TRUE(manager.GetSilentUpgrade());
    std::string text = ReadWholeFile(scratch / "protected.des");
    EXPECT_NE(text.find("[Database2]\r\nName=Old\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Format=D2_Sex]\r\n1=Male\r\n"), std::string::npos);
    EXPECT_NE(text.find("[Database3]\r\nName=Third\r\n"), std::string::npos);
    // Database3 of the old file names a mortality file that is not there.
    EXPECT_EQ(text.find("Name=Lost"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "protected.des.previousversions"));

    // The merged descriptor is upgraded without a question.
    manager.SetDbDir(0, Dir().c_str());
    EXPECT_EQ(manager.GetNumDatabases(0), 3);
    EXPECT_EQ(S(manager.GetDatabase(0, 2)->GetVariableName(0)), "Sex");
}

// Opening a folder that holds a save of several files cut short which cannot
// be finished (a second folder of it gone, or its record naming a file that
// folder does not list as the save's) tells the user which files and where
// their versions wait, and leaves every file as it is; the folder opens.
TEST_F(DbKinds, OpeningAFolderTellsOfASaveItCannotFinish)
{
    // Puts the length before the text, so the end of a name does not hang on blanks:
    // field("a.txd") gives 5:a.txd.
    const auto field = [](const std::string &text) {
        return std::to_string(text.size()) + ":" + text;
    };
    struct Case
    {
        const char *name;
        bool secondThere;
        const char *told;
    };
    const Case cases[] = {
        {"its second folder gone", false, "which is not there"},
        {"its record naming a file the second folder does not list", true,
         "does not list as part of the save"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir root("open-unfinished");
        // Links in the path are resolved first, because the record names whole paths and the alert
        // is searched for them.
        const std::string base = std::filesystem::canonical(root.Path()).string();
        const std::string db = base + "/db/", second = base + "/export/";
        std::filesystem::create_directories(db);
        if (c.secondThere) {
            std::filesystem::create_directories(second);
            // The pointer written next carries the same mark, AbC123, as the record in the first
            // folder, but lists b.txt where the record names thesis.txt. The save cannot be
            // finished on the record's word alone, so thesis.txt has to stay as it is.
            WriteWholeFile(second + "thesis.txt", "precious");
            WriteWholeFile(second + "~partof-Q1w2E3", "perlix set pointer 1\n" + field(db) + " " +
                                                          field("AbC123") + "\n" + field("b.txt") +
                                                          "\n" + field("~saving-b") + "\n" +
                                                          field("~replaced-AbC123-1") + "\n");
        }
        WriteWholeFile(db + "user.des", Crlf("[Database1]\nName=a\n"));
        WriteWholeFile(db + "a.txd", "old a");
        WriteWholeFile(db + "~saving-a", "new a");
        WriteWholeFile(db + "~replacing-AbC123",
                       "perlix set 1\no " + field("a.txd") + " " + field("~saving-a") + " " +
                           field("~replaced-AbC123-0") + "\nn " + field(second + "thesis.txt") +
                           " " + field(second + "~saving-b") + " " +
                           field(second + "~replaced-AbC123-1") + "\n");
        // Holds paths and contents together, so a file added, removed or changed by the opening
        // makes the two maps differ.
        std::map<std::string, std::string> before;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(root.Path()))
            if (entry.is_regular_file())
                before[entry.path().string()] = ReadWholeFile(entry.path().string());
        ScriptedQuestions questions;
        manager.SetQuestions(&questions);
        manager.SetDbDir(1, db.c_str());
        // The questions live for one round only while the manager goes on to the next, so it must
        // not keep a pointer to them.
        manager.SetQuestions(nullptr);
        EXPECT_EQ(S(manager.GetDbName(1, 1)), "a");
        ASSERT_EQ(questions.alerts.size(), 1u);
        const std::string &alert = questions.alerts[0];
        EXPECT_EQ(alert.rfind("Unfinished save|A save of several files was cut short", 0), 0u)
            << alert;
        for (const std::string &named : {db + "a.txd", db + "~saving-a", db + "~replacing-AbC123",
                                         second + "thesis.txt", std::string(c.told)})
            EXPECT_NE(alert.find(named), std::string::npos) << named << " in " << alert;
        std::map<std::string, std::string> after;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(root.Path()))
            if (entry.is_regular_file())
                after[entry.path().string()] = ReadWholeFile(entry.path().string());
        EXPECT_EQ(after, before);
    }
}
