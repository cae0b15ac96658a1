// The define-database window and its cohort-variable editor as the user
// drives them: a text file previewed and cut into columns, a layout chosen,
// columns assigned through the grids' drop-down lists, cohort variables
// typed with their labels, OK; the files it writes byte for byte, its
// refusals verbatim, and the editing of a definition it made.
#include "DefineWindowDriver.h"

#include "dbui/TfrmDefineDatabaseFromFile.h"
#include "dbui/TfrmEditCohortVariable.h"
#include "grid/control/TtsCurrentCell.h"
#include "grid/parts/TtsCustomGridControl.h"
#include "kq/core/KqIniFile.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TRadioButton.h"
#include "platform/vcl/TRadioGroup.h"
#include "platform/os/testing/OsFault.h"
#include "platform/vcl/TUpDown.h"
#include "tests/platform/vcl/WindowTestSupport.h"
#include "grid/support/TtsSelection.h"

#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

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
        return Window->Execute(kDefineFromFile);
    }

    // The layout of counts and populations with incidence, every required
    // variable on its column of kCounts, and the cohort variables Sex (A)
    // and Site (B) with their labels.
    void FillCountsDefinition(const std::string &Name)
    {
        TfrmDefineDatabaseFromFile *W = Window.get();
        SimulatedInput::Text(W, Name);
        SimulatedInput::ChooseItem(W->cmbFileFormat, 2);
        const int32_t Letters[] = {2, 3, 4, 5, 6, 7};
        for (int32_t R = 0; R < 6; ++R)
            PickColumn(W->tsRequiredVariables, R + 1, Letters[R]);
        AddCohortVariable(W, "Sex", {{"1", "Male"}, {"2", "Female"}});
        AddCohortVariable(W, "Site", {{"1", "All sites"}, {"2", "Lung"}});
        PickColumn(W->tsCohortVariables, 1, 0);
        PickColumn(W->tsCohortVariables, 2, 1);
    }

    // The layout of rates with incidence named "Rates": Sex (A), Age and the
    // three rates on the next columns, Sex with the one label Male.
    void FillRatesDefinition()
    {
        TfrmDefineDatabaseFromFile *W = Window.get();
        SimulatedInput::Text(W, "Rates");
        SimulatedInput::ChooseItem(W->cmbFileFormat, 0);
        for (int32_t R = 0; R < 4; ++R)
            PickColumn(W->tsRequiredVariables, R + 1, R + 1);
        AddCohortVariable(W, "Sex", {{"1", "Male"}});
        PickColumn(W->tsCohortVariables, 1, 0);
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

// The window system's own mouse, not the simulated one: the press and the
// release on a letter reach the open list as Qt delivers them.
TEST_F(DefineDatabase, LettersClickedWithTheRealMouseFillTheColumnCells)
{
    const std::string Input = Scratch.Write("counts.csv", kCounts);
    Define(Input, [&] {
        TfrmDefineDatabaseFromFile *W = Window.get();
        SimulatedInput::ChooseItem(W->cmbFileFormat, 2);
        const int32_t Letters[] = {2, 3, 4, 5, 6, 7};
        for (int32_t R = 0; R < 6; ++R)
            PickColumn(W->tsRequiredVariables, R + 1, Letters[R], true);
        SimulatedInput::Click(W->btnCancel);
    });
}

TEST_F(DefineDatabase, DraggingOverColumnsAndMergingJoinsThemAndShiftsTheLetters)
{
    // Five fixed-width columns: A is one character, B to E two each.
    const std::string Input = Scratch.Write("five.txd", "0 1 2 3 4\n5 6 7 8 9\n");
    Define(Input, [&] {
        TfrmDefineDatabaseFromFile *W = Window.get();
        ASSERT_EQ(W->ColumnWidths(), (std::vector<int32_t>{1, 2, 2, 2, 2}));
        SimulatedInput::ChooseItem(W->cmbFileFormat, 1);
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
        SimulatedInput::ChooseItem(W->cmbFileFormat, 1);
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
        SimulatedInput::ChooseItem(W->cmbFileFormat, 3);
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
        SimulatedInput::ChooseItem(W->cmbFileFormat, 3);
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

// Copies of the program pressing OK in one folder at the same moment (the
// window filled once, then copied into each process): each definition is
// listed with data files of its own, so that deleting one with its files
// leaves every other one whole.
TEST_F(DefineDatabase, CopiesPressingOKAtOnceEachGetTheirOwnFiles)
{
    const std::string Input = Scratch.Write("counts.csv", kCounts);
    const std::string Folder = Scratch.Path().string() + "/";
    for (const int Copies : {2, 3}) {
        SCOPED_TRACE(std::to_string(Copies) + " copies");
        Window = std::make_unique<TfrmDefineDatabaseFromFile>(nullptr, &Host);
        int Start[2];
        ASSERT_EQ(::pipe(Start), 0);
        std::vector<pid_t> Children;
        Define(Input, [&] {
            FillCountsDefinition("Copy");
            std::cout.flush();
            for (int Copy = 0; Copy < Copies; ++Copy) {
                const pid_t Pid = ::fork();
                if (Pid != 0) {
                    Children.push_back(Pid);
                    continue;
                }
                ::close(Start[1]);
                TfrmDefineDatabaseFromFile *W = Window.get();
                W->edtDatabaseName->SetFocus();
                W->edtDatabaseName->SelectAll();
                SimulatedInput::Text(W, "Copy " + std::to_string(Copies) + std::to_string(Copy));
                char Go = 0;
                (void)!::read(Start[0], &Go, 1);
                SimulatedInput::Click(W->btnOK);
                ::_exit(W->ModalResult() == mrOk && Host.Errors.empty() ? 0 : 1);
            }
            SimulatedInput::Click(Window->btnCancel);
        });
        ::close(Start[0]);
        ::close(Start[1]);
        int Refused = 0;
        for (const pid_t Pid : Children) {
            int Status = 0;
            ASSERT_EQ(::waitpid(Pid, &Status, 0), Pid);
            ASSERT_TRUE(WIFEXITED(Status));
            Refused += WEXITSTATUS(Status);
        }
        EXPECT_EQ(Refused, 0);
        DbMgr Fresh;
        Fresh.SetDbDir(1, Folder.c_str());
        std::set<std::string> DataFiles;
        for (int16_t N = 1; N <= Fresh.GetNumDatabases(1); ++N) {
            KqString Data;
            Fresh.GetDatabase(1, N)->GetFilePath(TLMDatabase::kMortalityFile, -1, Data, true);
            EXPECT_TRUE(DataFiles.insert(Data.GetCString()).second)
                << Data.GetCString() << " is named by two databases";
        }
        EXPECT_EQ(Fresh.GetNumDatabases(1), Copies);
        // The first one goes with its files; the others still load.
        Fresh.DeleteDb(true, 1, 1);
        for (int16_t N = 1; N <= Fresh.GetNumDatabases(1); ++N) {
            SCOPED_TRACE(N);
            EXPECT_NO_THROW(Fresh.LoadDatabase(1, N, false));
        }
        while (Fresh.GetNumDatabases(1) > 0)
            Fresh.DeleteDb(true, 1, 1);
        Manager.ReloadIfChanged(1);
    }
}

// OK with the device refusing the n-th write, flush or rename of the
// definition, for n = 1, 2, ... until it runs through (a disk that fills,
// and one refused call): the user is told, and the folder holds no new
// database, no file of it, and a descriptor that lists it not.
TEST_F(DefineDatabase, EveryRefusedWriteLeavesNoDatabaseListed)
{
    const std::string Input = Scratch.Write("counts.csv", kCounts);
    const std::string Descriptor = Read("user.des");
    for (const bool Sticky : {true, false}) {
        SCOPED_TRACE(Sticky ? "full disk" : "one refused call");
        bool Done = false;
        for (int64_t N = 1; N < 100 && !Done; ++N) {
            SCOPED_TRACE(N);
            Window = std::make_unique<TfrmDefineDatabaseFromFile>(nullptr, &Host);
            Host.Errors.clear();
            bool Fired = false;
            const int32_t Result = Define(Input, [&] {
                FillCountsDefinition("Counts Test");
                os::ArmFault(os::kFaultAny, N, ENOSPC, Sticky);
                SimulatedInput::Click(Window->btnOK);
                Fired = os::FaultFired();
                os::DisarmFault();
                if (Window->ModalResult() == mrNone)
                    SimulatedInput::Click(Window->btnCancel);
            });
            Done = !Fired;
            if (Done) {
                EXPECT_EQ(Result, mrOk);
                EXPECT_EQ(Manager.GetNumDatabases(1), 1);
                break;
            }
            EXPECT_EQ(Host.Errors.size(), 1u);
            EXPECT_EQ(Files(), (std::vector<std::string>{"counts.csv", "user.des"}));
            EXPECT_EQ(Read("user.des"), Descriptor);
            EXPECT_EQ(Manager.GetNumDatabases(1), 0);
            DbMgr Fresh;
            Fresh.SetDbDir(1, (Scratch.Path().string() + "/").c_str());
            EXPECT_EQ(Fresh.GetNumDatabases(1), 0);
        }
        EXPECT_TRUE(Done);
        // The next round starts from an empty list again.
        Manager.DeleteDb(true, 1, 1);
        ASSERT_EQ(Files(), (std::vector<std::string>{"counts.csv", "user.des"}));
    }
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
    EXPECT_EQ(W.Execute(kEditDefinition), mrCancel);
    EXPECT_EQ(EditHost.Errors,
              std::vector<std::string>{"Error loading database layout:\r\nDES variable format "
                                       "section for field \"Area\" was not found."});
}

TEST_F(DefineDatabase, AValueThatIsNotWhatItsVariableHoldsIsRefusedWithItsPlace)
{
    // The second line of kCounts, "1,1,5,11,1100,4,21,1100", with one value
    // changed; the message follows the file's name.
    const std::string Counts = "Counts and populations must be whole numbers from 0 to "
                               "2147483647.  Correct the file, and define your database again.";
    struct Case
    {
        const char *Name;
        size_t Field; // 0-based, in the line
        std::string Value;
        std::string Want;
    };
    const Case Cases[] = {
        {"a letter after the digits", 4, "31000O",
         "\", column E (Incidence Population), holds \"31000O\", which is not a whole number.\r\n"
         "\r\n" +
             Counts},
        {"a letter before the digits", 7, "x3750",
         "\", column H (Mortality Population), holds \"x3750\", which is not a whole number.\r\n"
         "\r\n" +
             Counts},
        {"a Latin-1 byte before the digits", 3,
         "\xB5"
         "11",
         "\", column D (Cancer Incidence Count), holds \"\xB5"
         "11\", which is not a whole number.\r\n\r\n" +
             Counts},
        {"a number with an exponent", 6, "4.5e2",
         "\", column G (All Causes Mortality Count), holds \"4.5e2\", which is not a whole "
         "number.\r\n\r\n" +
             Counts},
        {"a count beyond the largest", 3, "2147483648",
         "\", column D (Cancer Incidence Count), holds \"2147483648\", which is too "
         "large.\r\n\r\n" +
             Counts},
        {"a count below zero", 5, "-4",
         "\", column F (Cancer Mortality Count), holds \"-4\", which is below zero.\r\n\r\n" +
             Counts},
        {"a blank population", 4, "",
         "\", column E (Incidence Population), is blank.\r\n\r\nCounts and populations must be "
         "whole numbers from 0 to 2147483647.  Correct the file, and define your database "
         "again."},
        {"a blank cohort value", 0, " ",
         "\", column A (Sex), is blank.\r\n\r\nEvery age group needs a value for each variable.  "
         "Correct the file, and define your database again."},
        {"an age that is no number", 2, "5y",
         "\", column C (Age), holds \"5y\", which is not a number.\r\n\r\nThe age column holds "
         "the age at which each age group begins, as a number from 0 up.  Correct the file, and "
         "define "
         "your database again."},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        std::vector<std::string> Values = {"1", "1", "5", "11", "1100", "4", "21", "1100"};
        Values[C.Field] = C.Value;
        std::string Line;
        for (const std::string &V : Values)
            Line += (Line.empty() ? "" : ",") + V;
        std::string Text = kCounts;
        Text.replace(Text.find('\n') + 1, std::string("1,1,5,11,1100,4,21,1100").size(), Line);
        const std::string Input = Scratch.Write("typo.csv", Text);
        Host.Errors.clear();
        const int32_t Result = Define(Input, [&] {
            FillCountsDefinition("Typo");
            SimulatedInput::Click(Window->btnOK);
            EXPECT_EQ(Window->ModalResult(), mrNone) << "the window stays open";
            SimulatedInput::Click(Window->btnCancel);
        });
        EXPECT_EQ(Result, mrCancel);
        EXPECT_EQ(Host.Errors, std::vector<std::string>{"Line 2 of \"" + Input + C.Want});
        EXPECT_EQ(Files(), (std::vector<std::string>{"typo.csv", "user.des"}))
            << "nothing is written";
        EXPECT_EQ(Manager.GetNumDatabases(1), 0);
    }
}

TEST_F(DefineDatabase, AFirstLineOfHeadingsIsLeftOutAndRatesMayBeDecimals)
{
    // Rates with incidence: Sex, Age and the three rates, under headings.
    const std::string Input = Scratch.Write("rates.csv", "Sex,Age,Incidence,Cancer,All\r\n"
                                                         "1,0,0.0001,1.2e-5,0.004\r\n"
                                                         "1,5,0.0002,2e-5,0.0005\r\n");
    const int32_t Result = Define(Input, [&] {
        TfrmDefineDatabaseFromFile *W = Window.get();
        FillRatesDefinition();
        SimulatedInput::Click(W->btnOK);
    });
    EXPECT_EQ(Result, mrOk);
    EXPECT_EQ(Host.Errors, std::vector<std::string>{});
    // The headings widen the columns; they are not written.
    EXPECT_EQ(Read("ud000.txd"), "  1  0   0.00011.2e-5 0.004\r\n"
                                 "  1  5   0.0002  2e-50.0005\r\n");
}

TEST_F(DefineDatabase, AFileThatIsNoTextOfAgeGroupsIsRefusedBeforeTheWindowShows)
{
    struct Case
    {
        const char *Name;
        std::string Text;
        std::string Reason;
    };
    const Case Cases[] = {
        {"returns without newlines, as in an old session", "[Session]\rDb=1\r",
         "Return character not followed by newline; unknown end of line type"},
        {"bytes that no text holds", std::string("PLX\0\x03\0\0\0abc\n", 12),
         "Line 1 of \"" + (Scratch / "bad.csv") +
             "\" holds the control character 0, which a text file does not hold."},
        {"a first line of a megabyte", std::string(1 << 20, '7') + ",1\n0,1\n",
         "Line 1 of \"" + (Scratch / "bad.csv") + "\" is longer than 32767 characters."},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Input = Scratch.Write("bad.csv", C.Text);
        Host.Errors.clear();
        Window->SetInputFile(Input);
        // The window never shows: no modal answer is queued.
        EXPECT_EQ(Window->Execute(kDefineFromFile), mrCancel);
        EXPECT_EQ(Host.Errors,
                  std::vector<std::string>{
                      "\"" + Input + "\" cannot be read as a data file:\r\n" + C.Reason +
                      "\r\n\r\nA data file is a text file with one age group on each line: its "
                      "values separated by commas (.csv), tabs (.txt), semicolons or blanks, or "
                      "standing in fixed columns (.txd)."});
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"bad.csv", "user.des"}));
}

// Deletes every cohort variable in the window and presses OK, answering Yes
// to the dummy variable.
static void EditIntoTheDummy(TfrmDefineDatabaseFromFile &W)
{
    SimulatedInput::ActivateAndWait(&W);
    while (W.tsCohortVariables->Rows() > 0) {
        ClickCell(W.tsCohortVariables, 1, 1);
        SimulatedInput::Click(W.btnCovarDelete);
    }
    DialogScript::QueueAnswer(IDYES);
    SimulatedInput::Click(W.btnOK);
}

// The rows that the one value of a database edited into the dummy finds,
// loaded again.
static std::vector<RawDataStruct> RowsOfTheDummy(DbMgr &Manager)
{
    Manager.LoadDatabase(1, 1, false);
    TLMDatabase *D = Manager.GetDatabase(1, 1);
    EXPECT_EQ(D->GetNumCohortVariables(), 1);
    KqVector<int16_t> Pick;
    Pick.push_back(0);
    bool Found = false;
    KqVector<RawDataStruct> Rows;
    D->GetRawData(D->GetSearchString(Pick), &Found, &Rows, -1);
    EXPECT_TRUE(Found);
    return std::vector<RawDataStruct>(Rows.begin(), Rows.end());
}

TEST_F(DefineDatabase, EditingAwayEveryCohortVariableForTheDummyKeepsTheDatabaseSearchable)
{
    // One cohort, so that its ages stay apart without its variables.
    std::vector<Record> Records;
    for (const Record &R : UserRecords())
        if (R.Sex == 1)
            Records.push_back(R);
    UserDatabase Db(false, true, Records);
    TestHost EditHost;
    EditHost.Manager = &Db.Manager;
    TfrmDefineDatabaseFromFile W(nullptr, &EditHost);
    DialogScript::QueueModal([&](TForm *) { EditIntoTheDummy(W); });
    EXPECT_EQ(W.Execute(kEditDefinition), mrOk);
    EXPECT_EQ(EditHost.Errors, std::vector<std::string>{});
    // Every line ends in the dummy's value.
    std::string Want;
    for (const Record &R : Records) {
        const std::string Line = UserLine(R, false, true);
        Want += Line.substr(0, Line.size() - 2) + " 0\r\n";
    }
    EXPECT_EQ(Db.Data(), Want);
    // The database loads again and its one value finds every age group.
    const std::vector<RawDataStruct> Rows = RowsOfTheDummy(Db.Manager);
    ASSERT_EQ(Rows.size(), 3u);
    EXPECT_EQ(Rows[2].age, 10.0);
    EXPECT_EQ(Rows[2].incidenceCount, 20);
}

// A database imported from an export keeps its mortality and its incidence
// in two files laid out alike, each with the other's columns blank. Editing
// it into the dummy variable rewrites the lines of both: each file's values
// are checked where they are read, and the blanks of the other's columns are
// no fault of a file the user never wrote.
TEST_F(DefineDatabase, AnImportedDatabaseIsEditedIntoTheDummyWithTheOtherFilesColumnsBlank)
{
    std::vector<Record> Records;
    for (const Record &R : UserRecords())
        if (R.Sex == 1)
            Records.push_back(R);
    const std::vector<Field> Fields = UserFields(false, true);
    // The lines with the named columns blank.
    const auto Blanked = [&](std::vector<std::string> Names) {
        std::string Data;
        for (const Record &R : Records) {
            std::string Line = UserLine(R, false, true);
            for (const Field &F : Fields)
                if (std::find(Names.begin(), Names.end(), F.Name) != Names.end())
                    Line.replace(static_cast<size_t>(F.Offset), static_cast<size_t>(F.Length),
                                 static_cast<size_t>(F.Length), ' ');
            Data += Line;
        }
        return Data;
    };
    ScratchDir Dir;
    std::string Descriptor = UserDescriptor(false, true);
    Descriptor.replace(Descriptor.find("IncidenceFile=ud000.txd"), 23, "IncidenceFile=ud001.txd");
    Dir.Write("user.des", Descriptor);
    Dir.Write("ud000.kqs", UserStructure(Fields));
    Dir.Write("ud001.kqs", UserStructure(Fields));
    Dir.Write("ud000.txd", Blanked({"Cancer Incidence Count", "Incidence Population"}));
    Dir.Write("ud001.txd", Blanked({"Cancer Mortality Count", "All Causes Mortality Count",
                                    "Mortality Population"}));
    DbMgr Imported;
    Imported.SetDbDir(1, (Dir.Path().string() + "/").c_str());
    Imported.LoadDatabase(1, 1, false);
    TestHost EditHost;
    EditHost.Manager = &Imported;
    TfrmDefineDatabaseFromFile W(nullptr, &EditHost);
    DialogScript::QueueModal([&](TForm *) { EditIntoTheDummy(W); });
    EXPECT_EQ(W.Execute(kEditDefinition), mrOk);
    EXPECT_EQ(EditHost.Errors, std::vector<std::string>{});
    // Both files' lines end in the dummy's value, their blanks kept.
    for (const char *Name : {"ud000.txd", "ud001.txd"}) {
        const std::string Data = ReadWholeFile(Dir / Name);
        EXPECT_EQ(Data.substr(Data.size() - 4), " 0\r\n") << Name;
    }
    const std::vector<RawDataStruct> Rows = RowsOfTheDummy(Imported);
    ASSERT_EQ(Rows.size(), 3u);
    EXPECT_EQ(Rows[2].incidenceCount, 20);
    EXPECT_EQ(Rows[2].allMortalityCount, 30);
}

// A database imported from an export keeps its incidence data in a copy of
// its data file; editing its layout keeps that file (a layout without
// incidence sets it aside, as its values are nowhere else), and deleting the
// database with its data files leaves no file behind.
TEST_F(DefineDatabase, AnEditedImportedDatabaseIsDeletedWithBothItsDataFiles)
{
    struct Case
    {
        const char *Name;
        std::function<void(TfrmDefineDatabaseFromFile &)> Edit;
        std::string IncidenceFile; // in the descriptor after the edit
        std::string KeptFile;      // set aside
        std::vector<std::string> FilesAfterEdit;
    };
    const Case Cases[] = {
        {"a new name",
         [](TfrmDefineDatabaseFromFile &W) { SimulatedInput::Text(&W, " 2"); },
         "ud001.txd",
         "",
         {"ud000.klg", "ud000.kqs", "ud000.txd", "ud001.klg", "ud001.kqs", "ud001.txd",
          "user.des"}},
        {"a layout without incidence",
         [](TfrmDefineDatabaseFromFile &W) {
             SimulatedInput::ChooseItem(W.cmbFileFormat, 3);
             const int32_t Letters[] = {2, 5, 6, 7};
             for (int32_t R = 0; R < 4; ++R)
                 PickColumn(W.tsRequiredVariables, R + 1, Letters[R]);
         },
         "",
         "ud001.txd",
         {"ud000.klg", "ud000.kqs", "ud000.txd", "ud001.klg", "ud001.kqs", "ud001.txd",
          "user.des"}},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        ScratchDir Dir;
        std::string Descriptor = UserDescriptor(false, true);
        Descriptor.replace(Descriptor.find("IncidenceFile=ud000.txd"), 23,
                           "IncidenceFile=ud001.txd");
        Dir.Write("user.des", Descriptor);
        for (const char *Name : {"ud000", "ud001"}) {
            Dir.Write(std::string(Name) + ".kqs", UserStructure(UserFields(false, true)));
            Dir.Write(std::string(Name) + ".txd", UserData(UserRecords(), false, true));
        }
        DbMgr Imported;
        Imported.SetDbDir(1, (Dir.Path().string() + "/").c_str());
        Imported.LoadDatabase(1, 1, false);
        TestHost EditHost;
        EditHost.Manager = &Imported;
        TfrmDefineDatabaseFromFile W(nullptr, &EditHost);
        DialogScript::QueueModal([&](TForm *) {
            SimulatedInput::ActivateAndWait(&W);
            C.Edit(W);
            SimulatedInput::Click(W.btnOK);
        });
        EXPECT_EQ(W.Execute(kEditDefinition), mrOk);
        EXPECT_EQ(EditHost.Errors, std::vector<std::string>{});
        const auto Listed = [&] {
            std::vector<std::string> Names;
            for (const auto &E : fs::directory_iterator(Dir.Path()))
                if (E.path().extension() != ".lock")
                    Names.push_back(E.path().filename().string());
            std::sort(Names.begin(), Names.end());
            return Names;
        };
        EXPECT_EQ(Listed(), C.FilesAfterEdit);
        KqString Incidence;
        Imported.GetDatabase(1, 1)->GetFilePath(0, -1, Incidence, false);
        EXPECT_EQ(std::string(Incidence.GetCString()), C.IncidenceFile);
        KqString Kept;
        Imported.GetDatabase(1, 1)->GetFilePath(TLMDatabase::kKeptIncidenceFile, -1, Kept, false);
        EXPECT_EQ(std::string(Kept.GetCString()), C.KeptFile);
        // The edited database still reads its age groups.
        Imported.LoadDatabase(1, 1, false);
        TLMDatabase *D = Imported.GetDatabase(1, 1);
        KqVector<int16_t> Pick;
        Pick.push_back(0);
        Pick.push_back(0);
        bool Found = false;
        KqVector<RawDataStruct> Rows;
        D->GetRawData(D->GetSearchString(Pick), &Found, &Rows, -1);
        EXPECT_TRUE(Found);
        EXPECT_EQ(Rows.size(), 3u);
        Imported.DeleteDb(true, 1, 1);
        EXPECT_EQ(Listed(), std::vector<std::string>{"user.des"});
    }
}

TEST_F(DefineDatabase, AnImportedDatabaseWhoseTwoFilesDifferInLayoutIsNotEdited)
{
    ScratchDir Dir;
    std::string Descriptor = UserDescriptor(false, true);
    Descriptor.replace(Descriptor.find("IncidenceFile=ud000.txd"), 23, "IncidenceFile=ud001.txd");
    Dir.Write("user.des", Descriptor);
    Dir.Write("ud000.kqs", UserStructure(UserFields(false, true)));
    Dir.Write("ud000.txd", UserData(UserRecords(), false, true));
    // The incidence file without the mortality columns.
    std::vector<Field> Fields = UserFields(false, true);
    Fields.resize(5);
    Dir.Write("ud001.kqs", UserStructure(Fields));
    std::string Incidence;
    for (const Record &R : UserRecords())
        Incidence += UserLine(R, false, true).substr(0, 26) + "\r\n";
    Dir.Write("ud001.txd", Incidence);
    const auto Contents = [&] {
        std::map<std::string, std::string> All;
        for (const auto &E : fs::directory_iterator(Dir.Path()))
            if (E.path().extension() != ".lock")
                All[E.path().filename().string()] = ReadWholeFile(E.path().string());
        return All;
    };
    DbMgr Imported;
    Imported.SetDbDir(1, (Dir.Path().string() + "/").c_str());
    Imported.LoadDatabase(1, 1, false);
    // The files as loading left them, its indexes built.
    const auto Before = Contents();
    TestHost EditHost;
    EditHost.Manager = &Imported;
    TfrmDefineDatabaseFromFile W(nullptr, &EditHost);
    DialogScript::QueueModal([&](TForm *) {
        SimulatedInput::ActivateAndWait(&W);
        SimulatedInput::Text(&W, " 2");
        SimulatedInput::Click(W.btnOK);
        EXPECT_EQ(W.ModalResult(), mrNone) << "the window stays open";
        SimulatedInput::Click(W.btnCancel);
    });
    EXPECT_EQ(W.Execute(kEditDefinition), mrCancel);
    EXPECT_EQ(EditHost.Errors,
              std::vector<std::string>{
                  "The incidence data of this database are in \"" + (Dir / "ud001.txd") +
                  "\", laid out otherwise than its mortality data in \"" + (Dir / "ud000.txd") +
                  "\": its layout cannot be edited here."});
    EXPECT_EQ(Contents(), Before);
}

// A file that goes away while the window shows it: the error window's trail
// names the preview's filling and the layout's loading once each.
TEST_F(DefineDatabase, ATrailNamesEachOperationOnce)
{
    const auto Count = [](const std::string &Trail, const std::string &Line) {
        size_t N = 0;
        for (size_t At = Trail.find(Line); At != std::string::npos; At = Trail.find(Line, At + 1))
            ++N;
        return N;
    };
    // Fixed-width columns, cut once: merging two fills the preview again
    // from the file, which is gone by then.
    const std::string Input = Scratch.Write("five.txd", "0 1 2 3 4\n5 6 7 8 9\n");
    Define(Input, [&] {
        TfrmDefineDatabaseFromFile *W = Window.get();
        const TPoint B = CellMiddle(W->tsInputFile, 2, 1), C = CellMiddle(W->tsInputFile, 3, 1);
        Clock::Advance(Clock::DoubleClickTime() + 1);
        SimulatedInput::MouseDown(W->tsInputFile, B.X, B.Y);
        SimulatedInput::MouseMove(W->tsInputFile, C.X, C.Y, true);
        SimulatedInput::MouseUp(W->tsInputFile, C.X, C.Y);
        SimulatedInput::Settle();
        fs::remove(Input);
        SimulatedInput::Click(W->btnMerge);
        SimulatedInput::Click(W->btnCancel);
    });
    ASSERT_EQ(Host.Trails.size(), 1u);
    EXPECT_EQ(Count(Host.Trails[0], "FillGrid() of TfrmDefineDatabaseFromFile"), 1u)
        << Host.Trails[0];

    UserDatabase Db(false, true);
    fs::remove(Db.Scratch / "ud000.kqs");
    TestHost EditHost;
    EditHost.Manager = &Db.Manager;
    TfrmDefineDatabaseFromFile W(nullptr, &EditHost);
    DialogScript::QueueModal([&](TForm *) {
        SimulatedInput::ActivateAndWait(&W);
        SimulatedInput::Click(W.btnCancel);
    });
    EXPECT_EQ(W.Execute(kEditDefinition), mrCancel);
    ASSERT_EQ(EditHost.Trails.size(), 1u);
    EXPECT_EQ(Count(EditHost.Trails[0], "LoadDatabaseLayout() of TfrmDefineDatabaseFromFile"), 1u)
        << EditHost.Trails[0];
}

// A definition whose cohorts would hold one age twice makes a database that
// does not load: OK refuses it before anything is written, naming two lines
// that the cohort variables no longer tell apart.
TEST_F(DefineDatabase, ADefinitionThatWouldDefineAnAgeTwiceForACohortIsRefused)
{
    const auto Refusal = [](const std::string &Lines, const std::string &Path) {
        return "Cannot Define Database: " + Lines + " of \"" + Path +
               "\" hold the age 0 for the same cohort: the age 0 would be defined more than one "
               "time for at least one cohort.\r\n\r\nEach age is defined only once for each "
               "cohort: keep or assign a cohort variable whose column tells these lines apart.";
    };
    // Edits of a database of three cohorts, (Male, North), (Both, South)
    // and (Female, North), whose lines 1 to 3 begin at age 0.
    struct Case
    {
        const char *Name;
        int32_t Deleted; // cohort variables deleted from the first row
        bool Dummy;
        const char *Lines;
    };
    const Case Cases[] = {
        {"every cohort variable removed for the dummy", 2, true, "Lines 1 and 2"},
        {"Sex removed: two cohorts share a region", 1, false, "Lines 1 and 3"},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        UserDatabase Db(false, true);
        const auto Contents = [&] {
            std::map<std::string, std::string> All;
            for (const auto &E : fs::directory_iterator(Db.Scratch.Path()))
                All[E.path().filename().string()] = ReadWholeFile(E.path().string());
            return All;
        };
        const auto Before = Contents();
        TestHost EditHost;
        EditHost.Manager = &Db.Manager;
        TfrmDefineDatabaseFromFile W(nullptr, &EditHost);
        DialogScript::QueueModal([&](TForm *) {
            SimulatedInput::ActivateAndWait(&W);
            for (int32_t I = 0; I < C.Deleted; ++I) {
                ClickCell(W.tsCohortVariables, 1, 1);
                SimulatedInput::Click(W.btnCovarDelete);
            }
            if (C.Dummy)
                DialogScript::QueueAnswer(IDYES);
            SimulatedInput::Click(W.btnOK);
            EXPECT_EQ(W.ModalResult(), mrNone) << "the window stays open";
            EXPECT_EQ(W.tsCohortVariables->Rows(), 2 - C.Deleted) << "no dummy is left";
            SimulatedInput::Click(W.btnCancel);
        });
        EXPECT_EQ(W.Execute(kEditDefinition), mrCancel);
        ASSERT_FALSE(ShownMessages().empty());
        EXPECT_EQ(ShownMessages().back(), Refusal(C.Lines, Db.DataPath()));
        EXPECT_EQ(EditHost.Errors, std::vector<std::string>{});
        EXPECT_EQ(Contents(), Before) << "nothing is written";
    }
    // A new database of two sites, only Sex a cohort variable: the first
    // site's age 0 is on line 1, the second's on line 7.
    const std::string Input = Scratch.Write("counts.csv", kCounts);
    const int32_t Result = Define(Input, [&] {
        TfrmDefineDatabaseFromFile *W = Window.get();
        SimulatedInput::Text(W, "One Site");
        SimulatedInput::ChooseItem(W->cmbFileFormat, 2);
        for (int32_t R = 0; R < 6; ++R)
            PickColumn(W->tsRequiredVariables, R + 1, R + 2);
        AddCohortVariable(W, "Sex", {{"1", "Male"}, {"2", "Female"}});
        PickColumn(W->tsCohortVariables, 1, 0);
        SimulatedInput::Click(W->btnOK);
        EXPECT_EQ(W->ModalResult(), mrNone);
        SimulatedInput::Click(W->btnCancel);
    });
    EXPECT_EQ(Result, mrCancel);
    EXPECT_EQ(ShownMessages().back(), Refusal("Lines 1 and 7", Input));
    EXPECT_EQ(Files(), (std::vector<std::string>{"counts.csv", "user.des"}));
}

// Values as the data windows take them: a count written with a fraction of
// zeros is that count, and a rate outside 0..1 is refused in the data
// windows' words, naming the file, the line and the column.
TEST_F(DefineDatabase, ACountWithAZeroFractionIsTheCountAndARateAboveOneIsRefused)
{
    std::string Text = kCounts;
    Text.replace(Text.find("1,1,5,11,"), 9, "1,1,5,11.0,");
    const std::string Counts = Scratch.Write("counts.csv", Text);
    ASSERT_EQ(Define(Counts,
                     [&] {
                         FillCountsDefinition("Whole");
                         SimulatedInput::Click(Window->btnOK);
                     }),
              mrOk);
    EXPECT_EQ(Host.Errors, std::vector<std::string>{});
    Manager.LoadDatabase(1, 1, false);
    TLMDatabase *D = Manager.GetDatabase(1, 1);
    KqVector<int16_t> Pick;
    Pick.push_back(0);
    Pick.push_back(0);
    bool Found = false;
    KqVector<RawDataStruct> Rows;
    D->GetRawData(D->GetSearchString(Pick), &Found, &Rows, -1);
    ASSERT_EQ(Rows.size(), 3u);
    EXPECT_EQ(Rows[1].incidenceCount, 11);

    const std::string Rates = Scratch.Write("rates.csv", "Sex,Age,Incidence,Cancer,All\r\n"
                                                         "1,0,0.0001,1.2e-5,0.004\r\n"
                                                         "1,5,1.5,2e-5,0.0005\r\n");
    Host.Errors.clear();
    const int32_t Result = Define(Rates, [&] {
        TfrmDefineDatabaseFromFile *W = Window.get();
        FillRatesDefinition();
        SimulatedInput::Click(W->btnOK);
        EXPECT_EQ(W->ModalResult(), mrNone);
        SimulatedInput::Click(W->btnCancel);
    });
    EXPECT_EQ(Result, mrCancel);
    EXPECT_EQ(Host.Errors,
              std::vector<std::string>{
                  "Line 3 of \"" + Rates +
                  "\", column C (Cancer Incidence Rate), holds \"1.5\", which is greater than "
                  "1.\r\n\r\nSome rates are either negative or greater than 1.  Correct the file, "
                  "and define your database again."});
    EXPECT_EQ(Manager.GetNumDatabases(1), 1);
}

// The window is made once and kept: after a definition from a file, the
// edit of another database shows that database's layout, with no editor
// left open in a cell, and OK checks what is shown.
TEST_F(DefineDatabase, EachShowingStartsFromTheStoredLayout)
{
    const std::string Input = Scratch.Write("counts.csv", kCounts);
    ASSERT_EQ(Define(Input,
                     [&] {
                         FillCountsDefinition("Counts Test");
                         SimulatedInput::Click(Window->btnOK);
                     }),
              mrOk);
    UserDatabase Db(false, true);
    const std::string Data = Db.Data();
    Host.Manager = &Db.Manager;
    const auto Letters = [](TtsGrid *G) {
        std::string All;
        for (int32_t R = 1; R <= G->Rows(); ++R)
            All += CellText(G, 2, R) + " ";
        return All;
    };
    DialogScript::QueueModal([&](TForm *) {
        TfrmDefineDatabaseFromFile *W = Window.get();
        SimulatedInput::ActivateAndWait(W);
        Screenshot(W, "edit_database_layout_after_define");
        // The cell editor stands over the current cell and shows its letter.
        for (TtsGrid *G : {W->tsRequiredVariables, W->tsCohortVariables}) {
            const std::string Stored = CellText(G, G->GetCurrentDataCol(), G->GetCurrentDataRow());
            EXPECT_EQ(VarToStr(G->CurrentCell()->GetValue()), Stored);
            TtsEditGridControl *Box = G->EditControl();
            if (Box == nullptr || !Box->GetVisible())
                continue;
            EXPECT_EQ(Box->EditBox()->Text(), Stored);
            const TRect R = G->CellRect(G->CurDisplayCol(), G->CurDisplayRow());
            EXPECT_TRUE(Box->GetTop() >= R.Top && Box->GetTop() < R.Bottom)
                << "the editor at " << Box->GetTop() << ", its cell from " << R.Top;
        }
        EXPECT_EQ(Letters(W->tsRequiredVariables), "C D E F G H ");
        EXPECT_EQ(Letters(W->tsCohortVariables), "A B ");
        // Age on the column of the mortality population.
        PickColumn(W->tsRequiredVariables, 1, 7);
        SimulatedInput::Click(W->btnOK);
        EXPECT_EQ(W->ModalResult(), mrNone);
        SimulatedInput::Click(W->btnCancel);
    });
    EXPECT_EQ(Window->Execute(kEditDefinition), mrCancel);
    EXPECT_EQ(ShownMessages().back(), "Cannot Define Database: You cannot select the same field "
                                      "for more than one variable.");
    EXPECT_EQ(Db.Data(), Data);
}

// The boxes that take only digits (the end age of the last age group, a
// value of a cohort variable) still take Ctrl+A, Ctrl+C and Ctrl+X: Ctrl+A
// selects what is there so that the next digit replaces it, Ctrl+C types
// nothing, Ctrl+X cuts; a letter is still not typed.
TEST_F(DefineDatabase, CtrlASelectsTheTextOfABoxThatTakesOnlyDigits)
{
    const auto Check = [](TForm *Form, TEdit *Box) {
        Box->SetFocus();
        Box->SetText("45");
        Box->SetSel(2, 2);
        SimulatedInput::KeyWith(Form, ssCtrl, 'A');
        EXPECT_EQ(Box->SelLength(), 2);
        SimulatedInput::KeyWith(Form, ssCtrl, 'C');
        EXPECT_EQ(Box->Text(), "45");
        SimulatedInput::Text(Form, "7x");
        EXPECT_EQ(Box->Text(), "7");
        SimulatedInput::KeyWith(Form, ssCtrl, 'A');
        SimulatedInput::KeyWith(Form, ssCtrl, 'X');
        EXPECT_EQ(Box->Text(), "");
    };
    struct Case
    {
        const char *Name;
        std::function<void()> ShowAndCheck;
    };
    const std::string Input = Scratch.Write("counts.csv", kCounts);
    const Case Cases[] = {
        {"end age of the last age group",
         [&] {
             Define(Input, [&] {
                 SimulatedInput::Click(Window->chkOpenEnded);
                 Check(Window.get(), Window->edtLastAgeEnd);
                 SimulatedInput::Click(Window->btnCancel);
             });
         }},
        {"value of a cohort variable",
         [&] {
             TdlgFormatEntry Entry(nullptr);
             DialogScript::QueueModal([&](TForm *) {
                 SimulatedInput::ActivateAndWait(&Entry);
                 Check(&Entry, Entry.edtValue);
                 SimulatedInput::Click(Entry.btnCancel);
             });
             EXPECT_EQ(Entry.Ask("", ""), mrCancel);
         }},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        C.ShowAndCheck();
    }
}

// Escape meant for an open list closes the list alone: the window stays
// open with every letter the user picked, whichever way the list was
// opened and on every row after the first; a list opened again still
// takes its letter.
TEST_F(DefineDatabase, EscapeClosesAnOpenListAndLeavesTheWindowOpen)
{
    struct Way
    {
        const char *Name;
        std::function<void(TForm *, TtsGrid *, int32_t Row)> Open;
    };
    const auto ByKey = [](TShiftState Shift, uint16_t Key) {
        return [Shift, Key](TForm *W, TtsGrid *Grid, int32_t Row) {
            ClickCell(Grid, 1, Row);
            SimulatedInput::Key(W, VK_RIGHT);
            SimulatedInput::KeyWith(W, Shift, Key);
        };
    };
    const Way Ways[] = {
        {"its button",
         [](TForm *, TtsGrid *Grid, int32_t Row) {
             ClickCell(Grid, 1, Row);
             const TRect R = Grid->CellRect(Grid->GetDisplayCol(2), Grid->GetDisplayRow(Row));
             SimulatedInput::MouseDown(Grid, R.Right - 3, (R.Top + R.Bottom) / 2);
             SimulatedInput::MouseUp(Grid, R.Right - 3, (R.Top + R.Bottom) / 2);
         }},
        {"F4", ByKey({}, VK_F4)},
        {"Alt+Down", ByKey(ssAlt, VK_DOWN)},
    };
    const std::string Input = Scratch.Write("counts.csv", kCounts);
    for (const Way &How : Ways) {
        SCOPED_TRACE(How.Name);
        const int32_t Result = Define(Input, [&] {
            TfrmDefineDatabaseFromFile *W = Window.get();
            SimulatedInput::ChooseItem(W->cmbFileFormat, 2);
            TtsGrid *Grid = W->tsRequiredVariables;
            PickColumn(Grid, 1, 2);
            for (int32_t Row = 2; Row <= 4; ++Row) {
                How.Open(W, Grid, Row);
                SimulatedInput::Settle();
                ASSERT_TRUE(Grid->ComboVisible()) << "row " << Row;
                SimulatedInput::Key(W, VK_ESCAPE);
                SimulatedInput::Settle();
                EXPECT_FALSE(Grid->ComboVisible()) << "row " << Row;
                ASSERT_EQ(W->ModalResult(), mrNone) << "row " << Row;
                ASSERT_TRUE(W->Visible()) << "row " << Row;
                PickColumn(Grid, Row, Row + 1);
            }
            EXPECT_EQ(CellText(Grid, 2, 1) + CellText(Grid, 2, 2) + CellText(Grid, 2, 3) +
                          CellText(Grid, 2, 4),
                      "CDEF");
            SimulatedInput::Click(W->btnCancel);
        });
        EXPECT_EQ(Result, mrCancel);
    }
}
