// Building a result matrix: output ages, the rows loaded from the database,
// the closing row of a closed database, copies.

#include "EngineFixtures.h"

#include "kq/core/KqException.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace engine_test;

// The open age is appended only when the list lacks it: {0, 5, 10} becomes 4 ages, while {0, 5,
// 1000000} stays at 3. LastIntervalOpen tells the two apart, being true only when the request
// itself named the open age. Row i of the results then holds N - i cells.
TEST(TResultMatrix, OutputAgesGetTheOpenEndAndTheTriangleItsShape)
{
    const struct
    {
        OutputAgeStruct ages;
        int16_t expectedN;
        bool expectedOpen;
    } cases[] = {
        {Ages({0, 5, 10}), 4, false},
        {Ages({0, 5, 1000000}), 3, true},
        {Ages({0, 1000000}), 2, true},
    };
    for (const auto &c : cases) {
        MatrixSetup setup;
        setup.database.rows = CountRows(3, 5);
        auto matrix = setup.Make(c.ages);
        EXPECT_EQ(matrix->NumOutputAges(), c.expectedN);
        EXPECT_EQ(matrix->LastIntervalOpen(), c.expectedOpen);
        ASSERT_EQ(matrix->OutputAges().size(), size_t(c.expectedN));
        EXPECT_EQ(matrix->OutputAges().back(), TResultMatrix::kOpenAge);
        ASSERT_EQ(matrix->Results().size(), size_t(c.expectedN));
        for (int16_t i = 0; i < c.expectedN; ++i)
            EXPECT_EQ(matrix->Results()[i].size(), size_t(c.expectedN - i));
        EXPECT_EQ(matrix->OutputKind(), c.ages.kind);
        EXPECT_EQ(matrix->FirstAge(), c.ages.firstAge);
        EXPECT_EQ(matrix->LastAge(), c.ages.lastAge);
        EXPECT_EQ(matrix->IntervalSize(), c.ages.intervalSize);
    }
}

// The count of output ages is kept in 16 bits: a list one past it, with
// the open end the matrix adds or with its own, is refused as it is given
// rather than counted short.
TEST(TResultMatrix, OneOutputAgePastTheCountsLimitIsRefused)
{
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open);
        // 32767 ages, and the open end.
        OutputAgeStruct ages = Ages({0});
        // The counter is 32 bits wide because the ages run up to the 16-bit limit. Ages 0 to 32766
        // make 32767 entries, and the open end makes 32768 in both rounds, so both must give the
        // same message.
        for (int32_t age = 1; age < 32767; ++age)
            ages.outputAges.push_back(age);
        if (open)
            ages.outputAges.push_back(TResultMatrix::kOpenAge);
        MatrixSetup setup;
        setup.database.rows = CountRows(3, 5);
        try {
            setup.Make(ages);
            // ADD_FAILURE lets the loop go on to the second round, where FAIL would leave the test
            // at once.
            ADD_FAILURE() << "accepted";
        } catch (const KqException &error) {
            EXPECT_STREQ(error.GetMessage(), "There are 32768 output ages, the open end "
                                             "included; a calculation takes at most 32767.");
        }
    }
}

TEST(TResultMatrix, TakesTheDatabaseFlagsAndRows)
{
    MatrixSetup setup;
    setup.database.rows = CountRows(4, 5);
    setup.database.usesRates = true;
    setup.database.includesIncidence = false;
    auto matrix = setup.Make(Ages({0, 10}));
    EXPECT_TRUE(matrix->DbUsesRates());
    EXPECT_FALSE(matrix->DbIncludesIncidence());
    EXPECT_TRUE(matrix->DataFound());
    // The statement is checked twice, as the database received it and as the matrix kept it, so a
    // change on either way would show.
    EXPECT_EQ(setup.database.lastSearch, "{SA}=1");
    EXPECT_EQ(std::string(matrix->SearchString()), "{SA}=1");
    ASSERT_EQ(matrix->Rows().size(), 4u);
}

TEST(TResultMatrix, AClosedDatabaseGetsARowTenYearsBeyondItsLastAgeEnd)
{
    MatrixSetup setup;
    setup.database.rows = CountRows(17, 5); // 0, 5, ..., 80
    setup.database.openEnded = false;
    setup.database.lastAgeEnd = 85;
    auto matrix = setup.Make(Ages({0, 50}));
    ASSERT_EQ(matrix->Rows().size(), 18u);
    // The closing row starts at 85 + 10 = 95 and repeats the counts and populations of the last
    // real row, which carries that row's hazards on to the older ages. The database's own list
    // still ends at index 16, so the two rows compared are separate objects.
    const RawDataStruct &closing = TResultMatrixEdit::Rows(*matrix)[17];
    const RawDataStruct &last = setup.database.rows[16];
    EXPECT_EQ(closing.age, 95.0);
    EXPECT_EQ(closing.incidenceCount, last.incidenceCount);
    EXPECT_EQ(closing.incidencePopulation, last.incidencePopulation);
    EXPECT_EQ(closing.cancerMortalityCount, last.cancerMortalityCount);
    EXPECT_EQ(closing.allMortalityCount, last.allMortalityCount);
    EXPECT_EQ(closing.mortalityPopulation, last.mortalityPopulation);
}

// The same 17 rows as in the closed case, so the 18th row there comes from the database being
// closed and not from the number of rows.
TEST(TResultMatrix, AnOpenEndedDatabaseGetsNoClosingRow)
{
    MatrixSetup setup;
    setup.database.rows = CountRows(17, 5);
    auto matrix = setup.Make(Ages({0, 50}));
    EXPECT_EQ(matrix->Rows().size(), 17u);
}

