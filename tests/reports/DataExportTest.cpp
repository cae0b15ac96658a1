// The data export's three files: byte for byte against the checked-in files
// under golden/ for a two-variable database in every export type and three
// layouts (run with PERLIX_UPDATE_GOLDEN=1 to write them anew after a
// deliberate change, and read the difference); the age labels and codes of
// uneven ages; the writers' refusals and failures; and, on the shipped
// database, the data file read back against the reports' own values.
#include "ReportFixtures.h"
#include "database/OutputFormat.h"
#include "tests/support/FaultSweep.h"

#include "kq/core/KqException.h"
#include "kq/core/KqWriteBeside.h"
#include "platform/os/testing/OsFault.h"
#include "reports/AgeConditionalReport.h"
#include "reports/DataExport.h"
#include "reports/LifeTableReport.h"
#include "reports/ReportMgr.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace reports_test;

namespace {

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Split(const std::string &text, const std::string &delimiter)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(delimiter, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + delimiter.size();
    }
}

// Two cohort variables with codes and labels; "Cancer Site" has a blank in
// its name and a comma in one label.
class ExportDatabase : public FakeDatabase
{
public:
    ExportDatabase()
    {
        name = "Export Test Database";
        variables = {"Sex", "Cancer Site"};
    }
    std::vector<std::vector<std::pair<std::string, std::string>>> values{
        {{"1", "Male"}, {"2", "Female"}},
        {{"10", "Lung, Bronchus"}, {"20", "All Sites"}, {"30", "Colon"}}};
    int keyCallsBeforeFailure = -1; // fails the call after this many
    int16_t cohorts = 0;            // of a sensitivity-analysis database

    int16_t GetNumCohorts() override { return cohorts; }

    int16_t GetVariableFormatCount(int16_t v) override
    {
        return static_cast<int16_t>(values.at(static_cast<size_t>(v)).size());
    }
    KqString GetVariableKey(int16_t v, int16_t j) override
    {
        if (keyCallsBeforeFailure == 0)
            throw KqException("%s", "TLMDatabase", 0, "The disk went away.");
        if (keyCallsBeforeFailure > 0)
            --keyCallsBeforeFailure;
        return KqString(values.at(static_cast<size_t>(v)).at(static_cast<size_t>(j)).first.c_str());
    }
    KqString GetVariableValue(int16_t v, int16_t j) override
    {
        return KqString(
            values.at(static_cast<size_t>(v)).at(static_cast<size_t>(j)).second.c_str());
    }
};

// Both sexes of two sites, Sex moving fastest: four combinations; the last
// has no data. One cell's estimate is undefined and one is 0.
class DataExportFixture : public ::testing::Test
{
protected:
    DataExportFixture() : manager(&database)
    {
        manager.GetSelection().push_back(KqVector<bool>(2, 0, true));
        KqVector<bool> sites(3, 0, false);
        sites[0] = true;
        sites[2] = true;
        manager.GetSelection().push_back(sites);
        for (int c = 0; c < 4; ++c) {
            MatrixShape shape;
            shape.ages = ages;
            shape.ci = true;
            shape.dataFound = c != 3;
            matrices.push_back(MakeMatrix(database, shape));
        }
        // An undefined estimate (0 to 85 dying) and a probability of 0 (50
        // to 85 developing) in the first combination.
        TResultMatrixEdit::Results(*matrices[0])[0][2].numeratorDying = kUndefinedEstimate;
        TResultMatrixEdit::Results(*matrices[0])[1][1].numeratorDeveloping = 0.0;
        for (double age : ages)
            outputAges.push_back(age);
    }

