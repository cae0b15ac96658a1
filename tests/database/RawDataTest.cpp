// The rows of a cohort selection, read with the data library's search.
#include "DatabaseFixtures.h"

#if __has_include("kq/text/KqSearch.h")

#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "kq/core/KqNullProgress.h"
#include "kq/text/TXDFile.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <thread>

using namespace dbtest;

namespace {

// The descriptor most tests here start from. Despite its name it has two cohort variables, with
// two sexes and a single race. Tests change it by text: lines are inserted before the first
// "MortalityFile" and the line "2=Female" is cut out, so both must stay findable as they are
// written. A test then has Make write the data and open the result, names a cohort with Pick and
// reads it with Fetch.
constexpr const char *kOneVariable = "[Database1]\n"
                                     "Name=One\n"
                                     "NumberOfCovars=2\n"
                                     "CohortVariable1=Sex\n"
                                     "CohortVariable2=Race\n"
                                     "MortalityFile=m.txd\n"
                                     "[Format=D1_Sex]\n"
                                     "1=Male\n"
                                     "2=Female\n"
                                     "[Format=D1_Race]\n"
                                     "1=All\n";

// What one read left behind: its message, its flag and its rows. All three are kept even when the
// read raised, so a test can see how far it got. The default message is the one MessageOf gives
// when nothing was raised.
struct Fetched
{
    std::string error = "(nothing raised)";
    bool found = false;
    std::vector<RawDataStruct> rows;
};

// Building the statement happens inside the guarded call too, so an error from GetSearchString
// ends up in the result like one from the read itself.
Fetched Fetch(TLMDatabase *db, const KqVector<int16_t> &picks)
{
    Fetched result;
    KqVector<RawDataStruct> rows;
    // The flag starts as true on purpose: a test that expects false then proves that the read
    // cleared it, and not that it was never touched.
    result.found = true;
    result.error =
        MessageOf([&] { db->GetRawData(db->GetSearchString(picks), &result.found, &rows, -1); });
    result.rows.assign(rows.begin(), rows.end());
    return result;
}

// Picks are positions among a variable's values, counted from 0, and not the codes in the data.
// With kOneVariable, Pick(0, 0) is sex code 1 with race code 1, and Pick(1, 0) is sex code 2.
KqVector<int16_t> Pick(int16_t a, int16_t b)
{
    KqVector<int16_t> picks;
    picks.push_back(a);
    picks.push_back(b);
    return picks;
}

// The ages in the order the rows came, so that one comparison checks both the order and the number
// of rows.
std::vector<double> Ages(const Fetched &fetched)
{
    std::vector<double> ages;
    for (const RawDataStruct &row : fetched.rows)
        ages.push_back(row.age);
    return ages;
}

// Each call of Make writes the data files over those of the call before and opens the descriptor
// again, so one test can go through several databases in the same folder. Every one of them is
// database 1.
class RawData : public UserDbTest
{
protected:
    // A database over the given mortality rows (and incidence rows when
    // given), counts unless rates is set.
    TLMDatabase *Make(const std::vector<DataRow> &mortality, const std::vector<DataRow> *incidence,
                      bool rates = false)
    {
        std::string des = kOneVariable;
        if (incidence != nullptr) {
            // The inserted line does not itself contain "MortalityFile", so the search for
            // UsesRates below still finds the same place.
            des.insert(des.find("MortalityFile"), "IncidenceFile=i.txd\n");
            WriteDataFile(Dir() + "i.txd", true, rates, *incidence);
        }
        if (rates)
            des.insert(des.find("MortalityFile"), "UsesRates=true\n");
        // The data files are written before the descriptor is opened, with the same rates flag for
        // both, so that their fields fit what the descriptor says.
        WriteDataFile(Dir() + "m.txd", false, rates, mortality);
        Open(des);
        return Db(1);
    }
};

} // namespace

TEST_F(RawData, RowsInFileOrder)
{
    // A row is sex, race, age and three numbers, which in a mortality file are cancer deaths, all
    // deaths and population. The male ages stand as 5, then 0, and must come back that way: rows
    // are not sorted, and age 0 need not be first.
    TLMDatabase *db =
        Make({{2, 1, 0, 9, 9, 9}, {1, 1, 5, 3, 40, 900}, {1, 1, 0, 1, 20, 1000}}, nullptr);
    Fetched male = Fetch(db, Pick(0, 0));
    EXPECT_EQ(male.error, "(nothing raised)");
    EXPECT_TRUE(male.found);
    EXPECT_EQ(Ages(male), (std::vector<double>{5, 0}));
    EXPECT_EQ(male.rows[0].mortalityPopulation, 900);
    EXPECT_EQ(male.rows[1].cancerMortalityCount, 1);
    EXPECT_EQ(male.rows[1].allMortalityCount, 20);
    EXPECT_FALSE(db->GetDbIncludesIncidence());
    // Without an incidence file the incidence fields of a row stay at 0.
    EXPECT_EQ(male.rows[0].incidencePopulation, 0);
}

