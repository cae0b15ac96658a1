// The raw-data grid: what a cohort's rows look like in each mode and with
// each dependent column, what the grid gives back, and the checks of the
// rows with their messages.
#include "DbuiFixtures.h"
#include "dbui/RawDataGrid.h"
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "kq/core/KqException.h"
#include "platform/vcl/testing/DialogScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace dbuitest;

namespace {

// Checks the path of a cohort's rows into the grid and back, and the validation of such rows.
// FillTsGrid shows a vector of rows, UpdateDependentTsCell derives the dependent mortality cell
// again after an edit, and WriteTsRowToMemory then takes the row back into the vector, in that
// order. ValidateRates works on the rows alone and reports through a message that DialogScript
// records. One grid serves all the cases of a test, so each fill has to replace the headings, rows
// and read-only flags left by the one before.
class RawGrid : public ::testing::Test
{
protected:
    RawGrid()
    {
        DialogScript::Install();
        // The grid keeps the cell values itself, so the tests can read and edit cells without
        // handlers that supply the data.
        Grid.SetStoreData(true);
    }
    ~RawGrid() override { DialogScript::Remove(); }

    // Reads a row as displayed text, age label included. Columns and rows count from 1, so Row(1)
    // is the first age group.
    std::vector<std::string> Row(int32_t R)
    {
        std::vector<std::string> Cells;
        for (int32_t C = 1; C <= Grid.Cols(); ++C)
            Cells.push_back(CellText(&Grid, C, R));
        return Cells;
    }
    std::vector<std::string> Headings()
    {
        std::vector<std::string> H;
        for (int32_t C = 1; C <= Grid.Cols(); ++C)
            H.push_back(Grid.Col(C)->GetHeading());
        return H;
    }

    // Form comes before Grid because Grid is built with its address. Destruction runs the other
    // way, so the grid is gone before its owner.
    TForm Form{nullptr};
    TtsGrid Grid{&Form};
};

// Takes no figure for other-cause deaths: with counts the grid shows them as all causes less
// cancer. The rate fields are left as RawDataStruct sets them.
RawDataStruct Counts(double Age, int32_t Cases, int32_t IPop, int32_t Cancer, int32_t All,
                     int32_t MPop)
{
    RawDataStruct R;
    R.age = Age;
    R.incidenceCount = Cases;
    R.incidencePopulation = IPop;
    R.cancerMortalityCount = Cancer;
    R.allMortalityCount = All;
    R.mortalityPopulation = MPop;
    return R;
}

// Here other causes is a stored figure of its own, so a test can make it disagree with all causes
// less cancer.
RawDataStruct Rates(double Age, double Inc, double Cancer, double Other, double All)
{
    RawDataStruct R;
    R.age = Age;
    R.incidenceRate = Inc;
    R.cancerMortalityRate = Cancer;
    R.otherMortalityRate = Other;
    R.allMortalityRate = All;
    return R;
}

// Builds a vector the caller owns and the grid functions can change, which leaves the rows in the
// case tables untouched.
KqVector<RawDataStruct> Kq(const std::vector<RawDataStruct> &Rows)
{
    KqVector<RawDataStruct> Out;
    for (const RawDataStruct &R : Rows)
        Out.push_back(R);
    return Out;
}

} // namespace

