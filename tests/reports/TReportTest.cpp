// The report model: the flag rule, the five common footnotes, the output
// ages and age range, the text body and header layout, lazy rebuilding.
#include "ReportFixtures.h"

#include "reports/AgeConditionalReport.h"
#include "reports/LifeTableReport.h"
#include "reports/TReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace reports_test;

namespace {

// A report whose table a test writes itself.
class TableReport : public TReport
{
public:
    TableReport(TLMDatabase *database) : TReport(0, database) {}

    // The first column's length sets the row count of the whole table, so give every column as
    // many entries as the first. Changing this member does not by itself mark the report for
    // rebuilding: a table already built keeps its old cells until a setter asks for a new build.
    std::vector<std::vector<std::string>> cells; // [column][row]
    std::vector<HorizontalTextAlignment> alignments;
    std::string headers;
    // Counts only the builds that got past the rebuild check, so a test can tell a real build from
    // a call that returned early.
    int builds = 0;

    void GetColumnAlignments(KqVector<HorizontalTextAlignment> &out) override
    {
        out.assign(alignments.begin(), alignments.end());
    }
    void ColorTsGrid(TtsGrid *) override {}
    void CreateReport() override
    {
        // A new report starts out needing a build, so the first call fills the table even when no
        // setter was called before it.
        if (!m_rebuild)
            return;
        ++builds;
        ClearReport();
        // With no columns there is no first column to ask for its length, so the row count falls
        // back to 0.
        SizeTable(static_cast<int16_t>(cells.size()),
                  cells.empty() ? 0 : static_cast<int32_t>(cells[0].size()));
        for (size_t c = 0; c < cells.size(); ++c)
            for (size_t r = 0; r < cells[c].size(); ++r)
                SetCell(static_cast<int16_t>(c), static_cast<int32_t>(r), cells[c][r].c_str());
        // Without this reset every later call would build the table again.
        m_rebuild = false;
    }
    KqString GetColumnHeaders(bool textForm) override
    {
        // One string holds the headers of all columns, with || between them; only the text form
        // goes through PrepareForTextReport.
        KqString text(headers.c_str());
        return textForm ? PrepareForTextReport(text) : text;
    }
    int16_t GetNumberOfColumns() override { return static_cast<int16_t>(cells.size()); }
    KqString GetReportDescription() override { return KqString(); }
    KqString GetReportFootnotes(int16_t) override { return KqString(); }
    KqString GetReportName() override { return KqString(); }
};

class ReportModel : public ::testing::Test
{
protected:
    // Googletest makes a new fixture object for each test, so a test may change the database's
    // settings without affecting the others.
    FakeDatabase database;
};

} // namespace