TEST_F(RawData, Tokens)
{
    // Each case is one male cohort and how its read must end. The row count tells when the read
    // stopped: a repeated age raises before its row is added, so ages 0, 85, 85 leave 2 rows,
    // while a missing age 0 is noticed after all 3 rows are in.
    struct Case
    {
        const char *what;
        std::vector<DataRow> rows;
        std::string error;
        // False in each of these cases, whether the read raised or just had no valid data, so the
        // flag alone does not tell an error from an empty cohort.
        bool found;
        size_t rowCount;
    } cases[] = {
        {"age twice",
         {{1, 1, 0, 1, 2, 10}, {1, 1, 85, 1, 2, 10}, {1, 1, 85, 1, 2, 10}},
         "#LM_DB_AGE_DEFINED_TWICE#85",
         false,
         2},
        {"age 2.5 twice",
         {{1, 1, 0, 1, 2, 10}, {1, 1, 2.5, 1, 2, 10}, {1, 1, 2.5, 1, 2, 10}},
         "#LM_DB_AGE_DEFINED_TWICE#2.5",
         false,
         2},
        {"no age zero",
         {{1, 1, 1, 1, 2, 10}, {1, 1, 5, 1, 2, 10}, {1, 1, 10, 1, 2, 10}},
         "#LM_DB_NOAGEZERO#",
         false,
         3},
        // A zero population is no data, not a missing age zero.
        {"zero population",
         {{1, 1, 1, 1, 2, 10}, {1, 1, 5, 1, 2, 0}, {1, 1, 10, 1, 2, 10}},
         "(nothing raised)",
         false,
         0},
        {"no records", {{2, 1, 0, 1, 2, 10}}, "(nothing raised)", false, 0},
    };
    for (const Case &c : cases) {
        TLMDatabase *db = Make(c.rows, nullptr);
        Fetched male = Fetch(db, Pick(0, 0));
        EXPECT_EQ(male.error, c.error) << c.what;
        EXPECT_EQ(male.found, c.found) << c.what;
        EXPECT_EQ(male.rows.size(), c.rowCount) << c.what;
    }
    // The database is still open when its file goes away, so the read itself has to notice the
    // missing file and name it with a token.
    std::filesystem::remove(scratch.Path() / "m.txd");
    EXPECT_EQ(Fetch(Db(1), Pick(0, 0)).error, "#LM_DBFILE_404#");
}

// Regression: incidence records were paired with mortality rows by
// position, and extra ones made rows without an age.
TEST_F(RawData, IncidencePairsByAge)
{
    std::vector<DataRow> mortality = {{1, 1, 0, 1, 20, 1000}, {1, 1, 5, 3, 40, 900}};
    // In an incidence row the first number is the cases and the second the population; the third
    // is not used. Age 5 stands first here, so pairing by position would give the row of age 0 the
    // 7 cases of age 5.
    std::vector<DataRow> reversed = {{1, 1, 5, 7, 800, 0}, {1, 1, 0, 2, 990, 0}};
    Fetched paired = Fetch(Make(mortality, &reversed), Pick(0, 0));
    ASSERT_EQ(paired.error, "(nothing raised)");
    EXPECT_TRUE(paired.found);
    // Rows keep the order of the mortality file, so rows[0] is age 0 with 2 cases among 990.
    EXPECT_EQ(paired.rows[0].incidenceCount, 2);
    EXPECT_EQ(paired.rows[0].incidencePopulation, 990);
    EXPECT_EQ(paired.rows[1].incidenceCount, 7);

    // Age 10 occurs in the incidence file alone. It must be refused by name and not become a row
    // of its own.
    std::vector<DataRow> extra = {{1, 1, 0, 2, 990, 0}, {1, 1, 5, 7, 800, 0}, {1, 1, 10, 1, 1, 0}};
    EXPECT_EQ(Fetch(Make(mortality, &extra), Pick(0, 0)).error,
              "The incidence data of the age group starting at 10 have no mortality data.");
    // The other way round: age 5 has deaths but no incidence record, and the message names the
    // mortality side.
    std::vector<DataRow> fewer = {{1, 1, 0, 2, 990, 0}};
    Fetched missing = Fetch(Make(mortality, &fewer), Pick(0, 0));
    EXPECT_EQ(missing.error, "The mortality data of the age group starting at 5 have no incidence "
                             "data.");
    EXPECT_FALSE(missing.found);

    // An incidence population of 0 makes the selection invalid; a database
    // without incidence never looks at it.
    std::vector<DataRow> zero = {{1, 1, 0, 2, 0, 0}, {1, 1, 5, 7, 800, 0}};
    // Nothing is raised for the population of 0, yet the whole cohort goes: the sound row of age 5
    // is dropped along with that of age 0.
    Fetched invalid = Fetch(Make(mortality, &zero), Pick(0, 0));
    EXPECT_FALSE(invalid.found);
    EXPECT_TRUE(invalid.rows.empty());

    std::filesystem::remove(scratch.Path() / "i.txd");
    // The mortality file is still there, so this token comes from the missing incidence file.
    EXPECT_EQ(Fetch(Db(1), Pick(0, 0)).error, "#LM_DBFILE_404#");
}

TEST_F(RawData, RatesGiveOtherCauses)
{
    // The rates in the file are per 1,000,000: 5000 is read as 0.005. Deaths from other causes are
    // all deaths less cancer deaths, so 12000 - 2000 = 10000 gives 0.010.
    std::vector<DataRow> incidence = {{1, 1, 0, 5000, 0, 0}};
    Fetched rates = Fetch(Make({{1, 1, 0, 2000, 12000, 0}}, &incidence, true), Pick(0, 0));
    ASSERT_EQ(rates.error, "(nothing raised)");
    ASSERT_EQ(rates.rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rates.rows[0].otherMortalityRate, 0.010);
    EXPECT_DOUBLE_EQ(rates.rows[0].incidenceRate, 0.005);
    // Rates carry no population, so a 0 here does not make the cohort invalid as it does with
    // counts.
    EXPECT_EQ(rates.rows[0].mortalityPopulation, 0);
}