    std::vector<const TResultMatrix *> View() const
    {
        std::vector<const TResultMatrix *> view;
        for (const auto &m : matrices)
            view.push_back(m.get());
        return view;
    }
    DataExport Make(DataExportType type, int16_t format)
    {
        DataExport exporter(&manager, &database, View(), format, type);
        exporter.outputAges = outputAges;
        exporter.lastIntervalOpen = true;
        exporter.ciFlag = 0.5;
        exporter.dataFileName = (scratch.Path() / "export.txt").string().c_str();
        exporter.dictionaryFileName = (scratch.Path() / "export.dic").string().c_str();
        exporter.sasFileName = (scratch.Path() / "export.sas").string().c_str();
        return exporter;
    }
    static std::string Data(DataExport &exporter)
    {
        std::string text;
        exporter.WriteData([&](const std::string &lines) { text += lines; });
        return text;
    }

    std::vector<double> ages{0, 50, 85, 1000000};
    KqVector<double> outputAges;
    ExportDatabase database;
    FakeDbMgr manager;
    std::vector<std::unique_ptr<TResultMatrix>> matrices;
    ScratchDir scratch;
};

struct Layout
{
    const char *name;
    int16_t format;
    ExportSettings settings;
};

ExportSettings Settings(int16_t byVar, const char *fd, const char *ld, const char *mv, bool flags,
                        bool noThousands, bool names, bool quotes)
{
    ExportSettings s;
    s.byVarFormat = byVar;
    s.fieldDelimiter = fd;
    s.lineDelimiter = ld;
    s.missingValue = mv;
    s.flagsIncluded = flags;
    s.removeThousands = noThousands;
    s.outputVarNames = names;
    s.encloseInQuotes = quotes;
    return s;
}

const Layout kLayouts[] = {
    // Codes, tab, CR LF, flags, "1 in Number".
    {"numeric", 3, Settings(0, "\t", "\r\n", " ", true, false, true, false)},
    // Labels, comma, LF, quoting: labels and counts holding a comma quoted.
    {"labels", 5, Settings(2, ",", "\n", ".", true, false, true, true)},
    // Labels always quoted, blank delimiter, no thousands separators.
    {"quoted", 1, Settings(1, " ", "\n", ".", false, true, false, true)},
};

TEST_F(DataExportFixture, FilesMatchTheirGoldenCopies)
{
    bool update = std::getenv("PERLIX_UPDATE_GOLDEN") != nullptr;
    for (const Layout &layout : kLayouts) {
        for (DataExportType type :
             {kExportLifeTable, kExportAgeConditional, kExportIntermediateResults}) {
            SCOPED_TRACE(std::string(layout.name) + " type " + std::to_string(type));
            DataExport exporter = Make(type, layout.format);
            exporter.settings = layout.settings;
            exporter.CreateDictionaryFile();
            exporter.CreateSASFile();
            exporter.ExportReports();
            for (const char *extension : {"txt", "dic", "sas"}) {
                std::string written = ReadFile((scratch.Path() / "export.").string() + extension);
                // The dictionary names the data file with its directory.
                std::string directory = scratch.Path().string();
                for (size_t at; (at = written.find(directory)) != std::string::npos;)
                    written.replace(at, directory.size(), "SCRATCH");
                std::string path = std::string(PERLIX_REPORTS_GOLDEN_DIR) + "/export_" +
                                   layout.name + "_type" + std::to_string(type) + "." + extension;
                if (update)
                    std::ofstream(path, std::ios::binary) << written;
                EXPECT_EQ(written, ReadFile(path)) << path;
            }
            // Nothing is left beside the three files.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Path()),
                                    std::filesystem::directory_iterator()),
                      3);
        }
    }
}

