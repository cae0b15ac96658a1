// The reports in the grid: on the shipped database, every Sex x Site cohort,
// slot, output format and limit display fills each grid cell with its
// engine value, formatted and flagged as the format says; the no-data
// grids; colours; and a picture of every slot's grid.
#include "ReportFixtures.h"

#include "database/DbMgr.h"
#include "database/OutputFormat.h"
#include "database/TLMDatabase.h"
#include "grid/control/TtsGrid.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/TScreen.h"
#include "reports/CrossCohortReport.h"
#include "reports/ReportMgr.h"
#include "reports/ScreenScale.h"
#include "tests/platform/vcl/WindowTestSupport.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace reports_test;

namespace {

// Takes the column before the row, and both count from 1. Row 1 is the header of a filled table,
// so the checks below find the first data row at row 2, and column 1 holds the row's label where
// the table has one.
std::string Cell(TtsGrid &grid, int32_t col, int32_t row)
{
    return VarToStr(grid.GetCellValue(col, row)).c_str();
}
// Words a single value as the engine would, to compare with a cell. Here kind is an output format,
// not the risk (0 or 1) that Flagged calls by the same name. The 2 marks a plain value;
// CheckEveryCell passes 0 and 1 in that place itself when it words a lower or an upper limit.
std::string Format(int16_t kind, bool flagged, double value)
{
    return Str(FormatEstimate(kind, 2, flagged, value, false));
}

// The flag rule, from the cell's own numbers.
bool Flagged(const TResult &cell, int16_t kind, double ratio)
{
    double estimate = cell.GetEstimate(kind);
    // Written as a negation so that NaN counts as flagged too, along with zero and negative
    // estimates. It also keeps the division below from running on a zero estimate.
    if (!(estimate > 0.0))
        return true;
    // The full width of the interval is measured against the estimate. With an estimate of 0.02
    // and limits of 0.018 and 0.022 the result is 0.004 / 0.02 = 0.2, which is above a ratio of
    // 0.1 and so flagged. A width exactly at the ratio is not.
    return (cell.GetConfidenceLimit(kind, true) - cell.GetConfidenceLimit(kind, false)) / estimate >
           ratio;
}

// CheckEveryCell gives this both to the report manager and to Flagged. The two must use the same
// ratio, or the expected flags would differ from the shown ones.
constexpr double kFlagRatio = 0.1;

// The six output ages every computed matrix of these tests uses.
OutputAgeStruct ComputedAges()
{
    // Six ages make five intervals, the last one from 80 to the open end at 1000000. The bounds 5
    // and 6 in CheckEveryCell and its cross-cohort ages count on this length, so a change here
    // must be carried there.
    OutputAgeStruct ages;
    for (double age : {0.0, 20.0, 40.0, 60.0, 80.0, 1000000.0})
        ages.outputAges.push_back(age);
    return ages;
}

// A computed matrix of one selection, with limits at 95%.
std::unique_ptr<TResultMatrix> Compute(DbMgr &manager, const KqString &search,
                                       const KqString &label)
{
    auto matrix =
        std::make_unique<TResultMatrix>(ComputedAges(), manager.GetDatabase(-1, -1), -1, search);
    matrix->SetLabel(label.GetCString());
    // The limits are asked for before Calculate runs, since they are part of what it has to work
    // out.
    matrix->SetCalculateCI(true, 0.95);
    // Whether the search found rows is already known after construction. A matrix without data is
    // returned uncalculated, so callers test DataFound before they read its results.
    if (matrix->DataFound())
        matrix->Calculate();
    return matrix;
}

using Matrices = std::vector<std::unique_ptr<TResultMatrix>>;

// For every matrix, slot, output format and limit display, each grid cell
// holds its engine value, formatted and flagged as the format says. The
// database gives counts with incidence data.
void CheckEveryCell(DbMgr &manager, TLMDatabase *database, const Matrices &matrices)
{
    TtsGrid grid(nullptr);
    grid.SetStoreData(true);
    ReportMgr reports(&manager);
    reports.SetCIFlag(kFlagRatio);
    reports.SetDatabase(database);
    // The cross-cohort summary shows dying; the tables keep their own.
    reports.SetRiskType(1);
    // These are borrowed pointers: the caller's matrices keep ownership and outlive the report
    // manager, which is local to this function. Their order is the order of the rows expected in
    // the cross-cohort summary.
    KqVector<TResultMatrix *> all;
    for (auto &matrix : matrices)
        all.push_back(matrix.get());
    reports.SetResultMatrices(all);

    for (int16_t g = 0; g < static_cast<int16_t>(matrices.size()); ++g) {
        TResultMatrix &m = *matrices[g];
        reports.SetResultMatrix(&m, g);
        for (bool limits : {false, true}) {
            reports.SetShowConfidenceInterval(limits);
            // Formats 0 to 7 are the ones a user's choice runs through here. The life tables, raw
            // data and intermediate results are expected in the fixed formats 10 and 11 whatever
            // this loop sets.
            for (int16_t format = 0; format < 8; ++format) {
                reports.SetOutputFormat(format);
                // The two numbers are indices into the output ages, not ages: 1 is age 20 and 5 is
                // the open end. The cross-cohort check below reads Results()[1][4] to match, as it
                // starts at index 1 and spans 4 intervals.
                reports.SetCrossCohortAges(1, 5);
                for (int16_t slot = 0; slot < kReportSlots; ++slot) {
                    if (slot == kEmptySlot)
                        continue;
                    SCOPED_TRACE(m.Label() + " slot " + std::to_string(slot) + " format " +
                                 std::to_string(format) + (limits ? " limits" : ""));
                    // The report is built anew after the matrix, limits and format have been set,
                    // so that nothing kept from the previous round can fill the grid.
                    reports.RecreateReport(slot);
                    reports.FillGrid(&grid, slot);
                    // A cohort without data turns its own reports into a grid with one message
                    // cell. The cross-cohort summary is exempt because it lists all cohorts, and
                    // marks the empty ones in their own rows.
                    if (!m.DataFound() && slot != kCrossCohort) {
                        // The sizes are asserted rather than expected because the cell reads
                        // depend on them. A failure leaves this function at once, so the remaining
                        // slots, formats and cohorts go unchecked in that run.
                        ASSERT_EQ(grid.Cols(), 1);
                        EXPECT_EQ(Cell(grid, 1, 1),
                                  "There is no valid data for the above selection.");
                        continue;
                    }
                    // Only the age-conditional and life-table branches read this. The other
                    // branches choose their risk themselves.
                    int16_t risk = slot == 0 || slot == 1 ? 0 : 1;
                    if (slot == kAgeConditionalDeveloping || slot == kAgeConditionalDying) {
                        // With limits shown, each start age takes three grid rows: estimate, lower
                        // limit, upper limit. Five start ages and the header then make 16 rows,
                        // against 6 without limits.
                        int32_t k = limits ? 3 : 1;
                        ASSERT_EQ(grid.Cols(), 6);
                        ASSERT_EQ(grid.Rows(), 1 + 5 * k);
                        for (int32_t q = 0; q < 5; ++q) {
                            for (int32_t s = q + 1; s < 6; ++s) {
                                // The second index of the results is the number of intervals
                                // spanned, not the end age. For q = 1 and s = 4, from 20 to 80,
                                // the value is Results()[1][3]; with limits it is shown in column
                                // 5, row 2 + 1 * 3 = 5. The loop starts at s = q + 1, so cells on
                                // or below the diagonal are not compared here.
                                const TResult &cell = m.Results()[q][s - q];
                                // An estimate is flagged only while the limits are shown, even
                                // when its interval is wide.
                                bool flagged = limits && Flagged(cell, risk, kFlagRatio);
                                int32_t row = 2 + q * k;
                                ASSERT_EQ(Cell(grid, s + 1, row),
                                          Format(format, flagged, cell.GetEstimate(risk)));
                                if (limits) {
                                    EXPECT_EQ(Cell(grid, s + 1, row + 1),
                                              Str(FormatEstimate(
                                                  format, 0, false,
                                                  cell.GetConfidenceLimit(risk, false), false)));
                                    std::string upper = Str(
                                        FormatEstimate(format, 1, false,
                                                       cell.GetConfidenceLimit(risk, true), false));
                                    // The upper limit in the last column carries a line break at
                                    // its end, which closes the block of three rows for that start
                                    // age.
                                    EXPECT_EQ(Cell(grid, s + 1, row + 2),
                                              s == 5 ? upper + "\n" : upper);
                                }
                            }
                        }
                    } else if (slot == kLifeTableDeveloping || slot == kLifeTableDying) {
                        ASSERT_EQ(grid.Rows(), 1 + 5);
                        for (int32_t j = 0; j < 5; ++j) {
                            // Each row of a life table covers a single interval, hence the fixed
                            // span of 1.
                            const TResult &cell = m.Results()[j][1];
                            // Life tables count people in a cohort of ten million at birth, so a
                            // denominator of 0.95 is shown as 9500000.
                            EXPECT_EQ(Cell(grid, 2, j + 2),
                                      Format(11, false, cell.GetDenominator(risk) * 1e7));
                            EXPECT_EQ(Cell(grid, 3, j + 2),
                                      Format(11, false, cell.GetNumerator(risk) * 1e7));
                        }
                    } else if (slot == kRawData) {
                        // Of the eleven columns only the three counts are compared, in columns 2,
                        // 5 and 10.
                        ASSERT_EQ(grid.Cols(), 11);
                        ASSERT_EQ(grid.Rows(), 1 + static_cast<int32_t>(m.Rows().size()));
                        for (int32_t r = 0; r < static_cast<int32_t>(m.Rows().size()); ++r) {
                            EXPECT_EQ(Cell(grid, 2, r + 2),
                                      Format(11, false, m.Rows()[r].incidenceCount));
                            EXPECT_EQ(Cell(grid, 5, r + 2),
                                      Format(11, false, m.Rows()[r].cancerMortalityCount));
                            EXPECT_EQ(Cell(grid, 10, r + 2),
                                      Format(11, false, m.Rows()[r].allMortalityCount));
                        }
                    } else if (slot == kCrossCohort) {
                        // The summary has one row for every cohort, whichever matrix is the
                        // current one, so all of them are compared again in each round.
                        ASSERT_EQ(grid.Rows(), 1 + static_cast<int32_t>(matrices.size()));
                        for (int32_t row = 0; row < static_cast<int32_t>(matrices.size()); ++row) {
                            TResultMatrix &other = *matrices[row];
                            if (!other.DataFound()) {
                                EXPECT_EQ(Cell(grid, 3, row + 2), "No Valid Data");
                                continue;
                            }
                            const TResult &cell = other.Results()[1][4];
                            // The estimate is the one for dying, because risk type 1 was set
                            // before the loops.
                            EXPECT_EQ(Cell(grid, 3, row + 2),
                                      Format(format, limits && Flagged(cell, 1, kFlagRatio),
                                             cell.GetEstimate(1)));
                        }
                    } else {
                        // Intermediate results: the first column's values.
                        for (int32_t j = 0; j < 5; ++j) {
                            const TResult &cell = m.Results()[j][1];
                            // The prevalence slot shows the developing denominator, scaled to ten
                            // million. The others show an unscaled numerator: developing for slot
                            // 7, dying for the remaining one.
                            std::string expected =
                                slot == kIntermediatePrevalence
                                    ? Format(11, false, cell.GetDenominator(0) * 1e7)
                                    : Format(10, false, cell.GetNumerator(slot == 7 ? 0 : 1));
                            EXPECT_EQ(Cell(grid, 2, j + 2), expected);
                        }
                    }
                }
            }
        }
    }
}

// Computes the cohorts of the shipped database anew for each test, from a scratch copy of its
// files, so that no test works on the originals or on another test's matrices.
class ShippedDatabase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp and keeps the test body from running, so the database
        // pointer that is still null is not used.
        if (!kHaveSearch)
            GTEST_SKIP() << "the rows of a cohort need the data library's search";
        // Without a recursive option this copies the files directly in the directory, but not
        // those in its subdirectories.
        std::filesystem::copy(PERLIX_PROTECTED_DIR, scratch.Path());
        manager.SetDbDir(0, (scratch.Path().string() + "/").c_str());
        manager.LoadDatabase(0, 1, false);
        database = manager.GetDatabase(-1, -1);
        // Every value of both variables picked: six combinations, Sex fastest.
        manager.GetSelection().clear();
        for (int16_t v = 0; v < database->GetNumCohortVariables(); ++v)
            manager.GetSelection().push_back(
                KqVector<bool>(static_cast<size_t>(database->GetVariableFormatCount(v)), 0, true));
        // The matrix of a cohort ends up at index 2 * site + sex, so site 2 with sex 1 is the
        // last, at 5. The picks must go in as sex, then site, the order of variables 0 and 1.
        for (int16_t site = 0; site < 3; ++site) {
            for (int16_t sex = 0; sex < 2; ++sex) {
                KqVector<int16_t> picks;
                picks.push_back(sex);
                picks.push_back(site);
                KqString label = database->GetVariableValue(0, sex);
                label << " / " << database->GetVariableValue(1, site);
                matrices.push_back(Compute(manager, database->GetSearchString(picks), label));
            }
        }
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // matrices go before the manager whose database they were built on, and the scratch directory
    // goes last.
    ScratchDir scratch;
    DbMgr manager;
    TLMDatabase *database = nullptr;
    Matrices matrices;
};

