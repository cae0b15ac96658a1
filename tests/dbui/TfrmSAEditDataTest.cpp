// The sensitivity-analysis workspace over a workspace database and a
// user-defined database to import from, both in scratch directories: the
// cohort commands, the data commands and the import chain as a user drives
// them, then Apply, OK or Cancel, and what the descriptor and the cohorts'
// data files hold afterwards.
#include "DbuiFixtures.h"
#include "database/TLMSADatabase.h"
#include "dbui/RawDataGrid.h"
#include "dbui/TfrmImportDb.h"
#include "dbui/TfrmSAEditData.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TRadioButton.h"
#include "tests/grid/control/CurrentCellPixels.h"
#include "tests/platform/vcl/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace dbuitest;

namespace {

class Workspace : public ::testing::Test
{
public:
    Workspace()
    {
        DialogScript::Install();
        // The user-defined database to import from, and a workspace
        // database "What If" with its first cohort "First".
        Source = std::make_unique<UserDatabase>(false, true);
        Sa.Write("SA.des", "");
        Source->Manager.SetDbDir(2, (Sa.Path().string() + "/").c_str());
        Source->Manager.CreateDb("What If", 2);
        Source->Manager.GetSADatabase(1)->SetCohortName("First", 0);
        Source->Manager.LoadDatabase(2, 1, false);
        Host.Manager = &Source->Manager;
        Import = std::make_unique<TfrmImportDb>(nullptr, &Host);
        Window = std::make_unique<TfrmSAEditData>(nullptr, &Host, Import.get());
    }
    ~Workspace() override
    {
        Window.reset();
        Import.reset();
        DialogScript::Remove();
        Clock::Release();
    }

    int32_t Run(int16_t Mode, const std::function<void(TfrmSAEditData &)> &Act)
    {
        DialogScript::QueueModal([&](TForm *) { Act(*Window); });
        return Window->Execute(Mode);
    }

    TLMSADatabase *Db() { return Source->Manager.GetSADatabase(1); }
    std::vector<std::string> Cohorts()
    {
        std::vector<std::string> Names;
        for (int16_t I = 0; I < Db()->GetNumCohorts(); ++I)
            Names.push_back(Db()->GetCohortName(I).GetCString());
        return Names;
    }
    std::string CohortFile(int16_t Cohort)
    {
        KqString Path;
        Db()->GetFilePath(0, Cohort, Path, true);
        return ReadWholeFile(Path.GetCString());
    }
    bool BackupLeft() { return std::filesystem::exists(Sa / "SA.des.bak"); }

    // The import chain as a user goes through it: the source database, the
    // columns (all but the dependent one) and a cohort by value positions.
    void QueueImport(int32_t Sex, int32_t Region, bool OnlyCancer = false)
    {
        DialogScript::QueueModal([](TForm *F) {
            auto *D = static_cast<TfrmImportDb *>(F);
            // The user-defined database, last in the list.
            SimulatedInput::ClickItem(D->lbDatabases, D->lbDatabases->Count() - 1);
            D->btnOK->Press();
        });
        DialogScript::QueueModal([OnlyCancer](TForm *F) {
            auto *D = static_cast<TfrmImportDbColumns *>(F);
            if (OnlyCancer) {
                D->chkIncidence->Toggle();
                D->chkAllCausesMortality->Toggle();
            }
            D->btnOK->Press();
        });
        DialogScript::QueueModal([Sex, Region](TForm *F) {
            auto *D = static_cast<TfrmImportCohort *>(F);
            SimulatedInput::ClickItem(D->lvVariables, 0);
            SimulatedInput::ClickItem(D->lbValues, Sex);
            SimulatedInput::ClickItem(D->lvVariables, 1);
            SimulatedInput::ClickItem(D->lbValues, Region);
            D->btnImport->Press();
        });
    }

