#include "database/DbMgr.h"

#include "DatabaseFixtures.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>

using namespace dbtest;

namespace {

// A database whose rows come from memory.
class RowsDatabase : public TLMDatabase
{
public:
    bool rates = false;
    bool incidence = true;
    std::vector<RawDataStruct> rows;

    bool GetUsesRates() override { return rates; }
    bool GetDbIncludesIncidence() override { return incidence; }
    KqString GetDbName() override { return KqString("Rows"); }
    void GetRawRows(const KqString &, bool *found, KqVector<RawDataStruct> *out, int16_t) override
    {
        out->assign(rows.begin(), rows.end());
        *found = !rows.empty();
    }
};

RawDataStruct Counts(double age, int32_t cancer, int32_t all, int32_t population, int32_t cases,
                     int32_t atRisk)
{
    RawDataStruct row;
    row.age = age;
    row.cancerMortalityCount = cancer;
    row.allMortalityCount = all;
    row.mortalityPopulation = population;
    row.incidenceCount = cases;
    row.incidencePopulation = atRisk;
    return row;
}

RawDataStruct Rates(double age, double cancer, double all, double incidence)
{
    RawDataStruct row;
    row.age = age;
    row.cancerMortalityRate = cancer;
    row.allMortalityRate = all;
    row.incidenceRate = incidence;
    return row;
}

const std::string kCheck = "  Double-check your data.";

// Writes a database of one cohort variable whose mortality and incidence
// files hold two records each, and puts `text`, blank-padded to the field's
// width, into field `field` of the second record of one of them. Returns
// the path of the file changed.
std::string WriteDatabaseWithSecondRecordText(const std::string &dir, bool incidence, size_t offset,
                                              size_t width, const std::string &text,
                                              bool rates = false);

std::string WriteDatabaseWithSecondRecordField(const std::string &dir, bool incidence,
                                               int32_t field, const std::string &text,
                                               bool rates = false)
{
    return WriteDatabaseWithSecondRecordText(dir, incidence, static_cast<size_t>(11 + 10 * field),
                                             10, text, rates);
}

// The same, with the text at any place of the second line: 0 Sex (2
// wide), 4 Age (7), 11, 21 and 31 the three values (10).
std::string WriteDatabaseWithSecondRecordText(const std::string &dir, bool incidence, size_t offset,
                                              size_t width, const std::string &text, bool rates)
{
    WriteWholeFile(dir + "user.des", Crlf(std::string("[Database1]\nName=Hand\nNumberOfCovars=1\n"
                                                      "CohortVariable1=Sex\n") +
                                          (rates ? "UsesRates=true\n" : "") +
                                          "MortalityFile=m.txd\nIncidenceFile=i.txd\n"
                                          "[Format=D1_Sex]\n1=Male\n"));
    const std::vector<DataRow> rows = {{1, 1, 0, 1, 5, 100}, {1, 1, 5, 2, 6, 100}};
    WriteDataFile(dir + "m.txd", false, rates, rows);
    WriteDataFile(dir + "i.txd", true, rates, rows);
    const std::string file = dir + (incidence ? "i.txd" : "m.txd");
    std::string data = ReadWholeFile(file);
    std::string value = text;
    value.resize(width, ' ');
    data.replace(43 + offset, width, value);
    WriteWholeFile(file, data);
    return file;
}

} // namespace

