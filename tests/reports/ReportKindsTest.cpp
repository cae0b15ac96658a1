// The five report kinds over hand-made matrices: their rows, labels,
// columns, titles and footnotes.
#include "ReportFixtures.h"

#include "reports/AgeConditionalReport.h"
#include "reports/CrossCohortReport.h"
#include "reports/IntermediateResultsReport.h"
#include "reports/LifeTableReport.h"
#include "reports/RawDataReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace reports_test;

namespace {

// Builds reports straight from hand-made matrices and compares their cell texts, headings, names
// and footnotes with literal strings. A table test sets up the fake database, makes a matrix,
// applies formats and flags, and then calls Select, which passes the matrix's own settings to the
// report and builds the table. Column reads the built table back one column at a time. Where a
// test changes the age range afterwards, it calls CreateReport again before it reads the table.
class ReportKinds : public ::testing::Test
{
protected:
    // Hands the report a matrix the way the manager does.
    void Select(TReport &report, TResultMatrix &matrix, bool showCI = false)
    {
        // The report gets a bare pointer, so the calling test has to keep the matrix alive for as
        // long as it uses the report.
        report.SetResultMatrix(&matrix);
        report.SetShowCI(showCI);
        report.SetAbsenceOfOtherCauses(matrix.AbsenceOfOtherCauses());
        // A copy, so that the replacement of the last bound below leaves the matrix's own ages
        // alone. The list must not be empty, since back() is read next.
        std::vector<double> ages(matrix.OutputAges().begin(), matrix.OutputAges().end());
        // 1000000 as the last bound stands for an open end. When the matrix says its last interval
        // is closed, the report gets the real end instead: with a last age end of 85, the ages 0,
        // 5, 1000000 become 0, 5, 85.
        if (!matrix.LastIntervalOpen() && ages.back() == 1000000.0)
            ages.back() = database.GetLastAgeEnd(-1);
        report.SetOutputAges(ages);
        // Comes last because the table is built from the matrix, flags and ages set above.
        report.CreateReport();
    }
    // GetCellText takes the column first and the row second. The row count comes from the report,
    // so a missing or extra row shows up as a list of another length.
    std::vector<std::string> Column(TReport &report, int16_t column)
    {
        std::vector<std::string> cells;
        for (int32_t r = 0; r < report.GetNumberOfRows(); ++r)
            cells.push_back(Str(report.GetCellText(column, r)));
        return cells;
    }
    // The fields of the shape not set here keep their defaults. The caller owns the result.
    std::unique_ptr<TResultMatrix> Matrix(std::vector<double> ages, bool ci = false,
                                          bool absence = false)
    {
        MatrixShape shape;
        shape.ages = ages;
        shape.ci = ci;
        shape.absence = absence;
        return MakeMatrix(database, shape);
    }

    // GoogleTest makes a new fixture object for each test, so fields changed in one test do not
    // carry over to the next. Within a test they do, also from one case of a table to the next.
    FakeDatabase database;
};

using Cells = std::vector<std::string>;

} // namespace