    TestHost Host;
    std::unique_ptr<UserDatabase> Source;
    ScratchDir Sa;
    std::unique_ptr<TfrmImportDb> Import;
    std::unique_ptr<TfrmSAEditData> Window;
};

// A cohort file's line: the SA flag, the start age and the three rates,
// where the cohort's structure file (its columns counted from 1) puts them.
std::string SaLine(const char *Age, const char *Incidence, const char *Cancer, const char *All)
{
    char Line[64];
    std::snprintf(Line, sizeof Line, "1%-2s%-10s%-10s%-10s \r\n", Age, Incidence, Cancer, All);
    return Line;
}

} // namespace

// Importing the (Male, North) cohort of the counts database: its rates are
// counts over populations; OK saves them, the note and the descriptor.
TEST_F(Workspace, AnImportedCohortIsSavedWithItsNote)
{
    Host.Manager->GetDesFile(1); // the source kind stays open beside
    const int32_t Result = Run(1, [&](TfrmSAEditData &W) {
        EXPECT_EQ(W.Caption(), "Sensitivity Analysis / Workspace - \"What If\"");
        EXPECT_EQ(W.tsData->Rows(), 20) << "an empty cohort shows the default rows";
        QueueImport(0, 0);
        W.btnDataImport->Press();
        EXPECT_EQ(W.tsData->Rows(), 3);
        EXPECT_EQ(CellText(W.tsData, 2, 1), "0.01000000");
        EXPECT_EQ(CellText(W.tsData, 4, 1), "0.01700000") << "all causes less cancer";
        SimulatedInput::Settle();
        Screenshot(Window.get(), "workspace_imported");
        W.btnOK->Press();
    });
    EXPECT_EQ(Result, mrOk) << ::testing::PrintToString(ShownMessages())
                            << ::testing::PrintToString(Host.Errors);
    EXPECT_EQ(CohortFile(0), SaLine("0", "0.01000000", "0.00300000", "0.02000000") +
                                 SaLine("5", "0.01500000", "0.00800000", "0.02500000") +
                                 SaLine("10", "0.02000000", "0.01300000", "0.03000000"));
    EXPECT_EQ(std::string(Db()->GetNotes(false, 0).GetCString()),
              "* Importing *\n\n   Database:\n\n      Edit Test\n\n   Columns:\n\n"
              "      Incidence\n\n      Cancer Mortality\n\n      All Causes Mortality\n\n"
              "   Selection:\n\n      Sex = Male\n\n      Region = North\n\n");
    EXPECT_TRUE(Db()->GetColumnDefined(0));
    EXPECT_FALSE(BackupLeft());
    EXPECT_EQ(Host.OutputAgeFits, 1);
}