TEST(Verification, CohortMessages)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string twice = " is defined more than one time for at least one cohort.\r\nEdit the "
                              "data file to be sure that each age is defined only once for each "
                              "cohort.\r\n";
    const std::string noZero =
        "The database \"Rows\" does not have data defined for the age group beginning at age "
        "zero.\r\nThis data is required for Perlix to calculate accurate risk estimates.\r\nAdd "
        "data for the age group beginning at age zero, and define your database again.\r\n";
    struct Case
    {
        const char *what;
        bool rates;
        bool incidence;
        std::vector<RawDataStruct> rows;
        std::string expected;
    } cases[] = {
        {"sound counts",
         false,
         true,
         {Counts(0, 1, 5, 100, 2, 100), Counts(5, 0, 1, 90, 0, 90)},
         "(nothing raised)"},
        {"ages 0 1 5 5",
         false,
         true,
         {Counts(0, 1, 5, 100, 2, 100), Counts(1, 1, 5, 100, 2, 100), Counts(5, 1, 5, 100, 2, 100),
          Counts(5, 1, 5, 100, 2, 100)},
         "The age 5" + twice},
        {"ages 0 0.5 0.5",
         false,
         true,
         {Counts(0, 1, 5, 100, 2, 100), Counts(0.5, 1, 5, 100, 2, 100),
          Counts(0.5, 1, 5, 100, 2, 100)},
         "The age 0.5" + twice},
        {"first age 1", false, true, {Counts(1, 1, 5, 100, 2, 100)}, noZero},
        {"no records", false, true, {}, "(nothing raised)"},
        {"count equal to population",
         false,
         true,
         {Counts(0, 100, 100, 100, 100, 100)},
         "(nothing raised)"},
        {"zero population",
         false,
         true,
         {Counts(0, 0, 0, 0, 0, 10)},
         "Some of the data is invalid (mortality population <= 0)." + kCheck},
        {"negative cancer deaths",
         false,
         true,
         {Counts(0, -1, 0, 10, 0, 10)},
         "Some of the data is invalid (cancer mortality count < 0)." + kCheck},
        {"negative deaths",
         false,
         true,
         {Counts(0, 0, -1, 10, 0, 10)},
         "Some of the data is invalid (all causes mortality count < 0)." + kCheck},
        {"cancer deaths above deaths",
         false,
         true,
         {Counts(0, 3, 2, 10, 0, 10)},
         "Some of the data is invalid (cancer mortality count > all causes mortality count)." +
             kCheck},
        {"deaths above population",
         false,
         true,
         {Counts(0, 1, 20, 10, 0, 10)},
         "Some of the data is invalid (all causes mortality count > mortality population)." +
             kCheck},
        {"negative cases",
         false,
         true,
         {Counts(0, 1, 2, 10, -1, 10)},
         "Some of the data is invalid (cancer count < 0)." + kCheck},
        {"zero incidence population",
         false,
         true,
         {Counts(0, 1, 2, 10, 0, 0)},
         "Some of the data is invalid (incidence population <= 0)." + kCheck},
        {"cases above population",
         false,
         true,
         {Counts(0, 1, 2, 10, 11, 10)},
         "Some of the data is invalid (cancer count > incidence population)." + kCheck},
        // Without incidence the incidence fields are never filled: not checked.
        {"no incidence", false, false, {Counts(0, 1, 2, 10, 0, 0)}, "(nothing raised)"},
        // Regression: rates were put through the count checks and always failed.
        {"sound rates",
         true,
         true,
         {Rates(0, 0.001, 0.01, 0.002), Rates(5, 1.0, 1.0, 1.0)},
         "(nothing raised)"},
        {"rate above 1",
         true,
         true,
         {Rates(0, 0.001, 1.5, 0)},
         "Some of the mortality data is invalid (rate > 1 or rate < 0)." + kCheck},
        {"NaN rate",
         true,
         true,
         {Rates(0, nan, 0.5, 0)},
         "Some of the mortality data is invalid (rate > 1 or rate < 0)." + kCheck},
        {"cancer rate above all",
         true,
         true,
         {Rates(0, 0.2, 0.1, 0)},
         "Some of the data is invalid (cancer mortality rate > all causes mortality rate)." +
             kCheck},
        {"incidence rate below 0",
         true,
         true,
         {Rates(0, 0.1, 0.2, -0.1)},
         "Some of the incidence data is invalid (rate > 1 or rate < 0)." + kCheck},
        {"rates without age zero", true, false, {Rates(5, 0.1, 0.2, 0)}, noZero},
    };
    DbMgr manager;
    for (const Case &c : cases) {
        RowsDatabase database;
        database.rates = c.rates;
        database.incidence = c.incidence;
        database.rows = c.rows;
        EXPECT_EQ(MessageOf([&] { manager.VerifyCohort("{x}=1", &database); }), c.expected)
            << c.what;
    }
}

