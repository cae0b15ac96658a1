// The define-database window and its cohort-variable editor as the user
// drives them: a text file previewed and cut into columns, a layout chosen,
// columns assigned through the grids' drop-down lists, cohort variables
// typed with their labels, OK; the files it writes byte for byte, its
// refusals verbatim, and the editing of a definition it made.
#include "DbuiFixtures.h"

#include "dbui/TfrmDefineDatabaseFromFile.h"
#include "dbui/TfrmEditCohortVariable.h"
#include "grid/parts/TtsCombo.h"
#include "kq/core/KqIniFile.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TRadioButton.h"
#include "platform/vcl/TRadioGroup.h"
#include "platform/vcl/TUpDown.h"

#include <functional>

using namespace dbuitest;

namespace {

namespace fs = std::filesystem;

void Screenshot(TForm *Window, const std::string &Name)
{
    fs::create_directories("screenshots");
    EXPECT_TRUE(SimulatedInput::SaveScreenshot(Window, "screenshots/" + Name + ".png"));
}

std::vector<std::string> Shown()
{
    std::vector<std::string> Texts;
    for (const TShownMessage &M : DialogScript::Messages())
        Texts.push_back(M.Caption + ": " + M.Text);
    return Texts;
}

// Picks a column letter (0 for "A") in a variable grid's drop-down list
// as the mouse does: a press on the cell's combo button, a click on the
// letter's row.
void PickColumn(TForm *, TtsGrid *Grid, int32_t Row, int32_t Letter)
{
    // The row's name first: a click there starts no edit.
    ClickCell(Grid, 1, Row);
    SimulatedInput::Settle();
    Grid->Update();
    const TRect R = Grid->CellRect(Grid->GetDisplayCol(2), Grid->GetDisplayRow(Row));
    SimulatedInput::MouseDown(Grid, R.Right - 3, (R.Top + R.Bottom) / 2);
    SimulatedInput::MouseUp(Grid, R.Right - 3, (R.Top + R.Bottom) / 2);
    SimulatedInput::Settle();
    ASSERT_TRUE(Grid->HasCombo() && Grid->ComboVisible());
    TtsComboGrid *List = Grid->GetCombo()->GetGrid();
    const TRect L = List->CellRect(1, List->GetDisplayRownr(Letter + 1));
    SimulatedInput::MouseDown(List, (L.Left + L.Right) / 2, (L.Top + L.Bottom) / 2);
    SimulatedInput::MouseUp(List, (L.Left + L.Right) / 2, (L.Top + L.Bottom) / 2);
    SimulatedInput::Settle();
    EXPECT_EQ(CellText(Grid, 2, Row), AnsiString(1, static_cast<char>('A' + Letter)));
}

// Answers the next "Enter New Format" dialog with a value and a label,
// typed into its two edits.
void QueueFormat(const std::string &Value, const std::string &Label)
{
    DialogScript::QueueModal([Value, Label](TForm *F) {
        auto *D = static_cast<TdlgFormatEntry *>(F);
        SimulatedInput::ActivateAndWait(D);
        SimulatedInput::Text(D, Value);
        D->edtLabel->SetFocus();
        SimulatedInput::Text(D, Label);
        SimulatedInput::Key(D, VK_RETURN, '\r');
    });
}

// A cohort variable added through the editor: its name typed, each value
// added with A&dd, then OK.
void AddCohortVariable(TfrmDefineDatabaseFromFile *W, const std::string &Name,
                       const std::vector<std::pair<std::string, std::string>> &Values)
{
    DialogScript::QueueModal([Name, Values](TForm *F) {
        auto *E = static_cast<TfrmEditCohortVariable *>(F);
        SimulatedInput::ActivateAndWait(E);
        SimulatedInput::Text(E, Name);
        for (const auto &[Value, Label] : Values) {
            QueueFormat(Value, Label);
            SimulatedInput::Click(E->btnFormatAdd);
        }
        SimulatedInput::Click(E->btnOK);
    });
    SimulatedInput::Click(W->btnCovarAdd);
}

// Counts of two sexes and two sites, three age groups each, as codes.
const char *const kCounts = "1,1,0,10,1000,3,20,1000\n"
                            "1,1,5,11,1100,4,21,1100\n"
                            "1,1,10,12,1200,5,22,1200\n"
                            "2,1,0,20,2000,6,30,2000\n"
                            "2,1,5,21,2100,7,31,2100\n"
                            "2,1,10,22,2200,8,32,2200\n"
                            "1,2,0,5,1000,1,20,1000\n"
                            "1,2,5,6,1100,2,21,1100\n"
                            "1,2,10,7,1200,3,22,1200\n";

class DefineDatabase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DialogScript::Install();
        Manager.SetDbDir(1, (Scratch.Path().string() + "/").c_str());
        Host.Manager = &Manager;
        Window = std::make_unique<TfrmDefineDatabaseFromFile>(nullptr, &Host);
    }
    void TearDown() override
    {
        Window.reset();
        DialogScript::Remove();
    }

    // Runs the window over a file as the main window does; Act is what the
    // user does while it shows.
    int32_t Define(const std::string &Path, const std::function<void()> &Act)
    {
        Window->SetInputFile(Path);
        DialogScript::QueueModal([&](TForm *) {
            SimulatedInput::ActivateAndWait(Window.get());
            Act();
        });
        return Window->Execute(0);
    }

    // The layout of counts and populations with incidence, every required
    // variable on its column of kCounts, and the cohort variables Sex (A)
    // and Site (B) with their labels.
    void FillCountsDefinition(const std::string &Name)
    {
        TfrmDefineDatabaseFromFile *W = Window.get();
        SimulatedInput::Text(W, Name);
        W->cmbFileFormat->ChooseItem(2);
        const int32_t Letters[] = {2, 3, 4, 5, 6, 7};
        for (int32_t R = 0; R < 6; ++R)
            PickColumn(W, W->tsRequiredVariables, R + 1, Letters[R]);
        AddCohortVariable(W, "Sex", {{"1", "Male"}, {"2", "Female"}});
        AddCohortVariable(W, "Site", {{"1", "All sites"}, {"2", "Lung"}});
        PickColumn(W, W->tsCohortVariables, 1, 0);
        PickColumn(W, W->tsCohortVariables, 2, 1);
    }

    std::string Read(const std::string &Name) { return ReadWholeFile(Scratch / Name); }
    std::vector<std::string> Files()
    {
        std::vector<std::string> Names;
        for (const auto &E : fs::directory_iterator(Scratch.Path()))
            if (E.path().extension() != ".lock")
                Names.push_back(E.path().filename().string());
        std::sort(Names.begin(), Names.end());
        return Names;
    }

    ScratchDir Scratch;
    DbMgr Manager;
    TestHost Host;
    std::unique_ptr<TfrmDefineDatabaseFromFile> Window;
};

} // namespace