TEST(TResultMatrix, AClosingRowThatWouldNotLieBeyondTheLastGroupIsRefused)
{
    // The last age end is read as a number with the default -1 when the
    // database lacks it: the closing row would start at 9, before the
    // groups at 10 and beyond.
    MatrixSetup setup;
    setup.database.rows = CountRows(17, 5);
    setup.database.openEnded = false;
    setup.database.lastAgeEnd = -1;
    try {
        setup.Make(Ages({0, 50}));
        FAIL() << "no exception";
    } catch (const KqException &error) {
        EXPECT_STREQ(error.GetClassName(), "TResultMatrix");
        EXPECT_NE(std::string(error.GetMessage()).find("does not lie beyond"), std::string::npos);
        // The call path lists the innermost method first, one to a line with \r\n between them.
        // The text is compared whole, so a changed signature string in either method fails here.
        EXPECT_STREQ(error.GetCallpath(),
                     "SetSearchString(const KqString &, TLMDatabase *) of TResultMatrix\r\n"
                     "TResultMatrix(const OutputAgeStruct &, DbMgr *, short) of TResultMatrix");
    }
}

// Follows one matrix through three searches by counting the calls to the database. The
// constructor's search makes none and leaves the rows empty and the found flag false.
TEST(TResultMatrix, AnEmptySearchStatementLoadsNothing)
{
    MatrixSetup setup;
    setup.database.rows = CountRows(4, 5);
    TResultMatrix matrix(Ages({0, 10}), &setup.database, 0, KqString(""));
    EXPECT_EQ(setup.database.calls, 0);
    EXPECT_FALSE(matrix.DataFound());
    EXPECT_TRUE(matrix.Rows().empty());

    matrix.SetSearchString(KqString("{A}=1"), &setup.database);
    EXPECT_TRUE(matrix.DataFound());
    EXPECT_EQ(matrix.Rows().size(), 4u);
    matrix.SetSearchString(KqString(""), &setup.database);
    // The count is still 1 after the last call, so only the middle search reached the database.
    // The rows and the found flag keep what that search loaded, although the stored statement has
    // been replaced.
    EXPECT_EQ(setup.database.calls, 1);
    EXPECT_TRUE(matrix.DataFound());
    EXPECT_EQ(matrix.Rows().size(), 4u);
    EXPECT_TRUE(matrix.SearchString().empty());
}

// An exception thrown inside the database call must pass through SetSearchString and the
// constructor with its message unchanged, each of the two adding its own line to the call path. No
// matrix exists afterwards, so the exception is the only thing left to check.
TEST(TResultMatrix, ADatabaseFailureCarriesTheConstructorsTrail)
{
    class FailingDatabase : public FakeDatabase
    {
    public:
        // Adds no line of its own to the call path, which is why the expected trail starts at
        // SetSearchString.
        void GetRawData(const KqString &, bool *found, KqVector<RawDataStruct> *, int16_t) override
        {
            *found = false;
            KqGenerateException("#LM_DBFILE_404#", "TLMDatabase");
        }
    };
    FailingDatabase database;
    try {
        TResultMatrix matrix(Ages({0, 10}), &database, 0, KqString("{A}=1"));
        FAIL() << "no exception";
    } catch (const KqException &error) {
        EXPECT_STREQ(error.GetMessage(), "#LM_DBFILE_404#");
        EXPECT_STREQ(error.GetCallpath(),
                     "SetSearchString(const KqString &, TLMDatabase *) of TResultMatrix\r\n"
                     "TResultMatrix(const OutputAgeStruct &, DbMgr *, short) of TResultMatrix");
    }
}

TEST(TResultMatrix, ACloneSharesNothingWithItsSource)
{
    MatrixSetup setup;
    setup.database.rows = CountRows(6, 5);
    auto source = setup.Make(Ages({0, 10, 20}), true, true, 0.9);
    source->SetLabel("Males / White");
    // Calculated before cloning, so that the comparison of numerators below works on computed
    // values and not on the defaults that any two new matrices share.
    source->Calculate();
    const std::unique_ptr<TResultMatrix> copy = source->Clone();

    EXPECT_EQ(std::string(copy->Label()), "Males / White");
    EXPECT_EQ(std::string(copy->SearchString()), "{SA}=1");
    EXPECT_EQ(copy->NumOutputAges(), 4);
    EXPECT_EQ(copy->Rows().size(), 6u);
    EXPECT_TRUE(copy->AbsenceOfOtherCauses());
    EXPECT_TRUE(copy->CalculateCI());
    EXPECT_EQ(copy->ConfidenceLevel(), 0.9);
    // Row 0, cell 2 is the interval from age 0 to 20. The fourth output age is the open end added
    // to 0, 10 and 20.
    EXPECT_EQ(copy->Results()[0][2].numeratorDeveloping,
              source->Results()[0][2].numeratorDeveloping);

    // Writes to the copy and then reads the source, which would show a cell, row or label that
    // both still share. Neither a count nor a probability can be -5, so the source cannot hold
    // that value by chance.
    TResultMatrixEdit::Results(*copy)[0][2].numeratorDeveloping = -5;
    TResultMatrixEdit::Rows(*copy)[0].incidenceCount = -5;
    copy->SetLabel("changed");
    EXPECT_NE(source->Results()[0][2].numeratorDeveloping, -5);
    EXPECT_NE(TResultMatrixEdit::Rows(*source)[0].incidenceCount, -5);
    EXPECT_EQ(std::string(source->Label()), "Males / White");
}

} // namespace