TEST(Verification, MissingDataFile)
{
    ScratchDir scratch;
    scratch.Write("user.des", Crlf("[Database1]\nName=NoFiles\nMortalityFile=m.txd\n"
                                   "IncidenceFile=i.txd\n"
                                   "[Database2]\nName=Plain\nMortalityFile=m.txd\n"));
    DbMgr manager;
    manager.SetDbDir(1, scratch.Path().c_str());
    std::string dir = scratch.Path().string() + "/";
    std::string expected =
        "The selected database is not valid.\r\n\r\nCannot find at least one data file associated "
        "with the database.  Please double-check that the files for\r\nthe database \"NoFiles\" "
        "listed in the database description file " +
        dir + "user.des exist.\r\n";
    EXPECT_EQ(MessageOf([&] { manager.VerifyDatabase(manager.GetDatabase(1, 1)); }), expected);
    scratch.Write("m.txd", "");
    EXPECT_EQ(MessageOf([&] { manager.VerifyDatabase(manager.GetDatabase(1, 1)); }), expected);
    EXPECT_EQ(MessageOf([&] { manager.LoadDatabase(1, 1, false); }),
              "Cannot load the requested user-defined database:\r\n" + expected);
    EXPECT_EQ(manager.GetCurrentDbNumber(), -1);
}