// Labels, the number of columns and "No Data", one case per shape.
TEST_F(RawGrid, ColumnsAndLabelsFollowTheDatabase)
{
    // LastAgeEnd matters to the label only when OpenEnded is false; the open-ended cases pass -1.
    // WantRows is checked against both the vector and the grid, since filling from an empty vector
    // adds rows to it.
    struct Case
    {
        const char *Name;
        std::vector<RawDataStruct> Rows;
        double LastAgeEnd;
        bool OpenEnded, UsesRates, Incidence;
        std::vector<std::string> Headings;
        std::vector<std::string> FirstRow, LastRow;
        size_t WantRows;
    };
    const std::vector<std::string> RateHeads{"Age", "Incidence", "Cancer Mortality",
                                             "Other Causes Mortality", "All Causes Mortality"};
    // With counts, one Population column is enough while both populations agree in every row. If
    // they differ in a single row, the whole grid gets two.
    std::vector<std::string> SixHeads = RateHeads;
    SixHeads.push_back("Population");
    std::vector<std::string> SevenHeads = RateHeads;
    SevenHeads.push_back("Incidence Population");
    SevenHeads.push_back("Mortality Population");
    // The 20 default rows are five years wide, so the last one starts at 19 * 5 = 95. A single
    // start at 2.5 gives every label one decimal, even 0.0 and 5.0. Other-cause cells are derived:
    // 4 - 3 = 1 in the closed group, and 0.1 - 0.2 = -0.1 in the last case, shown as it is and not
    // raised to zero. Without incidence the populations 99 and 10 differ, yet there are six
    // columns and the mortality figure of 10 is shown.
    const std::vector<Case> Cases{
        {"an empty open cohort gets 20 zero rows",
         {},
         -1,
         true,
         true,
         true,
         RateHeads,
         {"0 <= Age < 5", "0.00000000", "0.00000000", "0.00000000", "0.00000000"},
         {"Age >= 95", "0.00000000", "0.00000000", "0.00000000", "0.00000000"},
         20},
        {"half years print one decimal",
         {Rates(0, 0.1, 0.2, 0.3, 0.5), Rates(2.5, 0, 0, 0, 0), Rates(5, 0, 0, 0, 0)},
         -1,
         true,
         true,
         true,
         RateHeads,
         {"0.0 <= Age < 2.5", "0.10000000", "0.20000000", "0.30000000", "0.50000000"},
         {"Age >= 5.0", "0.00000000", "0.00000000", "0.00000000", "0.00000000"},
         3},
        {"a closed last group ends at the last age end",
         {Counts(0, 1, 10, 1, 2, 10), Counts(85, 2, 20, 3, 4, 20)},
         90,
         false,
         false,
         true,
         SixHeads,
         {"0 <= Age < 85", "1", "1", "1", "2", "10"},
         {"85 <= Age < 90", "2", "3", "1", "4", "20"},
         2},
        {"one differing population gives seven columns",
         {Counts(0, 1, 10, 1, 2, 10), Counts(5, 2, 21, 3, 4, 20)},
         -1,
         true,
         false,
         true,
         SevenHeads,
         {"0 <= Age < 5", "1", "1", "1", "2", "10", "10"},
         {"Age >= 5", "2", "3", "1", "4", "21", "20"},
         2},
        {"without incidence the column says so",
         {Counts(0, 7, 99, 1, 5, 10)},
         -1,
         true,
         false,
         false,
         SixHeads,
         {"Age >= 0", "No Data", "1", "4", "5", "10"},
         {"Age >= 0", "No Data", "1", "4", "5", "10"},
         1},
        {"the undefined rate and a negative rate",
         {Rates(0, -654.321, 0.2, -0.1, 0.1)},
         -1,
         true,
         true,
         true,
         RateHeads,
         {"Age >= 0", "^", "0.20000000", "-0.10000000", "0.10000000"},
         {"Age >= 0", "^", "0.20000000", "-0.10000000", "0.10000000"},
         1},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        // Not const, because FillTsGrid adds the default rows to an empty vector.
        KqVector<RawDataStruct> Rows = Kq(C.Rows);
        FillTsGrid(&Grid, kOtherColumn, Rows, C.LastAgeEnd, C.OpenEnded, C.UsesRates, C.Incidence);
        EXPECT_EQ(Headings(), C.Headings);
        EXPECT_EQ(Rows.size(), C.WantRows);
        EXPECT_EQ(Grid.Rows(), static_cast<int32_t>(C.WantRows));
        EXPECT_EQ(Row(1), C.FirstRow);
        // In the cases with one row this is the first row again, so FirstRow and LastRow are the
        // same there.
        EXPECT_EQ(Row(Grid.Rows()), C.LastRow);
        EXPECT_TRUE(Grid.Col(1)->GetReadOnly());
        // The age labels cannot be edited in any case, and the incidence column cannot be when it
        // only says "No Data".
        EXPECT_EQ(Grid.Col(2)->GetReadOnly(), !C.Incidence);
        EXPECT_EQ(Grid.FixedColCount(), 1);
    }
}