// Four bounds give three rows, as each row spans two neighbouring bounds. One fractional bound
// switches all labels to a decimal: 0.5 turns 0 and 1 into 0.0 and 1.0.
TEST_F(ReportKinds, LifeTableRowsFollowTheOutputAges)
{
    // The database is closed at 15 in all three cases, yet the lists that end in 1000000 expect an
    // "Age >=" row: the open label follows the output ages.
    database.openEnded = false;
    database.lastAgeEnd = 15;
    struct Case
    {
        const char *name;
        std::vector<double> ages;
        Cells labels;
    };
    const Case cases[] = {
        {"open-ended", {0, 5, 10, 1000000}, {"0 <= Age < 5", "5 <= Age < 10", "Age >= 10"}},
        {"finite", {0, 5, 10, 15}, {"0 <= Age < 5", "5 <= Age < 10", "10 <= Age < 15"}},
        {"one decimal",
         {0, 0.5, 1, 1000000},
         {"0.0 <= Age < 0.5", "0.5 <= Age < 1.0", "Age >= 1.0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto matrix = Matrix(c.ages);
        // Declared after the matrix and so destroyed before it; the report does not outlive the
        // data it points to.
        LifeTableReport report(0, &database);
        Select(report, *matrix);
        EXPECT_EQ(Column(report, 0), c.labels);
    }
}

TEST_F(ReportKinds, LifeTableOtherCausesInTheOpenIntervalAndInTheirAbsence)
{
    auto matrix = Matrix({0, 5, 10, 1000000});
    LifeTableReport dying(2, &database);
    Select(dying, *matrix);
    // A - B - A': 10,000,000 - 62,500 - 9,600,000 in the first row; in the
    // open interval everyone left who does not die of the disease.
    EXPECT_EQ(Column(dying, 3), (Cells{"337,500", "331,250", "9,125,000"}));
    // Nobody leaves the open interval alive, so the probabilities of its last row have to add up
    // to one.
    EXPECT_EQ(Column(dying, 6).back(), "1.00000000");

    auto absent = Matrix({0, 5, 10, 1000000}, false, true);
    // The same report object is used again, so this also checks that a second Select replaces the
    // first table.
    Select(dying, *absent);
    EXPECT_EQ(Column(dying, 3), (Cells{"0", "0", "^"}));
    // Column 0 holds the age label and is left out; the six value columns of the open interval all
    // show the mark.
    for (int16_t c = 1; c < 7; ++c)
        EXPECT_EQ(Column(dying, c).back(), "^") << "column " << c;
}

TEST_F(ReportKinds, LifeTableTitlesAndStarFootnoteByRisk)
{
    // Names and footnotes are asked for with no matrix selected, so they must depend on the slot
    // alone.
    LifeTableReport developing(0, &database);
    LifeTableReport dying(2, &database);
    dying.SetRiskType(0); // the slot decides
    EXPECT_EQ(Str(developing.GetReportName()), "Life Table Developing");
    EXPECT_EQ(Str(dying.GetReportName()), "Life Table Dying");
    EXPECT_NE(Str(developing.GetReportFootnotes(90)).find("*  Among"), std::string::npos);
    EXPECT_EQ(Str(dying.GetReportFootnotes(90)).find("*"), std::string::npos);
}

// Each output age interval gives one column, after the column of current ages. With limits, an age
// takes three rows: estimate, lower limit, upper limit, with the age text only in the first. When
// other causes are absent the two limit rows stay but are blank.
TEST_F(ReportKinds, AgeConditionalColumnsRowsAndLimits)
{
    struct Case
    {
        const char *name;
        std::vector<double> ages;
        bool ci, absence;
        std::string headers;
        Cells ageColumn;
        Cells lastColumn;
    };
    database.openEnded = false;
    database.lastAgeEnd = 85;
    const Case cases[] = {
        {"open-ended",
         {0, 5, 10, 1000000},
         false,
         false,
         "||5||10||10+",
         {"0", "5", "10"},
         {"3.75%", "2.89%", "1.67%"}},
        {"finite", {0, 5, 10}, false, false, "||5||10", {"0", "5"}, {"2.50%", "1.45%"}},
        {"with limits",
         {0, 5, 1000000},
         true,
         false,
         "||5||5+",
         {"0", "", "", "5", "", ""},
         {"2.50%", "(2.25,", "2.75)\n", "*1.45%", "(0.72,", "2.17)\n"}},
        {"limits, no other causes",
         {0, 5, 1000000},
         true,
         true,
         "||5||5+",
         {"0", "", "", "5", "", ""},
         {"2.50%", "", "", "*1.45%", "", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto matrix = Matrix(c.ages, c.ci, c.absence);
        AgeConditionalReport report(1, &database);
        report.SetOutputFormat(5);
        // The limits lie 10% either side of 2.50% and about 50% either side of 1.45% (0.72 to
        // 2.17). With a flag level of 0.25 only the second estimate gets the star, and it keeps it
        // when the limits themselves are blank.
        report.SetCIFlag(0.25);
        Select(report, *matrix, c.ci);
        EXPECT_EQ(Str(report.GetColumnHeaders(false)), c.headers);
        EXPECT_EQ(Column(report, 0), c.ageColumn);
        EXPECT_EQ(Column(report, report.GetNumberOfColumns() - 1), c.lastColumn);
    }
}

TEST_F(ReportKinds, AgeConditionalZeroInOneInNAndNames)
{
    auto matrix = Matrix({0, 5, 10, 1000000});
    // Entry [0][1] is the one shown in row 0, column 1. A zero numerator has no "1 in N" form, as
    // N would need a division by zero, so the cell must be a dash.
    TResultMatrixEdit::Results(*matrix)[0][1].numeratorDying = 0.0;
    AgeConditionalReport report(3, &database);
    report.SetOutputFormat(3);
    Select(report, *matrix);
    EXPECT_EQ(Str(report.GetCellText(1, 0)), "-");
    EXPECT_EQ(Str(report.GetReportName()), "Age Conditional Dying: 1 in Number");
    // No new build follows: the description is expected to follow the format at once.
    report.SetOutputFormat(6);
    EXPECT_EQ(Str(report.GetReportDescription()),
              "Percentage of Individuals Who Die of Cancer by Specified Age (Z)\n"
              "Given Alive at Current Age (Y) (Not necessarily cancer free)\n");
}

// Incidence adds one column to the form with rates but three to the form with counts: cases,
// population and rate, which takes 8 columns to 11.
TEST_F(ReportKinds, RawDataFormsFollowTheDatabase)
{
    struct Case
    {
        const char *name;
        bool rates, incidence;
        int16_t columns;
    };
    const Case cases[] = {
        {"rates without incidence", true, false, 4},
        {"rates with incidence", true, true, 5},
        {"counts without incidence", false, false, 8},
        {"counts with incidence", false, true, 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both flags are set before the matrix and the report are made, so that each case starts
        // from its own kind of database.
        database.usesRates = c.rates;
        database.includesIncidence = c.incidence;
        auto matrix = Matrix({0, 5, 1000000});
        std::vector<RawDataStruct> rows = MakeRows(2);
        TResultMatrixEdit::Rows(*matrix).assign(rows.begin(), rows.end());
        RawDataReport report(4, &database);
        Select(report, *matrix);
        EXPECT_EQ(report.GetNumberOfColumns(), c.columns);
        EXPECT_EQ(report.GetTableColumns(), c.columns);
        EXPECT_EQ(Column(report, 0), (Cells{"0 <= Age < 5", "Age >= 5"}));
    }
}

// 17 five-year groups start at 0 to 80, and an 18th row starts at 95. The table must stop at 17
// rows, and the last label must end at the database's 85 rather than at the extra row's age.
TEST_F(ReportKinds, RawDataHidesTheRowThatClosesTheLastGroup)
{
    database.openEnded = false;
    database.lastAgeEnd = 85;
    auto matrix = Matrix({0, 5, 1000000});
    std::vector<RawDataStruct> rows = MakeRows(17); // 0 .. 80
    // Copied from the last real group so that the age alone tells the two rows apart.
    RawDataStruct closing = rows.back();
    closing.age = 95; // the engine's extra row, beyond the last age end
    rows.push_back(closing);
    TResultMatrixEdit::Rows(*matrix).assign(rows.begin(), rows.end());
    RawDataReport report(4, &database);
    Select(report, *matrix);
    // Row 16 is read next, so the test stops here if the table is shorter.
    ASSERT_EQ(report.GetNumberOfRows(), 17);
    EXPECT_EQ(Str(report.GetCellText(0, 16)), "80 <= Age < 85");
}

// The third argument of Matrix sets the absence of other causes: other deaths are then 0 and the
// totals hold cancer deaths alone. A rate over a zero population shows "^" while its count is
// still printed. In the first row 4 deaths at 0.00004000 mean a population of 100,000.
TEST_F(ReportKinds, RawDataCountsWithoutOtherCausesAndZeroPopulations)
{
    database.usesRates = false;
    database.includesIncidence = true;
    auto matrix = Matrix({0, 5, 1000000}, false, true);
    std::vector<RawDataStruct> rows = MakeRows(2);
    rows[1].mortalityPopulation = 0;
    rows[1].incidencePopulation = 0;
    TResultMatrixEdit::Rows(*matrix).assign(rows.begin(), rows.end());
    RawDataReport report(4, &database);
    Select(report, *matrix);
    // Cases, population, rate, cancer deaths, population, rate, other
    // deaths, other rate, total deaths, total rate.
    EXPECT_EQ(Column(report, 7), (Cells{"0", "0"}));
    EXPECT_EQ(Column(report, 9), (Cells{"4", "8"}));
    EXPECT_EQ(Column(report, 10), (Cells{"0.00004000", "^"}));
    EXPECT_EQ(Column(report, 3), (Cells{"0.00010000", "^"}));
}

TEST_F(ReportKinds, IntermediateResultsColumnsAndFootnotes)
{
    auto matrix = Matrix({0, 5, 10, 1000000});
    IntermediateResultsReport prevalence(9, &database);
    Select(prevalence, *matrix);
    ASSERT_EQ(prevalence.GetNumberOfColumns(), 5);
    // 1e7 alive and free, 1e7 alive at 0; at 5: 9,500,000 and 9,600,000.
    EXPECT_EQ(Column(prevalence, 3), (Cells{"0", "100,000", "200,000"}));
    // Prevalence is the difference between alive and cancer free, divided by alive: 100,000 /
    // 9,600,000 = 0.01041667, and 200,000 / 9,200,000 = 0.02173913.
    EXPECT_EQ(Column(prevalence, 4), (Cells{"0.00000000", "0.01041667", "0.02173913"}));

    IntermediateResultsReport incidence(7, &database);
    Select(incidence, *matrix);
    EXPECT_EQ(Column(incidence, 1), (Cells{"0.01250000", "0.01375000", "0.01500000"}));
    EXPECT_EQ(Column(incidence, 2).back(), "0.88500000");

    for (int16_t slot : {7, 8, 9}) {
        IntermediateResultsReport report(slot, &database);
        bool plus = Str(report.GetReportFootnotes(90)).find("+  Refer") != std::string::npos;
        EXPECT_EQ(plus, slot != 9) << "slot " << slot;
    }
}

// A cohort left out by its flag gives no row, while an included cohort without data keeps its row
// and shows the text in the estimate and both limits.
TEST_F(ReportKinds, CrossCohortRowsNamesAndSorting)
{
    MatrixShape shape;
    shape.ci = true;
    shape.label = "Male / Lung";
    auto first = MakeMatrix(database, shape);
    shape.label = "Female / Lung";
    auto skipped = MakeMatrix(database, shape);
    shape.label = "Female / Breast";
    shape.dataFound = false;
    auto noData = MakeMatrix(database, shape);
    KqVector<TResultMatrix *> matrices;
    for (TResultMatrix *m : {first.get(), skipped.get(), noData.get()})
        matrices.push_back(m);
    // Runs parallel to the matrices: flag i decides on matrix i, so both lists need the same
    // length and order.
    KqVector<bool> include;
    for (bool flag : {true, false, true})
        include.push_back(flag);

    CrossCohortReport report(6, &database);
    report.SetCrossCohortMatrices(matrices, include);
    report.SetOutputFormat(4);
    report.SetCIFlag(0.25);
    Select(report, *first, true);
    EXPECT_EQ(Str(report.GetColumnHeaders(false)),
              "Sex||Site||Estimate||95% Lower Limit||95% Upper Limit");
    EXPECT_EQ(report.GetNumberOfRows(), 2);
    EXPECT_EQ(Column(report, 0), (Cells{"Male", "Female"}));
    EXPECT_EQ(Column(report, 2), (Cells{"3.8%", "No Valid Data"}));
    EXPECT_EQ(Column(report, 3), (Cells{"3.4%", "No Valid Data"}));
    EXPECT_EQ(Column(report, 4), (Cells{"4.1%", "No Valid Data"}));
    EXPECT_EQ(Str(report.GetReportName()), "Cross-Cohort Summary Report: Lifetime: xx.x%");
    EXPECT_EQ(Str(report.GetReportDescription()),
              "Percentage of Individuals Who Develop Cancer in Their Lifetime\n");

    // The range holds indexes into the output ages, not ages: 1 and 2 stand for 5 and 10. Until it
    // is set, the report covers the whole lifetime.
    report.SetAgeRange(1, 2);
    report.CreateReport();
    EXPECT_EQ(Str(report.GetReportName()),
              "Cross-Cohort Summary Report:  From Age 5 To Age 10: xx.x%");
    EXPECT_EQ(Str(report.GetReportDescription()),
              "Percentage of Individuals Who Develop Cancer by Age 10\nGiven Cancer Free at Age 5");

    struct Click
    {
        int32_t column;
        bool descending;
    };
    // The order matters, as each click depends on the one before. A second click on column 2 turns
    // to descending and a third turns back; a new column starts ascending. Column 0 does not turn
    // when clicked twice, and -1 leaves the order ascending.
    const Click clicks[] = {{2, false}, {2, true},  {2, false}, {3, false},
                            {0, false}, {0, false}, {-1, false}};
    for (const Click &click : clicks) {
        report.SetSortColumn(click.column);
        EXPECT_EQ(report.GetDescending(), click.descending) << "column " << click.column;
    }
}

// The range holds no interval when its end is not above its start: the
// table has no rows rather than cells of a reversed triangle.
TEST_F(ReportKinds, CrossCohortEmptyForAnEndNotAboveTheStart)
{
    auto matrix = Matrix({0, 5, 10, 1000000});
    KqVector<TResultMatrix *> matrices;
    matrices.push_back(matrix.get());
    CrossCohortReport report(6, &database);
    report.SetResultMatrices(matrices);
    Select(report, *matrix);
    // The ages have indexes 0 to 3, so the pairs cover an equal, a reversed, a negative and a too
    // large end. The report is reused, so each build must also clear what the earlier one left.
    for (auto [start, end] : {std::pair<int16_t, int16_t>{2, 2}, {3, 1}, {-1, -1}, {0, 9}}) {
        report.SetAgeRange(start, end);
        report.CreateReport();
        EXPECT_EQ(report.GetTableColumns(), 0) << start << ".." << end;
        EXPECT_EQ(Str(report.GetTextReport()), "");
    }
}

// A value label may hold the separator itself; the row keeps one text per
// cohort column and the estimate stays in its own column.
TEST_F(ReportKinds, CrossCohortLabelWithTheSeparatorInAValue)
{
    // Two cohort variables allow two texts, so only the first separator splits the label: "Male"
    // and "Lung / Bronchus". With the estimate that makes three columns, as no limits are shown.
    MatrixShape shape;
    shape.label = "Male / Lung / Bronchus";
    auto matrix = MakeMatrix(database, shape);
    KqVector<TResultMatrix *> matrices;
    matrices.push_back(matrix.get());
    CrossCohortReport report(6, &database);
    report.SetResultMatrices(matrices);
    report.SetOutputFormat(5);
    Select(report, *matrix);
    ASSERT_EQ(report.GetTableColumns(), 3);
    EXPECT_EQ(Str(report.GetCellText(0, 0)), "Male");
    EXPECT_EQ(Str(report.GetCellText(1, 0)), "Lung / Bronchus");
    EXPECT_EQ(Str(report.GetCellText(2, 0)), "3.75%");
}