// Lines of the files above that show each rule on its own.
TEST_F(DataExportFixture, ShowsTheRulesOfEachField)
{
    struct Case
    {
        const char *name;
        int16_t type;
        int layout;
        const char *line;
    };
    const Case cases[] = {
        {"the open last row: everyone left dies in it", 0, 0,
         "0\t0\t1\t10\t2\t9,000,000\t150,000\t8,850,000\t0.02750000\t0.97250000\t1.00000000\r\n"},
        {"open life-table label", 0, 1, "Life Table,Developing,Male,\"Lung, Bronchus\",Age >= 85,"},
        {"open intermediate label", 2, 1, "Intermediate Results,Dying,Male,Colon,Age > 85,"},
        {"open end age", 1, 1, "Age Conditional,Dying,Male,Colon,\"50\",\"85+\","},
        {"undefined estimate has no flag", 1, 0, "1\t1\t1\t10\t0\t2\t^\t89\t73\r\n"},
        {"1 in N of 0 is the missing value", 1, 0, "1\t0\t1\t10\t1\t2\t \t138\t46\r\n"},
        {"no data: missing values", 0, 1,
         "Life Table,Dying,Female,Colon,0 <= Age < 50,.,.,.,.,.,.\n"},
        {"no data with limits", 1, 1, "Age Conditional,Dying,Female,Colon,\"0\",\"85+\",.,.,.\n"},
        {"counts with commas quoted, others not", 0, 1, ",\"9,500,000\",0,\"500,000\",0.0125"},
        {"blank delimiter quotes both names", 0, 2,
         "\"Life Table\" \"Developing\" \"Male\" \"Lung, Bronchus\" \"Age >= 85\" 9000000 "},
        {"flagged percentage", 1, 1, "\"50\",\"85+\",*2.89%,1.45,4.34\n"},
        {"unflagged percentage", 1, 1, "\"0\",\"50\",1.25,1.13,1.38\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DataExport exporter = Make(static_cast<DataExportType>(c.type), kLayouts[c.layout].format);
        exporter.settings = kLayouts[c.layout].settings;
        EXPECT_NE(Data(exporter).find(c.line), std::string::npos) << Data(exporter);
    }
}

// Ages that do not step evenly from 0 and need a decimal: the codes of the
// age fields name the ages themselves, and labels keep their fractions.
TEST_F(DataExportFixture, AgeCodesAndLabelsAreTheAgesThemselves)
{
    std::vector<double> uneven{0, 0.5, 20, 62.5, 1000000};
    matrices.clear();
    MatrixShape shape;
    shape.ages = uneven;
    matrices.push_back(MakeMatrix(database, shape));
    outputAges.clear();
    for (double age : uneven)
        outputAges.push_back(age);
    manager.GetSelection()[0] = KqVector<bool>(2, 0, false);
    manager.GetSelection()[0][0] = true;
    manager.GetSelection()[1] = KqVector<bool>(3, 0, false);
    manager.GetSelection()[1][0] = true;

    DataExport groups = Make(kExportAgeConditional, 3);
    std::string dictionary = groups.GetDictionaryText();
    EXPECT_NE(dictionary.find("[Format=Age Groups]\n0=0.0\n1=0.5\n2=20.0\n3=62.5\n4=62.5+\n"),
              std::string::npos)
        << dictionary;
    std::string sas = groups.GetSASText();
    EXPECT_NE(sas.find("  value Age_Groupf\n    0 = \"0.0\"\n    1 = \"0.5\"\n    2 = \"20.0\"\n"
                       "    3 = \"62.5\"\n    4 = \"62.5+\"\n    ;\n"),
              std::string::npos)
        << sas;

    DataExport intervals = Make(kExportLifeTable, 3);
    EXPECT_NE(intervals.GetDictionaryText().find("[Format=Age Intervals]\n0=0.0<=Age<0.5\n"
                                                 "1=0.5<=Age<20.0\n2=20.0<=Age<62.5\n"
                                                 "3=Age>62.5\n"),
              std::string::npos);
    EXPECT_NE(intervals.GetSASText().find("    0 = \"0.0<=Age<0.5\"\n"), std::string::npos);
    intervals.settings.byVarFormat = 2;
    std::string data = Data(intervals);
    EXPECT_NE(data.find("\t0.0 <= Age < 0.5\t"), std::string::npos);
    EXPECT_EQ(data.find("0 <= Age < 0\t"), std::string::npos);
    EXPECT_NE(data.find("\tAge >= 62.5\t"), std::string::npos) << data;

    DataExport labels = Make(kExportAgeConditional, 3);
    labels.settings.byVarFormat = 2;
    EXPECT_NE(Data(labels).find("\t\"0.5\"\t\"62.5+\"\t"), std::string::npos);
}

// When the selection has more combinations than matrices were copied, the
// records stop at the last matrix.
TEST_F(DataExportFixture, WritersStopAtTheLastMatrix)
{
    matrices.resize(2);
    ASSERT_EQ(Make(kExportLifeTable, 3).GetNumberCombinations(), 4);
    // Rows per combination and risk: three intervals, or six pairs of ages.
    const size_t expected[] = {2 * 2 * 3, 2 * 2 * 6, 2 * 3 * 3};
    for (DataExportType type :
         {kExportLifeTable, kExportAgeConditional, kExportIntermediateResults}) {
        DataExport exporter = Make(type, 3);
        std::istringstream lines(Data(exporter));
        std::vector<std::string> sites;
        for (std::string line; std::getline(lines, line, '\n');)
            sites.push_back(Split(line, "\t").at(3));
        EXPECT_EQ(sites.size(), expected[type]) << "type " << type;
        for (const std::string &site : sites)
            EXPECT_EQ(site, "10") << "type " << type;
    }
}

// A sensitivity-analysis database's one variable is its cohort: the
// cohort's number, or its name as the calculation labelled the matrix.
TEST_F(DataExportFixture, WorkspaceCohortsAreNumberedAndNamed)
{
    database.type = 2;
    database.cohorts = 2;
    database.variables = {"Cohort"};
    database.values = {{}};
    matrices.resize(2);
    matrices[1]->SetLabel("Higher, incidence");
    DataExport exporter = Make(kExportLifeTable, 3);
    exporter.settings = kLayouts[1].settings;
    exporter.settings.outputVarNames = false;
    std::string data = Data(exporter);
    EXPECT_NE(data.find("Life Table,Dying,Male / Lung,0 <= Age < 50,"), std::string::npos) << data;
    EXPECT_NE(data.find("Life Table,Dying,\"Higher, incidence\",Age >= 85,"), std::string::npos);
    exporter.settings.byVarFormat = 0;
    data = Data(exporter);
    EXPECT_NE(data.find("0,1,2,2,"), std::string::npos) << data;
    EXPECT_NE(exporter.GetDictionaryText().find("[Format=Cohort]\n\n[Format=Age Intervals]"),
              std::string::npos);
}

TEST_F(DataExportFixture, WithoutIncidenceOnlyDyingRecordsAreWritten)
{
    database.includesIncidence = false;
    for (DataExportType type :
         {kExportLifeTable, kExportAgeConditional, kExportIntermediateResults}) {
        DataExport exporter = Make(type, 3);
        std::istringstream lines(Data(exporter));
        std::string line;
        while (std::getline(lines, line, '\n'))
            EXPECT_EQ(line.substr(0, 3), std::to_string(type) + "\t1") << line;
        // The dictionary still names the developing fields.
        EXPECT_NE(exporter.GetDictionaryText().find(std::string("[") + GetExportTypeName(type) +
                                                    " Developing Variables]"),
                  std::string::npos);
    }
}

// A failure half-way through a file keeps the file that was there, and
// leaves nothing beside it; a file that cannot be made says it may be open.
TEST_F(DataExportFixture, FailuresKeepTheOldFiles)
{
    for (const char *name : {"export.txt", "export.dic", "export.sas"})
        std::ofstream(scratch.Path() / name) << "old " << name;

    DataExport exporter = Make(kExportLifeTable, 3);
    database.keyCallsBeforeFailure = 5; // fails in the third combination
    try {
        exporter.ExportReports();
        FAIL() << "the export went through";
    } catch (KqException &error) {
        EXPECT_STREQ(error.GetMessage(), "The disk went away.");
    }
    EXPECT_EQ(ReadFile((scratch.Path() / "export.txt").string()), "old export.txt");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Path()),
                            std::filesystem::directory_iterator()),
              3);

    database.keyCallsBeforeFailure = -1;
    exporter.dictionaryFileName = (scratch.Path() / "missing" / "export.dic").string().c_str();
    exporter.sasFileName = (scratch.Path() / "missing" / "export.sas").string().c_str();
    // A missing folder is named as the reason, with no guess at another
    // program holding the file.
    for (auto write : {&DataExport::CreateDictionaryFile, &DataExport::CreateSASFile}) {
        try {
            (exporter.*write)();
            FAIL() << "a file was made in a missing directory";
        } catch (KqException &error) {
            std::string message = error.GetMessage();
            EXPECT_NE(message.find("the folder \"" + (scratch.Path() / "missing").string() +
                                   "/\" does not exist."),
                      std::string::npos)
                << message;
            EXPECT_EQ(message.find("may already be open"), std::string::npos) << message;
        }
    }
    EXPECT_EQ(ReadFile((scratch.Path() / "export.dic").string()), "old export.dic");

    // A file replaced whole keeps its permissions.
    auto data = scratch.Path() / "export.txt";
    std::filesystem::permissions(data, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    database.keyCallsBeforeFailure = -1;
    exporter.ExportReports();
    EXPECT_NE(ReadFile(data.string()), "old export.txt");
    EXPECT_EQ(std::filesystem::status(data).permissions(), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::group_read);
}