// The cohort commands and what Cancel leaves, mode by mode.
TEST_F(Workspace, CancelGoesBackToTheLastSave)
{
    struct Case
    {
        const char *Name;
        int16_t Mode;
        std::function<void(Workspace &, TfrmSAEditData &)> Act;
        std::vector<std::string> Cohorts; // afterwards
        int32_t Result;
        int Released; // times the main window was asked to let go
    };
    const std::vector<Case> Cases{
        {"New then Rename, cancelled: exactly that cohort goes",
         1,
         [](Workspace &T, TfrmSAEditData &W) {
             T.Host.CohortNames = {"Second", "Renamed"};
             W.btnCohortNew->Press();
             W.btnCohortRename->Press();
             EXPECT_EQ(T.Cohorts(), (std::vector<std::string>{"First", "Renamed"}));
             W.btnCancel->Press();
         },
         {"First"},
         mrCancel,
         1},
        {"Clone, Apply, then Cancel without changes keeps the clone",
         1,
         [](Workspace &T, TfrmSAEditData &W) {
             T.Host.CohortNames = {"Copy"};
             W.btnCohortClone->Press();
             EXPECT_EQ(W.memNotes->Text(), "* Cloning 'First' *\r\n");
             W.btnApply->Press();
             EXPECT_FALSE(W.btnApply->Enabled());
             W.btnCancel->Press();
             EXPECT_TRUE(ShownMessages().empty()) << "no question after a save";
         },
         {"First", "Copy"},
         mrCancel,
         0},
        {"Delete of the only cohort is refused",
         1,
         [](Workspace &, TfrmSAEditData &W) {
             W.btnCohortDelete->Press();
             EXPECT_EQ(ShownMessages(),
                       std::vector<std::string>{
                           "Cannot Delete: You cannot delete a cohort if it is the only one in "
                           "a Sensitivity Analysis.\n\nYou must either add a cohort with \"New\" "
                           "or \"Clone\" or delete the entire\nSensitivity Analysis database."});
             W.btnCancel->Press();
         },
         {"First"},
         mrCancel,
         0},
        {"a new database, named and cancelled, is deleted",
         0,
         [](Workspace &T, TfrmSAEditData &W) {
             EXPECT_EQ(T.Host.CohortPrompts,
                       std::vector<std::string>{"Initial Cohort initial [First]"});
             EXPECT_EQ(T.Cohorts(), std::vector<std::string>{"Start"});
             EXPECT_TRUE(W.btnApply->Enabled());
             W.btnCancel->Press();
             EXPECT_EQ(ShownMessages(), std::vector<std::string>{
                                            "Warning: This Sensitivity Analysis Database will be "
                                            "deleted if you continue."});
         },
         {},
         mrCancel,
         1},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        // Each case over a fresh workspace database.
        Window.reset();
        Import.reset();
        Source.reset();
        std::filesystem::remove_all(Sa.Path());
        std::filesystem::create_directories(Sa.Path());
        Source = std::make_unique<UserDatabase>(false, true);
        Sa.Write("SA.des", "");
        Source->Manager.SetDbDir(2, (Sa.Path().string() + "/").c_str());
        Source->Manager.CreateDb("What If", 2);
        Source->Manager.GetSADatabase(1)->SetCohortName("First", 0);
        Source->Manager.LoadDatabase(2, 1, false);
        Host = TestHost();
        Host.Manager = &Source->Manager;
        if (C.Mode == 0)
            Host.CohortNames = {"Start"};
        Import = std::make_unique<TfrmImportDb>(nullptr, &Host);
        Window = std::make_unique<TfrmSAEditData>(nullptr, &Host, Import.get());
        DialogScript::ClearMessages();
        const std::string Before = ReadWholeFile(Sa / "SA.des");
        const int32_t Result = Run(C.Mode, [&](TfrmSAEditData &W) { C.Act(*this, W); });
        EXPECT_EQ(Result, C.Result);
        EXPECT_FALSE(BackupLeft());
        // The main window let go of its databases before they were rebuilt.
        EXPECT_EQ(Host.Released, C.Released);
        if (C.Mode == 0) {
            EXPECT_EQ(Source->Manager.GetNumDatabases(2), 0);
            EXPECT_EQ(Host.DefaultLoads, 1);
            continue;
        }
        EXPECT_EQ(Cohorts(), C.Cohorts);
        std::vector<std::string> SaFiles;
        for (const auto &E : std::filesystem::directory_iterator(Sa.Path())) {
            const std::string Name = E.path().filename().string();
            if (Name.rfind("sa", 0) == 0 && Name.size() == 9 && Name.substr(5) == ".txd")
                SaFiles.push_back(Name);
        }
        EXPECT_EQ(SaFiles.size(), C.Cohorts.size()) << "every cohort's file, and no other";
        if (C.Cohorts == std::vector<std::string>{"First"}) {
            EXPECT_EQ(ReadWholeFile(Sa / "SA.des"), Before);
        }
    }
}

