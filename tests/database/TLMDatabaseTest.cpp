/*
 * Exercises a database object against a descriptor file in a scratch directory. Most tests hand
 * descriptor text to Open, fetch a database by its number with Db, and check its getters; the
 * tests of setters also compare the whole descriptor text. That comparison pins key order, number
 * format and CRLF line ends, so a change in how keys are written shows up here even when the
 * getters still agree. Two tests construct the object directly instead, to cover the creation of a
 * new database.
 */
#include "database/TLMDatabase.h"

#include "DatabaseFixtures.h"

#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniSection.h"

#include <sys/stat.h>

using namespace dbtest;

namespace {

KqVector<KqString> Lines(std::initializer_list<const char *> texts)
{
    KqVector<KqString> lines;
    for (const char *text : texts)
        lines.push_back(KqString(text));
    return lines;
}

// Holds one entry per cohort variable, in variable order; each is a zero-based place in that
// variable's list of values, not its code. With kTwoVariables, {1, 2} selects Sex=Female and
// Race=Other.
KqVector<int16_t> Pick(std::initializer_list<int16_t> values)
{
    KqVector<int16_t> picks;
    picks.assign(values.begin(), values.end());
    return picks;
}

} // namespace

using DatabaseObject = UserDbTest;

TEST_F(DatabaseObject, NewDatabaseGetsItsSectionAtOnce)
{
    Open("");
    DatabaseTypeStruct kind;
    kind.type = 1;
    kind.descriptor = manager.GetDesFile(1);
    kind.directory.Set(Dir().c_str());
    // Number 0 asks for a new database: the constructor takes the next number, 1 in an empty
    // descriptor, and writes the section before any setter is called.
    TLMDatabase db(kind, 0);
    EXPECT_EQ(db.GetDbNumber(), 1);
    EXPECT_EQ(Descriptor(), "[Database1]\r\nName=unnamed\r\n\r\n");
    EXPECT_EQ(S(db.GetDbName()), "unnamed");
}

TEST_F(DatabaseObject, ReadOnlyDescriptorRefusesANewDatabase)
{
    // Permission bits do not stop root from writing, so the refusal could not be provoked.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes read-only files";
    // The descriptor has to exist before its mode can be changed.
    Open("");
    ::chmod((scratch / "user.des").c_str(), 0444);
    DatabaseTypeStruct kind;
    kind.type = 1;
    kind.descriptor = manager.GetDesFile(1);
    kind.directory.Set(Dir().c_str());
    EXPECT_EQ(MessageOf([&] { TLMDatabase db(kind, 0); }),
              "The database descriptor file for user-defined databases (" + (scratch / "user.des") +
                  ") is read-only.  Make sure the database descriptor file is writeable and try "
                  "again.");
}

TEST_F(DatabaseObject, ReadsItsKeysAndValueLabels)
{
    Open(std::string(kTwoVariables) + "[Database2]\nNumberOfCovars=99999\nOnlyFiveYearIntervals=1\n"
                                      "FollowbackYear=1999\nDataYears=1990-1999\nSubmission=S\n"
                                      "Imported=true\n[Database3]\nNumberOfCovars=-4\n"
                                      "Imported=TRUE\n");
    TLMDatabase *db = Db(1);
    EXPECT_EQ(S(db->GetDbName()), "Test");
    EXPECT_EQ(db->GetNumCohortVariables(), 2);
    EXPECT_EQ(S(db->GetVariableName(0)), "Sex");
    EXPECT_EQ(S(db->GetVariableName(1)), "Race");
    EXPECT_EQ(db->GetVariableFormatCount(1), 3);
    EXPECT_EQ(S(db->GetVariableKey(1, 2)), "3");
    EXPECT_EQ(S(db->GetVariableValue(1, 2)), "Other");
    EXPECT_NE(db->GetDesVarSection("Race"), nullptr);
    // Section lookup by variable name is case-sensitive.
    EXPECT_EQ(db->GetDesVarSection("race"), nullptr);
    EXPECT_FALSE(db->GetDbIncludesIncidence());
    EXPECT_FALSE(db->GetUsesRates());
    // With no LastAgeEnd key the getter returns -1.0, its mark for an undefined age.
    EXPECT_EQ(db->GetLastAgeEnd(-1), -1.0);
    EXPECT_FALSE(db->GetDbImported());

    // A damaged variable count is held within bounds.
    EXPECT_EQ(Db(2)->GetNumCohortVariables(), TLMDatabase::kMaxCohortVariables);
    EXPECT_EQ(Db(3)->GetNumCohortVariables(), 0);
    EXPECT_TRUE(Db(2)->GetOnlyFiveYearIntervals());
    EXPECT_EQ(Db(2)->GetFollowbackYear(), 1999);
    EXPECT_EQ(S(Db(2)->GetDataYears()), "1990-1999");
    EXPECT_EQ(S(Db(2)->GetSubmission()), "S");
    // Imported counts as set only in capitals here: "true" in section 2 reads as false, "TRUE" in
    // section 3 as true. OnlyFiveYearIntervals, by contrast, accepts 1.
    EXPECT_FALSE(Db(2)->GetDbImported());
    EXPECT_TRUE(Db(3)->GetDbImported());
}