// Regression: a data file without a field the database needs gave only the
// field's name as the whole message.
TEST_F(RawData, MissingFieldNamesTheFile)
{
    // Written by hand because Make gives the file and the descriptor the same rates flag. Here the
    // file holds counts while the descriptor asks for rates, and the mismatch must be reported
    // when the cohort is read.
    WriteDataFile(Dir() + "m.txd", false, false, {{1, 1, 0, 1, 2, 3}});
    std::string des = kOneVariable;
    des.insert(des.find("MortalityFile"), "UsesRates=true\n");
    Open(des);
    EXPECT_EQ(Fetch(Db(1), Pick(0, 0)).error,
              "The data file " + Dir() + "m.txd has no field \"All Causes Mortality Rate\".");
}

// Regression: a code holding a dash or a comma went bare into the
// statement and selected other records.
TEST_F(RawData, CodesWithPunctuationSelectExactly)
{
    // The site is a text field of 10 characters followed by four numbers of 5, which makes the
    // record length of 30. The line end is not counted in it.
    std::string structure = "[FileInfo]\r\nNumberOfFields=5\r\nRecordLength=30\r\n"
                            "[Field1]\r\nFieldName=Site\r\nType=A\r\nLength=10\r\nByteOffset=0\r\n"
                            "Index=1\r\n"
                            "[Field2]\r\nFieldName=Age\r\nType=N\r\nLength=5\r\nByteOffset=10\r\n"
                            "[Field3]\r\nFieldName=Cancer Mortality Count\r\nType=I\r\nLength=5\r\n"
                            "ByteOffset=15\r\n"
                            "[Field4]\r\nFieldName=All Causes Mortality Count\r\nType=I\r\n"
                            "Length=5\r\nByteOffset=20\r\n"
                            "[Field5]\r\nFieldName=Mortality Population\r\nType=I\r\nLength=5\r\n"
                            "ByteOffset=25\r\n";
    scratch.Write("s.kqs", structure);
    // Every record has its own cancer count, so the count tells which one was selected. Read as a
    // range, C18-C20 would also take in C18 and C20 with the counts 1 and 5; read as a list, "a,
    // b" would take in the record of "a" with 9.
    scratch.Write("s.txd", "C18       0    1    2    10   \r\n"
                           "C18-C20   0    3    4    10   \r\n"
                           "C20       0    5    6    10   \r\n"
                           "a, b      0    7    8    10   \r\n"
                           "a         0    9    9    10   \r\n");
    Open("[Database1]\nName=S\nNumberOfCovars=1\nCohortVariable1=Site\nMortalityFile=s.txd\n"
         "[Format=D1_Site]\nC18-C20=Colorectum\na, b=Pair\n");
    // The only variable is the site, and its values count in the order of the descriptor: 0 is
    // C18-C20 and 1 is the code with the comma.
    KqVector<int16_t> picks(1, 0, 0);
    Fetched range = Fetch(Db(1), picks);
    ASSERT_EQ(range.error, "(nothing raised)");
    ASSERT_EQ(range.rows.size(), 1u);
    EXPECT_EQ(range.rows[0].cancerMortalityCount, 3);
    picks[0] = 1;
    Fetched list = Fetch(Db(1), picks);
    ASSERT_EQ(list.rows.size(), 1u);
    EXPECT_EQ(list.rows[0].cancerMortalityCount, 7);
}

// Regression: an index file was trusted after its data file had changed.
TEST_F(RawData, StaleIndexIsRebuilt)
{
    TLMDatabase *db = Make({{1, 1, 0, 1, 2, 10}, {2, 1, 0, 3, 4, 10}}, nullptr);
    // This first read leaves the index behind that the changed data then contradicts.
    ASSERT_EQ(Fetch(db, Pick(0, 0)).rows.size(), 1u);
    // Gives the rewritten file a modification time that differs from the old one even where the
    // file system's clock is coarse.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The same two sexes with their places swapped. An index kept from before would still send the
    // male selection to the first record, now a female one with the count 1; the right answer is
    // 3.
    WriteDataFile(Dir() + "m.txd", false, false, {{2, 1, 0, 1, 2, 10}, {1, 1, 0, 3, 4, 10}});
    Fetched male = Fetch(db, Pick(0, 0));
    ASSERT_EQ(male.rows.size(), 1u);
    EXPECT_EQ(male.rows[0].cancerMortalityCount, 3);
}

// The version of the index files the catalogue writes.
constexpr int16_t kIndexFileVersion = 510;

// A damaged index file (newer than its data, so trusted at first) is built
// again without a word, and the rows are those of the data.
TEST_F(RawData, DamagedIndexIsRebuiltSilently)
{
    TLMDatabase *db = Make({{1, 1, 0, 1, 2, 10}, {2, 1, 0, 3, 4, 10}}, nullptr);
    {
        // The index files an earlier reading left.
        TXDFile file((Dir() + "m.txd").c_str(), KQIO_READ, nullptr, nullptr);
        KqNullProgress progress;
        file.VerifyIndexExists(false, progress, kIndexFileVersion);
    }
    const auto data = std::filesystem::last_write_time(Dir() + "m.txd");
    int damaged = 0;
    for (const auto &entry : std::filesystem::directory_iterator(Dir())) {
        const std::string name = entry.path().filename().string();
        // Index files are named after the data file with a number for an extension, so "m.0" picks
        // them out and leaves m.txd and the structure file alone.
        if (name.rfind("m.0", 0) != 0)
            continue;
        // The length is given because the text holds zero bytes; without it the string would end
        // at the first of them.
        WriteWholeFile(entry.path().string(), std::string("\x03\0\0\0\xFE\x01", 6));
        // One second newer than the data, so comparing times finds nothing wrong and only the
        // contents can give the damage away.
        std::filesystem::last_write_time(entry.path(), data + std::chrono::seconds(1));
        ++damaged;
    }
    // Without this the test would pass with no file damaged at all, for instance after a change to
    // how index files are named.
    ASSERT_GT(damaged, 0);
    Fetched male = Fetch(db, Pick(0, 0));
    EXPECT_EQ(male.error, "(nothing raised)");
    ASSERT_EQ(male.rows.size(), 1u);
    EXPECT_EQ(male.rows[0].cancerMortalityCount, 1);
}