// What the data commands refuse, with their messages.
TEST_F(Workspace, DataCommandsRefuseWhatCannotBeDone)
{
    Run(1, [&](TfrmSAEditData &W) {
        // The dependent column cannot be multiplied, nor by a factor that is
        // not a number.
        SimulatedInput::ChooseItem(W.cmbMultiplyColumn, 2);
        W.btnMultiply->Press();
        SimulatedInput::ChooseItem(W.cmbMultiplyColumn, 3);
        SimulatedInput::TypeText(W.cmbMultiplyFactor, "x1.1");
        W.btnMultiply->Press();
        EXPECT_EQ(ShownMessages(),
                  (std::vector<std::string>{"Invalid Selection: Cannot multiply a dependent "
                                            "column.",
                                            "Invalid Selection: The factor to multiply by must "
                                            "be a number."}));
        EXPECT_FALSE(W.btnApply->Enabled());
        DialogScript::ClearMessages();
        // A selection without data is not imported into an undefined cohort.
        QueueImport(0, 1);
        W.btnDataImport->Press();
        EXPECT_EQ(ShownMessages(), std::vector<std::string>{"Cannot execute import: The cohort "
                                                            "selection you have made contains no "
                                                            "valid data."});
        EXPECT_FALSE(Db()->GetColumnDefined(0));
        EXPECT_EQ(W.tsData->Rows(), 20);
        DialogScript::ClearMessages();
        // A cohort defined as closed takes nothing from an open source.
        Db()->SetColumnDefined(true, 0);
        Db()->SetOpenEnded(false, 0);
        QueueImport(0, 0);
        W.btnDataImport->Press();
        ASSERT_EQ(ShownMessages().size(), 1u);
        EXPECT_EQ(ShownMessages()[0], "Cannot execute import: The data being imported does not "
                                      "match the current\nopen ended property definition.Current "
                                      "defintion is not  open ended.\nImport definition is  open "
                                      "ended.\n");
        W.btnCancel->Press();
    });
}

// Typed rates, Multiply and Zero on the grid; the file written holds what
// the grid shows, and a start age its field cannot hold refuses the save.
TEST_F(Workspace, TypedMultipliedAndZeroedRatesAreSaved)
{
    const int32_t Result = Run(1, [&](TfrmSAEditData &W) {
        QueueImport(0, 0);
        W.btnDataImport->Press();
        // The mask takes no ninth decimal while typing; a text that does
        // not fit it when the cell is left is read as a number with eight.
        TypeInto(&W, W.tsData, 3, 2, "0.012345678");
        EXPECT_EQ(CellText(W.tsData, 3, 2), "0.01234567");
        TypeInto(&W, W.tsData, 2, 1, "1");
        EXPECT_EQ(CellText(W.tsData, 2, 1), "1.00000000");
        SimulatedInput::ChooseItem(W.cmbMultiplyColumn, 3);
        SimulatedInput::TypeText(W.cmbMultiplyFactor, "2");
        W.btnMultiply->Press();
        EXPECT_EQ(CellText(W.tsData, 5, 2), "0.05000000");
        EXPECT_EQ(CellText(W.tsData, 4, 2), "0.03765433");
        EXPECT_EQ(W.memNotes->Text().substr(W.memNotes->Text().rfind("Multiplied")),
                  "Multiplied All Causes Mortality column by 2\r\n");
        SimulatedInput::Settle();
        Screenshot(Window.get(), "workspace_multiplied");
        W.btnOK->Press();
    });
    EXPECT_EQ(Result, mrOk) << ::testing::PrintToString(ShownMessages())
                            << ::testing::PrintToString(Host.Errors);
    EXPECT_EQ(CohortFile(0), SaLine("0", "1.00000000", "0.00300000", "0.04000000") +
                                 SaLine("5", "0.01500000", "0.01234567", "0.05000000") +
                                 SaLine("10", "0.02000000", "0.01300000", "0.06000000"));

    // Zero, then start ages 2.5 and 100: the Age field, two characters
    // wide, is widened in the data file and its structure file together,
    // and the cohort reads back with exactly those ages.
    Run(1, [&](TfrmSAEditData &W) {
        W.btnDataZero->Press();
        EXPECT_EQ(CellText(W.tsData, 3, 1), "0.00000000");
        KqVector<RawDataStruct> Rows;
        for (double Age : {0.0, 2.5, 100.0}) {
            RawDataStruct R;
            R.age = Age;
            R.cancerMortalityRate = 0.00012345;
            R.allMortalityRate = 0.5;
            Rows.push_back(R);
        }
        Db()->SetColumnDefined(false, 0);
        const bool All[4] = {true, true, true, true};
        EXPECT_TRUE(W.ImportColumns(Rows, true, true, All));
        Host.Errors.clear();
        W.btnApply->Press();
        EXPECT_EQ(Host.Errors, std::vector<std::string>{});
        EXPECT_FALSE(W.btnApply->Enabled()) << "saved";
        W.btnOK->Press();
    });
    EXPECT_FALSE(BackupLeft());
    DbMgr Fresh;
    Fresh.SetDbDir(kDbSensitivityAnalysis, (Sa.Path().string() + "/").c_str());
    Fresh.LoadDatabase(kDbSensitivityAnalysis, 1, false);
    KqVector<RawDataStruct> Back;
    bool Found = false;
    Fresh.GetDatabase(kDbSensitivityAnalysis, 1)->GetRawData("{SA}=1", &Found, &Back, 0);
    ASSERT_EQ(Back.size(), 3u);
    const double Ages[] = {0.0, 2.5, 100.0};
    for (size_t R = 0; R < 3; ++R) {
        EXPECT_EQ(Back[R].age, Ages[R]);
        EXPECT_EQ(Back[R].cancerMortalityRate, 0.00012345);
        EXPECT_EQ(Back[R].allMortalityRate, 0.5);
    }
}