TEST_F(DatabaseObject, SettersWriteTheDescriptorAtOnce)
{
    Open("[Database1]\nName=A\nLastAgeStart=80\n");
    TLMDatabase *db = Db(1);
    db->SetCovarName(1, "Sex");
    db->SetNumCohortVariables(1, -1);
    db->SetLastAgeEnd(85, -1);
    db->SetFilePath(TLMDatabase::kIncidenceFile, "i.txd", -1);
    db->SetUsesRates(true, -1);
    // New keys are appended in the order of the calls, the age is written with two decimals, and
    // the LastAgeStart key present at the start is gone.
    EXPECT_EQ(Descriptor(), "[Database1]\r\nName=A\r\nCohortVariable1=Sex\r\nNumberOfCovars=1\r\n"
                            "LastAgeEnd=85.00\r\nIncidenceFile=i.txd\r\nUsesRates=true\r\n\r\n");
    EXPECT_EQ(db->GetLastAgeEnd(-1), 85.0);
    KqString path;
    // The key stores the bare file name; the path comes back with the database's directory in
    // front.
    db->GetFilePath(TLMDatabase::kIncidenceFile, -1, path, true);
    EXPECT_EQ(S(path), Dir() + "i.txd");
    EXPECT_TRUE(db->GetDbIncludesIncidence());

    // An end age of 0 reads back as undefined, not as 0.
    db->SetLastAgeEnd(0, -1);
    EXPECT_EQ(db->GetLastAgeEnd(-1), -1.0);
    // Open-ended is reported through the same getter as a very large age, so callers see 1000000.0
    // rather than -1.0.
    db->SetOpenEnded(true, -1);
    EXPECT_EQ(db->GetLastAgeEnd(-1), 1000000.0);
    EXPECT_TRUE(db->IsOpenEnded(-1));
    db->SetDbName("B");
    EXPECT_EQ(S(manager.GetDbName(1, 1)), "B");
}

TEST_F(DatabaseObject, NotesAndFootnotes)
{
    struct Case
    {
        const char *keys;
        bool indent;
        const char *expected;
    } cases[] = {
        {"DbNote1=a\nDbNote2=b\n", false, "a\n\nb\n\n"},
        {"DbNote1=a\nDbNote2=b\nOnlyFiveYearIntervals=true\n", false,
         "Output age intervals must be at least five years.\na\n\nb\n\n"},
        {"DbNote1=a\nDbNote2=b\nOnlyFiveYearIntervals=true\n", true,
         "Output age intervals must be at least five years.\na\n\nb\n\n    "},
        {"DbNote1=a\nDbNote3=c\n", false, "a\n\n"},
        {"", false, ""},
    };
    for (const Case &c : cases) {
        Open(std::string("[Database1]\n") + c.keys + "DbFootnote1=f1\nDbFootnote2=f2\n");
        // Notes are read from 1 upward until a number is missing, so DbNote3 without DbNote2 is
        // not shown. Indenting adds four spaces after the last note only.
        EXPECT_EQ(S(Db(1)->GetNotes(c.indent, -1)), c.expected) << c.keys;
        EXPECT_EQ(S(Db(1)->GetFootnotes(false, -1)), "f1\n\n\nf2\n\n\n");
    }
}

