// Every slot's full text form for hand-made matrices, and every cell the
// report grid shows with its colour, byte for byte against the checked-in
// files under golden/. Run with PERLIX_UPDATE_GOLDEN=1 to write the files
// anew after a deliberate change, and read the difference.
#include "ReportFixtures.h"

#include "grid/control/TtsGrid.h"
#include "reports/ReportMgr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace reports_test;

namespace {

struct Scenario
{
    const char *name;
    MatrixShape shape;
    int16_t format;
};

std::string ReadOrMissing(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string("<missing " + path + ">");
}

class TextForm : public ::testing::TestWithParam<Scenario>
{
protected:
    void SetUp() override
    {
        database.type = 0;
        database.name = "Test Incidence Database";
        database.rows = MakeRows(3);
        database.notes = "A note on the data.\n\n";
        KqVector<bool> sex;
        sex.push_back(true);
        sex.push_back(false);
        KqVector<bool> site;
        for (bool picked : {false, true, true})
            site.push_back(picked);
        manager.GetSelection().push_back(sex);
        manager.GetSelection().push_back(site);
        reports.SetOutputFormat(GetParam().format);
        reports.SetCIFlag(0.25);
        reports.SetShowConfidenceInterval(true);
        reports.SetDatabase(&database);

        MatrixShape second = GetParam().shape;
        second.label = "Female / Breast";
        MatrixShape empty = GetParam().shape;
        empty.label = "Male / Breast";
        empty.dataFound = false;
        matrices.push_back(MakeMatrix(database, GetParam().shape));
        matrices.push_back(MakeMatrix(database, empty));
        matrices.push_back(MakeMatrix(database, second));
        for (auto &matrix : matrices)
            TResultMatrixEdit::Rows(*matrix).assign(database.rows.begin(), database.rows.end());
        KqVector<TResultMatrix *> all;
        for (auto &matrix : matrices)
            all.push_back(matrix.get());
        reports.SetResultMatrices(all);
        reports.SetCrossCohortAges(1, 3);
    }

    FakeDatabase database;
    FakeDbMgr manager{&database};
    ReportMgr reports{&manager};
    std::vector<std::unique_ptr<TResultMatrix>> matrices;
};

// The text, or the file written anew when asked.
void ExpectFile(const std::string &text, const std::string &name)
{
    const std::string path = std::string(PERLIX_REPORTS_GOLDEN_DIR) + "/" + name;
    if (std::getenv("PERLIX_UPDATE_GOLDEN") != nullptr)
        std::ofstream(path, std::ios::binary) << text;
    EXPECT_EQ(text, ReadOrMissing(path)) << path;
}

TEST_P(TextForm, EverySlotMatchesItsFile)
{
    for (int16_t slot = 0; slot < kReportSlots; ++slot) {
        if (slot == kEmptySlot)
            continue;
        ExpectFile(reports.GetTextReport(slot, true, 0).GetCString(),
                   std::string(GetParam().name) + "_slot" + std::to_string(slot) + ".txt");
    }
}

// What the report grid shows of each slot, as the grid draws and copies
// it: every cell's text, and the colour it is drawn in, one line a row.
TEST_P(TextForm, EverySlotShowsTheCellsOfItsFile)
{
    for (int16_t slot = 0; slot < kReportSlots; ++slot) {
        if (slot == kEmptySlot)
            continue;
        // A grid of its own, as the window empties its grid before a fill.
        TtsGrid grid(nullptr);
        grid.SetStoreData(true);
        reports.RecreateReport(slot);
        reports.FillGrid(&grid, slot);
        std::string shown;
        for (int32_t row = 1; row <= grid.Rows(); ++row) {
            for (int32_t col = 1; col <= grid.Cols(); ++col) {
                TtsDrawInfo drawn;
                drawn.Color = grid.GiveCellColor(col, row, false);
                if (grid.OnGetDrawInfo)
                    grid.OnGetDrawInfo(&grid, col, row, drawn);
                shown += (col > 1 ? "\t" : "") + VarToStr(grid.GetCellValue(col, row)) + "#" +
                         std::to_string(drawn.Color);
            }
            shown += "\n";
        }
        ExpectFile(shown,
                   std::string(GetParam().name) + "_grid_slot" + std::to_string(slot) + ".txt");
    }
}

MatrixShape Shape(bool ci, bool absence, std::vector<double> ages = {0, 5, 10, 1000000})
{
    MatrixShape shape;
    shape.ages = std::move(ages);
    shape.ci = ci;
    shape.absence = absence;
    return shape;
}

// Ages 0 to 10 by half a year and an open end: a table of 21 current ages,
// whose later cells hold denominators of 0 and below.
std::vector<double> HalfYears()
{
    std::vector<double> ages;
    for (int k = 0; k <= 20; ++k)
        ages.push_back(0.5 * k);
    ages.push_back(1000000);
    return ages;
}

INSTANTIATE_TEST_SUITE_P(HandMade, TextForm,
                         ::testing::Values(Scenario{"open_limits", Shape(true, false), 5},
                                           Scenario{"absence", Shape(false, true), 3},
                                           Scenario{"half_years", Shape(true, false, HalfYears()),
                                                    1}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