TEST_F(ShippedDatabase, EveryGridCellHoldsItsEngineValue)
{
    CheckEveryCell(manager, database, matrices);
}

// The same over an in-memory database of counts: one cohort with data and
// one without.
TEST(ReportGrid, EveryGridCellHoldsItsEngineValue)
{
    FakeDatabase database;
    // Nineteen five-year groups start at ages 0 to 90, which covers all the output ages of
    // ComputedAges.
    database.rows = MakeRows(19);
    // The fake compares this with the whole search text, so it must equal the second cohort's
    // statement exactly for that cohort to come back empty.
    database.noDataSearch = "{Sex}=2";
    FakeDbMgr manager(&database);
    // One picked value for each of the fake's two variables, Sex and Site.
    KqVector<bool> one;
    one.push_back(true);
    manager.GetSelection().push_back(one);
    manager.GetSelection().push_back(one);
    Matrices matrices;
    matrices.push_back(Compute(manager, "{Sex}=1", "Male / Lung"));
    matrices.push_back(Compute(manager, "{Sex}=2", "Female / Lung"));
    // Both states are asserted first, because CheckEveryCell would also pass without ever reaching
    // its branch for data or its branch for no data.
    ASSERT_TRUE(matrices[0]->DataFound());
    ASSERT_FALSE(matrices[1]->DataFound());
    CheckEveryCell(manager, &database, matrices);
}