// Each dependent column in both modes: the cells shown, and what a row
// gives back after the dependent cell was derived again. With counts,
// other-cause deaths are all-causes less cancer deaths whichever column is
// derived, so the stored counts come back unchanged.
TEST_F(RawGrid, EachDependentColumnShowsWhatTheOtherTwoImply)
{
    struct Case
    {
        int Dependent;
        bool UsesRates;
        std::vector<std::string> Mortality; // columns 3, 4, 5
    };
    // Each derived cell follows from the other two. With rates, cancer is 0.05 - 0.04 = 0.01,
    // other causes 0.05 - 0.02 = 0.03 and all causes 0.02 + 0.04 = 0.06. With counts, other causes
    // is 50 - 20 = 30 first, so deriving any of the three gives 20, 30 and 50.
    const std::vector<Case> Cases{
        {kCancerColumn, true, {"0.01000000", "0.04000000", "0.05000000"}},
        {kOtherColumn, true, {"0.02000000", "0.03000000", "0.05000000"}},
        {kAllColumn, true, {"0.02000000", "0.04000000", "0.06000000"}},
        {kCancerColumn, false, {"20", "30", "50"}},
        {kOtherColumn, false, {"20", "30", "50"}},
        {kAllColumn, false, {"20", "30", "50"}},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(std::to_string(C.Dependent) + (C.UsesRates ? " rates" : " counts"));
        // The stored other-causes rate (0.04) disagrees with all - cancer
        // (0.03) on purpose: the derived column shows which one it uses.
        RawDataStruct R =
            C.UsesRates ? Rates(0, 0.001, 0.02, 0.04, 0.05) : Counts(0, 5, 1000, 20, 50, 1000);
        KqVector<RawDataStruct> Rows = Kq({R});
        FillTsGrid(&Grid, C.Dependent, Rows, -1, true, C.UsesRates, true);
        std::vector<std::string> Shown{CellText(&Grid, 3, 1), CellText(&Grid, 4, 1),
                                       CellText(&Grid, 5, 1)};
        EXPECT_EQ(Shown, C.Mortality);
        // The dependent cell is brought up to date before the row is taken back, the same order an
        // edit needs.
        UpdateDependentTsCell(&Grid, C.Dependent, 1, C.UsesRates);
        WriteTsRowToMemory(Rows, &Grid, 1, C.UsesRates, true);
        if (!C.UsesRates) {
            EXPECT_EQ(Rows[0].cancerMortalityCount, 20);
            EXPECT_EQ(Rows[0].allMortalityCount, 50);
            EXPECT_EQ(Rows[0].incidenceCount, 5);
            // Both populations are 1000, so the grid has a single Population cell, and that one
            // cell has to give back both fields.
            EXPECT_EQ(Rows[0].mortalityPopulation, 1000);
            EXPECT_EQ(Rows[0].incidencePopulation, 1000);
        }
    }
}

// Editing one cell and taking its row back changes that one number and no
// other stored count.
TEST_F(RawGrid, TakingARowBackChangesOnlyTheEditedNumber)
{
    // Col counts from 1. Column 4 has no case because it is the dependent column here, derived
    // rather than typed.
    struct Case
    {
        int Col;
        const char *Text;
        RawDataStruct Want;
    };
    // The populations differ, 1000 against 900, so that the grid has seven columns and each
    // population a cell of its own, in columns 6 and 7.
    const RawDataStruct Start = Counts(0, 5, 1000, 20, 50, 900);
    // Copies Start and changes one field, so every other field of the expected row is the starting
    // one.
    auto With = [&](auto Change) {
        RawDataStruct R = Start;
        Change(R);
        return R;
    };
    const std::vector<Case> Cases{
        {2, "6", With([](RawDataStruct &R) { R.incidenceCount = 6; })},
        {3, "21", With([](RawDataStruct &R) { R.cancerMortalityCount = 21; })},
        {5, "51", With([](RawDataStruct &R) { R.allMortalityCount = 51; })},
        {6, "1001", With([](RawDataStruct &R) { R.incidencePopulation = 1001; })},
        {7, "901", With([](RawDataStruct &R) { R.mortalityPopulation = 901; })},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Col);
        // Fresh rows for each pass keep one case's edit out of the next.
        KqVector<RawDataStruct> Rows = Kq({Start});
        FillTsGrid(&Grid, kOtherColumn, Rows, -1, true, false, true);
        Grid.SetCellValue(C.Col, 1, Variant(AnsiString(C.Text)));
        // Sets column 4 to match the edit: 21 cancer deaths leave 50 - 21 = 29, and 51 deaths in
        // all leave 51 - 20 = 31.
        UpdateDependentTsCell(&Grid, kOtherColumn, 1, false);
        WriteTsRowToMemory(Rows, &Grid, 1, false, true);
        const RawDataStruct &Got = Rows[0];
        EXPECT_EQ(Got.incidenceCount, C.Want.incidenceCount);
        EXPECT_EQ(Got.incidencePopulation, C.Want.incidencePopulation);
        EXPECT_EQ(Got.cancerMortalityCount, C.Want.cancerMortalityCount);
        EXPECT_EQ(Got.allMortalityCount, C.Want.allMortalityCount);
        EXPECT_EQ(Got.mortalityPopulation, C.Want.mortalityPopulation);
        EXPECT_EQ(Got.age, 0.0);
        EXPECT_EQ(CellText(&Grid, 4, 1),
                  std::to_string(Got.allMortalityCount - Got.cancerMortalityCount));
    }
    // Without incidence, the row stores no incidence.
    KqVector<RawDataStruct> Rows = Kq({Start});
    // The stored count of 5 is not kept when the database has no incidence: taking the row back
    // sets it to 0.
    FillTsGrid(&Grid, kOtherColumn, Rows, -1, true, false, false);
    WriteTsRowToMemory(Rows, &Grid, 1, false, false);
    EXPECT_EQ(Rows[0].incidenceCount, 0);
    // A count past 32 bits is refused and the row stays as it was.
    FillTsGrid(&Grid, kOtherColumn, Rows, -1, true, false, true);
    // 2147483648 is one more than a signed 32-bit integer can hold.
    Grid.SetCellValue(3, 1, Variant(AnsiString("2147483648")));
    // A copy, not a reference, so that it still holds the old count if the refused write were to
    // change the row.
    const RawDataStruct Before = Rows[0];
    EXPECT_THROW(WriteTsRowToMemory(Rows, &Grid, 1, false, true), KqException);
    EXPECT_EQ(Rows[0].cancerMortalityCount, Before.cancerMortalityCount);
    int32_t Count = 0;
    // The limit itself is accepted and the next number refused. CellCount reports this through its
    // result, while WriteTsRowToMemory throws.
    EXPECT_TRUE(CellCount("2147483647", Count));
    EXPECT_EQ(Count, 2147483647);
    EXPECT_FALSE(CellCount("2147483648", Count));
}