// The three files go as one set: a data file that fails half-way, or any
// write, flush or rename the device refuses, leaves the old dictionary, SAS
// program and data file together, and a run that completes leaves the new
// three.
TEST_F(DataExportFixture, FailedExportKeepsTheOldSetWhole)
{
    auto scratchInMemory = SweepScratchDir();
    const std::filesystem::path dir = scratchInMemory->Path();
    const char *const names[] = {"export.txt", "export.dic", "export.sas"};
    auto point = [&](DataExport &exporter) {
        exporter.dataFileName = (dir / names[0]).string().c_str();
        exporter.dictionaryFileName = (dir / names[1]).string().c_str();
        exporter.sasFileName = (dir / names[2]).string().c_str();
    };
    auto files = [&] {
        std::map<std::string, std::string> found;
        for (const auto &entry : std::filesystem::directory_iterator(dir))
            found[entry.path().filename().string()] = ReadFile(entry.path().string());
        return found;
    };
    auto prepare = [&] {
        for (const auto &entry : std::filesystem::directory_iterator(dir))
            std::filesystem::remove(entry.path());
        for (const char *name : names)
            std::ofstream(dir / name) << "old " << name;
    };
    prepare();
    const auto old = files();
    DataExport exporter = Make(kExportLifeTable, 3);
    point(exporter);
    database.keyCallsBeforeFailure = 5; // the data file fails in the third combination
    EXPECT_THROW(exporter.ExportAll(true), KqException);
    EXPECT_TRUE(files() == old);
    database.keyCallsBeforeFailure = -1;

    exporter.ExportAll(true);
    const auto fresh = files();
    ASSERT_EQ(fresh.size(), 3u);
    EXPECT_NE(fresh.at("export.txt"), old.at("export.txt"));
    for (bool sticky : {true, false}) {
        FaultSweepResult result = SweepFaults(
            ENOSPC, sticky, prepare, [&] { exporter.ExportAll(true); },
            [&](int64_t n, bool fired, bool threw) {
                SCOPED_TRACE(n);
                EXPECT_EQ(fired, threw);
                EXPECT_TRUE(files() == (threw ? old : fresh));
            });
        EXPECT_TRUE(result.completed);
        EXPECT_GT(result.faulted, 6);
    }
    // Killed at each write, flush or rename (a child that kills itself
    // there): every file keeps its name throughout, and what the next save
    // into the folder does first leaves the old set or the new, and nothing
    // of the killed export.
    bool finished = false;
    int killed = 0;
    for (int64_t n = 1; n < 200 && !finished; ++n) {
        SCOPED_TRACE(n);
        prepare();
        std::cout.flush();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            os::ArmCrash(os::kFaultAny, n);
            try {
                exporter.ExportAll(true);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!finished) {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            ++killed;
        }
        auto now = files();
        for (const char *name : names)
            EXPECT_TRUE(now[name] == old.at(name) || now[name] == fresh.at(name)) << name;
        KqRemoveAbandonedSaves((dir.string() + "/").c_str());
        now = files();
        EXPECT_TRUE(now == old || now == fresh) << ::testing::PrintToString(now);
        if (finished) {
            EXPECT_EQ(now, fresh);
        }
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(killed, 10);
}

// ---- The shipped database ----

class ShippedExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!kHaveSearch)
            GTEST_SKIP() << "the rows of a cohort need the data library's search";
        std::filesystem::copy(PERLIX_PROTECTED_DIR, scratch.Path());
        manager.SetDbDir(0, (scratch.Path().string() + "/").c_str());
        manager.LoadDatabase(0, 1, false);
        database = manager.GetDatabase(-1, -1);
        // Both sexes and the first two sites: four combinations.
        manager.GetSelection().clear();
        for (int16_t v = 0; v < database->GetNumCohortVariables(); ++v) {
            int16_t count = database->GetVariableFormatCount(v);
            KqVector<bool> bits(static_cast<size_t>(count), 0, v == 0);
            bits[0] = true;
            bits[1] = true;
            manager.GetSelection().push_back(bits);
        }
        for (double age : {0.0, 20.0, 40.0, 60.0, 80.0, 1000000.0})
            ages.outputAges.push_back(age);
        KqVector<int16_t> values;
        for (int16_t v = 0; v < database->GetNumCohortVariables(); ++v)
            values.push_back(manager.GetFirstSelected(manager.GetSelection()[v]));
        for (int c = 0; c < 4; ++c) {
            auto matrix = std::make_unique<TResultMatrix>(ages, database, -1,
                                                          database->GetSearchString(values));
            matrix->SetCalculateCI(true, 0.95);
            if (matrix->DataFound())
                matrix->Calculate();
            combinations.push_back(values);
            matrices.push_back(std::move(matrix));
            manager.GetNextCombination(values, database);
        }
    }

    // The data file of an export, written and read back as records of
    // fields.
    std::vector<std::vector<std::string>> Records(DataExportType type, int16_t format)
    {
        std::vector<const TResultMatrix *> view;
        for (const auto &m : matrices)
            view.push_back(m.get());
        DataExport exporter(&manager, database, view, format, type);
        exporter.outputAges.assign(ages.outputAges.begin(), ages.outputAges.end());
        exporter.lastIntervalOpen = true;
        exporter.settings.flagsIncluded = false;
        exporter.dataFileName = (scratch.Path() / "shipped.txt").string().c_str();
        exporter.ExportReports();
        std::vector<std::vector<std::string>> records;
        for (const std::string &line : Split(ReadFile(exporter.dataFileName.GetCString()), "\r\n"))
            if (!line.empty())
                records.push_back(Split(line, "\t"));
        return records;
    }

    ScratchDir scratch;
    DbMgr manager;
    TLMDatabase *database = nullptr;
    OutputAgeStruct ages;
    std::vector<KqVector<int16_t>> combinations;
    std::vector<std::unique_ptr<TResultMatrix>> matrices;
};