TEST_F(DefineDatabase, ACommaFileBecomesADatabaseThroughTheWindow)
{
    const std::string Input = Scratch.Write("counts.csv", kCounts);
    const int32_t Result = Define(Input, [&] {
        TfrmDefineDatabaseFromFile *W = Window.get();
        EXPECT_EQ(W->Caption(), "Define Database: counts.csv");
        // A ".csv" file is comma-delimited: each field is a column.
        EXPECT_EQ(W->rgpFixedOrDel->ItemIndex(), 1);
        EXPECT_TRUE(W->rdoComma->Checked());
        EXPECT_EQ(W->ColumnWidths(), (std::vector<int32_t>{1, 1, 2, 2, 4, 1, 2, 4}));
        EXPECT_EQ(W->tsInputFile->Rows(), 20) << "the preview has 20 rows however short the file";
        EXPECT_EQ(CellText(W->tsInputFile, 5, 2), "1100");
        EXPECT_EQ(CellText(W->tsInputFile, 5, 12), "");
        EXPECT_EQ(W->tsInputFile->Col(8)->GetHeading(), "H");
        FillCountsDefinition("Counts Test");
        W->memNotes->SetFocus();
        SimulatedInput::Text(W, "Made from counts.csv");
        Screenshot(W, "define_database");
        SimulatedInput::Click(W->btnOK);
    });
    EXPECT_EQ(Result, mrOk);
    EXPECT_EQ(Shown(), std::vector<std::string>{});
    EXPECT_EQ(Host.Errors, std::vector<std::string>{});
    EXPECT_EQ(Files(),
              (std::vector<std::string>{"counts.csv", "ud000.kqs", "ud000.txd", "user.des"}));
    // Each value right-aligned in its column's width.
    EXPECT_EQ(Read("ud000.txd"), "11 01010003201000\r\n11 51111004211100\r\n11101212005221200\r\n"
                                 "21 02020006302000\r\n21 52121007312100\r\n21102222008322200\r\n"
                                 "12 0 510001201000\r\n12 5 611002211100\r\n1210 712003221200\r\n");
    const Field Fields[] = {{"Sex", 0, 1},
                            {"Site", 1, 1},
                            {"Age", 2, 2},
                            {"Cancer Incidence Count", 4, 2},
                            {"Incidence Population", 6, 4},
                            {"Cancer Mortality Count", 10, 1},
                            {"All Causes Mortality Count", 11, 2},
                            {"Mortality Population", 13, 4}};
    EXPECT_EQ(Read("ud000.kqs"),
              UserStructure(std::vector<Field>(std::begin(Fields), std::end(Fields))));
    EXPECT_EQ(Read("user.des"),
              "[Database1]\r\nName=Counts Test\r\nIncidenceFile=ud000.txd\r\n"
              "MortalityFile=ud000.txd\r\nNumberOfCovars=2\r\nLastAgeOpen=true\r\n"
              "UsesRates=false\r\nDbNote1=Made from counts.csv\r\nCohortVariable1=Sex\r\n"
              "CohortVariable2=Site\r\n\r\n[Format=D1_Sex]\r\n1=Male\r\n2=Female\r\n\r\n"
              "[Format=D1_Site]\r\n1=All sites\r\n2=Lung\r\n\r\n");
}