// Rows with several faults give one message. In the negative count case the second row also has no
// population, and in the zero population case 1 case among 0 people would also be too many, yet
// only the earlier check speaks.
TEST_F(RawGrid, ValidationReportsOnlyTheFirstProblemVerbatim)
{
    struct Case
    {
        const char *Name;
        std::vector<RawDataStruct> Rows;
        bool UsesRates;
        const char *Message; // null: accepted
    };
    const char *Rate = "Some rates are either negative or greater than 1.\nCheck your grid data.";
    // The limits belong to the valid range: rates of 0 and 1 pass, 1.01 and -0.01 do not. Every
    // ordered comparison with NaN is false, so a test for "below 0 or above 1" alone would let it
    // through; the rate check has to refuse it as well. Cases are compared with the incidence
    // population and deaths with the mortality population, 11 against 10 in both.
    const std::vector<Case> Cases{
        {"rates of exactly 0 and 1", {Rates(0, 0, 1, 0, 1)}, true, nullptr},
        {"a rate above 1", {Rates(0, 0, 0.5, 0, 1.01)}, true, Rate},
        {"a negative rate", {Rates(0, 0, 0.5, -0.01, 0.49)}, true, Rate},
        {"a rate that is not a number", {Rates(0, std::nan(""), 0, 0, 0)}, true, Rate},
        {"a negative count before a zero population",
         {Counts(0, -1, 10, 0, 0, 10), Counts(5, 0, 0, 0, 0, 0)},
         false,
         "Some data is less than zero.  Check your grid data."},
        {"a zero population",
         {Counts(0, 1, 10, 0, 0, 0)},
         false,
         "Some population data is not greater than zero.  Check your grid data."},
        {"more cases than people",
         {Counts(0, 11, 10, 0, 0, 10)},
         false,
         "Some population data is smaller than the number of cancer cases.  Check your grid "
         "data."},
        {"more deaths than people",
         {Counts(0, 1, 10, 0, 11, 10)},
         false,
         "Some population data is smaller than the number of deaths.  Check your grid data."},
        {"sound counts", {Counts(0, 1, 10, 1, 2, 10)}, false, nullptr},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        // Messages pile up in DialogScript, so without this the count of one below would include
        // those of earlier cases.
        DialogScript::ClearMessages();
        EXPECT_EQ(ValidateRates(Kq(C.Rows), C.UsesRates), C.Message == nullptr);
        if (C.Message) {
            // Asserted because the next two lines index the first message.
            ASSERT_EQ(DialogScript::Messages().size(), 1u);
            EXPECT_EQ(DialogScript::Messages()[0].Caption, "Invalid Data");
            EXPECT_EQ(DialogScript::Messages()[0].Text, C.Message);
        } else {
            EXPECT_TRUE(DialogScript::Messages().empty());
        }
    }
}