// Column 5 of a life table sums the intervals' numerators: at row j it is
// the engine's probability from birth to the end of interval j.
void CheckCumulative(DbMgr &manager, TLMDatabase *database, const Matrices &matrices)
{
    ReportMgr reports(&manager);
    reports.SetDatabase(database);
    for (int16_t g = 0; g < static_cast<int16_t>(matrices.size()); ++g) {
        TResultMatrix &m = *matrices[g];
        if (!m.DataFound())
            continue;
        reports.SetResultMatrix(&m, g);
        for (int16_t slot : {kLifeTableDeveloping, kLifeTableDying}) {
            int16_t risk = slot == kLifeTableDeveloping ? 0 : 1;
            TReport *report = reports.GetReport(slot);
            for (int32_t j = 0; j < report->GetNumberOfRows(); ++j) {
                // GetCellText counts from 0 and leaves out the header, so column 4 here is the
                // grid's column 5 and row j is interval j.
                double shown = std::strtod(report->GetCellText(4, j).GetCString(), nullptr);
                // For j = 2 the sum over 0-20, 20-40 and 40-60 must equal the single span from
                // birth to 60, Results()[0][3]. The tolerance leaves room for the rounding of the
                // text: a value printed to eight decimals is off by at most 0.5e-8.
                EXPECT_NEAR(shown, m.Results()[0][j + 1].GetNumerator(risk), 0.6e-8)
                    << m.Label() << " slot " << slot << " row " << j;
            }
        }
    }
}