// Reads keep a settled data file open for the next read: a change made to it
// since, whether it is saved anew beside and renamed or rewritten in place
// at the same size, is read all the same.
TEST_F(RawData, ReadsAgainADataFileChangedSinceTheLastRead)
{
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "rewritten in place" : "saved anew");
        // Starts each way of changing from the same database, with a cancer count of 1.
        TLMDatabase *db = Make({{1, 1, 0, 1, 2, 10}}, nullptr);
        // Written an hour ago, as a database in use was.
        auto anHourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        for (const auto &entry : std::filesystem::directory_iterator(scratch.Path()))
            std::filesystem::last_write_time(entry.path(), anHourAgo);
        // The second read is the one that can use what the first kept open. Using at(0) turns an
        // empty result into an exception instead of a read past the end.
        for (int read = 0; read < 2; ++read)
            ASSERT_EQ(Fetch(db, Pick(0, 0)).rows.at(0).cancerMortalityCount, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Each changed number has as many digits as the one it replaces, so the size of the file
        // cannot show the change.
        const std::vector<DataRow> changed = {{1, 1, 0, 7, 8, 10}};
        if (inPlace) {
            // Here the file keeps its name, its place and its size, which leaves its time and its
            // contents to tell the change.
            WriteDataFile(Dir() + "m.txd", false, false, changed);
        } else {
            WriteDataFile(Dir() + "new.txd", false, false, changed);
            // The rename puts another file under the old name. A handle still open on the former
            // file would go on giving the count 1.
            std::filesystem::rename(Dir() + "new.txd", Dir() + "m.txd");
        }
        Fetched after = Fetch(db, Pick(0, 0));
        ASSERT_EQ(after.rows.size(), 1u);
        EXPECT_EQ(after.rows[0].cancerMortalityCount, 7);
        EXPECT_EQ(after.rows[0].allMortalityCount, 8);
    }
}

// The verification of a database finds its last age start on its way: what
// a change made since leaves is found all the same, whether the data file
// is saved anew, rewritten in place at the same size, or the values are
// defined again.
TEST_F(RawData, TheLastAgeStartFollowsChangesMadeAfterVerification)
{
    // The last age start is the smaller of the two cohorts' largest ages: males reach 90 and
    // females 85, so it is 85 to begin with.
    const std::vector<DataRow> rows = {{1, 1, 0, 1, 2, 10},  {1, 1, 5, 1, 2, 10},
                                       {1, 1, 90, 1, 2, 10}, {2, 1, 0, 1, 2, 10},
                                       {2, 1, 5, 1, 2, 10},  {2, 1, 85, 1, 2, 10}};
    // Without age 85 the females end at 5, and the smaller of 90 and 5 is the 5 expected for the
    // file saved anew.
    auto without = [&](double age) {
        std::vector<DataRow> kept;
        for (const DataRow &row : rows)
            if (row.age != age)
                kept.push_back(row);
        return kept;
    };
    // Moving the females' 85 to 80 keeps the number of records and the width of the ages, so the
    // file stays the same size while the answer becomes 80.
    auto moved = [&](double from, double to) {
        std::vector<DataRow> changed = rows;
        for (DataRow &row : changed)
            if (row.age == from)
                row.age = to;
        return changed;
    };
    // With females no longer among the values, only the male cohort counts and the answer rises to
    // 90, although the data file is untouched.
    std::string maleOnly = kOneVariable;
    maleOnly.erase(maleOnly.find("2=Female\n"), std::strlen("2=Female\n"));
    struct Case
    {
        const char *what;
        // Whether the files are dated back before the verification. Where they are not, the change
        // can follow so closely that the file times hardly tell the two versions apart.
        bool settled;
        // Empty where nothing is to change; the loop tests for that before it calls.
        std::function<void()> change;
        double expected;
    };
    const Case cases[] = {
        {"nothing changed", true, nullptr, 85},
        {"saved anew", true,
         [&] {
             WriteDataFile(Dir() + "new.txd", false, false, without(85));
             std::filesystem::rename(Dir() + "new.txd", Dir() + "m.txd");
         },
         5},
        {"rewritten in place at the same size", true,
         [&] { WriteDataFile(Dir() + "m.txd", false, false, moved(85, 80)); }, 80},
        {"values defined again", true, [&] { Open(maleOnly); }, 90},
        {"changed just after it was written", false,
         [&] { WriteDataFile(Dir() + "m.txd", false, false, moved(85, 80)); }, 80},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Writes the data and the descriptor anew, which also undoes what the case before changed,
        // the cut descriptor included.
        TLMDatabase *db = Make(rows, nullptr);
        // Written an hour ago, as a database in use was; a change made since
        // leaves other times.
        auto settle = [&](std::chrono::minutes ago) {
            for (const auto &entry : std::filesystem::directory_iterator(scratch.Path()))
                std::filesystem::last_write_time(
                    entry.path(), std::filesystem::file_time_type::clock::now() - ago);
        };
        if (c.settled)
            settle(std::chrono::minutes(60));
        manager.VerifyDatabase(db);
        // Pins the answer before the change, so a case cannot pass because the value was never
        // worked out.
        ASSERT_EQ(manager.GetLastAgeStart(db), 85);
        if (c.change) {
            c.change();
            // Half an hour ago is still long past, but differs from the hour set before, as a real
            // change would.
            if (c.settled)
                settle(std::chrono::minutes(30));
        }
        // Db(1) is asked for again because one of the changes opens the descriptor anew, after
        // which the pointer from Make may no longer be the database.
        EXPECT_EQ(manager.GetLastAgeStart(Db(1)), c.expected);
    }
}