TEST_F(ReportModel, FlagsByTheRatioOfTheIntervalToTheEstimate)
{
    struct Case
    {
        const char *name;
        double numerator, denominator, lower, upper, ratio;
        bool flagged;
    };
    // The flag compares the length of the interval with the estimate, and equality is not enough.
    // At an estimate of 0.1 and a ratio of 0.5, limits of 0.075 and 0.125 give 0.05 / 0.1 = 0.5
    // and no flag, while 0.07 and 0.125 give 0.55 and a flag. The last two cases have no usable
    // estimate to divide by and are flagged although their interval has no length.
    const Case cases[] = {
        {"narrow interval", 0.1, 1.0, 0.09, 0.11, 0.5, false},
        {"exactly at the ratio", 0.1, 1.0, 0.075, 0.125, 0.5, false},
        {"above the ratio", 0.1, 1.0, 0.07, 0.125, 0.5, true},
        {"zero estimate", 0.0, 1.0, 0.0, 0.0, 0.5, true},
        {"zero denominator gives -1", 0.1, 0.0, 0.0, 0.0, 0.5, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto matrix = MakeMatrix(database, MatrixShape{});
        // Row 0, column 1 is the same cell that Flag is asked about below; the other cells keep
        // what MakeMatrix gave them.
        TResult &cell = TResultMatrixEdit::Results(*matrix)[0][1];
        cell.numeratorDeveloping = c.numerator;
        cell.denominatorDeveloping = c.denominator;
        cell.lowerDeveloping = c.lower;
        cell.upperDeveloping = c.upper;
        TableReport report(&database);
        report.SetCIFlag(c.ratio);
        EXPECT_EQ(report.Flag(matrix.get(), 0, 1), c.flagged);
    }
}

TEST_F(ReportModel, CommonFootnotesFollowTheirConditions)
{
    struct Case
    {
        const char *name;
        std::vector<double> ages;
        bool absence, showCI;
        int16_t format;
        std::vector<bool> given; // footnotes 0..4
    };
    // Footnote 1 needs absence together with an open last interval, which is all that sets the
    // last two cases apart. Footnote 4 appears for the one-year interval without limits, but not
    // for four-year intervals, nor once limits are shown.
    const Case cases[] = {
        {"one-year interval, no limits",
         {0, 1, 5, 10},
         false,
         false,
         0,
         {false, false, false, false, true}},
        {"five-year intervals", {0, 5, 10}, false, false, 0, {false, false, false, false, false}},
        {"four-year intervals", {0, 4, 8}, false, false, 0, {false, false, false, false, false}},
        {"short interval with limits",
         {0, 1, 5},
         false,
         true,
         0,
         {false, false, true, false, false}},
        {"absence, open end", {0, 5, 1000000}, true, false, 3, {true, true, false, true, false}},
        {"absence, closed end", {0, 5, 10}, true, false, 3, {true, false, false, true, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MatrixShape shape;
        shape.ages = c.ages;
        auto matrix = MakeMatrix(database, shape);
        TResultMatrixEdit::SetLastIntervalOpen(*matrix, true); // the ages are shown as given
        TableReport report(&database);
        report.SetResultMatrix(matrix.get());
        report.SetOutputAges(KqVector<double>(c.ages.size(), 0, 0.0));
        KqVector<double> ages;
        for (double age : c.ages)
            ages.push_back(age);
        report.SetOutputAges(ages);
        report.SetAbsenceOfOtherCauses(c.absence);
        report.SetShowCI(c.showCI);
        report.SetOutputFormat(c.format);
        report.SetCIFlag(0.25);
        // A footnote that does not apply comes back as a lone line break, not as an empty string.
        for (int16_t i = 0; i < 5; ++i)
            EXPECT_EQ(Str(report.GetFootnote(i, 90)) != "\n", c.given[i]) << "footnote " << i;
    }
}

TEST_F(ReportModel, FootnotesAreWrappedWithAnIndent)
{
    auto matrix = MakeMatrix(database, MatrixShape{});
    TableReport report(&database);
    report.SetResultMatrix(matrix.get());
    report.SetShowCI(true);
    report.SetCIFlag(0.2);
    // No line passes 40 characters, indent included. The first has 39, and "length" would take it
    // to 46; the third has 34, and "(ratio" would take it to 41. The ratio 0.2 is printed with two
    // decimals.
    EXPECT_EQ(Str(report.GetFootnote(2, 40)), "*  Entry is flagged if the ratio of the\n"
                                              "   length of the confidence interval to\n"
                                              "   the value is greater than 0.20.\n"
                                              "   (ratio calculated in terms of\n"
                                              "   percent)\n");
}

TEST_F(ReportModel, OutputAgesResetTheRangeAndTakeTheDatabaseEnd)
{
    database.openEnded = false;
    database.lastAgeEnd = 85;
    MatrixShape shape;
    shape.ages = {0, 5, 10}; // finite: the matrix appends the open end
    auto matrix = MakeMatrix(database, shape);
    TableReport report(&database);
    report.SetResultMatrix(matrix.get());
    // Narrows the range first, so that the reset to the full range, 0 to 3, can be seen after the
    // ages are set.
    report.SetAgeRange(1, 2);
    report.SetOutputAges(matrix->OutputAges());
    EXPECT_EQ(report.GetStartAgeIndex(), 0);
    EXPECT_EQ(report.GetEndAgeIndex(), 3);
    ASSERT_EQ(report.GetOutputAges().size(), 4u);
    EXPECT_EQ(report.GetOutputAges()[3], 85.0);
    EXPECT_FALSE(report.GetOpenEnded());

    // Ages the user gave open-ended keep their open end.
    shape.ages = {0, 5, 1000000};
    auto open = MakeMatrix(database, shape);
    report.SetResultMatrix(open.get());
    report.SetOutputAges(open->OutputAges());
    EXPECT_EQ(report.GetOutputAges()[2], 1000000.0);
    EXPECT_TRUE(report.GetOpenEnded());

    // The report was open-ended just before this call, so an empty list must clear that state and
    // not merely leave it alone.
    report.SetOutputAges(KqVector<double>());
    EXPECT_FALSE(report.GetOpenEnded());
}

TEST_F(ReportModel, BuildsOnceAfterAnyNumberOfSettings)
{
    TableReport report(&database);
    report.cells = {{"a"}};
    report.SetOutputFormat(4);
    report.SetShowCI(true);
    report.SetCIFlag(0.3);
    report.CreateReport();
    // Nothing has changed since the first call, so this one returns at the rebuild check.
    report.CreateReport();
    EXPECT_EQ(report.builds, 1);
    EXPECT_FALSE(report.GetNeedsRebuild());
    // A single setter call is enough to let the next build through.
    report.SetRiskType(1);
    EXPECT_TRUE(report.GetNeedsRebuild());
    report.CreateReport();
    EXPECT_EQ(report.builds, 2);
}

TEST_F(ReportModel, TextBodyAlignsPadsAndEndsLines)
{
    TableReport report(&database);
    // The break inside "y\n" splits the second row in two. The "q" after it starts from the left
    // margin: its column is 6 wide, the last 2 of them a gap, so right alignment puts it after 3
    // blanks.
    report.cells = {{"a", "bb"}, {"1", "22"}, {"x", "y\n"}, {"p", "q"}};
    report.alignments = {htCentred, htRight, htLeft, htRight};
    report.headers = "Age||Value||Word||Last";
    report.CreateReport();
    KqVector<int16_t> widths = report.GetColumnWidths();
    ASSERT_EQ(widths.size(), 4u);
    EXPECT_EQ(widths[0], 5); // "Age" + 2
    EXPECT_EQ(widths[1], 7); // "Value" + 2
    // A cell ending in a line break ends the line; blanks before it go.
    // The cells after a break carry on in their columns on the next line.
    EXPECT_EQ(Str(report.GetTextReport()), " a       1  x        p\n"
                                           "bb      22  y\n"
                                           "   q\n");
}

TEST_F(ReportModel, EmptyTableGivesNoText)
{
    TableReport report(&database);
    // Sizes the table to 0 columns and 0 rows, the case in which there is no first column to
    // measure.
    report.CreateReport();
    EXPECT_EQ(Str(report.GetTextReport()), "");
    EXPECT_TRUE(report.GetColumnWidths().empty());
}

TEST_F(ReportModel, HeaderLayoutIsUpperCaseCentredAndBottomAligned)
{
    TableReport report(&database);
    report.cells = {{"0 <= Age < 5"}, {"1,234"}};
    report.alignments = {htCentred, htRight};
    // The first column is 12 + 2 = 14 wide, so its header stays on one line and sits at the
    // bottom. The second is only as wide as its longest word, "Develop", plus 2, which makes 9 and
    // breaks the header into four lines of 14 + 9 = 23 characters.
    report.headers = "Age Interval||Number Who Develop Cancer";
    report.CreateReport();
    EXPECT_EQ(Str(report.GetColumnHeaders(true)), "               NUMBER  \n"
                                                  "                 WHO   \n"
                                                  "               DEVELOP \n"
                                                  " AGE INTERVAL   CANCER \n");
}

// The end-age headers of an age-conditional table are set back by four
// characters toward the current-age column; with one-digit ages that
// column is narrower than four and the headers start at the margin.
TEST_F(ReportModel, EmptyFirstHeaderIndentIsNeverNegative)
{
    TableReport report(&database);
    // A width of 1 + 2 = 3 less the setback of four would be -1, so the indent stops at 0. The 4
    // blanks before the "5" are then the first column's 3 and 1 that centres it.
    report.cells = {{"0"}, {"5"}};
    report.alignments = {htRight, htRight};
    report.headers = "||5";
    report.CreateReport();
    EXPECT_EQ(report.GetColumnWidths()[0], 3);
    EXPECT_EQ(Str(report.GetColumnHeaders(true)), "    5 \n");

    report.cells = {{"100.25"}, {"5"}};
    // The cells were replaced directly, which leaves the old table in place; calling a setter
    // makes CreateReport build again. The first column is now 6 + 2 = 8 wide, so the 13 blanks add
    // up as 8 - 4 = 4 of indent, 8 for the column and 1 for centring.
    report.SetRiskType(0);
    report.CreateReport();
    EXPECT_EQ(Str(report.GetColumnHeaders(true)), std::string(13, ' ') + "5 \n");
}