// Every value of the life table and age-conditional files equals the cell
// text of the report the main window shows for the same combination.
TEST_F(ShippedExport, DataFileHoldsTheReportValues)
{
    ReportMgr reports(&manager);
    reports.SetDatabase(database);
    reports.SetShowConfidenceInterval(false);
    reports.SetOutputFormat(1);
    auto lifeTable = Records(kExportLifeTable, 1);
    auto ageConditional = Records(kExportAgeConditional, 1);
    // Two leading fields, two by-variables, then the age fields.
    std::map<std::vector<std::string>, std::vector<std::string>> values;
    for (const auto &record : lifeTable)
        values[{record.begin(), record.begin() + 5}] = {record.begin() + 5, record.end()};
    for (const auto &record : ageConditional)
        values[{record.begin(), record.begin() + 6}] = {record.begin() + 6, record.end()};
    ASSERT_EQ(lifeTable.size(), 4u * 2 * 5);
    ASSERT_EQ(ageConditional.size(), 4u * 2 * 15);

    int compared = 0;
    for (size_t c = 0; c < matrices.size(); ++c) {
        ASSERT_TRUE(matrices[c]->DataFound());
        reports.SetResultMatrix(matrices[c].get(), static_cast<int16_t>(c));
        std::string sex = database->GetVariableKey(0, combinations[c][0]).GetCString();
        std::string site = database->GetVariableKey(1, combinations[c][1]).GetCString();
        for (int16_t risk = 0; risk < 2; ++risk) {
            TReport *table = reports.GetReport(risk == 0 ? kLifeTableDeveloping : kLifeTableDying);
            table->CreateReport(); // a report is built when it is first shown
            for (int32_t h = 0; h < table->GetNumberOfRows(); ++h) {
                const auto &fields =
                    values.at({"0", std::to_string(risk), sex, site, std::to_string(h)});
                ASSERT_EQ(fields.size(), 6u);
                for (int16_t col = 1; col <= 6; ++col, ++compared)
                    EXPECT_EQ(fields[static_cast<size_t>(col - 1)],
                              table->GetCellText(col, h).GetCString())
                        << sex << " " << site << " risk " << risk << " row " << h;
            }
            TReport *conditional =
                reports.GetReport(risk == 0 ? kAgeConditionalDeveloping : kAgeConditionalDying);
            conditional->CreateReport();
            for (int32_t k = 0; k < conditional->GetNumberOfRows(); ++k) {
                for (int32_t u = k + 1; u < 6; ++u, ++compared) {
                    const auto &fields = values.at({"1", std::to_string(risk), sex, site,
                                                    std::to_string(k), std::to_string(u)});
                    ASSERT_EQ(fields.size(), 3u);
                    EXPECT_EQ(fields[0],
                              conditional->GetCellText(static_cast<int16_t>(u), k).GetCString())
                        << sex << " " << site << " risk " << risk << " " << k << "-" << u;
                }
            }
        }
    }
    EXPECT_EQ(compared, 4 * 2 * (5 * 6 + 15));
}

} // namespace