// GetRawData on random databases against a plain loop over the same rows.
TEST_F(RawData, MatchesAPlainLoop)
{
    // A fixed seed, so that a round that fails can be run again with the same data.
    std::mt19937 random(2026);
    for (int round = 0; round < 25; ++round) {
        int sexes = 1 + static_cast<int>(random() % 3);
        int races = 1 + static_cast<int>(random() % 3);
        std::vector<DataRow> mortality, incidence;
        for (int s = 1; s <= sexes; ++s) {
            for (int r = 1; r <= races; ++r) {
                int groups = static_cast<int>(random() % 5); // 0: a cohort without records
                for (int g = 0; g < groups; ++g) {
                    // The numbers are drawn inside one another: cancer deaths are at most all
                    // deaths, and these at most the population, which is at least 1. With ages
                    // starting at 0 every database is valid, so any message below is a failure.
                    long population = 1 + static_cast<long>(random() % 10000);
                    long all = static_cast<long>(random() % (population + 1));
                    long cancer = static_cast<long>(random() % (all + 1));
                    mortality.push_back({s, r, g * 5.0, cancer, all, population});
                    long atRisk = 1 + static_cast<long>(random() % 10000);
                    incidence.push_back(
                        {s, r, g * 5.0, static_cast<long>(random() % atRisk), atRisk, 0});
                }
            }
        }
        // The two files are shuffled apart from each other, so records of the same age rarely
        // share a position and pairing by position would be caught.
        std::shuffle(mortality.begin(), mortality.end(), random);
        std::shuffle(incidence.begin(), incidence.end(), random);
        // The incidence file is written either way. When the descriptor does not name it, its
        // numbers must not reach the rows.
        bool withIncidence = random() % 2 == 0;
        std::string des = "[Database1]\nName=R\nNumberOfCovars=2\nCohortVariable1=Sex\n"
                          "CohortVariable2=Race\nMortalityFile=m.txd\n";
        if (withIncidence)
            des += "IncidenceFile=i.txd\n";
        des += "[Format=D1_Sex]\n";
        for (int s = 1; s <= sexes; ++s)
            des += std::to_string(s) + "=s" + std::to_string(s) + "\n";
        des += "[Format=D1_Race]\n";
        for (int r = 1; r <= races; ++r)
            des += std::to_string(r) + "=r" + std::to_string(r) + "\n";
        WriteDataFile(Dir() + "m.txd", false, false, mortality);
        WriteDataFile(Dir() + "i.txd", true, false, incidence);
        // Index files of the round before are removed, since every round uses the same file names.
        // They are known by an extension of a dot and three characters that begins with a digit.
        for (const auto &entry : std::filesystem::directory_iterator(scratch.Path())) {
            std::string extension = entry.path().extension().string();
            if (extension.size() == 4 && std::isdigit(static_cast<unsigned char>(extension[1])))
                std::filesystem::remove(entry.path());
        }
        Open(des);
        for (int s = 1; s <= sexes; ++s) {
            for (int r = 1; r <= races; ++r) {
                // Goes through the shuffled mortality rows in their order, which is the order the
                // rows must come back in.
                std::vector<RawDataStruct> expected;
                for (const DataRow &row : mortality) {
                    if (row.sex != s || row.race != r)
                        continue;
                    // Fields not set here keep the defaults of the struct, so without incidence
                    // both sides must agree on the untouched values.
                    RawDataStruct out;
                    out.age = row.age;
                    out.cancerMortalityCount = static_cast<int32_t>(row.first);
                    out.allMortalityCount = static_cast<int32_t>(row.second);
                    out.mortalityPopulation = static_cast<int32_t>(row.third);
                    for (const DataRow &cases : incidence) {
                        if (withIncidence && cases.sex == s && cases.race == r &&
                            cases.age == row.age) {
                            out.incidenceCount = static_cast<int32_t>(cases.first);
                            out.incidencePopulation = static_cast<int32_t>(cases.second);
                        }
                    }
                    expected.push_back(out);
                }
                // Codes in the data start at 1 and picks at 0, so s = 2 is pick 1.
                Fetched got =
                    Fetch(Db(1), Pick(static_cast<int16_t>(s - 1), static_cast<int16_t>(r - 1)));
                ASSERT_EQ(got.error, "(nothing raised)");
                EXPECT_EQ(got.found, !expected.empty());
                ASSERT_EQ(got.rows.size(), expected.size()) << round << " " << s << " " << r;
                for (size_t i = 0; i < expected.size(); ++i) {
                    EXPECT_EQ(got.rows[i].age, expected[i].age);
                    EXPECT_EQ(got.rows[i].cancerMortalityCount, expected[i].cancerMortalityCount);
                    EXPECT_EQ(got.rows[i].allMortalityCount, expected[i].allMortalityCount);
                    EXPECT_EQ(got.rows[i].mortalityPopulation, expected[i].mortalityPopulation);
                    EXPECT_EQ(got.rows[i].incidenceCount, expected[i].incidenceCount);
                    EXPECT_EQ(got.rows[i].incidencePopulation, expected[i].incidencePopulation);
                }
            }
        }
    }
}