TEST_F(ShippedDatabase, CumulativeColumnIsTheEngineNumeratorFromBirth)
{
    CheckCumulative(manager, database, matrices);
}

TEST(ReportGrid, CumulativeColumnIsTheEngineNumeratorFromBirth)
{
    FakeDatabase database;
    database.rows = MakeRows(19);
    FakeDbMgr manager(&database);
    Matrices matrices;
    matrices.push_back(Compute(manager, "{Sex}=1", "Male / Lung"));
    CheckCumulative(manager, &database, matrices);
}

TEST(ReportGrid, NoDataGridsSayWhy)
{
    FakeDatabase database;
    // Must be set before MakeMatrix, which copies the answer into the matrix. The matrix itself
    // reports data as found, so the message can only come from the missing incidence.
    database.includesIncidence = false;
    FakeDbMgr manager(&database);
    ReportMgr reports(&manager);
    reports.SetDatabase(&database);
    auto matrix = MakeMatrix(database, MatrixShape{});
    reports.SetResultMatrix(matrix.get(), 0);
    TtsGrid grid(nullptr);
    grid.SetStoreData(true);
    for (int16_t slot = 0; slot < kReportSlots; ++slot) {
        reports.FillGrid(&grid, slot);
        // These slots depend on incidence. All others must still show a table, which has more than
        // one column, unlike the message grid.
        bool needs = slot == 0 || slot == 1 || slot == 7 || slot == 9;
        if (needs) {
            EXPECT_EQ(Cell(grid, 1, 1), "The database does not contain incidence information.");
            EXPECT_EQ(grid.FixedRowCount(), 0);
            EXPECT_EQ(grid.DefaultRowHeight(), 14);
        } else if (slot != kEmptySlot) {
            EXPECT_GT(grid.Cols(), 1) << "slot " << slot;
        }
    }
    // At 144 dots per inch against the usual 96 the row height grows by half, from 14 to 21. The
    // factor has to be computed again after each change of the screen's value.
    Screen->SetPixelsPerInch(144);
    ComputeScreenScaleFactor();
    reports.FillGrid(&grid, 0);
    EXPECT_EQ(grid.DefaultRowHeight(), 21);
    // The screen is shared by the whole process, so it is put back for the tests that follow. The
    // check above is an EXPECT, so a failure there still reaches this line.
    Screen->SetPixelsPerInch(0);
    ComputeScreenScaleFactor();
}

