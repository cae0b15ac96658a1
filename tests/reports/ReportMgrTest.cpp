// The report manager: the ten slots, the no-data texts, the widths of the
// footnotes and footer, page breaks, note lines, the input-age footer and
// the cohort header.
#include "ReportFixtures.h"

#include "database/TLMSADatabase.h"
#include "grid/control/TtsGrid.h"
#include "reports/CrossCohortReport.h"
#include "reports/ReportMgr.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <functional>

#include <sstream>
#include <string>
#include <vector>

using namespace reports_test;

namespace {

// Checks how the report manager feeds its reports and what it adds around their tables. Most tests
// set fields of the fake database or of a matrix shape, then call Start, which connects database,
// matrix and raw rows to the manager, and then ask for a text, a width or a page break. The
// manager tracks the selected matrix and its combination index, which decide the table, footer and
// cohort header. The last two tests run on a real database manager over a descriptor in a scratch
// directory, because there the cohorts have sections of their own.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class Manager : public ::testing::Test
{
protected:
    // Two variables with a single picked value each make exactly one combination, which matches
    // the one matrix that Start hands over.
    Manager()
    {
        KqVector<bool> one;
        one.push_back(true);
        manager.GetSelection().push_back(one);
        manager.GetSelection().push_back(one);
    }
    // May be called again within a test to move on to another matrix; settings made on the
    // manager, such as the wish for limits, are expected to survive that.
    void Start(const MatrixShape &shape)
    {
        reports.SetDatabase(&database);
        matrix = MakeMatrix(database, shape);
        std::vector<RawDataStruct> rows = MakeRows(3);
        // The rows replace those of the matrix before the manager sees it, so the input ages start
        // as 0, 5 and 10.
        TResultMatrixEdit::Rows(*matrix).assign(rows.begin(), rows.end());
        KqVector<TResultMatrix *> all;
        all.push_back(matrix.get());
        reports.SetResultMatrices(all);
    }

    // The order of these members matters: the manager takes the address of the database and the
    // reports take the address of the manager, so each must be declared after the one it points
    // to.
    FakeDatabase database;
    FakeDbMgr manager{&database};
    ReportMgr reports{&manager};
    std::unique_ptr<TResultMatrix> matrix;
};

} // namespace

// The format is set before the reports are looked up, and each must still carry it. The empty slot
// has no report, and its name is an empty text rather than an error.
TEST_F(Manager, CreatesNineReportsInTenSlots)
{
    reports.SetOutputFormat(6);
    reports.SetCIFlag(0.4);
    reports.SetDatabase(&database);
    for (int16_t slot = 0; slot < kReportSlots; ++slot) {
        TReport *report = reports.GetReport(slot);
        EXPECT_EQ(report == nullptr, slot == kEmptySlot) << "slot " << slot;
        if (report != nullptr) {
            EXPECT_EQ(report->GetSlot(), slot);
            EXPECT_EQ(report->GetOutputFormat(), 6);
        }
    }
    EXPECT_EQ(Str(reports.GetReportName(kEmptySlot)), "");
    EXPECT_EQ(Str(reports.GetReportName(kIntermediatePrevalence)),
              "Intermediate Results: Prevalence");
}