// Loading a database reads its files once for all combinations of values.
// On random databases, sound and damaged, it must give what searching for
// each combination on its own gives: the same combinations with the same
// rows, the same verification message and the same last age start.
TEST_F(RawData, AllCombinationsAtOnceMatchSearchingEachAlone)
{
    std::mt19937 random(7);
    // A number from 0 to n - 1; n must be above 0, which is why pick(groups) below is called only
    // inside the loop over the groups.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    int soundSeen = 0, damagedSeen = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        int sexes = 1 + pick(3);
        int races = 1 + pick(3);
        std::vector<DataRow> mortality, incidence;
        // A third of the databases have damage of every kind the checks
        // look for: counts out of order, a population of 0, an age twice or
        // no age 0, incidence without mortality or the other way round.
        bool damaged = pick(3) == 0;
        // True about once in the given odds, and only for a damaged database. A sound one stops at
        // the first test and draws no number for it.
        auto fault = [&](int odds) { return damaged && pick(odds) == 0; };
        // Codes one past the values belong to no combination.
        for (int s = 1; s <= sexes + 1; ++s) {
            for (int r = 1; r <= races; ++r) {
                int groups = pick(4);
                for (int g = 0; g < groups; ++g) {
                    long population = fault(8) ? 0 : 1 + pick(1000);
                    // Either one death more than there are people, or a number from 0 to the
                    // population. The cancer deaths are drawn against all deaths in the same way.
                    long all = fault(4) ? population + 1 : pick(static_cast<int>(population) + 1);
                    long cancer = fault(4) ? all + 1 : pick(static_cast<int>(all) + 1);
                    // The first fault draws the age again among the group's ages, which may repeat
                    // one already used. The second adds its true as 1: age 0 becomes 1, leaving
                    // the cohort without an age 0, and age 5 becomes 6.
                    double age = fault(10) ? 5.0 * pick(groups) : 5.0 * g + fault(6);
                    mortality.push_back({s, r, age, cancer, all, population});
                    // Leaves out the incidence record of this age now and then, so that a
                    // mortality record stands alone. For a sound database every record gets its
                    // partner.
                    if (!fault(6)) {
                        long atRisk = 1 + pick(1000);
                        incidence.push_back(
                            {s, r, age, pick(static_cast<int>(atRisk) + 1), atRisk, 0});
                    }
                }
            }
        }
        std::shuffle(mortality.begin(), mortality.end(), random);
        std::shuffle(incidence.begin(), incidence.end(), random);
        bool withIncidence = pick(2) == 0;
        bool rates = pick(4) == 0;
        std::string des = "[Database1]\nName=R\nNumberOfCovars=2\nCohortVariable1=Sex\n"
                          "CohortVariable2=Race\nMortalityFile=m.txd\n";
        if (withIncidence)
            des += "IncidenceFile=i.txd\n";
        if (rates)
            des += "UsesRates=true\n";
        des += "[Format=D1_Sex]\n";
        for (int s = 1; s <= sexes; ++s)
            des += std::to_string(s) + "=s" + std::to_string(s) + "\n";
        // A second code of the same number selects the same records.
        if (pick(4) == 0)
            des += "01=again\n";
        des += "[Format=D1_Race]\n";
        for (int r = 1; r <= races; ++r)
            des += std::to_string(r) + "=r" + std::to_string(r) + "\n";
        WriteDataFile(Dir() + "m.txd", false, rates, mortality);
        WriteDataFile(Dir() + "i.txd", true, rates, incidence);
        for (const auto &entry : std::filesystem::directory_iterator(scratch.Path())) {
            std::string extension = entry.path().extension().string();
            if (extension.size() == 4 && std::isdigit(static_cast<unsigned char>(extension[1])))
                std::filesystem::remove(entry.path());
        }
        Open(des);
        TLMDatabase *db = Db(1);

        // Each combination alone, in the odometer's order: the first
        // variable turns fastest.
        std::vector<std::vector<int16_t>> withRecords;
        // Results keyed by their picks, to be looked up when the same combination comes by in the
        // pass over all of them.
        std::map<std::vector<int16_t>, Fetched> alone;
        // Two first failures are kept apart: that of the verification, which also checks the
        // numbers, and that of merely reading the rows, which is what finding the last age start
        // runs into.
        std::string firstFailure = "(nothing raised)";
        std::string firstRowsFailure = "(nothing raised)";
        double lastAgeStart = 0.0;
        // Asked of the database and not taken from sexes, because the extra code 01 adds a value.
        int16_t values[2] = {db->GetVariableFormatCount(0), db->GetVariableFormatCount(1)};
        for (int16_t r = 0; r < values[1]; ++r) {
            for (int16_t s = 0; s < values[0]; ++s) {
                Fetched &got = alone[{s, r}];
                KqVector<RawDataStruct> rows;
                got.error = MessageOf(
                    [&] { db->GetRawRows(db->GetSearchString(Pick(s, r)), &got.found, &rows, 0); });
                got.rows.assign(rows.begin(), rows.end());
                // A combination whose read raises has records too, so the pass over all
                // combinations must visit it even though no rows came back.
                if (!rows.empty() || got.error != "(nothing raised)")
                    withRecords.push_back({s, r});
                // Only the first failure counts, as VerifyDatabase is expected to report a single
                // cohort. The heading it puts before the message is added here.
                if (firstFailure == "(nothing raised)") {
                    std::string message = MessageOf(
                        [&] { manager.VerifyCohort(db->GetSearchString(Pick(s, r)), db); });
                    if (message != "(nothing raised)")
                        firstFailure = "The selected database is not valid.\r\n\r\n" + message;
                }
                if (firstRowsFailure == "(nothing raised)")
                    firstRowsFailure = got.error;
                // Takes the smallest of the cohorts' largest ages, with 0 standing for none yet:
                // largest ages of 10 and then 5 give 5. Cohorts without valid data are passed
                // over, and nothing more is gathered after a failure, when there is no age to
                // compare.
                if (firstRowsFailure == "(nothing raised)" && got.found) {
                    double largest = 0.0;
                    for (const RawDataStruct &row : got.rows)
                        largest = std::max(largest, row.age);
                    lastAgeStart = lastAgeStart > 0.0 ? std::min(lastAgeStart, largest) : largest;
                }
            }
        }

        // Kept in the order of the visits, so the comparison with withRecords checks the order as
        // well as the set.
        std::vector<std::vector<int16_t>> visited;
        db->ForEachCombinationRows(
            0, [&](const KqVector<int16_t> &combination, const TLMDatabase::RowsReader &read) {
                visited.emplace_back(combination.begin(), combination.end());
                Fetched got;
                KqVector<RawDataStruct> rows;
                // The rows are read when the callback asks for them, so an error is caught here
                // for this one combination and the pass goes on to the next.
                got.error = MessageOf([&] { read(&got.found, &rows); });
                const Fetched &expected = alone[visited.back()];
                EXPECT_EQ(got.error, expected.error);
                EXPECT_EQ(got.found, expected.found);
                // Inside the callback a failed assertion leaves only this call; the remaining
                // combinations are still visited.
                ASSERT_EQ(rows.size(), expected.rows.size());
                for (size_t i = 0; i < rows.size(); ++i) {
                    const RawDataStruct &a = rows.at(i);
                    const RawDataStruct &b = expected.rows[i];
                    EXPECT_EQ(a.age, b.age);
                    EXPECT_EQ(a.cancerMortalityCount, b.cancerMortalityCount);
                    EXPECT_EQ(a.allMortalityCount, b.allMortalityCount);
                    EXPECT_EQ(a.mortalityPopulation, b.mortalityPopulation);
                    EXPECT_EQ(a.incidenceCount, b.incidenceCount);
                    EXPECT_EQ(a.incidencePopulation, b.incidencePopulation);
                    // Compared exactly, without a tolerance: both ways must arrive at the very
                    // same numbers from the same records.
                    EXPECT_EQ(a.cancerMortalityRate, b.cancerMortalityRate);
                    EXPECT_EQ(a.allMortalityRate, b.allMortalityRate);
                    EXPECT_EQ(a.incidenceRate, b.incidenceRate);
                }
            });
        EXPECT_EQ(visited, withRecords);
        EXPECT_EQ(MessageOf([&] { manager.VerifyDatabase(db); }), firstFailure);
        // The condition chooses which counter goes up. It goes by the verdict and not by the
        // damaged flag, since a database marked for damage may have drawn none.
        ++(firstFailure == "(nothing raised)" ? soundSeen : damagedSeen);
        // No age start is negative, so a value that was never assigned cannot pass for an answer.
        double got = -1.0;
        EXPECT_EQ(MessageOf([&] { got = manager.GetLastAgeStart(db); }), firstRowsFailure);
        if (firstRowsFailure == "(nothing raised)") {
            EXPECT_EQ(got, lastAgeStart);
        }
    }
    // Both kinds of database were met.
    EXPECT_GT(soundSeen, 5);
    EXPECT_GT(damagedSeen, 5);
}