// OK over data its check refuses keeps the window open on what was typed:
// the refusal is final for that OK, which neither asks to throw the changes
// away nor closes the window.
TEST_F(Workspace, OKOverRefusedDataKeepsTheWindowAndTheEdits)
{
    const std::string Before = CohortFile(0);
    const int32_t Result = Run(1, [&](TfrmSAEditData &W) {
        QueueImport(0, 0);
        W.btnDataImport->Press();
        TypeInto(&W, W.tsData, 3, 1, "2");
        DialogScript::ClearMessages();
        W.btnOK->Press();
        EXPECT_EQ(W.ModalResult(), 0);
        const std::vector<std::string> Told = ShownMessages();
        ASSERT_FALSE(Told.empty());
        EXPECT_EQ(Told.front().rfind("Invalid Data: Some rates", 0), 0u) << Told.front();
        for (const std::string &M : Told)
            EXPECT_EQ(M.find("lose all changes"), std::string::npos) << M;
        EXPECT_EQ(CellText(W.tsData, 3, 1), "2.00000000");
        EXPECT_EQ(CohortFile(0), Before);
        TypeInto(&W, W.tsData, 3, 1, "0.01");
        W.btnOK->Press();
    });
    EXPECT_EQ(Result, mrOk) << ::testing::PrintToString(ShownMessages());
    EXPECT_NE(CohortFile(0).find("0.01000000"), std::string::npos) << CohortFile(0);
}

