// The define-database window and its cohort-variable editor as the user
// drives them: a text file previewed and cut into columns, a layout chosen,
// columns assigned through the grids' drop-down lists, cohort variables
// typed with their labels, OK; the files it writes byte for byte, its
// refusals verbatim, and the editing of a definition it made.
#include "DefineWindowDriver.h"

#include "dbui/TfrmDefineDatabaseFromFile.h"
#include "dbui/TfrmEditCohortVariable.h"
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
#include "tests/platform/vcl/WindowTestSupport.h"

#include <functional>

using namespace dbuitest;

namespace {

namespace fs = std::filesystem;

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
            PickColumn(W->tsRequiredVariables, R + 1, Letters[R]);
        AddCohortVariable(W, "Sex", {{"1", "Male"}, {"2", "Female"}});
        AddCohortVariable(W, "Site", {{"1", "All sites"}, {"2", "Lung"}});
        PickColumn(W->tsCohortVariables, 1, 0);
        PickColumn(W->tsCohortVariables, 2, 1);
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
    EXPECT_EQ(ShownMessages(), std::vector<std::string>{});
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

TEST_F(DefineDatabase, TheExtensionChoosesTheFileKind)
{
    struct Case
    {
        const char *Name;
        int32_t Kind; // 0 fixed width, 1 delimited
        bool Tab, Comma, DelimitersEnabled, Merge;
    };
    // A fresh window has "Fixed Width" and "Space"; an extension in upper
    // case is not one of the three and changes nothing.
    const Case Cases[] = {{"a.txt", 1, true, false, true, false},
                          {"a.csv", 1, false, true, true, false},
                          {"a.txd", 0, false, false, false, true},
                          {"a.CSV", 0, false, false, true, false}};
    const auto Expect = [](TfrmDefineDatabaseFromFile &W, const Case &C) {
        EXPECT_EQ(W.Caption(), std::string("Define Database: ") + C.Name);
        EXPECT_EQ(W.rgpFixedOrDel->ItemIndex(), C.Kind);
        EXPECT_TRUE(W.rgpFixedOrDel->Enabled());
        EXPECT_EQ(W.rdoTab->Checked(), C.Tab);
        EXPECT_EQ(W.rdoComma->Checked(), C.Comma);
        EXPECT_EQ(W.rdoComma->Enabled(), C.DelimitersEnabled);
        EXPECT_EQ(W.btnMerge->Visible(), C.Merge);
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        TfrmDefineDatabaseFromFile W(nullptr, &Host);
        W.SetInputFile(Scratch / C.Name);
        Expect(W, C);
    }
    // One window used again after a converted file: each file as in a fresh
    // window.
    TfrmDefineDatabaseFromFile Again(nullptr, &Host);
    for (const Case &C : {Cases[2], Cases[1], Cases[2], Cases[3], Cases[0]}) {
        SCOPED_TRACE(std::string("again ") + C.Name);
        Again.SetInputFile(Scratch / C.Name);
        Expect(Again, C);
    }
}

namespace {

// The middle of a preview cell.
TPoint CellMiddle(TtsGrid *Grid, int32_t Col, int32_t Row)
{
    SimulatedInput::Settle();
    Grid->Update();
    const TRect R = Grid->CellRect(Grid->GetDisplayCol(Col), Row);
    return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
}

} // namespace

TEST_F(DefineDatabase, DraggingOverColumnsAndMergingJoinsThemAndShiftsTheLetters)
{
    // Five fixed-width columns: A is one character, B to E two each.
    const std::string Input = Scratch.Write("five.txd", "0 1 2 3 4\n5 6 7 8 9\n");
    Define(Input, [&] {
        TfrmDefineDatabaseFromFile *W = Window.get();
        ASSERT_EQ(W->ColumnWidths(), (std::vector<int32_t>{1, 2, 2, 2, 2}));
        W->cmbFileFormat->ChooseItem(1);
        PickColumn(W->tsRequiredVariables, 1, 0);
        PickColumn(W->tsRequiredVariables, 2, 2);
        PickColumn(W->tsRequiredVariables, 3, 4);
        // B to D highlighted with the mouse, then Merge.
        const TPoint B = CellMiddle(W->tsInputFile, 2, 1), D = CellMiddle(W->tsInputFile, 4, 1);
        Clock::Advance(Clock::DoubleClickTime() + 1);
        SimulatedInput::MouseDown(W->tsInputFile, B.X, B.Y);
        SimulatedInput::MouseMove(W->tsInputFile, D.X, D.Y, true);
        SimulatedInput::MouseUp(W->tsInputFile, D.X, D.Y);
        SimulatedInput::Settle();
        EXPECT_EQ(W->tsInputFile->ColSelection().Count(), 3);
        SimulatedInput::Click(W->btnMerge);
        EXPECT_EQ(W->ColumnWidths(), (std::vector<int32_t>{1, 6, 2}));
        EXPECT_EQ(W->tsInputFile->Cols(), 3);
        EXPECT_EQ(CellText(W->tsInputFile, 2, 1), " 1 2 3");
        EXPECT_EQ(CellText(W->tsInputFile, 3, 2), " 9");
        // "C" and "D" became "B", "E" became "C".
        EXPECT_EQ(CellText(W->tsRequiredVariables, 2, 2), "B");
        EXPECT_EQ(CellText(W->tsRequiredVariables, 2, 3), "C");
        Screenshot(W, "define_database_merged");
    });
    EXPECT_EQ(Host.Errors, std::vector<std::string>{});
}

TEST_F(DefineDatabase, ADoubleClickSplitsAColumnWhereItFalls)
{
    // Column A "012345" (6 characters), B " 9"; Age on B.
    const std::string Input = Scratch.Write("split.txd", "012345 9\n000000 1\n");
    Define(Input, [&] {
        TfrmDefineDatabaseFromFile *W = Window.get();
        ASSERT_EQ(W->ColumnWidths(), (std::vector<int32_t>{6, 2}));
        W->cmbFileFormat->ChooseItem(1);
        PickColumn(W->tsRequiredVariables, 1, 1);
        TtsGrid *G = W->tsInputFile;
        const int32_t Char = (G->Col(1)->Width() - 3) / 6;
        const auto DoubleClick = [&](int32_t Col, int32_t CharsIn) {
            SimulatedInput::Settle();
            G->Update();
            const TRect R = G->CellRect(G->GetDisplayCol(Col), 1);
            const int32_t X = R.Left + 3 + CharsIn * Char + Char / 2, Y = (R.Top + R.Bottom) / 2;
            Clock::Advance(Clock::DoubleClickTime() + 1);
            SimulatedInput::ClickAt(G, X, Y);
            SimulatedInput::ClickAt(G, X, Y);
            SimulatedInput::Settle();
        };
        struct Case
        {
            const char *Name;
            int32_t Col, CharsIn;
            std::vector<int32_t> Widths;
            const char *AgeLetter;
        };
        const Case Cases[] = {
            {"in the fourth character: three stay left", 1, 3, {3, 3, 2}, "C"},
            {"in the first character: as if three characters in", 2, 0, {3, 2, 1, 2}, "D"},
            {"a column one character wide is not split", 3, 0, {3, 2, 1, 2}, "D"},
        };
        for (const Case &C : Cases) {
            SCOPED_TRACE(C.Name);
            DoubleClick(C.Col, C.CharsIn);
            EXPECT_EQ(W->ColumnWidths(), C.Widths);
            EXPECT_EQ(CellText(W->tsRequiredVariables, 2, 1), C.AgeLetter);
        }
        EXPECT_EQ(CellText(G, 1, 1), "012");
        EXPECT_EQ(CellText(G, 2, 1), "34");
        EXPECT_EQ(CellText(G, 3, 1), "5");
        EXPECT_TRUE(W->btnMerge->Enabled());
    });
    EXPECT_EQ(Host.Errors, std::vector<std::string>{});
}

TEST_F(DefineDatabase, OKRefusesAnIncompleteDefinitionWithItsMessage)
{
    // A database named "Taken" exists already.
    Manager.CreateDb("Taken", 1);
    const std::string Input = Scratch.Write("counts.csv", kCounts);
    const std::string Cannot = "Cannot Define Database: ";
    struct Case
    {
        const char *Name;
        std::function<void(TfrmDefineDatabaseFromFile *)> Act;
        std::vector<std::string> Shown;
    };
    const auto Named = [](const char *Name) {
        return [Name](TfrmDefineDatabaseFromFile *W) { SimulatedInput::Text(W, Name); };
    };
    const auto Layout = [](TfrmDefineDatabaseFromFile *W, std::vector<int32_t> Letters) {
        SimulatedInput::Text(W, "Counts");
        W->cmbFileFormat->ChooseItem(3);
        for (size_t R = 0; R < Letters.size(); ++R)
            PickColumn(W->tsRequiredVariables, static_cast<int32_t>(R + 1), Letters[R]);
    };
    const std::vector<Case> Cases{
        {"no name",
         [](TfrmDefineDatabaseFromFile *) {},
         {Cannot + "The database name cannot be blank."}},
        {"a name in use",
         Named("Taken"),
         {Cannot + "The name 'Taken' is already being used by another database.\r\nPlease enter "
                   "a unique database name."}},
        {"no end age for a closed last group",
         [&](TfrmDefineDatabaseFromFile *W) {
             Named("Counts")(W);
             SimulatedInput::Click(W->chkOpenEnded);
         },
         {Cannot + "You must enter an ending age for the last age interval if the interval is "
                   "not open-ended."}},
        {"no layout", Named("Counts"), {Cannot + "You must select a file layout."}},
        {"two variables on one column",
         [&](TfrmDefineDatabaseFromFile *W) {
             Layout(W, {2, 5, 5});
         },
         {Cannot + "You cannot select the same field for more than one variable."}},
        {"a required variable without a column",
         [&](TfrmDefineDatabaseFromFile *W) {
             Layout(W, {2, 5});
         },
         {Cannot + "Every required field must be selected."}},
        {"a column that is gone",
         [&](TfrmDefineDatabaseFromFile *W) {
             Layout(W, {2, 5, 6, 7});
             // Semicolons cut the file into one column: "H" is no more.
             SimulatedInput::Click(W->rdoSemi);
             EXPECT_EQ(W->tsInputFile->Cols(), 1);
         },
         {Cannot + "At least one variable is associated with a column that does not exist."}},
        {"no cohort variable and no dummy",
         [&](TfrmDefineDatabaseFromFile *W) {
             Layout(W, {2, 5, 6, 7});
             DialogScript::QueueAnswer(IDNO);
         },
         {"Alert: At least one cohort variable must be defined in order for\nPerlix to search "
          "your database. If your data consists\nof only one cohort and has no cohort "
          "variables, Perlix can create\na \"dummy\" variable named \"All Variables\" with "
          "value \"All Data\"\nto use for searching your data.\n\nCreate the \"dummy\" "
          "variable?",
          Cannot + "At least one cohort variable must be defined in order for Perlix to search "
                   "your database."}},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        DialogScript::ClearMessages();
        const int32_t Result = Define(Input, [&] {
            C.Act(Window.get());
            SimulatedInput::Click(Window->btnOK);
            EXPECT_EQ(Window->ModalResult(), mrNone) << "the window stays open";
        });
        EXPECT_EQ(Result, mrCancel);
        EXPECT_EQ(ShownMessages(), C.Shown);
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"counts.csv", "user.des"}));
}