// A count left blank in a data file is named as blank, with its file, field,
// record and age group, not taken for a count below zero.
TEST(Verification, BlankCountsAreNamed)
{
    struct Case
    {
        bool incidence; // the file the blank is in
        int field;      // 0-2: the count's place on the line
        const char *name;
    } cases[] = {
        {false, 0, "Cancer Mortality Count"},
        {false, 1, "All Causes Mortality Count"},
        {true, 0, "Cancer Incidence Count"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        const std::string dir = scratch.Path().string() + "/";
        // The second line's count made blank.
        const std::string file = WriteDatabaseWithSecondRecordField(dir, c.incidence, c.field, "");
        DbMgr manager;
        manager.SetDbDir(1, dir.c_str());
        EXPECT_EQ(MessageOf([&] { manager.VerifyDatabase(manager.GetDatabase(1, 1)); }),
                  "The selected database is not valid.\r\n\r\nLine 2 of \"" + file +
                      "\", field \"" + c.name +
                      "\" (the cohort Sex Male, the age group starting at 5), is blank.\r\n\r\n"
                      "Counts and populations must be whole numbers from 0 to 2147483647.  "
                      "Double-check your data.");
    }
}

// A count or population written by hand that is no whole number, or more
// than a count holds, is refused with its line, field, cohort and age
// group: read by its leading digits or cut to 32 bits it would pass for
// another number.
TEST(Verification, CountsThatAreNoWholeNumberOrTooLargeAreNamed)
{
    struct Case
    {
        bool incidence; // the file the value is in
        int field;      // 0-2: the value's place on the line
        const char *text;
        const char *name;
        const char *fault;
    } cases[] = {
        {false, 0, "31000O", "Cancer Mortality Count", "is not a whole number"},
        {false, 1, "12.5", "All Causes Mortality Count", "is not a whole number"},
        {false, 2, "1e5", "Mortality Population", "is not a whole number"},
        {false, 0, "3000000000", "Cancer Mortality Count", "is too large"},
        {true, 0, "2147483648", "Cancer Incidence Count", "is too large"},
        {true, 1, "1000x", "Incidence Population", "is not a whole number"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.text);
        ScratchDir scratch;
        const std::string dir = scratch.Path().string() + "/";
        const std::string file =
            WriteDatabaseWithSecondRecordField(dir, c.incidence, c.field, c.text);
        DbMgr manager;
        manager.SetDbDir(1, dir.c_str());
        const std::string fault = c.fault;
        EXPECT_EQ(MessageOf([&] { manager.VerifyDatabase(manager.GetDatabase(1, 1)); }),
                  "The selected database is not valid.\r\n\r\nLine 2 of \"" + file +
                      "\", field \"" + c.name +
                      "\" (the cohort Sex Male, the age group starting at 5), holds \"" + c.text +
                      "\", which " + fault +
                      ".\r\n\r\nCounts and populations must be whole numbers from 0 to "
                      "2147483647.  Double-check your data.");
    }
}

// Every value a data file holds, in each bad form, as the database is
// verified: refused with a message that names the file, the line, the field,
// the cohort and the age group, or taken as exactly the value written. Read
// by their leading characters, "9x" and "9O" passed for the age 9, and a
// count of "-4294967295" for 1; a line whose Sex is none of its values
// dropped out of every cohort.
TEST(Verification, EveryValueOfADataFileIsTakenWhollyOrRefusedByItsPlace)
{
    const std::string cohortAge = "(the cohort Sex Male, the age group starting at 5), ";
    const std::string counts = ".\r\n\r\nCounts and populations must be whole numbers from 0 to "
                               "2147483647.  Double-check your data.";
    const std::string ages = ".\r\n\r\nAges must be numbers from 0 up: the age at which each age "
                             "group begins.  Double-check your data.";
    const std::string values = ".\r\n\r\nThe values of a cohort variable are known by their "
                               "codes, whole numbers.  Double-check your data.";
    struct Case
    {
        bool incidence; // the file the text is in
        size_t offset, width;
        const char *field;
        const char *text;
        // The refusal after the field's name; empty when the text is taken.
        std::string refusal;
        double taken = 0; // the value then read
        double (*read)(const RawDataStruct &) = nullptr;
    };
    const auto age = [](const RawDataStruct &row) { return row.age; };
    const auto cancer = [](const RawDataStruct &row) {
        return static_cast<double>(row.cancerMortalityCount);
    };
    const auto atRisk = [](const RawDataStruct &row) {
        return static_cast<double>(row.incidencePopulation);
    };
    // A count's refusal, an age's and a cohort value's.
    const auto count = [&](const std::string &fault) { return cohortAge + fault + counts; };
    const auto ofAge = [&](const std::string &fault) {
        return "(the cohort Sex Male), " + fault + ages;
    };
    const auto ofSex = [&](const std::string &fault) {
        return "(the age group starting at 5), " + fault + values;
    };
    const std::string notWhole = "which is not a whole number", below = "which is below 0";
    const std::string notNumber = "which is not a number", noCode = "which is not a code of a "
                                                                    "value of Sex";
    const Case cases[] = {
        // Counts and populations.
        {false, 11, 10, "Cancer Mortality Count", "2x", count("holds \"2x\", " + notWhole)},
        {false, 11, 10, "Cancer Mortality Count", "2O", count("holds \"2O\", " + notWhole)},
        {false, 11, 10, "Cancer Mortality Count", "-2", count("holds \"-2\", " + below)},
        {false, 21, 10, "All Causes Mortality Count", "-0x1", count("holds \"-0x1\", " + notWhole)},
        {false, 31, 10, "Mortality Population", "4294967297",
         count("holds \"4294967297\", which is too large")},
        {false, 31, 10, "Mortality Population", "", count("is blank")},
        {true, 11, 10, "Cancer Incidence Count", "", count("is blank")},
        {true, 21, 10, "Incidence Population", "-100", count("holds \"-100\", " + below)},
        {true, 21, 10, "Incidence Population", "", count("is blank")},
        {false, 11, 10, "Cancer Mortality Count", "+2", "", 2, cancer},
        {true, 21, 10, "Incidence Population", "100.0", "", 100, atRisk},
        // Ages.
        {false, 4, 7, "Age", "5x", ofAge("holds \"5x\", " + notNumber)},
        {false, 4, 7, "Age", "5O", ofAge("holds \"5O\", " + notNumber)},
        {true, 4, 7, "Age", "5x", ofAge("holds \"5x\", " + notNumber)},
        {false, 4, 7, "Age", "-5", ofAge("holds \"-5\", " + below)},
        {true, 4, 7, "Age", "-5", ofAge("holds \"-5\", " + below)},
        {false, 4, 7, "Age", "", ofAge("is blank")},
        {false, 4, 7, "Age", "+5.0", "", 5, age},
        {false, 4, 7, "Age", "5e0", "", 5, age},
        // Cohort values: a code that no value of the variable has is a line
        // of another database drawn from the same file.
        {false, 0, 2, "Sex", "x", ofSex("holds \"x\", " + noCode)},
        {true, 0, 2, "Sex", "1x", ofSex("holds \"1x\", " + noCode)},
        {false, 0, 2, "Sex", "1O", ofSex("holds \"1O\", " + noCode)},
        {false, 0, 2, "Sex", "", ofSex("is blank")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " \"" + c.text + "\" in " +
                     (c.incidence ? "incidence" : "mortality"));
        ScratchDir scratch;
        const std::string dir = scratch.Path().string() + "/";
        const std::string file =
            WriteDatabaseWithSecondRecordText(dir, c.incidence, c.offset, c.width, c.text);
        DbMgr manager;
        manager.SetDbDir(1, dir.c_str());
        TLMDatabase *database = manager.GetDatabase(1, 1);
        const std::string message = MessageOf([&] { manager.VerifyDatabase(database); });
        if (!c.refusal.empty()) {
            EXPECT_EQ(message, "The selected database is not valid.\r\n\r\nLine 2 of \"" + file +
                                   "\", field \"" + c.field + "\" " + c.refusal);
            continue;
        }
        ASSERT_EQ(message, "(nothing raised)");
        bool found = false;
        KqVector<RawDataStruct> rows;
        database->GetRawData(KqString("{Sex}=1\r\n"), &found, &rows, -1);
        ASSERT_TRUE(found);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(c.read(rows.at(1)), c.taken);
    }
}

// A count below what 32 bits hold is refused as below 0: cut to 32 bits,
// "-4294967295" passed for a count of 1 and "-4294967296" for 0. The fields
// are wide enough for such texts.
TEST(Verification, CountsFarBelowZeroAreRefusedNotWrapped)
{
    const char *const names[] = {"Cancer Mortality Count", "All Causes Mortality Count",
                                 "Mortality Population"};
    for (const char *text : {"-4294967295", "-4294967296", "-2147483649"}) {
        for (int field = 0; field < 3; ++field) {
            SCOPED_TRACE(std::string(names[field]) + " " + text);
            ScratchDir scratch;
            const std::string dir = scratch.Path().string() + "/";
            WriteWholeFile(dir + "user.des",
                           Crlf("[Database1]\nName=Wide\nNumberOfCovars=1\nCohortVariable1=Sex\n"
                                "MortalityFile=m.txd\n[Format=D1_Sex]\n1=Male\n"));
            std::string structure = "[FileInfo]\r\nNumberOfFields=5\r\nRecordLength=42\r\n"
                                    "[Field1]\r\nFieldName=Sex\r\nType=S\r\nLength=2\r\n"
                                    "ByteOffset=0\r\nIndex=1\r\n"
                                    "[Field2]\r\nFieldName=Age\r\nType=N\r\nLength=4\r\n"
                                    "ByteOffset=2\r\n";
            for (int f = 0; f < 3; ++f)
                structure += "[Field" + std::to_string(f + 3) + "]\r\nFieldName=" + names[f] +
                             "\r\nType=I\r\nLength=12\r\nByteOffset=" + std::to_string(6 + 12 * f) +
                             "\r\n";
            WriteWholeFile(dir + "m.kqs", structure);
            std::string second = "1 5   1           2           100         \r\n";
            std::string value = text;
            value.resize(12, ' ');
            second.replace(static_cast<size_t>(6 + 12 * field), 12, value);
            WriteWholeFile(dir + "m.txd",
                           "1 0   1           2           100         \r\n" + second);
            DbMgr manager;
            manager.SetDbDir(1, dir.c_str());
            EXPECT_EQ(MessageOf([&] { manager.VerifyDatabase(manager.GetDatabase(1, 1)); }),
                      "The selected database is not valid.\r\n\r\nLine 2 of \"" + dir +
                          "m.txd\", field \"" + names[field] +
                          "\" (the cohort Sex Male, the age group starting at 5), holds \"" + text +
                          "\", which is below 0.\r\n\r\nCounts and populations must be whole "
                          "numbers from 0 to 2147483647.  Double-check your data.");
        }
    }
}

// A rate written by hand that is not wholly a number is refused with its
// line, field, cohort and age group: read by its leading characters "n/a"
// would pass for a rate of 0. Numbers in any written form are taken.
TEST(Verification, RatesThatAreNoNumberAreNamed)
{
    struct Case
    {
        bool incidence;
        int32_t field;
        const char *name;
        const char *text;
        bool refused;
    };
    const Case cases[] = {
        {false, 0, "Cancer Mortality Rate", "n/a", true},
        {false, 0, "Cancer Mortality Rate", "0.0O1", true},
        {false, 1, "All Causes Mortality Rate", "0.5%", true},
        {false, 1, "All Causes Mortality Rate", "1-2", true},
        {true, 0, "Cancer Incidence Rate", ".", true},
        {true, 0, "Cancer Incidence Rate", "inf", true},
        {true, 0, "Cancer Incidence Rate", "1.2e-5", false},
        {false, 0, "Cancer Mortality Rate", "+.5E-6", false},
        {false, 1, "All Causes Mortality Rate", "0.004", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.text);
        ScratchDir scratch;
        const std::string dir = scratch.Path().string() + "/";
        const std::string file =
            WriteDatabaseWithSecondRecordField(dir, c.incidence, c.field, c.text, true);
        DbMgr manager;
        manager.SetDbDir(1, dir.c_str());
        const std::string message =
            MessageOf([&] { manager.VerifyDatabase(manager.GetDatabase(1, 1)); });
        if (!c.refused) {
            EXPECT_EQ(message, "(nothing raised)");
            continue;
        }
        EXPECT_EQ(message, "The selected database is not valid.\r\n\r\nLine 2 of \"" + file +
                               "\", field \"" + c.name +
                               "\" (the cohort Sex Male, the age group starting at 5), holds \"" +
                               c.text +
                               "\", which is not a number.\r\n\r\nRates must be numbers from 0 "
                               "to 1.  Double-check your data.");
    }
}

// A structure file whose field lengths or offsets no record holds (made by
// hand, damaged, or crafted to size an index beyond any memory) is refused
// as the database is loaded, with what is wrong, and the program goes on.
TEST(Verification, FieldsOutsideTheRecordAreRefusedWhenTheStructureIsRead)
{
    struct Case
    {
        const char *what;
        const char *from; // in the written structure
        const char *to;
        const char *message;
    } cases[] = {
        {"a huge length on an indexed field", "Length=2\r\nByteOffset=0",
         "Length=7480707226\r\nByteOffset=0",
         "Field 0: Length (value=7480707226) is out of range [0..32767]"},
        {"a length that wraps to 1 in 32 bits", "Length=2\r\nByteOffset=0",
         "Length=4294967297\r\nByteOffset=0",
         "Field 0: Length (value=4294967297) is out of range [0..32767]"},
        {"a length below zero", "Length=2\r\nByteOffset=2", "Length=-3\r\nByteOffset=2",
         "Field 1: Length (value=-3) is out of range [0..32767]"},
        {"an offset past 16 bits", "Length=2\r\nByteOffset=2", "Length=2\r\nByteOffset=70000",
         "Field 1: ByteOffset (value=70000) is out of range [0..65535]"},
        {"a field past the record's end", "Length=7\r\nByteOffset=4", "Length=7\r\nByteOffset=40",
         "TXD record length is 41, but last field ends on 47"},
        {"a field before the starting column", "StartingCol=0", "StartingCol=3",
         "Field 0 (\"Sex\") starts at -3 and is 2 long: it lies outside every record"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        const std::string dir = scratch.Path().string() + "/";
        scratch.Write("user.des", Crlf("[Database1]\nName=Crafted\nNumberOfCovars=1\n"
                                       "CohortVariable1=Sex\nMortalityFile=m.txd\n"
                                       "[Format=D1_Sex]\n1=Male\n"));
        WriteDataFile(dir + "m.txd", false, false, {{1, 1, 0, 1, 5, 100}});
        std::string structure = ReadWholeFile(dir + "m.kqs");
        const size_t at = structure.find(c.from);
        ASSERT_NE(at, std::string::npos);
        structure.replace(at, std::strlen(c.from), c.to);
        WriteWholeFile(dir + "m.kqs", structure);
        DbMgr manager;
        manager.SetDbDir(1, dir.c_str());
        const std::string message = MessageOf([&] { manager.LoadDatabase(1, 1, false); });
        EXPECT_EQ(message.rfind("Cannot load the requested user-defined database:\r\n", 0), 0u)
            << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(manager.GetCurrentDbNumber(), -1);
    }
}

// A failure of the standard library while a database is checked (a size no
// memory holds, asked for by a damaged file) is a load error like any
// other: the caller hears it as the library's own, and the database does
// not become current.
TEST(Verification, AStandardFailureWhileLoadingIsRefusedAsALoadError)
{
    ScratchDir scratch;
    struct Failing : RowsDatabase
    {
        std::string path;
        void GetFilePath(int16_t kind, int16_t, KqString &found, bool) override
        {
            found = kind == kMortalityFile ? path.c_str() : "";
        }
        void ForEachCombinationRows(
            int16_t,
            const std::function<void(const KqVector<int16_t> &, const RowsReader &)> &) override
        {
            throw std::length_error("cannot create std::vector larger than max_size()");
        }
    } database;
    database.path = scratch.Write("m.txd", "");
    struct Manager : DbMgr
    {
        TLMDatabase *only = nullptr;
        TLMDatabase *GetDatabase(int16_t, int16_t) override { return only; }
    } manager;
    manager.only = &database;
    EXPECT_EQ(MessageOf([&] { manager.LoadDatabase(1, 1, false); }),
              "Cannot load the requested user-defined database:\r\ncannot create std::vector "
              "larger than max_size()");
    EXPECT_EQ(manager.GetCurrentDbNumber(), -1);
}

// A cohort variable's values are counted and picked by short numbers: a
// descriptor that gives one more values than such a number holds (codes may
// run from -32768, so a data file can hold them all) is refused by name at
// the open, and the database does not become current. It made the open fail
// with the standard library's "vector<bool>::_M_fill_insert" and left the
// database current.
TEST(Verification, AVariableOfMoreValuesThanTheProgramCountsIsRefusedByName)
{
    const struct
    {
        int values;
        const char *message; // null: the database opens
    } cases[] = {
        {32767, nullptr},
        {32768, "The cohort variable \"Race\" has 32768 values; a cohort variable can have "
                "at most 32767."},
        {40000, "The cohort variable \"Race\" has 40000 values; a cohort variable can have "
                "at most 32767."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.values);
        ScratchDir scratch;
        const std::string dir = scratch.Path().string() + "/";
        std::string des = "[Database1]\nName=Many\nNumberOfCovars=2\nCohortVariable1=Sex\n"
                          "CohortVariable2=Race\nMortalityFile=m.txd\n[Format=D1_Sex]\n1=Male\n"
                          "[Format=D1_Race]\n";
        for (int v = 0; v < c.values; ++v)
            des += std::to_string(v - c.values / 2) + "=R" + std::to_string(v) + "\n";
        WriteWholeFile(dir + "user.des", des);
        WriteDataFile(dir + "m.txd", false, false, {{1, 1, 0, 1, 5, 100}, {1, 2, 0, 1, 5, 100}});
        DbMgr manager;
        manager.SetDbDir(1, dir.c_str());
        const std::string message = MessageOf([&] { manager.LoadDatabase(1, 1, false); });
        if (c.message == nullptr) {
            EXPECT_EQ(message, "(nothing raised)");
            EXPECT_EQ(manager.GetCurrentDbNumber(), 1);
            continue;
        }
        EXPECT_EQ(message, std::string("Cannot load the requested user-defined database:\r\n"
                                       "The selected database is not valid.\r\n\r\n") +
                               c.message);
        EXPECT_EQ(manager.GetCurrentDbNumber(), -1);
        // Every other reader of the count hears the same.
        EXPECT_EQ(MessageOf([&] { manager.GetDatabase(1, 1)->GetVariableFormatCount(1); }),
                  c.message);
    }
}