// Selecting a combination built every report of it, and a tab change
// selects the combination again: with fine output ages that was a minute
// of work for one table shown. Each report is now built when it is shown,
// printed or exported, and only then, whichever way it is asked for.
TEST_F(Manager, AReportIsBuiltOnlyWhenItIsShownPrintedOrExported)
{
    MatrixShape shape;
    shape.ci = true;
    Start(shape);
    // The range must hold at least one interval, or the cross-cohort report would have an empty
    // table to build.
    reports.SetCrossCohortAges(0, 3);
    TtsGrid grid(nullptr);
    grid.SetStoreData(true);
    // Each entry is one way to ask for a report. The lambdas refer to the locals above by
    // reference, so they are only valid inside this test.
    const struct
    {
        const char *how;
        std::function<void(int16_t)> ask;
    } ways[] = {
        {"shown", [&](int16_t slot) { reports.FillGrid(&grid, slot); }},
        {"refreshed", [&](int16_t slot) { reports.RecreateReport(slot); }},
        {"printed", [&](int16_t slot) { reports.GetTextReport(slot, true, 0); }},
        {"page breaks", [&](int16_t slot) { reports.GetReportPageBreaks(slot, 80); }},
    };
    int asked = 0;
    for (const auto &way : ways)
        for (int16_t slot = 0; slot < kReportSlots; ++slot) {
            if (slot == kEmptySlot)
                continue;
            SCOPED_TRACE(::testing::Message() << way.how << ", slot " << slot);
            // Selecting the matrix again has to mark all reports as out of date, which gives each
            // round the same start whatever the round before has built.
            reports.SetResultMatrix(matrix.get(), 0);
            for (int16_t other = 0; other < kReportSlots; ++other) {
                if (TReport *report = reports.GetReport(other)) {
                    // GetReport itself must not build: this loop calls it for each slot and still
                    // expects the mark to be set.
                    EXPECT_TRUE(report->GetNeedsRebuild()) << "slot " << other << " built";
                }
            }
            way.ask(slot);
            ++asked;
            for (int16_t other = 0; other < kReportSlots; ++other) {
                if (TReport *report = reports.GetReport(other)) {
                    // Checks both sides at once: the slot asked for is up to date, and the others
                    // are still waiting.
                    EXPECT_EQ(report->GetNeedsRebuild(), other != slot) << "slot " << other;
                }
            }
        }
    // Four ways times nine filled slots make 36 rounds; a loop that skipped too much would pass
    // without checking anything.
    EXPECT_EQ(asked, 4 * 9);
}

TEST_F(Manager, SlotsThatNeedIncidenceSayTheDatabaseHasNone)
{
    database.includesIncidence = false;
    Start(MatrixShape{});
    for (int16_t slot = 0; slot < kReportSlots; ++slot) {
        if (slot == kEmptySlot)
            continue;
        // The comparison below works in both directions: these four slots must show exactly this
        // text, and the others must not show it.
        bool needs = slot == 0 || slot == 1 || slot == 7 || slot == 9;
        std::string text = Str(reports.GetTextReport(slot, true, 0));
        EXPECT_EQ(text == "\n\n      The database does not contain incidence information.", needs)
            << "slot " << slot;
    }
}

TEST_F(Manager, AMatrixWithoutDataGivesTheNoDataTextInEverySlot)
{
    MatrixShape shape;
    shape.dataFound = false;
    Start(shape);
    // The empty slot is not skipped here: the text depends on the matrix, so even a slot without a
    // report returns it.
    for (int16_t slot = 0; slot < kReportSlots; ++slot) {
        EXPECT_EQ(Str(reports.GetTextReport(slot, true, 0)),
                  "\n\n      There is no valid data for the above selection.\n")
            << "slot " << slot;
    }
    EXPECT_EQ(Str(reports.GetColumnHeaders(kLifeTableDying)), "");
    EXPECT_EQ(Str(reports.GetReportFootnotes(kLifeTableDying, 90, true)), "");
}