TEST(ReportGrid, HeadersFixedRowsAndColours)
{
    FakeDatabase database;
    FakeDbMgr manager(&database);
    ReportMgr reports(&manager);
    reports.SetDatabase(&database);
    MatrixShape shape;
    // With limits each start age takes three rows: age 0 has rows 2 to 4, age 5 rows 5 to 7 and
    // age 10 rows 8 to 10. The coordinates in the colour checks follow from this.
    shape.ci = true;
    auto matrix = MakeMatrix(database, shape);
    reports.SetResultMatrix(matrix.get(), 0);
    TtsGrid grid(nullptr);
    grid.SetStoreData(true);

    reports.FillGrid(&grid, kAgeConditionalDying);
    EXPECT_EQ(grid.FixedRowCount(), 1);
    EXPECT_EQ(grid.FixedColCount(), 1);
    EXPECT_FALSE(grid.GetHeadingOn());
    EXPECT_EQ(grid.GridLines(), glVertLines);
    EXPECT_EQ(Cell(grid, 2, 1), "5");
    // The columns are end ages 5, 10 and the open end, which is worded as the last closed age with
    // a plus sign.
    EXPECT_EQ(Cell(grid, 4, 1), "10+");
    // White band for age 0, yellow for 5; grey below the diagonal. The
    // colours are given as each cell is drawn.
    const auto drawn = [&grid](int32_t col, int32_t row) {
        // Follows the order of drawing: the grid's own colour first, then the handler, if one is
        // set, may replace it.
        TtsDrawInfo info;
        info.Color = grid.GiveCellColor(col, row, false);
        if (grid.OnGetDrawInfo)
            grid.OnGetDrawInfo(&grid, col, row, info);
        return info.Color;
    };
    EXPECT_EQ(drawn(2, 2), ReportColors::kWhite);
    EXPECT_EQ(drawn(3, 5), ReportColors::kLightYellow);
    // Column 2 ends at age 5, so start ages 5 and 10 have no interval there. The grey follows the
    // band: 200 in the yellow one, 225 in the white one.
    EXPECT_EQ(drawn(2, 5), ReportColors::Grey(200));
    EXPECT_EQ(drawn(2, 8), ReportColors::Grey(225));

    reports.FillGrid(&grid, kLifeTableDeveloping);
    EXPECT_EQ(grid.GridLines(), glBoth);
    EXPECT_EQ(Cell(grid, 1, 1), "Age Interval");
    EXPECT_EQ(grid.GetRowColor(2), ReportColors::kWhite);
    EXPECT_EQ(grid.GetRowColor(3), ReportColors::kLightYellow);

    KqVector<TResultMatrix *> all;
    all.push_back(matrix.get());
    reports.SetResultMatrices(all);
    reports.SetCrossCohortAges(0, 3);
    reports.RecreateReport(kCrossCohort);
    // The sort column is set on the report object itself, so this comes after RecreateReport and
    // before the grid is filled. The sorted column is the one expected in light blue below.
    static_cast<CrossCohortReport *>(reports.GetReport(kCrossCohort))->SetSortColumn(3);
    reports.FillGrid(&grid, kCrossCohort);
    EXPECT_EQ(grid.FixedColCount(), 0);
    EXPECT_EQ(Cell(grid, 4, 1), "95% Lower Limit");
    EXPECT_EQ(grid.GetCellColor(3, 2), ReportColors::kLightBlue);
    EXPECT_EQ(grid.GetCellColor(1, 2), ReportColors::kWhite);
}