// A rate being typed when the user leaves the cell for another control ends
// in the cohort it was typed for, whatever the way out: the workspace takes
// every rate (rounding it to eight decimals, an empty one as 0), so nothing
// is refused here, and nothing of the typed rate reaches another cohort or
// is lost. Each case runs in a workspace of its own with the cohorts
// "First" (imported data) and "Second" (new, zero rates).
TEST(WorkspaceLeavingAnEdit, TheTypedRateEndsInItsOwnCohort)
{
    struct Fresh : Workspace
    {
        void TestBody() override {}
    };
    struct Way
    {
        const char *Name;
        std::function<void(TfrmSAEditData &)> Act;
        // OK saves and closes; the others leave the window open.
        bool Closes = false;
    };
    const std::vector<Way> Ways{
        {"a click on the other cohort",
         [](TfrmSAEditData &W) { SimulatedInput::SystemClickItem(W.lbCohorts, 1); }},
        {"a click on Multiply",
         [](TfrmSAEditData &W) { SimulatedInput::SystemClick(W.btnMultiply); }},
        {"a click on the notes",
         [](TfrmSAEditData &W) { SimulatedInput::SystemClick(W.memNotes); }},
        {"a click on Apply", [](TfrmSAEditData &W) { SimulatedInput::SystemClick(W.btnApply); }},
        {"Alt+E (Clone, its name refused)",
         [](TfrmSAEditData &W) {
             SimulatedInput::KeyWith(&W, TShiftState(ssAlt), 'E', 'e');
             SettleAWhile();
         }},
        {"Tab", [](TfrmSAEditData &W) { SimulatedInput::Key(&W, VK_TAB, '\t'); }},
        {"a click on OK", [](TfrmSAEditData &W) { SimulatedInput::SystemClick(W.btnOK); }, true},
    };
    // Every way with a rate typed; an empty cell with the first and last.
    std::vector<std::pair<const Way *, std::pair<const char *, const char *>>> Table;
    for (const Way &Out : Ways)
        Table.push_back({&Out, {"0.01", "0.01000000"}});
    Table.push_back({&Ways.front(), {"", "0.00000000"}});
    Table.push_back({&Ways.back(), {"", "0.00000000"}});
    int Cases = 0;
    for (const auto &[OutP, Entry] : Table) {
        const Way &Out = *OutP;
        const char *Text = Entry.first;
        const char *Kept = Entry.second;
        SCOPED_TRACE(std::string(Out.Name) + ", \"" + Text + "\"");
        Fresh T;
        const int32_t Result = T.Run(1, [&](TfrmSAEditData &W) {
            ASSERT_TRUE(SimulatedInput::ActivateAndWait(&W));
            T.QueueImport(0, 0);
            W.btnDataImport->Press();
            T.Host.CohortNames.push_back("Second");
            W.btnCohortNew->Press();
            SimulatedInput::ClickItem(W.lbCohorts, 0);
            ClickCell(W.tsData, 3, 1);
            SimulatedInput::Key(&W, VK_END);
            for (int I = 0; I < 10; ++I)
                SimulatedInput::Key(&W, VK_BACK, '\b');
            SimulatedInput::Text(&W, Text);
            ASSERT_TRUE(W.tsData->CellEditing());
            Out.Act(W);
            SimulatedInput::Settle();
            if (Out.Closes)
                return;
            EXPECT_FALSE(W.tsData->CellEditing());
            // Back on First: the rate is there; Second keeps its zeros.
            SimulatedInput::SystemClickItem(W.lbCohorts, 1);
            EXPECT_EQ(CellText(W.tsData, 3, 1), "0.00000000");
            SimulatedInput::SystemClickItem(W.lbCohorts, 0);
            EXPECT_EQ(CellText(W.tsData, 3, 1), AnsiString(Kept));
            W.btnOK->Press();
        });
        EXPECT_EQ(Result, mrOk) << ::testing::PrintToString(ShownMessages());
        EXPECT_EQ(T.CohortFile(0).substr(0, 34).substr(13, 10), Kept) << T.CohortFile(0);
        EXPECT_EQ(T.CohortFile(1).find(Kept == std::string("0.01000000") ? Kept : "x"),
                  std::string::npos)
            << T.CohortFile(1);
        ++Cases;
    }
    EXPECT_EQ(Cases, 9);
}