// The wrap width is the longest line above the footnotes, but at least 90. The second label has
// 107 characters, which with the other columns takes the line to 120 or more.
TEST_F(Manager, FootnotesAndFooterWrapAtTheWidestBodyLine)
{
    struct Case
    {
        const char *name;
        std::string label;
        size_t width;
    };
    const Case cases[] = {
        {"short lines", "Male / Lung", 90},
        {"a line of 120 characters and more", "Male / " + std::string(100, 'x'), 120},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MatrixShape shape;
        shape.ci = true;
        shape.label = c.label;
        reports.SetShowConfidenceInterval(true);
        Start(shape);
        std::string text = Str(reports.GetTextReport(kCrossCohort, true, 0));
        size_t at = text.find("*  Entry is flagged");
        ASSERT_NE(at, std::string::npos);
        size_t longest = 0;
        // Everything before the flag footnote counts, headings included, so the width is measured
        // from the text itself and not taken from the manager.
        for (const std::string &line : Lines(text.substr(0, at)))
            longest = std::max(longest, line.size());
        // Makes sure the case does what its name says: without it, the long label could fall short
        // of 120 and the test would repeat the first case.
        EXPECT_EQ(std::max<size_t>(longest, 90) >= c.width, true);
        size_t width = std::max<size_t>(longest, 90);
        // The flag footnote is wrapped within the width and fills it.
        std::string first = text.substr(at, text.find('\n', at) - at);
        EXPECT_LE(first.size(), width);
        // A line wraps only when the next word does not fit, so it should end less than 12
        // characters short of the width: 79 to 90 characters for a width of 90.
        EXPECT_GT(first.size(), width - 12);
    }
}

