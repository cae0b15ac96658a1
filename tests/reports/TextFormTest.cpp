// Every slot's full text form for hand-made matrices, byte for byte against
// the checked-in files under golden/. Run with PERLIX_UPDATE_GOLDEN=1 to
// write the files anew after a deliberate change, and read the difference.
#include "ReportFixtures.h"

#include "reports/ReportMgr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

using namespace reports_test;

namespace {

struct Scenario
{
    const char *name;
    MatrixShape shape;
    int16_t format;
};

std::string ReadFile(const std::string &path)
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

TEST_P(TextForm, EverySlotMatchesItsFile)
{
    bool update = std::getenv("PERLIX_UPDATE_GOLDEN") != nullptr;
    for (int16_t slot = 0; slot < kReportSlots; ++slot) {
        if (slot == kEmptySlot)
            continue;
        std::string path = std::string(PERLIX_REPORTS_GOLDEN_DIR) + "/" + GetParam().name +
                           "_slot" + std::to_string(slot) + ".txt";
        std::string text = reports.GetTextReport(slot, true, 0).GetCString();
        if (update)
            std::ofstream(path, std::ios::binary) << text;
        EXPECT_EQ(text, ReadFile(path)) << path;
    }
}

MatrixShape Shape(bool ci, bool absence)
{
    MatrixShape shape;
    shape.ages = {0, 5, 10, 1000000};
    shape.ci = ci;
    shape.absence = absence;
    return shape;
}

INSTANTIATE_TEST_SUITE_P(HandMade, TextForm,
                         ::testing::Values(Scenario{"open_limits", Shape(true, false), 5},
                                           Scenario{"absence", Shape(false, true), 3}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