// Loading groups each variable's records by value from the index of its
// field, where the search would use that index. For every kind of field and
// code the combinations visited, their rows and any error must be those of
// searching for each value on its own: codes that compare equal (letter
// case, leading zeros), codes no record holds, a code longer than the
// field, a code the field cannot hold, and fields the grouping leaves to
// the search (not indexed, decimal numbers).
TEST_F(RawData, GroupingByValueMatchesSearchingEachValue)
{
    // A case is one field type with the texts its records hold and the codes the descriptor lists.
    // Neither the expected rows nor any error are written out, as the search for each code on its
    // own supplies them.
    struct Case
    {
        const char *what;
        const char *type;
        bool indexed;
        // The text as it stands in the file, one entry for each record; spaces and leading zeros
        // are part of the case.
        std::vector<const char *> fieldTexts;
        std::vector<const char *> codes;
    } cases[] = {
        {"short, leading zeros and signs",
         "S",
         true,
         {"1", "01", " 2", "-1", "5", "3"},
         {"1", "01", "2", "-1", "4"}},
        {"long", "I", true, {"7", "007", "-70000", "8"}, {"7", "-70000", "9"}},
        {"unsigned short", "U", true, {"1", "65535", "2"}, {"65535", "1"}},
        {"unsigned long", "W", true, {"1", "100000", "2"}, {"100000", "2"}},
        {"text, letter case and length",
         "A",
         true,
         {"ab", "AB", "Ab c", "abcdef", "x"},
         {"ab", "AB", "ab c", "abcdefg", "X", "y"}},
        {"text without an index", "A", false, {"ab", "AB", "x"}, {"AB", "x"}},
        {"decimal number", "N", true, {"1", "1.0", "2.5"}, {"1", "2.5"}},
        {"a code that is no number", "S", true, {"1", "2"}, {"1", "x"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The code takes 6 characters and four numbers of 5 follow, 26 in all. Only the type and
        // the index setting change from case to case, so "abcdef" just fills the field and the
        // code "abcdefg" is one too long for it.
        scratch.Write("g.kqs",
                      std::string("[FileInfo]\r\nNumberOfFields=5\r\nRecordLength=26\r\n"
                                  "[Field1]\r\nFieldName=Code\r\nType=") +
                          c.type +
                          "\r\nLength=6\r\nByteOffset=0\r\nIndex=" + (c.indexed ? "1" : "0") +
                          "\r\n"
                          "[Field2]\r\nFieldName=Age\r\nType=N\r\nLength=5\r\nByteOffset=6\r\n"
                          "[Field3]\r\nFieldName=Cancer Mortality Count\r\nType=I\r\n"
                          "Length=5\r\nByteOffset=11\r\n"
                          "[Field4]\r\nFieldName=All Causes Mortality Count\r\nType=I\r\n"
                          "Length=5\r\nByteOffset=16\r\n"
                          "[Field5]\r\nFieldName=Mortality Population\r\nType=I\r\n"
                          "Length=5\r\nByteOffset=21\r\n");
        // Each record its own age and cancer count, so that rows tell
        // records apart; no population, so that no cohort needs an age 0.
        std::string data;
        for (size_t r = 0; r < c.fieldTexts.size(); ++r) {
            char line[40];
            // Record r gets the age 5r and the cancer count r, so the third record has age 10 and
            // count 2. The lists of counts compared below are thus lists of record numbers.
            std::snprintf(line, sizeof line, "%-6s%-5d%-5d50   0    \r\n", c.fieldTexts[r],
                          static_cast<int>(r) * 5, static_cast<int>(r));
            data += line;
        }
        scratch.Write("g.txd", data);
        // All cases share the name g.txd, so an index built for the field type of the case before
        // must not be met here.
        for (const auto &entry : std::filesystem::directory_iterator(scratch.Path())) {
            std::string extension = entry.path().extension().string();
            if (extension.size() == 4 && std::isdigit(static_cast<unsigned char>(extension[1])))
                std::filesystem::remove(entry.path());
        }
        std::string des = "[Database1]\nName=G\nNumberOfCovars=1\nCohortVariable1=Code\n"
                          "MortalityFile=g.txd\n[Format=D1_Code]\n";
        // The place of a code in this list becomes its pick below. Codes that compare equal, such
        // as 1 and 01, stay separate values.
        for (const char *code : c.codes)
            des += std::string(code) + "=label " + code + "\n";
        Open(des);
        TLMDatabase *db = Db(1);

        std::map<std::vector<int16_t>, Fetched> alone;
        std::string searchError = "(nothing raised)";
        for (int16_t j = 0; j < db->GetVariableFormatCount(0); ++j) {
            KqVector<int16_t> picks(1, 0, 0);
            picks[0] = j;
            Fetched got;
            KqVector<RawDataStruct> rows;
            got.error = MessageOf(
                [&] { db->GetRawRows(db->GetSearchString(picks), &got.found, &rows, 0); });
            got.rows.assign(rows.begin(), rows.end());
            // Keeps the first error only, to be looked for in what the grouping raises.
            if (searchError == "(nothing raised)")
                searchError = got.error;
            // Codes without records are left out, since the pass over all combinations is to skip
            // them.
            if (!rows.empty())
                alone[{j}] = got;
        }
        std::map<std::vector<int16_t>, std::vector<int32_t>> grouped;
        // The whole pass is guarded and not just the reading, since a code the field cannot hold
        // may raise before any combination is handed out.
        std::string groupError = MessageOf([&] {
            db->ForEachCombinationRows(
                0, [&](const KqVector<int16_t> &combination, const TLMDatabase::RowsReader &read) {
                    bool found = false;
                    KqVector<RawDataStruct> rows;
                    read(&found, &rows);
                    // The entry is made before any row is added. A combination visited without
                    // rows therefore shows up with an empty list and fails the comparison, as
                    // searched has no such entry.
                    std::vector<int32_t> &counts =
                        grouped[std::vector<int16_t>(combination.begin(), combination.end())];
                    for (const RawDataStruct &row : rows)
                        counts.push_back(row.cancerMortalityCount);
                });
        });
        if (searchError != "(nothing raised)") {
            // A statement the search refuses: the grouping raises what the
            // search raised.
            EXPECT_NE(groupError.find(searchError.substr(0, searchError.find('\n'))),
                      std::string::npos)
                << groupError;
            // With an error there is nothing more to compare. Only the first line of the search's
            // message had to be found, so the grouping may put other text around it.
            continue;
        }
        EXPECT_EQ(groupError, "(nothing raised)");
        // Reduces the single searches to the same shape as grouped, so one comparison covers which
        // combinations have rows, which records they hold and in what order.
        std::map<std::vector<int16_t>, std::vector<int32_t>> searched;
        for (const auto &[combination, fetched] : alone)
            for (const RawDataStruct &row : fetched.rows)
                searched[combination].push_back(row.cancerMortalityCount);
        EXPECT_EQ(grouped, searched);
    }
}

#endif