// A group takes columns while their sum stays within the page, so 10 + 20 + 30 = 60 still fits and
// 40 starts a second group. Each result is the page width or the group's own width if that is
// larger: 10 + 70 = 80 on a page of 60. There is at least one group, even without columns.
TEST_F(Manager, PageBreaksCutColumnsIntoPageGroups)
{
    struct Case
    {
        const char *name;
        std::vector<int16_t> widths;
        int16_t page;
        std::vector<int16_t> breaks;
    };
    const Case cases[] = {
        {"fits exactly, then a second group", {10, 20, 30, 40}, 60, {60, 60}},
        {"all on one page", {10, 20, 30}, 80, {80}},
        {"a column wider than the page", {10, 70, 20}, 60, {80, 60}},
        {"first column alone", {10}, 60, {60}},
        {"no columns", {}, 60, {60}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KqVector<int16_t> widths;
        for (int16_t w : c.widths)
            widths.push_back(w);
        KqVector<int16_t> breaks = ReportMgr::PageBreaks(widths, c.page);
        EXPECT_EQ(std::vector<int16_t>(breaks.begin(), breaks.end()), c.breaks);
    }
}

// Page breaks are asked for before any text of the report: the widths are
// those of the table the report is about to print, not of an older one.
TEST_F(Manager, PageBreaksBuildTheReportFirst)
{
    Start(MatrixShape{});
    reports.SetOutputFormat(7);
    // Has to run before the text is asked for below; afterwards the report would already be built
    // and the check would prove nothing.
    KqVector<int16_t> breaks = reports.GetReportPageBreaks(kAgeConditionalDeveloping, 20);
    int16_t first = reports.GetFirstColumnWidth(kAgeConditionalDeveloping);
    reports.GetTextReport(kAgeConditionalDeveloping, false, 0);
    KqVector<int16_t> widths = reports.GetReport(kAgeConditionalDeveloping)->GetColumnWidths();
    // Computed again from the widths of the printed table; both lists must agree.
    KqVector<int16_t> expected = ReportMgr::PageBreaks(widths, 20);
    EXPECT_EQ(std::vector<int16_t>(breaks.begin(), breaks.end()),
              std::vector<int16_t>(expected.begin(), expected.end()));
    EXPECT_EQ(first, widths[0]);
    // With a single group the two lists could agree by chance, so the page of 20 must really cut
    // the table.
    EXPECT_GT(breaks.size(), 1u);

    // A manager before any database has no report to cut.
    ReportMgr empty(&manager);
    EXPECT_EQ(empty.GetReportPageBreaks(kLifeTableDying, 60).size(), 1u);
}

TEST_F(Manager, NoteLinesAreBrokenAfterEvery120Characters)
{
    std::string words;
    // Ends with 50 words and 250 characters, which puts a blank at 4, 9, 14 and so on, up to 249.
    while (words.size() < 250)
        words += "word ";
    std::string unbroken(200, 'x');
    struct Case
    {
        const char *name;
        std::string text, formatted;
    };
    // Text after the last line end is dropped, so "text" alone gives nothing. A long line without
    // a blank is left whole, since a break goes only before a blank.
    const Case cases[] = {
        {"short lines", "one\n\ntwo\n", "one\n\n  two\n\n"},
        {"no line end", "text", ""},
        {"no blank after character 120", unbroken + "\n", unbroken + "\n\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Str(reports.FormatFootnote(c.text.c_str())), c.formatted);
    }
    // The line end is added because a last line without one would be dropped.
    std::string broken = Str(reports.FormatFootnote((words + "\n").c_str()));
    // Breaks go before the first blank at or after characters 120 and 240,
    // counted in the line as broken so far.
    EXPECT_EQ(broken.find("\n "), 124u);
    // The search starts behind the first break. That break put two more characters into the line,
    // so the blank once at 239 now stands at 241, the first one past 240.
    EXPECT_EQ(broken.find("\n ", 126), 241u);
}

TEST_F(Manager, FooterListsTheInputAgesOnce)
{
    database.openEnded = false;
    database.lastAgeEnd = 15;
    Start(MatrixShape{});
    // The engine's row beyond the last group is not an input age.
    RawDataStruct closing;
    closing.age = 25;
    // Added after Start, so the matrix holds ages 0, 5, 10 and 25, of which the last lies beyond
    // the database's end of 15.
    TResultMatrixEdit::Rows(*matrix).push_back(closing);
    std::string footer = Str(reports.GetUniversalFooter(false, 90));
    EXPECT_EQ(footer.substr(0, 51), "\nThe input ages for the database are:\n   0, 5, 10.\n");

    // A matrix read from a session holds no rows: they are read again.
    TResultMatrixEdit::Rows(*matrix).clear();
    // Two rows instead of three, so the list "0, 5." can only come from the database and not from
    // rows kept earlier.
    database.rows = MakeRows(2);
    footer = Str(reports.GetUniversalFooter(false, 90));
    // One call in all: the first footer took its ages from the matrix and did not read the
    // database.
    EXPECT_EQ(database.rawDataCalls, 1);
    EXPECT_EQ(footer.substr(0, 47), "\nThe input ages for the database are:\n   0, 5.\n");
}

// The width is a limit that a line of ages may overrun: up to "50, " the line has 45 characters
// for a width of 40, because it breaks only behind a separator. The notes appear only when the
// first argument is true.
TEST_F(Manager, FooterWrapsLongAgeListsAndNamesTheData)
{
    database.type = 0;
    database.name = "Scotland 2012-2016";
    database.notes = "Counted over five years.\n\n";
    Start(MatrixShape{});
    // 19 groups give the ages 0 to 90, enough for more than one line at this width.
    std::vector<RawDataStruct> rows = MakeRows(19);
    TResultMatrixEdit::Rows(*matrix).assign(rows.begin(), rows.end());
    std::string footer = Str(reports.GetUniversalFooter(true, 40));
    // A line longer than the width after a separator ends there.
    EXPECT_NE(footer.find("   0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, \n    55, "),
              std::string::npos);
    EXPECT_NE(footer.find("\nDatabase notes:\n  Counted over five years.\n\n"), std::string::npos);
    // Wide enough to keep the citation on one line, as a wrap inside the searched words would hide
    // them.
    footer = Str(reports.GetUniversalFooter(false, 300));
    EXPECT_EQ(footer.find("Database notes"), std::string::npos);
    EXPECT_NE(footer.find("Perlix database: \"Scotland"), std::string::npos);
    EXPECT_EQ(footer.find("submission"), std::string::npos);
    EXPECT_EQ(Str(reports.GetFirstPage(false, 90)).substr(0, 19), "Scotland 2012-2016\n");
}

TEST_F(Manager, DatabaseCitationComesFromTheDescriptor)
{
    database.type = 0;
    database.name = "Scotland 2012-2016";
    Start(MatrixShape{});
    struct Case
    {
        const char *name;
        std::string years, source, published, submission;
        std::string citation;
    };
    // Each part has its own sentence or clause, and an empty field leaves it out together with its
    // label and punctuation.
    const Case cases[] = {
        {"every part", "2012-2016", "The registry", "Open data, 2023", "",
         "Database Citation: Perlix database: \"Scotland 2012-2016\", data years 2012-2016. "
         "Source: The registry. Published: Open data, 2023.\n"},
        {"a submission", "", "", "", "November 2019",
         "Database Citation: Perlix database: \"Scotland 2012-2016\". Based on the November "
         "2019 submission.\n"},
        {"nothing said", "", "", "", "",
         "Database Citation: Perlix database: \"Scotland 2012-2016\".\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Changed after Start and with no new selection: the footer must read these fields each
        // time it is made.
        database.dataYears = c.years;
        database.source = c.source;
        database.published = c.published;
        database.submission = c.submission;
        const std::string footer = Str(reports.GetUniversalFooter(false, 1000));
        EXPECT_NE(footer.find(c.citation), std::string::npos) << footer;
        EXPECT_EQ(footer.find("released August"), std::string::npos);
    }
    // A user's database has no database citation.
    database.type = 1;
    EXPECT_EQ(Str(reports.GetUniversalFooter(false, 1000)).find("Database Citation"),
              std::string::npos);
}

TEST_F(Manager, CohortHeaderFollowsTheSelectedCombination)
{
    // Picks values 1 and 2 of the first variable and 0 and 2 of the second, so there are 2 x 2 = 4
    // combinations.
    KqVector<bool> sex;
    for (bool picked : {false, true, true})
        sex.push_back(picked);
    KqVector<bool> site;
    for (bool picked : {true, false, true})
        site.push_back(picked);
    // The fixture has already put in two lists, and these would otherwise count as further
    // variables in front.
    manager.GetSelection().clear();
    manager.GetSelection().push_back(sex);
    manager.GetSelection().push_back(site);
    Start(MatrixShape{});
    struct Case
    {
        int16_t index;
        const char *selection;
    };
    // The first variable changes fastest. Index 1 moves to the next picked sex and keeps site 0;
    // index 2 goes back to the first picked sex and moves to the next picked site, which is 2
    // because 1 is not picked.
    for (const Case &c : {Case{0, "Sex=1 and Site=0"}, Case{1, "Sex=2 and Site=0"},
                          Case{2, "Sex=1 and Site=2"}, Case{3, "Sex=2 and Site=2"}}) {
        reports.SetResultMatrix(matrix.get(), c.index);
        EXPECT_EQ(Str(reports.GetDbNameAndCohortSelections()),
                  std::string("Test Database\nSelection: ") + c.selection + "\n");
    }
}

TEST_F(Manager, ShowsLimitsOnlyWhenComputedAndWanted)
{
    MatrixShape shape;
    shape.ci = false;
    Start(shape);
    reports.SetShowConfidenceInterval(true);
    // Limits are wanted, but the matrix was computed without them, so there is nothing to show.
    EXPECT_FALSE(reports.GetReport(kAgeConditionalDying)->GetShowCI());
    shape.ci = true;
    Start(shape);
    // The wish made before is still in force for the new matrix and is not asked for again.
    EXPECT_TRUE(reports.GetReport(kAgeConditionalDying)->GetShowCI());
    reports.SetShowConfidenceInterval(false);
    // Takes effect at once, without selecting the matrix again.
    EXPECT_FALSE(reports.GetReport(kAgeConditionalDying)->GetShowCI());
}

// A sensitivity-analysis workspace whose cohorts live in its descriptor.
class SensitivityManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Written before the directory is set, so that the database manager finds the workspace
        // when it looks there.
        scratch.Write("SA.des", "[Database1]\r\nName=Work\r\nUsesRates=true\r\nLastAgeOpen=true\r\n"
                                "NumberOfCovars=1\r\nCohortVariable1=SA\r\n");
        dbMgr.SetDbDir(2, (scratch.Path().string() + "/").c_str());
        // The order gives the cohorts their indexes: "First" is 0 and "Second" is 1, which the
        // tests below rely on.
        for (const char *name : {"First", "Second"})
            dbMgr.CreateSACohort(1, name);
        database = dbMgr.GetSADatabase(1);
    }
    // Declared before the database manager and so destroyed after it: the directory object
    // outlives its user.
    ScratchDir scratch;
    DbMgr dbMgr;
    // Points to a database that the manager hands out; the fixture does not delete it.
    TLMSADatabase *database = nullptr;
};

TEST_F(SensitivityManager, HeaderAndCrossCohortNameTheCohorts)
{
    ReportMgr reports(&dbMgr);
    reports.SetDatabase(database);
    MatrixShape shape;
    // Both matrices come from the same shape, so their labels cannot tell them apart. The names
    // expected below must come from the cohorts of the workspace.
    auto first = MakeMatrix(*database, shape);
    auto second = MakeMatrix(*database, shape);
    KqVector<TResultMatrix *> all;
    all.push_back(first.get());
    all.push_back(second.get());
    reports.SetResultMatrices(all);
    // Index 1 is the second cohort, and the header names it instead of listing variables and
    // values.
    reports.SetResultMatrix(second.get(), 1);
    EXPECT_EQ(Str(reports.GetDbNameAndCohortSelections()),
              "Sensitivity Analysis :\nWork - Second\n");
    TReport *cross = reports.GetReport(kCrossCohort);
    cross->CreateReport();
    ASSERT_EQ(cross->GetNumberOfRows(), 2);
    EXPECT_EQ(Str(cross->GetCellText(0, 0)), "First");
    EXPECT_EQ(Str(cross->GetCellText(0, 1)), "Second");
}

// The engine closes a cohort's last group by the cohort's own section; a
// closed cohort in a workspace whose database section is open-ended still
// hides that row.
TEST_F(SensitivityManager, RawDataJudgesTheClosingRowByTheMatrixCohort)
{
    // Only cohort 1 is closed, at 15; the database section written in SetUp keeps
    // LastAgeOpen=true.
    database->SetOpenEnded(false, 1);
    database->SetLastAgeEnd(15, 1);
    ReportMgr reports(&dbMgr);
    reports.SetDatabase(database);
    auto matrix = MakeMatrix(*database, MatrixShape{});
    // Ties the matrix to cohort 1. Judged by the open-ended database section, the row at 25 would
    // count as a real group and appear in the table.
    TResultMatrixEdit::SetCohortNumber(*matrix, 1);
    std::vector<RawDataStruct> rows = MakeRows(3);
    RawDataStruct closing = rows.back();
    closing.age = 25;
    rows.push_back(closing);
    TResultMatrixEdit::Rows(*matrix).assign(rows.begin(), rows.end());
    reports.SetResultMatrix(matrix.get(), 1);
    TReport *raw = reports.GetReport(kRawData);
    raw->CreateReport(); // a report is built when it is first shown
    // Four rows went in and three may come out, with the third ending at the cohort's own 15.
    ASSERT_EQ(raw->GetNumberOfRows(), 3);
    EXPECT_EQ(Str(raw->GetCellText(0, 2)), "10 <= Age < 15");
    // The footer has to apply the same rule as the table, or it would list 25 as an input age.
    EXPECT_NE(Str(reports.GetUniversalFooter(false, 90)).find("0, 5, 10.\n"), std::string::npos);
}