// Regression: an empty editor line left a gap after which later notes were
// lost, and stale keys past the gap survived.
TEST_F(DatabaseObject, SetNotesNumbersWithoutGaps)
{
    Open("[Database1]\nName=A\nDbNote1=old\nDbNote3=stale\nDbNote9=stale too\nDbNoteX=kept\n");
    Db(1)->SetNotes(Lines({"x", "", "z"}), -1);
    EXPECT_EQ(S(Db(1)->GetNotes(false, -1)), "x\n\nz\n\n");
    // All numbered notes, even DbNote9 beyond the gaps, are removed before the new ones are
    // appended; DbNoteX has no number and stays, which is why it now comes first.
    EXPECT_EQ(Descriptor(),
              "[Database1]\r\nName=A\r\nDbNoteX=kept\r\nDbNote1=x\r\nDbNote2=z\r\n\r\n");
}

TEST_F(DatabaseObject, DataFilesWithTheirCompanions)
{
    Open("[Database1]\nMortalityFile=m.txd\nIncidenceFile=i.txd\n");
    for (const char *name : {"m.txd", "m.kqs", "m.000", "m.002", "i.txd", "i.klg"})
        scratch.Write(name, "");
    KqVector<KqString> files = Db(1)->GetDbFiles(-1);
    std::vector<std::string> names;
    for (const KqString &file : files)
        names.push_back(S(file).substr(Dir().size()));
    // Incidence files come first although the descriptor names mortality first. Companions are
    // listed only if they exist, and m.002 is left out since there is no m.001 before it.
    EXPECT_EQ(names, (std::vector<std::string>{"i.txd", "i.klg", "m.txd", "m.kqs", "m.000"}));
}

TEST_F(DatabaseObject, SearchStringAndLabel)
{
    Open(std::string(kTwoVariables) +
         "[Database2]\nName=Q\nNumberOfCovars=1\nCohortVariable1=Site\n"
         "[Format=D2_Site]\nC18-C20=Colorectum\nC44, other=Skin\nsay \"hi\"=Odd\n"
         "[Database3]\nName=None\n");
    EXPECT_EQ(S(Db(1)->GetSearchString(Pick({0, 1}))), "{Sex}=1\r\n AND {Race}=2\r\n");
    EXPECT_EQ(S(Db(1)->GetSearchLabel(Pick({1, 2}))),
              "Test\nSelection: Sex=Female and Race=Other\n");
    // Codes that the statement language would read as a range or a list
    // are quoted.
    EXPECT_EQ(S(Db(2)->GetSearchString(Pick({0}))), "{Site}=\"C18-C20\"\r\n");
    EXPECT_EQ(S(Db(2)->GetSearchString(Pick({1}))), "{Site}=\"C44, other\"\r\n");
    // A code that itself contains double quotes is wrapped in single quotes instead.
    EXPECT_EQ(S(Db(2)->GetSearchString(Pick({2}))), "{Site}='say \"hi\"'\r\n");
    EXPECT_EQ(S(Db(3)->GetSearchString(Pick({}))), "");
    // Race has three values, so pick 7 is out of range. Only the start of the message is compared,
    // leaving the detail after it free to change.
    EXPECT_EQ(MessageOf([&] {
                  Db(1)->GetSearchString(Pick({0, 7}));
              })
                  .rfind("Cannot construct search string for database.  Please contact Perlix "
                         "technical support.\r\n",
                         0),
              0u);
}

TEST_F(DatabaseObject, ReplacesAndRenumbersItsSections)
{
    Open(kTwoVariables);
    KqVector<KqIniSection> sections;
    KqIniSection sex("Format=D1_Sex");
    sex.AddLine("M", "Men");
    sections.push_back(sex);
    // The list passed in replaces the whole set of format sections: Race is not in it, so its
    // section disappears.
    Db(1)->SetCohortVarSections(sections);
    EXPECT_EQ(Db(1)->GetVariableFormatCount(0), 1);
    EXPECT_EQ(S(Db(1)->GetVariableValue(0, 0)), "Men");
    // Lowering the count leaves the CohortVariable2 key in place, as the expected text shows.
    Db(1)->SetNumCohortVariables(1, -1);
    // Renumbering has to rename the format sections along with the database section, D1_Sex
    // becoming D4_Sex, because the number in their names ties them to their database.
    Db(1)->UpdateDatabaseIndex(4);
    EXPECT_EQ(Descriptor(),
              "[Database4]\r\nName=Test\r\nNumberOfCovars=1\r\nCohortVariable1=Sex\r\n"
              "CohortVariable2=Race\r\nMortalityFile=m.txd\r\n\r\n"
              "[Format=D4_Sex]\r\nM=Men\r\n\r\n");
}
