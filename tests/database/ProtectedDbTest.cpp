// The protected database that ships with the program: written from its
// table, read back by the catalogue.
#include "database/tools/ProtectedDbWriter.h"

#include "DatabaseFixtures.h"

#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "kq/file/KqFileRecord.h"
#include "kq/text/TXDFile.h"

#include <filesystem>
#include <map>
#include <fstream>
#include <memory>
#include <sstream>

using namespace dbtest;

namespace {

// The build passes the root of the source tree in as a string literal, and the table and the
// shipped files are read from there. The three strings are built from top to bottom, so kSource
// has to stay above the two that are made from it. The tests copy kShipped into a scratch folder
// before a DbMgr opens it.
const std::string kSource = PERLIX_SOURCE_DIR;
const std::string kTable = kSource + "/data/scotland_2012_2016.csv";
const std::string kShipped = kSource + "/data/protected";
// Names relative to kShipped: the descriptor, then each data file with its structure file. The
// byte comparison covers just these names, so a further file from the writer has to be added here
// to be compared.
const char *const kShippedFiles[] = {"protected.des", "mortality.txd", "mortality.kqs",
                                     "incidence.txd", "incidence.kqs"};

// The table's rows as cells by column name.
std::vector<std::map<std::string, std::string>> TableRows()
{
    // A table that cannot be opened gives no header and no rows, which the record counts compared
    // in the tests then show.
    std::ifstream in(kTable);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> header;
    std::stringstream head(line);
    // Cells are cut at every comma with no regard for quotes, so the table must not hold a comma
    // inside a cell.
    for (std::string cell; std::getline(head, cell, ',');)
        header.push_back(cell);
    std::vector<std::map<std::string, std::string>> rows;
    while (std::getline(in, line)) {
        std::map<std::string, std::string> row;
        std::stringstream cells(line);
        std::string cell;
        // The header decides which key a cell gets, so columns may move within the table as long
        // as they keep their names. Cells stay text, and the tests convert the numbers they
        // compare.
        for (const std::string &column : header) {
            std::getline(cells, cell, ',');
            row[column] = cell;
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(ProtectedDb, RegeneratesByteForByte)
{
    // The writer's output goes to a scratch folder and is held against the shipped files byte for
    // byte. A change to the table or to the writer's format therefore needs the files under
    // data/protected written again.
    ScratchDir scratch;
    ProtectedDbWriter::Write(kTable.c_str(), scratch.Path().c_str());
    for (const char *name : kShippedFiles) {
        EXPECT_EQ(ReadWholeFile(scratch / name), ReadWholeFile(kShipped + "/" + name)) << name;
    }
    // A table that does not exist must raise something. The wording is left open, since the test
    // asks just that the result differs from what MessageOf gives when nothing was raised.
    EXPECT_NE(MessageOf([&] {
                  ProtectedDbWriter::Write((scratch / "none.csv").c_str(), scratch.Path().c_str());
              }),
              "(nothing raised)");
}

TEST(ProtectedDb, OpensAsTheFirstProtectedDatabase)
{
    // The manager works on a copy, so anything an open writes beside the data stays out of the
    // source tree.
    ScratchDir scratch;
    std::filesystem::copy(kShipped, scratch.Path());
    DbMgr manager;
    manager.SetDbDir(0, scratch.Path().c_str());
    ASSERT_EQ(manager.GetNumDatabases(0), 1);
    // Databases are numbered from 1, while the variables and their values below are counted from
    // 0.
    TLMDatabase *db = manager.GetDatabase(0, 1);
    EXPECT_EQ(S(db->GetDbName()), "Scotland 2012-2016");
    EXPECT_EQ(db->GetNumCohortVariables(), 2);
    // Variable 0 is the sex with its 2 values and variable 1 the site with its 3.
    EXPECT_EQ(db->GetVariableFormatCount(0), 2);
    EXPECT_EQ(db->GetVariableFormatCount(1), 3);
    EXPECT_TRUE(db->GetDbIncludesIncidence());
    EXPECT_TRUE(db->IsOpenEnded(-1));
    EXPECT_FALSE(db->GetUsesRates());
    // The licence and the source of the data must stay named in the footnotes, whatever else their
    // text says.
    EXPECT_NE(S(db->GetFootnotes(false, -1)).find("Open Government Licence v3.0"),
              std::string::npos);
    EXPECT_NE(S(db->GetFootnotes(false, -1)).find("Human Mortality Database"), std::string::npos);

    // Every line of the table is a record of both files, in table order.
    std::vector<std::map<std::string, std::string>> rows = TableRows();
    KqString mortalityPath, incidencePath;
    db->GetFilePath(TLMDatabase::kMortalityFile, -1, mortalityPath, true);
    db->GetFilePath(TLMDatabase::kIncidenceFile, -1, incidencePath, true);
    TXDFile mortality(mortalityPath, KQIO_READ);
    TXDFile incidence(incidencePath, KQIO_READ);
    // These counts are asserted, not just expected, because the loop below uses one row number for
    // the table and for both files.
    ASSERT_EQ(mortality.GetNumRecords(), static_cast<int32_t>(rows.size()));
    ASSERT_EQ(incidence.GetNumRecords(), static_cast<int32_t>(rows.size()));
    std::unique_ptr<KqFileRecord> m(mortality.GetNewRecord());
    std::unique_ptr<KqFileRecord> i(incidence.GetNewRecord());
    for (size_t r = 0; r < rows.size(); ++r) {
        // Records count from 1 and table rows from 0, so rows[0] is compared with record 1 of both
        // files.
        mortality.GotoRecord(static_cast<int32_t>(r + 1), m.get());
        incidence.GotoRecord(static_cast<int32_t>(r + 1), i.get());
        auto &row = rows[r];
        // Fields are found by name, so this holds whatever order the structure files list them in.
        EXPECT_EQ(m->GetNumber(m->GetFieldNumber("Age")), std::stod(row["age_group_start"]));
        EXPECT_EQ(m->GetLong(m->GetFieldNumber("Cancer Mortality Count")),
                  std::stol(row["cancer_deaths"]));
        EXPECT_EQ(m->GetLong(m->GetFieldNumber("All Causes Mortality Count")),
                  std::stol(row["allcause_deaths"]));
        EXPECT_EQ(m->GetLong(m->GetFieldNumber("Mortality Population")),
                  std::stol(row["mortality_population"]));
        EXPECT_EQ(i->GetLong(i->GetFieldNumber("Cancer Incidence Count")),
                  std::stol(row["incidence_count"]));
        EXPECT_EQ(i->GetLong(i->GetFieldNumber("Incidence Population")),
                  std::stol(row["incidence_population"]));
        // Ties the order of the descriptor's values to the codes in the data: for a female row,
        // the key of value 1 must be the text of the number in that record's Sex field. Swapped
        // labels in the descriptor would show here even though all counts agree.
        int sex = row["sex"] == "male" ? 0 : 1;
        EXPECT_EQ(S(db->GetVariableKey(0, static_cast<int16_t>(sex))),
                  std::to_string(m->GetShort(m->GetFieldNumber("Sex"))));
    }
}

#if __has_include("kq/text/KqSearch.h")

#include "engine/OutputAgeStruct.h"
#include "engine/TResultMatrix.h"
#include "kq/core/KqIO.h"

#include <cmath>

// Headless, on the shipped database: every Sex x Site combination gives the
// table's rows; the data pass verification; the engine computes finite
// results with confidence limits for every combination that has data.
TEST(ProtectedDb, GivesTheTableRowsToTheEngine)
{
    ScratchDir scratch;
    std::filesystem::copy(kShipped, scratch.Path());
    DbMgr manager;
    manager.SetDbDir(0, scratch.Path().c_str());
    // The load comes first because GetDatabase(-1, -1) names no database and relies on one being
    // the current one.
    manager.LoadDatabase(0, 1, false);
    TLMDatabase *db = manager.GetDatabase(-1, -1);
    EXPECT_EQ(MessageOf([&] { manager.VerifyDatabase(db); }), "(nothing raised)");
    // The last age start is the smallest of the cohorts' largest age starts, the rule
    // RawDataTest.cpp works out by hand. A cohort that ended at 85 would pull it down to 85.
    EXPECT_EQ(manager.GetLastAgeStart(db), 90.0);

    std::vector<std::map<std::string, std::string>> table = TableRows();
    // The position in these two arrays doubles as the pick, so their order must be that of the
    // values in the descriptor.
    const char *sexes[] = {"male", "female"};
    const char *sites[] = {"all_cancers_excl_nmsc", "lung", "breast"};
    int found = 0;
    for (int16_t site = 0; site < 3; ++site) {
        for (int16_t sex = 0; sex < 2; ++sex) {
            // One pick for each cohort variable, in the order of the variables: sex first, then
            // site.
            KqVector<int16_t> picks;
            picks.push_back(sex);
            picks.push_back(site);
            KqString statement = db->GetSearchString(picks);
            bool dataFound = false;
            KqVector<RawDataStruct> rows;
            db->GetRawData(statement, &dataFound, &rows, -1);
            // The table filtered by hand, in table order. GetRawData gives rows in file order and
            // the files follow the table, so the two lists can be compared index by index without
            // sorting.
            std::vector<std::map<std::string, std::string>> expected;
            for (const auto &row : table) {
                if (row.at("sex") == sexes[sex] && row.at("site") == sites[site])
                    expected.push_back(row);
            }
            ASSERT_EQ(rows.size(), expected.size()) << sexes[sex] << " " << sites[site];
            EXPECT_EQ(dataFound, !expected.empty());
            for (size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(rows[i].age, std::stod(expected[i].at("age_group_start")));
                EXPECT_EQ(rows[i].incidenceCount, std::stol(expected[i].at("incidence_count")));
                EXPECT_EQ(rows[i].incidencePopulation,
                          std::stol(expected[i].at("incidence_population")));
                EXPECT_EQ(rows[i].cancerMortalityCount, std::stol(expected[i].at("cancer_deaths")));
                EXPECT_EQ(rows[i].allMortalityCount, std::stol(expected[i].at("allcause_deaths")));
                EXPECT_EQ(rows[i].mortalityPopulation,
                          std::stol(expected[i].at("mortality_population")));
            }
            // A combination without rows has nothing to calculate. It is left out of the count
            // that is checked at the end.
            if (!dataFound)
                continue;
            ++found;
            OutputAgeStruct ages;
            for (double age : {0.0, 20.0, 40.0, 60.0, 80.0})
                ages.outputAges.push_back(age);
            TResultMatrix matrix(ages, db, -1, statement);
            // The limits have to be switched on before Calculate, as the upper and lower values
            // are among those checked below.
            matrix.SetCalculateCI(true, 0.95);
            matrix.Calculate();
            ASSERT_TRUE(matrix.DataFound());
            // The row of the last output age and column 0 are left out of the check.
            for (int16_t r = 0; r + 1 < matrix.NumOutputAges(); ++r) {
                for (size_t c = 1; c < matrix.Results()[r].size(); ++c) {
                    const TResult &cell = matrix.Results()[r][static_cast<int32_t>(c)];
                    // No values are pinned here. isfinite refuses both a NaN and an infinity, such
                    // as a division by an empty denominator would leave.
                    for (double value :
                         {cell.numeratorDeveloping, cell.denominatorDeveloping, cell.numeratorDying,
                          cell.denominatorDying, cell.upperDeveloping, cell.lowerDeveloping,
                          cell.upperDying, cell.lowerDying})
                        EXPECT_TRUE(std::isfinite(value)) << r << " " << c;
                }
            }
        }
    }
    // Two sexes by three sites make 6 combinations, less one. The count also keeps the test from
    // passing with every combination skipped.
    EXPECT_EQ(found, 5); // male breast has no data
}

// Exported and imported again, the database gives every combination the
// same rows.
TEST(ProtectedDb, ExportAndImportKeepEveryRow)
{
    ScratchDir scratch;
    // Separate folders, so the import cannot meet the files it was exported from.
    std::filesystem::create_directories(scratch.Path() / "p");
    std::filesystem::create_directories(scratch.Path() / "u");
    std::filesystem::copy(kShipped, scratch.Path() / "p");
    DbMgr manager;
    manager.SetDbDir(0, (scratch / "p").c_str());
    manager.SetDbDir(1, (scratch / "u").c_str());
    std::string path = scratch / "all.lmd";
    manager.ExportDB(path.c_str(), KqVector<int32_t>(1, 0, 0));
    {
        // ImportDB goes on reading from where the file stands. The 16 bytes at its start, a short,
        // the name and another short are taken off here in that order, and leaving one out would
        // start the import at the wrong byte.
        KqIO file(path.c_str(), KQIO_READ);
        char magic[16];
        file.Read(magic, 16, true);
        file.ReadShort();
        KqString name;
        name.Read(file);
        file.ReadShort();
        manager.ImportDB(path.c_str(), file, 1, "Copy");
    }
    TLMDatabase *original = manager.GetDatabase(0, 1);
    TLMDatabase *copy = manager.GetDatabase(1, 1);
    for (int16_t site = 0; site < 3; ++site) {
        for (int16_t sex = 0; sex < 2; ++sex) {
            KqVector<int16_t> picks;
            picks.push_back(sex);
            picks.push_back(site);
            bool foundOriginal = false, foundCopy = false;
            KqVector<RawDataStruct> a, b;
            // Each database makes its own statement from the same picks, so the copy's descriptor
            // is tested along with its data.
            original->GetRawData(original->GetSearchString(picks), &foundOriginal, &a, -1);
            copy->GetRawData(copy->GetSearchString(picks), &foundCopy, &b, -1);
            // For male breast both must be false, and both lists are then empty.
            EXPECT_EQ(foundOriginal, foundCopy);
            ASSERT_EQ(a.size(), b.size());
            for (size_t i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i].age, b[i].age);
                EXPECT_EQ(a[i].incidenceCount, b[i].incidenceCount);
                EXPECT_EQ(a[i].mortalityPopulation, b[i].mortalityPopulation);
                EXPECT_EQ(a[i].allMortalityCount, b[i].allMortalityCount);
            }
        }
    }
}

#endif