// Pictures of every slot's grid, for a reader to look at.
TEST(ReportGrid, PicturesOfEverySlot)
{
    FakeDatabase database;
    database.rows = MakeRows(3);
    FakeDbMgr manager(&database);
    ReportMgr reports(&manager);
    // MakeMatrix puts most limits 10% either side of the estimate, a relative width of 0.2, and
    // those of start index 1 at 50%, a width of 1.0. A ratio of 0.25 lies between, so the pictures
    // show both flagged and unflagged cells.
    reports.SetCIFlag(0.25);
    reports.SetOutputFormat(5);
    reports.SetDatabase(&database);
    MatrixShape shape;
    shape.ci = true;
    auto matrix = MakeMatrix(database, shape);
    // The input rows are put straight into the hand-made matrix so that the raw-data picture has
    // something to show.
    TResultMatrixEdit::Rows(*matrix).assign(database.rows.begin(), database.rows.end());
    KqVector<TResultMatrix *> all;
    all.push_back(matrix.get());
    reports.SetResultMatrices(all);
    reports.SetCrossCohortAges(1, 3);
    for (int16_t slot = 0; slot < kReportSlots; ++slot) {
        if (slot == kEmptySlot)
            continue;
        TtsGrid grid(nullptr);
        grid.SetStoreData(true);
        grid.SetBounds(0, 0, 900, 300);
        reports.RecreateReport(slot);
        reports.FillGrid(&grid, slot);
        // The grid is shown and painted before its image is taken, as the picture is copied from
        // the window.
        grid.Show();
        grid.Repaint();
        ASSERT_TRUE(grid.Canvas()->HandleAllocated());
        std::string path = ScreenshotPath("report_slot" + std::to_string(slot));
        EXPECT_TRUE(grid.CopyWindowImage()->SaveToPng(path)) << path;
        grid.Hide();
    }
}

} // namespace