// After a save refused a rate, by any way of saving, the rate is open in its
// cell: the first Escape gives up that rate alone, back to the one saved,
// and keeps the other edits; the second is Cancel. (Alt+A is the window's
// Autonotes box as well as Apply: it does not save here.)
TEST_F(Workspace, EscapeAfterARefusedSaveGivesUpTheRefusedRateAlone)
{
    const std::vector<std::pair<const char *, std::function<void(TfrmSAEditData &)>>> Ways{
        {"OK", [](TfrmSAEditData &W) { W.btnOK->Press(); }},
        {"Apply", [](TfrmSAEditData &W) { W.btnApply->Press(); }},
        {"Alt+O",
         [](TfrmSAEditData &W) {
             SimulatedInput::KeyWith(&W, TShiftState(ssAlt), 'O', 'o');
             SettleAWhile();
         }},
    };
    for (const auto &Way : Ways) {
        SCOPED_TRACE(Way.first);
        const std::function<void(TfrmSAEditData &)> &Save = Way.second;
        std::string Saved;
        const int32_t Result = Run(1, [&](TfrmSAEditData &W) {
            QueueImport(0, 0);
            W.btnDataImport->Press();
            W.btnApply->Press();
            Saved = CohortFile(0);
            const AnsiString Cancer = CellText(W.tsData, 3, 1);
            TypeInto(&W, W.tsData, 2, 2, "0.00100000");
            TypeInto(&W, W.tsData, 3, 1, "2");
            DialogScript::ClearMessages();
            Save(W);
            EXPECT_EQ(W.ModalResult(), mrNone);
            EXPECT_FALSE(ShownMessages().empty()) << "refused";
            EXPECT_TRUE(W.tsData->CellEditing());
            EXPECT_EQ(W.tsData->GetCurrentDataCol(), 3);
            EXPECT_EQ(W.tsData->GetCurrentDataRow(), 1);
            EXPECT_EQ(CellText(W.tsData, 3, 1), "2.00000000");
            SimulatedInput::Key(&W, VK_ESCAPE);
            EXPECT_EQ(W.ModalResult(), mrNone) << "the window stays";
            EXPECT_EQ(CellText(W.tsData, 3, 1), Cancer);
            EXPECT_EQ(CellText(W.tsData, 2, 2), "0.00100000");
            DialogScript::QueueAnswer(IDOK);
            SimulatedInput::Key(&W, VK_ESCAPE);
        });
        EXPECT_EQ(Result, mrCancel) << "the second Escape is Cancel";
        EXPECT_EQ(CohortFile(0), Saved);
    }
}

// The workspace's current cell as a user sees it, read from a picture of
// the grid with its in-cell editor: the editor stands exactly over the
// cell's text area, nothing of the cell's own drawing shows beside or below
// it, and with the focus elsewhere it draws the rate where the grid draws it.
TEST(WorkspaceCurrentCell, ShowsItsRateAndNothingBesideIt)
{
    struct Fresh : Workspace
    {
        void TestBody() override {}
    };
    struct Case
    {
        const char *Name;
        std::function<void(TfrmSAEditData &)> Act;
    };
    const std::vector<Case> Cases{
        {"never_edited", [](TfrmSAEditData &W) { ClickCell(W.tsData, 4, 2); }},
        {"typed_and_enter", [](TfrmSAEditData &W) { TypeInto(&W, W.tsData, 3, 1, "0.012"); }},
        {"refused_then_another_cohort",
         [](TfrmSAEditData &W) {
             TypeInto(&W, W.tsData, 3, 1, "2");
             DialogScript::ClearMessages();
             SimulatedInput::SystemClick(W.btnApply);
             SimulatedInput::Settle();
             EXPECT_FALSE(ShownMessages().empty()) << "refused";
             SimulatedInput::SystemClickItem(W.lbCohorts, 1);
             SimulatedInput::Settle();
             EXPECT_FALSE(SimulatedInput::HasFocus(W.tsData)) << "the list has the focus";
         }},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        Fresh T;
        T.Run(1, [&](TfrmSAEditData &W) {
            ASSERT_TRUE(SimulatedInput::ActivateAndWait(&W));
            T.QueueImport(0, 0);
            W.btnDataImport->Press();
            T.Host.CohortNames.push_back("Second");
            W.btnCohortNew->Press();
            SimulatedInput::ClickItem(W.lbCohorts, 0);
            C.Act(W);
            EXPECT_EQ(gridtest::CurrentCellAsDrawn(*W.tsData,
                                                   std::string("workspace_current_cell_") + C.Name),
                      "");
            SimulatedInput::SystemClick(W.btnCancel);
        });
    }
}

// The dependent-column buttons stand under the columns they name, the
// grid's border counted, before and after an import sizes the columns anew.
TEST_F(Workspace, TheDependentColumnButtonsStandUnderTheirColumns)
{
    Run(1, [&](TfrmSAEditData &W) {
        SimulatedInput::Settle();
        EXPECT_EQ(ChoicesOffCentre(W), "Cancer 0, Other 0, All 0");
        QueueImport(0, 0);
        W.btnDataImport->Press();
        SimulatedInput::Settle();
        EXPECT_EQ(ChoicesOffCentre(W), "Cancer 0, Other 0, All 0");
        W.btnCancel->Press();
    });
}