// The error window's trail names each operation once, wherever the export
// fails: in a text, in the data file alone or in the set.
TEST_F(DataExportFixture, ATrailNamesEachOperationOnce)
{
    struct Case
    {
        const char *name;
        void (*run)(DataExport &);
        const char *last;
    } cases[] = {
        {"data file alone", [](DataExport &e) { e.ExportReports(); },
         "ExportReports() of TfrmDataExport"},
        {"dictionary alone", [](DataExport &e) { e.CreateDictionaryFile(); },
         "CreateDictionaryFile() of TfrmDataExport"},
        {"SAS program alone", [](DataExport &e) { e.CreateSASFile(); },
         "CreateSASFile() of TfrmDataExport"},
        {"the set", [](DataExport &e) { e.ExportAll(true); }, "ExportAll(bool) of TfrmDataExport"},
    };
    for (const Case &c : cases) {
        for (int failAfter = 0; failAfter < 1000; ++failAfter) {
            SCOPED_TRACE(std::string(c.name) + ", failing after " + std::to_string(failAfter));
            DataExport exporter = Make(kExportLifeTable, 3);
            database.keyCallsBeforeFailure = failAfter;
            std::vector<std::string> lines;
            try {
                c.run(exporter);
                break;
            } catch (KqException &error) {
                std::stringstream trail(error.GetCallpath());
                for (std::string line; std::getline(trail, line);)
                    lines.push_back(line.substr(0, line.find('\r')));
            }
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), c.last);
            EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size())
                << ::testing::PrintToString(lines);
        }
    }
    database.keyCallsBeforeFailure = -1;
}