// The age-conditional tables word their cells on demand, and name a few of
// each column's texts for the column's width: for every output format, with
// limits and without, with and without other causes, on coarse and on fine
// ages, those few hold the column's longest text and its widest in the
// grid's font, as all of the column's texts do.
TEST(ReportGrid, WidestTextsOfAColumnAreAmongTheFewNamed)
{
    // Gives 0, 0.25, 0.5 and so on up to 10, which is 41 ages, and 42 with the open end.
    // Fractional ages also vary the length of the labels.
    std::vector<double> fine;
    for (int k = 0; k <= 40; ++k)
        fine.push_back(0.25 * k);
    fine.push_back(1000000);
    const std::vector<std::vector<double>> agesOf = {{0, 5, 10, 1000000}, fine};
    TtsGrid grid(nullptr);
    TCanvas canvas;
    // Widths are only comparable when measured in the font the grid draws with.
    canvas.SetFont(grid.Font());
    int tables = 0, columns = 0;
    for (const std::vector<double> &ages : agesOf)
        for (int16_t format = 0; format < 8; ++format)
            for (bool ci : {false, true})
                for (bool absence : {false, true}) {
                    FakeDatabase database;
                    FakeDbMgr manager(&database);
                    ReportMgr reports(&manager);
                    reports.SetDatabase(&database);
                    reports.SetOutputFormat(format);
                    reports.SetCIFlag(0.25);
                    MatrixShape shape;
                    shape.ages = ages;
                    shape.ci = ci;
                    shape.absence = absence;
                    auto matrix = MakeMatrix(database, shape);
                    reports.SetResultMatrix(matrix.get(), 0);
                    for (int16_t slot : {kAgeConditionalDeveloping, kAgeConditionalDying}) {
                        SCOPED_TRACE(::testing::Message()
                                     << ages.size() << " ages, format " << format << ", limits "
                                     << ci << ", absence " << absence << ", slot " << slot);
                        reports.RecreateReport(slot);
                        TReport *report = reports.GetReport(slot);
                        ++tables;
                        std::vector<KqString> named;
                        for (int16_t c = 0; c < report->GetTableColumns(); ++c, ++columns) {
                            size_t longest = 0, longestNamed = 0;
                            int32_t widest = 0, widestNamed = 0;
                            for (int32_t r = 0; r < report->GetNumberOfRows(); ++r) {
                                const KqString text = report->GetCellText(c, r);
                                // Length and width are followed apart because in a proportional
                                // font the text with the most characters need not be the widest.
                                longest = std::max<size_t>(longest, text.GetLength());
                                widest = std::max(widest, canvas.TextWidth(text.GetCString()));
                            }
                            report->GetWidestCellTexts(c, named);
                            for (const KqString &text : named) {
                                longestNamed = std::max<size_t>(longestNamed, text.GetLength());
                                widestNamed =
                                    std::max(widestNamed, canvas.TextWidth(text.GetCString()));
                            }
                            // Equality works both ways: a smaller value means the column's extreme
                            // text was not named, a larger one that a text was named which the
                            // column does not hold.
                            EXPECT_EQ(longestNamed, longest) << "column " << c;
                            EXPECT_EQ(widestNamed, widest) << "column " << c;
                        }
                    }
                }
    // The totals, 128 tables and 2944 columns, make sure that the loops really ran. A table has as
    // many columns as there are ages, 4 or 42, since the label column takes the place of the first
    // age.
    EXPECT_EQ(tables, 2 * 8 * 2 * 2 * 2);
    EXPECT_EQ(columns, 2 * 8 * 2 * (2 * 4 + 2 * 42));
}