TEST_F(DefineDatabase, AFailedWriteLeavesNoFilesAndTheDummyIsAddedOnce)
{
    // No age group starts at zero: the data file cannot be written.
    const std::string Input = Scratch.Write("late.csv", "5,1,2,30\n10,2,3,30\n");
    Define(Input, [&] {
        TfrmDefineDatabaseFromFile *W = Window.get();
        SimulatedInput::Text(W, "Late");
        W->cmbFileFormat->ChooseItem(3);
        for (int32_t R = 0; R < 4; ++R)
            PickColumn(W->tsRequiredVariables, R + 1, R);
        for (int Press = 0; Press < 2; ++Press) {
            SCOPED_TRACE(Press);
            DialogScript::QueueAnswer(IDYES);
            SimulatedInput::Click(W->btnOK);
            EXPECT_EQ(W->ModalResult(), mrNone);
            EXPECT_EQ(W->ColumnWidths(), (std::vector<int32_t>{2, 1, 1, 2, 2}));
            EXPECT_EQ(W->tsCohortVariables->Rows(), 1);
            EXPECT_EQ(CellText(W->tsCohortVariables, 1, 1), "All Variables");
        }
        SimulatedInput::Click(W->btnCancel);
    });
    ASSERT_EQ(Host.Errors.size(), 2u);
    EXPECT_EQ(Host.Errors[0], "The data file \"" + Input +
                                  "\" does not have data defined for the age group beginning at "
                                  "age zero.\r\n\r\nThis data is required for Perlix to "
                                  "calculate accurate risk estimates.  Add data for the age "
                                  "group beginning at age zero, and define your database again.");
    EXPECT_EQ(Files(), (std::vector<std::string>{"late.csv", "user.des"}))
        << "no \"ud\" file is left";
    EXPECT_EQ(Manager.GetNumDatabases(1), 0);
}

TEST_F(DefineDatabase, AFieldWithoutValueLabelsKeepsTheEditWindowClosed)
{
    // The structure file names a field the descriptor has no labels for.
    UserDatabase Db(false, true);
    std::string Structure = UserStructure(UserFields(false, true));
    Structure.replace(Structure.find("FieldName=Region"), 16, "FieldName=Area");
    Db.Scratch.Write("ud000.kqs", Structure);
    TestHost EditHost;
    EditHost.Manager = &Db.Manager;
    TfrmDefineDatabaseFromFile W(nullptr, &EditHost);
    DialogScript::QueueModal([&](TForm *) {
        SimulatedInput::ActivateAndWait(&W);
        EXPECT_FALSE(W.btnOK->Enabled());
        EXPECT_FALSE(W.edtDatabaseName->Enabled());
        EXPECT_TRUE(W.btnCancel->Enabled());
        SimulatedInput::Click(W.btnCancel);
    });
    EXPECT_EQ(W.Execute(1), mrCancel);
    EXPECT_EQ(EditHost.Errors,
              std::vector<std::string>{"Error loading database layout:\r\nDES variable format "
                                       "section for field \"Area\" was not found."});
}
